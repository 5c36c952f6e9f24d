#include "OutsideCertificateList.h"

#include "AllRowsModel.h"
#include "ControlFactory.h"
#include "Database.h"
#include "FormRegistry.h"
#include "Look.h"
#include "OutsideServer.h"
#include "PageReader.h"
#include "Services.h"
#include "frmRegister04glAA.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <iterator>

namespace kopr::outsidelist {
namespace {

const char* const kCatalog = "KOPR";
const char* const kTable = "VC_VEHICLE081";
const char* const kRecordForm = "frmRegister04glAA";

// Item text, then sub-items 1..8; the item's tag is CLXH.
const char* const kShownColumns[] = {"ID",       "ZCHGZBH", "WZHGZBH", "DPHGZBH", "FZRQ",
                                     "CLZZQYMC", "CLLX",    "CLXH",    "FDJXH"};
constexpr int kTagColumn = 7;
// The columns the search names, besides the shown ones.
const char* const kSearchOnlyColumns[] = {"CLSBDH", "FDJH"};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString table()
{
    return db::QuoteIdent(text(kTable));
}

// The table's column names as the database spells them; false with *error when the table
// cannot be read.
bool tableColumns(outside::OutsideDatabase& database, QStringList* columns, QString* error)
{
    bool ok = false;
    QSqlQuery query = database.query(QStringLiteral("SELECT * FROM ") + table() +
                                         QStringLiteral(" WHERE 1 = 0"),
                                     {}, &ok);
    if (!ok) {
        *error = database.lastError();
        return false;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        *columns << record.fieldName(i);
    return true;
}

QString missingColumn(const QString& column)
{
    return db::MissingColumnText(text(kTable), column);
}

// The list names its columns in quoted form, which SQLite would read as text when a column is
// missing: every named column is checked against the table first (without regard to case).
bool hasListColumns(outside::OutsideDatabase& database, QString* error)
{
    QStringList present;
    if (!tableColumns(database, &present, error))
        return false;
    QStringList needed;
    for (const char* column : kShownColumns)
        needed << text(column);
    for (const char* column : kSearchOnlyColumns)
        needed << text(column);
    return db::HasEveryColumn(present, text(kTable), needed, error);
}

// Opens the catalog anew and runs one reading on it with the list's source in the catalog's
// dialect (`condition` empty: every row); the connection and its statements are let go when it
// returns, so nothing stays open between pages, slices of keys or rows read by key. On any
// thread: the connection is made and let go on the caller's.
using CatalogReading = std::function<bool(outside::OutsideDatabase& database, const PageStatement& run,
                                          const PageSource& source, QString* error)>;
bool onCatalog(const QString& condition, bool checkColumns, const CatalogReading& read, QString* error)
{
    outside::OutsideDatabase database(text(kCatalog));
    if (!database.open()) {
        *error = database.lastError();
        return false;
    }
    if (checkColumns && !hasListColumns(database, error))
        return false;
    PageSource source;
    source.table = text(kTable);
    for (const char* column : kShownColumns)
        source.columns << text(column);
    source.condition = condition;
    source.dialect = database.dialect() == outside::Dialect::SqlServer ? PageDialect::SqlServer
                                                                       : PageDialect::Sqlite;
    const PageStatement run = [&database](const QString& sql, const QVariantList& values,
                                          QSqlQuery* query, QString* failure) {
        bool ok = false;
        *query = database.query(sql, values, &ok);
        if (!ok)
            *failure = database.lastError();
        return ok;
    };
    return read(database, run, source, error);
}

void tagRows(ListPage* page)
{
    for (const QStringList& row : std::as_const(page->rows))
        page->tags << row.value(kTagColumn);
}

QString equalTerm(const char* column, const QString& value)
{
    return db::EqualCondition(db::QuoteIdent(text(column)), value) + QStringLiteral(" and ");
}

QString containsTerm(const char* column, const QString& value)
{
    return db::ContainsCondition(db::QuoteIdent(text(column)), value) + QStringLiteral(" and ");
}

}  // namespace

const RecordBox kRecordBoxes[kRecordBoxCount] = {
    {"ID", 42},        {"ZCHGZBH", 1},  {"WZHGZBH", 45},  {"CLZZQYMC", 51},
    {"CLPP", 3},       {"CLMC", 4},     {"CLXH", 5},      {"CLSBDH", 6},
    {"CJH", 7},        {"CSYS", 8},     {"DPXH", 9},      {"DPID", 10},
    {"DPHGZBH", 11},   {"FDJXH", 12},   {"FDJH", 13},     {"RLZL", 14},
    {"PL", 15},        {"GL", 16},      {"PFBZ", 17},     {"WKC", 18},
    {"WKK", 19},       {"WKG", 20},     {"HXNBC", 21},    {"HXNBK", 22},
    {"HXNBG", 23},     {"GBTHPS", 24},  {"LTS", 25},      {"LTGG", 26},
    {"QLJ", 27},       {"HLJ", 28},     {"ZJ", 29},       {"ZH", 30},
    {"ZS", 31},        {"ZXXS", 32},    {"ZZL", 33},      {"ZBZL", 34},
    {"EDZZL", 35},     {"ZZLLYXS", 36}, {"ZQYZZL", 37},   {"BGCAZZDYXZZL", 38},
    {"JSSZCRS", 39},   {"EDZK", 40},    {"ZGCS", 41},     {"clzzrq", 43},
    {"fzrq", 44},      {"czrq", 53},    {"BZ", 46},       {"QYBZ", 47},
    {"QYQTXX", 48},    {"CLLX", 49},    {"CPSCDZ", 50},
};

QString SearchTerms(const SearchTexts& texts)
{
    QString terms;
    if (!texts.number.isEmpty())
        terms += equalTerm("ZCHGZBH", texts.number);
    if (!texts.model.isEmpty())
        terms += containsTerm("CLXH", texts.model);
    if (!texts.vin.isEmpty())
        terms += containsTerm("CLSBDH", texts.vin);
    if (!texts.engine.isEmpty())
        terms += containsTerm("FDJH", texts.engine);
    if (!texts.issued.isEmpty())
        terms += equalTerm("FZRQ", texts.issued);
    return terms;
}

QString AllRowsTerm()
{
    return table() + QStringLiteral(".\"ID\" = ") + table() + QStringLiteral(".\"ID\"");
}

}  // namespace kopr::outsidelist

namespace {

using kopr::outsidelist::text;

// Shows a column's texts centred, as its header.
class CentredColumn : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }
};
constexpr int kCentredColumn = 5;  // CLZZQYMC

kopr::ListDesign outsideDesign()
{
    kopr::ListDesign d;
    d.name = QStringLiteral("修改打印证A");
    d.caption = QStringLiteral("合格证状况");
    d.title = QStringLiteral("Korlan合格证状况");
    d.rowsPerPage = 50;
    kopr::UsePanelSearchLayout(d);
    d.columns = {{QStringLiteral("ID"), 51},       {QStringLiteral("ZCHGZBH"), 121},
                 {QStringLiteral("WZHGZBH"), 120}, {QStringLiteral("DPHGZBH"), 101},
                 {QStringLiteral("FZRQ"), 80},     {QStringLiteral("CLZZQYMC"), 120},
                 {QStringLiteral("CLLX"), 80},     {QStringLiteral("CLXH"), 100},
                 {QStringLiteral("FDJXH"), 100}};
    d.titleClose = QRect(11760, 735, 195, 195);
    d.panelInputs = {kopr::PanelSearchBox("txtZCHGZBH", "合格证编码:", 0),
                     kopr::PanelSearchBox("txtCLXH", "车型:", 1),
                     kopr::PanelSearchBox("txtCLSBDH", "底盘号:", 2),
                     kopr::PanelSearchBox("txtFDJH", "发动机号:", 3),
                     kopr::PanelSearchBox("txtFZRQ", "发证日期:", 4)};
    d.find = QRect(720, 2880, 1095, 345);
    d.emptySearchMessage = QStringLiteral("请指定条件!");
    return d;
}

// A heading of the search panel: a title strip like the panel's own, with nothing under it.
void panelHeading(QWidget* panel, const QString& name, const QString& caption, int top)
{
    auto* strip = new QWidget(panel);
    strip->setObjectName(name + QStringLiteral("Strip"));
    strip->setGeometry(kopr::TwipRect(30, top, 2565, 330));
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, kopr::VbColor(0xD9BC8C));
    strip->setPalette(palette);
    auto* label = new QLabel(caption, panel);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->move(kopr::Px(90), kopr::Px(top + 45));
    label->adjustSize();
}

}  // namespace

修改打印证A::修改打印证A() : frmMerchList(outsideDesign())
{
    // "删除(&D)" stands on the button row and does nothing.
    kopr::MakeXPButton(this, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"),
                       QRect(2280, 660, 975, 345));
    list1_->setItemDelegateForColumn(kCentredColumn, new CentredColumn(list1_));
    list1_->headerItem()->setTextAlignment(kCentredColumn, Qt::AlignCenter);
    panelHeading(picRight_, QStringLiteral("Label4"), QStringLiteral("合格证配置设定"), 3480);
    panelHeading(picRight_, QStringLiteral("Label6"), QStringLiteral("合格证配置列表过滤"), 4080);
}

QString 修改打印证A::Condition() const
{
    return QStringLiteral("Where ") + terms_ + kopr::outsidelist::AllRowsTerm();
}

void 修改打印证A::panelInputsTrimmed()
{
    QStringList texts;
    for (QWidget* input : std::as_const(panelInputs_))
        texts << static_cast<FTextBox*>(input)->Text();
    terms_ = kopr::outsidelist::SearchTerms(
        {texts.value(0), texts.value(1), texts.value(2), texts.value(3), texts.value(4)});
}

QString 修改打印证A::sourceCondition() const
{
    // Without a term the condition is met by every row: left out, the count can use an index.
    return terms_.isEmpty() ? QString() : Condition();
}

bool 修改打印证A::fetchPage(qint64, qint64 pageSize, kopr::ListPage* page, QString* error)
{
    // Its connection is opened for each page, so no change since the last count can be seen:
    // each page step counts anew.
    return kopr::outsidelist::onCatalog(
        sourceCondition(), true,
        [page, pageSize](kopr::outside::OutsideDatabase&, const kopr::PageStatement& run,
                         const kopr::PageSource& source, QString* failure) {
            if (!kopr::ReadCountedPage(run, source, &page->total, &page->pageIndex, pageSize,
                                       &page->rows, failure))
                return false;
            kopr::outsidelist::tagRows(page);
            return true;
        },
        error);
}

bool 修改打印证A::keyedRows(kopr::KeyedRows* rows, QString* error)
{
    using namespace kopr;
    using outsidelist::onCatalog;
    Q_UNUSED(error);
    const QString condition = sourceCondition();
    KeyedRows reader;
    reader.sortable = int(std::size(outsidelist::kShownColumns));
    // The count checks the table's columns, as each page does.
    reader.count = [condition](qint64* total, QString* failure) {
        return onCatalog(
            condition, true,
            [total](outside::OutsideDatabase&, const PageStatement& run, const PageSource& source,
                    QString* e) { return CountListRows(run, source, total, e); },
            failure);
    };
    reader.keys = [condition](const qint64* after, qint64 limit, QList<qint64>* keys, QString* failure) {
        return onCatalog(
            condition, false,
            [after, limit, keys](outside::OutsideDatabase&, const PageStatement& run,
                                 const PageSource& source, QString* e) {
                return ReadListKeys(run, source, after, limit, keys, e);
            },
            failure);
    };
    reader.rows = [condition](const QList<qint64>& keys, ListPage* page, QString* failure) {
        return onCatalog(
            condition, false,
            [&keys, page](outside::OutsideDatabase&, const PageStatement& run,
                          const PageSource& source, QString* e) {
                if (!ReadListRowsByKeys(run, source, keys, &page->rows, e))
                    return false;
                outsidelist::tagRows(page);
                return true;
            },
            failure);
    };
    // On the worker thread, on a connection it opens itself.
    reader.sorted = [condition](const QList<ListSortKey>& order, QList<qint64>* keys, QString* failure) {
        return onCatalog(
            condition, false,
            [&order, keys](outside::OutsideDatabase& database, const PageStatement& run,
                           const PageSource& source, QString* e) {
                if (source.dialect == PageDialect::Sqlite && !UseGridTextOrder(database.database(), e))
                    return false;
                return ReadSortedListKeys(run, source, order, keys, e);
            },
            failure);
    };
    *rows = std::move(reader);
    return true;
}

bool 修改打印证A::OpenRecord(const QString& idText)
{
    using namespace kopr::outsidelist;
    auto fail = [](const QString& message, kopr::MsgIcon icon) {
        kopr::MsgBox(message, icon);
        return false;
    };
    QStringList values;
    {
        // The step's own connection, let go before the record form is shown.
        kopr::outside::OutsideDatabase database(text(kCatalog));
        if (!database.open())
            return fail(database.lastError(), kopr::MsgIcon::Critical);
        bool ok = false;
        QSqlQuery query = database.query(QStringLiteral("SELECT * FROM ") + table() +
                                             QStringLiteral(" WHERE \"ID\" = ?"),
                                         {idText}, &ok);
        if (!ok)
            return fail(database.lastError(), kopr::MsgIcon::Critical);
        if (!query.next())
            return fail(QStringLiteral("ID [%1] 没有找到！").arg(idText),
                        kopr::MsgIcon::Information);
        // Every column is found before any box changes.
        const QSqlRecord record = query.record();
        for (const RecordBox& entry : kRecordBoxes) {
            // indexOf finds the column whatever its case.
            const int index = record.indexOf(text(entry.column));
            if (index < 0)
                return fail(missingColumn(text(entry.column)), kopr::MsgIcon::Critical);
            values << kopr::db::Text(query.value(index));
        }
    }
    // The one record form, loaded if needed; its boxes hold plain text, bound to nothing.
    frmRegister04glAA* form = frmRegister04glAA::Instance();
    for (int i = 0; i < kRecordBoxCount; ++i) {
        if (QLineEdit* box = form->Text(kRecordBoxes[i].box)) {
            box->setText(values.at(i));
            box->setCursorPosition(0);
        }
    }
    kopr::ShowFormModal(text(kRecordForm));
    return true;
}

void 修改打印证A::editRow(QTreeWidgetItem* item, bool fromButton)
{
    Q_UNUSED(fromButton);
    if (!item) {
        kopr::MsgBox(QStringLiteral("请先选择一条记录！"), kopr::MsgIcon::Information);
        return;
    }
    OpenRecord(item->text(0));
}

void 修改打印证A::reopen()
{
    Unload();
    Show();
}

void 修改打印证A::unload()
{
    Unload();
}
