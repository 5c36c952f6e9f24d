// The earlier edition's (Tessane's) import steps, reached through the same buttons as Brevik's:
// "保存数据" stores the path without the restart question, "向整车维护表提交数据" copies the
// staged rows without the "-" fill, and 导EXCALL表 has no button to the review screen. Each case
// names its edition; the edition is set back to Brevik after every case.
#include "Edition.h"
#include "EditionVariants.h"
#include "EndProgram.h"
#include "Globals.h"
#include "ImportDialog.h"
#include "TestEnvironment.h"
#include "frm导入查空.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kopr::test;
using kopr::Edition;
using kopr::MsgResult;
using kopr::exchange::ImportDialog;

// Registering Edition as a metatype lets it serve as a QTest data column and be read back with
// QFETCH in the data-driven cases.
Q_DECLARE_METATYPE(kopr::Edition)

namespace {

const QString kSaved = QStringLiteral("路径一致性证书表成功！\r\n呵呵");
const QString kRestart = QStringLiteral("请退出系统重新启动程序?");
const QString kQuestion = QStringLiteral("你确定此操作吗？\r\n导合格证数据表表，请细心，不可恢复！\r\n");
const QString kVehicleDone = QStringLiteral("公告参数整车数据表成功!");
// Built from the shared refusal text, so the expected message follows any change to
// kNotAdministratorText; only level 5 meets it here.
const QString kRefusal = QString::fromUtf8(kopr::kNotAdministratorText);

// Counts every row of a table; the name goes through QuoteIdent so the non-ASCII table names reach
// the SQL as quoted identifiers.
qint64 count(TestEnvironment& env, const QString& table)
{
    return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + kopr::db::QuoteIdent(table)).toLongLong();
}

// Opens the chassis-sheet dialog, types the path into its text box and clicks XPButton1; click()
// runs the handler before returning, so its messages are already recorded when a case checks them.
void savePathThroughButton(const QString& text)
{
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表AA"));
    dialog->Text1()->setText(text);
    dialog->findChild<QAbstractButton*>(QStringLiteral("XPButton1"))->click();
}

// Presses Command3 on the shared 导入查空 instance, the same entry a user takes to submit staged rows.
void submitThroughButton()
{
    导入查空* form = 导入查空::Instance();
    form->findChild<QAbstractButton*>(QStringLiteral("Command3"))->click();
}

}  // namespace

class TessaneImportsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterEditionVariants(); }
    // Each case must start with fresh widgets and Brevik as the edition, or a dialog shown or an
    // edition set in one case would leak into the next.
    void cleanup()
    {
        for (const QString& name : ImportDialog::FormNames())
            ImportDialog::Unload(name);
        导入查空::Unload();
        // Unload may only schedule deletion; flushing DeferredDelete here destroys those widgets
        // before the next case creates its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kopr::SetEdition(Edition::Brevik);
    }
    void pathSave_data();
    void pathSave();
    void pathSaveTwiceKeepsTheLast();
    void failingPathSaveShowsItsDescription();
    void vehicleSubmit_data();
    void vehicleSubmit();
    void vehicleSubmitTwiceCopiesTwice();
    void reviewButtonOnlyInBrevik_data();
    void reviewButtonOnlyInBrevik();
};

void TessaneImportsTest::pathSave_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Tessane: empty text") << Edition::Tessane << "" << QStringList{kSaved};
    // Blanks at both ends and a quote must come back unchanged, so the step neither trims the text
    // nor lets the quote break its SQL.
    QTest::newRow("Tessane: blanks and a quote kept") << Edition::Tessane << " C:/a'b/质量.mdb "
                                                      << QStringList{kSaved};
    // Brevik's step behind the same button still asks about the restart.
    QTest::newRow("Brevik: restart question") << Edition::Brevik << "C:/q.mdb" << QStringList{kSaved, kRestart};
}

void TessaneImportsTest::pathSave()
{
    QFETCH(Edition, edition);
    QFETCH(QString, path);
    QFETCH(QStringList, texts);
    kopr::SetEdition(edition);
    TestEnvironment env;
    // Two answers are queued: Ok for the saved message and No for Brevik's restart question;
    // Tessane consumes only the first, and answering No keeps EndProgram from being called.
    env.messages.answer(MsgResult::Ok);
    env.messages.answer(MsgResult::No);
    const int endsBefore = kopr::EndProgramCalls();
    savePathThroughButton(path);
    QCOMPARE(env.messages.texts(), texts);
    QCOMPARE(env.messages.requests.first().icon, kopr::MsgIcon::Information);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"路径\" FROM \"路径\" WHERE \"ID\" = 1")).toString(), path);
    QCOMPARE(kopr::EndProgramCalls(), endsBefore);
    // Saving leaves the dialog open and visible in both editions.
    QVERIFY(ImportDialog::Existing(QStringLiteral("导EXCALL表AA"))->isVisible());
}

void TessaneImportsTest::pathSaveTwiceKeepsTheLast()
{
    kopr::SetEdition(Edition::Tessane);
    TestEnvironment env;
    savePathThroughButton(QStringLiteral("C:/first.mdb"));
    savePathThroughButton(QStringLiteral("D:/second.mdb"));
    // Each save shows its own message and rewrites the same row with ID 1, so the second path
    // replaces the first.
    QCOMPARE(env.messages.texts(), (QStringList{kSaved, kSaved}));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"路径\" FROM \"路径\" WHERE \"ID\" = 1")).toString(),
             QStringLiteral("D:/second.mdb"));
}

// A rejected update shows its description and no success text; the stored path stays.
void TessaneImportsTest::failingPathSaveShowsItsDescription()
{
    kopr::SetEdition(Edition::Tessane);
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("UPDATE \"路径\" SET \"路径\" = 'C:/kept.mdb'"));
    // The trigger aborts every UPDATE on the table, which makes the save fail with the trigger's
    // text as the error description.
    KOPR_EXEC(env, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"路径\" "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    savePathThroughButton(QStringLiteral("C:/new.mdb"));
    // Exactly one message, the error, means no success text follows a failed update.
    QCOMPARE(env.messages.requests.size(), 1);
    QVERIFY2(env.messages.lastText().contains(QStringLiteral("refused by test")),
             qPrintable(env.messages.lastText()));
    QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Critical);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"路径\" FROM \"路径\" WHERE \"ID\" = 1")).toString(),
             QStringLiteral("C:/kept.mdb"));
}

void TessaneImportsTest::vehicleSubmit_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<MsgResult>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("copied");
    QTest::newRow("Tessane: level 0, OK") << 0 << MsgResult::Ok << QStringList{kQuestion, kVehicleDone} << 1;
    QTest::newRow("Tessane: level 28, OK") << 28 << MsgResult::Ok << QStringList{kQuestion, kVehicleDone} << 1;
    // Cancel ends the step: no copy and, unlike Brevik, no fill.
    QTest::newRow("Tessane: level 0, Cancel") << 0 << MsgResult::Cancel << QStringList{kQuestion} << 0;
    QTest::newRow("Tessane: level 5") << 5 << MsgResult::Ok << QStringList{kRefusal} << 0;
}

void TessaneImportsTest::vehicleSubmit()
{
    QFETCH(int, level);
    QFETCH(MsgResult, answer);
    QFETCH(QStringList, texts);
    QFETCH(int, copied);
    kopr::SetEdition(Edition::Tessane);
    TestEnvironment env;
    // The global level is set once the environment exists, so the button handler sees it when the
    // click runs.
    UserLevel = level;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"公告参数A\" (\"Brevik编号\", \"市区\") VALUES ('T1', 'city')"));
    // A row the editor stored earlier, with columns the fill would set to "-".
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"Tavel公告参数\" (\"ID\") VALUES (500)"));
    env.messages.answer(answer);
    submitThroughButton();
    QCOMPARE(env.messages.texts(), texts);
    // The row with ID 500 plus one row per copy: 1 + 1 = 2 after an accepted submit, 1 after
    // Cancel or a refusal.
    QCOMPARE(count(env, QStringLiteral("Tavel公告参数")), 1 + copied);
    // No column is filled with "-": the copied row's empty columns and the old row stay NULL.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tavel公告参数\" WHERE \"SD\" IS NULL "
                                            "AND \"CO1\" IS NULL AND \"市区\" IS NOT '-'"))
                 .toInt(),
             1 + copied);
    if (copied)
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"市区\" FROM \"Tavel公告参数\" WHERE \"Brevik编号\" = 'T1'"))
                     .toString(),
                 QStringLiteral("city"));
    // The row stored earlier is left as it was, so the copy only appends.
    QVERIFY(env.db().scalar(QStringLiteral("SELECT \"市区\" FROM \"Tavel公告参数\" WHERE \"ID\" = 500")).isNull());
    // The staged row stays.
    QCOMPARE(count(env, QStringLiteral("公告参数A")), 1);
}

void TessaneImportsTest::vehicleSubmitTwiceCopiesTwice()
{
    kopr::SetEdition(Edition::Tessane);
    TestEnvironment env;
    // No answer is queued, yet the expected texts below show the question still leading on to the
    // copy.
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"公告参数A\" (\"Brevik编号\") VALUES ('T1')"));
    submitThroughButton();
    submitThroughButton();
    QCOMPARE(env.messages.texts(), (QStringList{kQuestion, kVehicleDone, kQuestion, kVehicleDone}));
    // Two distinct IDs for T1 show that the second submit inserts a new row instead of updating
    // the first copy.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT \"ID\") FROM \"Tavel公告参数\" "
                                            "WHERE \"Brevik编号\" = 'T1'"))
                 .toInt(),
             2);
}

void TessaneImportsTest::reviewButtonOnlyInBrevik_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::newRow("Brevik") << Edition::Brevik;
    QTest::newRow("Tessane") << Edition::Tessane;
}

void TessaneImportsTest::reviewButtonOnlyInBrevik()
{
    QFETCH(Edition, edition);
    kopr::SetEdition(edition);
    TestEnvironment env;
    ImportDialog* dialog = ImportDialog::Show(QStringLiteral("导EXCALL表"));
    auto* review = dialog->findChild<QPushButton*>(QStringLiteral("Command4"));
    // Command4, the button to the review screen, exists in Brevik and is absent in Tessane.
    QCOMPARE(review != nullptr, edition == Edition::Brevik);
    // The other three buttons exist in both editions; the name is passed as the failure message so
    // a missing one is named.
    for (const char* name : {"Command1", "Command2", "Command3"})
        QVERIFY2(dialog->findChild<QPushButton*>(QLatin1String(name)), name);
    // The chassis-sheet dialog keeps its own buttons in both editions.
    QVERIFY(ImportDialog::Show(QStringLiteral("导EXCALL表AA"))->findChild<QAbstractButton*>(QStringLiteral("XPButton1")));
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// inside this .cpp file.
QTEST_MAIN(TessaneImportsTest)
#include "test_tessane_imports.moc"
