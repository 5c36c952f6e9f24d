/*
 * Reads the H_CL table of a certificate file with kopr::access::StreamTable, for the certificate
 * list frmMerchEEE and its record form. A search is kept as condition text. ParseFilter turns that
 * text back into a Filter; readerFilter narrows what the reader streams, and the row check in
 * ReadPage decides. ReadPage keeps the shown texts of every matching row, sorts them newest ID
 * first and slices out one page. ReadRecord reads one row by ID in RecordColumns order, which
 * editRow copies into frmRegister04gl08's boxes. The file path and the kept condition live in
 * frmMain's text values 1 and 2. A search sets searched_ for one reload only and stores its
 * condition in value 2 once rows are shown.
 */
#include "QualityCertificateList.h"

#include "AccessFile.h"
#include "ControlFactory.h"
#include "Database.h"
#include "Look.h"
#include "Services.h"
#include "frmMain.h"
#include "frmRegister04gl08.h"

#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeWidgetItem>

#include <algorithm>
#include <optional>

namespace kopr::qc {
namespace {

// The only table ReadPage and ReadRecord stream.
const QString kTable = QStringLiteral("H_CL");
// Item text, then sub-items 1..7.
const char* const kShownColumns[] = {"ID", "WZHGZBH", "CLXH", "CLSBDH", "FDJH", "FDJXH", "FZRQ", "CLLX"};
// Shown by search when frmMain's text value 1, the file path, is empty.
const QString kNoPath = QStringLiteral("还没有选择合格证数据库，请先点\"选合格证数据库\"选择！");

// Column positions by name, without regard to case.
class ColumnIndex {
public:
    // Keys are case-folded, so "cllx" and "CLLX" find the same column. With two names equal under
    // folding, the later position wins.
    explicit ColumnIndex(const QStringList& columns)
    {
        for (int i = 0; i < columns.size(); ++i)
            index_.insert(columns.at(i).toCaseFolded(), i);
    }
    // -1 for a name the table lacks; cell turns -1 into an empty text.
    int operator()(const QString& name) const { return index_.value(name.toCaseFolded(), -1); }

private:
    QHash<QString, int> index_;
};

// A negative column gives an empty text without touching the row.
QString cell(const QVariantList& row, int column)
{
    return column < 0 ? QString() : kopr::db::Text(row.value(column));
}

// Undoes the doubling of quotes inside a literal; false when a lone quote is left.
bool unquote(const QString& inner, QString* value)
{
    value->clear();
    for (int i = 0; i < inner.size(); ++i) {
        // A doubled quote stands for one quote: "O''K" gives O'K, while "a'b" or a trailing lone
        // quote fails.
        if (inner.at(i) == QLatin1Char('\'')) {
            if (i + 1 >= inner.size() || inner.at(i + 1) != QLatin1Char('\''))
                return false;
            ++i;
        }
        value->append(inner.at(i));
    }
    return true;
}

}  // namespace

// The order matters: item 0 is the field the combo returns to in reloadedAsOpened. search accepts
// a typed field only if it is one of these, ignoring case.
QStringList SearchFields()
{
    return {QStringLiteral("WZHGZBH"), QStringLiteral("ZCHGZBH"), QStringLiteral("DPHGZBH"),
            QStringLiteral("FZRQ"),    QStringLiteral("CLXH"),    QStringLiteral("FDJH"),
            QStringLiteral("CLSBDH")};
}

// Each entry pairs an H_CL column with the TextN box that shows it. ReadRecord returns values in
// this order, and editRow writes value i into entry i's box.
const QList<RecordColumn>& RecordColumns()
{
    static const QList<RecordColumn> columns = {
        {"ID", 42},       {"ZCHGZBH", 1},       {"WZHGZBH", 45}, {"CLZZQYMC", 51}, {"CLPP", 3},
        {"CLMC", 4},      {"CLXH", 5},          {"CLSBDH", 6},   {"CSYS", 8},      {"DPXH", 9},
        {"DPID", 10},     {"DPHGZBH", 11},      {"FDJXH", 12},   {"FDJH", 13},     {"RLZL", 14},
        {"PL", 15},       {"GL", 16},           {"PFBZ", 17},    {"WKC", 18},      {"WKK", 19},
        {"WKG", 20},      {"HXNBC", 21},        {"HXNBK", 22},   {"HXNBG", 23},    {"GBTHPS", 24},
        {"LTS", 25},      {"LTGG", 26},         {"QLJ", 27},     {"HLJ", 28},      {"ZJ", 29},
        {"ZH", 30},       {"ZS", 31},           {"ZXXS", 32},    {"ZZL", 33},      {"ZBZL", 34},
        {"EDZZL", 35},    {"ZZLLYXS", 36},      {"ZQYZZL", 37},  {"BGCAZZDYXZZL", 38},
        {"JSSZCRS", 39},  {"EDZK", 40},         {"ZGCS", 41},    {"clzzrq", 43},   {"fzrq", 44},
        {"czrq", 53},     {"BZ", 46},           {"QYBZ", 47},    {"QYQTXX", 48},   {"CLLX", 49},
        {"CPSCDZ", 50},   {"YH", 54},           {"VerCode", 55}, {"Clscdwmc", 56}, {"cddbj", 58},
        {"zxzs", 57}};
    return columns;
}

// A term every row meets; ParseFilter reads it as a search of every row, so no row check applies.
QString AllCondition()
{
    return QStringLiteral("where H_CL.ID = H_CL.ID");
}

// Only the value is quoted, so field must be a plain column name; search takes it from
// SearchFields.
QString ExactCondition(const QString& field, const QString& value)
{
    return QStringLiteral(" where ") + field + QLatin1Char('=') + kopr::db::QuoteLiteral(value);
}

// Wraps the value in % on both sides; any % or _ the clerk typed stay wildcards for LikeMatch.
QString PatternCondition(const QString& field, const QString& value)
{
    return QStringLiteral(" where ") + field + QStringLiteral(" like ") +
           kopr::db::QuoteLiteral(QLatin1Char('%') + value + QLatin1Char('%'));
}

// Accepts the three forms the builders above produce, with any case and spacing. For " where CLXH
// like '%AB%'" the result is Like on CLXH with value %AB%. Any other text fails with the condition
// in the message.
bool ParseFilter(const QString& condition, Filter* filter, QString* error)
{
    const QString text = condition.trimmed();
    static const QRegularExpression all(
        QStringLiteral("^where\\s+H_CL\\.ID\\s*=\\s*H_CL\\.ID$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression compare(
        QStringLiteral("^where\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s*(=)\\s*|\\s+(like)\\s+)'(.*)'$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Empty text or the every-row term gives a default-constructed Filter.
    if (text.isEmpty() || all.match(text).hasMatch()) {
        *filter = Filter{};
        return true;
    }
    const QRegularExpressionMatch m = compare.match(text);
    QString value;
    // The greedy (.*) runs to the last quote; unquote then rejects a lone quote inside it, so a
    // literal with text after it does not parse.
    if (!m.hasMatch() || !unquote(m.captured(4), &value)) {
        *error = QStringLiteral("无法识别的搜索条件：") + condition;
        return false;
    }
    // Group 2 holds "=" only when the equals branch matched; otherwise the like branch did.
    filter->kind = m.captured(2).isEmpty() ? Filter::Like : Filter::Equal;
    filter->field = m.captured(1);
    filter->value = value;
    return true;
}

// A case-folded LIKE: _ matches one character, % matches any run including none. A mismatch
// retries from the last % one text character further on. With text "xaby" and pattern "%ab%", the
// x is skipped, "ab" matches, and the trailing % takes the "y".
bool LikeMatch(const QString& text, const QString& pattern)
{
    const QString t = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    qsizetype ti = 0, pi = 0, star = -1, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p.at(pi) == QLatin1Char('_') || p.at(pi) == t.at(ti))) {
            ++ti;
            ++pi;
        } else if (pi < p.size() && p.at(pi) == QLatin1Char('%')) {
            star = pi++;
            mark = ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // Trailing % match the empty rest, so "ab" against "%ab%" succeeds.
    while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

namespace {

// What the reader selects for a search: the rows whose field holds (or is) the searched text.
// For a LIKE pattern the longest run of literal characters must be in the field; the program's
// own comparison then decides. Nothing for a search of every row.
std::optional<kopr::access::KeyFilter> readerFilter(const Filter& filter)
{
    // An exact search passes its whole value to the reader; ReadPage still compares each row,
    // ignoring case.
    if (filter.kind == Filter::Equal)
        return kopr::access::KeyFilter{filter.field, filter.value, kopr::access::KeyFilter::Equals};
    if (filter.kind != Filter::Like)
        return std::nullopt;
    // For "%AB_CD%" the pieces are "", "AB", "CD" and "". The first longest piece, "AB", goes to
    // the reader as a Contains term.
    static const QRegularExpression wildcards(QStringLiteral("[%_]"));
    QString longest;
    for (const QString& piece : filter.value.split(wildcards))
        if (piece.size() > longest.size())
            longest = piece;
    // A pattern made only of wildcards gives the reader nothing to narrow by, so every row is
    // streamed and LikeMatch decides.
    if (longest.isEmpty())
        return std::nullopt;
    return kopr::access::KeyFilter{filter.field, longest, kopr::access::KeyFilter::Contains};
}

}  // namespace

// Pages are sliced after every match is read and sorted, so each call streams the whole selection
// whatever the page.
bool ReadPage(const QString& filePath, const QString& condition, qint64 pageIndex,
              qint64 pageSize, ListPage* page, QString* error)
{
    Filter filter;
    if (!ParseFilter(condition, &filter, error))
        return false;
    const std::optional<kopr::access::KeyFilter> selection = readerFilter(filter);

    // Columns are located once, before the first row; of each matching row only the shown
    // texts are kept, never the whole row.
    bool located = false;
    QString columnError;
    int idColumn = -1;
    int filterColumn = -1;
    int shown[8];
    int tagColumn = -1;
    // Runs on the first streamed row's names, or after the stream on the names it returned when no
    // row came. A missing ID or filter column is therefore reported even for an empty table.
    auto locate = [&](const QStringList& columns) {
        located = true;
        const ColumnIndex column(columns);
        idColumn = column(QStringLiteral("ID"));
        if (idColumn < 0) {
            columnError = QStringLiteral("字段 [ID] 没有找到！");
            return false;
        }
        if (filter.kind != Filter::All) {
            filterColumn = column(filter.field);
            if (filterColumn < 0) {
                columnError = QStringLiteral("字段 [%1] 没有找到！").arg(filter.field);
                return false;
            }
        }
        for (int c = 0; c < 8; ++c)
            shown[c] = column(QLatin1String(kShownColumns[c]));
        // CLXH is kept once more as the row's tag, after the eight shown texts; the page loop
        // moves it into page->tags.
        tagColumn = column(QStringLiteral("CLXH"));
        return true;
    };
    struct Match {
        qint64 id;
        QStringList texts;  // the 8 shown columns, then the tag
    };
    QList<Match> matches;
    QStringList columns;
    const bool ok = kopr::access::StreamTable(
        filePath, kTable, selection ? &*selection : nullptr,
        [&](const QStringList& names, QVariantList& row) {
            if (!located && !locate(names))
                return false;
            // This comparison ignores case. It is the decision for an exact search, whatever rows
            // the reader's Equals term let through.
            if (filter.kind == Filter::Equal &&
                cell(row, filterColumn).compare(filter.value, Qt::CaseInsensitive) != 0)
                return true;
            if (filter.kind == Filter::Like && !LikeMatch(cell(row, filterColumn), filter.value))
                return true;
            QStringList texts;
            texts.reserve(9);
            for (int c = 0; c < 8; ++c)
                texts << cell(row, shown[c]);
            texts << cell(row, tagColumn);
            // An ID that does not convert to a number sorts as 0.
            matches.append({row.value(idColumn).toLongLong(), std::move(texts)});
            return true;
        },
        &columns, error);
    if (!ok)
        return false;
    // With no row streamed, locate has not yet checked the columns.
    if (!located)
        locate(columns);
    if (!columnError.isEmpty()) {
        *error = columnError;
        return false;
    }
    // Descending ID gives newest first; the stable sort keeps stream order among equal IDs.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.id > b.id; });

    page->total = matches.size();
    qint64 first = 0;
    qint64 count = page->total;
    // Pages count from 1. With 250 matches and 100 per page, page 3 starts at 200 and holds 50,
    // and page 4 starts at 300 and is empty. -1 takes every match.
    if (pageSize != -1) {
        first = (pageIndex - 1) * pageSize;
        count = std::max<qint64>(0, std::min(pageSize, page->total - first));
    }
    for (qint64 i = first; i < first + count; ++i) {
        QStringList texts = matches.at(i).texts;
        page->tags << texts.takeLast();
        page->rows << texts;
    }
    return true;
}

// Rows whose ID is NULL or differs are passed over; the first row with the ID fills the record and
// ends the stream by returning false.
bool ReadRecord(const QString& filePath, qint64 id, QStringList* values, bool* found,
                QString* error)
{
    *found = false;
    values->clear();
    // The reader selects the row by its ID and the reading stops there.
    const kopr::access::KeyFilter byId{QStringLiteral("ID"), QString::number(id),
                                       kopr::access::KeyFilter::Equals};
    QStringList record;
    bool hit = false;
    const bool ok = kopr::access::StreamTable(
        filePath, kTable, &byId,
        [&](const QStringList& names, QVariantList& row) {
            const ColumnIndex column(names);
            const int idColumn = column(QStringLiteral("ID"));
            if (idColumn < 0 || row.value(idColumn).isNull() || row.value(idColumn).toLongLong() != id)
                return true;
            // Each value follows RecordColumns order; a column the table lacks gives "".
            for (const RecordColumn& r : RecordColumns())
                record << cell(row, column(QLatin1String(r.column)));
            hit = true;
            return false;
        },
        nullptr, error);
    // The outputs change only after a successful stream, so a failed read leaves *values empty and
    // *found false.
    if (!ok)
        return false;
    *values = std::move(record);
    *found = hit;
    return true;
}

}  // namespace kopr::qc

namespace {

// The list frmMerchEEE: eight columns with their widths, 100 rows per page, and the template's
// side panel kept hidden.
kopr::ListDesign qualityDesign()
{
    kopr::ListDesign d;
    d.name = QStringLiteral("frmMerchEEE");
    d.caption = QStringLiteral("合格证状况");
    d.rowsPerPage = 100;
    d.back = kopr::VbColor(0xFDE1BF);
    d.columns = {{QStringLiteral("ID"), 51},    {QStringLiteral("WZHGZBH"), 181},
                 {QStringLiteral("CLXH"), 130}, {QStringLiteral("CLSBDH"), 110},
                 {QStringLiteral("FDJH"), 120}, {QStringLiteral("FDJXH"), 130},
                 {QStringLiteral("FZRQ"), 90},  {QStringLiteral("cllx"), 1440}};
    d.edit = QRect(120, 120, 975, 345);
    d.editCaption = QStringLiteral("添加(&A)");
    d.first = QRect(1200, 142, 300, 300);
    d.pre = QRect(1560, 142, 300, 300);
    d.page = QRect(1920, 142, 1215, 300);
    d.next = QRect(3240, 142, 300, 300);
    d.last = QRect(3600, 142, 300, 300);
    d.minimise = QRect(10320, 120, 975, 345);
    d.minimiseName = QStringLiteral("XPButton1");
    d.close = QRect(11400, 120, 855, 345);
    d.closeName = QStringLiteral("XPButton3");
    d.list = QRect(0, 600, 0, 0);
    d.panel = QRect(5280, 600, 2700, 6705);
    d.standardPanel = false;
    d.panelShown = false;
    return d;
}

}  // namespace

// The template's advanced search button is renamed and hidden; the field combo and Text3 with
// their two search buttons take its place.
frmMerchEEE::frmMerchEEE() : frmMerchList(qualityDesign())
{
    cmdSearch_->setCaption(QStringLiteral("高级(&S)"));
    cmdSearch_->setVisible(false);

    fieldCombo_ = new QComboBox(this);
    fieldCombo_->setObjectName(QStringLiteral("Combo1"));
    // Editable, so any text can be typed; search checks it against SearchFields.
    fieldCombo_->setEditable(true);
    fieldCombo_->addItems(kopr::qc::SearchFields());
    fieldCombo_->setGeometry(kopr::TwipRect(4080, 142, 1500, 300));
    text3_ = kopr::MakeFTextBox(this, QStringLiteral("Text3"), QRect(5640, 142, 1800, 300));
    auto* exact = kopr::MakeXPButton(this, QStringLiteral("XPButton5"), QStringLiteral("搜索"),
                                     QRect(7560, 120, 975, 345));
    auto* pattern = kopr::MakeXPButton(this, QStringLiteral("XPButton8"),
                                       QStringLiteral("模糊搜索"), QRect(8640, 120, 1215, 345));
    connect(exact, &QAbstractButton::clicked, this, [this] { ExactSearch(); });
    connect(pattern, &QAbstractButton::clicked, this, [this] { PatternSearch(); });

    // The side panel of the template, kept hidden: a model box and its search button.
    auto* modelLabel = new QLabel(QStringLiteral("车辆型号:"), picRight_);
    modelLabel->setObjectName(QStringLiteral("Label5"));
    modelLabel->move(kopr::Px(480), kopr::Px(840));
    modelBox_ = kopr::MakeFTextBox(picRight_, QStringLiteral("txt车辆型号"),
                                   QRect(480, 1080, 1815, 300));
    auto* find = kopr::MakeXPButton(picRight_, QStringLiteral("cmdFind"),
                                    QStringLiteral("搜索(&S)"), QRect(720, 1680, 1095, 345));
    // The model search runs from the button or from Enter in the model box.
    connect(find, &QAbstractButton::clicked, this, [this] { modelSearch(); });
    connect(modelBox_, &QLineEdit::returnPressed, this, [this] { modelSearch(); });
}

// During a search, searched_ takes the place of the kept condition, frmMain's text value 2. With
// no file path, false with an empty error means there is nothing to read.
bool frmMerchEEE::fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                            QString* error)
{
    const QString path = frmMain::Instance()->TextValue(1);
    if (path.isEmpty()) {
        // No file chosen: nothing to show, and nothing to report here (the navigation item
        // already told the user).
        error->clear();
        return false;
    }
    return kopr::qc::ReadPage(path, searched_.value_or(frmMain::Instance()->TextValue(2)),
                              pageIndex, pageSize, page, error);
}

// A non-numeric first column still reads with ID 0 and then reports the ID as not found. A read
// the user stopped shows no message.
void frmMerchEEE::editRow(QTreeWidgetItem* item, bool fromButton)
{
    Q_UNUSED(fromButton);
    const QString path = frmMain::Instance()->TextValue(1);
    if (!item || path.isEmpty())
        return;
    bool isNumber = false;
    const qint64 id = item->text(0).toLongLong(&isNumber);
    QStringList values;
    bool found = false;
    QString error;
    if (!kopr::qc::ReadRecord(path, id, &values, &found, &error)) {
        if (!kopr::child::IsCancelled(error))
            kopr::MsgBox(error, kopr::MsgIcon::Critical);
        return;
    }
    if (!isNumber || !found) {
        kopr::MsgBox(QStringLiteral("ID [%1] 没有找到！").arg(item->text(0)),
                     kopr::MsgIcon::Information);
        return;
    }
    frmRegister04gl08* form = frmRegister04gl08::Instance();
    const QList<kopr::qc::RecordColumn>& columns = kopr::qc::RecordColumns();
    // Box numbers come from RecordColumns, so the form shows the record in the same order
    // ReadRecord read it.
    for (int i = 0; i < columns.size(); ++i) {
        QLineEdit* box = form->Text(columns.at(i).box);
        box->setText(values.value(i));
        box->setCursorPosition(0);  // long texts show their beginning
    }
    frmRegister04gl08::Show();
}

void frmMerchEEE::ExactSearch()
{
    search(false);
}

void frmMerchEEE::PatternSearch()
{
    search(true);
}

// Checks run in this order: empty field, FZRQ redirected to the date search, empty value, unknown
// field, control characters, missing file. The field takes its SearchFields spelling, so a typed
// "fzrq" is redirected too.
void frmMerchEEE::search(bool pattern)
{
    const QString typed = fieldCombo_->currentText();
    const QString value = text3_->Text();
    QString field;
    for (const QString& listed : kopr::qc::SearchFields())
        if (listed.compare(typed, Qt::CaseInsensitive) == 0)
            field = listed;
    if (typed.isEmpty()) {
        kopr::MsgBox(QStringLiteral("搜索项不能为空！"));
        return;
    }
    if (field == QLatin1String("FZRQ")) {
        kopr::MsgBox(QStringLiteral("请点发证时间搜索！"));
        return;
    }
    if (value.isEmpty()) {
        kopr::MsgBox(QStringLiteral("搜索项不能为空！"));
        return;
    }
    if (field.isEmpty()) {
        kopr::MsgBox(QStringLiteral("搜索项 [%1] 没有找到！").arg(typed), kopr::MsgIcon::Information);
        return;
    }
    if (kopr::db::HasControlCharacter(value)) {
        kopr::MsgBox(kopr::ControlCharacterRefusal(), kopr::MsgIcon::Information);
        return;
    }
    const QString condition = pattern ? kopr::qc::PatternCondition(field, value)
                                      : kopr::qc::ExactCondition(field, value);
    if (frmMain::Instance()->TextValue(1).isEmpty()) {
        kopr::MsgBox(kopr::qc::kNoPath, kopr::MsgIcon::Information);
        return;
    }
    // One reading: the condition is kept only once the list shows its rows, so a failing one
    // never leaves the list unopenable, and a reading the clerk stops changes nothing.
    searched_ = condition;
    // After the reset, later page steps read through fetchPage with the condition in text value 2,
    // which only a shown search changes.
    const bool shown = ReloadAsOpened();
    searched_.reset();
    if (shown)
        frmMain::Instance()->SetTextValue(2, condition);
}

// With a model typed, this reloads page 1 at the list's page size through LoadMerchSQL, passing an
// empty condition; focus returns to the model box either way.
void frmMerchEEE::modelSearch()
{
    if (modelBox_->Text().isEmpty()) {
        kopr::MsgBox(QStringLiteral("请指定条件!"), kopr::MsgIcon::Information);
    } else {
        LoadMerchSQL(QString(), 1, RowsPerPage());
    }
    modelBox_->setFocus();
}

// Clears every search input so a reload looks like a fresh opening.
void frmMerchEEE::reloadedAsOpened()
{
    // As a new opening shows them: the first search field, no search text.
    fieldCombo_->setCurrentIndex(0);
    fieldCombo_->setEditText(fieldCombo_->itemText(0));
    text3_->setTextValue(QString());
    modelBox_->setTextValue(QString());
}

// Unloads the list and shows it again.
void frmMerchEEE::reopen()
{
    Unload();
    Show();
}

void frmMerchEEE::unload()
{
    Unload();
}
