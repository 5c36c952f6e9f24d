// bench_exchange_submit: how long "向整车维护表提交数据" takes (the copy of every staged row of
// 公告参数A into Tavel公告参数, then the 144-column "-" fill over the whole table) for 3 000 staged
// rows with every column filled as a clerk's sheet fills it (a few left empty), over a
// Tavel公告参数 that already holds 100 000 rows earlier submits filled (or the counts given), and
// how long "整车去空字段" alone then takes over the filled table. Median of several runs in
// milliseconds; the target for the submit is below 1 000. The filled table is the one bench_lists
// builds and keeps (BenchData.h); every run starts from a fresh copy of it.
//
//   bench_exchange_submit [staged rows] [filled rows]
#include "BenchData.h"
#include "ImportSubmits.h"
#include "SubmitColumns.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRuns = 5;

// The staged rows: every column as BenchData fills it, with a few columns a sheet often leaves
// empty (NULL) in every third row, counted on from the rows already in Tavel公告参数.
bool stage(kopr::db::Connection& db, qint64 rows, qint64 after)
{
    QStringList names, values;
    const QStringList empty = {QStringLiteral("备注"), QStringLiteral("车轴3"), QStringLiteral("速比9"),
                               QStringLiteral("速比10"), QStringLiteral("条形码")};
    for (const QString& column : kopr::exchange::VehicleStagingColumns()) {
        names << kopr::db::QuoteIdent(column);
        const QString value = kopr::bench::ValueExpression(column);
        values << (empty.contains(column) ? QStringLiteral("(CASE WHEN i % 3 = 0 THEN NULL ELSE %1 END)").arg(value)
                                          : value);
    }
    return db.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO \"公告参数A\" (%1) SELECT %2 FROM n")
            .arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
        {after + 1, after + rows});
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 staged = argc > 1 ? std::max(1ll, atoll(argv[1])) : 3000;
    const qint64 filled = argc > 2 ? std::max(0ll, atoll(argv[2])) : 100000;
    const QString cached = kopr::bench::CachedKopr(QStringLiteral("Tavel公告参数"), filled);
    if (cached.isEmpty())
        return 1;
    std::vector<double> submits, fills;
    for (int run = 0; run < kRuns; ++run) {
        kopr::test::TestEnvironment env(false);
        if (!QFile::copy(cached, kopr::db::KoprPath())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(cached));
            return 1;
        }
        if (!stage(env.db(), staged, filled)) {
            std::fprintf(stderr, "staging failed: %s\n", qPrintable(env.db().lastError()));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        kopr::exchange::SubmitVehicleRows();
        submits.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        kopr::exchange::FillVehicleColumns();
        fills.push_back(double(timer.nsecsElapsed()) / 1e6);

        const qint64 rows = env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\"")).toLongLong();
        const qint64 unfilled =
            env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\" WHERE \"CO1\" IS NULL OR \"备注\" IS NULL")).toLongLong();
        const qint64 keptEmpty =
            env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\" WHERE \"条形码\" IS NULL")).toLongLong();
        if (rows != filled + staged || unfilled != 0 || keptEmpty != staged / 3 ||
            env.messages.requests.size() != 4) {
            std::fprintf(stderr, "unexpected result: %lld rows, %lld unfilled, %lld bar codes empty, %lld boxes\n",
                         rows, unfilled, keptEmpty, qint64(env.messages.requests.size()));
            return 1;
        }
    }
    std::printf("vehicle submit with fill, %lld staged rows over %lld filled rows: %.1f ms (median of %d; target < 1000)\n",
                static_cast<long long>(staged), static_cast<long long>(filled), median(submits), kRuns);
    std::printf("fill alone afterwards, over %lld filled rows: %.1f ms\n",
                static_cast<long long>(filled + staged), median(fills));
    std::printf("peak memory: %.1f MB\n", kopr::bench::PeakMemoryMb());
    return 0;
}
