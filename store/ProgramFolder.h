#pragma once
// The program folder, where KOPR.mdb and its journal stand.
#include <QString>

namespace kopr {

// The folder the program runs from, always ending in "/". Defaults to the executable's folder;
// tests point it at a temporary folder with SetProgramFolder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// Appends "/" when the folder does not already end in one.
QString WithTrailingSlash(const QString& folder);

}  // namespace kopr
