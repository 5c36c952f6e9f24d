// kopr-mdbread FILE TABLE [MATCH COLUMN VALUE]: reads every row of TABLE from the Access file
// FILE with libmdb and writes them to standard output; with MATCH COLUMN VALUE only the rows whose
// COLUMN matches VALUE (a reading by key, see platform/ReaderProtocol.h), each as soon as it is
// found. The program runs it as a child process (see platform/AccessFile.h), so that a damaged
// file that makes libmdb crash or hang ends this small process and never the program itself.
// What libmdb prints goes to standard error.
//
// Output: the layout in platform/ReaderProtocol.h, with the table's column names; whole and floating
// numbers, dates and yes/no as such, text and memo (whole, whatever its length) as text, binary
// and OLE values as hex text, every other kind as libmdb's text. A column the row does not store
// is NULL (a yes/no one No).
// Exit status 0 after a complete output; otherwise nothing usable on standard output, a line
// "kopr-mdbread: description" on standard error and one of the statuses in
// platform/ReaderProtocol.h. A table whose rows cannot all be read (fewer or more than its
// definition counts, a value that is no date or leads to a damaged long value) fails with
// kBadRows.
#include "ReaderOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <iconv.h>
#include <sys/stat.h>

// mdbtools.h includes glib inside its extern "C" block; glib's C++ parts need the standard
// headers above to be seen first.
#include <glib.h>
#include <mdbtools.h>

namespace {

using kopr::reader::kBadRows;
using kopr::reader::kNoCatalog;
using kopr::reader::kNoColumns;
using kopr::reader::kNotAccess;
using kopr::reader::kNoTable;
using kopr::reader::kUsage;

constexpr char kProgram[] = "kopr-mdbread";

int failWith(int status, const std::string& description)
{
    return kopr::reader::Fail(kProgram, status, description);
}

struct HandleCloser {
    void operator()(MdbHandle* handle) const
    {
        if (handle)
            mdb_close(handle);
    }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

bool wholeNumber(const char* text, int64_t* out)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno != 0)
        return false;
    while (*end == ' ')
        ++end;
    *out = v;
    return *end == '\0';
}

bool floatingNumber(const char* text, double* out)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE)
        return false;
    while (*end == ' ')
        ++end;
    *out = v;
    return *end == '\0';
}

constexpr unsigned kOffsetMask = 0x1fff;  // a row's offset without its flag bits, as libmdb masks it
// The flag of a deleted row. libmdb 1.0 takes 0x4000 (a row whose data lies on another page) for
// it and reads a row flagged 0x8000, which the table's row count leaves out, as a live one.
constexpr unsigned kDeletedRow = 0x8000;

unsigned get16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Where a row lies in its data page: bytes [start, end), and the flag bits of its offset
// (0x8000 deleted, 0x4000 its data on another page).
struct RowPlace {
    unsigned start = 0;
    unsigned end = 0;
    unsigned flags = 0;
};

// Finds row `row` of `page`; false when the page's table of row offsets leaves the page, or the
// row does not lie between that table and the row stored before it.
bool placeRow(const MdbHandle* mdb, const unsigned char* page, unsigned row, RowPlace* place)
{
    const size_t pageSize = size_t(mdb->fmt->pg_size);
    const unsigned at = mdb->fmt->row_count_offset;
    const unsigned rows = get16(page + at);
    const size_t tableEnd = at + 2 + 2 * size_t(rows);
    if (row >= rows || tableEnd > pageSize)
        return false;
    const unsigned offset = get16(page + at + 2 + 2 * row);
    place->flags = offset & ~kOffsetMask;
    place->start = offset & kOffsetMask;
    place->end = row == 0 ? unsigned(pageSize) : get16(page + at + 2 * row) & kOffsetMask;
    return place->start >= tableEnd && place->start < place->end && place->end <= pageSize;
}

// The NULL flags of every column of the table for the row at `place` of libmdb's current page:
// a column the row does not store (a row written before the column was added) is NULL. False
// when the row is too short for its own column count and null mask.
bool rowNulls(const MdbHandle* mdb, const std::vector<MdbColumn*>& columns, const RowPlace& place,
              std::vector<bool>* nulls)
{
    const unsigned char* row = mdb->pg_buf + place.start;
    const size_t size = place.end - place.start;
    const bool jet3 = IS_JET3(mdb);
    const size_t countSize = jet3 ? 1 : 2;
    if (size < countSize)
        return false;
    const unsigned rowColumns = jet3 ? row[0] : get16(row);
    const size_t maskSize = (size_t(rowColumns) + 7) / 8;
    if (countSize + maskSize > size)
        return false;
    const unsigned char* mask = row + size - maskSize;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The mask counts the row's columns with the deleted ones (a 0 bit is NULL).
        const unsigned n = unsigned(columns[i]->row_col_num);
        (*nulls)[i] = n >= rowColumns || (mask[n / 8] & (1u << (n % 8))) == 0;
    }
    return true;
}

// Access keeps a date as days since 1899-12-30 with the time of day as the fraction, which for
// a day before that one counts forward from its midnight (-1.25 is 1899-12-29 06:00); Access
// holds the years 100 to 9999. The text, rounded to the second as Access shows it; nothing for
// a number that is no such date. (libmdb converts only 1899-12-30 to about 2700.)
std::optional<std::string> dateText(double stored)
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
    // The proleptic Gregorian date of a day count from 1970-01-01 (H. Hinnant's civil_from_days).
    const int64_t z = days - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t m = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * m + 2) / 5 + 1;
    const int64_t month = m < 10 ? m + 3 : m - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year > 9999)
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(year), int(month), int(day),
                  int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return std::string(text);
}

// The bytes of a memo or OLE value from its 12-byte reference in the row: kept in the row after
// the reference, in one row of a long-value page, or in a chain of such rows each led by the
// pointer to the next. Nothing when the reference or a page it leads to is damaged. Pages are
// read into libmdb's second buffer, so the data page of the current row stays where it is.
// *pageReads is what the reading may still read of long-value rows: each is read once for its one
// value, so a file whose values lead to the same rows over and over is damaged, and cannot hold
// the reader for long.
std::optional<std::string> longValue(MdbHandle* mdb, const unsigned char* reference, size_t size,
                                     uint64_t* pageReads)
{
    if (size < MDB_MEMO_OVERHEAD)
        return std::nullopt;
    const uint32_t head = get32(reference);
    const size_t length = head & 0x3fffffff;
    std::string bytes;
    if (head & 0x80000000u) {
        if (length > size - MDB_MEMO_OVERHEAD)
            return std::nullopt;
        bytes.assign(reinterpret_cast<const char*>(reference) + MDB_MEMO_OVERHEAD, length);
        return bytes;
    }
    const bool oneRow = (head & 0x40000000u) != 0;
    uint32_t pointer = get32(reference + 4);
    std::unordered_set<uint32_t> seen;  // a chain that comes back on itself is damaged
    while (bytes.size() < length) {
        if (pointer == 0 || !seen.insert(pointer).second || *pageReads == 0)
            return std::nullopt;
        --*pageReads;
        if (mdb_read_alt_pg(mdb, pointer >> 8) != mdb->fmt->pg_size)
            return std::nullopt;
        const unsigned char* page = mdb->alt_pg_buf;
        RowPlace place;
        if (page[0] != MDB_PAGE_DATA || std::memcmp(page + 4, "LVAL", 4) != 0
            || !placeRow(mdb, page, pointer & 0xff, &place) || place.flags != 0)
            return std::nullopt;
        const unsigned char* data = page + place.start;
        size_t dataSize = place.end - place.start;
        if (!oneRow) {
            if (dataSize <= 4)
                return std::nullopt;
            pointer = get32(data);
            data += 4;
            dataSize -= 4;
        }
        bytes.append(reinterpret_cast<const char*>(data), std::min(dataSize, length - bytes.size()));
        if (oneRow)
            break;
    }
    if (bytes.size() != length)
        return std::nullopt;
    return bytes;
}

// A memo's text in UTF-8, converted as libmdb converts text (Unicode, compressed Unicode, or the
// code page of a Jet 3 file), without its bind size's limit.
std::string memoText(MdbHandle* mdb, const std::string& bytes)
{
    if (bytes.empty())
        return std::string();
    // Three bytes of UTF-8 hold what one byte or one UCS-2 unit of the file gives.
    std::string text(3 * bytes.size() + 1, '\0');
    const int length = mdb_unicode2ascii(mdb, bytes.data(), bytes.size(), text.data(), text.size());
    text.resize(size_t(std::max(length, 0)));
    return text;
}

std::string hexText(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(2 * size, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return text;
}

// Whether libmdb's bound text gives the column's value; the other kinds are read from the row.
bool boundByLibrary(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_DATETIME:
    case MDB_MEMO:
    case MDB_OLE:
    case MDB_BINARY:
        return false;
    default:
        return true;
    }
}

// One value of a row, as it goes out.
struct Cell {
    enum Kind { Null, Text, Date, Whole, Floating, Flag } kind = Null;
    std::string text;
    int64_t whole = 0;
    double floating = 0;
    bool flag = false;
};

void writeCell(kopr::reader::Output& out, const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Null:
        out.null();
        break;
    case Cell::Text:
        out.text(cell.text);
        break;
    case Cell::Date:
        out.date(cell.text);
        break;
    case Cell::Whole:
        out.whole(cell.whole);
        break;
    case Cell::Floating:
        out.floating(cell.floating);
        break;
    case Cell::Flag:
        out.flag(cell.flag);
        break;
    }
}

// The text a reading by key compares (a NULL value reads as the empty text).
std::string keyText(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Text:
    case Cell::Date:
        return cell.text;
    case Cell::Whole:
        return std::to_string(cell.whole);
    default:
        return std::string();
    }
}

// The text with its letters case-folded; nothing when it is no valid UTF-8.
std::optional<std::string> folded(const char* text, size_t length)
{
    if (!g_utf8_validate(text, gssize(length), nullptr))
        return std::nullopt;
    gchar* fold = g_utf8_casefold(text, gssize(length));
    std::string result(fold);
    g_free(fold);
    return result;
}

// A reading by key: the column and the comparison the rows must pass (platform/ReaderProtocol.h).
class KeyMatch {
public:
    KeyMatch(bool equals, const std::string& value)
        : equals_(equals), value_(value), folded_(folded(value.data(), value.size()))
    {
        valueIsNumber_ = floatingNumber(value.c_str(), &number_);
    }

    // Whether a row whose column of `type` holds `text` (the empty text for NULL) is passed on.
    bool passes(int type, const char* text, size_t length) const
    {
        switch (type) {
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_DATETIME:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
            break;
        default:
            return true;  // its text here may differ from the program's: the program decides
        }
        if (equals_ && valueIsNumber_) {
            double number = 0;
            if (floatingNumber(text, &number) && std::llround(number) == std::llround(number_))
                return true;
        }
        const std::optional<std::string> t = folded(text, length);
        if (!t || !folded_)
            return true;  // no valid text to compare: the program decides
        return equals_ ? *t == *folded_ : t->find(*folded_) != std::string::npos;
    }

private:
    bool equals_;
    std::string value_;
    std::optional<std::string> folded_;
    bool valueIsNumber_ = false;
    double number_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // Before libmdb can print anything: its words go to standard error, never into the rows.
    kopr::reader::KeepOutputApart();
    if (argc != 3 && argc != 6)
        return failWith(kUsage, "usage: kopr-mdbread FILE TABLE [contains|equals COLUMN VALUE]");
    kopr::reader::LimitResources(uint64_t(1) << 30);
    const char* path = argv[1];
    const std::string tableName = argv[2];
    std::optional<KeyMatch> key;
    std::string keyColumn;
    if (argc == 6) {
        const bool equals = std::strcmp(argv[3], kopr::reader::kMatchEquals) == 0;
        if (!equals && std::strcmp(argv[3], kopr::reader::kMatchContains) != 0)
            return failWith(kUsage, std::string("unknown match ") + argv[3]);
        keyColumn = argv[4];
        key.emplace(equals, argv[5]);
    }

    // libmdb converts text into what these name when a file is opened: UTF-8 whatever the
    // environment says, and for an old (Jet 3) file, which stores text in its writer's code page,
    // first the simplified-Chinese one; the file's header may name another below. Jet 4 files
    // store Unicode.
    setenv("MDBICONV", "UTF-8", 1);
    setenv("MDB_JET3_CHARSET", "CP936", 1);

    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path, MDB_NOFLAGS));
    if (!mdb)
        return failWith(kNotAccess, std::string("not a readable Access file: ") + path);
    // The code page the header names; CP936 stays for a header that names 936 or none.
    const unsigned codePage = mdb->f->code_page;
    if (IS_JET3(mdb.get()) && codePage != 0 && codePage != 936) {
        const std::string charset = "CP" + std::to_string(codePage);
        const iconv_t probe = iconv_open("UTF-8", charset.c_str());
        if (probe == iconv_t(-1))
            return failWith(kNotAccess, "the file's code page " + std::to_string(codePage) + " is not known");
        iconv_close(probe);
        setenv("MDB_JET3_CHARSET", charset.c_str(), 1);
        mdb_iconv_close(mdb.get());
        mdb_iconv_init(mdb.get());
    }
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        return failWith(kNoCatalog, "cannot read the table catalog");

    std::vector<char> nameBuffer(tableName.begin(), tableName.end());
    nameBuffer.push_back('\0');
    std::unique_ptr<MdbTableDef, TableFreer> def(
        mdb_read_table_by_name(mdb.get(), nameBuffer.data(), MDB_TABLE));
    if (!def)
        return failWith(kNoTable, "no table " + tableName);
    if (!mdb_read_columns(def.get()))
        return failWith(kNoColumns, "cannot read the columns of table " + tableName);

    const unsigned int columnCount = def->num_cols;
    const size_t bindSize = mdb->bind_size ? mdb->bind_size : MDB_BIND_SIZE;
    std::vector<std::vector<char>> buffers(columnCount);
    std::vector<int> lengths(columnCount, 0);
    std::vector<int> types(columnCount, 0);
    std::vector<MdbColumn*> columns;

    std::vector<std::string> names;
    int keyAt = -1;
    for (unsigned int i = 0; i < columnCount; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        columns.push_back(column);
        names.emplace_back(column->name);
        types[i] = column->col_type;
        if (boundByLibrary(types[i]))
            buffers[i].assign(bindSize + 1, '\0');
        if (key && keyAt < 0 && g_ascii_strcasecmp(column->name, keyColumn.c_str()) == 0)
            keyAt = int(i);
    }
    // libmdb converts the columns bound to a buffer; the others are read from the row. A reading
    // by key binds only the key column while it looks, and the others for a row that passes:
    // libmdb then converts one value per row instead of every one.
    auto bindAll = [&](bool all) {
        for (unsigned int i = 0; i < columnCount; ++i)
            if (boundByLibrary(types[i]) && (!key || all || int(i) == keyAt))
                mdb_bind_column(def.get(), int(i) + 1, buffers[i].data(), &lengths[i]);
            else
                mdb_bind_column(def.get(), int(i) + 1, nullptr, nullptr);
    };
    bindAll(false);
    kopr::reader::Output out(kProgram);
    out.begin(names);
    if (key && keyAt < 0)
        return out.end(0);

    // After a fetch the row just read is cur_row - 1 of the data page in pg_buf. Its NULL flags
    // come from that row's null mask, the places of the values read here from the row cracked at
    // its offset without the flag bits, as libmdb's own reading does.
    std::vector<MdbField> fields(columnCount > 0 ? columnCount : 1);
    std::vector<int> fieldOf(columnCount, -1);
    std::vector<bool> nulls(columnCount, false);
    RowPlace place;
    uint64_t rowsRead = 0;
    uint64_t rowsWritten = 0;
    // At most every row of every page of the file, once.
    struct stat info {};
    uint64_t pageReads = stat(path, &info) == 0
        ? (uint64_t(info.st_size) / uint64_t(mdb->fmt->pg_size) + 1) * 256
        : 0;

    // libmdb's places of the current row's values, for the kinds read here from the row: it is
    // cracked again (libmdb's own reading cracked it) only when one of them is wanted.
    bool cracked = false;
    auto crackRow = [&]() {
        if (cracked)
            return true;
        if (mdb_crack_row(def.get(), int(place.start), place.end - place.start, fields.data()) < 0)
            return false;
        std::fill(fieldOf.begin(), fieldOf.end(), -1);
        for (unsigned int f = 0; f < columnCount; ++f)
            if (fields[f].colnum >= 0 && fields[f].colnum < int(columnCount))
                fieldOf[size_t(fields[f].colnum)] = int(f);
        cracked = true;
        return true;
    };

    // The value of column i of the current row; false (and why in *problem) when it cannot be read.
    auto cellOf = [&](unsigned i, Cell* cell, std::string* problem) {
        const int type = types[i];
        *cell = Cell();
        if (type == MDB_BOOL) {
            cell->kind = Cell::Flag;  // a yes/no value lives in the null mask; not stored is No
            cell->flag = !nulls[i];
            return true;
        }
        if (nulls[i])
            return true;
        if (boundByLibrary(type)) {
            const char* text = buffers[i].data();
            if ((type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT)
                && wholeNumber(text, &cell->whole)) {
                cell->kind = Cell::Whole;
                return true;
            }
            if ((type == MDB_FLOAT || type == MDB_DOUBLE) && floatingNumber(text, &cell->floating)) {
                cell->kind = Cell::Floating;
                return true;
            }
            cell->kind = Cell::Text;
            cell->text = text;
        } else {
            const int f = crackRow() ? fieldOf[i] : -1;
            if (f < 0 || fields[size_t(f)].siz < 0 || fields[size_t(f)].start < int(place.start)
                || size_t(fields[size_t(f)].start) + size_t(fields[size_t(f)].siz) > place.end) {
                *problem = "lies outside its row";
                return false;
            }
            const MdbField& field = fields[size_t(f)];
            const unsigned char* data = mdb->pg_buf + field.start;
            const size_t size = size_t(field.siz);
            if (type == MDB_DATETIME) {
                const std::optional<std::string> date =
                    size == 8 ? dateText(mdb_get_double(mdb->pg_buf, field.start)) : std::nullopt;
                if (!date) {
                    *problem = "holds no date";
                    return false;
                }
                cell->kind = Cell::Date;
                cell->text = *date;
                return true;
            }
            cell->kind = Cell::Text;
            if (type == MDB_BINARY) {
                cell->text = hexText(data, size);
                return true;
            }
            const std::optional<std::string> bytes = longValue(mdb.get(), data, size, &pageReads);
            if (!bytes) {
                *problem = "leads to a damaged long value";
                return false;
            }
            if (type == MDB_OLE) {
                cell->text = hexText(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
                return true;
            }
            cell->text = memoText(mdb.get(), *bytes);
        }
        if (!g_utf8_validate(cell->text.data(), gssize(cell->text.size()), nullptr)) {
            *problem = "holds no valid text";
            return false;
        }
        return true;
    };
    auto failValue = [&](unsigned i, const std::string& problem) {
        return failWith(kBadRows, "column " + names[i] + " of row " + std::to_string(rowsRead) + " "
                                      + problem);
    };

    std::vector<Cell> cells(columnCount);
    std::string problem;
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        // A row that does not lie within its page, or is too short for its own header, is not
        // read; the count below then tells.
        if (def->cur_row == 0 || !placeRow(mdb.get(), mdb->pg_buf, def->cur_row - 1, &place)
            || (place.flags & kDeletedRow) != 0)
            continue;
        if (!rowNulls(mdb.get(), columns, place, &nulls))
            continue;
        cracked = false;
        ++rowsRead;
        if (key) {
            Cell& keyCell = cells[size_t(keyAt)];
            if (!cellOf(unsigned(keyAt), &keyCell, &problem))
                return failValue(unsigned(keyAt), problem);
            const std::string text = keyText(keyCell);
            if (!key->passes(types[size_t(keyAt)], text.data(), text.size()))
                continue;
            bindAll(true);
            const bool reread = mdb_read_row(def.get(), def->cur_row - 1);
            bindAll(false);
            if (!reread)
                return failWith(kBadRows, "row " + std::to_string(rowsRead) + " cannot be read again");
        }
        for (unsigned int i = 0; i < columnCount; ++i)
            if (int(i) != keyAt && !cellOf(i, &cells[i], &problem))
                return failValue(i, problem);
        out.row();
        for (const Cell& cell : cells)
            writeCell(out, cell);
        ++rowsWritten;
        if (key)
            out.flush();  // the program may be waiting for just this row
    }
    // A damaged page of rows reads short (or long): the table's definition keeps its row count.
    if (rowsRead != def->num_rows)
        return failWith(kBadRows, "the table holds " + std::to_string(def->num_rows) + " rows, "
                                      + std::to_string(rowsRead) + " could be read");
    return out.end(rowsWritten);
}
