#include "SheetCells.h"

#include <unistd.h>

#include <algorithm>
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

namespace {

// "HH:mm:ss" of a second of the day (0 to 86399).
std::string timeText(int64_t second)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", int(second / 3600), int(second / 60 % 60),
                  int(second % 60));
    return buffer;
}

// Date text of day `days` from 1970-01-01 and a second of that day.
std::string civilText(int64_t days, int64_t second)
{
    int year = 0, month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    return DateText(year, month, day, int(second / 3600), int(second / 60 % 60), int(second % 60));
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exactly n digits at s[*at], as a number.
bool digits(std::string_view s, size_t* at, int n, int* value)
{
    if (*at + size_t(n) > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[*at + size_t(i)];
        if (!isDigit(c))
            return false;
        v = v * 10 + (c - '0');
    }
    *at += size_t(n);
    *value = v;
    return true;
}

// A run of digits with an optional fraction ("12", "0.000") at s[*at]; at most 15 digits before
// the point, so that the number is exact.
bool decimal(std::string_view s, size_t* at, double* value, bool* fraction)
{
    const size_t begin = *at;
    size_t p = begin;
    while (p < s.size() && isDigit(s[p]))
        ++p;
    if (p == begin || p - begin > 15)
        return false;
    *fraction = false;
    if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
        const size_t point = p++;
        while (p < s.size() && isDigit(s[p]))
            ++p;
        if (p == point + 1)
            return false;
        *fraction = true;
    }
    std::string number(s.substr(begin, p - begin));
    for (char& c : number)
        if (c == ',')
            c = '.';
    *value = std::strtod(number.c_str(), nullptr);
    *at = p;
    return true;
}

// "hh:mm[:ss[.fff]]" at s[*at] as seconds of the day (not rounded).
bool isoTime(std::string_view s, size_t* at, double* seconds)
{
    int h = 0, mi = 0, whole = 0;
    double fraction = 0;
    if (!digits(s, at, 2, &h) || *at >= s.size() || s[*at] != ':')
        return false;
    ++*at;
    if (!digits(s, at, 2, &mi))
        return false;
    if (*at < s.size() && s[*at] == ':') {
        ++*at;
        if (!digits(s, at, 2, &whole))
            return false;
        if (*at < s.size() && (s[*at] == '.' || s[*at] == ',')) {
            const size_t begin = ++*at;
            while (*at < s.size() && isDigit(s[*at]))
                ++*at;
            if (*at == begin)
                return false;
            // Enough of the fraction for any rounding to the second.
            const std::string part = "0." + std::string(s.substr(begin, std::min<size_t>(*at - begin, 18)));
            fraction = std::strtod(part.c_str(), nullptr);
        }
    }
    if (h > 23 || mi > 59 || whole > 59)
        return false;
    *seconds = h * 3600.0 + mi * 60.0 + whole + fraction;
    return true;
}

// A zone after a time ("Z", "+08:00", "-0500"), left as written: the workbook shows the time it
// stores.
bool isoZone(std::string_view s, size_t* at)
{
    if (*at == s.size())
        return true;
    if (s[*at] == 'Z')
        return ++*at == s.size();
    if (s[*at] != '+' && s[*at] != '-')
        return false;
    ++*at;
    int h = 0, mi = 0;
    if (!digits(s, at, 2, &h))
        return false;
    if (*at < s.size() && s[*at] == ':')
        ++*at;
    return digits(s, at, 2, &mi) && h <= 23 && mi <= 59 && *at == s.size();
}

// Days from 1970-01-01 of the last date a text may give (9999-12-31).
const int64_t kLastDay = daysFromCivil(9999, 12, 31);

}  // namespace

bool SetShownNumber(Cell* cell, double v, Shown shown, bool system1904)
{
    if (shown == Shown::Number) {
        cell->setNumber(v);
        return true;
    }
    if (!std::isfinite(v))
        return false;
    // Excel shows "#####" for a date or time below 0 or past 9999-12-31: it stays the number.
    if (shown == Shown::Duration || v < 0 || v >= 2958466.0) {
        cell->setNumber(v);
        return true;
    }
    int64_t days = int64_t(std::floor(v));
    int64_t seconds = std::llround((v - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    if (shown == Shown::TimeOfDay && v < 1) {
        // A time of day alone (no day of either date system), "00:00:00" included.
        cell->kind = Cell::Date;
        cell->text = timeText(seconds % 86400);
        return true;
    }
    int64_t epoch;  // days from 1970-01-01 to serial day 0
    if (system1904) {
        epoch = daysFromCivil(1904, 1, 1);
    } else {
        if (days == 0 || days == 60) {
            // Day 0 ("1900-01-00", as Excel shows a 0 in a date format) and day 60 (the
            // 1900-02-29 Excel counts, which the calendar does not have) are no dates.
            cell->setNumber(v);
            return true;
        }
        epoch = days < 60 ? daysFromCivil(1899, 12, 31) : daysFromCivil(1899, 12, 30);
    }
    if (epoch + days > kLastDay) {
        cell->setNumber(v);
        return true;
    }
    cell->kind = Cell::Date;
    cell->text = civilText(epoch + days, seconds);
    return true;
}

bool IsoDateText(std::string_view s, std::string* text)
{
    size_t at = 0;
    if (!s.empty() && s[0] == 'T')
        ++at;
    if (s.size() > at + 2 && s[at + 2] == ':') {
        double seconds = 0;
        if (!isoTime(s, &at, &seconds) || !isoZone(s, &at))
            return false;
        *text = timeText(std::llround(seconds) % 86400);
        return true;
    }
    if (at != 0)
        return false;
    int y = 0, mo = 0, d = 0;
    if (!digits(s, &at, 4, &y) || at >= s.size() || s[at++] != '-' || !digits(s, &at, 2, &mo)
        || at >= s.size() || s[at++] != '-' || !digits(s, &at, 2, &d))
        return false;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo))
        return false;
    int64_t days = daysFromCivil(y, unsigned(mo), unsigned(d));
    int64_t second = 0;
    if (at < s.size() && s[at] == 'T') {
        ++at;
        double seconds = 0;
        if (!isoTime(s, &at, &seconds))
            return false;
        second = std::llround(seconds);
        if (second >= 86400) {
            ++days;
            second -= 86400;
        }
    }
    if (!isoZone(s, &at) || days > kLastDay)
        return false;
    *text = civilText(days, second);
    return true;
}

bool IsoDurationDays(std::string_view s, double* days)
{
    size_t at = 0;
    bool negative = false;
    if (at < s.size() && s[at] == '-')
        negative = true, ++at;
    if (at >= s.size() || s[at++] != 'P')
        return false;
    // The units in their order: days part (W, D), then after T the time part (H, M, S).
    static const char kUnits[] = "WDHMS";
    static const double kDays[] = {7, 1, 1 / 24.0, 1 / 1440.0, 1 / 86400.0};
    size_t next = 0;  // the first unit still allowed
    bool timePart = false, any = false, fractionSeen = false;
    double total = 0;
    while (at < s.size()) {
        if (s[at] == 'T') {
            if (timePart)
                return false;
            timePart = true;
            next = 2;
            ++at;
            continue;
        }
        double value = 0;
        bool fraction = false;
        if (fractionSeen || !decimal(s, &at, &value, &fraction) || at >= s.size())
            return false;
        const char unit = s[at++];
        size_t u = next;
        while (u < 5 && kUnits[u] != unit)
            ++u;
        // Y and M before T (years, months) have no fixed length; each unit once, in order.
        if (u == 5 || (u >= 2) != timePart)
            return false;
        total += value * kDays[u];
        next = u + 1;
        any = true;
        fractionSeen = fraction;  // only the last part may have a fraction
    }
    if (!any || !std::isfinite(total))
        return false;
    *days = negative ? -total : total;
    return true;
}

Shown NumberFormatShows(uint32_t id, const std::string* code)
{
    if (!code) {
        // The built-in ids: 14-17, 22 and the East Asian dates; 18-21, 45, 47 and the East
        // Asian times (h"时"mm"分" and the like); 46 [h]:mm:ss.
        if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54)
            || id == 57 || id == 58)
            return Shown::Date;
        if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47 || id == 55 || id == 56)
            return Shown::TimeOfDay;
        return id == 46 ? Shown::Duration : Shown::Number;
    }
    const std::string& c = *code;
    const auto lower = [](char ch) { return char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch); };
    const auto startsWith = [&](size_t at, std::string_view word) {
        if (at + word.size() > c.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (lower(c[at + i]) != word[i])
                return false;
        return true;
    };
    // The length of the UTF-8 character at `at` (1 for a stray byte).
    const auto charLength = [&](size_t at) -> size_t {
        const unsigned char b = (unsigned char)c[at];
        const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return at + n <= c.size() ? n : 1;
    };
    // The date and time letters of the code, in order: 'y' for every date letter, 'm', 'h', 's',
    // and ';' between sections; m is told month or minute from its neighbours afterwards.
    std::string letters;
    bool time = false, elapsed = false;
    for (size_t i = 0; i < c.size();) {
        const char ch = lower(c[i]);
        if (ch == '"') {
            const size_t close = c.find('"', i + 1);
            i = close == std::string::npos ? c.size() : close + 1;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            // An escaped character, or the one whose width pads (_) or that fills (*).
            i = i + 1 < c.size() ? i + 1 + charLength(i + 1) : c.size();
        } else if (ch == '[') {
            const size_t close = c.find(']', i + 1);
            const std::string_view inside = std::string_view(c).substr(i + 1, close == std::string::npos ? 0 : close - i - 1);
            // [h], [mm], [ss]: elapsed time; any other bracket (colour, condition, locale) is none.
            const char first = inside.empty() ? '\0' : lower(inside[0]);
            bool same = first == 'h' || first == 'm' || first == 's';
            for (char x : inside)
                same = same && lower(x) == first;
            if (same) {
                elapsed = true;
                letters += first;
            }
            i = close == std::string::npos ? c.size() : close + 1;
        } else if (startsWith(i, "general")) {
            i += 7;
        } else if (startsWith(i, "am/pm") || startsWith(i, "a/p")) {
            time = true;
            i += startsWith(i, "am/pm") ? 5 : 3;
        } else if (c.compare(i, 13, "\xE4\xB8\x8A\xE5\x8D\x88/\xE4\xB8\x8B\xE5\x8D\x88") == 0) {  // 上午/下午
            time = true;
            i += 13;
        } else if (ch == 'e' && i + 1 < c.size() && (c[i + 1] == '+' || c[i + 1] == '-')) {
            i += 2;  // a scientific exponent, not the era year
        } else if (ch == 'b' && i + 1 < c.size() && (c[i + 1] == '1' || c[i + 1] == '2')) {
            i += 2;  // a calendar (B1 Gregorian, B2 Hijri) before the date letters
        } else if (ch == 'y' || ch == 'd' || ch == 'e' || ch == 'g' || ch == 'b' || ch == 'a') {
            // year, day, era year and name, Buddhist year, weekday ("aaa")
            letters += 'y';
            ++i;
        } else if (ch == 'm' || ch == 'h' || ch == 's') {
            if (letters.empty() || letters.back() != ch)
                letters += ch;
            ++i;
        } else if (ch == ';') {
            letters += ';';
            ++i;
        } else {
            i += charLength(i);
        }
    }
    bool date = false;
    for (size_t i = 0; i < letters.size(); ++i) {
        const char l = letters[i];
        if (l == 'y') {
            date = true;
        } else if (l == 'h' || l == 's') {
            time = true;
        } else if (l == 'm') {
            // A minute right after an hour or right before a second; otherwise a month.
            char before = '\0', after = '\0';
            for (size_t j = i; j > 0 && !before; --j)
                before = letters[j - 1];
            for (size_t j = i + 1; j < letters.size() && !after; ++j)
                after = letters[j];
            if (before == 'h' || after == 's')
                time = true;
            else
                date = true;
        }
    }
    if (elapsed)
        return Shown::Duration;
    if (date)
        return Shown::Date;
    return time ? Shown::TimeOfDay : Shown::Number;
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

size_t Utf16Length(std::string_view s)
{
    size_t units = 0;
    for (char ch : s) {
        const unsigned char b = (unsigned char)ch;
        // Every lead byte starts a unit; a four-byte character is a surrogate pair.
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

std::string Quoted(std::string_view s)
{
    constexpr size_t kMaxBytes = 60;
    if (s.size() <= kMaxBytes)
        return std::string(s);
    size_t cut = kMaxBytes;
    while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80)
        --cut;
    return std::string(s.substr(0, cut)) + "...";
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
