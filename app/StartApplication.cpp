#include "StartApplication.h"

#include "Globals.h"
#include "Look.h"
#include "SingleInstance.h"
#include "frmLogin.h"
#include "modSQL.h"

#include <QCoreApplication>
#include <QFileInfo>

bool StartApplication()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!kopr::AcquireSingleInstance(program.isEmpty() ? QStringLiteral("Brevik") : program))
        return false;
    AppPath = kopr::ProgramFolder();
    LoadSqlServerSettings();
    kopr::InstallFontSubstitutions();
    frmLogin::Instance()->show();
    return true;
}
