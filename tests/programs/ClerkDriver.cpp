// Loaded into a built program (LD_PRELOAD) by the process tests: plays a clerk's steps, given
// in KOPR_DRIVE, through real mouse and key events on the program's own windows.
//   login                 once the login window lists operators: choose the first, type
//                         KOPR_DRIVE_PASSWORD, click 登陆(&O)
//   menu:<menu>/<item>    open a main-window menu with the mouse and click one of its items
//   key:<sequence>        type a key sequence into the main window (e.g. key:Ctrl+R)
//   answer:<button>       click Yes, No or Ok on the message box on screen
//   closebox              close the main window as its close box does
//   loginexit             click 退出(&X) on the login window
//   click:<name>          click the visible, enabled button of that objectName
//   open:<form>           show a registered form by name, as a caller of the program does (for
//                         forms no menu or button opens; the programs export their symbols)
//   grab:<name>           save a picture of the visible widget of that objectName as
//                         <name>.png into the folder KOPR_DRIVE_GRABS
//   seen:<name>           wait until a widget of that objectName is visible
//   filled:<name>         wait until the visible combo box of that objectName lists something
//                         (a message box may stand meanwhile)
//   await:<name>          wait until a file of that name stands in the run's own folder ($HOME):
//                         the test makes it once it has done its part
//   modal                 wait until a message box is on screen (and leave it there)
//   told:<text>           wait until a message box on screen says text (in part); print
//                         "driver: told <what it says>" (and leave it there)
//   type:<name>=<text>    type text into the visible line edit of that objectName; "@password"
//                         types KOPR_DRIVE_PASSWORD
//   dumpable              print "driver: dumpable=<n>", the process's PR_GET_DUMPABLE
//   reader:<path>         make the program read Access files with the reader program at path
//   set:<form>/<name>=<text>  set the text of the line edit of that objectName on the visible
//                         form of that objectName, shown or hidden
//   nobox                 once no reading's progress window stands, wait half a second and print
//                         "driver: no box" if no message box is on screen (else fail)
// A step that cannot be taken within ten seconds ends the process with status 70.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QWidget* visibleWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// Any visible widget of that name: a window, a child window of the main window or a control.
QWidget* visibleWidget(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

void fail(const QString& why)
{
    std::fprintf(stderr, "driver: %s\n", qUtf8Printable(why));
    std::fflush(stderr);
    _exit(70);
}

// One step: `ready` says whether it can be taken now; `act` takes it (and may block in a
// modal loop, which is why it runs from a timer of its own).
struct Step {
    QString text;
    std::function<bool()> ready;
    std::function<void()> act;
};

Step makeStep(const QString& text)
{
    const QString arg = text.section(QLatin1Char(':'), 1);
    if (text == QLatin1String("login")) {
        return {text,
                [] {
                    QWidget* login = visibleWindow("frmLogin");
                    auto* combo = login ? login->findChild<QComboBox*>(QStringLiteral("Combo1")) : nullptr;
                    return login && login->windowOpacity() >= 1.0 && combo && combo->count() > 0;
                },
                [] {
                    QWidget* login = visibleWindow("frmLogin");
                    auto* combo = login->findChild<QComboBox*>(QStringLiteral("Combo1"));
                    auto* pass = login->findChild<QLineEdit*>(QStringLiteral("txtPass"));
                    auto* ok = login->findChild<QAbstractButton*>(QStringLiteral("XPButton1"));
                    if (!combo || !pass || !ok || combo->count() == 0)
                        fail(QStringLiteral("login window without its controls or operators"));
                    combo->setCurrentIndex(0);
                    QTest::keyClicks(pass, qEnvironmentVariable("KOPR_DRIVE_PASSWORD"));
                    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
                }};
    }
    if (text.startsWith(QLatin1String("menu:"))) {
        const QString top = arg.section(QLatin1Char('/'), 0, 0);
        const QString item = arg.section(QLatin1Char('/'), 1);
        return {text, [] { return visibleWindow("frmMain") != nullptr; },
                [top, item] {
                    auto* main = qobject_cast<QMainWindow*>(visibleWindow("frmMain"));
                    QMenuBar* bar = main ? main->menuBar() : nullptr;
                    QAction* menuAction = nullptr;
                    for (QAction* a : bar ? bar->actions() : QList<QAction*>())
                        if (a->text() == top)
                            menuAction = a;
                    if (!menuAction || !menuAction->menu())
                        fail(QStringLiteral("no menu ") + top);
                    QTest::mouseClick(bar, Qt::LeftButton, {},
                                      bar->actionGeometry(menuAction).center());
                    QPointer<QMenu> menu = menuAction->menu();
                    QTimer::singleShot(200, [menu, item] {
                        if (!menu || !menu->isVisible())
                            fail(QStringLiteral("the menu did not open"));
                        for (QAction* a : menu->actions())
                            if (a->text() == item) {
                                QTest::mouseClick(menu, Qt::LeftButton, {},
                                                  menu->actionGeometry(a).center());
                                return;
                            }
                        fail(QStringLiteral("no menu item ") + item);
                    });
                }};
    }
    if (text.startsWith(QLatin1String("key:"))) {
        return {text, [] { return visibleWindow("frmMain") != nullptr; },
                [arg] {
                    const QKeySequence keys(arg);
                    QWidget* main = visibleWindow("frmMain");
                    main->activateWindow();
                    QTest::keySequence(main->window()->windowHandle(), keys);
                }};
    }
    if (text.startsWith(QLatin1String("answer:"))) {
        return {text, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                [arg] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    const QMessageBox::StandardButton which = arg == QLatin1String("Yes")
                                                                  ? QMessageBox::Yes
                                                              : arg == QLatin1String("No")
                                                                  ? QMessageBox::No
                                                                  : QMessageBox::Ok;
                    QAbstractButton* b = box ? box->button(which) : nullptr;
                    if (!b)
                        fail(QStringLiteral("no button ") + arg + QStringLiteral(" in the message box"));
                    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                }};
    }
    if (text == QLatin1String("closebox")) {
        return {text, [] { return visibleWindow("frmMain") != nullptr; },
                [] { visibleWindow("frmMain")->windowHandle()->close(); }};
    }
    if (text == QLatin1String("loginexit")) {
        return {text,
                [] {
                    QWidget* login = visibleWindow("frmLogin");
                    return login && login->windowOpacity() >= 1.0;
                },
                [] {
                    QWidget* login = visibleWindow("frmLogin");
                    auto* exit = login->findChild<QAbstractButton*>(QStringLiteral("XPButton2"));
                    if (!exit)
                        fail(QStringLiteral("login window without 退出(&X)"));
                    QTest::mouseClick(exit, Qt::LeftButton, {}, exit->rect().center());
                }};
    }
    if (text.startsWith(QLatin1String("click:"))) {
        return {text,
                [arg] {
                    auto* b = qobject_cast<QAbstractButton*>(visibleWidget(arg));
                    return b && b->isEnabled();
                },
                [arg] {
                    auto* b = qobject_cast<QAbstractButton*>(visibleWidget(arg));
                    if (!b)
                        fail(QStringLiteral("no button ") + arg);
                    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                }};
    }
    if (text.startsWith(QLatin1String("open:"))) {
        return {text, [] { return visibleWindow("frmMain") != nullptr; },
                [arg] {
                    // QWidget* kopr::ShowForm(const QString&)
                    using ShowFormFunction = QWidget* (*)(const QString&);
                    auto show = reinterpret_cast<ShowFormFunction>(
                        dlsym(RTLD_DEFAULT, "_ZN4kopr8ShowFormERK7QString"));
                    if (!show)
                        fail(QStringLiteral("the program does not export its form registry"));
                    if (!show(arg))
                        fail(QStringLiteral("no form ") + arg);
                }};
    }
    if (text.startsWith(QLatin1String("grab:"))) {
        return {text, [arg] { return visibleWidget(arg) != nullptr; },
                [arg] {
                    const QString path = qEnvironmentVariable("KOPR_DRIVE_GRABS") +
                                         QLatin1Char('/') + arg + QStringLiteral(".png");
                    if (!visibleWidget(arg)->grab().save(path))
                        fail(QStringLiteral("cannot write ") + path);
                }};
    }
    if (text.startsWith(QLatin1String("seen:")))
        return {text, [arg] { return visibleWidget(arg) != nullptr; }, [] {}};
    if (text.startsWith(QLatin1String("filled:"))) {
        return {text,
                [arg] {
                    auto* combo = qobject_cast<QComboBox*>(visibleWidget(arg));
                    return combo && combo->count() > 0;
                },
                [] {}};
    }
    if (text.startsWith(QLatin1String("await:"))) {
        const QString path = qEnvironmentVariable("HOME") + QLatin1Char('/') + arg;
        return {text, [path] { return QFile::exists(path); }, [] {}};
    }
    if (text == QLatin1String("modal")) {
        return {text, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                [] {}};
    }
    if (text.startsWith(QLatin1String("told:"))) {
        return {text,
                [arg] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->text().contains(arg);
                },
                [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    std::fprintf(stderr, "driver: told %s\n", qUtf8Printable(box ? box->text() : QString()));
                    std::fflush(stderr);
                }};
    }
    if (text.startsWith(QLatin1String("type:"))) {
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        QString typed = arg.section(QLatin1Char('='), 1);
        if (typed == QLatin1String("@password"))
            typed = qEnvironmentVariable("KOPR_DRIVE_PASSWORD");
        return {text, [name] { return qobject_cast<QLineEdit*>(visibleWidget(name)) != nullptr; },
                [name, typed] {
                    auto* box = qobject_cast<QLineEdit*>(visibleWidget(name));
                    if (!box)
                        fail(QStringLiteral("no box ") + name);
                    box->setFocus();
                    QTest::keyClicks(box, typed);
                }};
    }
    if (text.startsWith(QLatin1String("reader:"))) {
        return {text, [] { return true; },
                [arg] {
                    // void kopr::access::SetReaderProgram(const QString&)
                    using SetFunction = void (*)(const QString&);
                    auto set = reinterpret_cast<SetFunction>(
                        dlsym(RTLD_DEFAULT, "_ZN4kopr6access16SetReaderProgramERK7QString"));
                    if (!set)
                        fail(QStringLiteral("the program does not export its Access reading"));
                    set(arg);
                }};
    }
    if (text.startsWith(QLatin1String("set:"))) {
        const QString form = arg.section(QLatin1Char('/'), 0, 0);
        const QString name = arg.section(QLatin1Char('/'), 1).section(QLatin1Char('='), 0, 0);
        const QString value = arg.section(QLatin1Char('='), 1);
        return {text, [form] { return visibleWidget(form) != nullptr; },
                [form, name, value] {
                    auto* box = visibleWidget(form)->findChild<QLineEdit*>(name);
                    if (!box)
                        fail(QStringLiteral("no box ") + name + QStringLiteral(" on ") + form);
                    box->setText(value);
                }};
    }
    if (text == QLatin1String("nobox")) {
        return {text, [] { return visibleWidget(QStringLiteral("frmReadProgress")) == nullptr; },
                [] {
                    QTimer::singleShot(500, qApp, [] {
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (qobject_cast<QMessageBox*>(w) && w->isVisible())
                                fail(QStringLiteral("a message box says ") + qobject_cast<QMessageBox*>(w)->text());
                        std::fprintf(stderr, "driver: no box\n");
                        std::fflush(stderr);
                    });
                }};
    }
    if (text == QLatin1String("dumpable")) {
        return {text, [] { return true; },
                [] {
                    std::fprintf(stderr, "driver: dumpable=%d\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
                    std::fflush(stderr);
                }};
    }
    fail(QStringLiteral("unknown step ") + text);
    return {};
}

void startDriving()
{
    const QStringList texts =
        qEnvironmentVariable("KOPR_DRIVE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (texts.isEmpty())
        return;
    auto* steps = new QList<Step>;
    for (const QString& t : texts)
        steps->append(makeStep(t.trimmed()));
    auto* poll = new QTimer(qApp);
    auto* waited = new int(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, steps, waited] {
        if (steps->isEmpty()) {
            poll->stop();
            return;
        }
        const Step& step = steps->first();
        if (!step.ready()) {
            if (++*waited > 200)
                fail(QStringLiteral("step ") + step.text + QStringLiteral(" could not be taken"));
            return;
        }
        *waited = 0;
        const Step taken = steps->takeFirst();
        std::fprintf(stderr, "driver: %s\n", qUtf8Printable(taken.text));
        // A step that opens a modal loop must not hold up this timer.
        QTimer::singleShot(0, qApp, taken.act);
    });
    poll->start(50);
}

void installDriver()
{
    QTimer::singleShot(0, startDriving);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)
