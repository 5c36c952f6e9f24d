// .xlsx (SpreadsheetML in a zip): the workbook part for the sheet list and date system, its
// relationships for the parts' names, the styles for what each number format shows, the shared
// strings, then the sheet itself, streamed up to the last asked row. A password-protected .xlsx
// (a compound file, no zip) is told apart for its message.
#include "SheetCells.h"
#include "Xml.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace kopr::sheet {
namespace {

using reader::kNoSheet;
using reader::kNotWorkbook;

// No sane workbook part inflates beyond these; larger ones are refused before parsing.
constexpr uint64_t kSmallPartLimit = uint64_t(16) << 20;    // relationships, workbook, styles
constexpr uint64_t kStringsPartLimit = uint64_t(256) << 20;  // shared strings (below 4 GB)
constexpr uint64_t kSheetPartLimit = uint64_t(512) << 20;    // the sheet (read up to the range)

// The folder part of a member name, with its slash ("xl/").
std::string folderOf(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A relationship target resolved against the folder of the part that names it.
std::string resolve(const std::string& folder, const std::string& target)
{
    std::string path = target.size() > 0 && target[0] == '/' ? target.substr(1) : folder + target;
    // Fold "dir/../" and "./".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// Relationships: id -> (type, resolved target).
struct Relations : XmlHandler {
    std::string folder;
    std::map<std::string, std::pair<std::string, std::string>> byId;
    void start(std::string_view name, const char** a) override
    {
        if (name != "Relationship")
            return;
        const char* id = Attribute(a, "Id");
        const char* type = Attribute(a, "Type");
        const char* target = Attribute(a, "Target");
        const char* mode = Attribute(a, "TargetMode");
        if (id && target && !(mode && std::string_view(mode) == "External"))
            byId[id] = {type ? type : "", resolve(folder, target)};
    }
    void end(std::string_view) override {}
    void text(const char*, size_t) override {}
    // The target of the first relationship whose type ends with typeEnd.
    std::string ofType(std::string_view typeEnd) const
    {
        for (const auto& r : byId) {
            const std::string& t = r.second.first;
            if (t.size() >= typeEnd.size() && t.compare(t.size() - typeEnd.size(), typeEnd.size(), typeEnd) == 0)
                return r.second.second;
        }
        return std::string();
    }
};

// The namespaces of SpreadsheetML's own elements (transitional, strict; none, as a careless
// writer leaves it).
bool mainNamespace(std::string_view uri)
{
    return uri.empty() || uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
           || uri == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

struct WorkbookPart : XmlHandler {
    bool date1904 = false;
    std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
    void startNamespaced(std::string_view uri, std::string_view name, const char** a) override
    {
        // Only the main workbookPr sets the date system; an extension's (x15:workbookPr in
        // extLst, written by Excel 2013 and later) says nothing about it.
        if (name == "workbookPr" && mainNamespace(uri)) {
            const char* v = Attribute(a, "date1904");
            date1904 = v && (std::string_view(v) == "1" || std::string_view(v) == "true");
        } else if (name == "sheet") {
            const char* sheetName = Attribute(a, "name");
            const char* id = Attribute(a, "id", "/relationships");
            if (sheetName && id)
                sheets.emplace_back(sheetName, id);
        }
    }
    void start(std::string_view, const char**) override {}
    void end(std::string_view) override {}
    void text(const char*, size_t) override {}
};

// What each cell format (cellXfs) shows.
struct StylesPart : XmlHandler {
    std::map<uint32_t, std::string> codes;
    std::vector<uint32_t> formatOfXf;
    int inCellXfs = 0;
    void start(std::string_view name, const char** a) override
    {
        if (name == "numFmt") {
            const char* id = Attribute(a, "numFmtId");
            const char* code = Attribute(a, "formatCode");
            if (id && code)
                codes[uint32_t(std::strtoul(id, nullptr, 10))] = code;
        } else if (name == "cellXfs") {
            ++inCellXfs;
        } else if (name == "xf" && inCellXfs > 0) {
            const char* id = Attribute(a, "numFmtId");
            formatOfXf.push_back(id ? uint32_t(std::strtoul(id, nullptr, 10)) : 0);
        }
    }
    void end(std::string_view name) override
    {
        if (name == "cellXfs")
            --inCellXfs;
    }
    void text(const char*, size_t) override {}
    std::vector<Shown> shownOfXf() const
    {
        std::vector<Shown> shown;
        for (uint32_t id : formatOfXf) {
            const auto code = codes.find(id);
            shown.push_back(NumberFormatShows(id, code == codes.end() ? nullptr : &code->second));
        }
        return shown;
    }
};

// The raw bytes of one text a cell may hold: kMaxCellChars units, each written as an escape
// "_xHHHH_" at most.
constexpr size_t kMaxRawTextBytes = kMaxCellChars * 7;

bool hexDigit(char c, uint32_t* value)
{
    if (c >= '0' && c <= '9')
        *value = *value * 16 + uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F')
        *value = *value * 16 + uint32_t(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
        *value = *value * 16 + uint32_t(c - 'a' + 10);
    else
        return false;
    return true;
}

// The UTF-16 unit of an escape "_xHHHH_" at s[at], or false.
bool escapeAt(std::string_view s, size_t at, uint32_t* unit)
{
    if (at + 7 > s.size() || s[at] != '_' || s[at + 1] != 'x' || s[at + 6] != '_')
        return false;
    *unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i)
        if (!hexDigit(s[i], unit))
            return false;
    return true;
}

// Appends text s with its escapes decoded (SpreadsheetML's string type: "_x000D_" is a CR,
// "_x005F_" an underscore, a pair of escapes a character beyond the first plane). A surrogate
// without its pair becomes U+FFFD, so that the text stays UTF-8.
void appendDecoded(std::string* out, std::string_view s)
{
    size_t from = 0;
    for (size_t at = s.find("_x"); at != std::string_view::npos; at = s.find("_x", at)) {
        uint32_t unit = 0;
        if (!escapeAt(s, at, &unit)) {
            ++at;
            continue;
        }
        out->append(s.data() + from, at - from);
        at += 7;
        uint32_t low = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && escapeAt(s, at, &low) && low >= 0xDC00 && low <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            at += 7;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = 0xFFFD;
        }
        AppendUtf8(out, unit);
        from = at;
    }
    out->append(s.data() + from, s.size() - from);
}

// A string item (<si> or a cell's <is>): the text of its <t>, or of the <t> of its runs <r>
// joined, escapes decoded; phonetic runs (<rPh>) are not part of the text.
class StringItem {
public:
    void begin() { text_.clear(), raw_.clear(), units_ = 0, depth_ = 0, phonetic_ = 0, inText_ = false, tooLong_ = false; }
    void start(std::string_view name)
    {
        ++depth_;
        if (name == "rPh")
            ++phonetic_;
        else if (name == "t" && phonetic_ == 0)
            inText_ = true;
    }
    void end(std::string_view name)
    {
        --depth_;
        if (name == "rPh") {
            --phonetic_;
        } else if (name == "t" && inText_) {
            inText_ = false;
            const size_t before = text_.size();
            appendDecoded(&text_, raw_);
            raw_.clear();
            units_ += Utf16Length(std::string_view(text_).substr(before));
            if (units_ > kMaxCellChars)
                tooLong_ = true;
        }
    }
    void text(const char* s, size_t n)
    {
        if (!inText_ || tooLong_)
            return;
        if (raw_.size() + n > kMaxRawTextBytes)
            tooLong_ = true;
        else
            raw_.append(s, n);
    }
    int depth() const { return depth_; }
    bool tooLong() const { return tooLong_; }
    const std::string& value() const { return text_; }

private:
    std::string text_;
    std::string raw_;  // the <t> being read, escapes not yet decoded
    size_t units_ = 0;  // text_'s length in UTF-16 units
    int depth_ = 0;
    int phonetic_ = 0;
    bool inText_ = false;
    bool tooLong_ = false;
};

// All shared strings, in one buffer (no larger than their part, so 32-bit ends suffice).
struct SharedStrings : XmlHandler {
    XmlStream* stream = nullptr;
    std::string data;
    std::vector<uint32_t> ends;
    bool inItem = false;
    StringItem item;
    void start(std::string_view name, const char** a) override
    {
        if (inItem) {
            item.start(name);
        } else if (name == "si") {
            inItem = true, item.begin();
        } else if (name == "sst") {
            // Room for the count the part gives, within what a part of its limit can hold.
            const char* count = Attribute(a, "uniqueCount");
            const unsigned long n = count ? std::strtoul(count, nullptr, 10) : 0;
            ends.reserve(std::min<unsigned long>(n, 1ul << 24));
        }
    }
    void end(std::string_view name) override
    {
        if (!inItem)
            return;
        if (item.depth() > 0) {
            item.end(name);
            return;
        }
        inItem = false;
        if (item.tooLong())
            stream->fail("a shared string is longer than a cell may hold");
        data += item.value();
        ends.push_back(data.size());
    }
    void text(const char* s, size_t n) override
    {
        if (inItem)
            item.text(s, n);
    }
    std::string_view at(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(data).substr(begin, ends[i] - begin);
    }
};

// "AB12" -> column 27 (0-based) and row 11; false when it is no cell reference within a sheet.
bool parseReference(const char* s, uint32_t* column, uint32_t* row)
{
    uint32_t c = 0, r = 0;
    const char* p = s;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        c = c * 26 + uint32_t(*p - 'A' + 1);
        if (c > 16384)
            return false;
    }
    if (p == s)
        return false;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + uint32_t(*p - '0');
        if (r > 1048576)
            return false;
    }
    if (p == digits || *p != '\0' || r == 0)
        return false;
    *column = c - 1;
    *row = r - 1;
    return true;
}

// The sheet: rows and their cells, up to the last asked row.
class SheetPart : public XmlHandler {
public:
    SheetPart(RowSink* sink, const SharedStrings* strings, const std::vector<Shown>* shownOfXf, bool date1904)
        : sink_(sink), strings_(strings), shownOfXf_(shownOfXf), date1904_(date1904) {}
    void attach(XmlStream* stream) { stream_ = stream; }

    void start(std::string_view name, const char** a) override
    {
        if (inCell_) {
            if (inInline_) {
                inline_.start(name);
            } else if (name == "v") {
                inValue_ = true;
            } else if (name == "is") {
                inInline_ = true;
                hasInline_ = true;
                inline_.begin();
            }
            return;
        }
        if (name == "sheetData") {
            inData_ = true;
        } else if (inData_ && name == "row") {
            uint64_t r = nextRow_;
            if (const char* number = Attribute(a, "r")) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(number, &end, 10);
                if (end == number || *end != '\0' || v == 0 || v > 1048576)
                    return stream_->fail("a row has the number \"" + Quoted(number) + "\"");
                r = v - 1;
            }
            if (int64_t(r) <= lastRowSeen_)
                return stream_->fail("the rows of the sheet are out of order");
            if (r >= sink_->lastRow())
                return stream_->stop();  // past the asked rows: done
            row_ = uint32_t(r);
            lastRowSeen_ = int64_t(r);
            nextRow_ = r + 1;
            nextColumn_ = 0;
        } else if (inData_ && name == "c") {
            uint32_t column = nextColumn_, row = row_;
            if (const char* reference = Attribute(a, "r")) {
                if (!parseReference(reference, &column, &row) || row != row_)
                    return stream_->fail("a cell has the reference \"" + Quoted(reference) + "\"");
            }
            if (column >= 16384)
                return stream_->fail("a cell lies beyond the last column a sheet has");
            nextColumn_ = column + 1;
            inCell_ = true;
            column_ = column;
            wanted_ = sink_->inRange(row_, column);
            const char* type = Attribute(a, "t");
            type_ = type ? type : "n";
            const char* style = Attribute(a, "s");
            style_ = style ? uint32_t(std::strtoul(style, nullptr, 10)) : 0;
            value_.clear();
            hasValue_ = hasInline_ = inValue_ = inInline_ = false;
        }
    }

    void end(std::string_view name) override
    {
        if (inCell_) {
            if (inInline_) {
                if (inline_.depth() > 0)
                    inline_.end(name);
                else
                    inInline_ = false;  // </is>
            } else if (name == "v") {
                inValue_ = false;
                hasValue_ = true;
            } else if (name == "c") {
                inCell_ = false;
                if (wanted_)
                    takeCell();
            }
            return;
        }
        if (name == "sheetData") {
            inData_ = false;
            stream_->stop();
        }
    }

    void text(const char* s, size_t n) override
    {
        if (!wanted_)
            return;
        if (inInline_) {
            inline_.text(s, n);
        } else if (inValue_) {
            if (value_.size() + n > kMaxRawTextBytes)
                return fail("its value is longer than a cell may hold");
            value_.append(s, n);
        }
    }

private:
    void fail(const std::string& why)
    {
        stream_->fail("cannot read cell " + reference() + ": " + why, reader::kBadCell);
    }
    std::string reference() const
    {
        std::string letters;
        for (uint32_t c = column_ + 1; c > 0; c = (c - 1) / 26)
            letters.insert(letters.begin(), char('A' + (c - 1) % 26));
        return letters + std::to_string(row_ + 1);
    }
    Cell* slot()
    {
        Cell* cell = sink_->at(row_, column_);
        if (!cell)
            stream_->fail("the rows of the sheet are out of order");
        return cell;
    }

    void takeCell()
    {
        if (type_ == "inlineStr") {
            if (inline_.tooLong())
                return fail("its text is longer than a cell may hold");
            if (!hasInline_ && !hasValue_)
                return;
            if (hasInline_) {
                if (Cell* cell = slot())
                    cell->setText(inline_.value());
                return;
            }
            return takeText();
        }
        if (!hasValue_)
            return;  // no value stored: an empty cell, whatever its format
        if (type_ == "str")
            return takeText();  // a formula's text result, "" included
        if (value_.empty())
            return;  // <v/> (Excel 2007 writes one for an IF(...,"") result): an empty cell
        const std::string quoted = "\"" + Quoted(value_) + "\"";
        if (type_ == "s") {
            double index = 0;
            // The bound first: converting 1e300 to an integer is undefined.
            if (!ParseNumber(value_, &index) || !(index >= 0 && index < double(strings_->ends.size()))
                || index != std::floor(index))
                return fail("it names shared string " + quoted + ", which the workbook does not hold");
            if (Cell* cell = slot())
                cell->setText(strings_->at(size_t(index)));
        } else if (type_ == "e") {
            // An error shown as its text ("#DIV/0!").
            if (Cell* cell = slot())
                cell->setText(value_);
        } else if (type_ == "b") {
            const bool yes = value_ == "1" || value_ == "true";
            if (!yes && value_ != "0" && value_ != "false")
                return fail("its yes/no value is " + quoted);
            if (Cell* cell = slot())
                cell->setFlag(yes);
        } else if (type_ == "n") {
            double number = 0;
            if (!ParseNumber(value_, &number))
                return fail("its number is " + quoted);
            const Shown shown = style_ < shownOfXf_->size() ? (*shownOfXf_)[style_] : Shown::Number;
            Cell read;
            if (!SetShownNumber(&read, number, shown, date1904_))
                return fail("its date number " + quoted + " is no date");
            if (Cell* cell = slot())
                *cell = std::move(read);
        } else if (type_ == "d") {
            // ISO 8601: a date, date-time or time of day ("2024-03-07T10:20:30",
            // "10:59:59.9999999999984"), or a duration ("PT0H11M0.000S") as a number of days.
            Cell read;
            double days = 0;
            if (IsoDateText(value_, &read.text))
                read.kind = Cell::Date;
            else if (IsoDurationDays(value_, &days))
                read.setNumber(days);
            else
                return fail("its date is " + quoted);
            if (Cell* cell = slot())
                *cell = std::move(read);
        } else {
            fail("its kind \"" + Quoted(type_) + "\" is unknown");
        }
    }

    // The cell's <v> as a text: escapes decoded, bounded in UTF-16 units.
    void takeText()
    {
        std::string text;
        appendDecoded(&text, value_);
        if (Utf16Length(text) > kMaxCellChars)
            return fail("its text is longer than a cell may hold");
        if (Cell* cell = slot())
            cell->setText(text);
    }

    XmlStream* stream_ = nullptr;
    RowSink* sink_;
    const SharedStrings* strings_;
    const std::vector<Shown>* shownOfXf_;
    bool date1904_;
    bool inData_ = false;
    int64_t lastRowSeen_ = -1;
    uint64_t nextRow_ = 0;
    uint32_t row_ = 0;
    uint32_t nextColumn_ = 0;
    // The cell being read.
    bool inCell_ = false, wanted_ = false, inValue_ = false, hasValue_ = false;
    bool inInline_ = false, hasInline_ = false;
    uint32_t column_ = 0;
    uint32_t style_ = 0;
    std::string type_;
    std::string value_;
    StringItem inline_;
};

// True when the file is a compound file holding an EncryptedPackage stream: an .xlsx protected by
// a password, which Excel keeps encrypted inside a compound file instead of a zip.
bool encryptedPackage(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    unsigned char header[512];
    static const unsigned char kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (!ReadAt(fd, 0, header, sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    const uint32_t shift = Le16(header + 0x1E);
    if (shift != 9 && shift != 12)
        return false;
    const uint32_t sectorSize = 1u << shift, perFatSector = sectorSize / 4;
    // The directory's chain, through the FAT sectors the header lists (enough for any
    // directory of an encrypted workbook).
    const auto nextSector = [&](uint32_t sector, uint32_t* next) {
        const uint32_t index = sector / perFatSector;
        if (index >= 109)
            return false;
        const uint32_t fatSector = Le32(header + 0x4C + 4 * index);
        unsigned char entry[4];
        if (fatSector >= 0xFFFFFFFA
            || !ReadAt(fd, ((uint64_t(fatSector) + 1) << shift) + uint64_t(sector % perFatSector) * 4, entry, 4))
            return false;
        *next = Le32(entry);
        return true;
    };
    static const char kName[] = "EncryptedPackage";
    std::vector<unsigned char> sector(sectorSize);
    uint32_t at = Le32(header + 0x30);
    for (int steps = 0; at < 0xFFFFFFFA && steps < 4096; ++steps) {
        if (!ReadAt(fd, (uint64_t(at) + 1) << shift, sector.data(), sectorSize))
            return false;
        for (uint32_t e = 0; e + 128 <= sectorSize; e += 128) {
            const unsigned char* entry = sector.data() + e;
            if (Le16(entry + 0x40) != 2 * sizeof kName || entry[0x42] != 2)
                continue;
            bool same = true;
            for (size_t i = 0; i < sizeof kName - 1 && same; ++i)
                same = Le16(entry + 2 * i) == uint32_t((unsigned char)kName[i]);
            if (same)
                return true;
        }
        if (!nextSector(at, &at))
            return false;
    }
    return false;
}

template <typename Part>
bool parsePart(ZipArchive& zip, const std::string& name, uint64_t limit, Part* part, std::string* error)
{
    XmlStream stream(part);
    return stream.parse(zip, name, limit, error);
}

}  // namespace

Failure ReadXlsx(const char* path, const std::string& sheetName, uint32_t lastRow, uint32_t columns,
                 reader::Output& out)
{
    ZipArchive zip;
    std::string error;
    if (!zip.open(path, &error)) {
        if (encryptedPackage(path))
            return {kNotWorkbook, "not a readable workbook: it is protected by a password"};
        return {kNotWorkbook, "not a readable workbook: " + error};
    }

    Relations root;
    std::string workbookName = "xl/workbook.xml";
    if (!zip.find("_rels/.rels").empty()) {
        if (!parsePart(zip, zip.find("_rels/.rels"), kSmallPartLimit, &root, &error))
            return {kNotWorkbook, "not a readable workbook: " + error};
        const std::string named = root.ofType("/officeDocument");
        if (!named.empty())
            workbookName = named;
    }
    workbookName = zip.find(workbookName);
    if (workbookName.empty())
        return {kNotWorkbook, "not a readable workbook: it has no workbook part"};
    WorkbookPart workbook;
    if (!parsePart(zip, workbookName, kSmallPartLimit, &workbook, &error))
        return {kNotWorkbook, "not a readable workbook: " + error};
    std::string sheetId;
    for (const auto& sheet : workbook.sheets)
        if (sheetId.empty() && SameName(sheet.first, sheetName))
            sheetId = sheet.second;
    if (sheetId.empty())
        return {kNoSheet, "no sheet " + sheetName};

    const std::string folder = folderOf(workbookName);
    Relations relations;
    relations.folder = folder;
    const std::string relationsName = zip.find(folder + "_rels/" + workbookName.substr(folder.size()) + ".rels");
    if (relationsName.empty() || !parsePart(zip, relationsName, kSmallPartLimit, &relations, &error))
        return {kNotWorkbook, "not a readable workbook: "
                                  + (relationsName.empty() ? std::string("no workbook relationships") : error)};
    const auto sheetTarget = relations.byId.find(sheetId);
    const std::string sheetPart = sheetTarget == relations.byId.end() ? std::string() : zip.find(sheetTarget->second.second);
    if (sheetPart.empty())
        return {kNotWorkbook, "not a readable workbook: the part of sheet " + sheetName + " is missing"};

    std::vector<Shown> shownOfXf;
    const std::string stylesPart = zip.find(relations.ofType("/styles"));
    if (!stylesPart.empty()) {
        StylesPart styles;
        if (!parsePart(zip, stylesPart, kSmallPartLimit, &styles, &error))
            return {kNotWorkbook, "not a readable workbook: " + error};
        shownOfXf = styles.shownOfXf();
    }
    SharedStrings strings;
    const std::string stringsPart = zip.find(relations.ofType("/sharedStrings"));
    if (!stringsPart.empty()) {
        XmlStream stream(&strings, false);
        strings.stream = &stream;
        if (!stream.parse(zip, stringsPart, kStringsPartLimit, &error))
            return {kNotWorkbook, "not a readable workbook: " + error};
    }

    RowSink sink(out, lastRow, columns);
    SheetPart sheet(&sink, &strings, &shownOfXf, workbook.date1904);
    XmlStream stream(&sheet);
    sheet.attach(&stream);
    if (!stream.parse(zip, sheetPart, kSheetPartLimit, &error))
        return {stream.status(), "cannot read sheet " + sheetName + ": " + error};
    return {sink.finish(), std::string()};
}

}  // namespace kopr::sheet
