/*
 * Drives the frmUser user-management form inside frmMain and checks both its widgets and the
 * "User" table it writes. init builds a fresh TestEnvironment per test and logs in as the level-4
 * operator "boss"; cleanup unloads both forms before dropping the environment. Helpers seed rows
 * straight into the table, find list rows by name, click buttons and fill boxes by object name,
 * and read rows back. Each test can therefore act through the UI and then compare the database,
 * the list columns, the status label and the recorded message requests. The tests cover listing,
 * adding, changing and deleting, permission gates, lock and missing-file failures, sorting, and
 * names with invisible characters.
 */
#include "ControlFactory.h"
#include "Globals.h"
#include "TestEnvironment.h"
#include "frmMain.h"
#include "frmUser.h"

#include <QFile>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using kopr::MsgButtons;
using kopr::MsgIcon;
using kopr::MsgResult;

namespace {
// The uppercase hex digest the form must store when the password abc is typed.
const QString kAbcDigest = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");    // "abc"
// The default digest addUser stores, so any row that still holds it was not rewritten by the form.
const QString kOldDigest = QStringLiteral("0CC175B9C0F1B6A831C399E269772661");    // "a"
// The message expected whenever the database refuses or misses a write, as in a duplicate name, a
// rename onto another user or a row deleted meanwhile.
const QString kFailed = QStringLiteral("操作失败，可能是该用户名已经存在！");
}  // namespace

class UsersTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function. A test that needs another level or operator
    // name overrides these values afterwards.
    void init();
    // The forms are unloaded before the environment goes, so no form outlives the database set up
    // for this test.
    void cleanup();

    void listShowsUsersNewestFirst();
    void unreadableListIsReported();
    void addStoresDigestAndReloads();
    void addOffersTypesByLevel_data();
    void addOffersTypesByLevel();
    void okRefusals_data();
    void okRefusals();
    void changeWithAndWithoutPassword_data();
    void changeWithAndWithoutPassword();
    void writeThatMeetsTheOtherProgramSaysNothingWasWritten_data();
    void writeThatMeetsTheOtherProgramSaysNothingWasWritten();
    void writeWhoseFileCannotBeOpenedSaysWhy();
    void gates_data();
    void gates();
    void ownRow();
    void changeWithoutTypeIsRefused();
    void deleteAsksAndCancelKeepsRow();
    void vanishedUserIsReported();
    void headerSortsByText();
    void nameWithControlsShowsAsItIs_data();
    void nameWithControlsShowsAsItIs();

private:
    frmUser* open();
    void addUser(int id, const QString& name, int type, const QString& digest = kOldDigest);
    QTreeWidgetItem* row(const QString& name) const;
    void select(const QString& name);
    QStringList column(int index) const;
    // qFatal aborts the whole run on a missing object name, so a renamed widget fails loudly
    // instead of dereferencing null.
    template <class T> T* control(const char* name) const
    {
        T* widget = form_->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    void click(const char* name) { control<XPButton>(name)->click(); }
    void type(const char* name, const QString& text) { control<FTextBox>(name)->setText(text); }
    // Reads LBSB(2) on the main form, where the user form reports counts and successful adds,
    // changes and deletions.
    QString status() const { return frmMain::Instance()->LBSB(2)->text(); }
    QVariantList stored(const QString& name);
    int userCount();

    // Recreated in init and destroyed in cleanup, so every test starts from its own database.
    std::unique_ptr<kopr::test::TestEnvironment> env_;
    // Set by open(), cleared in cleanup; control() and its callers need open() to have run first.
    frmUser* form_ = nullptr;
};

void UsersTest::init()
{
    env_ = std::make_unique<kopr::test::TestEnvironment>();
    UserLevel = 4;
    CurrentUserName = QStringLiteral("boss");
}

void UsersTest::cleanup()
{
    frmUser::Unload();
    frmMain::Unload();
    form_ = nullptr;
    env_.reset();
}

// The main form is shown first because the user form opens as a subwindow of its MDI area.
frmUser* UsersTest::open()
{
    frmMain::Instance()->show();
    form_ = frmUser::ShowInMain();
    return form_;
}

// Inserts straight through the environment's connection, bypassing the form, so tests can seed
// rows with known ids, types and digests.
void UsersTest::addUser(int id, const QString& name, int type, const QString& digest)
{
    KOPR_EXEC(*env_, QStringLiteral(R"(INSERT INTO "User" ("UserID", "UserName", "UserPW", "UserStyle") VALUES (?, ?, ?, ?))"),
              id, name, digest, type);
}

// Matches column 1 (the name) exactly; column 0 holds the id and column 2 the type text. Returns
// the first match, or null.
QTreeWidgetItem* UsersTest::row(const QString& name) const
{
    const QList<QTreeWidgetItem*> rows =
        control<QTreeWidget>("List1")->findItems(name, Qt::MatchExactly, 1);
    return rows.isEmpty() ? nullptr : rows.first();
}

// If the name is missing, QVERIFY2 fails the test and returns from select only; the caller's next
// check then acts on the old selection.
void UsersTest::select(const QString& name)
{
    QTreeWidgetItem* item = row(name);
    QVERIFY2(item, qPrintable(name));
    control<QTreeWidget>("List1")->setCurrentItem(item);
}

// Reads the top-level items in display order, so the result reflects the list's current sort.
QStringList UsersTest::column(int index) const
{
    QStringList texts;
    auto* list = control<QTreeWidget>("List1");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(index);
    return texts;
}

// Gives an empty list when the query fails or finds no row, so isEmpty() means "not stored".
// Otherwise it returns name, digest string and type as int, for comparison with a QVariantList.
QVariantList UsersTest::stored(const QString& name)
{
    bool ok = false;
    QSqlQuery q = env_->db().query(
        QStringLiteral(R"(SELECT "UserName", "UserPW", "UserStyle" FROM "User" WHERE "UserName" = ?)"),
        {name}, &ok);
    if (!ok || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()};
}

int UsersTest::userCount()
{
    return env_->db().scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "User")")).toInt();
}

// Rows appear by descending id. Column 2 reads "type－name" with a full-width dash, and the status
// line gives the count.
void UsersTest::listShowsUsersNewestFirst()
{
    addUser(1, QStringLiteral("张三"), 1);
    addUser(2, QStringLiteral("O'Neil"), 2);
    addUser(3, QStringLiteral("boss"), 4);
    open();
    QCOMPARE(form_->objectName(), QStringLiteral("frmUser"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("用户管理 "));
    QCOMPARE(column(0), (QStringList{"3", "2", "1"}));
    QCOMPARE(column(1), (QStringList{"boss", "O'Neil", "张三"}));
    QCOMPARE(column(2), (QStringList{"4－高级管理员", "2－初级管理员", "1－员工"}));
    QCOMPARE(status(), QStringLiteral("共 3 条用户员记录."));
    QVERIFY(control<QTreeWidget>("List1")->isVisible());
    QVERIFY(!control<QGroupBox>("freItem")->isVisible());

    // 关闭 unloads the form; naming it again loads it afresh.
    QPointer<frmUser> first = form_;
    click("XPButton1");
    // The close button only queues deletion; flushing DeferredDelete lets the QPointer turn null
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(!frmUser::Existing());
    // Unloading also removes the form's MDI subwindow.
    QVERIFY(frmMain::Instance()->MdiArea()->subWindowList().isEmpty());
    // A row inserted while the form is closed shows on top after reopening, so the list is read
    // each time the form loads.
    addUser(4, QStringLiteral("new"), 1);
    open();
    QCOMPARE(column(0), (QStringList{"4", "3", "2", "1"}));
}

// With KOPR.mdb removed the load fails. One critical message appears, yet the form still opens,
// with an empty list.
void UsersTest::unreadableListIsReported()
{
    QFile::remove(env_->path(QStringLiteral("KOPR.mdb")));
    open();
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(env_->messages.requests.first().icon, MsgIcon::Critical);
    QVERIFY(!env_->messages.lastText().isEmpty());
    QVERIFY(form_);
    QCOMPARE(control<QTreeWidget>("List1")->topLevelItemCount(), 0);
}

// Add mode opens the freItem group titled for adding, hides lbPW, disables cmdAdd until the edit
// ends and preselects the first type.
void UsersTest::addStoresDigestAndReloads()
{
    addUser(1, QStringLiteral("张三"), 1);
    open();
    click("cmdAdd");
    QVERIFY(control<QGroupBox>("freItem")->isVisible());
    QCOMPARE(control<QGroupBox>("freItem")->title(), QStringLiteral(" 添加用户 "));
    QCOMPARE(control<XPButton>("cmdOK")->Caption(), QStringLiteral("添加"));
    QVERIFY(!control<QLabel>("lbPW")->isVisible());
    QVERIFY(!control<XPButton>("cmdAdd")->isEnabled());
    QCOMPARE(control<FCombo>("cboStyle")->ListIndex(), 0);
    type("txtUser", QStringLiteral("O'Neil"));
    type("txtPW", QStringLiteral("abc"));
    type("txtPW2", QStringLiteral("abc"));
    // Index 1 stores type 2: trace index 1 → UserStyle 2 → the list shows "2－初级管理员".
    control<FCombo>("cboStyle")->setListIndex(1);
    click("cmdOK");

    QVERIFY(env_->messages.requests.isEmpty());
    // The apostrophe is stored as typed, and the new row with its higher id lists above the older
    // one.
    QCOMPARE(stored(QStringLiteral("O'Neil")), (QVariantList{"O'Neil", kAbcDigest, 2}));
    QCOMPARE(column(1), (QStringList{"O'Neil", "张三"}));
    QCOMPARE(column(2).first(), QStringLiteral("2－初级管理员"));
    QCOMPARE(status(), QStringLiteral("添加用户 O'Neil 成功."));
    QVERIFY(!control<QGroupBox>("freItem")->isVisible());
    QVERIFY(control<XPButton>("cmdAdd")->isEnabled());
}

// Levels 0 and 4 may only create types 1 and 2, while level 10 may create all four.
void UsersTest::addOffersTypesByLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("entries");
    const QStringList two{"1－员工", "2－初级管理员"};
    QTest::newRow("level 0") << 0 << two;
    QTest::newRow("level 4") << 4 << two;
    // Level 10 also gets the higher types, and no entries past the last named type.
    QTest::newRow("level 10") << 10
                              << QStringList{"1－员工", "2－初级管理员", "3－中级管理员", "4－高级管理员"};
}

// The first entry is selected by default. At level 10, index 3 stores type 4, showing index + 1 is
// written as the type.
void UsersTest::addOffersTypesByLevel()
{
    QFETCH(int, level);
    QFETCH(QStringList, entries);
    UserLevel = level;
    open();
    click("cmdAdd");
    auto* box = control<FCombo>("cboStyle");
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, entries);
    QCOMPARE(box->Text(), entries.first());

    if (level == 10) {
        type("txtUser", QStringLiteral("chief"));
        type("txtPW", QStringLiteral("abc"));
        type("txtPW2", QStringLiteral("abc"));
        box->setListIndex(3);
        click("cmdOK");
        QCOMPARE(stored(QStringLiteral("chief")), (QVariantList{"chief", kAbcDigest, 4}));
    }
}

// Each row is refused with exactly one message. The password confirmation compares
// case-sensitively ("abc" vs "ABC"), while a duplicate name is found ignoring case. In change mode
// empty passwords pass, but a confirmation typed alone is a mismatch.
void UsersTest::okRefusals_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<QStringList>("boxes");  // txtUser, txtPW, txtPW2
    QTest::addColumn<QString>("message");
    QTest::addColumn<MsgIcon>("icon");
    QTest::newRow("add, no name") << false << QStringList{"", "abc", "abc"}
                                  << QStringLiteral("必须填写用户名。") << MsgIcon::Information;
    QTest::newRow("add, no password") << false << QStringList{"new", "", "abc"}
                                      << QStringLiteral("必须填写密码。") << MsgIcon::Information;
    QTest::newRow("add, no confirmation") << false << QStringList{"new", "abc", ""}
                                          << QStringLiteral("必须填写确认密码。") << MsgIcon::Information;
    QTest::newRow("add, case differs") << false << QStringList{"new", "abc", "ABC"}
                                       << QStringLiteral("密码前后不一致。") << MsgIcon::Information;
    // Names compare without case, as the table does.
    QTest::newRow("add, name exists") << false << QStringList{"O'NEIL", "abc", "abc"} << kFailed
                                      << MsgIcon::Critical;
    QTest::newRow("add, chinese password") << false << QStringList{"new", "密码", "密码"} << kFailed
                                           << MsgIcon::Critical;
    QTest::newRow("change, no name") << true << QStringList{"", "", ""}
                                     << QStringLiteral("必须填写用户名。") << MsgIcon::Information;
    QTest::newRow("change, confirmation only") << true << QStringList{"zhang", "", "abc"}
                                               << QStringLiteral("密码前后不一致。") << MsgIcon::Information;
    QTest::newRow("change, rename onto another") << true << QStringList{"o'neil", "", ""} << kFailed
                                                 << MsgIcon::Critical;
}

// After any refusal the edit group stays open with the typed name kept, and both seeded rows keep
// their digest and type.
void UsersTest::okRefusals()
{
    QFETCH(bool, change);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(MsgIcon, icon);
    addUser(1, QStringLiteral("zhang"), 1);
    addUser(2, QStringLiteral("O'Neil"), 2);
    open();
    if (change) {
        select(QStringLiteral("zhang"));
        click("cmdEdit");
    } else {
        click("cmdAdd");
    }
    type("txtUser", boxes.at(0));
    type("txtPW", boxes.at(1));
    type("txtPW2", boxes.at(2));
    click("cmdOK");

    QCOMPARE(env_->messages.texts(), QStringList{message});
    QCOMPARE(env_->messages.requests.first().icon, icon);
    QVERIFY(control<QGroupBox>("freItem")->isVisible());
    QCOMPARE(control<FTextBox>("txtUser")->text(), boxes.at(0));
    QCOMPARE(userCount(), 2);
    QCOMPARE(stored(QStringLiteral("zhang")), (QVariantList{"zhang", kOldDigest, 1}));
    QCOMPARE(stored(QStringLiteral("O'Neil")), (QVariantList{"O'Neil", kOldDigest, 2}));
}

// An empty password keeps the stored digest; a typed one replaces it. The name may change, quote
// included.
void UsersTest::changeWithAndWithoutPassword_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    QTest::newRow("password, same name") << "zhang" << "abc" << kAbcDigest;
    QTest::newRow("no password keeps digest") << "zhang" << "" << kOldDigest;
    QTest::newRow("rename with a quote") << "O'Neil" << "" << kOldDigest;
}

// Change mode prefills the name, shows lbPW and sets the type box to the row's type (type 1 →
// index 0). Index 1 then stores type 2.
void UsersTest::changeWithAndWithoutPassword()
{
    QFETCH(QString, newName);
    QFETCH(QString, password);
    QFETCH(QString, digest);
    addUser(1, QStringLiteral("zhang"), 1);
    addUser(2, QStringLiteral("li"), 1);
    open();
    select(QStringLiteral("zhang"));
    click("cmdEdit");
    QCOMPARE(control<QGroupBox>("freItem")->title(), QStringLiteral(" 修改用户 "));
    QCOMPARE(control<XPButton>("cmdOK")->Caption(), QStringLiteral("修改"));
    QVERIFY(control<QLabel>("lbPW")->isVisible());
    QCOMPARE(control<FTextBox>("txtUser")->text(), QStringLiteral("zhang"));
    QCOMPARE(control<FCombo>("cboStyle")->ListIndex(), 0);
    QVERIFY(control<FCombo>("cboStyle")->isEnabled());
    type("txtUser", newName);
    type("txtPW", password);
    type("txtPW2", password);
    control<FCombo>("cboStyle")->setListIndex(1);
    click("cmdOK");

    QVERIFY(env_->messages.requests.isEmpty());
    QCOMPARE(stored(newName), (QVariantList{newName, digest, 2}));
    QCOMPARE(stored(QStringLiteral("li")), (QVariantList{"li", kOldDigest, 1}));
    QCOMPARE(userCount(), 2);
    // Only the changed row's name and type change in the list.
    QCOMPARE(column(0), (QStringList{"2", "1"}));
    QCOMPARE(column(1), (QStringList{"li", newName}));
    QCOMPARE(column(2), (QStringList{"1－员工", "2－初级管理员"}));
    QCOMPARE(status(), QStringLiteral("修改用户 ") + newName + QStringLiteral(" 成功."));
    QVERIFY(!control<QGroupBox>("freItem")->isVisible());
}

void UsersTest::writeThatMeetsTheOtherProgramSaysNothingWasWritten_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("add") << "cmdAdd";
    QTest::newRow("change") << "cmdEdit";
}

// The other program holds KOPR.mdb's lock past the wait (here no wait at all): the box says that
// nothing was written, not that the name may be taken.
void UsersTest::writeThatMeetsTheOtherProgramSaysNothingWasWritten()
{
    // Run once through add and once through change; both paths must report the lock the same way.
    QFETCH(QString, button);
    env_->allowFileHeldAtBoxes();  // the test's own connection holds it, as the other program would
    addUser(1, QStringLiteral("zhang"), 1);
    open();
    select(QStringLiteral("zhang"));
    click(qPrintable(button));
    type("txtUser", QStringLiteral("wang"));
    type("txtPW", QStringLiteral("abc"));
    type("txtPW2", QStringLiteral("abc"));
    control<FCombo>("cboStyle")->setListIndex(1);
    // With a zero busy timeout on the form's connection, the write fails at once instead of
    // waiting.
    QVERIFY(GlobalConnection().exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    // The exclusive transaction on the test's own connection holds the lock during the click, and
    // the rollback releases it before the checks.
    QVERIFY(env_->db().exec(QStringLiteral("BEGIN EXCLUSIVE")));
    click("cmdOK");
    QVERIFY(env_->db().exec(QStringLiteral("ROLLBACK")));

    QCOMPARE(env_->messages.requests.size(), 1);
    QVERIFY2(env_->messages.lastText().startsWith(QStringLiteral(
                 "KOPR.mdb 正被另一个写入占用，等候超时，本次没有写入任何内容，请稍后再试。")),
             qPrintable(env_->messages.lastText()));
    // Even the change path leaves the original row and the count as they were.
    QCOMPARE(stored(QStringLiteral("zhang")), (QVariantList{"zhang", kOldDigest, 1}));
    QCOMPARE(userCount(), 1);
}

// KOPR.mdb cannot be opened as the clerk stores a new user (here it was moved away after the form
// read it): the box says why, not that the name may be taken.
void UsersTest::writeWhoseFileCannotBeOpenedSaysWhy()
{
    open();
    click("cmdAdd");
    type("txtUser", QStringLiteral("wang"));
    type("txtPW", QStringLiteral("abc"));
    type("txtPW2", QStringLiteral("abc"));
    control<FCombo>("cboStyle")->setListIndex(1);
    // Closing the shared connection forces the form to reopen the file, which then is not there.
    CloseGlobalConnection();
    const QString kopr = kopr::db::KoprPath();
    QVERIFY(QFile::rename(kopr, kopr + QStringLiteral(".away")));
    click("cmdOK");
    // The file is put back before the checks, so userCount can read it; no user was seeded, so the
    // count must be 0.
    QVERIFY(QFile::rename(kopr + QStringLiteral(".away"), kopr));
    QCOMPARE(env_->messages.requests.size(), 1);
    QVERIFY2(env_->messages.lastText().startsWith(QStringLiteral("找不到数据库文件 ")), qPrintable(env_->messages.lastText()));
    QCOMPARE(userCount(), 0);
}

// From these rows, level 3 may act on type 2 but not type 3 or 4, levels 4 and 10 may act on type
// 4, and level 0 not even on type 1.
void UsersTest::gates_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("rowType");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("level 0, type 1") << 0 << 1 << false;
    QTest::newRow("level 3, type 2") << 3 << 2 << true;
    QTest::newRow("level 3, type 3") << 3 << 3 << false;
    QTest::newRow("level 3, type 4") << 3 << 4 << false;
    QTest::newRow("level 4, type 4") << 4 << 4 << true;
    QTest::newRow("level 10, type 4") << 10 << 4 << true;
}

void UsersTest::gates()
{
    QFETCH(int, level);
    QFETCH(int, rowType);
    QFETCH(bool, allowed);
    UserLevel = level;
    // With no operator name, the row can never count as the operator's own, so only level and type
    // decide.
    CurrentUserName.clear();
    addUser(1, QStringLiteral("other"), rowType);
    open();

    select(QStringLiteral("other"));
    click("cmdEdit");
    QCOMPARE(control<QGroupBox>("freItem")->isVisible(), allowed);
    if (allowed) {
        QVERIFY(env_->messages.requests.isEmpty());
        click("cmdExit");
    } else {
        QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("您没有权限编辑该用户！")});
        QCOMPARE(env_->messages.requests.first().icon, MsgIcon::Warning);
    }

    env_->messages.clear();
    // Cancel answers the delete question, so an allowed delete still keeps the row and both
    // outcomes end with one user.
    env_->messages.answer(MsgResult::Cancel);
    click("cmdDel");
    if (allowed) {
        QVERIFY(env_->messages.texts().first().startsWith(QStringLiteral("确定删除这个用户吗：")));
    } else {
        QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("您没有权限删除该用户！")});
        QCOMPARE(env_->messages.requests.first().icon, MsgIcon::Warning);
    }
    QCOMPARE(userCount(), 1);
    QVERIFY(row(QStringLiteral("other")));
}

// The operator's own row: it cannot be deleted, its type cannot be changed (the stored type
// stays even when the box has no entry for it), and the next add or change has the box back.
void UsersTest::ownRow()
{
    UserLevel = 4;
    // "Boss" against the stored "boss": the own-row check ignores case.
    CurrentUserName = QStringLiteral("Boss");
    addUser(1, QStringLiteral("zhang"), 1);
    addUser(2, QStringLiteral("boss"), 4);
    open();

    select(QStringLiteral("boss"));
    click("cmdDel");
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("不能删除自己。")});
    QCOMPARE(env_->messages.requests.first().icon, MsgIcon::Information);
    QCOMPARE(userCount(), 2);
    env_->messages.clear();

    click("cmdEdit");
    auto* box = control<FCombo>("cboStyle");
    QVERIFY(!box->isEnabled());
    type("txtPW", QStringLiteral("abc"));
    type("txtPW2", QStringLiteral("abc"));
    click("cmdOK");
    QVERIFY(env_->messages.requests.isEmpty());
    // The type stays 4 although a level-4 operator's box offers only types 1 and 2.
    QCOMPARE(stored(QStringLiteral("boss")), (QVariantList{"boss", kAbcDigest, 4}));
    QCOMPARE(row(QStringLiteral("boss"))->text(2), QStringLiteral("4－高级管理员"));

    click("cmdAdd");
    // Add mode, and then another user's row, both re-enable the box that the own row disabled.
    QVERIFY(box->isEnabled());
    click("cmdExit");
    select(QStringLiteral("zhang"));
    click("cmdEdit");
    QVERIFY(box->isEnabled());
}

// A level-4 operator may change a type-3 user but the box offers types 1 and 2 only: OK without
// a chosen type is refused instead of storing type 0.
void UsersTest::changeWithoutTypeIsRefused()
{
    addUser(1, QStringLiteral("mid"), 3);
    open();
    select(QStringLiteral("mid"));
    click("cmdEdit");
    // Type 3 has no entry in a level-4 box, so nothing is selected.
    QCOMPARE(control<FCombo>("cboStyle")->ListIndex(), -1);
    click("cmdOK");
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("必须选择用户类型。")});
    QCOMPARE(stored(QStringLiteral("mid")), (QVariantList{"mid", kOldDigest, 3}));
    QVERIFY(control<QGroupBox>("freItem")->isVisible());

    env_->messages.clear();
    control<FCombo>("cboStyle")->setListIndex(1);
    click("cmdOK");
    QVERIFY(env_->messages.requests.isEmpty());
    // No password was typed, so the digest stays old while the type becomes 2.
    QCOMPARE(stored(QStringLiteral("mid")), (QVariantList{"mid", kOldDigest, 2}));
}

void UsersTest::deleteAsksAndCancelKeepsRow()
{
    addUser(1, QStringLiteral("zhang"), 1);
    addUser(2, QStringLiteral("O'Neil"), 2);
    addUser(3, QStringLiteral("li"), 1);
    open();
    auto* list = control<QTreeWidget>("List1");

    // Without a selected row the Delete key does nothing.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(env_->messages.requests.isEmpty());

    select(QStringLiteral("O'Neil"));
    env_->messages.answer(MsgResult::Cancel);
    click("cmdDel");
    // The question names the type in brackets before the user name, and it is asked with OK and
    // Cancel buttons.
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("确定删除这个用户吗： [初级管理员] O'Neil")});
    QCOMPARE(env_->messages.requests.first().icon, MsgIcon::Information);
    QCOMPARE(env_->messages.requests.first().buttons, MsgButtons::OkCancel);
    QCOMPARE(userCount(), 3);
    QCOMPARE(column(1), (QStringList{"li", "O'Neil", "zhang"}));

    env_->messages.clear();
    env_->messages.answer(MsgResult::Ok);
    // The Delete key on a selected row behaves like cmdDel: one question, and Ok removes the row
    // from both the table and the list.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(userCount(), 2);
    QVERIFY(stored(QStringLiteral("O'Neil")).isEmpty());
    QCOMPARE(column(1), (QStringList{"li", "zhang"}));
    QCOMPARE(status(), QStringLiteral("删除用户 O'Neil 成功."));
}

// Rows removed by someone else meanwhile: nothing is reported as stored or deleted.
void UsersTest::vanishedUserIsReported()
{
    addUser(1, QStringLiteral("zhang"), 1);
    addUser(2, QStringLiteral("li"), 1);
    open();
    select(QStringLiteral("zhang"));
    click("cmdEdit");
    // The row disappears behind the form's back, so the change finds nothing to update and no
    // "wang" row appears.
    KOPR_EXEC(*env_, QStringLiteral(R"(DELETE FROM "User" WHERE "UserName" = 'zhang')"));
    type("txtUser", QStringLiteral("wang"));
    click("cmdOK");
    QCOMPARE(env_->messages.texts(), QStringList{kFailed});
    QVERIFY(stored(QStringLiteral("wang")).isEmpty());
    click("cmdExit");

    env_->messages.clear();
    KOPR_EXEC(*env_, QStringLiteral(R"(DELETE FROM "User" WHERE "UserName" = 'li')"));
    select(QStringLiteral("li"));
    click("cmdDel");
    // Two requests result, the last one critical, and the status never claims a deletion.
    QCOMPARE(env_->messages.requests.size(), 2);
    QCOMPARE(env_->messages.requests.last().icon, MsgIcon::Critical);
    QVERIFY(!status().startsWith(QStringLiteral("删除用户")));
}

void UsersTest::headerSortsByText()
{
    addUser(2, QStringLiteral("b"), 1);
    addUser(9, QStringLiteral("C"), 1);
    addUser(10, QStringLiteral("a"), 1);
    open();
    QHeaderView* header = control<QTreeWidget>("List1")->header();
    // Ids sort as text: descending gives 9, 2, 10 and ascending gives 10, 2, 9.
    QCOMPARE(column(0), (QStringList{"10", "9", "2"}));
    // The first column is the sort column from the start, so a first click on it reverses.
    header->sectionClicked(0);
    QCOMPARE(column(0), (QStringList{"9", "2", "10"}));
    header->sectionClicked(1);
    // A new column starts ascending. Names compare without regard to case, since by code value "C"
    // would come first.
    QCOMPARE(column(1), (QStringList{"a", "b", "C"}));
    header->sectionClicked(1);
    QCOMPARE(column(1), (QStringList{"C", "b", "a"}));
    header->sectionClicked(0);
    QCOMPARE(column(0), (QStringList{"10", "2", "9"}));
    header->sectionClicked(0);
    QCOMPARE(column(0), (QStringList{"9", "2", "10"}));
}

// A user's name with a direction control, a line separator or an invisible character shows as it
// is in the list, the status label and the question before a deletion; it is stored, changed and
// deleted as typed.
void UsersTest::nameWithControlsShowsAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // The status label would read 添加用户 发票.功成 exe.jpg if the override were kept.
    QTest::newRow("right-to-left override") << QStringLiteral("发票\u202Egpj.exe") << QStringLiteral("发票\\u202egpj.exe");
    QTest::newRow("line separator") << QStringLiteral("张\u2028三") << QStringLiteral("张\\u2028三");
    QTest::newRow("zero-width space") << QStringLiteral("张三\u200B") << QStringLiteral("张三\\u200b");
}

void UsersTest::nameWithControlsShowsAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    addUser(1, QStringLiteral("zhang"), 1);
    open();
    click("cmdAdd");
    type("txtUser", name);
    type("txtPW", QStringLiteral("abc"));
    type("txtPW2", QStringLiteral("abc"));
    click("cmdOK");
    QVERIFY(env_->messages.requests.isEmpty());
    QCOMPARE(stored(name), (QVariantList{name, kAbcDigest, 1}));
    QCOMPARE(column(1), (QStringList{shown, QStringLiteral("zhang")}));
    QCOMPARE(status(), QStringLiteral("添加用户 ") + shown + QStringLiteral(" 成功."));

    // Changed: the box holds the name as stored.
    select(shown);
    click("cmdEdit");
    QCOMPARE(control<FTextBox>("txtUser")->text(), name);
    control<FCombo>("cboStyle")->setListIndex(1);
    click("cmdOK");
    QVERIFY(env_->messages.requests.isEmpty());
    QCOMPARE(stored(name), (QVariantList{name, kAbcDigest, 2}));
    QCOMPARE(column(1), (QStringList{shown, QStringLiteral("zhang")}));
    QCOMPARE(status(), QStringLiteral("修改用户 ") + shown + QStringLiteral(" 成功."));

    select(shown);
    env_->messages.answer(MsgResult::Ok);
    click("cmdDel");
    // The delete question uses the escaped form too.
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("确定删除这个用户吗： [初级管理员] ") + shown});
    QVERIFY(stored(name).isEmpty());
    QCOMPARE(column(1), QStringList{QStringLiteral("zhang")});
    QCOMPARE(status(), QStringLiteral("删除用户 ") + shown + QStringLiteral(" 成功."));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(UsersTest)
#include "test_users.moc"
