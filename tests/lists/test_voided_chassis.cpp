// The voided chassis-certificate list frmMerchCCC over 作废一致性证书特商 (paging, the two-box
// search kept in the form) and its editor 作废一至性证书: the edit step that fills and shows it,
// the save that writes the row back without loss, the delete and the row-key checks.
#include "FTextBox.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "VoidedChassisList.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSet>
#include <QSqlRecord>
#include <QTimer>

using namespace kopr::test;
using kopr::MsgResult;

namespace {

const QString kTable = QStringLiteral("作废一致性证书特商");
const QString kRefusal = QString::fromUtf8(kopr::kNotAdministratorText);

QStringList savedColumns()
{
    QStringList columns;
    for (const kopr::voided::ColumnMapRow& row : kopr::voided::kSaveMap)
        columns << QString::fromUtf8(row.column);
    return columns;
}

// The tables the list and the editor read, where the schema does not have them yet: the voided
// certificates with the columns the list and the editor name, and the two side tables.
void ensureTables(TestEnvironment& env)
{
    QStringList columns{QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const QString& column : QStringList{"合格证编号", "条形码", "车辆型号配置"} + savedColumns())
        columns << kopr::db::QuoteIdent(column) + QStringLiteral(" TEXT COLLATE NOCASE");
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE IF NOT EXISTS \"作废一致性证书特商\" (%1)")
                       .arg(columns.join(QStringLiteral(", "))));
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE IF NOT EXISTS \"主管签名\" (\"主管签名\" TEXT COLLATE NOCASE)"));
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE IF NOT EXISTS \"制造装置说明\" (\"ID\" INTEGER PRIMARY KEY "
                                  "AUTOINCREMENT, \"车辆型号\" TEXT COLLATE NOCASE, \"制造装置说明\" TEXT COLLATE NOCASE)"));
}

// Rows 1..count: 合格证编号 "H" + i, 车辆型号名称代号 "KR" + i % 2 + "-" + i, 条形码 "T" + i,
// Brevik编号 "B" + i, 车辆制造企业名称 "F" + i, 产品名称 "P" + i, 车辆类别 "N" + i % 3.
void fill(TestEnvironment& env, int count)
{
    ensureTables(env);
    KOPR_EXEC(env, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO \"作废一致性证书特商\" (\"ID\", \"合格证编号\", \"车辆型号名称代号\", \"条形码\", \"Brevik编号\", "
        "\"车辆制造企业名称\", \"产品名称\", \"车辆类别\") SELECT i, 'H' || i, 'KR' || (i % 2) || '-' || i, "
        "'T' || i, 'B' || i, 'F' || i, 'P' || i, 'N' || (i % 3) FROM n"),
        count);
}

// A row as the void copy leaves it, written straight into the table: every column of the
// editor filled with its own text (column name + "值"), but 阶段2签发日期 NULL and a quote in
// 备注. Returns its ID.
qint64 insertVoidedRow(TestEnvironment& env, const QString& model)
{
    ensureTables(env);
    QStringList names{"合格证编号", "条形码"};
    names += savedColumns();
    QStringList quoted, marks;
    QVariantList values;
    for (const QString& name : names) {
        quoted << kopr::db::QuoteIdent(name);
        marks << QStringLiteral("?");
        if (name == QStringLiteral("阶段2签发日期"))
            values << QVariant();
        else if (name == QStringLiteral("车辆型号名称代号"))
            values << model;
        else if (name == QStringLiteral("备注"))
            values << QStringLiteral("O'K 备注 ");
        else
            values << name + QStringLiteral("值");
    }
    if (!env.db().exec(QStringLiteral("INSERT INTO \"作废一致性证书特商\" (%1) VALUES (%2)")
                           .arg(quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       values)) {
        qWarning("insertVoidedRow: %s", qPrintable(env.db().lastError()));
        return -1;
    }
    return env.db().scalar(QStringLiteral("SELECT max(\"ID\") FROM \"作废一致性证书特商\"")).toLongLong();
}

// Every column of a row as text (NULL as the invalid variant's "").
QVariantMap rowValues(TestEnvironment& env, qint64 id)
{
    QVariantMap values;
    bool ok = false;
    QSqlQuery query = env.db().query(QStringLiteral("SELECT * FROM \"作废一致性证书特商\" WHERE \"ID\" = ?"), {id}, &ok);
    if (ok && query.next()) {
        const QSqlRecord record = query.record();
        for (int c = 0; c < record.count(); ++c)
            values.insert(record.fieldName(c), query.value(c));
    }
    return values;
}

frmMerchCCC* openList()
{
    kopr::ShowForm(QStringLiteral("frmMerchCCC"));
    return frmMerchCCC::Existing();
}

void unloadAll()
{
    作废一至性证书::Unload();
    frmMerchCCC::Unload();
    unloadAllLists();
}

void search(frmMerchCCC* list, const QString& number, const QString& model)
{
    child<FTextBox>(list, "txtZCHGZBH")->setText(number);
    child<FTextBox>(list, "txtCLXH")->setText(model);
    click(list, "cmdFind");
}

// Rows of the models KR-A and KR-B, and their lists: 驱动轴 前轴 for KR-A, 后轴 and 中后轴 for
// KR-B; 气缸数和排列 4L for KR-A, 6L for KR-B; and the signature 张三.
void insertTwoModels(TestEnvironment& env, qint64* first, qint64* second)
{
    *first = insertVoidedRow(env, QStringLiteral("KR-A"));
    *second = insertVoidedRow(env, QStringLiteral("KR-B"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"驱动轴\" (\"车辆型号\", \"驱动轴\") "
                                  "VALUES ('KR-A', '前轴'), ('KR-B', '后轴'), ('KR-B', '中后轴')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"气缸数和排列\" (\"车辆型号\", \"气缸数和排列\") "
                                  "VALUES ('KR-A', '4L'), ('KR-B', '6L')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"主管签名\" (\"主管签名\") VALUES ('张三')"));
}

// What the editor's lists show: the items of 主管签名 (Combo4), "|", those of 驱动轴 (Combo9),
// "|", those of 气缸数和排列 (Combo11), "|".
QStringList listsOf(作废一至性证书* editor)
{
    QStringList seen;
    for (const char* name : {"Combo4", "Combo9", "Combo11"}) {
        auto* combo = qobject_cast<QComboBox*>(editor->Control(QString::fromUtf8(name)));
        for (int i = 0; combo && i < combo->count(); ++i)
            seen << combo->itemText(i);
        seen << QStringLiteral("|");
    }
    return seen;
}

// 修改 on row `id` of the list: what the editor shown modally showed (its key, then
// listsOf), empty when none was shown. The clerk ends it as `how` says: "Esc", "关闭" or
// "close box".
QStringList editShown(frmMerchCCC* list, qint64 id, const QString& how)
{
    QStringList shown;
    QTimer modal;  // gone with the step when no modal dialog ran it
    modal.setSingleShot(true);
    QObject::connect(&modal, &QTimer::timeout, [&] {
        auto* editor = dynamic_cast<作废一至性证书*>(QApplication::activeModalWidget());
        if (!editor) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        shown = QStringList{editor->Value(QStringLiteral("txtFields(0)"))} + listsOf(editor);
        if (how == QStringLiteral("Esc")) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && editor->isAncestorOf(focus) ? focus : editor, Qt::Key_Escape);
        } else if (how == QStringLiteral("关闭")) {
            click(editor, "XPButton2");
        } else {
            editor->close();
        }
    });
    selectRow(list, QString::number(id));
    modal.start(0);
    click(list, "cmdEdit");
    flushDeletes();
    return shown;
}

int rowCount(TestEnvironment& env)
{
    return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"作废一致性证书特商\"")).toInt();
}

}  // namespace

class VoidedChassisTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterListForms(); }
    void cleanup()
    {
        UserLevel = 0;
        unloadAll();
    }

    void saveMap_data();
    void saveMap();
    void saveMapIsWhole();
    void opensNewestFifty();
    void searches_data();
    void searches();
    void pagingWithinSearch();
    void emptySearchDropsTheFilter();
    void searchMadeOnALaterPage_data();
    void searchMadeOnALaterPage();
    void failingSearchReported();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void editStepShowsTheEditorModally();
    void editStepFailures();
    void editorLists();
    void editorEndedThenFilledForASecondRow_data();
    void editorEndedThenFilledForASecondRow();
    void unchangedRowSavesBackWithoutLoss();
    void saveStoresAsTyped();
    void rowKeySteps_data();
    void rowKeySteps();
    void deleteQuestions_data();
    void deleteQuestions();
};

// Control -> column spot checks of the save, in statement order where it matters.
void VoidedChassisTest::saveMap_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::newRow("first") << 0 << "txtFields(2)" << "Brevik编号";
    QTest::newRow("issue date 1") << 12 << "Text3" << "签发日期1";
    QTest::newRow("issue date 2") << 13 << "Text4" << "阶段2签发日期";
    QTest::newRow("issue date 3") << 14 << "Text5" << "Brevik签发日期";
    QTest::newRow("stage-one maker") << 22 << "Combo1" << "制造商";
    QTest::newRow("signature") << 25 << "Combo4" << "Brevik主管签名";
    QTest::newRow("fifth wheel") << 31 << "txtFields(35)" << "支撑转盘的导程对于可调整的支撑转盘其最大和最小量Z";
    QTest::newRow("top speed from Text1") << 72 << "Text1(21)" << "最高车速Z";
    QTest::newRow("tyres") << 80 << "Text1(9)" << "轮胎规格";
    QTest::newRow("body type") << 91 << "combo7" << "车身型式Z";
    QTest::newRow("name with a blank") << 109 << "Text1(32)" << "HC+ NOX";
    QTest::newRow("name with a minus") << 110 << "Text1(33)" << "烟度吸收系数m-1的校正值";
    QTest::newRow("second blank name") << 114 << "Text1(37)" << "HC+ NOX2";
    QTest::newRow("last") << 123 << "txtFields(102)" << "速比5";
}

void VoidedChassisTest::saveMap()
{
    QFETCH(int, position);
    QFETCH(QString, control);
    QFETCH(QString, column);
    const kopr::voided::ColumnMapRow& row = kopr::voided::kSaveMap[position];
    QCOMPARE(QString::fromUtf8(row.control), control);
    QCOMPARE(QString::fromUtf8(row.column), column);
    QVERIFY(!row.trimmed);  // the editor stores what was typed
}

// 124 columns, each once, each from a control of the editor; the fill adds the key and
// 合格证编号 (never written back) in front; the table holds every column.
void VoidedChassisTest::saveMapIsWhole()
{
    TestEnvironment env;
    ensureTables(env);
    QCOMPARE(std::size(kopr::voided::kSaveMap), std::size_t(124));
    QSet<QString> controls, columns;
    for (const kopr::voided::ColumnMapRow& row : kopr::voided::kSaveMap) {
        controls.insert(QString::fromUtf8(row.control));
        columns.insert(QString::fromUtf8(row.column));
    }
    QCOMPARE(controls.size(), 124);
    QCOMPARE(columns.size(), 124);
    QVERIFY(!columns.contains(QStringLiteral("ID")));
    QVERIFY(!columns.contains(QStringLiteral("合格证编号")));
    const QList<kopr::voided::ColumnMapRow> fill = kopr::voided::FillMap();
    QCOMPARE(fill.size(), 126);
    QCOMPARE(QString::fromUtf8(fill.at(0).control), QStringLiteral("txtFields(0)"));
    QCOMPARE(QString::fromUtf8(fill.at(1).column), QStringLiteral("合格证编号"));

    作废一至性证书* editor = 作废一至性证书::Instance();
    QVERIFY(editor);
    const QStringList present = env.db().columns(kTable);
    for (const kopr::voided::ColumnMapRow& row : fill) {
        QVERIFY2(editor->Control(QString::fromUtf8(row.control)), row.control);
        QVERIFY2(present.contains(QString::fromUtf8(row.column)), row.column);
    }
}

void VoidedChassisTest::opensNewestFifty()
{
    TestEnvironment env;
    fill(env, 120);
    frmMerchCCC* list = openList();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("作废一致性证书管理"));
    QCOMPARE(child<QLabel>(list, "Label1")->text(), QStringLiteral("作废一致性证书管理状况"));
    const QStringList ids = pageIds(list);
    QCOMPARE(ids.size(), 50);
    QCOMPARE(ids.first(), QStringLiteral("120"));
    QCOMPARE(ids.last(), QStringLiteral("71"));
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2", "3"}));
    QTreeWidget* tree = list1(list);
    QStringList headers, texts;
    for (int c = 0; c < 8; ++c) {
        headers << tree->headerItem()->text(c);
        texts << tree->topLevelItem(0)->text(c);
    }
    // The headers name the values beneath them.
    QCOMPARE(headers, QStringList({"ID", "车辆型号名称代号", "条形码", "Brevik编号", "合格证编号",
                                   "车辆制造企业名称", "产品名称", "车辆类别"}));
    QCOMPARE(texts, QStringList({"120", "KR0-120", "T120", "B120", "H120", "F120", "P120", "N0"}));
    QCOMPARE(tree->topLevelItem(0)->data(0, frmMerchList::kKeyRole).toString(), QStringLiteral("k120"));
    QCOMPARE(statusText(), QStringLiteral("共 120 条商品记录, 当前页 50 条."));
    QCOMPARE(list->Condition(), QStringLiteral("Where ") + kopr::voided::AllRowsTerm());
    // Text1 of the tool row starts empty; there is no Text2 and no "全部".
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), QString());
    QVERIFY(!child<QLineEdit>(list, "Text2"));
    QVERIFY(!child<QWidget>(list, "XPButton2"));
    QVERIFY(env.messages.requests.isEmpty());
}

void VoidedChassisTest::searches_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("exact number") << "H7" << "" << QStringList{"7"};
    QTest::newRow("exact number, other case") << "h7" << "" << QStringList{"7"};
    // The number is matched whole: "H1" does not find H10..H19.
    QTest::newRow("number is not partial") << "H1" << "" << QStringList{"1"};
    QTest::newRow("blanks trimmed") << "  H7 " << "" << QStringList{"7"};
    QTest::newRow("model anywhere") << "" << "R1-1" << QStringList{"19", "17", "15", "13", "11", "1"};
    QTest::newRow("model, other case") << "" << "kr0-2" << QStringList{"20", "2"};
    QTest::newRow("both") << "H13" << "R1-" << QStringList{"13"};
    QTest::newRow("both disagree") << "H14" << "R1-" << QStringList{};
    // A quote is part of the value, not of the statement; % and _ stand for themselves.
    QTest::newRow("quote") << "O'K" << "" << QStringList{"21"};
    QTest::newRow("quote trick") << "x' OR '1'='1" << "" << QStringList{};
    QTest::newRow("percent") << "" << "%" << QStringList{"21"};
    QTest::newRow("underscore") << "" << "A_" << QStringList{"21"};
}

void VoidedChassisTest::searches()
{
    QFETCH(QString, number);
    QFETCH(QString, model);
    QFETCH(QStringList, ids);
    TestEnvironment env;
    fill(env, 20);
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"作废一致性证书特商\" (\"ID\", \"合格证编号\", \"车辆型号名称代号\") "
                                  "VALUES (21, 'O''K', 'A_%B')"));
    frmMerchCCC* list = openList();
    search(list, number, model);
    QCOMPARE(pageIds(list), ids);
    if (ids == QStringList{QStringLiteral("21")})
        QCOMPARE(list1(list)->topLevelItem(0)->text(2), QString());  // NULL 条形码
    QCOMPARE(child<FTextBox>(list, "txtZCHGZBH")->text(), number.trimmed());
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(ids.size()));
    QVERIFY(env.messages.requests.isEmpty());
}

// A search of 60 rows pages within its rows; "[全部]" shows all of them and no other.
void VoidedChassisTest::pagingWithinSearch()
{
    TestEnvironment env;
    fill(env, 120);
    frmMerchCCC* list = openList();
    search(list, QString(), QStringLiteral("KR1-"));
    QStringList ids = pageIds(list);
    QCOMPARE(ids.size(), 50);
    QCOMPARE(ids.first(), QStringLiteral("119"));
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2"}));
    QCOMPARE(statusText(), QStringLiteral("共 60 条商品记录, 当前页 50 条."));
    list->ChoosePage(2);
    ids = pageIds(list);
    QCOMPARE(ids.size(), 10);
    QCOMPARE(ids.first(), QStringLiteral("19"));
    QCOMPARE(ids.last(), QStringLiteral("1"));
    list->ChoosePage(0);
    ids = pageIds(list);
    QCOMPARE(ids.size(), 60);
    for (const QString& id : ids)
        QVERIFY2(id.toInt() % 2 == 1, qPrintable(id));
    QVERIFY(env.messages.requests.isEmpty());
}

// Both boxes empty: "请指定条件!", the rows stay, and the filter is dropped, so the next page
// change lists every row (the list has no "全部").
void VoidedChassisTest::emptySearchDropsTheFilter()
{
    TestEnvironment env;
    fill(env, 60);
    frmMerchCCC* list = openList();
    search(list, QStringLiteral("H7"), QString());
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    search(list, QStringLiteral("  "), QStringLiteral(" "));
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("请指定条件!")});
    QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Information);
    QCOMPARE(env.messages.requests.first().title, QString());
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    QCOMPARE(child<FTextBox>(list, "txtCLXH")->text(), QString());
    list->ChoosePage(1);
    QCOMPARE(pageIds(list).size(), 50);
    QCOMPARE(pageIds(list).first(), QStringLiteral("60"));
}

// A search shows its page 1 in the page combo too, whichever page was shown before, also when
// its rows take as many pages as the whole table did; "下一页" then goes to its page 2.
void VoidedChassisTest::searchMadeOnALaterPage_data()
{
    QTest::addColumn<int>("entry");  // the page combo's entry chosen before the search
    QTest::newRow("search made on page 3") << 3;
    QTest::newRow("search made on page 2") << 2;
    QTest::newRow("search made on [全部]") << 0;
}

void VoidedChassisTest::searchMadeOnALaterPage()
{
    QFETCH(int, entry);
    TestEnvironment env;
    fill(env, 150);
    KOPR_EXEC(env, QStringLiteral("UPDATE \"作废一致性证书特商\" SET \"车辆型号名称代号\" = 'X' WHERE \"ID\" % 10 = 0"));
    frmMerchCCC* list = openList();
    list->ChoosePage(entry);
    // 135 rows, three pages as before.
    search(list, QString(), QStringLiteral("KR"));
    auto* combo = child<FCombo>(list, "cboPage");
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2", "3"}));
    QCOMPARE(combo->ListIndex(), 1);
    QCOMPARE(pageIds(list).first(), QStringLiteral("149"));
    QCOMPARE(pageIds(list).last(), QStringLiteral("95"));
    QCOMPARE(pagingButtons(list), QStringLiteral("0011"));
    click(list, "cmdNext");
    QCOMPARE(combo->ListIndex(), 2);
    QCOMPARE(pageIds(list).first(), QStringLiteral("94"));
    QCOMPARE(statusText(), QStringLiteral("共 135 条商品记录, 当前页 50 条."));
    QVERIFY(env.messages.requests.isEmpty());
}

void VoidedChassisTest::failingSearchReported()
{
    TestEnvironment env;
    fill(env, 3);
    frmMerchCCC* list = openList();
    KOPR_EXEC(env, QStringLiteral("DROP TABLE \"作废一致性证书特商\""));
    search(list, QStringLiteral("H1"), QString());
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY(env.messages.lastText().contains(kTable));
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));
}

// "修改(&E)" writes the model code into Text1, fills the editor and shows it modally; after it
// closes the list is as it was (not reloaded) and keeps the model code.
// A search value holding a control character is refused with the lists' message; the condition
// and the rows stay as the last search left them.
void VoidedChassisTest::controlCharactersRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("model");
    QTest::newRow("NUL in the number") << QString(QStringLiteral("X") + QChar(0)) << "";
    QTest::newRow("NUL in the model") << "" << QString(QChar(0) + QStringLiteral("KR"));
    QTest::newRow("line break inside the model") << "" << "KR\n5160";
    QTest::newRow("tab with a valid number") << "H1" << "K\tR";
    QTest::newRow("DEL in the number") << "H\x7f" << "";
}

void VoidedChassisTest::controlCharactersRefused()
{
    QFETCH(QString, number);
    QFETCH(QString, model);
    TestEnvironment env;
    fill(env, 60);
    frmMerchCCC* list = openList();
    list->ChoosePage(2);
    const QStringList shown = pageIds(list);
    const QString condition = list->Condition();
    search(list, number, model);
    QCOMPARE(env.messages.texts(), QStringList{kopr::ControlCharacterRefusal()});
    QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Information);
    QCOMPARE(list->Condition(), condition);
    QCOMPARE(pageIds(list), shown);
}

void VoidedChassisTest::editStepShowsTheEditorModally()
{
    TestEnvironment env;
    fill(env, 3);
    const qint64 id = insertVoidedRow(env, QStringLiteral("KRM'1"));
    frmMerchCCC* list = openList();
    selectRow(list, QString::number(id));
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"作废一致性证书特商\" WHERE \"ID\" = 1"));
    QString modal;
    QString key, model, textBox;
    QTimer::singleShot(0, this, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        auto* editor = dynamic_cast<作废一至性证书*>(shown);
        if (!editor) {
            if (shown)
                shown->close();
            return;
        }
        modal = editor->objectName();
        key = editor->Value(QStringLiteral("txtFields(0)"));
        model = editor->Value(QStringLiteral("txtFields(7)"));
        textBox = editor->Value(QStringLiteral("Text3"));
        click(editor, "XPButton2");
    });
    click(list, "cmdEdit");
    QCOMPARE(modal, QStringLiteral("作废一至性证书"));
    QCOMPARE(key, QString::number(id));
    QCOMPARE(model, QStringLiteral("KRM'1"));
    QCOMPARE(textBox, QStringLiteral("签发日期1值"));
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), QStringLiteral("KRM'1"));
    flushDeletes();
    QVERIFY(!作废一至性证书::Existing());
    // Not reloaded: the row deleted meanwhile is still listed.
    QCOMPARE(pageIds(list), QStringList({QString::number(id), "3", "2", "1"}));
    QVERIFY(env.messages.requests.isEmpty());
}

void VoidedChassisTest::editStepFailures()
{
    TestEnvironment env;
    fill(env, 3);
    frmMerchCCC* list = openList();
    list1(list)->clearSelection();
    click(list, "cmdEdit");
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("请先选择一条记录！")});
    // The row is gone: said so, from the button and from a double-click alike; no editor.
    selectRow(list, QStringLiteral("2"));
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"作废一致性证书特商\" WHERE \"ID\" = 2"));
    click(list, "cmdEdit");
    emit list1(list)->itemDoubleClicked(list1(list)->currentItem(), 0);
    QCOMPARE(env.messages.texts(), QStringList({"请先选择一条记录！", "ID [2] 没有找到！", "ID [2] 没有找到！"}));
    QVERIFY(!作废一至性证书::Existing());
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), QString());
    // A code table the editor lists cannot be read: its description, and no editor.
    env.messages.clear();
    selectRow(list, QStringLiteral("3"));
    KOPR_EXEC(env, QStringLiteral("DROP TABLE \"主管签名\""));
    click(list, "cmdEdit");
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Critical);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("主管签名")));
    QVERIFY(!作废一至性证书::Existing());
}

// The editor's lists: the engine makers three times with an empty item last and the first
// selected before the row overrides it; the signatures; the model's lists read for a model code
// with a quote in it; combo7 without a list; the pickers on today.
void VoidedChassisTest::editorLists()
{
    TestEnvironment env;
    ensureTables(env);
    const QString model = QStringLiteral("KR'9");
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"发动机制造商\" (\"发动机制造商\") VALUES ('甲厂'), ('乙厂')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"主管签名\" (\"主管签名\") VALUES ('张三'), ('李四')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"气缸数和排列\" (\"车辆型号\", \"气缸数和排列\") VALUES (?, '6L'), ('X', '4L')"), model);
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"制造装置说明\" (\"车辆型号\", \"制造装置说明\") VALUES (?, '气刹')"), model);
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"驱动轴\" (\"车辆型号\", \"驱动轴\") VALUES (?, '后轴'), (?, '中后轴')"), model, model);
    const qint64 id = insertVoidedRow(env, model);
    KOPR_EXEC(env, QStringLiteral("UPDATE \"作废一致性证书特商\" SET \"制造商\" = NULL WHERE \"ID\" = ?"), id);
    frmMerchCCC* list = openList();
    作废一至性证书* editor = list->FillEditor(QString::number(id));
    QVERIFY(editor);
    auto items = [editor](const char* name) {
        auto* combo = qobject_cast<QComboBox*>(editor->Control(QString::fromUtf8(name)));
        QStringList texts;
        for (int i = 0; combo && i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    for (const char* maker : {"Combo1", "Combo2", "Combo3"})
        QCOMPARE(items(maker), QStringList({"甲厂", "乙厂", ""}));
    QCOMPARE(items("Combo4"), QStringList({"张三", "李四"}));
    QCOMPARE(items("Combo11"), QStringList{"6L"});
    QCOMPARE(items("Combo8"), QStringList{"气刹"});
    QCOMPARE(items("Combo9"), QStringList({"后轴", "中后轴"}));
    for (const char* none : {"Combo5", "Combo6", "combo7"})
        QCOMPARE(items(none), QStringList());
    // The row's values override the selections; a NULL shows as "".
    QCOMPARE(editor->Value(QStringLiteral("Combo1")), QString());
    QCOMPARE(editor->Value(QStringLiteral("Combo2")), QStringLiteral("阶段2制造商值"));
    QCOMPARE(editor->Value(QStringLiteral("combo7")), QStringLiteral("车身型式Z值"));
    QCOMPARE(editor->Value(QStringLiteral("DTPicker2")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(env.messages.requests.isEmpty());
}

// A voided row written straight into the table opens in the editor and saves back with its
// values kept (a NULL comes back as ""), whatever the pickers show.
void VoidedChassisTest::editorEndedThenFilledForASecondRow_data()
{
    QTest::addColumn<QString>("end");  // how the clerk ends the first row's editor
    QTest::addColumn<bool>("readable");  // the second model's lists can be read
    QTest::addColumn<bool>("sameModel");  // the second row is of the first one's model
    // Esc goes through the dialog's reject, which delivers no close event.
    QTest::newRow("Esc") << "Esc" << true << false;
    QTest::newRow("关闭") << "关闭" << true << false;
    QTest::newRow("close box") << "close box" << true << false;
    // Opened by name for the model in the list's Text1 instead, and left standing: 修改 fills
    // the same editor.
    QTest::newRow("left standing") << "" << true << false;
    // 驱动轴, read last, is gone: one box, and the standing editor keeps what it shows.
    QTest::newRow("left standing, a list unreadable") << "" << false << false;
    // The standing editor reads its lists again for a row of the model it shows.
    QTest::newRow("same model, item added meanwhile") << "" << true << true;
}

// Two rows edited one after the other, meanwhile another program adding a 驱动轴 of the second
// row's model and a 主管签名: however the first row's editor was ended, or when it was left
// standing, the second shows its own row and its model's lists as they stand.
void VoidedChassisTest::editorEndedThenFilledForASecondRow()
{
    QFETCH(QString, end);
    QFETCH(bool, readable);
    QFETCH(bool, sameModel);
    TestEnvironment env;
    qint64 first = 0, second = 0;
    insertTwoModels(env, &first, &second);
    if (sameModel)
        second = insertVoidedRow(env, QStringLiteral("KR-A"));
    frmMerchCCC* list = openList();
    const QStringList listsA{"张三", "|", "前轴", "|", "4L", "|"};
    作废一至性证书* standing = nullptr;
    if (end.isEmpty()) {
        child<QLineEdit>(list, "Text1")->setText(QStringLiteral("KR-A"));
        standing = dynamic_cast<作废一至性证书*>(kopr::ShowForm(QStringLiteral("作废一至性证书")));
        QVERIFY(standing);
        QCOMPARE(listsOf(standing), listsA);
    } else {
        QCOMPARE(editShown(list, first, end), QStringList{QString::number(first)} + listsA);
        QVERIFY(!作废一至性证书::Existing());
    }
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"驱动轴\" (\"车辆型号\", \"驱动轴\") VALUES (?, '新轴')"),
              sameModel ? QStringLiteral("KR-A") : QStringLiteral("KR-B"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"主管签名\" (\"主管签名\") VALUES ('李四')"));
    if (!readable)
        KOPR_EXEC(env, QStringLiteral("DROP TABLE \"驱动轴\""));

    const QStringList shown = editShown(list, second, QStringLiteral("关闭"));
    if (readable) {
        const QStringList lists = sameModel ? QStringList{"前轴", "新轴", "|", "4L", "|"}
                                            : QStringList{"后轴", "中后轴", "新轴", "|", "6L", "|"};
        QCOMPARE(shown, QStringList({QString::number(second), "张三", "李四", "|"}) + lists);
        QVERIFY(env.messages.requests.isEmpty());
        return;
    }
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("驱动轴")), qPrintable(env.messages.lastText()));
    QVERIFY(shown.isEmpty());
    QCOMPARE(作废一至性证书::Existing(), standing);
    QCOMPARE(listsOf(standing), listsA);
    QCOMPARE(standing->Value(QStringLiteral("txtFields(0)")), QString());
}

void VoidedChassisTest::unchangedRowSavesBackWithoutLoss()
{
    TestEnvironment env;
    const qint64 id = insertVoidedRow(env, QStringLiteral("KRM1"));
    const qint64 other = insertVoidedRow(env, QStringLiteral("KRM2"));
    QVERIFY(id > 0 && other > id);
    const QVariantMap before = rowValues(env, id);
    const QVariantMap otherBefore = rowValues(env, other);
    frmMerchCCC* list = openList();
    作废一至性证书* editor = list->FillEditor(QString::number(id));
    QVERIFY(editor);
    QCOMPARE(editor->Value(QStringLiteral("Text3")), QStringLiteral("签发日期1值"));
    QCOMPARE(editor->Value(QStringLiteral("Text4")), QString());
    QCOMPARE(editor->Value(QStringLiteral("Text5")), QStringLiteral("Brevik签发日期值"));
    QCOMPARE(editor->Value(QStringLiteral("Text1(9)")), QStringLiteral("轮胎规格值"));
    QCOMPARE(editor->Value(QStringLiteral("txtFields(1)")), QStringLiteral("合格证编号值"));
    click(editor, "XPButton3");
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("一致性证书特商修改成功")});
    QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::None);
    QVariantMap expected = before;
    expected[QStringLiteral("阶段2签发日期")] = QString();
    const QVariantMap after = rowValues(env, id);
    QCOMPARE(after.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(after.value(it.key()).toString() == it.value().toString(), qPrintable(it.key()));
    QCOMPARE(after.value(QStringLiteral("备注")).toString(), QStringLiteral("O'K 备注 "));
    QCOMPARE(rowValues(env, other), otherBefore);
    // The form stays open with its values.
    QCOMPARE(作废一至性证书::Existing(), editor);
}

// Typed texts go in as typed: blanks and quotes kept; 合格证编号 and ID are never written.
void VoidedChassisTest::saveStoresAsTyped()
{
    TestEnvironment env;
    const qint64 id = insertVoidedRow(env, QStringLiteral("KRM1"));
    frmMerchCCC* list = openList();
    作废一至性证书* editor = list->FillEditor(QString::number(id));
    QVERIFY(editor);
    editor->SetValue(QStringLiteral("txtFields(2)"), QStringLiteral(" B'1 "));
    editor->SetValue(QStringLiteral("combo7"), QStringLiteral("厢式"));
    editor->SetValue(QStringLiteral("Text1(32)"), QStringLiteral("0.5"));
    editor->SetValue(QStringLiteral("txtFields(1)"), QStringLiteral("改了"));
    click(editor, "XPButton3");
    const QVariantMap after = rowValues(env, id);
    QCOMPARE(after.value(QStringLiteral("Brevik编号")).toString(), QStringLiteral(" B'1 "));
    QCOMPARE(after.value(QStringLiteral("车身型式Z")).toString(), QStringLiteral("厢式"));
    QCOMPARE(after.value(QStringLiteral("HC+ NOX")).toString(), QStringLiteral("0.5"));
    QCOMPARE(after.value(QStringLiteral("合格证编号")).toString(), QStringLiteral("合格证编号值"));
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("一致性证书特商修改成功")});
}

// Save and delete on the key in txtFields(0): a whole number, and a row that is there.
void VoidedChassisTest::rowKeySteps_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("said");
    QTest::newRow("save, not a number") << "XPButton3" << "1' OR '1'='1" << "ID [1' OR '1'='1] 不是有效的记录号！";
    QTest::newRow("save, empty") << "XPButton3" << "" << "ID [] 不是有效的记录号！";
    QTest::newRow("save, no such row") << "XPButton3" << "99" << "ID [99] 没有找到！";
    QTest::newRow("delete, not a number") << "XPButton5" << "abc" << "ID [abc] 不是有效的记录号！";
    QTest::newRow("delete, no such row") << "XPButton5" << "99" << "ID [99] 没有找到！";
}

void VoidedChassisTest::rowKeySteps()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, said);
    TestEnvironment env;
    const qint64 id = insertVoidedRow(env, QStringLiteral("KRM1"));
    const QVariantMap before = rowValues(env, id);
    frmMerchCCC* list = openList();
    作废一至性证书* editor = list->FillEditor(QString::number(id));
    QVERIFY(editor);
    editor->SetValue(QStringLiteral("txtFields(0)"), key);
    editor->SetValue(QStringLiteral("txtFields(2)"), QStringLiteral("changed"));
    env.messages.answer(MsgResult::Yes);
    env.messages.answer(MsgResult::Ok);
    click(editor, button.toUtf8().constData());
    QCOMPARE(env.messages.lastText(), said);
    QVERIFY(!env.messages.texts().contains(QStringLiteral("一致性证书特商修改成功")));
    QVERIFY(!env.messages.texts().contains(QStringLiteral("一条维护数据记录删除成功！")));
    QCOMPARE(rowValues(env, id), before);
}

void VoidedChassisTest::deleteQuestions_data()
{
    const QString first = QStringLiteral("是否删除维护数据表？");
    const QString second = QStringLiteral("你确定此操作吗？\r\n删除维护数据表的一条记录，请细心，不可恢复！\r\n");
    const QString done = QStringLiteral("一条维护数据记录删除成功！");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("firstAnswer");
    QTest::addColumn<int>("secondAnswer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("left");
    const int yes = int(MsgResult::Yes), no = int(MsgResult::No), ok = int(MsgResult::Ok),
              cancel = int(MsgResult::Cancel);
    QTest::newRow("level 0, Yes OK") << 0 << yes << ok << QStringList{first, second, done} << 1;
    QTest::newRow("level 0, No OK") << 0 << no << ok << QStringList{first, second} << 2;
    QTest::newRow("level 0, Yes Cancel") << 0 << yes << cancel << QStringList{first, second} << 2;
    QTest::newRow("level 0, No Cancel") << 0 << no << cancel << QStringList{first, second} << 2;
    QTest::newRow("level 6, Yes OK") << 6 << yes << ok << QStringList{first, second, done} << 1;
    QTest::newRow("level 5") << 5 << yes << ok << QStringList{kRefusal} << 2;
}

void VoidedChassisTest::deleteQuestions()
{
    QFETCH(int, level);
    QFETCH(int, firstAnswer);
    QFETCH(int, secondAnswer);
    QFETCH(QStringList, texts);
    QFETCH(int, left);
    TestEnvironment env;
    const qint64 id = insertVoidedRow(env, QStringLiteral("KRM1"));
    insertVoidedRow(env, QStringLiteral("KRM2"));
    frmMerchCCC* list = openList();
    作废一至性证书* editor = list->FillEditor(QString::number(id));
    QVERIFY(editor);
    UserLevel = level;
    env.messages.answer(MsgResult(firstAnswer));
    env.messages.answer(MsgResult(secondAnswer));
    click(editor, "XPButton5");
    QCOMPARE(env.messages.texts(), texts);
    QCOMPARE(rowCount(env), left);
    if (texts.size() >= 2) {
        QCOMPARE(env.messages.requests.at(0).title, QStringLiteral("提示"));
        QCOMPARE(env.messages.requests.at(0).buttons, kopr::MsgButtons::YesNo);
        QCOMPARE(env.messages.requests.at(1).buttons, kopr::MsgButtons::OkCancel);
        QCOMPARE(env.messages.requests.at(1).icon, kopr::MsgIcon::Warning);
    }
    // The form stays open with the row's values; a save afterwards finds no row and says so.
    QCOMPARE(editor->Value(QStringLiteral("txtFields(0)")), QString::number(id));
    if (left == 1) {
        env.messages.clear();
        click(editor, "XPButton3");
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("ID [%1] 没有找到！").arg(id)});
    }
}

QTEST_MAIN(VoidedChassisTest)
#include "test_voided_chassis.moc"
