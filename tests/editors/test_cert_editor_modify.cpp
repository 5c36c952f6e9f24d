// The certificate editors' modify ("修改证书") and delete ("删除证书"): values as typed in one
// transaction, the key check, rows that are gone, and the two delete questions on each editor.
#include "CertEditorTestHelpers.h"

using namespace certtest;
using kopr::MsgResult;

namespace {

// This is the single message expected after a successful modify; \r\n splits it into two lines.
const QString kUpdateDone = QStringLiteral("修改一致性证书表成功！\r\n呵呵");
// This is the last message after a delete that both answers allowed.
const QString kDeleteDone = QStringLiteral("一条维护数据记录删除成功！");

// Kind 0 is the issued editor and table, kind 1 the voided ones. OtherTable gives the table the
// editor must leave alone.
QString TableOf(int kind) { return kind == 0 ? kIssued : kVoided; }
QString OtherTable(int kind) { return kind == 0 ? kVoided : kIssued; }

}  // namespace

class TestCertEditorModify : public QObject {
    Q_OBJECT
private slots:
    void modifyWritesTheShownValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("issued") << 0;
        QTest::newRow("voided") << 1;
    }
    void modifyWritesTheShownValues()
    {
        QFETCH(int, kind);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        const QString table = TableOf(kind);
        const qint64 id = AddCertificateRow(env.db(), table, QStringLiteral("old"));
        // The same ID in the other table names another certificate and must stay as it is.
        const qint64 other = AddCertificateRow(env.db(), OtherTable(kind), QStringLiteral("other"));
        // Both tables number their first row alike, so the two rows share an ID. A modify that hit
        // the wrong table would show up here.
        QCOMPARE(other, id);
        // This snapshot of the other table's row is compared at the end.
        const QHash<QString, QString> otherBefore = RowValues(env.db(), OtherTable(kind), other);
        auto* form = Form(kind);
        QString error;
        QVERIFY2(form->BindRecord(id, &error), qPrintable(error));
        // FillEveryControl gives box n the text " v<n> x " and combo n the text " c<n> ", as the
        // cells below show. Afterwards box 0 takes the key and box 1 a padded number.
        FillEveryControl(form);
        Box(form, 0)->setText(QString::number(id));
        Box(form, 1)->setText(QStringLiteral(" NEW-1 "));
        // Box 99 feeds 定置噪声; the quote must reach the column unchanged.
        Box(form, 99)->setText(QStringLiteral("it's"));  // a quote is a value like any other
        CLICK(form, "XPButton2");

        // Exactly one message appears, the success text, shown with an Information icon.
        QCOMPARE(env.messages.texts(), QStringList{kUpdateDone});
        QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Information);
        auto cell = [&](const char* column) { return Cell(env.db(), table, id, QString::fromUtf8(column)); };
        QCOMPARE(cell("车辆制造企业名称"), QStringLiteral(" v2 x "));  // not trimmed
        QCOMPARE(cell("单元名称"), QStringLiteral(" v159 x "));
        QCOMPARE(cell("签发日期"), QStringLiteral(" v30 x "));
        QCOMPARE(cell("倒档"), QStringLiteral(" v153 x "));
        QCOMPARE(cell("速比8"), QStringLiteral(" v155 x "));
        QCOMPARE(cell("排量"), QStringLiteral(" c1 "));
        QCOMPARE(cell("发动机型号"), QStringLiteral(" c3 "));
        QCOMPARE(cell("定置噪声"), QStringLiteral("it's"));
        // The HC and 备注 columns read boxes 126 and 144, not the hidden boxes 105 and 123.
        QCOMPARE(cell("HC"), QStringLiteral(" v126 x "));  // not box 105
        QCOMPARE(cell("备注"), QStringLiteral(" v144 x "));  // not box 123
        // Box 1 goes into the barcode text only; the number and the fixed columns stay.
        QCOMPARE(cell("条形码"), QStringLiteral(" NEW-1 "));
        // Brevik编号, SD and 合格证类型 keep the "old:"-tagged values written by AddCertificateRow.
        QCOMPARE(cell("Brevik编号"), QStringLiteral("old:Brevik编号"));
        QCOMPARE(cell("SD"), QStringLiteral("old:SD"));
        QCOMPARE(cell("合格证类型"), QStringLiteral("old:合格证类型"));
        QCOMPARE(cell("CO2"), QStringLiteral("old:CO2"));  // fuel columns are not written
        QCOMPARE(RowValues(env.db(), OtherTable(kind), other), otherBefore);
    }

    // A statement that fails late in the list leaves every column as it was.
    void modifyIsOneTransaction()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        const qint64 id = AddCertificateRow(env.db(), kIssued, QStringLiteral("old"));
        // The trigger aborts any update touching 备注, whose value comes from box 144 near the end
        // of the written columns.
        KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF \"备注\" ON \"Tavel公告参数B\" "
                                      "BEGIN SELECT RAISE(ABORT, 'remark refused'); END"));
        const QHash<QString, QString> before = RowValues(env.db(), kIssued, id);
        auto* form = Form(0);
        FillEveryControl(form);
        Box(form, 0)->setText(QString::number(id));
        CLICK(form, "XPButton2");
        // Only the error is shown, with no success text, and it carries the trigger's message.
        QCOMPARE(env.messages.texts().size(), 1);
        QVERIFY2(env.messages.lastText().contains(QStringLiteral("remark refused")),
                 qPrintable(env.messages.lastText()));
        // Columns written before the failing one are back as they were, so all the statements ran
        // as one transaction.
        QCOMPARE(RowValues(env.db(), kIssued, id), before);
    }

    // Box 0 must be a whole number before any statement runs; a row that is gone is reported.
    void modifyNeedsAStoredKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "ID [] 不是有效的记录号！";
        QTest::newRow("text") << "abc" << "ID [abc] 不是有效的记录号！";
        // A condition after a number is rejected as not a whole number, before any statement runs.
        QTest::newRow("condition") << "1 or 1=1" << "ID [1 or 1=1] 不是有效的记录号！";
        // "99" is a valid number but names no row, so the not-found text appears instead.
        QTest::newRow("gone") << "99" << "ID [99] 没有找到！";
    }
    void modifyNeedsAStoredKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, message);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        const qint64 id = AddCertificateRow(env.db(), kIssued, QStringLiteral("old"));
        const QHash<QString, QString> before = RowValues(env.db(), kIssued, id);
        auto* form = Form(0);
        FillEveryControl(form);
        Box(form, 0)->setText(key);
        CLICK(form, "XPButton2");
        QCOMPARE(env.messages.texts(), QStringList{message});
        // In all four cases the stored row stays unchanged.
        QCOMPARE(RowValues(env.db(), kIssued, id), before);
    }

    // first/second: the answers to the two questions; deleted: whether the row goes.
    void deleteAsksTwice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("after");  // messages after the two questions
        // Each editor gets four answer pairs, giving eight rows in total. Only Yes to the first
        // question and Ok to the second deletes the row.
        for (int kind : {0, 1}) {
            const char* name = kind == 0 ? "issued" : "voided";
            QTest::addRow("%s yes ok", name) << kind << int(MsgResult::Yes) << int(MsgResult::Ok)
                                             << true << QStringList{kDeleteDone};
            QTest::addRow("%s no ok", name) << kind << int(MsgResult::No) << int(MsgResult::Ok)
                                            << false << QStringList{};
            QTest::addRow("%s yes cancel", name) << kind << int(MsgResult::Yes)
                                                 << int(MsgResult::Cancel) << false << QStringList{};
            QTest::addRow("%s no cancel", name) << kind << int(MsgResult::No)
                                                << int(MsgResult::Cancel) << false << QStringList{};
        }
    }
    void deleteAsksTwice()
    {
        QFETCH(int, kind);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, deleted);
        QFETCH(QStringList, after);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        const qint64 id = AddCertificateRow(env.db(), TableOf(kind), QStringLiteral("row"));
        const qint64 other = AddCertificateRow(env.db(), OtherTable(kind), QStringLiteral("other"));
        QCOMPARE(other, id);  // the same ID in the other table
        auto* form = Form(kind);
        QString error;
        QVERIFY2(form->BindRecord(id, &error), qPrintable(error));
        // Answers are queued in order: first for the first question, second for the second.
        env.messages.answer(MsgResult(first));
        env.messages.answer(MsgResult(second));
        CLICK(form, "XPButton3");

        const QStringList texts = env.messages.texts();
        // Both questions are asked, in this order, for all four pairs, even when the first answer
        // is No.
        QCOMPARE(texts.mid(0, 2),
                 QStringList({QStringLiteral("是否删除维护数据表？"),
                              QStringLiteral("你确定此操作吗？\r\n删除维护数据表的一条记录，请细心，不可恢复！\r\n")}));
        QCOMPARE(texts.mid(2), after);
        // The editor's table holds one row beforehand, and drops to 0 only when the row is
        // deleted.
        QCOMPARE(Count(env.db(), TableOf(kind)), deleted ? 0 : 1);
        // The row with the same ID in the other table survives every case.
        QCOMPARE(Count(env.db(), OtherTable(kind)), 1);
        // The form keeps showing the row's values.
        QCOMPARE(Box(form, 1)->text(), QStringLiteral("row:Brevik编号"));
    }

    void deleteReportsAMissingRow()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        auto* form = Form(1);
        // No row was added, so ID 42 is not found; one Yes answer is queued.
        Box(form, 0)->setText(QStringLiteral("42"));
        env.messages.answer(MsgResult::Yes);
        CLICK(form, "XPButton3");
        QCOMPARE(env.messages.lastText(), QStringLiteral("ID [42] 没有找到！"));
        // Text after the number makes the key invalid, which gives a different message from the
        // not-found case.
        Box(form, 0)->setText(QStringLiteral("42 or 1=1"));
        // The messages are cleared so that lastText and the queued answer concern only the second
        // press.
        env.messages.clear();
        env.messages.answer(MsgResult::Yes);
        CLICK(form, "XPButton3");
        QCOMPARE(env.messages.lastText(), QStringLiteral("ID [42 or 1=1] 不是有效的记录号！"));
    }
};

QTEST_MAIN(TestCertEditorModify)
#include "test_cert_editor_modify.moc"
