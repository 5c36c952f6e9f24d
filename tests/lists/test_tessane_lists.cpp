// Tessane (the earlier edition): the three certificate lists with its button rows and search
// panels. They read their whole tables, newest first; a search checks and trims the panel's
// inputs and brings the list back to page 1. Every test here runs in the Tessane edition; the
// edition goes back to Brevik when the suite ends.
#include "Edition.h"
#include "EditionVariants.h"
#include "FTextBox.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "ListTestHelpers.h"
#include "ListVariants.h"
#include "Settings.h"
#include "XButton.h"
#include "XPButton.h"

#include <QApplication>
#include <QComboBox>
#include <QMap>

#include <memory>

using namespace kopr::test;

namespace {

// This is the one list with a single search box. tableOf maps it to Tavel公告参数.
const QString kParameters = QStringLiteral("frmMerch整车输入");

frmMerchList* openList(const QString& name)
{
    // qobject_cast yields null when the name opens something other than a frmMerchList; callers
    // check the result with QVERIFY.
    return qobject_cast<frmMerchList*>(kopr::ShowForm(name));
}

QString tableOf(const QString& name)
{
    // Any name other than the two handled here maps to 作废证, the table of frmMerch作废.
    return name == kParameters                 ? QStringLiteral("Tavel公告参数")
           : name == QStringLiteral("frmMerch") ? QStringLiteral("Tavel公告参数B")
                                                : QStringLiteral("作废证");
}

// The seven framed boxes of the certificate lists' panel, top to bottom.
const QStringList kCertificateBoxes = {
    QStringLiteral("txtZCHGZBH"), QStringLiteral("车辆型号名称代号"), QStringLiteral("车辆型号配置"),
    QStringLiteral("车辆识别号"), QStringLiteral("发动机编号"),       QStringLiteral("发证时间"),
    QStringLiteral("发证时间1")};

// findChild returns null when no FTextBox has that name. The callers dereference the result
// directly.
FTextBox* box(QWidget* form, const QString& name)
{
    return form->findChild<FTextBox*>(name);
}

QString caption(QWidget* form, const char* name)
{
    if (auto* button = child<XPButton>(form, name))
        return button->Caption();
    return QStringLiteral("<none>");
}

QStringList choiceItems(FCombo* combo)
{
    QStringList items;
    for (int i = 0; i < combo->ListCount(); ++i)
        items << combo->List(i);
    return items;
}

using Boxes = QMap<QString, QString>;  // box -> text typed

void pressEnter(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

}  // namespace

class TessaneListsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void panelAndButtonRow_data();
    void panelAndButtonRow();
    void oneFieldSearch_data();
    void oneFieldSearch();
    void eightInputSearch_data();
    void eightInputSearch();
    void searchFromAllRowsShowsPage1_data();
    void searchFromAllRowsShowsPage1();
    void advancedShowsPanelAndFocusesFirstInput_data();
    void advancedShowsPanelAndFocusesFirstInput();
    void reopenedListShowsPage1OfWholeTable_data();
    void reopenedListShowsPage1OfWholeTable();
    void titleClosePictureUnloads();
    void brevikKeepsItsOwnDesign();

private:
    // One environment serves the whole suite. It is created after the edition is set and reset
    // before the edition goes back to Brevik.
    std::unique_ptr<TestEnvironment> env_;
};

void TessaneListsTest::initTestCase()
{
    // The edition is set before the environment is built and before the forms and edition variants
    // are registered.
    kopr::SetEdition(kopr::Edition::Tessane);
    env_ = std::make_unique<TestEnvironment>();
    RegisterListForms();
    RegisterEditionVariants();
    // The lists open inside the main window. The focus checks later need it to be the active
    // window, because QApplication::focusWidget only reports focus in an active window.
    frmMain::Instance()->resize(1200, 900);
    frmMain::Instance()->show();
    QVERIFY(QTest::qWaitForWindowActive(frmMain::Instance()));
}

void TessaneListsTest::init()
{
    // The edition is set again before each test, so one that stops inside brevikKeepsItsOwnDesign
    // before switching back does not leave the next tests in Brevik.
    kopr::SetEdition(kopr::Edition::Tessane);
    // All three list tables are emptied, so each test's fillRows sets the exact row count and IDs.
    for (const char* table : {"Tavel公告参数", "Tavel公告参数B", "作废证"})
        KOPR_EXEC(*env_, QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromUtf8(table)));
    // MerchBar is cleared before each test. advancedShowsPanelAndFocusesFirstInput sets it to "n"
    // itself.
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar"), QString());
    env_->messages.clear();
}

void TessaneListsTest::cleanup()
{
    // Every list is unloaded after each test, so the next openList builds a new window with empty
    // inputs.
    unloadAllLists();
}

void TessaneListsTest::cleanupTestCase()
{
    // flushDeletes lets the deferred deletions run while the environment still exists.
    frmMain::Unload();
    flushDeletes();
    env_.reset();
    kopr::SetEdition(kopr::Edition::Brevik);
}

void TessaneListsTest::panelAndButtonRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("inputs");    // the panel's inputs, first to last
    QTest::addColumn<QStringList>("buttons");   // objectName=caption of the button row
    QTest::addColumn<QStringList>("absent");    // controls Brevik has there and Tessane not

    // Combo1 and FTextBox1 belong to Brevik's panel; brevikKeepsItsOwnDesign finds Combo1 again in
    // that edition.
    const QStringList absentEverywhere{QStringLiteral("Combo1"), QStringLiteral("FTextBox1")};
    // This list has only three buttons. "添加(&A)" is on cmdEdit here, and there is no cmdAdd at
    // all.
    QTest::newRow("Tessane 整车输入")
        << kParameters << QStringList{QStringLiteral("txt车辆型号")}
        << QStringList{"cmdEdit=添加(&A)", "XPButton1=最小化", "cmdSearch=高级(&S)"}
        // no "关闭" button (the title picture closes) and no "全部"
        << absentEverywhere + QStringList{"XPButton2", "XPButton3", "cmdAdd"};
    // The seven boxes plus the state combo make the eight inputs that eightInputSearch covers.
    const QStringList certificateInputs = kCertificateBoxes + QStringList{QStringLiteral("打证状态1")};
    const QStringList certificateButtons{"cmdAdd=添加(&A)", "cmdEdit=修改(&E)", "cmdDel=最小化",
                                         "cmdSearch=高级(&S)", "XPButton1=关闭"};
    QTest::newRow("Tessane frmMerch") << "frmMerch" << certificateInputs << certificateButtons
                                      << absentEverywhere + QStringList{"XPButton2"};
    QTest::newRow("Tessane frmMerch作废") << "frmMerch作废" << certificateInputs << certificateButtons
                                        << absentEverywhere + QStringList{"XPButton2"};
}

void TessaneListsTest::panelAndButtonRow()
{
    QFETCH(QString, name);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, absent);
    frmMerchList* list = openList(name);
    QVERIFY(list);

    auto* panel = child<QWidget>(list, "picRight");
    // Each input must sit inside the panel picRight and be either an FTextBox or an FCombo.
    for (const QString& input : inputs) {
        QWidget* control = panel->findChild<QWidget*>(input);
        QVERIFY2(control, qPrintable(input));
        QVERIFY2(qobject_cast<FTextBox*>(control) || qobject_cast<FCombo*>(control), qPrintable(input));
    }
    for (const QString& entry : buttons) {
        // Each entry is "objectName=caption"; the part before '=' names the button and the part
        // after is its expected caption.
        const QStringList parts = entry.split(QLatin1Char('='));
        QCOMPARE(caption(list, parts.at(0).toUtf8().constData()), parts.at(1));
    }
    for (const QString& missing : absent)
        QVERIFY2(!list->findChild<QWidget*>(missing), qPrintable(missing));
    QCOMPARE(child<XPButton>(panel, "cmdFind")->Caption(), QStringLiteral("搜索(&S)"));
    QCOMPARE(child<XButton>(panel, "cmdClose")->caption(), QStringLiteral("×"));

    if (name == kParameters) {
        QCOMPARE(child<QLabel>(panel, "Label3")->text(), QStringLiteral("车辆型号名称代号配置搜索"));
        QCOMPARE(child<QLabel>(panel, "Label5")->text(), QStringLiteral("车辆型号名称代号"));
        QVERIFY(box(list, QStringLiteral("txt车辆型号"))->AutoSelAll());
        QVERIFY(child<QLabel>(list, "imgTitleClose"));
    } else {
        QCOMPARE(child<QLabel>(panel, "Label3")->text(), QStringLiteral("合格证配置搜索"));
        QVERIFY(box(list, QStringLiteral("txtZCHGZBH"))->AutoSelAll());
        QVERIFY(box(list, QStringLiteral("车辆型号名称代号"))->AutoSelAll());
        QVERIFY(!box(list, QStringLiteral("车辆识别号"))->AutoSelAll());
        // BackColor is compared as an integer; the trailing comments give the same colours in hex.
        QCOMPARE(box(list, QStringLiteral("发证时间"))->BackColor(), 12640511);   // &HC0E0FF
        QCOMPARE(box(list, QStringLiteral("发证时间1"))->BackColor(), 12632319);  // &HC0C0FF
        auto* state = child<FCombo>(list, "打证状态1");
        // Added by the load step after the first page; nothing chosen.
        QCOMPARE(choiceItems(state), (QStringList{QString(), "未打证", "已打证"}));
        QCOMPARE(state->ListIndex(), -1);
        QVERIFY(state->Text().isEmpty());
        QVERIFY(!child<QLabel>(list, "imgTitleClose"));
    }
}

void TessaneListsTest::oneFieldSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");  // Enter in the box instead of "搜索(&S)"
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("loads");

    // An empty box, or one holding only blanks, is emptied and reported with "请指定条件!" instead of
    // loading.
    QTest::newRow("Tessane: empty box") << "" << false << "" << false;
    QTest::newRow("Tessane: blanks only, emptied") << "   " << false << "" << false;
    QTest::newRow("Tessane: blanks only, Enter") << "  " << true << "" << false;
    // The text narrows nothing: page 1 of the whole table, even for a text no row has.
    QTest::newRow("Tessane: text no row has") << "  ZZZ  " << false << "ZZZ" << true;
    QTest::newRow("Tessane: a model, Enter") << " M1" << true << "M1" << true;
    QTest::newRow("Tessane: a quote is only text") << "a' OR '1'='1" << false << "a' OR '1'='1" << true;
}

void TessaneListsTest::oneFieldSearch()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QString, kept);
    QFETCH(bool, loads);
    // This list shows 100 rows a page. Of 250 rows, newest first, page 1 holds 250..151, page 2
    // holds 150..51, and page 3 holds 50..1, so page 3 starts at 50.
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数"), 250));
    frmMerchList* list = openList(kParameters);
    list->ChoosePage(3);
    QCOMPARE(pageIds(list).first(), QStringLiteral("50"));

    FTextBox* model = box(list, QStringLiteral("txt车辆型号"));
    model->setText(typed);
    if (enter)
        pressEnter(model);
    else
        click(list, "cmdFind");

    QCOMPARE(model->Text(), kept);
    // Focus returns to the box whether the search came from Enter or from the button.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(model));
    if (loads) {
        QVERIFY(env_->messages.requests.isEmpty());
        // A loaded search shows page 1 of the whole table: 100 rows starting at 250. Page combo
        // entry 1 means page 1, because entry 0 is "[全部]".
        QCOMPARE(pageIds(list).size(), 100);
        QCOMPARE(pageIds(list).first(), QStringLiteral("250"));  // newest first
        QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
        QCOMPARE(statusText(), QStringLiteral("共 250 条商品记录, 当前页 100 条."));
        QCOMPARE(pagingButtons(list), QStringLiteral("0011"));
        // The page combo follows: the next page is page 2, not page 4.
        click(list, "cmdNext");
        QCOMPARE(pageIds(list).first(), QStringLiteral("150"));
    } else {
        // A search with nothing to search for leaves the page and the combo where they were, on
        // page 3.
        QCOMPARE(env_->messages.texts(), QStringList{QStringLiteral("请指定条件!")});
        QCOMPARE(env_->messages.requests.first().icon, kopr::MsgIcon::Information);
        QCOMPARE(pageIds(list).first(), QStringLiteral("50"));  // the page stays
        QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 3);
    }
}

void TessaneListsTest::eightInputSearch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Boxes>("typed");
    QTest::addColumn<int>("state");                      // 打证状态1 item chosen; -1 none
    QTest::addColumn<bool>("enter");  // Enter in txtZCHGZBH instead of "搜索(&S)"
    QTest::addColumn<bool>("loads");

    // Rows that load and rows that do not both expect no message at all, unlike the one-box list.
    QTest::newRow("Tessane frmMerch: all empty, page kept") << "frmMerch" << Boxes{} << -1 << false << false;
    Boxes blanks;
    for (const QString& name : kCertificateBoxes)
        blanks.insert(name, QStringLiteral("  "));
    QTest::newRow("Tessane frmMerch: blanks only, emptied") << "frmMerch" << blanks << -1 << false << false;
    // Item 0 of 打证状态1 is the empty item, so choosing it fills nothing.
    QTest::newRow("Tessane frmMerch: the empty item counts as not filled")
        << "frmMerch" << Boxes{} << 0 << false << false;
    QTest::newRow("Tessane frmMerch: 未打证 alone") << "frmMerch" << Boxes{} << 1 << false << true;
    QTest::newRow("Tessane frmMerch作废: 已打证 alone") << "frmMerch作废" << Boxes{} << 2 << false << true;
    // The date boxes take any text; nothing checks it as a date.
    QTest::newRow("Tessane frmMerch作废: any text as a date")
        << "frmMerch作废" << Boxes{{"发证时间", " not a date "}, {"发证时间1", "2026-13-45"}} << -1 << false << true;
    QTest::newRow("Tessane frmMerch: a padded VIN matching nothing")
        << "frmMerch" << Boxes{{"车辆识别号", "  NOPE "}} << -1 << false << true;
    QTest::newRow("Tessane frmMerch作废: last box only")
        << "frmMerch作废" << Boxes{{"发证时间1", "x"}} << -1 << false << true;
    // Enter in these boxes does nothing of its own: no trimming, no load.
    QTest::newRow("Tessane frmMerch: Enter does nothing")
        << "frmMerch" << Boxes{{"txtZCHGZBH", " B1 "}} << -1 << true << false;
}

void TessaneListsTest::eightInputSearch()
{
    QFETCH(QString, name);
    QFETCH(Boxes, typed);
    QFETCH(int, state);
    QFETCH(bool, enter);
    QFETCH(bool, loads);
    // The certificate lists show 50 rows a page. Of 250 rows, page 3 holds 150..101, so it starts
    // at 150.
    QVERIFY(fillRows(*env_, tableOf(name), 250));
    frmMerchList* list = openList(name);
    list->ChoosePage(3);
    QCOMPARE(pageIds(list).first(), QStringLiteral("150"));

    // Only the boxes named in the row are typed into. The others stay empty, which typed.value
    // returns for a name it lacks.
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        box(list, it.key())->setText(it.value());
    auto* choice = child<FCombo>(list, "打证状态1");
    // A state of -1 leaves the combo with nothing chosen.
    if (state >= 0)
        choice->setListIndex(state);
    FTextBox* first = box(list, QStringLiteral("txtZCHGZBH"));
    if (enter)
        pressEnter(first);
    else
        click(list, "cmdFind");

    QVERIFY(env_->messages.requests.isEmpty());  // never a message
    for (const QString& name : kCertificateBoxes) {
        const QString text = typed.value(name);
        // Enter leaves each text exactly as typed; the search button stores each text trimmed.
        QCOMPARE(box(list, name)->Text(), enter ? text : text.trimmed());
    }
    QCOMPARE(choice->ListIndex(), state);
    if (loads) {
        QCOMPARE(pageIds(list).size(), 50);
        QCOMPARE(pageIds(list).first(), QStringLiteral("250"));
        QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
        QCOMPARE(statusText(), QStringLiteral("共 250 条商品记录, 当前页 50 条."));
        QCOMPARE(pagingButtons(list), QStringLiteral("0011"));
    } else {
        QCOMPARE(pageIds(list).first(), QStringLiteral("150"));
        QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 3);
    }
    // Focus on txtZCHGZBH is expected only after the button.
    if (!enter)
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
}

void TessaneListsTest::searchFromAllRowsShowsPage1_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("entries");  // the page combo after the search
    QTest::addColumn<int>("index");
    const QString all = QStringLiteral("[全部]");
    // One page: the loader keeps the combo of "[全部]" ("[全部]", "[分页]"); entry 1 becomes "1".
    QTest::newRow("Tessane frmMerch: 30 rows") << 30 << QStringList{all, "1"} << 1;
    QTest::newRow("Tessane frmMerch: 120 rows") << 120 << QStringList{all, "1", "2", "3"} << 1;
    // An empty table leaves the page combo with no entries and nothing chosen.
    QTest::newRow("Tessane frmMerch: empty table") << 0 << QStringList() << -1;
}

void TessaneListsTest::searchFromAllRowsShowsPage1()
{
    QFETCH(int, rows);
    QFETCH(QStringList, entries);
    QFETCH(int, index);
    QVERIFY(fillRows(*env_, QStringLiteral("Tavel公告参数B"), rows));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    // The search starts from "[全部]", which shows every row, yet the result is paged again with at
    // most 50 rows shown.
    list->ChoosePage(0);  // "[全部]"
    box(list, QStringLiteral("车辆识别号"))->setText(QStringLiteral("VIN1"));
    click(list, "cmdFind");

    QCOMPARE(pageIds(list).size(), std::min(rows, 50));
    QCOMPARE(comboEntries(list), entries);
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), index);
    QCOMPARE(statusText(), QStringLiteral("共 %1 条商品记录, 当前页 %2 条.").arg(rows).arg(std::min(rows, 50)));
}

void TessaneListsTest::advancedShowsPanelAndFocusesFirstInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::newRow("Tessane 整车输入") << kParameters << "txt车辆型号";
    QTest::newRow("Tessane frmMerch") << "frmMerch" << "txtZCHGZBH";
    QTest::newRow("Tessane frmMerch作废") << "frmMerch作废" << "txtZCHGZBH";
}

void TessaneListsTest::advancedShowsPanelAndFocusesFirstInput()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    // MerchBar is set to "n" before the list opens, and the panel then starts hidden. Opening the
    // panel clears the setting, and closing it writes "n" back.
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar"), QStringLiteral("n"));
    frmMerchList* list = openList(name);
    auto* panel = child<QWidget>(list, "picRight");
    auto* advanced = child<XPButton>(list, "cmdSearch");
    QVERIFY(panel->isHidden());
    QVERIFY(advanced->isEnabled());

    advanced->click();
    QVERIFY(!panel->isHidden());
    QVERIFY(!advanced->isEnabled());
    QCOMPARE(GetAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar")), QString());
    // Opening the panel moves focus to its first input.
    QCOMPARE(QApplication::focusWidget(), panel->findChild<QWidget*>(first));

    child<XButton>(panel, "cmdClose")->click();
    QVERIFY(panel->isHidden());
    QVERIFY(advanced->isEnabled());
    QCOMPARE(GetAppSetting(QStringLiteral("Main"), QStringLiteral("MerchBar")), QStringLiteral("n"));
}

void TessaneListsTest::reopenedListShowsPage1OfWholeTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("holder");  // the main window's field Brevik keeps this list's filter in
    QTest::addColumn<QString>("first");
    QTest::newRow("Tessane 整车输入") << kParameters << 4 << "txt车辆型号";
    QTest::newRow("Tessane frmMerch") << "frmMerch" << 5 << "txtZCHGZBH";
    QTest::newRow("Tessane frmMerch作废") << "frmMerch作废" << 6 << "txtZCHGZBH";
}

void TessaneListsTest::reopenedListShowsPage1OfWholeTable()
{
    QFETCH(QString, name);
    QFETCH(int, holder);
    QFETCH(QString, first);
    QVERIFY(fillRows(*env_, tableOf(name), 250));
    // A Brevik filter left on the main window (where it still has the field) narrows nothing.
    frmMain::Instance()->SetTextValue(holder, QStringLiteral(" where 车辆识别号='VIN1'"));
    // The filter text is kept so the test can show that neither the search nor the paging writes
    // this field.
    const QString before = frmMain::Instance()->TextValue(holder);

    frmMerchList* list = openList(name);
    // Rows per page are read from the list: 100 for 整车输入 and 50 for the two certificate lists, as
    // the searches above show.
    const int perPage = list->RowsPerPage();
    QCOMPARE(pageIds(list).size(), perPage);
    // The list is moved to page 2 and searched, then paged again. This leaves page and input state
    // that the reopened window must not carry.
    list->ChoosePage(2);
    box(list, first)->setText(QStringLiteral("VIN1"));
    click(list, "cmdFind");
    list->ChoosePage(3);
    QCOMPARE(frmMain::Instance()->TextValue(holder), before);  // the search writes no holder

    // unloadAllLists closes the window, so openList below builds a new one.
    unloadAllLists();
    list = openList(name);
    QCOMPARE(pageIds(list).size(), perPage);
    QCOMPARE(pageIds(list).first(), QStringLiteral("250"));
    QCOMPARE(child<FCombo>(list, "cboPage")->ListIndex(), 1);
    QCOMPARE(statusText(), QStringLiteral("共 250 条商品记录, 当前页 %1 条.").arg(perPage));
    QVERIFY(box(list, first)->Text().isEmpty());  // a new window starts with empty inputs
    // Only the certificate lists have 打证状态1, so this check runs just where the combo is found.
    if (auto* choice = child<FCombo>(list, "打证状态1"))
        QCOMPARE(choice->ListIndex(), -1);
    // The holder field is cleared so that later tests do not find the Brevik filter.
    frmMain::Instance()->SetTextValue(holder, QString());
}

void TessaneListsTest::titleClosePictureUnloads()
{
    frmMerchList* list = openList(kParameters);
    // The QPointer shows when the widget object is deleted. Existing() becomes null at the click,
    // but the object itself is gone only after flushDeletes.
    QPointer<QWidget> form(list);
    auto* picture = child<QLabel>(list, "imgTitleClose");
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
    // The title picture must carry a 13 by 13 pixmap to be clickable.
    QCOMPARE(picture->pixmap().size(), QSize(13, 13));
    QTest::mouseClick(picture, Qt::LeftButton);
    QVERIFY(!frmMerch整车输入::Existing());
    flushDeletes();
    QVERIFY(form.isNull());
}

void TessaneListsTest::brevikKeepsItsOwnDesign()
{
    // Switched to Brevik, the lists ask for no variant and build Brevik's panel again.
    kopr::SetEdition(kopr::Edition::Brevik);
    // In Brevik, none of the three list names has a variant registered.
    for (const QString& name : {kParameters, QStringLiteral("frmMerch"), QStringLiteral("frmMerch作废")})
        QVERIFY(!kopr::FindListVariant(name));
    frmMerchList* list = openList(QStringLiteral("frmMerch"));
    // The Brevik design does not read the whole table, and its panel has Combo1 but not the
    // Tessane box txtZCHGZBH.
    QVERIFY(!list->Design().wholeTable);
    QVERIFY(child<QComboBox>(list, "Combo1"));
    QVERIFY(!child<FTextBox>(list, "txtZCHGZBH"));
    QCOMPARE(child<XPButton>(list, "cmdSearch")->Caption(), QStringLiteral("查询(&S)"));
    unloadAllLists();
    // The test switches back itself and checks that the Tessane variant is found again. If a check
    // above stops it early, init restores Tessane for the next test.
    kopr::SetEdition(kopr::Edition::Tessane);
    QVERIFY(kopr::FindListVariant(QStringLiteral("frmMerch")));
}

QTEST_MAIN(TessaneListsTest)
#include "test_tessane_lists.moc"
