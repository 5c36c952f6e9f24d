#include "Values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kopr::mdb {
namespace {

constexpr size_t kLongValueReference = 12;  // length and flags, pointer, and 4 bytes unused
constexpr size_t kCalculatedHeader = 16;    // before a calculated value's length
// The long-value pages a reading keeps at most (PageCache): the pages that the rows of some
// thousands of values share, well inside the reader's memory.
constexpr size_t kKeptLongValueBytes = size_t(32) << 20;

// Sets *cell to a value of each type; true, for a case that has its value.
bool SetWhole(Cell* cell, int64_t v)
{
    cell->type = Cell::Whole;
    cell->whole = v;
    return true;
}

bool SetFloating(Cell* cell, double v)
{
    cell->type = Cell::Floating;
    cell->floating = v;
    return true;
}

bool SetText(Cell* cell, std::string text, Cell::Type type = Cell::Text)
{
    cell->type = type;
    cell->text = std::move(text);
    return true;
}

std::string HexText(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(2 * size, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return text;
}

// The decimal text of magnitude / 10^scale, with its sign.
std::string DecimalText(bool negative, unsigned __int128 magnitude, unsigned scale)
{
    std::string digits;
    do {
        digits.push_back(char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    while (digits.size() <= scale)
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    if (scale > 0)
        digits.insert(digits.size() - scale, 1, '.');
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return negative && !zero ? "-" + digits : digits;
}

// Currency: a signed 8-byte count of ten-thousandths.
std::string MoneyText(const unsigned char* p)
{
    const int64_t v = int64_t(Get64(p));
    const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    return DecimalText(v < 0, magnitude, 4);
}

// Decimal: a sign byte (0x80 negative), then the unscaled value as four little-endian 32-bit
// words, the most significant first.
std::string NumericText(const unsigned char* p, unsigned scale)
{
    unsigned __int128 magnitude = 0;
    for (int word = 0; word < 4; ++word)
        magnitude = magnitude << 32 | Get32(p + 1 + 4 * word);
    return DecimalText((p[0] & 0x80) != 0, magnitude, std::min(scale, 38u));
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: the first three groups little-endian, the rest in the
// stored order.
std::string GuidText(const unsigned char* p)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(Get32(p)),
                  Get16(p + 4), Get16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return text;
}

// A single as the shortest decimal that reads back as the same single, so 0.1 arrives as 0.1.
double SingleValue(float v)
{
    if (!std::isfinite(v))
        return double(v);
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(v));
        if (std::strtof(text, nullptr) == v)
            break;
    }
    return std::strtod(text, nullptr);
}

// The proleptic Gregorian date of a day count from 1970-01-01 (H. Hinnant's civil_from_days).
void CivilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day)
{
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t m = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * m + 2) / 5 + 1;
    *month = m < 10 ? m + 3 : m - 9;
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

std::string DateTimeText(int64_t year, int64_t month, int64_t day, int64_t seconds)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(year), int(month), int(day),
                  int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// The extended date/time: ASCII digits "DDDDDDDDDDDDDDDDDDD:TTTTTTTTTTTTTTTTTTT:7", days from
// 0001-01-01 and the time of day in ticks of 100 ns, then NUL; the text to the second, rounded,
// except on the last day, 9999-12-31, whose last half second stays at 23:59:59.
std::optional<std::string> ExtDateTimeText(Bytes bytes)
{
    if (bytes.size < kExtDateTimeLength)
        return std::nullopt;
    const std::string text(reinterpret_cast<const char*>(bytes.data), 41);
    if (text[19] != ':' || text[39] != ':')
        return std::nullopt;
    auto number = [&](size_t at, uint64_t* out) {
        uint64_t v = 0;
        for (size_t i = at; i < at + 19; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + uint64_t(text[i] - '0');
        }
        *out = v;
        return true;
    };
    uint64_t days = 0;
    uint64_t ticks = 0;
    constexpr uint64_t kTicksPerDay = 864000000000ull;
    constexpr uint64_t kLastDay = 3652058;  // 9999-12-31
    if (!number(0, &days) || !number(20, &ticks) || days > kLastDay || ticks >= kTicksPerDay)
        return std::nullopt;
    uint64_t seconds = (ticks + 5000000) / 10000000;
    if (seconds >= 86400 && days == kLastDay) {
        seconds = 86399;
    } else if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    int64_t year = 0, month = 0, day = 0;
    CivilFromDays(int64_t(days) - 719162, &year, &month, &day);  // 0001-01-01 is day -719162
    return DateTimeText(year, month, day, int64_t(seconds));
}

// A calculated number is kept as its expression gives it, whatever the column's result kind:
//   4 bytes   a single
//   8 bytes   a currency (count of ten-thousandths) in a Currency column; elsewhere a double, or
//             a currency, as when a currency is divided: read as a double, a currency within
//             about 450 000 000 000 has its exponent bits all 0 (a subnormal) or, below zero, all
//             1 (not a number), which no double an expression gives has
//   16 bytes  a decimal: the length of what follows less 2 (2 bytes), the scale, the sign (not 0
//             negative), then the unscaled value's high 32 bits and low 64 bits
// A Double or Single column passes the value on as a floating number, the others as decimal text.
bool CalculatedNumber(int kind, Bytes bytes, Cell* cell, std::string* problem)
{
    const bool floating = kind == kDouble || kind == kFloat;
    auto fromDecimal = [&](const std::string& text) {
        return floating ? SetFloating(cell, std::strtod(text.c_str(), nullptr)) : SetText(cell, text);
    };
    auto fromFloating = [&](double v) {
        if (floating)
            return SetFloating(cell, v);
        // The shortest text that reads back as the same double.
        char text[32];
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, v);
            if (std::strtod(text, nullptr) == v)
                break;
        }
        return fromDecimal(text);
    };
    if (bytes.size == 4)
        return fromFloating(SingleValue(GetFloat(bytes.data)));
    if (bytes.size == 8) {
        const unsigned exponent = unsigned(Get64(bytes.data) >> 52) & 0x7FF;
        if (kind != kMoney && exponent != 0 && exponent != 0x7FF)
            return fromFloating(GetDouble(bytes.data));
        return fromDecimal(MoneyText(bytes.data));
    }
    if (bytes.size == 16) {
        const unsigned __int128 magnitude = (unsigned __int128)Get32(bytes.data + 4) << 64 | Get64(bytes.data + 8);
        return fromDecimal(DecimalText(bytes.data[3] != 0, magnitude, std::min(unsigned(bytes.data[2]), 38u)));
    }
    *problem = "holds a damaged calculated value";
    return false;
}

}  // namespace

std::optional<std::string> DateText(double stored)
{
    constexpr double kFirst = -657434.0;  // 0100-01-01
    constexpr double kEnd = 2958466.0;    // 10000-01-01
    if (!std::isfinite(stored) || stored < kFirst || stored >= kEnd)
        return std::nullopt;
    double whole = 0;
    const double fraction = std::fabs(std::modf(stored, &whole));
    int64_t days = int64_t(whole);
    int64_t seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    int64_t year = 0, month = 0, day = 0;
    CivilFromDays(days - 25569, &year, &month, &day);
    if (year > 9999)
        return std::nullopt;
    return DateTimeText(year, month, day, seconds);
}

bool KeepsLongValues(const Column& column)
{
    return column.kind == kMemo || column.kind == kOle
        || (column.calculated && column.kind == kText && column.length == 0);
}

ValueReader::ValueReader(const PageSource& pages, const TextDecoder& text, RowsRead& read)
    : pages_(pages), text_(text), read_(read), cache_(pages, kKeptLongValueBytes)
{
}

bool ValueReader::read(const Column& column, const Field& field, Cell* cell, std::string* problem)
{
    cell->type = Cell::Null;
    cell->text.clear();
    cell->whole = 0;
    cell->floating = 0;
    cell->flag = false;
    if (column.kind == kBool && !column.calculated) {
        cell->type = Cell::Flag;  // a yes/no value lives in the null mask; not stored is No
        cell->flag = !field.null;
        return true;
    }
    if (field.null)
        return true;
    if (field.outside) {
        *problem = "lies outside its row";
        return false;
    }
    Bytes bytes = field.bytes;
    if (column.calculated) {
        // A calculation of memo length (a text column of length 0) keeps its wrapped value as a
        // long value.
        if (column.kind == kMemo || (column.kind == kText && column.length == 0)) {
            if (!longValue(bytes, problem))
                return false;
            bytes = Bytes{reinterpret_cast<const unsigned char*>(longBytes_.data()), longBytes_.size()};
        }
        // A 16-byte header, the value's length, then the value.
        if (bytes.size < kCalculatedHeader + 4
            || Get32(bytes.data + kCalculatedHeader) > bytes.size - kCalculatedHeader - 4) {
            *problem = "holds a damaged calculated value";
            return false;
        }
        bytes = bytes.sub(kCalculatedHeader + 4, Get32(bytes.data + kCalculatedHeader));
        if (bytes.size == 0)
            return true;  // a calculation over NULL
        // A Yes/No result is kept in a column of kind Integer, as one byte (0xFF Yes, 0 No).
        if (column.kind == kInt && bytes.size == 1)
            return value(kBool, column, bytes, cell, problem);
        if (column.kind == kDouble || column.kind == kFloat || column.kind == kMoney || column.kind == kNumeric)
            return CalculatedNumber(column.kind, bytes, cell, problem);
        return value(column.kind == kMemo ? kText : column.kind, column, bytes, cell, problem);
    }
    return value(column.kind, column, bytes, cell, problem);
}

bool ValueReader::value(int kind, const Column& column, Bytes bytes, Cell* cell, std::string* problem)
{
    const size_t need = FixedSize(kind);
    if (need > 0 && bytes.size < need) {
        *problem = "is shorter than its kind";
        return false;
    }
    const unsigned char* p = bytes.data;
    switch (kind) {
    case kBool:  // only a calculated one is stored as a value
        cell->type = Cell::Flag;
        cell->flag = std::any_of(p, p + bytes.size, [](unsigned char b) { return b != 0; });
        return true;
    case kByte:
        return SetWhole(cell, p[0]);
    case kInt:
        return SetWhole(cell, int16_t(Get16(p)));
    case kLong:
        return SetWhole(cell, int32_t(Get32(p)));
    case kBigInt:
        return SetWhole(cell, int64_t(Get64(p)));
    case kComplex:
        return SetText(cell, std::to_string(int32_t(Get32(p))));
    case kFloat:
        return SetFloating(cell, SingleValue(GetFloat(p)));
    case kDouble:
        return SetFloating(cell, GetDouble(p));
    case kMoney:
        return SetText(cell, MoneyText(p));
    case kNumeric:
        return SetText(cell, NumericText(p, column.scale));
    case kGuid:
        return SetText(cell, GuidText(p));
    case kDateTime:
    case kExtDateTime: {
        const std::optional<std::string> date =
            kind == kDateTime ? DateText(GetDouble(p)) : ExtDateTimeText(bytes);
        if (!date) {
            *problem = "holds no date";
            return false;
        }
        return SetText(cell, *date, Cell::Date);
    }
    case kText:
        cell->type = Cell::Text;
        if (!text_.decode(p, bytes.size, &cell->text)) {
            *problem = "holds no valid text";
            return false;
        }
        return true;
    case kMemo:
    case kOle: {
        if (!longValue(bytes, problem))
            return false;
        cell->type = Cell::Text;
        const auto* data = reinterpret_cast<const unsigned char*>(longBytes_.data());
        if (kind == kOle) {
            cell->text = HexText(data, longBytes_.size());
        } else if (!text_.decode(data, longBytes_.size(), &cell->text)) {
            *problem = "holds no valid text";
            return false;
        }
        return true;
    }
    default:  // binary, and kinds the format does not define: their stored bytes
        return SetText(cell, HexText(p, bytes.size));
    }
}

// The bytes of a memo or OLE value from its 12-byte reference, into longBytes_: kept in the row
// after the reference (flag 0x80), in one row of a long-value page (0x40), or in a chain of such
// rows each led by the pointer to the next (0x00), the last one's 0. Every stored byte belongs to
// the value: its rows end exactly where its length does. False, and why in *problem, when the
// reference or a page it leads to is damaged.
bool ValueReader::longValue(Bytes reference, std::string* problem)
{
    longBytes_.clear();
    const auto refuse = [problem](const char* why) {
        *problem = why;
        return false;
    };
    constexpr char kDamaged[] = "leads to a damaged long value";
    constexpr char kEndsBefore[] = "leads to a long value whose rows end before its length";
    constexpr char kGoesOn[] = "leads to a long value whose rows go on past its length";
    constexpr char kInRowLength[] = "holds a long value whose length is not that of the bytes it keeps";
    constexpr char kEmptyWithRows[] = "leads to a long value of length 0 kept in rows of its own";
    if (reference.size < kLongValueReference)
        return refuse(kDamaged);
    const uint32_t head = Get32(reference.data);
    const size_t length = head & 0x3FFFFFFF;
    if (head & 0x80000000u) {
        // Kept in the row: the bytes after the reference are the value, no more, no fewer.
        if (length != reference.size - kLongValueReference)
            return refuse(kInRowLength);
        longBytes_.assign(reinterpret_cast<const char*>(reference.data) + kLongValueReference, length);
        return true;
    }
    // An empty value is kept in its row; one with rows has bytes.
    if (length == 0)
        return refuse(kEmptyWithRows);
    const bool oneRow = (head & 0x40000000u) != 0;
    uint32_t pointer = Get32(reference.data + 4);
    chain_.clear();
    cache_.beginValue();
    const unsigned rowCountAt = pages_.handle()->fmt->row_count_offset;
    for (;;) {
        if (pointer == 0)
            return refuse(kEndsBefore);
        const uint32_t pageNumber = pointer >> 8;
        const unsigned slot = pointer & 0xFF;
        const unsigned char* page = cache_.page(pageNumber);
        Bytes row;
        unsigned flags = 0;
        if (page == nullptr || page[0] != kDataPage || std::memcmp(page + 4, "LVAL", 4) != 0
            || PlaceSlot(page, pages_.pageSize(), rowCountAt, slot, &row, &flags) != SlotPlace::Placed
            || (flags & 0xC000) != 0)
            return refuse(kDamaged);
        // Access gives each value rows of its own: a row read for another value would make a
        // reading cost its rows times the chain's length. A chain that comes back on itself loops.
        pagesRead_ += read_.touched(pageNumber) ? 0 : 1;
        unsigned before = 0;
        if (!read_.take(pageNumber, page, slot, &before)) {
            if (before == slot && std::find(chain_.begin(), chain_.end(), pointer) != chain_.end())
                return refuse(kDamaged);
            *problem = "leads to row " + std::to_string(slot) + " of page " + std::to_string(pageNumber)
                + (before == slot ? ", which another long value holds too" : ", which holds bytes of " + ReadBefore(before));
            return false;
        }
        chain_.push_back(pointer);
        const unsigned char* data = row.data;
        size_t dataSize = row.size;
        pointer = 0;
        if (!oneRow) {
            if (dataSize <= 4)
                return refuse(kDamaged);
            pointer = Get32(data);
            data += 4;
            dataSize -= 4;
        }
        const size_t left = length - longBytes_.size();
        if (dataSize > left || (dataSize == left && pointer != 0))
            return refuse(kGoesOn);
        if (dataSize < left && oneRow)
            return refuse(kEndsBefore);
        longBytes_.append(reinterpret_cast<const char*>(data), dataSize);
        if (dataSize == left)
            return true;
    }
}

}  // namespace kopr::mdb
