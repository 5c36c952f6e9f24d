// The editor's side panel: cargo-box presets (数据维护, 刷新, row copy, 修改) and the side tables
// 排量 and 发动机制造商 (维护, 删除 with the rights gate).
#include "EditorTestHelpers.h"
#include "FormRegistry.h"
#include "Globals.h"

using namespace editortest;
using kopr::MsgResult;

namespace {

// The delete questions and success text, the same ones the record delete shows.
const QString kDeleteFirst = QStringLiteral("是否删除维护数据表？");
const QString kDeleteSecond = QStringLiteral("你确定此操作吗？\r\n删除维护数据表的一条记录，请细心，不可恢复！\r\n");
const QString kDeleteDone = QStringLiteral("一条维护数据记录删除成功！");

// Counts rows whose column equals value; the value is bound as a parameter, while the identifiers
// are quoted into the SQL text.
qint64 CountWhere(kopr::db::Connection& db, const QString& table, const QString& column,
                  const QString& value)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                         .arg(kopr::db::QuoteIdent(table), kopr::db::QuoteIdent(column)),
                     {value})
        .toLongLong();
}

}  // namespace

// Each case builds a fresh environment and editor, then presses one side-panel button and checks
// the tables and the grid.
class TestEditorSidePanel : public QObject {
    Q_OBJECT
private slots:
    void storesTheBoxesAsAPreset()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // Box 5 gives the model for the preset; its blanks are trimmed on store, so the row holds
        // "M1".
        Box(5)->setText(QStringLiteral(" M1 "));
        // Each cargo-box pair's box holds its own index, so "外廓尺寸C" = "39" proves box 39 feeds
        // that column, also trimmed.
        for (const auto& pair : kopr::editors::CargoBoxPairs())
            Box(pair.box)->setText(QStringLiteral("  %1 ").arg(pair.box));
        // Command1 ("数据维护") stores the boxes as one row of "大箱" after the question.
        PRESS("Command1");
        QCOMPARE(env.messages.texts(),
                 QStringList({QStringLiteral("你确定此操作吗？\r\n货箱尺寸及其他项目维护表\r\n"),
                              QStringLiteral("货箱尺寸及其他项目维护表维护成功")}));
        QCOMPARE(Count(env.db(), QStringLiteral("大箱")), 1);
        const qint64 id = env.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"大箱\"")).toLongLong();
        QCOMPARE(Cell(env.db(), QStringLiteral("大箱"), id, QStringLiteral("车辆型号")), QStringLiteral("M1"));
        QCOMPARE(Cell(env.db(), QStringLiteral("大箱"), id, QStringLiteral("外廓尺寸C")), QStringLiteral("39"));
        QCOMPARE(Cell(env.db(), QStringLiteral("大箱"), id, QStringLiteral("载质量利用系数")), QStringLiteral("42"));
        QCOMPARE(Cell(env.db(), QStringLiteral("大箱"), id, QStringLiteral("轮胎规格")), QStringLiteral("83"));

        // A Cancel answer leaves only the question shown and no second row.
        env.messages.clear();
        env.messages.answer(MsgResult::Cancel);
        PRESS("Command1");
        QCOMPARE(env.messages.requests.size(), 1);
        QCOMPARE(Count(env.db(), QStringLiteral("大箱")), 1);
    }

    // "刷新" loads the presets of the model the list last opened, quotes and all.
    void refreshLoadsTheListsModel()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        AddPreset(env.db(), QStringLiteral("O'K-1"), QStringLiteral("q"));
        AddPreset(env.db(), QStringLiteral("other"), QStringLiteral("o"));
        // Box 5 differs from the list's model so that a grid filled from box 5 would be caught.
        Box(5)->setText(QStringLiteral("other"));  // the box is not what "刷新" reads
        PRESS("Command2");
        QCOMPARE(Editor()->dgProList()->rowCount(), 0);  // nothing opened by the list yet
        // The model holds a quote; the lookup still finds its one preset and shows no error.
        kopr::editors::SetListSeriesCode(QStringLiteral("O'K-1"));
        PRESS("Command2");
        QCOMPARE(Editor()->dgProList()->rowCount(), 1);
        // Column 14 of the grid holds the tyre size of the preset.
        QCOMPARE(Editor()->dgProList()->item(0, 14)->text(), QStringLiteral("q-轮胎规格"));
        QVERIFY(env.messages.requests.isEmpty());
        QCOMPARE(Box(5)->text(), QStringLiteral("other"));

        // A preset stored from a model with blanks around it is found again by that model.
        Box(5)->setText(QStringLiteral(" M1 "));
        // Stored from box 5's " M1 " as the trimmed "M1".
        PRESS("Command1");
        // The list's code keeps its blanks, so finding the preset shows the lookup trims the code
        // too.
        kopr::editors::SetListSeriesCode(QStringLiteral(" M1 "));
        PRESS("Command2");
        QCOMPARE(Editor()->dgProList()->rowCount(), 1);
        // Column 1 of the grid shows the stored, trimmed model.
        QCOMPARE(Editor()->dgProList()->item(0, 1)->text(), QStringLiteral("M1"));
    }

    // Picking a row copies its values by column name into the 13 boxes and paints them green.
    void copiesAPickedRow_data()
    {
        QTest::addColumn<bool>("afterRefresh");
        // One case picks from the rows the binding loaded, the other from rows "刷新" reloaded.
        QTest::newRow("rows bound by the list") << false;
        QTest::newRow("rows of 刷新") << true;
    }
    void copiesAPickedRow()
    {
        QFETCH(bool, afterRefresh);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        AddPreset(env.db(), QStringLiteral("M"), QStringLiteral("first"));
        AddPreset(env.db(), QStringLiteral("M"), QStringLiteral("second"));
        const qint64 id = AddRow(env.db(), QStringLiteral("Tavel公告参数"),
                                 {{QStringLiteral("车型系列名称代号"), QStringLiteral("M")}});
        QString error;
        QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
        if (afterRefresh)
            PRESS("Command2");
        Box(44)->setText(QStringLiteral("before"));
        QTableWidget* grid = Editor()->dgProList();
        QCOMPARE(grid->rowCount(), 2);
        // Clicking any cell of grid row 1 picks the second preset.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 3)).center());

        for (const auto& pair : kopr::editors::CargoBoxPairs()) {
            QCOMPARE(Box(pair.box)->text(), QStringLiteral("second-") + QString::fromUtf8(pair.column));
            QCOMPARE(Editor()->BoxBackColor(pair.box), kGreen);
        }
        // Boxes 43 and 45, beside the pair boxes, get the preset's 前悬 and 接近角 too.
        QCOMPARE(Box(43)->text(), QStringLiteral("second-前悬"));
        QCOMPARE(Box(45)->text(), QStringLiteral("second-接近角"));
        // The model box keeps the record's code and its colour: the copy leaves box 5 alone.
        QCOMPARE(Box(5)->text(), QStringLiteral("M"));
        QVERIFY(Editor()->BoxBackColor(5) != kGreen);
        QVERIFY(env.messages.requests.isEmpty());
    }

    void modifyOpensTheCargoBoxForm()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // With no form registered for "大箱" the press does nothing and shows no message.
        PRESS("Command7");  // nothing registered yet: nothing happens
        auto shown = std::make_shared<int>(0);
        // The registered opener only counts its calls; returning nullptr shows no window and no
        // message.
        kopr::RegisterForm(QStringLiteral("大箱"), {[shown]() -> QWidget* { ++*shown; return nullptr; }, [] {}});
        PRESS("Command7");
        QCOMPARE(*shown, 1);
        QVERIFY(env.messages.requests.isEmpty());
    }

    void addsSideEntriesTrimmed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("done");
        // Command3 fills 排量, Command9 fills 发动机制造商; each has its own question phrase and success
        // text.
        QTest::newRow("排量") << "Command3" << "排量" << "维护排量维护表" << "排量项目维护表维护成功";
        QTest::newRow("发动机制造商") << "Command9" << "发动机制造商" << "维护发动机制造商表"
                                   << "发动机制造商项目维护表维护成功";
    }
    void addsSideEntriesTrimmed()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(QString, phrase);
        QFETCH(QString, done);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // The model key comes from box 5, trimmed; box 8 holds other text to show it is not read.
        Box(5)->setText(QStringLiteral(" S1 "));
        Box(8)->setText(QStringLiteral("not the key"));
        // Combo texts with blanks must be stored trimmed.
        ComboBox(1)->setEditText(QStringLiteral(" 6.7 "));
        ComboBox(2)->setEditText(QStringLiteral(" 玉柴 "));
        ComboBox(3)->setEditText(QStringLiteral(" YC6 "));
        Editor()->findChild<QAbstractButton*>(button)->click();
        QCOMPARE(env.messages.texts(),
                 QStringList({QStringLiteral("你确定此操作吗？\r\n") + phrase + QStringLiteral("\r\n"), done}));
        QCOMPARE(Count(env.db(), table), 1);
        QCOMPARE(CountWhere(env.db(), table, QStringLiteral("车辆型号名称代号"), QStringLiteral("S1")), 1);
        // The 排量 table takes combo 1; the other table takes combos 2 and 3.
        if (table == QStringLiteral("排量")) {
            QCOMPARE(CountWhere(env.db(), table, QStringLiteral("排量"), QStringLiteral("6.7")), 1);
        } else {
            QCOMPARE(CountWhere(env.db(), table, QStringLiteral("发动机型号"), QStringLiteral("YC6")), 1);
            QCOMPARE(CountWhere(env.db(), table, QStringLiteral("发动机制造商"), QStringLiteral("玉柴")), 1);
        }
    }

    // The deletes: the rights gate, both questions, every model's rows with the value, and the
    // combo's text trimmed so that a stored (trimmed) value is found again.
    void deletesSideEntries_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("combo");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("comboText");
        QTest::addColumn<int>("left");  // rows of the table left afterwards (3 before)
        QTest::addColumn<QString>("lastMessage");
        // The text shown when the user level refuses a delete.
        const QString refusal = QString::fromUtf8(kopr::kNotAdministratorText);
        // Button, table, value column, and the combo holding the value to delete.
        for (const auto& t : {std::make_tuple("Command4", "排量", "排量", 1),
                              std::make_tuple("Command8", "发动机制造商", "发动机型号", 3)}) {
            const QString button = QString::fromLatin1(std::get<0>(t));
            const QString table = QString::fromUtf8(std::get<1>(t));
            const QString column = QString::fromUtf8(std::get<2>(t));
            const int combo = std::get<3>(t);
            // Starts a data row with the four fields shared by every case of one table.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(table + QStringLiteral(" ") + QString::fromUtf8(name)))
                       << button << table << column << combo;
            };
            // Two of the three rows hold V (for different models).
            row("level 0, Yes, OK") << 0 << int(MsgResult::Yes) << int(MsgResult::Ok) << " V " << 1 << kDeleteDone;
            row("level 4") << 4 << int(MsgResult::Yes) << int(MsgResult::Ok) << "V" << 1 << kDeleteDone;
            row("level 6") << 6 << int(MsgResult::Yes) << int(MsgResult::Ok) << "V" << 1 << kDeleteDone;
            // Level 1 is refused before any question; levels 0, 4 and 6 pass the gate.
            row("level 1 refused") << 1 << int(MsgResult::Yes) << int(MsgResult::Ok) << "V" << 3 << refusal;
            // After No the second question is still asked, but nothing is deleted.
            row("No, OK") << 0 << int(MsgResult::No) << int(MsgResult::Ok) << "V" << 3 << kDeleteSecond;
            row("Yes, Cancel") << 0 << int(MsgResult::Yes) << int(MsgResult::Cancel) << "V" << 3 << kDeleteSecond;
            // A value no row holds ends with "<column> [W] 没有找到！" and deletes nothing.
            row("no such value") << 0 << int(MsgResult::Yes) << int(MsgResult::Ok) << "W" << 3
                                 << column + QStringLiteral(" [W] 没有找到！");
            // The quote-laden text is matched as a literal value, so it finds no row and every row
            // stays.
            row("quote") << 0 << int(MsgResult::Yes) << int(MsgResult::Ok) << "V' OR '1'='1" << 3
                         << column + QStringLiteral(" [V' OR '1'='1] 没有找到！");
        }
    }
    void deletesSideEntries()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, combo);
        QFETCH(int, level);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, comboText);
        QFETCH(int, left);
        QFETCH(QString, lastMessage);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        // Three rows: "V" for models A and B, and "X" for A, which no case may delete.
        for (const auto& [model, value] : {std::pair<const char*, const char*>{"A", "V"}, {"B", "V"}, {"A", "X"}})
            AddRow(env.db(), table, {{QStringLiteral("车辆型号名称代号"), QString::fromLatin1(model)},
                                     {column, QString::fromLatin1(value)}});
        // UserLevel is the global the delete checks before asking anything.
        UserLevel = level;
        ComboBox(combo)->setEditText(comboText);
        env.messages.answer(MsgResult(first));
        env.messages.answer(MsgResult(second));
        Editor()->findChild<QAbstractButton*>(button)->click();

        QCOMPARE(env.messages.lastText(), lastMessage);
        // The refusal is the only message and carries the critical icon.
        if (level == 1) {
            QCOMPARE(env.messages.requests.size(), 1);  // no question asked
            QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Critical);
        } else {
            QCOMPARE(env.messages.texts().mid(0, 2), QStringList({kDeleteFirst, kDeleteSecond}));
        }
        // Three rows remain unless the delete ran; it removes both V rows, leaving one.
        QCOMPARE(Count(env.db(), table), left);
        // The "X" row survives every case.
        QCOMPARE(CountWhere(env.db(), table, column, QStringLiteral("X")), 1);
    }
};

// Runs every private slot of the side-panel test as one executable.
QTEST_MAIN(TestEditorSidePanel)
#include "test_editor_side_panel.moc"
