#pragma once
// A throw-away program folder for one test: KOPR.mdb built from the real schema, settings in a
// temporary INI file, and recording services installed. Everything is undone on destruction.
#include "Database.h"
#include "Recorders.h"

#include <QTemporaryDir>
#include <QTimer>

class QProgressDialog;
class QScreen;
class QWidget;

namespace kopr::test {

class TestEnvironment {
public:
    // withDatabase false leaves the folder without KOPR.mdb.
    explicit TestEnvironment(bool withDatabase = true);
    ~TestEnvironment();

    QString folder() const;  // ends in "/"
    QString path(const QString& relative) const { return folder() + relative; }
    // A connection of the test's own on KOPR.mdb, for arranging and checking rows.
    kopr::db::Connection& db();
    // Copies a file of the project's fixtures folder (tests/fixtures; `name` may lead through its
    // subfolders, made alike) into the program folder; returns its new path.
    QString copyFixture(const QString& name) const;

    // For tests in which the test itself or another program holds KOPR.mdb while the program
    // shows a box: otherwise the environment fails the test when a box stood while the file was
    // held (a statement of the program left open).
    void allowFileHeldAtBoxes() { fileHeldAtBoxesAllowed_ = true; }

    RecordingMessages messages;
    RecordingFileDialogs files;
    RecordingBeeps beeps;
    RecordingShell shell;

private:
    QTemporaryDir dir_;
    bool fileHeldAtBoxesAllowed_ = false;
    QStringList heldAtBoxes_;
    std::unique_ptr<kopr::db::Connection> db_;
};

// The progress window of the reading under way (frmReadProgress), if it stands.
QProgressDialog* ReadProgressWindow();

// While it lives (or until stop()), presses 取消 (cmdCancel) of the reading's progress window the
// first time that window stands, as a clerk would.
class CancelReadingWhenShown {
public:
    CancelReadingWhenShown();
    void stop() { poll_.stop(); }
    bool pressed() const { return pressed_; }
    // Whether the window took input when 取消 was pressed.
    bool windowEnabled() const { return windowEnabled_; }

private:
    QTimer poll_;
    bool pressed_ = false;
    bool windowEnabled_ = false;
};

// The screen of that size among those the offscreen platform's configuration file names (a
// .json of the tests' own), or nullptr.
QScreen* ScreenOfSize(const QSize& size);
// Shows `window`, 400 x 300 pixels, in the middle of `screen` and makes it the window the clerk
// works in (the active one); false when it does not become active.
bool ShowActiveOnScreen(QWidget& window, QScreen* screen);

// Writes a shell script that only its owner may run (a stand-in for a reader program); false
// when it cannot be written.
bool WriteScript(const QString& path, const QString& commands);

// Copies the database file `from` into a new file `to` through SQLite's backup, as a backup tool
// built on it makes its copies; false when that fails.
bool BackUpDatabase(const QString& from, const QString& to);

// The database file at path and its journal, caught while `write`, a write of its own, had put
// part of its pages into the file (a page cache of 10 pages: SQLite saves the pages it spills in
// the journal, synced, before it writes them into the file), as a program ended then leaves
// them; the write is then rolled back. False when the write failed or left no journal.
bool CatchSpilledWrite(const QString& path, const QString& write, QByteArray* file, QByteArray* journal);

// Runs an SQL statement on the test database and fails the test when it does not succeed.
#define KOPR_EXEC(env, sql, ...) \
    QVERIFY2((env).db().exec((sql), QVariantList{__VA_ARGS__}), qPrintable((env).db().lastError()))

}  // namespace kopr::test
