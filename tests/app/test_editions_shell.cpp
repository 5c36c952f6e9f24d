// The shell of both editions: the main window's design, the login, user management and the
// password change. Each case names the edition it runs in; the edition is switched in-process
// and set back to Brevik after every case.
#include "AppTestHelpers.h"
#include "Edition.h"
#include "Globals.h"
#include "Settings.h"
#include "frmMMXG.h"
#include "frmMain.h"

#include <QAction>
#include <QMenuBar>

using namespace kopr;
using namespace kopr::test;

// Registers Edition with Qt's metatype system, so it can serve as a column type in
// QTest::addColumn and be read back with QFETCH in the data-driven cases below.
Q_DECLARE_METATYPE(kopr::Edition)

namespace {
// The settings section that guideSavedByOneEditionHoldsInTheOther reads through GetAppSetting; its
// "Guide" key holds "n" once the guide panel has been closed.
const QString kMain = QStringLiteral("Main");

// Removes the login window, the main window and the password form, so that the next case gets new
// ones from Instance. The password form is deleted directly, and only when one exists.
void closeAll()
{
    frmLogin::Unload();
    frmMain::Unload();
    if (frmMMXG* f = frmMMXG::Existing())
        delete f;
}

// Gives the edition's name for a failure message. Any value other than Tessane reads as Brevik.
QString editionName(Edition edition)
{
    return edition == Edition::Tessane ? QStringLiteral("Tessane") : QStringLiteral("Brevik");
}

// Collects the texts of the menu bar's top-level actions in their order. Comparing the result with
// a list therefore checks both which menus exist and the order they come in.
QStringList topMenuTexts(frmMain* main)
{
    QStringList texts;
    for (QAction* a : main->menuBar()->actions())
        texts << a->text();
    return texts;
}

// Types text into a form's line edit found by its object name. The box must exist under that name.
void setBox(QWidget* form, const char* name, const QString& text)
{
    child<QLineEdit>(form, name)->setText(text);
}
}  // namespace

// Checks the main window, the login and the password form in both editions. Every case sets its
// edition itself, and cleanup resets it.
class EditionShellTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each case and each data row. It closes every window and returns to
    // Brevik, so a Tessane window or setting cannot carry into the next case.
    void cleanup()
    {
        closeAll();
        SetEdition(Edition::Brevik);
    }
    void mainWindowDesign_data();
    void mainWindowDesign();
    void guideSavedByOneEditionHoldsInTheOther_data();
    void guideSavedByOneEditionHoldsInTheOther();
    void tessaneLogin_data();
    void tessaneLogin();
    void tessaneLoginWithVanishedRow();
    void tessaneUserManagerGate_data();
    void tessaneUserManagerGate();
    void tessanePasswordChange();
    void tessanePasswordChangeForVanishedOperator();
};

// One row for each edition, so the same design checks run once in Brevik and once in Tessane.
void EditionShellTest::mainWindowDesign_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::newRow("Brevik") << Edition::Brevik;
    QTest::newRow("Tessane") << Edition::Tessane;
}

// The edition is set before the environment and the window are made, so frmMain::Instance builds
// the window for that edition.
void EditionShellTest::mainWindowDesign()
{
    QFETCH(Edition, edition);
    SetEdition(edition);
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    const bool brevik = edition == Edition::Brevik;

    // The three menus that both editions share. Brevik alone adds 帮  助, as the fourth and last
    // menu.
    QStringList menus{QStringLiteral("文件(&F)"), QStringLiteral("核对打印一致性证书"),
                      QStringLiteral("应用工具")};
    if (brevik)
        menus << QStringLiteral("帮  助");
    QCOMPARE(topMenuTexts(main), menus);
    // The process test leaves through 文件(&F)/退出 in both programs.
    QVERIFY(main->findChild<QAction*>(QStringLiteral("M退出")));
    QVERIFY(main->findChild<QAction*>(QStringLiteral("mnuLogin")));

    QVERIFY(child<QLineEdit>(main, "Text1"));
    // Both editions start the Text2 field with this where clause.
    QCOMPARE(main->TextValue(2), QStringLiteral("where H_CL.ID = H_CL.ID"));
    // Example with n = 4: the name is "Text4". In Brevik the box exists, Text(4) is non-null and
    // "where x" reads back. In Tessane the box is absent, Text(4) is null and the read gives an
    // empty string.
    for (int n = 3; n <= 6; ++n) {
        const QByteArray name = QByteArray("Text") + QByteArray::number(n);
        QCOMPARE(child<QLineEdit>(main, name.constData()) != nullptr, brevik);
        QCOMPARE(main->Text(n) != nullptr, brevik);
        // Writing and reading a field the edition lacks does nothing and gives the empty text.
        main->SetTextValue(n, QStringLiteral("where x"));
        QCOMPARE(main->TextValue(n), brevik ? QStringLiteral("where x") : QString());
    }
    // The hidden navigation items are the same in both.
    for (int index : {1, 2, 6}) {
        QVERIFY(main->cmdLeft(index));
        QVERIFY(!main->cmdLeft(index)->isVisibleTo(main));
    }
}

// Each row saves the setting in one edition and reads it in the other, so both directions are
// covered.
void EditionShellTest::guideSavedByOneEditionHoldsInTheOther_data()
{
    QTest::addColumn<Edition>("saver");
    QTest::addColumn<Edition>("reader");
    QTest::newRow("Brevik saves, Tessane starts") << Edition::Brevik << Edition::Tessane;
    QTest::newRow("Tessane saves, Brevik starts") << Edition::Tessane << Edition::Brevik;
}

// Closing the guide in the saver's window must store Guide = "n" under Main. A window made
// afterwards in the reader's edition must then start with the guide hidden.
void EditionShellTest::guideSavedByOneEditionHoldsInTheOther()
{
    QFETCH(Edition, saver);
    QFETCH(Edition, reader);
    TestEnvironment env;
    SetEdition(saver);
    frmMain* main = frmMain::Instance();
    QVERIFY(child<QWidget>(main, "picLeft")->isVisibleTo(main));
    // Clicking cmdClose both hides picLeft and writes the setting, which the two checks after it
    // confirm.
    child<QAbstractButton>(main, "cmdClose")->click();
    QVERIFY(!child<QWidget>(main, "picLeft")->isVisibleTo(main));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Guide")), QStringLiteral("n"));
    // Unloading is needed here; without it, Instance below would hand back the saver's window
    // instead of building one for the reader's edition.
    frmMain::Unload();

    SetEdition(reader);
    main = frmMain::Instance();
    // The failure message names the reader edition, so it is clear which direction failed.
    QVERIFY2(!child<QWidget>(main, "picLeft")->isVisibleTo(main), qPrintable(editionName(reader)));
    // The window loads completely: the top strip and the status bar stay.
    QVERIFY(child<QWidget>(main, "picTB")->isVisibleTo(main));
    QVERIFY(child<QWidget>(main, "picSB")->isVisibleTo(main));
}

// An empty message column means the login succeeds. The failing rows cover: no operator chosen,
// wrong letter case, and an empty password typed against a stored hash.
void EditionShellTest::tessaneLogin_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: logged in
    QTest::newRow("Tessane: no operator chosen") << "" << "Secret7" << "请选择登陆用户！";
    QTest::newRow("Tessane: wrong password") << "张三" << "secret7" << "密码错误！";
    QTest::newRow("Tessane: empty password against a set one") << "张三" << "" << "密码错误！";
    QTest::newRow("Tessane: right password") << "张三" << "Secret7" << "";
}

// The rights value " 4 " has blanks around it, yet a successful login gives UserLevel 4.
void EditionShellTest::tessaneLogin()
{
    QFETCH(QString, chosen);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    SetEdition(Edition::Tessane);
    TestEnvironment env;
    addOperator(env, QStringLiteral("张三"), HashPassword(QStringLiteral("Secret7")),
                QStringLiteral(" 4 "));
    // The globals are reset first, so a failed login can be proven to leave them unchanged at -1
    // and empty.
    UserLevel = -1;
    CurrentUserName.clear();
    tryLogin(chosen, typed);
    if (message.isEmpty()) {
        QVERIFY(env.messages.requests.isEmpty());
        QVERIFY(!frmLogin::Existing());
        QVERIFY(frmMain::Existing() && frmMain::Existing()->isVisible());
        QCOMPARE(UserLevel, 4);
        QCOMPARE(CurrentUserName, QStringLiteral("张三"));
        // Tessane has no Text3, so the logged-in name is not shown there and TextValue(3) stays
        // empty.
        QVERIFY(!child<QLineEdit>(frmMain::Existing(), "Text3"));
        QCOMPARE(frmMain::Existing()->TextValue(3), QString());
    } else {
        // A failure records exactly one message, titled 错误提示 with a warning icon. The login window
        // stays open and no main window is made.
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(env.messages.requests.last().title, QStringLiteral("错误提示"));
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::Warning);
        QVERIFY(frmLogin::Existing());
        QVERIFY(!frmMain::Existing());
        QCOMPARE(UserLevel, -1);
        QCOMPARE(CurrentUserName, QString());
    }
}

// The operator is listed while its row still exists, then the row is deleted. The login must
// report the name as not found and stay on the login window.
void EditionShellTest::tessaneLoginWithVanishedRow()
{
    SetEdition(Edition::Tessane);
    TestEnvironment env;
    addOperator(env, QStringLiteral("张三"), QVariant());
    // Making the login window here fills the name list before the delete. Otherwise tryLogin's
    // findText would not find 张三 in the list.
    frmLogin::Instance();  // lists the operator
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"系统用户表\""));
    tryLogin(QStringLiteral("张三"), QString());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("操作员 [张三] 没有找到！")});
    QVERIFY(frmLogin::Existing());
    QVERIFY(!frmMain::Existing());
}

// The rows show that levels 0 and 4 open the user manager, while 5 and -1 are refused.
void EditionShellTest::tessaneUserManagerGate_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Tessane: 0") << 0 << true;
    QTest::newRow("Tessane: 4") << 4 << true;
    QTest::newRow("Tessane: 5") << 5 << false;
    QTest::newRow("Tessane: -1") << -1 << false;
}

// The level and name are set directly rather than through a login. XPButton11 is then clicked on
// the main window.
void EditionShellTest::tessaneUserManagerGate()
{
    QFETCH(int, level);
    QFETCH(bool, opens);
    SetEdition(Edition::Tessane);
    TestEnvironment env;
    UserLevel = level;
    CurrentUserName = QStringLiteral("张三");
    frmMain* main = frmMain::Instance();
    child<QAbstractButton>(main, "XPButton11")->click();
    if (opens) {
        QVERIFY(env.messages.requests.isEmpty());
        QVERIFY(frmMMXG::Existing());
        // When the form opens from XPButton11, its operator box is empty.
        QCOMPARE(frmMMXG::Existing()->txtCZY()->text(), QString());
    } else {
        QVERIFY(!frmMMXG::Existing());
        QCOMPARE(env.messages.texts(),
                 QStringList{QStringLiteral("你不是系统管理员，无法对数据进行操作！        ")});
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::Critical);
    }
}

// Two operators are stored, so the check at the second attempt proves that the old password is
// tested only against the logged-in operator's own row.
void EditionShellTest::tessanePasswordChange()
{
    SetEdition(Edition::Tessane);
    TestEnvironment env;
    addOperator(env, QStringLiteral("甲"), HashPassword(QStringLiteral("other")));
    addOperator(env, QStringLiteral("张三"), HashPassword(QStringLiteral("old")));
    tryLogin(QStringLiteral("张三"), QStringLiteral("old"));
    QVERIFY(frmMain::Existing());
    child<QAbstractButton>(frmMain::Existing(), "XPButton11")->click();
    frmMMXG* form = frmMMXG::Existing();
    QVERIFY(form);
    QCOMPARE(form->txtCZY()->text(), QString());
    auto confirm = [form] { child<QAbstractButton>(form, "cmdQDXG")->click(); };

    // A wrong old password gives a warning titled 提示. It empties only the old-password box and
    // keeps the new one.
    setBox(form, "txtJMM", QStringLiteral("wrong"));
    setBox(form, "txtXMM", QStringLiteral("new1"));
    setBox(form, "txtQDMM", QStringLiteral("new1"));
    confirm();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("您输入的旧密码不对！")});
    QCOMPARE(env.messages.requests.last().title, QStringLiteral("提示"));
    QCOMPARE(env.messages.requests.last().icon, MsgIcon::Warning);
    QCOMPARE(child<QLineEdit>(form, "txtJMM")->text(), QString());
    QCOMPARE(child<QLineEdit>(form, "txtXMM")->text(), QStringLiteral("new1"));

    // The other operator's password is not the logged-in operator's old one.
    setBox(form, "txtJMM", QStringLiteral("other"));
    confirm();
    QCOMPARE(env.messages.lastText(), QStringLiteral("您输入的旧密码不对！"));

    // When the new password and its confirmation differ, both of those boxes are emptied and the
    // old password is kept.
    setBox(form, "txtJMM", QStringLiteral("old"));
    setBox(form, "txtQDMM", QStringLiteral("new2"));
    confirm();
    QCOMPARE(env.messages.lastText(), QStringLiteral("两次输入的密码不一致！"));
    QCOMPARE(child<QLineEdit>(form, "txtXMM")->text(), QString());
    QCOMPARE(child<QLineEdit>(form, "txtQDMM")->text(), QString());
    QCOMPARE(child<QLineEdit>(form, "txtJMM")->text(), QStringLiteral("old"));

    setBox(form, "txtXMM", QStringLiteral("new1"));
    setBox(form, "txtQDMM", QStringLiteral("new1"));
    confirm();
    QCOMPARE(env.messages.lastText(), QStringLiteral("密码修改成功！"));
    QCOMPARE(env.messages.requests.last().icon, MsgIcon::Information);
    // The form's removal is polled, so a form removed later from the event loop still passes.
    QTRY_VERIFY(!frmMMXG::Existing());
    const QString stored = env.db()
                               .scalar(QStringLiteral("SELECT \"pass\" FROM \"系统用户表\" WHERE \"Czy\" = ?"),
                                       {QStringLiteral("张三")})
                               .toString();
    // The stored value must be an argon2id hash that PasswordMatches accepts for the new password.
    QVERIFY2(stored.startsWith(QStringLiteral("$argon2id$")), qPrintable(stored));
    QVERIFY(PasswordMatches(stored, QStringLiteral("new1")));
    // The other operator keeps the password.
    const QString other = env.db()
                              .scalar(QStringLiteral("SELECT \"pass\" FROM \"系统用户表\" WHERE \"Czy\" = ?"),
                                      {QStringLiteral("甲")})
                              .toString();
    QVERIFY(PasswordMatches(other, QStringLiteral("other")));

    // Only the new password logs in.
    frmMain::Unload();
    // Messages are cleared after unloading the main window, so only the two logins below are
    // counted: the old password now fails and the new one succeeds.
    env.messages.clear();
    tryLogin(QStringLiteral("张三"), QStringLiteral("old"));
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("密码错误！")});
    QVERIFY(!frmMain::Existing());
    tryLogin(QStringLiteral("张三"), QStringLiteral("new1"));
    QVERIFY(frmMain::Existing());
}

// The operator's row is deleted after login, while the form is open. Confirming with matching new
// passwords must then say the operator is not found and keep the form open.
void EditionShellTest::tessanePasswordChangeForVanishedOperator()
{
    SetEdition(Edition::Tessane);
    TestEnvironment env;
    addOperator(env, QStringLiteral("张三"), QVariant());
    tryLogin(QStringLiteral("张三"), QString());
    QVERIFY(frmMain::Existing());
    // The form is opened through Instance directly, not through XPButton11.
    frmMMXG* form = frmMMXG::Instance();
    KOPR_EXEC(env, QStringLiteral("DELETE FROM \"系统用户表\""));
    setBox(form, "txtXMM", QStringLiteral("n"));
    setBox(form, "txtQDMM", QStringLiteral("n"));
    child<QAbstractButton>(form, "cmdQDXG")->click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("操作员 [张三] 没有找到！")});
    QVERIFY(frmMMXG::Existing());
}

// QTEST_MAIN supplies main(): it builds the application object and runs every private slot of the
// class.
QTEST_MAIN(EditionShellTest)
#include "test_editions_shell.moc"
