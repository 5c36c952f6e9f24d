// The imported quality-certificate list frmMerch导入数据管理 over imputedAAA: paging, the six-box
// search kept in the form, the record dialog 导入数据管理 with its refill and its delete.
#include "FTextBox.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "ImportedCertificateList.h"
#include "ListForms.h"
#include "ListTestHelpers.h"

#include <QLineEdit>

using namespace kopr::test;
using kopr::MsgResult;

namespace {

const QString kRefusal = QString::fromUtf8(kopr::kNotAdministratorText);

// The columns the list reads; the import's own columns come with the schema when it has them.
void ensureTable(TestEnvironment& env)
{
    KOPR_EXEC(env, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"imputedAAA\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"合格证编号\" TEXT COLLATE NOCASE, \"底盘号\" TEXT COLLATE NOCASE, \"底盘ID\" TEXT COLLATE NOCASE, "
        "\"发动机号\" TEXT COLLATE NOCASE, \"车辆型号\" TEXT COLLATE NOCASE, \"车辆类型\" TEXT COLLATE NOCASE, "
        "\"发动机型号\" TEXT COLLATE NOCASE, \"VN码\" TEXT COLLATE NOCASE, \"发证日期\" TEXT COLLATE NOCASE)"));
}

// Rows 1..count: 合格证编号 "H" + i, 车辆型号 "M" + i % 3, VN码 "V" + i, 发动机号 "E" + i,
// 发证日期 2010-01-dd for day i (wrapping at 28), the other columns "底盘号" + i and so on.
void fill(TestEnvironment& env, int count)
{
    ensureTable(env);
    KOPR_EXEC(env, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO \"imputedAAA\" (\"ID\", \"合格证编号\", \"底盘号\", \"底盘ID\", \"发动机号\", \"车辆型号\", "
        "\"车辆类型\", \"发动机型号\", \"VN码\", \"发证日期\") SELECT i, 'H' || i, '底盘号' || i, 'DID' || i, "
        "'E' || i, 'M' || (i % 3), '类型' || i, 'EM' || i, 'V' || i, printf('2010-01-%02d', (i - 1) % 28 + 1) FROM n"),
        count);
}

frmMerch导入数据管理* openList()
{
    kopr::ShowForm(QStringLiteral("frmMerch导入数据管理"));
    return frmMerch导入数据管理::Existing();
}

void unloadAll()
{
    frmMerch导入数据管理::Unload();
    导入数据管理::Unload();
    unloadAllLists();
}

// Sets the six boxes (box order) and presses "搜索(&S)".
void search(frmMerch导入数据管理* list, const QStringList& texts)
{
    const char* names[] = {"txtZCHGZBH", "车辆型号名称代号", "车辆识别号", "发动机编号", "发证时间", "发证时间1"};
    for (int i = 0; i < 6; ++i)
        child<FTextBox>(list, names[i])->setText(texts.value(i));
    click(list, "cmdFind");
}

}  // namespace

class ImportedListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterListForms(); }
    void cleanup() { unloadAll(); }

    void opensNewestFifty();
    void nullShowsEmpty();
    void searches_data();
    void searches();
    void searchTrimsAndKeepsTheCondition();
    void emptySearchResets();
    void searchMadeOnALaterPage_data();
    void searchMadeOnALaterPage();
    void failingLoadReportedOnce();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void recordStepFillsAndRefills();
    void recordStepWithoutSelection();
    void dialogDelete_data();
    void dialogDelete();
};

void ImportedListTest::opensNewestFifty()
{
    TestEnvironment env;
    fill(env, 120);
    frmMerch导入数据管理* list = openList();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("导入数据管理"));
    const QStringList ids = pageIds(list);
    QCOMPARE(ids.size(), 50);
    QCOMPARE(ids.first(), QStringLiteral("120"));
    QCOMPARE(ids.last(), QStringLiteral("71"));
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2", "3"}));
    QTreeWidgetItem* top = list1(list)->topLevelItem(0);
    QCOMPARE(top->data(0, frmMerchList::kKeyRole).toString(), QStringLiteral("k120"));
    QStringList texts;
    for (int c = 0; c < 9; ++c)
        texts << top->text(c);
    QCOMPARE(texts, QStringList({"120", "H120", "底盘号120", "DID120", "E120", "M0", "类型120", "EM120", "V120"}));
    QCOMPARE(statusText(), QStringLiteral("共 120 条商品记录, 当前页 50 条."));
    QVERIFY(env.messages.requests.isEmpty());
}

void ImportedListTest::nullShowsEmpty()
{
    TestEnvironment env;
    ensureTable(env);
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputedAAA\" (\"ID\", \"合格证编号\") VALUES (7, 'H7')"));
    frmMerch导入数据管理* list = openList();
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    QCOMPARE(list1(list)->topLevelItem(0)->text(1), QStringLiteral("H7"));
    QCOMPARE(list1(list)->topLevelItem(0)->text(8), QString());
    QVERIFY(env.messages.requests.isEmpty());
}

void ImportedListTest::searches_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("certificate number") << QStringList{"h7"} << QStringList{"7"};
    QTest::newRow("model") << QStringList{"", "M1"} << QStringList{"10", "7", "4", "1"};
    QTest::newRow("vin") << QStringList{"", "", "V3"} << QStringList{"3"};
    QTest::newRow("engine") << QStringList{"", "", "", "E5"} << QStringList{"5"};
    QTest::newRow("model and engine") << QStringList{"", "M1", "", "E7"} << QStringList{"7"};
    QTest::newRow("model and engine disagree") << QStringList{"", "M1", "", "E8"} << QStringList{};
    // Both ends of the range are included; a row written without leading zeros counts by its date.
    QTest::newRow("start only") << QStringList{"", "", "", "", "20100109"} << QStringList{"10", "9"};
    QTest::newRow("end only") << QStringList{"", "", "", "", "", "20100102"} << QStringList{"2", "1"};
    QTest::newRow("both ends") << QStringList{"", "", "", "", "20100103", "20100104"} << QStringList{"4", "3"};
    QTest::newRow("short date in range") << QStringList{"", "", "", "", "20100105", "20100105"} << QStringList{"12", "5"};
    // A quote is part of the value, not of the statement.
    QTest::newRow("quote") << QStringList{"O'K"} << QStringList{"11"};
    QTest::newRow("quote trick") << QStringList{"x' OR '1'='1"} << QStringList{};
}

void ImportedListTest::searches()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, ids);
    TestEnvironment env;
    fill(env, 10);
    ensureTable(env);
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputedAAA\" (\"ID\", \"合格证编号\", \"发证日期\") "
                                  "VALUES (11, 'O''K', NULL), (12, 'x', '2010-1-5')"));
    frmMerch导入数据管理* list = openList();
    search(list, boxes);
    QCOMPARE(pageIds(list), ids);
    QVERIFY(env.messages.requests.isEmpty());
    // The condition stays in force while paging.
    list->ChoosePage(1);
    QCOMPARE(pageIds(list), ids);
}

void ImportedListTest::searchTrimsAndKeepsTheCondition()
{
    TestEnvironment env;
    fill(env, 10);
    frmMerch导入数据管理* list = openList();
    search(list, {"", "  M1 ", "", " E7"});
    QCOMPARE(child<FTextBox>(list, "车辆型号名称代号")->text(), QStringLiteral("M1"));
    QCOMPARE(child<FTextBox>(list, "发动机编号")->text(), QStringLiteral("E7"));
    // Terms in box order, whatever order they were typed in.
    const QString condition = list->Condition();
    QVERIFY(condition.startsWith(QStringLiteral("Where \"车辆型号\" = 'M1' and \"发动机号\" = 'E7' and ")));
    QVERIFY(condition.endsWith(kopr::imported::AllRowsTerm()));
}

// All six boxes empty: no message, the rows stay, the condition is reset, so the next page
// change lists every row.
void ImportedListTest::emptySearchResets()
{
    TestEnvironment env;
    fill(env, 60);
    frmMerch导入数据管理* list = openList();
    search(list, {"H7"});
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    search(list, {"  "});
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    QCOMPARE(list->Condition(), QStringLiteral("Where ") + kopr::imported::AllRowsTerm());
    QVERIFY(env.messages.requests.isEmpty());
    list->ChoosePage(1);
    QCOMPARE(pageIds(list).size(), 50);
}

// A search shows its page 1 in the page combo too, whichever page was shown before, also when
// its rows take as many pages as the whole table did; "下一页" then goes to its page 2.
void ImportedListTest::searchMadeOnALaterPage_data()
{
    QTest::addColumn<int>("entry");  // the page combo's entry chosen before the search
    QTest::newRow("search made on page 3") << 3;
    QTest::newRow("search made on page 2") << 2;
    QTest::newRow("search made on [全部]") << 0;
}

void ImportedListTest::searchMadeOnALaterPage()
{
    QFETCH(int, entry);
    TestEnvironment env;
    fill(env, 150);
    frmMerch导入数据管理* list = openList();
    list->ChoosePage(entry);
    // Every day but the 28th: 145 rows, three pages as before.
    search(list, {"", "", "", "", "", "20100127"});
    auto* combo = child<FCombo>(list, "cboPage");
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2", "3"}));
    QCOMPARE(combo->ListIndex(), 1);
    QCOMPARE(pageIds(list).first(), QStringLiteral("150"));
    QCOMPARE(pageIds(list).last(), QStringLiteral("99"));
    QCOMPARE(pagingButtons(list), QStringLiteral("0011"));
    click(list, "cmdNext");
    QCOMPARE(combo->ListIndex(), 2);
    QCOMPARE(pageIds(list).first(), QStringLiteral("98"));
    QCOMPARE(statusText(), QStringLiteral("共 145 条商品记录, 当前页 50 条."));
    QVERIFY(env.messages.requests.isEmpty());
}

void ImportedListTest::failingLoadReportedOnce()
{
    TestEnvironment env;
    fill(env, 3);
    frmMerch导入数据管理* list = openList();
    KOPR_EXEC(env, QStringLiteral("DROP TABLE \"imputedAAA\""));
    list->ChoosePage(1);
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));
    search(list, {"H1"});
    QCOMPARE(env.messages.requests.size(), 2);
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));
    // The record step on a row that is gone reports once too (double-click included).
    selectRow(list, QStringLiteral("2"));
    QTreeWidgetItem* item = list1(list)->currentItem();
    emit list1(list)->itemDoubleClicked(item, 0);
    QCOMPARE(env.messages.requests.size(), 3);
    QVERIFY(!导入数据管理::Existing() || !导入数据管理::Existing()->isVisible());
}

// A search value holding a control character is refused with the lists' message; the condition
// and the rows stay as the last search left them.
void ImportedListTest::controlCharactersRefused_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("value");
    QTest::newRow("NUL in the certificate number") << 0 << QString(QStringLiteral("H1") + QChar(0));
    QTest::newRow("NUL alone in the model") << 1 << QString(QChar(0));
    QTest::newRow("line break inside the VIN") << 2 << "V\n1";
    QTest::newRow("tab inside the engine number") << 3 << "E\t1";
    QTest::newRow("escape in the start date") << 4 << "2010\x1b" "0101";
    QTest::newRow("DEL in the end date") << 5 << "20100131\x7f";
}

void ImportedListTest::controlCharactersRefused()
{
    QFETCH(int, box);
    QFETCH(QString, value);
    TestEnvironment env;
    fill(env, 10);
    frmMerch导入数据管理* list = openList();
    search(list, {"", "M1"});
    const QString condition = list->Condition();
    QStringList boxes(6);
    boxes[box] = value;
    search(list, boxes);
    QCOMPARE(env.messages.texts(), QStringList{kopr::ControlCharacterRefusal()});
    QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Information);
    QCOMPARE(list->Condition(), condition);
    QCOMPARE(pageIds(list), QStringList({"10", "7", "4", "1"}));
    list->ChoosePage(1);
    QCOMPARE(pageIds(list), QStringList({"10", "7", "4", "1"}));
    QCOMPARE(env.messages.requests.size(), 1);
}

void ImportedListTest::recordStepFillsAndRefills()
{
    TestEnvironment env;
    fill(env, 5);
    ensureTable(env);
    KOPR_EXEC(env, QStringLiteral("UPDATE \"imputedAAA\" SET \"VN码\" = NULL WHERE \"ID\" = 4"));
    frmMerch导入数据管理* list = openList();
    selectRow(list, QStringLiteral("3"));
    emit list1(list)->itemDoubleClicked(list1(list)->currentItem(), 0);
    导入数据管理* dialog = 导入数据管理::Existing();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QStringList texts;
    for (int n = 1; n <= 9; ++n)
        texts << dialog->Text(n)->text();
    QCOMPARE(texts, QStringList({"H3", "底盘号3", "DID3", "E3", "M0", "类型3", "EM3", "V3", "3"}));
    // A second record step refills the same dialog.
    selectRow(list, QStringLiteral("4"));
    click(list, "cmdEdit");
    QCOMPARE(导入数据管理::Existing(), dialog);
    QCOMPARE(dialog->Text(9)->text(), QStringLiteral("4"));
    QCOMPARE(dialog->Text(8)->text(), QString());
    // Closed, the next record step loads it anew.
    dialog->close();
    flushDeletes();
    QVERIFY(!导入数据管理::Existing());
    click(list, "cmdEdit");
    QVERIFY(导入数据管理::Existing());
    QCOMPARE(导入数据管理::Existing()->Text(1)->text(), QStringLiteral("H4"));
    QVERIFY(env.messages.requests.isEmpty());
}

void ImportedListTest::recordStepWithoutSelection()
{
    TestEnvironment env;
    fill(env, 2);
    frmMerch导入数据管理* list = openList();
    list1(list)->clearSelection();
    click(list, "cmdEdit");
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("请先选择一条记录！")});
    QVERIFY(!导入数据管理::Existing());
}

void ImportedListTest::dialogDelete_data()
{
    const QString first = QStringLiteral("是否删除这条合格证数据？");
    const QString second = QStringLiteral("你确定此操作吗？\r\n删除导入合格证数据的一条记录，请细心，不可恢复！\r\n");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text9");
    QTest::addColumn<int>("firstAnswer");
    QTest::addColumn<int>("secondAnswer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("left");
    const int yes = int(MsgResult::Yes), no = int(MsgResult::No), ok = int(MsgResult::Ok),
              cancel = int(MsgResult::Cancel);
    QTest::newRow("Yes OK") << 0 << "2" << yes << ok << QStringList{first, second, "记录删除成功！"} << 2;
    QTest::newRow("No OK") << 0 << "2" << no << ok << QStringList{first, second} << 3;
    QTest::newRow("Yes Cancel") << 0 << "2" << yes << cancel << QStringList{first, second} << 3;
    QTest::newRow("level 4") << 4 << "2" << yes << ok << QStringList{first, second, "记录删除成功！"} << 2;
    QTest::newRow("level 5") << 5 << "2" << yes << ok << QStringList{kRefusal} << 3;
    QTest::newRow("no such row") << 0 << "99" << yes << ok << QStringList{first, second, "ID [99] 没有找到！"} << 3;
    // Typed into the box: both questions are still asked, then the key is refused and nothing
    // is deleted.
    QTest::newRow("not a number") << 0 << "2' OR '1'='1" << yes << ok
                                  << QStringList{first, second, "ID [2' OR '1'='1] 不是有效的记录号！"} << 3;
    QTest::newRow("design text") << 0 << "Text9" << yes << ok
                                 << QStringList{first, second, "ID [Text9] 不是有效的记录号！"} << 3;
    QTest::newRow("not a number, No OK") << 0 << "Text9" << no << ok << QStringList{first, second} << 3;
}

void ImportedListTest::dialogDelete()
{
    QFETCH(int, level);
    QFETCH(QString, text9);
    QFETCH(int, firstAnswer);
    QFETCH(int, secondAnswer);
    QFETCH(QStringList, texts);
    QFETCH(int, left);
    TestEnvironment env;
    fill(env, 3);
    UserLevel = level;
    导入数据管理* dialog = 导入数据管理::Show();
    dialog->Text(9)->setText(text9);
    env.messages.answer(MsgResult(firstAnswer));
    env.messages.answer(MsgResult(secondAnswer));
    click(dialog, "Command2");
    QCOMPARE(env.messages.texts(), texts);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"imputedAAA\"")).toInt(), left);
    // The dialog stays with what it showed.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->Text(9)->text(), text9);
}

QTEST_MAIN(ImportedListTest)
#include "test_imported_list.moc"
