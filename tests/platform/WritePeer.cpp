// kopr-writepeer: the other program on a database file, for the tests and the write bench.
//
// FOLDER is the program folder whose KOPR.mdb the peer works on.
//
//   kopr-writepeer hold FOLDER MS [whole|write|bulk|spilled]
//       Takes the file's exclusive lock, prints "held", keeps it MS milliseconds (MS 0: until a
//       line comes on its input), rolls back
//       (nothing written) and ends. No other connection reads or writes meanwhile. With "whole"
//       it holds the whole file (exclusive locking mode), as a program that keeps it to itself
//       does; with "write" only the write lock of a transaction that has written a row and not
//       yet committed, as a program in the middle of its write: others read on, none writes.
//       With "bulk" it is in the middle of a write larger than its page cache (some 20 MB of
//       rows), through the program's own connection; with "spilled" the same through a plain
//       SQLite connection, as another SQLite program writes it: part of it already in the file.
//   kopr-writepeer write FOLDER NAME COUNT MS [transaction]
//       Prints "ready", waits for a line on its input, then adds one row to "User" at a time
//       (UserName NAME-n, each its own statement as the forms' adds and deletes write, or each in
//       a transaction of its own as their updates write) through the
//       program's own connection until COUNT rows are written (COUNT > 0) or MS milliseconds
//       have passed (MS > 0). Prints "added NAME-n" as soon as each row is committed, then
//       "written W failed F" and the last failure, if any.
//   kopr-writepeer batch FOLDER NAME COUNT
//       Adds COUNT rows to "User" (UserName NAME-n and some 300 characters more, so that the
//       commit writes many pages of the table and of its name index) in one transaction through
//       the program's own connection, then prints "committed" (status 1 with the failure if not).
//   kopr-writepeer pagesize FOLDER SIZE
//       Rewrites the file at pages of SIZE bytes (PRAGMA page_size, then VACUUM) through the
//       program's own connection, then prints "committed".
//   kopr-writepeer spill FOLDER SQL
//       Runs SQL in one transaction through a plain SQLite connection whose page cache holds 10
//       pages, as another SQLite program writes: pages reach the file before the commit (its
//       journal saved and synced first), then prints "committed".
//   kopr-writepeer restore FOLDER FILE
//       Puts the database FILE in the place of KOPR.mdb's content through SQLite's backup, as a
//       shell's .restore does (its pages may be of another size), then prints "committed".
#include "Database.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Keeps what is held for ms milliseconds, or with ms 0 until a line comes on the input.
void keep(int ms)
{
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    std::string line;
    std::getline(std::cin, line);
}

int usage()
{
    std::fputs("usage: kopr-writepeer hold FOLDER MS [whole|write|bulk|spilled] | write FOLDER NAME COUNT MS [transaction] | batch FOLDER NAME COUNT | pagesize FOLDER SIZE | spill FOLDER SQL | restore FOLDER FILE\n",
               stderr);
    return 2;
}

enum class Hold { Exclusive, WholeFile, Write, Bulk, Spilled };

// 20 000 rows of 1 000 characters: some 20 MB, ten times the page cache.
constexpr char kBulkRows[] =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO \"User\" (\"UserName\") SELECT 'bulk-' || i || printf('%.1000c', 'x') FROM n";

// A write of kBulkRows through the program's own connection, not committed, for ms.
int holdBulk(int ms)
{
    kopr::db::Connection connection;
    if (!connection.open(kopr::db::KoprPath()) || !connection.begin() ||
        !connection.exec(QString::fromUtf8(kBulkRows))) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    keep(ms);
    connection.rollback();
    return 0;
}

int hold(int ms, Hold how)
{
    if (how == Hold::Bulk)
        return holdBulk(ms);
    const QString name = QStringLiteral("holder");
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(kopr::db::KoprPath());
        QSqlQuery q(db);
        bool ok = db.open();
        if (ok && how == Hold::WholeFile)
            ok = q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        if (ok && how == Hold::Write)
            ok = q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                 q.exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('held')"));
        else if (ok && how == Hold::Spilled)
            ok = q.exec(QStringLiteral("BEGIN IMMEDIATE")) && q.exec(QString::fromUtf8(kBulkRows));
        else if (ok)
            ok = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text() + db.lastError().text()));
            status = 1;
        } else {
            std::puts("held");
            std::fflush(stdout);
            keep(ms);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return status;
}

int write(const QString& name, int count, int ms, bool inTransaction)
{
    kopr::db::Connection connection;
    if (!connection.open(kopr::db::KoprPath())) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    int written = 0;
    int failed = 0;
    QString lastFailure;
    QElapsedTimer clock;
    clock.start();
    for (int n = 1;; ++n) {
        if (count > 0 && written + failed >= count)
            break;
        if (ms > 0 && clock.elapsed() >= ms)
            break;
        const QString row = name + QLatin1Char('-') + QString::number(n);
        const auto add = [&] {
            return connection.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {row});
        };
        if (inTransaction ? connection.transaction(add) : add()) {
            ++written;
            std::printf("added %s\n", qPrintable(row));
            std::fflush(stdout);
        } else {
            ++failed;
            lastFailure = connection.lastError();
        }
    }
    std::printf("written %d failed %d\n%s\n", written, failed, qPrintable(lastFailure));
    return 0;
}

// How a write ends: "committed" and status 0, or its failure and status 1.
int ended(bool committed, const QString& failure)
{
    if (!committed) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    std::puts("committed");
    return 0;
}

int batch(const QString& name, int count)
{
    kopr::db::Connection connection;
    const bool written = connection.open(kopr::db::KoprPath()) && connection.transaction([&] {
        for (int n = 1; n <= count; ++n)
            if (!connection.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")},
                                      {name + QLatin1Char('-') + QString::number(n) + QString(300, QLatin1Char('.'))}))
                return false;
        return true;
    });
    return ended(written, connection.lastError());
}

int pageSize(const QString& size)
{
    kopr::db::Connection connection;
    const bool written = connection.open(kopr::db::KoprPath()) &&
                         connection.exec(QStringLiteral("PRAGMA page_size = %1").arg(size.toInt())) &&
                         connection.exec(QStringLiteral("VACUUM"));
    return ended(written, connection.lastError());
}

int restore(const QString& from)
{
    kopr::db::Connection connection;
    sqlite3* source = nullptr;
    int status = SQLITE_ERROR;
    if (connection.open(kopr::db::KoprPath()) &&
        sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(kopr::db::SqliteHandle(connection.database()), "main", source, "main")) {
            do
                status = sqlite3_backup_step(backup, 100);
            while (status == SQLITE_OK);
            sqlite3_backup_finish(backup);
        }
    }
    const QString failure = connection.lastError() + QString::fromUtf8(source ? sqlite3_errmsg(source) : "");
    sqlite3_close(source);
    return ended(status == SQLITE_DONE, failure);
}

int spill(const QString& sql)
{
    sqlite3* db = nullptr;
    const bool written =
        sqlite3_open_v2(QFile::encodeName(kopr::db::KoprPath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA cache_size = 10; PRAGMA cache_spill = 1; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const QString failure = QString::fromUtf8(db ? sqlite3_errmsg(db) : "no connection");
    sqlite3_close(db);
    return ended(written, failure);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3)
        return usage();
    kopr::SetProgramFolder(args.at(2));
    if ((args.size() == 4 || args.size() == 5) && args.at(1) == QLatin1String("hold")) {
        const QString how = args.value(4);
        if (how.isEmpty())
            return hold(args.at(3).toInt(), Hold::Exclusive);
        if (how == QLatin1String("whole"))
            return hold(args.at(3).toInt(), Hold::WholeFile);
        if (how == QLatin1String("write"))
            return hold(args.at(3).toInt(), Hold::Write);
        if (how == QLatin1String("bulk"))
            return hold(args.at(3).toInt(), Hold::Bulk);
        if (how == QLatin1String("spilled"))
            return hold(args.at(3).toInt(), Hold::Spilled);
        return usage();
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("pagesize"))
        return pageSize(args.at(3));
    if (args.size() == 4 && args.at(1) == QLatin1String("spill"))
        return spill(args.at(3));
    if (args.size() == 4 && args.at(1) == QLatin1String("restore"))
        return restore(args.at(3));
    if (args.size() == 5 && args.at(1) == QLatin1String("batch"))
        return batch(args.at(3), args.at(4).toInt());
    if ((args.size() == 6 || args.size() == 7) && args.at(1) == QLatin1String("write"))
        return write(args.at(3), args.at(4).toInt(), args.at(5).toInt(),
                     args.value(6) == QLatin1String("transaction"));
    return usage();
}
