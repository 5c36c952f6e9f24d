// kopr-mdbread FILE TABLE [MATCH COLUMN VALUE]: reads every row of TABLE from the Access file
// FILE and writes them to standard output; with MATCH COLUMN VALUE only the rows whose COLUMN
// matches VALUE (a reading by key, see platform/ReaderProtocol.h), each as soon as it is found.
// The program runs it as a child process (see platform/AccessFile.h), so that a damaged file that
// makes it crash or hang ends this small process and never the program itself; its memory and
// processor time are limited for the same reason. What libmdb prints goes to standard error.
//
// libmdb opens the file and reads its pages (decoding a Jet file's encoded pages); the catalog,
// the table's definition, its rows and their values are read here (mdbread/), as the format lays
// them out.
// Output: the layout in platform/ReaderProtocol.h, with the table's column names, each value as
// mdbread/Values.h says. A column the row does not store is NULL (a yes/no one No).
// Exit status 0 after a complete output; otherwise nothing usable on standard output, a line
// "kopr-mdbread: description" on standard error and one of the statuses in
// platform/ReaderProtocol.h: kNotAccess for a file without an Access header, kEncrypted for one
// whose pages are encrypted, kNoCatalog for a damaged catalog (mdbread/Catalog.h), kNoTable when
// the whole catalog names no such table, kNoColumns for a damaged definition, and kBadRows for a
// table whose rows cannot all be read (a page of it that is no data page of it, a row that lies
// outside its page, overlaps another or moved to no row, a row reached twice or holding bytes of
// one read before, a row that stores no column or more than its table has or keeps two values in
// the same bytes, fewer rows than its definition counts, a value that is no value of its kind, a
// long value whose rows do not end where its length does, rows whose output would pass the bound
// said for them).
// Whichever of these came of a page past the end of the file is kCutShort; a table the catalog's
// rows before a cut name, whose own pages lie before it, reads.
#include "ReaderOutput.h"
#include "mdbread/Budget.h"
#include "mdbread/Catalog.h"
#include "mdbread/Definition.h"
#include "mdbread/Pages.h"
#include "mdbread/Rows.h"
#include "mdbread/Text.h"
#include "mdbread/Values.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace mdb = kopr::mdb;
using kopr::reader::kBadRows;
using kopr::reader::kCutShort;
using kopr::reader::kEncrypted;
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

// The most bytes the output of a table can take: its header and end, every row the table's data
// pages can hold with each of its columns not stored (a NULL's tag, a yes/no's tag and value),
// and for what the rows and long values store, each stored byte at most 12 times over:
// a value's tag and length or a number (9 bytes) for each, and its text at most 3 bytes a stored
// byte (UTF-8 of UTF-16 or of a code page, hex of OLE, a date's or decimal's text). Each stored
// byte lies in the file, and is read for one value: a row in its one place, a long value's rows
// for that value alone, and no row with bytes of another (mdbread/Rows.h, RowsRead).
uint64_t OutputBound(const std::vector<std::string>& names, uint64_t mostRows, uint64_t fileSize)
{
    uint64_t header = kopr::reader::kMagicSize + 4 + 1 + 8;
    for (const std::string& name : names)
        header += 4 + name.size();
    return header + mostRows * (1 + 2 * uint64_t(names.size())) + 15 * fileSize;
}

// Tells the program, now and then, how many of the pages the reading reads are read.
class PagesSaid {
public:
    explicit PagesSaid(uint64_t all) : all_(all) { kopr::reader::SayPages(0, all_); }

    void now(uint64_t done)
    {
        if (done == done_)
            return;
        done_ = done;
        const auto time = std::chrono::steady_clock::now();
        if (time - said_ < kEvery)
            return;
        said_ = time;
        kopr::reader::SayPages(done_, all_);
    }

private:
    static constexpr std::chrono::milliseconds kEvery{200};
    uint64_t all_;
    uint64_t done_ = 0;
    std::chrono::steady_clock::time_point said_ = std::chrono::steady_clock::now();
};

// The name every Access file's header carries from byte 4 (Jet for .mdb, ACE for .accdb).
constexpr size_t kFormatNameAt = 4;
constexpr char kJetName[] = "Standard Jet DB";
constexpr char kAceName[] = "Standard ACE DB";

struct HandleCloser {
    void operator()(MdbHandle* handle) const
    {
        if (handle)
            mdb_close(handle);
    }
};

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

void writeCell(kopr::reader::Output& out, const mdb::Cell& cell)
{
    switch (cell.type) {
    case mdb::Cell::Null:
        out.null();
        break;
    case mdb::Cell::Text:
        out.text(cell.text);
        break;
    case mdb::Cell::Date:
        out.date(cell.text);
        break;
    case mdb::Cell::Whole:
        out.whole(cell.whole);
        break;
    case mdb::Cell::Floating:
        out.floating(cell.floating);
        break;
    case mdb::Cell::Flag:
        out.flag(cell.flag);
        break;
    }
}

// The text a reading by key compares (a NULL value reads as the empty text).
std::string keyText(const mdb::Cell& cell)
{
    switch (cell.type) {
    case mdb::Cell::Text:
    case mdb::Cell::Date:
        return cell.text;
    case mdb::Cell::Whole:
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
        case mdb::kText:
        case mdb::kMemo:
        case mdb::kDateTime:
        case mdb::kByte:
        case mdb::kInt:
        case mdb::kLong:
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
    const char* path = argv[1];
    const std::string tableName = argv[2];
    struct stat info {};
    if (stat(path, &info) != 0)
        return failWith(kNotAccess, std::string("not a readable Access file: ") + path);
    kopr::reader::LimitResources(uint64_t(1) << 30);
    const uint64_t fileSize = uint64_t(info.st_size);
    kopr::reader::LimitCpuTime(mdb::StartSeconds(fileSize), mdb::MostSeconds(fileSize));
    std::optional<KeyMatch> key;
    std::string keyColumn;
    if (argc == 6) {
        const bool equals = std::strcmp(argv[3], kopr::reader::kMatchEquals) == 0;
        if (!equals && std::strcmp(argv[3], kopr::reader::kMatchContains) != 0)
            return failWith(kUsage, std::string("unknown match ") + argv[3]);
        keyColumn = argv[4];
        key.emplace(equals, argv[5]);
    }

    std::unique_ptr<MdbHandle, HandleCloser> handle(mdb_open(path, MDB_NOFLAGS));
    // libmdb reads a file shorter than its first page as if zeros followed: the name must be there.
    const char* formatName = handle ? reinterpret_cast<const char*>(handle->pg_buf) + kFormatNameAt : nullptr;
    if (!formatName || (std::memcmp(formatName, kJetName, sizeof kJetName) != 0
                        && std::memcmp(formatName, kAceName, sizeof kAceName) != 0))
        return failWith(kNotAccess, std::string("not a readable Access file: ") + path);
    const mdb::PageSource pages(handle.get(), uint64_t(info.st_size));
    // A failure that came of a page past the end of the file: the file is cut short, whatever
    // the reading met there.
    const auto fail = [&](int status, const std::string& description) {
        if (const std::optional<uint64_t> missing = pages.missingPage())
            return failWith(kCutShort, "the file is cut short: page " + std::to_string(*missing) + " lies past its end");
        return failWith(status, description);
    };

    // A Jet 3 file keeps its text in the code page its header names; CP936 stays for a header
    // that names 936 or none. Later files keep Unicode.
    std::string codePage;
    if (pages.jet3()) {
        const unsigned number = handle->f->code_page;
        codePage = number != 0 && number != 936 ? "CP" + std::to_string(number) : "CP936";
    }
    const mdb::TextDecoder text(codePage);
    if (!text.ready())
        return failWith(kNotAccess, "the file's code page " + codePage.substr(2) + " is not known");
    if (const std::optional<std::string> encryption = mdb::Encryption(pages))
        return fail(kEncrypted, *encryption);

    std::string problem;
    uint32_t definitionPage = 0;
    switch (mdb::FindTable(pages, text, tableName, &definitionPage, &problem)) {
    case mdb::Lookup::Found:
        break;
    case mdb::Lookup::Absent:
        return failWith(kNoTable, "no table " + tableName);
    case mdb::Lookup::Damaged:
        return fail(kNoCatalog, problem);
    }
    mdb::Definition definition;
    if (!mdb::ReadDefinition(pages, definitionPage, text, &definition, &problem))
        return fail(kNoColumns, "cannot read the columns of table " + tableName + ": " + problem);
    std::vector<uint32_t> dataPages;
    if (!mdb::TablePages(pages, definition, &dataPages, &problem))
        return fail(kBadRows, "the table's pages cannot be found: " + problem);
    const uint64_t mostRows =
        dataPages.size() * mdb::RowsPerPage(pages.pageSize(), size_t(handle->fmt->row_count_offset), pages.jet3());
    const size_t columnCount = definition.columns.size();
    kopr::reader::LimitCpuTime(mdb::TableSeconds(fileSize, mostRows, columnCount), 0);

    std::vector<std::string> names;
    int keyAt = -1;
    for (size_t i = 0; i < columnCount; ++i) {
        names.push_back(definition.columns[i].name);
        if (key && keyAt < 0 && g_ascii_strcasecmp(names.back().c_str(), keyColumn.c_str()) == 0)
            keyAt = int(i);
    }
    const uint64_t bound = OutputBound(names, mostRows, fileSize);
    kopr::reader::SayBound(bound);
    kopr::reader::Output out(kProgram);
    out.keepWithin(bound);
    out.begin(names);
    if (key && keyAt < 0)
        return out.end(0);

    mdb::RowsRead taken(pages);
    mdb::ValueReader values(pages, text, taken);
    mdb::RowWalk walk(pages, definition, std::move(dataPages), taken);
    std::vector<mdb::Field> fields;
    std::vector<mdb::Cell> cells(columnCount);
    uint64_t rowsRead = 0;
    uint64_t rowsWritten = 0;
    auto failValue = [&](size_t i, const std::string& why) {
        return fail(kBadRows, "column " + names[i] + " of row " + std::to_string(rowsRead) + " " + why);
    };
    mdb::Bytes row;
    // The pages read: the table's data pages, and the long-value pages, which may be any others.
    const bool longValues = std::any_of(definition.columns.begin(), definition.columns.end(), mdb::KeepsLongValues);
    PagesSaid pagesSaid(longValues ? pages.pageCount() : walk.pageCount());
    while (walk.next(&row, &problem)) {
        pagesSaid.now(walk.pagesDone() + values.pagesRead());
        ++rowsRead;
        if (!mdb::CrackRow(definition, pages.jet3(), row, &fields, &problem))
            return fail(kBadRows, "row " + std::to_string(rowsRead) + " " + problem);
        if (key) {
            mdb::Cell& keyCell = cells[size_t(keyAt)];
            if (!values.read(definition.columns[size_t(keyAt)], fields[size_t(keyAt)], &keyCell, &problem))
                return failValue(size_t(keyAt), problem);
            const std::string keyValue = keyText(keyCell);
            if (!key->passes(definition.columns[size_t(keyAt)].kind, keyValue.data(), keyValue.size()))
                continue;
        }
        for (size_t i = 0; i < columnCount; ++i)
            if (int(i) != keyAt && !values.read(definition.columns[i], fields[i], &cells[i], &problem))
                return failValue(i, problem);
        out.row();
        for (const mdb::Cell& cell : cells)
            writeCell(out, cell);
        if (!out.withinBound())
            return fail(kBadRows, "row " + std::to_string(rowsRead) + " passes the bound of " + std::to_string(bound)
                                      + " bytes of output said for the table");
        ++rowsWritten;
        if (key)
            out.flush();  // the program may be waiting for just this row
    }
    if (!problem.empty())
        return fail(kBadRows, problem);
    // The definition's count may lag the rows its pages hold, never run ahead of them: a table
    // that reads short lost rows.
    if (rowsRead < definition.rowCount)
        return fail(kBadRows, "the table holds " + std::to_string(definition.rowCount) + " rows, "
                                      + std::to_string(rowsRead) + " could be read");
    return out.end(rowsWritten);
}
