#pragma once
// What the three workbook readers of kopr-sheetread (Xls.cpp, Xlsx.cpp, Ods.cpp) share: one cell
// value, the row sink that writes the asked range in sheet order, what number formats show and
// the dates, times and durations they read as, and the little-endian fields and exact reads of the
// containers (the compound file, the zip). No Qt.
#include "../ReaderOutput.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kopr::sheet {

// Excel's own bound on a cell's text, in UTF-16 units (Utf16Length); a longer text is refused,
// never cut.
inline constexpr size_t kMaxCellChars = 32767;
// The same bound in UTF-8 bytes (at most 3 bytes per UTF-16 unit): a buffer bound that holds
// every text of kMaxCellChars units.
inline constexpr size_t kMaxCellBytes = kMaxCellChars * 3;

struct Cell {
    enum Kind : char { Empty = 'N', Text = 'S', Date = 'T', Number = 'D', Flag = 'B' };
    Kind kind = Empty;
    std::string text;  // Text, Date ("yyyy-MM-dd[ HH:mm:ss]", or "HH:mm:ss" for a time of day)
    double number = 0;
    bool flag = false;

    void setText(std::string_view s) { kind = Text; text.assign(s.data(), s.size()); }
    void setNumber(double v) { kind = Number; number = v; }
    void setFlag(bool v) { kind = Flag; flag = v; }
};

// A reading that failed: the status for main and the description for the failure line.
struct Failure {
    int status = 0;
    std::string description;
};

// Takes the cells of rows 0..lastRow-1 and columns 0..columns-1 (0-based) in ascending row order
// and writes them: the header with `columns` unnamed columns at once, each row when a later row
// begins, rows with no cell in between as empty rows, nothing after the last row given a cell.
// Holds one row at a time.
class RowSink {
public:
    RowSink(reader::Output& out, uint32_t lastRow, uint32_t columns);
    uint32_t lastRow() const { return lastRow_; }
    uint32_t columns() const { return columns_; }
    bool inRange(uint64_t row, uint64_t column) const { return row < lastRow_ && column < columns_; }
    // The cell at (row, column), which must be in range; nullptr when row lies before a row
    // already given (the sheet's rows are out of order).
    Cell* at(uint32_t row, uint32_t column);
    // Writes the last row and the end mark: the status for main.
    int finish();

private:
    void flush();

    reader::Output& out_;
    uint32_t lastRow_;
    uint32_t columns_;
    std::vector<Cell> row_;
    int64_t current_ = -1;  // the row held in row_, -1 none yet
    uint64_t written_ = 0;  // rows written
};

// How a number format shows a number: as itself, as a date (with or without a time), as a time
// of day, or as an elapsed duration ([h]:mm:ss).
enum class Shown : char { Number, Date, TimeOfDay, Duration };
// What number format `id` (custom code `code`, or nullptr for a built-in id) shows. A code is read
// by the number-format grammar: quoted text, escaped characters, _X padding, *X fill and
// bracketed sections other than [h], [m], [s] are no date letters; y, d, e, g, b, a month m
// (one not next to h or s) make a date, h, m, s and AM/PM a time.
Shown NumberFormatShows(uint32_t id, const std::string* code);
// Sets *cell to what number v shown by such a format reads as, its seconds rounded as the
// workbook shows them:
// - a Date cell "yyyy-MM-dd[ HH:mm:ss]" for a date (or a time-of-day format's value of a day or
//   more) of a day the workbook's date system has (1900 system: day 1 is 1900-01-01, day 61
//   1900-03-01; 1904 system: day 0 is 1904-01-01);
// - a Date cell "HH:mm:ss" for a time-of-day format's value below one day, 0 ("00:00:00") too;
// - a Number for every value of a Number or Duration format, and for a value a date format shows
//   with no date: negative, day 0 of the 1900 system ("1900-01-00"), day 60 of the 1900 system
//   (the 1900-02-29 Excel counts and shows, which the calendar does not have), past 9999-12-31.
// False, with the cell untouched, for a date or time that is not finite.
bool SetShownNumber(Cell* cell, double v, Shown shown, bool system1904);
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" from the parts; the time is left out at midnight.
std::string DateText(int year, int month, int day, int hour, int minute, int second);
// An ISO 8601 date, date-time or time of day as a workbook part writes it ("2024-03-07",
// "2024-03-07T10:20:30.5", "10:59:59.9999999999984", a zone "Z" or "+08:00" left as written),
// every part checked (digits, ranges, the calendar), seconds rounded: "yyyy-MM-dd[ HH:mm:ss]"
// or, for a time alone, "HH:mm:ss". False when s is none of these.
bool IsoDateText(std::string_view s, std::string* text);
// An ISO 8601 duration in days, weeks, hours, minutes and seconds ("PT0H11M0.000S", "P1DT2H",
// "-PT5M") as a number of days; false when s is none, or counts years or months, which have no
// fixed number of days.
bool IsoDurationDays(std::string_view s, double* days);
// The number a workbook part writes as text ("12", "1.5", "-1E+3"), spaces around it allowed;
// false when s is not one.
bool ParseNumber(std::string_view s, double* value);
using reader::AppendUtf8;
// The length of UTF-8 text s in UTF-16 units, the unit of the cell bound kMaxCellChars.
size_t Utf16Length(std::string_view s);
// s for a failure line: at most a few dozen characters, cut at a character's start with "..."
// after it, so that a hostile value never fills the line.
std::string Quoted(std::string_view s);
// Compares sheet names, ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);

// The unsigned 16- and 32-bit numbers stored little-endian at p (the compound file's and the
// zip's fields).
inline uint32_t Le16(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t Le32(const unsigned char* p)
{
    return Le16(p) | Le16(p + 2) << 16;
}
// Reads exactly `size` bytes of file `fd` at `offset`; false on a read error or the file's end.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size);

// The readers. Each writes the asked range of sheet `sheetName` through a RowSink it makes on
// `out`, or returns a Failure (status from ReaderProtocol.h) before or while writing.
Failure ReadXls(const char* path, const std::string& sheetName, uint32_t lastRow, uint32_t columns,
                reader::Output& out);
Failure ReadXlsx(const char* path, const std::string& sheetName, uint32_t lastRow, uint32_t columns,
                 reader::Output& out);
Failure ReadOds(const char* path, const std::string& sheetName, uint32_t lastRow, uint32_t columns,
                reader::Output& out);

}  // namespace kopr::sheet
