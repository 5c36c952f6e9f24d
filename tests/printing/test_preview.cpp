// The preview window of a page: printing without a dialog (and its message when that fails), the
// print dialog answered through the print service, PDF export through the file service, and zoom.
#include "PdfText.h"
#include "RecordingPrinter.h"
#include "ReportPage.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace kopr::printing;

namespace {

const QString kNoPrinter = QStringLiteral("没有安装打印机，无法打印！");

// Part one with a certificate number, a value with digits and Chinese text.
ReportPage& FilledPage()
{
    ReportPage& page = drReport::Instance();
    page.setPart1Info(QStringLiteral("Brevik编号：KR2024-000107\r\n发动机编号：A003\r\n车辆中文品牌：东风车辆\r\n"));
    return page;
}

struct Window {
    explicit Window(const ReportPage& page) : widget(kopr::OpenPreviewWindow(page)) {}
    ~Window() { delete widget.data(); }
    void click(const char* name)
    {
        auto* button = widget->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        button->click();
    }
    QWidget* canvas() const { return widget->findChild<QWidget*>(QStringLiteral("PageCanvas")); }
    QString zoomText() const { return widget->findChild<QLabel*>(QStringLiteral("lblZoom"))->text(); }
    QPointer<QWidget> widget;
};

void VerifyPdfShowsPage(const QString& path)
{
    QString error;
    const QString text = PdfText(path, true, &error);
    QVERIFY2(!text.isNull(), qPrintable(error));
    for (const char* wanted : {"Brevik编号：KR2024-000107", "发动机编号：A003", "车辆中文品牌：东风车辆",
                               "第一部分（车辆总体信息）"})
        QVERIFY2(text.contains(QString::fromUtf8(wanted)), wanted);
}

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void printWithoutDialog();
    void printDialog();
    void exportPdf();
    void exportCancelledWritesNothing();
    void exportFailureIsShown_data();
    void exportFailureIsShown();
    void zoom_data();
    void zoom();
    void fitWidth();
    void realServiceWithoutPrinter();
};

void TestPreview::printWithoutDialog()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    Window window(FilledPage());
    window.click("cmdPrint");
    QCOMPARE(printer.printedNames, QStringList{QStringLiteral("drReport")});
    QCOMPARE(printer.dialogs, 0);
    QVERIFY(env.messages.texts().isEmpty());

    // No printer installed: the message, and the export still writes the page.
    printer.failWith = kNoPrinter;
    window.click("cmdPrint");
    QCOMPARE(env.messages.texts(), QStringList{kNoPrinter});
    const QString pdf = env.path(QStringLiteral("without-printer.pdf"));
    env.files.answers << pdf;
    window.click("cmdExportPdf");
    VerifyPdfShowsPage(pdf);
    QCOMPARE(env.messages.texts().size(), 1);
}

void TestPreview::printDialog()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    Window window(FilledPage());
    // Cancelled: nothing printed, nothing said.
    window.click("cmdPrintDialog");
    QCOMPARE(printer.dialogs, 1);
    QVERIFY(printer.printedNames.isEmpty());
    QVERIFY(env.messages.texts().isEmpty());

    // The dialog answered with a PDF file as the printer: the page is printed into it.
    printer.dialogPdf = env.path(QStringLiteral("dialog.pdf"));
    window.click("cmdPrintDialog");
    QCOMPARE(printer.dialogs, 2);
    VerifyPdfShowsPage(printer.dialogPdf);
    // The dialog never goes through the dialog-less path.
    QVERIFY(printer.printedNames.isEmpty());
    QVERIFY(env.messages.texts().isEmpty());
}

void TestPreview::exportPdf()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    Window window(FilledPage());
    const QString pdf = env.path(QStringLiteral("导出.pdf"));
    env.files.answers << pdf;
    window.click("cmdExportPdf");
    QCOMPARE(env.files.requests.size(), 1);
    QVERIFY(env.files.requests.first().save);
    QVERIFY(env.files.requests.first().filter.contains(QStringLiteral("*.pdf")));
    // The chooser opens in the user's documents folder, the page's name filled in.
    const QFileInfo proposed(env.files.requests.first().directory);
    QCOMPARE(proposed.absolutePath(),
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    QVERIFY2(proposed.fileName().endsWith(QStringLiteral(".pdf")) && proposed.fileName().size() > 4,
             qPrintable(proposed.fileName()));
    VerifyPdfShowsPage(pdf);
    QVERIFY(env.messages.texts().isEmpty());
    QVERIFY(printer.printedNames.isEmpty());
}

void TestPreview::exportCancelledWritesNothing()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    Window window(FilledPage());
    const QStringList before = QDir(env.folder()).entryList(QDir::Files);
    window.click("cmdExportPdf");  // no answer: the chooser is cancelled
    QCOMPARE(env.files.requests.size(), 1);
    QCOMPARE(QDir(env.folder()).entryList(QDir::Files), before);
    QVERIFY(env.messages.texts().isEmpty());
}

void TestPreview::exportFailureIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");  // the name as the message shows it
    QTest::newRow("plain name") << QStringLiteral("page.pdf") << QStringLiteral("page.pdf");
    // The override escaped: the message names the file's own extension, not "fdp.gpj".
    QTest::newRow("right-to-left override")
        << QStringLiteral("发票\u202Ejpg.pdf") << QStringLiteral("发票\\u202ejpg.pdf");
}

void TestPreview::exportFailureIsShown()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    Window window(FilledPage());
    const QString pdf = env.path(QStringLiteral("no such folder/") + name);
    env.files.answers << pdf;
    window.click("cmdExportPdf");
    QCOMPARE(env.messages.texts(),
             QStringList{QStringLiteral("不能写入文件 [%1]！").arg(env.path(QStringLiteral("no such folder/") + shown))});
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestPreview::zoom_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("factor");
    QTest::newRow("opens at 100 %") << QStringList() << "100%" << 1.0;
    QTest::newRow("in") << QStringList{"cmdZoomIn"} << "125%" << 1.25;
    QTest::newRow("in twice") << QStringList{"cmdZoomIn", "cmdZoomIn"} << "150%" << 1.5;
    QTest::newRow("out") << QStringList{"cmdZoomOut"} << "75%" << 0.75;
    QTest::newRow("in, out") << QStringList{"cmdZoomIn", "cmdZoomOut"} << "100%" << 1.0;
    // Zooming out stops at the smallest step.
    QTest::newRow("out six times") << QStringList(6, QStringLiteral("cmdZoomOut")) << "25%" << 0.25;
    QTest::newRow("in ten times") << QStringList(10, QStringLiteral("cmdZoomIn")) << "400%" << 4.0;
    QTest::newRow("in then 100 %") << QStringList{"cmdZoomIn", "cmdZoomIn", "cmdZoom100"} << "100%" << 1.0;
}

void TestPreview::zoom()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, shown);
    QFETCH(double, factor);
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    const ReportPage& page = FilledPage();
    Window window(page);
    for (const QString& name : clicks)
        window.click(qPrintable(name));
    QCOMPARE(window.zoomText(), shown);
    // At 100 % the page has the screen's 15 twips to the pixel.
    const QSize twips = page.pageSizeTwips();
    QVERIFY(qAbs(window.canvas()->width() - twips.width() * factor / 15) <= 2);
    QVERIFY(qAbs(window.canvas()->height() - twips.height() * factor / 15) <= 2);
}

void TestPreview::fitWidth()
{
    kopr::test::TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    Window window(FilledPage());
    for (const QSize size : {QSize(500, 600), QSize(1400, 800)}) {
        window.widget->resize(size);
        window.click("cmdFitWidth");
        auto* scroll = window.widget->findChild<QScrollArea*>();
        QApplication::processEvents();
        // The page takes the viewport's width without a horizontal scroll bar.
        const int viewport = scroll->viewport()->width();
        QVERIFY2(window.canvas()->width() <= viewport && window.canvas()->width() > viewport - 30,
                 qPrintable(QStringLiteral("%1 in %2").arg(window.canvas()->width()).arg(viewport)));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }
}

void TestPreview::realServiceWithoutPrinter()
{
    // The program's own service on a machine without printers refuses with its message.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a printer is installed here");
    kopr::test::TestEnvironment env(false);
    kopr::SetPrintService(nullptr);
    QString error;
    QVERIFY(!kopr::Printing().printPage(FilledPage(), &error));
    QCOMPARE(error, kNoPrinter);
    Window window(FilledPage());
    window.click("cmdPrint");
    QCOMPARE(env.messages.texts(), QStringList{kNoPrinter});
}

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
