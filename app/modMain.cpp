#include "modMain.h"

#include "frmMain.h"

#include <QLabel>

void SetStatusText(int index, const QString& text)
{
    if (QLabel* label = frmMain::Instance()->LBSB(index)) {
        label->setText(text);
        label->adjustSize();
    }
}

void ShowStatusTextNow(int index, const QString& text)
{
    SetStatusText(index, text);
    if (QLabel* label = frmMain::Instance()->LBSB(index))
        label->repaint();
}
