// Renders every certificate page design, filled with one vehicle certificate whose values are
// the start of their column names, into PNG files for a person to look at.
// Usage: render_pages [folder] [dpi]
#include "RecordingPrinter.h"
#include "ReportOperators.h"
#include "ReportPage.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // The offscreen platform is set before QApplication exists, so pages render without a display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args.at(1) : QStringLiteral(".");
    // A dpi that is not a number becomes 0.
    const double dpi = args.size() > 2 ? args.at(2).toDouble() : 150.0;
    // The result of mkpath is not checked; a folder that cannot be made shows up when the first
    // save fails.
    QDir().mkpath(folder);

    kopr::test::TestEnvironment env;
    const QString table = QStringLiteral("Tavel公告参数B");
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names, marks and values are filled in the same pass, so the placeholders and values stay in
    // column order.
    for (const QString& c : env.db().columns(table)) {
        if (c == QStringLiteral("ID"))
            continue;
        names << kopr::db::QuoteIdent(c);
        marks << QStringLiteral("?");
        if (c == QStringLiteral("合格证类型"))
            values << QStringLiteral("整车");
        else if (c == QStringLiteral("Brevik编号") || c == QStringLiteral("条形码"))
            values << QStringLiteral("KR2024-000107");
        else
            values << c.left(6);
    }
    if (!env.db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(kopr::db::QuoteIdent(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       values)) {
        std::fprintf(stderr, "insert failed: %s\n", qPrintable(env.db().lastError()));
        return 1;
    }

    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    using namespace kopr::printing;
    // One operator of each of the three kinds is rendered in turn, and the first page that cannot
    // be saved stops the program with 1.
    std::unique_ptr<ReportOperatorBase> operators[] = {std::make_unique<clsReportOperator>(),
                                                       std::make_unique<clsReportOperator888>(),
                                                       std::make_unique<clsReportOperator中>()};
    for (const auto& op : operators) {
        // Each operator is given "1" and fills its page through PreviewInfo before that page is
        // rendered.
        op->SetID(QStringLiteral("1"));
        op->PreviewInfo();
        // The PNG is named after the page's documentName, in the chosen folder.
        const QString path = QDir(folder).filePath(op->page().documentName() + QStringLiteral(".png"));
        if (!kopr::RenderPage(op->page(), dpi).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
