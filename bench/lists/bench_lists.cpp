// bench_lists: what a clerk waits for in each record list over 10 000, 100 000 and 1 000 000 rows
// (or the counts given): opening the list, the first, a middle and the last page, and a search on
// an indexed field (a unique VIN or certificate number), each timed from the click up to the list
// having painted its new rows. Every column of the table is filled as clerks fill it (BenchData.h).
// Each figure is the median of several runs in milliseconds; the last column of a size's line is
// the peak memory of the process that measured it, and the last line of a list gives every
// figure at the largest size divided by the one at the smallest. For the lists whose "[全部]"
// reads its rows as they come into sight, a second table gives "[全部]" from page 1 (open), a
// header click there (sort) and "[分页]" back (paged), timed up to the painted list, and the
// resident memory above page 1's while every row is shown, scrolled to the end and sorted (MB
// above page), and after "[分页]" (MB after).
//
// Each list and size is measured in a process of its own (this program started again with
// --measure), so the peak memory is that of one list at one size. Databases are built once and
// kept (BenchData.h: CacheFolder, $KOPR_BENCH_DATA): the first run at 1 000 000 rows takes a few
// minutes per table and about 4 GB of disk for each.
//
//   bench_lists [--lists name,name...] [rows...]
#include "BenchData.h"
#include "BenchLists.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Figures {
    double open = 0, first = 0, middle = 0, last = 0, search = 0, peak = 0;
    double allOpen = -1, allSort = -1, allPaged = -1, allAbove = -1, allAfter = -1;
    bool ok = false;
    QString failure;
};

// Runs this program once more for one step; its last stdout line is the answer.
bool runChild(const QStringList& arguments, QString* answer)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1))
        return false;
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *answer = lines.value(lines.size() - 1);
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

Figures measureInChild(const QString& list, qint64 rows)
{
    Figures f;
    QString answer;
    if (!runChild({QStringLiteral("--prepare"), list, QString::number(rows)}, &answer)) {
        f.failure = QStringLiteral("building the data failed");
        return f;
    }
    const bool ok = runChild({QStringLiteral("--measure"), list, QString::number(rows)}, &answer);
    const QStringList parts = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!ok || parts.value(0) != QStringLiteral("RESULT") || parts.size() < 7) {
        f.failure = answer.isEmpty() ? QStringLiteral("failed") : answer;
        return f;
    }
    f.open = parts.at(1).toDouble();
    f.first = parts.at(2).toDouble();
    f.middle = parts.at(3).toDouble();
    f.last = parts.at(4).toDouble();
    f.search = parts.at(5).toDouble();
    f.peak = parts.at(6).toDouble();
    if (parts.size() >= 12) {
        f.allOpen = parts.at(7).toDouble();
        f.allSort = parts.at(8).toDouble();
        f.allPaged = parts.at(9).toDouble();
        f.allAbove = parts.at(10).toDouble();
        f.allAfter = parts.at(11).toDouble();
    }
    f.ok = true;
    return f;
}

QString ratio(double large, double small)
{
    return small > 0 ? QString::number(large / small, 'f', 2) : QStringLiteral("-");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray mode = argc > 3 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--prepare" || mode == "--measure") {
        const QString list = QString::fromUtf8(argv[2]);
        const qint64 rows = QByteArray(argv[3]).toLongLong();
        if (mode == "--prepare")
            return kopr::bench::PrepareList(argc, argv, list, rows);
        return kopr::bench::MeasureList(argc, argv, list, rows);
    }

    QCoreApplication app(argc, argv);
    QStringList lists = kopr::bench::ListNames();
    std::vector<qint64> counts;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--lists") && i + 1 < args.size())
            lists = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            counts.push_back(args.at(i).toLongLong());
    }
    if (counts.empty())
        counts = {10000, 100000, 1000000};

    std::printf("Times in ms from the click to the painted list, median of %d runs; memory is the "
                "measuring process's peak.\n",
                kopr::bench::kRuns);
    for (const QString& list : lists) {
        std::printf("\n%s\n%10s %10s %10s %10s %10s %10s %10s\n", qPrintable(list), "rows", "open",
                    "first", "middle", "last", "search", "peak MB");
        std::fflush(stdout);
        std::map<qint64, Figures> results;
        for (qint64 rows : counts) {
            const Figures f = measureInChild(list, rows);
            results[rows] = f;
            if (f.ok)
                std::printf("%10lld %10.2f %10.2f %10.2f %10.2f %10.2f %10.1f\n",
                            static_cast<long long>(rows), f.open, f.first, f.middle, f.last,
                            f.search, f.peak);
            else
                std::printf("%10lld %s\n", static_cast<long long>(rows), qPrintable(f.failure));
            std::fflush(stdout);
        }
        bool allRows = false;
        for (const auto& [rows, f] : results)
            allRows = allRows || (f.ok && f.allOpen >= 0);
        if (allRows) {
            std::printf("%10s %10s %10s %10s %10s %10s %10s\n", "[全部]", "open", "sort", "paged",
                        "page open", "MB above", "MB after");
            for (const auto& [rows, f] : results)
                if (f.ok && f.allOpen >= 0)
                    std::printf("%10lld %10.2f %10.2f %10.2f %10.2f %10.1f %10.1f\n",
                                static_cast<long long>(rows), f.allOpen, f.allSort, f.allPaged, f.open,
                                f.allAbove, f.allAfter);
        }
        const Figures& small = results[counts.front()];
        const Figures& large = results[counts.back()];
        if (counts.size() > 1 && small.ok && large.ok)
            std::printf("%10s %10s %10s %10s %10s %10s %10s\n",
                        qPrintable(QStringLiteral("%1/%2").arg(counts.back()).arg(counts.front())),
                        qPrintable(ratio(large.open, small.open)),
                        qPrintable(ratio(large.first, small.first)),
                        qPrintable(ratio(large.middle, small.middle)),
                        qPrintable(ratio(large.last, small.last)),
                        qPrintable(ratio(large.search, small.search)),
                        qPrintable(ratio(large.peak, small.peak)));
        std::fflush(stdout);
    }
    return 0;
}
