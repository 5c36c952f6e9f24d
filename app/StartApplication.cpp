#include "StartApplication.h"

#include "Database.h"
#include "Globals.h"
#include "Look.h"
#include "SingleInstance.h"
#include "frmLogin.h"
#include "modSQL.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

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

void EndApplication()
{
    // Windows first, so that every connection a form holds is closed with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && !window->parentWidget())
            delete window.data();
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    ReleaseProgramConnections();
    kopr::ReleaseSingleInstance();
}
