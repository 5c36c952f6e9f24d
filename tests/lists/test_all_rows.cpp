// "[全部]" in the lists of Tavel公告参数, Tavel公告参数B and 作废证: every row shown through the
// view that reads rows as they come into sight, compared with a fresh query; its header sort in
// the list view's text order; the editor a selected row opens; "[分页]" back to pages.
#include "FormRegistry.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "RecordBinder.h"
#include "Settings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kopr::test;

namespace {

// More rows than the view reads keys for at first, so the rest join it slice by slice.
constexpr int kRows = 2500;

frmMerchList* openList(const QString& name)
{
    return qobject_cast<frmMerchList*>(kopr::ShowForm(name));
}

struct ListOf {
    const char* form;
    const char* table;
    QStringList sources;  // the shown source columns after ID
    bool state;           // a last column "未审证"
};

const ListOf kLists[] = {
    {"frmMerch整车输入", "Tavel公告参数",
     {"Brevik编号", "车型系列名称代号", "车辆型号名称代号", "产品名称", "车辆类别", "车辆识别号", "发动机编号"},
     false},
    {"frmMerch", "Tavel公告参数B",
     {"车型系列名称代号", "Brevik编号", "车辆识别号", "发动机编号", "车身颜色", "车辆制造企业名称"},
     true},
    {"frmMerch作废", "作废证",
     {"车型系列名称代号", "Brevik编号", "车辆识别号", "发动机编号", "车身颜色", "车辆制造企业名称"},
     true},
};

const ListOf& listOf(const QString& form)
{
    for (const ListOf& list : kLists)
        if (form == QString::fromUtf8(list.form))
            return list;
    return kLists[0];
}

// Every row of the table as the list shows it, newest first, read by a query of its own.
QList<QStringList> freshRows(TestEnvironment& env, const ListOf& list)
{
    QStringList columns{QStringLiteral("ID")};
    for (const QString& source : list.sources)
        columns << source;
    bool ok = false;
    QSqlQuery query = env.db().query(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"ID\" DESC")
                                         .arg(kopr::db::QuoteIdents(columns, QStringLiteral(",")),
                                              QString::fromUtf8(list.table)),
                                     {}, &ok);
    QList<QStringList> rows;
    while (ok && query.next()) {
        QStringList row = kopr::db::RowTexts(query, int(columns.size()));
        if (list.state)
            row << QStringLiteral("未审证");
        rows << row;
    }
    return rows;
}

// The row texts the view shows in row r.
QStringList shownRow(QAbstractItemView* view, int r)
{
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(r, c).data().toString();
    return texts;
}

QTableView* allRowsView(QWidget* form)
{
    return qobject_cast<QTableView*>(shownList(form));
}

// Texts that order differently by case, as numbers and as UTF-16 code units: "😀" (a surrogate
// pair) comes before "！" (U+FF01) in the list view, after it by code point.
bool fillSortTexts(TestEnvironment& env, const QString& table, const QString& column)
{
    return env.db().exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = CASE \"ID\" WHEN 5 THEN NULL WHEN 6 "
                                        "THEN '' WHEN 7 THEN 'a' WHEN 8 THEN 'B' WHEN 9 THEN ? WHEN 10 "
                                        "THEN ? WHEN 11 THEN '99' WHEN 12 THEN '100' ELSE \"%2\" END")
                             .arg(table, column),
                         {QStringLiteral("😀"), QStringLiteral("！")});
}

// Another program's write that does not wait: on a file on its rollback journal it commits only
// when no read of the list holds the file (an open read blocks the commit there).
bool writesWithoutWaiting(int id)
{
    kopr::db::Connection writer;
    return writer.open(kopr::db::KoprPath()) &&
           writer.exec(QStringLiteral("PRAGMA busy_timeout = 0")) &&
           writer.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
           writer.exec(QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\") VALUES (?)"), {id}) &&
           writer.exec(QStringLiteral("COMMIT"));
}

}  // namespace

class AllRowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void showsEveryRowInOrder_data();
    void showsEveryRowInOrder();
    void sortsEveryRowInTextOrder_data();
    void sortsEveryRowInTextOrder();
    void searchedRowsOnly();
    void selectedRowOpensItsEditor();
    void pagedReturnsToPages();
    void anotherProgramWritesMeanwhile();
    void aSliceThatFailsIsNotTheEnd();
    void rowsThatFailToReadAreReadAgain();
    void statusCountsTheRowsHeldAfterASort();

private:
    // Opens the list, chooses "[全部]" and waits until every row has joined the view.
    QTableView* showAll(frmMerchList* list, int rows);

    std::unique_ptr<TestEnvironment> env_;
};

void AllRowsTest::initTestCase()
{
    env_ = std::make_unique<TestEnvironment>();
    RegisterListForms();
}

void AllRowsTest::init()
{
    for (const ListOf& list : kLists)
        KOPR_EXEC(*env_, QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromUtf8(list.table)));
    for (int n : {4, 5, 6})
        frmMain::Instance()->SetTextValue(n, QString());
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar"), QString());
    env_->messages.clear();
}

void AllRowsTest::cleanup()
{
    unloadAllLists();
    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数AB"), {});
}

void AllRowsTest::cleanupTestCase()
{
    frmMain::Unload();
    flushDeletes();
}

QTableView* AllRowsTest::showAll(frmMerchList* list, int rows)
{
    list->ChoosePage(0);
    QTableView* view = allRowsView(list);
    if (!view)
        return nullptr;
    const bool joined = QTest::qWaitFor([view, rows] { return view->model()->rowCount() == rows; }, 10000);
    return joined ? view : nullptr;
}

void AllRowsTest::showsEveryRowInOrder_data()
{
    QTest::addColumn<QString>("name");
    for (const ListOf& list : kLists)
        QTest::newRow(list.form) << QString::fromUtf8(list.form);
}

void AllRowsTest::showsEveryRowInOrder()
{
    QFETCH(QString, name);
    const ListOf& of = listOf(name);
    QVERIFY(fillRows(*env_, QString::fromUtf8(of.table), kRows));
    frmMerchList* list = openList(name);
    QTableView* view = showAll(list, kRows);
    QVERIFY(view);
    QVERIFY(!view->isHidden());
    QCOMPARE(list1(list), nullptr);  // the page's list view is no longer the one named List1

    const QList<QStringList> fresh = freshRows(*env_, of);
    QCOMPARE(fresh.size(), kRows);
    for (int r : {0, 1, 999, 1000, kRows / 2, kRows - 1})
        QCOMPARE(shownRow(view, r), fresh.at(r));
    QCOMPARE(pageIds(list).last(), QStringLiteral("1"));
    const QModelIndex top = view->model()->index(0, 0);
    QCOMPARE(top.data(frmMerchList::kKeyRole).toString(), QStringLiteral("k%1").arg(kRows));
    QCOMPARE(top.data(frmMerchList::kImageRole).toInt(),
             of.state ? frmMerchList::kStateImage : frmMerchList::kPlainImage);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "[分页]"}));
    QCOMPARE(pagingButtons(list), QStringLiteral("0000"));
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(kRows));
    QVERIFY(env_->messages.requests.isEmpty());
}

void AllRowsTest::sortsEveryRowInTextOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("texts");  // the column given the sort texts
    QTest::addColumn<QList<int>>("clicks");
    QTest::newRow("frmMerch: 车辆识别号 ascending, then descending")
        << "frmMerch" << "车辆识别号" << QList<int>{3, 3};
    // IDs sort as text ("100" before "99"); then rows alike in 车型代号 keep that order.
    QTest::newRow("frmMerch: ID, then 车型代号") << "frmMerch" << "车辆识别号" << QList<int>{0, 1};
    // Every row shows "未审证": the sort by 状态 moves nothing.
    QTest::newRow("frmMerch作废: 车辆识别号, then 状态")
        << "frmMerch作废" << "车辆识别号" << QList<int>{3, 7};
    QTest::newRow("frmMerch整车输入: 车型系列名称代号 descending, then Brevik编号")
        << "frmMerch整车输入" << "Brevik编号" << QList<int>{2, 2, 1};
}

void AllRowsTest::sortsEveryRowInTextOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, texts);
    QFETCH(QList<int>, clicks);
    const ListOf& of = listOf(name);
    QVERIFY(fillRows(*env_, QString::fromUtf8(of.table), kRows));
    QVERIFY(fillSortTexts(*env_, QString::fromUtf8(of.table), texts));
    frmMerchList* list = openList(name);
    QTableView* view = showAll(list, kRows);
    QVERIFY(view);

    // The list view's own sort: stable, by the texts' QString order, over the order shown.
    QList<QStringList> expected = freshRows(*env_, of);
    int column = 0;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int click : clicks) {
        sortAsTheViewDoes(expected, click, column, order);
        QStringList ids;
        for (const QStringList& row : std::as_const(expected))
            ids << row.at(0);
        emit view->horizontalHeader()->sectionClicked(click);
        QTRY_COMPARE_WITH_TIMEOUT(pageIds(list), ids, 10000);
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), order);
    }
    for (int r : {0, kRows / 2, kRows - 1})
        QCOMPARE(shownRow(view, r), expected.at(r));
    QVERIFY(env_->messages.requests.isEmpty());
}

void AllRowsTest::searchedRowsOnly()
{
    // 3 500 rows, of which 1 167 have 车型系列名称代号 "M1": more than the first slice of keys.
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), 3500));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    child<QComboBox>(list, "Combo1")->setEditText(QStringLiteral("车型系列名称代号"));
    child<QLineEdit>(list, "FTextBox1")->setText(QStringLiteral("M1"));
    click(list, "cmdFind");
    QTableView* view = showAll(list, 1167);
    QVERIFY(view);
    QStringList ids;
    for (int id = 3499; id >= 1; id -= 3)
        ids << QString::number(id);
    QCOMPARE(pageIds(list), ids);
    QCOMPARE(statusText(), QStringLiteral("共 1167 条商品记录, 当前页 1167 条."));

    // Sorted, the rows are still the searched ones. The list starts sorted by ID ascending, so
    // a click on it sorts the IDs as text descending.
    std::sort(ids.begin(), ids.end(), std::greater<QString>());
    emit view->horizontalHeader()->sectionClicked(0);
    QTRY_COMPARE_WITH_TIMEOUT(pageIds(list), ids, 10000);
}

void AllRowsTest::selectedRowOpensItsEditor()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), kRows));
    QList<qint64> bound;
    kopr::RegisterRecordBinder(QStringLiteral("frmTavel公告参数AB"), [&bound](qint64 id, QString*) {
        bound << id;
        return true;
    });
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QTableView* view = showAll(list, kRows);
    QVERIFY(view);

    // Nothing selected: the button says so, a double-click beside the rows does nothing.
    click(list, "cmdEdit");
    QCOMPARE(env_->messages.texts(), QStringList{"请先选择一条记录！"});

    // Sorted by 车辆识别号 ("VIN" + ID as text), row 1700 is no longer ID 800.
    emit view->horizontalHeader()->sectionClicked(3);
    QTRY_VERIFY_WITH_TIMEOUT(pageIds(list).first() == QStringLiteral("1"), 10000);
    const QModelIndex row = view->model()->index(1700, 2);
    const QString id = view->model()->index(1700, 0).data().toString();
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    click(list, "cmdEdit");
    QCOMPARE(bound, QList<qint64>{id.toLongLong()});
    QCOMPARE(child<QLineEdit>(list, "Text1")->text(), id);
    QCOMPARE(child<QLineEdit>(list, "Text2")->text(), QStringLiteral("M%1").arg(id.toLongLong() % 3));

    // A double-click opens the selected row too, also one far down the list.
    view->scrollToBottom();
    const QModelIndex last = view->model()->index(kRows - 1, 0);
    view->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit view->doubleClicked(last);
    QCOMPARE(bound.size(), 2);
    QCOMPARE(QString::number(bound.last()), last.data().toString());

    // A row deleted since "[全部]" is reported as a page's row would be.
    KOPR_EXEC(*env_, "DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" = ?", bound.last());
    click(list, "cmdEdit");
    QCOMPARE(env_->messages.lastText(), QStringLiteral("ID [%1] 没有找到！").arg(bound.last()));
    QCOMPARE(bound.size(), 2);
}

void AllRowsTest::pagedReturnsToPages()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), kRows));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QTableView* view = showAll(list, kRows);
    QVERIFY(view);
    emit view->horizontalHeader()->sectionClicked(3);
    QTRY_VERIFY_WITH_TIMEOUT(pageIds(list).first() == QStringLiteral("1"), 10000);

    list->ChoosePage(1);  // "[分页]"
    QVERIFY(list->findChildren<QTableView*>().isEmpty());
    QTreeWidget* pageList = list1(list);
    QVERIFY(pageList);
    QVERIFY(!pageList->isHidden());
    QStringList firstPage;
    for (int id = kRows; id > kRows - 50; --id)
        firstPage << QString::number(id);
    QCOMPARE(pageIds(list), firstPage);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1"}) + [] {
        QStringList pages;
        for (int p = 2; p <= kRows / 50; ++p)
            pages << QString::number(p);
        return pages;
    }());
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 50 条.").arg(kRows));

    // "[全部]" again starts in the list's own order.
    view = showAll(list, kRows);
    QVERIFY(view);
    QCOMPARE(pageIds(list).first(), QString::number(kRows));
}

QTEST_MAIN(AllRowsTest)
// A read of the rows in sight that fails (another program's lock held past the wait) leaves
// those rows showing their ID alone for a moment, then reads them again: they are not taken for
// rows that are gone.
void AllRowsTest::rowsThatFailToReadAreReadAgain()
{
    const ListOf& of = listOf(QStringLiteral("frmMerch"));
    QVERIFY(fillRows(*env_, QString::fromUtf8(of.table), kRows));
    frmMerchList* list = openList(QString::fromUtf8(of.form));
    QTableView* view = showAll(list, kRows);
    QVERIFY(view);
    const QList<QStringList> fresh = freshRows(*env_, of);
    kopr::db::Connection other;
    QVERIFY(other.open(kopr::db::KoprPath()));
    QVERIFY(other.exec(QStringLiteral("ALTER TABLE \"Tavel公告参数B\" RENAME TO \"gone\"")));
    const int last = kRows - 1;  // far from the rows read so far
    QStringList shown = shownRow(view, last);
    QCOMPARE(shown.first(), fresh.at(last).first());
    QVERIFY(shown.mid(1).join(QString()).isEmpty());
    QVERIFY(other.exec(QStringLiteral("ALTER TABLE \"gone\" RENAME TO \"Tavel公告参数B\"")));
    QTRY_COMPARE_WITH_TIMEOUT(shownRow(view, last), fresh.at(last), 5000);
    QVERIFY(env_->messages.requests.isEmpty());
}

// Another program deleted rows after "[全部]" read its keys; a header sort reads them again: the
// status line counts the rows the view then holds, not the ones counted before.
void AllRowsTest::statusCountsTheRowsHeldAfterASort()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), kRows));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    QTableView* view = showAll(list, kRows);
    QVERIFY(view);
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(kRows));
    KOPR_EXEC(*env_, QStringLiteral("DELETE FROM \"Tavel公告参数B\" WHERE \"ID\" IN (7, 1500)"));
    emit view->horizontalHeader()->sectionClicked(3);
    QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), kRows - 2, 10000);
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(kRows - 2));
    QVERIFY(env_->messages.requests.isEmpty());
}

#include "test_all_rows.moc"

// Between page steps, while "[全部]" reads its keys in slices and its rows in sight, and after its
// sort, the list holds no read open on the file.
void AllRowsTest::anotherProgramWritesMeanwhile()
{
    // On the rollback journal a read left open would hold up the other program's commit.
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), kRows));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    click(list, "cmdNext");
    QVERIFY(writesWithoutWaiting(10001));
    list->ChoosePage(0);
    QTableView* view = allRowsView(list);
    QVERIFY(view);
    QVERIFY(view->model()->rowCount() < kRows + 1);  // slices still to come
    QVERIFY(!shownRow(view, 0).first().isEmpty());
    QVERIFY(writesWithoutWaiting(10002));
    QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), kRows + 1, 10000);
    QVERIFY(!shownRow(view, kRows - 1).first().isEmpty());
    QVERIFY(writesWithoutWaiting(10003));
    emit view->horizontalHeader()->sectionClicked(3);
    QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() == kRows + 3, 10000);
    QVERIFY(writesWithoutWaiting(10004));
}

// A slice of keys that cannot be read (here the table is briefly gone; in use, another program's
// lock held past the wait) must not end the list silently at the keys read so far.
void AllRowsTest::aSliceThatFailsIsNotTheEnd()
{
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), kRows));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    list->ChoosePage(0);
    QTableView* view = allRowsView(list);
    QVERIFY(view);
    QCOMPARE(view->model()->rowCount(), 1000);
    kopr::db::Connection other;
    QVERIFY(other.open(kopr::db::KoprPath()));
    QVERIFY(other.exec(QStringLiteral("ALTER TABLE \"Tavel公告参数B\" RENAME TO \"gone\"")));
    QTest::qWait(100);  // the slices' timer runs
    QVERIFY(other.exec(QStringLiteral("ALTER TABLE \"gone\" RENAME TO \"Tavel公告参数B\"")));
    QTest::qWait(500);
    const bool told = !env_->messages.requests.isEmpty();
    QVERIFY2(told || view->model()->rowCount() == kRows,
             qPrintable(QStringLiteral("%1 rows of %2 shown, no message; status: %3")
                            .arg(view->model()->rowCount()).arg(kRows).arg(statusText())));
}
