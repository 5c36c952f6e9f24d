// The five procedures of the code-table forms on KOPR.mdb: 增加 by position per layout with its
// trimming, 查找 as typed, 删除 behind the gate and both questions, the grid click copying by
// column number, the refills through a list sink, and the modal show by name.
#include "CodeTableForms.h"
#include "CodeTableTestHelpers.h"
#include "Globals.h"

#include <QTimer>

using namespace kopr::codetables;
using namespace codetabletest;
using kopr::MsgIcon;
using kopr::MsgResult;

namespace {
using Typed = QMap<int, QString>;

// An invalid QVariant, whose isNull() is true, stands for a position the addition leaves
// unwritten.
QVariant Null()
{
    return QVariant();
}

// Reads one column of each row as text; row.value gives an invalid QVariant when the column is
// past the row's end.
QStringList Texts(const QList<QVariantList>& rows, int column)
{
    QStringList texts;
    for (const QVariantList& row : rows)
        texts << kopr::db::Text(row.value(column));
    return texts;
}
}  // namespace

class TestCodeTableForm : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so a level set by the delete rows does not carry over.
    void init() { UserLevel = 0; }

    // The row read back with SELECT * holds the boxes in position order; blanks U+0020 around a
    // value go, inner blanks and full-width blanks stay; positions the layout has no box for stay
    // NULL, and empty boxes store empty texts.
    void addWritesByPosition_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<QVariantList>("stored");  // positions 1..end of the row read back

        // "  KR 5160  " becomes "KR 5160"; the leading U+3000 stays while the trailing ASCII blank
        // goes; box 3 is not stored, because it holds the ID.
        QTest::newRow("narrow") << "气缸数和排列"
            << Typed{{1, "  KR 5160  "}, {2, "\u30004缸 直列\u3000 "}, {3, "77"}}
            << QVariantList{"KR 5160", "\u30004缸 直列\u3000"};
        // Both stored positions are empty texts: box 1 trims to "", and box 2 was never typed
        // into.
        QTest::newRow("narrow, empty boxes") << "驱动轴" << Typed{{1, "   "}}
            << QVariantList{"", ""};
        Typed cargo{{1, " M1 "}, {2, "C2"}};
        QVariantList cargoStored{"M1", "C2"};
        // Boxes 4 to 14 fill positions 3 to 13; box 3 is skipped because it holds the ID.
        for (int n = 4; n <= 14; ++n) {
            cargo.insert(n, QStringLiteral(" v%1").arg(n));
            cargoStored << QStringLiteral("v%1").arg(n);
        }
        cargoStored << Null();  // 轮胎规格 is never written
        QTest::newRow("cargo box") << "大箱" << cargo << cargoStored;
        // The six-box layout writes positions 1 to 7 of the fourteen-position 大箱 table; the other
        // seven stay NULL.
        QTest::newRow("six boxes on 大箱") << "大箱底盘"
            << Typed{{1, "M2"}, {2, "a"}, {4, "b"}, {5, "c"}, {6, "d"}, {7, "e"}, {8, " f "}}
            << QVariantList{"M2", "a", "b", "c", "d", "e", "f", Null(), Null(), Null(), Null(), Null(), Null(), Null()};
        QTest::newRow("gear ratios") << "速比"
            << Typed{{1, "M3"}, {2, "6.5"}, {4, "1"}, {5, "2"}, {6, "3"}, {7, "4"}, {8, "5"}}
            << QVariantList{"M3", "6.5", "1", "2", "3", "4", "5"};
    }
    void addWritesByPosition()
    {
        QFETCH(QString, form);
        QFETCH(Typed, typed);
        QFETCH(QVariantList, stored);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        // The boxes are filled before the press, so the addition reads them as typed.
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            Box(form, it.key())->setText(it.value());
        // Command3 is the 增加 button.
        PRESS_ON(form, "Command3");

        const CodeTableTexts texts = TextsOf(*FindMember(form));
        // Exactly two boxes, question then success, show that the question's default answer lets
        // the addition go on.
        QCOMPARE(env.messages.texts(), (QStringList{texts.addQuestion, texts.addSuccess}));
        const kopr::MessageRequest& ask = env.messages.requests.first();
        QCOMPARE(ask.icon, MsgIcon::Warning);
        QCOMPARE(ask.buttons, kopr::MsgButtons::OkCancel);
        QCOMPARE(ask.title, QStringLiteral("提示"));
        // The success box has neither an icon nor a title.
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::None);
        QCOMPARE(env.messages.requests.last().title, QString());

        const QList<QVariantList> rows = TableRows(env.db().database(), QString::fromUtf8(FindMember(form)->table));
        QCOMPARE(rows.size(), 1);
        // mid(1) drops the ID, so index i is position i + 1.
        const QVariantList row = rows.first().mid(1);
        QCOMPARE(row.size(), stored.size());
        for (int i = 0; i < stored.size(); ++i) {
            // Nullness is compared on its own, because a NULL and an empty text both give an empty
            // toString.
            QCOMPARE(row.at(i).isNull(), stored.at(i).isNull());
            QCOMPARE(row.at(i).toString(), stored.at(i).toString());
        }
        // The boxes keep their texts and the grid is not refreshed.
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            QCOMPARE(Box(form, it.key())->text(), it.value());
        // The addition does not list, so the grid stays at zero rows.
        QCOMPARE(Form(form)->dgProList()->rowCount(), 0);
    }

    void addCancelledWritesNothing()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ListSink sink;
        // The queued Cancel answers the add question.
        env.messages.answer(MsgResult::Cancel);
        Box(QStringLiteral("离合器型式底盘"), 1)->setText(QStringLiteral("M"));
        PRESS_ON("离合器型式底盘", "Command3");
        // Only the question appears: no success and no error.
        QCOMPARE(env.messages.requests.size(), 1);
        QVERIFY(TableRows(env.db().database(), QStringLiteral("离合器型式")).isEmpty());
        // A cancelled addition never reaches the refill.
        QCOMPARE(sink.calls, 0);
    }

    // 查找 binds Text1 as typed: no trimming, a quote finds its rows, and an empty box lists the
    // rows with an empty model.
    void findComparesAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");  // the 车辆型号 of the listed rows
        // The apostrophe is bound as a value, so the row whose model contains it is found.
        QTest::newRow("quote") << "KR'1" << QStringList{"KR'1"};
        QTest::newRow("untrimmed") << " KR2" << QStringList{" KR2"};
        QTest::newRow("plain") << "KR2" << QStringList{"KR2"};
        QTest::newRow("empty") << "" << QStringList{""};
        // Compared as a literal, this text matches no model, so no rows are listed.
        QTest::newRow("widening text") << "x' OR '1'='1" << QStringList{};
    }
    void findComparesAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        const QSqlDatabase db = env.db().database();
        // Four models are stored, including the empty string, so each row of the data has exactly
        // one match.
        for (const char* model : {"KR'1", " KR2", "KR2", ""})
            Insert(db, QStringLiteral("车轮数"), {QString::fromUtf8(model), QStringLiteral("6")});
        Box(QStringLiteral("车轮数"), 1)->setText(typed);
        PRESS_ON("车轮数", "Command2");
        QVERIFY(env.messages.requests.isEmpty());
        QTableWidget* grid = Form(QStringLiteral("车轮数"))->dgProList();
        // Three columns are set even when no row matches.
        QCOMPARE(grid->columnCount(), 3);
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << grid->item(r, 1)->text();
        QCOMPARE(shown, found);
    }

    void listingsShowTheirColumns()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        const QSqlDatabase db = env.db().database();
        // Fourteen values for positions 1 to 14, the last being 轮胎规格.
        Insert(db, QStringLiteral("大箱"), {"M", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "R22.5"});
        Insert(db, QStringLiteral("驱动轴"), {"M", "4x2"});
        PRESS_ON("大箱", "Command1");
        PRESS_ON("驱动轴", "Command1");
        QTableWidget* cargo = Form(QStringLiteral("大箱"))->dgProList();
        // 15 = ID + 14 positions, so the listing shows 轮胎规格 even though 增加 never writes it.
        QCOMPARE(cargo->columnCount(), 15);
        QCOMPARE(cargo->horizontalHeaderItem(14)->text(), QStringLiteral("轮胎规格"));
        QCOMPARE(cargo->item(0, 14)->text(), QStringLiteral("R22.5"));
        QTableWidget* axle = Form(QStringLiteral("驱动轴"))->dgProList();
        QStringList headers;
        for (int c = 0; c < axle->columnCount(); ++c)
            headers << axle->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"ID", "车辆型号", "驱动轴"}));
        QCOMPARE(axle->item(0, 2)->text(), QStringLiteral("4x2"));
        QVERIFY(env.messages.requests.isEmpty());
    }

    void listingFailuresAreReported()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        // With the table dropped, both listing and finding must fail.
        KOPR_EXEC(env, QStringLiteral("DROP TABLE \"车身形式\""));
        PRESS_ON("车身形式", "Command1");
        PRESS_ON("车身形式", "Command2");
        QCOMPARE(env.messages.requests.size(), 2);
        QVERIFY(env.messages.requests.at(0).text.contains(QStringLiteral("车身形式")));
        // The prefix is ten characters long, so a length above 10 shows that a description follows
        // it.
        QVERIFY(env.messages.requests.at(1).text.startsWith(QStringLiteral("取得信息时发生错误：")));
        QVERIFY(env.messages.requests.at(1).text.size() > 10);
        // Every box that reports a failure carries the critical icon.
        QCOMPARE(env.messages.requests.at(0).icon, MsgIcon::Critical);
        QCOMPARE(env.messages.requests.at(1).icon, MsgIcon::Critical);
    }

    void deleteAsksAndBindsTheKey_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<MsgResult>>("answers");
        QTest::addColumn<QString>("key");  // "*" stands for the ID of the second row
        QTest::addColumn<int>("left");     // rows left of three
        QTest::addColumn<QString>("last"); // the last message; empty: the second question
        QTest::addColumn<MsgIcon>("lastIcon");  // its icon: none for a success, critical for a fault

        // Yes answers the first question and OK the second.
        const QList<MsgResult> yesOk{MsgResult::Yes, MsgResult::Ok};
        // Levels 0, 4 and 6 may delete; only level 5 is refused in these rows, and before any
        // question.
        QTest::newRow("yes ok") << 0 << yesOk << "*" << 2 << "轮距记录删除成功！" << MsgIcon::None;
        QTest::newRow("level 4") << 4 << yesOk << "*" << 2 << "轮距记录删除成功！" << MsgIcon::None;
        QTest::newRow("level 6") << 6 << yesOk << "*" << 2 << "轮距记录删除成功！" << MsgIcon::None;
        QTest::newRow("level 5 refused") << 5 << yesOk << "*" << 3 << "你不是系统管理员，无法对数据进行操作！        " << MsgIcon::Critical;
        QTest::newRow("yes cancel") << 0 << QList<MsgResult>{MsgResult::Yes, MsgResult::Cancel} << "*" << 3 << "" << MsgIcon::Warning;
        // No then OK opens the connection and deletes nothing, silently.
        QTest::newRow("no ok") << 0 << QList<MsgResult>{MsgResult::No, MsgResult::Ok} << "*" << 3 << "" << MsgIcon::Warning;
        QTest::newRow("no cancel") << 0 << QList<MsgResult>{MsgResult::No, MsgResult::Cancel} << "*" << 3 << "" << MsgIcon::Warning;
        // The key is parsed as a number before anything is deleted; text that does not parse is
        // named back in brackets.
        QTest::newRow("not a number") << 0 << yesOk << "abc" << 3 << "ID [abc] 不是有效的记录号！" << MsgIcon::Critical;
        QTest::newRow("widening text") << 0 << yesOk << "1' OR '1'='1" << 3 << "ID [1' OR '1'='1] 不是有效的记录号！" << MsgIcon::Critical;
        QTest::newRow("empty") << 0 << yesOk << "" << 3 << "ID [] 不是有效的记录号！" << MsgIcon::Critical;
        // A key that parses but matches no row is reported as not found.
        QTest::newRow("no such row") << 0 << yesOk << "999" << 3 << "ID [999] 没有找到！" << MsgIcon::Critical;
    }
    void deleteAsksAndBindsTheKey()
    {
        QFETCH(int, level);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(QString, key);
        QFETCH(int, left);
        QFETCH(QString, last);
        QFETCH(MsgIcon, lastIcon);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        const QSqlDatabase db = env.db().database();
        Insert(db, QStringLiteral("轮距"), {"A", "1"});
        // Insert returns the new ID; deleting the middle row leaves A and C.
        const qint64 second = Insert(db, QStringLiteral("轮距"), {"B", "2"});
        Insert(db, QStringLiteral("轮距"), {"C", "3"});
        UserLevel = level;
        for (MsgResult a : answers)
            env.messages.answer(a);
        // Text3 holds the key that is deleted.
        Box(QStringLiteral("轮距底盘"), 3)->setText(key == QStringLiteral("*") ? QString::number(second) : key);
        PRESS_ON("轮距底盘", "Command4");

        QCOMPARE(TableRows(db, QStringLiteral("轮距")).size(), left);
        // Checks that B is the row that went, not just that one row went.
        if (left == 2)
            QVERIFY(!Texts(TableRows(db, QStringLiteral("轮距")), 1).contains(QStringLiteral("B")));
        const QStringList texts = env.messages.texts();
        // A refused level gets one message and no questions.
        if (level == 5) {
            QCOMPARE(texts, QStringList{last});
            QCOMPARE(env.messages.requests.first().icon, MsgIcon::Critical);
            return;
        }
        QVERIFY(texts.size() >= 2);
        QCOMPARE(texts.at(0), QStringLiteral("是否删除轮距表？"));
        QCOMPARE(env.messages.requests.at(0).buttons, kopr::MsgButtons::YesNo);
        QCOMPARE(env.messages.requests.at(0).icon, MsgIcon::Information);
        QCOMPARE(texts.at(1), QStringLiteral("你确定此操作吗？\r\n删除轮距表的一条记录，请细心，不可恢复！\r\n"));
        QCOMPARE(env.messages.requests.at(1).buttons, kopr::MsgButtons::OkCancel);
        // A third message follows only OK on a key that reached the delete step; Cancel, or No
        // then OK, stop after two.
        QCOMPARE(texts.size(), last.isEmpty() ? 2 : 3);
        if (!last.isEmpty())
            QCOMPARE(texts.last(), last);
        QCOMPARE(env.messages.requests.last().icon, lastIcon);
        // After OK the shared connection stands open on KOPR.mdb.
        QCOMPARE(SharedConnection != nullptr, answers.last() == MsgResult::Ok);
    }

    // A grid click copies by column number into the boxes 增加 writes from; 增加 right after it
    // adds a copy under a new ID (on 大箱 without its 轮胎规格).
    void gridClickThenAddCopies_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("row");  // positions 1..
        QTest::addColumn<int>("copied");       // columns copied, ID included
        QTest::addColumn<int>("stored");       // positions 1..stored written back
        QStringList cargo{"M"};
        for (int i = 2; i <= 13; ++i)
            cargo << QStringLiteral("v%1").arg(i);
        cargo << QStringLiteral("R22.5");
        // 大箱 copies 14 boxes, the ID and 13 positions, so R22.5 is neither copied nor written
        // back.
        QTest::newRow("大箱") << "大箱" << cargo << 14 << 13;
        QTest::newRow("速比") << "速比" << QStringList{"M", "6.5", "1", "2", "3", "4", "5"} << 8 << 7;
        // The six-box layout copies the ID and 7 positions from the same fourteen-value row.
        QTest::newRow("大箱底盘") << "大箱底盘" << cargo << 8 << 7;
        QTest::newRow("narrow") << "底盘型号" << QStringList{"M", "KR1"} << 3 << 2;
    }
    void gridClickThenAddCopies()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, row);
        QFETCH(int, copied);
        QFETCH(int, stored);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        const QString table = QString::fromUtf8(FindMember(form)->table);
        const QSqlDatabase db = env.db().database();
        const qint64 id = Insert(db, table, row);
        // Shown modeless, so the window can be exposed for a real mouse click.
        CodeTableForm* f = CodeTableForm::ShowModeless(form);
        PRESS_ON(form, "Command1");
        QTableWidget* grid = f->dgProList();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // The click lands on the model cell of the first row.
        const QRect cell = grid->visualItemRect(grid->item(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

        // Column 0, the ID, goes into Text3.
        QCOMPARE(f->Text(3)->text(), QString::number(id));
        const QList<BoxPlace> boxes = LayoutBoxes(FindMember(form)->layout);
        QCOMPARE(boxes.size(), copied);
        // Position 0 is the ID, already checked through Text3.
        for (const BoxPlace& b : boxes)
            if (b.position > 0)
                QCOMPARE(f->Text(b.number)->text(), row.at(b.position - 1));

        PRESS_ON(form, "Command3");
        const QList<QVariantList> rows = TableRows(db, table);
        QCOMPARE(rows.size(), 2);
        // The copy gets a new ID rather than reusing the clicked one.
        QVERIFY(rows.at(1).at(0).toLongLong() != id);
        // Positions past stored must be NULL, for example 轮胎规格 at position 14 on 大箱.
        for (int p = 1; p < rows.at(1).size(); ++p) {
            if (p <= stored)
                QCOMPARE(rows.at(1).at(p).toString(), row.at(p - 1));
            else
                QVERIFY2(rows.at(1).at(p).isNull(), qPrintable(QString::number(p)));
        }
    }

    // After a successful addition a chassis member appends its table's whole value column, in
    // read order, after what the list held: k + n + 1 items, then n + 2 more.
    void refillAppendsTheWholeTable_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("table");  // the values already in the table
        // k = 2, n = 3: after the first addition 2 + 3 + 1 = 6 items, x, y, 干式, 湿式, 双片, new.
        QTest::newRow("离合器型式底盘") << "离合器型式底盘" << "Combo5" << QStringList{"x", "y"} << QStringList{"干式", "湿式", "双片"};
        QTest::newRow("底盘型号底盘") << "底盘型号底盘" << "combo7" << QStringList{"KR1"} << QStringList{"KR1", "KR2"};
        QTest::newRow("轮距底盘") << "轮距底盘" << "Combo23" << QStringList{} << QStringList{"1800"};
        QTest::newRow("驱动轴底盘") << "驱动轴底盘" << "Combo9" << QStringList{"4x2"} << QStringList{"4x2", "6x4"};
        QTest::newRow("气缸数和排列底盘") << "气缸数和排列底盘" << "Combo11" << QStringList{} << QStringList{"6 L"};
        // m loaded gear ratios of a table of m rows: 2m + 1 after one addition.
        QTest::newRow("速比底盘") << "速比底盘" << "Combo13" << QStringList{"6.5", "5.2"} << QStringList{"6.5", "5.2"};
    }
    void refillAppendsTheWholeTable()
    {
        QFETCH(QString, form);
        QFETCH(QString, list);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, table);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        // The sink starts with the list already holding the loaded items.
        ListSink sink({{list, loaded}});
        const QString name = QString::fromUtf8(FindMember(form)->table);
        for (const QString& v : table)
            Insert(env.db().database(), name, {QStringLiteral("M"), v});
        Box(form, 1)->setText(QStringLiteral("N"));
        // The list receives "new" without its blanks, because the refill reads the stored, trimmed
        // value.
        Box(form, 2)->setText(QStringLiteral(" new "));
        PRESS_ON(form, "Command3");
        QStringList expected = loaded + table + QStringList{"new"};
        QCOMPARE(sink.lists.value(list), expected);
        QCOMPARE(env.messages.requests.size(), 2);
        PRESS_ON(form, "Command3");
        // The table now holds n + 1 rows plus this addition's row, so n + 2 more items are
        // appended.
        expected += table + QStringList{"new", "new"};
        QCOMPARE(sink.lists.value(list), expected);
        // Only the member's own list is touched.
        QCOMPARE(sink.lists.size(), 1);  // no other list touched
    }

    void membersWithoutARefillAppendNothing_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("plain") << "离合器型式";
        QTest::newRow("gear ratios") << "速比";
        QTest::newRow("body type of the chassis") << "车身形式底盘";
        QTest::newRow("cargo box") << "大箱";
    }
    void membersWithoutARefillAppendNothing()
    {
        QFETCH(QString, form);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ListSink sink;
        // Empty boxes still add a row and show the two boxes.
        PRESS_ON(form, "Command3");
        QCOMPARE(sink.calls, 0);
        QCOMPARE(env.messages.requests.size(), 2);
    }

    // With no chassis entry form registered a refill does nothing.
    void refillWithoutASinkDoesNothing()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        // With no sink the addition itself still succeeds and stores its row.
        PRESS_ON("驱动轴底盘", "Command3");
        QCOMPARE(env.messages.requests.size(), 2);
        QCOMPARE(TableRows(env.db().database(), QStringLiteral("驱动轴")).size(), 1);
    }

    // A refused addition shows its description, no success, and refills nothing.
    void failedAdditionEndsThere()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ListSink sink({{QStringLiteral("Combo5"), {QStringLiteral("x")}}});
        Insert(env.db().database(), QStringLiteral("离合器型式"), {"M", "干式"});
        // The trigger aborts every insert into 离合器型式 with its own text.
        KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"离合器型式\" "
                                      "BEGIN SELECT RAISE(ABORT, 'row refused by the database'); END"));
        PRESS_ON("离合器型式底盘", "Command3");
        // The question, then the error in place of a success.
        QCOMPARE(env.messages.requests.size(), 2);
        QVERIFY(env.messages.lastText().contains(QStringLiteral("row refused by the database")));
        QVERIFY(!env.messages.lastText().contains(QStringLiteral("成功")));
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::Critical);
        QCOMPARE(sink.calls, 0);
        // The preloaded list keeps its one item.
        QCOMPARE(sink.lists.value(QStringLiteral("Combo5")), QStringList{"x"});
    }

    // 大箱 against a missing KOPR.mdb: the description, nothing else.
    void additionWithoutTheDatabaseIsReported()
    {
        // The reported text names the missing database file.
        kopr::test::TestEnvironment env(false);
        FormsGuard guard;
        PRESS_ON("大箱", "Command3");
        QCOMPARE(env.messages.requests.size(), 2);
        QVERIFY(env.messages.lastText().contains(QStringLiteral("KOPR.mdb")));
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::Critical);
    }

    // A refill that fails after a success runs once more before its failure is reported.
    void failingRefillIsReportedOnce()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ListSink sink;
        // The value column renamed: the addition by position works, the refill finds no column.
        KOPR_EXEC(env, QStringLiteral("ALTER TABLE \"驱动轴\" RENAME COLUMN \"驱动轴\" TO \"轴\""));
        PRESS_ON("驱动轴底盘", "Command3");
        const QStringList texts = env.messages.texts();
        // Question, success, then one failure box.
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.at(1), QStringLiteral("Korlan实业(Pelvo)车辆有限公司驱动轴表维护成功"));
        QVERIFY(texts.at(2).contains(QStringLiteral("驱动轴")));
        QCOMPARE(env.messages.requests.at(1).icon, MsgIcon::None);
        QCOMPARE(env.messages.requests.at(2).icon, MsgIcon::Critical);
        // A failing refill appends nothing.
        QCOMPARE(sink.calls, 0);
    }

    void modalShowByName()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        RegisterCodeTableForms();
        QString modal;
        // A zero-delay timer fires once the modal loop runs, records the active modal widget and
        // closes it, so ShowFormModal can return.
        QTimer::singleShot(0, this, [&modal]() {
            QWidget* w = QApplication::activeModalWidget();
            modal = w ? w->objectName() : QStringLiteral("none");
            if (w)
                w->close();
        });
        kopr::ShowFormModal(QStringLiteral("离合器型式底盘"));
        QCOMPARE(modal, QStringLiteral("离合器型式底盘"));
        // Flushes deferred deletions, so a form deleted on close is gone before Existing is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!CodeTableForm::Existing(QStringLiteral("离合器型式底盘")));
        // 速比底盘 is shown modeless, by name.
        QWidget* shown = kopr::ShowForm(QStringLiteral("速比底盘"));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowModality(), Qt::NonModal);
        // A second show by name returns the same widget instead of building another.
        QCOMPARE(kopr::ShowForm(QStringLiteral("速比底盘")), shown);
    }
};

// QTEST_MAIN creates the application and runs every private slot in order.
QTEST_MAIN(TestCodeTableForm)
#include "test_codetable_form.moc"
