/*
 * Gives each test a temporary program folder and points the program's globals, settings and
 * services at it, optionally creating KOPR.mdb with its schema. While it lives, each message box
 * triggers a check that no connection holds the file. Its destructor turns any hit into a test
 * failure, deletes leftover windows, closes connections and removes the services. Free helpers
 * find screens and the reading's progress window, write scripts, catch a half-spilled SQLite write
 * and copy a database through SQLite's backup.
 */
#include "TestEnvironment.h"

#include "AccessFile.h"
#include "Globals.h"
#include "Look.h"
#include "Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QPushButton>
#include <QWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

namespace kopr::test {

TestEnvironment::TestEnvironment(bool withDatabase)
{
    InstallFontSubstitutions();
    // The folder, AppPath and the settings INI all lie inside the temporary folder, so the test
    // touches none of the real ones.
    SetProgramFolder(dir_.path());
    AppPath = folder();
    UserLevel = 0;
    CurrentUserName.clear();
    SetSettingsFileForTests(dir_.filePath(QStringLiteral("settings.ini")));
    SetMessageService(&messages);
    SetFileDialogService(&files);
    SetBeepService(&beeps);
    SetShellService(&shell);
    kopr::access::SetReaderProgram(QString::fromUtf8(KOPR_MDBREAD_PROGRAM));
    // Every box the program shows is checked: no statement of the program may hold KOPR.mdb
    // while one stands, or the other program could not commit until the clerk closes it.
    messages.shown = [this](const MessageRequest& request) {
        if (fileHeldAtBoxesAllowed_ || !QFileInfo::exists(kopr::db::KoprPath()))
            return;
        const QString name = QStringLiteral("box-check");
        {
            // A connection of its own name, apart from any the program uses; the block ends it and
            // its query before removeDatabase below, as Qt requires.
            QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            check.setDatabaseName(kopr::db::KoprPath());
            // With a timeout of 0, a held lock fails at once instead of waiting.
            check.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            if (check.open()) {
                QSqlQuery q(check);
                // Rolled back at once so the check itself holds nothing; only a busy error records
                // the box, and other failures pass.
                if (q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                    q.exec(QStringLiteral("ROLLBACK"));
                else if (kopr::db::IsBusy(q.lastError()))
                    heldAtBoxes_ << request.text;
            }
        }
        QSqlDatabase::removeDatabase(name);
    };
    if (withDatabase) {
        // This connection lives only for this block.
        kopr::db::Connection setup;
        QString error;
        if (!setup.openOrCreate(kopr::db::KoprPath()) || !kopr::db::ApplySchema(setup, &error))
            qFatal("test database: %s %s", qPrintable(setup.lastError()), qPrintable(error));
    }
}

TestEnvironment::~TestEnvironment()
{
    if (!heldAtBoxes_.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("KOPR.mdb was held while these boxes stood: ") +
                                heldAtBoxes_.join(QStringLiteral(" | "))),
                     __FILE__, __LINE__);
    // Windows a test left open go with its environment, so that nothing they do later (saving
    // placement, showing a box) reaches the real settings or a real dialog.
    QList<QPointer<QWidget>> windows;
    // Windows are gathered as QPointers first: deleting one may delete another on the list, whose
    // pointer then reads null, and deleting null does nothing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())  // popups and dialogs go with their owners
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();  // a window deleted with its parent is null by now
    // The connections close here, before dir_, destroyed after this body, removes the folder.
    db_.reset();
    SharedConnection.reset();
    CloseGlobalConnection();
    SetMessageService(nullptr);
    SetFileDialogService(nullptr);
    SetBeepService(nullptr);
    SetShellService(nullptr);
    // Settings stay pointed into the removed folder: late writes fail quietly instead of
    // reaching the user's real store.
    SetProgramFolder(QString());
}

QString TestEnvironment::folder() const
{
    return WithTrailingSlash(dir_.path());
}

kopr::db::Connection& TestEnvironment::db()
{
    // Opened on the first call and kept until the environment ends.
    if (!db_) {
        db_ = std::make_unique<kopr::db::Connection>();
        db_->open(kopr::db::KoprPath());
    }
    return *db_;
}

QString TestEnvironment::copyFixture(const QString& name) const
{
    // KOPR_FIXTURES in the environment overrides the built-in fixtures folder.
    QString source = qEnvironmentVariable("KOPR_FIXTURES");
    if (source.isEmpty())
        source = QStringLiteral(KOPR_FIXTURES_DIR);
    const QString target = folder() + name;
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy does not overwrite, so an older copy goes first; owner read and write then let a
    // test change a fixture that was read-only.
    QFile::remove(target);
    if (!QFile::copy(source + QLatin1Char('/') + name, target))
        qFatal("cannot copy fixture %s", qPrintable(name));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QScreen* ScreenOfSize(const QSize& size)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == size)
            return screen;
    return nullptr;
}

bool ShowActiveOnScreen(QWidget& window, QScreen* screen)
{
    window.setScreen(screen);
    window.resize(400, 300);
    // The centre minus half of 400 x 300 puts the window's middle on the middle of the available
    // area.
    window.move(screen->availableGeometry().center() - QPoint(200, 150));
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QProgressDialog* ReadProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmReadProgress") && window->isVisible())
            return qobject_cast<QProgressDialog*>(window);
    return nullptr;
}

CancelReadingWhenShown::CancelReadingWhenShown()
{
    QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
        // After the one press the timer keeps firing but does nothing.
        QProgressDialog* window = pressed_ ? nullptr : ReadProgressWindow();
        if (!window)
            return;
        pressed_ = true;
        windowEnabled_ = window->isEnabled();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    poll_.start(20);
}

bool WriteScript(const QString& path, const QString& commands)
{
    QFile script(path);
    return script.open(QIODevice::WriteOnly)
        && script.write(QByteArrayLiteral("#!/bin/sh\n") + commands.toUtf8()) > 0 && script.flush()
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool CatchSpilledWrite(const QString& path, const QString& write, QByteArray* file, QByteArray* journal)
{
    kopr::db::Connection writer;
    // A 10-page cache with spilling on makes a write of more than 10 pages put some pages into the
    // file before commit; begin() keeps the transaction open.
    if (!writer.open(path) || !writer.exec(QStringLiteral("PRAGMA cache_size = 10")) ||
        !writer.exec(QStringLiteral("PRAGMA cache_spill = 1")) || !writer.begin() || !writer.exec(write))
        return false;
    QFile database(path);
    QFile journalFile(path + QStringLiteral("-journal"));
    // Both are read while the transaction is still open, as a program ended at that moment would
    // leave them.
    if (!database.open(QIODevice::ReadOnly) || !journalFile.open(QIODevice::ReadOnly))
        return false;
    *file = database.readAll();
    *journal = journalFile.readAll();
    return writer.rollback() && !journal->isEmpty();
}

bool BackUpDatabase(const QString& from, const QString& to)
{
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool done = false;
    if (sqlite3_open(QFile::encodeName(from).constData(), &source) == SQLITE_OK &&
        sqlite3_open(QFile::encodeName(to).constData(), &target) == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        // A step of -1 copies every page at once.
        done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        // finish is evaluated before done, so it runs even after a failed step; finishing a null
        // backup does nothing.
        done = sqlite3_backup_finish(backup) == SQLITE_OK && done;
    }
    // Both handles close even when opening failed, since sqlite3_open can hand back a handle on
    // failure; closing null does nothing.
    sqlite3_close(target);
    sqlite3_close(source);
    return done;
}

}  // namespace kopr::test
