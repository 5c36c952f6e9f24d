// The certificate editors' add ("增加证书") and void ("作废证"): which box or combo feeds which
// column, trimming, the fixed values, the tables written, questions, messages and failures.
#include "CertEditorTestHelpers.h"

using namespace certtest;
using kopr::MsgResult;

namespace {

const QString kAddDone = QStringLiteral("增加一致性证书表成功！\r\n呵呵");
const QString kVoidDone = QStringLiteral("增加作废证成功！\r\n呵呵");

QString Question(const QString& word)
{
    return QStringLiteral("你确定此操作吗？\r\n") + word + QStringLiteral("\r\n");
}

}  // namespace

class TestCertEditorRecord : public QObject {
    Q_OBJECT
private slots:
    // kind: the editor; button: its button; table: where the row goes; word: the question's
    // second line; done: the success text.
    void storesTheShownValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("done");
        QTest::newRow("issued add") << 0 << "XPButton1" << kIssued << "增加公告参数维护表" << kAddDone;
        // The voided editor's add button is hidden, but its step still adds to the issued table.
        QTest::newRow("voided add") << 1 << "XPButton1" << kIssued << "维护公告参数维护表" << kAddDone;
        QTest::newRow("void") << 0 << "XPButton9" << kVoided << "作废证表" << kVoidDone;
    }
    void storesTheShownValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(QString, word);
        QFETCH(QString, done);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        auto* form = Form(kind);
        FillEveryControl(form);
        Box(form, 1)->setText(QStringLiteral("  O'Brien 12  "));
        Box(form, 7)->setText(QStringLiteral("   "));  // blanks only: an empty text
        Button(form, button)->click();

        QCOMPARE(env.messages.texts(), QStringList({Question(word), done}));
        QCOMPARE(env.messages.requests.first().title, QStringLiteral("提示"));
        QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Warning);
        QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Information);
        QCOMPARE(Count(env.db(), table), 1);
        const qint64 id = LastId(env.db(), table);
        auto cell = [&](const char* column) { return Cell(env.db(), table, id, QString::fromUtf8(column)); };

        // Spot checks of the column table: the sources that are not the box of the same place.
        const QList<QPair<const char*, QString>> expected = {
            {"Brevik编号", QStringLiteral("O'Brien 12")},  // trimmed, quote kept
            {"条形码", QStringLiteral("O'Brien 12")},      // box 1 again
            {"单元代号", QString()},
            {"单元名称", QStringLiteral("v159 x")},
            {"车辆型号名称代号", QStringLiteral("v8 x")},
            {"签发日期", QStringLiteral("v30 x")},          // box 30 as typed, no date picker
            {"轮距1", QStringLiteral("v158 x")},
            {"轴距1", QStringLiteral("v36 x")},
            {"发动机制造商", QStringLiteral("c2")},
            {"发动机工作原理", QStringLiteral("v62 x")},
            {"发动机型号", QStringLiteral("c3")},
            {"排量", QStringLiteral("c1")},
            {"燃料种类", QStringLiteral("v67 x")},
            {"速比6", QStringLiteral("v79 x")},
            {"速比7", QStringLiteral("v154 x")},
            {"速比10", QStringLiteral("v157 x")},
            {"倒档", QStringLiteral("v153 x")},
            {"钢板弹簧片数", QStringLiteral("v80 x")},
            {"排气排放物CCC认证引用的标准号及对应的实施阶段", QStringLiteral("v124 x")},  // not box 103
            {"CO", QStringLiteral("v125 x")},
            {"CCC认证引用的标准号", QStringLiteral("v137 x")},  // not box 116
            {"级别", QStringLiteral("v138 x")},
            {"备注", QStringLiteral("v144 x")},  // not box 123
            {"支承转盘的导程", QStringLiteral("v61 x")},
            {"牵引座前置距最大和最小", QStringLiteral("v63 x")},
            {"车辆前端与牵引装置中心之间的距离", QStringLiteral("v66 x")},
            {"装载区域长度", QStringLiteral("v145 x")},
            {"车辆技术上允许的最大牵引质量kg挂车技术上允许的最大质量非制动下", QStringLiteral("v152 x")},
            {"SD", QStringLiteral("0")},
            {"合格证类型", QStringLiteral("整车")},
            {"CO2", QStringLiteral("<NULL>")},  // the six fuel columns get nothing
            {"综合", QStringLiteral("<NULL>")},
        };
        for (const auto& e : expected)
            QVERIFY2(cell(e.first) == e.second,
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(e.first), cell(e.first))));
        // Nothing of boxes 0 and 103..123 reaches the row.
        const QHash<QString, QString> row = RowValues(env.db(), table, id);
        for (int box : {0, 103, 110, 116, 117, 122, 123})
            for (auto it = row.begin(); it != row.end(); ++it)
                QVERIFY2(!it.value().contains(QStringLiteral("v%1 x").arg(box)), qPrintable(it.key()));
        QVERIFY(row.value(QStringLiteral("ID")) != QStringLiteral("v0 x"));

        // The form keeps its texts; a second press stores a second row with the same number.
        QCOMPARE(Box(form, 1)->text(), QStringLiteral("  O'Brien 12  "));
        Button(form, button)->click();
        QCOMPARE(Count(env.db(), table), 2);
    }

    // Void copies the texts on the screen, unsaved edits included, and leaves the issued row.
    void voidLeavesTheIssuedRow()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        const qint64 id = AddCertificateRow(env.db(), kIssued, QStringLiteral("stored"));
        KOPR_EXEC(env, QStringLiteral("UPDATE \"Tavel公告参数B\" SET \"SD\" = '1', \"合格证类型\" = '底盘'"));
        const QHash<QString, QString> before = RowValues(env.db(), kIssued, id);
        auto* form = Form(0);
        QString error;
        QVERIFY2(form->BindRecord(id, &error), qPrintable(error));
        Box(form, 16)->setText(QStringLiteral("VIN-TYPED"));  // not saved
        CLICK(form, "XPButton9");

        QCOMPARE(env.messages.lastText(), kVoidDone);
        QCOMPARE(RowValues(env.db(), kIssued, id), before);
        const qint64 voided = LastId(env.db(), kVoided);
        QCOMPARE(Cell(env.db(), kVoided, voided, QStringLiteral("车辆识别号")), QStringLiteral("VIN-TYPED"));
        QCOMPARE(Cell(env.db(), kVoided, voided, QStringLiteral("Brevik编号")), QStringLiteral("stored:Brevik编号"));
        // The barcode text follows box 1, whatever the issued row holds; the fixed values too.
        QCOMPARE(Cell(env.db(), kVoided, voided, QStringLiteral("条形码")), QStringLiteral("stored:Brevik编号"));
        QCOMPARE(Cell(env.db(), kVoided, voided, QStringLiteral("SD")), QStringLiteral("0"));
        QCOMPARE(Cell(env.db(), kVoided, voided, QStringLiteral("合格证类型")), QStringLiteral("整车"));
        // The bound fuel column is not copied.
        QCOMPARE(Cell(env.db(), kVoided, voided, QStringLiteral("CO2")), QStringLiteral("<NULL>"));
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("add") << "XPButton1";
        QTest::newRow("void") << "XPButton9";
    }
    void cancelWritesNothing()
    {
        QFETCH(QString, button);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        env.messages.answer(MsgResult::Cancel);
        Button(Form(0), button)->click();
        QCOMPARE(env.messages.texts().size(), 1);
        QCOMPARE(Count(env.db(), kIssued), 0);
        QCOMPARE(Count(env.db(), kVoided), 0);
    }

    // A failing store shows its description and no success text.
    void failureIsReported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::newRow("add") << "XPButton1" << kIssued;
        QTest::newRow("void") << "XPButton9" << kVoided;
    }
    void failureIsReported()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN "
                                      "SELECT RAISE(ABORT, 'row refused'); END")
                           .arg(kopr::db::QuoteIdent(table)));
        Button(Form(0), button)->click();
        QCOMPARE(env.messages.texts().size(), 2);
        QVERIFY2(env.messages.lastText().contains(QStringLiteral("row refused")),
                 qPrintable(env.messages.lastText()));
        QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Critical);
        QCOMPARE(Count(env.db(), table), 0);
    }

    // The voided editor's add leaves its own row alone.
    void voidedEditorAddsToTheIssuedTable()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        const qint64 id = AddCertificateRow(env.db(), kVoided, QStringLiteral("void"));
        const QHash<QString, QString> before = RowValues(env.db(), kVoided, id);
        auto* form = Form(1);
        QString error;
        QVERIFY2(form->BindRecord(id, &error), qPrintable(error));
        form->AddCertificate();
        QCOMPARE(RowValues(env.db(), kVoided, id), before);
        QCOMPARE(Count(env.db(), kVoided), 1);
        QCOMPARE(Count(env.db(), kIssued), 1);
        QCOMPARE(Cell(env.db(), kIssued, LastId(env.db(), kIssued), QStringLiteral("车辆识别号")),
                 QStringLiteral("void:车辆识别号"));
    }

    // Modify writes the add step's columns but Brevik编号, SD and 合格证类型, from the same sources.
    void modifyColumnsMatchTheAddColumns()
    {
        using namespace kopr::editors;
        QHash<QString, QPair<int, int>> add;
        for (const ColumnSource& c : IssueColumns())
            add.insert(QString::fromUtf8(c.column), {int(c.source.kind), c.source.number});
        QSet<QString> seen;
        for (const ColumnSource& c : ParameterUpdateColumns()) {
            const QString column = QString::fromUtf8(c.column);
            QVERIFY2(add.contains(column), qPrintable(column));
            seen.insert(column);
            if (column == QStringLiteral("签发日期")) {
                QCOMPARE(int(c.source.kind), int(ValueSource::Box));
                QCOMPARE(c.source.number, 30);
                continue;
            }
            const QPair<int, int> source(int(c.source.kind), c.source.number);
            QVERIFY2(source == add.value(column), qPrintable(column));
        }
        QCOMPARE(seen.size(), 141);
        for (const char* left : {"Brevik编号", "SD", "合格证类型"})
            QVERIFY(!seen.contains(QString::fromUtf8(left)));
    }
};

QTEST_MAIN(TestCertEditorRecord)
#include "test_cert_editor_record.moc"
