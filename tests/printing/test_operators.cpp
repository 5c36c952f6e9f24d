// The certificate operators against a real database: look-ups and their single messages, the
// filled pages with decodable barcodes, batch printing of an ID range, and another source table.
#include "PdfText.h"
#include "RecordingPrinter.h"
#include "ReportOperators.h"
#include "ReportPage.h"
#include "TestEnvironment.h"
#include "ZbarDecode.h"

#include <QFileInfo>
#include <QtTest>

#include <memory>

using namespace kopr::printing;

namespace {

// The issued-certificate table every operator reads unless given another; AddRow and AddVehicle
// write into it.
const QString kTable = QStringLiteral("Tavel公告参数B");

// Maps a data-row type to one of the three operators: 0, 1, and anything else to
// clsReportOperator中; each takes its source table in the constructor.
std::unique_ptr<ReportOperatorBase> MakeOperator(int type, const QString& table = kTable)
{
    if (type == 0)
        return std::make_unique<clsReportOperator>(table);
    if (type == 1)
        return std::make_unique<clsReportOperator888>(table);
    return std::make_unique<clsReportOperator中>(table);
}

// Adds a row; every column not given holds NULL. Returns its ID.
qlonglong AddRow(kopr::test::TestEnvironment& env, const QHash<QString, QVariant>& values,
                 const QString& table = kTable)
{
    // One name, one placeholder and one bound value are appended per entry in the same pass, so
    // the three lists stay aligned even though QHash iteration order is unspecified.
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << kopr::db::QuoteIdent(it.key());
        marks << QStringLiteral("?");
        binds << it.value();
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(kopr::db::QuoteIdent(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // A failed insert ends the whole run through qFatal, since every later check depends on the
    // row.
    if (!env.db().exec(sql, binds))
        qFatal("insert: %s", qPrintable(env.db().lastError()));
    // last_insert_rowid is SQLite's rowid for the insert, which the tests then use as the row's
    // ID.
    return env.db().scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

// A complete vehicle certificate: every column holds a short text of its own.
qlonglong AddVehicle(kopr::test::TestEnvironment& env, const QString& number, const QString& barcode)
{
    QHash<QString, QVariant> values;
    // Every column but ID holds its own name cut to six characters (车辆中文品牌 is already six), so
    // each text a page reads is non-NULL and can be traced back to its column.
    for (const QString& column : env.db().columns(kTable))
        if (column != QStringLiteral("ID"))
            values.insert(column, column.left(6));
    values[QStringLiteral("Brevik编号")] = number;
    values[QStringLiteral("条形码")] = barcode;
    // The kind 整车 selects the vehicle texts; a 底盘 row reads other columns, as
    // missingColumnIsReported shows.
    values[QStringLiteral("合格证类型")] = QStringLiteral("整车");
    return AddRow(env, values);
}

// The barcodes to be read in the barcode image of a rendered page.
QStringList PageBarcodes(const ReportPage& page)
{
    const double dpi = 200;
    const QImage image = kopr::RenderPage(page, dpi);
    const QRect frame = page.control(QStringLiteral("imgBarcode"))->rect;
    // The frame is in twips, 1440 per inch, so k = 200/1440 ≈ 0.139 turns an 1800-twip frame into
    // 250 pixels; 20 pixels added on each side keep the quiet zone, and the crop limits decoding
    // to the barcode's own area.
    const double k = dpi / 1440.0;
    const QRect crop(qRound(frame.left() * k) - 20, qRound(frame.top() * k) - 20,
                     qRound(frame.width() * k) + 40, qRound(frame.height() * k) + 40);
    return DecodeBarcodes(image.copy(crop));
}

}  // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    void previewShowsTheCertificate_data();
    void previewShowsTheCertificate();
    void pdfReadsBackThePrintedTexts_data();
    void pdfReadsBackThePrintedTexts();
    void notFoundShowsOneMessage_data();
    void notFoundShowsOneMessage();
    void barcodeKinds();
    void nullNumberAndBarcode();
    void printInfoPrintsWithoutDialog();
    void printMoreRange();
    void unencodableNumberPrintsWithoutBarcode_data();
    void unencodableNumberPrintsWithoutBarcode();
    void batchGoesOnPastUnencodableNumbers();
    void printMoreRefusesBadBounds_data();
    void printMoreRefusesBadBounds();
    void missingColumnIsReported();
    void otherSourceTable();
};

void TestOperators::previewShowsTheCertificate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("part1");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // A vehicle certificate: part one only on its own page, part two in full (42 left lines).
    QTest::newRow("clsReportOperator") << 0 << "drReport" << 31 << 0 << 0;
    QTest::newRow("clsReportOperator888") << 1 << "drReport99" << 0 << 42 << 37;
    QTest::newRow("clsReportOperator中") << 2 << "drReport8899" << 31 << 42 << 37;
}

// Looks up the second of two rows, so a fill that read the first row would show KR0001; the
// barcode text KR0002-B differs from the number to prove the barcode column, not the number, is
// encoded.
void TestOperators::previewShowsTheCertificate()
{
    QFETCH(int, type);
    QFETCH(QString, page);
    QFETCH(int, part1);
    QFETCH(int, left);
    QFETCH(int, right);
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    const qlonglong id = AddVehicle(env, QStringLiteral("KR0002"), QStringLiteral("KR0002-B"));

    auto op = MakeOperator(type);
    op->SetID(QString::number(id));
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(op->certificateNumber(), QStringLiteral("KR0002"));
    // A look-up by ID leaves barcodeKind at 1, the linear barcode.
    QCOMPARE(op->barcodeKind(), short(1));
    op->PreviewInfo();
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(printer.previewed.size(), 1);
    const ReportPage& shown = op->page();
    // The printer records the page's address, so the preview shows the operator's own page object.
    QCOMPARE(printer.previewed.first(), &shown);
    QCOMPARE(shown.documentName(), page);
    QCOMPARE(shown.visibleLineCount(ReportPage::Part1), part1);
    QCOMPARE(shown.visibleLineCount(ReportPage::Part2Left), left);
    QCOMPARE(shown.visibleLineCount(ReportPage::Part2Right), right);
    if (part1)
        QCOMPARE(shown.column(ReportPage::Part1).front()->caption, QStringLiteral("Brevik编号：KR0002"));
    // The linear barcode keeps the page's designed height; kind 2 changes it to 1800 twips, as
    // barcodeKinds checks.
    QCOMPARE(shown.control(QStringLiteral("imgBarcode"))->rect.height(), shown.barcodeDesignHeight());
    QCOMPARE(PageBarcodes(shown), QStringList{QStringLiteral("KR0002-B")});

    // A page of each design for a person to look at.
    QString error;
    // KOPR_PDF_FOLDER is a compile-time string; the PDF stays for inspection, and a size over 1000
    // bytes only shows that something was written.
    const QString pdf = QStringLiteral(KOPR_PDF_FOLDER "/certificate-%1.pdf").arg(page);
    QVERIFY2(kopr::WritePdf({&shown}, pdf, &error), qPrintable(error));
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

// Each row lists the strings that must appear in that operator's PDF text; type 2 prints both
// parts, so it expects both lists.
void TestOperators::pdfReadsBackThePrintedTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected");
    // Texts without blanks, so the read-back spacing does not matter. Digits after letters and
    // 车 are the characters a shaping face writes without a text mapping.
    const QStringList partOne{QStringLiteral("Brevik编号：KR2024-000107"), QStringLiteral("车辆中文品牌：东风车辆"),
                              QStringLiteral("车辆识别号：LGA1180GD5A003107"), QStringLiteral("发动机编号：A003"),
                              QStringLiteral("：EQ1180GD5D")};
    const QStringList partTwo{QStringLiteral("1：3800mm"), QStringLiteral("发动机型号：YC6A003-50"),
                              QStringLiteral("排量：8424ml"), QStringLiteral("车身颜色：白色"),
                              QStringLiteral("轮胎规格：10.00R20")};
    QTest::newRow("clsReportOperator") << 0 << partOne;
    QTest::newRow("clsReportOperator888") << 1 << partTwo;
    QTest::newRow("clsReportOperator中") << 2 << (partOne + partTwo);
}

void TestOperators::pdfReadsBackThePrintedTexts()
{
    QFETCH(int, type);
    QFETCH(QStringList, expected);
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    const qlonglong id = AddVehicle(env, QStringLiteral("KR2024-000107"), QStringLiteral("KR2024-000107"));
    // Values for the columns whose texts are checked replace the six-character names AddVehicle
    // wrote.
    const QList<std::pair<const char*, const char*>> values{
        {"车辆中文品牌", "东风车辆"}, {"车辆识别号", "LGA1180GD5A003107"}, {"发动机编号", "A003"},
        {"车辆型号名称代号", "EQ1180GD5D"}, {"轴距1", "3800"}, {"发动机型号", "YC6A003-50"},
        {"排量", "8424"}, {"车身颜色", "白色"}, {"轮胎规格", "10.00R20"}};
    // A column name cannot be bound, so each is quoted into the statement; the value and the ID go
    // in as bound parameters.
    for (const auto& [column, value] : values)
        KOPR_EXEC(env, QStringLiteral("UPDATE \"Tavel公告参数B\" SET %1 = ? WHERE \"ID\" = ?")
                           .arg(kopr::db::QuoteIdent(QString::fromUtf8(column))),
                  QString::fromUtf8(value), id);

    auto op = MakeOperator(type);
    op->SetID(QString::number(id));
    op->PreviewInfo();
    QVERIFY(env.messages.texts().isEmpty());
    const QString pdf = env.path(QStringLiteral("certificate.pdf"));
    QString error;
    QVERIFY2(kopr::WritePdf({&op->page()}, pdf, &error), qPrintable(error));

    // pdftotext with -layout reads the text layer back; a null result means the tool could not run
    // or failed, and error then holds its message.
    const QString text = PdfText(pdf, true, &error);
    // Each expected string is searched for in the whole text, then every character is checked
    // against U+2E80–U+2FDF, the CJK Radicals Supplement and Kangxi Radicals blocks.
    QVERIFY2(!text.isNull(), qPrintable(error));
    for (const QString& wanted : expected)
        QVERIFY2(text.contains(wanted), qPrintable(wanted));
    // No character reads back as a radical of the same glyph (车 as U+2ECB).
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString(c)));
}

void TestOperators::notFoundShowsOneMessage_data()
{
    QTest::addColumn<int>("lookUp");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("ID") << 0 << "999" << "ID [999] 没有找到！";
    // Values are bound: no text breaks or widens the statement, it just finds nothing.
    QTest::newRow("ID not a number") << 0 << "1 OR 1=1" << "ID [1 OR 1=1] 没有找到！";
    // An empty ID finds nothing and is reported like any other missing ID.
    QTest::newRow("ID empty") << 0 << "" << "ID [] 没有找到！";
    // The quotes come back unchanged inside the brackets, and the look-up matches no row rather
    // than every row.
    QTest::newRow("barcode with quote") << 1 << "KR' OR '1'='1" << "条码 [KR' OR '1'='1] 没有找到！";
    QTest::newRow("certificate number") << 2 << "NO'1" << "Brevik编号 [NO'1] 没有找到！";
}

// Each operator type is tried against one existing row; messages are cleared per type so each must
// show exactly one.
void TestOperators::notFoundShowsOneMessage()
{
    QFETCH(int, lookUp);
    QFETCH(QString, value);
    QFETCH(QString, message);
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    for (int type = 0; type < 3; ++type) {
        env.messages.clear();
        auto op = MakeOperator(type);
        if (lookUp == 0)
            op->SetID(value);
        else if (lookUp == 1)
            op->SetBarcode(1, value);
        else
            op->SetCertificateNO(value);
        // Error 100 marks a look-up that found nothing; its message carries no title.
        QCOMPARE(op->LastError().number, 100);
        QCOMPARE(env.messages.texts(), QStringList{message});
        QVERIFY(env.messages.requests.first().title.isEmpty());
        // The empty result stays current: preview and print end without a second message.
        op->PreviewInfo();
        op->PrintInfo();
        // Preview and print after a failed look-up end with error 999 and show nothing more; no
        // page reaches the printer.
        QCOMPARE(op->LastError().number, 999);
        QCOMPARE(env.messages.texts().size(), 1);
    }
    QVERIFY(printer.previewed.isEmpty());
    QVERIFY(printer.printedNames.isEmpty());
}

// Covers the barcode kinds: SetBarcode's first argument chooses the kind, 2 giving a QR Code and 3
// drawing nothing, and each preview redraws the image from the current row.
void TestOperators::barcodeKinds()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("QR-0001"));
    AddVehicle(env, QStringLiteral("KR0002"), QStringLiteral("LINE-0002"));

    // Kind 2: the QR Code, in an image 1800 twips high.
    clsReportOperator中 qr;
    qr.SetBarcode(2, QStringLiteral("QR-0001"));
    QCOMPARE(qr.certificateNumber(), QStringLiteral("KR0001"));
    qr.PreviewInfo();
    QVERIFY(env.messages.texts().isEmpty());
    // Kind 2 makes the frame 1800 twips high, 250 pixels at the 200 dpi PageBarcodes renders.
    QCOMPARE(qr.page().control(QStringLiteral("imgBarcode"))->rect.height(), 1800);
    QCOMPARE(PageBarcodes(qr.page()), QStringList{QStringLiteral("QR-0001")});

    // Found by certificate number: the linear barcode, at the designed height again.
    clsReportOperator中 byNumber;
    byNumber.SetCertificateNO(QStringLiteral("KR0002"));
    QCOMPARE(byNumber.barcodeText(), QStringLiteral("LINE-0002"));
    byNumber.PreviewInfo();
    // On a separate operator found by certificate number, the frame is back at its 1125-twip
    // design height.
    QCOMPARE(byNumber.page().control(QStringLiteral("imgBarcode"))->rect.height(), 1125);
    QCOMPARE(PageBarcodes(byNumber.page()), QStringList{QStringLiteral("LINE-0002")});

    // A kind that draws nothing leaves the image empty, not the last certificate's barcode.
    byNumber.SetBarcode(3, QStringLiteral("ignored"));
    // Kind 3 looks nothing up, so this preview still works from the row found by number and only
    // the barcode disappears.
    byNumber.PreviewInfo();
    QVERIFY(byNumber.page().control(QStringLiteral("imgBarcode"))->picture.isEmpty());
    QVERIFY(PageBarcodes(byNumber.page()).isEmpty());
    QVERIFY(env.messages.texts().isEmpty());

    // Kind 3 on a new operator looks nothing up: the fill has no result to read.
    clsReportOperator888 nothing;
    nothing.SetBarcode(3, QStringLiteral("QR-0001"));
    QVERIFY(nothing.currentRecord() == nullptr);
    nothing.PreviewInfo();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("对象变量或 With 块变量没有设置")});
    // Three previews reached the printer; the one that stopped on the missing record did not.
    QCOMPARE(printer.previewed.size(), 3);
}

// Row 1 is previewed first so a row whose number and barcode are NULL could show stale data; NULL
// must read as empty text, ending the caption right after the colon, and the barcode image must
// stay empty.
void TestOperators::nullNumberAndBarcode()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    // Only the kind is set, so Brevik编号 and 条形码 are NULL in this row.
    const qlonglong id = AddRow(env, {{QStringLiteral("合格证类型"), QStringLiteral("整车")}});
    clsReportOperator op;
    op.SetID(QStringLiteral("1"));
    op.PreviewInfo();
    QCOMPARE(PageBarcodes(op.page()), QStringList{QStringLiteral("KR0001")});

    clsReportOperator nulls;
    nulls.SetID(QString::number(id));
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(nulls.certificateNumber(), QString());
    QCOMPARE(nulls.barcodeText(), QString());
    nulls.PreviewInfo();
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(nulls.page().column(ReportPage::Part1).front()->caption, QStringLiteral("Brevik编号："));
    // No barcode text, no barcode: never the previous certificate's.
    QVERIFY(nulls.page().control(QStringLiteral("imgBarcode"))->picture.isEmpty());
}

// PrintInfo sends the page straight to the printer: two prints record two names and no preview.
void TestOperators::printInfoPrintsWithoutDialog()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    const qlonglong id = AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    clsReportOperator888 op;
    op.SetID(QString::number(id));
    op.PrintInfo();
    op.PrintInfo();  // the same row prints again
    QCOMPARE(printer.printedNames, (QStringList{QStringLiteral("drReport99"), QStringLiteral("drReport99")}));
    QVERIFY(printer.previewed.isEmpty());

    // failWith makes the recording printer fail with this text, which the operator then shows as
    // its one message.
    printer.failWith = QStringLiteral("没有安装打印机，无法打印！");
    op.PrintInfo();
    QCOMPARE(env.messages.texts(), QStringList{printer.failWith});
}

// Of five rows the third is deleted and the fifth gets a NULL kind, so PrintMore from the first to
// the last ID prints four pages in ID order: BC-1, BC-2, BC-4, BC-5, skipping the gap without a
// message.
void TestOperators::printMoreRange()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    QList<qlonglong> ids;
    for (int i = 1; i <= 5; ++i)
        ids << AddVehicle(env, QStringLiteral("KR000%1").arg(i), QStringLiteral("BC-%1").arg(i));
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = ?"), ids.at(2));
    // Kinds other than 整车 print too (with an empty text).
    KOPR_EXEC(env, QStringLiteral("UPDATE \"Tavel公告参数B\" SET \"合格证类型\" = NULL WHERE \"ID\" = ?"), ids.at(4));

    // startPdf and finishPdf bracket the batch so its pages also land in one PDF for inspection.
    printer.startPdf(QStringLiteral(KOPR_PDF_FOLDER "/certificate-batch.pdf"));
    clsReportOperator中 op;
    QVERIFY2(op.PrintMore(QString::number(ids.first()), QString::number(ids.last())),
             qPrintable(op.LastError().description));
    printer.finishPdf();
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(printer.printedNames.size(), 4);
    QStringList barcodes;
    for (const QImage& page : printer.printed)
        barcodes << DecodeBarcodes(page);
    QCOMPARE(barcodes, (QStringList{QStringLiteral("BC-1"), QStringLiteral("BC-2"), QStringLiteral("BC-4"),
                                    QStringLiteral("BC-5")}));
    QCOMPARE(op.barcodeKind(), short(1));
    // The batch leaves its result at the end: a preview on the same operator shows nothing.
    op.PreviewInfo();
    QVERIFY(printer.previewed.isEmpty());
    QVERIFY(env.messages.texts().isEmpty());

    // One row: both bounds equal.
    printer.printed.clear();
    printer.printedNames.clear();
    // Both bounds are inclusive: equal bounds print exactly one page.
    QVERIFY(op.PrintMore(QString::number(ids.at(1)), QString::number(ids.at(1))));
    QCOMPARE(printer.printedNames.size(), 1);

    // Nothing in the range: error 100 for the caller to show; nothing printed, nothing shown.
    QVERIFY(!op.PrintMore(QStringLiteral("9"), QStringLiteral("3")));
    QCOMPARE(op.LastError().number, 100);
    // The description joins both bounds in the order given; the printer count stays at 1 from the
    // call before.
    QCOMPARE(op.LastError().description, QStringLiteral("ID [9 - 3] 没有找到！"));
    QCOMPARE(printer.printedNames.size(), 1);
    QVERIFY(env.messages.texts().isEmpty());

    // A printer failure stops the batch and is reported to the caller.
    printer.failWith = QStringLiteral("打印机故障");
    QVERIFY(!op.PrintMore(QString::number(ids.first()), QString::number(ids.last())));
    // The failing printer's text becomes LastError's description rather than a shown message.
    QCOMPARE(op.LastError().description, printer.failWith);
}

void TestOperators::unencodableNumberPrintsWithoutBarcode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("preview");
    for (int type = 0; type < 3; ++type) {
        // Row names are built as QByteArray because QTest::newRow takes a const char*.
        const QByteArray name = type == 0 ? "clsReportOperator" : type == 1 ? "clsReportOperator888" : "clsReportOperator中";
        QTest::newRow((name + " preview").constData()) << type << true;
        QTest::newRow((name + " print").constData()) << type << false;
    }
}

// A number CODE 128 cannot carry: the one message, then the page without its barcode.
void TestOperators::unencodableNumberPrintsWithoutBarcode()
{
    QFETCH(int, type);
    QFETCH(bool, preview);
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    const qlonglong good = AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    // KR中0002 holds a character CODE 128 cannot encode, and it serves as both number and barcode
    // text.
    const qlonglong bad = AddVehicle(env, QStringLiteral("KR中0002"), QStringLiteral("KR中0002"));
    const QString message = QStringLiteral("[KR中0002] 不能生成 CODE 128 条码：含有不能编码的字符！");

    auto op = MakeOperator(type);
    // The page shown before must not lend its barcode to the next one.
    op->SetID(QString::number(good));
    op->PreviewInfo();
    QCOMPARE(PageBarcodes(op->page()), QStringList{QStringLiteral("KR0001")});
    // Cleared so the counts below count only the failing call.
    printer.previewed.clear();

    op->SetID(QString::number(bad));
    // SetID shows nothing; the encoding message comes only when the page is filled.
    QVERIFY(env.messages.texts().isEmpty());
    if (preview)
        op->PreviewInfo();
    else
        op->PrintInfo();
    QCOMPARE(env.messages.texts(), QStringList{message});
    // 1001 is the unencodable-text number, the same one clsBarcodeCreater throws in OperatorError.
    QCOMPARE(op->LastError().number, 1001);
    QCOMPARE(printer.previewed.size(), preview ? 1 : 0);
    QCOMPARE(printer.printedNames.size(), preview ? 0 : 1);
    const ReportPage& page = op->page();
    QVERIFY(page.control(QStringLiteral("imgBarcode"))->picture.isEmpty());
    // The empty image keeps the design height rather than any height set for an earlier barcode.
    QCOMPARE(page.control(QStringLiteral("imgBarcode"))->rect.height(), page.barcodeDesignHeight());
    QVERIFY(PageBarcodes(page).isEmpty());
    // The rest of the certificate is there, the number included.
    const int lines = page.visibleLineCount(ReportPage::Part1) + page.visibleLineCount(ReportPage::Part2Left);
    // Part one plus part two left: clsReportOperator888 has no part one (0 + 42), and the others
    // have 31 from part one alone.
    QVERIFY(lines > 30);
    // Only operators that print part one show the number caption.
    if (page.visibleLineCount(ReportPage::Part1))
        QCOMPARE(page.column(ReportPage::Part1).front()->caption, QStringLiteral("Brevik编号：KR中0002"));
    if (!preview) {
        // For a print, the sheet still carries ink, sampled on every second pixel, so the page
        // went out with its texts despite the missing barcode.
        int dark = 0;
        const QImage sheet = printer.printed.first();
        for (int y = 0; y < sheet.height(); y += 2)
            for (int x = 0; x < sheet.width(); x += 2)
                dark += qGray(sheet.pixel(x, y)) < 128;
        QVERIFY(dark > 1000);
    }

    // Found by its barcode text, the same.
    env.messages.clear();
    auto byBarcode = MakeOperator(type);
    // Kind 1 finds the same row by its barcode text; the message is the same and the image again
    // empty.
    byBarcode->SetBarcode(1, QStringLiteral("KR中0002"));
    byBarcode->PreviewInfo();
    QCOMPARE(env.messages.texts(), QStringList{message});
    QVERIFY(byBarcode->page().control(QStringLiteral("imgBarcode"))->picture.isEmpty());
}

// A batch prints every row: one message for each number the barcode cannot carry, in print
// order, and the other pages keep their barcodes.
void TestOperators::batchGoesOnPastUnencodableNumbers()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    // BC-二 and 四BC carry characters CODE 128 cannot encode; BC-1 and BC-3 are plain.
    const qlonglong first = AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("BC-1"));
    AddVehicle(env, QStringLiteral("KR0002"), QStringLiteral("BC-二"));
    AddVehicle(env, QStringLiteral("KR0003"), QStringLiteral("BC-3"));
    const qlonglong last = AddVehicle(env, QStringLiteral("KR0004"), QStringLiteral("四BC"));

    for (int type = 0; type < 3; ++type) {
        env.messages.clear();
        printer.printed.clear();
        printer.printedNames.clear();
        auto op = MakeOperator(type);
        // PrintMore still succeeds: an unencodable barcode is reported, but it is not a batch
        // failure.
        QVERIFY2(op->PrintMore(QString::number(first), QString::number(last)),
                 qPrintable(op->LastError().description));
        QCOMPARE(env.messages.texts(),
                 (QStringList{QStringLiteral("[BC-二] 不能生成 CODE 128 条码：含有不能编码的字符！"),
                              QStringLiteral("[四BC] 不能生成 CODE 128 条码：含有不能编码的字符！")}));
        QCOMPARE(printer.printedNames.size(), 4);
        QList<QStringList> barcodes;
        for (const QImage& page : printer.printed)
            barcodes << DecodeBarcodes(page);
        // Pages 2 and 4 decode to nothing, never to the previous page's barcode.
        QCOMPARE(barcodes, (QList<QStringList>{{QStringLiteral("BC-1")}, {}, {QStringLiteral("BC-3")}, {}}));
    }

    // A printer failure still stops the batch, after the message of the page it could not print.
    env.messages.clear();
    printer.failWith = QStringLiteral("打印机故障");
    clsReportOperator op;
    // Starting at first + 1 makes BC-二 the first page: its message is shown, then the printer
    // failure stops the batch before BC-3 and is returned, not shown.
    QVERIFY(!op.PrintMore(QString::number(first + 1), QString::number(last)));
    QCOMPARE(op.LastError().description, printer.failWith);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("[BC-二] 不能生成 CODE 128 条码：含有不能编码的字符！")});
}

void TestOperators::printMoreRefusesBadBounds_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("empty first") << "" << "5";
    QTest::newRow("empty second") << "1" << "";
    // Text after the number is refused as a non-integer with error 13 instead of widening the
    // range.
    QTest::newRow("letters") << "1" << "5 OR 1=1";
    // 1.5 is a number but not an integer, so it is refused like the letters.
    QTest::newRow("fraction") << "1.5" << "3";
}

void TestOperators::printMoreRefusesBadBounds()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    for (int type = 0; type < 3; ++type) {
        auto op = MakeOperator(type);
        QVERIFY(!op->PrintMore(from, to));
        // Error 13 and its fixed description come back without a message box, and no record
        // becomes current.
        QCOMPARE(op->LastError().number, 13);
        QCOMPARE(op->LastError().description, QStringLiteral("开始ID和结束ID必须是整数！"));
        QVERIFY(op->currentRecord() == nullptr);
    }
    QVERIFY(printer.printedNames.isEmpty());
    QVERIFY(env.messages.texts().isEmpty());
}

// A 底盘 row, with every column but three NULL, fails its fill with one message naming 单元名称代号 in
// brackets, and nothing is previewed.
void TestOperators::missingColumnIsReported()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    const qlonglong first = AddVehicle(env, QStringLiteral("KR0001"), QStringLiteral("KR0001"));
    const qlonglong chassis = AddRow(env, {{QStringLiteral("Brevik编号"), QStringLiteral("KR0002")},
                                           {QStringLiteral("条形码"), QStringLiteral("KR0002")},
                                           {QStringLiteral("合格证类型"), QStringLiteral("底盘")}});
    AddVehicle(env, QStringLiteral("KR0003"), QStringLiteral("KR0003"));
    clsReportOperator op;
    op.SetID(QString::number(chassis));
    op.PreviewInfo();
    QCOMPARE(env.messages.texts().size(), 1);
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("[单元名称代号]")), qPrintable(env.messages.lastText()));
    QVERIFY(printer.previewed.isEmpty());

    // In a batch the rows before it are printed and the rest are not.
    clsReportOperator888 batch;
    // The range runs from the first row to just past the 底盘 row: the first row prints, the 底盘 row
    // stops the batch with error 3265, and KR0003 after it is never printed.
    QVERIFY(!batch.PrintMore(QString::number(first), QString::number(chassis + 1)));
    QCOMPARE(batch.LastError().number, 3265);
    QCOMPARE(printer.printedNames.size(), 1);
}

// Builds a separate table holding exactly the columns the chassis text tables read, plus ID,
// number, barcode and kind, and checks that an operator given this table fills and prints from it
// alone.
void TestOperators::otherSourceTable()
{
    kopr::test::TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    // A chassis certificate table with every column the chassis texts read.
    const QString table = QStringLiteral("底盘证书测试");
    QStringList columns{QStringLiteral("Brevik编号"), QStringLiteral("条形码"), QStringLiteral("合格证类型")};
    const TextTable* tables[] = {&kPart1Chassis, &kPart1ChassisFull, &kPart2LeftChassis,
                                 &kPart2LeftChassisFull, &kPart2RightChassis, &kPart2RightChassisFull};
    // Names are compared without case, as SQLite compares identifiers, so no column is declared
    // twice.
    for (const TextTable* t : tables)
        for (const TextLine& line : *t)
            for (const TextSegment& s : line)
                if (s.type == TextSegment::Column && !columns.contains(QString::fromUtf8(s.text), Qt::CaseInsensitive))
                    columns << QString::fromUtf8(s.text);
    QStringList definitions{QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const QString& c : columns)
        definitions << kopr::db::QuoteIdent(c) + QStringLiteral(" TEXT COLLATE NOCASE");
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE %1 (%2)").arg(kopr::db::QuoteIdent(table), definitions.join(QLatin1Char(','))));
    // ID 77 is given explicitly so the look-up below has a known ID.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO %1 (\"ID\", \"Brevik编号\", \"条形码\", \"合格证类型\") VALUES (77, 'KR77', 'KR77', '底盘')")
                       .arg(kopr::db::QuoteIdent(table)));

    clsReportOperator中 op(table);
    QCOMPARE(op.sourceTable(), table);
    op.SetID(QStringLiteral("77"));
    op.PreviewInfo();
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.lastText()));
    // The chassis layout: 30 part-one, 35 left and 30 right lines, against 31, 42 and 37 for a
    // vehicle.
    QCOMPARE(op.page().visibleLineCount(ReportPage::Part1), 30);
    QCOMPARE(op.page().visibleLineCount(ReportPage::Part2Left), 35);
    QCOMPARE(op.page().visibleLineCount(ReportPage::Part2Right), 30);
    QCOMPARE(PageBarcodes(op.page()), QStringList{QStringLiteral("KR77")});
    // The range 70 to 80 holds only ID 77 in this table, so exactly one page prints.
    QVERIFY(op.PrintMore(QStringLiteral("70"), QStringLiteral("80")));
    QCOMPARE(printer.printedNames.size(), 1);

    // The same ID is never looked up in the issued-certificate table.
    clsReportOperator中 issued;
    issued.SetID(QStringLiteral("77"));
    QCOMPARE(env.messages.lastText(), QStringLiteral("ID [77] 没有找到！"));
}

QTEST_MAIN(TestOperators)
#include "test_operators.moc"
