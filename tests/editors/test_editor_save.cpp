// The parameter editor's record actions: issue ("增加证书") and add ("维护证书"), update
// ("修改证书") and delete ("删除证书").
#include "EditorTestHelpers.h"
#include "Globals.h"

using namespace editortest;
using kopr::MsgResult;

namespace {

// The parameter table: "维护证书" (XPButton4) inserts here, and update and delete act on rows of it by
// the key in box 0.
const QString kParameter = QStringLiteral("Tavel公告参数");
// The table "增加证书" (XPButton1) inserts into; addFailureIsReported drops it so that the insert must
// fail.
const QString kCertificate = QStringLiteral("Tavel公告参数B");
// The question both add buttons ask before writing; a Cancel answer ends the add with no row
// written.
const QString kAddQuestion = QStringLiteral("你确定此操作吗？\r\n维护公告参数维护表\r\n");
// Shown after a successful add; a last message other than this one marks a failed add.
const QString kAddDone = QStringLiteral("增加一致性证书表成功！\r\n呵呵");
// Update shows only this text on success, since it asks no question first.
const QString kUpdateDone = QStringLiteral("修改一致性证书表成功！\r\n呵呵");
// Last message of a delete once both questions were answered Yes and Ok.
const QString kDeleteDone = QStringLiteral("一条维护数据记录删除成功！");

// Every box i holds " v<i> x" (blanks around it and one inside), the combos " c<n> ".
void FillEveryControl()
{
    // Each box gets its own index, so a stored cell names the box it came from: "CO" holding "v125
    // x" proves box 125 wrote it, not box 104.
    for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i)
        Box(i)->setText(QStringLiteral(" v%1 x ").arg(i));
    // The combos feed 排量, 发动机制造商 and 发动机型号; add stores them trimmed ("c1"), update as typed (" c1
    // ").
    for (int n = 1; n <= 3; ++n)
        ComboBox(n)->setEditText(QStringLiteral(" c%1 ").arg(n));
}

// The newest row's key; with no rows MAX gives NULL, which converts to 0.
qint64 LastId(kopr::db::Connection& db, const QString& table)
{
    // The table name is spliced into the SQL text rather than bound, so it goes through
    // QuoteIdent.
    return db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM %1").arg(kopr::db::QuoteIdent(table)))
        .toLongLong();
}

}  // namespace

// Each case builds a fresh TestEnvironment and EditorGuard, drives one record button, then reads
// the rows back.
class TestEditorSave : public QObject {
    Q_OBJECT
private slots:
    // Pairs each add button with the one table it must fill; the other table is checked to stay
    // empty.
    void addsTheShownValues_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::newRow("增加证书") << "XPButton1" << kCertificate;
        QTest::newRow("维护证书") << "XPButton4" << kParameter;
    }
    void addsTheShownValues()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        FillEveryControl();
        // Blanks at both ends, an inner blank and a quote: add must trim the ends and keep the
        // rest.
        Box(1)->setText(QStringLiteral("  O'Brien 12  "));
        // A picker date unlike anything in box 30 shows which of the two feeds 签发日期.
        Editor()->DTPicker1()->setDate(QDate(2026, 5, 7));
        Editor()->findChild<QAbstractButton*>(button)->click();

        // With no answer queued the question lets the add go on, so exactly two messages appear.
        QCOMPARE(env.messages.texts(), QStringList({kAddQuestion, kAddDone}));
        QCOMPARE(env.messages.requests.first().title, QStringLiteral("提示"));
        QCOMPARE(Count(env.db(), table), 1);
        const qint64 id = LastId(env.db(), table);
        auto cell = [&](const char* column) { return Cell(env.db(), table, id, QString::fromUtf8(column)); };
        // Trimmed of blanks, inner blank and quote kept; box 1 also gives the barcode text.
        QCOMPARE(cell("Brevik编号"), QStringLiteral("O'Brien 12"));
        QCOMPARE(cell("条形码"), QStringLiteral("O'Brien 12"));
        QCOMPARE(cell("车辆制造企业名称"), QStringLiteral("v2 x"));
        QCOMPARE(cell("单元名称"), QStringLiteral("v159 x"));
        QCOMPARE(cell("轮距1"), QStringLiteral("v158 x"));
        QCOMPARE(cell("倒档"), QStringLiteral("v153 x"));
        QCOMPARE(cell("速比7"), QStringLiteral("v154 x"));
        QCOMPARE(cell("支承转盘的导程"), QStringLiteral("v61 x"));
        QCOMPARE(cell("CO"), QStringLiteral("v125 x"));    // the visible copy, not box 104
        QCOMPARE(cell("备注"), QStringLiteral("v144 x"));  // not box 123
        QCOMPARE(cell("排量"), QStringLiteral("c1"));
        QCOMPARE(cell("发动机制造商"), QStringLiteral("c2"));
        QCOMPARE(cell("发动机型号"), QStringLiteral("c3"));
        QCOMPARE(cell("签发日期"), QStringLiteral("2026-05-07"));  // the picker, not box 30
        // SD and 合格证类型 take fixed values on add, not text from any box.
        QCOMPARE(cell("SD"), QStringLiteral("0"));
        QCOMPARE(cell("合格证类型"), QStringLiteral("整车"));
        QCOMPARE(cell("CO2"), QStringLiteral("<NULL>"));  // fuel columns get nothing
        QCOMPARE(cell("综合"), QStringLiteral("<NULL>"));
        // The form is unchanged and a second press adds a second row.
        QCOMPARE(Box(0)->text(), QStringLiteral(" v0 x "));
        // The same unchanged form pressed again must insert a second row, not update the first.
        Editor()->findChild<QAbstractButton*>(button)->click();
        QCOMPARE(Count(env.db(), table), 2);
        // Each button writes only its own table.
        QCOMPARE(Count(env.db(), table == kParameter ? kCertificate : kParameter), 0);
    }

    void cancelAddsNothing()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // The queued Cancel answers the add question.
        env.messages.answer(MsgResult::Cancel);
        PRESS("XPButton1");
        QCOMPARE(env.messages.texts(), QStringList{kAddQuestion});
        QCOMPARE(Count(env.db(), kCertificate), 0);
    }

    void addFailureIsReported()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // With the target table gone the question is still asked, so two messages appear and the
        // last one names the table.
        KOPR_EXEC(env, QStringLiteral("DROP TABLE \"Tavel公告参数B\""));
        PRESS("XPButton1");
        QCOMPARE(env.messages.requests.size(), 2);
        QVERIFY(env.messages.lastText() != kAddDone);
        QVERIFY2(env.messages.lastText().contains(QStringLiteral("Tavel公告参数B")),
                 qPrintable(env.messages.lastText()));
    }

    void updateWritesTheBoxesAsTyped()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // A second row that must keep its value shows that update touches only the keyed row.
        const qint64 other = AddRow(env.db(), kParameter, {{QStringLiteral("产品名称"), QStringLiteral("别的")}});
        // SD and CO2 get values that update does not write, so they must survive it.
        const qint64 id = AddRow(env.db(), kParameter,
                                 {{QStringLiteral("Brevik编号"), QStringLiteral("OLD")},
                                  {QStringLiteral("SD"), QStringLiteral("1")},
                                  {QStringLiteral("CO2"), QStringLiteral("fuel")}});
        QString error;
        QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
        FillEveryControl();
        // Binding set box 0 to the id, but FillEveryControl overwrote it; the update reads its key
        // from box 0.
        Box(0)->setText(QString::number(id));
        // A date in no fixed format shows that update copies box 30's text into 签发日期 as it stands.
        Box(30)->setText(QStringLiteral("2020-1-2"));
        Box(2)->setText(QStringLiteral("it's"));
        PRESS("XPButton2");

        QCOMPARE(env.messages.texts(), QStringList{kUpdateDone});
        auto cell = [&](const char* column) { return Cell(env.db(), kParameter, id, QString::fromUtf8(column)); };
        QCOMPARE(cell("车辆制造企业名称"), QStringLiteral("it's"));
        // Unlike add, update keeps the surrounding blanks.
        QCOMPARE(cell("产品名称"), QStringLiteral(" v9 x "));  // not trimmed
        QCOMPARE(cell("条形码"), QStringLiteral(" v1 x "));
        QCOMPARE(cell("Brevik编号"), QStringLiteral("OLD"));  // box 1 goes into 条形码 only
        QCOMPARE(cell("签发日期"), QStringLiteral("2020-1-2"));  // from box 30
        QCOMPARE(cell("排量"), QStringLiteral(" c1 "));
        QCOMPARE(cell("CO"), QStringLiteral(" v125 x "));
        QCOMPARE(cell("备注"), QStringLiteral(" v144 x "));
        QCOMPARE(cell("SD"), QStringLiteral("1"));
        // 合格证类型 stays NULL: update never sets it, while add writes "整车".
        QCOMPARE(cell("合格证类型"), QStringLiteral("<NULL>"));
        QCOMPARE(cell("CO2"), QStringLiteral("fuel"));
        QCOMPARE(Cell(env.db(), kParameter, other, QStringLiteral("产品名称")), QStringLiteral("别的"));
    }

    // A column the database refuses leaves every column as it was.
    void updateIsAllOrNothing()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        const qint64 id = AddRow(env.db(), kParameter, {{QStringLiteral("车辆制造企业名称"), QStringLiteral("kept")}});
        // The trigger aborts any update that touches 备注, and update always writes 备注 from box 144,
        // so the whole statement fails.
        KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF \"备注\" ON \"Tavel公告参数\" "
                                      "BEGIN SELECT RAISE(ABORT, 'remark refused'); END"));
        Box(0)->setText(QString::number(id));
        Box(2)->setText(QStringLiteral("changed"));
        PRESS("XPButton2");
        // Only the error message: no success text follows a refused update.
        QCOMPARE(env.messages.requests.size(), 1);
        QVERIFY2(env.messages.lastText().contains(QStringLiteral("remark refused")),
                 qPrintable(env.messages.lastText()));
        // The column changed in box 2 still holds its old value, so nothing of the refused
        // statement was kept.
        QCOMPARE(Cell(env.db(), kParameter, id, QStringLiteral("车辆制造企业名称")), QStringLiteral("kept"));
    }

    // Box 0 must hold a whole number; anything else runs no statement at all.
    void keyMustBeAWholeNumber_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        // Empty, letters, SQL-shaped text, a decimal, a negative and a statement tail; each key
        // gives one update case and one delete case.
        const QStringList keys{"", "abc", "1 or 1=1", "1.5", "-1", "1;DELETE FROM Tavel公告参数"};
        for (const QString& key : keys) {
            // XPButton2 is update, XPButton3 is delete.
            QTest::newRow(qPrintable(QStringLiteral("update '%1'").arg(key))) << key << "XPButton2";
            QTest::newRow(qPrintable(QStringLiteral("delete '%1'").arg(key))) << key << "XPButton3";
        }
    }
    void keyMustBeAWholeNumber()
    {
        QFETCH(QString, key);
        QFETCH(QString, button);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        const qint64 first = AddRow(env.db(), kParameter, {{QStringLiteral("产品名称"), QStringLiteral("one")}});
        AddRow(env.db(), kParameter, {{QStringLiteral("产品名称"), QStringLiteral("two")}});
        FillEveryControl();
        Box(0)->setText(key);
        Editor()->findChild<QAbstractButton*>(button)->click();
        QVERIFY2(env.messages.lastText().contains(QStringLiteral("不是有效的记录号")),
                 qPrintable(env.messages.lastText()));
        // Both rows remain and the first is unchanged, whichever button was pressed.
        QCOMPARE(Count(env.db(), kParameter), 2);
        QCOMPARE(Cell(env.db(), kParameter, first, QStringLiteral("产品名称")), QStringLiteral("one"));
    }

    void missingRowIsNotFound_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("update") << "XPButton2";
        QTest::newRow("delete") << "XPButton3";
    }
    void missingRowIsNotFound()
    {
        QFETCH(QString, button);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // One row exists, and the key 999 matches none.
        AddRow(env.db(), kParameter, {});
        Box(0)->setText(QStringLiteral("999"));
        Editor()->findChild<QAbstractButton*>(button)->click();
        // The exact refusal, with the key in brackets.
        QCOMPARE(env.messages.lastText(), QStringLiteral("ID [999] 没有找到！"));
        QCOMPARE(Count(env.db(), kParameter), 1);
    }

    void deleteAsksTwice_data()
    {
        QTest::addColumn<int>("first");   // MsgResult of "是否删除维护数据表？"
        QTest::addColumn<int>("second");  // MsgResult of "你确定此操作吗？…"
        QTest::addColumn<bool>("deleted");
        // Only Yes to the first question and Ok to the second deletes; the second question is
        // asked whatever the first answer was.
        QTest::newRow("Yes, OK") << int(MsgResult::Yes) << int(MsgResult::Ok) << true;
        QTest::newRow("No, OK") << int(MsgResult::No) << int(MsgResult::Ok) << false;
        QTest::newRow("Yes, Cancel") << int(MsgResult::Yes) << int(MsgResult::Cancel) << false;
        QTest::newRow("No, Cancel") << int(MsgResult::No) << int(MsgResult::Cancel) << false;
    }
    void deleteAsksTwice()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, deleted);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // A second row that must survive shows the delete removes only the keyed row.
        const qint64 keep = AddRow(env.db(), kParameter, {});
        const qint64 id = AddRow(env.db(), kParameter, {});
        Box(0)->setText(QString::number(id));
        env.messages.answer(MsgResult(first));
        env.messages.answer(MsgResult(second));
        PRESS("XPButton3");

        QStringList expected{QStringLiteral("是否删除维护数据表？"),
                             QStringLiteral("你确定此操作吗？\r\n删除维护数据表的一条记录，请细心，不可恢复！\r\n")};
        if (deleted)
            expected << kDeleteDone;
        QCOMPARE(env.messages.texts(), expected);
        // The first question offers Yes/No, the second Ok/Cancel.
        QCOMPARE(env.messages.requests.at(0).buttons, kopr::MsgButtons::YesNo);
        QCOMPARE(env.messages.requests.at(1).buttons, kopr::MsgButtons::OkCancel);
        // Cell gives "<missing>" for a row that is gone.
        QCOMPARE(Cell(env.db(), kParameter, id, QStringLiteral("ID")) == QStringLiteral("<missing>"), deleted);
        QCOMPARE(Count(env.db(), kParameter), deleted ? 1 : 2);
        QVERIFY(Cell(env.db(), kParameter, keep, QStringLiteral("ID")) != QStringLiteral("<missing>"));
    }
};

// Runs every private slot in order, cleanup included, as one test executable.
QTEST_MAIN(TestEditorSave)
#include "test_editor_save.moc"
