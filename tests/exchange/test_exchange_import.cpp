/*
 * Tests the sheet reader and the import dialog against workbooks written at test time. Each test
 * builds a TestEnvironment and writes .xls, .xlsx or .ods files into its folder through
 * WriteWorkbook. It then either calls kopr::workbook::ReadSheet directly, or opens an ImportDialog
 * form by name, puts the path in Text1 and runs ImportSheetToTable. Results are checked through
 * the message requests the environment records, the row counts of the target tables and the text
 * left in Text2. cleanup unloads every form and runs deferred deletions, so each test starts with
 * no dialog, no catalog override and UserLevel 0.
 */
#include "Database.h"
#include "EndProgram.h"
#include "Globals.h"
#include "ImportDialog.h"
#include "OutsideServer.h"
#include "TestEnvironment.h"
#include "Workbook.h"
#include "WorkbookWriter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>

using kopr::MsgResult;
using kopr::exchange::ImportDialog;
using kopr::test::SheetData;
using kopr::test::TestEnvironment;

namespace {

// A failed write only warns and still returns the path, so the test goes on and fails where the
// file is read, with the reader's message.
QString makeWorkbook(const TestEnvironment& env, const QString& name, const QList<SheetData>& sheets)
{
    const QString path = env.path(name);
    QString error;
    if (!kopr::test::WriteWorkbook(path, sheets, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

// n rows of a narrow sheet: first cell "K<i>", second "V<i>".
QList<QVariantList> keyedRows(int n, int firstKey = 1)
{
    // For example keyedRows(2, 100) gives {"K100", "V100"} then {"K101", "V101"}, so the key of
    // sheet row i (from 1) is K(firstKey + i - 1).
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows << QVariantList{QStringLiteral("K%1").arg(firstKey + i), QStringLiteral("V%1").arg(firstKey + i)};
    return rows;
}

int count(TestEnvironment& env, const QString& table)
{
    // The table name is quoted, so Chinese names and any other identifier can be counted.
    return env.db().scalar(QStringLiteral("SELECT count(*) FROM ") + kopr::db::QuoteIdent(table)).toInt();
}

}  // namespace

class ExchangeImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every test reads through the reader program named at build time;
        // importStoppedWhileTheSheetIsReadChangesNothing swaps it and restores it.
        kopr::workbook::SetReaderProgram(QStringLiteral(KOPR_SHEETREAD_PROGRAM));
        // Level 0 is one of the levels the Quorin form lets import; gateAndCancel sets one outside
        // them.
        UserLevel = 0;
    }
    void cleanup()
    {
        // Unloading each form and then delivering DeferredDelete events destroys dialogs posted
        // for deletion before the next test shows its own.
        for (const QString& name : ImportDialog::FormNames())
            ImportDialog::Unload(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kopr::outside::ClearCatalogFilesForTests();
        UserLevel = 0;
    }
    void readerCells_data();
    void readerCells();
    void readerFailures_data();
    void readerFailures();
    void numberText_data();
    void numberText();
    void stagingColumnsEqualTheList();
    void import_data();
    void import();
    void importTwiceCountsTheLastAlone();
    void importFailureChangesNothing_data();
    void importFailureChangesNothing();
    void quorinOption2ReplacesTable7Only();
    void gateAndCancel();
    void importStoppedWhileTheSheetIsReadChangesNothing();
    void chooserAndTemplate();
    void pathSave_data();
    void pathSave();
    void imputedSubmit();
    void imputedSubmitFailureChangesNothing();
    void quorinSubmitTwice();
};

void ExchangeImportTest::readerCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("cells.xls");
    QTest::newRow("xlsx") << QStringLiteral("cells.xlsx");
    QTest::newRow("ods") << QStringLiteral("cells.ods");
}

void ExchangeImportTest::readerCells()
{
    QFETCH(QString, file);
    TestEnvironment env(false);
    // Row 1 mixes text with leading zeros, whole and fractional numbers, a date, a gap and a
    // non-Latin character. Row 2 starts with a gap and is only two cells wide. Row 3 holds numbers
    // that read in exponent form.
    const QList<QVariantList> rows{
        {QStringLiteral("00123"), 123.0, 0.1, QDate(2024, 3, 7), QVariant(), QStringLiteral("尾")},
        {QVariant(), 12345.0},
        {1e15, 0.00001, -2.5}};
    // The target sheet comes second, after "Other", so the reader must find it by name and not by
    // position.
    const QString path = makeWorkbook(env, file, {{QStringLiteral("Other"), {{QStringLiteral("x")}}},
                                                  {QStringLiteral("公告参数A"), rows}});
    QList<QVariantList> got;
    QString error;
    // Asks for at most 100 rows of 6 columns.
    QVERIFY2(kopr::workbook::ReadSheet(path, QStringLiteral("公告参数A"), 100, 6, &got, &error), qPrintable(error));
    QCOMPARE(got.size(), 3);
    // Every number reads as text: 123.0 as "123" and 0.1 as "0.1". The date reads in ISO form, and
    // "00123" keeps its zeros because it was written as text.
    const QVariantList first{QStringLiteral("00123"), QStringLiteral("123"), QStringLiteral("0.1"),
                             QStringLiteral("2024-03-07"), QVariant(), QStringLiteral("尾")};
    QCOMPARE(got.at(0), first);
    QVERIFY(got.at(1).at(0).isNull());  // an empty cell is NULL, never ''
    QCOMPARE(got.at(1).at(1), QVariant(QStringLiteral("12345")));
    // Row 2 was written two cells wide yet reads six wide: the cells past the written ones are
    // null.
    QVERIFY(got.at(1).at(5).isNull());
    // 1e15 and 0.00001 read in exponent form with a two-digit exponent, as NumberText below also
    // shows.
    QCOMPARE(got.at(2).at(0), QVariant(QStringLiteral("1E+15")));
    QCOMPARE(got.at(2).at(1), QVariant(QStringLiteral("1E-05")));
    QCOMPARE(got.at(2).at(2), QVariant(QStringLiteral("-2.5")));
    // Rows past the limit are not read.
    QVERIFY(kopr::workbook::ReadSheet(path, QStringLiteral("公告参数A"), 2, 6, &got, &error));
    QCOMPARE(got.size(), 2);
}

void ExchangeImportTest::readerFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");  // empty: a good workbook without the sheet
    QTest::addColumn<QString>("expected");  // start of the description
    QTest::newRow("missing file") << QStringLiteral("none.xls") << QByteArray("-") << QStringLiteral("文件 [");
    QTest::newRow("missing sheet") << QStringLiteral("good.xlsx") << QByteArray() << QStringLiteral("工作表 [公告参数A] 没有找到！");
    QTest::newRow("garbage xls") << QStringLiteral("bad.xls") << QByteArray(4000, '\x07') << QStringLiteral("无法读取文件 [");
    QTest::newRow("garbage ods") << QStringLiteral("bad.ods") << QByteArray("PK\x03\x04 not really a zip") << QStringLiteral("无法读取文件 [");
    QTest::newRow("not a workbook kind") << QStringLiteral("bad.txt") << QByteArray("a,b") << QStringLiteral("无法读取文件 [");
    QTest::newRow("cut xlsx") << QStringLiteral("cut.xlsx") << QByteArray("cut") << QStringLiteral("无法读取文件 [");
    QTest::newRow("cut xls") << QStringLiteral("cut.xls") << QByteArray("cut") << QStringLiteral("无法读取文件 [");
}

void ExchangeImportTest::readerFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    TestEnvironment env(false);
    const QString path = env.path(file);
    // An empty byte array, or "cut", writes a real workbook of 300 rows on a sheet named "Other";
    // "cut" then halves the file on disk. "-" writes nothing, so the file is missing. Any other
    // bytes are written as the whole file.
    if (bytes.isEmpty() || bytes == "cut") {
        makeWorkbook(env, file, {{QStringLiteral("Other"), keyedRows(300)}});
        if (bytes == "cut") {  // a workbook cut in half, as a broken copy leaves it
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        }
    } else if (bytes != "-") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Prefilled so the test sees that a failed read empties the output rather than leaving it as
    // it was.
    QList<QVariantList> rows{{1}};
    QString error;
    // The sheet asked for is in none of these files, so every case fails; the checks then tell the
    // reasons apart by the start of the text.
    QVERIFY(!kopr::workbook::ReadSheet(path, QStringLiteral("公告参数A"), 2000, 143, &rows, &error));
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    QVERIFY(rows.isEmpty());
}

void ExchangeImportTest::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // These rows bound where the text switches to exponent form: 15 digits stay plain while 1.5e16
    // does not, and 0.0001 stays plain while 0.000015 does not.
    QTest::newRow("whole") << 12345.0 << QStringLiteral("12345");
    QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
    QTest::newRow("15 digits") << 123456789012345.0 << QStringLiteral("123456789012345");
    QTest::newRow("large") << 1.5e16 << QStringLiteral("1.5E+16");
    QTest::newRow("small") << 0.0001 << QStringLiteral("0.0001");
    QTest::newRow("smaller") << 0.000015 << QStringLiteral("1.5E-05");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
}

void ExchangeImportTest::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(kopr::workbook::NumberText(value), text);
}

void ExchangeImportTest::stagingColumnsEqualTheList()
{
    TestEnvironment env;
    QStringList list = kopr::exchange::ImputedColumns();
    // 85 column names, none repeated, in the same order in all three staging tables.
    QCOMPARE(list.size(), 85);
    QCOMPARE(QStringList(list).removeDuplicates(), 0);
    for (const char* table : {"imputed", "合格证数据表A", "合格证数据表7"})
        QCOMPARE(env.db().columns(QString::fromUtf8(table)), list);
    // imputedAAA alone has an ID column, placed before the list.
    QCOMPARE(env.db().columns(QStringLiteral("imputedAAA")), QStringList{QStringLiteral("ID")} + list);
}

void ExchangeImportTest::import_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");       // data rows written from row 1
    QTest::addColumn<int>("emptyAt");    // 0-based sheet row whose first cell is left empty, -1 none
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("firstKey");  // first stored key
    QTest::addColumn<QString>("done");
    // Row 1 is a header there and not read: 2 005 sheet rows, rows 2 to 2000 stored.
    QTest::newRow("vehicle 2 005 rows") << "导EXCALL表" << "v.xlsx" << 2005 << -1 << 1999 << "公告参数A" << "K2" << "Tavel公告参数据表共成功导入1999条数据。";
    // Ten rows with row 1 skipped leave nine. The row whose key is cleared is 0-based 4, sheet row
    // 5 with key K5; it is not stored, so eight are.
    QTest::newRow("vehicle empty middle row") << "导EXCALL表" << "v.xls" << 10 << 4 << 8 << "公告参数A" << "K2" << "Tavel公告参数据表共成功导入8条数据。";
    // Twenty rows with row 1 skipped leave 19, well under the row bound the case name gives.
    QTest::newRow("chassis rows 2 to 3000") << "导EXCALL表AA" << "c.ods" << 20 << -1 << 19 << "Korlan特商底盘A" << "K2" << "合格证数据表共成功导入19条数据。";
    // 导EXCALL表BBB reads row 1: a header there is stored as data.
    QTest::newRow("imputed row 1 stored") << "导EXCALL表BBB" << "i.xlsx" << 5 << -1 << 5 << "imputed" << "K1" << "合格证数据表共成功导入5条数据。";
    // The Quorin form in its first option reads row 1 as data and stores into 合格证数据表A.
    QTest::newRow("quorin option 1") << "导EXCALL表Quorin底号" << "q.xls" << 3 << -1 << 3 << "合格证数据表A" << "K1" << "Quorin底号KR共成功导入3条数据。";
}

void ExchangeImportTest::import()
{
    QFETCH(QString, form);
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, emptyAt);
    QFETCH(int, stored);
    QFETCH(QString, table);
    QFETCH(QString, firstKey);
    QFETCH(QString, done);
    TestEnvironment env;
    // The sheet is named after the target table. Only the key cell of row emptyAt is cleared; its
    // value cell stays.
    QList<QVariantList> data = keyedRows(rows);
    if (emptyAt >= 0)
        data[emptyAt][0] = QVariant();
    const QString path = makeWorkbook(env, file, {{table, data}});
    ImportDialog* dialog = ImportDialog::Show(form);
    QVERIFY(dialog);
    dialog->Text1()->setText(path);
    dialog->ImportSheetToTable();
    // Two messages, the confirmation question and the report whose title is checked next. On any
    // other count the failure prints every text.
    QVERIFY2(env.messages.requests.size() == 2, qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(env.messages.requests.at(1).title, QStringLiteral("系统提示"));
    QCOMPARE(count(env, table), stored);
    // The second line of Text2 carries the count of stored rows.
    QCOMPARE(dialog->Text2()->toPlainText().split(QLatin1Char('\n')).value(1), done);
    // The dialog is enabled again once the import returns.
    QVERIFY(dialog->isEnabled());
    const QStringList columns = env.db().columns(table);
    bool ok = false;
    // rowid order follows insertion here, so the first row read holds the first key stored.
    QSqlQuery q = env.db().query(QStringLiteral("SELECT * FROM ") + kopr::db::QuoteIdent(table) +
                                     QStringLiteral(" ORDER BY rowid"), {}, &ok);
    QVERIFY(ok && q.next());
    QCOMPARE(q.value(0).toString(), firstKey);
    QCOMPARE(q.value(1).toString(), QStringLiteral("V") + firstKey.mid(1));
    // The sheet is narrower than the table: the other columns hold no value.
    QVERIFY(q.value(2).isNull());
    QVERIFY(q.value(columns.size() - 1).isNull());
    if (emptyAt >= 0) {  // the row after the empty one is stored
        // emptyAt is 0-based, so the cleared key was K(emptyAt + 1) and the next row's key is
        // K(emptyAt + 2): K6 for emptyAt 4.
        const QString after = QStringLiteral("K%1").arg(emptyAt + 2);
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM ") + kopr::db::QuoteIdent(table) +
                                     QStringLiteral(" WHERE ") + kopr::db::QuoteIdent(columns.first()) + QStringLiteral(" = ?"),
                                 {after}).toInt(), 1);
    }
}

void ExchangeImportTest::importTwiceCountsTheLastAlone()
{
    TestEnvironment env;
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表BBB"));
    dialog->Text1()->setText(makeWorkbook(env, QStringLiteral("ten.xlsx"), {{QStringLiteral("imputed"), keyedRows(10)}}));
    dialog->ImportSheetToTable();
    dialog->Text1()->setText(makeWorkbook(env, QStringLiteral("five.xlsx"), {{QStringLiteral("imputed"), keyedRows(5, 100)}}));
    dialog->ImportSheetToTable();
    // The second import replaces the first, so the table holds 5 rows, not 15.
    QCOMPARE(count(env, QStringLiteral("imputed")), 5);
    QVERIFY(dialog->Text2()->toPlainText().endsWith(QStringLiteral("共成功导入5条数据。")));
}

void ExchangeImportTest::importFailureChangesNothing_data()
{
    QTest::addColumn<QString>("file");  // empty: no file named
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << "gone.xls" << "导入失败！\r\n文件 [";
    // An empty Text1 is still reported as a file name, the empty one, inside the brackets.
    QTest::newRow("no file named") << "" << "导入失败！\r\n文件 [] 没有找到！";
    QTest::newRow("missing sheet") << "other.xlsx" << "导入失败！\r\n工作表 [公告参数A] 没有找到！";
}

void ExchangeImportTest::importFailureChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    TestEnvironment env;
    // A row in the target beforehand shows that a failed import keeps it.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"公告参数A\" (\"Brevik编号\") VALUES ('kept')"));
    QString path;
    if (file == QStringLiteral("other.xlsx"))
        path = makeWorkbook(env, file, {{QStringLiteral("Sheet1"), keyedRows(3)}});
    else if (!file.isEmpty())
        path = env.path(file);
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表"));
    // Text2 is set first so the test sees that the failure leaves it as it was.
    dialog->Text2()->setPlainText(QStringLiteral("before"));
    dialog->Text1()->setText(path);
    dialog->ImportSheetToTable();
    QCOMPARE(env.messages.requests.size(), 2);  // the question and the failure, nothing after
    QVERIFY2(env.messages.lastText().startsWith(expected), qPrintable(env.messages.lastText()));
    QCOMPARE(count(env, QStringLiteral("公告参数A")), 1);
    QCOMPARE(dialog->Text2()->toPlainText(), QStringLiteral("before"));
    QVERIFY(dialog->isEnabled());
}

// 取消 in the progress window of a sheet that takes long to read: the import stays undone, with
// no message after the question, the table and the dialog as they were.
void ExchangeImportTest::importStoppedWhileTheSheetIsReadChangesNothing()
{
    TestEnvironment env;
    // The guard restores the real reader even when a check returns early.
    const auto restore = qScopeGuard([] { kopr::workbook::SetReaderProgram(QStringLiteral(KOPR_SHEETREAD_PROGRAM)); });
    const QString reader = env.path(QStringLiteral("endless-reader.sh"));
    // A reader that loops for ever, so the import waits in its progress window until it is
    // cancelled.
    QVERIFY(kopr::test::WriteScript(reader, QStringLiteral("while :; do :; done\n")));
    kopr::workbook::SetReaderProgram(reader);
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"公告参数A\" (\"Brevik编号\") VALUES ('kept')"));
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表"));
    dialog->Text2()->setPlainText(QStringLiteral("before"));
    dialog->Text1()->setText(makeWorkbook(env, QStringLiteral("ten.xlsx"), {{QStringLiteral("公告参数A"), keyedRows(10)}}));
    // The dialog the clerk works in, disabled while it imports: the progress window still takes 取消.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    // Presses 取消 once the progress window shows. stop() ends the watching after the import
    // returns, and the next two checks confirm that the press happened and that the window was
    // enabled then.
    kopr::test::CancelReadingWhenShown cancel;
    dialog->ImportSheetToTable();
    cancel.stop();
    QVERIFY(cancel.pressed());
    QVERIFY(cancel.windowEnabled());
    QCOMPARE(env.messages.requests.size(), 1);  // the question alone
    QCOMPARE(count(env, QStringLiteral("公告参数A")), 1);
    QCOMPARE(dialog->Text2()->toPlainText(), QStringLiteral("before"));
    QVERIFY(dialog->isEnabled());
}

void ExchangeImportTest::quorinOption2ReplacesTable7Only()
{
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"合格证数据表A\" (\"合格证编号\") VALUES ('A-kept')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"合格证数据表7\" (\"合格证编号\") VALUES ('7-old')"));
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表Quorin底号"));
    // Option2 turns the import to 合格证数据表7, and its template to 主品零件.xls as checked at the end.
    dialog->findChild<QRadioButton*>(QStringLiteral("Option2"))->setChecked(true);
    dialog->Text1()->setText(makeWorkbook(env, QStringLiteral("q.xlsx"), {{QStringLiteral("合格证数据表7"), keyedRows(4)}}));
    dialog->ImportSheetToTable();
    QCOMPARE(count(env, QStringLiteral("合格证数据表A")), 1);
    QCOMPARE(count(env, QStringLiteral("合格证数据表7")), 4);
    // The old row of table 7 is gone, so the table was replaced; table A keeps its row.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM \"合格证数据表7\" WHERE \"合格证编号\" = '7-old'")).toInt(), 0);
    QCOMPARE(dialog->TemplatePath(), env.path(QStringLiteral("主品零件.xls")));
}

void ExchangeImportTest::gateAndCancel()
{
    TestEnvironment env;
    const QString path = makeWorkbook(env, QStringLiteral("q.xlsx"), {{QStringLiteral("合格证数据表A"), keyedRows(2)},
                                                                      {QStringLiteral("公告参数A"), keyedRows(3)}});
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"合格证数据表A\" (\"合格证编号\") VALUES ('kept')"));
    UserLevel = 5;  // outside {16, 0, 6, 21}
    ImportDialog* quorin = ImportDialog::Show(QStringLiteral("导EXCALL表Quorin底号"));
    quorin->Text1()->setText(path);
    quorin->ImportSheetToTable();
    // The import stops at once: the only message is the administrator text, with no question
    // asked, and the kept row remains.
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.lastText(), QString::fromUtf8(kopr::kNotAdministratorText));
    QCOMPARE(count(env, QStringLiteral("合格证数据表A")), 1);
    // The vehicle import has no gate; Cancel leaves the table as it was.
    env.messages.clear();
    ImportDialog* vehicle = ImportDialog::Show(QStringLiteral("导EXCALL表"));
    vehicle->Text1()->setText(path);
    // The next message is answered Cancel. The only message is then the question, and 公告参数A stays
    // empty.
    env.messages.answer(MsgResult::Cancel);
    vehicle->ImportSheetToTable();
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.requests.first().text, QStringLiteral("你确定此操作吗？\r\n导整车维护表，请细心，不可恢复！\r\n"));
    QCOMPARE(count(env, QStringLiteral("公告参数A")), 0);
}

void ExchangeImportTest::chooserAndTemplate()
{
    TestEnvironment env;
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表"));
    // One answer is queued, so the second chooser request finds none and counts as cancelled.
    env.files.answers.enqueue(QStringLiteral("/x/a.xls"));
    dialog->ChooseImportFile();
    dialog->ChooseImportFile();  // cancelled: the name stays
    QCOMPARE(dialog->Text1()->text(), QStringLiteral("/x/a.xls"));
    // Both calls asked for a file, each with its own filter.
    QCOMPARE(env.files.requests.size(), 2);
    QVERIFY(env.files.requests.at(0).filter.isEmpty());  // every file at the first showing
    QCOMPARE(env.files.requests.at(1).filter, QStringLiteral("Excel文件(*.xls *.xlsx *.ods)"));

    const QString tmpl = env.path(QStringLiteral("导入模版/Tavel公告参数A.xls"));
    dialog->ShowImportTemplate();
    // A missing template is reported with its full path and is not opened.
    QCOMPARE(env.messages.lastText(), QStringLiteral("文件 [") + tmpl + QStringLiteral("] 没有找到！"));
    QVERIFY(env.shell.opened.isEmpty());
    QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("导入模版")));
    // An empty file is enough for the template to exist.
    QFile(tmpl).open(QIODevice::WriteOnly);
    dialog->ShowImportTemplate();
    QCOMPARE(env.shell.opened, QStringList{tmpl});
}

void ExchangeImportTest::pathSave_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<MsgResult>("answer");
    QTest::newRow("quote, No") << "C:/a'b/质量.mdb" << MsgResult::No;
    QTest::newRow("empty, Yes") << "" << MsgResult::Yes;
}

void ExchangeImportTest::pathSave()
{
    QFETCH(QString, path);
    QFETCH(MsgResult, answer);
    TestEnvironment env;
    // With the row inserted here the table holds two rows. Each takes the typed path as it is, an
    // embedded quote included.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"路径\" (\"路径\") VALUES ('second row')"));
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表AA"));
    // 1185 / 15 is 79.
    QCOMPARE(dialog->height(), 1185 / 15);
    dialog->Text1()->setText(path);
    // The first answer closes the success message and the second answers the restart question.
    // Only Yes ends the program.
    env.messages.answer(MsgResult::Ok);
    env.messages.answer(answer);
    const int endsBefore = kopr::EndProgramCalls();
    dialog->SavePath();
    QCOMPARE(env.messages.texts(), (QStringList{QStringLiteral("路径一致性证书表成功！\r\n呵呵"),
                                                QStringLiteral("请退出系统重新启动程序?")}));
    // Every row takes the path, stored as typed.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM \"路径\" WHERE \"路径\" = ?"), {path}).toInt(), 2);
    QCOMPARE(kopr::EndProgramCalls() - endsBefore, answer == MsgResult::Yes ? 1 : 0);
    // Whatever the answer, the dialog stays shown.
    QVERIFY(dialog->isVisible());
}

void ExchangeImportTest::imputedSubmit()
{
    TestEnvironment env;
    const QStringList columns = kopr::exchange::ImputedColumns();
    // H1 fills two more columns, so the copy is checked beyond the key.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputed\" (\"合格证编号\", \"其它信息\", \"发证日期\") VALUES ('H1', 'last', '2024-01-02')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputed\" (\"合格证编号\") VALUES ('H2')"));
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表BBB"));
    dialog->Submit();
    // The question, then the report that imputed was cleared, then the report of the copy.
    QCOMPARE(env.messages.texts(), (QStringList{QStringLiteral("你确定此操作吗？\r\n导合格证数据表表，请细心，不可恢复！\r\n"),
                                                QStringLiteral("清零成功！"), QStringLiteral("合格证数据表成功!")}));
    QCOMPARE(count(env, QStringLiteral("imputed")), 0);
    // Both rows move: imputed is emptied and imputedAAA gains them, with H1's other columns
    // intact.
    QCOMPARE(count(env, QStringLiteral("imputedAAA")), 2);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"其它信息\" || \"发证日期\" FROM \"imputedAAA\" WHERE \"合格证编号\" = 'H1'")).toString(),
             QStringLiteral("last2024-01-02"));
    // Twice without an import between: nothing more is copied, both messages again.
    env.messages.clear();
    dialog->Submit();
    // A second submit asks and reports again though imputed is empty, so no row is added.
    QCOMPARE(env.messages.requests.size(), 3);
    QCOMPARE(count(env, QStringLiteral("imputedAAA")), 2);
}

void ExchangeImportTest::imputedSubmitFailureChangesNothing()
{
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputed\" (\"合格证编号\") VALUES ('H1')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputedAAA\" (\"合格证编号\") VALUES ('old')"));
    // A trigger makes the delete fail after the copy ran: the copy must not stay.
    KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON \"imputed\" BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    kopr::exchange::SubmitImputedRows();
    QCOMPARE(env.messages.requests.size(), 2);
    // Two messages, the last carrying the trigger's text, and both tables keep their one row.
    QVERIFY(env.messages.lastText().contains(QStringLiteral("locked")));
    QCOMPARE(count(env, QStringLiteral("imputed")), 1);
    QCOMPARE(count(env, QStringLiteral("imputedAAA")), 1);
}

void ExchangeImportTest::quorinSubmitTwice()
{
    TestEnvironment env;
    // A database file made here is registered as the VUMA catalog below.
    const QString file = env.path(QStringLiteral("vuma.db"));
    {
        // The inner scope closes this connection before the submit opens the file.
        kopr::db::Connection c;
        QVERIFY(c.openOrCreate(file));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE \"Quorin底号KR\" (\"车型\" TEXT, \"VIN码\" TEXT, \"发动机号\" TEXT, \"Selk计划号\" TEXT, \"备注\" TEXT)")));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE \"Quorin底号\" (\"车型\" TEXT, \"VIN码\" TEXT, \"发动机号\" TEXT, \"Selk计划号\" TEXT, \"备注\" TEXT, \"时间\" TEXT)")));
        // Two rows in the KR table, one with a NULL 备注.
        QVERIFY(c.exec(QStringLiteral("INSERT INTO \"Quorin底号KR\" VALUES ('M1', 'VIN1', 'E1', 'P1', NULL), ('M2', 'VIN2', 'E2', 'P2', 'b')")));
    }
    kopr::outside::SetCatalogFileForTests(QStringLiteral("VUMA"), file);
    kopr::exchange::SubmitQuorinRows();
    // The main database still runs a statement between the two submits.
    KOPR_EXEC(env, QStringLiteral("SELECT 1"));
    kopr::exchange::SubmitQuorinRows();
    QCOMPARE(env.messages.texts().filter(QStringLiteral("Quorin底号成功!")).size(), 2);
    kopr::db::Connection c;
    QVERIFY(c.open(file));
    // Each submit copies both rows, so Quorin底号 holds 4 while Quorin底号KR keeps its 2.
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"Quorin底号\"")).toInt(), 4);
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"Quorin底号KR\"")).toInt(), 2);
    // Each copy carries the time of its own submit.
    const QDateTime stamped = QDateTime::fromString(
        c.scalar(QStringLiteral("SELECT min(\"时间\") FROM \"Quorin底号\"")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Even the oldest stamp is within a minute of now, and no copy lacks one.
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"Quorin底号\" WHERE \"时间\" IS NULL")).toInt(), 0);
    // A catalog that cannot be opened is reported, with no success text.
    env.messages.clear();
    // A catalog path with no file behind it gives two messages, the last naming VUMA.
    kopr::outside::SetCatalogFileForTests(QStringLiteral("VUMA"), env.path(QStringLiteral("gone.db")));
    kopr::exchange::SubmitQuorinRows();
    QCOMPARE(env.messages.requests.size(), 2);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("VUMA")));
}

QTEST_MAIN(ExchangeImportTest)
#include "test_exchange_import.moc"
