// The import review screen 导入查空: refresh into the read-only grid, the selection into Text1 and
// Text2, the two deletes with their questions, and a closed screen opening empty.
#include "Globals.h"
#include "Look.h"
#include "TestEnvironment.h"
#include "frm导入查空.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace kopr::test;
using kopr::MsgResult;

namespace {

// The only text shown when the user's level is refused (level 5 below), in place of both
// questions.
const QString kRefusal = QString::fromUtf8(kopr::kNotAdministratorText);
// The report after a delete that found rows. deleteKeys also expects it as the last text.
const QString kDone = QStringLiteral("记录删除成功！");

// What differs between the two deletes: the staging table, the key column matched against Text1,
// and the two questions in the order they are asked.
struct DeleteCase {
    QString table;
    QString key;
    QString first;
    QString second;
};

// chassis picks the chassis staging table with key 车型号, otherwise the vehicle staging table with
// key Brevik编号. The question texts must match exactly, including "\r\n" and spacing.
DeleteCase deleteCase(bool chassis)
{
    if (chassis)
        return {QStringLiteral("Korlan特商底盘A"), QStringLiteral("车型号"),
                QStringLiteral("是否删除Korlan特汽专用表？"),
                QStringLiteral("你确定此操作吗？\r\n删除表的一条记录，请细心，不可恢复！\r\n")};
    return {QStringLiteral("公告参数A"), QStringLiteral("Brevik编号"), QStringLiteral("是否删除表？"),
            QStringLiteral("你确定此操作吗？\r\n删除Korlan特汽专用表的一条记录，请细心，不可恢复！\r\n")};
}

// Rows of a staging table by their first two columns (the key and the next one).
void stage(TestEnvironment& env, const QString& table, const QVariantList& keys)
{
    // Relies on columns() keeping table order, with column 0 the key. The second column gets
    // "second-<n>" numbered from 1, so keys {B1, NULL, B3} give second-1, second-2 and second-3.
    // An empty QVariant key is stored as NULL.
    const QStringList columns = env.db().columns(table);
    int i = 0;
    for (const QVariant& key : keys) {
        QVERIFY(env.db().exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                  .arg(kopr::db::QuoteIdent(table), kopr::db::QuoteIdent(columns.at(0)),
                                       kopr::db::QuoteIdent(columns.at(1))),
                              {key, QStringLiteral("second-%1").arg(++i)}));
    }
}

// Reads the keys in rowid order, which is insertion order here. A NULL key becomes the text
// "NULL", so it stays distinct from an empty key "".
QStringList keysLeft(TestEnvironment& env, const DeleteCase& c)
{
    bool ok = false;
    QSqlQuery q = env.db().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                     .arg(kopr::db::QuoteIdent(c.key), kopr::db::QuoteIdent(c.table)),
                                 {}, &ok);
    QStringList keys;
    while (q.next())
        keys << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
    return keys;
}

// Widgets deleted later only go once DeferredDelete events are delivered. Tests run no event loop,
// so this forces it, and Existing() then sees the form gone.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds the button by object name, fails with that name if it is absent, and clicks it.
void press(导入查空* form, const char* name)
{
    auto* button = form->findChild<QAbstractButton*>(QString::fromUtf8(name));
    QVERIFY2(button, name);
    button->click();
}

}  // namespace

class ImportReviewTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void designShowsTheVehicleRow();
    void refreshShowsTheTable();
    void refreshOfTheOtherTableReplacesIt();
    void selectionFillsTheBoxes();
    void deleteAnswers_data();
    void deleteAnswers();
    void deleteKeys_data();
    void deleteKeys();
    void closedScreenOpensEmpty();
    void vehicleSubmitButtonRunsTheSubmit();
};

// Runs after every test. Unloading and flushing makes the next Show build a new form instead of
// returning the last test's one.
void ImportReviewTest::cleanup()
{
    导入查空::Unload();
    flushDeletes();
}

// Checks the form as first shown. Only the refresh, submit and delete buttons of the vehicle table
// are visible.
void ImportReviewTest::designShowsTheVehicleRow()
{
    TestEnvironment env;
    导入查空* form = 导入查空::Show();
    QCOMPARE(form->windowTitle(), QStringLiteral("导入查空"));
    // The form is a top-level window, not a child of the main window.
    QVERIFY(!form->parentWidget());
    for (const char* shown : {"Command4", "Command3", "Command6"})
        QVERIFY2(form->findChild<QAbstractButton*>(QString::fromUtf8(shown))->isVisible(), shown);
    for (const char* hidden : {"Command8", "Command1", "Command5", "Command7", "Command2"})
        QVERIFY2(form->findChild<QAbstractButton*>(QString::fromUtf8(hidden))->isHidden(), hidden);
    QTableView* grid = form->Grid();
    QCOMPARE(grid->objectName(), QStringLiteral("dgProList"));
    // Both the grid and its header use the 9-point SongTi font.
    QCOMPARE(grid->font().family(), kopr::SongTi(9).family());
    QCOMPARE(grid->font().pointSizeF(), 9.0);
    QCOMPARE(grid->horizontalHeader()->font().pointSizeF(), 9.0);
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(form->Text1()->text().isEmpty());
    // Opening it again while open keeps it as it is.
    form->Text1()->setText(QStringLiteral("kept"));
    // Show on a form that is already open returns the same instance and keeps its state.
    QCOMPARE(导入查空::Show(), form);
    QCOMPARE(form->Text1()->text(), QStringLiteral("kept"));
}

// 143 columns is the vehicle staging list size asserted in test_import_submits.
void ImportReviewTest::refreshShowsTheTable()
{
    TestEnvironment env;
    stage(env, QStringLiteral("公告参数A"), {QStringLiteral("B1"), QVariant(), QStringLiteral("B3")});
    导入查空* form = 导入查空::Show();
    press(form, "Command4");
    QAbstractItemModel* model = form->Grid()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 143);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Brevik编号"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("B1"));
    // The second staged key was NULL and shows as an empty cell.
    QCOMPARE(model->index(1, 0).data().toString(), QString());  // NULL reads empty
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("second-3"));
    // Read-only: no edit trigger, and no cell can be edited.
    QCOMPARE(form->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The model refuses edits both through its flags and through setData.
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("x")));
    QVERIFY(env.messages.requests.isEmpty());
    // An empty table: an empty grid and no message.
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"公告参数A\""));
    press(form, "Command4");
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(env.messages.requests.isEmpty());
}

// The chassis refresh replaces the vehicle grid: 2 rows, 138 columns, headed by 车型号.
void ImportReviewTest::refreshOfTheOtherTableReplacesIt()
{
    TestEnvironment env;
    stage(env, QStringLiteral("公告参数A"), {QStringLiteral("B1")});
    stage(env, QStringLiteral("Korlan特商底盘A"), {QStringLiteral("C1"), QStringLiteral("C2")});
    导入查空* form = 导入查空::Show();
    form->RefreshVehicles();
    form->RefreshChassis();
    QAbstractItemModel* model = form->Grid()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 138);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("车型号"));
    // A refresh that fails says why and leaves the grid as it was.
    KOPR_EXEC(env, QStringLiteral("DROP TABLE \"公告参数A\""));
    form->RefreshVehicles();
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.requests.at(0).icon, kopr::MsgIcon::Critical);
    QCOMPARE(model->rowCount(), 2);
}

// Clicking row 1 at column 3 still fills Text1 and Text2 from columns 0 and 1 of that row.
void ImportReviewTest::selectionFillsTheBoxes()
{
    TestEnvironment env;
    stage(env, QStringLiteral("公告参数A"), {QStringLiteral("B1"), QStringLiteral("B2")});
    导入查空* form = 导入查空::Show();
    press(form, "Command4");
    QTableView* grid = form->Grid();
    const QRect cell = grid->visualRect(grid->model()->index(1, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(form->Text1()->text(), QStringLiteral("B2"));
    QCOMPARE(form->Text2()->text(), QStringLiteral("second-2"));
}

// Levels 0 and 6 pass the gate and level 5 is refused, so only the Yes-then-OK rows at an allowed
// level delete.
void ImportReviewTest::deleteAnswers_data()
{
    QTest::addColumn<bool>("chassis");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("deletes");
    for (bool chassis : {false, true}) {
        const char* which = chassis ? "chassis" : "vehicle";
        QTest::addRow("%s Yes OK", which) << chassis << 0 << int(MsgResult::Yes) << int(MsgResult::Ok) << true;
        QTest::addRow("%s No OK", which) << chassis << 0 << int(MsgResult::No) << int(MsgResult::Ok) << false;
        QTest::addRow("%s Yes Cancel", which) << chassis << 0 << int(MsgResult::Yes) << int(MsgResult::Cancel) << false;
        QTest::addRow("%s No Cancel", which) << chassis << 0 << int(MsgResult::No) << int(MsgResult::Cancel) << false;
        QTest::addRow("%s level 6", which) << chassis << 6 << int(MsgResult::Yes) << int(MsgResult::Ok) << true;
        QTest::addRow("%s level 5", which) << chassis << 5 << int(MsgResult::Yes) << int(MsgResult::Ok) << false;
    }
}

// Both questions are always asked; only Yes then OK deletes. The grid is not refreshed.
void ImportReviewTest::deleteAnswers()
{
    QFETCH(bool, chassis);
    QFETCH(int, level);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, deletes);
    TestEnvironment env;
    const DeleteCase c = deleteCase(chassis);
    stage(env, c.table, {QStringLiteral("K1"), QStringLiteral("K2")});
    UserLevel = level;
    导入查空* form = 导入查空::Show();
    // The grid is filled first, so the final row count shows whether the delete refreshed it.
    chassis ? form->RefreshChassis() : form->RefreshVehicles();
    form->Text1()->setText(QStringLiteral("K1"));
    // Answers are used in the order asked: the first goes to the Yes/No question and the second to
    // OK/Cancel. After No the second question is still asked.
    env.messages.answer(MsgResult(first));
    env.messages.answer(MsgResult(second));
    press(form, chassis ? "Command2" : "Command6");

    // Level 0 with Yes then OK expects [first, second, kDone]. Level 5 expects only [kRefusal].
    QStringList expected;
    if (level == 5)
        expected << kRefusal;
    else
        expected << c.first << c.second;
    if (deletes)
        expected << kDone;
    QCOMPARE(env.messages.texts(), expected);
    if (level != 5) {
        QCOMPARE(env.messages.requests.at(0).buttons, kopr::MsgButtons::YesNo);
        QCOMPARE(env.messages.requests.at(1).buttons, kopr::MsgButtons::OkCancel);
        QCOMPARE(env.messages.requests.at(1).title, QStringLiteral("提示"));
    }
    // Text1 is "K1", so a delete leaves just K2.
    const QStringList expectedLeft = deletes ? QStringList{QStringLiteral("K2")}
                                             : QStringList{QStringLiteral("K1"), QStringLiteral("K2")};
    QCOMPARE(keysLeft(env, c), expectedLeft);
    // The grid still shows both rows after the delete.
    QCOMPARE(form->Grid()->model()->rowCount(), 2);
    // The chassis delete leaves SharedConnection open once the questions were answered OK.
    if (chassis && level != 5 && second == int(MsgResult::Ok))
        QVERIFY(SharedConnection && SharedConnection->isOpen());
}

// The six staged keys are A, "", NULL, A, o'k, A.
void ImportReviewTest::deleteKeys_data()
{
    QTest::addColumn<bool>("chassis");
    QTest::addColumn<QVariantList>("staged");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("report");
    const QVariantList mixed = {QStringLiteral("A"), QStringLiteral(""), QVariant(), QStringLiteral("A"),
                                QStringLiteral("o'k"), QStringLiteral("A")};
    for (bool chassis : {false, true}) {
        const char* which = chassis ? "chassis" : "vehicle";
        const QString key = chassis ? QStringLiteral("车型号") : QStringLiteral("Brevik编号");
        // Typing "A" removes the three A rows and leaves "", NULL and o'k.
        QTest::addRow("%s key on three rows", which)
            << chassis << mixed << "A" << QStringList{"", "NULL", "o'k"} << kDone;
        // An empty box deletes the rows whose key is the empty text, never those without a key.
        QTest::addRow("%s empty box", which)
            << chassis << mixed << "" << QStringList{"A", "NULL", "A", "o'k", "A"} << kDone;
        QTest::addRow("%s quote in the key", which)
            << chassis << mixed << "o'k" << QStringList{"A", "", "NULL", "A", "A"} << kDone;
        // The text is matched as one literal key. No row goes, and the report names the key column
        // and the typed text.
        QTest::addRow("%s no match", which)
            << chassis << mixed << "Z' OR '1'='1" << QStringList{"A", "", "NULL", "A", "o'k", "A"}
            << key + QStringLiteral(" [Z' OR '1'='1] 没有找到！");
        // The box is used as typed: a blank around the key is part of it.
        QTest::addRow("%s blank kept", which)
            << chassis << mixed << " A" << QStringList{"A", "", "NULL", "A", "o'k", "A"}
            << key + QStringLiteral(" [ A] 没有找到！");
    }
}

// Calls the delete directly with no answers queued. Rows still go, so the environment's default
// replies let both questions through.
void ImportReviewTest::deleteKeys()
{
    QFETCH(bool, chassis);
    QFETCH(QVariantList, staged);
    QFETCH(QString, typed);
    QFETCH(QStringList, left);
    QFETCH(QString, report);
    TestEnvironment env;
    const DeleteCase c = deleteCase(chassis);
    stage(env, c.table, staged);
    导入查空* form = 导入查空::Show();
    form->Text1()->setText(typed);
    chassis ? form->DeleteChassis() : form->DeleteVehicles();
    QCOMPARE(keysLeft(env, c), left);
    // Three messages: the two questions and then the report.
    QCOMPARE(env.messages.texts().size(), 3);
    QCOMPARE(env.messages.lastText(), report);
}

// A closed screen is destroyed: Existing() is null after the flush, so Show builds a new, empty
// form.
void ImportReviewTest::closedScreenOpensEmpty()
{
    TestEnvironment env;
    stage(env, QStringLiteral("公告参数A"), {QStringLiteral("B1")});
    导入查空* form = 导入查空::Show();
    form->RefreshVehicles();
    form->Text1()->setText(QStringLiteral("B1"));
    QVERIFY(form->close());
    flushDeletes();
    QVERIFY(!导入查空::Existing());
    form = 导入查空::Show();
    QCOMPARE(form->Grid()->model()->rowCount(), 0);
    QVERIFY(form->Text1()->text().isEmpty());
    QVERIFY(form->Text2()->text().isEmpty());
}

// Command3 runs the vehicle submit: the question, the copy message and the fill message. One row
// reaches Tavel公告参数.
void ImportReviewTest::vehicleSubmitButtonRunsTheSubmit()
{
    TestEnvironment env;
    stage(env, QStringLiteral("公告参数A"), {QStringLiteral("B1")});
    导入查空* form = 导入查空::Show();
    press(form, "Command3");
    QCOMPARE(env.messages.texts().size(), 3);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\"")).toInt(), 1);
    // Neither the submit nor the fill refreshes the grid.
    QCOMPARE(form->Grid()->model()->rowCount(), 0);
}

QTEST_MAIN(ImportReviewTest)
#include "test_import_review.moc"
