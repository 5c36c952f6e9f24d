// bench_mdbfuzz SEED [CASES] [--jobs N] [--out DIR] [--fixture FILE] [--table NAME]
//
// Reads CASES (default 2000) damaged copies of qc-sample.mdb (or FILE), made from SEED as in the
// fuzz test (tests/editors/MdbMutations.h), through kopr::access::ReadTable of H_CL (or NAME),
// several at once. Prints how
// many were read, refused, ended by a crashing reader or as stalled (or past its processor-time
// limit), the slowest case's
// time, and every case where
// ReadTable itself misbehaved (a table with ragged rows, a failure without a message naming the
// file, a leftover table, or a reading far longer than a stall may last); the damaged copy of each such
// case is written to DIR (default: the current folder) as mdbfuzz-SEED-CASE.mdb.
// While a case runs its copy sits in DIR/mdbfuzz-work/; should this program itself die, the
// copies left there are the cases that were running.
#include "AccessFile.h"
#include "MdbMutations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each case is counted under one of the first four outcomes, kRead when ReadTable succeeds and one
// of the other three otherwise; kOutcomes sizes the counts array. A case whose copy cannot be
// written is counted under none of them.
enum Outcome { kRead, kRefused, kCrashed, kTimedOut, kOutcomes };

// One misbehaving case: its index under the seed, the mutation's description, every problem found
// joined with "; ", and the path its copy was saved to or "(could not be written)".
struct Report {
    int index = 0;
    QString change;
    QString problem;
    QString saved;
};

// Returns true only when the file opened and every byte went in; a short write counts as a
// failure.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads damaged copies of an Access file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("seed"), QStringLiteral("Seed of the copies."));
    parser.addPositionalArgument(QStringLiteral("cases"), QStringLiteral("How many (2000)."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Readings at once."),
                                  QStringLiteral("n"), QString::number(QThread::idealThreadCount()));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Folder for copies that misbehave."),
                                 QStringLiteral("dir"), QStringLiteral("."));
    const QCommandLineOption fixture(
        QStringLiteral("fixture"), QStringLiteral("The Access file to damage."),
        QStringLiteral("file"), QStringLiteral(KOPR_FIXTURES_DIR "/qc-sample.mdb"));
    const QCommandLineOption tableName(QStringLiteral("table"), QStringLiteral("The table to read."),
                                       QStringLiteral("name"), QStringLiteral("H_CL"));
    parser.addOptions({jobs, out, fixture, tableName});
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    // seedOk stays false when the seed is missing or not a number, while casesOk starts true so
    // that an absent count keeps the default; either failure, or a negative count, ends the
    // program through showHelp with exit code 2.
    bool seedOk = false;
    bool casesOk = true;
    const quint64 seed = positional.value(0).toULongLong(&seedOk);
    const int cases = positional.size() > 1 ? positional.at(1).toInt(&casesOk) : 2000;
    if (!seedOk || !casesOk || cases < 0)
        parser.showHelp(2);

    QFile source(parser.value(fixture));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source.fileName()));
        return 1;
    }
    // The whole fixture stays in memory, and every worker builds its own damaged copy from this
    // one array.
    const QByteArray original = source.readAll();
    const QDir outDir(parser.value(out));
    const QString work = outDir.filePath(QStringLiteral("mdbfuzz-work"));
    // mkpath also makes DIR itself when it is missing, so the copies saved there later have a
    // folder to go to.
    if (!QDir().mkpath(work)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(work));
        return 1;
    }
    kopr::access::SetReaderProgram(QStringLiteral(KOPR_MDBREAD_PROGRAM));

    // next hands each case index to exactly one worker; done counts finished cases for the
    // progress line.
    std::atomic<int> next{0};
    std::atomic<int> counts[kOutcomes] = {};
    std::atomic<int> done{0};
    std::mutex reportMutex;
    std::vector<Report> reports;
    QMap<QString, int> messages;  // failure messages, the file's name taken out
    // Starting at -1 lets even a 0 ms case become the slowest; with no cases run, both values stay
    // -1 in the summary.
    qint64 slowestMs = -1;
    int slowest = -1;
    QElapsedTimer clock;
    clock.start();
    auto runCase = [&](int index) {
        // The mutation depends only on the original, the seed and the index, so a saved copy can
        // be made again from SEED and CASE.
        const mdbfuzz::Mutation m = mdbfuzz::Mutate(original, seed, index);
        const QString path = QDir(work).filePath(QStringLiteral("case-%1.mdb").arg(index));
        // A case whose copy cannot be written is skipped without being counted, added to done, or
        // reported as misbehaving.
        if (!writeFile(path, m.data)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return;
        }
        kopr::access::Table table;
        // The "stale" column is put in first, so a successful read that does not clear the table
        // leaves it behind.
        table.columns << QStringLiteral("stale");
        QString error;
        QElapsedTimer took;
        took.start();
        const bool ok = kopr::access::ReadTable(path, parser.value(tableName), &table, &error);
        const qint64 ms = took.elapsed();

        QStringList problems;
        if (ok) {
            counts[kRead]++;
            if (table.columns.contains(QStringLiteral("stale")))
                problems << QStringLiteral("the table kept what was in it before");
            // Only the first ragged row is reported, with its size against the column count.
            for (const QVariantList& row : table.rows)
                if (row.size() != table.columns.size()) {
                    problems << QStringLiteral("a row of %1 values under %2 columns")
                                    .arg(row.size())
                                    .arg(table.columns.size());
                    break;
                }
        } else {
            // The three kinds of failure are told apart only by fixed phrases in the reader's
            // message; any message without one of them counts as refused.
            if (error.contains(QStringLiteral("读取程序异常终止")))
                counts[kCrashed]++;
            else if (error.contains(QStringLiteral("读取超过")) || error.contains(QStringLiteral("毫无进展"))
                     || error.contains(QStringLiteral("处理器时间上限")))
                counts[kTimedOut]++;
            else
                counts[kRefused]++;
            // Every failure message must contain this case's exact path.
            if (!error.contains(path))
                problems << QStringLiteral("message without the file: \"%1\"").arg(error);
            // A failed read must leave the table empty, including the "stale" column put in above.
            if (!table.columns.isEmpty() || !table.rows.isEmpty())
                problems << QStringLiteral("a failure that left a table");
        }
        // The allowance is the reader's quiet limit plus 5000 ms. A reading must go past both to
        // be reported.
        if (ms > kopr::access::kReaderQuietLimitMs + 5000)
            problems << QStringLiteral("took %1 ms").arg(ms);
        {
            // This lock guards messages and the slowest case; reports are appended under the same
            // mutex below.
            const std::lock_guard<std::mutex> lock(reportMutex);
            if (!ok)
                ++messages[QString(error).replace(path, QStringLiteral("FILE"))];
            // On a tie, the case recorded first stays the slowest.
            if (ms > slowestMs) {
                slowestMs = ms;
                slowest = index;
            }
        }
        if (!problems.isEmpty()) {
            Report r{index, m.description, problems.join(QStringLiteral("; ")), QString()};
            // The kept copy goes to DIR under a name built from the seed and index, outside the
            // work folder, so it survives the removal below.
            r.saved = outDir.filePath(QStringLiteral("mdbfuzz-%1-%2.mdb").arg(seed).arg(index));
            if (!writeFile(r.saved, m.data))
                r.saved = QStringLiteral("(could not be written)");
            const std::lock_guard<std::mutex> lock(reportMutex);
            reports.push_back(r);
        }
        // The working copy is removed whatever the outcome, so mdbfuzz-work only holds the copies
        // of cases still running.
        QFile::remove(path);
        // ++done returns the new count, so exactly one thread prints each multiple of 500.
        const int finished = ++done;
        if (finished % 500 == 0)
            std::fprintf(stderr, "%d of %d cases, %.1f s\n", finished, cases,
                         double(clock.elapsed()) / 1000.0);
    };

    std::vector<std::thread> workers;
    // A --jobs value that is not a number, or is 0 or less, still gives one worker.
    const int threads = std::max(1, parser.value(jobs).toInt());
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&] {
            // Each next++ hands out a fresh index, and a worker stops at the first index at or
            // past cases; with zero cases no case runs.
            for (int i = next++; i < cases; i = next++)
                runCase(i);
        });
    for (std::thread& worker : workers)
        worker.join();
    // rmdir only removes an empty folder, so any leftover copy keeps mdbfuzz-work in place.
    outDir.rmdir(QStringLiteral("mdbfuzz-work"));  // only when no case was left behind

    // Workers append reports in the order their cases finished; sorting by index makes the listing
    // the same from run to run.
    std::sort(reports.begin(), reports.end(),
              [](const Report& a, const Report& b) { return a.index < b.index; });
    std::printf("seed %llu, %d cases in %.1f s\n", static_cast<unsigned long long>(seed), cases,
                double(clock.elapsed()) / 1000.0);
    std::printf("  read          %d\n", counts[kRead].load());
    std::printf("  refused       %d\n", counts[kRefused].load());
    std::printf("  reader crash  %d\n", counts[kCrashed].load());
    std::printf("  timed out     %d\n", counts[kTimedOut].load());
    // Misbehaving is counted apart from the outcomes, so a case can be both read and misbehaved.
    std::printf("  misbehaved    %d\n", int(reports.size()));
    std::printf("  slowest       %lld ms (case %d)\n", static_cast<long long>(slowestMs), slowest);
    std::printf("messages:\n");
    // QMap walks its keys in sorted order, so the message counts come out sorted by their text.
    for (auto m = messages.cbegin(); m != messages.cend(); ++m)
        std::printf("  %6d  %s\n", m.value(), qPrintable(m.key()));
    for (const Report& r : reports)
        std::printf("case %d (%s): %s -> %s\n", r.index, qPrintable(r.change),
                    qPrintable(r.problem), qPrintable(r.saved));
    // The exit code is 1 only when some case misbehaved; crashes, refusals and stalls alone still
    // give 0.
    return reports.empty() ? 0 : 1;
}
