#include "SheetCells.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kopr::sheet {

RowSink::RowSink(reader::Output& out, uint32_t lastRow, uint32_t columns)
    : out_(out), lastRow_(lastRow), columns_(columns), row_(columns)
{
    out_.begin(std::vector<std::string>(columns));
}

Cell* RowSink::at(uint32_t row, uint32_t column)
{
    if (int64_t(row) < current_)
        return nullptr;
    if (int64_t(row) > current_) {
        if (current_ >= 0)
            flush();
        // Rows without a cell before this one are written empty.
        for (; int64_t(written_) < int64_t(row); ++written_) {
            out_.row();
            for (uint32_t c = 0; c < columns_; ++c)
                out_.null();
        }
        current_ = row;
    }
    return &row_[column];
}

void RowSink::flush()
{
    out_.row();
    for (Cell& cell : row_) {
        switch (cell.kind) {
        case Cell::Text:
            out_.text(cell.text);
            break;
        case Cell::Date:
            out_.date(cell.text);
            break;
        case Cell::Number:
            if (cell.number == std::floor(cell.number) && std::fabs(cell.number) < 1.0e15)
                out_.whole(int64_t(cell.number));
            else
                out_.floating(cell.number);
            break;
        case Cell::Flag:
            out_.flag(cell.flag);
            break;
        case Cell::Empty:
            out_.null();
            break;
        }
        cell.kind = Cell::Empty;
    }
    ++written_;
}

int RowSink::finish()
{
    if (current_ >= 0 && int64_t(written_) == current_)
        flush();
    return out_.end(written_);
}

namespace {

// Days from 1970-01-01 to the civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int* year, int* month, int* day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(int64_t(yoe) + era * 400 + (*month <= 2));
}

}  // namespace

std::string DateText(int year, int month, int day, int hour, int minute, int second)
{
    char buffer[64];
    if (hour == 0 && minute == 0 && second == 0)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                      minute, second);
    return buffer;
}

bool SerialDateText(double serial, bool system1904, std::string* text)
{
    // Excel's dates end with 9999-12-31 (serial 2958465 in the 1900 system).
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return false;
    int64_t days = int64_t(std::floor(serial));
    int64_t seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    int64_t epoch;  // days from 1970-01-01 to serial day 0
    if (system1904) {
        epoch = daysFromCivil(1904, 1, 1);
    } else {
        if (days == 0 && seconds == 0)
            return false;  // day 0 is no date ("1900-01-00")
        if (days == 60)
            return false;  // 1900-02-29, which the calendar does not have
        epoch = days < 60 ? daysFromCivil(1899, 12, 31) : daysFromCivil(1899, 12, 30);
    }
    int year = 0, month = 0, day = 0;
    civilFromDays(epoch + days, &year, &month, &day);
    *text = DateText(year, month, day, int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return true;
}

bool IsDateFormat(uint32_t id, const std::string* code)
{
    if (!code)
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
               || (id >= 50 && id <= 58);
    bool quoted = false, bracket = false, escaped = false;
    for (char c : *code) {
        if (escaped)
            escaped = false;
        else if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\')
            escaped = true;
        else if (c == '[')
            bracket = true;
        else if (c == ']')
            bracket = false;
        else if (!bracket && (c == 'y' || c == 'Y' || c == 'd' || c == 'D'))
            return true;
    }
    return false;
}

bool ParseNumber(std::string_view s, double* value)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;  // no "inf", "nan" or hexadecimal
    char buffer[72];
    s.copy(buffer, s.size());
    buffer[s.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(buffer, &end);
    if (end != buffer + s.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

void AppendUtf8(std::string* out, uint32_t cp)
{
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z')
            x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (unsigned char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(fd, out, size, off_t(offset));
        if (got <= 0)
            return false;
        out += got;
        offset += uint64_t(got);
        size -= size_t(got);
    }
    return true;
}

}  // namespace kopr::sheet
