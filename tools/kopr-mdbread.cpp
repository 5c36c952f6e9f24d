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
#include <string_view>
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

// Tells the program, now and then, how many pages the reading has read of those it will read:
// the table's data pages and the long-value pages its values lead to. Which long-value pages
// those are shows only as the rows are read (a reading by key reads those of the rows it passes
// on alone): until a data page is done, every page they may lie on counts; then the rest is
// foreseen from what the data pages done led to. So the total follows the reading and the figure
// ends at it.
class PagesSaid {
public:
    // dataPages: the table's; longValuePages: the most pages its long values may lie on.
    PagesSaid(uint64_t dataPages, uint64_t longValuePages) : dataPages_(dataPages), longValuePages_(longValuePages)
    {
        kopr::reader::SayPages(0, dataPages_ + longValuePages_);
    }

    // dataDone: the data pages done; longDone: the long-value pages read.
    void now(uint64_t dataDone, uint64_t longDone)
    {
        const uint64_t done = dataDone + longDone;
        if (done == done_)
            return;
        done_ = done;
        const auto time = std::chrono::steady_clock::now();
        if (time - said_ < kEvery)
            return;
        said_ = time;
        uint64_t all = dataPages_ + longValuePages_;
        if (dataDone > 0 && dataDone <= dataPages_) {
            const uint64_t dataLeft = dataPages_ - dataDone;
            const double longAhead = std::ceil(double(longDone) * double(dataLeft) / double(dataDone));
            all = std::min<uint64_t>(all, done + dataLeft + uint64_t(longAhead));
        }
        kopr::reader::SayPages(done_, std::max(all, done_));
    }

    // The reading has read all it reads: the figure at its total.
    static void end(uint64_t dataDone, uint64_t longDone)
    {
        kopr::reader::SayPages(dataDone + longDone, dataDone + longDone);
    }

private:
    static constexpr std::chrono::milliseconds kEvery{200};
    uint64_t dataPages_;
    uint64_t longValuePages_;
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

// The text a reading by key compares (a NULL value reads as the empty text), followed by a NUL
// byte: a text's own bytes, never a copy; a whole number's digits in *digits.
std::string_view keyText(const mdb::Cell& cell, std::string* digits)
{
    switch (cell.type) {
    case mdb::Cell::Text:
    case mdb::Cell::Date:
        return cell.text;
    case mdb::Cell::Whole:
        *digits = std::to_string(cell.whole);
        return *digits;
    default:
        return std::string_view("", 0);
    }
}

// Unicode case folding (GLib's, which folds each character apart from its neighbours), one
// character at a time, so that a comparison stops where the texts part and a long text is never
// folded whole into a copy. Each character's folding is looked up once in a reading.
class Folding {
public:
    Folding() : blocks_(kBlocks) {}

    // The folding of the character that starts at `p` in valid UTF-8, *length its bytes: those
    // bytes themselves when folding leaves it as it is. Valid until the next call.
    std::string_view fold(const char* p, size_t* length)
    {
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80) {
            *length = 1;
            ascii_ = char(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead);
            return std::string_view(&ascii_, 1);
        }
        const uint32_t known = entry(p, length);
        return known == kSame ? std::string_view(p, *length) : std::string_view(foldings_[known - kSame - 1]);
    }

    // Where the first character of text[0, length) (valid UTF-8) that folding changes starts;
    // length when there is none (Chinese, digits, lower-case Latin).
    size_t firstChanged(const char* text, size_t length)
    {
        for (size_t at = 0; at < length;) {
            const auto lead = static_cast<unsigned char>(text[at]);
            if (lead < 0x80) {
                if (lead >= 'A' && lead <= 'Z')
                    return at;
                ++at;
                continue;
            }
            size_t size = 0;
            if (entry(text + at, &size) != kSame)
                return at;
            at += size;
        }
        return length;
    }

private:
    static constexpr uint32_t kUnknown = 0;
    static constexpr uint32_t kSame = 1;  // above it: 1 + the folding's index in foldings_
    static constexpr size_t kBlock = 256;
    static constexpr size_t kBlocks = 0x110000 / kBlock;

    // What folding makes of the character (not ASCII) at `p`, *length its bytes: kSame, or its
    // folding's place.
    uint32_t entry(const char* p, size_t* length)
    {
        const gunichar c = g_utf8_get_char(p);
        *length = size_t(g_utf8_skip[static_cast<unsigned char>(*p)]);
        std::unique_ptr<uint32_t[]>& block = blocks_[c / kBlock];
        if (!block)
            block = std::make_unique<uint32_t[]>(kBlock);  // zeroed: kUnknown
        uint32_t& known = block[c % kBlock];
        if (known == kUnknown) {
            gchar* folded = g_utf8_casefold(p, gssize(*length));
            if (std::string_view(folded) == std::string_view(p, *length)) {
                known = kSame;
            } else {
                foldings_.emplace_back(folded);
                known = uint32_t(foldings_.size()) + kSame;
            }
            g_free(folded);
        }
        return known;
    }

    char ascii_ = 0;
    std::vector<std::unique_ptr<uint32_t[]>> blocks_;  // by block of kBlock code points, as met
    std::vector<std::string> foldings_;
};

// A reading by key: the column and the comparison the rows must pass (platform/ReaderProtocol.h).
class KeyMatch {
public:
    KeyMatch(bool equals, const std::string& value) : equals_(equals)
    {
        valueIsNumber_ = floatingNumber(value.c_str(), &number_);
        if (g_utf8_validate(value.data(), gssize(value.size()), nullptr)) {
            gchar* fold = g_utf8_casefold(value.data(), gssize(value.size()));
            folded_ = std::string(fold);
            g_free(fold);
        }
    }

    // Whether a row whose column of `type` holds `text` (the empty text for NULL; a text that
    // ends in a NUL byte past its length) is passed on: as if both were case-folded whole and
    // compared, at the cost of reading the text once, and less where they part early.
    bool passes(int type, std::string_view text)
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
            if (floatingNumber(text.data(), &number) && std::llround(number) == std::llround(number_))
                return true;
        }
        if (!folded_ || !g_utf8_validate(text.data(), gssize(text.size()), nullptr))
            return true;  // no valid text to compare: the program decides
        return equals_ ? equalsFolded(text) : containsFolded(text);
    }

private:
    // The folded text is folded_, compared character by character until they part.
    bool equalsFolded(std::string_view text)
    {
        const std::string_view value = *folded_;
        size_t at = 0;
        for (size_t i = 0; i < text.size();) {
            size_t size = 0;
            const std::string_view folded = folding_.fold(text.data() + i, &size);
            if (value.size() - at < folded.size() || value.compare(at, folded.size(), folded) != 0)
                return false;
            at += folded.size();
            i += size;
        }
        return at == value.size();
    }

    // The folded text holds folded_: the text itself is searched up to the first character
    // folding changes; from there it is folded a piece at a time, each piece searched with the
    // end of the one before it, until folded_ is found.
    bool containsFolded(std::string_view text)
    {
        const std::string_view value = *folded_;
        if (value.empty())
            return true;
        const size_t same = folding_.firstChanged(text.data(), text.size());
        if (holds(text.substr(0, same), value))
            return true;
        if (same == text.size())
            return false;
        // What the folded text may hold of folded_ before `same`: its last value.size() - 1 bytes.
        const size_t keep = value.size() - 1;
        piece_.assign(text.substr(same - std::min(same, keep), std::min(same, keep)));
        for (size_t i = same; i < text.size();) {
            while (i < text.size() && piece_.size() < keep + kPieceBytes) {
                size_t size = 0;
                piece_.append(folding_.fold(text.data() + i, &size));
                i += size;
            }
            if (holds(piece_, value))
                return true;
            piece_.erase(0, piece_.size() - std::min(piece_.size(), keep));
        }
        return false;
    }

    static bool holds(std::string_view text, std::string_view part)
    {
        return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
    }

    static constexpr size_t kPieceBytes = 64 * 1024;
    bool equals_;
    std::optional<std::string> folded_;
    bool valueIsNumber_ = false;
    double number_ = 0;
    Folding folding_;
    std::string piece_;  // of the folded text, kept from text to text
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
    for (const mdb::Column& column : definition.columns)
        if (!mdb::KnownKind(column.kind))
            kopr::reader::Warn(kProgram, "column " + column.name + " is of kind " + std::to_string(column.kind)
                                             + ", which the format does not name: read as its stored bytes");
    std::vector<uint32_t> dataPages;
    if (!mdb::TablePages(pages, definition, &dataPages, &problem))
        return fail(kBadRows, "the table's pages cannot be found: " + problem);
    const uint64_t mostRows =
        dataPages.size() * mdb::RowsPerPage(pages.pageSize(), size_t(handle->fmt->row_count_offset), pages.jet3());
    const size_t columnCount = definition.columns.size();
    // The pages read: the table's data pages, and the long-value pages, which may be any others.
    const bool longValues = std::any_of(definition.columns.begin(), definition.columns.end(), mdb::KeepsLongValues);
    const uint64_t longValuePages =
        longValues ? pages.pageCount() - std::min<uint64_t>(dataPages.size(), pages.pageCount()) : 0;
    const uint64_t tableMostSeconds = mdb::TableMostSeconds(fileSize, mostRows, columnCount, longValuePages);
    const auto allowReadAgain = [=](uint64_t readAgain) {
        kopr::reader::LimitCpuTime(mdb::AllowedSeconds(fileSize, mostRows, columnCount, longValuePages, readAgain),
                                   tableMostSeconds);
    };
    allowReadAgain(0);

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
    values.onPagesReadAgain(mdb::kReadAgainStep, allowReadAgain);
    mdb::RowWalk walk(pages, definition, std::move(dataPages), taken);
    std::vector<mdb::Field> fields;
    std::vector<mdb::Cell> cells(columnCount);
    uint64_t rowsRead = 0;
    uint64_t rowsWritten = 0;
    auto failValue = [&](size_t i, const std::string& why) {
        return fail(kBadRows, "column " + names[i] + " of row " + std::to_string(rowsRead) + " " + why);
    };
    mdb::Bytes row;
    std::string digits;  // a whole number's key text
    PagesSaid pagesSaid(walk.pageCount(), longValuePages);
    while (walk.next(&row, &problem)) {
        pagesSaid.now(walk.pagesDone(), values.pagesRead());
        ++rowsRead;
        if (!mdb::CrackRow(definition, pages.jet3(), row, &fields, &problem))
            return fail(kBadRows, "row " + std::to_string(rowsRead) + " " + problem);
        if (key) {
            mdb::Cell& keyCell = cells[size_t(keyAt)];
            if (!values.read(definition.columns[size_t(keyAt)], fields[size_t(keyAt)], &keyCell, &problem))
                return failValue(size_t(keyAt), problem);
            if (!key->passes(definition.columns[size_t(keyAt)].kind, keyText(keyCell, &digits)))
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
    PagesSaid::end(walk.pagesDone(), values.pagesRead());
    return out.end(rowsWritten);
}
