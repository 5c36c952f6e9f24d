// The lists of Tavel公告参数, Tavel公告参数B and 作废证: paging, page combo, sorting, searching,
// filter holders, the search panel setting and the edit step.
#include "EditorFieldMap.h"
#include "EditorFormBase.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "RecordBinder.h"
#include "Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

using namespace kopr::test;

namespace {

frmMerchList* openList(const QString& name)
{
    return qobject_cast<frmMerchList*>(kopr::ShowForm(name));
}

// Each list keeps its filter condition in its own text box on frmMain: 4 for frmMerch整车输入, 5 for
// frmMerch, and any other name falls to 6. The tests call this box the holder.
QString holderOf(const QString& name)
{
    const int n = name == QStringLiteral("frmMerch整车输入") ? 4 : name == QStringLiteral("frmMerch") ? 5 : 6;
    return frmMain::Instance()->TextValue(n);
}

// Maps a list to the table it shows. Any name other than the first two falls to 作废证, so a mistyped
// list name silently picks that table.
QString tableOf(const QString& name)
{
    return name == QStringLiteral("frmMerch整车输入") ? QStringLiteral("Tavel公告参数")
           : name == QStringLiteral("frmMerch")     ? QStringLiteral("Tavel公告参数B")
                                                   : QStringLiteral("作废证");
}

// A value whose search condition on `field` is `extra` characters longer than the holder of
// list `name` keeps (0: exactly as long). With `quote`, the value is as long, but its last
// character is a quote, which the condition doubles: one character more.
QString valueFillingHolder(const QString& name, const QString& field, int extra, bool quote = false)
{
    // Uses the same name-to-box mapping as holderOf, so both helpers look at the same holder.
    const int n = name == QStringLiteral("frmMerch整车输入") ? 4 : name == QStringLiteral("frmMerch") ? 5 : 6;
    // Room for the value is the holder's maxLength less the length of a condition with an empty
    // value. For example, a maxLength of 200 and an empty condition of 20 characters leave 180
    // characters for extra 0, or 181 for extra 1.
    const int room = frmMain::Instance()->Text(n)->maxLength() -
                     int(kopr::EqualCondition(field, QString()).size()) + extra;
    // In the quote case the value keeps length room: room - 1 letters plus the quote. Only the
    // doubling of that quote inside the condition pushes the condition one character past the
    // holder.
    return quote ? QString(room - 1, QLatin1Char('L')) + QLatin1Char('\'') : QString(room, QLatin1Char('L'));
}

// Fills the field combo's edit text and the value box before clicking cmdFind, so the find step
// sees both.
void searchList(QWidget* form, const QString& field, const QString& value)
{
    child<QComboBox>(form, "Combo1")->setEditText(field);
    child<QLineEdit>(form, "FTextBox1")->setText(value);
    click(form, "cmdFind");
}

}  // namespace

// A Qt Test suite. QtTest runs initTestCase once, then init and cleanup around every test
// function. It runs each function that has a _data companion once per data row, and finishes with
// cleanupTestCase.
class CertificateListsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void paging_data();
    void paging();
    void allRowsAndBack();
    void allRowsWithoutRebuild();
    void twoPagesThroughAllRows();
    void sortFlipsWithinPage();
    void ctrlASelectsThePage();
    void rowsShowStatusAndNulls();
    void search_data();
    void search();
    void searchRefusals_data();
    void searchRefusals();
    void filterOutlivesTheWindowAndAllDropsIt();
    void failingSearchKeepsFilter();
    void failingLoadIsReportedOnce_data();
    void failingLoadIsReportedOnce();
    void searchPanelSettingIsShared();
    void editBindsTheRowThroughItsEditor_data();
    void editBindsTheRowThroughItsEditor();
    void editWithoutSelectionOrRow();
    void navigationShowsListOnceAndKeepsPage();
    void navigationItemsOpenTheirLists();
    void wholeIdsFitTheDesignedColumn_data();
    void wholeIdsFitTheDesignedColumn();
    void editorsOpenRowsWithNullSideColumns_data();
    void editorsOpenRowsWithNullSideColumns();

private:
    // Owns the test environment for the whole run. It is created first in initTestCase and reset
    // last in cleanupTestCase.
    std::unique_ptr<TestEnvironment> env_;
};

void CertificateListsTest::initTestCase()
{
    // The environment comes first, because the form registration and the main window below rely on
    // it.
    env_ = std::make_unique<TestEnvironment>();
    RegisterListForms();
    // The main window is sized and shown once for the run. Later tests measure list widths and
    // look up active MDI sub-windows inside it.
    frmMain::Instance()->resize(1200, 900);
    frmMain::Instance()->show();
}

void CertificateListsTest::init()
{
    // Empties the three list tables and 大箱, so every test starts from no rows and adds only the
    // rows it needs.
    for (const char* table : {"Tavel公告参数", "Tavel公告参数B", "作废证", "大箱"})
        KOPR_EXEC(*env_, QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromUtf8(table)));
    // Clears all three holders, so no filter from the previous test narrows the next test's lists.
    for (int n : {4, 5, 6})
        frmMain::Instance()->SetTextValue(n, QString());
    // An empty MerchBar leaves the search panel shown. searchPanelSettingIsShared shows that "n"
    // hides it.
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar"), QString());
    RegisterListForms();  // the editors' own binders, where the editors are built
    // Cleared last, so the message checks in each test see only the messages that test raised.
    env_->messages.clear();
}

void CertificateListsTest::cleanup()
{
    // The lists are unloaded first. The binders are then replaced with empty ones, which drops
    // lambdas that captured test locals (bound, calls) by reference before those locals go away.
    unloadAllLists();
    for (const char* name : {"frmTavel公告参数", "frmTavel公告参数AB", "frmTavel公告参数作废证AB"})
        kopr::RegisterRecordBinder(QString::fromUtf8(name), {});
}

void CertificateListsTest::cleanupTestCase()
{
    // The main window is unloaded and its pending deletions flushed before the environment is
    // reset, so no widget outlives the environment.
    frmMain::Unload();
    flushDeletes();
    env_.reset();
}

void CertificateListsTest::paging_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("entries");
    // Four digits, 1 for an enabled button and 0 for a disabled one, in the order first, previous,
    // next, last.
    QTest::addColumn<QString>("firstButtons");  // first, previous, next, last on page 1
    QTest::addColumn<int>("lastPageRows");

    // Entry 0 of the page combo is always "[全部]", so page k sits at combo index k.
    const QString all = QStringLiteral("[全部]");
    QTest::newRow("empty: no page entries") << "frmMerch" << 0 << QStringList() << "0000" << 0;
    QTest::newRow("1 row") << "frmMerch" << 1 << QStringList{all, "1"} << "0000" << 1;
    QTest::newRow("50 rows, one full page") << "frmMerch" << 50 << QStringList{all, "1"} << "0000" << 50;
    QTest::newRow("100 rows") << "frmMerch" << 100 << QStringList{all, "1", "2"} << "0011" << 50;
    // At 50 rows a page, 101 rows split into 50, 50 and 1, which gives three page entries and a
    // one-row last page.
    QTest::newRow("101 rows") << "frmMerch作废" << 101 << QStringList{all, "1", "2", "3"} << "0011" << 1;
    QTest::newRow("250 rows") << "frmMerch" << 250 << QStringList{all, "1", "2", "3", "4", "5"} << "0011" << 50;
    // The parameter list pages 100 rows, so 101 rows give pages of 100 and 1, and 250 rows give
    // 100, 100 and 50.
    QTest::newRow("parameters, 100 a page: 101") << "frmMerch整车输入" << 101 << QStringList{all, "1", "2"} << "0011" << 1;
    QTest::newRow("parameters, 250") << "frmMerch整车输入" << 250 << QStringList{all, "1", "2", "3"} << "0011" << 50;
}

void CertificateListsTest::paging()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(QStringList, entries);
    QFETCH(QString, firstButtons);
    QFETCH(int, lastPageRows);
    // The filled rows carry the IDs 1 to rows, as the newest-first checks below rely on.
    QVERIFY(fillRows(*env_, tableOf(name), rows));

    frmMerchList* list = openList(name);
    QVERIFY(list);
    const int perPage = list->RowsPerPage();
    // The page size depends on the list: 100 for the parameter list and 50 for the others.
    QCOMPARE(perPage, name == QStringLiteral("frmMerch整车输入") ? 100 : 50);
    QCOMPARE(comboEntries(list), entries);
    QCOMPARE(pagingButtons(list), firstButtons);
    const QStringList firstPage = pageIds(list);
    QCOMPARE(firstPage.size(), std::min(rows, perPage));
    if (rows > 0) {
        // Pages run newest first, so page 1 starts with the highest ID, which equals the row
        // count.
        QCOMPARE(firstPage.first(), QString::number(rows));  // newest first
        QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
        QCOMPARE(child<FCombo>(list, "cboPage")->Text(), QStringLiteral("1"));  // shown on its face
    }
    // The status line counts every row and the rows of the current page.
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %2 条.").arg(rows).arg(firstPage.size()));

    click(list, "cmdLast");
    const QStringList lastPage = pageIds(list);
    QCOMPARE(lastPage.size(), lastPageRows);
    // Only when there is more than one page. The last page then ends with ID 1 and starts at
    // lastPageRows. For example, 250 rows on frmMerch give a last page of 50 down to 1.
    if (rows > perPage) {
        QCOMPARE(lastPage.last(), QStringLiteral("1"));
        QCOMPARE(lastPage.first(), QString::number(lastPageRows));
        QCOMPARE(pagingButtons(list), QStringLiteral("1100"));
        QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %2 条.").arg(rows).arg(lastPageRows));
        // One page back: the rows just above the last page.
        click(list, "cmdPre");
        // The page before the last ends one ID above the last page's first ID. With 101 rows on
        // frmMerch作废, the last page is {1}, so the previous page ends with 2.
        QCOMPARE(pageIds(list).last(), QString::number(lastPageRows + 1));
        // With "[全部]" at index 0, the page before the last sits at entries.size() - 2. For
        // example, four entries put it at index 2.
        QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), int(entries.size()) - 2);
        click(list, "cmdFirst");
        QCOMPARE(pageIds(list), firstPage);
    }
    // Moving between pages leaves the combo's entries as they were built.
    QCOMPARE(comboEntries(list), entries);
}

void CertificateListsTest::allRowsAndBack()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 101));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    // Showing all rows swaps the page entries for the single entry "[分页]" and disables all four
    // buttons. All 101 rows load at once.
    list->ChoosePage(0);
    QCOMPARE(pageIds(list).size(), 101);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "[分页]"}));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 0);
    QCOMPARE(pagingButtons(list), QStringLiteral("0000"));
    QCOMPARE(statusText(), QStringLiteral("共 101 条商品记录, 当前页 101 条."));

    list->ChoosePage(1);  // "[分页]"
    // Going back to pages rebuilds the page entries and lands on page 1, with 50 rows.
    QCOMPARE(pageIds(list).size(), 50);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1", "2", "3"}));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    QCOMPARE(pagingButtons(list), QStringLiteral("0011"));

    child<FCombo>(list, "cboPage")->setListIndex(3);  // a choice in the combo loads its page
    // The third page of 101 rows holds only the oldest row.
    QCOMPARE(pageIds(list), QStringList{"1"});
    QCOMPARE(pagingButtons(list), QStringLiteral("1100"));
}

void CertificateListsTest::allRowsWithoutRebuild()
{
    // One page: "[全部]" keeps the entries "[全部]", "1", and "1" returns to pages.
    QVERIFY(fillRows(*env_, QStringLiteral("作废证"), 30));
    frmMerchList* list = openList(QStringLiteral("frmMerch作废"));
    const QStringList page = pageIds(list);
    list->ChoosePage(0);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1"}));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 0);
    // Thirty rows fit on one page, so showing all of them loads the same rows in the same order.
    QCOMPARE(pageIds(list), page);
    list->ChoosePage(1);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1"}));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    QCOMPARE(pageIds(list), page);
}

void CertificateListsTest::twoPagesThroughAllRows()
{
    // Eighty rows give pages of 50 and 30, which the last checks count after going through all
    // rows and back.
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 80));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    list->ChoosePage(0);
    list->ChoosePage(1);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1", "2"}));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    click(list, "cmdNext");
    // After the rebuild, cmdNext moves the combo to page 2, whose 30 rows make it the last page.
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 2);
    QCOMPARE(pageIds(list).size(), 30);
    QCOMPARE(pagingButtons(list), QStringLiteral("1100"));
}

void CertificateListsTest::sortFlipsWithinPage()
{
    // IDs 5, 99 and 100 differ in order as numbers and as text, so the checks below tell the two
    // kinds of sort apart.
    for (int id : {5, 99, 100})
        KOPR_EXEC(*env_, "INSERT INTO \"Tavel公告参数B\" (\"ID\", \"车型系列名称代号\") VALUES (?, ?)", id,
                  QStringLiteral("C%1").arg(id));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QHeaderView* header = list1(list)->header();
    // Before any click the page is in descending ID order.
    QCOMPARE(pageIds(list), (QStringList{"100", "99", "5"}));
    emit header->sectionClicked(1);  // another column: ascending
    // The series names compare as text, so "C100" sorts first.
    QCOMPARE(pageIds(list), (QStringList{"100", "5", "99"}));  // "C100" < "C5" < "C99" as text
    emit header->sectionClicked(1);  // same column again: reversed
    QCOMPARE(pageIds(list), (QStringList{"99", "5", "100"}));
    // A different column starts ascending again. The IDs also compare as text, so "100" comes
    // before "5".
    emit header->sectionClicked(0);
    QCOMPARE(pageIds(list), (QStringList{"100", "5", "99"}));  // IDs sort as text
}

void CertificateListsTest::ctrlASelectsThePage()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 5));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QTreeWidget* tree = list1(list);
    // Ctrl+Shift+A selects nothing, while Ctrl+A alone selects every row of the page.
    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tree->selectedItems().size(), 0);
    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(tree->selectedItems().size(), 5);
    // Delete neither removes rows from the tree nor clears the selection.
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(tree->topLevelItemCount(), 5);
    QCOMPARE(tree->selectedItems().size(), 5);
}

void CertificateListsTest::rowsShowStatusAndNulls()
{
    // A row of NULLs (SD included) and a row whose SD is no number both load and show "未审证".
    KOPR_EXEC(*env_, "INSERT INTO \"Tavel公告参数B\" (\"ID\") VALUES (1)");
    // Row 2 sets a colour and a non-numeric SD. Row 1 leaves everything but ID as NULL.
    KOPR_EXEC(*env_, "INSERT INTO \"Tavel公告参数B\" (\"ID\", \"车身颜色\", \"SD\") VALUES (2, '红', 'x')");
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QTreeWidget* tree = list1(list);
    QCOMPARE(tree->topLevelItemCount(), 2);
    // The issued list has eight columns, with 状态 last.
    QCOMPARE(tree->columnCount(), 8);
    QCOMPARE(tree->headerItem()->text(7), QStringLiteral("状态"));
    // Newest first: item 0 is ID 2 with its colour, and item 1 is ID 1, whose NULL colour shows as
    // empty text.
    QCOMPARE(tree->topLevelItem(0)->text(5), QStringLiteral("红"));
    QCOMPARE(tree->topLevelItem(1)->text(5), QString());
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        QCOMPARE(item->text(7), QStringLiteral("未审证"));
        // Every row of the status list gets the same colour, the state image, and a key made of
        // "k" and its ID text.
        QCOMPARE(item->foreground(0).color(), QColor(183, 2, 143));
        QCOMPARE(item->data(0, frmMerchList::kImageRole).toInt(), frmMerchList::kStateImage);
        QCOMPARE(item->data(0, frmMerchList::kKeyRole).toString(), QStringLiteral("k") + item->text(0));
    }

    // The parameter list has no status column and keeps the plain image.
    KOPR_EXEC(*env_, "INSERT INTO \"Tavel公告参数\" (\"ID\", \"Brevik编号\") VALUES (7, NULL)");
    frmMerchList* parameters = openList(QStringLiteral("frmMerch整车输入"));
    QTreeWidget* ptree = list1(parameters);
    QCOMPARE(ptree->headerItem()->text(7), QStringLiteral("发动机编号"));
    QCOMPARE(ptree->topLevelItem(0)->text(7), QString());
    // The parameter list's eighth column is 发动机编号. A NULL there shows as empty text, and the row
    // keeps the plain image.
    QCOMPARE(ptree->topLevelItem(0)->data(0, frmMerchList::kImageRole).toInt(), frmMerchList::kPlainImage);
    // NULL columns load without raising any message.
    QVERIFY(env_->messages.requests.isEmpty());
}

void CertificateListsTest::search_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("ids");
    // An empty refusal means the search is expected to run and reopen the list with the listed
    // IDs.
    QTest::addColumn<QString>("refusal");  // empty: the search runs

    // Default-constructed, so it is empty and marks the rows that expect no refusal.
    const QString none;
    QTest::newRow("issued by VIN") << "frmMerch" << "车辆识别号" << "VIN7" << QStringList{"7"} << none;
    QTest::newRow("issued by model, newest first") << "frmMerch" << "车型系列名称代号" << "M1" << QStringList{"10", "7", "4", "1"} << none;
    QTest::newRow("values compare without case") << "frmMerch" << "车辆识别号" << "vin7" << QStringList{"7"} << none;
    QTest::newRow("engine number in other case") << "frmMerch" << "发动机编号" << "e3" << QStringList{"3"} << none;
    QTest::newRow("voided by engine number") << "frmMerch作废" << "发动机编号" << "E2" << QStringList{"2"} << none;
    QTest::newRow("a quote in the value finds its row") << "frmMerch作废" << "车辆识别号" << "O'Neil" << QStringList{"11"} << none;
    QTest::newRow("parameters by vehicle model") << "frmMerch整车输入" << "车辆型号名称代号" << "X'1" << QStringList{"11"} << none;
    QTest::newRow("no match: empty page") << "frmMerch" << "车辆识别号" << "none" << QStringList{} << none;
    // The value is a literal: it cannot widen the condition.
    QTest::newRow("injection stays a value") << "frmMerch" << "车辆识别号" << "x' or '1'='1" << QStringList{} << none;

    // Control characters are refused before any statement; the previous filter and rows stay.
    const QString control = QStringLiteral("搜索内容不能包含换行、制表符等控制字符！");
    QTest::newRow("NUL in the value") << "frmMerch" << "车辆识别号" << QString(QStringLiteral("VIN7") + QChar(0)) << QStringList{} << control;
    QTest::newRow("pasted line break") << "frmMerch整车输入" << "车辆识别号" << "VIN7\r\n" << QStringList{} << control;
    QTest::newRow("line feed alone") << "frmMerch" << "车辆识别号" << "VIN\n7" << QStringList{} << control;
    QTest::newRow("tab") << "frmMerch作废" << "车辆识别号" << "VIN\t7" << QStringList{} << control;
    QTest::newRow("DEL") << "frmMerch" << "发动机编号" << "E7\x7f" << QStringList{} << control;

    // The holder keeps the whole condition or none of it (a truncated one would find nothing).
    // Row 12's VIN is exactly as long as the holder allows.
    const QString tooLong = QStringLiteral("搜索内容太长！");
    const QString vin = QStringLiteral("车辆识别号");
    // For each list, a value that fills its holder exactly finds row 12, while one character more
    // is refused as too long.
    for (const char* list : {"frmMerch整车输入", "frmMerch", "frmMerch作废"}) {
        const QString name = QString::fromUtf8(list);
        QTest::addRow("%s: value just at the limit", list) << name << vin << valueFillingHolder(name, vin, 0) << QStringList{"12"} << none;
        QTest::addRow("%s: one past the limit", list) << name << vin << valueFillingHolder(name, vin, 1) << QStringList{} << tooLong;
    }
    // The value's own length would fit; its quote, doubled in the condition, does not.
    QTest::newRow("doubled quote past the limit") << "frmMerch" << vin << valueFillingHolder("frmMerch", vin, 0, true) << QStringList{} << tooLong;
}

void CertificateListsTest::search()
{
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, ids);
    QFETCH(QString, refusal);
    const QString table = tableOf(name);
    QVERIFY(fillRows(*env_, table, 10));
    // SQL doubles each quote inside a literal, so row 11 stores O'Neil and X'1.
    KOPR_EXEC(*env_, QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"车辆识别号\", \"车辆型号名称代号\") VALUES (11, 'O''Neil', 'X''1')").arg(table));
    // Row 12's VIN fills this list's holder exactly, so the limit rows have a row to find.
    KOPR_EXEC(*env_, QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"车辆识别号\") VALUES (12, ?)").arg(table),
              valueFillingHolder(name, QStringLiteral("车辆识别号"), 0));
    // Every holder starts with the condition for VIN9, so each list opens showing row 9 alone.
    // This lets the test check that a refusal keeps the filter and that other lists keep theirs.
    const QString kept = kopr::EqualCondition(QStringLiteral("车辆识别号"), QStringLiteral("VIN9"));
    for (int n : {4, 5, 6})
        frmMain::Instance()->SetTextValue(n, kept);

    // A QPointer, so that if the window is deleted when a successful search reopens the list, the
    // pointer becomes null rather than dangling.
    QPointer<frmMerchList> list = openList(name);
    QCOMPARE(pageIds(list), QStringList{"9"});
    child<QComboBox>(list, "Combo1")->setEditText(field);
    child<QLineEdit>(list, "FTextBox1")->setText(value);
    QCOMPARE(child<QLineEdit>(list, "FTextBox1")->text(), value);  // the box holds the value as given
    click(list, "cmdFind");
    // After a refusal: exactly that message appears, the holder still holds the VIN9 condition,
    // the same window stays active, and row 9 and its status stay.
    if (!refusal.isEmpty()) {
        QCOMPARE(env_->messages.texts(), QStringList{refusal});
        QCOMPARE(holderOf(name), kept);
        QVERIFY(list);  // not reopened: the same window with the same rows
        QCOMPARE(frmMain::Instance()->MdiArea()->activeSubWindow()->widget(), list.data());
        QCOMPARE(pageIds(list), QStringList{"9"});
        QCOMPARE(statusText(), QStringLiteral("共 1 条商品记录, 当前页 1 条."));
    } else {
        QVERIFY2(env_->messages.requests.isEmpty(), qPrintable(env_->messages.texts().join('|')));
        frmMerchList* reopened = qobject_cast<frmMerchList*>(frmMain::Instance()->MdiArea()->activeSubWindow()->widget());
        QVERIFY(reopened);
        QCOMPARE(reopened->objectName(), name);
        QCOMPARE(pageIds(reopened), ids);
        QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(ids.size()));
        QCOMPARE(holderOf(name), kopr::EqualCondition(field, value));  // the whole condition
    }
    // The other lists keep their own holders.
    for (const QString& other : {QStringLiteral("frmMerch整车输入"), QStringLiteral("frmMerch"), QStringLiteral("frmMerch作废")})
        if (other != name)
            QCOMPARE(holderOf(other), kept);
}

void CertificateListsTest::searchRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty value") << "frmMerch" << "车辆识别号" << "" << "搜索项不能为空！";
    QTest::newRow("empty field") << "frmMerch" << "" << "VIN1" << "搜索项不能为空！";
    // A column of the table, but not one the list offers.
    QTest::newRow("column not offered") << "frmMerch" << "车身颜色" << "红" << "搜索项 [车身颜色] 没有找到！";
    QTest::newRow("parameter field on issued list") << "frmMerch" << "车辆型号名称代号" << "x" << "搜索项 [车辆型号名称代号] 没有找到！";
    QTest::newRow("statement text as field") << "frmMerch作废" << "1=1 or 车辆识别号" << "x" << "搜索项 [1=1 or 车辆识别号] 没有找到！";
}

void CertificateListsTest::searchRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // No holder is set, so the list opens with all three rows.
    QVERIFY(fillRows(*env_, tableOf(name), 3));
    frmMerchList* list = openList(name);
    searchList(list, field, value);
    QCOMPARE(env_->messages.texts(), QStringList{message});
    // A refused search writes nothing into the empty holder, and the three rows stay.
    QCOMPARE(holderOf(name), QString());
    QVERIFY(!list->isHidden());  // not reopened
    QCOMPARE(pageIds(list).size(), 3);
}

void CertificateListsTest::filterOutlivesTheWindowAndAllDropsIt()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 6));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    searchList(list, QStringLiteral("车型系列名称代号"), QStringLiteral("M2"));
    // A search writes " where field='value'" into the holder.
    QCOMPARE(holderOf(QStringLiteral("frmMerch")), QStringLiteral(" where 车型系列名称代号='M2'"));
    // Read through Existing, because the search may reopen the window and leave the local pointer
    // stale.
    QCOMPARE(pageIds(frmMerch::Existing()), (QStringList{"5", "2"}));

    // Closing leaves no instance. Pending deletions are flushed before reopening, so the reopen
    // builds a new window.
    click(frmMerch::Existing(), "XPButton1");  // 关闭
    QVERIFY(!frmMerch::Existing());
    flushDeletes();
    list = openList(QStringLiteral("frmMerch"));
    // The holder outlives the window, so the new window applies the same filter.
    QCOMPARE(pageIds(list), (QStringList{"5", "2"}));

    click(list, "XPButton2");  // 全部
    // 全部 writes a condition that holds for every row, and all six rows come back.
    QCOMPARE(holderOf(QStringLiteral("frmMerch")), QStringLiteral("Where Tavel公告参数B.Id = Tavel公告参数B.Id"));
    QCOMPARE(pageIds(frmMerch::Existing()).size(), 6);

    frmMerchList* parameters = openList(QStringLiteral("frmMerch整车输入"));
    // On the parameter list, 全部 is XPButton3, while the other two lists use XPButton2.
    click(parameters, "XPButton3");  // its 全部
    QCOMPARE(holderOf(QStringLiteral("frmMerch整车输入")), QStringLiteral("Where Tavel公告参数.Id = Tavel公告参数.Id"));
    frmMerchList* voided = openList(QStringLiteral("frmMerch作废"));
    click(voided, "XPButton2");
    QCOMPARE(holderOf(QStringLiteral("frmMerch作废")), QStringLiteral("Where 作废证.Id = 作废证.Id"));
    QVERIFY(env_->messages.requests.isEmpty());
}

void CertificateListsTest::failingSearchKeepsFilter()
{
    QVERIFY(fillRows(*env_, QStringLiteral("作废证"), 4));
    // A filter on VIN1 is set before the list opens.
    frmMain::Instance()->SetTextValue(6, QStringLiteral(" where 车辆识别号='VIN1'"));
    frmMerchList* list = openList(QStringLiteral("frmMerch作废"));
    // The table is renamed for the duration of the search, so the search's query fails. It is
    // renamed back right after so later steps can load again.
    KOPR_EXEC(*env_, "ALTER TABLE \"作废证\" RENAME TO \"作废证x\"");
    searchList(list, QStringLiteral("车辆识别号"), QStringLiteral("VIN2"));
    KOPR_EXEC(*env_, "ALTER TABLE \"作废证x\" RENAME TO \"作废证\"");
    // A single message is raised, and the holder keeps the VIN1 filter that was there before the
    // failed search.
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(holderOf(QStringLiteral("frmMerch作废")), QStringLiteral(" where 车辆识别号='VIN1'"));
    // The reopened list still applies the kept filter and shows only row 1.
    frmMerch作废::Unload();
    QCOMPARE(pageIds(openList(QStringLiteral("frmMerch作废"))), QStringList{"1"});
}

void CertificateListsTest::failingLoadIsReportedOnce_data()
{
    QTest::addColumn<QString>("holder");
    // Conditions the list never writes are refused before they reach the database.
    QTest::newRow("no such column") << " where nosuchcolumn='1'";
    QTest::newRow("widened condition") << " where 车辆识别号='a' or '1'='1'";
    QTest::newRow("second statement") << " where 车辆识别号='a'; DELETE FROM \"Tavel公告参数B\"";
    // A NUL would end the statement text inside the literal.
    QTest::newRow("NUL in the literal") << QString(QStringLiteral(" where 车辆识别号='VIN1") + QChar(0) + QStringLiteral("'"));
    // The final pair of quotes stays inside the literal, so the literal is never closed.
    QTest::newRow("quote ends the literal early") << " where 车辆识别号='VIN1''";
}

void CertificateListsTest::failingLoadIsReportedOnce()
{
    QFETCH(QString, holder);
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 3));
    // The condition is written straight into the holder, bypassing the search step.
    frmMain::Instance()->SetTextValue(5, holder);
    QCOMPARE(holderOf(QStringLiteral("frmMerch")), holder);
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QVERIFY(list);
    // Opening the list with such a holder raises exactly one critical message and leaves the page
    // empty.
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(env_->messages.requests.first().icon, kopr::MsgIcon::Critical);
    QCOMPARE(pageIds(list).size(), 0);
    // "全部" always gets the list back.
    click(list, "XPButton2");
    // Read through Existing, in case 全部 reopens the window. The three rows come back without a
    // second message.
    QCOMPARE(pageIds(frmMerch::Existing()).size(), 3);
    QCOMPARE(env_->messages.requests.size(), 1);
}

void CertificateListsTest::searchPanelSettingIsShared()
{
    // init cleared MerchBar, so the panel opens shown and cmdSearch is disabled while it is shown.
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QWidget* panel = child<QWidget>(list, "picRight");
    QVERIFY(!panel->isHidden());
    QVERIFY(!child<QAbstractButton>(list, "cmdSearch")->isEnabled());
    const int narrow = list1(list)->width();
    // With the panel shown, the tree is 222 pixels narrower than the list. Hiding the panel gives
    // the tree back 182 of them.
    QCOMPARE(narrow, list->width() - 222);

    click(panel, "cmdClose");
    QVERIFY(panel->isHidden());
    QCOMPARE(list1(list)->width(), narrow + 182);
    QVERIFY(child<QAbstractButton>(list, "cmdSearch")->isEnabled());
    // Closing the panel stores "n" in the shared setting.
    QCOMPARE(GetAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar")), QStringLiteral("n"));

    // A different list reads the same setting, so it opens with the panel hidden and cmdSearch
    // enabled.
    frmMerchList* other = openList(QStringLiteral("frmMerch整车输入"));
    QVERIFY(child<QWidget>(other, "picRight")->isHidden());
    QVERIFY(child<QAbstractButton>(other, "cmdSearch")->isEnabled());
    click(other, "cmdSearch");
    QVERIFY(!child<QWidget>(other, "picRight")->isHidden());
    // Reopening the panel clears the setting again.
    QCOMPARE(GetAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar")), QString());
}

void CertificateListsTest::editBindsTheRowThroughItsEditor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("editor");
    QTest::newRow("parameters") << "frmMerch整车输入" << "frmTavel公告参数";
    QTest::newRow("issued") << "frmMerch" << "frmTavel公告参数AB";
    QTest::newRow("voided") << "frmMerch作废" << "frmTavel公告参数作废证AB";
}

void CertificateListsTest::editBindsTheRowThroughItsEditor()
{
    QFETCH(QString, name);
    QFETCH(QString, editor);
    QVERIFY(fillRows(*env_, tableOf(name), 5));
    // Row 4 loses its series name, so the double-click below checks the NULL case.
    KOPR_EXEC(*env_, QStringLiteral("UPDATE \"%1\" SET \"车型系列名称代号\" = NULL WHERE \"ID\" = 4").arg(tableOf(name)));
    QList<qint64> bound;
    // The binder only records the IDs it is asked to bind and succeeds.
    kopr::RegisterRecordBinder(editor, [&bound](qint64 id, QString*) {
        bound << id;
        return true;
    });
    frmMerchList* list = openList(name);

    selectRow(list, QStringLiteral("2"));
    click(list, "cmdEdit");
    // The edit step writes the row's ID into Text1 and its series name into Text2.
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(list, "Text2")->text(), QStringLiteral("M2"));

    // A double-click opens the selected row too; a model without value leaves Text2 empty.
    selectRow(list, QStringLiteral("4"));
    QTreeWidget* tree = list1(list);
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    // The edit button and the double-click each bound one row, in that order.
    QCOMPARE(bound, (QList<qint64>{2, 4}));
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), QStringLiteral("4"));
    QCOMPARE(child<QLineEdit>(list, "Text2")->text(), QString());

    // A binder that fails reports why.
    kopr::RegisterRecordBinder(editor, [](qint64, QString* error) {
        *error = QStringLiteral("绑定失败");
        return false;
    });
    click(list, "cmdEdit");
    QCOMPARE(env_->messages.texts(), QStringList{"绑定失败"});
}

void CertificateListsTest::editWithoutSelectionOrRow()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 3));
    // Counts the calls of the binder registered further down, which must never run.
    int calls = 0;
    // With an empty binder registered, the edit step still fills Text1 but raises no message.
    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数AB"), {});
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    // No editor registered for the issued certificates: the step binds nothing and says nothing.
    selectRow(list, QStringLiteral("1"));
    click(list, "cmdEdit");
    QVERIFY(env_->messages.requests.isEmpty());
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), QStringLiteral("1"));

    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数AB"), [&calls](qint64, QString*) {
        ++calls;
        return true;
    });
    // With the selection cleared, the edit button asks for a selection, while a double-click
    // raises no further message.
    list1(list)->clearSelection();
    click(list, "cmdEdit");
    QCOMPARE(env_->messages.texts(), QStringList{"请先选择一条记录！"});
    emit list1(list)->itemDoubleClicked(list1(list)->topLevelItem(0), 0);  // nothing selected
    QCOMPARE(env_->messages.requests.size(), 1);

    // The row is deleted after the list loaded it, so it is still on the page. Editing it reports
    // the missing ID and never reaches the binder.
    KOPR_EXEC(*env_, "DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = 3");
    selectRow(list, QStringLiteral("3"));
    click(list, "cmdEdit");
    QCOMPARE(env_->messages.lastText(), QStringLiteral("ID [3] 没有找到！"));
    QCOMPARE(calls, 0);
}

void CertificateListsTest::navigationShowsListOnceAndKeepsPage()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 120));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    // The list is shown maximized inside an MDI sub-window.
    auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget());
    QVERIFY(sub);
    QVERIFY(sub->isMaximized());
    QCOMPARE(list->windowTitle(), QStringLiteral("整车修改打印一致性证书管理"));
    // After moving to page 2, opening the same list again returns this window, keeps page 2, and
    // adds no second sub-window.
    click(list, "cmdNext");
    QCOMPARE(openList(QStringLiteral("frmMerch")), list);
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 2);
    QCOMPARE(frmMain::Instance()->MdiArea()->subWindowList().size(), 1);
}

void CertificateListsTest::navigationItemsOpenTheirLists()
{
    frmMain* main = frmMain::Instance();
    // Each main-window button paired with the object name of the list it should activate.
    const QList<QPair<const char*, QString>> items = {{"XPButton17", "frmMerch整车输入"},
                                                      {"XPButton10", "frmMerch"},
                                                      {"XPButton9", "frmMerch作废"}};
    for (const auto& item : items) {
        click(main, item.first);
        QCOMPARE(main->MdiArea()->activeSubWindow()->widget()->objectName(), item.second);
    }
    // The hidden item cmdLeft(2) opens the issued-certificate list afresh each time.
    QPointer<frmMerch> before = frmMerch::Existing();
    main->cmdLeft_Click(2);
    main->cmdLeft_Click(2);
    QVERIFY(frmMerch::Existing());
    // After two calls, the active list is an instance other than the one that existed before.
    QVERIFY(frmMerch::Existing() != before.data());
    QCOMPARE(main->MdiArea()->activeSubWindow()->widget(), frmMerch::Existing());
}

void CertificateListsTest::wholeIdsFitTheDesignedColumn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designedWidth");
    QTest::addColumn<QString>("id");
    // Seven-digit IDs on the issued and voided lists, in a 61-pixel first column.
    QTest::newRow("issued, 7 digits") << "frmMerch" << 61 << "1234567";
    QTest::newRow("voided, 7 digits") << "frmMerch作废" << 61 << "8888888";
    // 宋体 11.25 pt draws 7.5-pixel digits: the designed 51 pixels hold the picture and 4 digits.
    QTest::newRow("parameters, 4 digits") << "frmMerch整车输入" << 51 << "8888";
}

void CertificateListsTest::wholeIdsFitTheDesignedColumn()
{
    QFETCH(QString, name);
    QFETCH(int, designedWidth);
    QFETCH(QString, id);
    frmMerchList* list = openList(name);
    auto* view = child<QTreeWidget>(list, "List1");
    QCOMPARE(view->columnWidth(0), designedWidth);
    // A 20-pixel-high cell as wide as the first column. Its text area must start past the picture
    // and be wide enough for the ID in the tree's font.
    const QRect cell(0, 0, view->columnWidth(0), 20);
    const QRect text = kopr::ListFirstColumnTextRect(cell);
    QVERIFY(text.left() >= kopr::kListPictureSize.width());
    QVERIFY2(QFontMetrics(view->font()).horizontalAdvance(id) <= text.width(),
             qPrintable(QStringLiteral("%1 px for the text").arg(text.width())));
}

void CertificateListsTest::editorsOpenRowsWithNullSideColumns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("editor");
    QTest::newRow("parameters") << "frmMerch整车输入" << "frmTavel公告参数";
    QTest::newRow("issued") << "frmMerch" << "frmTavel公告参数AB";
    QTest::newRow("voided") << "frmMerch作废" << "frmTavel公告参数作废证AB";
}

void CertificateListsTest::editorsOpenRowsWithNullSideColumns()
{
    // 排量, 发动机制造商 and 发动机型号 hold no value and the model has no 大箱 row: the editor
    // still opens on the row.
    QFETCH(QString, name);
    QFETCH(QString, editor);
    // Row 8 sets only ID, series name and Brevik编号, so every other column is NULL. No 大箱 row
    // exists for KR1, since init emptied that table.
    KOPR_EXEC(*env_, QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"车型系列名称代号\", \"Brevik编号\") VALUES (8, 'KR1', 'N8')").arg(tableOf(name)));
    frmMerchList* list = openList(name);
    selectRow(list, QStringLiteral("8"));
    click(list, "cmdEdit");
    QVERIFY2(env_->messages.requests.isEmpty(), qPrintable(env_->messages.texts().join('|')));
    // Finds the visible top-level widget named after the editor. qobject_cast leaves form null if
    // that widget is not an EditorFormBase.
    kopr::editors::EditorFormBase* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == editor && widget->isVisible())
            form = qobject_cast<kopr::editors::EditorFormBase*>(widget);
    QVERIFY(form);
    // Checks only the box mapped to the Brevik编号 column, which must show the row's N8.
    for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i) {
        if (kopr::editors::FieldColumn(i) == QStringLiteral("Brevik编号"))
            QCOMPARE(form->txtFields(i)->text(), QStringLiteral("N8"));
    }
    // With no 大箱 row for the model, Combo(1) opens empty, and the list still shows the series name
    // in Text2.
    QCOMPARE(form->Combo(1)->currentText(), QString());
    QCOMPARE(child<QLineEdit>(list, "Text2")->text(), QStringLiteral("KR1"));
    if (name == QStringLiteral("frmMerch整车输入")) {
        // The editors' "刷新" follows the row the list opened, and nothing once it is closed.
        QCOMPARE(kopr::editors::ListSeriesCode(), QStringLiteral("KR1"));
        click(list, "XPButton2");  // 关闭
        flushDeletes();
        QCOMPARE(kopr::editors::ListSeriesCode(), QString());
    }
    // The editor is closed and deleted before the next data row, so that row's search of the
    // top-level widgets cannot find this one.
    form->close();
    form->deleteLater();
    flushDeletes();
}

QTEST_MAIN(CertificateListsTest)
#include "test_certificate_lists.moc"
