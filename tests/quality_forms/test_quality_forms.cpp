// The quality-certificate record forms built from one design: frmRegister05gl saving a voided
// certificate into VC_VEHICLE01 of the outside catalog KOPR (an SQLite stand-in here), and
// frmRegister04glAA, the record form the outside list fills and shows modal.
#include "ExchangeForms.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "ListForms.h"
#include "Look.h"
#include "OutsideServer.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "XPButton.h"
#include "frmRegister04glAA.h"
#include "frmRegister05gl.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

using kopr::test::TestEnvironment;

namespace {

// The columns of VC_VEHICLE01 and the box of frmRegister05gl each is saved from, in the order of
// the certificate's items.
const QList<QPair<QString, int>> kVoidedColumns = {
    {"clxh", 5},     {"zchgzbh", 1},  {"WZHGZBH", 45},       {"clzzqymc", 51}, {"clpp", 3},
    {"clmc", 4},     {"clsbdh", 6},   {"cjh", 7},            {"csys", 8},      {"dpxh", 9},
    {"dpid", 10},    {"dphgzbh", 11}, {"fdjxh", 12},         {"fdjh", 13},     {"rlzl", 14},
    {"pl", 15},      {"gl", 16},      {"pfbz", 17},          {"wkc", 18},      {"wkk", 19},
    {"wkg", 20},     {"hxnbc", 21},   {"hxnbk", 22},         {"hxnbg", 23},    {"gbthps", 24},
    {"lts", 25},     {"ltgg", 26},    {"qlj", 27},           {"hlj", 28},      {"zj", 29},
    {"zh", 30},      {"zs", 31},      {"zxxs", 32},          {"zzl", 33},      {"zbzl", 34},
    {"edzzl", 35},   {"zzllyxs", 36}, {"zqyzzl", 37},        {"bgcazzdyxzzl", 38},
    {"jsszcrs", 39}, {"edzk", 40},    {"zgcs", 41},          {"clzzrq", 43},   {"fzrq", 44},
    {"bz", 46},      {"qybz", 47},    {"cpscdz", 50},        {"qyqtxx", 48},   {"cllx", 49},
};

// The operation date put into both rows; no box maps to CZRQ, so a save must leave this exact text
// in place, which everyColumnWritten checks.
const QString kStoredCzrq = QStringLiteral("2010-05-12 15:00:00");

// Objects queued with deleteLater are deleted only when DeferredDelete events are handled. Sending
// those events here deletes them at once, so a later Instance() or findTopLevel sees no window
// left over from an unloaded form.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Scans every top-level widget, hidden ones included, and returns the first whose object name
// matches, or nullptr when none does.
QWidget* findTopLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// The caption beside a box: the nearest label to its left on the same line.
QString captionBeside(const QWidget* box)
{
    // A label qualifies only if its right edge is strictly left of the box's left edge and the
    // box's vertical centre lies within the label's top..bottom. Among those, the one with the
    // largest right edge wins. Example: a box with left 200 and centre y 50, and labels spanning y
    // 40..60 with right edges 100 and 180: the one ending at 180 is returned.
    const QRect place = box->geometry();
    const QLabel* nearest = nullptr;
    for (const QLabel* label : box->parentWidget()->findChildren<QLabel*>()) {
        const QRect r = label->geometry();
        if (r.right() >= place.left() || place.center().y() < r.top() || place.center().y() > r.bottom())
            continue;
        if (!nearest || r.right() > nearest->geometry().right())
            nearest = label;
    }
    // An empty text means no label qualified.
    return nearest ? nearest->text() : QString();
}

// Sorted, so comparing the list from before a click with the list from after it does not depend on
// the order Qt lists windows in.
QStringList visibleTopLevelNames()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << w->objectName();
    names.sort();
    return names;
}

}  // namespace

// init gives each test a new catalog file, UserLevel 0 and an empty message log. cleanup unloads
// both forms and deletes them at once. A form built by Instance or Show in one test therefore
// never carries boxes or values into the next.
class QualityFormsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // frmRegister05gl
    void voidedFormDesign();
    void voidedCaptions_data();
    void voidedCaptions();
    void gate_data();
    void gate();
    void everyColumnWritten();
    void quotesAndBlanksStayAsTyped();
    void unknownId_data();
    void unknownId();
    void failuresShowTheirDescription_data();
    void failuresShowTheirDescription();
    void labelClickDoesNothing();

    // frmRegister04glAA
    void recordFormBoxes();
    void recordFormCaptions_data();
    void recordFormCaptions();
    void recordFormShowsFirmName();
    void recordFormButtonsDoNothing();
    void recordFormModalThroughRegistry();

private:
    // Fills the stand-in's rows: ID 1 and 2, every column "old", CZRQ kStoredCzrq.
    void createCatalog(bool withTable = true);
    // Returns the row's values in kVoidedColumns order with CZRQ last, 50 entries in all. When the
    // file cannot be opened or the ID has no row, it returns a one-entry list naming the reason,
    // so a failed comparison prints it.
    QStringList row(int id);
    // Puts a distinct value into each saved box and the ID into Text42.
    frmRegister05gl* filledForm(const QString& id);

    // Made in initTestCase and destroyed in cleanupTestCase. Its messages member records every
    // message request the forms make.
    std::unique_ptr<TestEnvironment> env_;
    // Path of the current test's catalog file; each createCatalog call replaces it.
    QString catalog_;
};

void QualityFormsTest::initTestCase()
{
    // The environment is made before the forms are registered, so the registry and the forms run
    // inside it.
    env_ = std::make_unique<TestEnvironment>();
    RegisterListForms();
    RegisterExchangeForms();
}

void QualityFormsTest::init()
{
    // gate changes UserLevel; 0 is reset here because 0 passes the gate.
    UserLevel = 0;
    createCatalog();
    // Cleared so each test counts only the message requests its own steps made.
    env_->messages.clear();
}

void QualityFormsTest::cleanup()
{
    frmRegister05gl::Unload();
    frmRegister04glAA::Unload();
    flushDeletes();
    // Removes the KOPR name's file mapping, so no test reaches a catalog set up by an earlier one.
    kopr::outside::ClearCatalogFilesForTests();
}

void QualityFormsTest::cleanupTestCase()
{
    env_.reset();
}

void QualityFormsTest::createCatalog(bool withTable)
{
    // Each call makes a new file name, for example kopr-5.db and then kopr-6.db.
    // createCatalog(false) after init's call then yields a file without the table, not the earlier
    // file with it.
    static int serial = 0;
    catalog_ = env_->path(QStringLiteral("kopr-%1.db").arg(++serial));
    kopr::db::Connection c;
    QVERIFY(c.openOrCreate(catalog_));
    // SQLite then does not wait for each write to reach the disk.
    QVERIFY(c.exec(QStringLiteral("PRAGMA synchronous = OFF")));
    if (withTable) {
        // The table holds ID as the integer key, one TEXT column per saved box and CZRQ last. That
        // is 51 columns for the 49 entries of kVoidedColumns.
        QStringList columns{QStringLiteral("\"ID\" INTEGER PRIMARY KEY")};
        for (const auto& column : kVoidedColumns)
            columns << QStringLiteral("\"%1\" TEXT").arg(column.first);
        columns << QStringLiteral("\"CZRQ\" TEXT");
        QVERIFY2(c.exec(QStringLiteral("CREATE TABLE \"VC_VEHICLE01\" (%1)").arg(columns.join(QLatin1Char(',')))),
                 qPrintable(c.lastError()));
        // The insert lists ID and CZRQ first, then the saved columns. row() selects the saved
        // columns first and CZRQ last, so the two orders differ.
        QStringList names{QStringLiteral("\"ID\""), QStringLiteral("\"CZRQ\"")};
        for (const auto& column : kVoidedColumns)
            names << QStringLiteral("\"%1\"").arg(column.first);
        // One "?" per named column, 51 in all, filled in the same order as the values list below.
        const QString insert = QStringLiteral("INSERT INTO \"VC_VEHICLE01\" (%1) VALUES (%2)")
                                   .arg(names.join(QLatin1Char(',')),
                                        QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        for (int id : {1, 2}) {
            // Values line up with the names: ID, then kStoredCzrq, then "old" for each of the 49
            // saved columns.
            QVariantList values{id, kStoredCzrq};
            for (int i = 0; i < kVoidedColumns.size(); ++i)
                values << QStringLiteral("old");
            QVERIFY2(c.exec(insert, values), qPrintable(c.lastError()));
        }
    }
    // From here on, the catalog named KOPR opens this file, so the form's save writes into it.
    kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), catalog_);
}

QStringList QualityFormsTest::row(int id)
{
    kopr::db::Connection c;
    if (!c.open(catalog_))
        return {QStringLiteral("cannot open")};
    QStringList names;
    for (const auto& column : kVoidedColumns)
        names << QStringLiteral("\"%1\"").arg(column.first);
    names << QStringLiteral("\"CZRQ\"");
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("SELECT %1 FROM \"VC_VEHICLE01\" WHERE \"ID\" = ?").arg(names.join(QLatin1Char(','))));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {QStringLiteral("no row")};
    QStringList values;
    for (int i = 0; i < names.size(); ++i)
        values << q.value(i).toString();
    return values;
}

frmRegister05gl* QualityFormsTest::filledForm(const QString& id)
{
    // The form is opened by name through the registry, as a caller would. qobject_cast yields
    // nullptr when nothing of this type comes back, and the caller's QVERIFY then fails.
    auto* form = qobject_cast<frmRegister05gl*>(kopr::ShowForm(QStringLiteral("frmRegister05gl")));
    if (!form)
        return nullptr;
    // Each saved box gets "v" and its own number, for example Text45 gets "v45". A column's value
    // then shows which box it came from, so WZHGZBH must read "v45".
    for (const auto& column : kVoidedColumns)
        form->Text(column.second)->setText(QStringLiteral("v%1").arg(column.second));
    // Text42 holds the row ID. It is not in kVoidedColumns, so it is the only box set to something
    // other than a "v" value.
    form->Text(42)->setText(id);
    return form;
}

void QualityFormsTest::voidedFormDesign()
{
    frmRegister05gl* form = frmRegister05gl::Show();
    QCOMPARE(form->windowTitle(), QStringLiteral("作废合格证管理"));
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The 49 saved boxes, the ID and Text2: boxes 1..51, no more.
    QList<int> expected;
    // Boxes 2 (configuration, not saved) and 42 (ID) complete the 49 saved ones, giving exactly
    // 1..51 in ascending order.
    for (int n = 1; n <= 51; ++n)
        expected << n;
    QCOMPARE(form->BoxNumbers(), expected);
    // Looking a box up by object name must yield the same widget as Text(n), because callers find
    // boxes by name.
    for (int n : expected)
        QVERIFY2(form->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(n)) == form->Text(n), qPrintable(QString::number(n)));
    // Every box starts empty, the two dates too; the three pickers show today.
    for (int n : expected)
        QCOMPARE(form->Text(n)->text(), QString());
    for (int n = 1; n <= 3; ++n) {
        QVERIFY(form->Picker(n));
        QCOMPARE(form->Picker(n)->objectName(), QStringLiteral("DTPicker%1").arg(n));
        QCOMPARE(form->Picker(n)->date(), QDate::currentDate());
    }
    auto* command = form->findChild<QAbstractButton*>(QStringLiteral("Command2"));
    QVERIFY(command);
    QCOMPARE(command->text(), QStringLiteral("修改作废合格证"));
    QStringList captions;
    for (const QLabel* label : form->findChildren<QLabel*>())
        captions << label->text();
    // Captions that stand alone with no box beside them; each must appear among the form's labels.
    for (const char* lone : {"34.制动方式(前/后)", "35.制动操作方式(前/后)", "车辆制造企业信息："})
        QVERIFY2(captions.contains(QString::fromUtf8(lone)), lone);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred on the screen (within the window frame's few pixels).
    QVERIFY((form->frameGeometry().center() - centre).manhattanLength() <= 6);
}

void QualityFormsTest::voidedCaptions_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    // Text45 is the certificate number's second box: its nearest label on the left is the item's
    // caption, with no label of its own between them.
    QTest::newRow("certificate number, second box") << "Text45" << "1.合格证编号";
    QTest::newRow("issue date") << "Text44" << "2.发证日期";
    QTest::newRow("issue date's picker") << "DTPicker3" << "2.发证日期";
    QTest::newRow("manufacture date") << "Text43" << "36.车辆制造日期";
    QTest::newRow("manufacture date's picker") << "DTPicker1" << "36.车辆制造日期";
    QTest::newRow("vehicle type") << "Text49" << "④.车辆类型";
    // The caption here is the label whose click labelClickDoesNothing tries.
    QTest::newRow("rated load, the caption Label1") << "Text35" << "27额定载质量";
    QTest::newRow("configuration, not saved") << "Text2" << "3.配置及特性";
    QTest::newRow("production address") << "Text50" << "产品生产地址：";
    QTest::newRow("standard") << "Text47" << "本产品经过检验，符合";
}

void QualityFormsTest::voidedCaptions()
{
    QFETCH(QString, box);
    QFETCH(QString, caption);
    // The form is built but not shown; captionBeside compares only widget geometry.
    frmRegister05gl* form = frmRegister05gl::Instance();
    auto* control = form->findChild<QWidget*>(box);
    QVERIFY(control);
    QCOMPARE(captionBeside(control), caption);
}

void QualityFormsTest::gate_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("passes");
    // Levels 0 and 4 save and 5 is refused, so the gate's boundary lies between 4 and 5.
    QTest::newRow("0, the value the login keeps") << 0 << true;
    QTest::newRow("4") << 4 << true;
    QTest::newRow("5") << 5 << false;
}

void QualityFormsTest::gate()
{
    QFETCH(int, level);
    QFETCH(bool, passes);
    UserLevel = level;
    frmRegister05gl* form = filledForm(QStringLiteral("1"));
    QVERIFY(form);
    const QStringList before = row(1);
    QTest::mouseClick(form->findChild<QAbstractButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    // Either way the click produces exactly one message request.
    QCOMPARE(env_->messages.requests.size(), 1);
    const kopr::MessageRequest shown = env_->messages.requests.first();
    QCOMPARE(shown.title, QString());  // the program's title
    if (passes) {
        QCOMPARE(shown.text, QStringLiteral("修改成功"));
        // clxh is the first column row() returns and is saved from Text5, which filledForm set to
        // "v5".
        QCOMPARE(row(1).first(), QStringLiteral("v5"));
    } else {
        QCOMPARE(shown.text, QString::fromUtf8(kopr::kNotAdministratorText));
        QCOMPARE(shown.icon, kopr::MsgIcon::Critical);
        // A refused save leaves every value of the row, CZRQ included, as it was.
        QCOMPARE(row(1), before);
    }
}

void QualityFormsTest::everyColumnWritten()
{
    frmRegister05gl* form = filledForm(QStringLiteral("2"));
    QVERIFY(form);
    form->Save();
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("修改成功")});
    const QStringList saved = row(2);
    // 49 saved columns plus CZRQ gives 50 values.
    QCOMPARE(saved.size(), kVoidedColumns.size() + 1);
    for (int i = 0; i < kVoidedColumns.size(); ++i)
        QVERIFY2(saved.at(i) == QStringLiteral("v%1").arg(kVoidedColumns.at(i).second),
                 qPrintable(kVoidedColumns.at(i).first + QStringLiteral(": ") + saved.at(i)));
    QCOMPARE(saved.last(), kStoredCzrq);  // the operation date is no box's
    // The other row keeps its values.
    const QStringList other = row(1);
    // Row 1 still holds "old" in all 49 saved columns, so the save touched only row 2.
    QCOMPARE(other.count(QStringLiteral("old")), kVoidedColumns.size());
}

void QualityFormsTest::quotesAndBlanksStayAsTyped()
{
    frmRegister05gl* form = filledForm(QStringLiteral("1"));
    QVERIFY(form);
    // An apostrophe, leading and trailing blanks and SQL text must come back exactly as typed, and
    // the table must still exist afterwards.
    form->Text(4)->setText(QStringLiteral("O'Neil特种车"));
    form->Text(46)->setText(QStringLiteral("  备注 '; DROP TABLE \"VC_VEHICLE01\"; -- "));
    form->Text(43)->clear();  // an empty box is saved as an empty text
    form->Save();
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("修改成功")});
    const QStringList saved = row(1);
    // Index 5 of row() is clmc (Text4); index 44 is bz (Text46); index 42 is clzzrq (Text43).
    QCOMPARE(saved.at(5), QStringLiteral("O'Neil特种车"));                              // clmc
    QCOMPARE(saved.at(44), QStringLiteral("  备注 '; DROP TABLE \"VC_VEHICLE01\"; -- "));  // bz, untrimmed
    QCOMPARE(saved.at(42), QString());                                                    // clzzrq
    QCOMPARE(row(2).count(QStringLiteral("old")), kVoidedColumns.size());
}

void QualityFormsTest::unknownId_data()
{
    QTest::addColumn<QString>("id");
    // The message repeats the ID as typed, for example "ID [999] 没有找到！", and neither row changes.
    QTest::newRow("no such row") << "999";
    QTest::newRow("empty, the form shown without a row") << "";
    QTest::newRow("text") << "x'1";
}

void QualityFormsTest::unknownId()
{
    QFETCH(QString, id);
    const QStringList before1 = row(1), before2 = row(2);
    frmRegister05gl* form = filledForm(id);
    QVERIFY(form);
    form->Save();
    QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("ID [") + id + QStringLiteral("] 没有找到！")});
    QCOMPARE(row(1), before1);
    QCOMPARE(row(2), before2);
}

void QualityFormsTest::failuresShowTheirDescription_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("named");  // a part of the description shown
    // Each failure's message must contain the named part: the missing file's name, or the table's
    // name when the file has no such table.
    QTest::newRow("catalog not reachable") << false << "missing-kopr.db";
    QTest::newRow("no such table") << true << "VC_VEHICLE01";
}

void QualityFormsTest::failuresShowTheirDescription()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, named);
    // A new file without the VC_VEHICLE01 table replaces the one init made.
    if (fileExists)
        createCatalog(false);
    else
        kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), env_->path(QStringLiteral("missing-kopr.db")));
    frmRegister05gl* form = filledForm(QStringLiteral("1"));
    QVERIFY(form);
    form->Save();
    QCOMPARE(env_->messages.requests.size(), 1);
    // Exactly one Critical message, with no success text after it.
    QCOMPARE(env_->messages.requests.first().icon, kopr::MsgIcon::Critical);
    QVERIFY2(env_->messages.lastText().contains(named), qPrintable(env_->messages.lastText()));
    QVERIFY(!env_->messages.lastText().contains(QStringLiteral("修改成功")));
}

void QualityFormsTest::labelClickDoesNothing()
{
    frmRegister05gl* form = frmRegister05gl::Show();
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("27额定载质量"));
    const QStringList before = visibleTopLevelNames();
    // Clicking Label1 must open no window and show no message.
    QTest::mouseClick(label, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(visibleTopLevelNames(), before);
    QVERIFY(env_->messages.requests.isEmpty());
}

void QualityFormsTest::recordFormBoxes()
{
    frmRegister04glAA* form = frmRegister04glAA::Instance();
    QCOMPARE(form->objectName(), QStringLiteral("frmRegister04glAA"));
    QCOMPARE(form->windowTitle(), QStringLiteral("合格证新信息管理"));
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form->size(), QSize(kopr::Px(12615), kopr::Px(10845)));
    QCOMPARE(form->palette().color(QPalette::Window), kopr::VbColor(0xD9BC8C));
    // The boxes sit on a container whose background colour differs from the form's own.
    QCOMPARE(form->Text(1)->parentWidget()->palette().color(QPalette::Window), kopr::VbColor(0xE6FDFC));
    // Boxes found by name, as the outside list fills them.
    for (int n = 1; n <= 63; ++n) {
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(n));
        QVERIFY2(box, qPrintable(QString::number(n)));
        QCOMPARE(form->Text(n), box);
    }
    // Boxes run from Text1 to Text63 with no gap; Text64 must not exist.
    QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("Text64")));
    // The boxes the list fills show red text; those it leaves alone do not.
    const QColor red = kopr::VbColor(0x0000FF);
    // Boxes the outside list fills use the red text colour; the listed others do not.
    for (int n : {1, 7, 42, 44, 50, 53})
        QCOMPARE(form->Text(n)->palette().color(QPalette::Text), red);
    for (int n : {2, 52, 56, 60})
        QVERIFY(form->Text(n)->palette().color(QPalette::Text) != red);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(form->Picker(n)->date(), QDate::currentDate());
}

void QualityFormsTest::recordFormCaptions_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::newRow("maker") << "Text51" << "单位名称";
    QTest::newRow("manufacture date") << "Text43" << "36.车辆制造日期";
    QTest::newRow("issue date") << "Text44" << "37.发证日期";
    QTest::newRow("issue date's picker") << "DTPicker2" << "37.发证日期";
    QTest::newRow("operation date") << "Text53" << "38。操作日期";
    QTest::newRow("operation date's picker") << "DTPicker3" << "38。操作日期";
    QTest::newRow("firm name box") << "Text56" << "35.单位名称转向轴个数";
    QTest::newRow("fuel use, middle box") << "Text58" << "油耗/纯电动";
    QTest::newRow("vehicle type") << "Text49" << ".车辆类型";
    QTest::newRow("paper number") << "Text62" << "纸张号";
    QTest::newRow("maker's other information") << "Text48" << "车辆制造企业其它信息";
}

void QualityFormsTest::recordFormCaptions()
{
    QFETCH(QString, box);
    QFETCH(QString, caption);
    auto* control = frmRegister04glAA::Instance()->findChild<QWidget*>(box);
    QVERIFY(control);
    QCOMPARE(captionBeside(control), caption);
}

void QualityFormsTest::recordFormShowsFirmName()
{
    // Text56 takes the firm name when the form is loaded.
    QCOMPARE(frmRegister04glAA::Instance()->Text(56)->text(), kopr::FirmName());
    // Unloading and deleting the form at once makes the next Instance() build a new form that
    // reads the changed setting, instead of returning the old one.
    frmRegister04glAA::Unload();
    flushDeletes();
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("FirmName"), QStringLiteral("某某专用汽车有限公司"));
    QCOMPARE(frmRegister04glAA::Instance()->Text(56)->text(), QStringLiteral("某某专用汽车有限公司"));
    // Cleared again so the saved firm name does not carry into later tests, whose checks compare
    // against FirmName().
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("FirmName"), QString());
}

void QualityFormsTest::recordFormButtonsDoNothing()
{
    frmRegister04glAA* form = frmRegister04glAA::Show();
    for (int n = 1; n <= 63; ++n)
        form->Text(n)->setText(QStringLiteral("t%1").arg(n));
    const QStringList windows = visibleTopLevelNames();
    const QStringList captions{"新增合格证", "修改合格证", "打印全合格证", "添加校验码", "二维条码"};
    QStringList shown;
    for (int i = 1; i <= 5; ++i) {
        // Button returns a QAbstractButton; the cast to XPButton is needed to read its Caption.
        QAbstractButton* button = form->Button(QStringLiteral("XPButton%1").arg(i));
        QVERIFY(button);
        auto* owned = qobject_cast<XPButton*>(button);
        QVERIFY(owned);
        shown << owned->Caption();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // The five captions must appear in button order. Their clicks open no window, show no message
    // and leave every box's text unchanged.
    QCOMPARE(shown, captions);
    QCOMPARE(visibleTopLevelNames(), windows);
    QVERIFY(env_->messages.requests.isEmpty());
    QVERIFY(form->isVisible());
    for (int n = 1; n <= 63; ++n)
        QCOMPARE(form->Text(n)->text(), QStringLiteral("t%1").arg(n));
}

void QualityFormsTest::recordFormModalThroughRegistry()
{
    // A caller fills the boxes by name and shows the form modal; the call returns once the
    // user closes it, and the closed form is loaded anew next time.
    frmRegister04glAA* form = frmRegister04glAA::Instance();
    form->findChild<QLineEdit*>(QStringLiteral("Text42"))->setText(QStringLiteral("17"));
    form->Text(56)->setText(QStringLiteral("changed"));
    bool wasModal = false;
    QString idShown;
    // ShowFormModal blocks, so the check is queued first. It runs once the modal loop handles
    // events, records whether the shown form is the active modal widget and what Text42 holds,
    // then closes the form, which ends the modal call.
    QTimer::singleShot(0, [&] {
        QWidget* shown = findTopLevel(QStringLiteral("frmRegister04glAA"));
        if (!shown)
            return;
        wasModal = shown->isVisible() && shown->isModal() && QApplication::activeModalWidget() == shown;
        idShown = shown->findChild<QLineEdit*>(QStringLiteral("Text42"))->text();
        shown->close();
    });
    kopr::ShowFormModal(QStringLiteral("frmRegister04glAA"));
    QVERIFY(wasModal);
    QCOMPARE(idShown, QStringLiteral("17"));
    // Closing the shown form drops the instance, so Existing() reports none.
    QVERIFY(!frmRegister04glAA::Existing());
    flushDeletes();
    QVERIFY(!findTopLevel(QStringLiteral("frmRegister04glAA")));
    // The new instance starts with an empty ID box and the firm name back in Text56: nothing typed
    // before the close survives.
    QCOMPARE(frmRegister04glAA::Instance()->Text(42)->text(), QString());
    QCOMPARE(frmRegister04glAA::Instance()->Text(56)->text(), kopr::FirmName());
}

QTEST_MAIN(QualityFormsTest)
#include "test_quality_forms.moc"
