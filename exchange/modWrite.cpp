#include "modWrite.h"

#include "Database.h"
#include "FlexGrid.h"
#include "Services.h"
#include "ShownText.h"
#include "modDbOperate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

// ---- Where exports go ----------------------------------------------------------------------

QString& exportFolderOverride()
{
    static QString folder;
    return folder;
}

std::function<QDate()>& todayClock()
{
    static std::function<QDate()> clock;
    return clock;
}

QDate exportDay()
{
    return todayClock() ? todayClock()() : QDate::currentDate();
}

// A folder's or a file's path as a box shows it, its controls and invisible characters escaped.
QString shownPath(const QString& path)
{
    return kopr::EscapeControls(QDir::toNativeSeparators(path));
}

// The title as a file name: characters a file system refuses become "_".
QString fileStem(const QString& title)
{
    QString stem;
    for (const QChar c : title)
        stem += (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) ? QChar(u'_') : c;
    stem = stem.trimmed();
    return stem.isEmpty() ? QStringLiteral("报表") : stem;
}

// Claims a file name nobody holds yet in folder and returns its path, or an empty text with
// *error set.
QString claimNewFile(const QString& folder, const QString& title, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建文件夹 ") + shownPath(folder);
        return QString();
    }
    const QString base = QDir(folder).filePath(
        fileStem(title) + QLatin1Char('_')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    for (int n = 1; n < 1000; ++n) {
        const QString path =
            base + (n == 1 ? QString() : QStringLiteral("(%1)").arg(n)) + QStringLiteral(".xlsx");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists()) {
            *error = file.errorString() + QStringLiteral(": ") + shownPath(path);
            return QString();
        }
    }
    *error = QStringLiteral("无法在 %1 中取得新的文件名").arg(shownPath(folder));
    return QString();
}

// ---- The sheet's formats -------------------------------------------------------------------

enum class Setting { Borders, Size16, Bold, Size11, SongTi, Centre, Left };

// A rectangle of the sheet given by two corner cells (rows and columns from 1), as a sheet range
// is: a last row or column before the first turns the range round. A row of kFromR is counted
// from R, the grid's row count; the column kGridWidth is C, the grid's column count.
constexpr int kGridWidth = -1;
struct FormatRange {
    int firstRow;
    int firstCol;
    int lastRow;
    bool lastRowFromR;
    int lastCol;
    Setting setting;
};

// Applied in this order; later alignments replace earlier ones. Only the borders follow the
// grid's width: the rest spans A to I whatever the grid holds.
const FormatRange kFormats[] = {
    {3, 1, 2, true, kGridWidth, Setting::Borders},  // A3 : (R+2, C)
    {1, 1, 1, false, 9, Setting::Size16},           // A1:I1
    {1, 1, 3, false, 9, Setting::Bold},             // A1:I3
    {2, 1, 3, true, 9, Setting::Size11},            // A2 : I(R+3)
    {1, 1, 5, true, 9, Setting::SongTi},            // A1 : I(R+5)
    {1, 1, 1, true, 9, Setting::Centre},            // A1 : I(R+1); the total row keeps the default
    {3, 1, 3, false, 9, Setting::Left},             // A3:I3
    {4, 4, 1, true, 4, Setting::Left},              // D4 : D(R+1)
    {4, 9, 1, true, 9, Setting::Left},              // I4 : I(R+1)
};
constexpr int kMergedCols = 9;  // the title and date rows are merged over A:I

enum class Align { Default, Centre, Left };

struct CellStyle {
    bool border = false;
    double size = 0;  // 0: the workbook's default
    bool bold = false;
    bool songTi = false;
    Align align = Align::Default;

    bool plain() const { return !border && size == 0 && !bold && !songTi && align == Align::Default; }
    auto key() const { return std::make_tuple(border, size, bold, songTi, int(align)); }
};

void apply(CellStyle& style, Setting setting)
{
    switch (setting) {
    case Setting::Borders: style.border = true; break;
    case Setting::Size16: style.size = 16; break;
    case Setting::Bold: style.bold = true; break;
    case Setting::Size11: style.size = 11; break;
    case Setting::SongTi: style.songTi = true; break;
    case Setting::Centre: style.align = Align::Centre; break;
    case Setting::Left: style.align = Align::Left; break;
    }
}

// Every cell's style, folded from the ranges in their order: styles[row-1][col-1].
std::vector<std::vector<CellStyle>> foldFormats(int R, int C, int rows, int cols)
{
    const std::vector<CellStyle> plainRow(static_cast<size_t>(cols));
    std::vector<std::vector<CellStyle>> styles(static_cast<size_t>(rows), plainRow);
    for (const FormatRange& range : kFormats) {
        const int lastRow = range.lastRow + (range.lastRowFromR ? R : 0);
        const int lastCol = range.lastCol == kGridWidth ? C : range.lastCol;
        if (lastRow < 1 || lastCol < 1)  // no such cell: the setting is passed over
            continue;
        const int r1 = std::min(range.firstRow, lastRow), r2 = std::max(range.firstRow, lastRow);
        const int c1 = std::min(range.firstCol, lastCol), c2 = std::max(range.firstCol, lastCol);
        for (int r = r1; r <= r2 && r <= rows; ++r)
            for (int c = c1; c <= c2 && c <= cols; ++c)
                apply(styles[size_t(r - 1)][size_t(c - 1)], range.setting);
    }
    return styles;
}

class FormatCache {
public:
    explicit FormatCache(lxw_workbook* book) : book_(book) {}
    lxw_format* operator()(const CellStyle& style)
    {
        if (style.plain())
            return nullptr;
        auto found = formats_.find(style.key());
        if (found != formats_.end())
            return found->second;
        lxw_format* format = workbook_add_format(book_);
        if (style.border)
            format_set_border(format, LXW_BORDER_THIN);
        if (style.size > 0)
            format_set_font_size(format, style.size);
        if (style.bold)
            format_set_bold(format);
        if (style.songTi)
            format_set_font_name(format, "宋体");
        if (style.align == Align::Centre)
            format_set_align(format, LXW_ALIGN_CENTER);
        else if (style.align == Align::Left)
            format_set_align(format, LXW_ALIGN_LEFT);
        formats_.emplace(style.key(), format);
        return format;
    }

private:
    lxw_workbook* book_;
    std::map<decltype(CellStyle().key()), lxw_format*> formats_;
};

// The width a text takes in the sheet's character units: wide (CJK) characters count two.
int textUnits(const QString& text)
{
    int units = 0;
    for (const char32_t c : text.toUcs4())
        units += (c >= 0x1100 && c <= 0x115F) || c >= 0x2E80 ? 2 : 1;
    return units;
}

// ---- Page setup ----------------------------------------------------------------------------

// 第 n 页 at the top right: 第, Times New Roman regular, the page number, 宋体 regular, 页.
const char* const kRightHeader = "&R第&\"Times New Roman,常规\" &P &\"宋体,常规\"页";
constexpr double kSideMargin = 0.5;                  // inches (1.27 cm)
constexpr double kTopBottomMargin = 0.78740157480315;  // 2 cm
constexpr double kHeaderFooterMargin = 0.393700787401575;  // 1 cm
constexpr uint8_t kPaperA4 = 9;
constexpr uint16_t kPrintQuality = 180;
constexpr double kTitleRowHeight = 21;  // points: one line of 16 pt

void setUpPage(lxw_worksheet* sheet)
{
    lxw_header_footer_options header = {};
    header.margin = kHeaderFooterMargin;
    worksheet_set_header_opt(sheet, kRightHeader, &header);
    lxw_header_footer_options footer = {};
    footer.margin = kHeaderFooterMargin;
    worksheet_set_footer_opt(sheet, "", &footer);
    worksheet_set_margins(sheet, kSideMargin, kSideMargin, kTopBottomMargin, kTopBottomMargin);
    worksheet_center_horizontally(sheet);
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, kPaperA4);
    worksheet_set_print_scale(sheet, 100);
    // The library has no call for the print quality; its page setup writes these two fields.
    sheet->horizontal_dpi = kPrintQuality;
    sheet->vertical_dpi = kPrintQuality;
    // No print titles or area, no headings or gridlines, no comments, pages down then over,
    // colour, not draft, automatic first page number: the library's defaults.
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Writes the workbook to path; false with *error on failure.
bool writeWorkbook(const QString& path, const kopr::exchange::FlexGrid& grid, const QString& title,
                   QString* error)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book) {
        *error = QStringLiteral("无法创建工作簿 ") + shownPath(path);
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    FormatCache formats(book);

    const int R = grid.Rows();
    const int C = grid.Cols();
    const int submitRow = R + 3;  // "提交人："
    const int rows = std::max(R + 5, 3);
    const int cols = std::max(C, kMergedCols);
    const auto styles = foldFormats(R, C, rows, cols);

    // Sheet texts by (row, column) from 1; every grid cell goes in as the text it shows.
    auto textAt = [&](int row, int col) -> QString {
        if (row == submitRow && col == 1)
            return QStringLiteral("提交人：");
        if (row >= 3 && row - 3 < R && col <= C)
            return grid.TextMatrix(row - 3, col - 1);
        return QString();
    };

    std::vector<int> units(size_t(cols), 0);
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            if (row <= 2 && col <= kMergedCols)
                continue;  // the merged title and date rows are written below
            const QString text = textAt(row, col);
            lxw_format* format = formats(styles[size_t(row - 1)][size_t(col - 1)]);
            if (!text.isEmpty()) {
                worksheet_write_string(sheet, lxw_row_t(row - 1), lxw_col_t(col - 1),
                                       utf8(text).constData(), format);
                units[size_t(col - 1)] = std::max(units[size_t(col - 1)], textUnits(text));
            } else if (format) {
                worksheet_write_blank(sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), format);
            }
        }
    }

    const QDate day = exportDay();
    const QString dateLine = QStringLiteral("日期： %1年 %2月 %3日")
                                 .arg(day.year()).arg(day.month()).arg(day.day());
    worksheet_merge_range(sheet, 0, 0, 0, kMergedCols - 1, utf8(title).constData(),
                          formats(styles[0][0]));
    worksheet_merge_range(sheet, 1, 0, 1, kMergedCols - 1, utf8(dateLine).constData(),
                          formats(styles[1][0]));
    worksheet_set_row(sheet, 0, kTitleRowHeight, nullptr);

    // The sheet cannot fit its columns to their texts by itself: each column with text gets the
    // width of its widest text (merged rows aside) and a little room.
    for (int col = 0; col < cols; ++col)
        if (units[size_t(col)] > 0)
            worksheet_set_column(sheet, lxw_col_t(col), lxw_col_t(col),
                                 std::min(255.0, units[size_t(col)] + 2.0), nullptr);

    setUpPage(sheet);

    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(closed));
        return false;
    }
    return true;
}

void exportFailed(const QString& description)
{
    kopr::MsgBox(QStringLiteral("导出Excel失败！") + QLatin1Char('\n') + description,
                 kopr::MsgIcon::Critical);
}

}  // namespace

bool FillGridFromQuery(const QString& statement, kopr::exchange::FlexGrid& grid,
                       const QVariantList& values)
{
    QSqlQuery query = OpenQuery(statement, values);
    if (!query.isActive())
        return false;
    const QSqlRecord record = query.record();
    const int n = record.count();
    QStringList header;
    for (int i = 0; i < n; ++i)
        header << record.fieldName(i);
    QList<QStringList> rows{header};
    while (query.next())
        rows << kopr::db::RowTexts(query, n);
    // A read that breaks off part way is a failed query too: the grid keeps what it held.
    if (query.lastError().type() != QSqlError::NoError) {
        kopr::MsgBox(kopr::db::ErrorText(query.lastError()), kopr::MsgIcon::None,
                     kopr::MsgButtons::Ok, QStringLiteral("系统"));
        return false;
    }
    const int count = int(rows.size()) - 1;
    rows << QStringList{QStringLiteral("合计：") + QString::number(count)};
    // The recordset goes; SharedConnection stays open.
    query = QSqlQuery();
    grid.Reset(n, rows);
    return true;
}

QString ExportGridToExcel(const kopr::exchange::FlexGrid& grid, const QString& title)
{
    QString error;
    const QString path = claimNewFile(kopr::exchange::ExportFolder(), title, &error);
    if (path.isEmpty()) {
        exportFailed(error);
        return QString();
    }
    if (!writeWorkbook(path, grid, title, &error)) {
        QFile::remove(path);
        exportFailed(error);
        return QString();
    }
    if (!kopr::Shell().openDocument(path)) {
        // The workbook is written and stays: the clerk is told where it is and why it did not
        // open, so it can be opened by hand or on another machine.
        kopr::MsgBox(QStringLiteral("工作簿已写到：\n%1\n\n但本机没有能打开 Excel 工作簿（.xlsx）的程序，"
                                    "所以没有打开它。请安装电子表格程序（如 LibreOffice Calc）后"
                                    "打开这个文件，或把它复制到装有 Excel 的电脑上打开。")
                         .arg(shownPath(path)),
                     kopr::MsgIcon::Warning);
    }
    return path;
}

namespace kopr::exchange {

QString ExportFolder()
{
    if (!exportFolderOverride().isEmpty())
        return exportFolderOverride();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("导出"));
}

void SetExportFolder(const QString& folder)
{
    exportFolderOverride() = folder;
}

void SetExportToday(std::function<QDate()> today)
{
    todayClock() = std::move(today);
}

}  // namespace kopr::exchange
