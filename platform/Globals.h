#pragma once
// Program-wide state shared by every subsystem. Everything runs on the UI thread.
#include "ProgramFolder.h"

#include <QString>

#include <initializer_list>

// The program folder with a trailing "/" (set by StartApplication).
extern QString AppPath;
// Operator rights level: the logged-in operator's czyqx as a whole number, -1 when unknown.
extern int UserLevel;
// Login name of the logged-in operator.
extern QString CurrentUserName;

namespace kopr {

// The text a save step stores for a box or combo: leading and trailing blanks (U+0020) removed,
// every other character kept.
QString TrimBlanks(const QString& text);

// The firm name shown as the title of message boxes that carry no title of their own.
QString ProgramTitle();

// The maker's (client firm's) name in report and page titles and a few captions: the setting
// "Main"/"FirmName", "Plenwick专用汽车" when it is empty.
QString FirmName();

// The refusal shown by every rights gate (it ends in eight blanks).
extern const char* const kNotAdministratorText;
// True when UserLevel is one of the allowed values; otherwise shows the refusal and returns false.
bool PassGate(std::initializer_list<int> allowed);

}  // namespace kopr
