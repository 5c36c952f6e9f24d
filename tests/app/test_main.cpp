/*
 * Drives the main window through its public interface inside a TestEnvironment, covering several
 * areas: window placement saved to and read back from the "Main" settings section, pane
 * visibility, status texts, the navigation buttons and menu actions, and MDI child windows. Forms
 * of other subsystems are replaced by FakeForm entries in the form registry. The environment
 * records message boxes, shell opens and program starts instead of carrying them out, so each test
 * checks those recordings. The cleanup slot runs closeAll after every test, so the next test
 * starts with no login, main or user manager window left over.
 */
#include "AppTestHelpers.h"
#include "EndProgram.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Settings.h"
#include "frmMMXG.h"
#include "frmMain.h"
#include "modMain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

using namespace kopr;
using namespace kopr::test;

namespace {
// Settings section that holds the main window's placement and its pane switches.
const QString kMain = QStringLiteral("Main");

// Unloads the login and main forms and deletes any open frmMMXG, which the user manager test
// leaves behind, so no form from one test carries over into the next.
void closeAll()
{
    frmLogin::Unload();
    frmMain::Unload();
    if (frmMMXG* f = frmMMXG::Existing())
        delete f;
}

// Looks up a menu action by its object name among main's descendants; the result is null when no
// name matches.
QAction* action(frmMain* main, const char* name)
{
    return main->findChild<QAction*>(QString::fromUtf8(name));
}

QAbstractButton* button(frmMain* main, const char* name)
{
    return child<QAbstractButton>(main, name);
}

// A stand-in for a form of another subsystem, counting how often it was shown.
struct FakeForm {
    // Registers a show callback and an unload callback under the name. The show callback only
    // counts and returns no widget, so the main window has nothing to embed. Both callbacks
    // capture this, so each test registers the name again with an empty entry before the object
    // goes out of scope.
    explicit FakeForm(const QString& name)
    {
        RegisterForm(name, {[this]() -> QWidget* { ++shown; return nullptr; }, [this] { ++unloaded; }});
    }
    int shown = 0;
    int unloaded = 0;
};
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeAll(); }
    void firstRunCentresAtDesignSize();
    void placementIsSavedAndRestored();
    void maximizedStateRestoresAfterNormalSize();
    void closedMaximizedKeepsNormalPlacement();
    void sizeGripIsDrawn();
    void leftWithoutSizeGrowsToMinimum();
    void hiddenPanesFollowSettings();
    void backToLoginListsOperatorsOnceAndResetsFields();
    void userManagerButtonGate_data();
    void userManagerButtonGate();
    void qualityCertificateListNeedsStoredPath_data();
    void qualityCertificateListNeedsStoredPath();
    void navigationOpensRegisteredFormsOnly();
    void hiddenItemsSelectAndUnload();
    void exitAsksFirst();
    void closeBoxEndsTheProgram();
    void helpOpensOnlyAnExistingFile();
    void externalExchangeStartsProgramByFullPath();
    void statusTextAndCloseGuide();
    void statusTextShowsAsItIs_data();
    void statusTextShowsAsItIs();
    void maximizedChildHasNoControlBox();
};

// With no stored placement, the window takes its design size in settings units divided by 15:
// 15240 and 9990 give 1016 by 666 pixels. All three panes show, status field 1 holds its initial
// text, hidden text 2 holds a condition that is true for every row, and the other texts are empty.
void MainWindowTest::firstRunCentresAtDesignSize()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    QCOMPARE(main->size(), QSize(15240 / 15, 9990 / 15));
    QVERIFY(child<QWidget>(main, "picLeft")->isVisibleTo(main));
    QVERIFY(child<QWidget>(main, "picTB")->isVisibleTo(main));
    QVERIFY(child<QWidget>(main, "picSB")->isVisibleTo(main));
    QCOMPARE(main->LBSB(1)->text(), QStringLiteral("欢迎使用本系统"));
    QCOMPARE(main->TextValue(2), QStringLiteral("where H_CL.ID = H_CL.ID"));
    for (int n : {1, 3, 4, 5, 6})
        QCOMPARE(main->TextValue(n), QString());
    QVERIFY(!main->Text(1)->isVisibleTo(main));
}

// Placement is stored at fifteen times its pixel value. Moving to 30,45 and resizing to 800 by 600
// stores Left 450, Top 675, Width 12000 and Height 9000. Size and state are written as they
// change, while Left and Top are checked after Unload. A new Instance reads them back to the same
// pixels.
void MainWindowTest::placementIsSavedAndRestored()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    main->show();
    main->move(30, 45);
    main->resize(800, 600);
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Width")), QStringLiteral("12000"));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Height")), QStringLiteral("9000"));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("WindowState")), QStringLiteral("0"));
    frmMain::Unload();
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Left")), QString::number(main ? 30 * 15 : 0));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Top")), QString::number(45 * 15));

    frmMain* again = frmMain::Instance();
    QCOMPARE(again->pos(), QPoint(30, 45));
    QCOMPARE(again->size(), QSize(800, 600));
}

// Maximizing stores WindowState 2 but leaves Width at the normal 700 times 15, so the next
// instance opens maximized over a known normal size.
void MainWindowTest::maximizedStateRestoresAfterNormalSize()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    main->show();
    main->resize(700, 580);
    main->showMaximized();
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("WindowState")), QStringLiteral("2"));
    // The normal size stays saved while maximized.
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Width")), QStringLiteral("10500"));
    frmMain::Unload();
    SaveAppSetting(kMain, QStringLiteral("Left"), QStringLiteral("0"));
    frmMain* again = frmMain::Instance();
    QVERIFY(again->windowState() & Qt::WindowMaximized);
}

// Closing while maximized still stores the placement from before maximizing. So showNormal on the
// next instance returns to 30,45 and 800 by 600, not to the maximized geometry.
void MainWindowTest::closedMaximizedKeepsNormalPlacement()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    main->show();
    main->move(30, 45);
    main->resize(800, 600);
    main->showMaximized();
    QVERIFY(main->isMaximized());
    frmMain::Unload();
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("WindowState")), QStringLiteral("2"));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Left")), QString::number(30 * 15));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Top")), QString::number(45 * 15));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Width")), QString::number(800 * 15));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Height")), QString::number(600 * 15));

    frmMain* again = frmMain::Instance();
    again->showNormal();
    QCOMPARE(again->pos(), QPoint(30, 45));
    QCOMPARE(again->size(), QSize(800, 600));
}

// The 12-pixel corner grip is visible in a normal window and hidden once the window is maximized.
void MainWindowTest::sizeGripIsDrawn()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    main->show();
    auto* grip = child<QLabel>(main, "imgLB");
    QVERIFY(grip->isVisible());
    QCOMPARE(grip->size(), QSize(12, 12));
    // Its picture, not an empty label: light and shadow ridges in the corner it stands in.
    const QImage picture = grip->grab().toImage();
    // Collects the distinct pixel colours; the test checks only that white and mid-grey occur, not
    // where.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    QVERIFY(colours.contains(qRgb(255, 255, 255)));
    QVERIFY(colours.contains(qRgb(128, 128, 128)));
    // Mapped into main's coordinates, the grip's last pixel must lie inside the window, so the
    // grip is not cut off at the edge.
    QVERIFY(main->rect().contains(grip->mapTo(main, grip->rect().bottomRight())));
    main->showMaximized();
    QVERIFY(!grip->isVisible());
}

// A stored Left of 150 without Width or Height is still used, at 150 / 15 = 10 pixels. The size
// falls back to the minimum of 9900 by 8370 units, which is 660 by 558 pixels, and Top is not
// stored, so it gives 0.
void MainWindowTest::leftWithoutSizeGrowsToMinimum()
{
    TestEnvironment env;
    SaveAppSetting(kMain, QStringLiteral("Left"), QStringLiteral("150"));
    frmMain* main = frmMain::Instance();
    QCOMPARE(main->size(), QSize(9900 / 15, 8370 / 15));
    QCOMPARE(main->pos(), QPoint(10, 0));
}

// A stored "n" for Guide or StateBar hides the left pane or the status bar; the toolbar pane has
// no switch set here and stays visible.
void MainWindowTest::hiddenPanesFollowSettings()
{
    TestEnvironment env;
    SaveAppSetting(kMain, QStringLiteral("Guide"), QStringLiteral("n"));
    SaveAppSetting(kMain, QStringLiteral("StateBar"), QStringLiteral("n"));
    frmMain* main = frmMain::Instance();
    QVERIFY(!child<QWidget>(main, "picLeft")->isVisibleTo(main));
    QVERIFY(child<QWidget>(main, "picTB")->isVisibleTo(main));
    QVERIFY(!child<QWidget>(main, "picSB")->isVisibleTo(main));
}

// Two operators are added and the first one logs in. Text 4 is then given a value, so the test can
// show that the next login starts with empty fields.
void MainWindowTest::backToLoginListsOperatorsOnceAndResetsFields()
{
    TestEnvironment env;
    addOperator(env, QStringLiteral("甲"), QVariant());
    addOperator(env, QStringLiteral("乙"), QVariant());
    tryLogin(QStringLiteral("甲"), QString());
    frmMain* main = frmMain::Existing();
    QVERIFY(main);
    main->SetTextValue(4, QStringLiteral("where x"));
    QPointer<frmMain> old = main;
    action(main, "mnuLogin")->trigger();
    // Freed only after the menu's event has been delivered, not inside it.
    QVERIFY(old);
    QVERIFY(old->isHidden());
    // Delivering deferred deletes frees the old main window; after that no instance exists and the
    // login form is back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    QVERIFY(!frmMain::Existing());
    QVERIFY(frmLogin::Existing());
    QCOMPARE(frmLogin::Existing()->Opacity(), 0);  // fades in again
    auto* combo = child<QComboBox>(frmLogin::Existing(), "Combo1");
    // Exactly two entries: reopening the login lists each operator once, not added again to the
    // earlier list.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("甲"));
    QCOMPARE(combo->itemText(1), QStringLiteral("乙"));
    tryLogin(QStringLiteral("乙"), QString());
    // Text 3 holds the operator who logged in, and the new main window starts with text 4 empty.
    QCOMPARE(frmMain::Existing()->TextValue(3), QStringLiteral("乙"));
    QCOMPARE(frmMain::Existing()->TextValue(4), QString());
}

// Levels 0 and 4 open the user manager; 6 and -1 are refused.
void MainWindowTest::userManagerButtonGate_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("opens");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("4") << 4 << true;
    QTest::newRow("6") << 6 << false;
    QTest::newRow("-1") << -1 << false;
}

// XPButton11 opens frmMMXG for the operator named in text 3, with that name shown and locked. A
// refused level gets the refusal message and no form.
void MainWindowTest::userManagerButtonGate()
{
    QFETCH(int, level);
    QFETCH(bool, opens);
    TestEnvironment env;
    UserLevel = level;
    frmMain* main = frmMain::Instance();
    main->SetTextValue(3, QStringLiteral("张三"));
    button(main, "XPButton11")->click();
    if (opens) {
        QVERIFY(frmMMXG::Existing());
        QCOMPARE(frmMMXG::Existing()->txtCZY()->text(), QStringLiteral("张三"));
        QVERIFY(!frmMMXG::Existing()->txtCZY()->isEnabled());
    } else {
        QVERIFY(!frmMMXG::Existing());
        QCOMPARE(env.messages.lastText(), QStringLiteral("你不是系统管理员，无法对数据进行操作！        "));
    }
}

// The stored path decides the outcome: a real path opens the list, while a null value or a value
// of only spaces is refused with one message.
void MainWindowTest::qualityCertificateListNeedsStoredPath_data()
{
    QTest::addColumn<QVariant>("path");
    QTest::addColumn<bool>("opens");
    QTest::newRow("stored path") << QVariant(QStringLiteral("/data/合格证.mdb")) << true;
    QTest::newRow("no value") << QVariant() << false;
    QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << false;
}

void MainWindowTest::qualityCertificateListNeedsStoredPath()
{
    QFETCH(QVariant, path);
    QFETCH(bool, opens);
    TestEnvironment env;
    FakeForm list(QStringLiteral("frmMerchEEE"));
    // Writes the path into row 1 of the path table, where the button reads it.
    KOPR_EXEC(env, QStringLiteral("UPDATE \"路径\" SET \"路径\" = ? WHERE \"ID\" = 1"), path);
    frmMain* main = frmMain::Instance();
    button(main, "XPButton13")->click();
    QCOMPARE(list.shown, opens ? 1 : 0);
    if (opens) {
        // On success the path is copied into text 1 and no message is raised.
        QCOMPARE(main->TextValue(1), path.toString());
        QVERIFY(env.messages.requests.isEmpty());
    } else {
        QCOMPARE(env.messages.requests.size(), 1);
    }
    // Registers the name with an empty entry, so no registration keeps callbacks that point at the
    // local FakeForm.
    RegisterForm(QStringLiteral("frmMerchEEE"), {});
}

void MainWindowTest::navigationOpensRegisteredFormsOnly()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    // Forms of later subsystems that are not there yet: nothing happens.
    button(main, "XPButton1")->click();
    button(main, "XPButton8")->click();
    QVERIFY(env.messages.requests.isEmpty());
    // Once a form is registered under the name XPButton9 uses, one click shows it once.
    FakeForm list(QStringLiteral("frmMerch作废"));
    button(main, "XPButton9")->click();
    QCOMPARE(list.shown, 1);
    RegisterForm(QStringLiteral("frmMerch作废"), {});
}

// cmdLeft_Click(2) shows frmMerch, marks item 2 as drawn in the selected colour and writes the
// location into status field 1. Switching to item 1 unloads frmMerch and clears the mark, and item
// 1 shows no form of its own.
void MainWindowTest::hiddenItemsSelectAndUnload()
{
    TestEnvironment env;
    FakeForm merch(QStringLiteral("frmMerch"));
    frmMain* main = frmMain::Instance();
    main->cmdLeft_Click(2);
    QCOMPARE(merch.shown, 1);
    QVERIFY(main->cmdLeft(2)->IfDraw());
    QCOMPARE(main->cmdLeft(2)->BackColor(), QColor(212, 213, 216));
    QCOMPARE(main->LBSB(1)->text(), QStringLiteral("现在位置：合格证配置"));
    main->cmdLeft_Click(1);
    QCOMPARE(merch.unloaded, 1);
    QVERIFY(!main->cmdLeft(2)->IfDraw());
    QCOMPARE(merch.shown, 1);  // item 1 shows nothing
    QCOMPARE(main->LBSB(1)->text(), QStringLiteral("现在位置：合格证输入"));
    RegisterForm(QStringLiteral("frmMerch"), {});
}

// Exit asks a yes/no question first. No leaves the EndProgram count and the main window unchanged;
// Yes adds exactly one call.
void MainWindowTest::exitAsksFirst()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    // EndProgramCalls is a running count, so the test compares against the value taken before its
    // own actions.
    const int before = EndProgramCalls();
    env.messages.answer(MsgResult::No);
    action(main, "M退出")->trigger();
    QCOMPARE(env.messages.lastText(), QStringLiteral("请确认是否退出系统?"));
    QCOMPARE(env.messages.requests.last().buttons, MsgButtons::YesNo);
    QCOMPARE(EndProgramCalls(), before);
    QVERIFY(frmMain::Existing());
    env.messages.answer(MsgResult::Yes);
    action(main, "M退出")->trigger();
    QCOMPARE(EndProgramCalls(), before + 1);
}

// The close box ends the program even while a window of its own stays open; the program's own
// closes (unloading, back to the login) do not.
void MainWindowTest::closeBoxEndsTheProgram()
{
    TestEnvironment env;
    QWidget other;
    other.setObjectName(QStringLiteral("otherWindow"));
    other.show();
    const int before = EndProgramCalls();
    // Unloading through the program does not count as the close box and must not end the program;
    // processEvents lets any queued close handling run before the check.
    frmMain::Unload();
    QCoreApplication::processEvents();
    QCOMPARE(EndProgramCalls(), before);

    frmMain* main = frmMain::Instance();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // Closing through the window handle acts like the user's close box. QTRY_COMPARE waits because
    // the end arrives through the event loop, and since other is still shown, the call cannot come
    // from the last window closing.
    main->windowHandle()->close();
    QTRY_COMPARE(EndProgramCalls(), before + 1);
    QVERIFY(!frmMain::Existing());
}

// Help opens the help file in the environment folder only when that file exists. A missing file
// gives neither an open request nor a message.
void MainWindowTest::helpOpensOnlyAnExistingFile()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    action(main, "M帮助")->trigger();
    QVERIFY(env.shell.opened.isEmpty());
    QVERIFY(env.messages.requests.isEmpty());
    QFile help(env.path(QStringLiteral("帮助文件.chm")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    action(main, "M帮助")->trigger();
    QCOMPARE(env.shell.opened, QStringList{env.path(QStringLiteral("帮助文件.chm"))});
}

// XPButton4 starts the program file in the environment folder by its full path. It does so only
// once that file exists and its owner can execute it.
void MainWindowTest::externalExchangeStartsProgramByFullPath()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    button(main, "XPButton4")->click();
    QVERIFY(env.shell.started.isEmpty());
    QFile program(env.path(QStringLiteral("Glemora")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    button(main, "XPButton4")->click();
    QCOMPARE(env.shell.started, QStringList{env.path(QStringLiteral("Glemora"))});
}

// SetStatusText writes straight into the main window's status label. The guide's close button
// hides the left pane and stores Guide as "n", the value hiddenPanesFollowSettings shows is
// honoured when the window is created.
void MainWindowTest::statusTextAndCloseGuide()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    SetStatusText(2, QStringLiteral("共 3 条记录"));
    QCOMPARE(main->LBSB(2)->text(), QStringLiteral("共 3 条记录"));
    child<QAbstractButton>(main, "cmdClose")->click();
    QVERIFY(!child<QWidget>(main, "picLeft")->isVisibleTo(main));
    QCOMPARE(GetAppSetting(kMain, QStringLiteral("Guide")), QStringLiteral("n"));
}

void MainWindowTest::statusTextShowsAsItIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("共 3 条记录");
    // A name that looks like markup: shown with its tags and entity, not bold and shortened.
    QTest::newRow("markup in a name") << QStringLiteral("删除用户 <b>王</b>&amp;<i>李 成功.");
}

// Both status fields take the text as plain text, unchanged, and are wide enough for its full
// advance, so markup is neither rendered nor cut off.
void MainWindowTest::statusTextShowsAsItIs()
{
    QFETCH(QString, text);
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    for (int index : {1, 2}) {
        SetStatusText(index, text);
        QLabel* label = main->LBSB(index);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Wide enough for every character of the text as typed.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(text),
                 qPrintable(QString::number(label->width())));
    }
}

// ShowChild with true puts the form in a maximized MDI subwindow that has no system menu,
// minimize, maximize or close buttons.
void MainWindowTest::maximizedChildHasNoControlBox()
{
    TestEnvironment env;
    frmMain* main = frmMain::Instance();
    main->show();
    auto* list = new QWidget;
    auto* report = new QWidget;
    report->resize(300, 200);  // a form without a layout, at its designed size
    main->ShowChild(list, true);
    auto* listWindow = qobject_cast<QMdiSubWindow*>(list->parentWidget());
    QVERIFY(listWindow);
    QVERIFY(listWindow->isMaximized());
    const Qt::WindowFlags controlBox = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    QCOMPARE(listWindow->windowFlags() & controlBox, Qt::WindowFlags());
    // A plain child window keeps its buttons.
    main->ShowChild(report, false);
    auto* reportWindow = qobject_cast<QMdiSubWindow*>(report->parentWidget());
    QVERIFY(reportWindow);
    QVERIFY(reportWindow->windowFlags() & Qt::WindowCloseButtonHint);
    // ... and is as large as the form it holds, not shrunk to the form's empty size hint.
    QCOMPARE(report->size(), QSize(300, 200));
    // Showing the same form a second time keeps its 300 by 200 size.
    main->ShowChild(report, false);
    QCOMPARE(report->size(), QSize(300, 200));
}

QTEST_MAIN(MainWindowTest)
#include "test_main.moc"
