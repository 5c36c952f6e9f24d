// The VIN look-up in the quality-certificate file (a real Access file with table H_CL) and the
// hidden file chooser.
#include "EditorTestHelpers.h"

#include <QFile>

using namespace editortest;

namespace {

// Boxes and combos the look-up fills, in the order it paints them.
const QList<int> kPaintedBoxes{2, 7, 5, 10, 82, 16, 14, 18, 67, 97, 83, 80, 92, 39, 40, 41, 68, 69, 70};

// Gives every box its own text "old<i>" and both combos their own texts, so any box the look-up
// writes, or leaves alone, can be told apart afterwards. VerifyUnchanged expects exactly these
// values.
void Prefill()
{
    for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i)
        Box(i)->setText(QStringLiteral("old%1").arg(i));
    ComboBox(1)->setEditText(QStringLiteral("oldc1"));
    ComboBox(3)->setEditText(QStringLiteral("oldc3"));
}

// Only meaningful after Prefill. It checks every box and both combos for the Prefill texts, and
// that no box is painted kGreen.
void VerifyUnchanged()
{
    for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i) {
        QCOMPARE(Box(i)->text(), QStringLiteral("old%1").arg(i));
        // Only kGreen counts as painted here. Any other background colour passes.
        QVERIFY(Editor()->BoxBackColor(i) != kGreen);
    }
    QCOMPARE(ComboBox(1)->currentText(), QStringLiteral("oldc1"));
    QCOMPARE(ComboBox(3)->currentText(), QStringLiteral("oldc3"));
}

}  // namespace

class TestEditorVin : public QObject {
    Q_OBJECT
private slots:
    // Each row names the H_CL ID whose values should land in the boxes. The match ignores case
    // both ways, and when several rows match, the lowest ID wins.
    void fillsTheBoxesFromTheFirstMatch_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<int>("row");  // ID of the H_CL row expected
        QTest::newRow("whole VIN") << "LKR12345678900002" << 2;
        // The upper-case text matches row 4, whose VIN is stored lower case as
        // "lkr99999999900004".
        QTest::newRow("upper case finds a lower-case VIN") << "LKR9999" << 4;
        QTest::newRow("lower case finds an upper-case VIN") << "lkr123456789000" << 1;  // first of three
        // "00003" is not a prefix but the tail of "LKR12345678900003", so the match is not
        // anchored at the start. A NULL in that row's ZBZL still ends in "OK！".
        QTest::newRow("row whose ZBZL is NULL") << "00003" << 3;
        QTest::newRow("empty text matches every row") << "" << 1;
    }
    // Text2 takes the copied sample file and Text1 the searched text, and Command5 runs the
    // look-up. Every box the look-up fills is then compared with the expected row.
    void fillsTheBoxesFromTheFirstMatch()
    {
        QFETCH(QString, vin);
        QFETCH(int, row);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        Prefill();
        Line("Text2")->setText(env.copyFixture(QStringLiteral("qc-sample.mdb")));
        Line("Text1")->setText(vin);
        PRESS("Command5");

        // Exactly one message, the full-width "OK！". A look-up that also warned would fail here.
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("OK！")});
        struct Expected {
            QString clxh, clmc, vin, colour, fdjxh, pl;
        };
        // Row 4's name holds a quote, so its values must come through without being read as SQL.
        const QMap<int, Expected> rows{
            {1, {"KR5160XXY", "厢式运输车", "LKR12345678900001", "白", "KR6DL1-22E5", "6.7"}},
            {2, {"KR5160CCY", "仓栅式运输车", "LKR12345678900002", "蓝", "KR6DL1-22E5", "6.7"}},
            {3, {"KR5160XXY", "厢式运输车", "LKR12345678900003", "白", "KR6DL1-22E5", "6.7"}},
            {4, {"KR5041XLC", "O'Neil特种车", "lkr99999999900004", "红", "KR4DA2-15E6", "2.8"}},
        };
        // Every data row uses an ID from 1 to 4, so the map always has the row.
        const Expected e = rows.value(row);
        // Box 7 joins model and name with no separator, e.g. row 2 gives "KR5160CCY仓栅式运输车".
        QCOMPARE(Box(7)->text(), e.clxh + e.clmc);
        QCOMPARE(Box(5)->text(), e.clxh);
        QCOMPARE(Box(16)->text(), e.vin);
        QCOMPARE(Box(92)->text(), e.colour);
        QCOMPARE(ComboBox(3)->currentText(), e.fdjxh);
        QCOMPARE(ComboBox(1)->currentText(), e.pl);
        // Fixed texts that do not depend on the matched row.
        QCOMPARE(Box(10)->text(), QStringLiteral("澜川牌"));
        QCOMPARE(Box(67)->text(), QStringLiteral("柴油"));
        // The maker texts are taken from the same frmTavel公告参数 helpers, so the test follows
        // whatever they return.
        QCOMPARE(Box(2)->text(), frmTavel公告参数::MakerName());
        QCOMPARE(Box(14)->text(), frmTavel公告参数::MakerNameAndAddress());
        // These columns are checked only on row 4.
        if (row == 4) {
            QCOMPARE(Box(83)->text(), QStringLiteral("7.00R16LT 14PR"));
            QCOMPARE(Box(39)->text(), QStringLiteral("5995"));
            QCOMPARE(Box(70)->text(), QStringLiteral("1900"));
            QCOMPARE(Box(80)->text(), QStringLiteral("3/5+3"));
            QCOMPARE(Box(97)->text(), QStringLiteral("100"));
            QCOMPARE(Box(18)->text(), QStringLiteral("D4B2611050004"));
            QCOMPARE(Box(82)->text(), QStringLiteral("6"));
        }
        // The look-up paints every box in kPaintedBoxes and both combos green, whichever row
        // matched.
        for (int box : kPaintedBoxes)
            QCOMPARE(Editor()->BoxBackColor(box), kGreen);
        QCOMPARE(Editor()->ComboBackColor(1), kGreen);
        QCOMPARE(Editor()->ComboBackColor(3), kGreen);
        // Boxes the look-up does not fill keep their text and colour.
        QCOMPARE(Box(9)->text(), QStringLiteral("old9"));
        QVERIFY(Editor()->BoxBackColor(9) != kGreen);
        // Text1 keeps the typed text, not the matched VIN: "lkr123456789000" stays lower case.
        QCOMPARE(Line("Text1")->text(), vin);
    }

    // The markers "<fixture>", "<plain>" and "absent.mdb" are turned into real paths by the test
    // before use.
    void refusesOrReportsWithoutTouchingTheBoxes_data()
    {
        QTest::addColumn<QString>("path");  // "<fixture>": the copied sample file
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QString>("message");  // expected text, or "~part" for a text holding part
        QTest::newRow("no path") << "" << "LKR" << "你没有对数据选择路径！        ";
        // A path ending in "Data Source = KOPR.mdb:" counts as unfinished and is refused before
        // any file is opened.
        QTest::newRow("unfinished path") << "Data Source = KOPR.mdb:" << "LKR" << "请继续选择数据选择路径！        ";
        QTest::newRow("no match") << "<fixture>" << "ZZZ" << "车辆识别号 [ZZZ] 没有找到！";
        // Matched literally: a quote or a LIKE wildcard is just a character of the VIN text.
        QTest::newRow("quote") << "<fixture>" << "O'Neil" << "车辆识别号 [O'Neil] 没有找到！";
        // If "%" acted as a wildcard, "LKR%1" would match every sample VIN, since all start with
        // LKR and contain a 1. Not found proves it is read as plain text.
        QTest::newRow("wildcard") << "<fixture>" << "LKR%1" << "车辆识别号 [LKR%1] 没有找到！";
        // Only the file name has to appear in the text.
        QTest::newRow("missing file") << "absent.mdb" << "LKR" << "~absent.mdb";
        QTest::newRow("not an Access file") << "<plain>" << "LKR" << "~plain.mdb";
    }
    void refusesOrReportsWithoutTouchingTheBoxes()
    {
        QFETCH(QString, path);
        QFETCH(QString, vin);
        QFETCH(QString, message);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        Prefill();
        if (path == QStringLiteral("<fixture>")) {
            path = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        } else if (path == QStringLiteral("<plain>")) {
            // The QFile is closed when the branch ends, so the text is on disk before the look-up
            // tries to open it as a database.
            path = env.path(QStringLiteral("plain.mdb"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a database");
        } else if (path == QStringLiteral("absent.mdb")) {
            // The path lies in the environment's directory, but the file is never created.
            path = env.path(path);
        }
        Line("Text2")->setText(path);
        Line("Text1")->setText(vin);
        PRESS("Command5");

        // Each case, error or not, shows exactly one message box.
        QCOMPARE(env.messages.requests.size(), 1);
        if (message.startsWith(QLatin1Char('~')))
            QVERIFY2(env.messages.lastText().contains(message.mid(1)), qPrintable(env.messages.lastText()));
        else
            QCOMPARE(env.messages.lastText(), message);
        // Keeps a "~" pattern from passing on the success text.
        QVERIFY(env.messages.lastText() != QStringLiteral("OK！"));
        VerifyUnchanged();
    }

    // The hidden chooser: its file goes into Text2; a cancel keeps the file of the last use.
    void chooserPutsTheFileIntoText2()
    {
        // With no answer queued, a chooser request counts as cancelled.
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        Line("Text2")->setText(QStringLiteral("/before.mdb"));
        Editor()->ChooseExternalDatabase();  // cancelled on first use: empty
        QCOMPARE(Line("Text2")->text(), QString());
        // The next chooser request takes this queued answer.
        env.files.answers.enqueue(QStringLiteral("/data/qc.mdb"));
        Editor()->ChooseExternalDatabase();
        QCOMPARE(Line("Text2")->text(), QStringLiteral("/data/qc.mdb"));
        Editor()->ChooseExternalDatabase();  // cancelled
        QCOMPARE(Line("Text2")->text(), QStringLiteral("/data/qc.mdb"));
        // Three requests, one per call, cancels included. No message box appears along the way.
        QCOMPARE(env.files.requests.size(), 3);
        QVERIFY(env.messages.requests.isEmpty());
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestEditorVin)
#include "test_editor_vin.moc"
