// Boxes filled from a row show the start of their text: a value longer than its box is read
// from its first character (the cursor stands at the start), in the parameter editor and in
// both certificate editors, and after copying a cargo-box preset.
#include "CertEditorTestHelpers.h"

#include <QStyle>
#include <QStyleOptionFrame>

using namespace editortest;

namespace {

// A value much longer than any box: its end differs from its start.
QString longValue(int i)
{
    return QStringLiteral("LKRB%1%2").arg(i, 14, 10, QLatin1Char('0')).arg(QStringLiteral("尾部").repeated(8));
}

// Every column of `table` but the key holds a long value; returns the row's ID.
qint64 addLongRow(kopr::db::Connection& db, const QString& table)
{
    QList<QPair<QString, QVariant>> values;
    int i = 0;
    for (const QString& column : db.columns(table))
        if (column != QStringLiteral("ID"))
            values.append({column, longValue(++i)});
    return AddRow(db, table, values);
}

// The x of the text cursor inside the box; a box scrolled to the end of its text puts
// position 0 far left of the contents, so a cursor at 0 that stands at the contents' left
// edge shows the text's first character.
int cursorX(QLineEdit* box)
{
    box->grab();  // lays out the text as the screen shows it
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

int contentsLeft(QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).left();
}

// Checks every box and editable combo of the form: cursor at 0, the start in view.
void checkStartsShown(kopr::editors::EditorFormBase* form)
{
    int visibleLong = 0;
    for (int i = 0; i < kopr::editors::kEditorBoxCount; ++i) {
        QLineEdit* box = form->txtFields(i);
        QVERIFY(box);
        if (box->text().isEmpty())
            continue;
        QVERIFY2(box->cursorPosition() == 0,
                 qPrintable(QStringLiteral("box %1 at %2").arg(i).arg(box->cursorPosition())));
        if (!box->isVisible())
            continue;
        if (box->fontMetrics().horizontalAdvance(box->text()) > box->width())
            ++visibleLong;
        QVERIFY2(cursorX(box) <= contentsLeft(box) + 4,
                 qPrintable(QStringLiteral("box %1 scrolled: %2").arg(i).arg(box->text())));
    }
    QVERIFY(visibleLong > 10);  // the check saw long values in view
    for (int n = 1; n <= 3; ++n) {
        QComboBox* combo = form->Combo(n);
        if (combo && combo->lineEdit() && !combo->currentText().isEmpty())
            QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
    }
}

}  // namespace

class TestEditorLongValues : public QObject {
    Q_OBJECT
private slots:
    void boundRowShowsStarts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("parameter editor") << -1;
        QTest::newRow("issued-certificate editor") << 0;
        QTest::newRow("voided-certificate editor") << 1;
    }
    void boundRowShowsStarts()
    {
        QFETCH(int, kind);
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        certtest::CertGuard certGuard;
        QString error;
        kopr::editors::EditorFormBase* form = nullptr;
        if (kind < 0) {
            const qint64 id = addLongRow(env.db(), QStringLiteral("Tavel公告参数"));
            QVERIFY(id > 0);
            QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
            form = Editor();
        } else {
            const QString table = kind == 0 ? certtest::kIssued : certtest::kVoided;
            const qint64 id = addLongRow(env.db(), table);
            QVERIFY(id > 0);
            QVERIFY2(certtest::Form(kind)->BindRecord(id, &error), qPrintable(error));
            form = certtest::Form(kind);
        }
        form->ShowEditor();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        checkStartsShown(form);
    }

    // A box the user typed into keeps the cursor where the typing left it; the next bind
    // brings it back to the start.
    void typingKeepsItsCursorUntilTheNextBind()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        const qint64 id = addLongRow(env.db(), QStringLiteral("Tavel公告参数"));
        QString error;
        QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
        Editor()->ShowEditor();
        QLineEdit* box = Box(1);
        box->setFocus();
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("X"));
        QCOMPARE(box->cursorPosition(), box->text().size());
        QVERIFY2(Editor()->BindRecord(id, &error), qPrintable(error));
        QCOMPARE(box->cursorPosition(), 0);
    }
};

QTEST_MAIN(TestEditorLongValues)
#include "test_editor_long_values.moc"
