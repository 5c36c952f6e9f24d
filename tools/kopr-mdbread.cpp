// kopr-mdbread FILE TABLE [MATCH COLUMN VALUE]: reads every row of TABLE from the Access file
// FILE with libmdb and writes them to standard output; with MATCH COLUMN VALUE only the rows whose
// COLUMN matches VALUE (a reading by key, see platform/ReaderProtocol.h), each as soon as it is
// found. The program runs it as a child process (see platform/AccessFile.h), so that a damaged
// file that makes libmdb crash or hang ends this small process and never the program itself.
// What libmdb prints goes to standard error.
//
// Output: the layout in platform/ReaderProtocol.h, with the table's column names; whole and floating
// numbers, dates and yes/no as such, text, memo and every other kind as text.
// Exit status 0 after a complete output; otherwise nothing usable on standard output, a line
// "kopr-mdbread: description" on standard error and one of the statuses in
// platform/ReaderProtocol.h.
#include "ReaderOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// mdbtools.h includes glib inside its extern "C" block; glib's C++ parts need the standard
// headers above to be seen first.
#include <glib.h>
#include <mdbtools.h>

namespace {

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

void writeValue(kopr::reader::Output& out, int type, const char* text, bool isNull)
{
    if (type == MDB_BOOL) {
        out.flag(!isNull);  // a yes/no value lives in the row's null mask
        return;
    }
    if (isNull) {
        out.null();
        return;
    }
    switch (type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
        int64_t number = 0;
        if (wholeNumber(text, &number)) {
            out.whole(number);
            return;
        }
        break;
    }
    case MDB_FLOAT:
    case MDB_DOUBLE: {
        double number = 0;
        if (floatingNumber(text, &number)) {
            out.floating(number);
            return;
        }
        break;
    }
    case MDB_DATETIME:
        out.date(text);
        return;
    default:
        break;
    }
    out.text(text);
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

    // Old (Jet 3) files store text in the writer's code page; for this program's users that is
    // the simplified-Chinese one. Jet 4 files store Unicode and are unaffected. libmdb reads the
    // setting when a file is opened.
    setenv("MDB_JET3_CHARSET", "CP936", 0);

    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path, MDB_NOFLAGS));
    if (!mdb)
        return failWith(kNotAccess, std::string("not a readable Access file: ") + path);
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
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
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(bindSize + 1, '\0'));
    std::vector<int> lengths(columnCount, 0);
    std::vector<int> types(columnCount, 0);

    std::vector<std::string> names;
    int keyAt = -1;
    for (unsigned int i = 0; i < columnCount; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        names.emplace_back(column->name);
        types[i] = column->col_type;
        if (key && keyAt < 0 && g_ascii_strcasecmp(column->name, keyColumn.c_str()) == 0)
            keyAt = int(i);
    }
    // A reading by key binds only the key column while it looks, and the others for a row that
    // passes: libmdb then converts one value per row instead of every one.
    auto bindAll = [&](bool all) {
        for (unsigned int i = 0; i < columnCount; ++i)
            if (!key || all || int(i) == keyAt)
                mdb_bind_column(def.get(), int(i) + 1, buffers[i].data(), &lengths[i]);
            else
                mdb_bind_column(def.get(), int(i) + 1, nullptr, nullptr);
    };
    bindAll(false);
    kopr::reader::Output out(kProgram);
    out.begin(names);
    if (key && keyAt < 0)
        return out.end(0);

    // The bound text of a NULL column is the empty text, so the null mask is read from the row
    // itself: after a fetch the row just read is cur_row - 1 of the page in pg_buf.
    std::vector<MdbField> fields(columnCount > 0 ? columnCount : 1);
    uint64_t rowCount = 0;
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        if (key) {
            const std::vector<char>& keyText = buffers[size_t(keyAt)];
            if (!key->passes(types[size_t(keyAt)], keyText.data(), std::strlen(keyText.data())))
                continue;
            bindAll(true);
            const bool reread = def->cur_row > 0 && mdb_read_row(def.get(), def->cur_row - 1);
            bindAll(false);
            if (!reread)
                continue;
        }
        std::vector<bool> nulls(columnCount, false);
        int rowStart = 0;
        size_t rowSize = 0;
        if (def->cur_row > 0
            && mdb_find_row(mdb.get(), int(def->cur_row) - 1, &rowStart, &rowSize) == 0) {
            const int cracked = mdb_crack_row(def.get(), rowStart, rowSize, fields.data());
            for (int f = 0; f < cracked && f < int(columnCount); ++f) {
                const int index = fields[f].colnum;
                if (index >= 0 && index < int(columnCount))
                    nulls[index] = fields[f].is_null != 0;
            }
        }
        out.row();
        for (unsigned int i = 0; i < columnCount; ++i)
            writeValue(out, types[i], buffers[i].data(), nulls[i]);
        ++rowCount;
        if (key)
            out.flush();  // the program may be waiting for just this row
    }
    return out.end(rowCount);
}
