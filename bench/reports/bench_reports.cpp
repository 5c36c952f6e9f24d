// bench_reports: how long each period report (frmSellDcheck over Tavel公告参数B, frmSellDcheck001
// over 作废证) takes to list the certificates of a period of ten days, 10 000 rows, out of
// 1 000 000 (or the count given) with every column filled, from the click on "搜  索" up to the
// grid having painted them. Median of several runs in milliseconds, with the peak memory of the
// process that measured it; the target is below 1 000 ms. The tables are the ones bench_lists
// builds and keeps (BenchData.h); each report is measured in a process of its own.
//
//   bench_reports [rows]
#include "BenchData.h"
#include "FlexGrid.h"
#include "PaintWatch.h"
#include "TestEnvironment.h"
#include "frmSellDcheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kPeriodDays = 10;

struct Report {
    const char* form;
    const char* table;
};
const Report kReports[] = {{"frmSellDcheck", "Tavel公告参数B"}, {"frmSellDcheck001", "作废证"}};

int measure(const Report& report, qint64 rows)
{
    const QString form = QString::fromUtf8(report.form);
    kopr::test::TestEnvironment env;
    const QString cached = kopr::bench::CachedKopr(QString::fromUtf8(report.table), rows);
    if (cached.isEmpty() || !QFile::remove(kopr::db::KoprPath()) ||
        !QFile::link(cached, kopr::db::KoprPath())) {
        std::fprintf(stderr, "cannot use the built database\n");
        return 1;
    }
    kopr::bench::PaintWatch watch(QStringLiteral("MSFlexGrid1"));
    qApp->installEventFilter(&watch);
    // A period in the middle of the table.
    const qint64 firstRow = rows / 2 + 1;
    const QDate start = QDate::fromString(kopr::bench::IssueDate(firstRow), QStringLiteral("yyyy-MM-dd"));
    const QDate end = start.addDays(kPeriodDays - 1);
    const qint64 expected = std::min<qint64>(rows - firstRow + 1, qint64(kPeriodDays) * kopr::bench::kRowsPerDay);

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        kopr::exchange::SellDcheckForm* dialog = kopr::exchange::SellDcheckForm::Show(form);
        QCoreApplication::processEvents();
        dialog->DTPicker1()->setDate(start);
        dialog->DTPicker2()->setDate(end);
        auto* view = dialog->findChild<QAbstractButton*>(QStringLiteral("cmdView"));
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        view->click();
        while (!watch.painted && timer.elapsed() < 60000)
            QCoreApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Column names, the rows, the total row.
        const qint64 listed = dialog->Grid()->Rows() - 2;
        if (!watch.painted || listed != expected || !env.messages.requests.isEmpty()) {
            std::fprintf(stderr, "%s: %lld rows listed, %lld expected, %lld message boxes\n",
                         report.form, listed, expected, qint64(env.messages.requests.size()));
            return 1;
        }
        kopr::exchange::SellDcheckForm::Unload(form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(times.begin(), times.end());
    std::printf("RESULT %.1f %.1f %lld\n", times.at(times.size() / 2), kopr::bench::PeakMemoryMb(), expected);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--measure") {
        for (const Report& report : kReports)
            if (QString::fromUtf8(argv[2]) == QString::fromUtf8(report.form))
                return measure(report, QByteArray(argv[3]).toLongLong());
        return 1;
    }
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    std::printf("%-18s %10s %10s %12s %10s   (ms up to the painted grid, median of %d; target < 1000)\n",
                "report", "rows", "listed", "search", "peak MB", kRuns);
    for (const Report& report : kReports) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), QString::fromUtf8(report.form), QString::number(rows)});
        child.waitForFinished(-1);
        const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (child.exitCode() != 0 || parts.value(0) != QStringLiteral("RESULT")) {
            std::printf("%-18s %10lld failed\n", report.form, static_cast<long long>(rows));
            continue;
        }
        std::printf("%-18s %10lld %10s %12s %10s\n", report.form, static_cast<long long>(rows),
                    qPrintable(parts.value(3)), qPrintable(parts.value(1)), qPrintable(parts.value(2)));
        std::fflush(stdout);
    }
    return 0;
}
