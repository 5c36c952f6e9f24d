// The code-table family as designed: each member's caption, statements, message texts, store and
// refill list, and the three layouts' controls, places, colours and tab order.
#include "CodeTableForms.h"
#include "CodeTableTestHelpers.h"
#include "Look.h"

#include <QLabel>
#include <QPushButton>

using namespace kopr::codetables;
using namespace codetabletest;

namespace {
// The question prefix shared by the add question and the second delete question; it ends in CRLF,
// so the table-specific line follows on a line of its own.
const QString kAsk = QStringLiteral("你确定此操作吗？\r\n");
}

// Compares the static description of the code-table members against fixed values: data rows pin
// each member's caption, store, statements and message texts, and layout rows pin the sizes,
// colours, places and focus chains of the three layout kinds.
class TestCodeTableDesign : public QObject {
    Q_OBJECT
private slots:
    void members_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("list");
        // Delete and refill statements and all five message texts are built from this stem, never
        // from the form name or caption.
        QTest::addColumn<QString>("stem");  // the table name the messages carry
        // Stores are compared as ints through int(); refillFrom is only checked when refillList is
        // non-empty.
        QTest::addColumn<int>("store");
        QTest::addColumn<int>("refillFrom");
        QTest::addColumn<QString>("refillList");  // empty: no refill

        // The Store values are converted once, so each row can stream them into the int columns.
        const int kopr = int(Store::Kopr), a = int(Store::ServerA), b = int(Store::ServerB);
        QTest::newRow("气缸数和排列") << "气缸数和排列" << "气缸数和排列"
            << "SELECT \"ID\",\"车辆型号\",\"气缸数和排列\" FROM \"气缸数和排列\"" << "气缸数和排列" << kopr << kopr << "";
        QTest::newRow("驱动轴") << "驱动轴" << "驱动轴"
            << "SELECT \"ID\",\"车辆型号\",\"驱动轴\" FROM \"驱动轴\"" << "驱动轴" << kopr << kopr << "";
        // SELECT * members list every column, so their grid width comes from the table and not
        // from the statement.
        QTest::newRow("大箱") << "大箱" << "大箱" << "SELECT * FROM \"大箱\"" << "大箱" << kopr << kopr << "";
        QTest::newRow("速比") << "速比" << "速比" << "SELECT * FROM \"速比\"" << "速比" << kopr << kopr << "";
        // The gear-ratio list, not the VIN list.
        QTest::newRow("速比底盘") << "速比底盘" << "速比" << "SELECT * FROM \"速比\"" << "速比" << kopr << kopr << "Combo13";
        // 大箱底盘 takes 大箱's caption and table but carries no refill list.
        QTest::newRow("大箱底盘") << "大箱底盘" << "大箱" << "SELECT * FROM \"大箱\"" << "大箱" << kopr << kopr << "";
        QTest::newRow("轮距底盘") << "轮距底盘" << "轮距"
            << "SELECT \"ID\",\"车辆型号\",\"轮距\" FROM \"轮距\"" << "轮距" << kopr << kopr << "Combo23";
        // The chassis entry form keeps no body type: no refill.
        QTest::newRow("车身形式底盘") << "车身形式底盘" << "车身形式底盘"
            << "SELECT \"ID\",\"车辆型号\",\"车身形式\" FROM \"车身形式\"" << "车身形式" << kopr << kopr << "";
        QTest::newRow("离合器型式底盘") << "离合器型式底盘" << "离合器型式"
            << "SELECT \"ID\",\"车辆型号\",\"离合器型式\" FROM \"离合器型式\"" << "离合器型式" << kopr << kopr << "Combo5";
        QTest::newRow("气缸数和排列底盘") << "气缸数和排列底盘" << "气缸数和排列"
            << "SELECT \"ID\",\"车辆型号\",\"气缸数和排列\" FROM \"气缸数和排列\"" << "气缸数和排列" << kopr << kopr << "Combo11";
        QTest::newRow("驱动轴底盘") << "驱动轴底盘" << "驱动轴"
            << "SELECT \"ID\",\"车辆型号\",\"驱动轴\" FROM \"驱动轴\"" << "驱动轴" << kopr << kopr << "Combo9";
        // The refill list name is compared exactly, so the lower-case "combo7" must match as it
        // stands.
        QTest::newRow("底盘型号底盘") << "底盘型号底盘" << "底盘型号"
            << "SELECT \"ID\",\"车辆型号\",\"底盘型号\" FROM \"底盘型号\"" << "底盘型号" << kopr << kopr << "combo7";
        // Caption, form and table all differ here, and both store and refill source are ServerA.
        QTest::newRow("变速器型式底盘") << "变速器型式底盘" << "底盘变速器型式"
            << "SELECT \"ID\",\"车辆型号\",\"变速器型式\" FROM \"变速器型式\"" << "变速器型式" << a << a << "Combo6";
        QTest::newRow("车轮数底盘") << "车轮数底盘" << "车轮数底盘"
            << "SELECT \"ID\",\"车辆型号\",\"车轮数\" FROM \"车轮数\"" << "车轮数" << a << a << "Combo22";
        // Kept on server B, refilled from KOPR.mdb.
        QTest::newRow("轮距") << "轮距" << "轮距"
            << "SELECT \"ID\",\"车辆型号\",\"轮距\" FROM \"轮距\"" << "轮距" << b << kopr << "Combo23";
    }
    void members()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QString, list);
        QFETCH(QString, stem);
        QFETCH(int, store);
        QFETCH(int, refillFrom);
        QFETCH(QString, refillList);
        // FindMember yields null when no member has that form name, so QVERIFY stops the row
        // before anything is dereferenced.
        const CodeTableMember* m = FindMember(form);
        QVERIFY(m);
        QCOMPARE(QString::fromUtf8(m->caption), caption);
        QCOMPARE(int(m->store), store);
        // A null refillList is compared as the empty string, so the "" column stands for no
        // refill.
        QCOMPARE(QString::fromUtf8(m->refillList ? m->refillList : ""), refillList);
        // refillFrom is only meaningful with a refill list; for example, the 轮距 row keeps store b
        // but refills from kopr.
        if (!refillList.isEmpty())
            QCOMPARE(int(m->refillFrom), refillFrom);
        QCOMPARE(ListStatement(*m), list);
        // The find statement is the list statement plus a placeholder on 车辆型号, so the typed model
        // is bound and never pasted into the SQL.
        QCOMPARE(FindStatement(*m), list + QStringLiteral(" WHERE \"车辆型号\" = ?"));
        // For example, 变速器型式底盘 deletes from "变速器型式", the stem, not from its form name.
        QCOMPARE(DeleteStatement(*m), QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = ?").arg(stem));
        // The refill reads every column of the stem table, even for members whose listing names
        // only three.
        QCOMPARE(RefillStatement(*m), QStringLiteral("SELECT * FROM \"%1\"").arg(stem));
        const CodeTableTexts t = TextsOf(*m);
        // For stem 驱动轴 the question is kAsk followed by a line ending in 驱动轴表 and CRLF.
        QCOMPARE(t.addQuestion, kAsk + QStringLiteral("Korlan实业车辆有限公司%1表\r\n").arg(stem));
        QCOMPARE(t.addSuccess, QStringLiteral("Korlan实业(Pelvo)车辆有限公司%1表维护成功").arg(stem));
        QCOMPARE(t.deleteQuestion, QStringLiteral("是否删除%1表？").arg(stem));
        QCOMPARE(t.deleteConfirm, kAsk + QStringLiteral("删除%1表的一条记录，请细心，不可恢复！\r\n").arg(stem));
        QCOMPARE(t.deleteSuccess, QStringLiteral("%1记录删除成功！").arg(stem));
    }

    // The twenty members, each registered by name and built with its caption.
    void everyMemberIsRegistered()
    {
        // Locals are destroyed in reverse order, so the guard goes before the environment.
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        // Registration must run before IsFormRegistered can report any name.
        RegisterCodeTableForms();
        // A set, so a duplicated form name would leave the count below 20.
        QSet<QString> names;
        for (const CodeTableMember& m : CodeTableMembers()) {
            const QString name = QString::fromUtf8(m.form);
            names << name;
            QVERIFY2(kopr::IsFormRegistered(name), qPrintable(name));
            CodeTableForm* form = Form(name);
            QCOMPARE(form->objectName(), name);
            QCOMPARE(form->windowTitle(), QString::fromUtf8(m.caption));
            // No load step: the grid is empty until a listing.
            QCOMPARE(form->dgProList()->columnCount(), 0);
            QCOMPARE(form->dgProList()->rowCount(), 0);
            // NoEditTriggers keeps the grid read-only.
            QCOMPARE(form->dgProList()->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
        QCOMPARE(names.size(), 20);
        // Building all twenty forms showed no message box.
        QVERIFY(env.messages.requests.isEmpty());
    }

    void layouts_data()
    {
        QTest::addColumn<QString>("form");
        // The client size is compared to size, minimum and maximum alike, so every layout is
        // fixed-size.
        QTest::addColumn<QSize>("client");  // pixels
        QTest::addColumn<QRect>("grid");
        QTest::addColumn<QColor>("back");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<QRect>("text1");
        QTest::addColumn<QString>("lastName");  // the box standing furthest right
        QTest::addColumn<QRect>("lastBox");

        // The chain every layout starts with: the grid, then the four buttons interleaved with
        // Text1 to Text3; the wider layouts append further boxes.
        const QStringList family = {"dgProList", "Command1", "Text1", "Command2", "Text2", "Command3", "Text3", "Command4"};
        // Eight names minus the grid and four buttons leave three boxes, Text1 to Text3.
        QTest::newRow("narrow") << "车身形式" << QSize(422, 508) << QRect(8, 8, 401, 417)
            << QColor(154, 210, 248) << family << QRect(56, 440, 185, 25) << "Text2" << QRect(248, 440, 129, 25);
        // 8 + 5 = 13 names, hence 13 − 5 = 8 boxes, Text1 to Text8.
        QTest::newRow("six boxes") << "速比" << QSize(422, 508) << QRect(8, 8, 401, 417)
            << QColor(154, 210, 248) << (family + QStringList{"Text4", "Text5", "Text6", "Text7", "Text8"})
            << QRect(32, 440, 89, 25) << "Text8" << QRect(360, 440, 41, 25);
        // The cargo layout appends Text4 to Text14: 19 names and 14 boxes.
        QStringList wide = family;
        for (int n = 4; n <= 14; ++n)
            wide << QStringLiteral("Text%1").arg(n);
        QTest::newRow("cargo box") << "大箱" << QSize(782, 508) << QRect(8, 8, 769, 417)
            << QColor(215, 230, 255) << wide << QRect(32, 440, 89, 25) << "Text14" << QRect(664, 440, 81, 25);
    }
    void layouts()
    {
        QFETCH(QString, form);
        QFETCH(QSize, client);
        QFETCH(QRect, grid);
        QFETCH(QColor, back);
        QFETCH(QStringList, tabOrder);
        QFETCH(QRect, text1);
        QFETCH(QString, lastName);
        QFETCH(QRect, lastBox);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        CodeTableForm* f = Form(form);
        QCOMPARE(f->size(), client);
        QCOMPARE(f->minimumSize(), client);
        QCOMPARE(f->maximumSize(), client);
        QCOMPARE(f->dgProList()->geometry(), grid);
        // Only the family is compared, not the point size.
        QCOMPARE(f->dgProList()->font().family(), kopr::SongTi(9).family());
        QCOMPARE(f->palette().color(QPalette::Window), back);
        QCOMPARE(f->Text(1)->geometry(), text1);
        QCOMPARE(f->findChild<QLineEdit*>(lastName)->geometry(), lastBox);
        // The anchored pattern counts only names made of Text and digits, so labels and other
        // children are left out.
        const QList<QLineEdit*> boxes = f->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^Text\\d+$")));
        // For example, 大箱 has 19 names, and 19 − 5 = 14 boxes.
        QCOMPARE(boxes.size(), tabOrder.size() - 5);  // the grid and four buttons
        for (QLineEdit* box : boxes)
            QVERIFY(box->text().isEmpty());
        // Captions and places are indexed by Command number minus one; all three layouts share
        // these places, even the 782-pixel one.
        const QStringList captions = {"刷新", "车辆型号查找", "增加", "删除"};
        const QList<QRect> places = {QRect(224, 472, 73, 25), QRect(32, 472, 89, 25),
                                     QRect(144, 472, 57, 25), QRect(320, 472, 65, 25)};
        for (int i = 0; i < 4; ++i) {
            auto* b = f->findChild<QPushButton*>(QStringLiteral("Command%1").arg(i + 1));
            QVERIFY(b);
            QCOMPARE(b->text(), captions.at(i));
            QCOMPARE(b->geometry(), places.at(i));
        }
        // The tab order as designed, read along the focus chain from the grid.
        QStringList seen;
        // Walks the focus chain from the grid and records each expected name at its first
        // sighting, skipping other widgets; the 500-step cap ends the walk if the chain loops
        // without holding every name.
        QWidget* w = f->dgProList();
        for (int steps = 0; steps < 500 && seen.size() < tabOrder.size(); ++steps, w = w->nextInFocusChain())
            if (tabOrder.contains(w->objectName()) && !seen.contains(w->objectName()))
                seen << w->objectName();
        QCOMPARE(seen, tabOrder);
    }

    void cargoBoxHeadings()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        // Only the cargo layout carries labels.
        CodeTableForm* f = Form(QStringLiteral("大箱"));
        auto* label1 = f->findChild<QLabel*>(QStringLiteral("Label1"));
        auto* label2 = f->findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(label1 && label2);
        QCOMPARE(label1->text(), QStringLiteral("车辆型号"));
        // The blanks inside the heading are compared exactly, since they space it over the boxes.
        QCOMPARE(label2->text(), QStringLiteral("WC          WK     WG     NC     NK      NG    前悬     后悬   接近角 离去角   运行质量   载质量利用系数"));
        // 424 + 17 = 441, so the heading sits directly above the boxes at y 440.
        QCOMPARE(label2->geometry(), QRect(128, 424, 625, 17));
        // The narrow and six-box layouts carry no labels.
        QVERIFY(Form(QStringLiteral("大箱底盘"))->findChildren<QLabel*>().isEmpty());
        QVERIFY(Form(QStringLiteral("气缸数和排列"))->findChildren<QLabel*>().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot in order.
QTEST_MAIN(TestCodeTableDesign)
#include "test_codetable_design.moc"
