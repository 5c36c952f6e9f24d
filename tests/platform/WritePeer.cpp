// kopr-writepeer: the other program on a database file, for the tests and the write bench.
//
// FOLDER is the program folder whose KOPR.mdb the peer works on.
//
//   kopr-writepeer hold FOLDER MS [whole]
//       Takes the file's exclusive lock, prints "held", keeps it MS milliseconds, rolls back
//       (nothing written) and ends. No other connection writes meanwhile; on a file still on its
//       rollback journal none reads either. With "whole" it holds the whole file (exclusive
//       locking mode): none reads in write-ahead-log mode too (taken only while no other
//       connection has the file open).
//   kopr-writepeer write FOLDER NAME COUNT MS [transaction]
//       Prints "ready", waits for a line on its input, then adds one row to "User" at a time
//       (UserName NAME-n, each its own statement as the forms' adds and deletes write, or each in
//       a transaction of its own as their updates write) through the
//       program's own connection until COUNT rows are written (COUNT > 0) or MS milliseconds
//       have passed (MS > 0). Prints "written W failed F" and the last failure, if any.
#include "Database.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

int usage()
{
    std::fputs("usage: kopr-writepeer hold FOLDER MS [whole] | write FOLDER NAME COUNT MS [transaction]\n",
               stderr);
    return 2;
}

int hold(int ms, bool whole)
{
    const QString name = QStringLiteral("holder");
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(kopr::db::KoprPath());
        QSqlQuery q(db);
        if (!db.open() || (whole && !q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"))) ||
            !q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text() + db.lastError().text()));
            status = 1;
        } else {
            std::puts("held");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
        const auto add = [&] {
            return connection.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")},
                                        {name + QLatin1Char('-') + QString::number(n)});
        };
        if (inTransaction ? connection.transaction(add) : add()) {
            ++written;
        } else {
            ++failed;
            lastFailure = connection.lastError();
        }
    }
    std::printf("written %d failed %d\n%s\n", written, failed, qPrintable(lastFailure));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3)
        return usage();
    kopr::SetProgramFolder(args.at(2));
    if ((args.size() == 4 || (args.size() == 5 && args.at(4) == QLatin1String("whole"))) &&
        args.at(1) == QLatin1String("hold"))
        return hold(args.at(3).toInt(), args.size() == 5);
    if ((args.size() == 6 || args.size() == 7) && args.at(1) == QLatin1String("write"))
        return write(args.at(3), args.at(4).toInt(), args.at(5).toInt(),
                     args.value(6) == QLatin1String("transaction"));
    return usage();
}
