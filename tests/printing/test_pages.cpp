// The certificate pages: which line labels form each column, how a text block is laid into a
// column, and that the painted page shows exactly the laid lines.
#include "ReportPage.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtTest>

using namespace kopr::printing;

namespace {

// Maps a page name to its process-wide page instance. Any name other than "drReport" or
// "drReport99" yields drReport8899, so a misspelt name silently tests that page.
ReportPage& PageByName(const QString& name)
{
    if (name == QStringLiteral("drReport"))
        return drReport::Instance();
    if (name == QStringLiteral("drReport99"))
        return drReport99::Instance();
    return drReport8899::Instance();
}

// Builds a block of numbered lines, each ending in CRLF so that every line counts, e.g. Block(3)
// gives "行1\r\n行2\r\n行3\r\n". With zero lines it returns an empty string.
QString Block(int lines, const QString& text = QStringLiteral("行"))
{
    QString block;
    for (int i = 1; i <= lines; ++i)
        block += text + QString::number(i) + QStringLiteral("\r\n");
    return block;
}

// True when some pixel of the rectangle (twips) is dark.
bool Inked(const QImage& image, double dpi, const QRect& twips)
{
    // Twips are 1/1440 inch, so k turns twips into pixels; at 96 dpi k is 1/15 and 5000 twips
    // become about 333 px.
    const double k = dpi / 1440.0;
    // QRect::bottom() and right() are top+height-1 and left+width-1, so the loops below visit
    // exactly width × height pixels. A width or height that rounds to zero gives no pixels and the
    // result is false.
    const QRect px(qRound(twips.left() * k), qRound(twips.top() * k), qRound(twips.width() * k),
                   qRound(twips.height() * k));
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

}  // namespace

// QtTest runs each private slot as a test; a slot with the same name plus _data supplies its rows,
// and init() runs before every test function.
class TestPages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void columns_data();
    void columns();
    void layLinesPlacesEachLine_data();
    void layLinesPlacesEachLine();
    void textWithoutFinalLineEndLosesItsLastLine();
    void laterFillHidesEarlierLines();
    void partTwoOnPartOnePageShowsNothing();
    void paintedPageShowsTheLaidLines();
    void fixedControls();
    void labelsFitTheirBoxes_data();
    void labelsFitTheirBoxes();
    void overlongLineShowsWholeLinesOnly();
    void previewWindowIsOnePerPage();
};

// The pages are shared singletons, so whatever info text one test sets would otherwise still be
// laid when the next test starts. Every test therefore starts with all three info texts empty.
void TestPages::init()
{
    for (const char* name : {"drReport", "drReport99", "drReport8899"}) {
        ReportPage& page = PageByName(QString::fromLatin1(name));
        page.setPart1Info(QString());
        page.setPart2LeftInfo(QString());
        page.setPart2RightInfo(QString());
    }
}

void TestPages::columns_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // drReport's part one spans Label1 to Label176 but holds 175 labels, because Label89 does not
    // exist (checked in columns()).
    QTest::newRow("drReport part one") << "drReport" << 0 << 175 << "Label1" << "Label176";
    // drReport has no part-two columns, so any part-two text it is given shows nothing.
    QTest::newRow("drReport left") << "drReport" << 1 << 0 << "" << "";
    QTest::newRow("drReport right") << "drReport" << 2 << 0 << "" << "";
    for (const char* name : {"drReport99", "drReport8899"}) {
        // The left column has 42 labels so that the 42nd line of the vehicle text prints; the
        // right column therefore starts one label later.
        QTest::addRow("%s part one", name) << name << 0 << 36 << "Label1" << "Label36";
        // Label37 to Label78 is 78 − 37 + 1 = 42 labels.
        QTest::addRow("%s left", name) << name << 1 << 42 << "Label37" << "Label78";
        // Label79 to Label121 spans 43 numbers, but Label88 and Label89 are absent, leaving 41.
        QTest::addRow("%s right", name) << name << 2 << 41 << "Label79" << "Label121";
    }
}

void TestPages::columns()
{
    QFETCH(QString, page);
    QFETCH(int, column);
    QFETCH(int, size);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const ReportPage& p = PageByName(page);
    const auto& labels = p.column(ReportPage::Column(column));
    QCOMPARE(int(labels.size()), size);
    // An empty column has no front() or back() to compare, so the test stops here.
    if (size == 0)
        return;
    QCOMPARE(labels.front()->name, first);
    QCOMPARE(labels.back()->name, last);
    // Label89 is absent on every page. The other two pages also lack Label88.
    QVERIFY(p.control(QStringLiteral("Label89")) == nullptr);
    if (page != QStringLiteral("drReport")) {
        QVERIFY(p.control(QStringLiteral("Label88")) == nullptr);
        // Labels left over after the three columns never show.
        QVERIFY(!p.control(QStringLiteral("Label122"))->visible);
        // The upper-case name still finds the control, because lookup ignores case. Both controls
        // must exist, since they are dereferenced.
        QVERIFY(!p.control(QStringLiteral("LABEL176"))->visible);
    }
}

void TestPages::layLinesPlacesEachLine_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("fontTenths");
    // Each row gives how many lines are set, how many show, the first label's top-left in twips,
    // the row pitch and the font size in tenths of a point. When there are more lines than labels,
    // only as many as the column holds show: 40 → 36 and 50 → 42.
    QTest::newRow("drReport part one") << "drReport" << 0 << 31 << 31 << QPoint(2360, 1500) << 350 << 120;
    QTest::newRow("drReport99 part one") << "drReport99" << 0 << 40 << 36 << QPoint(5000, 2900) << 300 << 100;
    QTest::newRow("drReport99 left") << "drReport99" << 1 << 42 << 42 << QPoint(500, 2200) << 300 << 100;
    QTest::newRow("drReport99 right") << "drReport99" << 2 << 37 << 37 << QPoint(5000, 2200) << 300 << 100;
    QTest::newRow("drReport8899 part one") << "drReport8899" << 0 << 31 << 31 << QPoint(6000, 1500) << 190 << 70;
    QTest::newRow("drReport8899 left, 50 lines") << "drReport8899" << 1 << 50 << 42 << QPoint(800, 8000) << 190 << 70;
    QTest::newRow("drReport8899 right") << "drReport8899" << 2 << 41 << 41 << QPoint(6000, 8000) << 190 << 70;
}

void TestPages::layLinesPlacesEachLine()
{
    QFETCH(QString, page);
    QFETCH(int, column);
    QFETCH(int, lines);
    QFETCH(int, shown);
    QFETCH(QPoint, origin);
    QFETCH(int, step);
    QFETCH(int, fontTenths);
    ReportPage& p = PageByName(page);
    const QString block = Block(lines);
    // Column 0, 1 and 2 go to the part-one, part-two-left and part-two-right setters, in the same
    // order as ReportPage::Column.
    if (column == 0)
        p.setPart1Info(block);
    else if (column == 1)
        p.setPart2LeftInfo(block);
    else
        p.setPart2RightInfo(block);
    const auto& labels = p.column(ReportPage::Column(column));
    QCOMPARE(p.visibleLineCount(ReportPage::Column(column)), shown);
    for (int i = 0; i < int(labels.size()); ++i) {
        const PageControl& label = *labels[size_t(i)];
        // Labels beyond the shown count must be hidden, not left with old captions.
        if (i >= shown) {
            QVERIFY(!label.visible);
            continue;
        }
        QVERIFY(label.visible);
        QCOMPARE(label.caption, QStringLiteral("行") + QString::number(i + 1));
        QCOMPARE(label.rect.topLeft(), origin + QPoint(0, step * i));
        QCOMPARE(label.rect.height(), step);
        QCOMPARE(label.rect.width(), page == QStringLiteral("drReport") ? 9500 : 5500);
        // The size is compared in rounded tenths rather than as a double, e.g. 7.0 pt becomes 70.
        QCOMPARE(qRound(label.fontSize * 10), fontTenths);
        // No laid line may reach past the page's section height.
        QVERIFY(label.rect.bottom() < p.sectionHeight());
    }
}

// Only CRLF-terminated lines are laid. "A\r\nB" shows just "A", and text with no line end shows
// nothing.
void TestPages::textWithoutFinalLineEndLosesItsLastLine()
{
    ReportPage& page = drReport99::Instance();
    page.setPart1Info(QStringLiteral("A\r\nB"));
    QCOMPARE(page.visibleLineCount(ReportPage::Part1), 1);
    QCOMPARE(page.control(QStringLiteral("Label1"))->caption, QStringLiteral("A"));
    page.setPart1Info(QStringLiteral("no line end"));
    QCOMPARE(page.visibleLineCount(ReportPage::Part1), 0);
}

void TestPages::laterFillHidesEarlierLines()
{
    ReportPage& page = drReport99::Instance();
    page.setPart1Info(QStringLiteral("A\r\nB\r\n"));
    // The second line sits one 300-twip step below the first line's 2900.
    QCOMPARE(page.control(QStringLiteral("Label2"))->rect.top(), 3200);
    page.setPart1Info(Block(30));
    // Setting shorter text after 30 lines must hide the labels the longer text used; only one
    // stays visible.
    page.setPart1Info(QStringLiteral("A\r\n"));
    QCOMPARE(page.visibleLineCount(ReportPage::Part1), 1);
    QVERIFY(!page.control(QStringLiteral("Label2"))->visible);
}

// drReport has no part-two labels, so only its three part-one labels show, however much part-two
// text is given.
void TestPages::partTwoOnPartOnePageShowsNothing()
{
    ReportPage& page = drReport::Instance();
    page.setPart1Info(Block(3));
    page.setPart2LeftInfo(Block(20));
    page.setPart2RightInfo(Block(20));
    int visibleLabels = 0;
    for (const PageControl& c : page.controls())
        if (c.visible && c.name.startsWith(QStringLiteral("Label")))
            ++visibleLabels;
    QCOMPARE(visibleLabels, 3);
}

// Rows 0 to 4 must carry ink and rows 5 to 7 must not. At 96 dpi the band at x 5000 twips starts
// near 333 px.
void TestPages::paintedPageShowsTheLaidLines()
{
    kopr::test::TestEnvironment env(false);
    ReportPage& page = drReport99::Instance();
    page.setPart1Info(Block(5, QStringLiteral("全全全全")));
    const double dpi = 96;
    const QImage image = kopr::RenderPage(page, dpi);
    for (int i = 0; i < 8; ++i) {
        // Each band covers twips 40 to 260 of its 300-twip row, so ink from a neighbouring row
        // does not count.
        const QRect band(5000, 2900 + 300 * i + 40, 1000, 220);
        QCOMPARE(Inked(image, dpi, band), i < 5);
    }
    const QString pdf = env.path(QStringLiteral("page.pdf"));
    QString error;
    QVERIFY2(kopr::WritePdf({&page}, pdf, &error), qPrintable(error));
    // A file over 1000 bytes shows the PDF received content rather than being merely created.
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

void TestPages::fixedControls()
{
    // Fixed captions are moved by the initialisation; names are found whatever their case.
    QCOMPARE(drReport::Instance().control(QStringLiteral("lblpart1"))->rect.topLeft(), QPoint(2360, 1120));
    QCOMPARE(drReport99::Instance().control(QStringLiteral("lblPart2"))->rect.top(), 1200);
    QCOMPARE(drReport99::Instance().control(QStringLiteral("lblPart2Info"))->rect.top(), 1500);
    QCOMPARE(drReport8899::Instance().control(QStringLiteral("lblPart1"))->rect.topLeft(), QPoint(6000, 1100));
    QCOMPARE(drReport8899::Instance().control(QStringLiteral("lblPart2"))->rect.top(), 7400);
    QCOMPARE(drReport8899::Instance().control(QStringLiteral("lblPart2Info"))->rect.top(), 7700);
    QCOMPARE(drReport8899::Instance().sectionHeight(), 15980);
    QCOMPARE(drReport99::Instance().control(QStringLiteral("imgBarcode"))->rect, QRect(3572, 12416, 4425, 1125));
    QCOMPARE(drReport::Instance().previewCaption(), QStringLiteral("一致性证书"));
    // The preview's client area is 15240 × 10290 twips; at 15 twips per pixel the window in
    // previewWindowIsOnePerPage is 1016 × 686 px.
    QCOMPARE(drReport8899::Instance().previewClientTwips(), QSize(15240, 10290));
}

// Adds one row per visible fixed label, plus one row "column N" per non-empty column. The first
// line label stands for the whole column.
void TestPages::labelsFitTheirBoxes_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("label");
    for (const char* name : {"drReport", "drReport99", "drReport8899"}) {
        const ReportPage& page = PageByName(QString::fromLatin1(name));
        for (const PageControl& c : page.controls()) {
            if (c.kind != PageControl::Label || !c.visible)
                continue;
            // Line labels: one row per column, the first label standing for all.
            bool lineLabel = false;
            // The name "Label37" leaves "37", which parses as a number. "lblPart2Info" leaves
            // "rt2Info", which does not, so the label gets its own row.
            c.name.mid(5).toInt(&lineLabel);
            if (lineLabel && c.name.startsWith(QStringLiteral("Label")))
                continue;
            QTest::addRow("%s %s", name, qPrintable(c.name)) << name << c.name;
        }
        for (int column = 0; column < 3; ++column)
            if (!page.column(ReportPage::Column(column)).empty())
                QTest::addRow("%s line labels %d", name, column) << name << QStringLiteral("column %1").arg(column);
    }
}

void TestPages::labelsFitTheirBoxes()
{
    // Every fixed caption shows whole, and a line label holds one line of its font: no line and
    // no descent is cut by the box. Line labels cut an overlong certificate line at their width
    // by design (see overlongLineShowsWholeLinesOnly).
    QFETCH(QString, page);
    QFETCH(QString, label);
    ReportPage& p = PageByName(page);
    PageControl control;
    if (label.startsWith(QStringLiteral("column "))) {
        // "column 2" becomes 2, which is Part2Right.
        const auto column = ReportPage::Column(label.mid(7).toInt());
        // Descending letters and full-width brackets test that the box leaves room for descent.
        // The CRLF makes the line count as laid.
        const QString line = QStringLiteral("Brevik编号：KR2024-000107 gjpqy（）\r\n");
        if (column == ReportPage::Part1)
            p.setPart1Info(line);
        else if (column == ReportPage::Part2Left)
            p.setPart2LeftInfo(line);
        else
            p.setPart2RightInfo(line);
        control = *p.column(column).front();
    } else {
        control = *p.control(label);
    }
    const QFont font = ReportPage::labelFont(control);
    const QFontMetricsF metrics(font);
    const QRectF box(control.rect);
    // With word wrap in the box width, this is the height the caption needs. Wider text than the
    // box would either wrap into more height or report more width.
    const QRectF needed = metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, control.caption);
    const QString detail = QStringLiteral("%1 needs %2 x %3 twips, box %4 x %5")
                               .arg(control.caption).arg(needed.width()).arg(needed.height())
                               .arg(box.width()).arg(box.height());
    QVERIFY2(needed.height() <= box.height() && needed.width() <= box.width(), qPrintable(detail));
    // And the page draws all of it.
    QTextLayout layout(control.caption, font);
    const std::vector<QTextLine> lines = ReportPage::LayOutWholeLines(layout, box);
    QVERIFY(!lines.empty());
    // The last laid line must end at the caption's end; otherwise part of the caption would not be
    // drawn.
    QCOMPARE(lines.back().textStart() + lines.back().textLength(), int(control.caption.size()));
}

void TestPages::overlongLineShowsWholeLinesOnly()
{
    // A certificate line longer than its label is cut after the last character that fits; the
    // rest is not drawn at all, so no part of a second line shows under the first.
    kopr::test::TestEnvironment env(false);
    ReportPage& page = drReport99::Instance();
    const QString line = QStringLiteral("4.1   支承转盘的导程（对于可调整的支承转盘，其最大和最小量）:尾巴尾巴尾巴");
    page.setPart2LeftInfo(line + QStringLiteral("\r\n"));
    const PageControl& label = *page.column(ReportPage::Part2Left).front();
    QTextLayout layout(line, ReportPage::labelFont(label));
    const std::vector<QTextLine> lines = ReportPage::LayOutWholeLines(layout, QRectF(label.rect));
    QCOMPARE(int(lines.size()), 1);
    const int shown = lines.front().textLength();
    // Only part of the line fits, yet more than ten characters show, so the cut happens at the
    // label's width and not at once.
    QVERIFY(shown > 10 && shown < line.size());
    QVERIFY(lines.front().naturalTextWidth() <= label.rect.width());

    // Nothing is painted below the line's own height.
    const double dpi = 144;
    const QImage image = kopr::RenderPage(page, dpi);
    const QFontMetricsF metrics(ReportPage::labelFont(label));
    // The band runs from one font height below the label's top to 250 twips below its box. A
    // second wrapped line would ink this area.
    const QRect below(label.rect.left(), label.rect.top() + qCeil(metrics.height()), label.rect.width(),
                      label.rect.height() - qCeil(metrics.height()) + 250);
    QVERIFY(!Inked(image, dpi, below));
    // The first line's own band must carry ink, so a blank area above cannot come from nothing
    // being drawn.
    QVERIFY(Inked(image, dpi, QRect(label.rect.topLeft(), QSize(label.rect.width(), qCeil(metrics.height())))));
}

void TestPages::previewWindowIsOnePerPage()
{
    // The program's own print service: a modeless window per page that paints the live page.
    kopr::test::TestEnvironment env(false);
    // A null service selects the program's own print service.
    kopr::SetPrintService(nullptr);
    ReportPage& page = drReport8899::Instance();
    page.setPart1Info(Block(3));
    kopr::Printing().showPreview(page);
    // A second request for the same page must reuse the visible window, not open another.
    kopr::Printing().showPreview(page);
    QWidget* window = nullptr;
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("PreviewWindow") && w->isVisible()) {
            window = w;
            ++windows;
        }
    }
    QCOMPARE(windows, 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("一致性证书"));
    // The size is the page's preview client area at 15 twips per pixel.
    QCOMPARE(window->size(), QSize(15240 / 15, 10290 / 15));
    QVERIFY(!window->isModal());
    // The window is closed so it does not count among top-level widgets in later tests.
    window->close();
}

QTEST_MAIN(TestPages)
#include "test_pages.moc"
