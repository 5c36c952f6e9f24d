#include "FTextBox.h"

#include <QTimer>

FTextBox::FTextBox(QWidget* parent) : QLineEdit(parent) {}

void FTextBox::setPasswordChar(const QString& passwordChar)
{
    setEchoMode(passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

void FTextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (autoSelAll_)
        selectAll();
}
