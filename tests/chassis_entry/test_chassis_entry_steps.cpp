// The chassis entry form's writing steps: the certificate issue into 一致性证书特商 (its number
// joined from six boxes) and the chassis-record addition, update and deletion of Korlan特商底盘,
// each checked column by column through named tables, with their questions, texts and failures.
#include "ChassisCertificateForm.h"
#include "ChassisEntryMaps.h"
#include "ChassisEntryTestHelpers.h"
#include "Globals.h"
#include "RecordingPrinter.h"
#include "ReportPage.h"

#include <QDate>
#include <QSet>

using namespace entrytest;
using kopr::MsgButtons;
using kopr::MsgIcon;
using kopr::MsgResult;
using kopr::test::TestEnvironment;

namespace {

// The table the issue step (XPButton1) writes to. Every issue test reads its rows back by this
// name, and issueFailureIsShown drops it to make the save fail.
const QString kIssueTable = QStringLiteral("一致性证书特商");
// The table written by the add (XPButton2), update (XPButton3) and delete (XPButton4) steps. The
// update and remove tests seed it with their own INSERTs before pressing.
const QString kRecordTable = QStringLiteral("Korlan特商底盘");

QString Today()
{
    // Today's date in yyyy-MM-dd form, which is what 发证时间 is compared against. It is computed when
    // called, after the press.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Control -> typed value -> column -> value stored, for the spot-check tables.
void SpotColumns()
{
    // These four columns are shared by issueStoresEachColumn_data and addStoresEachColumn_data.
    // Each row types one value into one control and names the column and the text expected there.
    // For example, "  HG001 " typed into txtFields(1) must come back as "HG001" in 合格证编号.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
}

}  // namespace

// All tests share one environment and one database. Rows are reset before each test, so counts
// such as rows.size() == 1 only see what that test wrote.
class TestChassisEntrySteps : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> env_;

private slots:
    // The environment is built once for the whole run and released only in cleanupTestCase, so
    // tables and schema outlive single tests.
    void initTestCase() { env_ = std::make_unique<TestEnvironment>(); }
    // Clearing rows before each test is what lets min(ID) and max(ID) pick the rows a test just
    // inserted.
    void init() { ResetRows(*env_); }
    // The FormGuard is destroyed as soon as the slot returns, so its destructor runs after every
    // test, including failed ones.
    void cleanup() { FormGuard end; }
    void cleanupTestCase() { env_.reset(); }

    // The maps name only columns their tables have, every control exists on the form, and the
    // chassis record's addition covers the whole table but ID and the axle-group mass.
    void mapsMatchTablesAndForm()
    {
        TestEnvironment& env = *env_;
        using namespace kopr::chassis;
        // These pin the map sizes: 140 issue columns, 137 added, 134 updated and 14 imported.
        // Adding or removing a map entry must change these numbers.
        QCOMPARE(int(IssueColumns().size()), 140);
        QCOMPARE(int(RecordAddColumns().size()), 137);
        QCOMPARE(int(RecordUpdateColumns().size()), 134);
        QCOMPARE(int(ImportColumns().size()), 14);
        const QStringList issueTable = env.db().columns(kIssueTable);
        const QStringList recordTable = env.db().columns(kRecordTable);
        const QStringList importTable = env.db().columns(QStringLiteral("合格证数据表A"));
        // Each map's columns; a column missing from its table, named twice, or fed by a control
        // the form lacks is listed in faults.
        QStringList faults;
        // The lambda collects faults rather than failing at once, so one run lists every bad name.
        // It returns the columns it saw so the add map can be compared with the whole table.
        const auto check = [&](const std::vector<EntryColumn>& map, const QStringList& table) {
            QSet<QString> seen;
            for (const EntryColumn& c : map) {
                const QString column = QString::fromUtf8(c.column);
                const QString control = QString::fromUtf8(c.control);
                // The duplicate test looks at seen before the insert below, so only a column's
                // second and later appearances are listed.
                if (!table.contains(column) || seen.contains(column))
                    faults << column;
                // An entry with an empty control name fills its column without a form control and
                // skips the control check.
                if (!control.isEmpty() && !Form()->controls().contains(control))
                    faults << control;
                seen.insert(column);
            }
            return seen;
        };
        // The sets from the issue and update checks are discarded; only their faults count. The
        // add map's set is kept for the comparison below.
        check(IssueColumns(), issueTable);
        check(RecordUpdateColumns(), recordTable);
        QSet<QString> added = check(RecordAddColumns(), recordTable);
        // Comparing with an empty list makes a failure print the offending names.
        QCOMPARE(faults, QStringList());
        // The table's columns minus ID and 车轴组技术上允许的最大质量 must equal the add map exactly. A new
        // table column with no map entry fails here, as does one the add map lacks.
        QSet<QString> whole(recordTable.cbegin(), recordTable.cend());
        whole.remove(QStringLiteral("ID"));
        whole.remove(QStringLiteral("车轴组技术上允许的最大质量"));
        QCOMPARE(added, whole);
        // Import columns are checked only for presence. There is no duplicate test, and every
        // entry must name a control that exists.
        for (const ImportColumn& c : ImportColumns()) {
            QVERIFY(importTable.contains(QString::fromUtf8(c.column)));
            QVERIFY(Form()->controls().contains(QString::fromUtf8(c.control)));
        }
    }

    void issueStoresEachColumn_data()
    {
        SpotColumns();
        // Stored values are trimmed at both ends, while the next row shows inner blanks are kept:
        // " 配置 A " is stored as "配置 A".
        QTest::newRow("合格证编号 trimmed") << "txtFields(1)" << "  HG001 " << "合格证编号" << "HG001";
        QTest::newRow("inner blanks kept") << "Combo10" << " 配置 A " << "车辆型号配置" << "配置 A";
        QTest::newRow("车型代号") << "txtFields(8)" << "KR5040" << "车辆型号名称代号" << "KR5040";
        QTest::newRow("车型名称") << "txtFields(7)" << "载货车" << "车辆型号名称代号1" << "载货车";
        QTest::newRow("VIN list") << "combo12" << "LKR" << "车辆识别号" << "LKR";
        QTest::newRow("picker") << "DTPicker1" << "2024-03-05" << "签发日期1" << "2024-03-05";
        QTest::newRow("third picker") << "DTPicker3" << "2023-12-31" << "Brevik签发日期" << "2023-12-31";
        QTest::newRow("net chassis mass") << "txtFields(58)" << "4100" << "裸底盘质量" << "4100";
        // This column of the issue table differs from the record table's 车轴组技术上允许的最大质量, which the
        // add step leaves null.
        QTest::newRow("axle group mass") << "txtFields(94)" << "11500" << "各车轴车轴组技术上允许的最大质量" << "11500";
        QTest::newRow("displacement") << "txtFields(92)" << "4214" << "排量" << "4214";
        QTest::newRow("fuel") << "txtFields(91)" << "柴油" << "燃料种类" << "柴油";
        QTest::newRow("gear set") << "Combo13" << "S1" << "速比" << "S1";
        QTest::newRow("速比1") << "txtFields(98)" << "6.5" << "速比1" << "6.5";
        // The issue map feeds 速比9 and 速比10 from the Text1 boxes rather than from txtFields.
        QTest::newRow("速比9 from the fourth box") << "Text1(17)" << "1.9" << "速比9" << "1.9";
        QTest::newRow("速比10") << "Text1(21)" << "1.0" << "速比10" << "1.0";
        QTest::newRow("seats") << "Text1(19)" << "3" << "座位数包括驾驶员座" << "3";
        QTest::newRow("coupling class from its box") << "Text1(16)" << "G50-X" << "可以安装的牵引装置的型式和级别" << "G50-X";
        QTest::newRow("air suspension") << "Combo15" << "是" << "驱动轴是否装空气悬挂或等效装置" << "是";
        QTest::newRow("HC+ NOX") << "Text1(32)" << "0.5" << "HC+ NOX" << "0.5";
        QTest::newRow("HC+ NOX2 from NO2") << "Text1(36)" << "0.6" << "HC+ NOX2" << "0.6";
        QTest::newRow("smoke") << "Text1(33)" << "0.7" << "烟度吸收系数m-1的校正值" << "0.7";
        QTest::newRow("particles 2") << "txtFields(43)" << "0.01" << "微粒物2" << "0.01";
        // Apostrophes must reach the table exactly as typed.
        QTest::newRow("a quote as typed") << "Text1(40)" << "O'Brien 的'备注" << "备注" << "O'Brien 的'备注";
    }
    void issueStoresEachColumn()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        TestEnvironment& env = *env_;
        // Each row sets one control and presses once. Exactly one issue row results, and 合格证类型 is
        // "底盘" whichever control was set.
        Set(control, typed);
        PRESS("XPButton1");
        const auto rows = Rows(env, kIssueTable);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(column).toString(), stored);
        QCOMPARE(rows[0].value(QStringLiteral("合格证类型")).toString(), QStringLiteral("底盘"));
    }

    // The number joins the six boxes untrimmed, is shown under its own title and stored twice.
    void issueNumber_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("certificate");  // 合格证编号 stored
        QTest::newRow("six parts") << QStringList{"HG001", "A", "01", "X5", "C", "2"} << "HG001A01X5C2" << "HG001";
        // The number keeps every blank, giving " HG001 A0 1X5C2", while 合格证编号 from the same first
        // box is trimmed to "HG001".
        QTest::newRow("blanks kept inside") << QStringList{" HG001 ", "A", "0 1", "X5", "C", "2"} << " HG001 A0 1X5C2" << "HG001";
        // Six empty boxes still issue a row, with an empty number and an empty 合格证编号.
        QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << "" << "";
    }
    void issueNumber()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, number);
        QFETCH(QString, certificate);
        TestEnvironment& env = *env_;
        // The six boxes are joined in this order. Text5(4), set just after, is expected to stay
        // out of the number.
        const QStringList names = {"txtFields(1)", "txtFields(2)", "Text5(0)", "Text5(1)", "Text5(2)", "Text5(3)"};
        for (int i = 0; i < names.size(); ++i)
            Set(names[i], boxes[i]);
        Set(QStringLiteral("Text5(4)"), QStringLiteral("ZZ"));  // not part of the number
        PRESS("XPButton1");
        // With no answers queued, three messages are expected: the generated number, the OK/Cancel
        // question, and the success text. The step therefore reaches its insert.
        QCOMPARE(env.messages.requests.size(), 3);
        // The first message carries the joined number as its text, under its own title and with no
        // icon.
        const kopr::MessageRequest shown = env.messages.requests[0];
        QCOMPARE(shown.text, number);
        QCOMPARE(shown.title, QStringLiteral("提示Brevik编号已经生成！"));
        QCOMPARE(shown.icon, MsgIcon::None);
        const kopr::MessageRequest asked = env.messages.requests[1];
        QCOMPARE(asked.text, QStringLiteral("你确定此操作吗？\r\nKorlan汽车公司工业工程公司一致性证书特商表\r\n"));
        QCOMPARE(asked.title, QStringLiteral("提示"));
        QCOMPARE(asked.icon, MsgIcon::Warning);
        QCOMPARE(asked.buttons, MsgButtons::OkCancel);
        QCOMPARE(env.messages.requests[2].text, QStringLiteral("Korlan汽车公司工业工程公司增加一致性证书特商底盘表成功"));
        const auto rows = Rows(env, kIssueTable);
        QCOMPARE(rows.size(), 1);
        // The same joined number is expected in both Brevik编号 and 条形码.
        QCOMPARE(rows[0].value(QStringLiteral("Brevik编号")).toString(), number);
        QCOMPARE(rows[0].value(QStringLiteral("条形码")).toString(), number);
        QCOMPARE(rows[0].value(QStringLiteral("合格证编号")).toString(), certificate);
        // 版本号 must be an empty string, not null, even though the box Text5(3) fed part of the
        // number.
        QVERIFY(!rows[0].value(QStringLiteral("版本号")).isNull());
        QCOMPARE(rows[0].value(QStringLiteral("版本号")).toString(), QString());
        QCOMPARE(rows[0].value(QStringLiteral("发证时间")).toString(), Today());
        QCOMPARE(rows[0].value(QStringLiteral("合格证类型")).toString(), QStringLiteral("底盘"));
        // 车辆制造企业名称 must be non-null even though the test never sets it.
        QVERIFY(!rows[0].value(QStringLiteral("车辆制造企业名称")).isNull());
        // The form keeps its boxes: the number went into none of them.
        QCOMPARE(Text(QStringLiteral("txtFields(1)")), boxes[0]);
    }

    // A number box holding a Chinese character: the issued certificate prints through 打印一 and
    // 连续打印 of 底盘修改打印 without the barcode CODE 128 cannot draw, after its one message.
    void issuedNumberBeyondTheBarcodePrints()
    {
        TestEnvironment& env = *env_;
        kopr::test::RecordingPrinter printer;
        printer.dpi = 0;
        const QStringList names = {"txtFields(1)", "txtFields(2)", "Text5(0)", "Text5(1)", "Text5(2)", "Text5(3)"};
        // The Chinese character in Text5(0) makes the number HG001A乙X5C2, which the message below
        // reports as not encodable in CODE 128.
        const QStringList boxes = {"HG001", "A", "乙", "X5", "C", "2"};
        for (int i = 0; i < names.size(); ++i)
            Set(names[i], boxes[i]);
        PRESS("XPButton1");
        const auto rows = Rows(env, kIssueTable);
        QCOMPARE(rows.size(), 1);
        // The issued row's ID is the key that both print paths look up.
        const QString id = rows[0].value(QStringLiteral("ID")).toString();
        // Both print paths must produce exactly this one message and still print.
        const QString message = QStringLiteral("[HG001A乙X5C2] 不能生成 CODE 128 条码：含有不能编码的字符！");

        using kopr::chassis::ChassisCertificateForm;
        ChassisCertificateForm* print = ChassisCertificateForm::Instance();
        // Clearing the messages drops the issue step's three, so only the print's messages are
        // compared.
        env.messages.clear();
        print->setText(QStringLiteral("txtFields(0)"), id);
        // The single print must preview one page whose barcode picture is empty. The first caption
        // of Part1 still shows the full number.
        print->XPButton6_Click();
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(printer.previewed.size(), 1);
        const auto& page = *static_cast<const kopr::printing::ReportPage*>(printer.previewed.first());
        QVERIFY(page.control(QStringLiteral("imgBarcode"))->picture.isEmpty());
        QCOMPARE(page.column(kopr::printing::ReportPage::Part1).front()->caption,
                 QStringLiteral("Brevik编号：HG001A乙X5C2"));

        // For the continuous print, begin and end are both the issued ID, so the range holds one
        // record and one page is printed.
        env.messages.clear();
        print->setText(QStringLiteral("txtBeginID"), id);
        print->setText(QStringLiteral("txtEndID"), id);
        print->XPButton7_Click();
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(printer.printedNames.size(), 1);
        // Unloading and then flushing deferred deletes removes the print form before the next test
        // starts.
        ChassisCertificateForm::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void issueCancelAddsNothing()
    {
        TestEnvironment& env = *env_;
        // Answers are used in order. Ok goes to the number message and Cancel to the question, so
        // there are two messages, no success text, and no row.
        env.messages.answer(MsgResult::Ok);
        env.messages.answer(MsgResult::Cancel);
        PRESS("XPButton1");
        QCOMPARE(env.messages.requests.size(), 2);
        QVERIFY(Rows(env, kIssueTable).isEmpty());
    }

    // No uniqueness test: the same boxes issue two certificates with one number.
    void issueTwiceAddsTwoRows()
    {
        TestEnvironment& env = *env_;
        // Only the first box is set. Both presses build the same number, and each still inserts
        // its own row.
        Set(QStringLiteral("txtFields(1)"), QStringLiteral("HG7"));
        PRESS("XPButton1");
        PRESS("XPButton1");
        const auto rows = Rows(env, kIssueTable);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(QStringLiteral("Brevik编号")), rows[1].value(QStringLiteral("Brevik编号")));
    }

    // A failing save shows its description and no success text.
    void issueFailureIsShown()
    {
        TestEnvironment& env = *env_;
        // Form() is called before the drop, so the form already exists when the table disappears.
        Form();
        KOPR_EXEC(env, QStringLiteral("DROP TABLE \"一致性证书特商\""));
        PRESS("XPButton1");
        // The third message is the failure, shown as Critical, and its text must name the dropped
        // table.
        QCOMPARE(env.messages.requests.size(), 3);
        QCOMPARE(env.messages.requests[2].icon, MsgIcon::Critical);
        QVERIFY2(env.messages.lastText().contains(QStringLiteral("一致性证书特商")), qPrintable(env.messages.lastText()));
        QVERIFY(!env.messages.texts().contains(QStringLiteral("Korlan汽车公司工业工程公司增加一致性证书特商底盘表成功")));
        QString error;
        // This rebuilds the dropped schema so later tests find 一致性证书特商 again.
        QVERIFY2(kopr::db::ApplySchema(env.db(), &error), qPrintable(error));
    }

    void addStoresEachColumn_data()
    {
        SpotColumns();
        // Compared with the issue map, the ratios shift by one column: Combo13 goes to 速比1 and
        // txtFields(98) to 速比2 here, but to 速比 and 速比1 on issue.
        QTest::newRow("model trimmed") << "Combo10" << "  KR5040 " << "车型号" << "KR5040";
        QTest::newRow("factory code") << "txtFields(2)" << " A " << "工厂代码" << "A";
        QTest::newRow("version") << "Text5(3)" << "2" << "版本号" << "2";
        QTest::newRow("chassis model") << "combo7" << "DP1" << "阶段一底盘型号" << "DP1";
        QTest::newRow("track") << "Combo23" << "1650" << "轮距" << "1650";
        QTest::newRow("cylinders") << "Combo11" << "直列6缸" << "汽缸数和排列" << "直列6缸";
        QTest::newRow("clutch") << "Combo5" << "单片干式" << "离合器型式" << "单片干式";
        QTest::newRow("gear set in 速比1") << "Combo13" << "S1" << "速比1" << "S1";
        QTest::newRow("first ratio in 速比2") << "txtFields(98)" << "6.5" << "速比2" << "6.5";
        QTest::newRow("last ratio box") << "Text1(43)" << "0.7" << "速比16" << "0.7";
        QTest::newRow("air suspension") << "Combo15" << "是" << "驱动轴是否装空气悬挂或等效装置" << "是";
        // The box captioned with the column, not a second copy of Combo15.
        QTest::newRow("coupling class") << "Text1(16)" << "G50" << "可以安装的牵引装置的型式和级别" << "G50";
        QTest::newRow("stage 1 date") << "DTPicker1" << "2024-02-29" << "阶段1底盘签发日期" << "2024-02-29";
        QTest::newRow("stage 2 date") << "DTPicker2" << "2021-07-01" << "阶段2签发日期" << "2021-07-01";
        QTest::newRow("HC+ NOX") << "Text1(32)" << "0.4" << "HC+ NOX" << "0.4";
        QTest::newRow("smoke") << "Text1(33)" << "1.1" << "排气排放物试验用液体燃料烟度吸收系数m-1的校正值" << "1.1";
        // The add step trims like the issue step, so " it's " is stored as "it's".
        QTest::newRow("quote") << "Text1(40)" << " it's " << "备注" << "it's";
    }
    void addStoresEachColumn()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        TestEnvironment& env = *env_;
        Set(control, typed);
        PRESS("XPButton2");
        // The add step asks once and reports once. Unlike the issue step, no number message comes
        // first.
        QCOMPARE(env.messages.texts(),
                 (QStringList{"你确定此操作吗？\r\n底盘维护一致性证书特商表\r\n", "维护特商一致性证书特商底盘表成功"}));
        QCOMPARE(env.messages.requests[0].icon, MsgIcon::Warning);
        QCOMPARE(env.messages.requests[0].title, QStringLiteral("提示"));
        const auto rows = Rows(env, kRecordTable);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(column).toString(), stored);
        // 技术员 is not on the add map's controls yet must be an empty string. The axle-group mass,
        // left out of the map, stays null.
        QCOMPARE(rows[0].value(QStringLiteral("技术员")).toString(), QString());
        QVERIFY(!rows[0].value(QStringLiteral("技术员")).isNull());
        QVERIFY(rows[0].value(QStringLiteral("车轴组技术上允许的最大质量")).isNull());
        QVERIFY(!rows[0].value(QStringLiteral("备注")).isNull());
    }

    void addCancelAndTwice()
    {
        TestEnvironment& env = *env_;
        // A Cancel on the only question gives one message and no row. The two later presses, with
        // nothing queued, go through.
        env.messages.answer(MsgResult::Cancel);
        PRESS("XPButton2");
        QCOMPARE(env.messages.requests.size(), 1);
        QVERIFY(Rows(env, kRecordTable).isEmpty());
        PRESS("XPButton2");
        PRESS("XPButton2");
        const auto rows = Rows(env, kRecordTable);
        QCOMPARE(rows.size(), 2);
        // Two identical adds are kept apart only by their generated IDs.
        QVERIFY(rows[0].value(QStringLiteral("ID")) != rows[1].value(QStringLiteral("ID")));
    }

    void update_data()
    {
        QTest::addColumn<QString>("key");  // %1 stands for the row's ID
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        QTest::newRow("the row") << "%1" << "修改成功" << true;
        QTest::newRow("blanks around the key") << " %1 " << "修改成功" << true;
        QTest::newRow("not found") << "99999" << "ID [99999] 没有找到！" << false;
        QTest::newRow("not a number") << "abc" << "ID [abc] 不是有效的记录号！" << false;
        // A key with trailing words is reported as not a valid record number, and the seeded row
        // keeps its old values.
        QTest::newRow("a condition") << "%1 or 1=1" << "ID [%1 or 1=1] 不是有效的记录号！" << false;
        QTest::newRow("empty") << "" << "ID [] 不是有效的记录号！" << false;
    }
    // The update rewrites as typed and leaves 技术员, the two dates and the axle-group mass.
    void update()
    {
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        TestEnvironment& env = *env_;
        // The seeded row holds old values both in columns the update must rewrite and in the four
        // it must keep.
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Korlan特商底盘\" (\"车型号\", \"技术员\", \"阶段1底盘签发日期\", "
                                      "\"阶段2签发日期\", \"车轴组技术上允许的最大质量\", \"备注\", \"可以安装的牵引装置的型式和级别\") "
                                      "VALUES ('old', 'T', '2020-01-01', '2020-02-02', '9000', 'old', 'old')"));
        // Rows were cleared in init, so max(ID) is this seeded row.
        const qint64 id = env.db().scalar(QStringLiteral("SELECT max(\"ID\") FROM \"Korlan特商底盘\"")).toLongLong();
        Set(QStringLiteral("Combo10"), QStringLiteral("  KR 1 "));
        Set(QStringLiteral("Text1(40)"), QStringLiteral("a 'quoted' remark"));
        Set(QStringLiteral("Text1(16)"), QStringLiteral("G50"));
        // The row's ID replaces %1. With ID 7, " %1 " becomes " 7 ", and the row "blanks around
        // the key" expects that to find the row.
        Set(QStringLiteral("txtFields(0)"), QString(key).replace(QStringLiteral("%1"), QString::number(id)));
        PRESS("XPButton3");
        // Update asks nothing first; one message is expected, either success or the key's error.
        QCOMPARE(env.messages.texts(), QStringList{QString(message).replace(QStringLiteral("%1"), QString::number(id))});
        const auto row = Rows(env, kRecordTable).value(0);
        // Unlike the add step, the update stores "  KR 1 " with its blanks.
        QCOMPARE(row.value(QStringLiteral("车型号")).toString(), changed ? QStringLiteral("  KR 1 ") : QStringLiteral("old"));
        QCOMPARE(row.value(QStringLiteral("备注")).toString(), changed ? QStringLiteral("a 'quoted' remark") : QStringLiteral("old"));
        QCOMPARE(row.value(QStringLiteral("可以安装的牵引装置的型式和级别")).toString(), changed ? QStringLiteral("G50") : QStringLiteral("old"));
        // A column the test never typed into becomes an empty string, so the update rewrites every
        // mapped column, not only changed ones.
        if (changed)
            QCOMPARE(row.value(QStringLiteral("车辆生产厂名称")).toString(), QString());
        // In every case 技术员, both dates and the axle-group mass keep their seeded values.
        QCOMPARE(row.value(QStringLiteral("技术员")).toString(), QStringLiteral("T"));
        QCOMPARE(row.value(QStringLiteral("阶段1底盘签发日期")).toString(), QStringLiteral("2020-01-01"));
        QCOMPARE(row.value(QStringLiteral("阶段2签发日期")).toString(), QStringLiteral("2020-02-02"));
        QCOMPARE(row.value(QStringLiteral("车轴组技术上允许的最大质量")).toString(), QStringLiteral("9000"));
    }

    void remove_data()
    {
        // level is written to UserLevel. Levels 0, 4 and 6 may delete, while 1 and 5 are refused
        // with one message before any question.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("first");   // 1 Yes, 0 No
        QTest::addColumn<int>("second");  // 1 OK, 0 Cancel
        QTest::addColumn<QString>("key");  // %1 stands for the row's ID
        QTest::addColumn<bool>("deleted");
        // boxes is the expected number of messages; last is the final message's text.
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("last");
        const QString done = QStringLiteral("一条维护数据记录删除成功！");
        const QString ask = QStringLiteral("你确定此操作吗？\r\n删除维护数据表的一条记录，请细心，不可恢复！\r\n");
        QTest::newRow("Yes OK") << 0 << 1 << 1 << "%1" << true << 3 << done;
        QTest::newRow("Yes Cancel") << 0 << 1 << 0 << "%1" << false << 2 << ask;
        QTest::newRow("No OK") << 0 << 0 << 1 << "%1" << false << 2 << ask;
        QTest::newRow("No Cancel") << 0 << 0 << 0 << "%1" << false << 2 << ask;
        QTest::newRow("level 4") << 4 << 1 << 1 << "%1" << true << 3 << done;
        QTest::newRow("level 6") << 6 << 1 << 1 << "%1" << true << 3 << done;
        QTest::newRow("level 5 refused") << 5 << 1 << 1 << "%1" << false << 1
                                         << "你不是系统管理员，无法对数据进行操作！        ";
        QTest::newRow("level 1 refused") << 1 << 1 << 1 << "%1" << false << 1
                                         << "你不是系统管理员，无法对数据进行操作！        ";
        // An unknown or malformed key is reported only after both questions were answered, making
        // three messages.
        QTest::newRow("not found") << 0 << 1 << 1 << "99999" << false << 3 << "ID [99999] 没有找到！";
        QTest::newRow("not a number") << 0 << 1 << 1 << "1' OR '1'='1" << false << 3
                                      << "ID [1' OR '1'='1] 不是有效的记录号！";
    }
    void remove()
    {
        QFETCH(int, level);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, key);
        QFETCH(bool, deleted);
        QFETCH(int, boxes);
        QFETCH(QString, last);
        TestEnvironment& env = *env_;
        UserLevel = level;
        // Two rows are seeded and min(ID) picks 'A'. 'B' must survive every case.
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Korlan特商底盘\" (\"车型号\") VALUES ('A')"));
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Korlan特商底盘\" (\"车型号\") VALUES ('B')"));
        const qint64 id = env.db().scalar(QStringLiteral("SELECT min(\"ID\") FROM \"Korlan特商底盘\"")).toLongLong();
        Set(QStringLiteral("txtFields(0)"), QString(key).replace(QStringLiteral("%1"), QString::number(id)));
        // The two answers are queued in order, for the Yes/No question and then the OK/Cancel
        // question.
        env.messages.answer(first ? MsgResult::Yes : MsgResult::No);
        env.messages.answer(second ? MsgResult::Ok : MsgResult::Cancel);
        PRESS("XPButton4");
        QCOMPARE(env.messages.requests.size(), boxes);
        QCOMPARE(env.messages.lastText(), QString(last).replace(QStringLiteral("%1"), QString::number(id)));
        // Whenever the questions were reached, the first is Information with Yes/No and the second
        // is OK/Cancel.
        if (boxes >= 2) {
            QCOMPARE(env.messages.requests[0].text, QStringLiteral("是否删除维护数据表？"));
            QCOMPARE(env.messages.requests[0].buttons, MsgButtons::YesNo);
            QCOMPARE(env.messages.requests[0].icon, MsgIcon::Information);
            QCOMPARE(env.messages.requests[1].buttons, MsgButtons::OkCancel);
        }
        const auto rows = Rows(env, kRecordTable);
        QCOMPARE(rows.size(), deleted ? 1 : 2);
        // 'B' remaining last shows a delete removes at most the keyed row.
        QCOMPARE(rows.last().value(QStringLiteral("车型号")).toString(), QStringLiteral("B"));
    }
};

QTEST_MAIN(TestChassisEntrySteps)
#include "test_chassis_entry_steps.moc"
