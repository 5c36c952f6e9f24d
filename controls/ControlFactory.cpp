/*
 * Creates the owner-drawn buttons, text boxes and combo boxes of the forms. Each Make function
 * names the control, places it from twips converted to pixels, and then applies its settings. The
 * Design functions build the property bags a button reads. Each bag starts from settings common to
 * its kind, then adds those of the chosen look.
 */
#include "ControlFactory.h"

#include "Look.h"

namespace kopr {
namespace {
// Converts a rectangle in twips to pixels through TwipRect.
QRect pixels(const QRect& twips)
{
    return TwipRect(twips.x(), twips.y(), twips.width(), twips.height());
}
}  // namespace

PropertyBag XPButtonDesign(const QString& caption, ButtonLook look)
{
    // Settings shared by every XPButton. The look then adds its back style and colours.
    PropertyBag bag{{QStringLiteral("caption"), caption},
                    {QStringLiteral("capalign"), 2},
                    {QStringLiteral("font"), SongTi(9)},
                    {QStringLiteral("mode"), 0},
                    {QStringLiteral("value"), false}};
    switch (look) {
    case ButtonLook::Dialog:
    // Dialog and hidden navigation buttons share the same back style and colour.
    case ButtonLook::NavigationHidden:
        bag.write(QStringLiteral("backstyle"), 2);
        bag.write(QStringLiteral("cback"), SysColor(kColorButtonFace));
        break;
    case ButtonLook::NavigationVisible:
        bag.write(QStringLiteral("backstyle"), 3);
        bag.write(QStringLiteral("cback"), 0xFFFFFF);
        bag.write(QStringLiteral("cbhover"), SysColor(kColorCaptionText));
        bag.write(QStringLiteral("lockhover"), 1);
        break;
    }
    return bag;
}

PropertyBag XButtonDesign(const QString& caption, XButtonLook look)
{
    // Automatic is resolved from the caption before any setting is written: "×" gives CloseList,
    // and any other caption gives Navigation.
    if (look == XButtonLook::Automatic)
        look = caption == QStringLiteral("×") ? XButtonLook::CloseList : XButtonLook::Navigation;
    PropertyBag bag{{QStringLiteral("caption"), caption}, {QStringLiteral("font"), SongTi(9)}};
    if (look == XButtonLook::Navigation) {
        bag.write(QStringLiteral("style"), 1);
        bag.write(QStringLiteral("mouseoncolor"), 0xD8BFB6);
        bag.write(QStringLiteral("mousedowncolor"), 0xBCA69E);
        bag.write(QStringLiteral("stylecolor"), 0x6A240A);
        bag.write(QStringLiteral("style3dcolor1"), 0x6A240A);
        bag.write(QStringLiteral("style3dcolor2"), 0x6A240A);
    } else {
        // Both close looks write the same settings except the back colour, which CloseMain alone
        // changes.
        bag.write(QStringLiteral("tooltip"), QStringLiteral("关闭"));
        bag.write(QStringLiteral("forecolor"), 0xFFFFFF);
        bag.write(QStringLiteral("mouseoncolor"), 0x6A240A);
        bag.write(QStringLiteral("mousedowncolor"), 0x6A240A);
        bag.write(QStringLiteral("backcolor"), look == XButtonLook::CloseMain ? 0xFF8080 : 0x6A240A);
        bag.write(QStringLiteral("stylecolor"), 0);
        bag.write(QStringLiteral("style3dcolor1"), 0xFCF2EB);
        bag.write(QStringLiteral("style3dcolor2"), 0x808080);
    }
    return bag;
}

XPButton* MakeXPButton(QWidget* parent, const QString& objectName, const QString& caption,
                       const QRect& twips, ButtonLook look)
{
    auto* button = new XPButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(pixels(twips));
    // The button reads its design bag only after its name and place are set.
    button->ReadProperties(XPButtonDesign(caption, look));
    return button;
}

XButton* MakeXButton(QWidget* parent, const QString& objectName, const QString& caption,
                     const QRect& twips, XButtonLook look)
{
    auto* button = new XButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(pixels(twips));
    button->ReadProperties(XButtonDesign(caption, look));
    return button;
}

FTextBox* MakeFTextBox(QWidget* parent, const QString& objectName, const QRect& twips, bool password,
                       bool autoSelAll)
{
    auto* box = new FTextBox(parent);
    box->setObjectName(objectName);
    box->setFont(SongTi(9));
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
    combo->setFont(SongTi(9));
    combo->setGeometry(pixels(twips));
    // Text entry is turned off, so only items from the list can be chosen.
    combo->setEnabledText(false);
    return combo;
}

}  // namespace kopr
