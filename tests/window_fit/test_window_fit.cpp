// Windows on a laptop screen of 1366 x 768 pixels, smaller than several designed forms: where a
// frame goes in an available area, oversized forms that fit the screen and scroll their contents
// with every control reachable, a form the screen holds at its designed size, a child window of
// the main window larger than its workspace, the print form printing from its designed places
// while it scrolls, and the step that keeps every shown window on the screen.
#include "ChassisCertificateForm.h"
#include "ChassisForms.h"
#include "FormRegistry.h"
#include "Look.h"
#include "PrintService.h"
#include "PrintingForms.h"
#include "RecordingPrinter.h"
#include "TestEnvironment.h"
#include "VehiclePrintForm.h"
#include "VoidedChassisList.h"
#include "XPButton.h"
#include "frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using kopr::test::TestEnvironment;

namespace {

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The scroll area that holds a fitted window's contents.
QScrollArea* ContentArea(QWidget* window)
{
    QWidget* contents = kopr::ContentsOf(window);
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        if (area->widget() == contents)
            return area;
    return nullptr;
}

// The controls a clerk works with: boxes, lists, pickers and buttons the design shows.
QList<QWidget*> Controls(QWidget* window)
{
    QWidget* contents = kopr::ContentsOf(window);
    QList<QWidget*> controls;
    for (QWidget* w : contents->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QDateEdit*>(w) || qobject_cast<XPButton*>(w);
        // A combo's own edit line is reached with its combo.
        if (control && !qobject_cast<QComboBox*>(w->parentWidget()) && w->isVisibleTo(contents))
            controls << w;
    }
    return controls;
}

// Scrolls each control into view as a clerk does and names those that still lie (partly)
// outside the visible part of the window.
QStringList Unreachable(QWidget* window, const QList<QWidget*>& controls)
{
    QStringList out;
    QCoreApplication::sendPostedEvents();  // the scroll area's pending layout
    QScrollArea* area = ContentArea(window);
    for (QWidget* control : controls) {
        QRect visible = window->rect();
        if (area) {
            // The whole control, not only its text cursor as the focus chain brings into view.
            const QRect place(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
            area->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 1,
                                place.height() / 2 + 1);
            visible = QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
        }
        const QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!visible.contains(shown))
            out << control->objectName();
    }
    return out;
}

// What is wrong with an oversized form as shown: it must lie on the available area, be smaller
// than its design, keep its contents at the designed size and let every control come into view.
QStringList FitProblems(QWidget* window, const QSize& designed, const QStringList& mustReach)
{
    QStringList problems;
    if (!window->isWindow())
        problems << QStringLiteral("not a window");
    if (!Available().contains(window->frameGeometry()))
        problems << QStringLiteral("frame %1,%2 %3x%4 off the screen")
                        .arg(window->frameGeometry().x())
                        .arg(window->frameGeometry().y())
                        .arg(window->frameGeometry().width())
                        .arg(window->frameGeometry().height());
    QWidget* contents = kopr::ContentsOf(window);
    if (contents == window)
        problems << QStringLiteral("contents do not scroll");
    if (contents->width() < designed.width() || contents->height() < designed.height())
        problems << QStringLiteral("contents smaller than designed");
    const QList<QWidget*> controls = Controls(window);
    if (controls.size() < mustReach.size())
        problems << QStringLiteral("controls missing");
    for (const QString& name : mustReach)
        if (!window->findChild<QWidget*>(name))
            problems << name + QStringLiteral(" missing");
    const QStringList unreachable = Unreachable(window, controls);
    if (!unreachable.isEmpty())
        problems << QStringLiteral("out of reach: ") + unreachable.join(QLatin1Char(' '));
    return problems;
}

// The side tables the voided-certificate editor reads where the schema has none.
void EnsureSideTables(TestEnvironment& env)
{
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE IF NOT EXISTS \"主管签名\" (\"主管签名\" TEXT COLLATE NOCASE)"));
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE IF NOT EXISTS \"制造装置说明\" (\"ID\" INTEGER PRIMARY KEY "
                                  "AUTOINCREMENT, \"车辆型号\" TEXT, \"制造装置说明\" TEXT)"));
}

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenIsALaptop();
    void placeInArea_data();
    void placeInArea();
    void voidedEditorScrollsWithItsButtonsReachable();
    void entryFormScrollsWithEveryControlReachable();
    void screenHoldsTheDesignedSize();
    void workspaceScrollsOverALargerChild();
    void printFormPrintsAsDesignedWhileScrolled();
    void everyShownWindowStaysOnTheScreen();
};

void WindowFitTest::theScreenIsALaptop()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
}

void WindowFitTest::placeInArea_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("held: centred") << QSize(800, 600) << QRect(0, 0, 1366, 768) << QRect(283, 84, 800, 600);
    QTest::newRow("beside a task bar") << QSize(800, 600) << QRect(0, 40, 1366, 728) << QRect(283, 104, 800, 600);
    QTest::newRow("exactly held") << QSize(1366, 768) << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768);
    // The voided-certificate editor with its border: cut to the width, from the left edge.
    QTest::newRow("too wide") << QSize(1594, 700) << QRect(0, 0, 1366, 768) << QRect(0, 34, 1366, 700);
    QTest::newRow("too high") << QSize(985, 921) << QRect(0, 0, 1366, 768) << QRect(190, 0, 985, 768);
    QTest::newRow("both") << QSize(1594, 921) << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768);
    QTest::newRow("second screen") << QSize(1594, 921) << QRect(1366, 0, 1920, 1040) << QRect(1529, 59, 1594, 921);
    QTest::newRow("second screen, too high") << QSize(400, 1200) << QRect(1366, 0, 1920, 1040) << QRect(2126, 0, 400, 1040);
}

void WindowFitTest::placeInArea()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QCOMPARE(kopr::PlaceInArea(frame, available), placed);
    QVERIFY(available.contains(placed));
}

// 作废一至性证书 is 1590 x 917 pixels: shown modally it takes the screen's available area, its
// grid scrolls, and 修改, 删除 and 关闭 can be brought into view; 关闭 then closes it.
void WindowFitTest::voidedEditorScrollsWithItsButtonsReachable()
{
    TestEnvironment env;
    EnsureSideTables(env);
    QStringList problems;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        作废一至性证书* editor = 作废一至性证书::Existing();
        if (!editor || !editor->isVisible())
            return;
        shown = true;
        problems = FitProblems(editor, QSize(1590, 917),
                               {"XPButton3", "XPButton5", "XPButton2", "txtFields(0)", "Text1(40)"});
        // 132 boxes, lists and pickers and the three buttons.
        if (Controls(editor).size() != 135)
            problems << QStringLiteral("%1 controls").arg(Controls(editor).size());
        auto* close = qobject_cast<XPButton*>(editor->Control(QStringLiteral("XPButton2")));
        Unreachable(editor, {close});
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    });
    作废一至性证书::ShowModal();
    QVERIFY(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY(作废一至性证书::Existing() == nullptr);  // 关闭 closed it
    FlushDeletes();
    QVERIFY(env.messages.texts().isEmpty());
}

// 底盘输入 is 981 x 901 pixels: taller than the screen, it scrolls; its bottom row of buttons
// (修改, 删除, 关闭 …) can be reached.
void WindowFitTest::entryFormScrollsWithEveryControlReachable()
{
    TestEnvironment env;
    RegisterChassisForms();
    QWidget* form = kopr::ShowForm(QStringLiteral("底盘输入"));
    QVERIFY(form);
    QVERIFY(form->isVisible());
    const QStringList problems =
        FitProblems(form, QSize(14715 / 15, 13515 / 15), {"XPButton3", "XPButton4", "XPButton13"});
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    // Only the height is cut: the width stays the design's and the scroll bar's.
    QVERIFY(form->width() >= 14715 / 15);
    QVERIFY(form->width() < 14715 / 15 + 40);
    // The steps still find their controls.
    kopr::UnloadForm(QStringLiteral("底盘输入"));
    FlushDeletes();
}

// 底盘修改打印 (1026 x 623) fits the laptop screen: designed size, centred, nothing scrolls.
void WindowFitTest::screenHoldsTheDesignedSize()
{
    TestEnvironment env;
    using kopr::chassis::ChassisCertificateForm;
    ChassisCertificateForm* form = ChassisCertificateForm::Instance();
    form->ShowCertificateForm();
    QCOMPARE(form->size(), QSize(15390 / 15, 9345 / 15));
    QCOMPARE(kopr::ContentsOf(form), static_cast<QWidget*>(form));
    QVERIFY(Available().contains(form->frameGeometry()));
    QVERIFY((form->frameGeometry().center() - Available().center()).manhattanLength() <= 6);
    ChassisCertificateForm::Unload();
    FlushDeletes();
}

// 整车打印VOXA (835 x 1161) as a child window of the main window: it starts at the workspace's
// top-left corner at its designed size, and the workspace scrolls down to its last line.
void WindowFitTest::workspaceScrollsOverALargerChild()
{
    TestEnvironment env;
    RegisterPrintingForms();
    frmMain* main = frmMain::Instance();
    main->show();
    QWidget* form = kopr::ShowForm(QStringLiteral("整车打印VOXA"));
    QVERIFY(form);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QVERIFY(sub);
    QMdiArea* workspace = main->MdiArea();
    QWidget* view = workspace->viewport();
    QCOMPARE(form->size(), QSize(12525 / 15, 17415 / 15));
    QVERIFY(sub->height() > view->height());
    QCOMPARE(sub->pos(), QPoint(0, 0));
    QScrollBar* bar = workspace->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() >= sub->height() - view->height());

    auto visible = [&](const QWidget* w) {
        return view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size()));
    };
    auto* print = dynamic_cast<整车打印VOXA*>(form);
    QVERIFY(print);
    QVERIFY(visible(print->XPButton6()));
    QLabel* last = print->label(QStringLiteral("Label141"));
    QVERIFY(!visible(last));
    bar->setValue(bar->maximum());
    QTRY_VERIFY(visible(last));

    kopr::UnloadForm(QStringLiteral("整车打印VOXA"));
    frmMain::Unload();
    FlushDeletes();
}

// Shown as a window of its own, the print form scrolls; its labels are still found by name and
// the printed sheet is the one it prints at its designed size.
void WindowFitTest::printFormPrintsAsDesignedWhileScrolled()
{
    TestEnvironment env(false);
    kopr::test::RecordingPrinter printer;
    整车打印VOXA* form = 整车打印VOXA::Instance();
    form->label(QStringLiteral("Label19"))->setText(QStringLiteral("KR123456"));
    form->label(QStringLiteral("Label141"))->setText(QStringLiteral("备注"));
    form->XPButton6_Click();

    QVERIFY(kopr::FitToScreen(form));
    form->show();
    QVERIFY(Available().contains(form->frameGeometry()));
    QScrollArea* area = ContentArea(form);
    QVERIFY(area);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    QCOMPARE(form->label(QStringLiteral("Label19"))->text(), QStringLiteral("KR123456"));
    form->XPButton6_Click();
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(printer.printed.size(), 2);
    QCOMPARE(printer.printed.at(1), printer.printed.at(0));
    整车打印VOXA::Unload();
    FlushDeletes();
}

// Once installed, every window shown stays on the available area: a large fixed-size window
// scrolls, a small one placed partly off the screen comes back whole, a resizable main window
// is made smaller without scrolling.
void WindowFitTest::everyShownWindowStaysOnTheScreen()
{
    kopr::InstallWindowFitting();

    QWidget large;
    large.setFixedSize(1500, 900);
    auto* last = new QPushButton(QStringLiteral("last"), &large);
    last->setObjectName(QStringLiteral("last"));
    last->setGeometry(1400, 860, 90, 30);
    large.move(-80, -60);
    large.show();
    QVERIFY(Available().contains(large.frameGeometry()));
    QVERIFY(kopr::ContentsOf(&large) != &large);
    QCOMPARE(last->parentWidget(), kopr::ContentsOf(&large));
    QCOMPARE(last->geometry(), QRect(1400, 860, 90, 30));
    QVERIFY(Unreachable(&large, {last}).isEmpty());

    QWidget small;
    small.resize(300, 200);
    small.move(1200, 700);
    small.show();
    QVERIFY(Available().contains(small.frameGeometry()));
    QCOMPARE(small.size(), QSize(300, 200));
    QCOMPARE(kopr::ContentsOf(&small), &small);

    QWidget held;
    held.resize(300, 200);
    held.move(100, 120);
    held.show();
    QCOMPARE(held.pos(), QPoint(100, 120));  // a window the screen holds keeps its place

    QMainWindow main;
    main.setCentralWidget(new QWidget);
    main.resize(1600, 1000);
    main.show();
    QVERIFY(Available().contains(main.frameGeometry()));
    QCOMPARE(kopr::ContentsOf(&main), static_cast<QWidget*>(&main));
    QVERIFY(main.centralWidget()->parentWidget() == &main);
}

QTEST_MAIN(WindowFitTest)
#include "test_window_fit.moc"
