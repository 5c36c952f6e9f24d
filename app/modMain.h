#pragma once
// Shared procedures of the shell used by every subsystem.
#include <QString>

// Sets the main window's status label LBSB(index) (1: location, 2: messages) to text, its
// controls and invisible characters escaped (EscapeControls).
void SetStatusText(int index, const QString& text);
// SetStatusText, painted at once: for a text shown just before the window blocks (a wait for
// another program's lock), which a later paint would not show in time.
void ShowStatusTextNow(int index, const QString& text);

namespace kopr {

// The status text while a read or write waits for another program's lock.
QString WaitingStatusText();

// Shows the data layer's wait notice (db::SetWaitNotice) where the window in front shows its
// status: the login window's bottom line while it is up, else the main window's LBSB(2); the
// text there is put back once the wait is over, unless the step has set another meanwhile.
// Done by StartApplication.
void InstallWaitNotice();

}  // namespace kopr
