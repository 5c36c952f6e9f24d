#include "XButton.h"

#include <QPainter>

XButton::XButton(QWidget* parent) : QAbstractButton(parent) {}

void XButton::setCaption(const QString& caption)
{
    setText(caption);
    update();
}

void XButton::setIfDraw(bool on)
{
    ifDraw_ = on;
    update();
}

void XButton::setBackColor(const QColor& color)
{
    backColor_ = color;
    update();
}

void XButton::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void XButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backColor_);
    if (ifDraw_) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Dark));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
