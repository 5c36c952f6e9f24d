#pragma once
// Shared procedures of the shell used by every subsystem.
#include <QString>

// Sets the main window's status label LBSB(index) (1: location, 2: messages) to text.
void SetStatusText(int index, const QString& text);
