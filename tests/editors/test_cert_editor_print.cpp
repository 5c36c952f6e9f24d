// The issued editor's print buttons (previews of the stored row, the batch over an ID range) and
// the print offsets kept in table 尺寸.
#include "CertEditorTestHelpers.h"
#include "RecordingPrinter.h"
#include "ReportPage.h"

using namespace certtest;
using kopr::printing::ReportPage;

namespace {

// Every line text of a page, joined.
QString PageText(const ReportPage& page)
{
    // Labels are read from Part1, then Part2Left, then Part2Right, keeping only visible ones, so a
    // hidden caption never matches.
    QStringList lines;
    for (int c : {ReportPage::Part1, ReportPage::Part2Left, ReportPage::Part2Right})
        for (const auto* label : page.column(ReportPage::Column(c)))
            if (label->visible)
                lines << label->caption;
    return lines.join(QLatin1Char('\n'));
}

qint64 AddVehicle(kopr::db::Connection& db, const QString& tag)
{
    // Adds an issued row tagged with tag, then marks it 整车 and sets its barcode to the tag. Both
    // values are bound as parameters.
    const qint64 id = AddCertificateRow(db, kIssued, tag);
    db.exec(QStringLiteral("UPDATE \"Tavel公告参数B\" SET \"合格证类型\" = '整车', \"条形码\" = ? WHERE \"ID\" = ?"),
            {tag, id});
    return id;
}

}  // namespace

class TestCertEditorPrint : public QObject {
    Q_OBJECT
private slots:
    // Each button previews its page of the stored row, not of the values typed since.
    void previewsTheStoredRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        // column and box pair a column printed on the page with the editor box bound to it.
        QTest::addColumn<QString>("column");  // a column the page prints
        QTest::addColumn<int>("box");         // the box bound to it
        // XPButton6 and XPButton7 both check 车辆识别号 through box 16, on different documents.
        QTest::newRow("打印第一部分") << "XPButton6" << "drReport" << "车辆识别号" << 16;
        QTest::newRow("打印第二部分") << "XPButton4" << "drReport99" << "车身颜色" << 92;
        QTest::newRow("打印全部参数") << "XPButton7" << "drReport8899" << "车辆识别号" << 16;
    }
    void previewsTheStoredRow()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(QString, column);
        QFETCH(int, box);
        kopr::test::TestEnvironment env;
        kopr::test::RecordingPrinter printer;
        printer.dpi = 0;
        CertGuard guard;
        // The first vehicle exists only to be absent: no "first:" value may appear in the preview.
        AddVehicle(env.db(), QStringLiteral("first"));
        const qint64 id = AddVehicle(env.db(), QStringLiteral("second"));
        auto* form = Form(0);
        QString error;
        QVERIFY2(form->BindRecord(id, &error), qPrintable(error));
        // This text goes into the box bound to the checked column but is never saved.
        Box(form, box)->setText(QStringLiteral("TYPED-NOT-SAVED"));
        Button(form, button)->click();

        QCOMPARE(env.messages.texts(), QStringList());
        QCOMPARE(printer.previewed.size(), 1);
        QCOMPARE(printer.previewed.first()->documentName(), page);
        const QString text = PageText(*static_cast<const ReportPage*>(printer.previewed.first()));
        // The page must show "second:" followed by the first four characters of the column name,
        // e.g. "second:车辆识别" for 车辆识别号.
        QVERIFY2(text.contains(QStringLiteral("second:") + column.left(4)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("TYPED-NOT-SAVED")));
        QVERIFY(!text.contains(QStringLiteral("first:")));
        // A preview sends nothing to the printer.
        QCOMPARE(printer.printedNames, QStringList());
    }

    void previewOfAMissingRow()
    {
        kopr::test::TestEnvironment env;
        kopr::test::RecordingPrinter printer;
        CertGuard guard;
        auto* form = Form(0);
        // No row was added, so ID 7 names no row. The result is one not-found message and no
        // preview.
        Box(form, 0)->setText(QStringLiteral("7"));
        CLICK(form, "XPButton6");
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("ID [7] 没有找到！")});
        QCOMPARE(printer.previewed.size(), 0);
    }

    // from/to: the bounds typed; pages: the certificates printed; message: what is shown.
    void batch_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QString>("message");
        // Rows 5 and 7 exist, 6 does not.
        QTest::newRow("gap") << "5" << "7" << QStringList{"c5", "c7"} << "";
        QTest::newRow("single") << "7" << "7" << QStringList{"c7"} << "";
        // A start greater than the end prints nothing and reports the range as "7 - 5".
        QTest::newRow("reversed") << "7" << "5" << QStringList{} << "ID [7 - 5] 没有找到！";
        QTest::newRow("empty to") << "5" << "" << QStringList{} << "清填写开始结束ID";
        QTest::newRow("empty from") << "" << "7" << QStringList{} << "清填写开始结束ID";
        // "7;" is not a whole number, so nothing is printed.
        QTest::newRow("not a number") << "5" << "7;" << QStringList{} << "开始ID和结束ID必须是整数！";
        QTest::newRow("text") << "a" << "7" << QStringList{} << "开始ID和结束ID必须是整数！";
    }
    void batch()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, printed);
        QFETCH(QString, message);
        kopr::test::TestEnvironment env;
        kopr::test::RecordingPrinter printer;
        printer.dpi = 0;
        CertGuard guard;
        for (int id : {5, 7}) {
            // Rows 5 and 7 get explicit IDs, number and barcode c5 or c7, and type 整车.
            QVERIFY(env.db().exec(QStringLiteral("INSERT INTO \"Tavel公告参数B\" (\"ID\", \"Brevik编号\", "
                                                 "\"条形码\", \"合格证类型\") VALUES (?, ?, ?, '整车')"),
                                  {id, QStringLiteral("c%1").arg(id), QStringLiteral("c%1").arg(id)}));
        }
        auto* form = Form(0);
        form->txtBeginID()->setText(from);
        form->txtEndID()->setText(to);
        CLICK(form, "XPButton5");
        // Only the count of printed pages is compared, and every printed document must be
        // drReport8899, the page of XPButton7.
        QCOMPARE(printer.printedNames.size(), printed.size());
        for (const QString& name : printer.printedNames)
            QCOMPARE(name, QStringLiteral("drReport8899"));
        // An empty expected message means no message is shown at all.
        QCOMPARE(env.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The offsets go into every row of 尺寸, as typed.
    void offsetsGoIntoEveryRow()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        // Two rows are inserted, so the save must reach each of them.
        KOPR_EXEC(env, QStringLiteral("INSERT INTO \"尺寸\" (\"高\", \"左右\") VALUES ('1', '2'), ('3', '4')"));
        auto* form = Form(0);
        // Blanks and a quote must be stored exactly as typed.
        form->Text1()->setText(QStringLiteral(" 12 "));
        form->Text2()->setText(QStringLiteral("o'5"));
        form->SavePrintOffsets();
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("成功！\r\n呵呵")});
        QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Information);
        bool ok = false;
        // Reads back every row of 尺寸 to check both columns.
        QSqlQuery q = env.db().query(QStringLiteral("SELECT \"高\", \"左右\" FROM \"尺寸\""), {}, &ok);
        QVERIFY(ok);
        int rows = 0;
        while (q.next()) {
            ++rows;
            QCOMPARE(q.value(0).toString(), QStringLiteral(" 12 "));
            QCOMPARE(q.value(1).toString(), QStringLiteral("o'5"));
        }
        QCOMPARE(rows, 2);

        // Without the table the failure is shown and no success follows.
        KOPR_EXEC(env, QStringLiteral("DROP TABLE \"尺寸\""));
        // The messages are cleared so the count below includes only the failure message.
        env.messages.clear();
        form->SavePrintOffsets();
        QCOMPARE(env.messages.texts().size(), 1);
        QVERIFY(env.messages.lastText() != QStringLiteral("成功！\r\n呵呵"));
        // The failure uses a Critical icon, unlike the Information icon of the success.
        QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Critical);
    }
};

QTEST_MAIN(TestCertEditorPrint)
#include "test_cert_editor_print.moc"
