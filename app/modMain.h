#pragma once
// Shared procedures of the shell used by every subsystem.
#include <QString>

// Sets the main window's status label LBSB(index) (1: location, 2: messages) to text.
void SetStatusText(int index, const QString& text);
// SetStatusText, painted at once: for a text shown just before the window blocks (a wait for
// another program's lock), which a later paint would not show in time.
void ShowStatusTextNow(int index, const QString& text);
