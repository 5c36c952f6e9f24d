// The two certificate editors as forms: their visible controls, opening by name and binding a
// row of their own table, and the record keys with and without rows in the side recordset.
#include "CertEditorTestHelpers.h"
#include "EditorForms.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "Look.h"
#include "RecordBinder.h"
#include "XPButton.h"

#include <QLabel>

using namespace certtest;

// Each data row gives an editor kind (0 issued, 1 voided) and the control names that must be
// visible or hidden after ShowEditor. The three name lists are built once and combined for each
// row.
class TestCertEditorForm : public QObject {
    Q_OBJECT
private slots:
    void configurations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        const QStringList printing{"XPButton1", "XPButton6", "XPButton4", "XPButton7",
                                   "XPButton5", "txtBeginID", "txtEndID", "Label35", "Label36"};
        const QStringList offsets{"XPButton8", "Text1", "Text2", "Label3", "Label4"};
        const QStringList common{"XPButton2", "XPButton3", "Command1", "Command2", "Command3",
                                 "Command4", "Command7", "Command8", "Command9", "Combo1",
                                 "Combo2", "Combo3", "dgProList", "Label2"};
        // The issued editor shows 24 controls: the 14 common ones, the 9 printing ones and
        // XPButton9. It hides only the 5 offset controls.
        QTest::newRow("issued") << 0 << common + printing + QStringList{"XPButton9"} << offsets;
        // The voided editor shows just the 14 common controls and hides the 14 printing and offset
        // ones. XPButton9 is in neither list and is checked on its own below.
        QTest::newRow("voided") << 1 << common << offsets + printing;
    }
    void configurations()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // env is declared before guard, so guard is destroyed first when the slot returns; every
        // slot here keeps the same order.
        kopr::test::TestEnvironment env;
        CertGuard guard;
        auto* form = Form(kind);
        // The form is shown first because QWidget::isVisible is true only when the widget and all
        // its ancestors are shown. Without this, every child would read as hidden.
        form->ShowEditor();
        for (const QString& name : shown) {
            auto* w = form->findChild<QWidget*>(name);
            // A missing child also fails here, because w is null; the control's name becomes the
            // failure text.
            QVERIFY2(w && w->isVisible(), qPrintable(name));
        }
        for (const QString& name : hidden) {
            auto* w = form->findChild<QWidget*>(name);
            QVERIFY2(w && !w->isVisible(), qPrintable(name));
        }
        // The void button exists on the issued editor only.
        QCOMPARE(Button(form, QStringLiteral("XPButton9")) != nullptr, kind == 0);
        // Boxes 103 to 123 are never in view; the others are.
        for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i)
            QVERIFY2(Box(form, i)->isVisible() == (i < 103 || i > 123), qPrintable(QString::number(i)));
        // Neither editor has a date picker child; captions checks that the issue-date box fills
        // its place instead.
        QCOMPARE(form->findChild<QWidget*>(QStringLiteral("DTPicker1")), nullptr);
        QCOMPARE(form->findChild<XPButton*>(QStringLiteral("XPButton2"))->Caption(), QStringLiteral("修改证书"));
        QCOMPARE(form->findChild<XPButton*>(QStringLiteral("XPButton3"))->Caption(), QStringLiteral("删除证书"));
    }

    // Each box stands beside its own caption: the column's name and ":", or the caption its row
    // shares. The issue-date box, without a date picker, takes the whole width of its column.
    void captions_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("caption");
        QTest::newRow("key") << 0 << "ID:";
        QTest::newRow("certificate number") << 1 << "Brevik编号:";
        QTest::newRow("model series") << 5 << "车型系列代号:";
        QTest::newRow("final-stage maker") << 14 << "最终阶段制造商名称地址:";
        QTest::newRow("engine number position") << 19 << "发动机号发动机上位置:";
        QTest::newRow("CCC number with version") << 28 << "CCC证书号须包含版本号:";
        QTest::newRow("issue date") << 30 << "签发日期:";
        QTest::newRow("second track shares its row") << 158 << "轮距:";
        QTest::newRow("air suspension") << 87 << "驱动轴是否装空气悬挂或等效装置:";
        QTest::newRow("trailer brake pressure") << 90 << "挂车制动系统供气管内压力:";
        QTest::newRow("drawbar trailer") << 149 << "牵引杆式挂车:";
    }
    void captions()
    {
        QFETCH(int, box);
        QFETCH(QString, caption);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        // The same box index must carry the same caption on both editors.
        for (int kind : {0, 1}) {
            auto* form = Form(kind);
            const QRect place = Box(form, box)->geometry();
            // The nearest visible caption to the left of the box on its line.
            const QLabel* nearest = nullptr;
            // isHidden reads only the label's own hidden flag, so the search works whether or not
            // the form has been shown in this slot.
            for (const QLabel* label : form->findChildren<QLabel*>()) {
                const QRect r = label->geometry();
                // Skipped are hidden labels, Label1, labels whose right edge reaches or passes the
                // box's left edge, and labels whose vertical span misses the box's center line.
                // Example: for a box at left 200 with center y 50, a label spanning right 190, top
                // 40, bottom 60 is accepted.
                if (label->isHidden() || label->objectName() == QStringLiteral("Label1")
                    || r.right() >= place.left() || place.center().y() < r.top()
                    || place.center().y() > r.bottom())
                    continue;
                // The qualifying label with the largest right edge is the closest one. On a tie,
                // the first label found is kept, because the comparison is strict.
                if (!nearest || r.right() > nearest->geometry().right())
                    nearest = label;
            }
            QVERIFY(nearest);
            QCOMPARE(nearest->text(), caption);
        }
        // The exact geometry is checked only for box 30, and only on the issued editor.
        if (box == 30)
            QCOMPARE(Box(Form(0), 30)->geometry(), kopr::TwipRect(5760, 780, 1575, 285));
    }

    // Opening by name gives the single instance; binding fills it from its own table.
    void opensAndBindsItsOwnTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("issued") << 0 << "frmTavel公告参数AB";
        QTest::newRow("voided") << 1 << "frmTavel公告参数作废证AB";
    }
    void opensAndBindsItsOwnTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        // The editor forms are registered before ShowForm is asked for one by name.
        RegisterEditorForms();
        QWidget* shown = kopr::ShowForm(name);
        // Opening by name returns the very object that Form(kind) gives, so both paths reach one
        // instance.
        QCOMPARE(shown, static_cast<QWidget*>(Form(kind)));
        QCOMPARE(shown->objectName(), name);
        QVERIFY(shown->isVisible());

        const QString table = kind == 0 ? kIssued : kVoided;
        // The bound row is tagged "mine" and a row tagged "theirs" goes into the other table.
        // Values prefixed "mine:" therefore prove the editor read its own table.
        const qint64 id = AddCertificateRow(env.db(), table, QStringLiteral("mine"));
        AddCertificateRow(env.db(), kind == 0 ? kVoided : kIssued, QStringLiteral("theirs"));
        // Every row of the editor's table gets model series M1, and one preset for M1 is added.
        // Binding should then list exactly one row in dgProList.
        KOPR_EXEC(env, QStringLiteral("UPDATE %1 SET \"车型系列名称代号\" = 'M1'").arg(kopr::db::QuoteIdent(table)));
        editortest::AddPreset(env.db(), QStringLiteral("M1"), QStringLiteral("p"));
        QString error;
        QVERIFY2(Form(kind)->BindRecord(id, &error), qPrintable(error));
        QCOMPARE(Box(Form(kind), 0)->text(), QString::number(id));
        QCOMPARE(Box(Form(kind), 16)->text(), QStringLiteral("mine:车辆识别号"));
        QCOMPARE(Box(Form(kind), 117)->text(), QStringLiteral("mine:CO2"));
        QCOMPARE(ComboBox(Form(kind), 1)->currentText(), QStringLiteral("mine:排量"));
        QCOMPARE(Form(kind)->dgProList()->rowCount(), 1);
        // Five past the added ID finds no row; for id 3 the error reads "ID [8] 没有找到！".
        QVERIFY(!Form(kind)->BindRecord(id + 5, &error));
        QCOMPARE(error, QStringLiteral("ID [%1] 没有找到！").arg(id + 5));
        kopr::UnloadForm(name);
    }

    // The lists reach the editors through the binders they find under the editors' names.
    void listsBindTheEditors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("issued") << 0 << "frmTavel公告参数AB";
        QTest::newRow("voided") << 1 << "frmTavel公告参数作废证AB";
    }
    void listsBindTheEditors()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        kopr::test::TestEnvironment env;
        CertGuard guard;
        // Only the list forms are registered here. The binder is looked up by the editor's name,
        // not opened through ShowForm.
        RegisterListForms();
        const qint64 id = AddCertificateRow(env.db(), kind == 0 ? kIssued : kVoided, QStringLiteral("row"));
        // The returned RecordBinder is tested for truth before it is called with an ID and an
        // error string.
        const kopr::RecordBinder binder = kopr::FindRecordBinder(name);
        QVERIFY(binder);
        QString error;
        QVERIFY2(binder(id, &error), qPrintable(error));
        // Calling the binder alone makes the editor visible and fills box 1 and combo 2 from the
        // row tagged "row".
        QVERIFY(Form(kind)->isVisible());
        QCOMPARE(Box(Form(kind), 1)->text(), QStringLiteral("row:Brevik编号"));
        QCOMPARE(ComboBox(Form(kind), 2)->currentText(), QStringLiteral("row:发动机制造商"));
    }

    // The shared side panel works on the certificate editors' boxes: a preset stored from boxes
    // with blanks around the model is found again and copied back.
    void sidePanel()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        auto* form = Form(0);
        form->ShowEditor();
        Box(form, 5)->setText(QStringLiteral(" M2 "));
        // Each cargo box gets a text naming its own index ("b" and the index), so a value copied
        // back into the wrong box is caught.
        for (const auto& pair : kopr::editors::CargoBoxPairs())
            Box(form, pair.box)->setText(QStringLiteral("b%1").arg(pair.box));
        // Command1 stores a preset from the cargo boxes and reports success in a message.
        CLICK(form, "Command1");
        QCOMPARE(env.messages.lastText(), QStringLiteral("货箱尺寸及其他项目维护表维护成功"));
        for (const auto& pair : kopr::editors::CargoBoxPairs())
            Box(form, pair.box)->clear();
        // Command2 lists the presets for the model in box 5; exactly one is expected.
        CLICK(form, "Command2");
        QCOMPARE(form->dgProList()->rowCount(), 1);
        // Clicking the center of the first cell copies that preset back into the boxes.
        QTest::mouseClick(form->dgProList()->viewport(), Qt::LeftButton, {},
                          form->dgProList()->visualItemRect(form->dgProList()->item(0, 0)).center());
        for (const auto& pair : kopr::editors::CargoBoxPairs()) {
            QCOMPARE(Box(form, pair.box)->text(), QStringLiteral("b%1").arg(pair.box));
            // Each box filled from the preset is also coloured kGreen.
            QCOMPARE(form->BoxBackColor(pair.box), editortest::kGreen);
        }
    }

    // Without rows in the side recordset the keys do nothing (no message, no beep).
    void keysWithoutRows()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        for (int kind : {0, 1}) {
            auto* form = Form(kind);
            form->ShowEditor();
            Box(form, 2)->setFocus();
            // These keys arrive before any recordset exists for the side panel.
            for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown})
                QTest::keyClick(Box(form, 2), Qt::Key(key));
            // After this call adoPrimaryRS exists but holds no rows, so the following keys cover
            // the empty-recordset case.
            form->ShowCargoBoxPresets();  // no preset for the empty model: an empty recordset
            QVERIFY(form->adoPrimaryRS());
            QTest::keyClick(Box(form, 2), Qt::Key_Down);
            QTest::keyClick(Box(form, 2), Qt::Key_Up, Qt::ControlModifier);
        }
        // Messages and beeps are collected across both editors, so a single stray message or beep
        // from either one fails.
        QCOMPARE(env.messages.texts(), QStringList());
        QCOMPARE(env.beeps.count, 0);
    }

    // With rows, the keys walk the side recordset and the grid follows.
    void keysWalkTheRows()
    {
        kopr::test::TestEnvironment env;
        CertGuard guard;
        // Three presets are added for model M1, with the prefixes a, b and c.
        for (const char* prefix : {"a", "b", "c"})
            editortest::AddPreset(env.db(), QStringLiteral("M1"), QString::fromLatin1(prefix));
        auto* form = Form(1);
        form->ShowEditor();
        Box(form, 5)->setText(QStringLiteral("M1"));
        CLICK(form, "Command2");
        // Command2 loaded all three presets for the M1 typed in box 5.
        QCOMPARE(form->adoPrimaryRS()->count(), 3);
        QLineEdit* box = Box(form, 9);
        // Starting from the first row (position 0), two Downs reach positions 1 and 2. The third
        // Down finds no further row, beeps once and leaves the position at 2.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(form->adoPrimaryRS()->position, 2);
        QCOMPARE(env.beeps.count, 1);  // the third Down runs past the end
        // The grid's current row follows the recordset position.
        QCOMPARE(form->dgProList()->currentRow(), 2);
        // Up with Control and Shift still moves one row back, to 1; Up with Control alone then
        // moves to 0.
        QTest::keyClick(box, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->adoPrimaryRS()->position, 1);
        QTest::keyClick(box, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form->adoPrimaryRS()->position, 0);
        // End jumps to the last row, position 2.
        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(form->adoPrimaryRS()->position, 2);
        // None of these moves shows a message.
        QCOMPARE(env.messages.texts(), QStringList());
    }
};

QTEST_MAIN(TestCertEditorForm)
#include "test_cert_editor_form.moc"
