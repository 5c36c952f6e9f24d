// kopr-mdbread FILE TABLE: reads every row of TABLE from the Access file FILE with libmdb and
// writes them to standard output. The program runs it as a child process (see
// platform/AccessFile.h), so that a damaged file that makes libmdb crash or hang ends this small
// process and never the program itself.
//
// Output, all integers little-endian:
//   "KMR1"                                   magic
//   u32 column count, then per column        u32 byte length + UTF-8 name
//   per row: 'R', then per column one value:
//     'N'                                    NULL
//     'S' u32 length + UTF-8 bytes           text (memo, text and every other kind)
//     'T' u32 length + UTF-8 bytes           date as text "yyyy-MM-dd HH:mm:ss"
//     'I' i64                                whole number
//     'D' f64 (IEEE 754 bits as u64)         floating number
//     'B' u8 0 or 1                          yes/no
//   'E' u64 row count                        end; nothing follows
// Exit status 0 after a complete output; otherwise nothing usable on standard output, a line
// "kopr-mdbread: description" on standard error and one of the statuses below.
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// mdbtools.h includes glib inside its extern "C" block; glib's C++ parts need the standard
// headers above to be seen first.
#include <glib.h>
#include <mdbtools.h>

namespace {

// Exit statuses; platform/AccessFile.cpp gives each its message.
enum Status {
    kUsage = 2,
    kNotAccess = 3,
    kNoCatalog = 4,
    kNoTable = 5,
    kNoColumns = 6,
    kWriteFailed = 7,
};

int failWith(Status status, const std::string& description)
{
    std::fprintf(stderr, "kopr-mdbread: %s\n", description.c_str());
    return status;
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

// A damaged file must not make the reader take the machine's memory or leave core files.
void limitResources()
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
    const rlim_t oneGiB = rlim_t(1) << 30;
    const rlimit memory{oneGiB, oneGiB};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer (the KOPR_ASAN build) a fault inside libmdb must still end the reader
// by its signal, as in the plain build, for the program to report a crashed reader.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:abort_on_error=1:detect_leaks=0";
}
#endif

namespace {

class Writer {
public:
    explicit Writer(std::FILE* file) : file_(file) {}
    void byte(char c) { put(&c, 1); }
    void u32(uint32_t v) { little(v, 4); }
    void u64(uint64_t v) { little(v, 8); }
    void text(const char* s)
    {
        const size_t length = std::strlen(s);
        u32(uint32_t(length));
        put(s, length);
    }
    bool finish() { return std::fflush(file_) == 0 && ok_; }

private:
    void little(uint64_t v, int bytes)
    {
        char b[8];
        for (int i = 0; i < bytes; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        put(b, size_t(bytes));
    }
    void put(const void* data, size_t size)
    {
        if (ok_ && size > 0 && std::fwrite(data, 1, size, file_) != size)
            ok_ = false;
    }
    std::FILE* file_;
    bool ok_ = true;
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

void writeValue(Writer& out, int type, const char* text, bool isNull)
{
    if (type == MDB_BOOL) {
        out.byte('B');
        out.byte(isNull ? 0 : 1);  // a yes/no value lives in the row's null mask
        return;
    }
    if (isNull) {
        out.byte('N');
        return;
    }
    switch (type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
        int64_t number = 0;
        if (wholeNumber(text, &number)) {
            out.byte('I');
            out.u64(uint64_t(number));
            return;
        }
        break;
    }
    case MDB_FLOAT:
    case MDB_DOUBLE: {
        double number = 0;
        if (floatingNumber(text, &number)) {
            uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            out.byte('D');
            out.u64(bits);
            return;
        }
        break;
    }
    case MDB_DATETIME:
        out.byte('T');
        out.text(text);
        return;
    default:
        break;
    }
    out.byte('S');
    out.text(text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return failWith(kUsage, "usage: kopr-mdbread FILE TABLE");
    limitResources();
    const char* path = argv[1];
    const std::string tableName = argv[2];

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

    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    Writer out(stdout);
    out.byte('K');
    out.byte('M');
    out.byte('R');
    out.byte('1');
    out.u32(columnCount);
    for (unsigned int i = 0; i < columnCount; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        out.text(column->name);
        types[i] = column->col_type;
        mdb_bind_column(def.get(), int(i) + 1, buffers[i].data(), &lengths[i]);
    }

    // The bound text of a NULL column is the empty text, so the null mask is read from the row
    // itself: after a fetch the row just read is cur_row - 1 of the page in pg_buf.
    std::vector<MdbField> fields(columnCount > 0 ? columnCount : 1);
    uint64_t rowCount = 0;
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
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
        out.byte('R');
        for (unsigned int i = 0; i < columnCount; ++i)
            writeValue(out, types[i], buffers[i].data(), nulls[i]);
        ++rowCount;
    }
    out.byte('E');
    out.u64(rowCount);
    if (!out.finish())
        return failWith(kWriteFailed, std::string("cannot write the rows: ") + std::strerror(errno));
    return 0;
}
