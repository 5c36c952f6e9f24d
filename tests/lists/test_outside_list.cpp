// The outside quality-certificate list 修改打印证A over VC_VEHICLE081 of the outside catalog KOPR
// (an SQLite stand-in here): paging, the five-box search kept in the form, the record step that
// fills frmRegister04glAA and shows it modal, what a failure leaves, and "[全部]" read by key
// (every row compared with a fresh query, the header sort, the editor a row opens, "[分页]").
#include "FTextBox.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "OutsideCertificateList.h"
#include "OutsideServer.h"
#include "frmRegister04glAA.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QMdiSubWindow>
#include <QSet>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

using namespace kopr::test;
using kopr::MsgIcon;

namespace {

const QString kCatalog = QStringLiteral("KOPR");
const QString kRecordForm = QStringLiteral("frmRegister04glAA");
const char* const kBoxes[] = {"txtZCHGZBH", "txtCLXH", "txtCLSBDH", "txtFDJH", "txtFZRQ"};

// The outside system's table as it stands on its server, plus a column the list never reads.
// Three date columns are spelled in lower case, as the outside system names them.
const char* const kCreate =
    "CREATE TABLE \"VC_VEHICLE081\" (\"ID\" INTEGER PRIMARY KEY, \"ZCHGZBH\" TEXT, \"WZHGZBH\" TEXT, "
    "\"CLZZQYMC\" TEXT, \"CLPP\" TEXT, \"CLMC\" TEXT, \"CLXH\" TEXT, \"CLSBDH\" TEXT, \"CJH\" TEXT, "
    "\"CSYS\" TEXT, \"DPXH\" TEXT, \"DPID\" TEXT, \"DPHGZBH\" TEXT, \"FDJXH\" TEXT, \"FDJH\" TEXT, "
    "\"RLZL\" TEXT, \"PL\" TEXT, \"GL\" TEXT, \"PFBZ\" TEXT, \"WKC\" TEXT, \"WKK\" TEXT, \"WKG\" TEXT, "
    "\"HXNBC\" TEXT, \"HXNBK\" TEXT, \"HXNBG\" TEXT, \"GBTHPS\" TEXT, \"LTS\" TEXT, \"LTGG\" TEXT, "
    "\"QLJ\" TEXT, \"HLJ\" TEXT, \"ZJ\" TEXT, \"ZH\" TEXT, \"ZS\" TEXT, \"ZXXS\" TEXT, \"ZZL\" TEXT, "
    "\"ZBZL\" TEXT, \"EDZZL\" TEXT, \"ZZLLYXS\" TEXT, \"ZQYZZL\" TEXT, \"BGCAZZDYXZZL\" TEXT, "
    "\"JSSZCRS\" TEXT, \"EDZK\" TEXT, \"ZGCS\" TEXT, \"clzzrq\" TEXT, \"fzrq\" TEXT, \"czrq\" TEXT, "
    "\"BZ\" TEXT, \"QYBZ\" TEXT, \"QYQTXX\" TEXT, \"CLLX\" TEXT, \"CPSCDZ\" TEXT, \"SCBZ\" TEXT)";

// Rows 1..count, every column filled: CLXH cycles through three models (i % 3 == 0 KR5160XXY,
// 1 KR5250GJB, 2 KR3310ZLJ), ZCHGZBH "WDK" + 13 digits ending in i, CLSBDH "LKRB" + 13 digits,
// FDJH "E" + 8 digits, fzrq 2010-06-dd for day i (wrapping at 28).
const char* const kFill =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
    "INSERT INTO \"VC_VEHICLE081\" SELECT i, printf('WDK%013d', i), printf('WZ%014d', i), "
    "'Korlan专用汽车有限公司', 'Korlan牌', '厢式运输车', "
    "CASE i % 3 WHEN 0 THEN 'KR5160XXY' WHEN 1 THEN 'KR5250GJB' ELSE 'KR3310ZLJ' END, "
    "printf('LKRB%013d', i), printf('CJ%06d', i), '白', 'EQ1168GLJ', 'DP' || i, printf('DPHG%010d', i), "
    "'YC4E140-33', printf('E%08d', i), '柴油', '4260', '103', 'GB17691-2005国Ⅲ', '8995', '2480', '3600', "
    "'6200', '2300', '2200', '8/10+7', '6', '9.00-20', '1880', '1800', '4700', '5500/10500', '2', "
    "'方向盘', '16000', '7200', '8605', '1.20', '0', '0', '3', '0', '90', "
    "printf('2010-05-%02d', (i - 1) % 28 + 1), printf('2010-06-%02d', (i - 1) % 28 + 1), "
    "printf('2010-06-%02d 10:%02d:00', (i - 1) % 28 + 1, i % 60), '备注' || i, 'GB7258-2004', "
    "'外销车型', '厢式货车', '某某省某某市工业园区' || i, '1' FROM n";

// The stand-in for the outside catalog, in the test's program folder.
class OutsideCatalog {
public:
    explicit OutsideCatalog(TestEnvironment& env) : path_(env.path(QStringLiteral("kopr-outside.db")))
    {
        db_.openOrCreate(path_);
        kopr::outside::SetCatalogFileForTests(kCatalog, path_);
    }
    ~OutsideCatalog() { kopr::outside::ClearCatalogFilesForTests(); }
    kopr::db::Connection& db() { return db_; }
    bool fill(int count)
    {
        return (db_.exec(QString::fromUtf8(kCreate)) && db_.exec(QString::fromUtf8(kFill), {count})) ||
               (qWarning("%s", qPrintable(db_.lastError())), false);
    }

private:
    QString path_;
    kopr::db::Connection db_;
};

#define EXEC_OUTSIDE(catalog, sql, ...) \
    QVERIFY2((catalog).db().exec((sql), QVariantList{__VA_ARGS__}), qPrintable((catalog).db().lastError()))

修改打印证A* openList()
{
    kopr::ShowForm(QStringLiteral("修改打印证A"));
    return 修改打印证A::Existing();
}

// Sets the five boxes (box order) and presses "搜索(&S)".
void search(修改打印证A* list, const QStringList& texts)
{
    for (int i = 0; i < 5; ++i)
        child<FTextBox>(list, kBoxes[i])->setText(texts.value(i));
    click(list, "cmdFind");
}

void doubleClick(修改打印证A* list, const QString& id)
{
    selectRow(list, id);
    emit list1(list)->itemDoubleClicked(list1(list)->currentItem(), 0);
}

// Answers the record form's modal show: keeps the boxes' texts as they are when it is shown.
struct ModalRecorder {
    int shows = 0;
    QHash<int, QString> boxes;  // n -> text of TextN

    void install()
    {
        shows = 0;
        boxes.clear();
        kopr::RegisterModalShow(kRecordForm, [this] {
            ++shows;
            frmRegister04glAA* form = frmRegister04glAA::Existing();
            QVERIFY(form);
            boxes.clear();
            for (int n = 1; n <= 63; ++n)
                if (auto* box = form->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(n)))
                    boxes.insert(n, box->text());
        });
    }
};

// The list's nine columns, as a fresh query reads them.
const char* const kShownColumns =
    "\"ID\",\"ZCHGZBH\",\"WZHGZBH\",\"DPHGZBH\",\"FZRQ\",\"CLZZQYMC\",\"CLLX\",\"CLXH\",\"FDJXH\"";

// The rows a fresh query reads (after `where`, which may be empty), newest first.
QList<QStringList> freshRows(OutsideCatalog& catalog, const QString& where)
{
    bool ok = false;
    QSqlQuery query = catalog.db().query(QStringLiteral("SELECT %1 FROM \"VC_VEHICLE081\" %2 ORDER BY \"ID\" DESC")
                                             .arg(QString::fromUtf8(kShownColumns), where),
                                         {}, &ok);
    QList<QStringList> rows;
    while (ok && query.next())
        rows << kopr::db::RowTexts(query, 9);
    return rows;
}

QStringList idsOf(const QList<QStringList>& rows)
{
    QStringList ids;
    for (const QStringList& row : rows)
        ids << row.at(0);
    return ids;
}

QStringList shownRow(QAbstractItemView* view, int r)
{
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        texts << view->model()->index(r, c).data().toString();
    return texts;
}

// The connections this program has open on the outside catalog.
QStringList outsideConnections()
{
    return QSqlDatabase::connectionNames().filter(QStringLiteral("kopr-outside-"));
}

// Chooses "[全部]" and waits until `rows` rows have joined the keyed view.
QTableView* showAll(修改打印证A* list, int rows)
{
    list->ChoosePage(0);
    auto* view = qobject_cast<QTableView*>(shownList(list));
    if (!view || !QTest::qWaitFor([view, rows] { return view->model()->rowCount() == rows; }, 10000))
        return nullptr;
    return view;
}

void unloadAll()
{
    修改打印证A::Unload();
    frmRegister04glAA::Unload();
    unloadAllLists();
}

}  // namespace

class OutsideListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterListForms(); }
    void init() { recorder_.install(); }
    void cleanup() { unloadAll(); }

    void opensNewestFifty();
    void searches_data();
    void searches();
    void searchTrimsAndKeepsTheConditionWhilePaging();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void emptySearchResets();
    void recordStepFillsTheRecordForm();
    void recordFormShownModal();
    void recordStepRefusals_data();
    void recordStepRefusals();
    void failingServerReportedOnce_data();
    void failingServerReportedOnce();
    void titleClosePictureUnloads();
    void allRowsByKey_data();
    void allRowsByKey();
    void allRowsSortInTextOrder_data();
    void allRowsSortInTextOrder();
    void allRowsSelectionOpensItsRecord();
    void allRowsPagedReturnsToPages();

private:
    ModalRecorder recorder_;
};

void OutsideListTest::opensNewestFifty()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(120));
    修改打印证A* list = openList();
    QVERIFY(list);
    QCOMPARE(list->objectName(), QStringLiteral("修改打印证A"));
    QCOMPARE(list->windowTitle(), QStringLiteral("合格证状况"));
    QCOMPARE(child<QLabel>(list, "Label1")->text(), QStringLiteral("Korlan合格证状况"));
    QVERIFY(qobject_cast<QMdiSubWindow*>(list->parentWidget()));  // a child of the main window

    QTreeWidget* view = list1(list);
    QStringList headers;
    QList<int> widths;
    for (int c = 0; c < view->columnCount(); ++c) {
        headers << view->headerItem()->text(c);
        widths << view->columnWidth(c);
    }
    QCOMPARE(headers, QStringList({"ID", "ZCHGZBH", "WZHGZBH", "DPHGZBH", "FZRQ", "CLZZQYMC", "CLLX", "CLXH", "FDJXH"}));
    QCOMPARE(widths, QList<int>({51, 121, 120, 101, 80, 120, 80, 100, 100}));
    QCOMPARE(view->headerItem()->textAlignment(5) & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));

    const QStringList ids = pageIds(list);
    QCOMPARE(ids.size(), 50);
    QCOMPARE(ids.first(), QStringLiteral("120"));
    QCOMPARE(ids.last(), QStringLiteral("71"));
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2", "3"}));
    QCOMPARE(pagingButtons(list), QStringLiteral("0011"));
    QCOMPARE(statusText(), QStringLiteral("共 120 条商品记录, 当前页 50 条."));
    QTreeWidgetItem* top = view->topLevelItem(0);
    QStringList texts;
    for (int c = 0; c < 9; ++c)
        texts << top->text(c);
    QCOMPARE(texts, QStringList({"120", "WDK0000000000120", "WZ00000000000120", "DPHG0000000120", "2010-06-08",
                                 "Korlan专用汽车有限公司", "厢式货车", "KR5160XXY", "YC4E140-33"}));
    QCOMPARE(top->data(0, frmMerchList::kKeyRole).toString(), QStringLiteral("k120"));
    QCOMPARE(top->data(0, frmMerchList::kTagRole).toString(), QStringLiteral("KR5160XXY"));
    QCOMPARE(top->data(0, frmMerchList::kImageRole).toInt(), frmMerchList::kPlainImage);

    // Page 3, then every row on one page.
    click(list, "cmdLast");
    QCOMPARE(pageIds(list).size(), 20);
    QCOMPARE(pageIds(list).first(), QStringLiteral("20"));
    list->ChoosePage(0);
    QCOMPARE(pageIds(list).size(), 120);
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "[分页]"}));

    // 添加 and 删除 change nothing.
    click(list, "cmdAdd");
    click(list, "cmdDel");
    QCOMPARE(pageIds(list).size(), 120);
    QVERIFY(!list->isMinimized() && 修改打印证A::Existing() == list);
    QCOMPARE(recorder_.shows, 0);
    QVERIFY(env.messages.requests.isEmpty());
}

void OutsideListTest::searches_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("number, equal") << QStringList{"WDK0000000000007"} << QStringList{"7"};
    QTest::newRow("number, part finds nothing") << QStringList{"WDK000000000000"} << QStringList{};
    QTest::newRow("model contains, any case") << QStringList{"", "xxy"} << QStringList{"13", "12", "9", "6", "3"};
    QTest::newRow("vin contains") << QStringList{"", "", "0000000011"} << QStringList{"11"};
    QTest::newRow("engine contains") << QStringList{"", "", "", "0000005"} << QStringList{"5"};
    // The issue date is compared as the text typed; day 1 is rows 1 and 29.
    QTest::newRow("issue date equal") << QStringList{"", "", "", "", "2010-06-02"} << QStringList{"2"};
    QTest::newRow("model and engine") << QStringList{"", "GJB", "", "00000010"} << QStringList{"10"};
    QTest::newRow("model and engine disagree") << QStringList{"", "XXY", "", "00000010"} << QStringList{};
    // A quote is part of the value, not of the statement.
    QTest::newRow("quote, equal") << QStringList{"O'K-13"} << QStringList{"13"};
    QTest::newRow("quote, contains") << QStringList{"", "'XX"} << QStringList{"13"};
    QTest::newRow("quote trick") << QStringList{"x' OR '1'='1"} << QStringList{};
    // Wildcards typed into a box stand for themselves.
    QTest::newRow("percent") << QStringList{"", "", "", "E%"} << QStringList{"14"};
    QTest::newRow("underscore") << QStringList{"", "KR5160_XY"} << QStringList{"14"};
    QTest::newRow("bracket") << QStringList{"", "", "[A]"} << QStringList{"13"};
}

void OutsideListTest::searches()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, ids);
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(12));
    EXEC_OUTSIDE(catalog, QStringLiteral("INSERT INTO \"VC_VEHICLE081\" (\"ID\", \"ZCHGZBH\", \"CLXH\", \"CLSBDH\", "
                                         "\"FDJH\", \"fzrq\") VALUES (13, 'O''K-13', 'KR''XXY', 'LKRB[A]13', 'E13', "
                                         "'2010-06-30'), (14, 'WDK14', 'KR5160_XY', 'LKRB14', 'E%14', '2010-06-30')"));
    修改打印证A* list = openList();
    QCOMPARE(pageIds(list).size(), 14);
    search(list, boxes);
    QCOMPARE(pageIds(list), ids);
    QVERIFY2(env.messages.requests.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('\n'))));
    // The condition stays in force for the next page change.
    list->ChoosePage(1);
    QCOMPARE(pageIds(list), ids);
}

void OutsideListTest::searchTrimsAndKeepsTheConditionWhilePaging()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(170));  // 56 rows of KR5160XXY: two pages
    修改打印证A* list = openList();
    click(list, "cmdLast");  // a search made on page 4 shows page 1
    search(list, {"", "  XXY ", "", " 00000 "});
    QCOMPARE(child<FTextBox>(list, "txtCLXH")->Text(), QStringLiteral("XXY"));
    QCOMPARE(child<FTextBox>(list, "txtFDJH")->Text(), QStringLiteral("00000"));
    // Terms in box order, whatever order they were typed in; the literals quoted.
    QCOMPARE(list->Condition(),
             QStringLiteral("Where \"CLXH\" LIKE '%XXY%' ESCAPE '\\' and \"FDJH\" LIKE '%00000%' ESCAPE '\\' and "
                            "\"VC_VEHICLE081\".\"ID\" = \"VC_VEHICLE081\".\"ID\""));
    QCOMPARE(pageIds(list).first(), QStringLiteral("168"));
    QCOMPARE(pageIds(list).size(), 50);
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2"}));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    QCOMPARE(statusText(), QStringLiteral("共 56 条商品记录, 当前页 50 条."));
    click(list, "cmdNext");
    QCOMPARE(pageIds(list), QStringList({"18", "15", "12", "9", "6", "3"}));
    // The boxes may change; the list pages by the condition of the last search.
    child<FTextBox>(list, "txtCLXH")->setText(QStringLiteral("GJB"));
    click(list, "cmdFirst");
    QCOMPARE(pageIds(list).first(), QStringLiteral("168"));

    // A second search with a quote in the number box.
    search(list, {"WDK'1", "", "", "", "2010-06-01"});
    QCOMPARE(list->Condition(),
             QStringLiteral("Where \"ZCHGZBH\" = 'WDK''1' and \"FZRQ\" = '2010-06-01' and "
                            "\"VC_VEHICLE081\".\"ID\" = \"VC_VEHICLE081\".\"ID\""));
    QCOMPARE(pageIds(list), QStringList());
    QVERIFY(env.messages.requests.isEmpty());
}

// A search value holding a control character is refused with the lists' message; the condition
// and the rows stay as the last search left them.
void OutsideListTest::controlCharactersRefused_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("value");
    QTest::newRow("NUL in the certificate number") << 0 << QString(QStringLiteral("WDK") + QChar(0));
    QTest::newRow("NUL in the model") << 1 << QString(QChar(0));
    QTest::newRow("line break inside the VIN") << 2 << "LKRB\r\n1";
    QTest::newRow("tab inside the engine number") << 3 << "E\t1";
    QTest::newRow("DEL in the issue date") << 4 << "2010-06-01\x7f";
}

void OutsideListTest::controlCharactersRefused()
{
    QFETCH(int, box);
    QFETCH(QString, value);
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(60));
    修改打印证A* list = openList();
    search(list, {"", "XXY"});
    const QString condition = list->Condition();
    const QStringList shown = pageIds(list);
    QStringList boxes(5);
    boxes[box] = value;
    search(list, boxes);
    QCOMPARE(env.messages.texts(), QStringList{kopr::ControlCharacterRefusal()});
    QCOMPARE(env.messages.requests.first().icon, MsgIcon::Information);
    QCOMPARE(list->Condition(), condition);
    QCOMPARE(pageIds(list), shown);
}

// All five boxes empty (or blank): "请指定条件!", the rows stay, the condition is reset, so the
// next page change lists every row.
void OutsideListTest::emptySearchResets()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(60));
    修改打印证A* list = openList();
    frmMain::Instance()->show();
    frmMain::Instance()->activateWindow();
    search(list, {"WDK0000000000007"});
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    search(list, {"  ", "", "\t"});
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("请指定条件!")});
    QCOMPARE(env.messages.requests.first().icon, MsgIcon::Information);
    QCOMPARE(env.messages.requests.first().title, QString());
    QCOMPARE(child<FTextBox>(list, "txtZCHGZBH")->Text(), QString());
    QCOMPARE(pageIds(list), QStringList{QStringLiteral("7")});
    QCOMPARE(list->Condition(), QStringLiteral("Where ") + kopr::outsidelist::AllRowsTerm());
    if (QApplication::focusWidget())
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtZCHGZBH"));
    list->ChoosePage(1);
    QCOMPARE(pageIds(list).size(), 50);
    QCOMPARE(pageIds(list).first(), QStringLiteral("60"));
}

void OutsideListTest::recordStepFillsTheRecordForm()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(60));
    EXEC_OUTSIDE(catalog, QStringLiteral("UPDATE \"VC_VEHICLE081\" SET \"BZ\" = NULL, \"fzrq\" = NULL WHERE \"ID\" = 58"));
    修改打印证A* list = openList();
    const QString designText56 = frmRegister04glAA::Instance()->findChild<QLineEdit*>(QStringLiteral("Text56"))->text();
    // A NULL the list shows reads as the empty text (FZRQ of row 58).
    selectRow(list, QStringLiteral("58"));
    QCOMPARE(list1(list)->currentItem()->text(4), QString());
    QCOMPARE(list1(list)->currentItem()->text(1), QStringLiteral("WDK0000000000058"));

    doubleClick(list, QStringLiteral("57"));
    QCOMPARE(recorder_.shows, 1);
    QHash<int, QString> boxes = recorder_.boxes;
    QCOMPARE(boxes.value(42), QStringLiteral("57"));
    QCOMPARE(boxes.value(7), QStringLiteral("CJ000057"));
    QCOMPARE(boxes.value(44), QStringLiteral("2010-06-01"));          // fzrq
    QCOMPARE(boxes.value(53), QStringLiteral("2010-06-01 10:57:00"));  // czrq
    QCOMPARE(boxes.value(43), QStringLiteral("2010-05-01"));          // clzzrq
    QCOMPARE(boxes.value(56), designText56);  // left as it is
    // Every box of the copy holds its column of row 57, in the table's order.
    bool ok = false;
    QSqlQuery row = catalog.db().query(QStringLiteral("SELECT * FROM \"VC_VEHICLE081\" WHERE \"ID\" = 57"), {}, &ok);
    QVERIFY(ok && row.next());
    QCOMPARE(kopr::outsidelist::kRecordBoxCount, 51);
    for (const kopr::outsidelist::RecordBox& entry : kopr::outsidelist::kRecordBoxes) {
        const QString column = QString::fromUtf8(entry.column);
        QVERIFY2(row.record().indexOf(column) >= 0, qPrintable(column));
        QCOMPARE(boxes.value(entry.box), row.value(column).toString());
    }
    QSet<int> filled;
    for (const kopr::outsidelist::RecordBox& entry : kopr::outsidelist::kRecordBoxes)
        filled << entry.box;
    QCOMPARE(filled.size(), 51);
    for (int untouched : {2, 52, 54, 55, 56, 57, 58, 60, 61, 62, 63})
        QVERIFY2(!filled.contains(untouched), qPrintable(QString::number(untouched)));

    // cmdEdit on row 58 refills the same boxes; NULL shows empty.
    selectRow(list, QStringLiteral("58"));
    click(list, "cmdEdit");
    QCOMPARE(recorder_.shows, 2);
    QCOMPARE(recorder_.boxes.value(42), QStringLiteral("58"));
    QCOMPARE(recorder_.boxes.value(46), QString());
    QCOMPARE(recorder_.boxes.value(44), QString());
    QCOMPARE(recorder_.boxes.value(7), QStringLiteral("CJ000058"));
    QVERIFY(env.messages.requests.isEmpty());
}

// With the record form's own modal show: the list waits while the filled form is shown modal;
// closed, the form is released and the next record step loads it anew.
void OutsideListTest::recordFormShownModal()
{
    RegisterListForms();  // the record form's own modal show again
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(3));
    修改打印证A* list = openList();
    QStringList seen;
    auto closeModal = [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        seen << (modal ? modal->objectName() + QLatin1Char('/') +
                             modal->findChild<QLineEdit*>(QStringLiteral("Text42"))->text()
                       : QStringLiteral("none"));
        if (modal)
            modal->close();
    };
    QTimer::singleShot(0, this, closeModal);
    doubleClick(list, QStringLiteral("2"));
    flushDeletes();
    QVERIFY(!frmRegister04glAA::Existing());
    QTimer::singleShot(0, this, closeModal);
    selectRow(list, QStringLiteral("3"));
    click(list, "cmdEdit");
    QCOMPARE(seen, QStringList({"frmRegister04glAA/2", "frmRegister04glAA/3"}));
    QVERIFY(env.messages.requests.isEmpty());
}

void OutsideListTest::recordStepRefusals_data()
{
    QTest::addColumn<QString>("id");  // empty: no row selected
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    const int info = int(MsgIcon::Information), critical = int(MsgIcon::Critical);
    QTest::newRow("no selection") << QString() << QString() << true << "请先选择一条记录！" << info;
    QTest::newRow("row gone") << "5" << "DELETE FROM \"VC_VEHICLE081\" WHERE \"ID\" = 5" << true
                              << "ID [5] 没有找到！" << info;
    QTest::newRow("row gone, double-click") << "5" << "DELETE FROM \"VC_VEHICLE081\" WHERE \"ID\" = 5" << false
                                            << "ID [5] 没有找到！" << info;
    // No box changes when a column the copy needs is missing.
    QTest::newRow("column gone") << "5" << "ALTER TABLE \"VC_VEHICLE081\" DROP COLUMN \"CJH\"" << true
                                 << "表 [VC_VEHICLE081] 没有字段 [CJH]！" << critical;
    QTest::newRow("table gone") << "5" << "DROP TABLE \"VC_VEHICLE081\"" << false
                                << "no such table: VC_VEHICLE081" << critical;
}

void OutsideListTest::recordStepRefusals()
{
    QFETCH(QString, id);
    QFETCH(QString, change);
    QFETCH(bool, byButton);
    QFETCH(QString, message);
    QFETCH(int, icon);
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(6));
    修改打印证A* list = openList();
    const QString before = frmRegister04glAA::Instance()->findChild<QLineEdit*>(QStringLiteral("Text42"))->text();
    if (!change.isEmpty())
        EXEC_OUTSIDE(catalog, change);
    if (id.isEmpty())
        list1(list)->clearSelection();
    else
        selectRow(list, id);
    if (byButton)
        click(list, "cmdEdit");
    else
        emit list1(list)->itemDoubleClicked(list1(list)->currentItem(), 0);
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY2(env.messages.lastText().contains(message), qPrintable(env.messages.lastText()));
    QCOMPARE(int(env.messages.requests.first().icon), icon);
    QCOMPARE(recorder_.shows, 0);
    QCOMPARE(frmRegister04glAA::Instance()->findChild<QLineEdit*>(QStringLiteral("Text42"))->text(), before);
    QCOMPARE(pageIds(list), QStringList({"6", "5", "4", "3", "2", "1"}));
}

void OutsideListTest::failingServerReportedOnce_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing file") << true;
    QTest::newRow("not a database") << false;
}

// The catalog becomes unreachable after the first page: each page change, search and record
// step reports once and the rows stay.
void OutsideListTest::failingServerReportedOnce()
{
    QFETCH(bool, missing);
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(3));
    修改打印证A* list = openList();
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));
    const QString broken = env.path(QStringLiteral("broken.db"));
    if (!missing) {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    kopr::outside::SetCatalogFileForTests(kCatalog, broken);

    list->ChoosePage(1);
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.requests.last().icon, MsgIcon::Critical);
    QVERIFY(env.messages.lastText().contains(kCatalog) || !missing);
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));
    search(list, {"WDK0000000000001"});
    QCOMPARE(env.messages.requests.size(), 2);
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));
    doubleClick(list, QStringLiteral("2"));
    QCOMPARE(env.messages.requests.size(), 3);
    selectRow(list, QStringLiteral("2"));
    click(list, "cmdEdit");
    QCOMPARE(env.messages.requests.size(), 4);
    QCOMPARE(recorder_.shows, 0);
    QCOMPARE(pageIds(list), QStringList({"3", "2", "1"}));

    // Opened while the catalog cannot be read: one message and an empty list.
    unloadAll();
    env.messages.clear();
    list = openList();
    QVERIFY(list);
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY(pageIds(list).isEmpty());
}

void OutsideListTest::titleClosePictureUnloads()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(2));
    QPointer<QWidget> form(openList());
    auto* picture = child<QLabel>(form, "imgTitleClose");
    QVERIFY(picture);
    QTest::mouseClick(picture, Qt::LeftButton);
    QVERIFY(!修改打印证A::Existing());
    flushDeletes();
    QVERIFY(form.isNull());
}

void OutsideListTest::allRowsByKey_data()
{
    QTest::addColumn<int>("fill");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("where");  // the fresh query's condition
    // More rows than the view reads keys for at first, so the rest join it slice by slice.
    QTest::newRow("every row") << 2500 << QStringList{} << QString();
    QTest::newRow("searched model, more than the first slice")
        << 3500 << QStringList{"", "XXY"} << QStringLiteral("WHERE \"CLXH\" LIKE '%XXY%'");
}

void OutsideListTest::allRowsByKey()
{
    QFETCH(int, fill);
    QFETCH(QStringList, boxes);
    QFETCH(QString, where);
    TestEnvironment env;
    OutsideCatalog catalog(env);
    QVERIFY(catalog.fill(fill));
    修改打印证A* list = openList();
    if (!boxes.isEmpty())
        search(list, boxes);
    const QList<QStringList> fresh = freshRows(catalog, where);
    QVERIFY(fresh.size() > 1000);

    list->ChoosePage(0);
    // Shown with its first keys, the rest still to come: no connection is held meanwhile.
    auto* view = qobject_cast<QTableView*>(shownList(list));
    QVERIFY(view);
    QVERIFY(view->model()->rowCount() < fresh.size());
    QCOMPARE(outsideConnections(), QStringList());
    QVERIFY(QTest::qWaitFor([&] { return view->model()->rowCount() == fresh.size(); }, 10000));
    QCOMPARE(outsideConnections(), QStringList());

    QCOMPARE(pageIds(list), idsOf(fresh));
    for (int r : {0, 1, 999, 1000, int(fresh.size()) / 2, int(fresh.size()) - 1})
        QCOMPARE(shownRow(view, r), fresh.at(r));
    const QModelIndex top = view->model()->index(0, 0);
    QCOMPARE(top.data(frmMerchList::kKeyRole).toString(), QStringLiteral("k") + fresh.first().at(0));
    QCOMPARE(top.data(frmMerchList::kTagRole).toString(), fresh.first().at(7));  // CLXH
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "[分页]"}));
    QCOMPARE(pagingButtons(list), QStringLiteral("0000"));
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(fresh.size()));
    QVERIFY2(env.messages.requests.isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('\n'))));
}

void OutsideListTest::allRowsSortInTextOrder_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::newRow("ZCHGZBH ascending, then descending") << QList<int>{1, 1};
    // IDs sort as text ("100" before "99"); then rows alike in CLXH keep that order.
    QTest::newRow("ID, then CLXH") << QList<int>{0, 7};
    QTest::newRow("FZRQ descending, then WZHGZBH") << QList<int>{4, 4, 2};
}

// The texts of ZCHGZBH order differently by case, as numbers and as UTF-16 code units ("😀", a
// surrogate pair, before "！" U+FF01); NULL reads as ""; "a" comes before "a ".
void OutsideListTest::allRowsSortInTextOrder()
{
    QFETCH(QList<int>, clicks);
    TestEnvironment env;
    OutsideCatalog catalog(env);
    const int rows = 2500;
    QVERIFY(catalog.fill(rows));
    EXEC_OUTSIDE(catalog, QStringLiteral("UPDATE \"VC_VEHICLE081\" SET \"ZCHGZBH\" = CASE \"ID\" WHEN 5 THEN NULL "
                                         "WHEN 6 THEN '' WHEN 7 THEN 'a' WHEN 8 THEN 'B' WHEN 9 THEN ? WHEN 10 "
                                         "THEN ? WHEN 11 THEN '99' WHEN 12 THEN '100' WHEN 13 THEN 'a ' "
                                         "ELSE \"ZCHGZBH\" END"),
                 QStringLiteral("😀"), QStringLiteral("！"));
    修改打印证A* list = openList();
    QTableView* view = showAll(list, rows);
    QVERIFY(view);

    // The list view's own sort: stable, by the texts' QString order, over the order shown.
    QList<QStringList> expected = freshRows(catalog, QString());
    int column = 0;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int click : clicks) {
        sortAsTheViewDoes(expected, click, column, order);
        emit view->horizontalHeader()->sectionClicked(click);
        QTRY_COMPARE_WITH_TIMEOUT(pageIds(list), idsOf(expected), 10000);
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), order);
        QCOMPARE(outsideConnections(), QStringList());
    }
    for (int r : {0, rows / 2, rows - 1})
        QCOMPARE(shownRow(view, r), expected.at(r));
    QVERIFY(env.messages.requests.isEmpty());
}

void OutsideListTest::allRowsSelectionOpensItsRecord()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    const int rows = 2500;
    QVERIFY(catalog.fill(rows));
    修改打印证A* list = openList();
    QTableView* view = showAll(list, rows);
    QVERIFY(view);

    click(list, "cmdEdit");
    QCOMPARE(env.messages.texts(), QStringList{"请先选择一条记录！"});

    // Sorted by CLXH, row 1700 is no longer ID 800.
    emit view->horizontalHeader()->sectionClicked(7);
    QTRY_VERIFY_WITH_TIMEOUT(pageIds(list).first() == QStringLiteral("2498"), 10000);
    const QModelIndex row = view->model()->index(1700, 1);
    const QString id = view->model()->index(1700, 0).data().toString();
    QVERIFY(id != QStringLiteral("800"));
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    click(list, "cmdEdit");
    QCOMPARE(recorder_.shows, 1);
    QCOMPARE(recorder_.boxes.value(42), id);                      // ID
    QCOMPARE(recorder_.boxes.value(1), row.data().toString());    // ZCHGZBH
    QCOMPARE(recorder_.boxes.value(6), QStringLiteral("LKRB%1").arg(id.toInt(), 13, 10, QLatin1Char('0')));

    // A double-click opens the row far down the list.
    view->scrollToBottom();
    const QModelIndex last = view->model()->index(rows - 1, 0);
    view->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit view->doubleClicked(last);
    QCOMPARE(recorder_.shows, 2);
    QCOMPARE(recorder_.boxes.value(42), last.data().toString());
    QCOMPARE(env.messages.requests.size(), 1);
}

void OutsideListTest::allRowsPagedReturnsToPages()
{
    TestEnvironment env;
    OutsideCatalog catalog(env);
    const int rows = 2500;
    QVERIFY(catalog.fill(rows));
    修改打印证A* list = openList();
    QTableView* view = showAll(list, rows);
    QVERIFY(view);
    emit view->horizontalHeader()->sectionClicked(1);
    QTRY_VERIFY_WITH_TIMEOUT(pageIds(list).first() == QStringLiteral("1"), 10000);

    list->ChoosePage(1);  // "[分页]"
    QVERIFY(list->findChildren<QTableView*>().isEmpty());
    QVERIFY(list1(list) && !list1(list)->isHidden());
    QStringList firstPage;
    for (int id = rows; id > rows - 50; --id)
        firstPage << QString::number(id);
    QCOMPARE(pageIds(list), firstPage);
    QCOMPARE(comboEntries(list).size(), 1 + rows / 50);
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 50 条.").arg(rows));
    QCOMPARE(outsideConnections(), QStringList());

    // "[全部]" again starts in the list's own order.
    view = showAll(list, rows);
    QVERIFY(view);
    QCOMPARE(pageIds(list).first(), QString::number(rows));
    QVERIFY(env.messages.requests.isEmpty());
}

QTEST_MAIN(OutsideListTest)
#include "test_outside_list.moc"
