// Barcodes through zint: every symbology decodes to its text, a text a symbology cannot encode
// is refused with a message, and the print form draws, hides its controls and prints itself.
#include "Barcode.h"
#include "FormRegistry.h"
#include "PrintingForms.h"
#include "frmMain.h"
#include "CertificateRecord.h"
#include "RecordingPrinter.h"
#include "TestEnvironment.h"
#include "VehiclePrintForm.h"
#include "XPButton.h"
#include "ZbarDecode.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QtTest>

using namespace kopr::printing;

namespace {

// Draws a vector barcode across a white canvas of the given pixel size; the fill matters because a
// new RGB32 image holds uninitialised pixels, and the decoder needs light space around the dark
// bars.
QImage Paint(const VectorPicture& picture, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The same for a picture box's image, drawn with paintFitted into the whole canvas.
QImage Paint(const BoxImage& box, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    box.paintFitted(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

}  // namespace

// Each slot runs as one Qt Test case; a slot with a _data partner runs once per row of that table.
class TestBarcodes : public QObject {
    Q_OBJECT
private slots:
    void symbologiesDecode_data();
    void symbologiesDecode();
    void unencodableTextIsRefused_data();
    void unencodableTextIsRefused();
    void creatorsDrawIntoTheHiddenBox();
    void printFormPrintsItself();
    void printFormRefusesLettersForEan();
    void printFormOpensByName();
};

void TestBarcodes::symbologiesDecode_data()
{
    QTest::addColumn<int>("symbology");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("CODE 128") << int(Symbology::Code128) << "KR20240101-07" << "KR20240101-07";
    QTest::newRow("CODE 39") << int(Symbology::Code39) << "KR-1234" << "KR-1234";
    // This text already ends in its check digit: weighing 690123456789 by 1,3,1,3… gives 128, and
    // 130 - 128 = 2, so the next row decodes to the same thirteen digits.
    QTest::newRow("EAN 13 with check digit") << int(Symbology::Ean13) << "6901234567892" << "6901234567892";
    // Twelve digits get their check digit; fewer are padded in front so EAN 13 stays EAN 13.
    QTest::newRow("EAN 13, 12 digits") << int(Symbology::Ean13) << "690123456789" << "6901234567892";
    // With weights 3,1,3,1,3,1,3 the digits 1234567 sum to 60, a multiple of ten, so the added
    // check digit is 0.
    QTest::newRow("EAN 8") << int(Symbology::Ean8) << "1234567" << "12345670";
    QTest::newRow("QR Code") << int(Symbology::QrCode) << "KR-QR-0001" << "KR-QR-0001";
}

void TestBarcodes::symbologiesDecode()
{
    QFETCH(int, symbology);
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    VectorPicture picture;
    QString error;
    QVERIFY2(EncodeBarcode(Symbology(symbology), text, &picture, &error), qPrintable(error));
    QVERIFY(!picture.isEmpty());
    // A QR Code gets a square canvas; a linear code gets a wide, low strip that matches its shape.
    const bool square = Symbology(symbology) == Symbology::QrCode;
    const QImage image = Paint(picture, square ? QSize(300, 300) : QSize(900, 200));
    // Exactly one symbol must be found, and its text is compared with the decoded column rather
    // than the input, so an added check digit shows up here.
    QCOMPARE(DecodeBarcodes(image), QStringList{decoded});
}

void TestBarcodes::unencodableTextIsRefused_data()
{
    QTest::addColumn<int>("symbology");
    QTest::addColumn<QString>("text");
    QTest::newRow("EAN 13 letters") << int(Symbology::Ean13) << "69012A4567892";
    QTest::newRow("EAN 13 too long") << int(Symbology::Ean13) << "69012345678921";
    // Only the last digit differs from the valid 6901234567892 above, so a wrong check digit must
    // be refused, not silently replaced.
    QTest::newRow("EAN 13 wrong check digit") << int(Symbology::Ean13) << "6901234567891";
    QTest::newRow("EAN 8 letters") << int(Symbology::Ean8) << "ABC";
    QTest::newRow("CODE 39 Chinese") << int(Symbology::Code39) << "打印 ";
    QTest::newRow("CODE 128 Chinese") << int(Symbology::Code128) << "证书1";
    // An empty text is refused as well; its message then begins with an empty pair of brackets.
    QTest::newRow("empty text") << int(Symbology::Code128) << "";
}

void TestBarcodes::unencodableTextIsRefused()
{
    QFETCH(int, symbology);
    QFETCH(QString, text);
    VectorPicture picture;
    QString error;
    // A refusal leaves the picture empty, never partly drawn, and hands the reason back through
    // error.
    QVERIFY(!EncodeBarcode(Symbology(symbology), text, &picture, &error));
    QVERIFY(picture.isEmpty());
    // Only the start of the message is fixed: the text in brackets, then the symbology's display
    // name; the reason after the name differs from case to case.
    QVERIFY2(error.startsWith(QLatin1Char('[') + text + QStringLiteral("] 不能生成 ")
                              + SymbologyName(Symbology(symbology)) + QStringLiteral(" 条码")),
             qPrintable(error));
}

// Works through FormBarcode's single shared instance: both creators draw into its picBarcode box
// while the form stays hidden, and each call replaces whatever the previous call drew.
void TestBarcodes::creatorsDrawIntoTheHiddenBox()
{
    PictureBox* box = FormBarcode::Instance()->picBarcode();
    QCOMPARE(box->objectName(), QStringLiteral("picBarcode"));
    QCOMPARE(FormBarcode::Instance()->windowTitle(), QStringLiteral("条码"));
    QVERIFY(!FormBarcode::Instance()->isVisible());

    cls2DBarcodeCreater().CreateBCImage(QStringLiteral("QR-1"));
    // The QR Code makes the box 1800 twips square, which is 1.25 inches; a 300 x 300 canvas draws
    // it at 240 pixels per inch.
    QCOMPARE(box->sizeTwips(), QSize(1800, 1800));
    QCOMPARE(DecodeBarcodes(Paint(box->Image(), QSize(300, 300))), QStringList{QStringLiteral("QR-1")});

    // The linear creator takes the box back to its designed size.
    clsBarcodeCreater().CreateBCImage(QStringLiteral("LINE-2"));
    // 8700 x 1410 twips drawn at 1160 x 188 pixels keeps the box's proportions: both sides come to
    // 192 pixels per inch.
    QCOMPARE(box->sizeTwips(), QSize(8700, 1410));
    QCOMPARE(DecodeBarcodes(Paint(box->Image(), QSize(1160, 188))), QStringList{QStringLiteral("LINE-2")});

    // An empty text leaves the box empty, never the previous barcode.
    clsBarcodeCreater().CreateBCImage(QString());
    QVERIFY(box->Image().isEmpty());

    // A barcode is drawn first so the check below shows that a refused text also clears it.
    clsBarcodeCreater().CreateBCImage(QStringLiteral("LINE-3"));
    try {
        clsBarcodeCreater().CreateBCImage(QStringLiteral("中文"));
        QFAIL("no error for an unencodable text");
    } catch (const OperatorError& e) {
        // The creator reports an unencodable text by throwing OperatorError number 1001, the same
        // number the report operators give for this case.
        QCOMPARE(e.number, 1001);
    }
    QVERIFY(box->Image().isEmpty());
}

// Drives the barcode print form from end to end: its designed controls and labels, one print
// through XPButton6_Click to the recording printer, then the unload that drops the single
// instance.
void TestBarcodes::printFormPrintsItself()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    整车打印VOXA* form = 整车打印VOXA::Instance();
    QCOMPARE(form->objectName(), QStringLiteral("整车打印VOXA"));
    QCOMPARE(form->windowTitle(), QStringLiteral("整车打印"));
    auto* text1 = form->findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* combo1 = form->findChild<QComboBox*>(QStringLiteral("Combo1"));
    auto* button = form->findChild<XPButton*>(QStringLiteral("XPButton6"));
    // findChild returns null when no child carries that object name, so a renamed control fails
    // here instead of crashing below.
    QVERIFY(text1 && combo1 && button);
    QCOMPARE(text1->text(), QStringLiteral("打印 "));
    QCOMPARE(combo1->currentText(), QStringLiteral("CODE 128"));
    QCOMPARE(combo1->count(), 4);
    QCOMPARE(button->Caption(), QStringLiteral("打印"));
    // 290 labels, 124 of them value labels that show their own name.
    QCOMPARE(form->findChildren<QLabel*>().size(), 290);
    QCOMPARE(form->label(QStringLiteral("Label57"))->text(), QStringLiteral("Label57"));
    // label() returns null for a name that has no label; Label58 is not one of the form's labels.
    QVERIFY(form->label(QStringLiteral("Label58")) == nullptr);
    QCOMPARE(form->label(QStringLiteral("Label18"))->text(), QString());

    // Label19 supplies the barcode's text: Picture1 decodes to KR123456, not to Text1's content,
    // which CODE 128 could not encode.
    form->label(QStringLiteral("Label19"))->setText(QStringLiteral("KR123456"));
    form->label(QStringLiteral("Label20"))->setText(QStringLiteral("某某专用汽车有限公司"));
    form->XPButton6_Click();
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(printer.printedNames, QStringList{QStringLiteral("整车打印")});
    // After a completed print the combo box and the button are left hidden on the form.
    QVERIFY(!combo1->isVisibleTo(form));
    QVERIFY(!button->isVisibleTo(form));
    QCOMPARE(DecodeBarcodes(Paint(form->Picture1()->Image(), QSize(300, 420))),
             QStringList{QStringLiteral("KR123456")});
    // The printed sheet is white, 13000 x 16695 twips, and carries the labels.
    QCOMPARE(form->page().pageSizeTwips(), QSize(13000, 16695));
    // Counts dark pixels on every second row and column, a quarter of the sheet, to show the
    // printed page holds more than white paper.
    const QImage sheet = printer.printed.first();
    int dark = 0;
    for (int y = 0; y < sheet.height(); y += 2)
        for (int x = 0; x < sheet.width(); x += 2)
            dark += qGray(sheet.pixel(x, y)) < 128;
    QVERIFY(dark > 1000);
    // Unload drops the single instance, so the next test's Instance() builds the form again with
    // its designed texts.
    整车打印VOXA::Unload();
    QVERIFY(整车打印VOXA::Existing() == nullptr);
}

void TestBarcodes::printFormRefusesLettersForEan()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    整车打印VOXA* form = 整车打印VOXA::Instance();
    // Index 2 of Combo1's four entries; the refusal arrives as exactly one message and nothing
    // reaches the printer.
    form->Combo1()->setCurrentIndex(2);  // EAN 13
    form->XPButton6_Click();  // Text1 holds "打印 "
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("[打印 ] 不能生成 EAN 13 条码：只能是12或13位数字！")});
    QVERIFY(printer.printedNames.isEmpty());
    // A refused print leaves the controls visible, unlike the completed print above.
    QVERIFY(form->Combo1()->isVisibleTo(form));

    form->Combo1()->setCurrentIndex(3);  // EAN 8
    form->Text1()->setText(QStringLiteral("1234567"));
    form->XPButton6_Click();
    QCOMPARE(printer.printedNames.size(), 1);
    // EAN 8 adds the check digit 0 to 1234567, as worked out in the symbology table.
    QCOMPARE(DecodeBarcodes(Paint(form->Picture1()->Image(), QSize(300, 420))),
             QStringList{QStringLiteral("12345670")});
    整车打印VOXA::Unload();
}

void TestBarcodes::printFormOpensByName()
{
    kopr::test::TestEnvironment env;
    RegisterPrintingForms();
    // RegisterPrintingForms runs first so ShowForm can find the form by this name; the widget it
    // returns is the form's single instance.
    QWidget* shown = kopr::ShowForm(QStringLiteral("整车打印VOXA"));
    QVERIFY(shown);
    QCOMPARE(shown, static_cast<QWidget*>(整车打印VOXA::Existing()));
    // The shown form is hosted as a sub-window of the main window's MDI area.
    QVERIFY(frmMain::Instance()->MdiArea()->subWindowList().size() >= 1);
    kopr::UnloadForm(QStringLiteral("整车打印VOXA"));
    QVERIFY(整车打印VOXA::Existing() == nullptr);
    frmMain::Unload();
}

QTEST_MAIN(TestBarcodes)
#include "test_barcodes.moc"
