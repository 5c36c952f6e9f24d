// kopr-sheetread FILE SHEET LASTROW COLUMNS: reads rows 1 to LASTROW and columns 1 to COLUMNS of
// the worksheet SHEET (its name compared without regard to ASCII case) of the workbook FILE
// (.xls, .xlsx or .ods, told by the extension) and writes them to standard output. The program
// runs it as a child process (platform/Workbook.h), so that a damaged workbook that makes the
// reader crash or hang ends this small process and never the program itself.
//
// The readers are this program's own (tools/sheetread): each streams the sheet in sheet order and
// keeps one row, so memory stays flat whatever the sheet's size, and neither keeps nor writes a
// cell outside the asked range. An .xls sheet whose rows come out of order is the exception: its
// cells in the asked range are held and written in row order at the sheet's end. Zip members are inflated with their sizes bounded
// (sheetread/Zip.h).
//
// Output: the layout in platform/ReaderProtocol.h (read by platform/ChildReader.cpp): "KMR1",
// COLUMNS columns with empty names, then one 'R' record per sheet row from row 1 up to the last
// row holding a value in the range, each value one of
//   'N' empty cell, 'S' text (shared, inline or a formula's; an error as its text "#DIV/0!"),
//   'I' whole number, 'D' floating number, 'B' yes/no (a value or a formula's),
//   'T' date "yyyy-MM-dd" (or "yyyy-MM-dd HH:mm:ss" when it carries a time of day), or a time
//       of day alone "HH:mm:ss" (a number below one day in a time format, a strict .xlsx time,
//       an .ods time below one day not shown as elapsed hours), each with its seconds rounded as
//       the workbook shows them; a number in a date format that shows no date (negative, day 0
//       or day 60, Excel's 1900-02-29, of the 1900 system) and a duration ([h]:mm:ss, [HH]:MM, an ISO 8601 "PT…" value) are
//       numbers of days,
// then 'E' and the row count. Exit status 0 after a complete output; otherwise a line
// "kopr-sheetread: description" on standard error and one of the statuses in
// platform/ReaderProtocol.h (kBadCell for a cell in the range that cannot be read: no value is
// ever guessed).
#include "ReaderOutput.h"
#include "sheetread/SheetCells.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace {

using kopr::reader::kNotWorkbook;
using kopr::reader::kUsage;

constexpr char kProgram[] = "kopr-sheetread";

// Rows and columns a reading may ask for: the largest sheet of the three formats.
constexpr unsigned long kMaxRows = 1048576;
constexpr unsigned long kMaxColumns = 16384;

int failWith(int status, const std::string& description)
{
    return kopr::reader::Fail(kProgram, status, description);
}

bool count(const char* text, unsigned long max, unsigned long* value)
{
    char* end = nullptr;
    *value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && text[0] != '-' && *value <= max;
}

std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return failWith(kUsage, "usage: kopr-sheetread FILE SHEET LASTROW COLUMNS");
    // The readers keep one row (or an .xls sheet's asked range) and the shared strings: a few
    // hundred MB is far beyond need.
    kopr::reader::LimitResources(uint64_t(768) << 20);
    const char* path = argv[1];
    const std::string sheetName = argv[2];
    unsigned long lastRow = 0, columns = 0;
    if (!count(argv[3], kMaxRows, &lastRow))
        return failWith(kUsage, "LASTROW is not a row count (0 to 1048576)");
    if (!count(argv[4], kMaxColumns, &columns))
        return failWith(kUsage, "COLUMNS is not a column count (0 to 16384)");

    const std::string ext = lowerExtension(path);
    kopr::reader::Output out(kProgram);
    kopr::sheet::Failure result;
    try {
        if (ext == "xls")
            result = kopr::sheet::ReadXls(path, sheetName, uint32_t(lastRow), uint32_t(columns), out);
        else if (ext == "xlsx" || ext == "xlsm")
            result = kopr::sheet::ReadXlsx(path, sheetName, uint32_t(lastRow), uint32_t(columns), out);
        else if (ext == "ods")
            result = kopr::sheet::ReadOds(path, sheetName, uint32_t(lastRow), uint32_t(columns), out);
        else
            return failWith(kNotWorkbook, std::string("not a workbook (.xls, .xlsx, .ods): ") + path);
    } catch (const std::bad_alloc&) {
        return failWith(kNotWorkbook, "the workbook needs more memory than a workbook may take");
    } catch (const std::exception& e) {
        return failWith(kNotWorkbook, std::string("cannot read the workbook: ") + e.what());
    }
    if (!result.description.empty())
        return failWith(result.status, result.description);
    return result.status;
}
