// The certificate texts: which table each operator builds per kind and column, the exact lines of
// rows without values, values inserted unchanged, and the error for a column the row lacks.
#include "CertificateTexts.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace kopr::printing;

namespace {

// Set picks the operator whose texts Build uses; SetOf sends PartOne and PartTwo to their own sets
// and any other value, AllParts included, to kAllPartsTexts.
enum Set { PartOne, PartTwo, AllParts };
// These values also index lineCounts' expected array, so the order P1, Left, Right must match the
// part1, left, right data columns.
enum Col { P1, Left, Right };

const TextSet& SetOf(int set)
{
    return set == PartOne ? kPartOneTexts : set == PartTwo ? kPartTwoTexts : kAllPartsTexts;
}

// Any column other than P1 or Left builds the right-hand part-two text.
QString Build(int set, int column, const RecordSet& record)
{
    const TextSet& texts = SetOf(set);
    if (column == P1)
        return BuildPart1Text(texts, record);
    if (column == Left)
        return BuildPart2LeftText(texts, record);
    return BuildPart2RightText(texts, record);
}

// Every column any table reads, plus the kind; all NULL unless given.
RecordSet Row(const QVariant& kind, const QHash<QString, QVariant>& values = {})
{
    // ID comes first and gets a null value like every other unlisted column. Only the kind column
    // is matched by its exact text when values are filled in.
    QStringList columns{QStringLiteral("ID"), QStringLiteral("合格证类型")};
    const TextTable* tables[] = {&kPart1VehicleDrReport, &kPart1VehicleFull, &kPart1Chassis,
                                 &kPart1ChassisFull, &kPart2LeftVehicle, &kPart2LeftChassis,
                                 &kPart2LeftChassisFull, &kPart2RightVehicle, &kPart2RightChassis,
                                 &kPart2RightChassisFull};
    // Walks every segment of all ten tables and adds each Column segment's name once. Names that
    // differ only in case count as one column, so the row has no duplicate columns.
    for (const TextTable* table : tables)
        for (const TextLine& line : *table)
            for (const TextSegment& s : line)
                if (s.type == TextSegment::Column && !columns.contains(QString::fromUtf8(s.text), Qt::CaseInsensitive))
                    columns << QString::fromUtf8(s.text);
    // QHash::value returns an invalid QVariant for a missing key, so each column absent from
    // values stays NULL. A values entry whose name no table reads is dropped.
    QVariantList row;
    for (const QString& c : columns)
        row << (c == QStringLiteral("合格证类型") ? kind : values.value(c));
    return RecordSet(columns, {row});
}

QStringList Lines(const QString& text)
{
    // Every nonempty text ends with CR LF, so the last piece is always empty. An empty text splits
    // into one empty string, which leaves an empty list once it is removed.
    QStringList parts = text.split(QStringLiteral("\r\n"));
    parts.removeLast();  // the empty text after the last CR LF
    return parts;
}

}  // namespace

// Each _data slot fills rows for the test slot of the same name, and QtTest runs that slot once
// per row.
class TestTexts : public QObject {
    Q_OBJECT
private slots:
    void lineCounts_data();
    void lineCounts();
    void linesWithoutValues_data();
    void linesWithoutValues();
    void valuesAreInsertedUnchanged();
    void missingColumnIsAnError_data();
    void missingColumnIsAnError();
};

// part1, left and right are the CR LF counts expected from each column, and 0 means the builder
// must return an empty string. The looped rows show the kind is compared exactly: NULL, empty,
// blank-padded or other kinds build nothing in any column.
void TestTexts::lineCounts_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QVariant>("kind");
    QTest::addColumn<int>("part1");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    const QVariant vehicle(QStringLiteral("整车"));
    const QVariant chassis(QStringLiteral("底盘"));
    // The part-one operator prints part two only for chassis; the part-two operator part one only
    // for chassis.
    QTest::newRow("part one, 整车") << int(PartOne) << vehicle << 31 << 0 << 0;
    QTest::newRow("part one, 底盘") << int(PartOne) << chassis << 28 << 35 << 34;
    QTest::newRow("part two, 整车") << int(PartTwo) << vehicle << 0 << 42 << 37;
    QTest::newRow("part two, 底盘") << int(PartTwo) << chassis << 28 << 35 << 34;
    QTest::newRow("all parts, 整车") << int(AllParts) << vehicle << 31 << 42 << 37;
    // For 底盘 the all-parts texts differ from both single-part sets: part one has 30 lines instead
    // of 28 and the right column 30 instead of 34, while the left stays at 35.
    QTest::newRow("all parts, 底盘") << int(AllParts) << chassis << 30 << 35 << 30;
    for (int set : {int(PartOne), int(PartTwo), int(AllParts)}) {
        // AllParts is 2, so its rows are named like "set 2, NULL kind".
        QTest::addRow("set %d, NULL kind", set) << set << QVariant() << 0 << 0 << 0;
        QTest::addRow("set %d, empty kind", set) << set << QVariant(QString()) << 0 << 0 << 0;
        QTest::addRow("set %d, leading blank", set) << set << QVariant(QStringLiteral(" 整车")) << 0 << 0 << 0;
        QTest::addRow("set %d, trailing blank", set) << set << QVariant(QStringLiteral("底盘 ")) << 0 << 0 << 0;
        QTest::addRow("set %d, other kind", set) << set << QVariant(QStringLiteral("挂车")) << 0 << 0 << 0;
    }
}

void TestTexts::lineCounts()
{
    QFETCH(int, set);
    QFETCH(QVariant, kind);
    QFETCH(int, part1);
    QFETCH(int, left);
    QFETCH(int, right);
    // All value columns are NULL here, so the counts depend only on the kind and the set.
    const RecordSet record = Row(kind);
    const int expected[] = {part1, left, right};
    for (int column : {int(P1), int(Left), int(Right)}) {
        const QString text = Build(set, column, record);
        // Every line ends with CR LF, so counting the pairs counts lines.
        QCOMPARE(text.count(QStringLiteral("\r\n")), expected[column]);
        // Zero lines must mean a truly empty string, not merely one without line ends.
        if (expected[column] == 0)
            QCOMPARE(text, QString());
        else
            QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // No stray CR or LF besides the line ends and the LF that opens part one's line 2.
        QCOMPARE(text.count(QLatin1Char('\r')), expected[column]);
        QCOMPARE(text.count(QLatin1Char('\n')), expected[column] + (column == P1 && expected[column] ? 1 : 0));
    }
}

// Each row gives a 1-based line number and the exact text of that line when every value is NULL.
// Blanks count, and b5 and b10 are runs of 5 and 10 spaces.
void TestTexts::linesWithoutValues_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    const QString v = QStringLiteral("整车");
    const QString c = QStringLiteral("底盘");
    const QString b5(5, QLatin1Char(' '));
    const QString b10(10, QLatin1Char(' '));
    QTest::newRow("part one 整车 line 2 opens with LF") << int(PartOne) << v << int(P1) << 2
        << QStringLiteral("\n0.1    车辆制造企业名称：");
    QTest::newRow("part one 整车 joiner without values") << int(PartOne) << v << int(P1) << 4
        << QStringLiteral("0.2    车型系列名称代号：/");
    QTest::newRow("part one 整车 unit joiner") << int(PartOne) << v << int(P1) << 5
        << QStringLiteral("       单元名称代号    ：/ ");
    // With no values the version field still prints 00. The part-two 底盘 row further down shows the
    // same field without the trailing blank.
    QTest::newRow("part one 整车 version") << int(PartOne) << v << int(P1) << 29
        << QStringLiteral("       CCC证书号（须包含版本号）：  版本号：  00 ");
    QTest::newRow("part one 整车 date") << int(PartOne) << v << int(P1) << 31
        << QStringLiteral("       和/或（企业盖章）：（日期）");
    QTest::newRow("all parts 整车 model series") << int(AllParts) << v << int(P1) << 4
        << QStringLiteral("0.2    车型系列名称/代号：/ ");
    QTest::newRow("all parts 整车 unit") << int(AllParts) << v << int(P1) << 5
        << QStringLiteral("       单元名称/代号（若有）： /");
    QTest::newRow("part one 底盘 signature") << int(PartOne) << c << int(P1) << 27
        << QStringLiteral("       （车辆一致性主管签名）：") + b10 + QStringLiteral("（职务）");
    QTest::newRow("part two 底盘 version without blank") << int(PartTwo) << c << int(P1) << 26
        << QStringLiteral("       CCC证书号：  版本号：  00");
    QTest::newRow("part two 底盘 statement with blank") << int(PartTwo) << c << int(P1) << 25
        << QStringLiteral(" 在所有方面与本证书第二部分描述的技术参数相符合的完整车辆或多阶段制成车辆：");
    QTest::newRow("all parts 底盘 unit field of 10") << int(AllParts) << c << int(P1) << 5
        << b10 + QStringLiteral("单元名称/代号（若有）：");
    QTest::newRow("all parts 底盘 stage 2 heading") << int(AllParts) << c << int(P1) << 23
        << QStringLiteral("阶段2：  制造商：");
    QTest::newRow("left 整车 track") << int(PartTwo) << v << int(Left) << 3
        << QStringLiteral("3     轮距1： mm   轮距2： mm    ");
    QTest::newRow("left 整车 heading 14.4") << int(AllParts) << v << int(Left) << 21
        << QStringLiteral("14.4  各车轴/车轴组技术上允许的最大质量：");
    QTest::newRow("left 整车 item 28") << int(PartTwo) << v << int(Left) << 42
        << QStringLiteral("28    变速器（型式）：");
    QTest::newRow("left 底盘 line 1") << int(PartTwo) << c << int(Left) << 1
        << QStringLiteral("1       车轴数量：") + b5 + QStringLiteral("1.1 车轮数量：");
    QTest::newRow("left 底盘 axle places") << int(PartOne) << c << int(Left) << 15
        << QStringLiteral("8      此质量在车轴间的分布：1: kg 2: kg 3: kg 4: kg");
    QTest::newRow("left 底盘 all parts axle places") << int(AllParts) << c << int(Left) << 14
        << QStringLiteral("13.2 此质量在车轴间的分布：1  kg  2  kg  3  kg 4  kg");
    QTest::newRow("right 整车 final drive") << int(PartTwo) << v << int(Right) << 4
        << QStringLiteral("30     主传动比：");
    QTest::newRow("right 整车 leaves") << int(AllParts) << v << int(Right) << 7
        << QStringLiteral("C6     钢板弹簧片数：片");
    QTest::newRow("right 底盘 gears 12 to 16") << int(PartTwo) << c << int(Right) << 5
        << QStringLiteral("       12：   13：   14：   15： 16：  倒档：");
    QTest::newRow("right 底盘 liquid fuel") << int(PartOne) << c << int(Right) << 25
        << QStringLiteral("       CO：") + b5 + QStringLiteral("  HC：") + b5 + QStringLiteral("  NOx：  HC+NOx：");
    QTest::newRow("right 底盘 all parts ratios") << int(AllParts) << c << int(Right) << 1
        << QStringLiteral("29   速比： 1： 2： 3： 4： 5： 6：");
}

void TestTexts::linesWithoutValues()
{
    QFETCH(int, set);
    QFETCH(QString, kind);
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(QString, expected);
    const QStringList lines = Lines(Build(set, column, Row(kind)));
    // Guards lines.at against a text with fewer lines than the row names. line is 1-based, hence
    // the line - 1 below.
    QVERIFY(line <= lines.size());
    QCOMPARE(lines.at(line - 1), expected);
}

// Worked example: the all-parts joiner is "/ ", so " A1" and "B2 " give "： A1/ B2 ". Part one's
// joiner is a bare "/", giving "： A1/B2 ". Each value keeps its own blanks.
void TestTexts::valuesAreInsertedUnchanged()
{
    const RecordSet vehicle = Row(QStringLiteral("整车"),
                                  {{QStringLiteral("车型系列名称代号"), QStringLiteral(" A1")},
                                   {QStringLiteral("车型系列名称代号1"), QStringLiteral("B2 ")},
                                   {QStringLiteral("版本号"), QStringLiteral("07")},
                                   {QStringLiteral("CCC证书号须包含版本号"), QStringLiteral("2024011101")},
                                   {QStringLiteral("Brevik编号"), QStringLiteral("KR0001")}});
    QStringList lines = Lines(Build(AllParts, P1, vehicle));
    QCOMPARE(lines.at(0), QStringLiteral("Brevik编号：KR0001"));
    QCOMPARE(lines.at(3), QStringLiteral("0.2    车型系列名称/代号： A1/ B2 "));
    // The version printed is always 00, whatever the row holds.
    QCOMPARE(lines.at(28), QStringLiteral("       CCC证书号（须包含版本号）：2024011101  版本号：  00 "));
    // The same row is reused to check part one's joiner.
    lines = Lines(Build(PartOne, P1, vehicle));
    QCOMPARE(lines.at(3), QStringLiteral("0.2    车型系列名称代号： A1/B2 "));

    // A value holding CR LF splits into one more line.
    const RecordSet split = Row(QStringLiteral("整车"), {{QStringLiteral("车辆制造企业名称"), QStringLiteral("X\r\nY")}});
    // All parts 整车 has 31 lines without values, so the embedded CR LF makes 32.
    QCOMPARE(Build(AllParts, P1, split).count(QStringLiteral("\r\n")), 32);

    // Ratios 8 and 9 run together; the column of the fourth ratio is found whatever its case.
    const RecordSet chassis(
        {QStringLiteral("合格证类型"), QStringLiteral("速比7"), QStringLiteral("速比8"), QStringLiteral("特性值S")},
        {{QStringLiteral("底盘"), QStringLiteral("7.7"), QStringLiteral("8.8"), QStringLiteral("5")}});
    // Row lists every column the tables read, so the row built below lacks none of them.
    const RecordSet full = Row(QStringLiteral("底盘"));
    QStringList columns = full.columns();
    QVariantList values;
    // Takes chassis's value where it has the column, 底盘 for the kind, and NULL elsewhere.
    for (const QString& c : columns)
        values << (chassis.hasColumn(c) ? chassis.value(c) : (c == QStringLiteral("合格证类型") ? QVariant(QStringLiteral("底盘")) : QVariant()));
    lines = Lines(Build(PartTwo, Right, RecordSet(columns, {values})));
    // The label 8 is followed by 速比7's value 7.7 and the label 9 by 速比8's value 8.8, with no blank
    // between 7.7 and "9：". QVERIFY2 prints the whole line on failure.
    QVERIFY2(lines.at(3).contains(QStringLiteral("8：7.79：8.8 10：")), qPrintable(lines.at(3)));
    // Only 特性值S holds a value, so S shows 5 while D, V and U stay empty.
    QCOMPARE(lines.at(16), QStringLiteral("44     特性值D：  V：  S：5  U："));
}

// firstMissing is the column name that must appear, in square brackets, in the error description.
void TestTexts::missingColumnIsAnError_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("firstMissing");
    QTest::newRow("part one") << int(PartOne) << int(P1) << QStringLiteral("单元名称代号");
    QTest::newRow("all parts, part one") << int(AllParts) << int(P1) << QStringLiteral("单元名称代号");
    QTest::newRow("left") << int(PartTwo) << int(Left) << QStringLiteral("轴数");
    QTest::newRow("all parts, left") << int(AllParts) << int(Left)
                                     << QStringLiteral("牵引半挂车车辆的支撑转盘的导程最大和最小");
    QTest::newRow("right") << int(PartOne) << int(Right) << QStringLiteral("速比");
    QTest::newRow("all parts, right") << int(AllParts) << int(Right) << QStringLiteral("速比");
}

void TestTexts::missingColumnIsAnError()
{
    QFETCH(int, set);
    QFETCH(int, column);
    QFETCH(QString, firstMissing);
    // A row with exactly the columns of the issued-certificate table.
    kopr::test::TestEnvironment env;
    // The row has exactly the columns of the test database's table, all NULL except the kind.
    const QStringList columns = env.db().columns(QStringLiteral("Tavel公告参数B"));
    QVERIFY(columns.contains(QStringLiteral("合格证类型")));
    QVariantList vehicleRow;
    QVariantList chassisRow;
    for (const QString& c : columns) {
        const bool kind = c == QStringLiteral("合格证类型");
        vehicleRow << (kind ? QVariant(QStringLiteral("整车")) : QVariant());
        chassisRow << (kind ? QVariant(QStringLiteral("底盘")) : QVariant());
    }
    // Every 整车 text reads only columns the table has.
    for (int c : {int(P1), int(Left), int(Right)})
        Build(set, c, RecordSet(columns, {vehicleRow}));
    // Each 整车 build above must have returned normally. Only the 底盘 build here is expected to
    // throw.
    try {
        Build(set, column, RecordSet(columns, {chassisRow}));
        // Reached only if Build returned instead of throwing.
        QFAIL("a chassis text built without the chassis columns");
    } catch (const OperatorError& e) {
        // The error carries number 3265.
        QCOMPARE(e.number, 3265);
        QVERIFY2(e.description.contains(QLatin1Char('[') + firstMissing + QLatin1Char(']')), qPrintable(e.description));
    }
}

QTEST_MAIN(TestTexts)
#include "test_texts.moc"
