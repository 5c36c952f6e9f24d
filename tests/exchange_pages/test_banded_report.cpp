// The banded report pages of the date-range dialogs (drPlanStock, DataReport3A/3B/3C): their
// designs, how rows fall onto pages, the page header's date labels and the footers, that every
// drawn text fits its box, and documents of several pages through the print service (preview,
// printing, print dialog, PDF export).
#include "BandedReport.h"
#include "PdfText.h"
#include "RecordingPrinter.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using kopr::exchange::BandedReport;
using kopr::exchange::CommandRows;

namespace {

const QString kDay = QStringLiteral("2010-05-12");

// Rows as the commands return them; the key columns carry values that tell them apart ("I…" for
// id, "M…" for Modify_num), and the other names are in another letter case than the page's.
CommandRows Rows(int count, int firstNumber = 1)
{
    CommandRows rows;
    rows.columns = QStringList{QStringLiteral("ID"), QStringLiteral("wzhgzbh"), QStringLiteral("clxh"),
                               QStringLiteral("ClSbDh"), QStringLiteral("FDJXH"), QStringLiteral("fdjh"),
                               QStringLiteral("CSYS"), QStringLiteral("czrq"), QStringLiteral("MODIFY_NUM")};
    for (int i = firstNumber; i < firstNumber + count; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        rows.rows << QStringList{QStringLiteral("I") + n,
                                 QStringLiteral("WAB201005") + n,
                                 QStringLiteral("PLW5040XXY"),
                                 QStringLiteral("LPW1A2B3C4D5") + n.right(4) + QLatin1Char('X'),
                                 QStringLiteral("XHNOTSHOWN"),
                                 QStringLiteral("E10A") + n,
                                 QStringLiteral("白色"),
                                 QStringLiteral("2010-05-12 15:00:00"),
                                 QStringLiteral("M") + n};
    }
    return rows;
}

BandedReport& FreshPage(const QString& name, const CommandRows& rows)
{
    BandedReport::Release();
    BandedReport* page = BandedReport::Page(name);
    [&] { QVERIFY2(page, qPrintable(name)); }();
    page->setRows(rows);
    page->setReportDate(QDate::fromString(kDay, Qt::ISODate));
    return *page;
}

QStringList TextsNamed(const QList<BandedReport::DrawnText>& texts, const QString& name)
{
    QStringList found;
    for (const BandedReport::DrawnText& text : texts)
        if (text.name == name)
            found << text.text;
    return found;
}

QStringList AllTexts(const QList<BandedReport::DrawnText>& texts)
{
    QStringList found;
    for (const BandedReport::DrawnText& text : texts)
        found << text.text;
    return found;
}

const QStringList kCaptionNames = {QStringLiteral("序号"), QStringLiteral("合格证序号"),
                                   QStringLiteral("车辆型号"), QStringLiteral("底盘号"),
                                   QStringLiteral("发动机型号"), QStringLiteral("发动机号"),
                                   QStringLiteral("车身颜色")};

// The pages of a PDF as pdftotext reads them (form feeds between pages).
QStringList PdfPages(const QString& path)
{
    QString error;
    const QString text = PdfText(path, true, &error);
    [&] { QVERIFY2(!text.isNull(), qPrintable(error)); }();
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The page size pdfinfo reports for the first page, in points ("841.89 x 595.276").
QSizeF PdfPageSize(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(30000))
        return QSizeF();
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

// A two-page drPlanStock with its date labels filled.
BandedReport& TwoPageReport()
{
    BandedReport& page = FreshPage(QStringLiteral("drPlanStock"), CommandRows());
    page.setRows(Rows(page.rowsPerPage(0) + 3));
    page.setLabel(QStringLiteral("Label13"), QStringLiteral("开始时间:2010-5-1"));
    page.setLabel(QStringLiteral("Label14"), QStringLiteral("结束时间:2010-5-31"));
    return page;
}

// What each page of the two-page report must show when read back from a PDF.
void VerifyTwoPagePdf(const QString& path, const BandedReport& page)
{
    const QStringList pages = PdfPages(path);
    QCOMPARE(pages.size(), 2);
    const int first = page.rowsPerPage(0);
    for (int i = 0; i < 2; ++i) {
        const QString& text = pages.at(i);
        QVERIFY2(text.contains(QStringLiteral("第 %1 页 / 共 2 页").arg(i + 1)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("报表生成日期： ") + kDay));
        QVERIFY(text.contains(QStringLiteral("开始时间:2010-5-1")));
        QVERIFY(text.contains(QStringLiteral("结束时间:2010-5-31")));
        for (const QString& caption : kCaptionNames + QStringList{QStringLiteral("办证日期")})
            QVERIFY2(text.contains(caption), qPrintable(caption));
        // The title heads the first page only.
        QCOMPARE(text.contains(QStringLiteral("汽车改装厂一致性证书统计台帐")), i == 0);
    }
    // The last row of page one and the first of page two.
    QVERIFY(pages.at(0).contains(QStringLiteral("M%1").arg(first, 4, 10, QLatin1Char('0'))));
    QVERIFY(!pages.at(0).contains(QStringLiteral("M%1").arg(first + 1, 4, 10, QLatin1Char('0'))));
    QVERIFY(pages.at(1).contains(QStringLiteral("M%1").arg(first + 1, 4, 10, QLatin1Char('0'))));
    QVERIFY(pages.at(1).contains(QStringLiteral("WAB201005%1").arg(first + 3, 4, 10, QLatin1Char('0'))));
    QCOMPARE(PdfPageSize(path).width() > PdfPageSize(path).height(), true);  // A4 landscape
}

}  // namespace

class TestBandedReport : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { BandedReport::Release(); }
    void instances();
    void designs_data();
    void designs();
    void pageBoundaries_data();
    void pageBoundaries();
    void textsFitTheirBoxes_data();
    void textsFitTheirBoxes();
    void reportDate();
    void printedThroughTheService();
    void previewWindowShowsEveryPage();
    void realPreviewFollowsRefilledRows();
    void galleryOfDesigns();
};

void TestBandedReport::instances()
{
    QCOMPARE(BandedReport::Names(), (QStringList{QStringLiteral("drPlanStock"), QStringLiteral("DataReport3A"),
                                                 QStringLiteral("DataReport3B"), QStringLiteral("DataReport3C")}));
    for (const QString& name : BandedReport::Names()) {
        BandedReport* page = BandedReport::Page(name);
        QVERIFY(page);
        QCOMPARE(page->name(), name);
        QCOMPARE(page->documentName(), name);
        QCOMPARE(BandedReport::Page(name), page);  // one instance per design
    }
    QVERIFY(!BandedReport::Page(QStringLiteral("DataReport3D")));
    QVERIFY(!BandedReport::Page(QStringLiteral("drplanstock")));

    // The design captions of the date labels are their own names, and a fresh instance has them
    // again after a release.
    BandedReport* page = BandedReport::Page(QStringLiteral("DataReport3C"));
    QCOMPARE(page->label(QStringLiteral("Label13")), QStringLiteral("Label13"));
    QVERIFY(page->setLabel(QStringLiteral("Label13"), QStringLiteral("开始时间:2010-5-1")));
    QVERIFY(!page->setLabel(QStringLiteral("Label15"), QStringLiteral("x")));
    BandedReport::Release();
    page = BandedReport::Page(QStringLiteral("DataReport3C"));
    QCOMPARE(page->label(QStringLiteral("Label13")), QStringLiteral("Label13"));
    QCOMPARE(page->label(QStringLiteral("Label14")), QStringLiteral("Label14"));
}

void TestBandedReport::designs_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("title");  // "+" stands for the firm's name
    QTest::addColumn<QString>("dateCaption");
    QTest::addColumn<QString>("key");    // the first column of the first row
    QTest::addColumn<bool>("dateLabels");
    QTest::newRow("drPlanStock") << "drPlanStock" << "汽车改装厂一致性证书统计台帐" << "办证日期" << "M0001" << true;
    QTest::newRow("DataReport3A") << "DataReport3A" << "汽车改装厂作废一致性证书统计台帐" << "作废日期" << "I0001"
                                  << false;
    // Its command returns Modify_num; the ID it once named is not among its fields.
    QTest::newRow("DataReport3B") << "DataReport3B" << "+作废合格证统计台帐作废合格证统计台帐" << "作废日期" << "M0001"
                                  << true;
    QTest::newRow("DataReport3C") << "DataReport3C" << "+作废合格证统计台帐作废合格证统计台帐" << "作废日期" << "I0001"
                                  << true;
}

void TestBandedReport::designs()
{
    QFETCH(QString, design);
    QFETCH(QString, title);
    QFETCH(QString, dateCaption);
    QFETCH(QString, key);
    QFETCH(bool, dateLabels);
    kopr::test::TestEnvironment env(false);
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("FirmName"), QStringLiteral("青岛测试汽车"));
    title.replace(QStringLiteral("+"), QStringLiteral("青岛测试汽车"));

    BandedReport& page = FreshPage(design, Rows(2));
    QCOMPARE(page.hasDateLabels(), dateLabels);
    QCOMPARE(page.setLabel(QStringLiteral("Label13"), QStringLiteral("开始时间:2010-5-1")), dateLabels);
    QCOMPARE(page.setLabel(QStringLiteral("Label14"), QStringLiteral("结束时间:2010-5-31")), dateLabels);
    QVERIFY(page.fieldsBound(nullptr));
    const QList<BandedReport::DrawnText> texts = page.sheetTexts(0);

    QCOMPARE(TextsNamed(texts, QStringLiteral("lbTitle")), QStringList{title});
    // Column captions left to right, the date caption last.
    QStringList captions;
    for (const BandedReport::DrawnText& text : texts)
        if (text.row < 0 && (kCaptionNames.contains(text.text) || text.text == dateCaption))
            captions << text.text;
    QCOMPARE(captions, kCaptionNames + QStringList{dateCaption});
    QCOMPARE(TextsNamed(texts, QStringLiteral("Label13")),
             dateLabels ? QStringList{QStringLiteral("开始时间:2010-5-1")} : QStringList());
    QCOMPARE(TextsNamed(texts, QStringLiteral("Label14")),
             dateLabels ? QStringList{QStringLiteral("结束时间:2010-5-31")} : QStringList());

    // The detail line, left to right: the key, WZHGZBH, CLXH, CLSBDH, FDJH, CSYS, CZRQ.
    QStringList line;
    for (const BandedReport::DrawnText& text : texts)
        if (text.row == 0)
            line << text.text;
    QCOMPARE(line, (QStringList{key, "WAB2010050001", "PLW5040XXY", "LPW1A2B3C4D50001X", "E10A0001", "白色",
                                "2010-05-12 15:00:00"}));
    QVERIFY(!AllTexts(texts).contains(QStringLiteral("XHNOTSHOWN")));  // FDJXH is not printed

    // A command without the key field: the page says which field it cannot bind.
    CommandRows withoutKey = Rows(1);
    const int keyColumn = key.startsWith(QLatin1Char('M')) ? 8 : 0;
    withoutKey.columns[keyColumn] = QStringLiteral("Other");
    page.setRows(withoutKey);
    QString error;
    QVERIFY(!page.fieldsBound(&error));
    QCOMPARE(error, QStringLiteral("报表 [%1] 找不到字段 [%2]！").arg(design, page.keyField()));
}

void TestBandedReport::pageBoundaries_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<int>("fullFirst");   // whole first pages' worth of rows
    QTest::addColumn<int>("fullOthers");  // then whole later pages' worth
    QTest::addColumn<int>("extra");       // then single rows
    QTest::addColumn<int>("pages");
    for (const char* design : {"drPlanStock", "DataReport3A"}) {  // with and without Label13/14
        const QByteArray d(design);
        QTest::newRow((d + ": no rows, headers and footers only").constData()) << design << 0 << 0 << 0 << 1;
        QTest::newRow((d + ": one row").constData()) << design << 0 << 0 << 1 << 1;
        QTest::newRow((d + ": first page exactly full").constData()) << design << 1 << 0 << 0 << 1;
        QTest::newRow((d + ": one more").constData()) << design << 1 << 0 << 1 << 2;
        QTest::newRow((d + ": second page exactly full").constData()) << design << 1 << 1 << 0 << 2;
        QTest::newRow((d + ": one more than two pages").constData()) << design << 1 << 1 << 1 << 3;
    }
}

void TestBandedReport::pageBoundaries()
{
    QFETCH(QString, design);
    QFETCH(int, fullFirst);
    QFETCH(int, fullOthers);
    QFETCH(int, extra);
    QFETCH(int, pages);
    BandedReport& page = FreshPage(design, CommandRows());
    // Later pages carry no title, so they hold more lines than the first.
    QVERIFY(page.rowsPerPage(1) > page.rowsPerPage(0));
    QVERIFY(page.rowsPerPage(0) >= 15);
    const int count = fullFirst * page.rowsPerPage(0) + fullOthers * page.rowsPerPage(1) + extra;
    page.setRows(Rows(count));
    QCOMPARE(page.pageCount(), pages);

    QStringList keys;
    for (int i = 0; i < pages; ++i) {
        const QList<BandedReport::DrawnText> texts = page.sheetTexts(i);
        QCOMPARE(TextsNamed(texts, QStringLiteral("Label2")),
                 QStringList{QStringLiteral("第 %1 页 / 共 %2 页").arg(i + 1).arg(pages)});
        QCOMPARE(TextsNamed(texts, QStringLiteral("lbDate")), QStringList{QStringLiteral("报表生成日期： ") + kDay});
        QCOMPARE(TextsNamed(texts, QStringLiteral("lbTitle")).size(), i == 0 ? 1 : 0);
        QCOMPARE(TextsNamed(texts, QStringLiteral("序号")), QStringList{QStringLiteral("序号")});
        QCOMPARE(TextsNamed(texts, QStringLiteral("Label13")).size(), page.hasDateLabels() ? 1 : 0);
        const QStringList shown = TextsNamed(texts, page.keyField());
        QVERIFY(shown.size() <= page.rowsPerPage(i));
        QVERIFY2(i == pages - 1 || shown.size() == page.rowsPerPage(i), "only the last page is short");
        keys << shown;
    }
    // Every row once, in the order given.
    QStringList expected;
    for (const QStringList& row : page.rows().rows)
        expected << row.at(page.keyField() == QStringLiteral("id") ? 0 : 8);
    QCOMPARE(keys, expected);
    // A page beyond the last shows no rows.
    QCOMPARE(TextsNamed(page.sheetTexts(pages), page.keyField()), QStringList());
}

void TestBandedReport::textsFitTheirBoxes_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("firm");
    for (const QString& design : BandedReport::Names())
        QTest::newRow(qPrintable(design)) << design << QString();
    // A firm name long enough that the title must be made smaller to fit.
    QTest::newRow("DataReport3C, long firm name") << "DataReport3C" << "青岛市黄岛区经济技术开发区某某某专用汽车制造有限责任公司";
}

void TestBandedReport::textsFitTheirBoxes()
{
    QFETCH(QString, design);
    QFETCH(QString, firm);
    kopr::test::TestEnvironment env(false);
    if (!firm.isEmpty())
        SaveAppSetting(QStringLiteral("Main"), QStringLiteral("FirmName"), firm);
    // Values longer than their columns, and long date labels.
    CommandRows rows = Rows(3);
    const QString longValue = QStringLiteral("超长的车身颜色说明文字，远远超过了这一栏的宽度ABCDEFGHIJ");
    for (QStringList& row : rows.rows)
        for (QString& value : row)
            value = longValue + value;
    BandedReport& page = FreshPage(design, rows);
    page.setLabel(QStringLiteral("Label13"), QStringLiteral("开始时间:") + QString(80, QChar(0x5E74)));
    page.setLabel(QStringLiteral("Label14"), QStringLiteral("结束时间:2010-5-31"));

    const QList<BandedReport::DrawnText> texts = page.sheetTexts(0);
    const QRect printable(1440, 1440, page.pageSizeTwips().width() - 2880, page.pageSizeTwips().height() - 2880);
    for (const BandedReport::DrawnText& text : texts) {
        const QString what = text.name + QStringLiteral(" [") + text.text + QLatin1Char(']');
        QVERIFY2(printable.contains(text.box), qPrintable(what));
        const QFontMetricsF metrics(text.font);
        QVERIFY2(metrics.horizontalAdvance(text.text) <= text.box.width(), qPrintable(what));
        QVERIFY2(metrics.height() <= text.box.height(), qPrintable(what));
        for (const BandedReport::DrawnText& other : texts)
            QVERIFY2(&other == &text || !other.box.intersects(text.box), qPrintable(what + QStringLiteral(" / ") + other.name));
        if (text.row >= 0) {
            // A long value keeps whole characters from its start.
            QVERIFY2(!text.text.isEmpty() && longValue.startsWith(text.text), qPrintable(what));
        }
    }
    // Captions, title and footers are never cut.
    QCOMPARE(TextsNamed(texts, QStringLiteral("lbTitle")), QStringList{page.title()});
    for (const QString& caption : kCaptionNames)
        QCOMPARE(TextsNamed(texts, caption), QStringList{caption});
    QCOMPARE(TextsNamed(texts, page.dateCaption()), QStringList{page.dateCaption()});
    QCOMPARE(TextsNamed(texts, QStringLiteral("Label2")), QStringList{QStringLiteral("第 1 页 / 共 1 页")});
    if (page.hasDateLabels()) {
        QCOMPARE(TextsNamed(texts, QStringLiteral("Label14")), QStringList{QStringLiteral("结束时间:2010-5-31")});
        QVERIFY(page.label(QStringLiteral("Label13")).startsWith(TextsNamed(texts, QStringLiteral("Label13")).value(0)));
    }
}

void TestBandedReport::reportDate()
{
    BandedReport& page = FreshPage(QStringLiteral("DataReport3A"), Rows(1));
    QCOMPARE(TextsNamed(page.sheetTexts(0), QStringLiteral("lbDate")),
             QStringList{QStringLiteral("报表生成日期： 2010-05-12")});
    // Not set: the day of printing.
    BandedReport::Release();
    BandedReport* fresh = BandedReport::Page(QStringLiteral("DataReport3A"));
    QCOMPARE(TextsNamed(fresh->sheetTexts(0), QStringLiteral("lbDate")),
             QStringList{QStringLiteral("报表生成日期： ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))});
}

void TestBandedReport::printedThroughTheService()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    BandedReport& page = TwoPageReport();

    // The recorder keeps every page of a preview and of a print.
    kopr::Printing().showPreview(page);
    QCOMPARE(printer.previewSheets.size(), 1);
    QCOMPARE(printer.previewSheets.first().size(), 2);
    QCOMPARE(printer.previewImages.first(), printer.previewSheets.first().first());
    QVERIFY(printer.previewSheets.first().at(0) != printer.previewSheets.first().at(1));
    QVERIFY(kopr::Printing().printPage(page, nullptr));
    QCOMPARE(printer.printedNames, QStringList{QStringLiteral("drPlanStock")});
    QCOMPARE(printer.printedSheets.first().size(), 2);
    // Rendered pages are landscape.
    QVERIFY(printer.printed.first().width() > printer.printed.first().height());

    // WritePdf, and the recorder's own PDF, take every page.
    const QString written = env.path(QStringLiteral("written.pdf"));
    QVERIFY(kopr::WritePdf({&page}, written, nullptr));
    VerifyTwoPagePdf(written, page);
    const QString recorded = env.path(QStringLiteral("recorded.pdf"));
    printer.startPdf(recorded);
    QVERIFY(kopr::Printing().printPage(page, nullptr));
    QCOMPARE(printer.pdfPages(), 2);
    printer.finishPdf();
    VerifyTwoPagePdf(recorded, page);
}

void TestBandedReport::previewWindowShowsEveryPage()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    BandedReport& page = TwoPageReport();
    QPointer<QWidget> window = kopr::OpenPreviewWindow(page);
    auto click = [&](const char* name) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        button->click();
    };
    // Both pages one under the other; zoom scales them all.
    QWidget* canvas = window->findChild<QWidget*>(QStringLiteral("PageCanvas"));
    QVERIFY(canvas);
    const QSize twips = page.pageSizeTwips();
    QVERIFY(qAbs(canvas->width() - twips.width() / 15) <= 2);
    QVERIFY(canvas->height() > 2 * twips.height() / 15 && canvas->height() < 2 * twips.height() / 15 + 40);
    click("cmdZoomIn");
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lblZoom"))->text(), QStringLiteral("125%"));
    QVERIFY(canvas->height() > 2 * twips.height() * 1.25 / 15);

    // 打印: one job of both pages.
    click("cmdPrint");
    QCOMPARE(printer.printedSheets.size(), 1);
    QCOMPARE(printer.printedSheets.first().size(), 2);
    // 打印…: the dialog's PDF printer gets both pages.
    printer.dialogPdf = env.path(QStringLiteral("dialog.pdf"));
    click("cmdPrintDialog");
    VerifyTwoPagePdf(printer.dialogPdf, page);
    // 导出PDF: both pages.
    const QString exported = env.path(QStringLiteral("导出.pdf"));
    env.files.answers << exported;
    click("cmdExportPdf");
    VerifyTwoPagePdf(exported, page);
    QVERIFY(env.messages.texts().isEmpty());
    QVERIFY(QDir().mkpath(QStringLiteral(KOPR_GALLERY_FOLDER)));
    // The window at 50 %, where both pages show one under the other.
    for (int i = 0; i < 3; ++i)
        click("cmdZoomOut");
    window->resize(700, 900);
    window->grab().save(QStringLiteral(KOPR_GALLERY_FOLDER "/preview-window.png"));
    delete window.data();
}

void TestBandedReport::realPreviewFollowsRefilledRows()
{
    kopr::test::TestEnvironment env(false);
    BandedReport& page = FreshPage(QStringLiteral("DataReport3C"), CommandRows());
    kopr::Printing().showPreview(page);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("PreviewWindow") && top->isVisible())
            window = top;
    QVERIFY(window);
    QWidget* canvas = window->findChild<QWidget*>(QStringLiteral("PageCanvas"));
    const int onePage = canvas->height();
    // The same window shown again for a refilled page takes its new page count.
    page.setRows(Rows(page.rowsPerPage(0) + 1));
    kopr::Printing().showPreview(page);
    QVERIFY(canvas->height() > 2 * onePage);
    page.setRows(CommandRows());
    kopr::Printing().showPreview(page);
    QCOMPARE(canvas->height(), onePage);
    window->close();  // deleted on close
    QApplication::processEvents();
}

void TestBandedReport::galleryOfDesigns()
{
    kopr::test::TestEnvironment env(false);
    QVERIFY(QDir().mkpath(QStringLiteral(KOPR_GALLERY_FOLDER)));
    for (const QString& design : BandedReport::Names()) {
        BandedReport& page = FreshPage(design, Rows(30));
        page.setLabel(QStringLiteral("Label13"), QStringLiteral("开始时间:2010-5-1"));
        page.setLabel(QStringLiteral("Label14"), QStringLiteral("结束时间:2010-5-31"));
        const QString path = QStringLiteral(KOPR_GALLERY_FOLDER "/%1.pdf").arg(design);
        QString error;
        QVERIFY2(kopr::WritePdf({&page}, path, &error), qPrintable(error));
        QCOMPARE(PdfPages(path).size(), page.pageCount());
        QCOMPARE(page.pageCount(), 2);
    }
    // Two edge cases to look at: a page without rows, and values wider than their columns.
    BandedReport& empty = FreshPage(QStringLiteral("drPlanStock"), CommandRows());
    QVERIFY(kopr::WritePdf({&empty}, QStringLiteral(KOPR_GALLERY_FOLDER "/drPlanStock-no-rows.pdf"), nullptr));
    CommandRows rows = Rows(3);
    for (QStringList& row : rows.rows)
        for (QString& value : row)
            value = QStringLiteral("超长的说明文字，远远超过了这一栏的宽度ABCDEFGHIJKLMN") + value;
    BandedReport& wide = FreshPage(QStringLiteral("DataReport3C"), rows);
    QVERIFY(kopr::WritePdf({&wide}, QStringLiteral(KOPR_GALLERY_FOLDER "/DataReport3C-long-values.pdf"), nullptr));
}

QTEST_MAIN(TestBandedReport)
#include "test_banded_report.moc"
