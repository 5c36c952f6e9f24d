/*
 * Tests the login window and the password-change form. Each case builds a TestEnvironment and adds
 * operators to 系统用户表 with addOperator. It then drives the login with tryLogin or with real key and
 * mouse events, and checks the recorded messages in env.messages, the globals UserLevel and
 * CurrentUserName, and which singleton windows exist. cleanup removes all three windows after each
 * case, so Instance always starts from a new one. The cases cover password matching, rights
 * levels, escaped names, a missing file, a file locked by another program, the fade-in and the
 * masked boxes.
 */
#include "AppTestHelpers.h"
#include "LockedFile.h"
#include "modMain.h"
#include "Globals.h"
#include "frmMMXG.h"
#include "frmMain.h"

#include <QLabel>
#include <QPointer>

using namespace kopr;
using namespace kopr::test;

namespace {
// Removes the login, main and password windows. The password form is deleted only when one exists.
void closeAll()
{
    frmLogin::Unload();
    frmMain::Unload();
    if (frmMMXG* f = frmMMXG::Existing())
        delete f;
}
}  // namespace

// The cases of the login window and the password form.
class LoginTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each case and each data row.
    void cleanup() { closeAll(); }
    void passwordCases_data();
    void passwordCases();
    void levelComesFromRights_data();
    void levelComesFromRights();
    void loginFromTheWindowsOwnControls_data();
    void loginFromTheWindowsOwnControls();
    void noNameChosen();
    void nameWithQuoteAndVanishedName();
    void nameWithADirectionControl();
    void missingDatabaseIsReported();
    void operatorsFillOnceAnotherProgramsLockEnds_data();
    void operatorsFillOnceAnotherProgramsLockEnds();
    void fadesInFromInvisible();
    void passwordChange();
    void passwordBoxesShowStars();
};

// The stored column is a QVariant, so a null value and an empty string are separate rows. Blanks
// around the stored hash are accepted, while letter case and blanks in the typed text are not. A
// stored value in readable form never matches.
void LoginTest::passwordCases_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("success");
    const QString hash = HashPassword(QStringLiteral("Secret7"));
    QTest::newRow("right password") << QVariant(hash) << "Secret7" << true;
    QTest::newRow("letter case counts") << QVariant(hash) << "secret7" << false;
    QTest::newRow("typed blanks count") << QVariant(hash) << " Secret7" << false;
    QTest::newRow("blanks around stored value") << QVariant(QStringLiteral("  ") + hash + QStringLiteral(" ")) << "Secret7" << true;
    QTest::newRow("no stored value, empty typed") << QVariant() << "" << true;
    QTest::newRow("no stored value, typed text") << QVariant() << "x" << false;
    QTest::newRow("empty stored value, empty typed") << QVariant(QString()) << "" << true;
    // A value left in a readable form never matches what it spells.
    QTest::newRow("readable value refused") << QVariant(QStringLiteral("Secret7")) << "Secret7" << false;
}

// On success there is no message, the login window is gone, and the visible main window shows the
// operator's name in Text3.
void LoginTest::passwordCases()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, success);
    TestEnvironment env;
    addOperator(env, QStringLiteral("张三"), stored);
    tryLogin(QStringLiteral("张三"), typed);
    if (success) {
        QVERIFY(env.messages.requests.isEmpty());
        QVERIFY(!frmLogin::Existing());
        QVERIFY(frmMain::Existing());
        QVERIFY(frmMain::Existing()->isVisible());
        QCOMPARE(frmMain::Existing()->TextValue(3), QStringLiteral("张三"));
        QCOMPARE(CurrentUserName, QStringLiteral("张三"));
    } else {
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("密码错误！")});
        QCOMPARE(env.messages.requests.last().title, QStringLiteral("错误提示"));
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::Warning);
        QVERIFY(frmLogin::Existing());
        QVERIFY(!frmMain::Existing());
        // The typed password stays for another try.
        QCOMPARE(child<QLineEdit>(frmLogin::Existing(), "txtPass")->text(), typed);
    }
}

// " 4 " gives level 4 despite its blanks. A value that is not a number, or no value at all, gives
// -1.
void LoginTest::levelComesFromRights_data()
{
    QTest::addColumn<QVariant>("czyqx");
    QTest::addColumn<int>("level");
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << 0;
    QTest::newRow("4 with blanks") << QVariant(QStringLiteral(" 4 ")) << 4;
    QTest::newRow("not a number") << QVariant(QStringLiteral("管理员")) << -1;
    QTest::newRow("no value") << QVariant() << -1;
}

// UserLevel starts at 99, so a level left over from before cannot pass for the expected one. The
// operator has no stored password, so an empty password logs in.
void LoginTest::levelComesFromRights()
{
    QFETCH(QVariant, czyqx);
    QFETCH(int, level);
    TestEnvironment env;
    UserLevel = 99;
    addOperator(env, QStringLiteral("op"), QVariant(), czyqx);
    tryLogin(QStringLiteral("op"), QString());
    QCOMPARE(UserLevel, level);
    // Only a level above 2 enables the hidden user-manager item.
    QCOMPARE(frmMain::Existing()->cmdLeft(6)->isEnabled(), level > 2);
}

// The login is sent once as a real mouse click and once as the Enter key.
void LoginTest::loginFromTheWindowsOwnControls_data()
{
    QTest::addColumn<bool>("enterKey");
    QTest::newRow("mouse click on 登陆(&O)") << false;
    QTest::newRow("Enter in the password box") << true;
}

// The window is shown and gets real input events through QTest, rather than calls to click().
// Index 0 picks the only listed operator.
void LoginTest::loginFromTheWindowsOwnControls()
{
    QFETCH(bool, enterKey);
    TestEnvironment env;
    addOperator(env, QStringLiteral("op"), HashPassword(QStringLiteral("pw")));
    QPointer<frmLogin> login = frmLogin::Instance();
    login->show();
    child<QComboBox>(login, "Combo1")->setCurrentIndex(0);
    auto* pass = child<QLineEdit>(login, "txtPass");
    pass->setText(QStringLiteral("pw"));
    if (enterKey)
        QTest::keyClick(pass, Qt::Key_Return);
    else
        QTest::mouseClick(child<QWidget>(login, "XPButton1"), Qt::LeftButton);
    QVERIFY(env.messages.requests.isEmpty());
    QVERIFY(frmMain::Existing());
    QCOMPARE(frmMain::Existing()->TextValue(3), QStringLiteral("op"));
    QVERIFY(!frmLogin::Existing());
    // The control that delivered the event must outlive its own handler; the window goes after.
    QVERIFY(login);
    QVERIFY(!login->isVisible());
    // Only after the deferred deletions are delivered does the QPointer turn null. This proves the
    // window was left to the event loop rather than deleted inside its handler.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(login.isNull());
}

// The name list starts with no choice, and an empty name keeps it at -1. The login then asks for a
// name and makes no main window.
void LoginTest::noNameChosen()
{
    TestEnvironment env;
    addOperator(env, QStringLiteral("op"), QVariant());
    auto* combo = child<QComboBox>(frmLogin::Instance(), "Combo1");
    QCOMPARE(combo->currentIndex(), -1);  // no name is chosen at load
    tryLogin(QString(), QString());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("请选择登陆用户！")});
    QCOMPARE(env.messages.requests.last().title, QStringLiteral("错误提示"));
    QVERIFY(!frmMain::Existing());
}

// The deleted name gives one message. The quoted name then logs in and adds no second message.
void LoginTest::nameWithQuoteAndVanishedName()
{
    TestEnvironment env;
    addOperator(env, QStringLiteral("O'Neil"), HashPassword(QStringLiteral("pw")));
    addOperator(env, QStringLiteral("gone"), QVariant());
    frmLogin::Instance();
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"系统用户表\" WHERE \"Czy\" = ?"), QStringLiteral("gone"));
    tryLogin(QStringLiteral("gone"), QString());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("操作员 [gone] 没有找到！")});
    QVERIFY(!frmMain::Existing());

    tryLogin(QStringLiteral("O'Neil"), QStringLiteral("pw"));
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(frmMain::Existing()->TextValue(3), QStringLiteral("O'Neil"));
}

// An operator's name with a direction control is listed, and named in a box, as it is; the
// login takes it as stored.
void LoginTest::nameWithADirectionControl()
{
    TestEnvironment env;
    const QString name = QStringLiteral("发票\u202Egpj.exe");
    const QString shown = QStringLiteral("发票\\u202egpj.exe");
    addOperator(env, name, HashPassword(QStringLiteral("pw")));
    addOperator(env, QStringLiteral("gone\u2028op"), QVariant());
    frmLogin* login = frmLogin::Instance();
    auto* combo = child<QComboBox>(login, "Combo1");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), shown);
    QCOMPARE(combo->itemText(1), QStringLiteral("gone\\u2028op"));
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"系统用户表\" WHERE \"Czy\" = ?"), QStringLiteral("gone\u2028op"));
    // Both logins choose by the shown, escaped text. CurrentUserName still ends as the stored raw
    // name.
    tryLogin(QStringLiteral("gone\\u2028op"), QString());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("操作员 [gone\\u2028op] 没有找到！")});

    tryLogin(shown, QStringLiteral("pw"));
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY(frmMain::Existing());
    QCOMPARE(CurrentUserName, name);
}

void LoginTest::missingDatabaseIsReported()
{
    // An environment made with false makes the login tell one message that names KOPR.mdb and list
    // no operators.
    TestEnvironment env(false);
    frmLogin* login = frmLogin::Instance();
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("KOPR.mdb")));
    QCOMPARE(child<QComboBox>(login, "Combo1")->count(), 0);
}

void LoginTest::operatorsFillOnceAnotherProgramsLockEnds_data()
{
    // When the box is left open, the lock ends while the message box stands.
    QTest::addColumn<bool>("boxLeftOpen");  // the lock ends while the box that tells it stands
    QTest::newRow("its box closed") << false;
    QTest::newRow("its box left open") << true;
}

// Started while another program holds KOPR.mdb past the busy time: the window comes up at once,
// says in its bottom line that it waits, tells once, as a read, that the operators cannot be
// read, and lists them by itself as soon as the lock has ended, also while that box stands.
void LoginTest::operatorsFillOnceAnotherProgramsLockEnds()
{
    // Timing example: the busy budget is kBusyTimeoutMs, 5000 ms. At 3000 ms no message has come
    // yet, and the check that follows polls up to 4000 ms more, 7000 ms in all, so the timed-out
    // read's message arrives in that window.
    QFETCH(bool, boxLeftOpen);
    TestEnvironment env;
    env.allowFileHeldAtBoxes();  // the other program holds it
    addOperator(env, QStringLiteral("张三"), HashPassword(QStringLiteral("Secret7")));
    // The test's own connection is closed before LockHolder takes the exclusive lock, so the only
    // lock is the other program's.
    env.db().close();
    LockHolder holder;
    QVERIFY(holder.start(LockHolder::Lock::Exclusive));
    StallWatch stall;
    stall.start();
    frmLogin* login = frmLogin::Instance();
    login->show();
    PaintedTexts painted(login->StatusLine());
    auto* combo = child<QComboBox>(login, "Combo1");
    QCOMPARE(combo->count(), 0);
    int listedUnderTheBox = -1;
    if (boxLeftOpen) {
        // This hook runs while the message box is shown. 0 marks that it ran. It then ends the
        // lock and waits up to 3 s for the list to fill, and stores the count it reaches. -1 means
        // the hook never ran.
        env.messages.shown = [&](const MessageRequest&) {
            listedUnderTheBox = 0;
            holder.release();
            if (holder.waitUntilDone(10000) && QTest::qWaitFor([&] { return combo->count() > 0; }, 3000))
                listedUnderTheBox = combo->count();
        };
    }
    QTest::qWait(3000);
    QVERIFY(env.messages.requests.isEmpty());
    QVERIFY2(painted.texts.contains(WaitingStatusText()), qPrintable(painted.texts.join(QLatin1Char('|'))));
    QLabel* line = login->StatusLine();
    // The waiting text must fit within the status line's width.
    QVERIFY(line->fontMetrics().horizontalAdvance(WaitingStatusText()) <= line->width());
    QTRY_COMPARE_WITH_TIMEOUT(env.messages.requests.size(), 1, 4000);
    const QString told = env.messages.lastText();
    QVERIFY2(told.startsWith(QStringLiteral("KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。")),
             qPrintable(told));
    if (boxLeftOpen) {
        env.messages.shown = {};
        QCOMPARE(listedUnderTheBox, 1);
    } else {
        // With the box closed, the list stays empty until the lock is released.
        QCOMPARE(combo->count(), 0);
        holder.release();
        QVERIFY(holder.waitUntilDone(10000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(combo->count(), 1, 3000);
    QCOMPARE(combo->itemText(0), QStringLiteral("张三"));
    // After the list fills, the status line shows its usual text again, and the one message told
    // is the only one.
    QCOMPARE(login->StatusLine()->text(), QStringLiteral("技术支持：信息中心"));
    QCOMPARE(env.messages.requests.size(), 1);
    // The window never stalled on the lock.
    QVERIFY2(stall.longest() < 2000, qPrintable(QString::number(stall.longest())));
    tryLogin(QStringLiteral("张三"), QStringLiteral("Secret7"));
    QVERIFY(frmMain::Existing() && frmMain::Existing()->isVisible());
}

void LoginTest::fadesInFromInvisible()
{
    TestEnvironment env;
    frmLogin* login = frmLogin::Instance();
    QCOMPARE(login->Opacity(), 0);
    QCOMPARE(login->windowOpacity(), 0.0);
    // The counter is polled for up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(login->Opacity(), 260, 5000);  // 52 ticks of 5: the timer stops
    // At 260 the window is almost fully opaque.
    QVERIFY(login->windowOpacity() > 0.99);
}

// The form is given its operator by SetOperator rather than through a login. It then runs through
// a wrong old password, a mismatch and a success.
void LoginTest::passwordChange()
{
    TestEnvironment env;
    addOperator(env, QStringLiteral("op"), HashPassword(QStringLiteral("old")));
    frmMMXG* form = frmMMXG::Instance();
    form->SetOperator(QStringLiteral("op"));
    auto set = [form](const char* name, const QString& text) { child<QLineEdit>(form, name)->setText(text); };
    auto confirm = [form] { child<QAbstractButton>(form, "cmdQDXG")->click(); };

    set("txtJMM", QStringLiteral("wrong"));
    set("txtXMM", QStringLiteral("new1"));
    set("txtQDMM", QStringLiteral("new1"));
    confirm();
    QCOMPARE(env.messages.lastText(), QStringLiteral("您输入的旧密码不对！"));
    QCOMPARE(env.messages.requests.last().title, QStringLiteral("提示"));
    QCOMPARE(child<QLineEdit>(form, "txtJMM")->text(), QString());

    set("txtJMM", QStringLiteral("old"));
    set("txtQDMM", QStringLiteral("new2"));
    confirm();
    QCOMPARE(env.messages.lastText(), QStringLiteral("两次输入的密码不一致！"));
    QCOMPARE(child<QLineEdit>(form, "txtXMM")->text(), QString());
    QCOMPARE(child<QLineEdit>(form, "txtQDMM")->text(), QString());

    set("txtJMM", QStringLiteral("old"));
    set("txtXMM", QStringLiteral("new1"));
    set("txtQDMM", QStringLiteral("new1"));
    confirm();
    QCOMPARE(env.messages.lastText(), QStringLiteral("密码修改成功！"));
    QCOMPARE(env.messages.requests.last().icon, MsgIcon::Information);
    // The query has no WHERE clause because the table holds only one operator.
    const QString stored = env.db().scalar(QStringLiteral("SELECT \"pass\" FROM \"系统用户表\"")).toString();
    QVERIFY2(stored.startsWith(QStringLiteral("$argon2id$")), qPrintable(stored));

    env.messages.clear();
    // After the change, the old password is refused and the new one logs in.
    tryLogin(QStringLiteral("op"), QStringLiteral("old"));
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("密码错误！")});
    tryLogin(QStringLiteral("op"), QStringLiteral("new1"));
    QVERIFY(frmMain::Existing());
}

// Each password box masks "ab 1" as four stars, the blank among them, while text() keeps the typed
// value.
void LoginTest::passwordBoxesShowStars()
{
    TestEnvironment env;
    QList<QLineEdit*> boxes{child<QLineEdit>(frmLogin::Instance(), "txtPass")};
    for (const char* name : {"txtJMM", "txtXMM", "txtQDMM"})
        boxes << child<QLineEdit>(frmMMXG::Instance(), name);
    for (QLineEdit* box : boxes) {
        box->setText(QStringLiteral("ab 1"));
        QCOMPARE(box->displayText(), QStringLiteral("****"));
        QCOMPARE(box->text(), QStringLiteral("ab 1"));
    }
    // The operator box shows the name as it is, a direction control in it escaped.
    frmMMXG::Instance()->SetOperator(QStringLiteral("op"));
    QCOMPARE(frmMMXG::Instance()->txtCZY()->displayText(), QStringLiteral("op"));
    frmMMXG::Instance()->SetOperator(QStringLiteral("发票\u202Egpj.exe"));
    QCOMPARE(frmMMXG::Instance()->txtCZY()->displayText(), QStringLiteral("发票\\u202egpj.exe"));
}

// QTEST_MAIN supplies main() and runs every private slot of LoginTest.
QTEST_MAIN(LoginTest)
#include "test_login.moc"
