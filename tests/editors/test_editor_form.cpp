// The parameter editor's form: the field map against the tables, the empty form from the menu,
// the binding a list performs, and the key handler.
#include "EditorForms.h"
#include "EditorTestHelpers.h"
#include "FormRegistry.h"
#include "Globals.h"

#include <QLabel>
#include <QSet>

using namespace editortest;
using kopr::editors::EditorFieldMap;
using kopr::editors::FieldColumn;

class TestEditorForm : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { frmTavel公告参数::Unload(); }

    // Every column the map, the add and the update name exists in each table they reach.
    void mapMatchesTables()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        const QStringList parameter = env.db().columns(QStringLiteral("Tavel公告参数"));
        QCOMPARE(parameter.size(), 151);  // ID and 150 text columns
        QCOMPARE(env.db().columns(QStringLiteral("Tavel公告参数B")), parameter);
        QCOMPARE(env.db().columns(QStringLiteral("作废证")), parameter);

        QSet<QString> mapped;
        for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i) {
            QCOMPARE(EditorFieldMap()[size_t(i)].index, i);
            QVERIFY2(parameter.contains(FieldColumn(i)), qPrintable(FieldColumn(i)));
            mapped << FieldColumn(i);
        }
        QCOMPARE(mapped.size(), 145);  // ID and 144 distinct columns
        QSet<QString> issued;
        for (const auto& c : kopr::editors::IssueColumns()) {
            QVERIFY(parameter.contains(QString::fromUtf8(c.column)));
            issued << QString::fromUtf8(c.column);
        }
        QCOMPARE(issued.size(), 144);
        for (const char* fuel : {"CO2", "排放量", "燃料种类消耗量", "市区", "市郊", "综合"})
            QVERIFY(!issued.contains(QString::fromUtf8(fuel)));
        QSet<QString> updated;
        for (const auto& c : kopr::editors::ParameterUpdateColumns())
            updated << QString::fromUtf8(c.column);
        QCOMPARE(updated.size(), 141);
        QVERIFY(!updated.contains(QStringLiteral("Brevik编号")));
        QCOMPARE(env.db().columns(QStringLiteral("大箱")), kopr::editors::CargoBoxTableColumns());
    }

    void opensEmptyFromTheMenu()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        RegisterEditorForms();
        QWidget* shown = kopr::ShowForm(QStringLiteral("frmTavel公告参数"));
        QVERIFY(shown);
        QCOMPARE(shown, static_cast<QWidget*>(Editor()));
        QCOMPARE(shown->objectName(), QStringLiteral("frmTavel公告参数"));
        QVERIFY(shown->isVisible());
        QVERIFY(shown->windowTitle().endsWith(QStringLiteral("公告参数")));
        for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i) {
            QLineEdit* box = Box(i);
            QVERIFY2(box, qPrintable(QString::number(i)));
            QVERIFY(box->text().isEmpty());
            // Boxes 103 to 123 lie below the view.
            QCOMPARE(box->isVisible(), i < 103 || i > 123);
        }
        for (int n = 1; n <= 3; ++n)
            QVERIFY(ComboBox(n)->currentText().isEmpty());
        auto* picker = Editor()->findChild<QDateEdit*>(QStringLiteral("DTPicker1"));
        QVERIFY(picker);
        QCOMPARE(picker->date(), QDate(2010, 3, 3));
        QVERIFY(Editor()->findChild<QLabel*>(QStringLiteral("Label2")));
        QCOMPARE(Editor()->dgProList()->columnCount(), 15);
        QVERIFY(!Line("Text2")->isVisible());
        QVERIFY(!Editor()->findChild<QAbstractButton*>(QStringLiteral("Command6"))->isVisible());
        // A second opening shows the same single form.
        QCOMPARE(kopr::ShowForm(QStringLiteral("frmTavel公告参数")), shown);
    }

    // The captions form one group lblLabels(0..140), numbered like the boxes they precede; the
    // date picker shares "签发日期:" with box 30 and stands to its right.
    void captionsFormOneGroup()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        auto caption = [](int n) {
            return Editor()->findChild<QLabel*>(QStringLiteral("lblLabels(%1)").arg(n));
        };
        for (int n = 0; n <= 140; ++n)
            QVERIFY2(caption(n), qPrintable(QString::number(n)));
        QVERIFY(!caption(141));
        for (int n = 0; n <= 7; ++n)
            QCOMPARE(caption(n)->text(),
                     QString::fromUtf8(EditorFieldMap()[size_t(n)].caption));
        QCOMPARE(caption(7)->text(), QStringLiteral("单元名称代号:"));
        int dateCaptions = 0;
        for (int n = 0; n <= 140; ++n) {
            if (caption(n)->text() != QStringLiteral("签发日期:"))
                continue;
            ++dateCaptions;
            auto* picker = Editor()->findChild<QDateEdit*>(QStringLiteral("DTPicker1"));
            QVERIFY(caption(n)->geometry().right() < picker->geometry().left());
        }
        QCOMPARE(dateCaptions, 1);
    }

    void bindsARecordAsTheListDoes()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        KOPR_EXEC(env, QStringLiteral("UPDATE \"路径\" SET \"路径\" = ? WHERE \"ID\" = 1"),
                  QStringLiteral("/data/qc.mdb"));
        AddPreset(env.db(), QStringLiteral("KR5160"), QStringLiteral("a"));
        AddPreset(env.db(), QStringLiteral("OTHER"), QStringLiteral("x"));
        AddPreset(env.db(), QStringLiteral("KR5160"), QStringLiteral("b"));
        QList<QPair<QString, QVariant>> values;
        for (const QString& column : env.db().columns(QStringLiteral("Tavel公告参数")))
            if (column != QStringLiteral("ID") && column != QStringLiteral("备注")
                && column != QStringLiteral("车型系列名称代号"))
                values.append({column, column + QStringLiteral("值")});
        values.append({QStringLiteral("车型系列名称代号"), QStringLiteral("KR5160")});
        AddRow(env.db(), QStringLiteral("Tavel公告参数"), {});  // another record
        const qint64 id = AddRow(env.db(), QStringLiteral("Tavel公告参数"), values);
        QVERIFY(id > 0);

        QString error;
        QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
        QCOMPARE(Line("Text2")->text(), QStringLiteral("/data/qc.mdb"));
        QCOMPARE(Box(0)->text(), QString::number(id));
        QCOMPARE(Box(1)->text(), QStringLiteral("Brevik编号值"));
        QCOMPARE(Box(159)->text(), QStringLiteral("单元名称值"));
        QCOMPARE(Box(5)->text(), QStringLiteral("KR5160"));
        QCOMPARE(Box(104)->text(), QStringLiteral("CO值"));  // a column shown twice
        QCOMPARE(Box(125)->text(), QStringLiteral("CO值"));
        QCOMPARE(Box(117)->text(), QStringLiteral("CO2值"));  // fuel columns in the hidden boxes
        QCOMPARE(Box(144)->text(), QString());  // NULL shows as the empty text
        QCOMPARE(ComboBox(1)->currentText(), QStringLiteral("排量值"));
        QCOMPARE(ComboBox(2)->currentText(), QStringLiteral("发动机制造商值"));
        QCOMPARE(ComboBox(3)->currentText(), QStringLiteral("发动机型号值"));
        QCOMPARE(kopr::editors::ListSeriesCode(), QStringLiteral("KR5160"));
        // The grid: the model's two presets, tyre size included.
        QTableWidget* grid = Editor()->dgProList();
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("a-外廓尺寸C"));
        QCOMPARE(grid->item(1, 14)->text(), QStringLiteral("b-轮胎规格"));
        QVERIFY(env.messages.requests.isEmpty());

        // A key that no row has: refused, the form keeps the bound record.
        QVERIFY(!Editor()->BindRecord(id + 100, &error));
        QVERIFY2(error.contains(QStringLiteral("没有找到")), qPrintable(error));
        QCOMPARE(Box(1)->text(), QStringLiteral("Brevik编号值"));
        QCOMPARE(grid->rowCount(), 2);
    }

    // Every key resets the date picker to today; the move keys act on the rows of "刷新" and
    // do nothing without them.
    void keysMoveTheSideRowsAndResetTheDate()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        Editor()->ShowEditor();
        auto* picker = Editor()->findChild<QDateEdit*>(QStringLiteral("DTPicker1"));
        QTest::keyClick(Box(9), Qt::Key_A);
        QCOMPARE(Box(9)->text(), QStringLiteral("a"));  // the box still gets its key
        QCOMPARE(picker->date(), QDate::currentDate());
        QVERIFY(env.messages.requests.isEmpty());

        // Without rows to move over, every move key is silent and leaves the grid as it is; the
        // date still resets. Checked on the empty form, on a bound record whose grid shows the
        // binding's presets (still no "刷新"), and after a "刷新" that found no preset.
        const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> moveKeys = {
            {Qt::Key_Home, Qt::NoModifier},   {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_Up, Qt::NoModifier},     {Qt::Key_Down, Qt::NoModifier},
            {Qt::Key_PageUp, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier},
            {Qt::Key_Up, Qt::ControlModifier}, {Qt::Key_Down, Qt::ControlModifier}};
        auto moveKeysAreSilent = [&](const char* stage) {
            const int gridRow = Editor()->dgProList()->currentRow();
            for (const auto& [key, modifiers] : moveKeys) {
                const QString what = QStringLiteral("%1, key %2 modifiers %3")
                                         .arg(QString::fromUtf8(stage))
                                         .arg(int(key), 0, 16)
                                         .arg(int(modifiers), 0, 16);
                picker->setDate(QDate(2011, 1, 1));
                QTest::keyClick(Box(9), key, modifiers);
                QVERIFY2(env.messages.requests.isEmpty(),
                         qPrintable(what + QLatin1Char(' ') + env.messages.texts().join(u'|')));
                QVERIFY2(env.beeps.count == 0, qPrintable(what));
                QVERIFY2(Editor()->dgProList()->currentRow() == gridRow, qPrintable(what));
                QVERIFY2(picker->date() == QDate::currentDate(), qPrintable(what));
            }
        };
        moveKeysAreSilent("empty form");
        QVERIFY(!Editor()->adoPrimaryRS());

        for (const char* p : {"r1", "r2", "r3"})
            AddPreset(env.db(), QStringLiteral("M"), QString::fromLatin1(p));
        const qint64 id = AddRow(env.db(), QStringLiteral("Tavel公告参数"),
                                 {{QStringLiteral("车型系列名称代号"), QStringLiteral("M")}});
        QString error;
        QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
        QCOMPARE(Editor()->dgProList()->rowCount(), 3);
        moveKeysAreSilent("bound record");
        QVERIFY(!Editor()->adoPrimaryRS());

        kopr::editors::SetListSeriesCode(QStringLiteral("no such model"));
        PRESS("Command2");
        QVERIFY(Editor()->adoPrimaryRS());
        QCOMPARE(Editor()->adoPrimaryRS()->count(), 0);
        moveKeysAreSilent("no preset found");

        kopr::editors::SetListSeriesCode(QStringLiteral("M"));
        PRESS("Command2");
        QCOMPARE(Editor()->dgProList()->rowCount(), 3);
        env.messages.clear();
        auto position = [] { return Editor()->adoPrimaryRS()->position; };
        QCOMPARE(position(), 0);
        QTest::keyClick(Box(9), Qt::Key_Down);
        QTest::keyClick(Box(9), Qt::Key_PageDown);
        QCOMPARE(position(), 2);
        QCOMPARE(Editor()->dgProList()->currentRow(), 2);
        QCOMPARE(env.beeps.count, 0);
        QTest::keyClick(Box(9), Qt::Key_Down);  // past the last row: beep, stay on it
        QCOMPARE(position(), 2);
        QCOMPARE(env.beeps.count, 1);
        QTest::keyClick(Box(9), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(position(), 0);
        QTest::keyClick(Box(9), Qt::Key_Up);  // before the first: beep, stay
        QCOMPARE(position(), 0);
        QCOMPARE(env.beeps.count, 2);
        QTest::keyClick(Box(9), Qt::Key_End);
        QCOMPARE(position(), 2);
        QTest::keyClick(Box(9), Qt::Key_Home);
        QTest::keyClick(Box(9), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(position(), 2);
        QTest::keyClick(Box(9), Qt::Key_Home);
        // Ctrl with Shift counts as a plain Down: one row on.
        QTest::keyClick(Box(9), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(position(), 1);
        QVERIFY(env.messages.requests.isEmpty());
    }
};

QTEST_MAIN(TestEditorForm)
#include "test_editor_form.moc"
