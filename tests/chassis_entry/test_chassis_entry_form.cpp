// The chassis entry form as a clerk meets it: the window, the lists its load fills (with and
// without a vehicle model), the gear-ratio pick against typing, the code-table refills that load
// it unseen, the side buttons (five modal, one modeless), "导数据" from 合格证数据表A, 关闭, and
// the main window's hidden button that opens it.
#include "ChassisEntryTestHelpers.h"
#include "ChassisForms.h"
#include "CodeTableForm.h"
#include "CodeTableForms.h"
#include "FormRegistry.h"
#include "frmMain.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>

using namespace entrytest;
using kopr::codetables::CodeTableForm;
using kopr::test::TestEnvironment;

namespace {

// The name every case passes to kopr::ShowForm and kopr::AppendToFormList to reach the entry form.
const QString kEntry = QStringLiteral("底盘输入");

// Inserts each row of values into the table in the order given, with one parameterised statement
// whose values are bound rather than spliced. Each row must hold one value per column. An empty
// QVariant binds NULL. Any failed insert ends the whole run with qFatal, naming the table and the
// database's last error.
void InsertValues(TestEnvironment& env, const QString& table, const QStringList& columns,
                  const QList<QVariantList>& rows)
{
    // The column list and the "?" marks are built once and shared by every row. For example,
    // columns {"主管签名"} give one mark and one quoted name.
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << kopr::db::QuoteIdent(c);
        marks << QStringLiteral("?");
    }
    // Rows go in one at a time, so their insertion order is the rowid order that the form's lists
    // and Rows() later follow.
    for (const QVariantList& row : rows)
        if (!env.db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(kopr::db::QuoteIdent(table), quoted.join(QLatin1Char(',')),
                                    marks.join(QLatin1Char(','))),
                           row))
            qFatal("insert into %s: %s", qPrintable(table), qPrintable(env.db().lastError()));
}

// Code tables of two vehicle models, M1 and M2, rows interleaved.
void ArrangeCodeTables(TestEnvironment& env)
{
    // The matching commit comes after the last insert, so a qFatal in between leaves the
    // transaction open.
    env.db().begin();  // one write to the disk
    // M2's maker comes before M1's, so the expected lists {"玉柴","潍柴"} show row order rather than
    // model order.
    InsertValues(env, QStringLiteral("发动机制造商"), {"车辆型号名称代号", "发动机型号", "发动机制造商"},
                 {{"M2", "YC4", "玉柴"}, {"M1", "WP10", "潍柴"}});
    InsertValues(env, QStringLiteral("主管签名"), {"主管签名"}, {{"张工"}, {"李工"}});
    // Fills a code table whose value column bears the table's own name with three rows: M1's
    // value, M2's value, then M1's value with an apostrophe. For 离合器型式 that gives M1 {单片干式, 单片干式'}
    // and M2 {双片}. The quoted copy checks that a quote in a value passes through unchanged.
    const auto byModel = [&](const char* table, const QString& m1, const QString& m2) {
        const QString name = QString::fromUtf8(table);
        InsertValues(env, name, {QStringLiteral("车辆型号"), name},
                     {{QStringLiteral("M1"), m1}, {QStringLiteral("M2"), m2}, {QStringLiteral("M1"), m1 + QStringLiteral("'")}});
    };
    byModel("离合器型式", QStringLiteral("单片干式"), QStringLiteral("双片"));
    byModel("气缸数和排列", QStringLiteral("直列6缸"), QStringLiteral("V8"));
    byModel("底盘型号", QStringLiteral("DP1"), QStringLiteral("DP2"));
    byModel("制造装置说明", QStringLiteral("气压"), QStringLiteral("液压"));
    byModel("驱动轴", QStringLiteral("4x2"), QStringLiteral("6x4"));
    byModel("车辆识别号", QStringLiteral("LKR1"), QStringLiteral("LKR2"));
    byModel("变速器型式", QStringLiteral("8档"), QStringLiteral("12档"));
    // Two 速比 rows share the name S1: the first has 6.5/3.2/2.1/1.4/0.8, the third all 9s. S2's 速比4
    // is NULL. These cover the duplicate-set and empty-box cases of gearRatios.
    InsertValues(env, QStringLiteral("速比"), {"车辆型号", "速比", "速比1", "速比2", "速比3", "速比4", "速比5"},
                 {{"M1", "S1", "6.5", "3.2", "2.1", "1.4", "0.8"},
                  {"M2", "S2", "7.1", "4.0", "2.5", QVariant(), "1.0"},
                  {"M1", "S1", "9", "9", "9", "9", "9"}});
    env.db().commit();
}

// Reads txtFields(98) to txtFields(102), the five boxes that a gear-ratio pick fills with 速比1 to
// 速比5 in that order.
QStringList RatioBoxes()
{
    QStringList texts;
    for (int i = 98; i <= 102; ++i)
        texts << Text(QStringLiteral("txtFields(%1)").arg(i));
    return texts;
}

}  // namespace

// One TestEnvironment serves every case. init empties its rows, and cleanup unloads whatever form
// the case built, so each case starts with no entry form and no vehicle model.
class TestChassisEntryForm : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env_;

private slots:
    // The environment is built before both form groups are registered, and only once for the whole
    // class.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        RegisterCodeTableForms();
        RegisterChassisForms();
    }
    // Runs before every case and every data row, so each row starts from empty tables and no
    // message requests.
    void init() { ResetRows(*env_); }
    // FormGuard's destructor runs when this function returns. It unloads the form, runs the
    // deferred deletions and clears the vehicle model. QtTest calls cleanup even after a failed
    // check.
    void cleanup() { FormGuard end; }
    void cleanupTestCase() { env_.reset(); }

    // A top-level window of fixed size without minimise and maximise buttons.
    void window()
    {
        // ShowForm returns the widget it shows, and that must be the same object Form() hands out.
        QWidget* form = kopr::ShowForm(kEntry);
        QCOMPARE(form, static_cast<QWidget*>(Form()));
        QVERIFY(form->isVisible());
        QVERIFY(form->isWindow());
        QVERIFY(!form->parentWidget());
        QCOMPARE(form->windowTitle(), QStringLiteral("底盘一致性证书特商"));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        // 14715 / 15 = 981 and 13515 / 15 = 901, so the fixed size is 981 by 901 pixels.
        QCOMPARE(form->size(), QSize(14715 / 15, 13515 / 15));
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // A second ShowForm by name must return the shown instance, not build another.
        QCOMPARE(kopr::ShowForm(kEntry), form);  // one instance
        QVERIFY(env_->messages.requests.isEmpty());
    }

    // With no model, Combo1 to Combo4, Combo13 and Combo6 still list every row of their tables.
    // Lists tied to a model stay empty. Combo24 and Combo15 hold fixed items whatever the tables
    // hold.
    void listsAfterLoad_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        const QStringList makers = {"玉柴", "潍柴"};
        for (const char* list : {"Combo1", "Combo2", "Combo3"})
            QTest::newRow(list) << "" << list << makers;
        QTest::newRow("Combo4") << "" << "Combo4" << QStringList{"张工", "李工"};
        // Every row of 速比, duplicates included; 变速器型式 of every model.
        QTest::newRow("Combo13") << "" << "Combo13" << QStringList{"S1", "S2", "S1"};
        QTest::newRow("Combo6") << "" << "Combo6" << QStringList{"8档", "12档", "8档'"};
        // Without a model the model's lists stay empty.
        for (const char* list : {"Combo5", "Combo11", "combo7", "Combo8", "Combo9", "combo12"})
            QTest::newRow(qPrintable(QStringLiteral("%1 no model").arg(QString::fromUtf8(list)))) << "" << list << QStringList{};
        QTest::newRow("Combo5 M1") << "M1" << "Combo5" << QStringList{"单片干式", "单片干式'"};
        QTest::newRow("Combo11 M1") << "M1" << "Combo11" << QStringList{"直列6缸", "直列6缸'"};
        QTest::newRow("combo7 M1") << "M1" << "combo7" << QStringList{"DP1", "DP1'"};
        QTest::newRow("Combo8 M1") << "M1" << "Combo8" << QStringList{"气压", "气压'"};
        QTest::newRow("Combo9 M2") << "M2" << "Combo9" << QStringList{"6x4"};
        QTest::newRow("combo12 M2") << "M2" << "combo12" << QStringList{"LKR2"};
        // A model with a quote is a value like any other.
        QTest::newRow("quoted model") << "M1' OR '1'='1" << "Combo5" << QStringList{};
        QTest::newRow("Combo24 design") << "" << "Combo24" << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("Combo15 design") << "" << "Combo15" << QStringList{"是", "否"};
        QTest::newRow("Combo22 starts empty") << "M1" << "Combo22" << QStringList{};
        QTest::newRow("Combo23 starts empty") << "M1" << "Combo23" << QStringList{};
    }
    // The model is set before the first Items call, which through Form() creates and loads the
    // form. The load therefore already sees the model, and the tables must be filled before it.
    void listsAfterLoad()
    {
        QFETCH(QString, model);
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        ArrangeCodeTables(*env_);
        ChassisEntryForm::SetVehicleModel(model);
        QCOMPARE(Items(list), items);
        QCOMPARE(List(list)->currentText(), QString());  // nothing chosen
        QCOMPARE(List(list)->currentIndex(), -1);
        // Each of the three date pickers reads today's date as yyyy-MM-dd after the load.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (const char* picker : {"DTPicker1", "DTPicker2", "DTPicker3"})
            QCOMPARE(Text(QString::fromUtf8(picker)), today);
        QCOMPARE(Text(QStringLiteral("Text3")), QStringLiteral("Text3"));
        QCOMPARE(Text(QStringLiteral("txtLast")), QString());
        QVERIFY(env_->messages.requests.isEmpty());
    }

    // A failing load says why and leaves the form usable.
    void loadFailureIsShown()
    {
        // The table is dropped before Form() first runs, so the load itself meets the missing
        // table.
        KOPR_EXEC(*env_, QStringLiteral("DROP TABLE \"主管签名\""));
        QVERIFY(Form());
        QCOMPARE(env_->messages.requests.size(), 1);
        // The message must name the table the load could not read.
        QVERIFY2(env_->messages.lastText().contains(QStringLiteral("主管签名")), qPrintable(env_->messages.lastText()));
        QCOMPARE(Items(QStringLiteral("Combo1")).size(), 0);
        QString error;
        // Restores the dropped table here, so later cases do not depend on ResetRows rebuilding
        // it.
        QVERIFY2(kopr::db::ApplySchema(env_->db(), &error), qPrintable(error));
    }

    // Opened by name again after such a load, the form reads its lists where it stands: each in
    // place of what it held (an item a code table appended meanwhile is not listed twice), what
    // the clerk typed kept, no other box.
    void failedLoadReadAgainWhereItStands()
    {
        // A rename rather than a drop keeps the signature rows, so they can come back for the
        // second load.
        ArrangeCodeTables(*env_);
        KOPR_EXEC(*env_, QStringLiteral("ALTER TABLE \"主管签名\" RENAME TO \"主管签名旧\""));
        QWidget* form = kopr::ShowForm(kEntry);
        QVERIFY(form);
        QCOMPARE(env_->messages.requests.size(), 1);
        // ShowForm still returns and shows the form after a failed load, and LoadFailed marks it
        // for a reload.
        QVERIFY(kopr::LoadFailed(form));
        // All or nothing: the makers, read before the signatures, are not listed either.
        QCOMPARE(Items(QStringLiteral("Combo1")), QStringList());
        // Text typed into Combo1's edit and into txtFields(1) while the load has failed; the
        // second load must keep both.
        QTest::keyClicks(List(QStringLiteral("Combo1"))->lineEdit(), QStringLiteral("typed"));
        QTest::keyClicks(Form()->controls().lineEdit(QStringLiteral("txtFields(1)")), QStringLiteral("H1"));
        KOPR_EXEC(*env_, QStringLiteral("ALTER TABLE \"主管签名旧\" RENAME TO \"主管签名\""));
        // S9 is added both to the table and, by append, to the still-empty Combo13. The reload
        // must show it once, at its rowid place, because a reload replaces a list instead of
        // adding to it.
        InsertValues(*env_, QStringLiteral("速比"), {"速比"}, {{"S9"}});
        kopr::AppendToFormList(kEntry, QStringLiteral("Combo13"), {QStringLiteral("S9")});

        // The second ShowForm reloads the same widget. The message count stays at one, and
        // LoadFailed is cleared.
        QCOMPARE(kopr::ShowForm(kEntry), form);
        QCOMPARE(env_->messages.requests.size(), 1);
        QVERIFY(!kopr::LoadFailed(form));
        QCOMPARE(Items(QStringLiteral("Combo1")), QStringList({"玉柴", "潍柴"}));
        QCOMPARE(Items(QStringLiteral("Combo4")), QStringList({"张工", "李工"}));
        QCOMPARE(Items(QStringLiteral("Combo13")), QStringList({"S1", "S2", "S1", "S9"}));
        QCOMPARE(Text(QStringLiteral("Combo1")), QStringLiteral("typed"));
        // Combo4 has no typed text, so it stays empty even though its items are back.
        QCOMPARE(Text(QStringLiteral("Combo4")), QString());
        QCOMPARE(Text(QStringLiteral("txtFields(1)")), QStringLiteral("H1"));
    }

    // Each row gives an action, whether the S2 set is deleted after the load, and the five box
    // texts expected afterwards.
    void gearRatios_data()
    {
        QTest::addColumn<QString>("action");  // "down N": N presses of the down key; "type X"
        QTest::addColumn<bool>("dropS2");     // the S2 set deleted after the load
        QTest::addColumn<QStringList>("boxes");
        const QStringList untouched = {"a", "b", "c", "d", "e"};
        QTest::newRow("pick the first") << "down 1" << false << QStringList{"6.5", "3.2", "2.1", "1.4", "0.8"};
        // A NULL ratio shows as an empty box.
        QTest::newRow("pick the second") << "down 2" << false << QStringList{"7.1", "4.0", "2.5", "", "1.0"};
        QTest::newRow("a duplicate set shows the first row") << "down 3" << false << QStringList{"6.5", "3.2", "2.1", "1.4", "0.8"};
        QTest::newRow("typing is no pick") << "type S2" << false << untouched;
        // The second press picks S2, deleted since the load: the boxes keep what S1 gave them.
        QTest::newRow("a deleted set leaves the boxes") << "down 2" << true << QStringList{"6.5", "3.2", "2.1", "1.4", "0.8"};
    }
    // List() at the top creates and loads the form, so Combo13 holds S1, S2, S1 before any S2
    // deletion. The boxes are preset to a..e, so a non-pick leaves exactly those texts.
    void gearRatios()
    {
        QFETCH(QString, action);
        QFETCH(bool, dropS2);
        QFETCH(QStringList, boxes);
        ArrangeCodeTables(*env_);
        QComboBox* ratios = List(QStringLiteral("Combo13"));
        for (int i = 0; i < 5; ++i)
            Set(QStringLiteral("txtFields(%1)").arg(98 + i), QString(QLatin1Char(char('a' + i))));
        if (dropS2)
            KOPR_EXEC(*env_, QStringLiteral("DELETE FROM \"速比\" WHERE \"速比\" = 'S2'"));
        // The combo starts at index -1, so one Down selects row 0. For example, "down 3" lands on
        // the second S1 and still shows the first S1 row's ratios.
        const QStringList parts = action.split(QLatin1Char(' '));
        if (parts[0] == QLatin1String("down")) {
            for (int i = 0; i < parts[1].toInt(); ++i)
                QTest::keyClick(ratios, Qt::Key_Down);
        } else {
            // Typing changes only the edit text; a pick is needed to fill the boxes.
            QTest::keyClicks(ratios->lineEdit(), parts[1]);
            QCOMPARE(ratios->currentText(), parts[1]);
        }
        QCOMPARE(RatioBoxes(), boxes);
        // A set that has no row is not an error: no message is requested.
        QVERIFY(env_->messages.requests.isEmpty());
    }

    // A pick or an import whose table is gone says why and changes no box.
    void pickAndImportFailuresAreShown_data()
    {
        // The table to drop, and a box whose text must survive the failed pick or import.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("box");
        QTest::newRow("gear pick") << "速比" << "txtFields(98)";
        QTest::newRow("导数据") << "合格证数据表A" << "combo7";
    }
    // Set() builds and loads the form before the drop, so only the later pick or the 导数据 press
    // (XPButton12) meets the missing table.
    void pickAndImportFailuresAreShown()
    {
        QFETCH(QString, table);
        QFETCH(QString, box);
        ArrangeCodeTables(*env_);
        Set(box, QStringLiteral("old"));
        KOPR_EXEC(*env_, QStringLiteral("DROP TABLE %1").arg(kopr::db::QuoteIdent(table)));
        if (table == QStringLiteral("速比"))
            QTest::keyClick(List(QStringLiteral("Combo13")), Qt::Key_Down);
        else
            PRESS("XPButton12");
        QCOMPARE(env_->messages.requests.size(), 1);
        // The failure is reported with a critical icon, and exactly one message is shown.
        QCOMPARE(env_->messages.requests[0].icon, kopr::MsgIcon::Critical);
        QVERIFY2(env_->messages.lastText().contains(table), qPrintable(env_->messages.lastText()));
        QCOMPARE(Text(box), QStringLiteral("old"));
        QString error;
        QVERIFY2(kopr::db::ApplySchema(env_->db(), &error), qPrintable(error));
    }

    // A code-table addition appends to a list of the form, loading it unseen when it is not
    // loaded; appends add to what is there, duplicates and all, and leave the text.
    void refillLoadsTheFormHidden_data()
    {
        // The items a load with model M1 gives each list, before the appends.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("Combo5") << "Combo5" << QStringList{"单片干式", "单片干式'"};
        QTest::newRow("Combo11") << "Combo11" << QStringList{"直列6缸", "直列6缸'"};
        QTest::newRow("combo7") << "combo7" << QStringList{"DP1", "DP1'"};
        QTest::newRow("Combo9") << "Combo9" << QStringList{"4x2", "4x2'"};
        QTest::newRow("Combo13") << "Combo13" << QStringList{"S1", "S2", "S1"};
        QTest::newRow("Combo6") << "Combo6" << QStringList{"8档", "12档", "8档'"};
        QTest::newRow("Combo22") << "Combo22" << QStringList{};
        QTest::newRow("Combo23") << "Combo23" << QStringList{};
    }
    // With the model set and no form existing, the append itself must create and load the form
    // hidden. The appended "x" and "S1" then follow the loaded items, and Combo13 shows S1 three
    // times, since appends do not drop duplicates.
    void refillLoadsTheFormHidden()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, loaded);
        ArrangeCodeTables(*env_);
        ChassisEntryForm::SetVehicleModel(QStringLiteral("M1"));
        QVERIFY(!ChassisEntryForm::Existing());
        kopr::AppendToFormList(kEntry, list, {QStringLiteral("x"), QStringLiteral("S1")});
        QVERIFY(ChassisEntryForm::Existing());
        QVERIFY(!Form()->isVisible());
        QCOMPARE(Items(list), (loaded + QStringList{"x", "S1"}));
        // Appending leaves the list with no current text.
        QCOMPARE(List(list)->currentText(), QString());
        kopr::AppendToFormList(kEntry, list, {QStringLiteral("x")});
        QCOMPARE(Items(list), (loaded + QStringList{"x", "S1", "x"}));
        QVERIFY(!Form()->isVisible());
    }

    // The real code-table form: its addition's refill reaches the entry form's list.
    void codeTableAdditionRefills()
    {
        // Field 1 takes the model M3 and field 2 the clutch type 湿式, and then the real code-table
        // form adds the row.
        ArrangeCodeTables(*env_);
        CodeTableForm* clutch = CodeTableForm::Instance(QStringLiteral("离合器型式底盘"));
        clutch->Text(1)->setText(QStringLiteral("M3"));
        clutch->Text(2)->setText(QStringLiteral("湿式"));
        clutch->AddRow();
        QVERIFY(ChassisEntryForm::Existing());
        QVERIFY(!Form()->isVisible());
        // No model given: the load added nothing, the refill the whole table.
        QCOMPARE(Items(QStringLiteral("Combo5")), (QStringList{"单片干式", "双片", "单片干式'", "湿式"}));
        CodeTableForm::Unload(QStringLiteral("离合器型式底盘"));
    }

    // Each side button with the object name of the code-table form it must show modally.
    void sideButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::newRow("气缸数和排列") << "XPButton5" << "气缸数和排列底盘";
        QTest::newRow("车身形式") << "XPButton6" << "车身形式底盘";
        QTest::newRow("驱动轴") << "XPButton8" << "驱动轴底盘";
        QTest::newRow("离合器型式") << "XPButton10" << "离合器型式底盘";
        QTest::newRow("变速器型式") << "XPButton11" << "变速器型式底盘";
    }
    // Each of the five waits, modal, until its form is closed; the entry form stays loaded.
    void sideButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, form);
        kopr::ShowForm(kEntry);
        QString seen;
        bool entryLoaded = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            seen = modal ? modal->objectName() : QStringLiteral("(none)");
            entryLoaded = ChassisEntryForm::Existing() != nullptr;
            if (modal)
                modal->close();
        });
        auto* pressed = qobject_cast<QAbstractButton*>(Form()->controls().button(button));
        QVERIFY(pressed);
        pressed->click();
        QCOMPARE(seen, form);
        QVERIFY(entryLoaded);
        QVERIFY(ChassisEntryForm::Existing());
        // The code-table form is unloaded and its deferred deletion is run, so the next row starts
        // without it.
        CodeTableForm::Unload(form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 速比 shows its form modeless; a second press brings the same one forward.
    void gearRatioFormIsModeless()
    {
        // XPButton15 returns at once because the form is modeless. The second press must find the
        // existing 速比底盘 rather than build another.
        kopr::ShowForm(kEntry);
        PRESS("XPButton15");
        CodeTableForm* ratios = CodeTableForm::Existing(QStringLiteral("速比底盘"));
        QVERIFY(ratios);
        QVERIFY(ratios->isVisible());
        QCOMPARE(ratios->windowModality(), Qt::NonModal);
        QVERIFY(!QApplication::activeModalWidget());
        PRESS("XPButton15");
        QCOMPARE(CodeTableForm::Existing(QStringLiteral("速比底盘")), ratios);
        QVERIFY(Form()->isVisible());
        CodeTableForm::Unload(QStringLiteral("速比底盘"));
    }

    // 制造装置说明, 主管签名 and 数据导入 do nothing.
    void idleButtons()
    {
        // The top-level widget count before and after the three presses must match, with no
        // messages requested.
        kopr::ShowForm(kEntry);
        const QWidgetList before = QApplication::topLevelWidgets();
        PRESS("XPButton7");
        PRESS("XPButton9");
        PRESS("XPButton16");
        QCOMPARE(QApplication::topLevelWidgets().size(), before.size());
        QVERIFY(env_->messages.requests.isEmpty());
    }

    // Each of the fourteen controls takes one column of the found row: 底盘型号, 车辆型号 twice, 车辆类型,
    // 车辆名称, VN码, 发动机型号, 排量, 后轮距, 燃料种类, 轴数, 弹簧片数, 轮胎规格, 发动机号. 前轮距 and 轮胎数 are read by no control.
    // For HG1 that puts 1650 (the rear track), not 1700, in Combo23.
    void importFromCertificate_data()
    {
        QTest::addColumn<QString>("number");   // typed into txtFields(1)
        QTest::addColumn<QStringList>("texts"); // the fourteen controls after; empty: unchanged
        QTest::addColumn<QString>("message");
        // Control order: combo7, txtFields(5), txtFields(7), txtFields(11), txtFields(8),
        // combo12, Combo21, txtFields(92), Combo23, txtFields(91), Combo24, Text1(7), Combo27,
        // txtFields(18).
        QTest::newRow("found: rear track, displacement, fuel")
            << "HG1"
            << QStringList{"DP-A", "KR5040", "KR5040", "货车", "载货汽车", "LKR000001", "YC4", "4200",
                           "1650", "柴油", "2", "8/10", "7.50R16", "E123"}
            << "";
        QTest::newRow("a NULL column shows empty")
            << "HG2"
            << QStringList{"DP-B", "KR2", "KR2", "客车", "客车名", "LKR2", "WP", "", "1500", "汽油", "3", "5",
                           "9R22", "E2"}
            << "";
        // Two rows share HG3, and only the one inserted first fills the controls.
        QTest::newRow("the first of two rows")
            << "HG3"
            << QStringList{"first", "K3", "K3", "T", "N", "V", "E", "1", "2", "F", "4", "6", "R", "EN"}
            << "";
        // No matching row leaves every control at "old" and shows one message that echoes the
        // number typed.
        QTest::newRow("no row") << "HG9" << QStringList{} << "合格证编号 [HG9] 没有找到！";
        QTest::newRow("a quote is a value") << "HG1' OR '1'='1" << QStringList{}
                                           << "合格证编号 [HG1' OR '1'='1] 没有找到！";
    }
    // Every target control is preset to "old", and txtFields(3) to "keep", so the test can tell
    // which controls the import writes and which it leaves.
    void importFromCertificate()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        const QStringList columns = {"合格证编号", "底盘型号", "车辆型号", "车辆类型", "车辆名称", "VN码",
                                     "发动机型号", "排量", "前轮距", "后轮距", "燃料种类", "轴数",
                                     "弹簧片数", "轮胎数", "轮胎规格", "发动机号"};
        InsertValues(*env_, QStringLiteral("合格证数据表A"), columns,
                     {{"HG1", "DP-A", "KR5040", "货车", "载货汽车", "LKR000001", "YC4", "4200", "1700",
                       "1650", "柴油", "2", "8/10", "6", "7.50R16", "E123"},
                      {"HG2", "DP-B", "KR2", "客车", "客车名", "LKR2", "WP", QVariant(), "1400", "1500",
                       "汽油", "3", "5", "10", "9R22", "E2"},
                      {"HG3", "first", "K3", "T", "N", "V", "E", "1", "9", "2", "F", "4", "6", "7", "R", "EN"},
                      {"HG3", "second", "K4", "T", "N", "V", "E", "1", "9", "2", "F", "4", "6", "7", "R", "EN"}});
        const QStringList controls = {"combo7", "txtFields(5)", "txtFields(7)", "txtFields(11)",
                                      "txtFields(8)", "combo12", "Combo21", "txtFields(92)",
                                      "Combo23", "txtFields(91)", "Combo24", "Text1(7)",
                                      "Combo27", "txtFields(18)"};
        for (const QString& c : controls)
            Set(c, QStringLiteral("old"));
        Set(QStringLiteral("txtFields(3)"), QStringLiteral("keep"));
        Set(QStringLiteral("txtFields(1)"), number);
        PRESS("XPButton12");
        // An empty texts column means nothing may change, so the expected list is fourteen copies
        // of "old".
        const QStringList expected = texts.isEmpty() ? QStringList(controls.size(), QStringLiteral("old")) : texts;
        QStringList after;
        for (const QString& c : controls)
            after << Text(c);
        QCOMPARE(after, expected);
        QCOMPARE(Text(QStringLiteral("txtFields(1)")), number);
        QCOMPARE(Text(QStringLiteral("txtFields(3)")), QStringLiteral("keep"));
        // Either no message at all, or exactly the one expected text.
        QCOMPARE(env_->messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // 关闭 unloads the form; what the refills appended goes with it.
    void closeUnloads()
    {
        // Appends "extra" and types into txtFields(3), then presses 关闭 (XPButton13) and runs the
        // deferred deletion so the form is really gone.
        ArrangeCodeTables(*env_);
        kopr::ShowForm(kEntry);
        kopr::AppendToFormList(kEntry, QStringLiteral("Combo13"), {QStringLiteral("extra")});
        Set(QStringLiteral("txtFields(3)"), QStringLiteral("typed"));
        PRESS("XPButton13");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ChassisEntryForm::Existing());
        QVERIFY(env_->messages.requests.isEmpty());
        // Items() here creates a fresh form through Form(). It lists only the table's three rows
        // and has an empty txtFields(3), so nothing of the closed form carries over.
        QCOMPARE(Items(QStringLiteral("Combo13")), (QStringList{"S1", "S2", "S1"}));
        QCOMPARE(Text(QStringLiteral("txtFields(3)")), QString());
    }

    // The main window's hidden 底盘输入 shows the form and stays hidden.
    void mainWindowOpensTheForm()
    {
        // The opener is found by object name among the main window's children and is clicked from
        // code, since it is hidden.
        frmMain* main = frmMain::Instance();
        auto* opener = main->findChild<QAbstractButton*>(QStringLiteral("XPButton12"));
        QVERIFY(opener);
        QVERIFY(opener->isHidden());
        opener->click();
        QVERIFY(ChassisEntryForm::Existing());
        QVERIFY(Form()->isVisible());
        QVERIFY(Form()->isWindow());
        QVERIFY(opener->isHidden());
        // Unloads the main window so it does not outlive this case.
        frmMain::Unload();
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestChassisEntryForm)
#include "test_chassis_entry_form.moc"
