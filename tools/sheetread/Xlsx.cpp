// .xlsx (SpreadsheetML in a zip): the workbook part for the sheet list and date system, its
// relationships for the parts' names, the styles for date formats, the shared strings, then the
// sheet itself, streamed up to the last asked row.
#include "SheetCells.h"
#include "Xml.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace kopr::sheet {
namespace {

using reader::kNoSheet;
using reader::kNotWorkbook;

// No sane workbook part inflates beyond these; larger ones are refused before parsing.
constexpr uint64_t kSmallPartLimit = uint64_t(16) << 20;    // relationships, workbook, styles
constexpr uint64_t kStringsPartLimit = uint64_t(256) << 20;  // shared strings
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

struct WorkbookPart : XmlHandler {
    bool date1904 = false;
    std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
    void start(std::string_view name, const char** a) override
    {
        if (name == "workbookPr") {
            const char* v = Attribute(a, "date1904");
            date1904 = v && (std::string_view(v) == "1" || std::string_view(v) == "true");
        } else if (name == "sheet") {
            const char* sheetName = Attribute(a, "name");
            const char* id = Attribute(a, "id", "/relationships");
            if (sheetName && id)
                sheets.emplace_back(sheetName, id);
        }
    }
    void end(std::string_view) override {}
    void text(const char*, size_t) override {}
};

// The cell formats (cellXfs) that show dates.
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
    std::vector<bool> dateXfs() const
    {
        std::vector<bool> dates;
        for (uint32_t id : formatOfXf) {
            const auto code = codes.find(id);
            dates.push_back(IsDateFormat(id, code == codes.end() ? nullptr : &code->second));
        }
        return dates;
    }
};

// A string item (<si> or a cell's <is>): the text of its <t>, or of the <t> of its runs <r>
// joined; phonetic runs (<rPh>) are not part of the text.
class StringItem {
public:
    void begin() { text_.clear(), depth_ = 0, phonetic_ = 0, inText_ = false, tooLong_ = false; }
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
        if (name == "rPh")
            --phonetic_;
        else if (name == "t")
            inText_ = false;
    }
    void text(const char* s, size_t n)
    {
        if (!inText_)
            return;
        if (text_.size() + n > kMaxCellBytes)
            tooLong_ = true;
        else
            text_.append(s, n);
    }
    int depth() const { return depth_; }
    bool tooLong() const { return tooLong_; }
    const std::string& value() const { return text_; }

private:
    std::string text_;
    int depth_ = 0;
    int phonetic_ = 0;
    bool inText_ = false;
    bool tooLong_ = false;
};

// All shared strings, in one buffer.
struct SharedStrings : XmlHandler {
    XmlStream* stream = nullptr;
    std::string data;
    std::vector<uint64_t> ends;
    bool inItem = false;
    StringItem item;
    void start(std::string_view name, const char**) override
    {
        if (inItem)
            item.start(name);
        else if (name == "si")
            inItem = true, item.begin();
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
        const uint64_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(data).substr(size_t(begin), size_t(ends[i] - begin));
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
    SheetPart(RowSink* sink, const SharedStrings* strings, const std::vector<bool>* dateXfs, bool date1904)
        : sink_(sink), strings_(strings), dateXfs_(dateXfs), date1904_(date1904) {}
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
                    return stream_->fail(std::string("a row has the number \"") + number + "\"");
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
                    return stream_->fail(std::string("a cell has the reference \"") + reference + "\"");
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
            if (value_.size() + n > kMaxCellBytes)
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
            if (Cell* cell = slot())
                cell->setText(hasInline_ ? inline_.value() : value_);
            return;
        }
        if (!hasValue_)
            return;  // no value stored: an empty cell, whatever its format
        if (type_ == "s") {
            double index = 0;
            if (!ParseNumber(value_, &index) || index < 0 || index != double(uint64_t(index))
                || index >= double(strings_->ends.size()))
                return fail("it names shared string \"" + value_ + "\", which the workbook does not hold");
            if (Cell* cell = slot())
                cell->setText(strings_->at(size_t(index)));
        } else if (type_ == "str" || type_ == "e") {
            // A formula's text result, or an error shown as its text ("#DIV/0!").
            if (Cell* cell = slot())
                cell->setText(value_);
        } else if (type_ == "b") {
            const bool yes = value_ == "1" || value_ == "true";
            if (!yes && value_ != "0" && value_ != "false")
                return fail("its yes/no value is \"" + value_ + "\"");
            if (Cell* cell = slot())
                cell->setFlag(yes);
        } else if (type_ == "n") {
            double number = 0;
            if (!ParseNumber(value_, &number))
                return fail("its number is \"" + value_ + "\"");
            const bool date = style_ < dateXfs_->size() && (*dateXfs_)[style_];
            Cell* cell = slot();
            if (!cell)
                return;
            if (date) {
                if (!SerialDateText(number, date1904_, &cell->text))
                    return fail("its date number " + value_ + " is no date");
                cell->kind = Cell::Date;
            } else {
                cell->setNumber(number);
            }
        } else if (type_ == "d") {
            // An ISO 8601 date-time: "2024-03-07", "2024-03-07T10:20:30".
            int y = 0, mo = 0, d = 0, h = 0, mi = 0;
            double s = 0;
            const int parts = std::sscanf(value_.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &y, &mo, &d, &h, &mi, &s);
            if (parts < 3 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s >= 60)
                return fail("its date is \"" + value_ + "\"");
            if (Cell* cell = slot()) {
                cell->kind = Cell::Date;
                cell->text = DateText(y, mo, d, h, mi, int(s));
            }
        } else {
            fail("its kind \"" + type_ + "\" is unknown");
        }
    }

    XmlStream* stream_ = nullptr;
    RowSink* sink_;
    const SharedStrings* strings_;
    const std::vector<bool>* dateXfs_;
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
    if (!zip.open(path, &error))
        return {kNotWorkbook, "not a readable workbook: " + error};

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

    std::vector<bool> dateXfs;
    const std::string stylesPart = zip.find(relations.ofType("/styles"));
    if (!stylesPart.empty()) {
        StylesPart styles;
        if (!parsePart(zip, stylesPart, kSmallPartLimit, &styles, &error))
            return {kNotWorkbook, "not a readable workbook: " + error};
        dateXfs = styles.dateXfs();
    }
    SharedStrings strings;
    const std::string stringsPart = zip.find(relations.ofType("/sharedStrings"));
    if (!stringsPart.empty()) {
        XmlStream stream(&strings);
        strings.stream = &stream;
        if (!stream.parse(zip, stringsPart, kStringsPartLimit, &error))
            return {kNotWorkbook, "not a readable workbook: " + error};
    }

    RowSink sink(out, lastRow, columns);
    SheetPart sheet(&sink, &strings, &dateXfs, workbook.date1904);
    XmlStream stream(&sheet);
    sheet.attach(&stream);
    if (!stream.parse(zip, sheetPart, kSheetPartLimit, &error))
        return {stream.status(), "cannot read sheet " + sheetName + ": " + error};
    return {sink.finish(), std::string()};
}

}  // namespace kopr::sheet
