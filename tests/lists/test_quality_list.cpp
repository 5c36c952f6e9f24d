// The quality-certificate list over H_CL of the quality-certificate file: loading, exact and
// pattern searches (without regard to case) and a search the clerk stops, its filter in the main
// window's Text2, and the record fill of frmRegister04gl08.
#include "AccessFile.h"
#include "FTextBox.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "ListTestHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>

#include <memory>

using namespace kopr::test;

namespace {

// Shows the form registered under the name "frmMerchEEE" and casts it to frmMerchList. The cast
// yields null if nothing of that type comes back, which is why callers check the result with
// QVERIFY.
frmMerchList* openQuality()
{
    return qobject_cast<frmMerchList*>(kopr::ShowForm(QStringLiteral("frmMerchEEE")));
}

// Does what a clerk does: the field goes into Combo1's edit text and the value into Text3, then
// XPButton8 runs a pattern search and XPButton5 an exact one. It reaches the list through
// frmMerchEEE::Existing(), so a list must already be open.
void searchQuality(const QString& field, const QString& value, bool pattern)
{
    frmMerchEEE* list = frmMerchEEE::Existing();
    child<QComboBox>(list, "Combo1")->setEditText(field);
    child<QLineEdit>(list, "Text3")->setText(value);
    click(list, pattern ? "XPButton8" : "XPButton5");
}

// Makes the Access-file reader a stand-in that counts its runs in `count` and runs the real
// reader for the first `through` of them; later ones work without end.
bool useStallingReader(TestEnvironment& env, const QString& count, int through)
{
    // The counter file starts at "0\n", which is two bytes. A failed open, or a write of any other
    // length, returns false so the test stops at QVERIFY instead of running with a wrong count.
    QFile counter(count);
    if (!counter.open(QIODevice::WriteOnly) || counter.write("0\n") != 2)
        return false;
    counter.close();
    const QString program = env.path(QStringLiteral("stalling-reader.sh"));
    // Each run of the script reads the count, adds one and writes it back. Once n exceeds
    // `through` it loops forever; otherwise it execs the real reader with all its arguments. With
    // through 1, the first run has n=1 and reads normally, and the second run has n=2 and spins.
    // With through 0, even the first run spins.
    const QString commands = QStringLiteral(
        "n=$(($(cat '%1') + 1))\necho $n > '%1'\n"
        "if [ $n -gt %2 ]; then while :; do :; done; fi\nexec '%3' \"$@\"\n");
    // ReaderProgram() is read before SetReaderProgram replaces it, so the script's exec line names
    // the real reader and not the script itself.
    if (!WriteScript(program, commands.arg(count).arg(through).arg(kopr::access::ReaderProgram())))
        return false;
    kopr::access::SetReaderProgram(program);
    return true;
}

}  // namespace

// A Qt Test object: QTEST_MAIN runs each private slot as a test, with init before and cleanup
// after each one. A _data slot feeds its rows to the slot of the same name without the suffix.
class QualityListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void likeFollowsAccess_data();
    void likeFollowsAccess();
    void heldConditionsReadBack_data();
    void heldConditionsReadBack();
    void opensNewestFirst();
    void searches_data();
    void searches();
    void searchRefusals_data();
    void searchRefusals();
    void stoppedSearchChangesNothing_data();
    void stoppedSearchChangesNothing();
    void filterOutlivesTheWindow();
    void recordFillsTheForm();
    void recordFormCaptions_data();
    void recordFormCaptions();
    void missingFileIsReportedOnce();
    void emptyPathOpensEmptyList();
    void pagesOfHundred();
    void navigationItemOpensStoredFile();

private:
    // The temporary environment lives for the whole run. cleanupTestCase releases it only after
    // the main window is unloaded and deferred deletions are flushed.
    std::unique_ptr<TestEnvironment> env_;
    // Path of the environment's copy of qc-sample.mdb, shared by every test. init writes it back
    // into Text1, so a test that points Text1 elsewhere affects only itself.
    QString file_;
};

void QualityListTest::initTestCase()
{
    // The environment is created first because copyFixture needs it, and the list forms are
    // registered before any ShowForm looks one up by name.
    env_ = std::make_unique<TestEnvironment>();
    file_ = env_->copyFixture(QStringLiteral("qc-sample.mdb"));
    RegisterListForms();
    frmMain::Instance();
}

void QualityListTest::init()
{
    // Text1 (the file) and Text2 (the kept filter) are reset before every test, so a condition
    // left by one test's search does not carry into the next. Messages are cleared so message
    // counts start at zero.
    frmMain::Instance()->SetTextValue(1, file_);
    frmMain::Instance()->SetTextValue(2, kopr::qc::AllCondition());
    env_->messages.clear();
}

void QualityListTest::cleanup()
{
    // Every list is closed after each test, so each test opens its own fresh list window.
    unloadAllLists();
}

void QualityListTest::cleanupTestCase()
{
    // The main window is unloaded and deferred deletes are processed before env_ is reset, so the
    // environment is destroyed last.
    frmMain::Unload();
    flushDeletes();
    env_.reset();
}

// The rows fix the matching rules: % matches any run, including an empty one; _ matches exactly
// one character; case is ignored; and the whole text must match, not just a prefix.
void QualityListTest::likeFollowsAccess_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("contains") << "LKR123" << "%R12%" << true;
    QTest::newRow("without case") << "lkr999" << "%KR9%" << true;
    QTest::newRow("not contained") << "LKR123" << "%X%" << false;
    QTest::newRow("underscore is one character") << "AB1" << "A_1" << true;
    QTest::newRow("underscore needs a character") << "A1" << "A_1" << false;
    QTest::newRow("percent alone matches empty") << "" << "%%" << true;
    QTest::newRow("anchored without percent") << "ABC" << "AB" << false;
    // "%X%c" against "aXbXc": the first % takes "a", X matches, the second % takes "bX", and c
    // matches the last character. The matcher must try longer runs for % rather than settle for
    // its first choice.
    QTest::newRow("backtracking") << "aXbXc" << "%X%c" << true;
}

void QualityListTest::likeFollowsAccess()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(kopr::qc::LikeMatch(text, pattern), matches);
}

void QualityListTest::heldConditionsReadBack_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Each row builds a condition and parses it back. The exact value "O'N" returns with its quote
    // unchanged. A pattern condition returns its value wrapped in %, so "a'b" reads back as
    // "%a'b%". An empty string reads as All.
    QTest::newRow("start") << kopr::qc::AllCondition() << int(kopr::qc::Filter::All) << "" << "";
    QTest::newRow("empty") << "" << int(kopr::qc::Filter::All) << "" << "";
    QTest::newRow("exact with quote") << kopr::qc::ExactCondition("CLXH", "O'N") << int(kopr::qc::Filter::Equal) << "CLXH" << "O'N";
    QTest::newRow("pattern") << kopr::qc::PatternCondition("CLSBDH", "a'b") << int(kopr::qc::Filter::Like) << "CLSBDH" << "%a'b%";
}

void QualityListTest::heldConditionsReadBack()
{
    QFETCH(QString, condition);
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    kopr::qc::Filter filter;
    QString error;
    QVERIFY(kopr::qc::ParseFilter(condition, &filter, &error));
    QCOMPARE(int(filter.kind), kind);
    // Field and value are compared only for Equal and Like, since an All filter carries neither.
    if (kind != kopr::qc::Filter::All) {
        QCOMPARE(filter.field, field);
        QCOMPARE(filter.value, value);
    }
    // A lone quote or another statement is never taken as a condition.
    QVERIFY(!kopr::qc::ParseFilter(QStringLiteral(" where CLXH='a' or '1'='1'"), &filter, &error));
    QVERIFY(!kopr::qc::ParseFilter(QStringLiteral(" where CLXH='a';drop'"), &filter, &error));
}

void QualityListTest::opensNewestFirst()
{
    frmMerchList* list = openQuality();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("合格证状况"));
    QCOMPARE(list->RowsPerPage(), 100);
    // Rows come newest first, by descending ID. All four fit one page of 100, so the page combo
    // holds "[全部]" and a single "1".
    QCOMPARE(pageIds(list), (QStringList{"4", "3", "2", "1"}));
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1"}));
    QCOMPARE(statusText(), QStringLiteral("共 4 条商品记录, 当前页 4 条."));
    QTreeWidget* tree = list1(list);
    QStringList headers;
    for (int c = 0; c < tree->columnCount(); ++c)
        headers << tree->headerItem()->text(c);
    QCOMPARE(headers, (QStringList{"ID", "WZHGZBH", "CLXH", "CLSBDH", "FDJH", "FDJXH", "FZRQ", "cllx"}));
    QTreeWidgetItem* row4 = tree->topLevelItem(0);
    QCOMPARE(row4->text(2), QStringLiteral("KR5041XLC"));
    QCOMPARE(row4->text(3), QStringLiteral("lkr99999999900004"));
    // Each row's tag is its CLXH value, column 2; here that is KR5041XLC for ID 4.
    QCOMPARE(row4->data(0, frmMerchList::kTagRole).toString(), QStringLiteral("KR5041XLC"));
    QCOMPARE(row4->data(0, frmMerchList::kImageRole).toInt(), frmMerchList::kPlainImage);
    QVERIFY(env_->messages.requests.isEmpty());
}

void QualityListTest::searches_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<QStringList>("ids");
    // An exact search compares the whole field without regard to case, while a pattern search
    // finds the value anywhere in it. For example, "12345678900" lies inside the VINs of rows 1 to
    // 3 but not row 4.
    QTest::newRow("exact model shared by two rows") << "CLXH" << "KR5160XXY" << false << QStringList{"3", "1"};
    QTest::newRow("exact without case") << "CLXH" << "kr5160xxy" << false << QStringList{"3", "1"};
    QTest::newRow("exact VIN in other case") << "CLSBDH" << "LKR99999999900004" << false << QStringList{"4"};
    QTest::newRow("exact is not a part") << "CLSBDH" << "LKR123" << false << QStringList{};
    QTest::newRow("pattern part of VIN") << "CLSBDH" << "12345678900" << true << QStringList{"3", "2", "1"};
    QTest::newRow("pattern without case") << "CLSBDH" << "LKR9999" << true << QStringList{"4"};
    QTest::newRow("field name in lower case") << "clxh" << "KR5160CCY" << false << QStringList{"2"};
    // The quote is part of the value; nothing matches, nothing fails.
    QTest::newRow("quote in value") << "CLXH" << "O'Neil" << true << QStringList{};
}

void QualityListTest::searches()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, pattern);
    QFETCH(QStringList, ids);
    openQuality();
    // The QPointer becomes null if the search destroys the window, so the checks below can tell a
    // refresh in place from a replaced window.
    const QPointer<frmMerchList> before = frmMerchEEE::Existing();
    searchQuality(field, value, pattern);
    // On failure, the texts of any shown messages become the failure message.
    QVERIFY2(env_->messages.requests.isEmpty(), qPrintable(env_->messages.texts().join('|')));
    // Shown anew where it stands, as a new opening shows the list: the search texts as designed.
    QVERIFY(before);
    QCOMPARE(frmMerchEEE::Existing(), before.data());
    QCOMPARE(pageIds(before), ids);
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %1 条.").arg(ids.size()));
    // After a search that completes, the search texts go back to their opening state: WZHGZBH in
    // Combo1 and an empty Text3.
    QCOMPARE(child<QComboBox>(before, "Combo1")->currentText(), QStringLiteral("WZHGZBH"));
    QCOMPARE(child<QLineEdit>(before, "Text3")->text(), QString());
}

void QualityListTest::searchRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // FZRQ is refused even with an empty value, so the issue-date check comes before the
    // empty-value check.
    QTest::newRow("issue date") << "FZRQ" << "2026-11-03" << "请点发证时间搜索！";
    QTest::newRow("issue date before empty value") << "FZRQ" << "" << "请点发证时间搜索！";
    QTest::newRow("empty field") << "" << "x" << "搜索项不能为空！";
    QTest::newRow("empty value") << "CLXH" << "" << "搜索项不能为空！";
    // A column of H_CL that the list does not offer.
    QTest::newRow("column not offered") << "CLMC" << "x" << "搜索项 [CLMC] 没有找到！";
    // The field is matched against the columns the list offers, so any text that is not one of
    // them, including a statement, gets the not-found message.
    QTest::newRow("statement as field") << "1=1 or CLXH" << "x" << "搜索项 [1=1 or CLXH] 没有找到！";
    // A control character is refused before the file is read.
    const QString control = kopr::ControlCharacterRefusal();
    // The NUL is appended with QChar(0) because a string literal would end at that character.
    QTest::newRow("NUL in the value") << "CLXH" << QString(QStringLiteral("KR") + QChar(0)) << control;
    QTest::newRow("line break in the value") << "CLSBDH" << "LKR\r\n1" << control;
    QTest::newRow("tab in the value") << "ZCHGZBH" << "W\t1" << control;
    QTest::newRow("DEL in the value") << "CLXH" << "KR\x7f" << control;
}

void QualityListTest::searchRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    frmMerchList* list = openQuality();
    // Each refusal is checked for both the exact and the pattern button. Messages are cleared on
    // each pass, so exactly one message is expected each time. The kept filter and the window
    // itself must stay unchanged.
    for (bool pattern : {false, true}) {
        env_->messages.clear();
        searchQuality(field, value, pattern);
        QCOMPARE(env_->messages.texts(), QStringList{message});
        QCOMPARE(frmMain::Instance()->TextValue(2), kopr::qc::AllCondition());
        QCOMPARE(frmMerchEEE::Existing(), list);
    }
}

void QualityListTest::stoppedSearchChangesNothing_data()
{
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<int>("through");  // readings of the file that end before the reader stalls
    // Two rows per button. through 0 stalls the first reading. through 1 lets one reading finish
    // and stalls only a later one, which a search that reads once never reaches.
    for (const bool pattern : {false, true}) {
        const char* button = pattern ? "模糊搜索" : "搜索";
        QTest::addRow("%s, the reading stalls at once", button) << pattern << 0;
        // The search reads the file once: it is not stopped. (It once read the file a second
        // time to show the rows, and 取消 there left an empty list and the condition kept.)
        QTest::addRow("%s, a reading after the first one stalls", button) << pattern << 1;
    }
}

// 取消 in the progress window of a search's reading leaves the list as it stood: its rows, its
// search texts and the kept condition; opened again, it shows the rows of that condition. A
// search not stopped reads the file once.
void QualityListTest::stoppedSearchChangesNothing()
{
    QFETCH(bool, pattern);
    QFETCH(int, through);
    openQuality();
    // An exact search runs first with the real reader, giving a known state to compare against:
    // rows 3 and 1, the kept condition, and the status line.
    searchQuality(QStringLiteral("CLXH"), QStringLiteral("KR5160XXY"), false);
    const QPointer<frmMerchList> list = frmMerchEEE::Existing();
    const QStringList ids{"3", "1"};
    QCOMPARE(pageIds(list), ids);
    const QString kept = frmMain::Instance()->TextValue(2);
    const QString status = statusText();

    const QString real = kopr::access::ReaderProgram();
    // The guard puts the real reader back even when a QVERIFY returns early from the test.
    const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
    const QString count = env_->path(QStringLiteral("readings"));
    QVERIFY(useStallingReader(*env_, count, through));
    kopr::test::CancelReadingWhenShown cancel;
    const QString value = QStringLiteral("lkr99999999900004");
    searchQuality(QStringLiteral("CLSBDH"), value, pattern);
    cancel.stop();
    // Whether 取消 was pressed decides which set of checks below applies.
    const bool stopped = cancel.pressed();
    QFile readings(count);
    QVERIFY(readings.open(QIODevice::ReadOnly));
    // The counter file holds the number of times the reader program was run during the second
    // search.
    const int read = readings.readAll().trimmed().toInt();

    QVERIFY2(env_->messages.requests.isEmpty(), qPrintable(env_->messages.texts().join('|')));
    QVERIFY(list);
    QCOMPARE(frmMerchEEE::Existing(), list.data());
    QVERIFY(!kopr::LoadFailed(list));
    // With through 0 the first reading never ends, so the search can only have returned because it
    // was stopped.
    if (through == 0)
        QVERIFY(stopped);
    // A search that was not stopped read the file exactly once, shows row 4 alone, and keeps its
    // own new condition.
    if (!stopped) {
        QCOMPARE(read, 1);
        QCOMPARE(pageIds(list), QStringList{"4"});
        QCOMPARE(frmMain::Instance()->TextValue(2),
                 pattern ? kopr::qc::PatternCondition(QStringLiteral("CLSBDH"), value)
                         : kopr::qc::ExactCondition(QStringLiteral("CLSBDH"), value));
        return;
    }
    // A stopped search keeps the old rows, status and condition. Unlike a finished search, it
    // leaves the clerk's texts, CLSBDH and the value, in place.
    QCOMPARE(pageIds(list), ids);
    QCOMPARE(statusText(), status);
    QCOMPARE(child<QComboBox>(list, "Combo1")->currentText(), QStringLiteral("CLSBDH"));
    QCOMPARE(child<QLineEdit>(list, "Text3")->text(), value);
    QCOMPARE(frmMain::Instance()->TextValue(2), kept);
    // The real reader is set again before reopening. The counter is already past `through`, so the
    // script would stall on the reopening's reading.
    kopr::access::SetReaderProgram(real);
    frmMerchEEE::Unload();
    flushDeletes();
    // A new list reads the condition kept in Text2, so it shows rows 3 and 1 again.
    QCOMPARE(pageIds(openQuality()), ids);
}

void QualityListTest::filterOutlivesTheWindow()
{
    openQuality();
    searchQuality(QStringLiteral("CLXH"), QStringLiteral("KR5160XXY"), false);
    // The exact condition is stored as text in the main window's Text2, so it survives closing the
    // list, and a reopened list shows the same rows.
    QCOMPARE(frmMain::Instance()->TextValue(2), QStringLiteral(" where CLXH='KR5160XXY'"));
    click(frmMerchEEE::Existing(), "XPButton3");  // 关闭
    QVERIFY(!frmMerchEEE::Existing());
    flushDeletes();
    QCOMPARE(pageIds(openQuality()), (QStringList{"3", "1"}));
}

void QualityListTest::recordFillsTheForm()
{
    frmMerchList* list = openQuality();
    selectRow(list, QStringLiteral("3"));
    click(list, "cmdEdit");  // "添加(&A)" shows the record; it adds nothing
    frmRegister04gl08* form = frmRegister04gl08::Existing();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("合格证新信息管理"));
    // The selected row's ID, VIN, model and vehicle name land in boxes 42, 6, 5 and 4.
    QCOMPARE(form->Text(42)->text(), QStringLiteral("3"));
    QCOMPARE(form->Text(6)->text(), QStringLiteral("LKR12345678900003"));
    QCOMPARE(form->Text(5)->text(), QStringLiteral("KR5160XXY"));
    QCOMPARE(form->Text(4)->text(), QStringLiteral("厢式运输车"));
    QCOMPARE(form->Text(34)->text(), QString());  // ZBZL holds no value: filled empty, form shown
    QVERIFY(!form->Text(44)->text().isEmpty());   // fzrq read from FZRQ (names without case)
    QCOMPARE(form->Text(2)->text(), QString());   // not filled by the list

    // A second row reuses the one form; a double-click does the same as the button.
    selectRow(list, QStringLiteral("4"));
    QTreeWidget* tree = list1(list);
    // Emitting the signal directly runs the double-click handler without simulating a mouse.
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    // The same pointer shows that the second row reused the open form rather than creating
    // another.
    QCOMPARE(frmRegister04gl08::Existing(), form);
    QCOMPARE(form->Text(42)->text(), QStringLiteral("4"));
    // A quote in a stored value reaches the form unchanged.
    QCOMPARE(form->Text(4)->text(), QStringLiteral("O'Neil特种车"));
    QVERIFY(env_->messages.requests.isEmpty());

    // Closing the list leaves the record form open.
    frmMerchEEE::Unload();
    flushDeletes();
    QVERIFY(frmRegister04gl08::Existing());
}

void QualityListTest::recordFormCaptions_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("caption");
    QTest::newRow("certificate number, first box") << 1 << "1.合格证编号";
    QTest::newRow("certificate number, second box") << 45 << "1.合格证编号";
    QTest::newRow("brand") << 3 << "4.车辆品牌/车辆名称";
    QTest::newRow("vehicle name has its own caption") << 4 << "车辆名称";
    QTest::newRow("maker") << 51 << "单位名称";
    QTest::newRow("configuration") << 2 << "3.配置及特性";
    QTest::newRow("issue date") << 44 << "37.发证日期";
    QTest::newRow("manufacture date") << 43 << "36.制造日期";
    QTest::newRow("steering axles, second box") << 57 << "35.单位名称转向轴个数";
    QTest::newRow("operation date") << 53 << "38。操作日期";
    QTest::newRow("vehicle type") << 49 << ".车辆类型";
    QTest::newRow("production address") << 50 << "产品生产地址：";
}

void QualityListTest::recordFormCaptions()
{
    // The caption beside a box is the nearest label to its left on the same line.
    QFETCH(int, box);
    QFETCH(QString, caption);
    // Instance() is used here, not Existing(), so the test gets a form even when none is open.
    frmRegister04gl08* form = frmRegister04gl08::Instance();
    const QRect place = form->Text(box)->geometry();
    const QLabel* nearest = nullptr;
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        const QRect r = label->geometry();
        // Labels are skipped if their right edge reaches or passes the box's left edge, or if the
        // box's vertical centre falls outside their height.
        if (r.right() >= place.left() || place.center().y() < r.top() || place.center().y() > r.bottom())
            continue;
        // Of the remaining labels, the one whose right edge is largest is the one nearest to the
        // box on its left.
        if (!nearest || r.right() > nearest->geometry().right())
            nearest = label;
    }
    QVERIFY(nearest);
    QCOMPARE(nearest->text(), caption);
}

void QualityListTest::missingFileIsReportedOnce()
{
    // Text1 points at a file that does not exist. The list still opens, with no rows and exactly
    // one message.
    frmMain::Instance()->SetTextValue(1, env_->path(QStringLiteral("missing.mdb")));
    frmMerchList* list = openQuality();
    QVERIFY(list);
    QCOMPARE(env_->messages.requests.size(), 1);
    QCOMPARE(pageIds(list).size(), 0);
    // A search on a file that cannot be read reports once and keeps the filter.
    env_->messages.clear();
    searchQuality(QStringLiteral("CLXH"), QStringLiteral("KR5160XXY"), false);
    QCOMPARE(env_->messages.requests.size(), 1);
    // The failed search leaves the kept filter at AllCondition.
    QCOMPARE(frmMain::Instance()->TextValue(2), kopr::qc::AllCondition());
}

void QualityListTest::emptyPathOpensEmptyList()
{
    // With an empty path, the list opens empty without any message. cmdEdit with no row opens no
    // record form and shows no message.
    frmMain::Instance()->SetTextValue(1, QString());
    frmMerchList* list = openQuality();
    QVERIFY(list);
    QCOMPARE(pageIds(list).size(), 0);
    click(list, "cmdEdit");
    QVERIFY(env_->messages.requests.isEmpty());
    QVERIFY(!frmRegister04gl08::Existing());
}

void QualityListTest::pagesOfHundred()
{
    // Paging over H_CL is the template's: with "[全部]" and back.
    frmMerchList* list = openQuality();
    // With four rows, choosing page 0 or page 1 shows all of them, and the combo keeps its two
    // entries.
    list->ChoosePage(0);
    QCOMPARE(comboEntries(list), (QStringList{"[全部]", "1"}));
    QCOMPARE(pageIds(list).size(), 4);
    list->ChoosePage(1);
    QCOMPARE(pageIds(list), (QStringList{"4", "3", "2", "1"}));
    kopr::ListPage page;
    QString error;
    // The call asks for page 2 at three rows per page, newest first. IDs 4, 3 and 2 fill page 1,
    // so only ID 1 remains, while total still counts all four rows.
    QVERIFY(kopr::qc::ReadPage(file_, kopr::qc::AllCondition(), 2, 3, &page, &error));
    QCOMPARE(page.total, 4);
    QCOMPARE(page.rows.size(), 1);
    QCOMPARE(page.rows.first().first(), QStringLiteral("1"));
}

void QualityListTest::navigationItemOpensStoredFile()
{
    // The path is stored in row 1 of table 路径 and Text1 is emptied. Clicking XPButton13 must then
    // copy the stored path back into Text1 and open the list on that file.
    KOPR_EXEC(*env_, "UPDATE \"路径\" SET \"路径\" = ? WHERE \"ID\" = 1", file_);
    frmMain::Instance()->SetTextValue(1, QString());
    click(frmMain::Instance(), "XPButton13");  // "2010合格证"
    QCOMPARE(frmMain::Instance()->TextValue(1), file_);
    QVERIFY(frmMerchEEE::Existing());
    QCOMPARE(pageIds(frmMerchEEE::Existing()).size(), 4);
    QVERIFY(env_->messages.requests.isEmpty());
}

QTEST_MAIN(QualityListTest)
#include "test_quality_list.moc"
