// bench_exchange_submit: how long "向整车维护表提交数据" takes (the copy of every staged row of
// 公告参数A into Tavel公告参数, then the 144-column "-" fill) for 3 000 staged rows with every
// column filled as a clerk's sheet fills it, over a Tavel公告参数 that already holds 3 000 rows
// entered through the editor. Median of several runs, in milliseconds; the target is 1 000.
//
//   bench_exchange_submit [rows]
#include "ImportSubmits.h"
#include "SubmitColumns.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

// Values of the kind a parameter sheet holds; each column takes its own, with the row number
// added where a real sheet has one value per vehicle.
const char* const kSamples[] = {"北方专用汽车有限公司", "中国", "KR5160XXYP62K1L4A1E", "KR5160XXY",
                                "厢式运输车", "潍柴动力股份有限公司", "WP7.240E51", "6700", "柴油",
                                "GB 17691-2005 国Ⅲ", "9.50R17.5 18PR", "3", "1850/1860", "4500+1350",
                                "2010-05-12", "钢板弹簧", "气压制动，前盘后鼓", "2+1", "90", "1.2"};

bool stage(kopr::test::TestEnvironment& env, const QString& table, const QStringList& columns,
           int rows)
{
    QStringList names, values;
    for (int c = 0; c < columns.size(); ++c) {
        names << kopr::db::QuoteIdent(columns.at(c));
        const QString sample = kopr::db::QuoteLiteral(QString::fromUtf8(kSamples[c % std::size(kSamples)]));
        values << (c % 4 == 0 ? sample + QStringLiteral(" || i") : sample);
    }
    return env.db().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO %1 (%2) SELECT %3 FROM n")
            .arg(kopr::db::QuoteIdent(table), names.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
        {rows});
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 3000;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        kopr::test::TestEnvironment env;
        if (!stage(env, QStringLiteral("公告参数A"), kopr::exchange::VehicleStagingColumns(), rows) ||
            !stage(env, QStringLiteral("Tavel公告参数"), kopr::exchange::VehicleStagingColumns(), rows)) {
            std::fprintf(stderr, "staging failed: %s\n", qPrintable(env.db().lastError()));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        kopr::exchange::SubmitVehicleRows();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        const qint64 copied = env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\"")).toLongLong();
        const qint64 unfilled = env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\" WHERE \"CO1\" IS NULL")).toLongLong();
        if (copied != 2 * rows || unfilled != 0 || env.messages.requests.size() != 3) {
            std::fprintf(stderr, "unexpected result: %lld rows, %lld unfilled, %lld boxes\n",
                         copied, unfilled, qint64(env.messages.requests.size()));
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("vehicle submit with fill, %d staged rows: %.1f ms (median of %d)\n", rows,
                times.at(times.size() / 2), kRuns);
    return 0;
}
