// "修改" on the side panel of each of the three editors shows the one modeless 大箱.
#include "CodeTableForms.h"
#include "CodeTableTestHelpers.h"
#include "frmTavel公告参数.h"
#include "frmTavel公告参数AB.h"
#include "frmTavel公告参数作废证AB.h"

#include <algorithm>

using namespace codetabletest;

// One test runs all three editors, so the 大箱 form opened by the first click can be compared with
// the form each later click brings up.
class TestCodeTableOpeners : public QObject {
    Q_OBJECT
private slots:
    void modifyShowsTheCargoBoxForm()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        RegisterCodeTableForms();
        const QList<kopr::editors::EditorFormBase*> editors = {
            frmTavel公告参数::Instance(), frmTavel公告参数AB::Instance(), frmTavel公告参数作废证AB::Instance()};
        CodeTableForm* first = nullptr;
        for (kopr::editors::EditorFormBase* editor : editors) {
            auto* modify = editor->findChild<QAbstractButton*>(QStringLiteral("Command7"));
            QVERIFY(modify);
            QCOMPARE(modify->text(), QStringLiteral("修改"));
            modify->click();
            // The form must exist straight after the click; a failure prints the object name of
            // the editor whose button did not open it.
            CodeTableForm* cargo = CodeTableForm::Existing(QStringLiteral("大箱"));
            QVERIFY2(cargo, qPrintable(editor->objectName()));
            QVERIFY(cargo->isVisible());
            QCOMPARE(cargo->windowModality(), Qt::NonModal);
            QCOMPARE(cargo->windowTitle(), QStringLiteral("大箱"));
            // The first editor's form becomes the reference, and each later click must give back
            // that same pointer rather than a new window.
            if (!first)
                first = cargo;
            QCOMPARE(cargo, first);
        }
        // Counting top-level widgets by object name also catches a second 大箱 window that is
        // hidden.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                               [](QWidget* w) { return w->objectName() == QStringLiteral("大箱"); }),
                 1);
        QVERIFY(env.messages.requests.isEmpty());
        // Locals are destroyed only after these calls, so the editors are unloaded while the guard
        // and the environment still exist.
        frmTavel公告参数::Unload();
        frmTavel公告参数AB::Unload();
        frmTavel公告参数作废证AB::Unload();
    }
};

QTEST_MAIN(TestCodeTableOpeners)
#include "test_codetable_openers.moc"
