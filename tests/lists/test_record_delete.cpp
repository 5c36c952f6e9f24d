// The shared delete step of the record forms, over a real KOPR.mdb: how each kind of key is read,
// bound and named, which icon each outcome carries, the check before the statement, and which
// connection the step makes after which answers.
#include "Database.h"
#include "Globals.h"
#include "RecordDelete.h"
#include "TestEnvironment.h"

#include <QtTest>

using kopr::MsgIcon;
using kopr::MsgResult;
using kopr::RecordDelete;
using kopr::test::TestEnvironment;

namespace {

// The table every step targets; the statements in keys and connections spell the same name inline,
// so a rename must change both.
const QString kTable = QStringLiteral("Korlan特商底盘");
// The success text given to each step; rows that expect a deletion compare the last message with
// it.
const QString kDone = QStringLiteral("删除成功");

// Digits only, as a form that takes no sign passes in.
bool DigitsOnly(const QString& text, qint64* key)
{
    // Trimming first lets " 12 " parse as 12. A sign such as "+5" fails the digit loop, and the
    // "no sign for digits only" row relies on that refusal.
    const QString trimmed = text.trimmed();
    for (const QChar ch : trimmed)
        if (!ch.isDigit())
            return false;
    // An empty or blank text passes the loop, but toLongLong then reports failure, so it is
    // refused. A digit run too long for qint64 is refused the same way.
    bool ok = false;
    *key = trimmed.toLongLong(&ok);
    return ok;
}

// A step on kTable as one of the forms sets it up; "%1" in keyText stands for the first row's ID.
RecordDelete Step(const QString& kind, const QString& keyText)
{
    // Every kind starts from this step. "default", or any other unknown kind, keeps every other
    // field of RecordDelete at its default, and the branches below only override fields.
    RecordDelete step{QStringLiteral("删除吗？"), QStringLiteral("不可恢复！"), kTable, keyText, kDone};
    // The keys rows show the effect: " 099 " not found is named as 99 with no icon, and a refusal
    // carries the Critical icon.
    if (kind == QLatin1String("number shown")) {
        step.notFoundNamesNumber = true;
        step.refusalIcon = MsgIcon::Critical;
        step.notFoundIcon = MsgIcon::None;
    } else if (kind == QLatin1String("digits only")) {
        step.parseKey = DigitsOnly;
    } else if (kind == QLatin1String("text")) {
        // The text key compares 车型号 as typed, with no trimming. With sharedConnection false, the
        // "own connection" row of connections expects SharedConnection to stay unset.
        step.key = RecordDelete::Key::Text;
        step.keyColumn = QStringLiteral("车型号");
        step.sharedConnection = false;
    } else if (kind == QLatin1String("check refuses")) {
        step.failureIcon = MsgIcon::None;
        // This check always fails with its own text. The "the check refuses" row expects that text
        // as the outcome and all five rows kept, so the check runs before any delete statement.
        step.check = [](kopr::db::Connection&, QString* error) {
            *error = QStringLiteral("表 [x] 没有字段 [y]！");
            return false;
        };
    }
    return step;
}

}  // namespace

class RecordDeleteTest : public QObject {
    Q_OBJECT
private slots:
    // Each data row starts from user level 0, the level the expected outcomes are written for.
    void init() { UserLevel = 0; }

    void keys_data();
    void keys();
    void connections_data();
    void connections();
};

void RecordDeleteTest::keys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("left");  // 车型号 of the rows left, NULL as "NULL"
    // The rows are listed in ID order, as keys inserts them, so "A" holds the smallest ID and is
    // the one "%1" names.
    const QStringList all = {"A", "B", "o'k", "", "NULL"};
    const QStringList withoutA = {"B", "o'k", "", "NULL"};
    const int none = int(MsgIcon::None), info = int(MsgIcon::Information),
              critical = int(MsgIcon::Critical);
    QTest::newRow("number") << "default" << "%1" << kDone << none << withoutA;
    QTest::newRow("blanks around") << "default" << " %1 " << kDone << none << withoutA;
    QTest::newRow("a sign") << "default" << "+%1" << kDone << none << withoutA;
    // No row has ID 99 here. The default step names the key as typed after trimming ("099") with
    // the Information icon; the "number shown" row names the parsed number instead.
    QTest::newRow("not found names the text") << "default" << " 099 " << "ID [099] 没有找到！" << info << all;
    QTest::newRow("not found names the number") << "number shown" << " 099 " << "ID [99] 没有找到！" << none << all;
    // The text is not a number, so it is refused before any statement and all five rows stay.
    QTest::newRow("refused") << "default" << "1' OR '1'='1" << "ID [1' OR '1'='1] 不是有效的记录号！" << info << all;
    QTest::newRow("refused, its own icon") << "number shown" << "abc" << "ID [abc] 不是有效的记录号！" << critical << all;
    QTest::newRow("no sign for digits only") << "digits only" << "+%1" << "ID [+%1] 不是有效的记录号！" << info << all;
    QTest::newRow("digits only") << "digits only" << "%1" << kDone << none << withoutA;
    QTest::newRow("text key") << "text" << "o'k" << kDone << none << QStringList{"A", "B", "", "NULL"};
    // An empty box names the rows whose key is the empty text, never those without one.
    QTest::newRow("empty text key") << "text" << "" << kDone << none << QStringList{"A", "B", "o'k", "NULL"};
    // The text key is not trimmed: " A" matches no row, while "A" would.
    QTest::newRow("text kept as typed") << "text" << " A" << "车型号 [ A] 没有找到！" << info << all;
    QTest::newRow("a condition as text") << "text" << "A' OR '1'='1" << "车型号 [A' OR '1'='1] 没有找到！" << info << all;
    QTest::newRow("the check refuses") << "check refuses" << "%1" << "表 [x] 没有字段 [y]！" << none << all;
}

void RecordDeleteTest::keys()
{
    QFETCH(QString, kind);
    QFETCH(QString, keyText);
    QFETCH(QString, said);
    QFETCH(int, icon);
    QFETCH(QStringList, left);
    TestEnvironment env;
    // Five rows go in: two plain keys, a key with a quote, the empty text and NULL. The "empty
    // text key" row deletes only the fourth row, not the NULL one.
    for (const QVariant& value : {QVariant(QStringLiteral("A")), QVariant(QStringLiteral("B")),
                                  QVariant(QStringLiteral("o'k")), QVariant(QStringLiteral("")), QVariant()})
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Korlan特商底盘\" (\"车型号\") VALUES (?)"), value);
    // The first ID is read rather than assumed, because AUTOINCREMENT numbering depends on what
    // the table held before. "%1" in keyText and in said is replaced with it.
    const QString first = env.db().scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"Korlan特商底盘\"")).toString();
    kopr::DeleteRecordAfterQuestions(Step(kind, QString(keyText).replace(QStringLiteral("%1"), first)));
    // Every row expects exactly three messages, with the outcome as the last one, which the next
    // two checks examine.
    QCOMPARE(env.messages.requests.size(), 3);
    QCOMPARE(env.messages.lastText(), QString(said).replace(QStringLiteral("%1"), first));
    QCOMPARE(int(env.messages.requests.last().icon), icon);
    QStringList keys;
    bool ok = false;
    // 车型号 is read back in ID order. NULL is mapped to "NULL" so it stays distinct from the empty
    // text.
    QSqlQuery rows = env.db().query(QStringLiteral("SELECT \"车型号\" FROM \"Korlan特商底盘\" ORDER BY \"ID\""), {}, &ok);
    QVERIFY(ok);
    while (rows.next())
        keys << (rows.value(0).isNull() ? QStringLiteral("NULL") : rows.value(0).toString());
    QCOMPARE(keys, left);
}

void RecordDeleteTest::connections_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("connectAfterNo");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("replaced");  // SharedConnection is a new, open one afterwards
    QTest::addColumn<bool>("deleted");
    const int yes = int(MsgResult::Yes), no = int(MsgResult::No), ok = int(MsgResult::Ok),
              cancel = int(MsgResult::Cancel);
    // With Yes and OK the row is deleted and a new, open SharedConnection exists. After No, a
    // connection is made only when connectAfterNo is set. Cancel makes neither. With an own
    // connection, the row is deleted but SharedConnection stays unset.
    QTest::newRow("Yes OK") << true << true << yes << ok << true << true;
    QTest::newRow("No OK connects") << true << true << no << ok << true << false;
    QTest::newRow("No OK, nothing after No") << true << false << no << ok << false << false;
    QTest::newRow("Yes OK, nothing after No") << true << false << yes << ok << true << true;
    QTest::newRow("Cancel") << true << true << yes << cancel << false << false;
    QTest::newRow("own connection") << false << true << yes << ok << false << true;
}

void RecordDeleteTest::connections()
{
    QFETCH(bool, shared);
    QFETCH(bool, connectAfterNo);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, replaced);
    QFETCH(bool, deleted);
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Korlan特商底盘\" (\"车型号\") VALUES ('A')"));
    const QString id = env.db().scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"Korlan特商底盘\"")).toString();
    // SharedConnection is cleared first so that "replaced" can be read as non-null afterwards. It
    // is cleared again at the end so the next row starts without one.
    SharedConnection.reset();
    RecordDelete step = Step(QStringLiteral("default"), id);
    step.sharedConnection = shared;
    step.connectAfterNo = connectAfterNo;
    // The answers are queued in order: the first for the Yes/No question, the second for the
    // OK/Cancel one.
    env.messages.answer(MsgResult(first));
    env.messages.answer(MsgResult(second));
    kopr::DeleteRecordAfterQuestions(step);
    QCOMPARE(SharedConnection != nullptr, replaced);
    if (replaced)
        QVERIFY(SharedConnection->isOpen());
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Korlan特商底盘\"")).toInt(), deleted ? 0 : 1);
    SharedConnection.reset();
}

QTEST_MAIN(RecordDeleteTest)
#include "test_record_delete.moc"
