// The submits of the import review screen and their "-" fills, the staging tables' layout, and
// the statement procedures on SharedConnection.
#include "Globals.h"
#include "ImportSubmits.h"
#include "SubmitColumns.h"
#include "TestEnvironment.h"
#include "modDbOperate.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

using namespace kopr::test;
using kopr::MsgResult;
namespace ex = kopr::exchange;

namespace {

// Both submits ask this OK/Cancel question first.
const QString kQuestion = QStringLiteral("你确定此操作吗？\r\n导合格证数据表表，请细心，不可恢复！\r\n");
// The vehicle submit shows this after its copy and kVehicleFilled after its fill. The chassis
// submit shows only kChassisDone, and a fill run alone shows only its own "ok" text.
const QString kVehicleDone = QStringLiteral("公告参数整车数据表成功!");
const QString kVehicleFilled = QStringLiteral("整车维护ok!");
const QString kChassisDone = QStringLiteral("底盘维护数据表成功!");
const QString kChassisFilled = QStringLiteral("底盘维护ok!");
// The only message when level 5 is refused.
const QString kRefusal = QString::fromUtf8(kopr::kNotAdministratorText);

// Columns copied but never filled, and filled but never copied.
const QStringList kCopiedNotFilled = {QStringLiteral("钢板弹簧片数"), QStringLiteral("罐容量仅为罐式车"),
                                      QStringLiteral("起重机的最大力矩能力"), QStringLiteral("合格证类型"),
                                      QStringLiteral("SD"), QStringLiteral("条形码")};
// These fill columns are absent from the staging list, so copied rows hold NULL there and the fill
// writes "-". With 143 staged and 144 filled: 143 − 6 = 137 shared columns, and 137 + 7 = 144.
const QStringList kFilledNotCopied = {QStringLiteral("排气微粒物"), QStringLiteral("CO1"),
                                      QStringLiteral("NOX1"), QStringLiteral("NMHC"),
                                      QStringLiteral("THC"), QStringLiteral("CH4"),
                                      QStringLiteral("CCC认证引用的标准号")};
// The chassis staging columns the chassis fill leaves alone: 138 staged minus these 4 leaves the
// 134 fill columns.
const QStringList kChassisNotFilled = {QStringLiteral("技术员"), QStringLiteral("阶段1底盘签发日期"),
                                       QStringLiteral("阶段2签发日期"),
                                       QStringLiteral("车轴组技术上允许的最大质量")};

// One staged row with every column filled ("<column>-<tag>"), except those given as NULL and
// those given an own value.
bool stage(TestEnvironment& env, const QString& table, const QStringList& columns, const QString& tag,
           const QStringList& nulls = {}, const QVariantMap& values = {})
{
    // One placeholder per column. A column in nulls stays NULL even if it is also in values. Any
    // other column gets "<column>-<tag>", e.g. 市区 with tag "2" becomes "市区-2". The exec result is
    // returned so callers can wrap it in QVERIFY.
    QStringList names, marks;
    QVariantList binds;
    for (const QString& column : columns) {
        names << kopr::db::QuoteIdent(column);
        marks << QStringLiteral("?");
        if (nulls.contains(column))
            binds << QVariant();
        else if (values.contains(column))
            binds << values.value(column);
        else
            binds << column + QLatin1Char('-') + tag;
    }
    return env.db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(kopr::db::QuoteIdent(table), names.join(QLatin1Char(',')),
                                  marks.join(QLatin1Char(','))),
                         binds);
}

// where is pasted into the SQL as given, and binds fill any placeholders in it. The value comes
// from the first row found.
QVariant cell(TestEnvironment& env, const QString& table, const QString& column, const QString& where,
              const QVariantList& binds = {})
{
    return env.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                               .arg(kopr::db::QuoteIdent(column), kopr::db::QuoteIdent(table), where),
                           binds);
}

qint64 count(TestEnvironment& env, const QString& table)
{
    return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + kopr::db::QuoteIdent(table)).toLongLong();
}

// Keeps NULL, the empty text and other text apart in compare messages: NULL gives "NULL", "" gives
// "''" and "-" gives "'-'".
QString describe(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
}

}  // namespace

class ImportSubmitsTest : public QObject {
    Q_OBJECT
private slots:
    void stagingTablesHoldTheirLists_data();
    void stagingTablesHoldTheirLists();
    void recordTablesHoldEveryListedColumn();
    void statementsQuoteEveryName();

    void vehicleSubmitCopiesAndFills();
    void vehicleSubmitAnswers_data();
    void vehicleSubmitAnswers();
    void vehicleSubmitTwiceCopiesTwice();
    void failingCopyChangesNothing();
    void failingFillChangesNothing();
    void vehicleFillAlone();
    void vehicleFillVisitsOnlyRowsLeftEmpty();

    void chassisSubmitDoesNotFill();
    void chassisSubmitAnswers_data();
    void chassisSubmitAnswers();
    void chassisFillLeavesItsFourColumns();

    void executeStatement_data();
    void executeStatement();
    void openQuery();
    void openQueryWithoutDatabaseShowsOneBox();
    void closeWithNothingOpen();
};

// The record chassis table holds ID first, then exactly the chassis staging list.
void ImportSubmitsTest::stagingTablesHoldTheirLists_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("公告参数A") << QStringLiteral("公告参数A") << ex::VehicleStagingColumns();
    QTest::newRow("Korlan特商底盘A") << QStringLiteral("Korlan特商底盘A") << ex::ChassisStagingColumns();
    QTest::newRow("Korlan特商底盘") << QStringLiteral("Korlan特商底盘")
                                << QStringList{QStringLiteral("ID")} + ex::ChassisStagingColumns();
}

// Sheets are read by position: a staging table holds exactly its list, in order.
void ImportSubmitsTest::stagingTablesHoldTheirLists()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TestEnvironment env;
    // The whole ordered list is compared, so a missing, extra or moved column fails.
    QCOMPARE(env.db().columns(table), columns);
    QCOMPARE(ex::VehicleStagingColumns().size(), 143);
    QCOMPARE(ex::VehicleFillColumns().size(), 144);
    QCOMPARE(ex::ChassisStagingColumns().size(), 138);
    QCOMPARE(ex::ChassisFillColumns().size(), 134);
}

// The record vehicle table must hold every staged and every filled column. Only the fill columns
// are checked on the chassis record table here, because the data rows above already check its
// staging columns.
void ImportSubmitsTest::recordTablesHoldEveryListedColumn()
{
    TestEnvironment env;
    const QStringList vehicle = env.db().columns(QStringLiteral("Tavel公告参数"));
    for (const QString& column : ex::VehicleStagingColumns() + ex::VehicleFillColumns())
        QVERIFY2(vehicle.contains(column), qPrintable(column));
    const QStringList chassis = env.db().columns(QStringLiteral("Korlan特商底盘"));
    for (const QString& column : ex::ChassisFillColumns())
        QVERIFY2(chassis.contains(column), qPrintable(column));
    // How the lists meet.
    const QSet<QString> copied(ex::VehicleStagingColumns().cbegin(), ex::VehicleStagingColumns().cend());
    const QSet<QString> filled(ex::VehicleFillColumns().cbegin(), ex::VehicleFillColumns().cend());
    // Set differences in both directions must equal the two lists declared above.
    QCOMPARE(QSet<QString>(copied).subtract(filled), QSet<QString>(kCopiedNotFilled.cbegin(), kCopiedNotFilled.cend()));
    QCOMPARE(QSet<QString>(filled).subtract(copied), QSet<QString>(kFilledNotCopied.cbegin(), kFilledNotCopied.cend()));
    QSet<QString> chassisAll(ex::ChassisStagingColumns().cbegin(), ex::ChassisStagingColumns().cend());
    for (const QString& column : ex::ChassisFillColumns())
        chassisAll.remove(column);
    QCOMPARE(chassisAll, QSet<QString>(kChassisNotFilled.cbegin(), kChassisNotFilled.cend()));
}

// "HC+ NOX" holds a space and a plus sign, so it must be quoted. It appears twice, once for the
// target table and once for the staging table.
void ImportSubmitsTest::statementsQuoteEveryName()
{
    const QString copy = ex::CopyStatement(QStringLiteral("Korlan特商底盘"), QStringLiteral("Korlan特商底盘A"),
                                           ex::ChassisStagingColumns());
    QVERIFY(copy.contains(QStringLiteral("\"HC+ NOX\"")));
    QVERIFY(copy.contains(QStringLiteral("\"排气排放物试验用液体燃料烟度吸收系数m-1的校正值\"")));
    QCOMPARE(copy.count(QStringLiteral("\"HC+ NOX\"")), 2);
    // Each listed column becomes COALESCE(column, ?), and rows with no NULL in a listed column
    // fail the WHERE and are not touched. An empty text is not NULL, so it stays.
    QCOMPARE(ex::FillAllStatement(QStringLiteral("Korlan特商底盘"), {QStringLiteral("HC+ NOX"), QStringLiteral("CO")}),
             QStringLiteral("UPDATE \"Korlan特商底盘\" SET \"HC+ NOX\" = COALESCE(\"HC+ NOX\", ?), "
                            "\"CO\" = COALESCE(\"CO\", ?) WHERE \"HC+ NOX\" IS NULL OR \"CO\" IS NULL"));
}

// Two staged rows with NULLs in the copied-not-filled columns and an empty text in 备注, and a
// row the editor stored with 市区 NULL; the submit copies both rows, then the fill runs.
void ImportSubmitsTest::vehicleSubmitCopiesAndFills()
{
    TestEnvironment env;
    const QStringList nulls = {QStringLiteral("合格证类型"), QStringLiteral("SD"), QStringLiteral("条形码")};
    QVERIFY(stage(env, QStringLiteral("公告参数A"), ex::VehicleStagingColumns(), QStringLiteral("1"), nulls,
                  {{QStringLiteral("备注"), QStringLiteral("")}}));
    QVERIFY(stage(env, QStringLiteral("公告参数A"), ex::VehicleStagingColumns(), QStringLiteral("2")));
    // A row like one stored by the editor: everything but ID and key is NULL, and ID 500 keeps it
    // apart from the copied rows.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\", \"Brevik编号\") VALUES (500, 'editor')"));

    ex::SubmitVehicleRows();

    // No answer is queued, yet the copy runs, so the default reply to the question counts as OK.
    QCOMPARE(env.messages.texts(), QStringList({kQuestion, kVehicleDone, kVehicleFilled}));
    QCOMPARE(env.messages.requests.at(0).title, QStringLiteral("提示"));
    QCOMPARE(env.messages.requests.at(0).buttons, kopr::MsgButtons::OkCancel);
    // Two copied rows plus the editor's row.
    QCOMPARE(count(env, QStringLiteral("Tavel公告参数")), 3);
    const QString row1 = QStringLiteral("\"Brevik编号\" = 'Brevik编号-1'");
    const QString row2 = QStringLiteral("\"Brevik编号\" = 'Brevik编号-2'");
    // Both copied rows get "-" in every column that is filled but not copied.
    for (const QString& column : kFilledNotCopied) {
        QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), column, row1)), QStringLiteral("'-'"));
        QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), column, row2)), QStringLiteral("'-'"));
    }
    // Columns that are copied but not filled keep the NULL they arrived with.
    for (const QString& column : nulls)
        QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), column, row1)), QStringLiteral("NULL"));
    // COALESCE only replaces NULL, so the empty 备注 stays empty.
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("备注"), row1)), QStringLiteral("''"));
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("市区"), row2)),
             QStringLiteral("'市区-2'"));
    // Every copied column arrives under its own name.
    for (const QString& column : ex::VehicleStagingColumns())
        if (!nulls.contains(column) && column != QStringLiteral("备注"))
            QCOMPARE(cell(env, QStringLiteral("Tavel公告参数"), column, row1).toString(), column + QStringLiteral("-1"));
    // The editor's row is filled too; its copied-not-filled columns stay NULL.
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("市区"), QStringLiteral("\"ID\" = 500"))),
             QStringLiteral("'-'"));
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("SD"), QStringLiteral("\"ID\" = 500"))),
             QStringLiteral("NULL"));
    // 公告参数A keeps its rows.
    QCOMPARE(count(env, QStringLiteral("公告参数A")), 2);
}

// Levels 0 and 28 pass the gate, and level 5 is refused.
void ImportSubmitsTest::vehicleSubmitAnswers_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("copied");
    QTest::addColumn<QString>("editorCity");  // 市区 of the editor's row afterwards
    QTest::newRow("level 0, OK") << 0 << int(MsgResult::Ok)
                                 << QStringList{kQuestion, kVehicleDone, kVehicleFilled} << 1 << "'-'";
    // Cancel copies nothing, but the fill still runs.
    QTest::newRow("level 0, Cancel") << 0 << int(MsgResult::Cancel) << QStringList{kQuestion, kVehicleFilled}
                                     << 0 << "'-'";
    QTest::newRow("level 28, OK") << 28 << int(MsgResult::Ok)
                                  << QStringList{kQuestion, kVehicleDone, kVehicleFilled} << 1 << "'-'";
    // Refused: neither the copy nor the fill runs.
    QTest::newRow("level 5") << 5 << int(MsgResult::Ok) << QStringList{kRefusal} << 0 << "NULL";
}

// editorCity turns to "-" whenever the fill runs, Cancel included. It stays NULL only when
// refused.
void ImportSubmitsTest::vehicleSubmitAnswers()
{
    QFETCH(int, level);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(int, copied);
    QFETCH(QString, editorCity);
    TestEnvironment env;
    UserLevel = level;
    QVERIFY(stage(env, QStringLiteral("公告参数A"), ex::VehicleStagingColumns(), QStringLiteral("1")));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\") VALUES (500)"));
    env.messages.answer(MsgResult(answer));
    ex::SubmitVehicleRows();
    QCOMPARE(env.messages.texts(), texts);
    // The editor's row plus copied rows: 1 after Cancel or refusal, 2 after OK.
    QCOMPARE(count(env, QStringLiteral("Tavel公告参数")), 1 + copied);
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("市区"), QStringLiteral("\"ID\" = 500"))),
             editorCity);
}

// The staging table keeps its row, so each submit copies it again and adds a row.
void ImportSubmitsTest::vehicleSubmitTwiceCopiesTwice()
{
    TestEnvironment env;
    QVERIFY(stage(env, QStringLiteral("公告参数A"), ex::VehicleStagingColumns(), QStringLiteral("1")));
    ex::SubmitVehicleRows();
    ex::SubmitVehicleRows();
    QCOMPARE(count(env, QStringLiteral("Tavel公告参数")), 2);
    // Each copy gets its own ID.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT \"ID\") FROM \"Tavel公告参数\"")).toInt(), 2);
}

// A staging table without a listed column: the copy fails with its description, nothing is
// copied and the fill does not run.
void ImportSubmitsTest::failingCopyChangesNothing()
{
    // The new staging table holds only the key column, so the copy must find the other listed
    // columns missing.
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("DROP TABLE \"公告参数A\""));
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE \"公告参数A\" (\"Brevik编号\" TEXT)"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"公告参数A\" VALUES ('x')"));
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\") VALUES (500)"));
    ex::SubmitVehicleRows();
    // Two boxes: the question, then the Critical error. Neither the copy nor the fill message
    // appears.
    QCOMPARE(env.messages.requests.size(), 2);
    QCOMPARE(env.messages.requests.at(1).icon, kopr::MsgIcon::Critical);
    // A quoted name SQLite cannot resolve would be copied as its own text: the copy checks first.
    QCOMPARE(env.messages.lastText(), QStringLiteral("表 [公告参数A] 没有字段 [车辆制造企业名称]！"));
    // Only the pre-inserted row is there, and its 市区 is still NULL, which shows the fill did not
    // run.
    QCOMPARE(count(env, QStringLiteral("Tavel公告参数")), 1);
    QVERIFY(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("市区"), QStringLiteral("\"ID\" = 500")).isNull());
}

// A fill refused at its last column (备注) leaves every column as it was, the copy of the
// submit stays (its own transaction), and "整车维护ok!" is not shown.
void ImportSubmitsTest::failingFillChangesNothing()
{
    // The copied row has Brevik编号 and 备注 NULL. The trigger aborts any UPDATE that sets 备注, which
    // the fill's statement always does.
    TestEnvironment env;
    QVERIFY(stage(env, QStringLiteral("公告参数A"), ex::VehicleStagingColumns(), QStringLiteral("1"),
                  {QStringLiteral("Brevik编号"), QStringLiteral("备注")}));
    KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF \"备注\" ON \"Tavel公告参数\" "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    ex::SubmitVehicleRows();
    // The question and the copy message appear. The third message carries the trigger's error
    // text.
    QCOMPARE(env.messages.texts().mid(0, 2), QStringList({kQuestion, kVehicleDone}));
    QCOMPARE(env.messages.texts().size(), 3);
    QVERIFY(env.messages.lastText().contains(QStringLiteral("refused by test")));
    QCOMPARE(count(env, QStringLiteral("Tavel公告参数")), 1);
    // The abort undoes the whole fill statement, so columns it reached before 备注 are NULL again.
    QVERIFY(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("Brevik编号"), QStringLiteral("1 = 1")).isNull());
    QVERIFY(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("CO1"), QStringLiteral("1 = 1")).isNull());
}

// The fill runs even at level 5 and asks nothing. NULL 市区 becomes "-" and the empty CO1 stays
// empty.
void ImportSubmitsTest::vehicleFillAlone()
{
    TestEnvironment env;
    UserLevel = 5;  // the fill has no gate
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\", \"CO1\") VALUES (500, '')"));
    QVERIFY(ex::FillVehicleColumns());
    QCOMPARE(env.messages.texts(), QStringList{kVehicleFilled});
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("市区"), QStringLiteral("1 = 1"))),
             QStringLiteral("'-'"));
    QCOMPARE(describe(cell(env, QStringLiteral("Tavel公告参数"), QStringLiteral("CO1"), QStringLiteral("1 = 1"))),
             QStringLiteral("''"));
}

// A table that earlier submits filled, in a database set up before the index of rows still to
// fill existed, with a few older rows that still hold NULLs (entered through the editor) or an
// empty text. Once the schema is applied again the fill finds its rows through that index,
// rewrites exactly the rows that hold NULL in a filled column, and leaves every value as the
// fill over every row leaves it: NULL in a filled column reads "-", everything else stays.
void ImportSubmitsTest::vehicleFillVisitsOnlyRowsLeftEmpty()
{
    TestEnvironment env;
    // The index is dropped so the rows go in as they would in an older database, and ApplySchema
    // below recreates it.
    kopr::db::Connection& db = env.db();
    const QString table = QStringLiteral("Tavel公告参数");
    KOPR_EXEC(env, QStringLiteral("DROP INDEX \"Tavel公告参数_未填\""));
    // Rows 1..40 hold a value in every filled column, except: 7 (市区 NULL), 13 (CO1 and
    // Brevik编号 NULL), 21 (nothing but its ID), 30 (备注 an empty text), 35 (SD and 条形码 NULL,
    // columns the fill leaves alone).
    const QMap<int, QStringList> nulls = {{7, {QStringLiteral("市区")}},
                                          {13, {QStringLiteral("CO1"), QStringLiteral("Brevik编号")}},
                                          {35, {QStringLiteral("SD"), QStringLiteral("条形码")}}};
    // Each value is "<column><id>" with no separator, e.g. "市区8".
    const QStringList columns = ex::VehicleFillColumns() + kCopiedNotFilled;
    // One transaction holds the 40 inserts.
    QVERIFY(db.begin());
    for (int id = 1; id <= 40; ++id) {
        if (id == 21) {
            KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\") VALUES (21)"));
            continue;
        }
        QVariantList values;
        for (const QString& column : columns)
            values << (nulls.value(id).contains(column) ? QVariant()
                       : id == 30 && column == QStringLiteral("备注") ? QVariant(QStringLiteral(""))
                                                                      : QVariant(column + QString::number(id)));
        QVERIFY2(db.insertRow(table, QStringList{QStringLiteral("ID")} + columns, QVariantList{id} + values),
                 qPrintable(db.lastError()));
    }
    QVERIFY(db.commit());
    QString error;
    // Recreating the index must succeed. On failure, error says why.
    QVERIFY2(kopr::db::ApplySchema(db, &error), qPrintable(error));

    // The fill's statement reads through the index.
    const QString fill = ex::FillAllStatement(table, ex::VehicleFillColumns());
    bool ok = false;
    // The plan needs a value bound to every placeholder, so one "-" per fill column (144). Column
    // 3 of each plan row holds its detail text.
    QSqlQuery plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + fill,
                              QVariantList(ex::VehicleFillColumns().size(), QStringLiteral("-")), &ok);
    QVERIFY2(ok, qPrintable(db.lastError()));
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    QVERIFY2(steps.join(QLatin1Char('\n')).contains(QStringLiteral("USING INDEX Tavel公告参数_未填")),
             qPrintable(steps.join(QLatin1Char('\n'))));

    // The snapshot taken before the fill. Each QSqlQuery is reset to release its statement before
    // the schema or the rows change.
    const QString all = QStringLiteral("SELECT * FROM \"Tavel公告参数\" ORDER BY \"ID\"");
    QSqlQuery read = db.query(all, {}, &ok);
    const kopr::db::Rows before = kopr::db::ReadRows(read);
    read = QSqlQuery();
    // The trigger records the ID of every row the fill's UPDATE touches.
    KOPR_EXEC(env, QStringLiteral("CREATE TABLE \"visited\" (\"ID\" INTEGER)"));
    KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER \"visit\" AFTER UPDATE ON \"Tavel公告参数\" "
                                  "BEGIN INSERT INTO \"visited\" VALUES (new.\"ID\"); END"));

    QVERIFY(ex::FillVehicleColumns());

    QCOMPARE(env.messages.texts(), QStringList{kVehicleFilled});
    QSqlQuery visited = db.query(QStringLiteral("SELECT \"ID\" FROM \"visited\" ORDER BY \"ID\""), {}, &ok);
    QList<int> ids;
    while (visited.next())
        ids << visited.value(0).toInt();
    // Only rows 7, 13 and 21 hold NULL in a fill column. Row 30's empty text is not NULL, and row
    // 35's NULLs are in columns the fill does not list.
    QCOMPARE(ids, QList<int>({7, 13, 21}));
    visited = QSqlQuery();
    read = db.query(all, {}, &ok);
    const kopr::db::Rows after = kopr::db::ReadRows(read);
    read = QSqlQuery();
    QCOMPARE(after.columns, before.columns);
    QCOMPARE(after.rows.size(), 40);
    // Cell by cell, the expected value is "'-'" where a filled column was NULL, and the old value
    // everywhere else.
    for (int r = 0; r < after.rows.size(); ++r)
        for (int c = 0; c < after.columns.size(); ++c) {
            const QVariant was = before.rows.at(r).at(c);
            const bool filled = ex::VehicleFillColumns().contains(after.columns.at(c));
            const QString expected = filled && was.isNull() ? QStringLiteral("'-'") : describe(was);
            QVERIFY2(describe(after.rows.at(r).at(c)) == expected,
                     qPrintable(QStringLiteral("row %1, %2: %3 instead of %4")
                                    .arg(r + 1).arg(after.columns.at(c), describe(after.rows.at(r).at(c)), expected)));
        }
    // No row is left for the next fill to visit.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\" INDEXED BY \"Tavel公告参数_未填\" WHERE ") +
                       fill.section(QStringLiteral(" WHERE "), 1)).toInt(), 0);
}

// The chassis submit copies only: 备注 stays NULL, there is no fill message, and the staging row
// stays.
void ImportSubmitsTest::chassisSubmitDoesNotFill()
{
    TestEnvironment env;
    QVERIFY(stage(env, QStringLiteral("Korlan特商底盘A"), ex::ChassisStagingColumns(), QStringLiteral("1"),
                  {QStringLiteral("备注")}));
    ex::SubmitChassisRows();
    QCOMPARE(env.messages.texts(), QStringList({kQuestion, kChassisDone}));
    QCOMPARE(count(env, QStringLiteral("Korlan特商底盘")), 1);
    QCOMPARE(cell(env, QStringLiteral("Korlan特商底盘"), QStringLiteral("HC+ NOX"), QStringLiteral("1 = 1")).toString(),
             QStringLiteral("HC+ NOX-1"));
    QVERIFY(cell(env, QStringLiteral("Korlan特商底盘"), QStringLiteral("备注"), QStringLiteral("1 = 1")).isNull());
    QCOMPARE(count(env, QStringLiteral("Korlan特商底盘A")), 1);
}

void ImportSubmitsTest::chassisSubmitAnswers_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("copied");
    QTest::newRow("level 0, Cancel") << 0 << int(MsgResult::Cancel) << QStringList{kQuestion} << 0;
    QTest::newRow("level 5") << 5 << int(MsgResult::Ok) << QStringList{kRefusal} << 0;
    // Level 8 passes the gate.
    QTest::newRow("level 8, OK") << 8 << int(MsgResult::Ok) << QStringList{kQuestion, kChassisDone} << 1;
}

void ImportSubmitsTest::chassisSubmitAnswers()
{
    QFETCH(int, level);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(int, copied);
    TestEnvironment env;
    UserLevel = level;
    QVERIFY(stage(env, QStringLiteral("Korlan特商底盘A"), ex::ChassisStagingColumns(), QStringLiteral("1")));
    env.messages.answer(MsgResult(answer));
    ex::SubmitChassisRows();
    QCOMPARE(env.messages.texts(), texts);
    QCOMPARE(count(env, QStringLiteral("Korlan特商底盘")), qint64(copied));
}

void ImportSubmitsTest::chassisFillLeavesItsFourColumns()
{
    TestEnvironment env;
    UserLevel = 5;  // no gate
    // Every column is staged as NULL, since nulls is the whole list. HC is then set to an empty
    // text.
    QVERIFY(stage(env, QStringLiteral("Korlan特商底盘"), ex::ChassisStagingColumns(), QStringLiteral("1"),
                  ex::ChassisStagingColumns(), {}));
    KOPR_EXEC(env, QStringLiteral("UPDATE \"Korlan特商底盘\" SET \"HC\" = ''"));
    // After the fill, the four unfilled columns are NULL, HC stays empty, and every other column
    // reads "-". The fill leaves SharedConnection closed.
    QVERIFY(ex::FillChassisColumns());
    QCOMPARE(env.messages.texts(), QStringList{kChassisFilled});
    for (const QString& column : ex::ChassisStagingColumns()) {
        const QString expected = kChassisNotFilled.contains(column) ? QStringLiteral("NULL")
                                 : column == QLatin1String("HC") ? QStringLiteral("''")
                                                                 : QStringLiteral("'-'");
        QCOMPARE(describe(cell(env, QStringLiteral("Korlan特商底盘"), column, QStringLiteral("1 = 1"))), expected);
    }
    QVERIFY(SharedConnection && !SharedConnection->isOpen());
}

void ImportSubmitsTest::executeStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("openAfter");
    // An accepted statement shows one "提示" box with "操作成功!" and closes SharedConnection. A refused
    // one shows only "系统" and leaves it open.
    QTest::newRow("accepted") << QStringLiteral("UPDATE \"路径\" SET \"路径\" = 'x'")
                              << QStringList{QStringLiteral("提示")} << false;
    // Refused: only the "系统" box, never "操作成功!".
    QTest::newRow("refused") << QStringLiteral("UPDATE \"没有这个表\" SET a = 1")
                             << QStringList{QStringLiteral("系统")} << true;
}

void ImportSubmitsTest::executeStatement()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, titles);
    QFETCH(bool, openAfter);
    TestEnvironment env;
    ExecuteStatement(statement);
    QStringList shown;
    for (const kopr::MessageRequest& r : env.messages.requests)
        shown << r.title;
    QCOMPARE(shown, titles);
    if (titles.first() == QStringLiteral("提示"))
        QCOMPARE(env.messages.lastText(), QStringLiteral("操作成功!"));
    QCOMPARE(SharedConnection->isOpen(), openAfter);
}

void ImportSubmitsTest::openQuery()
{
    TestEnvironment env;
    // The query stays active on SharedConnection, which stays open while it lives. It is reset
    // before CloseSharedConnection so no statement is open at the close.
    QSqlQuery query = OpenQuery(QStringLiteral("SELECT \"ID\" FROM \"路径\""));
    QVERIFY(query.isActive());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QVERIFY(SharedConnection->isOpen());
    QVERIFY(env.messages.requests.isEmpty());
    query = QSqlQuery();
    CloseSharedConnection();
    QVERIFY(!SharedConnection->isOpen());
}

// A missing KOPR.mdb: the opening's one box, then nothing more.
void ImportSubmitsTest::openQueryWithoutDatabaseShowsOneBox()
{
    // false sets up the environment without the database the test's comment calls KOPR.mdb.
    TestEnvironment env(false);
    QSqlQuery query = OpenQuery(QStringLiteral("SELECT 1"));
    QVERIFY(!query.isActive());
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.requests.at(0).title, QStringLiteral("系统"));
    // The connection object exists but is not open.
    QVERIFY(SharedConnection && !SharedConnection->isOpen());
    env.messages.clear();
    // ExecuteStatement on the unopened connection also shows exactly one box.
    ExecuteStatement(QStringLiteral("SELECT 1"));
    QCOMPARE(env.messages.requests.size(), 1);
}

void ImportSubmitsTest::closeWithNothingOpen()
{
    TestEnvironment env;
    // With no connection object at all, the close still reports through one "系统" box.
    SharedConnection.reset();
    CloseSharedConnection();
    QCOMPARE(env.messages.requests.size(), 1);
    QCOMPARE(env.messages.requests.at(0).title, QStringLiteral("系统"));
}

QTEST_MAIN(ImportSubmitsTest)
#include "test_import_submits.moc"
