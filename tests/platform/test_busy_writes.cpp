// Writes that meet another program on KOPR.mdb. The other program is a real process
// (kopr-writepeer), as Brevik and Tessane are to each other: SQLite's locks between processes
// are file locks, which connections inside one process do not show the same way.
#include "Database.h"
#include "Globals.h"
#include "RecordDelete.h"
#include "LockedFile.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace kopr;
using namespace kopr::db;
using kopr::test::LockHolder;
using kopr::test::WritePeerProgram;

class BusyWritesTest : public QObject {
    Q_OBJECT
private slots:
    void writeThatWaitsInVainWritesNothing_data();
    void writeThatWaitsInVainWritesNothing();
    void twoProgramsWritingInALoopBothGetThrough();
};

namespace {

// How long the other program holds KOPR.mdb: longer than a write waits.
constexpr int kHoldMs = 20000;

int count(Connection& db, const QString& where = QStringLiteral("1"))
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\" WHERE ") + where).toInt();
}

// A write step as the forms run it; `locked` starts the other program's lock (at the point the
// row names) and returns whether it holds. Returns the text the clerk is shown.
using ClerkWrite = std::function<QString(test::TestEnvironment&, const std::function<bool()>& locked)>;

}  // namespace

Q_DECLARE_METATYPE(ClerkWrite)

void BusyWritesTest::writeThatWaitsInVainWritesNothing_data()
{
    QTest::addColumn<ClerkWrite>("step");
    // The editors' add: a connection of its own, then one INSERT.
    QTest::newRow("add") << ClerkWrite([](test::TestEnvironment&, const std::function<bool()>& locked) {
        QString error;
        ConnectionPtr c = OpenKopr(&error);
        if (!c || !locked())
            return QStringLiteral("not arranged: ") + error;
        if (c->insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {QStringLiteral("new")}))
            return QStringLiteral("written");
        return c->lastFailureBusy() ? c->lastError() : QStringLiteral("not busy: ") + c->lastError();
    });
    // The record forms' delete: both questions, a new shared connection, then one DELETE; the
    // lock comes between the connection and the statement.
    QTest::newRow("delete") << ClerkWrite([](test::TestEnvironment& env, const std::function<bool()>& locked) {
        RecordDelete step;
        step.question = QStringLiteral("是否删除？");
        step.warning = QStringLiteral("不可恢复！");
        step.table = QStringLiteral("User");
        step.keyColumn = QStringLiteral("UserID");
        step.keyText = QStringLiteral("1");
        step.done = QStringLiteral("删除成功");
        step.check = [&](Connection&, QString* error) {
            *error = QStringLiteral("not arranged");
            return locked();
        };
        env.messages.answer(MsgResult::Yes);
        env.messages.answer(MsgResult::Ok);
        DeleteRecordAfterQuestions(step);
        return env.messages.lastText();
    });
    // The editors' update: one write step, with a connection of its own, then a transaction that
    // reads and writes.
    const auto update = [](bool lockedBeforeOpen) {
        return ClerkWrite([lockedBeforeOpen](test::TestEnvironment&, const std::function<bool()>& locked) {
            const WriteStep writing;
            if (lockedBeforeOpen && !locked())
                return QStringLiteral("not arranged");
            QString error;
            ConnectionPtr c = OpenKopr(&error);
            if (!c)
                return error;
            if (!lockedBeforeOpen && !locked())
                return QStringLiteral("not arranged");
            const bool done = c->transaction([&] {
                return c->scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).isValid() &&
                       c->exec(QStringLiteral("UPDATE \"User\" SET \"UserStyle\" = 9 WHERE \"UserID\" = 1"));
            });
            if (done)
                return QStringLiteral("written");
            return c->lastFailureBusy() ? c->lastError() : QStringLiteral("not busy: ") + c->lastError();
        });
    };
    QTest::newRow("update") << update(false);
    // The other program's lock already held while the update's connection opens: the open, a
    // read of the write step, says what the write says.
    QTest::newRow("update while opening") << update(true);
}

// Each row waits the whole 5 s; CTest runs every row as a test of its own, side by side.
void BusyWritesTest::writeThatWaitsInVainWritesNothing()
{
    QFETCH(ClerkWrite, step);
    test::TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"User\" (\"UserID\", \"UserName\", \"UserStyle\") VALUES (1, 'kept', 1)"));
    env.db().close();  // the test's own connection must not hold the file either

    std::unique_ptr<LockHolder> holder;
    // SQLite's own words go to the log, never into the box.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^KOPR\\.mdb: database is locked")));
    const QString shown = step(env, [&] {
        holder = std::make_unique<LockHolder>();
        return holder->start(LockHolder::Lock::Exclusive, kHoldMs);
    });
    holder.reset();  // the other program ends; its lock goes with it

    QCOMPARE(shown, QStringLiteral("KOPR.mdb 正被另一个写入占用，等候超时，本次没有写入任何内容，请稍后再试。"));
    Connection db;
    QVERIFY(db.open(KoprPath()));
    QCOMPARE(count(db), 1);
    QCOMPARE(count(db, QStringLiteral("\"UserID\" = 1 AND \"UserName\" = 'kept' AND \"UserStyle\" = 1")), 1);
}

// Two programs each add rows one statement at a time as fast as they can. Each write waits for
// the other's short write and gets its turn: none runs out of time, and neither is held back
// for long while the other goes on writing.
void BusyWritesTest::twoProgramsWritingInALoopBothGetThrough()
{
    test::TestEnvironment env;
    env.db().close();
    constexpr int kRows = 300;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto peer = std::make_unique<QProcess>();
        peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer->start(WritePeerProgram(), {QStringLiteral("write"), ProgramFolder(), name, QString::number(kRows),
                            QStringLiteral("0")});
        QVERIFY(peer->waitForStarted());
        QVERIFY(peer->waitForReadyRead(10000));
        QCOMPARE(peer->readLine().trimmed(), QByteArray("ready"));
        peers.push_back(std::move(peer));
    }
    // Written through at once: each wait below serves only its own process.
    for (auto& peer : peers) {
        peer->write("go\n");
        peer->waitForBytesWritten();
    }
    for (auto& peer : peers) {
        QVERIFY(peer->waitForFinished(120000));
        const QByteArray printed = peer->readAll();
        const QByteArray report = printed.mid(printed.indexOf("written "));  // after each "added"
        QVERIFY2(report.startsWith("written " + QByteArray::number(kRows) + " failed 0\n"),
                 printed.right(500).constData());
    }

    Connection& db = env.db();
    QVERIFY(db.open(KoprPath()));
    QCOMPARE(count(db), 2 * kRows);
    // In the order written, up to the row with which the first program to finish finished: the
    // turn passes back and forth, and neither program makes nearly all its rows in a row while
    // the other waits, as SQLite's own time-out let one do. (On the rollback journal a loaded
    // machine, whose waiting program wakes late, sees runs of half the rows now and then.)
    bool ok = false;
    QSqlQuery rows = db.query(QStringLiteral("SELECT substr(\"UserName\", 1, 1) FROM \"User\" ORDER BY \"UserID\""),
                              {}, &ok);
    QVERIFY2(ok, qPrintable(db.lastError()));
    QString order;
    while (rows.next())
        order += rows.value(0).toString();
    const int firstDone = std::min(order.lastIndexOf(QLatin1Char('A')), order.lastIndexOf(QLatin1Char('B')));
    int longest = 0;
    int run = 0;
    for (int i = 0; i <= firstDone; ++i) {
        run = i > 0 && order.at(i) == order.at(i - 1) ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    qInfo("longest run of one program's writes: %d of %d", longest, kRows);
    QVERIFY2(longest < kRows * 4 / 5, qPrintable(order));
}

QTEST_MAIN(BusyWritesTest)
#include "test_busy_writes.moc"
