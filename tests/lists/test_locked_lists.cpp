// The record lists, and the forms that read KOPR.mdb as they open or print, while another program
// holds KOPR.mdb past the busy time. The other program is a real process (kopr-writepeer), as
// Brevik and Tessane are to each other. Under the write lock of its transaction the lists read on
// at once; under a lock that keeps readers out too (its commit, or a program holding the whole
// file) a step stalls the window once at most, says so while it waits, tells that the list could
// not be read, and leaves the page combo on the rows shown; once the lock ends the next step goes
// on from them. A form opened under such a lock reads its lists into itself when it is opened
// again, keeping what the clerk typed meanwhile; a print under it tells the read failure alone.
#include "AppForms.h"
#include "ChassisForms.h"
#include "Database.h"
#include "EditorForms.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "LockedFile.h"
#include "RecordingPrinter.h"
#include "frmMerchList.h"
#include "modMain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

using namespace kopr::test;

namespace {

constexpr int kRows = 500;  // ten pages of 50
constexpr int kPerPage = 50;
constexpr int kHoldMs = 8000;  // past the busy time of 5 s

using Lock = LockHolder::Lock;

enum class Step { Next, Last, ComboEntry, AllRows, Open, RowsInSight };

frmMerchList* openList()
{
    return qobject_cast<frmMerchList*>(kopr::ShowForm(QStringLiteral("frmMerch")));
}

// The IDs of page p (newest first).
QStringList pageOf(int p)
{
    QStringList ids;
    for (int id = kRows - (p - 1) * kPerPage; id > std::max(0, kRows - p * kPerPage); --id)
        ids << QString::number(id);
    return ids;
}

QTableView* allRowsView(QWidget* form)
{
    return qobject_cast<QTableView*>(shownList(form));
}

QStringList shownRow(QAbstractItemView* view, int r)
{
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        texts << view->model()->index(r, c).data().toString();
    return texts;
}

// What the list shows: the page number its rows are (0: "[全部]" with every row, -1: no row),
// checked against its rows.
int pageShown(frmMerchList* list)
{
    if (allRowsView(list))
        return allRowsView(list)->model()->rowCount() == kRows ? 0 : -2;
    const QStringList ids = pageIds(list);
    if (ids.isEmpty())
        return -1;
    const int p = (kRows - ids.first().toInt()) / kPerPage + 1;
    return ids == pageOf(p) ? p : -2;
}

// The status text of a list of kRows rows on page p (0: "[全部]", -1: no row shown yet).
QString statusOf(int p)
{
    if (p < 0)
        return QString();
    return QStringLiteral("共 %1 条商品记录, 当前页 %2 条.").arg(kRows).arg(p == 0 ? kRows : kPerPage);
}

// The page the combo names (0: "[全部]", -1: none).
int comboPage(frmMerchList* list)
{
    return child<FCombo>(list, "cboPage")->ListIndex();
}

const QString kReadMessage =
    QStringLiteral("KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。");

// What a form's named list shows: a combo's items, or the names (second column) of a list view.
QStringList shownItems(QWidget* form, const QString& list)
{
    QStringList items;
    if (auto* combo = form->findChild<QComboBox*>(list)) {
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    } else if (auto* view = form->findChild<QTreeWidget*>(list)) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            items << view->topLevelItem(i)->text(1);
    }
    return items;
}

// Checks the one box of a step that met the lock: the read message, nothing said of writing.
void checkToldAsRead(const TestEnvironment& env)
{
    QCOMPARE(env.messages.requests.size(), 1);
    const QString told = env.messages.lastText();
    QVERIFY2(told.startsWith(kReadMessage), qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("写入")), qPrintable(told));
}

// Presses a button of a shown form with the mouse, as a clerk does.
void press(QWidget* form, const QByteArray& name)
{
    auto* button = form->findChild<QAbstractButton*>(QString::fromUtf8(name));
    QVERIFY2(button, name.constData());
    QVERIFY2(button->isVisible(), name.constData());
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

Q_DECLARE_METATYPE(kopr::test::LockHolder::Lock)
Q_DECLARE_METATYPE(Step)

class LockedListsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stepUnderLock_data();
    void stepUnderLock();
    void sortUnderLock();
    void recordOpenedUnderLock_data();
    void recordOpenedUnderLock();
    void formOpenedUnderLock_data();
    void formOpenedUnderLock();
    void printUnderLock_data();
    void printUnderLock();
};

void LockedListsTest::initTestCase()
{
    RegisterListForms();
    RegisterEditorForms();
    RegisterChassisForms();
    RegisterAppForms();
    kopr::InstallWaitNotice();
}

void LockedListsTest::stepUnderLock_data()
{
    QTest::addColumn<Lock>("lock");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("shown");  // the page shown after the step (0 "[全部]", -1 none)
    QTest::addColumn<QByteArray>("then");  // the button clicked once the lock has ended ("open":
                                           // the list opened again)
    QTest::addColumn<int>("after");        // the page it shows
    // The list stands on page 3 before each step but opening it.
    QTest::newRow("next, writer") << Lock::Write << Step::Next << 4 << QByteArray("cmdNext") << 5;
    QTest::newRow("last, writer") << Lock::Write
        << Step::Last << 10 << QByteArray("cmdNext") << 10;
    QTest::newRow("combo entry, writer") << Lock::Write
        << Step::ComboEntry << 6 << QByteArray("cmdNext") << 7;
    // "[全部]" shows every row: 下一页 is off there.
    QTest::newRow("all rows, writer") << Lock::Write
        << Step::AllRows << 0 << QByteArray("cmdNext") << 0;
    QTest::newRow("open, writer") << Lock::Write << Step::Open << 1 << QByteArray("cmdNext") << 2;
    QTest::newRow("rows in sight, writer") << Lock::Write
        << Step::RowsInSight << 0 << QByteArray() << 0;
    QTest::newRow("next, exclusive") << Lock::Exclusive
        << Step::Next << 3 << QByteArray("cmdNext") << 4;
    QTest::newRow("last, exclusive") << Lock::Exclusive
        << Step::Last << 3 << QByteArray("cmdNext") << 4;
    QTest::newRow("combo entry, exclusive") << Lock::Exclusive
        << Step::ComboEntry << 3 << QByteArray("cmdNext") << 4;
    QTest::newRow("all rows, exclusive") << Lock::Exclusive
        << Step::AllRows << 3 << QByteArray("cmdNext") << 4;
    // A list opened under the lock shows no row; its page buttons load once the lock has ended.
    QTest::newRow("open, exclusive") << Lock::Exclusive
        << Step::Open << -1 << QByteArray("cmdFirst") << 1;
    QTest::newRow("open, exclusive, then next") << Lock::Exclusive << Step::Open << -1
                                                << QByteArray("cmdNext") << 1;
    // Opened again, the list that shows no row reads page 1 where it stands.
    QTest::newRow("open, exclusive, then opened again") << Lock::Exclusive << Step::Open << -1
                                                        << QByteArray("open") << 1;
    QTest::newRow("open, whole file") << Lock::WholeFile
        << Step::Open << -1 << QByteArray("cmdLast") << 10;
    // The rows in sight are read once the lock ends, without a step of the clerk's.
    QTest::newRow("rows in sight, exclusive") << Lock::Exclusive
        << Step::RowsInSight << 0 << QByteArray() << 0;
}

// Each row waits for the lock to end (8 s); CTest runs every row as a test of its own.
void LockedListsTest::stepUnderLock()
{
    QFETCH(Lock, lock);
    QFETCH(Step, step);
    QFETCH(int, shown);
    QFETCH(QByteArray, then);
    QFETCH(int, after);
    TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), kRows));
    frmMain::Instance()->show();
    PaintedTexts painted(frmMain::Instance()->LBSB(2));

    frmMerchList* list = nullptr;
    QTableView* view = nullptr;
    if (step != Step::Open) {
        list = openList();
        QVERIFY(list);
        list->ChoosePage(3);
        QCOMPARE(pageShown(list), 3);
    }
    if (step == Step::RowsInSight) {
        list->ChoosePage(0);
        view = allRowsView(list);
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), kRows);
    }
    env.db().close();  // the test's own connection holds nothing either
    LockHolder holder;
    QVERIFY(holder.start(lock, kHoldMs));

    StallWatch watch;
    watch.start();
    QTest::qWait(50);
    switch (step) {
    case Step::Next:
        click(list, "cmdNext");
        break;
    case Step::Last:
        click(list, "cmdLast");
        break;
    case Step::ComboEntry:
        child<FCombo>(list, "cboPage")->setListIndex(6);  // as the clerk picks it
        break;
    case Step::AllRows:
        child<FCombo>(list, "cboPage")->setListIndex(0);
        break;
    case Step::Open:
        list = openList();
        QVERIFY(list);
        break;
    case Step::RowsInSight:
        view->scrollToBottom();
        // Read where the view paints them, or here when it is not painted.
        QCOMPARE(shownRow(view, kRows - 1).first(), QStringLiteral("1"));
        break;
    }
    const qint64 stepped = watch.longest();
    QCOMPARE(pageShown(list), shown);
    if (shown >= 0)
        QCOMPARE(comboPage(list), shown);
    else
        QCOMPARE(child<FCombo>(list, "cboPage")->count(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !holder.running(); }, kHoldMs + 10000));
    const qint64 longest = watch.longest();
    qInfo("longest stall: %lld ms (the step %lld ms)", longest, stepped);

    const QString shownStatus = statusText();
    const bool blocked = lock != Lock::Write;
    if (blocked) {
        // One wait of 5 s, not one for each statement the step runs (10 to 15 s).
        QVERIFY2(longest < 9000, qPrintable(QString::number(longest)));
        QCOMPARE(env.messages.requests.size(), 1);
        const QString told = env.messages.lastText();
        QVERIFY2(told.startsWith(QStringLiteral(
                     "KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。")),
                 qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("写入")), qPrintable(told));
        QVERIFY2(painted.texts.contains(kopr::WaitingStatusText()),
                 qPrintable(painted.texts.join(QLatin1Char('|'))));
        // The status text describes the rows shown again (none for a list opened under the lock).
        QCOMPARE(shownStatus, statusOf(shown));
    } else {
        // The writer's lock keeps no reader waiting: no wait of the busy time at all.
        QVERIFY2(longest < 4000, qPrintable(QString::number(longest)));
        QVERIFY2(env.messages.requests.isEmpty(), qPrintable(env.messages.lastText()));
        QVERIFY(!painted.texts.contains(kopr::WaitingStatusText()));
    }

    // The lock has ended: the list goes on from the rows shown.
    if (step == Step::RowsInSight) {
        QTRY_COMPARE_WITH_TIMEOUT(shownRow(view, kRows - 1).value(2), QStringLiteral("B1"), 5000);
        QVERIFY(env.messages.requests.size() <= 1);
        return;
    }
    if (then == "open") {
        frmMerchList* standing = list;
        list = openList();
        flushDeletes();
        QVERIFY(list);
        QCOMPARE(list, standing);  // read where it stands, not made anew
        QVERIFY(list->isVisible());
    } else {
        click(list, then.constData());
    }
    QCOMPARE(pageShown(list), after);
    QCOMPARE(comboPage(list), after);
    QCOMPARE(statusText(), statusOf(after));
    QCOMPARE(env.messages.requests.size(), blocked ? 1 : 0);
    unloadAllLists();
}

// A header sort of "[全部]" that cannot read the file (its worker waits the busy time, the window
// does not) keeps the rows and the header's arrow as they were and says so; once the lock has
// ended the same click sorts.
void LockedListsTest::sortUnderLock()
{
    TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    QVERIFY(fillRows(env, QStringLiteral("Tavel公告参数B"), kRows));
    frmMain::Instance()->show();
    frmMerchList* list = openList();
    QVERIFY(list);
    list->ChoosePage(0);
    QTableView* view = allRowsView(list);
    QVERIFY(view);
    QHeaderView* header = view->horizontalHeader();
    const QStringList before = pageIds(list);
    const int arrow = header->sortIndicatorSection();
    const Qt::SortOrder arrowOrder = header->sortIndicatorOrder();
    env.db().close();
    LockHolder holder;
    QVERIFY(holder.start(Lock::Exclusive, kHoldMs));

    StallWatch watch;
    watch.start();
    emit header->sectionClicked(3);
    QTRY_COMPARE_WITH_TIMEOUT(env.messages.requests.size(), 1, kHoldMs);
    QVERIFY2(watch.longest() < 4000, qPrintable(QString::number(watch.longest())));
    QVERIFY2(env.messages.lastText().startsWith(QStringLiteral("KOPR.mdb 正被其他程序使用")),
             qPrintable(env.messages.lastText()));
    QCOMPARE(pageIds(list), before);
    QCOMPARE(header->sortIndicatorSection(), arrow);
    QCOMPARE(header->sortIndicatorOrder(), arrowOrder);

    QVERIFY(QTest::qWaitFor([&] { return !holder.running(); }, kHoldMs + 10000));
    emit header->sectionClicked(3);
    QTRY_VERIFY_WITH_TIMEOUT(pageIds(list).first() == QStringLiteral("1"), 10000);
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(env.messages.requests.size(), 1);
    unloadAllLists();
}

void LockedListsTest::recordOpenedUnderLock_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("rows");    // fills three rows of its table
    QTest::addColumn<QString>("editor");  // the form its edit step shows
    const QString numbered =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) ");
    // Its one button is captioned 添加(&A).
    QTest::newRow("整车输入 添加") << "frmMerch整车输入"
        << numbered + QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\", \"车型系列名称代号\") "
                                     "SELECT i, 'M' || i FROM n")
        << "frmTavel公告参数";
    QTest::newRow("导入数据管理 修改") << "frmMerch导入数据管理"
        << numbered + QStringLiteral("INSERT INTO \"imputedAAA\" (\"ID\", \"合格证编号\") SELECT i, 'H' || i FROM n")
        << "导入数据管理";
    // Its editor is shown modally.
    QTest::newRow("作废一致性证书管理 修改") << "frmMerchCCC"
        << numbered + QStringLiteral("INSERT INTO \"作废一致性证书特商\" (\"ID\", \"合格证编号\", "
                                     "\"车辆型号名称代号\") SELECT i, 'H' || i, 'KR' || i FROM n")
        << "作废一至性证书";
}

// 修改 (or 添加) on a list while another program holds KOPR.mdb past the busy time: the record
// cannot be read, which stalls the window once, with the wait notice in the status line, and is
// told as a read; once the lock has ended the same click opens the record.
void LockedListsTest::recordOpenedUnderLock()
{
    QFETCH(QString, list);
    QFETCH(QString, rows);
    QFETCH(QString, editor);
    TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    KOPR_EXEC(env, rows);
    frmMain::Instance()->show();
    QWidget* form = kopr::ShowForm(list);
    QVERIFY(form);
    selectRow(form, QStringLiteral("2"));
    SetStatusText(2, QStringLiteral("共 3 条商品记录, 当前页 3 条."));
    PaintedTexts painted(frmMain::Instance()->LBSB(2));
    // What the step shows, a modal editor closed again at once.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() != editor || !w->isVisible())
                continue;
            if (!shown.contains(editor))
                shown << editor;
            if (w->isModal())
                w->close();
        }
    });
    watch.start(20);
    const auto editorShown = [&] {
        QCoreApplication::processEvents();
        return shown.contains(editor);
    };
    env.db().close();
    LockHolder holder;
    QVERIFY(holder.start(Lock::Exclusive));

    StallWatch stall;
    stall.start();
    QTest::qWait(50);
    click(form, "cmdEdit");
    QTest::qWait(100);
    QVERIFY(!editorShown());
    holder.release();
    QVERIFY(holder.waitUntilDone(10000));
    const qint64 longest = stall.longest();
    qInfo("longest stall: %lld ms", longest);
    // One wait of 5 s, not one for each statement and connection the step opens.
    QVERIFY2(longest < 9000, qPrintable(QString::number(longest)));
    QCOMPARE(env.messages.requests.size(), 1);
    const QString told = env.messages.lastText();
    QVERIFY2(told.startsWith(QStringLiteral("KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。")),
             qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("写入")), qPrintable(told));
    QVERIFY2(painted.texts.contains(kopr::WaitingStatusText()), qPrintable(painted.texts.join(QLatin1Char('|'))));
    QCOMPARE(statusText(), QStringLiteral("共 3 条商品记录, 当前页 3 条."));

    click(form, "cmdEdit");
    QVERIFY(QTest::qWaitFor(editorShown, 5000));
    QCOMPARE(env.messages.requests.size(), 1);
    watch.stop();
    kopr::ReleaseList(form);
    unloadAllLists();
}

void LockedListsTest::formOpenedUnderLock_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("rows");        // what one of its lists shows
    QTest::addColumn<QString>("list");        // that list
    QTest::addColumn<QStringList>("items");  // its items once read
    QTest::addColumn<QByteArray>("button");  // pressed before the clerk types; empty: none
    QTest::addColumn<QStringList>("boxes");  // where the clerk types
    QTest::newRow("底盘输入") << "底盘输入"
        << QStringLiteral("INSERT INTO \"速比\" (\"速比\", \"速比1\") VALUES ('4.33', '7.1'), ('5.14', '8.2')")
        << "Combo13" << QStringList{"4.33", "5.14"}
        << QByteArray() << QStringList{"txtFields(1)", "txtFields(4)", "Combo13"};
    QTest::newRow("底盘修改打印") << "底盘修改打印"
        << QStringLiteral("INSERT INTO \"主管签名\" (\"主管签名\") VALUES ('张三'), ('李四')")
        << "Combo4" << QStringList{"张三", "李四"}
        << QByteArray() << QStringList{"txtFields(1)", "Combo4"};
    // The operators, newest first.
    QTest::newRow("frmUser") << "frmUser"
        << QStringLiteral("INSERT INTO \"User\" (\"UserID\", \"UserName\", \"UserStyle\") VALUES (1, 'amy', 1), (2, 'bob', 2)")
        << "List1" << QStringList{"bob", "amy"}
        << QByteArray("cmdAdd") << QStringList{"txtUser"};
}

// A form that reads its lists as it is created, opened while another program holds KOPR.mdb past
// the busy time: one wait, the read message, and the form shows nothing of the file. The clerk
// types into it; opened again under the lock it says so once more and stays as it is. Once the
// lock has ended the clerk types on, and opened again the same form reads its lists where it
// stands, without another box, and what the clerk typed stays.
void LockedListsTest::formOpenedUnderLock()
{
    QFETCH(QString, form);
    QFETCH(QString, rows);
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    QFETCH(QByteArray, button);
    QFETCH(QStringList, boxes);
    TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    KOPR_EXEC(env, rows);
    frmMain::Instance()->show();
    PaintedTexts painted(frmMain::Instance()->LBSB(2));
    env.db().close();
    LockHolder holder;
    QVERIFY(holder.start(Lock::Exclusive));

    StallWatch stall;
    stall.start();
    QTest::qWait(50);
    QPointer<QWidget> shown = kopr::ShowForm(form);
    QVERIFY(shown);
    QVERIFY(shownItems(shown, list).isEmpty());
    const qint64 longest = stall.longest();
    qInfo("longest stall: %lld ms", longest);
    QVERIFY2(longest < 9000, qPrintable(QString::number(longest)));
    checkToldAsRead(env);
    QVERIFY2(painted.texts.contains(kopr::WaitingStatusText()), qPrintable(painted.texts.join(QLatin1Char('|'))));
    QVERIFY(kopr::LoadFailed(shown));

    // What the clerk types, box by box: a text box's text, a list's edit text.
    const auto editOf = [&](const QString& box) -> QLineEdit* {
        if (auto* combo = shown->findChild<QComboBox*>(box))
            return combo->lineEdit();
        return shown->findChild<QLineEdit*>(box);
    };
    if (!button.isEmpty())
        press(shown, button);
    QStringList typed;
    for (const QString& box : boxes) {
        QLineEdit* edit = editOf(box);
        QVERIFY2(edit, qPrintable(box));
        typed << QStringLiteral("typed%1").arg(typed.size() + 1);
        QTest::keyClicks(edit, typed.last());
    }
    const auto shownTexts = [&] {
        QStringList texts;
        for (const QString& box : boxes)
            texts << (editOf(box) ? editOf(box)->text() : QString());
        return texts;
    };
    QCOMPARE(shownTexts(), typed);

    // Still locked: the read message once more; the form stays as it is, still marked.
    QTest::qWait(50);  // the clerk's next step
    QCOMPARE(kopr::ShowForm(form), shown.data());
    QCOMPARE(env.messages.requests.size(), 2);
    QVERIFY(env.messages.lastText().startsWith(kReadMessage));
    QVERIFY(shownItems(shown, list).isEmpty());
    QCOMPARE(shownTexts(), typed);
    QVERIFY(kopr::LoadFailed(shown));

    holder.release();
    QVERIFY(holder.waitUntilDone(10000));
    // The lock has ended: the clerk types on, and the form left standing reads its lists where
    // it stands.
    for (int i = 0; i < boxes.size(); ++i) {
        typed[i] += QLatin1Char('+');
        QTest::keyClicks(editOf(boxes.at(i)), QStringLiteral("+"));
    }
    QWidget* again = kopr::ShowForm(form);
    flushDeletes();
    QVERIFY(shown);
    QCOMPARE(again, shown.data());
    QVERIFY(again->isVisible());
    QCOMPARE(shownItems(again, list), items);
    QCOMPARE(shownTexts(), typed);
    QVERIFY(!kopr::LoadFailed(again));
    QCOMPARE(env.messages.requests.size(), 2);
    // Read once, it stays as it is at the opening after.
    QCOMPARE(kopr::ShowForm(form), again);
    QCOMPARE(shownItems(again, list), items);
    QCOMPARE(shownTexts(), typed);
    kopr::UnloadForm(form);
    flushDeletes();
}

void LockedListsTest::printUnderLock_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("batch");  // prints the range 1 to 1 rather than previewing row 1
    QTest::newRow("打印第一部分") << "frmTavel公告参数AB" << QByteArray("XPButton6") << false;
    QTest::newRow("打印第二部分") << "frmTavel公告参数AB" << QByteArray("XPButton4") << false;
    QTest::newRow("打印全部参数") << "frmTavel公告参数AB" << QByteArray("XPButton7") << false;
    QTest::newRow("连续打印") << "frmTavel公告参数AB" << QByteArray("XPButton5") << true;
    QTest::newRow("底盘 打印一") << "底盘修改打印" << QByteArray("XPButton6") << false;
    QTest::newRow("底盘 连续打印") << "底盘修改打印" << QByteArray("XPButton7") << true;
}

// A print whose certificate cannot be read while another program holds KOPR.mdb: the read
// message and nothing after it, nothing previewed or printed; once the lock has ended the same
// click prints.
void LockedListsTest::printUnderLock()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, button);
    QFETCH(bool, batch);
    TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    // Certificate 1 of each kind, in its own table.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\", \"Brevik编号\", \"条形码\", "
                                  "\"合格证类型\") VALUES (1, 'KR0001', 'KR0001', '整车')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"一致性证书特商\" (\"ID\", \"Brevik编号\", \"条形码\", "
                                  "\"合格证类型\") VALUES (1, 'KD0001', 'KD0001', '底盘')"));
    frmMain::Instance()->show();
    QWidget* shown = kopr::ShowForm(form);
    QVERIFY(shown);
    QVERIFY2(env.messages.requests.isEmpty(), qPrintable(env.messages.lastText()));
    for (const char* box : {"txtFields(0)", "txtBeginID", "txtEndID"}) {
        auto* edit = shown->findChild<QLineEdit*>(QString::fromUtf8(box));
        QVERIFY2(edit, box);
        edit->setText(QStringLiteral("1"));
    }
    env.db().close();
    LockHolder holder;
    QVERIFY(holder.start(Lock::Exclusive));

    QTest::qWait(50);
    press(shown, button);
    holder.release();
    QVERIFY(holder.waitUntilDone(10000));
    checkToldAsRead(env);
    QVERIFY(printer.previewed.isEmpty());
    QVERIFY(printer.printedNames.isEmpty());

    press(shown, button);
    QVERIFY2(env.messages.requests.size() == 1, qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(printer.previewed.size(), batch ? 0 : 1);
    QCOMPARE(printer.printedNames.size(), batch ? 1 : 0);
    kopr::UnloadForm(form);
    flushDeletes();
}

QTEST_MAIN(LockedListsTest)
#include "test_locked_lists.moc"
