#include "modMain.h"

#include "Database.h"
#include "ShownText.h"
#include "frmLogin.h"
#include "frmMain.h"

#include <QLabel>
#include <QPointer>

namespace {
// The label showing the wait notice, and the text it showed before.
QPointer<QLabel> g_noticeLabel;
QString g_noticeCovered;

// The main window's status labels fit their text; the login window's line keeps its place.
void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    if (frmMain* main = frmMain::Existing(); main && label == main->LBSB(2))
        label->adjustSize();
}
}  // namespace

void SetStatusText(int index, const QString& text)
{
    if (QLabel* label = frmMain::Instance()->LBSB(index)) {
        // A user's or a file's name in it shows as it is (EscapeControls).
        label->setText(kopr::EscapeControls(text));
        label->adjustSize();
    }
}

void ShowStatusTextNow(int index, const QString& text)
{
    SetStatusText(index, text);
    if (QLabel* label = frmMain::Instance()->LBSB(index))
        label->repaint();
}

namespace kopr {

QString WaitingStatusText()
{
    return QStringLiteral("正在等待其他程序……");
}

void InstallWaitNotice()
{
    db::SetWaitNotice(
        [] {
            QLabel* place = nullptr;
            if (frmLogin* login = frmLogin::Existing(); login && login->isVisible())
                place = login->StatusLine();
            else if (frmMain* main = frmMain::Existing(); main && main->isVisible())
                place = main->LBSB(2);
            if (!place)
                return;
            g_noticeLabel = place;
            g_noticeCovered = place->text();
            showText(place, WaitingStatusText());
            place->repaint();  // the thread blocks right after
        },
        [] {
            if (g_noticeLabel && g_noticeLabel->text() == WaitingStatusText())
                showText(g_noticeLabel, g_noticeCovered);
            g_noticeLabel = nullptr;
        });
}

}  // namespace kopr
