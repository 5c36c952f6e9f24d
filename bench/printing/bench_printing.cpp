// Prints a batch of certificates (all parameters on one sheet) into one PDF and reports how many
// certificates a second that makes. Usage: bench_printing [count] [pdf path]
#include "RecordingPrinter.h"
#include "ReportOperators.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    // The offscreen platform is chosen before QApplication is built, so the benchmark runs without
    // a display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A count that is not a number becomes 0, so no rows are inserted.
    const int count = args.size() > 1 ? args.at(1).toInt() : 500;
    const QString pdf = args.size() > 2 ? args.at(2) : QStringLiteral("bench-certificates.pdf");

    kopr::test::TestEnvironment env;
    const QString table = QStringLiteral("Tavel公告参数B");
    QStringList columns = env.db().columns(table);
    // ID is left out of the column list, and so out of the insert.
    columns.removeAll(QStringLiteral("ID"));
    QStringList names;
    QStringList marks;
    for (const QString& c : columns) {
        names << kopr::db::QuoteIdent(c);
        marks << QStringLiteral("?");
    }
    // There is one placeholder per column, in the same order as names, so each row's values must
    // be pushed in the order of columns.
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(kopr::db::QuoteIdent(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // All rows are inserted in one transaction; a failed insert returns 1 before the commit.
    env.db().begin();
    for (int i = 1; i <= count; ++i) {
        QVariantList values;
        for (const QString& c : columns) {
            // The two number columns get a distinct value per row, KR followed by i padded to 8
            // digits (i = 42 gives KR00000042). The type column is fixed, and every other column
            // holds the first six characters of its name.
            if (c == QStringLiteral("合格证类型"))
                values << QStringLiteral("整车");
            else if (c == QStringLiteral("Brevik编号") || c == QStringLiteral("条形码"))
                values << QStringLiteral("KR%1").arg(i, 8, 10, QLatin1Char('0'));
            else
                values << c.left(6);
        }
        if (!env.db().exec(insert, values)) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(env.db().lastError()));
            return 1;
        }
    }
    env.db().commit();

    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;  // keep no images: every page goes into the PDF only
    printer.startPdf(pdf);
    QElapsedTimer timer;
    timer.start();
    kopr::printing::clsReportOperator中 op;
    // The timer is read after finishPdf, so the measured time includes closing the PDF as well as
    // PrintMore.
    const bool ok = op.PrintMore(QStringLiteral("1"), QString::number(count));
    printer.finishPdf();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ok) {
        std::fprintf(stderr, "batch failed: %s\n", qPrintable(op.LastError().description));
        return 1;
    }
    // The rate divides the pages that actually reached the PDF, not the count asked for, by the
    // seconds measured.
    std::printf("%d certificates in %.2f s: %.1f certificates per second; %s (%lld bytes)\n",
                printer.pdfPages(), seconds, printer.pdfPages() / seconds, qPrintable(pdf),
                QFileInfo(pdf).size());
    return 0;
}
