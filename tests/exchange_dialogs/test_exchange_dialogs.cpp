// The date-range dialogs: DataEnv1's commands on the outside catalog KOPR (an SQLite stand-in)
// and on Pondrel200503.mdb (rows handed to its reader), the five dialogs' queries and prints,
// their tabs and title images, and the skin of the borderless form.
#include "BandedReport.h"
#include "DataEnv1.h"
#include "DateRangeDialogs.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "OutsideServer.h"
#include "RecordingPrinter.h"
#include "Skin.h"
#include "TestEnvironment.h"
#include "XPButton.h"
#include "frmMain.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

using kopr::exchange::CommandRows;
using kopr::exchange::DataEnv1;
using kopr::exchange::DateRangeDialog;
using kopr::test::RecordingPrinter;
using kopr::test::TestEnvironment;

namespace {

// The same seven rows stand in every table: key, then CZRQ. Their order is not CZRQ order.
const QList<QPair<QString, QString>> kRows = {
    {"R1", "2026-11-03 15:00:00"}, {"R2", "2026-11-02 23:59:59"}, {"R3", "2026-11-03 00:00:00"},
    {"R4", "2026-11-04 00:00:00"}, {"R5", "2026-11-30 23:59:59"}, {"R6", "2026-12-01 00:00:00"},
    {"R7", "2026-11-03 09:30:00"},
};

// Parses an ISO "yyyy-MM-dd" text such as "2026-11-03". Any other form gives an invalid QDate, so
// every date in the data tables below must use exactly this form.
QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Delivers pending deleteLater requests at once, so a form that was unloaded is really destroyed
// before the next Existing or Show call. Without it, the old widget would live on until the event
// loop next ran.
void flushDeletes()
{
    // A null receiver with DeferredDelete flushes the deferred deletions of every object, not of
    // one widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Collects one column's text from each row of a command's result, in row order. QStringList::value
// gives an empty string for an index past a row's end, so a short row yields "" instead of
// failing.
QStringList column(const CommandRows& rows, int index)
{
    QStringList values;
    for (const QStringList& row : rows.rows)
        values << row.value(index);
    return values;
}

// Reads what the dialog's grid model shows, which can differ from DataEnv1's current rows. The
// tests use this to check that the grid keeps the last successful query. An empty model gives an
// empty list.
QStringList gridColumn(const DateRangeDialog* form, int index)
{
    QStringList values;
    const QAbstractItemModel* model = form->grid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->index(r, index).data().toString();
    return values;
}

// Finds a descendant by object name and type, or null when none matches. Several tests rely on the
// null result to check that a control is absent.
template <typename T>
T* child(QWidget* form, const char* name)
{
    return form->findChild<T*>(QString::fromUtf8(name));
}

// Only sets the two pickers and clicks nothing. The dates take effect when a later QueryClick or
// PrintClick reads them.
void pickDays(DateRangeDialog* form, const QDate& start, const QDate& end)
{
    form->startPicker()->setDate(start);
    form->endPicker()->setDate(end);
}

// Builds one synthetic mouse event with both local and global positions. A release reports no held
// buttons, while a press or move reports the given button as held. A move event's own button is
// NoButton, as Qt expects for moves.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button)
{
    const QPoint global = target->mapToGlobal(local);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses `button` on `control`, moves the mouse by `by` and releases it.
void dragBy(QWidget* control, const QPoint& by, Qt::MouseButton button = Qt::LeftButton)
{
    // The press lands 5 pixels in from the control's corner, so each dragged control must be at
    // least 6 by 6 pixels.
    const QPoint at(5, 5);
    sendMouse(control, QEvent::MouseButtonPress, at, button);
    // The event carries global positions computed before the window moves.
    const QPoint global = control->mapToGlobal(at) + by;
    // The move and the release carry the same global point, control->mapToGlobal(at) + by. A
    // handler that follows global deltas therefore sees a total shift of exactly `by`, e.g. (30,
    // 20), and the release adds nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + by), QPointF(global), Qt::NoButton,
                     Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    // The release names the released button and holds none, which is what ends a drag in progress.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at + by), QPointF(global), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}

}  // namespace

// Qt Test runs the private slots in declaration order, calling init before and cleanup after each
// one. Each *_data slot supplies the rows for its namesake. The fields below are set up once in
// initTestCase and shared by every test.
class ExchangeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Commands are checked directly through DataEnv1 first, then through the dialogs, and last the
    // skin helpers on plain widgets.
    void commandRange_data();
    void commandRange();
    void commandsWithoutRange();
    void accessFileColumnsWithoutCase();
    void failuresShowTheirDescription_data();
    void failuresShowTheirDescription();

    void formsRegistered();
    void captionsAndWindows();
    void buttonsOnlyOnOutbound_data();
    void buttonsOnlyOnOutbound();
    void titleImages();
    void printWithPickers_data();
    void printWithPickers();
    void printOfLastQueryAfterPickerChange_data();
    void printOfLastQueryAfterPickerChange();
    void printBeforeQuery_data();
    void printBeforeQuery();
    void sharedCommands();

    void skinLayout();
    void roundedRegionKeptOnResize();
    void dragTopLevelByTitle_data();
    void dragTopLevelByTitle();
    void dragChildInsideMainWindow();

private:
    // Fills the SQLite catalog file and the rows the Access reader hook returns; called once from
    // initTestCase.
    void createServerTables();
    // Static because it only drives the DataEnv1 singleton and touches no test fields.
    static CommandRows run(int command, const QDate& start, const QDate& end);

    // Owns the temporary folder (path) and the recorder of message boxes (messages) used by every
    // test.
    std::unique_ptr<TestEnvironment> env_;
    // Records each previewed report and its rendered image instead of printing.
    std::unique_ptr<RecordingPrinter> printer_;
    // The SQLite file the catalog name KOPR points to while the sources work.
    QString server_;
    // The table the Access reader hook hands back for every request unless accessFailure_ is set.
    kopr::access::Table accessRows_;
    // When not empty, the reader hook fails and reports this exact text as its error.
    QString accessFailure_;
    // Each reader request as "path|table", in order, so a test can check which file was asked for.
    QStringList accessAsked_;
};

// The order matters: the environment must exist before server_ can be built from its path, and the
// tables must be filled before KOPR is pointed at the file. The main window is shown and exposed
// because child dialogs open inside its MDI area.
void ExchangeDialogsTest::initTestCase()
{
    env_ = std::make_unique<TestEnvironment>();
    printer_ = std::make_unique<RecordingPrinter>();
    server_ = env_->path(QStringLiteral("kopr-server.sqlite"));
    createServerTables();
    // init repeats this mapping before every test because failuresShowTheirDescription points KOPR
    // at a missing file.
    kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), server_);
    // The hook captures this, so cleanupTestCase clears it before the test object goes away. It
    // logs every request, then either fails with accessFailure_ or copies accessRows_ and
    // succeeds.
    DataEnv1::SetConnection2Reader([this](const QString& path, const QString& table,
                                          kopr::access::Table* out, QString* error) {
        accessAsked_ << path + QLatin1Char('|') + table;
        if (!accessFailure_.isEmpty()) {
            *error = accessFailure_;
            return false;
        }
        *out = accessRows_;
        return true;
    });
    // Must run before any Show call, since the dialogs are created by name through the registry.
    kopr::exchange::RegisterDateRangeDialogs();
    // 1200 x 900 leaves room in the MDI area for the child dialogs and their drags.
    frmMain::Instance()->resize(1200, 900);
    frmMain::Instance()->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain::Instance()));
}

// Both tables hold the same seven rows. VC_VEHICLE01 has a lowercase "id" and no Modify_num, while
// VC_VEHICLE has "ID" and Modify_num second. The commands read from them keep these differing
// column lists.
void ExchangeDialogsTest::createServerTables()
{
    kopr::db::Connection server;
    // QVERIFY inside this void helper returns only from the helper. A failure is recorded, but
    // initTestCase carries on.
    QVERIFY(server.openOrCreate(server_));
    QVERIFY(server.exec(QStringLiteral(
        "CREATE TABLE VC_VEHICLE01 (id TEXT PRIMARY KEY, WZHGZBH TEXT, CLXH TEXT, CLSBDH TEXT, "
        "FDJXH TEXT, FDJH TEXT, CSYS TEXT, CZRQ TEXT)")));
    QVERIFY(server.exec(QStringLiteral(
        "CREATE TABLE VC_VEHICLE (ID TEXT PRIMARY KEY, Modify_num TEXT, WZHGZBH TEXT, CLXH TEXT, "
        "CLSBDH TEXT, FDJXH TEXT, FDJH TEXT, CSYS TEXT, CZRQ TEXT)")));
    // Every other text is derived from the key, e.g. R1 gives WZR1, LKRR1 and ER1, so a test can
    // tell the rows apart in any column.
    for (const auto& row : kRows) {
        const QString& key = row.first;
        // R2's body colour is NULL: it reads as the empty text.
        const QVariant colour = key == QLatin1String("R2") ? QVariant() : QVariant(QStringLiteral("白"));
        // The values bind positionally and must match VC_VEHICLE01's eight columns; the colour
        // QVariant() binds as NULL.
        QVERIFY(server.exec(QStringLiteral("INSERT INTO VC_VEHICLE01 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                            {key, QStringLiteral("WZ") + key, QStringLiteral("KR5160XXY"),
                             QStringLiteral("LKR") + key, QStringLiteral("YC4E"), QStringLiteral("E") + key,
                             colour, row.second}));
        // The second value fills Modify_num, e.g. "R1m". That suffix is how results of Command4
        // and of the Access rows are told apart from the ID column.
        QVERIFY(server.exec(QStringLiteral("INSERT INTO VC_VEHICLE VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {key, key + QStringLiteral("m"), QStringLiteral("WZ") + key,
                             QStringLiteral("KR5160XXY"), QStringLiteral("LKR") + key,
                             QStringLiteral("YC4E"), QStringLiteral("E") + key, colour, row.second}));
    }
    // The Access file's VC_VEHICLE as its reader gives it: the file's own column order, dates
    // as "yyyy-MM-dd HH:mm:ss" texts, NULL as a null value.
    accessRows_.columns = QStringList{"ID", "WZHGZBH", "CLXH", "CLSBDH", "FDJXH", "FDJH", "CSYS", "CZRQ",
                                      "Modify_num"};
    // Modify_num comes ninth, at index 8, which accessFileColumnsWithoutCase reads.
    for (const auto& row : kRows) {
        const QString& key = row.first;
        // R2's colour is a null QVariant, matching the NULL stored in the server tables.
        accessRows_.rows << QVariantList{key, QStringLiteral("WZ") + key, QStringLiteral("KR5160XXY"),
                                         QStringLiteral("LKR") + key, QStringLiteral("YC4E"),
                                         QStringLiteral("E") + key,
                                         key == QLatin1String("R2") ? QVariant() : QVariant(QStringLiteral("白")),
                                         row.second, key + QStringLiteral("m")};
    }
}

// Resets the shared singletons and recorders, so each test starts with no command run and no days
// set. printBeforeQuery depends on this, since it expects its command not to be open.
void ExchangeDialogsTest::init()
{
    DataEnv1::Release();
    kopr::exchange::BandedReport::Release();
    env_->messages.clear();
    printer_->previewed.clear();
    printer_->previewImages.clear();
    accessFailure_.clear();
    accessAsked_.clear();
    // Restores the catalog path that a failure test may have pointed at a missing file.
    kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), server_);
}

// Unloads all five dialogs by name and destroys them, so the next Show builds a fresh form with
// today's dates and an empty grid.
void ExchangeDialogsTest::cleanup()
{
    for (const QString& name : DateRangeDialog::FormNames())
        DateRangeDialog::Unload(name);
    flushDeletes();
}

// Teardown runs roughly in reverse of setup. The reader hook is set to empty so its lambda, which
// captures this, cannot be called later. The printer and environment are destroyed last because
// earlier steps may still use them.
void ExchangeDialogsTest::cleanupTestCase()
{
    frmMain::Unload();
    flushDeletes();
    DataEnv1::Release();
    DataEnv1::SetConnection2Reader({});
    kopr::outside::ClearCatalogFilesForTests();
    printer_.reset();
    env_.reset();
}

// Sets the command's days, then runs it. A failure only logs a warning and still returns whatever
// rows the command holds, so the failure shows up as a mismatch in the caller's comparison.
CommandRows ExchangeDialogsTest::run(int command, const QDate& start, const QDate& end)
{
    DataEnv1& data = DataEnv1::Instance();
    data.setParameters(command, start, end);
    QString error;
    if (!data.run(command, &error))
        qWarning("Command%d: %s", command, qPrintable(error));
    return data.rows(command);
}

// Commands 2 and 4 run on the server, 3 on the Access file's rows; each selects CZRQ from the
// start day's midnight to before the midnight after the end day, in CZRQ order.
void ExchangeDialogsTest::commandRange_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("keys");
    const struct {
        const char* name;
        const char* start;
        const char* end;
        QStringList keys;
    } cases[] = {
        // 15:00 on the end day is inside; the next day's midnight and the day before are not.
        {"one day", "2026-11-03", "2026-11-03", {"R3", "R7", "R1"}},
        {"three days", "2026-11-02", "2026-11-04", {"R2", "R3", "R7", "R1", "R4"}},
        {"month end", "2026-11-30", "2026-11-30", {"R5"}},
        {"across the month end", "2026-11-30", "2026-12-01", {"R5", "R6"}},
        {"start after end", "2026-11-04", "2026-11-03", {}},
        {"no row in range", "2025-01-01", "2025-12-31", {}},
    };
    // The same expected keys serve all three commands; only Command4's are rewritten below.
    for (int command : {2, 3, 4})
        for (const auto& c : cases) {
            QStringList keys = c.keys;
            if (command == 4)  // its first column is Modify_num
                for (QString& key : keys)
                    key += QLatin1Char('m');
            // Row names read like "Command3 month end".
            QTest::addRow("Command%d %s", command, c.name) << command << day(c.start) << day(c.end) << keys;
        }
}

// Besides the keys in CZRQ order, it checks that the command is open and stored exactly the given
// days, including the cases that select no row.
void ExchangeDialogsTest::commandRange()
{
    QFETCH(int, command);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, keys);
    const CommandRows rows = run(command, start, end);
    QCOMPARE(column(rows, 0), keys);
    QVERIFY(DataEnv1::Instance().isOpen(command));
    QCOMPARE(DataEnv1::Instance().startDay(command), start);
    QCOMPARE(DataEnv1::Instance().endDay(command), end);
    // Whole rows as texts in the command's column order; a NULL body colour is empty.
    const int at = int(keys.indexOf(command == 4 ? QStringLiteral("R2m") : QStringLiteral("R2")));
    if (at >= 0) {
        const QStringList& row = rows.rows.at(at);
        // Columns are looked up by name because their order differs: Command4 starts with
        // Modify_num, and Command3 follows the Access file's order.
        const int csys = int(rows.columns.indexOf(QStringLiteral("CSYS")));
        QCOMPARE(row.value(csys), QString());
        QCOMPARE(row.value(int(rows.columns.indexOf(QStringLiteral("CZRQ")))), QStringLiteral("2026-11-02 23:59:59"));
        // FDJH is "E" plus the key, so "ER2" confirms the row is R2 itself and not a neighbour.
        QCOMPARE(row.value(int(rows.columns.indexOf(QStringLiteral("FDJH")))), QStringLiteral("ER2"));
    }
}

// Commands 1, 5 and 6 take every row in the table's order; a ranged command keeps its columns.
void ExchangeDialogsTest::commandsWithoutRange()
{
    DataEnv1& data = DataEnv1::Instance();
    QString error;
    // Command6 returns VC_VEHICLE01 in insertion order, R1 to R7, with the lowercase "id" kept.
    QVERIFY2(data.run(6, &error), qPrintable(error));
    QCOMPARE(column(data.rows(6), 0), (QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "R7"}));
    QCOMPARE(data.rows(6).columns,
             (QStringList{"id", "WZHGZBH", "CLXH", "CLSBDH", "FDJXH", "FDJH", "CSYS", "CZRQ"}));
    // Command5 returns all seven Access rows with Modify_num last, as the file gives it.
    QVERIFY2(data.run(5, &error), qPrintable(error));
    QCOMPARE(data.rows(5).rows.size(), kRows.size());
    QCOMPARE(data.rows(5).columns.last(), QStringLiteral("Modify_num"));
    // Command4's columns drop ID and begin with Modify_num.
    QCOMPARE(run(4, day("2026-11-03"), day("2026-11-03")).columns,
             (QStringList{"Modify_num", "WZHGZBH", "CLXH", "CLSBDH", "FDJXH", "FDJH", "CSYS", "CZRQ"}));
    // The Access file is the one in the program folder, whatever the current folder is.
    const QString current = QDir::currentPath();
    // The current folder moves to the temp folder during the run, so a path resolved against it
    // would differ from the program folder. It is restored before the comparison.
    QDir::setCurrent(QDir::tempPath());
    QVERIFY2(data.run(5, &error), qPrintable(error));
    QDir::setCurrent(current);
    // The expected path is ProgramFolder() joined directly to the file name, with no separator
    // added here.
    QCOMPARE(accessAsked_.last(), kopr::ProgramFolder() + QStringLiteral("Pondrel200503.mdb|VC_VEHICLE"));
    QCOMPARE(DataEnv1::connectionOf(5), QStringLiteral("Connection2"));
    QCOMPARE(DataEnv1::connectionOf(6), QStringLiteral("Connection1"));
    // A ranged command without days runs nothing.
    QVERIFY(!data.run(2, &error));
    QCOMPARE(error, QStringLiteral("请先查询！"));
}

// Column names of the Access file are matched without regard to case.
void ExchangeDialogsTest::accessFileColumnsWithoutCase()
{
    // The original names are restored right after the run, before any comparison can fail, so
    // later tests see the file's own column names.
    const kopr::access::Table kept = accessRows_;
    for (QString& name : accessRows_.columns)
        name = name.toLower();
    const CommandRows rows = run(3, day("2026-11-03"), day("2026-11-03"));
    accessRows_ = kept;
    // The file now names the column "id", yet the result keeps "ID". Index 8 (Modify_num) yields
    // R3m, R7m, R1m for 2026-11-03.
    QCOMPARE(rows.columns.first(), QStringLiteral("ID"));
    QCOMPARE(column(rows, 8), (QStringList{"R3m", "R7m", "R1m"}));
}

// "server" points KOPR at a file that does not exist; "file" makes the reader hook fail with a
// text that contains the expected part.
void ExchangeDialogsTest::failuresShowTheirDescription_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("failure");  // "server" or "file"
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("expected");  // a part of the message
    QTest::newRow("Form8 query, no server") << "Form8" << "server" << false << "KOPR";
    QTest::newRow("Form8 print, no server") << "Form8" << "server" << true << "KOPR";
    QTest::newRow("frmPrintzz2 query, no server") << "frmPrintzz2" << "server" << false << "KOPR";
    QTest::newRow("Form9 query, damaged file") << "Form9" << "file" << false << "无法读取文件";
    QTest::newRow("frmPrint print, damaged file") << "frmPrint" << "file" << true << "无法读取文件";
}

// A failing connection or command shows its description, prints nothing and leaves the grid
// with the rows of the last query that worked.
void ExchangeDialogsTest::failuresShowTheirDescription()
{
    QFETCH(QString, form);
    QFETCH(QString, failure);
    QFETCH(bool, print);
    QFETCH(QString, expected);
    DateRangeDialog* dialog = DateRangeDialog::Show(form);
    QVERIFY(dialog);
    pickDays(dialog, day("2026-11-03"), day("2026-11-03"));
    dialog->QueryClick();
    QCOMPARE(env_->messages.requests.size(), 0);
    const QStringList shown = gridColumn(dialog, 0);
    QCOMPARE(shown.size(), 3);

    DataEnv1::Release();
    if (failure == QLatin1String("server"))
        kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), env_->path(QStringLiteral("missing.sqlite")));
    else
        accessFailure_ = QStringLiteral("无法读取文件 [%1]：文件已损坏").arg(DataEnv1::Connection2Path());
    if (print)
        dialog->PrintClick();
    else
        dialog->QueryClick();
    QCOMPARE(env_->messages.requests.size(), 1);
    QVERIFY2(env_->messages.lastText().contains(expected), qPrintable(env_->messages.lastText()));
    if (failure == QLatin1String("file"))
        QCOMPARE(env_->messages.lastText(), accessFailure_);
    QCOMPARE(printer_->previewed.size(), 0);
    // The grid still holds the three rows of the first query, although DataEnv1 was released and
    // the new attempt failed.
    QCOMPARE(gridColumn(dialog, 0), shown);
}

// For each name, the general form registry creates the dialog under the same object name, and its
// unload (after the deferred delete) also removes the dialog from DateRangeDialog::Existing.
void ExchangeDialogsTest::formsRegistered()
{
    for (const char* name : {"frmPrintzz2", "frmPrintzz", "frmPrint", "Form9", "Form8"}) {
        QVERIFY2(kopr::IsFormRegistered(QString::fromLatin1(name)), name);
        QWidget* form = kopr::ShowForm(QString::fromLatin1(name));
        QVERIFY(form);
        QCOMPARE(form->objectName(), QString::fromLatin1(name));
        kopr::UnloadForm(QString::fromLatin1(name));
        flushDeletes();
        QVERIFY(!DateRangeDialog::Existing(QString::fromLatin1(name)));
    }
}

// Captions, where each window lives, today's date in the pickers and empty grids.
void ExchangeDialogsTest::captionsAndWindows()
{
    const QString firm = kopr::FirmName() + QStringLiteral("作废合格证统计台帐");
    const struct {
        const char* name;
        QString caption;
        bool child;
    } forms[] = {
        {"frmPrintzz2", QStringLiteral("           登  录"), true},
        {"frmPrintzz", QStringLiteral("           登  录"), true},
        {"frmPrint", QStringLiteral("客车订单查询打印检索"), true},
        {"Form9", firm, false},
        {"Form8", firm, false},
    };
    for (const auto& f : forms) {
        DateRangeDialog* form = DateRangeDialog::Show(QString::fromLatin1(f.name));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), f.caption);
        QCOMPARE(form->startPicker()->date(), QDate::currentDate());
        QCOMPARE(form->endPicker()->date(), QDate::currentDate());
        QCOMPARE(form->grid()->model()->rowCount(), 0);
        auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QCOMPARE(sub != nullptr, f.child);
        if (sub) {
            QCOMPARE(sub->mdiArea(), frmMain::Instance()->MdiArea());
            // MDI children lose the system menu and minimise hints, and only frmPrint is
            // frameless.
            QVERIFY(!(sub->windowFlags() & Qt::WindowSystemMenuHint));
            QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
            QCOMPARE(bool(sub->windowFlags() & Qt::FramelessWindowHint), f.name == QLatin1String("frmPrint"));
        } else {
            QVERIFY(form->isWindow());
            // A top-level form must be centred on the primary screen's available area, within 2
            // pixels of Manhattan distance to allow for rounding.
            const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
            const QPoint middle = form->frameGeometry().center();
            QVERIFY2((middle - centre).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
            QVERIFY(child<XPButton>(form, "XPButton1"));
            QCOMPARE(child<XPButton>(form, "XPButton1")->Caption(), QStringLiteral("选日期查询"));
            QCOMPARE(child<XPButton>(form, "XPButton2")->Caption(), QStringLiteral("打印查询"));
            QCOMPARE(child<QLabel>(form, "Label1")->text(), QStringLiteral("起始时间"));
            QCOMPARE(child<QLabel>(form, "Label2")->text(), QStringLiteral("结束时间"));
            QVERIFY(child<QWidget>(form, "Picture1"));
        }
    }
    // Only the skinned form has a help image, and it does nothing.
    DateRangeDialog* skinned = DateRangeDialog::Existing(QStringLiteral("frmPrint"));
    QVERIFY(child<QLabel>(skinned, "imgTitleHelp"));
    QVERIFY(!child<QLabel>(DateRangeDialog::Existing(QStringLiteral("frmPrintzz")), "imgTitleHelp"));
    QTest::mouseClick(child<QLabel>(skinned, "imgTitleHelp"), Qt::LeftButton);
    QVERIFY(DateRangeDialog::Existing(QStringLiteral("frmPrint")));
    QVERIFY(!skinned->parentWidget()->isMinimized());
    QCOMPARE(env_->messages.requests.size(), 0);
    QVERIFY(!child<QWidget>(skinned, "Imageicon"));
}

// frmPrint swaps the roles of Command2 and Command3, and each dialog's Command1 carries its own
// side text.
void ExchangeDialogsTest::buttonsOnlyOnOutbound_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("side");
    QTest::newRow("frmPrintzz2") << "frmPrintzz2" << "Command2" << "Command3" << "合格证查询";
    QTest::newRow("frmPrintzz") << "frmPrintzz" << "Command2" << "Command3" << "合格证查询";
    QTest::newRow("frmPrint") << "frmPrint" << "Command3" << "Command2" << "定单查询";
}

// The query and print buttons lie on "出库", which only Command1 brings forward.
void ExchangeDialogsTest::buttonsOnlyOnOutbound()
{
    QFETCH(QString, form);
    QFETCH(QString, query);
    QFETCH(QString, print);
    QFETCH(QString, side);
    DateRangeDialog* dialog = DateRangeDialog::Show(form);
    auto* tabs = child<QTabWidget>(dialog, "SSTab1");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("入库"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("出库"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("3"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("4"));
    QCOMPARE(tabs->currentIndex(), 0);
    auto* queryButton = dialog->findChild<QPushButton*>(query);
    auto* printButton = dialog->findChild<QPushButton*>(print);
    QVERIFY(queryButton && printButton);
    QCOMPARE(queryButton->parentWidget(), tabs->widget(1));
    QVERIFY(!queryButton->isVisibleTo(dialog));
    QVERIFY(!printButton->isVisibleTo(dialog));
    auto* command1 = child<QPushButton>(dialog, "Command1");
    QCOMPARE(command1->text(), side);
    // Before the click Command1 uses the application's button colour; afterwards it uses
    // kopr::VbColor(0xFFC0C0).
    QCOMPARE(command1->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));

    QTest::mouseClick(command1, Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(queryButton->isVisibleTo(dialog));
    QVERIFY(printButton->isVisibleTo(dialog));
    QCOMPARE(command1->palette().color(QPalette::Button), kopr::VbColor(0xFFC0C0));

    // The buttons run their steps: a query fills the grid.
    pickDays(dialog, day("2026-11-03"), day("2026-11-03"));
    // One day, 2026-11-03, gives the same 3 rows as the "one day" case in commandRange.
    QTest::mouseClick(queryButton, Qt::LeftButton);
    QCOMPARE(dialog->grid()->model()->rowCount(), 3);
    QTest::mouseClick(printButton, Qt::LeftButton);
    QCOMPARE(printer_->previewed.size(), 1);
}

// imgTitleClose unloads, imgTitleMinimize minimises; lblTitle of the two unskinned tab dialogs
// does not move them.
void ExchangeDialogsTest::titleImages()
{
    DateRangeDialog* form = DateRangeDialog::Show(QStringLiteral("frmPrintzz"));
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QVERIFY(sub);
    const QPoint before = sub->pos();
    dragBy(child<QLabel>(form, "lblTitle"), QPoint(40, 30));
    QCOMPARE(sub->pos(), before);

    QTest::mouseClick(child<QLabel>(form, "imgTitleMinimize"), Qt::LeftButton);
    QVERIFY(sub->isMinimized());
    QTest::mouseClick(child<QLabel>(form, "imgTitleClose"), Qt::LeftButton);
    flushDeletes();
    QVERIFY(!DateRangeDialog::Existing(QStringLiteral("frmPrintzz")));
    QVERIFY(!frmMain::Instance()->MdiArea()->subWindowList().contains(sub));

    DateRangeDialog* top = DateRangeDialog::Show(QStringLiteral("Form8"));
    // Form8 is top-level, so it must be exposed before minimising can take effect.
    QVERIFY(QTest::qWaitForWindowExposed(top));
    top->MinimizeClick();
    QVERIFY(top->isMinimized());
    top->CloseClick();
    flushDeletes();
    QVERIFY(!DateRangeDialog::Existing(QStringLiteral("Form8")));
}

// For 2026-11-02 to 2026-11-03 the rows are R2 (11-02 23:59:59), R3, R7, R1. Form8 prints
// Command4's keys with "m"; the others print Command3's with ID first.
void ExchangeDialogsTest::printWithPickers_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("firstField");  // the printed rows' first column
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("dateLabels");
    QTest::newRow("Form8") << "Form8" << 4 << "DataReport3B" << "Modify_num"
                           << QStringList{"R2m", "R3m", "R7m", "R1m"} << true;
    // Form9 and frmPrint print their grid's rows on DataReport3A, which has no date labels.
    QTest::newRow("Form9") << "Form9" << 3 << "DataReport3A" << "ID" << QStringList{"R2", "R3", "R7", "R1"} << false;
    QTest::newRow("frmPrint") << "frmPrint" << 3 << "DataReport3A" << "ID" << QStringList{"R2", "R3", "R7", "R1"}
                              << false;
}

// The print queries with the pickers, then previews the page with those rows and days.
void ExchangeDialogsTest::printWithPickers()
{
    QFETCH(QString, form);
    QFETCH(int, command);
    QFETCH(QString, page);
    QFETCH(QString, firstField);
    QFETCH(QStringList, keys);
    QFETCH(bool, dateLabels);
    DateRangeDialog* dialog = DateRangeDialog::Show(form);
    QCOMPARE(dialog->command(), command);
    pickDays(dialog, day("2026-11-02"), day("2026-11-03"));
    dialog->PrintClick();
    QCOMPARE(env_->messages.texts(), QStringList());
    QCOMPARE(printer_->previewed.size(), 1);
    // previewed holds base pointers. A null cast means another report type, and QVERIFY stops
    // before it is dereferenced.
    auto* printed = dynamic_cast<const kopr::exchange::BandedReport*>(printer_->previewed.first());
    QVERIFY(printed);
    QCOMPARE(printed->name(), page);
    QCOMPARE(printed->rows().columns.first(), firstField);
    QCOMPARE(column(printed->rows(), 0), keys);
    QCOMPARE(gridColumn(dialog, 0), keys);
    QCOMPARE(DataEnv1::Instance().startDay(command), day("2026-11-02"));
    if (dateLabels) {
        QCOMPARE(printed->label(QStringLiteral("Label13")), QStringLiteral("开始时间:2026-11-02"));
        QCOMPARE(printed->label(QStringLiteral("Label14")), QStringLiteral("结束时间:2026-11-03"));
    } else {
        QVERIFY(!printed->hasDateLabels());
    }
    QString error;
    QVERIFY2(printed->fieldsBound(&error), qPrintable(error));
}

void ExchangeDialogsTest::printOfLastQueryAfterPickerChange_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("keys");
    // frmPrintzz2 prints Command2's rows (plain keys); frmPrintzz prints Command4's (keys with
    // "m") on drPlanStock.
    QTest::newRow("frmPrintzz2") << "frmPrintzz2" << "DataReport3C" << QStringList{"R3", "R7", "R1"};
    QTest::newRow("frmPrintzz") << "frmPrintzz" << "drPlanStock" << QStringList{"R3m", "R7m", "R1m"};
}

// After the pickers change, the print shows the last query's rows, and its date labels show
// that query's days (the rows' range), not the pickers'.
void ExchangeDialogsTest::printOfLastQueryAfterPickerChange()
{
    QFETCH(QString, form);
    QFETCH(QString, page);
    QFETCH(QStringList, keys);
    DateRangeDialog* dialog = DateRangeDialog::Show(form);
    dialog->SideButtonClick();
    pickDays(dialog, day("2026-11-03"), day("2026-11-03"));
    dialog->QueryClick();
    QCOMPARE(gridColumn(dialog, 0), keys);
    // These days would select R5 and R6, but the print must still show the 2026-11-03 rows and
    // days from the last query.
    pickDays(dialog, day("2026-11-30"), day("2026-12-01"));
    dialog->PrintClick();
    QCOMPARE(env_->messages.texts(), QStringList());
    QCOMPARE(printer_->previewed.size(), 1);
    auto* printed = dynamic_cast<const kopr::exchange::BandedReport*>(printer_->previewed.first());
    QVERIFY(printed);
    QCOMPARE(printed->name(), page);
    QCOMPARE(column(printed->rows(), 0), keys);
    QCOMPARE(printed->label(QStringLiteral("Label13")), QStringLiteral("开始时间:2026-11-03"));
    QCOMPARE(printed->label(QStringLiteral("Label14")), QStringLiteral("结束时间:2026-11-03"));
    QCOMPARE(gridColumn(dialog, 0), keys);
    // One non-null preview image shows the page was actually rendered, not just handed over.
    QCOMPARE(printer_->previewImages.size(), 1);
    QVERIFY(!printer_->previewImages.first().isNull());
}

void ExchangeDialogsTest::printBeforeQuery_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("frmPrintzz2") << "frmPrintzz2";
    QTest::newRow("frmPrintzz") << "frmPrintzz";
}

// Since init released DataEnv1, the dialog's command has no days. The print only shows the message
// and leaves the command closed.
void ExchangeDialogsTest::printBeforeQuery()
{
    QFETCH(QString, form);
    DateRangeDialog* dialog = DateRangeDialog::Show(form);
    dialog->PrintClick();
    QCOMPARE(env_->messages.texts(), QStringList{"请先查询！"});
    QCOMPARE(printer_->previewed.size(), 0);
    QVERIFY(!DataEnv1::Instance().isOpen(dialog->command()));
}

// Form8 and frmPrintzz share Command4, Form9 and frmPrint share Command3: one pair of days and
// one recordset each.
void ExchangeDialogsTest::sharedCommands()
{
    DateRangeDialog* form8 = DateRangeDialog::Show(QStringLiteral("Form8"));
    pickDays(form8, day("2026-11-30"), day("2026-12-01"));
    form8->QueryClick();
    // frmPrintzz has not queried, yet prints Form8's rows and days.
    DateRangeDialog* zz = DateRangeDialog::Show(QStringLiteral("frmPrintzz"));
    zz->PrintClick();
    QCOMPARE(env_->messages.texts(), QStringList());
    QCOMPARE(printer_->previewed.size(), 1);
    auto* printed = dynamic_cast<const kopr::exchange::BandedReport*>(printer_->previewed.first());
    QCOMPARE(column(printed->rows(), 0), (QStringList{"R5m", "R6m"}));
    QCOMPARE(printed->label(QStringLiteral("Label13")), QStringLiteral("开始时间:2026-11-30"));
    // frmPrintzz2 runs Command2, which nothing has queried.
    DateRangeDialog::Show(QStringLiteral("frmPrintzz2"))->PrintClick();
    // texts() holds only this one message, so frmPrintzz's print above showed none.
    QCOMPARE(env_->messages.texts(), QStringList{"请先查询！"});

    DateRangeDialog* form9 = DateRangeDialog::Show(QStringLiteral("Form9"));
    pickDays(form9, day("2026-11-02"), day("2026-11-02"));
    form9->QueryClick();
    QCOMPARE(DataEnv1::Instance().startDay(3), day("2026-11-02"));
    DateRangeDialog* print = DateRangeDialog::Show(QStringLiteral("frmPrint"));
    pickDays(print, day("2026-11-04"), day("2026-11-04"));
    // 2026-11-04 alone selects only R4, the row at that midnight.
    print->QueryClick();
    QCOMPARE(DataEnv1::Instance().startDay(3), day("2026-11-04"));
    QCOMPARE(column(DataEnv1::Instance().rows(3), 0), QStringList{"R4"});
    // Command3's queries left Command4's days from Form8's query unchanged.
    QCOMPARE(DataEnv1::Instance().startDay(4), day("2026-11-30"));
}

// The skin's layout on a 640 x 480 pixel form.
void ExchangeDialogsTest::skinLayout()
{
    QWidget form;
    form.resize(640, 480);
    auto* title = new QLabel(QStringLiteral("客车订单查询打印检索"), &form);
    title->setObjectName(QStringLiteral("lblTitle"));
    kopr::exchange::AddSkinImages(&form);
    kopr::exchange::SkinBorderlessForm(&form);
    const struct {
        const char* name;
        QRect place;
    } expected[] = {
        {"lblTitle", QRect(35, 7, title->width(), title->height())},
        {"imgTitleLeft", QRect(0, 0, 19, 30)},
        {"imgTitleRight", QRect(621, 0, 19, 30)},
        {"imgTitleMain", QRect(19, 0, 621, 30)},
        {"imgWindowLeft", QRect(0, 30, 19, 420)},
        {"imgWindowBottomLeft", QRect(0, 450, 19, 30)},
        {"imgWindowBottom", QRect(19, 450, 602, 30)},
        {"imgWindowBottomRight", QRect(621, 450, 19, 30)},
        {"imgWindowRight", QRect(621, 30, 19, 420)},
        {"imgTitleClose", QRect(618, 8, 13, 13)},
    };
    for (const auto& e : expected) {
        auto* control = child<QLabel>(&form, e.name);
        QVERIFY2(control, e.name);
        QCOMPARE(control->geometry(), e.place);
        // lblTitle is plain text; every other skin control must carry a pixmap.
        if (QLatin1String(e.name) != QLatin1String("lblTitle"))
            QVERIFY2(!control->pixmap().isNull(), e.name);
    }
    QCOMPARE(form.windowTitle(), QStringLiteral("客车订单查询打印检索"));
    // The window colour only paints because autoFillBackground is on.
    QCOMPARE(form.palette().color(QPalette::Window), QColor(207, 207, 207));
    QVERIFY(form.autoFillBackground());
    // The title text lies over the title images.
    const QWidgetList order = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(order.last(), title);
}

// The corners and (2,2) lie outside the mask while (12,12) lies inside, so the rounding cuts
// deeper than 2 pixels but less than 12. (640,240) is outside because x runs from 0 to 639.
void ExchangeDialogsTest::roundedRegionKeptOnResize()
{
    QWidget form;
    form.resize(640, 480);
    kopr::exchange::ApplyRoundedRegion(&form);
    const QRegion region = form.mask();
    for (const QPoint& corner : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 479), QPoint(639, 479),
                                 QPoint(2, 2), QPoint(637, 477)})
        QVERIFY2(!region.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    for (const QPoint& inside : {QPoint(320, 240), QPoint(0, 240), QPoint(639, 240), QPoint(320, 0),
                                 QPoint(320, 479), QPoint(12, 12), QPoint(627, 467)})
        QVERIFY2(region.contains(inside), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    QVERIFY(!region.contains(QPoint(640, 240)));
    QCOMPARE(region.boundingRect(), QRect(0, 0, 640, 480));
    // The mask is not rebuilt on resize. It keeps the 640 x 480 shape, so (700,500) in the larger
    // form is outside.
    form.resize(800, 600);
    QCOMPARE(form.mask(), region);
    QVERIFY(!form.mask().contains(QPoint(700, 500)));
}

// Each title control and any mouse button starts a drag.
void ExchangeDialogsTest::dragTopLevelByTitle_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("button");
    QTest::newRow("imgTitleLeft") << "imgTitleLeft" << int(Qt::LeftButton);
    QTest::newRow("imgTitleMain") << "imgTitleMain" << int(Qt::LeftButton);
    QTest::newRow("imgTitleRight, right button") << "imgTitleRight" << int(Qt::RightButton);
    QTest::newRow("lblTitle, middle button") << "lblTitle" << int(Qt::MiddleButton);
}

// A press on a title control moves a top-level window with the mouse until the release (the
// offscreen window system offers no move of its own, so the program follows the mouse).
void ExchangeDialogsTest::dragTopLevelByTitle()
{
    QFETCH(QString, control);
    QFETCH(int, button);
    QWidget form(nullptr, Qt::FramelessWindowHint);
    form.resize(640, 480);
    auto* title = new QLabel(QStringLiteral("标题"), &form);
    title->setObjectName(QStringLiteral("lblTitle"));
    kopr::exchange::AddSkinImages(&form);
    kopr::exchange::SkinBorderlessForm(&form);
    kopr::exchange::InstallTitleDrag(&form);
    form.move(100, 100);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint before = form.pos();
    dragBy(form.findChild<QWidget*>(control), QPoint(30, 20), Qt::MouseButton(button));
    QCOMPARE(form.pos(), before + QPoint(30, 20));
    // After the release the mouse moves the window no more.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(400, 400), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(title, &move);
    QCOMPARE(form.pos(), before + QPoint(30, 20));
    // A press elsewhere on the form moves nothing.
    dragBy(child<QLabel>(&form, "imgWindowLeft"), QPoint(30, 20));
    QCOMPARE(form.pos(), before + QPoint(30, 20));
}

// frmPrint, a child window, moves inside the main window's MDI area.
void ExchangeDialogsTest::dragChildInsideMainWindow()
{
    DateRangeDialog* form = DateRangeDialog::Show(QStringLiteral("frmPrint"));
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QVERIFY(sub);
    QCOMPARE(sub->size(), form->size());
    QVERIFY(!form->mask().isEmpty());
    const QPoint before = sub->pos();
    dragBy(child<QLabel>(form, "imgTitleMain"), QPoint(25, 15));
    QCOMPARE(sub->pos(), before + QPoint(25, 15));
    // The subwindow stays inside the MDI area's viewport rather than becoming a top-level window.
    QCOMPARE(sub->parentWidget(), frmMain::Instance()->MdiArea()->viewport());
    dragBy(child<QLabel>(form, "lblTitle"), QPoint(-5, 10), Qt::RightButton);
    QCOMPARE(sub->pos(), before + QPoint(20, 25));
}

// Creates the QApplication and runs every slot; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ExchangeDialogsTest)
#include "test_exchange_dialogs.moc"
