// The chassis-certificate form 底盘修改打印: its column maps, the certificate number and its
// issue, modify, delete, void, the three print steps, its load and its opener in the main window.
#include "CertificateNumber.h"
#include "ChassisCertificateForm.h"
#include "ChassisColumnMaps.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "PdfText.h"
#include "RecordingPrinter.h"
#include "ReportOperators.h"
#include "ReportPage.h"
#include "TestEnvironment.h"
#include "VehiclePrintForm.h"
#include "VoidedChassisList.h"
#include "Wiring.h"
#include "XPButton.h"
#include "ZbarDecode.h"
#include "frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

using namespace kopr::chassis;
using kopr::MsgResult;
using kopr::test::TestEnvironment;

namespace {

// kTable is the certificate table that issue, modify, delete and print read or write. kVoided is
// the table the void copy writes to. kSaved is the exact text the issue shows last after a
// successful insert, so tests compare against it to tell a saved row from a failure.
const QString kTable = QStringLiteral("一致性证书特商");
const QString kVoided = QStringLiteral("作废一致性证书特商");
const QString kSaved = QStringLiteral("Korlan汽车公司工业工程公司增加一致性证书特商底盘表成功");

// A generator that answers from a list (then 0) and keeps the seeds it was given.
class ScriptedRandom : public RandomSource {
public:
    // Draws are consumed from the front of the list. The seeds pointer is optional and is not
    // owned. When one is given, the list it points to must outlive the generator, as the local
    // list in issueNumbers does.
    explicit ScriptedRandom(QList<double> draws, QList<quint32>* seeds = nullptr)
        : draws_(std::move(draws)), seeds_(seeds)
    {
    }
    // Records each seed so a test can check what the form passed, for example 36005 and 36006 in
    // issueNumbers. It never changes the scripted draws. With a null list the seed is simply
    // dropped.
    void seed(quint32 value) override
    {
        if (seeds_)
            seeds_->append(value);
    }
    // Once the script runs out, every draw is 0.0. The randomPick rows show that a draw of 0.0
    // picks the first remaining unit, so an empty script makes each pick predictable.
    double next() override { return draws_.isEmpty() ? 0.0 : draws_.takeFirst(); }

private:
    QList<double> draws_;
    QList<quint32>* seeds_;
};

// Delivers pending deleteLater deletions so that a form which was unloaded or closed is really
// destroyed. loadFillsLists relies on this to see Existing() return null after close().
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Unloads any earlier instance and flushes its deletion before asking for a new one. Each test
// therefore gets a form whose load runs again, so settings made before the call, such as
// SetVehicleModel in loadFillsLists, reach the new form.
ChassisCertificateForm* freshForm()
{
    ChassisCertificateForm::Unload();
    flushDeletes();
    return ChassisCertificateForm::Instance();
}

// Every control a map reads, filled with a text of its own: the control's name.
void fillControls(ChassisCertificateForm* form)
{
    // Only names with the txtFields, Text or Combo prefixes are filled; DTPicker controls keep
    // their load-time date. For example, txtFields(12) gets the text "v-txtFields(12)", which
    // modifyWritesItsOwnColumns then looks for in the stored row.
    for (const QString& name : form->controls().names()) {
        if (name.startsWith(QStringLiteral("txtFields")) || name.startsWith(QStringLiteral("Text")) ||
            name.startsWith(QStringLiteral("Combo")))
            form->setText(name, QStringLiteral("v-") + name);
    }
}

// Builds a parameterised INSERT with one quoted identifier and one placeholder per hash entry.
// Names and binds are gathered in the same loop, so they stay paired whatever order the hash
// iterates in. A failed insert ends the whole run through qFatal.
qlonglong addRow(TestEnvironment& env, const QString& table, const QHash<QString, QVariant>& values)
{
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << kopr::db::QuoteIdent(it.key());
        marks << QStringLiteral("?");
        binds << it.value();
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(kopr::db::QuoteIdent(table), names.join(QLatin1Char(',')),
                                 marks.join(QLatin1Char(',')));
    if (!env.db().exec(sql, binds))
        qFatal("insert: %s", qPrintable(env.db().lastError()));
    // last_insert_rowid() gives the ID of the row just inserted on this connection. The callers
    // use it as the ID to type into the form.
    return env.db().scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

// A complete chassis certificate: every column holds a short text of its own.
qlonglong addCertificate(TestEnvironment& env, const QString& number)
{
    // ID is skipped so the table assigns it. Every other column gets "c-" plus its first six
    // UTF-16 units. For example, 车辆制造企业名称 becomes "c-车辆制造企业", the value modify expects when it
    // leaves that column alone.
    QHash<QString, QVariant> values;
    for (const QString& column : env.db().columns(kTable))
        if (column != QStringLiteral("ID"))
            values.insert(column, QStringLiteral("c-") + column.left(6));
    // The number column and the barcode column both take the given number, and the kind column
    // takes the chassis kind. These override the generic "c-" fill.
    values[QStringLiteral("Brevik编号")] = number;
    values[QStringLiteral("条形码")] = number;
    values[QStringLiteral("合格证类型")] = QStringLiteral("底盘");
    return addRow(env, kTable, values);
}

// The column and table names are quoted and the ID is bound. The result stays a QVariant so that a
// NULL can be told apart from an empty text, as issueStoresTrimmedBoxes needs.
QVariant cell(TestEnvironment& env, const QString& table, qlonglong id, const QString& column)
{
    return env.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = ?")
                               .arg(kopr::db::QuoteIdent(column), kopr::db::QuoteIdent(table)),
                           {id});
}

// Counts every row of the table. Tests use it to see whether a cancelled or refused action wrote
// or removed anything.
int rowCount(TestEnvironment& env, const QString& table)
{
    return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kopr::db::QuoteIdent(table))).toInt();
}

// Returns the first map row naming the column. A Control source yields the control's name; any
// other source yields "=" plus the fixed text, so a bare "=" means an empty fixed value. An empty
// result means the map does not write the column, matching the encoding in mapSpotChecks_data.
template <std::size_t N>
QString controlOf(const std::array<ColumnMapRow, N>& map, const QString& column)
{
    for (const ColumnMapRow& row : map)
        if (QString::fromUtf8(row.column) == column)
            return row.source == ValueSource::Control ? QString::fromUtf8(row.value)
                                                      : QStringLiteral("=") + QString::fromUtf8(row.value);
    return QString();
}

// Keeps the map's order and any duplicates, so tablesAndMaps can check both that no column repeats
// and that the void map follows the table order.
template <std::size_t N>
QStringList columnsOf(const std::array<ColumnMapRow, N>& map)
{
    QStringList columns;
    for (const ColumnMapRow& row : map)
        columns << QString::fromUtf8(row.column);
    return columns;
}

}  // namespace

// QTest runs the private slots in the order they are declared. initTestCase runs once before them,
// and cleanup runs after each test function and after each data row.
class ChassisCertificateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void tablesAndMaps();
    void mapSpotChecks_data();
    void mapSpotChecks();
    void randomPick_data();
    void randomPick();
    void randomPickWithTheProgramsGenerator();
    void issueNumbers();
    void issueStoresTrimmedBoxes();
    void issueFailureIsReported();
    void modify_data();
    void modify();
    void modifyWritesItsOwnColumns();
    void deleteQuestions_data();
    void deleteQuestions();
    void voidCopy();
    void voidedRowSavesBackUnchanged();
    void loadFillsLists();
    void printOnePreviewsTheChassisRow();
    void chassisTextsReadTheChassisSpellings();
    void printRange_data();
    void printRange();
    void printRangeToPdf();
    void printOneWithoutTheBarcodeItCannotDraw();
    void printRangeGoesOnPastUnencodableNumbers();
    void printTwoFillsTheLabels();
    void printTwoWithoutRow();
    void printTwoWaitsForTheModalForm();
    void openedFromMainWindow();
};

void ChassisCertificateTest::initTestCase()
{
    // Runs once, before any test builds a form or an environment.
    WireSubsystems();
}

void ChassisCertificateTest::cleanup()
{
    // Resets the static hooks, the modal show and the vehicle model, so one test's setting cannot
    // leak into the next. It then unloads both forms and flushes their deletion.
    ChassisCertificateForm::SetModalShow({});
    ChassisCertificateForm::SetVehicleModel(QString());
    ChassisCertificateForm::Unload();
    整车打印VOXA::Unload();
    flushDeletes();
}

void ChassisCertificateTest::tablesAndMaps()
{
    TestEnvironment env;
    // Both counts include the ID column. The certificate table has 161 data columns and the voided
    // table 152.
    QCOMPARE(env.db().columns(kTable).size(), 162);   // ID + 161
    QCOMPARE(env.db().columns(kVoided).size(), 153);  // ID + 152
    QCOMPARE(kIssueMapC.size(), std::size_t(127));
    QCOMPARE(kModifyMapM.size(), std::size_t(133));
    QCOMPARE(kVoidMapV.size(), std::size_t(123));
    QCOMPARE(kPrintTwoLabels.size(), std::size_t(122));

    const QStringList certificate = env.db().columns(kTable);
    const QStringList voided = env.db().columns(kVoided);
    // Pairs each map with the table it writes: the issue and modify maps write the certificate
    // table, the void map writes the voided table.
    const QList<std::pair<QStringList, QStringList>> maps = {
        {columnsOf(kIssueMapC), certificate},
        {columnsOf(kModifyMapM), certificate},
        {columnsOf(kVoidMapV), voided},
    };
    for (const auto& [columns, table] : maps) {
        // A set no smaller than the list proves that no column is written twice by the same map.
        QCOMPARE(QSet<QString>(columns.cbegin(), columns.cend()).size(), columns.size());
        for (const QString& column : columns)
            QVERIFY2(table.contains(column), qPrintable(column));
    }
    // The void copy fills the first 123 columns of its table, in table order.
    QCOMPARE(columnsOf(kVoidMapV), voided.mid(1, 123));

    // A form is built here only to check that each control a map or label row refers to exists on
    // it.
    ChassisCertificateForm* form = freshForm();
    QStringList labels;
    for (const LabelMapRow& row : kPrintTwoLabels) {
        labels << QString::fromUtf8(row.label);
        QVERIFY2(certificate.contains(QString::fromUtf8(row.column)), row.column);
    }
    QCOMPARE(labels.first(), QStringLiteral("Label19"));
    QCOMPARE(labels.last(), QStringLiteral("Label141"));
    // Label58 is expected to be absent from the print-two labels, even though the list runs from
    // Label19 to Label141.
    QVERIFY(!labels.contains(QStringLiteral("Label58")));
    // Every control a map reads is on the form.
    for (const auto* map : {kIssueMapC.data(), kModifyMapM.data(), kVoidMapV.data()}) {
        const std::size_t count = map == kIssueMapC.data()    ? kIssueMapC.size()
                                  : map == kModifyMapM.data() ? kModifyMapM.size()
                                                              : kVoidMapV.size();
        for (std::size_t i = 0; i < count; ++i)
            if (map[i].source == ValueSource::Control)
                QVERIFY2(form->controls().contains(QString::fromUtf8(map[i].value)), map[i].value);
    }
}

void ChassisCertificateTest::mapSpotChecks_data()
{
    // The map column selects the map by index. The control column uses the controlOf encoding: a
    // control name, "=" plus a fixed text, or empty when the column is not written.
    QTest::addColumn<int>("map");  // 0 issue C, 1 modify M, 2 void V
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("control");  // "=" + text for a fixed value; "" for not written

    QTest::newRow("C number") << 0 << "Brevik编号" << "txtFields(2)";
    QTest::newRow("C barcode") << 0 << "条形码" << "txtFields(2)";
    QTest::newRow("C base maker") << 0 << "基本车辆制造商名称和地址" << "txtFields(12)";
    QTest::newRow("C date 1 from picker") << 0 << "签发日期1" << "DTPicker1";
    // The issue map takes the seat count from Text1(19).
    QTest::newRow("C seats") << 0 << "座位数包括驾驶员座" << "Text1(19)";
    // The ratio comes from the fourth box of the second ratio row, not the seat box.
    QTest::newRow("C ratio 9") << 0 << "速比9" << "Text1(21)";
    // The kind column is a fixed text, not a control, in both the issue map and the void map.
    QTest::newRow("C kind") << 0 << "合格证类型" << "=底盘";
    QTest::newRow("C no ratio 10") << 0 << "速比10" << "";
    // Rows for the modify map differ from the issue map. Dates come from the Text5 and Text7 boxes
    // instead of the picker, ratio 10 and ratio 15 are written, and the issue-date column is left
    // as stored.
    QTest::newRow("M stage maker") << 1 << "本阶段制造商的名称" << "txtFields(12)";
    QTest::newRow("M date 1 from box") << 1 << "签发日期1" << "Text5";
    QTest::newRow("M date 3 from box") << 1 << "Brevik签发日期" << "Text7";
    QTest::newRow("M ratio 9") << 1 << "速比9" << "Text1(21)";
    QTest::newRow("M ratio 10") << 1 << "速比10" << "txtFields(25)";
    QTest::newRow("M ratio 15") << 1 << "速比15" << "txtFields(9)";
    QTest::newRow("M value S") << 1 << "特性值S" << "Text1(42)";
    QTest::newRow("M smoke") << 1 << "烟度吸收系数m-1的校正值" << "Text1(33)";
    QTest::newRow("M keeps issue date") << 1 << "发证时间" << "";
    // In the void map the seats and position column reads Text1(19). The Z columns are written as
    // empty fixed texts, while dates and ratio 6 are not copied at all.
    QTest::newRow("V seats") << 2 << "座椅数量和位置" << "Text1(19)";
    QTest::newRow("V brand Z") << 2 << "车辆中文品牌Z" << "=";
    QTest::newRow("V final maker Z") << 2 << "最终制造阶段制造商的名称和地址Z" << "=";
    QTest::newRow("V kind") << 2 << "合格证类型" << "=底盘";
    QTest::newRow("V no dates") << 2 << "签发日期1" << "";
    QTest::newRow("V no ratio 6") << 2 << "速比6" << "";
}

void ChassisCertificateTest::mapSpotChecks()
{
    QFETCH(int, map);
    QFETCH(QString, column);
    QFETCH(QString, control);
    // Index 0 picks the issue map, 1 the modify map, and any other value the void map.
    const QString found = map == 0   ? controlOf(kIssueMapC, column)
                          : map == 1 ? controlOf(kModifyMapM, column)
                                     : controlOf(kVoidMapV, column);
    QCOMPARE(found, control);
}

void ChassisCertificateTest::randomPick_data()
{
    // count is the most units the pick may return. draws feed the generator in order, and picked
    // is the exact expected result.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("draws");
    QTest::addColumn<QString>("picked");

    // Empty text gives an empty pick without using any draw.
    QTest::newRow("empty text") << 51 << "" << QList<double>{} << "";
    // A draw of 0.0 picks the first unit, A. Both As are then removed, so only B is left for the
    // second pick.
    QTest::newRow("AAB first draw low") << 51 << "AAB" << QList<double>{0.0, 0.0} << "AB";
    // 0.7 x 3 = 2.1: the third unit, B; then only A is left.
    QTest::newRow("AAB first draw high") << 51 << "AAB" << QList<double>{0.7, 0.0} << "BA";
    // The limit stops the pick after two units even though C is still left.
    QTest::newRow("count limits") << 2 << "ABC" << QList<double>{0.0, 0.0, 0.0} << "AB";
    // 0.5 x 6 = 3: the fourth unit, 9; both 9s go, then K, R and 0 at the front.
    QTest::newRow("every copy removed") << 51 << "KR0909" << QList<double>{0.5, 0.0, 0.0, 0.0}
                                        << "9KR0";
    // Comparison is case-sensitive: a and A are distinct units, and neither removes the other.
    QTest::newRow("case kept apart") << 51 << "aA" << QList<double>{0.0, 0.0} << "aA";
    // The two 汉 are duplicates and go together, leaving A for the second pick.
    QTest::newRow("Chinese units") << 51 << "汉A汉" << QList<double>{0.0, 0.0} << "汉A";
    // A surrogate pair is two UTF-16 units, drawn one at a time.
    QTest::newRow("surrogate pair as units")
        << 51 << QString::fromUtf8("\xF0\x9F\x98\x80") << QList<double>{0.6, 0.0}
        << QString(QString::fromUtf8("\xF0\x9F\x98\x80").at(1)) +
               QString::fromUtf8("\xF0\x9F\x98\x80").at(0);
    // 1.0 × 2 = 2 would be past the end. The expected "BA" shows that a draw of 1.0 still selects
    // the last unit, B, rather than running past it.
    QTest::newRow("generator at its upper edge") << 51 << "AB" << QList<double>{1.0, 0.0} << "BA";
}

void ChassisCertificateTest::randomPick()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(QList<double>, draws);
    QFETCH(QString, picked);
    // The lambda pops the scripted draws and gives 0.0 once they run out, the same rule
    // ScriptedRandom keeps.
    QCOMPARE(RandomPick(count, text, [&draws] { return draws.isEmpty() ? 0.0 : draws.takeFirst(); }),
             picked);
}

void ChassisCertificateTest::randomPickWithTheProgramsGenerator()
{
    // Uses the generator the program itself creates, not a scripted one. Its results are checked
    // only statistically or for repeatability.
    std::unique_ptr<RandomSource> source = MakeDefaultRandomSource();
    auto uniform = [&source] { return source->next(); };
    // More than 51 different units: exactly 51 picked, each once.
    QString wide;
    // Makes 80 distinct units, U+4E00 to U+4E4F, so the limit of 51 is what ends the pick.
    for (int i = 0; i < 80; ++i)
        wide += QChar(0x4E00 + i);
    source->seed(7);
    const QString part = RandomPick(51, wide, uniform);
    QCOMPARE(part.size(), 51);
    // A set of 51 proves that no unit was picked twice.
    QCOMPARE(QSet<QChar>(part.cbegin(), part.cend()).size(), 51);

    // A unit that occurs twice comes first about twice as often.
    int ab = 0;
    // In "AAB", A makes up two of the three units, so A should come first with probability 2/3.
    // Over 3000 seeds that is about 2000 "AB" results, and the check accepts 1800 to 2200.
    for (quint32 seed = 0; seed < 3000; ++seed) {
        source->seed(seed);
        const QString picked = RandomPick(51, QStringLiteral("AAB"), uniform);
        QVERIFY(picked == QStringLiteral("AB") || picked == QStringLiteral("BA"));
        ab += picked == QStringLiteral("AB");
    }
    QVERIFY2(ab > 1800 && ab < 2200, qPrintable(QString::number(ab)));

    // The same seed, the same pick: a press reseeded at the same second repeats itself.
    source->seed(36005);
    const QString first = RandomPick(51, QStringLiteral("KR09101910000501"), uniform);
    source->seed(36005);
    QCOMPARE(RandomPick(51, QStringLiteral("KR09101910000501"), uniform), first);
}

void ChassisCertificateTest::issueNumbers()
{
    TestEnvironment env;
    ChassisCertificateForm* form = freshForm();
    QDateTime time(QDate(2009, 10, 19), QTime(10, 0, 5));
    QList<quint32> seeds;
    // The clock lambda captures time by reference, so moving time later changes what the form sees
    // at its next press.
    form->SetClock([&time] { return time; });
    // Draws 0.9, 0.1 and 0.5 come first, then zeros. Every seed the form passes is appended to
    // seeds.
    form->SetRandomSource(std::make_unique<ScriptedRandom>(QList<double>{0.9, 0.1, 0.5, 0.0, 0.0, 0.0}, &seeds));

    // Answers are queued in the order the boxes appear: Ok for the notice that the number was
    // generated, then Cancel at the confirmation.
    env.messages.answer(MsgResult::Ok);
    env.messages.answer(MsgResult::Cancel);
    form->XPButton1_Click();
    // The first number is KR + 091019 (yymmdd) + 100005 (hhmmss) + 01. Text3 is still empty, so no
    // random part is inserted.
    QCOMPARE(form->text(QStringLiteral("txtFields(2)")), QStringLiteral("KR09101910000501"));
    QCOMPARE(form->text(QStringLiteral("Text3")), QString());
    QCOMPARE(env.messages.texts(),
             QStringList({QStringLiteral("Brevik编号已经生成！"),
                          QStringLiteral("你确定此操作吗？\r\nKorlan汽车公司工业工程公司一致性证书特商表\r\n")}));
    QCOMPARE(env.messages.requests.at(1).title, QStringLiteral("提示"));
    // After the Cancel no row exists, yet the number box keeps the generated number.
    QCOMPARE(rowCount(env, kTable), 0);  // Cancel: no row, the number stays

    // Moving the clock one second gives the second press a new time and a new seed, 36006.
    time = time.addSecs(1);
    env.messages.clear();
    form->XPButton1_Click();
    const QString number = form->text(QStringLiteral("txtFields(2)"));
    QCOMPARE(number.size(), 22);
    QVERIFY(number.startsWith(QStringLiteral("KR")));
    QVERIFY(number.endsWith(QStringLiteral("09101910000601")));
    const QString part = form->text(QStringLiteral("Text3"));
    // The six units after KR are the random part, and the form also puts them in Text3.
    QCOMPARE(number.mid(2, 6), part);
    QString sorted = part;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the part is 0159KR: exactly the distinct units of the first number,
    // KR09101910000501, each once.
    QCOMPARE(sorted, QStringLiteral("0159KR"));
    QCOMPARE(seeds, (QList<quint32>{36005, 36006}));  // seconds since midnight, at each press

    QCOMPARE(env.messages.lastText(), kSaved);
    QCOMPARE(rowCount(env, kTable), 1);
    // MAX(ID) is taken as the newest row.
    const qlonglong id = env.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"一致性证书特商\"")).toLongLong();
    QCOMPARE(cell(env, kTable, id, QStringLiteral("Brevik编号")).toString(), number);
    QCOMPARE(cell(env, kTable, id, QStringLiteral("条形码")).toString(), number);
    // The issue-time column holds the injected clock's date, not today's date.
    QCOMPARE(cell(env, kTable, id, QStringLiteral("发证时间")).toString(), QStringLiteral("2009-10-19"));
    QCOMPARE(cell(env, kTable, id, QStringLiteral("合格证类型")).toString(), QStringLiteral("底盘"));

    // A second issue with the same boxes adds a second row with the same number.
    form->setText(QStringLiteral("txtFields(2)"), QString());
    time = QDateTime(QDate(2009, 10, 19), QTime(10, 0, 5));
    form->XPButton1_Click();
    form->setText(QStringLiteral("txtFields(2)"), QString());
    form->XPButton1_Click();
    // Two rows end up with KR09101910000501, so issuing writes a row even when that number is
    // already stored.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"一致性证书特商\" WHERE \"Brevik编号\" = ?"),
                             {QStringLiteral("KR09101910000501")}).toInt(),
             2);
}

void ChassisCertificateTest::issueStoresTrimmedBoxes()
{
    TestEnvironment env;
    ChassisCertificateForm* form = freshForm();
    form->SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)); });
    // An empty script makes every draw 0.0.
    form->SetRandomSource(std::make_unique<ScriptedRandom>(QList<double>{}));
    form->setText(QStringLiteral("Text2"), QStringLiteral(" X "));
    form->setText(QStringLiteral("txtFields(1)"), QStringLiteral("  12 "));
    form->setText(QStringLiteral("Text1(19)"), QStringLiteral("5"));
    form->setText(QStringLiteral("Text1(21)"), QStringLiteral("0.78"));
    form->setText(QStringLiteral("DTPicker1"), QStringLiteral("2023-01-02"));
    form->XPButton1_Click();

    // The time 2024-03-05 08:09:10 gives 240305 and 080910, then 01. Text2 goes into the number as
    // " X ", blanks included.
    QCOMPARE(form->text(QStringLiteral("txtFields(2)")), QStringLiteral("KR X 24030508091001"));
    const qlonglong id = env.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"一致性证书特商\"")).toLongLong();
    const QList<std::pair<QString, QVariant>> expected = {
        {QStringLiteral("Brevik编号"), QStringLiteral("KR X 24030508091001")},  // inner blanks kept
        {QStringLiteral("合格证编号"), QStringLiteral("12")},
        {QStringLiteral("座位数包括驾驶员座"), QStringLiteral("5")},
        {QStringLiteral("速比9"), QStringLiteral("0.78")},
        {QStringLiteral("签发日期1"), QStringLiteral("2023-01-02")},
        {QStringLiteral("阶段2签发日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        // Lists nobody touched store the empty text, not their own names.
        {QStringLiteral("车辆型号配置"), QString()},
        {QStringLiteral("离合器型式"), QString()},
        {QStringLiteral("变速器型式"), QString()},
        {QStringLiteral("Brevik主管签名"), QString()},
        // Columns the issue does not write stay NULL.
        {QStringLiteral("车辆型号名称代号1"), QVariant()},
        {QStringLiteral("速比10"), QVariant()},
        {QStringLiteral("版本号"), QVariant()},
    };
    for (const auto& [column, value] : expected) {
        const QVariant stored = cell(env, kTable, id, column);
        // Both nullness and text must match, so a stored "" is not accepted where NULL is
        // expected, nor the reverse.
        QVERIFY2(stored.isNull() == value.isNull() && stored.toString() == value.toString(),
                 qPrintable(column + QStringLiteral(": ") + stored.toString()));
    }
}

void ChassisCertificateTest::issueFailureIsReported()
{
    TestEnvironment env;
    // Dropping the table makes the issue's INSERT fail.
    KOPR_EXEC(env, QStringLiteral("DROP TABLE \"一致性证书特商\""));
    ChassisCertificateForm* form = freshForm();
    form->XPButton1_Click();
    // Three boxes appear. The last one names the missing table, and the success text never
    // appears.
    QCOMPARE(env.messages.texts().size(), 3);
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("一致性证书特商")), qPrintable(env.messages.lastText()));
    QVERIFY(!env.messages.texts().contains(kSaved));
}

void ChassisCertificateTest::modify_data()
{
    // "row" in id is replaced by the stored row's ID. Any other text is typed into the ID box
    // exactly as given.
    QTest::addColumn<QString>("id");  // "row": the stored row's ID
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");

    QTest::newRow("untrimmed") << "row" << "  a b  " << "修改成功" << true;
    // Quotes and SQL text must be stored exactly as typed, in both written columns.
    QTest::newRow("quote") << "row" << "O'Brien'); DROP TABLE x; --" << "修改成功" << true;
    // An ID with blanks around it is still accepted.
    QTest::newRow("key with blanks") << " row " << "v" << "修改成功" << true;
    // A numeric ID with no row gives the not-found message and changes nothing.
    QTest::newRow("not found") << "999" << "v" << "ID [999] 没有找到！" << false;
    // Text that is not a whole number, or no text at all, gives the invalid-record message before
    // any lookup.
    QTest::newRow("not a number") << "12a" << "v" << "ID [12a] 不是有效的记录号！" << false;
    QTest::newRow("empty key") << "" << "v" << "ID [] 不是有效的记录号！" << false;
}

void ChassisCertificateTest::modify()
{
    QFETCH(QString, id);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    TestEnvironment env;
    const qlonglong row = addCertificate(env, QStringLiteral("KR-OLD"));
    ChassisCertificateForm* form = freshForm();
    // replace() keeps the blanks around " row ", so the key-with-blanks row reaches the form
    // padded.
    form->setText(QStringLiteral("txtFields(0)"), QString(id).replace(QStringLiteral("row"), QString::number(row)));
    // txtFields(3) feeds the maker-name column and txtFields(2) feeds the barcode column. The same
    // value is checked in both.
    form->setText(QStringLiteral("txtFields(3)"), value);
    form->setText(QStringLiteral("txtFields(2)"), value);
    form->XPButton3_Click();
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(cell(env, kTable, row, QStringLiteral("车辆制造企业名称")).toString(),
             changed ? value : QStringLiteral("c-车辆制造企业"));
    QCOMPARE(cell(env, kTable, row, QStringLiteral("条形码")).toString(),
             changed ? value : QStringLiteral("KR-OLD"));
}

void ChassisCertificateTest::modifyWritesItsOwnColumns()
{
    TestEnvironment env;
    const qlonglong row = addCertificate(env, QStringLiteral("KR-OLD"));
    ChassisCertificateForm* form = freshForm();
    fillControls(form);
    form->setText(QStringLiteral("txtFields(0)"), QString::number(row));
    // The picker is given a distinct date to show that modify reads 签发日期1 from Text5, not from
    // DTPicker1.
    form->setText(QStringLiteral("DTPicker1"), QStringLiteral("2001-01-01"));
    form->XPButton3_Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("修改成功")});
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("签发日期1"), QStringLiteral("v-Text5")},  // the box, not the picker
        {QStringLiteral("阶段2签发日期"), QStringLiteral("v-Text6")},
        {QStringLiteral("Brevik签发日期"), QStringLiteral("v-Text7")},
        {QStringLiteral("本阶段制造商的名称"), QStringLiteral("v-txtFields(12)")},
        {QStringLiteral("特性值D"), QStringLiteral("v-Text1(11)")},
        {QStringLiteral("座位数包括驾驶员座"), QStringLiteral("v-Text1(19)")},
        {QStringLiteral("速比9"), QStringLiteral("v-Text1(21)")},
        {QStringLiteral("速比10"), QStringLiteral("v-txtFields(25)")},
        {QStringLiteral("速比15"), QStringLiteral("v-txtFields(9)")},
        {QStringLiteral("HC+ NOX2"), QStringLiteral("v-Text1(37)")},
        // Left as the issue stored them.
        {QStringLiteral("基本车辆制造商名称和地址"), QStringLiteral("c-基本车辆制造")},
        {QStringLiteral("特性值"), QStringLiteral("c-特性值")},
        {QStringLiteral("发证时间"), QStringLiteral("c-发证时间")},
        {QStringLiteral("合格证类型"), QStringLiteral("底盘")},
    };
    for (const auto& [column, value] : expected)
        QVERIFY2(cell(env, kTable, row, column).toString() == value, qPrintable(column));
}

void ChassisCertificateTest::deleteQuestions_data()
{
    // level is put into UserLevel. first and second answer the two questions in order, and boxes
    // is the number of message boxes expected.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("first");   // MsgResult
    QTest::addColumn<int>("second");  // MsgResult
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("boxes");

    // At level 0, Yes and then Ok delete the row: two questions plus the success message make
    // three boxes. Any other answer stops after the two questions.
    QTest::newRow("level 0 yes ok") << 0 << int(MsgResult::Yes) << int(MsgResult::Ok) << true << 3;
    QTest::newRow("level 0 yes cancel") << 0 << int(MsgResult::Yes) << int(MsgResult::Cancel) << false << 2;
    QTest::newRow("level 0 no ok") << 0 << int(MsgResult::No) << int(MsgResult::Ok) << false << 2;
    QTest::newRow("level 0 no cancel") << 0 << int(MsgResult::No) << int(MsgResult::Cancel) << false << 2;
    // Level 6 behaves like level 0.
    QTest::newRow("level 6 yes ok") << 6 << int(MsgResult::Yes) << int(MsgResult::Ok) << true << 3;
    // The refusal alone: no question is asked.
    QTest::newRow("level 5 refused") << 5 << int(MsgResult::Yes) << int(MsgResult::Ok) << false << 1;
}

void ChassisCertificateTest::deleteQuestions()
{
    QFETCH(int, level);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, deleted);
    QFETCH(int, boxes);
    TestEnvironment env;
    const qlonglong row = addCertificate(env, QStringLiteral("KR-1"));
    // A second row makes sure that only the row with the typed ID is deleted.
    addCertificate(env, QStringLiteral("KR-2"));
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtFields(0)"), QString::number(row));
    // UserLevel is a global read by the delete handler.
    UserLevel = level;
    env.messages.answer(MsgResult(first));
    env.messages.answer(MsgResult(second));
    form->XPButton4_Click();
    QCOMPARE(env.messages.texts().size(), boxes);
    if (level == 5)
        QCOMPARE(env.messages.texts().first(), QString::fromUtf8(kopr::kNotAdministratorText));
    else
        QCOMPARE(env.messages.requests.at(1).text,
                 QStringLiteral("你确定此操作吗？\r\n删除维护数据表的一条记录，请细心，不可恢复！\r\n"));
    if (deleted)
        QCOMPARE(env.messages.lastText(), QStringLiteral("一条维护数据记录删除成功！"));
    // The KR-2 row always remains, so a delete leaves one row and anything else leaves two.
    QCOMPARE(rowCount(env, kTable), deleted ? 1 : 2);

    if (deleted) {
        // The same ID again: no row, no success.
        env.messages.clear();
        // Deleting the same ID again finds no row and reports the not-found message instead.
        form->XPButton4_Click();
        QCOMPARE(env.messages.lastText(), QStringLiteral("ID [%1] 没有找到！").arg(row));
    }
}

void ChassisCertificateTest::voidCopy()
{
    TestEnvironment env;
    const qlonglong source = addCertificate(env, QStringLiteral("KR-V"));
    ChassisCertificateForm* form = freshForm();
    form->SetClock([] { return QDateTime(QDate(2025, 6, 7), QTime(12, 0)); });
    fillControls(form);
    // The number box is padded with blanks. The stored copy shows it trimmed to KR-V.
    form->setText(QStringLiteral("txtFields(2)"), QStringLiteral("  KR-V  "));
    form->setText(QStringLiteral("txtFields(0)"), QString::number(source));

    // The first void is cancelled at its confirmation, so no voided row is written.
    env.messages.answer(MsgResult::Cancel);
    form->XPButton2_Click();
    QCOMPARE(rowCount(env, kVoided), 0);

    env.messages.clear();
    form->XPButton2_Click();
    // Both presses here are answered by the default, and each writes its own row.
    form->XPButton2_Click();  // no uniqueness test: two voids, two rows
    QCOMPARE(env.messages.texts().at(0),
             QStringLiteral("你确定此操作吗？\r\nKorlan汽车公司工业工程公司你转移作废一致性证书特商表吗？\r\n"));
    QCOMPARE(env.messages.lastText(), QStringLiteral("Korlan汽车公司工业工程公司作废一致性证书特商表成功"));
    QCOMPARE(rowCount(env, kVoided), 2);

    const qlonglong id = env.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"作废一致性证书特商\"")).toLongLong();
    bool ok = false;
    QSqlQuery query = env.db().query(QStringLiteral("SELECT * FROM \"作废一致性证书特商\" WHERE \"ID\" = ?"), {id}, &ok);
    QVERIFY(ok && query.next());
    const QSqlRecord record = query.record();
    // Columns 124 to 152 lie past the 123 columns the void map fills (ID is index 0), so they stay
    // NULL.
    for (int i = 124; i <= 152; ++i)
        QVERIFY2(query.value(i).isNull(), qPrintable(record.fieldName(i)));
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("Brevik编号"), QStringLiteral("KR-V")},
        {QStringLiteral("条形码"), QStringLiteral("KR-V")},
        {QStringLiteral("车辆中文品牌Z"), QString()},
        {QStringLiteral("车辆英文品牌Z"), QString()},
        {QStringLiteral("最终制造阶段制造商的名称和地址Z"), QString()},
        {QStringLiteral("座椅数量和位置"), QStringLiteral("v-Text1(19)")},
        {QStringLiteral("特性值"), QStringLiteral("v-Text1(11)")},
        {QStringLiteral("速比5"), QStringLiteral("v-txtFields(102)")},
        {QStringLiteral("发证时间"), QStringLiteral("2025-06-07")},
        {QStringLiteral("合格证类型"), QStringLiteral("底盘")},
    };
    for (const auto& [column, value] : expected) {
        QVERIFY2(!query.value(column).isNull(), qPrintable(column));
        QVERIFY2(query.value(column).toString() == value, qPrintable(column));
    }
    // The certificate itself is left as it was.
    QCOMPARE(cell(env, kTable, source, QStringLiteral("Brevik编号")).toString(), QStringLiteral("KR-V"));
    QCOMPARE(cell(env, kTable, source, QStringLiteral("车辆制造企业名称")).toString(), QStringLiteral("c-车辆制造企业"));
}

void ChassisCertificateTest::voidedRowSavesBackUnchanged()
{
    TestEnvironment env;
    ChassisCertificateForm* form = freshForm();
    fillControls(form);
    // No ID is typed and no certificate row exists, yet the void still writes a row built from the
    // controls.
    form->XPButton2_Click();
    const qlonglong id = env.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"作废一致性证书特商\"")).toLongLong();
    QVERIFY(id > 0);
    auto snapshot = [&env, id] {
        bool ok = false;
        QSqlQuery query = env.db().query(QStringLiteral("SELECT * FROM \"作废一致性证书特商\" WHERE \"ID\" = ?"), {id}, &ok);
        QStringList values;
        if (ok && query.next())
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();  // a NULL may come back as ""
        return values;
    };
    const QStringList before = snapshot();
    // 153 columns: ID plus the 152 data columns.
    QCOMPARE(before.size(), 153);

    // The voided copy opens in the voided-certificate editor and saves back with its values.
    frmMerchCCC* list = frmMerchCCC::Instance();
    // FillEditor opens the voided-copy editor on the given ID and returns it, or null on failure.
    作废一至性证书* editor = list->FillEditor(QString::number(id));
    QVERIFY(editor);
    env.messages.clear();
    editor->Save();
    QVERIFY2(!env.messages.texts().isEmpty(), "the save says how it went");
    // Values are compared as text, position by position, so a column changed by the save would
    // fail here.
    QCOMPARE(snapshot(), before);
    // Both forms are unloaded and their deletion flushed before the environment closes.
    作废一至性证书::Unload();
    frmMerchCCC::Unload();
    flushDeletes();
}

void ChassisCertificateTest::loadFillsLists()
{
    TestEnvironment env;
    // Two makers and a NULL row go into the engine-maker table.
    for (const char* maker : {"玉柴", "潍柴"})
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"发动机制造商\" (\"发动机制造商\") VALUES (?)"), QString::fromUtf8(maker));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"发动机制造商\" (\"发动机制造商\") VALUES (NULL)"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"主管签名\" (\"主管签名\") VALUES ('张三')"));
    const QString model = QStringLiteral("KR'5");
    // The model contains a quote and is bound. The list must still find its row.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"气缸数和排列\" (\"车辆型号\", \"气缸数和排列\") VALUES (?, '6直列')"), model);
    // The only drive-axle row belongs to model OTHER, not to the model set below.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"驱动轴\" (\"车辆型号\", \"驱动轴\") VALUES ('OTHER', '后轴')"));

    // The model is set before the form is built, so the form's load sees it.
    ChassisCertificateForm::SetVehicleModel(model);
    ChassisCertificateForm* form = freshForm();
    // A load that succeeds shows no message at all.
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    auto items = [&form](const char* name) {
        QStringList list;
        QComboBox* combo = form->controls().combo(QString::fromUtf8(name));
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    // Each maker list is expected to hold the two makers followed by two empty entries.
    const QStringList makers{QStringLiteral("玉柴"), QStringLiteral("潍柴"), QString(), QString()};
    for (const char* name : {"Combo1", "Combo2", "Combo3"}) {
        QCOMPARE(items(name), makers);
        // Each maker combo shows the first maker after load.
        QCOMPARE(form->text(QString::fromUtf8(name)), QStringLiteral("玉柴"));
    }
    QCOMPARE(items("Combo4"), QStringList{QStringLiteral("张三")});
    QCOMPARE(items("Combo11"), QStringList{QStringLiteral("6直列")});  // a quote in the model is data
    // Combo9 is expected empty, since no row exists for this model.
    QVERIFY(items("Combo9").isEmpty());
    // Lists start empty, never showing their own names.
    for (const char* name : {"Combo4", "Combo5", "Combo6", "Combo8", "Combo9", "Combo10", "Combo11"})
        QCOMPARE(form->text(QString::fromUtf8(name)), QString());
    // combo7 defaults to the CODE 128 entry.
    QCOMPARE(form->text(QStringLiteral("combo7")), QStringLiteral("CODE 128"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const char* name : {"DTPicker1", "DTPicker2", "DTPicker3"})
        QCOMPARE(form->text(QString::fromUtf8(name)), today);

    // Closing and showing again fills each list once.
    form->ShowCertificateForm();
    // close() is followed by a flush, after which no instance exists.
    form->close();
    flushDeletes();
    QVERIFY(!ChassisCertificateForm::Existing());
    form = ChassisCertificateForm::Instance();
    // A form built again holds four maker entries, not eight, so each new form fills its lists
    // once.
    QCOMPARE(form->controls().combo(QStringLiteral("Combo1"))->count(), 4);

    // Without a model the model's lists stay empty.
    ChassisCertificateForm::SetVehicleModel(QString());
    form = freshForm();
    QVERIFY(items("Combo11").isEmpty());
}

void ChassisCertificateTest::printOnePreviewsTheChassisRow()
{
    TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    // A vehicle certificate with the same ID must not be the one shown.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\", \"Brevik编号\", \"条形码\", \"合格证类型\") "
                                  "VALUES (1, 'VEHICLE-1', 'VEHICLE-1', '整车')"));
    const qlonglong id = addCertificate(env, QStringLiteral("KRCHASSIS01"));
    // Confirms that the two IDs really collide.
    QCOMPARE(id, 1);
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtFields(0)"), QStringLiteral("1"));
    form->XPButton6_Click();
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(printer.previewed.size(), 1);
    const kopr::printing::ReportPage& page = *static_cast<const kopr::printing::ReportPage*>(printer.previewed.first());
    // The first Part1 caption carries the chassis number, not VEHICLE-1.
    QCOMPARE(page.column(kopr::printing::ReportPage::Part1).front()->caption, QStringLiteral("Brevik编号：KRCHASSIS01"));

    const double dpi = 200;
    const QImage image = kopr::RenderPage(page, dpi);
    const QRect frame = page.control(QStringLiteral("imgBarcode"))->rect;
    // k converts page coordinates at 1440 units per inch into pixels at 200 dpi: a frame 1440
    // units wide becomes 200 pixels.
    const double k = dpi / 1440.0;
    // The crop adds a 20-pixel margin on each side of the barcode frame before decoding.
    const QRect crop(qRound(frame.left() * k) - 20, qRound(frame.top() * k) - 20,
                     qRound(frame.width() * k) + 40, qRound(frame.height() * k) + 40);
    // The decoded text must be the chassis number, which again shows the chassis row was used.
    QCOMPARE(DecodeBarcodes(image.copy(crop)), QStringList{QStringLiteral("KRCHASSIS01")});

    // An ID with no chassis row: the operator's own message.
    form->setText(QStringLiteral("txtFields(0)"), QStringLiteral("7"));
    form->XPButton6_Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("ID [7] 没有找到！")});
}

void ChassisCertificateTest::chassisTextsReadTheChassisSpellings()
{
    TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    const qlonglong id = addCertificate(env, QStringLiteral("KR-T"));
    // The UPDATE has no WHERE clause, which is fine here because the table holds only this one
    // row.
    KOPR_EXEC(env, QStringLiteral("UPDATE \"一致性证书特商\" SET \"车轴数\" = '3', \"最大组合质量\" = '49000'"));
    kopr::printing::clsReportOperator888 report(QString::fromUtf8(kopr::printing::kChassisCertificateTable));
    report.SetID(QString::number(id));
    QString left;
    try {
        // A failure in building the text surfaces as OperatorError and is turned into a test
        // failure with its description.
        left = report.BuildPart2LeftText();
    } catch (const kopr::printing::OperatorError& error) {
        QFAIL(qPrintable(error.description));
    }
    // The left text spells the axle count with 车轴数量 and adds a kg unit to the combined mass.
    QVERIFY(left.contains(QStringLiteral("车轴数量：3")));
    QVERIFY(left.contains(QStringLiteral("最大组合质量：49000 kg")));
    // The preview shows no message and records exactly one page.
    report.PreviewInfo();
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(printer.previewed.size(), 1);
}

void ChassisCertificateTest::printRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("printed");

    QTest::newRow("both") << "1" << "2" << QStringList{} << 2;
    QTest::newRow("one row") << "2" << "2" << QStringList{} << 1;
    // An empty begin or end bound gives the fill-in message, and nothing prints.
    QTest::newRow("empty begin") << "" << "2" << QStringList{"清填写开始结束ID"} << 0;
    QTest::newRow("empty end") << "1" << "" << QStringList{"清填写开始结束ID"} << 0;
    // A blank is not empty: it reaches the operator, which wants whole numbers.
    QTest::newRow("blank begin") << " " << "2" << QStringList{"开始ID和结束ID必须是整数！"} << 0;
    QTest::newRow("not a number") << "1 OR 1=1" << "2" << QStringList{"开始ID和结束ID必须是整数！"} << 0;
    // The bounds are not swapped.
    QTest::newRow("reversed") << "2" << "1" << QStringList{"ID [2 - 1] 没有找到！"} << 0;
}

void ChassisCertificateTest::printRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, messages);
    QFETCH(int, printed);
    TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    addCertificate(env, QStringLiteral("KR-1"));
    addCertificate(env, QStringLiteral("KR-2"));
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtBeginID"), from);
    form->setText(QStringLiteral("txtEndID"), to);
    // XPButton7 prints every ID from the begin box to the end box. printedNames counts the pages
    // sent to the printer.
    form->XPButton7_Click();
    QCOMPARE(env.messages.texts(), messages);
    QCOMPARE(printer.printedNames.size(), printed);
}

void ChassisCertificateTest::printRangeToPdf()
{
    TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    const QString pdf = env.path(QStringLiteral("batch.pdf"));
    // Pages printed between startPdf and finishPdf go into the PDF file.
    printer.startPdf(pdf);
    addCertificate(env, QStringLiteral("KRBATCH01"));
    addCertificate(env, QStringLiteral("KRBATCH02"));
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtBeginID"), QStringLiteral("1"));
    form->setText(QStringLiteral("txtEndID"), QStringLiteral("2"));
    form->XPButton7_Click();
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    printer.finishPdf();
    QString error;
    // PdfText returns a null string and fills error when extraction fails.
    const QString text = PdfText(pdf, false, &error);
    QVERIFY2(!text.isNull(), qPrintable(error));
    // Pages are separated by form feeds, and empty pieces are dropped.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    // Pages follow ID order: the row with ID 1 comes first.
    QVERIFY(pages.at(0).contains(QStringLiteral("KRBATCH01")));
    QVERIFY(pages.at(1).contains(QStringLiteral("KRBATCH02")));
}

// A Chinese character in Text2 goes into the issued number, which CODE 128 cannot carry: 打印一
// shows the drawing's message and then the certificate without its barcode.
void ChassisCertificateTest::printOneWithoutTheBarcodeItCannotDraw()
{
    TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    printer.dpi = 0;
    ChassisCertificateForm* form = freshForm();
    form->SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)); });
    form->SetRandomSource(std::make_unique<ScriptedRandom>(QList<double>{}));
    form->setText(QStringLiteral("Text2"), QStringLiteral("甲"));
    form->XPButton1_Click();
    const QString number = form->text(QStringLiteral("txtFields(2)"));
    // 甲 from Text2 goes straight into the issued number.
    QCOMPARE(number, QStringLiteral("KR甲24030508091001"));
    QCOMPARE(env.messages.lastText(), kSaved);
    const qlonglong id = env.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"一致性证书特商\"")).toLongLong();

    env.messages.clear();
    form->setText(QStringLiteral("txtFields(0)"), QString::number(id));
    form->XPButton6_Click();
    // One message names the number. The preview still follows.
    QCOMPARE(env.messages.texts(),
             QStringList{QStringLiteral("[KR甲24030508091001] 不能生成 CODE 128 条码：含有不能编码的字符！")});
    QCOMPARE(printer.previewed.size(), 1);
    const auto& page = *static_cast<const kopr::printing::ReportPage*>(printer.previewed.first());
    QCOMPARE(page.column(kopr::printing::ReportPage::Part1).front()->caption,
             QStringLiteral("Brevik编号：KR甲24030508091001"));
    // The page keeps its caption, but the barcode picture is left empty.
    QVERIFY(page.control(QStringLiteral("imgBarcode"))->picture.isEmpty());
}

// 连续打印 prints every certificate of the range; each number the barcode cannot carry gives its
// one message and a page without the barcode.
void ChassisCertificateTest::printRangeGoesOnPastUnencodableNumbers()
{
    TestEnvironment env;
    kopr::test::RecordingPrinter printer;
    addCertificate(env, QStringLiteral("KR-中-1"));
    addCertificate(env, QStringLiteral("KR-2"));
    addCertificate(env, QStringLiteral("KR-文-3"));
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtBeginID"), QStringLiteral("1"));
    form->setText(QStringLiteral("txtEndID"), QStringLiteral("3"));
    form->XPButton7_Click();
    // One message per number that cannot be encoded, in ID order. The printing carries on past
    // both of them.
    QCOMPARE(env.messages.texts(),
             (QStringList{QStringLiteral("[KR-中-1] 不能生成 CODE 128 条码：含有不能编码的字符！"),
                          QStringLiteral("[KR-文-3] 不能生成 CODE 128 条码：含有不能编码的字符！")}));
    QCOMPARE(printer.printedNames.size(), 3);
    QList<QStringList> barcodes;
    // printer.printed holds one image per page, in print order.
    for (const QImage& sheet : printer.printed)
        barcodes << DecodeBarcodes(sheet);
    // Only the middle page, KR-2, carries a barcode that can be read.
    QCOMPARE(barcodes, (QList<QStringList>{{}, {QStringLiteral("KR-2")}, {}}));
}

void ChassisCertificateTest::printTwoFillsTheLabels()
{
    TestEnvironment env;
    const qlonglong id = addCertificate(env, QStringLiteral("KR-P2"));
    // 备注 and 级别 are set to NULL. Label141 and Label137 are then expected to show an empty text.
    KOPR_EXEC(env, QStringLiteral("UPDATE \"一致性证书特商\" SET \"备注\" = NULL, \"级别\" = NULL"));
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtFields(0)"), QString::number(id));
    // The box is edited away from the stored number. The labels show the stored KR-P2, while the
    // barcode uses KR-EDITED.
    form->setText(QStringLiteral("txtFields(2)"), QStringLiteral("KR-EDITED"));

    QHash<QString, QString> shown;
    int shows = 0;
    // The hook runs in place of the modal show and receives the print form, so the labels can be
    // read while it is up.
    ChassisCertificateForm::SetModalShow([&](QWidget* widget) {
        ++shows;
        auto* print = static_cast<整车打印VOXA*>(widget);
        QVERIFY(print->Picture1()->Image().isEmpty());  // the barcode comes after the show
        for (const LabelMapRow& row : kPrintTwoLabels)
            shown.insert(QString::fromUtf8(row.label), print->label(QString::fromUtf8(row.label))->text());
    });
    form->XPButton5_Click();
    // The print form is shown exactly once.
    QCOMPARE(shows, 1);
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(shown.size(), 122);
    QCOMPARE(shown.value(QStringLiteral("Label19")), QStringLiteral("KR-P2"));
    QCOMPARE(shown.value(QStringLiteral("Label46")), QStringLiteral("c-车轴数"));
    // addCertificate cut this column's fill to six units, so the label shows "c-座位数包括驾".
    QCOMPARE(shown.value(QStringLiteral("Label112")), QStringLiteral("c-座位数包括驾"));
    QCOMPARE(shown.value(QStringLiteral("Label141")), QString());  // NULL shows as ""
    QCOMPARE(shown.value(QStringLiteral("Label137")), QString());

    // CODE 128 (the print form's default) draws the form's number box, as edited.
    整车打印VOXA* print = 整车打印VOXA::Instance();
    QImage image(300, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The barcode image is painted onto a white 300 × 420 sheet so the decoder can read it.
        print->Picture1()->Image().paintFitted(painter, QRectF(0, 0, 300, 420));
    }
    QCOMPARE(DecodeBarcodes(image), QStringList{QStringLiteral("KR-EDITED")});
}

void ChassisCertificateTest::printTwoWithoutRow()
{
    TestEnvironment env;
    ChassisCertificateForm* form = freshForm();
    int shows = 0;
    ChassisCertificateForm::SetModalShow([&](QWidget*) { ++shows; });
    form->setText(QStringLiteral("txtFields(0)"), QStringLiteral("42"));
    // With no row for ID 42 the print form is never shown; only the not-found message appears.
    form->XPButton5_Click();
    QCOMPARE(shows, 0);
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("ID [42] 没有找到！")});
}

void ChassisCertificateTest::printTwoWaitsForTheModalForm()
{
    TestEnvironment env;
    const qlonglong id = addCertificate(env, QStringLiteral("KR-MODAL"));
    ChassisCertificateForm* form = freshForm();
    form->setText(QStringLiteral("txtFields(0)"), QString::number(id));
    form->setText(QStringLiteral("txtFields(2)"), QStringLiteral("KR-MODAL"));
    bool wasModal = false;
    // The clerk closes the print form: the handler goes on to the barcode.
    QTimer::singleShot(0, [&wasModal] {
        整车打印VOXA* print = 整车打印VOXA::Existing();
        if (!print)
            return;
        wasModal = print->window()->isVisible() && print->window()->isModal();
        print->window()->close();
    });
    form->XPButton5_Click();
    // wasModal being true proves the click blocked in a modal window until the timer closed it.
    QVERIFY(wasModal);
    整车打印VOXA* print = 整车打印VOXA::Existing();
    QVERIFY(print);
    QVERIFY(!print->window()->isVisible());
    // The barcode appears only after the modal show returns, which matches the empty picture seen
    // in printTwoFillsTheLabels.
    QVERIFY(!print->Picture1()->Image().isEmpty());
    QVERIFY2(env.messages.texts().isEmpty(), qPrintable(env.messages.texts().join(QLatin1Char('|'))));
}

void ChassisCertificateTest::openedFromMainWindow()
{
    TestEnvironment env;
    // The form is registered under its title, 底盘修改打印.
    QVERIFY(kopr::IsFormRegistered(QStringLiteral("底盘修改打印")));
    frmMain* main = frmMain::Instance();
    auto* opener = main->findChild<XPButton*>(QStringLiteral("XPButton18"));
    QVERIFY(opener);
    // The main window is never shown, so the opener is hidden, yet click() still opens the form.
    QVERIFY(!opener->isVisible());
    opener->click();
    ChassisCertificateForm* form = ChassisCertificateForm::Existing();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("底盘一致性证书特商"));
    // When opened from the main window, the issue and print-two buttons are hidden and the modify
    // button stays visible.
    QVERIFY(!form->controls().button(QStringLiteral("XPButton1"))->isVisible());
    QVERIFY(!form->controls().button(QStringLiteral("XPButton5"))->isVisible());
    QVERIFY(form->controls().button(QStringLiteral("XPButton3"))->isVisible());
    QVERIFY(!opener->isVisible());
    // Unloading the main window and flushing deletions ends the test without a form left over.
    frmMain::Unload();
    flushDeletes();
}

// QTEST_MAIN creates the application object and runs every private slot of the class.
QTEST_MAIN(ChassisCertificateTest)
#include "test_chassis_certificate.moc"
