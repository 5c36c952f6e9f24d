#include "ControlFactory.h"

namespace kopr {
namespace {
QRect pixels(const QRect& twips)
{
    return QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
}
}  // namespace

XPButton* MakeXPButton(QWidget* parent, const QString& objectName, const QString& caption,
                       const QRect& twips, ButtonLook look)
{
    auto* button = new XPButton(parent);
    button->setObjectName(objectName);
    button->setCaption(caption);
    button->setGeometry(pixels(twips));
    Q_UNUSED(look);
    return button;
}

XButton* MakeXButton(QWidget* parent, const QString& objectName, const QString& caption,
                     const QRect& twips)
{
    auto* button = new XButton(parent);
    button->setObjectName(objectName);
    button->setCaption(caption);
    button->setGeometry(pixels(twips));
    return button;
}

FTextBox* MakeFTextBox(QWidget* parent, const QString& objectName, const QRect& twips, bool password,
                       bool autoSelAll)
{
    auto* box = new FTextBox(parent);
    box->setObjectName(objectName);
    box->setGeometry(pixels(twips));
    if (password)
        box->setPasswordChar(QStringLiteral("*"));
    box->setAutoSelAll(autoSelAll);
    return box;
}

FCombo* MakeFCombo(QWidget* parent, const QString& objectName, const QRect& twips)
{
    auto* combo = new FCombo(parent);
    combo->setObjectName(objectName);
    combo->setGeometry(pixels(twips));
    return combo;
}

}  // namespace kopr
