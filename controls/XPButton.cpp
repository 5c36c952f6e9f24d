#include "XPButton.h"

#include <QPainter>
#include <QStyleOptionButton>

XPButton::XPButton(QWidget* parent) : QAbstractButton(parent) {}

void XPButton::setCaption(const QString& caption)
{
    setText(caption);
    update();
}

QSize XPButton::sizeHint() const
{
    return QSize(80, 24);
}

void XPButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    if (isDown())
        option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}
