/*
 * Keeps the program folder as a slash-ended text: a folder set with SetProgramFolder, or otherwise
 * the executable's folder.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>

namespace kopr {
namespace {
// An empty value means that no folder was set, and ProgramFolder falls back to the executable's
// folder.
QString g_programFolder;
}

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ProgramFolder()
{
    if (g_programFolder.isEmpty())
        return WithTrailingSlash(QCoreApplication::applicationDirPath());
    return g_programFolder;
}

void SetProgramFolder(const QString& folder)
{
    // An empty folder clears the setting and restores that fallback.
    g_programFolder = folder.isEmpty() ? QString() : WithTrailingSlash(folder);
}

}  // namespace kopr
