// .ods (OpenDocument in a zip): content.xml, streamed up to the last asked row of the named
// table. Each cell carries its kind (office:value-type) and value; the styles are read only to
// tell a time of day from a duration ([HH]:MM), both kept as office:time-value.
#include "SheetCells.h"
#include "Xml.h"

#include <cstdlib>
#include <map>
#include <set>

namespace kopr::sheet {
namespace {

using reader::kNoSheet;
using reader::kNotWorkbook;

constexpr uint64_t kContentLimit = uint64_t(512) << 20;
constexpr uint64_t kManifestLimit = uint64_t(16) << 20;
constexpr std::string_view kOffice = ":office:1.0";
constexpr std::string_view kTable = ":table:1.0";
constexpr std::string_view kText = ":text:1.0";
constexpr std::string_view kStyle = ":style:1.0";
constexpr std::string_view kDataStyle = ":datastyle:1.0";
// Styles kept for telling durations: far more than a workbook defines.
constexpr size_t kMaxStyles = 100000;

// A repeat count attribute: 1 when absent, false when it is no positive number.
bool repeatCount(const char* value, uint64_t* count)
{
    *count = 1;
    if (!value)
        return true;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(value, &end, 10);
    if (end == value || *end != '\0' || v == 0)
        return false;
    *count = v;
    return true;
}

// The manifest: whether content.xml is encrypted (its file entry holds encryption-data), as a
// document saved with a password keeps it.
struct Manifest : XmlHandler {
    bool contentEntry = false, encrypted = false;
    void start(std::string_view name, const char** a) override
    {
        if (name == "file-entry") {
            const char* path = Attribute(a, "full-path");
            contentEntry = path && (std::string_view(path) == "content.xml" || std::string_view(path) == "/content.xml");
        } else if (name == "encryption-data" && contentEntry) {
            encrypted = true;
        }
    }
    void end(std::string_view name) override
    {
        if (name == "file-entry")
            contentEntry = false;
    }
    void text(const char*, size_t) override {}
};

class Content : public XmlHandler {
public:
    Content(const std::string& sheetName, uint32_t lastRow, uint32_t columns)
        : sheetName_(sheetName), row_(columns), lastRow_(lastRow), columns_(columns) {}
    void attach(XmlStream* stream, RowSink* sink) { stream_ = stream, sink_ = sink; }
    bool found() const { return found_; }

    void start(std::string_view name, const char** a) override
    {
        if (skip_ > 0) {
            ++skip_;
            return;
        }
        if (depth_ == 0 && !done_)
            styleElement(name, a);
        if (name == "table" && depth_ == 0 && !done_) {
            const char* tableName = Attribute(a, "name", kTable);
            if (tableName && !found_ && SameName(tableName, sheetName_)) {
                found_ = true;
                depth_ = 1;
            }
            return;
        }
        if (depth_ == 0)
            return;
        ++depth_;
        if (inCell_) {
            cellElement(name, a);
            return;
        }
        if (name == "table") {
            skip_ = 1;  // a table inside a cell's frame or a sub-table: not the sheet's cells
            --depth_;
        } else if (name == "table-row") {
            uint64_t repeat = 1;
            if (!repeatCount(Attribute(a, "number-rows-repeated", kTable), &repeat))
                return stream_->fail("a row has a wrong repeat count");
            if (nextRow_ >= lastRow_)
                return finishTable();
            rowRepeat_ = repeat;
            column_ = 0;
            rowHasValue_ = false;
        } else if (name == "table-cell" || name == "covered-table-cell") {
            beginCell(a);
        } else if (name == "table-column") {
            uint64_t repeat = 1;
            if (!repeatCount(Attribute(a, "number-columns-repeated", kTable), &repeat))
                return stream_->fail("a column has a wrong repeat count");
            const char* style = Attribute(a, "default-cell-style-name", kTable);
            const uint64_t end = columnsSeen_ + (repeat < columns_ ? repeat : columns_);
            if (style && columnsSeen_ < columns_)
                columnStyles_.push_back({columnsSeen_, end, style});
            columnsSeen_ = end;
        }
    }

    void end(std::string_view name) override
    {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (depth_ == 0)
            return;
        --depth_;
        if (depth_ == 0) {  // </table:table> of the sheet
            done_ = true;
            stream_->stop();
            return;
        }
        if (inCell_) {
            if (depth_ == cellDepth_ - 1)
                endCell();
            else if (name == "annotation" && inAnnotation_ == depth_ + 1)
                inAnnotation_ = 0;
            else if (name == "p" && inParagraph_ == depth_ + 1)
                inParagraph_ = 0;
            return;
        }
        if (name == "table-row")
            endRow();
    }

    void text(const char* s, size_t n) override
    {
        if (inCell_ && wanted_ && inParagraph_ > 0 && !inAnnotation_)
            appendText(s, n);
    }

private:
    // The automatic styles before the body: the time styles that show elapsed hours ([HH],
    // number:truncate-on-overflow="false") and the data style of each cell style.
    void styleElement(std::string_view name, const char** a)
    {
        if (name != "time-style" && name != "style")
            return;
        const char* styleName = Attribute(a, "name", kStyle);
        if (!styleName || durationStyles_.size() + dataStyleOf_.size() >= kMaxStyles)
            return;
        if (name == "time-style") {
            const char* truncate = Attribute(a, "truncate-on-overflow", kDataStyle);
            if (truncate && std::string_view(truncate) == "false")
                durationStyles_.insert(styleName);
        } else if (name == "style") {
            const char* dataStyle = Attribute(a, "data-style-name", kStyle);
            if (dataStyle)
                dataStyleOf_[styleName] = dataStyle;
        }
    }

    // True when the cell (its own style, or its column's default) shows elapsed time.
    bool showsDuration(const char** a) const
    {
        const char* own = Attribute(a, "style-name", kTable);
        std::string style = own ? own : "";
        if (!own)
            for (const ColumnStyle& c : columnStyles_)
                if (column_ >= c.begin && column_ < c.end)
                    style = c.style;
        const auto data = dataStyleOf_.find(style);
        return data != dataStyleOf_.end() && durationStyles_.count(data->second) > 0;
    }

    void beginCell(const char** a)
    {
        uint64_t repeat = 1;
        if (!repeatCount(Attribute(a, "number-columns-repeated", kTable), &repeat))
            return stream_->fail("a cell has a wrong repeat count");
        inCell_ = true;
        cellDepth_ = depth_;
        cellRepeat_ = repeat;
        wanted_ = column_ < columns_;
        cell_.kind = Cell::Empty;
        text_.clear();
        textUnits_ = 0;
        paragraphs_ = 0;
        inParagraph_ = 0;
        inAnnotation_ = 0;
        if (!wanted_)
            return;
        const char* type = Attribute(a, "value-type", kOffice);
        const char* calcType = Attribute(a, "value-type", ":calcext:1.0");
        type_ = type ? type : "";
        isError_ = calcType && std::string_view(calcType) == "error";
        const char* stringValue = Attribute(a, "string-value", kOffice);
        hasStringValue_ = stringValue != nullptr;
        stringValue_ = stringValue ? stringValue : "";
        if (Utf16Length(stringValue_) > kMaxCellChars)
            return tooLong();
        const auto fail = [&](const char* what, const char* value) {
            stream_->fail(std::string("cannot read cell ") + reference() + ": its " + what + " is \""
                              + Quoted(value ? value : "") + "\"",
                          reader::kBadCell);
        };
        if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
            const char* value = Attribute(a, "value", kOffice);
            if (!value || !ParseNumber(value, &cell_.number))
                return fail("number", value);
            cell_.kind = Cell::Number;
        } else if (type_ == "boolean") {
            const char* value = Attribute(a, "boolean-value", kOffice);
            const std::string_view v = value ? value : "";
            if (v != "true" && v != "false")
                return fail("yes/no value", value);
            cell_.setFlag(v == "true");
        } else if (type_ == "date") {
            // "2024-03-07" or "2024-03-07T10:20:30.5", every part checked, seconds rounded.
            const char* value = Attribute(a, "date-value", kOffice);
            if (!value || !IsoDateText(value, &cell_.text))
                return fail("date", value);
            cell_.kind = Cell::Date;
        } else if (type_ == "time") {
            // "PT10H30M00S": a time of day "10:30:00" below one day, as in the other formats;
            // a duration, or a time of a day or more, as its number of days.
            const char* value = Attribute(a, "time-value", kOffice);
            double days = 0;
            if (!value || !IsoDurationDays(value, &days))
                return fail("time", value);
            if (days >= 0 && days < 1 && !showsDuration(a))
                SetShownNumber(&cell_, days, Shown::TimeOfDay, false);
            else
                cell_.setNumber(days);
        }
        // "string", no kind at all (a text cell as some writers leave it): the text, below.
    }

    void cellElement(std::string_view name, const char** a)
    {
        if (inAnnotation_ > 0 || name == "annotation") {
            if (name == "annotation")
                inAnnotation_ = depth_;
            return;
        }
        if (!wanted_)
            return;
        if (name == "p" || name == "h") {
            if (paragraphs_++ > 0)
                appendText("\n", 1);
            inParagraph_ = depth_;
        } else if (inParagraph_ > 0 && name == "s") {
            uint64_t spaces = 1;
            if (!repeatCount(Attribute(a, "c", kText), &spaces) || spaces > kMaxCellChars)
                return stream_->fail("cannot read cell " + reference() + ": a space count is wrong", reader::kBadCell);
            appendText(std::string(size_t(spaces), ' ').c_str(), size_t(spaces));
        } else if (inParagraph_ > 0 && name == "tab") {
            appendText("\t", 1);
        } else if (inParagraph_ > 0 && name == "line-break") {
            appendText("\n", 1);
        }
    }

    void appendText(const char* s, size_t n)
    {
        textUnits_ += Utf16Length(std::string_view(s, n));
        if (textUnits_ > kMaxCellChars)
            return tooLong();
        text_.append(s, n);
    }

    void tooLong()
    {
        stream_->fail("cannot read cell " + reference() + ": its text is longer than a cell may hold", reader::kBadCell);
    }

    void endCell()
    {
        inCell_ = false;
        if (wanted_) {
            if (cell_.kind == Cell::Empty && (type_ == "string" || (type_.empty() && paragraphs_ > 0))) {
                // A formula's error keeps an empty string value and shows its error as text.
                if (hasStringValue_ && !isError_)
                    cell_.setText(stringValue_);
                else
                    cell_.setText(text_);
            }
            if (cell_.kind != Cell::Empty) {
                for (uint64_t c = column_; c < column_ + cellRepeat_ && c < columns_; ++c)
                    row_[size_t(c)] = cell_;
                rowHasValue_ = true;
            }
        }
        column_ = column_ + cellRepeat_ > columns_ ? columns_ : uint32_t(column_ + cellRepeat_);
    }

    void endRow()
    {
        // A repeated row stands for as many rows as it counts; past the asked rows none is kept.
        const uint64_t end = nextRow_ + rowRepeat_;
        if (rowHasValue_) {
            for (uint64_t r = nextRow_; r < end && r < lastRow_; ++r) {
                for (uint32_t c = 0; c < columns_; ++c) {
                    if (row_[c].kind == Cell::Empty)
                        continue;
                    Cell* cell = sink_->at(uint32_t(r), c);
                    if (!cell)
                        return stream_->fail("the rows of the sheet are out of order");
                    *cell = row_[c];
                }
            }
            for (Cell& c : row_)
                c.kind = Cell::Empty;
        }
        nextRow_ = end;
        if (nextRow_ >= lastRow_)
            finishTable();
    }

    void finishTable()
    {
        done_ = true;
        stream_->stop();
    }

    std::string reference() const
    {
        std::string letters;
        for (uint64_t c = column_ + 1; c > 0; c = (c - 1) / 26)
            letters.insert(letters.begin(), char('A' + (c - 1) % 26));
        return letters + std::to_string(nextRow_ + 1);
    }

    XmlStream* stream_ = nullptr;
    RowSink* sink_ = nullptr;
    std::string sheetName_;
    std::vector<Cell> row_;
    uint64_t lastRow_;
    uint32_t columns_;
    bool found_ = false, done_ = false;
    int depth_ = 0;  // inside the sheet's table: element depth from it
    int skip_ = 0;
    uint64_t nextRow_ = 0, rowRepeat_ = 1;
    uint32_t column_ = 0;
    bool rowHasValue_ = false;
    // The cell being read.
    bool inCell_ = false, wanted_ = false, isError_ = false, hasStringValue_ = false;
    int cellDepth_ = 0, inParagraph_ = 0, inAnnotation_ = 0, paragraphs_ = 0;
    uint64_t cellRepeat_ = 1;
    struct ColumnStyle {
        uint64_t begin, end;
        std::string style;
    };
    std::set<std::string> durationStyles_;
    std::map<std::string, std::string> dataStyleOf_;
    std::vector<ColumnStyle> columnStyles_;  // the sheet's columns' default cell styles
    uint64_t columnsSeen_ = 0;
    std::string type_, stringValue_, text_;
    size_t textUnits_ = 0;
    Cell cell_;
};

}  // namespace

Failure ReadOds(const char* path, const std::string& sheetName, uint32_t lastRow, uint32_t columns,
                reader::Output& out)
{
    ZipArchive zip;
    std::string error;
    if (!zip.open(path, &error))
        return {kNotWorkbook, "not a readable workbook: " + error};
    const std::string content = zip.find("content.xml");
    if (content.empty())
        return {kNotWorkbook, "not a readable workbook: it has no content part"};
    const std::string manifestPart = zip.find("META-INF/manifest.xml");
    if (!manifestPart.empty()) {
        // A manifest that cannot be read says nothing: the content part then speaks for itself.
        Manifest manifest;
        XmlStream manifestStream(&manifest);
        std::string ignored;
        if (manifestStream.parse(zip, manifestPart, kManifestLimit, &ignored) && manifest.encrypted)
            return {kNotWorkbook, "not a readable workbook: it is protected by a password"};
    }
    // The rows are written as the table is read; on a failure, or when no table has the
    // sheet's name, the program takes nothing of what was written.
    Content handler(sheetName, lastRow, columns);
    RowSink sink(out, lastRow, columns);
    XmlStream stream(&handler);
    handler.attach(&stream, &sink);
    if (!stream.parse(zip, content, kContentLimit, &error))
        return {stream.status(), "cannot read sheet " + sheetName + ": " + error};
    if (!handler.found())
        return {kNoSheet, "no sheet " + sheetName};
    return {sink.finish(), std::string()};
}

}  // namespace kopr::sheet
