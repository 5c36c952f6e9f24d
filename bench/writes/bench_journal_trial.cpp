// bench_journal_trial [ROWS]: what the check of a journal beside KOPR.mdb costs on a file whose
// certificate table "Tavel公告参数" holds ROWS fully filled rows (default 1 000 000; the database
// is built once and kept, BenchData.h), next to the full check alone (kopr-setup's: the open with
// its length against its pages, then SQLite's integrity check). Timed, each on a fresh copy of
// the file in a temporary program folder:
//   nothing beside   SetAsideForeignJournal with no journal: what every start pays
//   full check       the open and CheckWhole, no journal
//   own journal      SetAsideForeignJournal beside a crash's own journal (2 000 rows added,
//                    caught as its pages spilled): a copy of the file and journal, SQLite taking
//                    the journal into the copy, the check; the journal is then left to SQLite
//   other journal    beside the journal of an update in place (no page 1 in it) written before
//                    the file took 2 000 rows more: the file's header counts more pages than the
//                    journal says the write found, which its bytes prove without a trial; the
//                    journal is set aside
//   counter given    GiveOwnChangeCounter on the file as built (its counter one an earlier
//                    kopr-setup could have left): one write to the header and its sync
//   counter kept     kopr-setup's GiveOwnChangeCounter on a file that has its own
//   counter renewed  a start's GiveOwnChangeCounter (Always) on a file that has its own, synced
//                    before: what every start pays, one write to the header and its sync
// The copies go to the temporary folder ($TMPDIR): give it room for the file.
#include "BenchData.h"
#include "Database.h"
#include "Globals.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

using kopr::db::JournalCheck;

// 2 000 rows of some 300 characters in "User", named after the argument, a password 'a' each.
QString userRows(const QString& name)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                          "INSERT INTO \"User\" (\"UserName\", \"UserPW\") SELECT '%1-' || i || "
                          "printf('%.300c', '.'), 'a' FROM n")
        .arg(name);
}

bool run(const QString& path, const QString& statement)
{
    kopr::db::Connection c;
    return c.open(path) && c.exec(statement);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The cached file copied into a new folder as KOPR.mdb, arranged by `arrange` (which may leave a
// journal beside it), then `timed` timed in ms; -1 when a step fails.
double measure(const QString& cached, const std::function<bool(const QString&)>& arrange,
               const std::function<bool(const QString&)>& timed)
{
    QTemporaryDir folder;
    kopr::SetProgramFolder(folder.path());  // a connection's open takes any KOPR.mdb for the program folder's
    const QString path = kopr::db::KoprPath();
    if (!QFile::copy(cached, path) || !arrange(path))
        return -1;
    QElapsedTimer clock;
    clock.start();
    const bool done = timed(path);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return done ? ms : -1;
}

bool fullCheck(const QString& path)
{
    kopr::db::Connection c;
    return c.open(path) && kopr::db::CheckWhole(c).outcome == kopr::db::WholeCheck::Whole;
}

// SetAsideForeignJournal, with the outcome expected.
std::function<bool(const QString&)> trial(JournalCheck::Outcome expected)
{
    return [expected](const QString& path) {
        const JournalCheck check = kopr::db::SetAsideForeignJournal(path);
        if (check.outcome != expected)
            std::fprintf(stderr, "outcome %d (%s)\n", int(check.outcome), qPrintable(check.error));
        return check.outcome == expected;
    };
}

// A crash's own journal: 2 000 rows added, caught as its pages spilled into the file.
bool ownJournal(const QString& path)
{
    QByteArray file;
    QByteArray journal;
    return kopr::test::CatchSpilledWrite(path, userRows(QStringLiteral("added")), &file, &journal) &&
           writeFile(path, file) && writeFile(path + QStringLiteral("-journal"), journal);
}

// The journal of an update in place of 2 000 rows (no page 1 in it), beside the file after 2 000
// rows more.
bool otherJournal(const QString& path)
{
    QByteArray file;
    QByteArray journal;
    return run(path, userRows(QStringLiteral("first"))) &&
           kopr::test::CatchSpilledWrite(path, QStringLiteral("UPDATE \"User\" SET \"UserPW\" = 'b'"), &file,
                                         &journal) &&
           run(path, userRows(QStringLiteral("later"))) && writeFile(path + QStringLiteral("-journal"), journal);
}

bool giveCounter(const QString& path)
{
    const kopr::db::CounterGiven given = kopr::db::GiveOwnChangeCounter(path);
    return given == kopr::db::CounterGiven::Given || given == kopr::db::CounterGiven::Unneeded;
}

bool renewCounter(const QString& path)
{
    return kopr::db::GiveOwnChangeCounter(path, kopr::db::CounterRenewal::Always) == kopr::db::CounterGiven::Given;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const QString cached = kopr::bench::CachedKopr(QStringLiteral("Tavel公告参数"), rows);
    if (cached.isEmpty())
        return 1;
    std::printf("KOPR.mdb of %lld rows in Tavel公告参数, %.0f MB; times in ms\n", static_cast<long long>(rows),
                double(QFile(cached).size()) / 1e6);
    const auto nothing = [](const QString&) { return true; };
    const struct {
        const char* name;
        std::function<bool(const QString&)> arrange;
        std::function<bool(const QString&)> timed;
    } steps[] = {
        {"nothing beside", nothing, trial(JournalCheck::Nothing)},
        {"full check", nothing, fullCheck},
        {"own journal", ownJournal, trial(JournalCheck::Nothing)},
        {"other journal", otherJournal, trial(JournalCheck::SetAside)},
        {"counter given", nothing, giveCounter},
        {"counter kept", giveCounter, giveCounter},
        {"counter renewed", giveCounter, renewCounter},
    };
    bool all = true;
    for (const auto& step : steps) {
        const double ms = measure(cached, step.arrange, step.timed);
        all = all && ms >= 0;
        std::printf("%-16s %12.3f\n", step.name, ms);
        std::fflush(stdout);
    }
    return all ? 0 : 1;
}
