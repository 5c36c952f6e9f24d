#include "Database.h"
#include "Globals.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QtEndian>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kopr;
using namespace kopr::db;

class DatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void connectionStringsResolveToProgramFolder_data();
    void connectionStringsResolveToProgramFolder();
    void missingDatabaseIsReportedNotCreated();
    void fileThatIsNoDatabaseFailsOnOpen_data();
    void fileThatIsNoDatabaseFailsOnOpen();
    void bytesPastTheLastPageAreNoLoss_data();
    void bytesPastTheLastPageAreNoLoss();
    void schemaIsIdempotentAndAddsMissingColumns();
    void textComparesWithoutCase();
    void quotingKeepsValuesInside();
    void globalConnectionOpensOnFirstUse();
    void listReadingConnectionFollowsTheFile();
    void rowStatementsQuoteNamesAndBindValues();
    void transactionKeepsAllOrNothing();
    void transactionWaitsForAnotherWriter_data();
    void transactionWaitsForAnotherWriter();
    void everyWriteThatMeetsALockSaysNothingWasWritten_data();
    void everyWriteThatMeetsALockSaysNothingWasWritten();
    void everyReadThatMeetsALockSaysSo_data();
    void everyReadThatMeetsALockSaysSo();
    void aWriteToAFileThisUserCannotWriteSaysSo();
    void aWriteTakesUpWriteAccessGrantedMeanwhile_data();
    void aWriteTakesUpWriteAccessGrantedMeanwhile();
    void aStepWaitsFiveSecondsInAll();
    void statementsTellWhetherTheyOnlyRead_data();
    void statementsTellWhetherTheyOnlyRead();
    void schemaLeavesTheFileOnItsRollbackJournal_data();
    void schemaLeavesTheFileOnItsRollbackJournal();
    void journalWrittenForAnotherFileIsSetAside_data();
    void journalWrittenForAnotherFileIsSetAside();
    void journalWithoutItsFileKeepsTheFileFromBeingCreated_data();
    void journalWithoutItsFileKeepsTheFileFromBeingCreated();
    void trialFoldersOfEndedTrialsAreRemoved();
    void journalAndLogOfOtherFilesBothSetAside();
    void ownChangeCounterGivenToAFileAlone_data();
    void ownChangeCounterGivenToAFileAlone();
    void fileFailuresToldInTheClerksWords_data();
    void fileFailuresToldInTheClerksWords();
    void aWriteNamesWhatHeldIt_data();
    void aWriteNamesWhatHeldIt();
    void openFailuresToldByTheirCause_data();
    void openFailuresToldByTheirCause();
    void anOpenFailingToldByItsCause();
    void aWriteGivesTheOwedCounterFirst();
};

namespace {
// While one lives, SQLite opens every database file read-only, as it opens a file this user may
// not write (root, which runs the tests in CI, writes any file whatever its permissions): the
// default file system of this process's SQLite, which Qt's driver shares, is wrapped so.
class FilesOpenReadOnly {
public:
    FilesOpenReadOnly()
    {
        static const bool installed = install();
        Q_UNUSED(installed);
        on_ = true;
    }
    ~FilesOpenReadOnly() { on_ = false; }
    FilesOpenReadOnly(const FilesOpenReadOnly&) = delete;
    FilesOpenReadOnly& operator=(const FilesOpenReadOnly&) = delete;

private:
    static bool install()
    {
        real_ = sqlite3_vfs_find(nullptr);
        wrapped_ = *real_;
        wrapped_.zName = "kopr-test-read-only-opens";
        wrapped_.xOpen = open;
        return sqlite3_vfs_register(&wrapped_, 1) == SQLITE_OK;
    }
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        if (on_ && (flags & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        return real_->xOpen(real_, name, file, flags, outFlags);
    }
    static inline std::atomic<bool> on_{false};
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs wrapped_{};
};

// Another program writing to the file: a connection of its own, in a thread of its own, that
// holds a write transaction for `holdMs` and then commits its row.
class OtherWriter {
public:
    OtherWriter(const QString& path, int holdMs)
    {
        std::future<bool> writing = started_.get_future();
        thread_ = std::thread([this, path, holdMs] {
            const QString name = QStringLiteral("other-writer");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                QSqlQuery q(db);
                const bool ok = db.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                                q.exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('other')"));
                started_.set_value(ok);
                if (ok) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                    committed_ = q.exec(QStringLiteral("COMMIT"));
                }
                q = QSqlQuery();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        writing_ = writing.get();
    }
    ~OtherWriter() { finish(); }
    bool writing() const { return writing_; }
    bool committed()
    {
        finish();
        return committed_;
    }

private:
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::promise<bool> started_;
    std::thread thread_;
    bool writing_ = false;
    bool committed_ = false;
};

// The bytes of a database file of some pages of long values (40 rows), on its rollback journal
// or in write-ahead-log mode.
QByteArray databaseBytes(bool writeAheadLog = false)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whole.db"));
    {
        Connection c;
        if (!c.openOrCreate(path) || !c.exec(QStringLiteral("CREATE TABLE t (a)")) ||
            !c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                                   "INSERT INTO t SELECT printf('%.200c', 'v') FROM n")))
            return QByteArray();
        if (writeAheadLog && c.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() != QLatin1String("wal"))
            return QByteArray();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

void DatabaseTest::connectionStringsResolveToProgramFolder_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("isKopr");
    const QString p = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
    QTest::newRow("program folder") << p + QStringLiteral("C:\\prog\\KOPR.mdb;Persist Security Info=True;Jet OLEDB:Database Password=x") << true;
    QTest::newRow("bare") << p + QStringLiteral("KOPR.mdb;Persist Security Info=True;Jet OLEDB:Database Password=x") << true;
    QTest::newRow("bare, not persisted") << p + QStringLiteral("KOPR.mdb;Persist Security Info=False;Jet OLEDB:Database Password=x") << true;
    QTest::newRow("plain name") << QStringLiteral("kopr.MDB") << true;
    QTest::newRow("other file") << p + QStringLiteral("/data/qc.mdb;Persist Security Info=True") << false;
}

void DatabaseTest::connectionStringsResolveToProgramFolder()
{
    QFETCH(QString, connection);
    QFETCH(bool, isKopr);
    test::TestEnvironment env;
    if (isKopr)
        QCOMPARE(DataSourceOf(connection), env.path(QStringLiteral("KOPR.mdb")));
    else
        QCOMPARE(DataSourceOf(connection), QStringLiteral("/data/qc.mdb"));
}

void DatabaseTest::missingDatabaseIsReportedNotCreated()
{
    test::TestEnvironment env(false);
    Connection c;
    QVERIFY(!c.open(KoprPath()));
    QVERIFY(c.lastError().contains(QStringLiteral("KOPR.mdb")));
    QVERIFY(!QFile::exists(KoprPath()));
    QString error;
    QVERIFY(!OpenKopr(&error));
    QVERIFY(!error.isEmpty());
}

void DatabaseTest::fileThatIsNoDatabaseFailsOnOpen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");  // in the open's failure
    QTest::newRow("text") << QByteArray(4096, 'x') << QString();
    // SQLite would take it for a new database and build one in it at the first write.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("是空的（0 字节）");
    // SQLite reads the lost end of the last page as zeros, and its integrity check passes.
    const QByteArray whole = databaseBytes();
    QTest::newRow("cut by 1 byte") << whole.chopped(1) << QStringLiteral("被截短了：只有 %1 字节").arg(whole.size() - 1);
    QTest::newRow("cut by 100 bytes") << whole.chopped(100) << QStringLiteral("被截短了");
    // This one SQLite finds damaged itself.
    QTest::newRow("cut by a whole page") << whole.chopped(4096) << QStringLiteral("被截短了");
}

void DatabaseTest::fileThatIsNoDatabaseFailsOnOpen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    test::TestEnvironment env(false);
    QFile f(KoprPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    Connection c;
    QVERIFY(!c.open(KoprPath()));
    QVERIFY(!c.lastError().isEmpty());
    QVERIFY2(c.lastError().contains(told), qPrintable(c.lastError()));
    QVERIFY(!GlobalConnection().exec(QStringLiteral("CREATE TABLE \"t\" (\"a\")")));
    CloseGlobalConnection();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == bytes);
}

void DatabaseTest::bytesPastTheLastPageAreNoLoss_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = databaseBytes();
    QTest::newRow("1 byte appended") << whole + QByteArray(1, 'x');
    QTest::newRow("4 095 bytes appended") << whole + QByteArray(4095, 'x');
    QTest::newRow("512 zeros appended, in write-ahead-log mode") << databaseBytes(true) + QByteArray(512, '\0');
}

// A file longer than the pages its header counts opens, each time, with every row: SQLite reads
// no byte past those pages.
void DatabaseTest::bytesPastTheLastPageAreNoLoss()
{
    QFETCH(QByteArray, bytes);
    test::TestEnvironment env(false);
    QFile f(KoprPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    for (int open = 0; open < 2; ++open) {
        Connection c;
        QVERIFY2(c.open(KoprPath()), qPrintable(c.lastError()));
        QVERIFY(!c.cutShort());
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 40);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

void DatabaseTest::schemaIsIdempotentAndAddsMissingColumns()
{
    test::TestEnvironment env;
    Connection& db = env.db();
    QString error;
    QVERIFY2(ApplySchema(db, &error), qPrintable(error));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"路径\"")).toInt(), 1);
    // An older file whose table lacks a column gets it on the next setup.
    QVERIFY(db.exec(QStringLiteral("DROP TABLE \"User\"")));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE \"User\" (\"UserID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"UserName\" TEXT)")));
    QVERIFY2(ApplySchema(db, &error), qPrintable(error));
    QVERIFY(db.columns(QStringLiteral("User")).contains(QStringLiteral("UserStyle")));
}

void DatabaseTest::textComparesWithoutCase()
{
    test::TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"系统用户表\" (\"Czy\") VALUES (?)"), QStringLiteral("Admin"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\" WHERE \"Czy\" = ?"),
                             {QStringLiteral("ADMIN")}).toInt(), 1);
}

void DatabaseTest::quotingKeepsValuesInside()
{
    QCOMPARE(QuoteIdent(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    QCOMPARE(QuoteLiteral(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    QCOMPARE(Text(QVariant()), QString());
    test::TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"系统用户表\" (\"Czy\") VALUES (?)"), QStringLiteral("O'Neil"));
    const QString condition = QStringLiteral("\"Czy\" = ") + QuoteLiteral(QStringLiteral("O'Neil"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\" WHERE ") + condition).toInt(), 1);
}

void DatabaseTest::globalConnectionOpensOnFirstUse()
{
    test::TestEnvironment env;
    QVERIFY(GlobalConnection().isOpen());
    QVERIFY(GlobalConnection().exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES (?)"), {QStringLiteral("x")}));
    CloseGlobalConnection();
    QVERIFY(GlobalConnection().isOpen());
}

// The lists' connection is kept between reads, sees what other connections write, lets them
// write between its reads, and follows KOPR.mdb when another file is put in its place, when the
// file goes and when the program folder changes.
void DatabaseTest::listReadingConnectionFollowsTheFile()
{
    auto users = [](Connection* c) {
        return c ? c->scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).toInt() : -1;
    };
    QString error;
    {
        test::TestEnvironment env;
        Connection* first = ListReadingConnection(&error);
        QVERIFY2(first, qPrintable(error));
        QCOMPARE(users(first), 0);
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES (?)"), QStringLiteral("a"));
        QCOMPARE(ListReadingConnection(&error), first);
        QCOMPARE(users(first), 1);
        // It holds no lock between reads: a writer that waits for none gets through.
        Connection writer;
        QVERIFY(writer.open(KoprPath()));
        QVERIFY(writer.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        QVERIFY2(writer.exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('b')")),
                 qPrintable(writer.lastError()));
        QCOMPARE(users(ListReadingConnection(&error)), 2);

        // Another database put in KOPR.mdb's place is the one read next.
        const QString other = env.path(QStringLiteral("other.mdb"));
        QVERIFY(QFile::copy(KoprPath(), other));
        {
            Connection c;
            QVERIFY(c.open(other));
            QVERIFY(c.exec(QStringLiteral("DELETE FROM \"User\"")));
        }
        QVERIFY(QFile::remove(KoprPath()));
        QVERIFY(QFile::rename(other, KoprPath()));
        QCOMPARE(users(ListReadingConnection(&error)), 0);

        // No file: the open's own failure, and no file made.
        QVERIFY(QFile::remove(KoprPath()));
        error.clear();
        QVERIFY(!ListReadingConnection(&error));
        QVERIFY(error.contains(QStringLiteral("KOPR.mdb")));
        QVERIFY(!QFile::exists(KoprPath()));
    }
    // A new program folder: its own KOPR.mdb.
    test::TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES (?)"), QStringLiteral("c"));
    Connection* next = ListReadingConnection(&error);
    QVERIFY2(next, qPrintable(error));
    QCOMPARE(next->filePath(), KoprPath());
    QCOMPARE(users(next), 1);
}

void DatabaseTest::rowStatementsQuoteNamesAndBindValues()
{
    QCOMPARE(QuoteIdents({QStringLiteral("a"), QStringLiteral("b\"c")}), QStringLiteral("\"a\", \"b\"\"c\""));
    QCOMPARE(QuoteIdents({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral(",")), QStringLiteral("\"a\",\"b\""));
    test::TestEnvironment env;
    Connection& db = env.db();
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE \"t x\" (\"ID\" INTEGER PRIMARY KEY, \"na\"\"me\" TEXT, \"v\" TEXT)")));
    const QStringList columns{QStringLiteral("na\"me"), QStringLiteral("v")};
    // A value that reads as SQL stays a value.
    const QString tricky = QStringLiteral("x'); DROP TABLE \"t x\"; --");
    QVERIFY2(db.insertRow(QStringLiteral("t x"), columns, {tricky, QStringLiteral("1")}), qPrintable(db.lastError()));
    const int id = db.scalar(QStringLiteral("SELECT \"ID\" FROM \"t x\"")).toInt();
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"na\"\"me\" FROM \"t x\"")).toString(), tricky);
    int affected = -1;
    QVERIFY(db.updateRow(QStringLiteral("t x"), columns, {QStringLiteral("n"), QStringLiteral("2")},
                         QStringLiteral("ID"), id, &affected));
    QCOMPARE(affected, 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"na\"\"me\" || \"v\" FROM \"t x\"")).toString(), QStringLiteral("n2"));
    QVERIFY(db.updateRow(QStringLiteral("t x"), columns, {QStringLiteral("m"), QStringLiteral("3")},
                         QStringLiteral("ID"), id + 1, &affected));
    QCOMPARE(affected, 0);
    QVERIFY(!db.insertRow(QStringLiteral("t x"), {QStringLiteral("missing")}, {1}));
    QVERIFY(!db.lastError().isEmpty());
}

void DatabaseTest::transactionKeepsAllOrNothing()
{
    test::TestEnvironment env;
    Connection& db = env.db();
    const QString insert = QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES (?)");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"User\" WHERE \"UserName\" LIKE 'tx%'");
    QVERIFY(db.transaction([&] { return db.exec(insert, {QStringLiteral("tx1")}); }));
    QCOMPARE(db.scalar(count).toInt(), 1);
    // A failing step undoes the steps before it and leaves its own description.
    QVERIFY(!db.transaction([&] {
        return db.exec(insert, {QStringLiteral("tx2")}) && db.exec(QStringLiteral("SELECT * FROM \"no such\""));
    }));
    QVERIFY2(db.lastError().contains(QStringLiteral("no such")), qPrintable(db.lastError()));
    QCOMPARE(db.scalar(count).toInt(), 1);
    // The connection is usable again afterwards.
    QVERIFY(db.transaction([&] { return db.exec(insert, {QStringLiteral("tx3")}); }));
    QCOMPARE(db.scalar(count).toInt(), 2);
}

void DatabaseTest::transactionWaitsForAnotherWriter_data()
{
    QTest::addColumn<int>("holdMs");        // how long the other program keeps writing
    QTest::addColumn<int>("busyTimeoutMs"); // how long this connection waits for it
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("released in time: waits its turn and writes") << 600 << 5000 << true;
    QTest::newRow("held past the time-out: a clear failure, nothing written") << 1500 << 300 << false;
}

// The steps read before they write, as the imports do: begun without the write lock, such a
// transaction met another writer with "database is locked" at once, whatever the time-out.
void DatabaseTest::transactionWaitsForAnotherWriter()
{
    QFETCH(int, holdMs);
    QFETCH(int, busyTimeoutMs);
    QFETCH(bool, succeeds);
    test::TestEnvironment env;
    Connection& db = env.db();
    QVERIFY(db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs)));
    const QString insert = QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES (?)");
    const QString mine = QStringLiteral("SELECT COUNT(*) FROM \"User\" WHERE \"UserName\" LIKE 'mine%'");

    OtherWriter other(KoprPath(), holdMs);
    QVERIFY(other.writing());
    QElapsedTimer waited;
    waited.start();
    int seen = -1;
    const bool done = db.transaction([&] {
        bool ok = false;
        seen = db.scalar(mine, {}, &ok).toInt();
        return ok && db.exec(insert, {QStringLiteral("mine1")}) && db.exec(insert, {QStringLiteral("mine2")});
    });
    const qint64 elapsed = waited.elapsed();
    QVERIFY(other.committed());
    QCOMPARE(done, succeeds);
    if (succeeds) {
        QVERIFY2(elapsed >= holdMs / 2, qPrintable(QString::number(elapsed)));
        QCOMPARE(seen, 0);
        QCOMPARE(db.scalar(mine).toInt(), 2);
    } else {
        QVERIFY2(elapsed >= busyTimeoutMs / 2, qPrintable(QString::number(elapsed)));
        // The steps never began: nothing of them is in the file.
        QCOMPARE(seen, -1);
        QCOMPARE(db.scalar(mine).toInt(), 0);
        QVERIFY2(db.lastError().contains(QStringLiteral("等候超时")), qPrintable(db.lastError()));
        QVERIFY2(db.lastError().contains(QStringLiteral("KOPR.mdb")), qPrintable(db.lastError()));
    }
    // The other program's row is there either way, and the connection goes on working.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\" WHERE \"UserName\" = 'other'")).toInt(), 1);
    QVERIFY(db.transaction([&] { return db.exec(insert, {QStringLiteral("mine3")}); }));
}

namespace {
// A write step on a connection that does not wait (busy_timeout 0): the failure it tells, empty
// when it wrote.
using LockedWrite = std::function<QString(Connection&)>;

// What a step on the connection tells: its description, marked when it is not a busy failure.
QString told(Connection& c, bool done)
{
    if (done)
        return QString();
    return c.lastFailureBusy() ? c.lastError() : QStringLiteral("(not busy) ") + c.lastError();
}
}  // namespace

Q_DECLARE_METATYPE(LockedWrite)

namespace {
// A read on the connection; false when it failed.
using LockedRead = std::function<bool(Connection&)>;
}  // namespace

Q_DECLARE_METATYPE(LockedRead)

void DatabaseTest::everyWriteThatMeetsALockSaysNothingWasWritten_data()
{
    // The other connection only reads (else it writes): on the rollback journal a reader holds up
    // a commit.
    QTest::addColumn<bool>("otherReads");
    QTest::addColumn<LockedWrite>("write");
    const QString insert = QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES (?)");
    QTest::newRow("exec") << false << LockedWrite([=](Connection& c) {
        return told(c, c.exec(insert, {QStringLiteral("x")}));
    });
    QTest::newRow("insertRow") << false << LockedWrite([](Connection& c) {
        return told(c, c.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {QStringLiteral("x")}));
    });
    QTest::newRow("updateRow") << false << LockedWrite([](Connection& c) {
        return told(c, c.updateRow(QStringLiteral("User"), {QStringLiteral("UserStyle")}, {9},
                                   QStringLiteral("UserName"), QStringLiteral("kept")));
    });
    QTest::newRow("execEach") << false << LockedWrite([=](Connection& c) {
        return told(c, c.execEach(insert, {{QStringLiteral("x")}, {QStringLiteral("y")}}));
    });
    QTest::newRow("transaction, at its beginning") << false << LockedWrite([=](Connection& c) {
        return told(c, c.transaction([&] { return c.exec(insert, {QStringLiteral("x")}); }));
    });
    // Another program only reading: the write gets its own lock, but the commit must wait for
    // the reader to finish; given up, the transaction is rolled back.
    QTest::newRow("transaction, at its commit") << true << LockedWrite([=](Connection& c) {
        return told(c, c.transaction([&] {
            return c.exec(insert, {QStringLiteral("x")}) && c.exec(insert, {QStringLiteral("y")});
        }));
    });
    // The imports and submits read the table's columns first, in their write step: a lock there
    // is no missing table, and nothing was written.
    QTest::newRow("columns, read before a write") << false << LockedWrite([](Connection& c) {
        const WriteStep writing;
        bool ok = true;
        const QStringList names = c.columns(QStringLiteral("User"), &ok);
        return names.isEmpty() && !ok ? told(c, false) : QStringLiteral("(read) ") + names.join(QLatin1Char(','));
    });
    // The code tables write through the Qt connection itself.
    QTest::newRow("a statement on the Qt connection") << false << LockedWrite([=](Connection& c) {
        QSqlQuery q(c.database());
        q.prepare(insert);
        q.addBindValue(QStringLiteral("x"));
        if (q.exec())
            return QString();
        return IsBusy(q.lastError()) ? StatementErrorText(c.database(), q.lastError())
                                     : QStringLiteral("(not busy) ") + q.lastError().text();
    });
}

// Each write meets another connection's lock on KOPR.mdb and, not waiting, tells the one text
// that says nothing was written, whatever its entry point; and nothing of it is in the file.
void DatabaseTest::everyWriteThatMeetsALockSaysNothingWasWritten()
{
    QFETCH(bool, otherReads);
    QFETCH(LockedWrite, write);
    test::TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"User\" (\"UserName\", \"UserStyle\") VALUES ('kept', 1)"));
    Connection writer;
    QVERIFY(writer.open(KoprPath()));
    QVERIFY(writer.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    Connection& other = env.db();
    if (otherReads) {
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).toInt(), 1);
    } else {
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    const QString failure = write(writer);
    QVERIFY(other.exec(QStringLiteral("COMMIT")));
    // The clerk's words only: SQLite's own go to the log.
    QCOMPARE(failure, QStringLiteral("KOPR.mdb 正被另一个写入占用，等候超时，本次没有写入任何内容，请稍后再试。"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT group_concat(\"UserName\" || \"UserStyle\") FROM \"User\"")).toString(),
             QStringLiteral("kept1"));
    // Any other failure is told as before.
    QVERIFY(!writer.exec(QStringLiteral("INSERT INTO \"no such\" VALUES (1)")));
    QVERIFY(!writer.lastFailureBusy());
    QVERIFY2(writer.lastError().contains(QStringLiteral("no such")), qPrintable(writer.lastError()));
}

// A read, the open among them, meets another program's exclusive lock and, not waiting, says
// that the data cannot be read now, never that nothing was written; a write step's read says
// what its write would.
void DatabaseTest::everyReadThatMeetsALockSaysSo_data()
{
    QTest::addColumn<LockedRead>("read");
    QTest::addColumn<bool>("inWriteStep");
    const QString select = QStringLiteral("SELECT COUNT(*) FROM \"User\"");
    QTest::newRow("open") << LockedRead([](Connection& c) { return c.open(KoprPath()); }) << false;
    QTest::newRow("query") << LockedRead([=](Connection& c) {
        bool ok = false;
        c.query(select, {}, &ok);
        return ok;
    }) << false;
    QTest::newRow("scalar") << LockedRead([=](Connection& c) {
        bool ok = false;
        c.scalar(select, {}, &ok);
        return ok;
    }) << false;
    QTest::newRow("columns") << LockedRead([](Connection& c) {
        bool ok = false;
        c.columns(QStringLiteral("User"), &ok);
        return ok;
    }) << false;
    QTest::newRow("a setting read by PRAGMA") << LockedRead([](Connection& c) {
        bool ok = false;
        c.scalar(QStringLiteral("PRAGMA user_version"), {}, &ok);
        return ok;
    }) << false;
    QTest::newRow("open in a write step") << LockedRead([](Connection& c) {
        const WriteStep writing;
        return c.open(KoprPath());
    }) << true;
}

void DatabaseTest::everyReadThatMeetsALockSaysSo()
{
    QFETCH(LockedRead, read);
    QFETCH(bool, inWriteStep);
    test::TestEnvironment env;
    Connection reader;
    QVERIFY(reader.open(KoprPath()));
    QVERIFY(reader.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    QVERIFY(env.db().exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const SharedWait noWait({}, false);  // the open's own connection waits for nothing either
    QVERIFY(!read(reader));
    QVERIFY(env.db().exec(QStringLiteral("ROLLBACK")));
    QVERIFY(reader.lastFailureBusy());
    QVERIFY(reader.lastFailureTold());
    const QString told = reader.lastError();
    if (inWriteStep) {
        QVERIFY2(told.startsWith(QStringLiteral("KOPR.mdb 正被另一个写入占用，等候超时，本次没有写入任何内容")),
                 qPrintable(told));
    } else {
        QCOMPARE(told, QStringLiteral("KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。"));
        QCOMPARE(reader.lastReadError(), told);
    }
}

// A file this user may only read (here opened read-only, as SQLite opens a file without write
// permission): reads go on, a write says that this user cannot write KOPR.mdb, and nothing of it
// is in the file.
void DatabaseTest::aWriteToAFileThisUserCannotWriteSaysSo()
{
    test::TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('kept')"));
    {
        QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read-only"));
        qt.setDatabaseName(KoprPath());
        qt.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(qt.open());
    }
    Connection c;
    QVERIFY(c.adopt(QStringLiteral("read-only")));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).toInt(), 1);
    // The clerk's words only; SQLite's own go to the log.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^KOPR\\.mdb: attempt to write a readonly database")));
    QVERIFY(!c.transaction([&] {
        return c.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {QStringLiteral("x")});
    }));
    QVERIFY(c.lastFailureTold());
    QVERIFY(!c.lastFailureBusy());
    QCOMPARE(c.lastError(), QStringLiteral("当前用户不能写入 KOPR.mdb（程序文件夹或该文件只读），本次没有写入任何内容。"
                                           "请管理员给当前用户写入程序文件夹的权限。"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT group_concat(\"UserName\") FROM \"User\"")).toString(),
             QStringLiteral("kept"));
}

void DatabaseTest::aWriteTakesUpWriteAccessGrantedMeanwhile_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("granted");  // the file may be written by the time of the write
    QTest::addColumn<bool>("written");
    QTest::newRow("a row added") << "exec" << true << true;
    QTest::newRow("rows added by one statement") << "each" << true << true;
    QTest::newRow("a transaction") << "transaction" << true << true;
    QTest::newRow("a row added, the file still read-only") << "exec" << false << false;
    QTest::newRow("a transaction, the file still read-only") << "transaction" << false << false;
    // The connection stays: the caller's statement would end with it.
    QTest::newRow("a statement of the connection left open") << "statement open" << true << false;
    // What the transaction read would be read again on another connection: no replay.
    QTest::newRow("in a transaction begun by a read") << "read transaction" << true << false;
}

// A connection that opened KOPR.mdb read-only: a write once this user may write it opens the file
// again and is written, where nothing of it is done twice; otherwise, and while the file is still
// read-only, the write says that this user cannot write KOPR.mdb and nothing of it is in the file.
void DatabaseTest::aWriteTakesUpWriteAccessGrantedMeanwhile()
{
    QFETCH(QString, write);
    QFETCH(bool, granted);
    QFETCH(bool, written);
    test::TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('a'), ('b')"));
    Connection c;
    auto readOnly = std::make_unique<FilesOpenReadOnly>();
    QVERIFY(c.open(KoprPath()));
    QVERIFY(c.exec(QStringLiteral("PRAGMA cache_size = -1234")));
    if (granted)
        readOnly.reset();  // the administrator
    const QString table = QStringLiteral("User");
    const QStringList column{QStringLiteral("UserName")};
    const QVariantList row{QStringLiteral("new")};
    bool ok = false;
    if (write == QLatin1String("exec")) {
        ok = c.insertRow(table, column, row);
    } else if (write == QLatin1String("each")) {
        ok = c.execEach(InsertStatement(table, column), {row, {QStringLiteral("new-2")}});
    } else if (write == QLatin1String("transaction")) {
        ok = c.transaction([&] { return c.insertRow(table, column, row); });
    } else if (write == QLatin1String("statement open")) {
        bool read = false;
        QSqlQuery kept = c.query(QStringLiteral("SELECT \"UserName\" FROM \"User\" ORDER BY \"UserID\""), {}, &read);
        QVERIFY(read && kept.next());
        ok = c.insertRow(table, column, row);
        QVERIFY(kept.next());
        QCOMPARE(kept.value(0).toString(), QStringLiteral("b"));
    } else {
        QVERIFY(c.exec(QStringLiteral("BEGIN")));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).toInt(), 2);
        ok = c.insertRow(table, column, row);
        QVERIFY(c.rollback());
    }
    QVERIFY2(ok == written, qPrintable(c.lastError()));
    if (!written) {
        QVERIFY(c.lastFailureTold());
        QVERIFY2(c.lastError().startsWith(QStringLiteral(
                     "当前用户不能写入 KOPR.mdb（程序文件夹或该文件只读），本次没有写入任何内容。")),
                 qPrintable(c.lastError()));
    } else {
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA cache_size")).toInt(), -1234);  // kept with it
        QVERIFY(c.insertRow(table, column, {QStringLiteral("next")}));
    }
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\" WHERE \"UserName\" LIKE 'new%'")).toInt(),
             written ? (write == QLatin1String("each") ? 2 : 1) : 0);
}

// The statements of one step of the window share 5 s of waiting: an open that waited 3 s for
// another connection's lock leaves the next statement 2 s, not 5 more.
void DatabaseTest::aStepWaitsFiveSecondsInAll()
{
    test::TestEnvironment env;
    env.db().close();
    QCoreApplication::processEvents();  // any earlier step is over
    std::promise<void> firstHeld;
    std::promise<void> opened;
    std::promise<void> secondHeld;
    std::thread other([&] {
        const QString name = QStringLiteral("other-holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(KoprPath());
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            QSqlQuery q(db);
            // Each promise is kept also when a lock could not be taken: the test then fails.
            const bool first = db.open() && q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            firstHeld.set_value();
            if (first) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3000));
                q.exec(QStringLiteral("COMMIT"));
            }
            opened.get_future().wait();
            const bool second = first && q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            secondHeld.set_value();
            if (second) {
                std::this_thread::sleep_for(std::chrono::milliseconds(4000));
                q.exec(QStringLiteral("ROLLBACK"));
            }
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    firstHeld.get_future().wait();
    QElapsedTimer clock;
    clock.start();
    Connection c;
    const bool open = c.open(KoprPath());
    const qint64 openWaited = clock.elapsed();
    opened.set_value();
    secondHeld.get_future().wait();  // still the same step: no event handled meanwhile
    bool ok = true;
    c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\""), {}, &ok);
    const qint64 waited = clock.elapsed();
    other.join();
    QVERIFY2(open, qPrintable(c.lastError()));
    QVERIFY2(openWaited >= 2500, qPrintable(QString::number(openWaited)));
    QVERIFY(!ok);
    QVERIFY(c.lastFailureBusy());
    // 5 s in all (3 + 2), not 8 (3 + 5).
    QVERIFY2(waited < 6500, qPrintable(QString::number(waited)));
}

void DatabaseTest::statementsTellWhetherTheyOnlyRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("reads");
    QTest::newRow("select") << "SELECT * FROM \"User\"" << true;
    QTest::newRow("select, leading blanks, lower case") << "\n  select 1" << true;
    QTest::newRow("with") << "WITH a AS (SELECT 1) SELECT * FROM a" << true;
    QTest::newRow("pragma read") << "PRAGMA table_info(\"User\")" << true;
    QTest::newRow("pragma set") << "PRAGMA journal_mode = DELETE" << false;
    QTest::newRow("insert") << "INSERT INTO \"User\" (\"UserName\") VALUES (?)" << false;
    QTest::newRow("update") << "UPDATE \"User\" SET \"UserStyle\" = 1" << false;
    QTest::newRow("delete") << "DELETE FROM \"User\"" << false;
    QTest::newRow("begin") << "BEGIN IMMEDIATE" << false;
    QTest::newRow("empty") << "" << false;
}

void DatabaseTest::statementsTellWhetherTheyOnlyRead()
{
    QFETCH(QString, sql);
    QFETCH(bool, reads);
    QCOMPARE(OnlyReads(sql), reads);
}

namespace {
// What a folder holds beside KOPR.mdb.
QStringList besideKopr(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("KOPR.mdb-*")}, QDir::Files);
}
}  // namespace

void DatabaseTest::schemaLeavesTheFileOnItsRollbackJournal_data()
{
    QTest::addColumn<bool>("writeAheadLog");  // an earlier version left the file in that mode
    QTest::addColumn<bool>("otherHoldsIt");   // another connection has the file open meanwhile
    QTest::newRow("rollback journal") << false << false;
    QTest::newRow("rollback journal, another connection open") << false << true;
    QTest::newRow("write-ahead log, its rows only in the log") << true << false;
    // The mode leaves only with the file's one connection: the file stays as it is, and works.
    QTest::newRow("write-ahead log, another connection open") << true << true;
}

// The schema puts KOPR.mdb on its rollback journal: the rows of an earlier write-ahead log are
// taken into the file and the log's files go.
void DatabaseTest::schemaLeavesTheFileOnItsRollbackJournal()
{
    QFETCH(bool, writeAheadLog);
    QFETCH(bool, otherHoldsIt);
    test::TestEnvironment env;
    QString error;
    if (writeAheadLog) {
        // Left as a program that ended badly leaves it: three rows in the log alone.
        QTemporaryDir crashed;
        const QString path = crashed.filePath(QStringLiteral("KOPR.mdb"));
        {
            Connection writer;
            QVERIFY(writer.openOrCreate(path));
            QVERIFY(ApplySchema(writer, &error));
            QCOMPARE(writer.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString(), QStringLiteral("wal"));
            QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            for (const char* name : {"a", "b", "c"})
                QVERIFY(writer.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {QString::fromLatin1(name)}));
            env.db().close();
            for (const QString& file : {QStringLiteral("KOPR.mdb"), QStringLiteral("KOPR.mdb-wal")}) {
                QFile::remove(env.path(file));
                QVERIFY(QFile::copy(crashed.filePath(file), env.path(file)));
            }
        }
        QCOMPARE(besideKopr(env.folder()), QStringList{QStringLiteral("KOPR.mdb-wal")});
    }
    Connection other;
    if (otherHoldsIt) {
        QVERIFY(other.open(KoprPath()));
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).toInt(), writeAheadLog ? 3 : 0);
    }
    Connection setup;
    QVERIFY(setup.open(KoprPath()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(ApplySchema(setup, &error), qPrintable(error));
    QVERIFY2(clock.elapsed() < 3000, "the switch waits for no other program");
    const bool switched = !(writeAheadLog && otherHoldsIt);
    QCOMPARE(setup.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
             switched ? QStringLiteral("delete") : QStringLiteral("wal"));
    QCOMPARE(setup.scalar(QStringLiteral("SELECT group_concat(\"UserName\") FROM \"User\"")).toString(),
             writeAheadLog ? QStringLiteral("a,b,c") : QString());
    setup.close();
    other.close();
    if (switched) {
        QCOMPARE(besideKopr(env.folder()), QStringList());
        // The file alone holds the rows.
        QTemporaryDir copy;
        QVERIFY(QFile::copy(KoprPath(), copy.filePath(QStringLiteral("KOPR.mdb"))));
        Connection read;
        QVERIFY(read.open(copy.filePath(QStringLiteral("KOPR.mdb"))));
        QCOMPARE(read.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).toInt(), writeAheadLog ? 3 : 0);
    }
}

namespace {
// A database file and a journal caught while a write of its own had already put part of its
// pages into the file (its page cache being small), as a program ended at that moment leaves
// them; and `later`, the same database after more commits, which that journal does not fit, and
// `laterVacuumed`, that database rewritten at pages of 8192 bytes.
struct CaughtWrite {
    QByteArray file;
    QByteArray journal;
    QByteArray later;
    QByteArray laterVacuumed;
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool catchWrite(const QString& folder, CaughtWrite* caught)
{
    const QString path = folder + QStringLiteral("/caught.db");
    Connection writer;
    if (!writer.openOrCreate(path) || !writer.exec(QStringLiteral("CREATE TABLE t (a)")) ||
        !writer.exec(QStringLiteral("PRAGMA cache_size = 10")) || !writer.exec(QStringLiteral("PRAGMA cache_spill = 1")) ||
        !writer.exec(QStringLiteral("INSERT INTO t VALUES (randomblob(3000))")) || !writer.begin() ||
        !writer.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                    "INSERT INTO t SELECT randomblob(3000) FROM n")))
        return false;
    QFile file(path);
    QFile journal(path + QStringLiteral("-journal"));
    if (!file.open(QIODevice::ReadOnly) || !journal.open(QIODevice::ReadOnly))
        return false;
    caught->file = file.readAll();
    caught->journal = journal.readAll();
    file.close();
    if (!writer.rollback())
        return false;
    for (int i = 0; i < 3; ++i)
        if (!writer.exec(QStringLiteral("INSERT INTO t VALUES (randomblob(3000))")))
            return false;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    caught->later = file.readAll();
    file.close();
    if (!writer.exec(QStringLiteral("PRAGMA page_size = 8192")) || !writer.exec(QStringLiteral("VACUUM")) ||
        !file.open(QIODevice::ReadOnly))
        return false;
    caught->laterVacuumed = file.readAll();
    return !caught->file.isEmpty() && !caught->journal.isEmpty();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}


// Runs each statement on the database file at path (created when missing) as a commit of its own.
bool runEach(const QString& path, const QStringList& statements)
{
    Connection c;
    if (!c.openOrCreate(path))
        return false;
    for (const QString& statement : statements)
        if (!c.exec(statement))
            return false;
    return true;
}

// rows rows of 3000 random bytes into t, in one commit.
QString addRows(int rows)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO t SELECT randomblob(3000) FROM n")
        .arg(rows);
}

// The database file's change counter.
quint32 changeCounter(const QByteArray& bytes)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + 24);
}

// What stands where a write was caught: the file and, beside it, a journal ("-journal") or a
// write-ahead log ("-wal"), as the scenarios below leave them.
struct Standing {
    QByteArray file;
    QByteArray beside;
    QString suffix = QStringLiteral("-journal");
    QByteArray log;  // a write-ahead log beside the journal as well
};

// Scenarios of a file put in place (or cut) after a crash, each made in folder:
//   "began at 8192"  a copy taken as the crashed write began, rewritten elsewhere at pages of 8192
//                    bytes (its counter the saved one + 1), beside that write's journal
//   "backups"        a copy made by SQLite's backup, beside the journal of the first write into
//                    such a copy of another database (both copies' counters the same)
//   "no page 1"      a file of more pages, beside the journal of an update that rewrote pages in
//                    place and had not reached page 1
//   "own no page 1"  that update's own file
//   "own no page 1, a byte past its last page"
//                    the same, on a file that had one byte past its last page as the update began
//   "older no page 1" a file from before more rows were added, beside that update's journal
//   "log"            a copy from long before, beside a write-ahead log of 50 commits
//   "cut"            the file of a crashed write cut to half its size (a copy that ended early),
//                    beside its own journal
//   "own and log"    the file of a crashed write beside its own journal and beside another
//                    file's write-ahead log of 50 commits
bool arrange(const QString& folder, const QString& scenario, Standing* standing)
{
    const QString path = folder + QStringLiteral("/scenario.db");
    if (!runEach(path, {QStringLiteral("CREATE TABLE t (a)"), addRows(100)}))
        return false;
    const QByteArray before = bytesOf(path);
    if (scenario == QLatin1String("began at 8192")) {
        const QString copy = folder + QStringLiteral("/copy.db");
        QByteArray file;
        if (!writeFile(copy, before) ||
            !runEach(copy, {QStringLiteral("PRAGMA page_size = 8192"), QStringLiteral("VACUUM")}) ||
            !test::CatchSpilledWrite(path, addRows(60), &file, &standing->beside))
            return false;
        standing->file = bytesOf(copy);
        return changeCounter(standing->file) == changeCounter(before) + 1;
    }
    if (scenario == QLatin1String("backups")) {
        // Of two installations: the other's rows are short, and indexed.
        const QString other = folder + QStringLiteral("/other.db");
        const QString first = folder + QStringLiteral("/first.db");
        const QString second = folder + QStringLiteral("/second.db");
        QByteArray file;
        if (!runEach(other, {QStringLiteral("CREATE TABLE t (a)"), QStringLiteral("CREATE INDEX ta ON t (a)"),
                             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 3000) INSERT INTO t SELECT hex(randomblob(40)) FROM n")}) ||
            !test::BackUpDatabase(path, first) || !test::BackUpDatabase(other, second) ||
            !test::CatchSpilledWrite(first, addRows(60), &file, &standing->beside))
            return false;
        standing->file = bytesOf(second);
        return changeCounter(standing->file) == changeCounter(bytesOf(first));
    }
    if (scenario.contains(QLatin1String("no page 1"))) {
        const bool older = scenario == QLatin1String("older no page 1");
        if (older && !runEach(path, {addRows(100)}))
            return false;
        if (scenario.contains(QLatin1String("a byte past")) && !writeFile(path, before + QByteArray(1, '\x5a')))
            return false;
        QByteArray file;
        if (!test::CatchSpilledWrite(path, QStringLiteral("UPDATE t SET a = randomblob(3000)"), &file, &standing->beside))
            return false;
        if (scenario.startsWith(QLatin1String("own no page 1"))) {
            standing->file = file;
            return true;
        }
        if (older) {
            standing->file = before;
            return true;
        }
        if (!runEach(path, {addRows(100)}))
            return false;
        standing->file = bytesOf(path);
        return true;
    }
    if (scenario == QLatin1String("log") || scenario == QLatin1String("own and log")) {
        const bool own = scenario == QLatin1String("own and log");
        const QString logged = own ? folder + QStringLiteral("/other.db") : path;
        if (own) {
            if (!test::CatchSpilledWrite(path, addRows(60), &standing->file, &standing->beside) ||
                !runEach(logged, {QStringLiteral("CREATE TABLE t (a)"), addRows(300)}))
                return false;
        } else {
            standing->file = before;
            standing->suffix = QStringLiteral("-wal");
            if (!runEach(path, {addRows(100), addRows(100), addRows(100)}))
                return false;
        }
        Connection writer;
        if (!writer.open(logged) ||
            writer.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() != QLatin1String("wal") ||
            !writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")))
            return false;
        for (int i = 0; i < 50; ++i)
            if (!writer.exec(addRows(1)))
                return false;
        // as a crash leaves it
        (own ? standing->log : standing->beside) = bytesOf(logged + QStringLiteral("-wal"));
        return !(own ? standing->log : standing->beside).isEmpty();
    }
    if (scenario == QLatin1String("cut")) {
        QByteArray file;
        if (!test::CatchSpilledWrite(path, addRows(30), &file, &standing->beside))
            return false;
        standing->file = file.left(before.size() / 2);
        return true;
    }
    return false;
}

// While it stands, this process may write no file larger than `bytes`, as with no room on the disk:
// such a write fails (EFBIG) instead of ending the process.
class NoRoom {
public:
    explicit NoRoom(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~NoRoom()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }
    NoRoom(const NoRoom&) = delete;
    NoRoom& operator=(const NoRoom&) = delete;

private:
    rlimit before_{};
    void (*handler_)(int) = SIG_DFL;
};

// Whether a lock request waits on the file at path (/proc/locks marks waiting requests "->").
bool lockAwaited(const QString& path)
{
    struct stat info {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino)) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("->") && line.contains(inode))
            return true;
    return false;
}

// The bytes with page 1's header as a write that changes the page size to 8192 bytes leaves it:
// SQLite writes page 1 with the change counter it found raised by one.
QByteArray pageOneAt8192(QByteArray bytes)
{
    auto* header = reinterpret_cast<uchar*>(bytes.data());
    const quint32 counter = qFromBigEndian<quint32>(header + 24) + 1;
    qToBigEndian<quint16>(8192, header + 16);
    qToBigEndian(counter, header + 24);
    qToBigEndian(counter, header + 92);
    return bytes;
}
}  // namespace

void DatabaseTest::journalWrittenForAnotherFileIsSetAside_data()
{
    QTest::addColumn<QString>("file");       // which file stands where the write was caught, or a
                                             // scenario of arrange()
    QTest::addColumn<QString>("pageOne");    // what became of the file's page 1
    QTest::addColumn<QString>("journal");    // the journal beside it
    QTest::addColumn<QString>("meanwhile");  // "a read": another connection is reading the file;
                                             // "a judgement": another program judges the journal;
                                             // "no room": no file as large as a copy may be
                                             // written (what the bytes prove needs no copy)
    QTest::addColumn<int>("outcome");        // JournalCheck's
    const int nothing = JournalCheck::Nothing;
    const int setAside = JournalCheck::SetAside;
    QTest::newRow("its own file") << "caught" << "as it is" << "caught" << "" << nothing;
    // A VACUUM after PRAGMA page_size, or a restore from a backup of another page size, writes
    // page 1 first: SQLite plays the journal back at the journal's own page size.
    QTest::newRow("its own file, page 1 written at another page size")
        << "caught" << "at another page size" << "caught" << "" << nothing;
    // Cut in the middle of its bytes by a power cut: the file cannot tell, and the journal mends it.
    QTest::newRow("its own file, page 1's header torn") << "caught" << "torn" << "caught" << "" << nothing;
    // The write of page 1 at another page size torn before the counter, or begun after the
    // version-valid-for number: the counter is still the saved one, other bytes of page 1 not.
    QTest::newRow("its own file, page 1's write torn before its counter")
        << "caught" << "torn before the counter" << "caught" << "" << nothing;
    QTest::newRow("its own file, page 1's write torn after its header")
        << "caught" << "torn after the header" << "caught" << "" << nothing;
    QTest::newRow("its own file, the journal without page 1") << "own no page 1" << "as it is" << "" << "" << nothing;
    // SQLite counts the byte as a page more as the write begins.
    QTest::newRow("its own file with a byte past its last page, the journal without page 1")
        << "own no page 1, a byte past its last page" << "as it is" << "" << "" << nothing;
    QTest::newRow("the file after more commits") << "later" << "as it is" << "caught" << "no room" << setAside;
    QTest::newRow("the file after more commits, then rewritten at another page size")
        << "later" << "at another page size" << "caught" << "" << setAside;
    // Another connection has read the file (and would have taken any journal in first).
    QTest::newRow("the file after more commits, a read under way") << "later" << "as it is" << "caught" << "a read" << nothing;
    // A journal without a valid header is never applied.
    QTest::newRow("its header zeroed") << "later" << "as it is" << "zeroed" << "" << nothing;
    // The counter the saved one + 1: the header cannot place the journal, and taking it into a
    // copy damages the copy.
    QTest::newRow("a copy at another page size, its counter the saved one + 1")
        << "began at 8192" << "as it is" << "" << "" << setAside;
    // The counter the saved one, the header's counted fields not.
    QTest::newRow("a copy by SQLite's backup beside another such copy's journal")
        << "backups" << "as it is" << "" << "no room" << setAside;
    // No page 1 saved: the file holds other pages than the journal says the write found.
    QTest::newRow("a journal without page 1 beside a larger file") << "no page 1" << "as it is" << "" << "no room" << setAside;
    QTest::newRow("a journal without page 1 beside a file from before")
        << "older no page 1" << "as it is" << "" << "no room" << setAside;
    // The file says it is on its rollback journal: no log can be its own.
    QTest::newRow("a write-ahead log of 50 commits beside a file from long before")
        << "log" << "as it is" << "" << "no room" << setAside;
    // A copy that ended early, with its journal: the journal cannot mend what the copy lost.
    QTest::newRow("a file cut short beside its own journal")
        << "cut" << "as it is" << "" << "" << int(JournalCheck::Damaged);
    // The other program's judgement is waited for, then the journal judged again: SQLite, once
    // the file is free, would take it in without one.
    QTest::newRow("a file cut short beside its own journal, judged meanwhile by another program")
        << "cut" << "as it is" << "" << "a judgement" << int(JournalCheck::Damaged);
    // SQLite takes the journal in, then plays the log: the log is judged once the journal is.
    QTest::newRow("its own journal beside another file's write-ahead log")
        << "own and log" << "as it is" << "" << "" << setAside;
}

// A journal or log beside a database file is judged before SQLite reads either: one written for
// another file is renamed so that it says so, and no one ever applies it; one that fits, or one
// SQLite would not apply, or one beside a file another connection holds, is left as it is; one
// that leaves neither the file with it nor the file alone sound is left, the file too.
void DatabaseTest::journalWrittenForAnotherFileIsSetAside()
{
    QFETCH(QString, file);
    QFETCH(QString, pageOne);
    QFETCH(QString, journal);
    QFETCH(QString, meanwhile);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    Standing standing;
    if (journal.isEmpty()) {
        QVERIFY(arrange(dir.path(), file, &standing));
    } else {
        CaughtWrite caught;
        QVERIFY(catchWrite(dir.path(), &caught));
        standing.beside = caught.journal;
        if (journal == QLatin1String("zeroed"))
            standing.beside.replace(0, 28, QByteArray(28, '\0'));
        standing.file = file == QLatin1String("later") ? caught.later : caught.file;
        QCOMPARE(standing.file.mid(16, 2), QByteArray::fromHex("1000"));  // pages of 4096 bytes
        if (pageOne == QLatin1String("at another page size"))
            standing.file = file == QLatin1String("later") ? caught.laterVacuumed : pageOneAt8192(standing.file);
        else if (pageOne == QLatin1String("torn"))
            for (int at = 20; at < 100; ++at)
                standing.file[at] = char(0x5a + at);
        else if (pageOne == QLatin1String("torn before the counter"))
            standing.file.replace(0, 24, pageOneAt8192(standing.file).left(24));
        else if (pageOne == QLatin1String("torn after the header"))
            standing.file.replace(96, 4000, QByteArray(4000, '\x5a'));
    }
    const QByteArray& fileBytes = standing.file;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.db"));
    const QString beside = path + standing.suffix;
    QVERIFY(writeFile(path, fileBytes));
    std::unique_ptr<Connection> reader;
    QSqlQuery reading;
    if (meanwhile == QLatin1String("a read")) {
        reader = std::make_unique<Connection>();
        QVERIFY2(reader->open(path), qPrintable(reader->lastError()));
        bool ok = false;
        reading = reader->query(QStringLiteral("SELECT a FROM t"), {}, &ok);
        QVERIFY(ok && reading.next());  // its read lock held while the statement stands
    }
    QVERIFY(writeFile(beside, standing.beside));
    const QString log = path + QStringLiteral("-wal");
    if (!standing.log.isEmpty())
        QVERIFY(writeFile(log, standing.log));

    JournalCheck checked;
    if (meanwhile == QLatin1String("a judgement")) {
        // The other program holds SQLite's lock bytes and the judging byte after them.
        const int judge = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;
        lock.l_len = 513;
        QVERIFY(judge >= 0 && ::fcntl(judge, F_OFD_SETLK, &lock) == 0);
        std::future<JournalCheck> check = std::async(std::launch::async, [&] { return SetAsideForeignJournal(path); });
        while (check.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready && !lockAwaited(path)) {
        }
        ::close(judge);
        checked = check.get();
    } else if (meanwhile == QLatin1String("no room")) {
        const NoRoom noRoom(4096);
        checked = SetAsideForeignJournal(path);
    } else {
        checked = SetAsideForeignJournal(path);
    }
    QVERIFY2(checked.outcome == outcome, qPrintable(QString::number(checked.outcome) + QLatin1Char(' ') + checked.error));
    // With a log beside the journal as well, the log is the one judged here; the journal stays.
    const QString judged = standing.log.isEmpty() ? beside : log;
    const QByteArray& judgedBytes = standing.log.isEmpty() ? standing.beside : standing.log;
    QCOMPARE(checked.standing, judged);
    reading = QSqlQuery();
    reader.reset();
    QVERIFY(bytesOf(path) == fileBytes);
    if (!standing.log.isEmpty())
        QVERIFY(bytesOf(beside) == standing.beside);
    if (outcome != JournalCheck::SetAside) {
        QVERIFY(bytesOf(judged) == judgedBytes);
        if (outcome == JournalCheck::Damaged) {
            QCOMPARE(checked.keptAs, beside);
            QVERIFY(checked.cutShort);
            QCOMPARE(checked.cutShort->size, fileBytes.size());
        }
        return;
    }
    QVERIFY(!QFileInfo::exists(judged));
    QVERIFY2(QFileInfo(checked.keptAs).fileName().startsWith(QFileInfo(judged).fileName() +
                                                             QStringLiteral(".not-for-this-file-")),
             qPrintable(checked.keptAs));
    QVERIFY(bytesOf(checked.keptAs) == judgedBytes);
    // The file is read as it was put in place (its own journal taken in), every row of it.
    QTemporaryDir alone;
    const QString aloneFile = alone.filePath(QStringLiteral("alone.db"));
    QVERIFY(writeFile(aloneFile, fileBytes));
    if (!standing.log.isEmpty())
        QVERIFY(writeFile(aloneFile + QStringLiteral("-journal"), standing.beside));
    Connection expected;
    QVERIFY(expected.open(aloneFile));
    Connection after;
    QVERIFY2(after.open(path), qPrintable(after.lastError()));
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM t");
    QVERIFY(expected.scalar(rows).toInt() > 0);
    QCOMPARE(after.scalar(rows).toInt(), expected.scalar(rows).toInt());
    QCOMPARE(after.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void DatabaseTest::journalWithoutItsFileKeepsTheFileFromBeingCreated_data()
{
    QTest::addColumn<QString>("beside");  // what stands where KOPR.mdb is missing
    QTest::newRow("a journal") << "-journal";
    QTest::newRow("a write-ahead log") << "-wal";
}

// KOPR.mdb moved away after a program ended badly, its journal (or log) left in the folder: the
// check says so and changes nothing, and a program's start opens nothing, since SQLite would
// create a new file there and delete the journal.
void DatabaseTest::journalWithoutItsFileKeepsTheFileFromBeingCreated()
{
    QFETCH(QString, beside);
    test::TestEnvironment env(false);
    const QString left = KoprPath() + beside;
    const QByteArray bytes = databaseBytes();
    QVERIFY(writeFile(left, bytes));
    const JournalCheck checked = SetAsideForeignJournal(KoprPath());
    QCOMPARE(checked.outcome, JournalCheck::WithoutFile);
    QCOMPARE(checked.keptAs, left);
    QCOMPARE(SettleKoprJournal().outcome, JournalCheck::WithoutFile);
    QVERIFY(!QFileInfo::exists(KoprPath()));
    QFile kept(left);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == bytes);
}

// A program ended in the middle of a trial (killed, a power cut) leaves its folder with copies as
// large as the file, in the temporary folder or in the file's own: the next trial removes those of
// both folders before it makes its own, wherever it runs, empty ones too. A folder whose trial
// still runs (its lock held), and one just being made, stay.
void DatabaseTest::trialFoldersOfEndedTrialsAreRemoved()
{
    QTemporaryDir temporary;
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", before); });
    QCOMPARE(QDir::tempPath(), temporary.path());
    QTemporaryDir folder;
    const QDir temp(temporary.path());
    const QDir own(folder.path());
    const auto makeFolder = [](const QDir& in, const QString& name, bool withHeld, qint64 bytes = 1 << 20) {
        return in.mkdir(name) && (bytes == 0 || writeFile(in.filePath(name + QStringLiteral("/trial.db")), QByteArray(bytes, 'x')))
               && (!withHeld || writeFile(in.filePath(name + QStringLiteral("/held")), QByteArray()));
    };
    const auto age = [](const QDir& in, const QString& name) {
        const timespec anHourAgo{::time(nullptr) - 3600, 0};
        const timespec times[2] = {anHourAgo, anHourAgo};
        return ::utimensat(AT_FDCWD, QFile::encodeName(in.filePath(name)).constData(), times, 0) == 0;
    };
    QVERIFY(makeFolder(temp, QStringLiteral(".kopr-trial-ended"), true));
    QVERIFY(makeFolder(temp, QStringLiteral(".kopr-trial-running"), true));
    // Its copies removed, the folder not yet: a trial folder never stands without its lock.
    QVERIFY(makeFolder(temp, QStringLiteral(".kopr-trial-emptied"), false, 0));
    QVERIFY(makeFolder(temp, QStringLiteral(".kopr-making-now"), false, 0));
    QVERIFY(makeFolder(temp, QStringLiteral(".kopr-making-older"), false, 0) && age(temp, QStringLiteral(".kopr-making-older")));
    // Left in the file's folder by a trial that had no room in the temporary folder.
    QVERIFY(makeFolder(own, QStringLiteral(".kopr-trial-killed"), true));
    QVERIFY(makeFolder(own, QStringLiteral(".kopr-trial-empty"), false, 0));
    QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("other"))));  // not a trial's
    // The running trial's lock, as another program holds it.
    const int running = ::open(QFile::encodeName(temp.filePath(QStringLiteral(".kopr-trial-running/held"))).constData(),
                               O_RDWR | O_CLOEXEC);
    const auto closeRunning = qScopeGuard([running] { ::close(running); });
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    QVERIFY(running >= 0 && ::fcntl(running, F_OFD_SETLK, &lock) == 0);

    // The file's own journal, tried on a copy: a trial, in the temporary folder.
    QTemporaryDir dir;
    CaughtWrite caught;
    QVERIFY(catchWrite(dir.path(), &caught));
    const QString path = folder.filePath(QStringLiteral("data.db"));
    QVERIFY(writeFile(path, caught.file));
    QVERIFY(writeFile(path + QStringLiteral("-journal"), caught.journal));
    const JournalCheck checked = SetAsideForeignJournal(path);
    QCOMPARE(checked.outcome, JournalCheck::Nothing);
    QCOMPARE(checked.takenIn, QStringList{path + QStringLiteral("-journal")});
    QVERIFY(bytesOf(path + QStringLiteral("-journal")) == caught.journal);  // the file's own, left to SQLite
    const QStringList trials{QStringLiteral(".kopr-trial-*"), QStringLiteral(".kopr-making-*")};
    QCOMPARE(temp.entryList(trials, QDir::Dirs | QDir::Hidden),
             (QStringList{QStringLiteral(".kopr-making-now"), QStringLiteral(".kopr-trial-running")}));
    QCOMPARE(own.entryList(trials, QDir::Dirs | QDir::Hidden), QStringList());
    QVERIFY(temp.exists(QStringLiteral("other")));
    QCOMPARE(QFileInfo(temp.filePath(QStringLiteral(".kopr-trial-running/trial.db"))).size(), 1 << 20);
}

// A journal and a write-ahead log, neither written for the file put in place: both are set aside,
// and the outcome (the log's) names the journal's new name too, so that both are told.
void DatabaseTest::journalAndLogOfOtherFilesBothSetAside()
{
    QTemporaryDir dir;
    CaughtWrite caught;
    QVERIFY(catchWrite(dir.path(), &caught));
    const QString other = dir.filePath(QStringLiteral("other.db"));
    QVERIFY(runEach(other, {QStringLiteral("CREATE TABLE t (a)"), addRows(300)}));
    {
        Connection writer;
        QVERIFY(writer.open(other));
        QCOMPARE(writer.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString(), QStringLiteral("wal"));
        QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        for (int i = 0; i < 50; ++i)
            QVERIFY(writer.exec(addRows(1)));
        const QByteArray log = bytesOf(other + QStringLiteral("-wal"));  // as a crash leaves it
        QVERIFY(!log.isEmpty());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("data.db"));
        QVERIFY(writeFile(path, caught.later));  // the journal's counter is not this file's
        QVERIFY(writeFile(path + QStringLiteral("-journal"), caught.journal));
        QVERIFY(writeFile(path + QStringLiteral("-wal"), log));
        const JournalCheck checked = SetAsideForeignJournal(path);
        QCOMPARE(checked.outcome, JournalCheck::SetAside);
        QCOMPARE(checked.standing, path + QStringLiteral("-wal"));
        QVERIFY(bytesOf(checked.keptAs) == log);
        QVERIFY2(QFileInfo(checked.journalKeptAs).fileName().startsWith(QStringLiteral("data.db-journal.not-for-this-file-")),
                 qPrintable(checked.journalKeptAs));
        QVERIFY(bytesOf(checked.journalKeptAs) == caught.journal);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")) && !QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(bytesOf(path) == caught.later);
    }
}

void DatabaseTest::ownChangeCounterGivenToAFileAlone_data()
{
    QTest::addColumn<quint32>("counter");   // put at 24 before, 0: as SQLite left it
    QTest::addColumn<quint32>("validFor");  // put at 92 before
    QTest::addColumn<QString>("beside");    // "journal": a journal stands beside the file; "reader":
                                            // another connection reads it; "writer": one writes it;
                                            // "cut": the file lost its last page; "past": a byte
                                            // stands past its last page ("past zero": a zero byte);
                                            // "unplayed": a journal
                                            // without its magic
    QTest::addColumn<QString>("expected");  // "given", "kept" (its own, or nothing torn), "unchanged"
    QTest::addColumn<QString>("renewal");   // "": WhereNone, as kopr-setup gives it; "always": as a
                                            // start gives it; "torn": only a torn pair
    QTest::newRow("an earlier version's counter") << 57u << 57u << "" << "given" << "";
    QTest::newRow("the highest an earlier version's could reach") << 0x00ffffffu << 0x00ffffffu << "" << "given" << "";
    QTest::newRow("a counter of its own") << 0x01000000u << 0x01000000u << "" << "kept" << "";
    // A power cut let only one of the two numbers of a given counter reach the disk: a new pair,
    // far from both numbers, whatever the renewal.
    QTest::newRow("a given counter, its number at 92 not yet written") << 0x5a000001u << 57u << "" << "given" << "";
    QTest::newRow("a counter given over its own, only the one at 24 written") << 0x5a000001u << 0x7c000001u << ""
                                                                              << "given" << "";
    QTest::newRow("a counter given over an earlier one, only the one at 92 written") << 57u << 0x5a000001u << ""
                                                                                     << "given" << "";
    QTest::newRow("a counter given over its own, only the one at 92 written, only the torn mended")
        << 0x7c000001u << 0x5a000001u << "" << "given" << "torn";
    QTest::newRow("a counter given, torn, a byte past its last page") << 0x5a000001u << 0x7c000001u << "past"
                                                                      << "given" << "torn";
    // A zero byte there may be the start of a value's last page of zeros, only part of which
    // stands: the pair is left to kopr-setup's check.
    QTest::newRow("a counter given, torn, a zero byte past its last page") << 0x5a000001u << 0x7c000001u
                                                                           << "past zero" << "unchanged" << "torn";
    QTest::newRow("a counter of its own, only the torn mended") << 0x5a000001u << 0x5a000001u << "" << "kept"
                                                                << "torn";
    // Not a pair a give left: a count SQLite does not trust (an older SQLite's), which reads the
    // file by its length: given a counter with that count, unless only a torn pair is mended.
    QTest::newRow("numbers that disagree, both below the bound") << 60u << 57u << "" << "given" << "";
    QTest::newRow("numbers that disagree, both below the bound, only the torn mended") << 60u << 57u << ""
                                                                                       << "kept" << "torn";
    QTest::newRow("an earlier version's counter beside a journal") << 57u << 57u << "journal" << "unchanged" << "";
    // A write killed before it synced its journal (before any of its pages reached the file)
    // leaves one SQLite passes by.
    QTest::newRow("an earlier version's counter beside a journal without its magic") << 57u << 57u << "unplayed"
                                                                                      << "given" << "";
    QTest::newRow("an earlier version's counter while another connection reads") << 57u << 57u << "reader" << "unchanged" << "";
    QTest::newRow("an earlier version's counter while another connection writes") << 57u << 57u << "writer" << "unchanged" << "";
    QTest::newRow("a torn pair while another connection reads") << 0x5a000001u << 0x7c000001u << "reader"
                                                                << "unchanged" << "torn";
    // Left as it was put in place, for the administrator to replace.
    QTest::newRow("an earlier version's counter on a file cut short") << 57u << 57u << "cut" << "unchanged" << "";
    QTest::newRow("a torn pair on a file cut short") << 0x5a000001u << 0x7c000001u << "cut" << "unchanged" << "torn";
    // A start gives a new one also to a file that has its own, a torn pair's too, far from the one
    // it had; still only to a file alone and whole.
    QTest::newRow("a counter of its own, at a start") << 0x01000000u << 0x01000000u << "" << "given" << "always";
    QTest::newRow("a counter near the top, at a start") << 0xe0ffff00u << 0xe0ffff00u << "" << "given" << "always";
    QTest::newRow("a given counter, its number at 92 not yet written, at a start")
        << 0x5a000001u << 57u << "" << "given" << "always";
    QTest::newRow("a counter given over its own, torn, at a start") << 0x5a000001u << 0x5b000001u << "" << "given"
                                                                    << "always";
    QTest::newRow("numbers that disagree, both below the bound, at a start") << 60u << 57u << "" << "given"
                                                                             << "always";
    QTest::newRow("a counter of its own beside a journal, at a start") << 0x5a000001u << 0x5a000001u << "journal"
                                                                       << "unchanged" << "always";
    QTest::newRow("a counter of its own while another connection reads, at a start")
        << 0x5a000001u << 0x5a000001u << "reader" << "unchanged" << "always";
    QTest::newRow("a counter of its own on a file cut short, at a start") << 0x5a000001u << 0x5a000001u << "cut"
                                                                          << "unchanged" << "always";
}

// A file gets a counter of its own only where it has none (or a torn pair) and nothing else holds
// it; the rest of its bytes stay as they were.
void DatabaseTest::ownChangeCounterGivenToAFileAlone()
{
    QFETCH(quint32, counter);
    QFETCH(quint32, validFor);
    QFETCH(QString, beside);
    QFETCH(QString, expected);
    QFETCH(QString, renewal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.db"));
    QVERIFY(runEach(path, {QStringLiteral("CREATE TABLE t (a)"), addRows(50)}));
    {
        QFile file(path);
        uchar bytes[4];
        QVERIFY(file.open(QIODevice::ReadWrite));
        qToBigEndian(counter, bytes);
        QVERIFY(file.seek(24) && file.write(reinterpret_cast<const char*>(bytes), 4) == 4);
        qToBigEndian(validFor, bytes);
        QVERIFY(file.seek(92) && file.write(reinterpret_cast<const char*>(bytes), 4) == 4);
    }
    if (beside == QLatin1String("journal"))  // one SQLite would take in: it begins with the magic
        QVERIFY(writeFile(path + QStringLiteral("-journal"),
                          QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0')));
    if (beside == QLatin1String("unplayed"))
        QVERIFY(writeFile(path + QStringLiteral("-journal"), QByteArray(512, '\0')));
    if (beside == QLatin1String("cut"))
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 4096));
    if (beside == QLatin1String("past")) {
        QFile grown(path);
        QVERIFY(grown.open(QIODevice::Append) && grown.write("x", 1) == 1);
    }
    if (beside == QLatin1String("past zero"))
        QVERIFY(QFile::resize(path, QFileInfo(path).size() + 1));
    const QByteArray before = bytesOf(path);
    Connection other;
    const bool another = beside == QLatin1String("reader") || beside == QLatin1String("writer");
    if (another) {
        QVERIFY(other.open(path) && other.exec(QStringLiteral("BEGIN")));
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 50);
        if (beside == QLatin1String("writer"))
            QVERIFY(other.exec(addRows(1)));
    }
    CounterGiven given = CounterGiven::Left;
    {
        // One try: another connection's lock would be waited for.
        const SharedWait once({}, false);
        given = GiveOwnChangeCounter(path, renewal == QLatin1String("always") ? CounterRenewal::Always
                                           : renewal == QLatin1String("torn") ? CounterRenewal::WhereTorn
                                                                              : CounterRenewal::WhereNone);
    }
    if (another)
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    other.close();
    const QByteArray after = bytesOf(path);
    const quint32 now = qFromBigEndian<quint32>(after.constData() + 24);
    if (expected == QLatin1String("unchanged") || expected == QLatin1String("kept")) {
        QCOMPARE(given, expected == QLatin1String("kept") ? CounterGiven::Unneeded
                        : another                          ? CounterGiven::Busy
                                                           : CounterGiven::Left);
        QVERIFY(after == before);
        return;
    }
    QCOMPARE(given, CounterGiven::Given);
    QVERIFY(now >= 0x01000000u);
    QCOMPARE(qFromBigEndian<quint32>(after.constData() + 92), now);
    // Far from the numbers it had: no journal written before finds its own.
    for (const quint32 had : {counter, validFor})
        QVERIFY2((now > had ? now - had : had - now) >= 0x00100000u, qPrintable(QString::number(now, 16)));
    QVERIFY(after.left(24) == before.left(24) && after.mid(28, 64) == before.mid(28, 64) && after.mid(96) == before.mid(96));
    Connection c;
    QVERIFY(c.open(path));
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 50);
}

void DatabaseTest::fileFailuresToldInTheClerksWords_data()
{
    QTest::addColumn<int>("code");  // SQLite's (extended) result code
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("told");
    const QString busyRead = QStringLiteral("KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。");
    const QString busyWrite = QStringLiteral("KOPR.mdb 正被另一个写入占用，等候超时，本次没有写入任何内容，请稍后再试。");
    const QString damaged = QStringLiteral("数据库文件 KOPR.mdb 已损坏，无法使用：请放回它的备份。");
    QTest::newRow("busy, a read") << 5 << true << busyRead;
    QTest::newRow("busy, a write") << 5 << false << busyWrite;
    QTest::newRow("busy in recovery, a write") << 261 << false << busyWrite;
    QTest::newRow("read-only, a write") << 8 << false
                                        << QStringLiteral("当前用户不能写入 KOPR.mdb（程序文件夹或该文件只读），本次没有写入任何内容。"
                                                          "请管理员给当前用户写入程序文件夹的权限。");
    QTest::newRow("damaged, a read") << 11 << true << damaged;
    QTest::newRow("no database, a write") << 26 << false << damaged;
    QTest::newRow("disk full, a write") << 13 << false
                                        << QStringLiteral("磁盘空间不足，无法写入 KOPR.mdb，本次没有写入任何内容。请腾出空间后再试。");
    QTest::newRow("I/O error, a read") << 266 << true
                                       << QStringLiteral("读取 KOPR.mdb 时磁盘或文件系统出错，暂时无法读取数据。请检查磁盘后再试。");
    QTest::newRow("I/O error, a write") << 778 << false
                                        << QStringLiteral("写入 KOPR.mdb 时磁盘或文件系统出错，本次没有写入任何内容。请检查磁盘后再试。");
    // Where nothing stands beside the file, an I/O error deleting is no unfinished write.
    QTest::newRow("I/O error deleting, a read") << 2570 << true
                                                << QStringLiteral("读取 KOPR.mdb 时磁盘或文件系统出错，暂时无法读取数据。请检查磁盘后再试。");
    // The connection names no system error: no cause is guessed.
    QTest::newRow("cannot open, a read") << 14 << true
                                         << QStringLiteral("无法打开 KOPR.mdb。请检查该文件、它所在的文件夹和磁盘后再试。");
    // What a statement itself got wrong stays in the database's words.
    QTest::newRow("a constraint, a write") << 2067 << false << QStringLiteral("SQLite's own words");
}

// Every failure of the file, the disk or another program's lock is told in the clerk's words only.
void DatabaseTest::fileFailuresToldInTheClerksWords()
{
    QFETCH(int, code);
    QFETCH(bool, reads);
    QFETCH(QString, told);
    test::TestEnvironment env;
    const QSqlError error(QStringLiteral("driver"), QStringLiteral("SQLite's own words"), QSqlError::StatementError,
                          QString::number(code));
    QCOMPARE(StatementErrorText(env.db().database(), error, reads), told);
}

void DatabaseTest::aWriteNamesWhatHeldIt_data()
{
    QTest::addColumn<bool>("otherReads");  // the other connection reads; otherwise it writes
    QTest::addColumn<QString>("told");
    // The write takes its lock, then waits at its commit for the read to end.
    QTest::newRow("another program reads") << true << "KOPR.mdb 正被其他程序读取，等候超时，本次没有写入任何内容，请稍后再试。";
    QTest::newRow("another program writes") << false << "KOPR.mdb 正被另一个写入占用，等候超时，本次没有写入任何内容，请稍后再试。";
}

// A write that waits in vain says whether another program's read or its write held the file.
void DatabaseTest::aWriteNamesWhatHeldIt()
{
    QFETCH(bool, otherReads);
    QFETCH(QString, told);
    test::TestEnvironment env;
    Connection writer;
    QVERIFY(writer.open(KoprPath()));
    Connection& other = env.db();
    QVERIFY(other.exec(otherReads ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).isValid());
    {
        const SharedWait wait({}, true, std::chrono::milliseconds(300));
        QVERIFY(!writer.exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('x')")));
    }
    QVERIFY(other.exec(QStringLiteral("COMMIT")));
    QCOMPARE(writer.lastError(), told);
}

void DatabaseTest::openFailuresToldByTheirCause_data()
{
    QTest::addColumn<int>("systemError");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("told");
    const QString missing = QStringLiteral("无法打开 KOPR.mdb：找不到它或它所在的文件夹。");
    const QString denied =
        QStringLiteral("无法打开 KOPR.mdb：当前用户无权读取它或它所在的文件夹。请管理员给当前用户读取它们的权限。");
    QTest::newRow("no such file") << ENOENT << true << missing;
    QTest::newRow("a folder on its path is a file") << ENOTDIR << true << missing;
    QTest::newRow("no permission") << EACCES << true << denied;
    QTest::newRow("not permitted") << EPERM << true << denied;
    QTest::newRow("an I/O error, a read") << EIO << true
                                          << QStringLiteral("读取 KOPR.mdb 时磁盘或文件系统出错，暂时无法读取数据。请检查磁盘后再试。");
    QTest::newRow("an I/O error, a write") << EIO << false
                                           << QStringLiteral("写入 KOPR.mdb 时磁盘或文件系统出错，本次没有写入任何内容。请检查磁盘后再试。");
    QTest::newRow("too many open files") << EMFILE << true
                                         << QStringLiteral("无法打开 KOPR.mdb。请检查该文件、它所在的文件夹和磁盘后再试。");
}

// A file that cannot be opened is told by what the system said of it, never by a guess.
void DatabaseTest::openFailuresToldByTheirCause()
{
    QFETCH(int, systemError);
    QFETCH(bool, reads);
    QFETCH(QString, told);
    QCOMPARE(CannotOpenText(QStringLiteral("KOPR.mdb"), systemError, reads), told);
}

// An open that SQLite cannot make names the cause it met: here a folder that does not exist.
void DatabaseTest::anOpenFailingToldByItsCause()
{
    QTemporaryDir dir;
    Connection c;
    QVERIFY(!c.openOrCreate(dir.filePath(QStringLiteral("gone/KOPR.mdb"))));
    QCOMPARE(c.lastError(), QStringLiteral("无法打开 KOPR.mdb：找不到它或它所在的文件夹。"));
}

// While the counter a start could not give is owed, a write of the program first waits its turn
// for it as for its lock: beside another program's read it writes nothing once the wait runs out,
// and says that reads held it; once the read ends it gives the counter and then writes. A setting
// of the connection's own (its page cache) writes nothing, and waits for nothing.
void DatabaseTest::aWriteGivesTheOwedCounterFirst()
{
    test::TestEnvironment env;
    struct Settled {
        ~Settled() { OweChangeCounter(false); }  // whatever the test found
    } const settled;
    const QString path = KoprPath();
    const auto counter = [&] { return qFromBigEndian<quint32>(bytesOf(path).constData() + 24); };
    const quint32 before = counter();
    Connection& other = env.db();
    QVERIFY(other.exec(QStringLiteral("BEGIN")));
    QVERIFY(other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).isValid());
    OweChangeCounter(true);
    Connection writer;
    QVERIFY(writer.open(path));
    {
        const SharedWait wait({}, true, std::chrono::milliseconds(300));
        QVERIFY(writer.exec(QStringLiteral("PRAGMA cache_size = -2000")));
        QVERIFY(!wait.waited());
        QVERIFY(!writer.exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('x')")));
        QVERIFY(wait.gaveUp());
    }
    QCOMPARE(writer.lastError(), QStringLiteral("KOPR.mdb 正被其他程序读取，等候超时，本次没有写入任何内容，请稍后再试。"));
    QVERIFY(writer.lastFailureBusy());
    QVERIFY(ChangeCounterOwed());
    QCOMPARE(counter(), before);
    QVERIFY(other.exec(QStringLiteral("COMMIT")));
    QVERIFY2(writer.exec(QStringLiteral("INSERT INTO \"User\" (\"UserName\") VALUES ('x')")), qPrintable(writer.lastError()));
    QVERIFY(!ChangeCounterOwed());
    const quint32 after = counter();
    // The write's own raise of the counter comes on top of the one given.
    QVERIFY2((after > before ? after - before : before - after) >= 0x00100000u - 1, qPrintable(QString::number(after, 16)));
    QCOMPARE(qFromBigEndian<quint32>(bytesOf(path).constData() + 92), after);
}

QTEST_MAIN(DatabaseTest)
#include "test_database.moc"
