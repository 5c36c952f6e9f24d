#pragma once
// A throw-away program folder for one test: KOPR.mdb built from the real schema, settings in a
// temporary INI file, and recording services installed. Everything is undone on destruction.
#include "Database.h"
#include "Recorders.h"

#include <QTemporaryDir>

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

    RecordingMessages messages;
    RecordingFileDialogs files;
    RecordingBeeps beeps;
    RecordingShell shell;

private:
    QTemporaryDir dir_;
    std::unique_ptr<kopr::db::Connection> db_;
};

// Runs an SQL statement on the test database and fails the test when it does not succeed.
#define KOPR_EXEC(env, sql, ...) \
    QVERIFY2((env).db().exec((sql), QVariantList{__VA_ARGS__}), qPrintable((env).db().lastError()))

}  // namespace kopr::test
