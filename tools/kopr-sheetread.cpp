// kopr-sheetread FILE SHEET MAXROWS: reads the first MAXROWS rows of the worksheet SHEET (its
// name compared without regard to ASCII case) of the workbook FILE (.xls with freexl, .xlsx and
// .ods with liborcus) and writes them to standard output. The program runs it as a child process
// (platform/Workbook.h), so that a damaged workbook that makes a reader library crash or hang
// ends this small process and never the program itself.
//
// Output: the layout in platform/ReaderProtocol.h (read by platform/ChildReader.cpp): "KMR1", the
// column count (the sheet's used width) with one empty name per column, then one 'R' record per
// sheet row from row 1, each value one of
//   'N' empty cell, 'S' text, 'I' whole number, 'D' floating number, 'B' yes/no,
//   'T' date "yyyy-MM-dd" (or "yyyy-MM-dd HH:mm:ss" when it carries a time of day),
// then 'E' and the row count. Exit status 0 after a complete output; otherwise a line
// "kopr-sheetread: description" on standard error and one of the statuses in
// platform/ReaderProtocol.h.
#include "ReaderOutput.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <freexl.h>

#include <ixion/address.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/types.hpp>

namespace {

using kopr::reader::kNoSheet;
using kopr::reader::kNotWorkbook;
using kopr::reader::kUsage;

constexpr char kProgram[] = "kopr-sheetread";

int failWith(int status, const std::string& description)
{
    return kopr::reader::Fail(kProgram, status, description);
}

struct Cell {
    char tag = 'N';
    std::string text;
    int64_t whole = 0;
    double number = 0;
    bool flag = false;
};
using Row = std::vector<Cell>;

void writeCell(kopr::reader::Output& out, const Cell& c)
{
    switch (c.tag) {
    case 'S':
        out.text(c.text);
        break;
    case 'T':
        out.date(c.text);
        break;
    case 'I':
        out.whole(c.whole);
        break;
    case 'D':
        out.floating(c.number);
        break;
    case 'B':
        out.flag(c.flag);
        break;
    default:
        out.null();
        break;
    }
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x < 128 && y < 128 ? std::tolower(x) != std::tolower(y) : x != y)
            return false;
    }
    return true;
}

std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower((unsigned char)c));
    return ext;
}

// A date text from a serial day number counted from the workbook's origin day.
std::string dateText(int originYear, int originMonth, int originDay, double serial)
{
    std::tm origin{};
    origin.tm_year = originYear - 1900;
    origin.tm_mon = originMonth - 1;
    origin.tm_mday = originDay;
    origin.tm_hour = 12;  // noon: no daylight-saving edge moves the day
    const double days = std::floor(serial);
    origin.tm_mday += int(days);
    std::mktime(&origin);
    const long seconds = std::lround((serial - days) * 86400.0);
    char buffer[64];
    if (seconds == 0 || seconds == 86400)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", origin.tm_year + 1900,
                      origin.tm_mon + 1, origin.tm_mday);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02ld:%02ld:%02ld",
                      origin.tm_year + 1900, origin.tm_mon + 1, origin.tm_mday, seconds / 3600,
                      (seconds / 60) % 60, seconds % 60);
    return buffer;
}

// ---- .xls through freexl -------------------------------------------------------------------

int readXls(const char* path, const std::string& sheetName, uint32_t maxRows, std::vector<Row>* rows,
            uint32_t* width)
{
    const void* handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK)
        return failWith(kNotWorkbook, std::string("not a readable workbook: ") + path);
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return failWith(kNotWorkbook, "cannot read the sheet list");
    int found = -1;
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, (unsigned short)i, &name) == FREEXL_OK && name
            && sameName(name, sheetName))
            found = int(i);
    }
    if (found < 0)
        return failWith(kNoSheet, "no sheet " + sheetName);
    if (freexl_select_active_worksheet(handle, (unsigned short)found) != FREEXL_OK)
        return failWith(kNotWorkbook, "cannot select sheet " + sheetName);
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK)
        return failWith(kNotWorkbook, "cannot read the size of sheet " + sheetName);
    if (rowCount > maxRows)
        rowCount = maxRows;
    *width = columnCount;
    rows->assign(rowCount, Row(columnCount));
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return failWith(kNotWorkbook, "cannot read a cell");
            Cell& cell = (*rows)[r][c];
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.tag = 'I';
                cell.whole = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.tag = 'D';
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                cell.tag = 'S';
                cell.text = value.value.text_value ? value.value.text_value : "";
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                cell.tag = 'T';
                cell.text = value.value.text_value ? value.value.text_value : "";
                if (cell.text.size() > 10 && cell.text.compare(10, 9, " 00:00:00") == 0)
                    cell.text.resize(10);
                break;
            }
            default:
                break;
            }
        }
    }
    return 0;
}

// ---- .xlsx and .ods through liborcus -------------------------------------------------------

// numFmtId: the cell format's number-format identifier (built-in 14 to 22 and the East Asian
// date ids are dates; others are looked up among the workbook's own formats).
bool isDateFormat(const orcus::spreadsheet::styles& styles, size_t id)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58))
        return true;
    const orcus::spreadsheet::number_format_t* format = nullptr;
    for (size_t i = 0; i < styles.get_number_format_count() && !format; ++i) {
        const orcus::spreadsheet::number_format_t* candidate = styles.get_number_format(i);
        if (candidate && candidate->identifier == id)
            format = candidate;
    }
    if (!format)
        return false;
    // A format code with day or year letters outside quotes and brackets shows a date.
    bool quoted = false, bracket = false;
    for (char c : format->format_string) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '[')
            bracket = true;
        else if (!quoted && c == ']')
            bracket = false;
        else if (!quoted && !bracket && (c == 'y' || c == 'Y' || c == 'd' || c == 'D'))
            return true;
    }
    return false;
}

// Passes every cell on to the document model and remembers the cells given as dates: the
// OpenDocument loader hands date cells over as dates without a number format to tell them by.
class DateNotingSheet : public orcus::spreadsheet::iface::import_sheet {
public:
    DateNotingSheet(orcus::spreadsheet::iface::import_sheet* inner, std::set<std::pair<int, int>>* dates)
        : inner_(inner), dates_(dates) {}
    using row_t = orcus::spreadsheet::row_t;
    using col_t = orcus::spreadsheet::col_t;
    orcus::spreadsheet::iface::import_sheet_view* get_sheet_view() override { return inner_->get_sheet_view(); }
    orcus::spreadsheet::iface::import_sheet_properties* get_sheet_properties() override { return inner_->get_sheet_properties(); }
    orcus::spreadsheet::iface::import_data_table* get_data_table() override { return inner_->get_data_table(); }
    orcus::spreadsheet::iface::import_auto_filter* get_auto_filter() override { return inner_->get_auto_filter(); }
    orcus::spreadsheet::iface::import_table* get_table() override { return inner_->get_table(); }
    orcus::spreadsheet::iface::import_conditional_format* get_conditional_format() override { return inner_->get_conditional_format(); }
    orcus::spreadsheet::iface::import_named_expression* get_named_expression() override { return inner_->get_named_expression(); }
    orcus::spreadsheet::iface::import_array_formula* get_array_formula() override { return inner_->get_array_formula(); }
    orcus::spreadsheet::iface::import_formula* get_formula() override { return inner_->get_formula(); }
    void set_auto(row_t row, col_t col, std::string_view s) override { inner_->set_auto(row, col, s); }
    void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t sindex) override { inner_->set_string(row, col, sindex); }
    void set_value(row_t row, col_t col, double value) override { inner_->set_value(row, col, value); }
    void set_bool(row_t row, col_t col, bool value) override { inner_->set_bool(row, col, value); }
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        dates_->insert({int(row), int(col)});
        inner_->set_date_time(row, col, year, month, day, hour, minute, second);
    }
    void set_format(row_t row, col_t col, size_t xf) override { inner_->set_format(row, col, xf); }
    void set_format(row_t r0, col_t c0, row_t r1, col_t c1, size_t xf) override { inner_->set_format(r0, c0, r1, c1, xf); }
    void fill_down_cells(row_t row, col_t col, row_t size) override { inner_->fill_down_cells(row, col, size); }
    orcus::spreadsheet::range_size_t get_sheet_size() const override { return inner_->get_sheet_size(); }

private:
    orcus::spreadsheet::iface::import_sheet* inner_;
    std::set<std::pair<int, int>>* dates_;
};

class DateNotingFactory : public orcus::spreadsheet::import_factory {
public:
    explicit DateNotingFactory(orcus::spreadsheet::document& doc) : import_factory(doc) {}
    orcus::spreadsheet::iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t index, std::string_view name) override
    {
        return wrap(index, import_factory::append_sheet(index, name));
    }
    orcus::spreadsheet::iface::import_sheet* get_sheet(std::string_view name) override
    {
        orcus::spreadsheet::iface::import_sheet* inner = import_factory::get_sheet(name);
        for (auto& s : sheets_)
            if (s.second.inner == inner)
                return s.second.proxy.get();
        return inner;
    }
    orcus::spreadsheet::iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override
    {
        auto found = sheets_.find(int(index));
        return found != sheets_.end() ? found->second.proxy.get() : import_factory::get_sheet(index);
    }
    const std::set<std::pair<int, int>>& dates(int sheet) { return sheets_[sheet].dates; }

private:
    struct Entry {
        orcus::spreadsheet::iface::import_sheet* inner = nullptr;
        std::set<std::pair<int, int>> dates;
        std::unique_ptr<DateNotingSheet> proxy;
    };
    orcus::spreadsheet::iface::import_sheet* wrap(orcus::spreadsheet::sheet_t index, orcus::spreadsheet::iface::import_sheet* inner)
    {
        if (!inner)
            return nullptr;
        Entry& e = sheets_[int(index)];
        e.inner = inner;
        e.proxy = std::make_unique<DateNotingSheet>(inner, &e.dates);
        return e.proxy.get();
    }
    std::map<int, Entry> sheets_;
};

int readOrcus(const char* path, bool ods, const std::string& sheetName, uint32_t maxRows,
              std::vector<Row>* rows, uint32_t* width)
{
    using namespace orcus::spreadsheet;
    document doc{range_size_t{1048576, 16384}};
    DateNotingFactory factory(doc);
    try {
        if (ods) {
            orcus::orcus_ods loader(&factory);
            loader.read_file(path);
        } else {
            orcus::orcus_xlsx loader(&factory);
            loader.read_file(path);
        }
    } catch (const std::exception& e) {
        return failWith(kNotWorkbook, std::string("not a readable workbook: ") + e.what());
    }
    const sheet* found = nullptr;
    sheet_t index = 0;
    for (size_t i = 0; i < doc.get_sheet_count() && !found; ++i) {
        if (sameName(std::string(doc.get_sheet_name(sheet_t(i))), sheetName)) {
            found = doc.get_sheet(sheet_t(i));
            index = sheet_t(i);
        }
    }
    if (!found)
        return failWith(kNoSheet, "no sheet " + sheetName);
    const ixion::abs_range_t used = found->get_data_range();
    if (!used.valid()) {
        *width = 0;
        rows->clear();
        return 0;
    }
    uint32_t rowCount = uint32_t(used.last.row + 1);
    if (rowCount > maxRows)
        rowCount = maxRows;
    *width = uint32_t(used.last.column + 1);
    rows->assign(rowCount, Row(*width));
    const ixion::model_context& model = doc.get_model_context();
    const styles& style = doc.get_styles();
    const orcus::date_time_t origin = doc.get_origin_date();
    for (uint32_t r = 0; r < rowCount; ++r) {
        for (uint32_t c = 0; c < *width; ++c) {
            const ixion::abs_address_t at(index, ixion::row_t(r), ixion::col_t(c));
            Cell& cell = (*rows)[r][c];
            double number = 0;
            switch (model.get_celltype(at)) {
            case ixion::celltype_t::string:
                cell.tag = 'S';
                cell.text = std::string(model.get_string_value(at));
                continue;
            case ixion::celltype_t::boolean:
                cell.tag = 'B';
                cell.flag = model.get_boolean_value(at);
                continue;
            case ixion::celltype_t::numeric:
                number = model.get_numeric_value(at);
                break;
            case ixion::celltype_t::formula: {
                const ixion::formula_result result = model.get_formula_result(at);
                if (result.get_type() == ixion::formula_result::result_type::string) {
                    cell.tag = 'S';
                    cell.text = result.get_string();
                    continue;
                }
                if (result.get_type() != ixion::formula_result::result_type::value)
                    continue;
                number = result.get_value();
                break;
            }
            default:
                continue;
            }
            const cell_format_t* format = style.get_cell_format(found->get_cell_format(ixion::row_t(r), ixion::col_t(c)));
            if (factory.dates(int(index)).count({int(r), int(c)}) != 0
                || (format && isDateFormat(style, format->number_format))) {
                cell.tag = 'T';
                cell.text = dateText(origin.year, origin.month, origin.day, number);
            } else if (number == std::floor(number) && std::fabs(number) < 1.0e15) {
                cell.tag = 'I';
                cell.whole = int64_t(number);
            } else {
                cell.tag = 'D';
                cell.number = number;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return failWith(kUsage, "usage: kopr-sheetread FILE SHEET MAXROWS");
    kopr::reader::LimitResources(uint64_t(2) << 30);
    const char* path = argv[1];
    const std::string sheetName = argv[2];
    char* end = nullptr;
    const unsigned long maxRows = std::strtoul(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0')
        return failWith(kUsage, "MAXROWS is not a number");

    std::vector<Row> rows;
    uint32_t width = 0;
    const std::string ext = lowerExtension(path);
    int status = 0;
    try {
        if (ext == "xls")
            status = readXls(path, sheetName, uint32_t(maxRows), &rows, &width);
        else if (ext == "xlsx" || ext == "xlsm")
            status = readOrcus(path, false, sheetName, uint32_t(maxRows), &rows, &width);
        else if (ext == "ods")
            status = readOrcus(path, true, sheetName, uint32_t(maxRows), &rows, &width);
        else
            return failWith(kNotWorkbook, std::string("not a workbook (.xls, .xlsx, .ods): ") + path);
    } catch (const std::exception& e) {
        return failWith(kNotWorkbook, std::string("cannot read the workbook: ") + e.what());
    }
    if (status != 0)
        return status;

    kopr::reader::Output out(kProgram);
    out.begin(std::vector<std::string>(width));
    for (const Row& row : rows) {
        out.row();
        for (const Cell& cell : row)
            writeCell(out, cell);
    }
    return out.end(rows.size());
}
