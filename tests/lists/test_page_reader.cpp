// The lists' one page reader and what it stands on: the indexes the schema gives the lists'
// tables (also on a database made before them), the query plans of the page and count
// statements, the day key of the imported list's date range, the count taken at each open,
// search or reload and again by a page step after a change, the data layer's refusal of
// control characters in kept conditions, and the statements "[全部]" sends to SQL Server.
#include "FTextBox.h"
#include "FormRegistry.h"
#include "ImportedCertificateList.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "PageReader.h"
#include "VoidedChassisList.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <memory>

using namespace kopr::test;

namespace {

// The indexes the lists read through, as (table, index).
const char* const kListIndexes[][2] = {
    {"Tavel公告参数", "Tavel公告参数_ID"},
    {"Tavel公告参数", "Tavel公告参数_车型系列名称代号"},
    {"Tavel公告参数", "Tavel公告参数_车辆型号名称代号"},
    {"Tavel公告参数", "Tavel公告参数_车辆识别号"},
    {"Tavel公告参数B", "Tavel公告参数B_ID"},
    {"Tavel公告参数B", "Tavel公告参数B_车型系列名称代号"},
    {"Tavel公告参数B", "Tavel公告参数B_车辆识别号"},
    {"Tavel公告参数B", "Tavel公告参数B_发动机编号"},
    {"作废证", "作废证_ID"},
    {"作废证", "作废证_车型系列名称代号"},
    {"作废证", "作废证_车辆识别号"},
    {"作废证", "作废证_发动机编号"},
    {"imputedAAA", "imputedAAA_ID"},
    {"imputedAAA", "imputedAAA_合格证编号"},
    {"imputedAAA", "imputedAAA_车辆型号"},
    {"imputedAAA", "imputedAAA_VN码"},
    {"imputedAAA", "imputedAAA_发动机号"},
    {"imputedAAA", "imputedAAA_发证日"},
    {"作废一致性证书特商", "作废一致性证书特商_ID"},
    {"作废一致性证书特商", "作废一致性证书特商_合格证编号"},
    {"作废一致性证书特商", "作废一致性证书特商_车辆型号名称代号"},
};

// KOPR.mdb's tables and indexes in memory, for statements that need no program folder.
std::unique_ptr<kopr::db::Connection> schemaInMemory()
{
    auto connection = std::make_unique<kopr::db::Connection>();
    QString error;
    if (!connection->openOrCreate(QStringLiteral(":memory:")) || !kopr::db::ApplySchema(*connection, &error)) {
        qWarning("schema: %s %s", qPrintable(connection->lastError()), qPrintable(error));
        return nullptr;
    }
    return connection;
}

bool hasIndex(TestEnvironment& env, const char* index)
{
    return env.db()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                       {QString::fromUtf8(index)})
               .toInt() == 1;
}

// The plan SQLite makes for a statement, its detail lines joined by "|".
QString planOf(kopr::db::Connection& db, const QString& sql, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery query = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values, &ok);
    if (!ok)
        return QStringLiteral("failed: ") + db.lastError();
    QStringList details;
    while (query.next())
        details << query.value(3).toString();
    return details.join(QLatin1Char('|'));
}

kopr::PageSource source(const QString& table, const QString& condition)
{
    kopr::PageSource s;
    s.table = table;
    s.columns = {QStringLiteral("ID")};
    s.condition = condition;
    return s;
}

frmMerch导入数据管理* openImported()
{
    kopr::ShowForm(QStringLiteral("frmMerch导入数据管理"));
    return frmMerch导入数据管理::Existing();
}

}  // namespace

class PageReaderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterListForms(); }
    void cleanup()
    {
        frmMerch导入数据管理::Unload();
        unloadAllLists();
    }

    void existingDatabaseGetsTheIndexes();
    void plansReadNarrowIndexes_data();
    void plansReadNarrowIndexes();
    void pagesFromBothEnds_data();
    void pagesFromBothEnds();
    void issueDayRange_data();
    void issueDayRange();
    void importedListFindsADayWithItsTime();
    void pageStepsCountOnlyAfterAChange();
    void pageStepsFollowTheRows();
    void pageStepsShowOnlyTheNewPage();
    void pagesNearOnesReadMatchWalkedPages();
    void conditionHelpersRefuseControlCharacters_data();
    void conditionHelpersRefuseControlCharacters();
    void sqlServerStatements_data();
    void sqlServerStatements();
};

// A KOPR.mdb made before the lists' indexes existed gets them when the schema is applied, and a
// second application changes nothing.
void PageReaderTest::existingDatabaseGetsTheIndexes()
{
    TestEnvironment env;
    for (const auto& entry : kListIndexes) {
        QVERIFY2(hasIndex(env, entry[1]), entry[1]);
        KOPR_EXEC(env, QStringLiteral("DROP INDEX %1").arg(kopr::db::QuoteIdent(QString::fromUtf8(entry[1]))));
        QVERIFY(!hasIndex(env, entry[1]));
    }
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputedAAA\" (\"ID\", \"发证日期\") VALUES (1, '2010/5/13 08:30:00')"));
    QString error;
    QVERIFY2(kopr::db::ApplySchema(env.db(), &error), qPrintable(error));
    QVERIFY2(kopr::db::ApplySchema(env.db(), &error), qPrintable(error));
    for (const auto& entry : kListIndexes)
        QVERIFY2(hasIndex(env, entry[1]), entry[1]);
    // The row written before the index is found through it.
    const QString day = kopr::imported::IssueDateKey();
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"ID\" FROM \"imputedAAA\" WHERE %1 = '20100513'").arg(day)).toInt(), 1);
}

// Every page and count statement a list sends reads a narrow index, never the rows themselves:
// the key's index without a condition, the searched column's index (or the day key's) with one.
void PageReaderTest::plansReadNarrowIndexes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("index");  // the index every statement must name

    using kopr::imported::SearchTexts;
    auto imported = [](const SearchTexts& texts) {
        return QStringLiteral("Where ") + kopr::imported::SearchTerms(texts) + kopr::imported::AllRowsTerm();
    };
    auto voided = [](const QString& number, const QString& model) {
        return QStringLiteral("Where ") + kopr::voided::SearchTerms(number, model) + kopr::voided::AllRowsTerm();
    };
    const char* certificateTables[][4] = {
        {"Tavel公告参数", "车型系列名称代号", "车辆型号名称代号", "车辆识别号"},
        {"Tavel公告参数B", "车型系列名称代号", "车辆识别号", "发动机编号"},
        {"作废证", "车型系列名称代号", "车辆识别号", "发动机编号"},
    };
    for (const auto& row : certificateTables) {
        const QString table = QString::fromUtf8(row[0]);
        QTest::addRow("%s: every row", row[0]) << table << QString() << table + QStringLiteral("_ID");
        for (int f = 1; f < 4; ++f) {
            const QString field = QString::fromUtf8(row[f]);
            QTest::addRow("%s: %s", row[0], row[f])
                << table << kopr::EqualCondition(field, QStringLiteral("X1")) << table + QLatin1Char('_') + field;
        }
    }
    const QString aaa = QStringLiteral("imputedAAA");
    QTest::newRow("imported: every row") << aaa << QString() << "imputedAAA_ID";
    QTest::newRow("imported: number") << aaa << imported({"H1"}) << "imputedAAA_合格证编号";
    QTest::newRow("imported: model") << aaa << imported({"", "M1"}) << "imputedAAA_车辆型号";
    QTest::newRow("imported: vin") << aaa << imported({"", "", "V1"}) << "imputedAAA_VN码";
    QTest::newRow("imported: engine") << aaa << imported({"", "", "", "E1"}) << "imputedAAA_发动机号";
    QTest::newRow("imported: from") << aaa << imported({"", "", "", "", "20100512"}) << "imputedAAA_发证日";
    QTest::newRow("imported: to") << aaa << imported({"", "", "", "", "", "20100531"}) << "imputedAAA_发证日";
    QTest::newRow("imported: range") << aaa << imported({"", "", "", "", "20100512", "20100531"}) << "imputedAAA_发证日";
    const QString ccc = QStringLiteral("作废一致性证书特商");
    QTest::newRow("voided chassis: every row") << ccc << QString() << "作废一致性证书特商_ID";
    QTest::newRow("voided chassis: number") << ccc << voided("H1", "") << "作废一致性证书特商_合格证编号";
    // "Contains" cannot seek: it scans the model code's narrow index, which holds the key.
    QTest::newRow("voided chassis: model contains") << ccc << voided("", "XXY") << "作废一致性证书特商_车辆型号名称代号";
}

void PageReaderTest::plansReadNarrowIndexes()
{
    QFETCH(QString, table);
    QFETCH(QString, condition);
    QFETCH(QString, index);
    const std::unique_ptr<kopr::db::Connection> db = schemaInMemory();
    QVERIFY(db);
    const kopr::PageSource s = source(table, condition);
    QVariantList none;
    const QString count = planOf(*db, kopr::CountStatement(s), none);
    // Every row is counted through whichever narrow index SQLite finds smallest.
    const QString counted = condition.isEmpty() ? QStringLiteral("USING COVERING INDEX ") : QStringLiteral("INDEX ") + index;
    QVERIFY2(count.contains(counted), qPrintable(count));
    // The first page, and a page of the back half (picked from the oldest row).
    for (qint64 pageIndex : {1, 150}) {
        QVariantList values;
        const QString sql = kopr::PageStatementText(s, 10000, pageIndex, 50, &values);
        const QString plan = planOf(*db, sql, values);
        QVERIFY2(plan.contains(QStringLiteral("INDEX ") + index), qPrintable(plan));
        // The rows are read by key only; no step walks the table itself.
        QVERIFY2(!plan.contains(QStringLiteral("SCAN ") + table + QLatin1Char('|')) &&
                     !plan.endsWith(QStringLiteral("SCAN ") + table),
                 qPrintable(plan));
    }
}

// Pages from the newest and from the oldest end meet: every row once, newest first.
void PageReaderTest::pagesFromBothEnds_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("7 rows, pages of 3") << 7 << 3;
    QTest::newRow("10 rows, pages of 5") << 10 << 5;
    QTest::newRow("1 row") << 1 << 50;
    QTest::newRow("101 rows, pages of 50") << 101 << 50;
}

void PageReaderTest::pagesFromBothEnds()
{
    QFETCH(int, rows);
    QFETCH(int, pageSize);
    TestEnvironment env;
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), rows));
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" % 4 = 2"));  // gaps in the keys
    const kopr::PageStatement run = kopr::StatementsOn(env.db());
    for (const QString& condition : {QString(), kopr::EqualCondition(QStringLiteral("车型系列名称代号"), QStringLiteral("M1"))}) {
        kopr::PageSource s = source(QStringLiteral("Tavel公告参数B"), condition);
        s.columns << QStringLiteral("车型系列名称代号");
        qint64 total = -1;
        QString error;
        QVERIFY2(kopr::CountListRows(run, s, &total, &error), qPrintable(error));
        QList<QStringList> all;
        QVERIFY(kopr::ReadListPage(run, s, total, 1, -1, &all, &error));
        QCOMPARE(all.size(), int(total));
        QList<QStringList> paged;
        for (qint64 page = 1; (page - 1) * pageSize < total; ++page) {
            QList<QStringList> one;
            QVERIFY2(kopr::ReadListPage(run, s, total, page, pageSize, &one, &error), qPrintable(error));
            QVERIFY(one.size() <= pageSize);
            paged << one;
        }
        QCOMPARE(paged, all);
        QList<QStringList> past;
        QVERIFY(kopr::ReadListPage(run, s, total, total / pageSize + 2, pageSize, &past, &error));
        QVERIFY(past.isEmpty());
    }
}

// The date range compares the day of every text the import stores; both ends are included.
void PageReaderTest::issueDayRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("found");
    const QString from = QStringLiteral("20100512"), to = QStringLiteral("20100531");
    const QStringList inside = {"2010-05-13", "2010-5-13", "2010-05-13 08:30:00", "2010-5-13 8:30:00",
                                "2010/05/20", "2010/5/20", "2010/05/20 23:59:59", "2010/5/2 0:00",
                                " 2010-05-31 ", "2010-05-12 00:00:00", "2010-05-31 23:59:59"};
    for (const QString& text : inside) {
        // 2010/5/2 is outside the range: its row tells the day is read as the 2nd, not the 20th.
        const bool in = text != QStringLiteral("2010/5/2 0:00");
        QTest::addRow("%s in 12-31 May", qPrintable(text)) << text << from << to << in;
    }
    QTest::newRow("day before the range") << "2010-05-11 23:59:59" << from << to << false;
    QTest::newRow("day after the range") << "2010-6-1" << from << to << false;
    QTest::newRow("start only") << "2010-05-13 08:30:00" << from << QString() << true;
    QTest::newRow("end only") << "2010/5/13 08:30:00" << QString() << QStringLiteral("20100513") << true;
    QTest::newRow("end only, next day") << "2010/5/14" << QString() << QStringLiteral("20100513") << false;
    QTest::newRow("not a date") << "13.05.2010" << QStringLiteral("20000101") << QString() << false;
    QTest::newRow("empty") << "" << QStringLiteral("20000101") << QString() << false;
    QTest::newRow("NULL") << QString() << QStringLiteral("20000101") << QString() << false;
}

void PageReaderTest::issueDayRange()
{
    QFETCH(QString, stored);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, found);
    const std::unique_ptr<kopr::db::Connection> db = schemaInMemory();
    QVERIFY(db);
    QVERIFY(db->exec(QStringLiteral("INSERT INTO \"imputedAAA\" (\"ID\", \"发证日期\") VALUES (1, ?), (2, 'none')"),
                     {stored.isNull() ? QVariant() : QVariant(stored)}));
    kopr::imported::SearchTexts texts;
    texts.from = from;
    texts.to = to;
    const QString sql = QStringLiteral("SELECT \"ID\" FROM \"imputedAAA\" WHERE ") + kopr::imported::SearchTerms(texts) +
                        kopr::imported::AllRowsTerm();
    bool ok = false;
    QSqlQuery query = db->query(sql, {}, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    QCOMPARE(ids, found ? QStringList{QStringLiteral("1")} : QStringList{});
}

// The list's own search finds a row stored with its time of day (an .xlsx date-time cell).
void PageReaderTest::importedListFindsADayWithItsTime()
{
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"imputedAAA\" (\"ID\", \"合格证编号\", \"发证日期\") VALUES "
                                  "(1, 'H1', '2010-05-13 08:30:00'), (2, 'H2', '2010-05-11 23:59:59'), (3, 'H3', '2010/05/20')"));
    frmMerch导入数据管理* list = openImported();
    child<FTextBox>(list, "发证时间")->setText(QStringLiteral("20100512"));
    child<FTextBox>(list, "发证时间1")->setText(QStringLiteral("20100531"));
    click(list, "cmdFind");
    QCOMPARE(pageIds(list), QStringList({"3", "1"}));
    QVERIFY(env.messages.requests.isEmpty());
}

// A page step reuses the count of the last load while the database shows no change: it sends no
// COUNT, on the list's kept connection with or without a condition. A write on that connection,
// on another one of this program or a new count after "[全部]" makes the next step count again.
void PageReaderTest::pageStepsCountOnlyAfterAChange()
{
    TestEnvironment env;
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), 120));
    QStringList sent;
    const kopr::PageStatement statements = kopr::StatementsOn(env.db());
    const kopr::PageStatement run = [&](const QString& sql, const QVariantList& values, QSqlQuery* query,
                                        QString* error) {
        sent << sql;
        return statements(sql, values, query, error);
    };
    auto counts = [&sent] {
        return int(std::count_if(sent.cbegin(), sent.cend(),
                                 [](const QString& sql) { return sql.startsWith(QStringLiteral("SELECT COUNT(*)")); }));
    };
    kopr::db::Connection other;
    QVERIFY(other.open(kopr::db::KoprPath()));
    for (const QString& condition : {QString(), kopr::EqualCondition(QStringLiteral("车型系列名称代号"), QStringLiteral("M1"))}) {
        const kopr::PageSource s = source(QStringLiteral("Tavel公告参数B"), condition);
        kopr::PageAnchors anchors;
        anchors.owner = env.db().database().connectionName();
        qint64 total = -1;
        QString error;
        auto step = [&](qint64 page) {
            QList<QStringList> rows;
            qint64 index = page;
            sent.clear();
            return kopr::ReadCountedPage(run, s, &total, &index, 20, &rows, &error, &anchors) && !rows.isEmpty();
        };
        QVERIFY2(step(1), qPrintable(error));
        QCOMPARE(counts(), 1);
        const qint64 counted = total;
        for (qint64 page : {2, 1, 2})
            QVERIFY(step(page) && counts() == 0 && total == counted);
        // The list's own connection writes.
        QVERIFY(env.db().exec(QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"车型系列名称代号\") VALUES ('M1')")));
        QVERIFY(step(2) && counts() == 1 && total == counted + 1);
        QVERIFY(step(1) && counts() == 0);
        // Another connection of this program writes.
        QVERIFY(other.exec(QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = (SELECT min(\"ID\") FROM \"Tavel公告参数B\")")));
        QVERIFY(step(2) && counts() == 1);
        QVERIFY(step(2) && counts() == 0);
        // A count handed in that the anchors were not taken for is counted anew.
        --total;
        QVERIFY(step(2) && counts() == 1);
    }
}

// On the form: a page step after a write counts anew; "[全部]" reads every row; "全部" reloads.
void PageReaderTest::pageStepsFollowTheRows()
{
    TestEnvironment env;
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), 120));
    auto* list = qobject_cast<frmMerchList*>(kopr::ShowForm(QStringLiteral("frmMerch")));
    QVERIFY(list);
    QCOMPARE(statusText(), QStringLiteral("共 120 条商品记录, 当前页 50 条."));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\") VALUES (500)"));
    click(list, "cmdNext");
    QCOMPARE(statusText(), QStringLiteral("共 121 条商品记录, 当前页 50 条."));
    QCOMPARE(pageIds(list).first(), QStringLiteral("71"));  // page 1: 500, 120..72
    QCOMPARE(comboEntries(list).size(), 4);
    // "[全部]" reads every row: its count is the rows it shows.
    list->ChoosePage(0);
    QCOMPARE(statusText(), QStringLiteral("共 121 条商品记录, 当前页 121 条."));
    list->ChoosePage(1);
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2", "3"}));
    QCOMPARE(pageIds(list).first(), QStringLiteral("500"));
    // "全部" reloads: counted anew.
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" > 100"));
    click(list, "XPButton2");
    QCOMPARE(statusText(), QStringLiteral("共 100 条商品记录, 当前页 50 条."));
    QCOMPARE(comboEntries(list), QStringList({"[全部]", "1", "2"}));
}

// A page picked from a page already read (before it, after it, the same one) holds the rows the
// walk from an end finds, and after a write by the reading connection or another one the pages
// are walked to again.
void PageReaderTest::pagesNearOnesReadMatchWalkedPages()
{
    TestEnvironment env;
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), 500));
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" % 7 = 3"));  // gaps in the keys
    const kopr::PageStatement run = kopr::StatementsOn(env.db());
    const kopr::PageSource s = source(QStringLiteral("Tavel公告参数B"), QString());
    kopr::PageAnchors anchors;
    anchors.owner = env.db().database().connectionName();
    qint64 total = -1;
    QString error;
    QVERIFY2(kopr::CountListRows(run, s, &total, &error, &anchors), qPrintable(error));
    QCOMPARE(anchors.total, total);
    auto samePage = [&](qint64 page) {
        QList<QStringList> walked, picked;
        QString failure;
        return kopr::ReadListPage(run, s, total, page, 20, &walked, &failure) &&
               kopr::ReadListPage(run, s, total, page, 20, &picked, &failure, &anchors) &&
               !walked.isEmpty() && picked == walked;
    };
    for (qint64 page : {10, 11, 9, 10, 1, 2, 22, 21, 9, 8, 12, 15, 14})
        QVERIFY2(samePage(page), qPrintable(QString::number(page)));
    QVERIFY(anchors.keyAt.size() > 10);
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = 200"));
    const size_t kept = anchors.keyAt.size();
    QVERIFY(samePage(11));
    QCOMPARE(anchors.keyAt.size(), kept);  // no longer valid: not read from, not added to
    QVERIFY2(kopr::CountListRows(run, s, &total, &error, &anchors), qPrintable(error));
    QVERIFY(anchors.keyAt.empty());
    QVERIFY(samePage(11));
    QVERIFY(samePage(12));
    QCOMPARE(anchors.keyAt.size(), size_t(4));
    kopr::db::Connection other;
    QVERIFY(other.open(kopr::db::KoprPath()));
    QVERIFY(other.exec(QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = 100")));
    QVERIFY(samePage(11));
    QCOMPARE(anchors.keyAt.size(), size_t(4));
}

// A page step writes the new page over the rows shown: whatever the last page held (a selection,
// a sort, a scrolled view, more or fewer rows), the list then shows just the new page, newest
// first, from its top, with nothing selected.
void PageReaderTest::pageStepsShowOnlyTheNewPage()
{
    TestEnvironment env;
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), 120));
    auto* list = qobject_cast<frmMerchList*>(kopr::ShowForm(QStringLiteral("frmMerch")));
    QVERIFY(list);
    QTreeWidget* tree = list1(list);
    auto ids = [](int from, int to) {
        QStringList texts;
        for (int id = from; id >= to; --id)
            texts << QString::number(id);
        return texts;
    };
    QCOMPARE(pageIds(list), ids(120, 71));
    tree->sortItems(0, Qt::AscendingOrder);
    tree->selectAll();
    tree->setCurrentItem(tree->topLevelItem(10));
    QVERIFY(tree->verticalScrollBar()->maximum() > 0);
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    click(list, "cmdNext");
    QCOMPARE(pageIds(list), ids(70, 21));
    QCOMPARE(tree->selectedItems().size(), 0);
    QVERIFY(!tree->currentItem());
    QCOMPARE(tree->verticalScrollBar()->value(), 0);
    QVERIFY(!tree->header()->isSortIndicatorShown());
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        QCOMPARE(tree->topLevelItem(r)->data(0, frmMerchList::kKeyRole).toString(),
                 QStringLiteral("k") + tree->topLevelItem(r)->text(0));
    click(list, "cmdLast");
    QCOMPARE(pageIds(list), ids(20, 1));
    click(list, "cmdFirst");
    QCOMPARE(pageIds(list), ids(120, 71));
}

// A kept condition never holds a control character: the helpers refuse the value instead.
void PageReaderTest::conditionHelpersRefuseControlCharacters_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "KR5160" << true;
    QTest::newRow("quote") << "O'Neil" << true;
    QTest::newRow("pattern characters") << "50%_[x]\\" << true;
    QTest::newRow("wide characters") << "车型１２" << true;
    QTest::newRow("NUL") << QString(QStringLiteral("V1") + QChar(0) + QStringLiteral("x")) << false;
    QTest::newRow("line feed") << "V1\n" << false;
    QTest::newRow("carriage return") << "\rV1" << false;
    QTest::newRow("tab") << "V\t1" << false;
    QTest::newRow("escape") << "V\x1b" "1" << false;
    QTest::newRow("unit separator") << "V\x1f" << false;
    QTest::newRow("DEL") << "V1\x7f" << false;
}

void PageReaderTest::conditionHelpersRefuseControlCharacters()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QCOMPARE(kopr::db::HasControlCharacter(value), !accepted);
    const QString column = QStringLiteral("\"车辆识别号\"");
    bool ok = !accepted;
    const QString literal = kopr::db::QuoteLiteral(value, &ok);
    QCOMPARE(ok, accepted);
    ok = !accepted;
    const QString equal = kopr::db::EqualCondition(column, value, &ok);
    QCOMPARE(ok, accepted);
    ok = !accepted;
    const QString contains = kopr::db::ContainsCondition(column, value, &ok);
    QCOMPARE(ok, accepted);
    for (const QString& text : {literal, equal, contains}) {
        QVERIFY(!kopr::db::HasControlCharacter(text));
        QCOMPARE(text.isEmpty(), !accepted);
    }
    if (!accepted)
        return;
    // An accepted value finds itself through each condition.
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\", \"车辆识别号\") VALUES (3, ?)"), value);
    for (const QString& condition : {column + QStringLiteral(" = ") + literal, equal, contains})
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"ID\" FROM \"Tavel公告参数B\" WHERE ") + condition).toInt(), 3);
}

// What the reader sends to SQL Server for "[全部]" of the outside list: no server is at hand, so
// the texts are checked. Its paging is OFFSET ... FETCH, a key list IN (?, ...) of bound values,
// and its text sort the binary collation that compares nvarchar as the list view compares texts.
enum class ServerStep { Count, FirstKeys, NextKeys, RowsByKey, Sorted };
Q_DECLARE_METATYPE(ServerStep)

void PageReaderTest::sqlServerStatements_data()
{
    const QString searched = QStringLiteral("Where \"CLXH\" LIKE '%XXY%' ESCAPE '\\' and "
                                            "\"VC_VEHICLE081\".\"ID\" = \"VC_VEHICLE081\".\"ID\"");
    QTest::addColumn<ServerStep>("step");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("count") << ServerStep::Count << QString() << "SELECT COUNT(*) FROM \"VC_VEHICLE081\"" << QVariantList{};
    QTest::newRow("first keys")
        << ServerStep::FirstKeys << QString()
        << "SELECT \"ID\" FROM \"VC_VEHICLE081\" ORDER BY \"ID\" DESC OFFSET 0 ROWS FETCH NEXT ? ROWS ONLY"
        << QVariantList{qint64(1000)};
    QTest::newRow("first keys, searched")
        << ServerStep::FirstKeys << searched
        << "SELECT \"ID\" FROM \"VC_VEHICLE081\" " + searched +
               " ORDER BY \"ID\" DESC OFFSET 0 ROWS FETCH NEXT ? ROWS ONLY"
        << QVariantList{qint64(1000)};
    QTest::newRow("next keys")
        << ServerStep::NextKeys << QString()
        << "SELECT \"ID\" FROM \"VC_VEHICLE081\" WHERE \"ID\" < ? ORDER BY \"ID\" DESC OFFSET 0 ROWS FETCH "
           "NEXT ? ROWS ONLY"
        << QVariantList{qint64(4001), qint64(10000)};
    QTest::newRow("next keys, searched")
        << ServerStep::NextKeys << searched
        << "SELECT \"ID\" FROM \"VC_VEHICLE081\" WHERE ( \"CLXH\" LIKE '%XXY%' ESCAPE '\\' and "
           "\"VC_VEHICLE081\".\"ID\" = \"VC_VEHICLE081\".\"ID\") AND \"ID\" < ? ORDER BY \"ID\" DESC OFFSET 0 "
           "ROWS FETCH NEXT ? ROWS ONLY"
        << QVariantList{qint64(4001), qint64(10000)};
    QTest::newRow("rows by key")
        << ServerStep::RowsByKey << QString()
        << "SELECT \"ID\",\"ZCHGZBH\",\"CLXH\" FROM \"VC_VEHICLE081\" WHERE \"ID\" IN (?,?,?)"
        << QVariantList{qint64(7), qint64(3), qint64(12)};
    // NULL as "", numbers as their text; "a" and "a " tie in the collation, the length decides.
    QTest::newRow("sorted keys, searched")
        << ServerStep::Sorted << searched
        << "SELECT \"ID\" FROM \"VC_VEHICLE081\" " + searched +
               " ORDER BY COALESCE(CAST(\"CLXH\" AS NVARCHAR(MAX)), N'') COLLATE Latin1_General_BIN2 DESC, "
               "DATALENGTH(COALESCE(CAST(\"CLXH\" AS NVARCHAR(MAX)), N'')) DESC, "
               "COALESCE(CAST(\"ID\" AS NVARCHAR(MAX)), N'') COLLATE Latin1_General_BIN2 ASC, "
               "DATALENGTH(COALESCE(CAST(\"ID\" AS NVARCHAR(MAX)), N'')) ASC, \"ID\" DESC"
        << QVariantList{};
}

void PageReaderTest::sqlServerStatements()
{
    QFETCH(ServerStep, step);
    QFETCH(QString, condition);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    kopr::PageSource source;
    source.table = QStringLiteral("VC_VEHICLE081");
    source.columns = {QStringLiteral("ID"), QStringLiteral("ZCHGZBH"), QStringLiteral("CLXH")};
    source.condition = condition;
    source.dialect = kopr::PageDialect::SqlServer;
    QStringList sent;
    QList<QVariantList> bound;
    const kopr::PageStatement run = [&](const QString& text, const QVariantList& v, QSqlQuery*, QString*) {
        sent << text;
        bound << v;
        return true;  // an empty result
    };
    QString error;
    qint64 total = -1;
    const qint64 after = 4001;
    QList<qint64> keys;
    QList<QStringList> rows;
    bool ok = false;
    switch (step) {
    case ServerStep::Count:
        ok = kopr::CountListRows(run, source, &total, &error);
        break;
    case ServerStep::FirstKeys:
        ok = kopr::ReadListKeys(run, source, nullptr, 1000, &keys, &error);
        break;
    case ServerStep::NextKeys:
        ok = kopr::ReadListKeys(run, source, &after, 10000, &keys, &error);
        break;
    case ServerStep::RowsByKey:
        ok = kopr::ReadListRowsByKeys(run, source, {7, 3, 12}, &rows, &error);
        break;
    case ServerStep::Sorted:
        ok = kopr::ReadSortedListKeys(run, source, {{2, true}, {0, false}}, &keys, &error);
        break;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(sent, QStringList{sql});
    QCOMPARE(bound.value(0), values);
}

QTEST_MAIN(PageReaderTest)
#include "test_page_reader.moc"
