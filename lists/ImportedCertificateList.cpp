/*
 * Reads the imported-certificate table imputedAAA for the list frmMerch导入数据管理 and fills the single
 * record dialog 导入数据管理. A search turns the six panel boxes into terms_, which holds equality terms
 * plus a date range on a normalised issue-date key. listSource turns terms_ into the PageSource
 * that both fetchPage and keyedRows read through GlobalConnection, once hasListColumns has
 * confirmed that every named column exists. editRow reads one row by ID on its own connection and
 * copies it into the dialog's boxes; the dialog's Delete removes the row whose ID Text9 holds. The
 * dialog is built on first use, held in a QPointer and released by Unload or when it is closed.
 */
#include "ImportedCertificateList.h"

#include "AllRowsModel.h"
#include "ControlFactory.h"
#include "Database.h"
#include "Globals.h"
#include "Look.h"
#include "PageReader.h"
#include "RecordDelete.h"
#include "Services.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidgetItem>

namespace kopr::imported {
namespace {

// The table every read of the list names; editRow and Delete spell the same name out in their own
// statements.
const QString kTable = QStringLiteral("imputedAAA");
// Item text, then sub-items 1..8.
const char* const kShownColumns[] = {"ID",     "合格证编号", "底盘号",   "底盘ID", "发动机号",
                                     "车辆型号", "车辆类型",   "发动机型号", "VN码"};

// The list names columns in quoted form, which SQLite would read as text when the column is
// missing: every named column is checked against the table first.
bool hasListColumns(db::Connection& connection, QString* error)
{
    const QStringList present = connection.columns(kTable);
    if (present.isEmpty())
        return true;  // no such table: the statement itself says so
    // 发证日期 is not shown, but IssueDateKey reads it for the date range, so it must exist as well.
    QStringList needed{QStringLiteral("发证日期")};
    for (const char* column : kShownColumns)
        needed << QString::fromUtf8(column);
    return db::HasEveryColumn(present, kTable, needed, error);
}

// One equality term on the quoted column, ending in " and " so that terms can be chained and
// AllRowsTerm can close them.
QString equalTerm(const char* column, const QString& value)
{
    return db::EqualCondition(db::QuoteIdent(QString::fromUtf8(column)), value) +
           QStringLiteral(" and ");
}

}  // namespace

QString IssueDateKey()
{
    // The day part of the stored text: what stands before the first blank (a time of day may
    // follow it), trimmed, with "/" read as "-". The schema indexes this very expression
    // ("imputedAAA_发证日"), so the range search reads that index: keep the two alike.
    const QString stored = QStringLiteral("trim(%1)").arg(db::QuoteIdent(QStringLiteral("发证日期")));
    // instr runs on the text with a blank appended, so it finds a position even when no time
    // follows: for "2010-05-13" the blank is at 11 and substr keeps all 10 characters.
    const QString d =
        QStringLiteral("replace(substr(%1, 1, instr(%1 || ' ', ' ') - 1), '/', '-')").arg(stored);
    const QString year = QStringLiteral("[0-9][0-9][0-9][0-9]");
    const QString one = QStringLiteral("[0-9]");
    const QString two = QStringLiteral("[0-9][0-9]");
    // (pattern, month, day) for the four ways a date is written with or without leading zeros.
    struct Form {
        QString month, day, monthPart, dayPart;
    };
    // Traced for "2010/5/2 8:30": the first blank is at 9, so d takes "2010/5/2" and the slash
    // becomes "2010-5-2". Only the one-one pattern matches, giving "2010" || "05" || "02" =
    // "20100502". For "2010-05-13 08:30:00" the two-two form gives "20100513".
    const Form forms[] = {
        {two, two, QStringLiteral("substr(%1, 6, 2)"), QStringLiteral("substr(%1, 9, 2)")},
        {one, two, QStringLiteral("'0' || substr(%1, 6, 1)"), QStringLiteral("substr(%1, 8, 2)")},
        {two, one, QStringLiteral("substr(%1, 6, 2)"), QStringLiteral("'0' || substr(%1, 9, 1)")},
        {one, one, QStringLiteral("'0' || substr(%1, 6, 1)"), QStringLiteral("'0' || substr(%1, 8, 1)")},
    };
    QString key = QStringLiteral("(CASE");
    // GLOB matches the whole string, so each pattern fixes the exact length, and text that fits
    // none of the four leaves CASE without a branch, so the key is NULL. The multi-argument arg
    // fills %1..%6 in one pass, so text already substituted is not scanned again.
    for (const Form& form : forms)
        key += QStringLiteral(" WHEN %1 GLOB '%2-%3-%4' THEN substr(%1, 1, 4) || %5 || %6")
                   .arg(d, year, form.month, form.day, form.monthPart.arg(d), form.dayPart.arg(d));
    return key + QStringLiteral(" END)");
}

// Example: number "A1" and from "20100101" give the number term and then the key >= '20100101'
// term, each ending in " and ". The comparison is on text, and a non-NULL key is always eight
// digits, so eight-digit bounds order like dates.
QString SearchTerms(const SearchTexts& texts)
{
    QString terms;
    if (!texts.number.isEmpty())
        terms += equalTerm("合格证编号", texts.number);
    if (!texts.model.isEmpty())
        terms += equalTerm("车辆型号", texts.model);
    if (!texts.vin.isEmpty())
        terms += equalTerm("VN码", texts.vin);
    if (!texts.engine.isEmpty())
        terms += equalTerm("发动机号", texts.engine);
    if (!texts.from.isEmpty())
        terms += IssueDateKey() + QStringLiteral(" >= ") + db::QuoteLiteral(texts.from) +
                 QStringLiteral(" and ");
    if (!texts.to.isEmpty())
        terms += IssueDateKey() + QStringLiteral(" <= ") + db::QuoteLiteral(texts.to) +
                 QStringLiteral(" and ");
    return terms;
}

// Comparing ID with itself restricts nothing for rows that have an ID, and gives the last " and "
// of SearchTerms an operand.
QString AllRowsTerm()
{
    return QStringLiteral("\"imputedAAA\".\"ID\" = \"imputedAAA\".\"ID\"");
}

}  // namespace kopr::imported

namespace {

// panelInputsTrimmed reads the panel's inputs by position into SearchTexts (number, model, vin,
// engine, from, to), so the six boxes below must keep this order.
kopr::ListDesign importedDesign()
{
    kopr::ListDesign d;
    d.name = QStringLiteral("frmMerch导入数据管理");
    d.caption = QStringLiteral("导入数据管理");
    d.title = QStringLiteral("导入数据管理");
    d.rowsPerPage = 50;
    kopr::UsePanelSearchLayout(d);
    // The nine headings follow kShownColumns, since the row's item text and sub-items come from
    // those columns in the same order.
    d.columns = {{QStringLiteral("ID"), 35},        {QStringLiteral("合格证编号"), 121},
                 {QStringLiteral("底盘号"), 120},    {QStringLiteral("底盘ID"), 100},
                 {QStringLiteral("发动机号"), 100},  {QStringLiteral("车辆型号"), 110},
                 {QStringLiteral("车辆类型"), 110},  {QStringLiteral("发动机型号"), 100},
                 {QStringLiteral("VN码"), 90}};
    d.minimise = QRect(2280, 660, 975, 345);
    d.titleClose = QRect(11760, 720, 210, 195);
    d.panelInputs = {kopr::PanelSearchBox("txtZCHGZBH", "合格证编码:", 0),
                     kopr::PanelSearchBox("车辆型号名称代号", "车型:", 1),
                     kopr::PanelSearchBox("车辆识别号", "车辆识别号", 2),
                     kopr::PanelSearchBox("发动机编号", "发动机编号", 3),
                     kopr::PanelSearchBox("发证时间", "发证开始时间", 4),
                     kopr::PanelSearchBox("发证时间1", "发证结束时间", 5)};
    d.find = QRect(720, 3480, 1095, 345);
    return d;
}

}  // namespace

frmMerch导入数据管理::frmMerch导入数据管理() : frmMerchList(importedDesign()) {}

QString frmMerch导入数据管理::Condition() const
{
    return QStringLiteral("Where ") + terms_ + kopr::imported::AllRowsTerm();
}

// Every search rebuilds terms_ from scratch, so a box emptied since the last search drops its
// term. value() gives an empty text for a position the panel lacks, which adds no term.
void frmMerch导入数据管理::panelInputsTrimmed()
{
    QStringList texts;
    for (QWidget* input : std::as_const(panelInputs_))
        texts << static_cast<FTextBox*>(input)->Text();
    terms_ = kopr::imported::SearchTerms({texts.value(0), texts.value(1), texts.value(2),
                                          texts.value(3), texts.value(4), texts.value(5)});
}

// The page index argument is unnamed and unused; ReadCountedPage writes page->pageIndex and
// page->total itself.
bool frmMerch导入数据管理::fetchPage(qint64, qint64 pageSize, kopr::ListPage* page,
                                    QString* error)
{
    kopr::db::Connection& connection = GlobalConnection();
    if (!kopr::imported::hasListColumns(connection, error))
        return false;
    const kopr::PageSource source = listSource();
    const kopr::PageStatement run = kopr::StatementsOn(connection);
    page->anchors->owner = connection.database().connectionName();
    return kopr::ReadCountedPage(run, source, &page->total, &page->pageIndex, pageSize,
                                 &page->rows, error, page->anchors);
}

bool frmMerch导入数据管理::keyedRows(kopr::KeyedRows* rows, QString* error)
{
    if (!kopr::imported::hasListColumns(GlobalConnection(), error))
        return false;
    // The same source as fetchPage, so keyed reads follow the same search as the shown pages.
    const kopr::PageSource source = listSource();
    *rows = kopr::KoprKeyedRows(source, int(source.columns.size()), {});
    return true;
}

kopr::PageSource frmMerch导入数据管理::listSource() const
{
    kopr::PageSource source;
    source.table = kopr::imported::kTable;
    for (const char* column : kopr::imported::kShownColumns)
        source.columns << QString::fromUtf8(column);
    // Without a term the condition is met by every row: left out, the count reads the ID index.
    if (!terms_.isEmpty())
        source.condition = Condition();
    return source;
}

void frmMerch导入数据管理::editRow(QTreeWidgetItem* item, bool fromButton)
{
    Q_UNUSED(fromButton);
    if (!item) {
        kopr::MsgBox(QStringLiteral("请先选择一条记录！"), kopr::MsgIcon::Information);
        return;
    }
    // A text that is not a number still runs the query (with id 0) and is then reported as not
    // found.
    const QString idText = item->text(0);
    bool isNumber = false;
    const qint64 id = idText.toLongLong(&isNumber);
    QString error;
    // A connection of its own from OpenKopr rather than GlobalConnection. Each failure below is
    // shown in a message box and leaves the dialog untouched.
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&error);
    if (!connection) {
        kopr::MsgBox(error, kopr::MsgIcon::Critical);
        return;
    }
    if (!kopr::imported::hasListColumns(*connection, &error)) {
        kopr::MsgBox(error, kopr::MsgIcon::Critical);
        return;
    }
    QStringList columns;
    for (const char* column : kopr::imported::kShownColumns)
        columns << kopr::db::QuoteIdent(QString::fromUtf8(column));
    bool ok = false;
    QSqlQuery query = connection->query(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                                            QStringLiteral(" FROM \"imputedAAA\" WHERE \"ID\" = ?"),
                                        {id}, &ok);
    if (!ok) {
        kopr::MsgBox(connection->lastError(), kopr::MsgIcon::Critical);
        return;
    }
    if (!isNumber || !query.next()) {
        kopr::MsgBox(QStringLiteral("ID [%1] 没有找到！").arg(idText), kopr::MsgIcon::Information);
        return;
    }
    // Text9 takes the ID; Text1..Text8 the other columns in the order they are shown.
    导入数据管理* dialog = 导入数据管理::Instance();
    const int boxes[] = {9, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int c = 0; c < 9; ++c) {
        QLineEdit* box = dialog->Text(boxes[c]);
        box->setText(kopr::db::Text(query.value(c)));
        // Puts the caret at the start, so the beginning of a text longer than the box is visible.
        box->setCursorPosition(0);
    }
    导入数据管理::Show();
}

void frmMerch导入数据管理::reopen()
{
    Unload();
    Show();
}

void frmMerch导入数据管理::unload()
{
    Unload();
}

// The record dialog.

QPointer<导入数据管理> 导入数据管理::instance_;

// Built on first use; the QPointer turns null when the widget is deleted, so a dialog destroyed
// elsewhere is rebuilt here.
导入数据管理* 导入数据管理::Instance()
{
    if (!instance_)
        instance_ = new 导入数据管理();
    return instance_;
}

// Never creates a dialog: returns nullptr when none is alive.
导入数据管理* 导入数据管理::Existing()
{
    return instance_;
}

导入数据管理* 导入数据管理::Show()
{
    导入数据管理* dialog = Instance();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// instance_ is cleared before the widget goes, so a later Instance builds a fresh dialog even
// while this one is waiting for deletion by the event loop.
void 导入数据管理::Unload()
{
    if (导入数据管理* dialog = instance_) {
        instance_ = nullptr;
        dialog->hide();
        dialog->deleteLater();
    }
}

namespace {

// One labelled box on the two-column grid; box is the N of its TextN name.
struct DialogBox {
    int box;
    const char* label;
    int column;  // 0 left, 1 right
    int row;
};

const DialogBox kDialogBoxes[] = {
    {1, "合格证编号", 0, 0}, {2, "底盘号", 0, 1},   {3, "底盘ID", 0, 2},
    {4, "发动机号", 0, 3},   {9, "ID", 0, 4},       {5, "车辆型号", 1, 0},
    {6, "车辆类型", 1, 1},   {7, "发动机型号", 1, 2}, {8, "VN码", 1, 3},
};

constexpr int kLabelWidth = 84;
constexpr int kBoxWidth = 170;
// 278 pixels: a label, a box and a 24-pixel gap.
constexpr int kColumnWidth = kLabelWidth + kBoxWidth + 24;
constexpr int kRowHeight = 32;
constexpr int kMargin = 16;

}  // namespace

导入数据管理::导入数据管理()
{
    setObjectName(QStringLiteral("导入数据管理"));
    setWindowTitle(QStringLiteral("导入数据管理"));
    for (const DialogBox& entry : kDialogBoxes) {
        // Worked: box 5 sits in column 1, row 0, so x = 16 + 278 = 294 and y = 16. Its label takes
        // (294, 19, 78, 22) and its box (378, 16, 170, 26).
        const int x = kMargin + entry.column * kColumnWidth;
        const int y = kMargin + entry.row * kRowHeight;
        auto* label = new QLabel(QString::fromUtf8(entry.label), this);
        label->setObjectName(QStringLiteral("Label%1").arg(entry.box));
        label->setGeometry(x, y + 3, kLabelWidth - 6, kRowHeight - 10);
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text%1").arg(entry.box));
        box->setGeometry(x + kLabelWidth, y, kBoxWidth, kRowHeight - 6);
        text_[entry.box] = box;
    }
    text_[9]->setText(QStringLiteral("Text9"));
    // Text10..Text17 exist so that Text(n) answers for every n up to 17; they are never shown.
    for (int n = 10; n <= 17; ++n) {
        auto* hidden = new QLineEdit(this);
        hidden->setObjectName(QStringLiteral("Text%1").arg(n));
        hidden->setVisible(false);
        text_[n] = hidden;
    }
    // The boxes fill rows 0..4 and end at 16 + 160; with an 8-pixel gap the buttons start at 184.
    const int buttonsTop = kMargin + 5 * kRowHeight + 8;
    auto* modify = new QPushButton(QStringLiteral("修改"), this);
    modify->setObjectName(QStringLiteral("Command1"));
    modify->setGeometry(kMargin + kLabelWidth, buttonsTop, 90, 28);
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("Command2"));
    remove->setGeometry(kMargin + kColumnWidth + kLabelWidth, buttonsTop, 90, 28);
    connect(remove, &QPushButton::clicked, this, [this] { Delete(); });

    // 572 by 228: two columns plus one margin wide, the buttons plus a margin high.
    setFixedSize(2 * kColumnWidth + kMargin, buttonsTop + 28 + kMargin);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLineEdit* 导入数据管理::Text(int n) const
{
    // Index 0 of text_ is never filled; any n outside 1..17 gives nullptr.
    return n >= 1 && n <= 17 ? text_[n] : nullptr;
}

void 导入数据管理::closeEvent(QCloseEvent* event)
{
    // Closed, the dialog is released; the next record step loads it anew.
    if (instance_ == this)
        instance_ = nullptr;
    event->accept();
    deleteLater();
}

void 导入数据管理::Delete()
{
    // The ID is read from Text9 at the moment of the click, so the text in that box decides which
    // row the delete addresses.
    kopr::DeleteRecordAfterQuestions({QStringLiteral("是否删除这条合格证数据？"),
                                      QStringLiteral("删除导入合格证数据的一条记录，请细心，不可恢复！"),
                                      QStringLiteral("imputedAAA"), text_[9]->text(),
                                      QStringLiteral("记录删除成功！")});
}
