// The period reports frmSellDcheck and frmSellDcheck001, the grid fill behind them and the
// workbook export. Workbooks are read back with liborcus (texts, styles, merges) and, for the
// page setup liborcus does not keep, from the sheet's XML inside the file.
#include "FlexGrid.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "Wiring.h"
#include "frmMain.h"
#include "frmSellDcheck.h"
#include "modWrite.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>

#include <ixion/address.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>

#include <memory>

using kopr::exchange::FlexGrid;
using kopr::exchange::SellDcheckForm;
using kopr::test::TestEnvironment;
namespace ss = orcus::spreadsheet;

namespace {

// Names of the two period-report forms. The helpers below use them to choose the expected column
// list and the table, and cleanup unloads both after every test.
const QString kIssued = QStringLiteral("frmSellDcheck");
const QString kVoided = QStringLiteral("frmSellDcheck001");

// The header row a search should leave in the grid: seven names for the issued report, and eight
// for the voided one, which adds 车型系列名称代号1 and puts Brevik编号 before the maker. fillReportGrid also
// uses the issued list as its header.
QStringList columnsOf(const QString& form)
{
    // Any name other than kIssued gets the voided layout.
    if (form == kIssued)
        return {QStringLiteral("ID"), QStringLiteral("车辆制造企业名称"), QStringLiteral("Brevik编号"),
                QStringLiteral("车型系列名称代号"), QStringLiteral("车辆识别号"),
                QStringLiteral("发动机编号"), QStringLiteral("签发日期")};
    return {QStringLiteral("ID"), QStringLiteral("Brevik编号"), QStringLiteral("车辆制造企业名称"),
            QStringLiteral("车型系列名称代号"), QStringLiteral("车型系列名称代号1"),
            QStringLiteral("车辆识别号"), QStringLiteral("发动机编号"), QStringLiteral("签发日期")};
}

// The table behind each form, which the tests insert into, drop or index. The issue-date index
// name is this table name followed by "_签发日期".
QString tableOf(const QString& form)
{
    return form == kIssued ? QStringLiteral("Tavel公告参数B") : QStringLiteral("作废证");
}

// Stored issue dates by ID, deliberately out of date order: the reports list in ID order.
struct Stored {
    // The id becomes the ID column and also numbers the other generated fields (WDK<id>, a VIN
    // ending in the id padded to three digits, 00<id>), so rows can be told apart by ID alone.
    int id;
    // The dates are stored as text and bound as such.
    const char* issued;  // nullptr: NULL
};
// Eleven rows stored in ID order. For example, the May search (2010-05-01 to 2010-05-31) should
// list IDs 1, 2, 3 and 5: ID 4 is the day before, ID 6 is the day after, ID 5 has a time but falls
// on the 12th, and ID 11 has no date, so no range can match it.
const Stored kStored[] = {
    {1, "2010-05-31"}, {2, "2010-05-01"}, {3, "2010-05-12"}, {4, "2010-04-30"},
    {5, "2010-05-12 15:00:00"},  // a time of day on the day: still that day
    {6, "2010-06-01"}, {7, "2010-02-28"}, {8, "2010-03-01"}, {9, "2010-12-31"},
    {10, "2011-01-01"}, {11, nullptr},
};

// Writes every kStored row into both report tables inside one transaction, so both forms search
// the same certificates. Both tables receive the same column list, so each of them must have
// 车型系列名称代号1, even though only the voided report lists it.
void storeCertificates(TestEnvironment& env)
{
    // If this check fails, QVERIFY returns only from this helper; the calling test keeps running,
    // but the failure is already recorded.
    QVERIFY(env.db().begin());
    // Inserting in array order gives each table IDs 1 to 11 in sequence, which is the table order
    // the searches are expected to keep.
    for (const QString& form : {kIssued, kVoided})
        for (const Stored& s : kStored)
            KOPR_EXEC(env, QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"车辆制造企业名称\", \"Brevik编号\", "
                                          "\"车型系列名称代号\", \"车型系列名称代号1\", \"车辆识别号\", "
                                          "\"发动机编号\", \"签发日期\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(tableOf(form)),
                      s.id, QStringLiteral("某某专用汽车有限公司"), QStringLiteral("WDK%1").arg(s.id),
                      QStringLiteral("KR5160XXY"), QStringLiteral("KR5160"),
                      QStringLiteral("LKRB0000000000%1").arg(s.id, 3, 10, QLatin1Char('0')),
                      QStringLiteral("00%1").arg(s.id),
                      s.issued ? QVariant(QString::fromUtf8(s.issued)) : QVariant());
    // Nothing is visible to the reports until this commit succeeds.
    QVERIFY(env.db().commit());
}

// Snapshots every cell text row by row, header and total row included. Two snapshots compared for
// equality show that a failed search or fill left the grid untouched.
QList<QStringList> texts(const FlexGrid& grid)
{
    QList<QStringList> all;
    for (int r = 0; r < grid.Rows(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.Cols(); ++c)
            row << grid.TextMatrix(r, c);
        all << row;
    }
    return all;
}

// Delivers pending deleteLater events now, so a closed or unloaded form is actually gone before
// Existing is asked again or the environment is torn down.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a named child widget. A missing one ends the whole run through qFatal, because callers use
// the result straight away.
template <typename T>
T* child(QWidget* form, const char* name)
{
    T* found = form->findChild<T*>(QString::fromUtf8(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// ---- Reading a workbook back -------------------------------------------------------------

struct Look {
    // The stored style of one cell: font name and size, bold, whether all four edges are thin
    // lines, and horizontal alignment. The defaults remain when the cell has no format.
    QString font;
    double size = 0;
    bool bold = false;
    bool boxed = false;  // thin lines on all four edges
    // Cells the export leaves without an alignment keep unknown; exportLayout expects this in the
    // total row.
    ss::hor_alignment_t align = ss::hor_alignment_t::unknown;
};

// Loads an xlsx through orcus into a document sized to the full Excel grid and keeps its first
// sheet. Rows and columns are counted from 1, as Excel shows them, and converted to orcus's
// 0-based addresses.
class Workbook {
public:
    // doc_ is declared before factory_, so the document already exists when the import factory is
    // built over it.
    explicit Workbook(const QString& path)
        : doc_(std::make_unique<ss::document>(ss::range_size_t{1048576, 16384})),
          factory_(std::make_unique<ss::import_factory>(*doc_))
    {
        orcus::orcus_xlsx loader(factory_.get());
        // encodeName gives the path in the file system's local encoding, so folders with Chinese
        // names such as 导出 open correctly.
        loader.read_file(QFile::encodeName(path).toStdString());
        // Only sheet 0 is read, so every check in these tests concerns the first sheet.
        sheet_ = doc_->get_sheet(0);
    }

    // Rows and columns from 1.
    QString text(int row, int col) const
    {
        // The address is (sheet, row, column). For example, text(3, 1) reads A3 at address (0, 2,
        // 0).
        const ixion::abs_address_t at(0, row - 1, col - 1);
        const ixion::model_context& model = doc_->get_model_context();
        // Numbers, formulas and blanks all come back as an empty string, which is why isString and
        // isEmpty exist: they tell "00123" stored as text apart from a number or a missing cell.
        if (model.get_celltype(at) != ixion::celltype_t::string)
            return QString();
        return QString::fromStdString(std::string(model.get_string_value(at)));
    }
    bool isString(int row, int col) const
    {
        return doc_->get_model_context().get_celltype(ixion::abs_address_t(0, row - 1, col - 1))
            == ixion::celltype_t::string;
    }
    bool isEmpty(int row, int col) const
    {
        return doc_->get_model_context().get_celltype(ixion::abs_address_t(0, row - 1, col - 1))
            == ixion::celltype_t::empty;
    }
    // Takes the cell's format index from the sheet, then looks up its font and border by index in
    // the shared style tables. A missing format or font leaves those fields at their defaults.
    Look look(int row, int col) const
    {
        Look look;
        const ss::styles& styles = doc_->get_styles();
        const ss::cell_format_t* format = styles.get_cell_format(sheet_->get_cell_format(row - 1, col - 1));
        if (!format)
            return look;
        if (const ss::font_t* font = styles.get_font(format->font)) {
            look.font = QString::fromStdString(std::string(font->name));
            look.size = font->size;
            look.bold = font->bold;
        }
        // The cell counts as boxed only when all four edges are thin; a medium or absent edge
        // makes it false.
        if (const ss::border_t* border = styles.get_border(format->border))
            look.boxed = border->top.style == ss::border_style_t::thin
                && border->bottom.style == ss::border_style_t::thin
                && border->left.style == ss::border_style_t::thin
                && border->right.style == ss::border_style_t::thin;
        look.align = format->hor_align;
        return look;
    }
    // "A1:I1" for the merged range starting at the cell, empty when the cell starts none.
    QString mergeAt(int row, int col) const
    {
        // A range covering only the asked cell is read as "no merge".
        const ss::range_t range = sheet_->get_merge_cell_range(row - 1, col - 1);
        if (range.first.row == range.last.row && range.first.column == range.last.column)
            return QString();
        auto name = [](const ss::address_t& a) {
            return QString(QChar(u'A' + a.column)) + QString::number(a.row + 1);
        };
        return name(range.first) + QLatin1Char(':') + name(range.last);
    }

private:
    // The Workbook owns the document; sheet_ points into it and is valid only as long as this
    // object.
    std::unique_ptr<ss::document> doc_;
    std::unique_ptr<ss::import_factory> factory_;
    const ss::sheet* sheet_ = nullptr;
};

// One file of the workbook's zip, read with the system's python3 (zipfile).
QByteArray zipEntry(const QString& path, const QString& entry)
{
    // Runs a one-line script under KOPR_PYTHON that writes the named zip member to stdout. The
    // path and the entry go in as separate arguments, so no quoting is needed. A run longer than
    // 20 seconds or a non-zero exit, such as a missing file or entry, gives an empty array.
    QProcess python;
    python.start(QStringLiteral(KOPR_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                  path, entry});
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return QByteArray();
    return python.readAllStandardOutput();
}

// Attributes of the first element of each name in the sheet's XML, and the elements' texts.
struct SheetXml {
    // Keeps only the first element of each name, which is enough for pageSetup, printOptions and
    // pageMargins.
    QHash<QString, QXmlStreamAttributes> attributes;
    QHash<QString, QString> texts;
    // Every col element is kept, because column widths come as several min/max ranges.
    QList<QXmlStreamAttributes> cols;
};

// Streams sheet1.xml of the workbook. An unreadable zip yields an empty SheetXml, which
// exportPageSetup checks for first so that it is not mistaken for missing settings.
SheetXml readSheetXml(const QString& path)
{
    SheetXml xml;
    QXmlStreamReader reader(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        if (name == QLatin1String("col"))
            xml.cols << reader.attributes();
        if (!xml.attributes.contains(name))
            xml.attributes.insert(name, reader.attributes());
        // readElementText reads up to the closing tag, so header and footer strings arrive whole,
        // including their & codes.
        if (name == QLatin1String("oddHeader") || name == QLatin1String("oddFooter"))
            xml.texts.insert(name, reader.readElementText());
    }
    return xml;
}

// A grid as the report fill leaves it: the names, N records and the total row.
void fillReportGrid(FlexGrid& grid, int records, int cols = 7)
{
    // Builds the shape a report fill leaves: a header row, N records, and a total row whose only
    // cell is "合计：N". Reset receives the column count separately because the total row is shorter
    // than the others.
    QList<QStringList> rows;
    QStringList names = columnsOf(kIssued);
    // Above seven columns, extra names 附加8, 附加9 and so on are added; with cols = 10 the last one,
    // in column J, is 附加10.
    for (int c = 7; c < cols; ++c)
        names << QStringLiteral("附加%1").arg(c + 1);
    // mid trims the header when fewer than seven columns are asked for.
    rows << names.mid(0, cols);
    for (int n = 1; n <= records; ++n) {
        QStringList row = {QString::number(n), QStringLiteral("某某专用汽车有限公司"),
                           QStringLiteral("WDK%1").arg(n), QStringLiteral("KR5160XXY"),
                           QStringLiteral("LKRB000000000000%1").arg(n), QStringLiteral("00123"),
                           QStringLiteral("2010-05-12")};
        // Record 2 gets an empty Brevik编号, so exportLayout can check that C5 stays empty.
        row[2] = n == 2 ? QString() : row[2];  // an empty cell stays empty
        // The extra cells read X7, X8 and so on, so in the ten-column grid column J of record one
        // holds X9.
        for (int c = 7; c < cols; ++c)
            row << QStringLiteral("X%1").arg(c);
        rows << row.mid(0, cols);
    }
    // The total row has a single cell; Reset is expected to leave the rest of the row empty.
    rows << QStringList{QStringLiteral("合计：%1").arg(records)};
    grid.Reset(cols, rows);
}

// Turns a 1-based column number into its letter for failure messages, for example letter(3) gives
// "C".
QString letter(int col)
{
    return QString(QChar(u'A' + col - 1));
}

}  // namespace

// Every test function gets a fresh environment from init; cleanup unloads both forms, flushes
// their deletion and clears the export hooks before dropping that environment.
class TestExchangeReports : public QObject {
    Q_OBJECT
private slots:
    // Exports go to 导出 inside the environment, and today is pinned to 2010-05-12, so the
    // workbook's date line is the same on every run.
    void init()
    {
        env_ = std::make_unique<TestEnvironment>();
        kopr::exchange::SetExportFolder(env_->path(QStringLiteral("导出")));
        kopr::exchange::SetExportToday([] { return QDate(2010, 5, 12); });
    }
    void cleanup()
    {
        // The forms are unloaded and deleted before env_ is reset, so none of them outlives the
        // database and services it was shown with.
        for (const QString& name : {kIssued, kVoided})
            SellDcheckForm::Unload(name);
        flushDeletes();
        // An empty folder and a null day clear the hooks so the next test starts from the
        // defaults.
        kopr::exchange::SetExportFolder(QString());
        kopr::exchange::SetExportToday(nullptr);
        env_.reset();
    }

    void periodSearch_data();
    void periodSearch();
    void nullCellsReadEmpty_data();
    void nullCellsReadEmpty();
    void secondFillReplacesColumns();
    void fillBrokenOffKeepsGrid();
    void failingSearchReportsOnceAndKeepsGrid_data();
    void failingSearchReportsOnceAndKeepsGrid();
    void navigationOpensReports_data();
    void navigationOpensReports();
    // Declared apart from the report tests, but it uses the same stored certificates.
    void periodSearchReadsThroughIssueDateIndex();

    void exportLayout_data();
    void exportLayout();
    void exportTenColumns();
    void exportPageSetup();
    void twoExportsTwoWorkbooks();
    void exportNameStaysInFolder_data();
    void exportNameStaysInFolder();
    void exportFailure_data();
    void exportFailure();
    void exportNotOpened();

private:
    // Rebuilt for each test function, and for each data row, in init.
    std::unique_ptr<TestEnvironment> env_;
};

// ---- Reports ---------------------------------------------------------------------------------

void TestExchangeReports::periodSearch_data()
{
    // The two picker dates and the IDs expected in grid order. Each data row runs against both
    // reports.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("ids");
    // ID 3 is stored as a bare date and ID 5 with a time of day; both belong to the 12th.
    QTest::newRow("one day") << QDate(2010, 5, 12) << QDate(2010, 5, 12) << QStringList{"3", "5"};
    // Listed in the table's order, not by date.
    QTest::newRow("May") << QDate(2010, 5, 1) << QDate(2010, 5, 31) << QStringList{"1", "2", "3", "5"};
    // 2010 is not a leap year, so the 28th ends February, and ID 8 on 1 March must stay out.
    QTest::newRow("end of February") << QDate(2010, 2, 1) << QDate(2010, 2, 28) << QStringList{"7"};
    QTest::newRow("end of the year") << QDate(2010, 12, 31) << QDate(2010, 12, 31) << QStringList{"9"};
    // A range across the year boundary must include both 2010-12-31 and 2011-01-01.
    QTest::newRow("over the new year") << QDate(2010, 12, 31) << QDate(2011, 1, 1) << QStringList{"9", "10"};
    // Reversed dates are not swapped; the report lists nothing.
    QTest::newRow("start after end") << QDate(2010, 5, 31) << QDate(2010, 5, 1) << QStringList{};
    QTest::newRow("none") << QDate(2009, 1, 1) << QDate(2009, 12, 31) << QStringList{};
}

// Both reports over the same stored certificates.
void TestExchangeReports::periodSearch()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, ids);
    // Certificates are stored before the forms open.
    storeCertificates(*env_);
    for (const QString& form : {kIssued, kVoided}) {
        SellDcheckForm* report = SellDcheckForm::Show(form);
        report->DTPicker1()->setDate(start);
        report->DTPicker2()->setDate(end);
        // The search is started through the button, as a user would start it.
        child<QPushButton>(report, "cmdView")->click();

        // On failure, the texts of any messages shown are printed.
        QVERIFY2(env_->messages.requests.isEmpty(), qPrintable(env_->messages.texts().join(u'\n')));
        const FlexGrid& grid = *report->Grid();
        const QStringList columns = columnsOf(form);
        QCOMPARE(grid.Cols(), int(columns.size()));
        // One header row, the matches, and the total row; for May that is 4 + 2 = 6.
        QCOMPARE(grid.Rows(), int(ids.size()) + 2);
        QCOMPARE(texts(grid).first(), columns);
        QStringList listed;
        for (int r = 1; r <= ids.size(); ++r)
            listed << grid.TextMatrix(r, 0);
        QCOMPARE(listed, ids);
        // The total row: the count in its first cell, every other cell (the last one too) empty.
        QStringList total(columns.size());
        // The count in the first cell. Every other cell, the date column included, is expected to
        // be empty.
        total[0] = QStringLiteral("合计：%1").arg(ids.size());
        QCOMPARE(texts(grid).last(), total);
        // Dates are bound, never part of the statement.
        QVERIFY(!report->LastStatement().contains(QStringLiteral("2010")));
    }
}

void TestExchangeReports::nullCellsReadEmpty_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("issued") << kIssued;
    QTest::newRow("voided") << kVoided;
}

void TestExchangeReports::nullCellsReadEmpty()
{
    QFETCH(QString, form);
    // Only ID and issue date are set, so every other column of row 20 is NULL.
    KOPR_EXEC(*env_, QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"签发日期\") VALUES (20, '2010-07-07')").arg(tableOf(form)));
    SellDcheckForm* report = SellDcheckForm::Show(form);
    report->DTPicker1()->setDate(QDate(2010, 7, 7));
    report->DTPicker2()->setDate(QDate(2010, 7, 7));
    // Search is called directly instead of through the button; the result must be the same.
    report->Search();
    // NULL columns must read as empty strings; only the ID and the date carry text.
    QStringList expected(columnsOf(form).size());
    expected.first() = QStringLiteral("20");
    expected.last() = QStringLiteral("2010-07-07");
    QCOMPARE(texts(*report->Grid()).value(1), expected);
    QVERIFY(env_->messages.requests.isEmpty());
}

void TestExchangeReports::secondFillReplacesColumns()
{
    storeCertificates(*env_);
    SellDcheckForm* report = SellDcheckForm::Show(kVoided);
    FlexGrid& grid = *report->Grid();
    // A wider result first, then the report's own search over one day.
    QVERIFY(FillGridFromQuery(QStringLiteral("SELECT 'a' AS c1, 'b' AS c2, 'c' AS c3, 'd' AS c4, 'e' AS c5, "
                                             "'f' AS c6, 'g' AS c7, 'h' AS c8, 'i' AS c9, 'j' AS c10 "
                                             "FROM \"作废证\""),
                              grid));
    // Ten columns; rows are the eleven stored IDs plus header and total, 11 + 2 = 13.
    QCOMPARE(grid.Cols(), 10);
    QCOMPARE(grid.Rows(), int(std::size(kStored)) + 2);
    report->DTPicker1()->setDate(QDate(2010, 3, 1));
    report->DTPicker2()->setDate(QDate(2010, 3, 1));
    report->Search();
    // The report search narrows the grid back to the voided layout's eight columns.
    QCOMPARE(grid.Cols(), 8);
    QCOMPARE(grid.Rows(), 3);
    QCOMPARE(texts(grid).first(), columnsOf(kVoided));
    QCOMPARE(grid.TextMatrix(1, 0), QStringLiteral("8"));
    // All of the old fill's one-letter values a to j must be gone from every cell left, so only
    // "8" may be one character long.
    for (const QStringList& row : texts(grid))
        for (const QString& text : row)
            QVERIFY2(text.size() != 1 || text == QStringLiteral("8"), qPrintable(text));

    // And narrower: two columns, no rows.
    QVERIFY(FillGridFromQuery(QStringLiteral("SELECT \"ID\", \"签发日期\" FROM \"作废证\" WHERE \"ID\" < 0"), grid));
    // With no rows, the grid keeps two columns: the header row and a total row "合计：0" whose second
    // cell is empty.
    QCOMPARE(texts(grid), (QList<QStringList>{{"ID", "签发日期"}, {"合计：0", ""}}));
}

void TestExchangeReports::fillBrokenOffKeepsGrid()
{
    storeCertificates(*env_);
    // Writing (1, 1) into a new grid gives it two rows and two columns, which the final comparison
    // expects unchanged.
    FlexGrid grid;
    grid.SetTextMatrix(1, 1, QStringLiteral("kept"));
    // The third row's value cannot be computed: the read fails after two rows.
    QVERIFY(!FillGridFromQuery(QStringLiteral("SELECT \"ID\", CASE WHEN \"ID\" = 3 THEN abs(-9223372036854775807 - 1) "
                                              "ELSE 0 END AS x FROM \"作废证\""),
                               grid));
    // SQLite's abs raises an integer-overflow error for the smallest 64-bit integer, so reading
    // fails when it reaches ID 3, after two rows. One "系统" message is expected, and the grid must
    // not be partly filled.
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(env_->messages.requests.first().title, QStringLiteral("系统"));
    QCOMPARE(texts(grid), (QList<QStringList>{{"", ""}, {"", "kept"}}));
}

void TestExchangeReports::failingSearchReportsOnceAndKeepsGrid_data()
{
    QTest::addColumn<QString>("form");
    // Each form is checked with its table dropped and with the whole database file removed.
    QTest::addColumn<bool>("databaseGone");  // else the report's table is gone
    for (const QString& form : {kIssued, kVoided}) {
        QTest::newRow(qPrintable(form + QStringLiteral(" table gone"))) << form << false;
        QTest::newRow(qPrintable(form + QStringLiteral(" database gone"))) << form << true;
    }
}

void TestExchangeReports::failingSearchReportsOnceAndKeepsGrid()
{
    QFETCH(QString, form);
    QFETCH(bool, databaseGone);
    storeCertificates(*env_);
    SellDcheckForm* report = SellDcheckForm::Show(form);
    report->DTPicker1()->setDate(QDate(2010, 5, 1));
    report->DTPicker2()->setDate(QDate(2010, 5, 31));
    report->Search();
    const QList<QStringList> before = texts(*report->Grid());
    // A May search gives header + 4 rows + total = 6 rows, which the failing search must leave as
    // they are.
    QCOMPARE(before.size(), 6);

    // The connection is closed and released and the database file is deleted, so the next search
    // cannot reach the database.
    if (databaseGone) {
        env_->db().close();
        SharedConnection.reset();
        QVERIFY(QFile::remove(kopr::db::KoprPath()));
    } else {
        // Only this form's table goes; the database itself stays.
        KOPR_EXEC(*env_, QStringLiteral("DROP TABLE \"%1\"").arg(tableOf(form)));
    }
    // One message titled 系统 with a non-empty text, and the grid exactly as the May search left it.
    report->Search();
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(env_->messages.requests.first().title, QStringLiteral("系统"));
    QVERIFY(!env_->messages.requests.first().text.isEmpty());
    QCOMPARE(texts(*report->Grid()), before);
}

// A database set up before the issue-date indexes existed gains them when the schema is applied
// again; both period searches then read the period's rows through them instead of the whole
// table, and still list them in the table's order.
void TestExchangeReports::periodSearchReadsThroughIssueDateIndex()
{
    kopr::db::Connection& db = env_->db();
    // Dropping both indexes before storing recreates a database set up before the indexes existed.
    for (const QString& form : {kIssued, kVoided})
        KOPR_EXEC(*env_, QStringLiteral("DROP INDEX \"%1_签发日期\"").arg(tableOf(form)));
    storeCertificates(*env_);
    QString error;
    QVERIFY2(kopr::db::ApplySchema(db, &error), qPrintable(error));
    for (const QString& form : {kIssued, kVoided}) {
        const QString index = tableOf(form) + QStringLiteral("_签发日期");
        // sqlite_master must hold exactly one index of that name on that table after the schema is
        // applied again.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                          "AND name = ? AND tbl_name = ?"),
                           {index, tableOf(form)}).toInt(), 1);
        SellDcheckForm* report = SellDcheckForm::Show(form);
        report->DTPicker1()->setDate(QDate(2010, 5, 1));
        report->DTPicker2()->setDate(QDate(2010, 5, 31));
        child<QPushButton>(report, "cmdView")->click();
        QStringList listed;
        // Collects the rows between the header and the total row.
        for (int r = 1; r < report->Grid()->Rows() - 1; ++r)
            listed << report->Grid()->TextMatrix(r, 0);
        QCOMPARE(listed, QStringList({"1", "2", "3", "5"}));

        bool ok = false;
        // Asks SQLite how it would run the statement the report last used, with start and end
        // values bound. The fourth column of each plan row is SQLite's text describing that step.
        QSqlQuery plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + report->LastStatement(),
                                  {QStringLiteral("2010-05-01"), QStringLiteral("2010-06-01")}, &ok);
        QVERIFY2(ok, qPrintable(db.lastError()));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        const QString described = steps.join(QLatin1Char('\n'));
        // The plan must use a range SEARCH through the issue-date index, not a scan of the whole
        // table.
        QVERIFY2(described.contains(QStringLiteral("SEARCH ")) &&
                     described.contains(QStringLiteral("INDEX ") + index + QStringLiteral(" (签发日期>? AND 签发日期<?)")),
                 qPrintable(described));
    }
}

void TestExchangeReports::navigationOpensReports_data()
{
    // Per row: the main window's button, the form it opens, the window caption, the Label3 text,
    // the export title and the window size.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label3");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    // The issued report's title is the firm name set below, 某某汽车, followed by its Label3 text. The
    // voided report's title is fixed.
    QTest::newRow("一致性证书EXCEL一") << "XPButton6" << kIssued << "搜  索" << "Excel一致性证书报表"
                                      << "某某汽车Excel一致性证书报表" << QSize(694, 495);
    // The voided report's caption ends in a blank.
    QTest::newRow("作废一致性证书EXCEL") << "XPButton5" << kVoided << "搜  索 "
                                        << "作废一致性证书报表Excel统计表" << "作废一致性证书报表"
                                        << QSize(694, 497);
}

void TestExchangeReports::navigationOpensReports()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QString, label3);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    // The static flag makes WireSubsystems run once per process, although this function runs once
    // per data row.
    static bool wired = false;
    if (!wired) {
        WireSubsystems();
        wired = true;
    }
    // The firm name is saved before the click, so the issued report's title can include it.
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("FirmName"), QStringLiteral("某某汽车"));
    frmMain* main = frmMain::Instance();
    QAbstractButton* item = main->findChild<QAbstractButton*>(button);
    QVERIFY(item);
    item->click();
    // Existing returns the open instance for the name, or null when none is open.
    SellDcheckForm* report = SellDcheckForm::Existing(form);
    QVERIFY(report);
    QVERIFY(report->isVisible());
    QVERIFY(report->isWindow());
    QCOMPARE(report->objectName(), form);
    QCOMPARE(report->windowTitle(), caption);
    QCOMPARE(report->size(), size);
    QCOMPARE(report->palette().color(QPalette::Window), QColor(0x8C, 0xBC, 0xD9));
    QCOMPARE(child<QLabel>(report, "Label3")->text(), label3);
    QCOMPARE(child<QPushButton>(report, "cmdView")->text(), QStringLiteral("搜  索"));
    QCOMPARE(child<QPushButton>(report, "cmdPrint")->text(), QStringLiteral("导Excel"));
    QCOMPARE(report->Title(), title);
    for (const char* name : {"DTPicker1", "DTPicker2"}) {
        // The pickers start at the machine's real date, not at the export day pinned in init.
        QCOMPARE(child<QDateEdit>(report, name)->date(), QDate::currentDate());
        QCOMPARE(child<QDateEdit>(report, name)->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    }
    QCOMPARE(child<QTableView>(report, "MSFlexGrid1")->model(), report->Grid());
    // Before any search, the grid holds two empty rows of two empty cells.
    QCOMPARE(texts(*report->Grid()), (QList<QStringList>{{"", ""}, {"", ""}}));

    // One instance: a second click brings the same window.
    item->click();
    // The second click must not create a second window.
    QCOMPARE(SellDcheckForm::Existing(form), report);

    // 导Excel before any search: the grid as designed, under the form's title.
    child<QPushButton>(report, "cmdPrint")->click();
    // Exporting before a search still writes a workbook and opens it once.
    QCOMPARE(env_->shell.opened.size(), 1);
    const Workbook book(env_->shell.opened.first());
    // The designed grid's two rows land on sheet rows 3 and 4, so A3 is empty and the submitter
    // line falls on row 5.
    QCOMPARE(book.text(1, 1), title);
    QVERIFY(book.isEmpty(3, 1));
    QCOMPARE(book.text(5, 1), QStringLiteral("提交人："));

    // Closed and opened again: a new window with today's dates and the grid as designed.
    report->DTPicker1()->setDate(QDate(2001, 1, 1));
    report->Grid()->SetTextMatrix(1, 1, QStringLiteral("x"));
    // The form deletes itself on close; flushing the deletion makes Existing return null.
    report->close();
    flushDeletes();
    QVERIFY(!SellDcheckForm::Existing(form));
    item->click();
    report = SellDcheckForm::Existing(form);
    QVERIFY(report);
    // A reopened form starts again from today's date and an empty grid.
    QCOMPARE(report->DTPicker1()->date(), QDate::currentDate());
    QCOMPARE(report->Grid()->TextMatrix(1, 1), QString());
    QVERIFY(env_->messages.requests.isEmpty());
    // The main window is unloaded and deleted so it does not outlast this data row.
    frmMain::Unload();
    flushDeletes();
}

// ---- Export --------------------------------------------------------------------------------

void TestExchangeReports::exportLayout_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("two records") << 2;
    QTest::newRow("no record") << 0;
}

void TestExchangeReports::exportLayout()
{
    QFETCH(int, records);
    FlexGrid grid;
    fillReportGrid(grid, records);
    // The export path is expected to lie in the export folder set in init, and the workbook is
    // opened once through the shell.
    const QString path = ExportGridToExcel(grid, QStringLiteral("某某汽车Excel一致性证书报表"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(env_->shell.opened, QStringList{path});
    QVERIFY(env_->messages.requests.isEmpty());
    QVERIFY(path.startsWith(env_->path(QStringLiteral("导出/"))));
    const Workbook book(path);
    // R is the grid's row count. For two records R = 4: the grid fills sheet rows 3 to 6, the
    // total is on row 6, and 提交人： is on row 7.
    const int R = records + 2;
    const int totalRow = R + 2;

    // Rows: title, date line, names, records, total, submitter.
    QCOMPARE(book.text(1, 1), QStringLiteral("某某汽车Excel一致性证书报表"));
    // The pinned day, with month and day written without leading zeros.
    QCOMPARE(book.text(2, 1), QStringLiteral("日期： 2010年 5月 12日"));
    for (int c = 1; c <= 7; ++c)
        QCOMPARE(book.text(3, c), columnsOf(kIssued).at(c - 1));
    for (int n = 1; n <= records; ++n) {
        QCOMPARE(book.text(3 + n, 1), QString::number(n));
        // Digit-only texts stay strings, so leading zeros such as in "00123" are kept.
        QVERIFY(book.isString(3 + n, 1));  // digit texts stay texts, unchanged
        QCOMPARE(book.text(3 + n, 6), QStringLiteral("00123"));
        QVERIFY(book.isString(3 + n, 6));
        QCOMPARE(book.text(3 + n, 7), QStringLiteral("2010-05-12"));
        QVERIFY(book.isString(3 + n, 7));
    }
    if (records >= 2)
        QVERIFY(book.isEmpty(5, 3));  // the grid's empty cell
    QCOMPARE(book.text(totalRow, 1), QStringLiteral("合计：%1").arg(records));
    QCOMPARE(book.text(totalRow + 1, 1), QStringLiteral("提交人："));
    // The total row's last column stays empty.
    QVERIFY(book.isEmpty(totalRow, 7));

    // Merges: the title and the date line over A:I.
    QCOMPARE(book.mergeAt(1, 1), QStringLiteral("A1:I1"));
    QCOMPARE(book.mergeAt(2, 1), QStringLiteral("A2:I2"));
    QCOMPARE(book.mergeAt(3, 1), QString());

    // Borders: A3 to the total row over the grid's 7 columns, nothing around.
    for (int r = 3; r <= totalRow; ++r)
        for (int c = 1; c <= 7; ++c)
            QVERIFY2(book.look(r, c).boxed, qPrintable(letter(c) + QString::number(r)));
    // Borders stop at the grid's last column, so H3 has none.
    QVERIFY(!book.look(3, 8).boxed);
    QVERIFY(!book.look(totalRow + 1, 1).boxed);
    QVERIFY(!book.look(2, 1).boxed);

    // Fonts: 16 pt title, 11 pt below it down to the submitter, 宋体 over A:I; rows 1 to 3 bold.
    QCOMPARE(book.look(1, 1).size, 16.0);
    for (int r = 2; r <= totalRow + 1; ++r)
        QCOMPARE(book.look(r, 1).size, 11.0);
    for (int r = 1; r <= totalRow + 1; ++r)
        for (int c : {1, 5, 9})
            QCOMPARE(book.look(r, c).font, QStringLiteral("宋体"));
    for (int r = 1; r <= 3; ++r)
        QVERIFY(book.look(r, 1).bold && book.look(r, 9).bold);
    QVERIFY(!book.look(4, 1).bold);
    QVERIFY(!book.look(totalRow, 1).bold);

    // Alignment: title and date centred, names left; in the records D and I left, the rest
    // centred; the total row as the sheet leaves it.
    using A = ss::hor_alignment_t;
    QCOMPARE(book.look(1, 1).align, A::center);
    QCOMPARE(book.look(2, 1).align, A::center);
    for (int c = 1; c <= 9; ++c)
        QCOMPARE(book.look(3, c).align, A::left);
    for (int r = 4; r < totalRow; ++r)
        for (int c = 1; c <= 9; ++c)
            QCOMPARE(book.look(r, c).align, (c == 4 || c == 9) ? A::left : A::center);
    // The total row gets no alignment of its own.
    QCOMPARE(book.look(totalRow, 1).align, A::unknown);
    QCOMPARE(book.look(totalRow, 2).align, A::unknown);
}

void TestExchangeReports::exportTenColumns()
{
    FlexGrid grid;
    fillReportGrid(grid, 1, 10);
    const Workbook book(ExportGridToExcel(grid, QStringLiteral("宽表")));
    QCOMPARE(book.text(3, 10), QStringLiteral("附加10"));
    QCOMPARE(book.text(4, 10), QStringLiteral("X9"));
    // Borders over all ten columns; the fixed formats stop at I.
    for (int r = 3; r <= 5; ++r)
        QVERIFY(book.look(r, 10).boxed);
    QVERIFY(!book.look(3, 11).boxed);
    QVERIFY(book.look(3, 9).bold);
    QVERIFY(!book.look(3, 10).bold);
    QCOMPARE(book.look(4, 9).align, ss::hor_alignment_t::left);
    QCOMPARE(book.look(4, 10).align, ss::hor_alignment_t::unknown);
    QVERIFY(book.look(4, 10).font != QStringLiteral("宋体"));
    QCOMPARE(book.mergeAt(1, 1), QStringLiteral("A1:I1"));
}

void TestExchangeReports::exportPageSetup()
{
    FlexGrid grid;
    fillReportGrid(grid, 2);
    const QString path = ExportGridToExcel(grid, QStringLiteral("报表"));
    // The page settings are read from the raw sheet XML inside the file.
    const SheetXml xml = readSheetXml(path);
    QVERIFY2(!xml.attributes.isEmpty(), "the sheet's XML could not be read");

    const QXmlStreamAttributes setup = xml.attributes.value(QStringLiteral("pageSetup"));
    QCOMPARE(setup.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    // In OOXML, paper size code 9 is A4.
    QCOMPARE(setup.value(QStringLiteral("paperSize")).toString(), QStringLiteral("9"));
    QCOMPARE(setup.value(QStringLiteral("horizontalDpi")).toString(), QStringLiteral("180"));
    QCOMPARE(setup.value(QStringLiteral("verticalDpi")).toString(), QStringLiteral("180"));
    QVERIFY(!setup.hasAttribute(QStringLiteral("pageOrder")));       // down, then over
    QVERIFY(!setup.hasAttribute(QStringLiteral("blackAndWhite")));
    QVERIFY(!setup.hasAttribute(QStringLiteral("draft")));
    QVERIFY(!setup.hasAttribute(QStringLiteral("useFirstPageNumber")));
    // A missing scale and a scale of 100 both mean printing at full size.
    QVERIFY(!setup.hasAttribute(QStringLiteral("scale")) || setup.value(QStringLiteral("scale")) == QLatin1String("100"));

    const QXmlStreamAttributes options = xml.attributes.value(QStringLiteral("printOptions"));
    QCOMPARE(options.value(QStringLiteral("horizontalCentered")).toString(), QStringLiteral("1"));
    QVERIFY(!options.hasAttribute(QStringLiteral("verticalCentered")));
    QVERIFY(!options.hasAttribute(QStringLiteral("gridLines")));
    QVERIFY(!options.hasAttribute(QStringLiteral("headings")));

    const QXmlStreamAttributes margins = xml.attributes.value(QStringLiteral("pageMargins"));
    const struct {
        const char* edge;
        double inches;
    } expected[] = {{"left", 0.5}, {"right", 0.5}, {"top", 0.78740157480315},
                    {"bottom", 0.78740157480315}, {"header", 0.393700787401575},
                    {"footer", 0.393700787401575}};
    for (const auto& m : expected)
        QVERIFY2(qAbs(margins.value(QString::fromLatin1(m.edge)).toDouble() - m.inches) < 1e-9, m.edge);

    // 第 n 页 at the top right; nothing left, centre or in the footers.
    const QString header = xml.texts.value(QStringLiteral("oddHeader"));
    // &R selects the right section, &"font,style" switches the font, and &P inserts the page
    // number.
    QCOMPARE(header, QStringLiteral("&R第&\"Times New Roman,常规\" &P &\"宋体,常规\"页"));
    // The text after the &R code must be exactly 35 characters long.
    QCOMPARE(header.mid(2).size(), 35);
    QVERIFY(xml.texts.value(QStringLiteral("oddFooter")).isEmpty());
    QVERIFY(!xml.attributes.contains(QStringLiteral("printTitleRows")));

    // Widths from the texts: wide characters count double; the title's merged row aside.
    auto widthOf = [&](int col) {
        // Returns the width of the col range that covers the column, or 0 when none does.
        for (const QXmlStreamAttributes& a : xml.cols)
            if (a.value(QStringLiteral("min")).toInt() <= col && col <= a.value(QStringLiteral("max")).toInt())
                return a.value(QStringLiteral("width")).toDouble();
        return 0.0;
    };
    // Ten wide characters counting double gives 20, so the width is expected between 20 and 24.
    const double maker = widthOf(2);   // 某某专用汽车有限公司: 10 wide characters
    // The caption's 5 wide characters count as 10, wider than "00123", so the width is expected
    // between 10 and 14.
    const double engine = widthOf(6);  // 发动机编号 (5 wide) over 00123
    QVERIFY2(maker >= 20 && maker <= 24, qPrintable(QString::number(maker)));
    QVERIFY2(engine >= 10 && engine <= 14, qPrintable(QString::number(engine)));
    QVERIFY2(widthOf(5) >= 18, qPrintable(QString::number(widthOf(5))));  // an 18-character VIN
}

void TestExchangeReports::twoExportsTwoWorkbooks()
{
    FlexGrid grid;
    fillReportGrid(grid, 1);
    // The same title twice must give two distinct files. Both must exist and be opened in order,
    // so the second export does not overwrite the first.
    const QString first = ExportGridToExcel(grid, QStringLiteral("作废一致性证书报表"));
    const QString second = ExportGridToExcel(grid, QStringLiteral("作废一致性证书报表"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(env_->shell.opened, (QStringList{first, second}));
    QVERIFY(QFile::exists(first) && QFile::exists(second));
    QCOMPARE(Workbook(first).text(4, 1), QStringLiteral("1"));
    QCOMPARE(Workbook(second).text(4, 1), QStringLiteral("1"));
}

void TestExchangeReports::exportNameStaysInFolder_data()
{
    QTest::addColumn<QString>("title");
    // The firm name is a setting: whatever it holds names a file inside the export folder.
    QTest::newRow("slashes and dots") << QStringLiteral("../../某某/汽车\\厂");
    QTest::newRow("reserved characters") << QStringLiteral("报表:*?\"<>|");
    // An empty title must still produce a file.
    QTest::newRow("empty") << QString();
}

void TestExchangeReports::exportNameStaysInFolder()
{
    QFETCH(QString, title);
    FlexGrid grid;
    // An empty grid is enough here; only the file name matters.
    const QString path = ExportGridToExcel(grid, title);
    QVERIFY(!path.isEmpty());
    // The file's folder must equal the export folder, so ".." and separators in the title cannot
    // lead outside it.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(env_->path(QStringLiteral("导出"))).absoluteFilePath());
    QVERIFY(path.endsWith(QStringLiteral(".xlsx")));
    // The title text itself reaches A1 unchanged; only the file name is adapted.
    QCOMPARE(Workbook(path).text(1, 1), title);
}

void TestExchangeReports::exportFailure_data()
{
    // 占用 is created as a plain file, so any export folder at or under it cannot be created.
    QTest::addColumn<QString>("blocked");  // a file where the export's folder would be
    QTest::newRow("folder is a file") << QStringLiteral("占用/导出");
    QTest::newRow("parent folder is a file") << QStringLiteral("占用/下级/导出");
}

// A workbook that cannot be written: "导出Excel失败！" and the cause, nothing opened.
void TestExchangeReports::exportFailure()
{
    QFETCH(QString, blocked);
    // Creates 占用 as an empty file.
    QFile blocker(env_->path(QStringLiteral("占用")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    kopr::exchange::SetExportFolder(env_->path(blocked));
    FlexGrid grid;
    fillReportGrid(grid, 1);
    // A failed export returns an empty path.
    QCOMPARE(ExportGridToExcel(grid, QStringLiteral("报表")), QString());
    QCOMPARE(env_->messages.requests.size(), 1);
    const QString text = env_->messages.requests.first().text;
    // The heading and its newline take 11 characters, so a length above 12 means at least two
    // characters of cause follow.
    QVERIFY2(text.startsWith(QStringLiteral("导出Excel失败！\n")) && text.size() > 12, qPrintable(text));
    QCOMPARE(env_->shell.opened.size(), 0);
    // The blocking file is removed so it does not stay in the environment's folder.
    QFile::remove(blocker.fileName());
}

// A workbook written that no program of the machine opens: it stays, and the clerk is told
// where it is and why it did not open; no "导出Excel失败！".
void TestExchangeReports::exportNotOpened()
{
    // A shell service whose open fails; it still records the path it was asked to open.
    kopr::test::FailingShell failing;
    kopr::SetShellService(&failing);
    FlexGrid grid;
    fillReportGrid(grid, 1);
    const QString path = ExportGridToExcel(grid, QStringLiteral("报表"));
    // The environment's shell is restored before any check, so a failed check cannot leave the
    // local service installed after it is gone.
    kopr::SetShellService(&env_->shell);
    QVERIFY(!path.isEmpty());
    QCOMPARE(failing.opened, QStringList{path});
    // The workbook is still written and readable even though opening it failed.
    QCOMPARE(Workbook(path).text(1, 1), QStringLiteral("报表"));
    QCOMPARE(env_->messages.requests.size(), 1);
    const kopr::MessageRequest& told = env_->messages.requests.first();
    QVERIFY2(!told.text.contains(QStringLiteral("导出Excel失败")), qPrintable(told.text));
    QVERIFY2(told.text.contains(QDir::toNativeSeparators(path)), qPrintable(told.text));
    QVERIFY2(told.text.contains(QStringLiteral("没有能打开")), qPrintable(told.text));
    // The clerk gets a warning, not the failure message.
    QCOMPARE(told.icon, kopr::MsgIcon::Warning);
}

QTEST_MAIN(TestExchangeReports)
#include "test_exchange_reports.moc"
