#include "Definition.h"

#include <algorithm>
#include <unordered_set>

namespace kopr::mdb {
namespace {

constexpr unsigned char kFixedFlag = 0x01;
constexpr unsigned char kCalculatedFlags = 0xC0;  // of a descriptor's extended flags
constexpr size_t kExtendedFlagsAt = 16;           // in an ACE column descriptor
// A decimal column's precision, then its scale (libmdb's names for the two are the other way round).
constexpr size_t kPrecisionAt = 11;
constexpr size_t kJet3PrecisionAt = 9;
constexpr size_t kPageHeader = 8;                 // before the rest of a definition on its next page
// The most columns a row stores sits 4 bytes before the count of columns (variable-length ones 2 before).
constexpr size_t kMaxColumnsBefore = 4;

// The definition's bytes: its first page whole, then the rest of each page it names next.
bool DefinitionBytes(const PageSource& pages, uint32_t first, std::vector<unsigned char>* bytes,
                     std::string* problem)
{
    std::vector<unsigned char> page;
    std::unordered_set<uint32_t> seen;
    uint32_t number = first;
    bytes->clear();
    while (number != 0) {
        if (!seen.insert(number).second || !pages.read(number, &page) || page[0] != kDefinitionPage) {
            *problem = "definition page " + std::to_string(number) + " is damaged";
            return false;
        }
        bytes->insert(bytes->end(), page.begin() + (bytes->empty() ? 0 : kPageHeader), page.end());
        number = Get32(page.data() + 4);
    }
    return true;
}

}  // namespace

bool ReadDefinition(const PageSource& pages, uint32_t first, const TextDecoder& text,
                    Definition* definition, std::string* problem)
{
    std::vector<unsigned char> bytes;
    if (!DefinitionBytes(pages, first, &bytes, problem))
        return false;
    const MdbFormatConstants& fmt = *pages.handle()->fmt;
    const Bytes all{bytes.data(), bytes.size()};
    if (!all.holds(fmt.tab_num_ridxs_offset, 4) || !all.holds(fmt.tab_num_rows_offset, 4)
        || !all.holds(fmt.tab_usage_map_offset, 4)) {
        *problem = "the definition is cut short";
        return false;
    }
    definition->page = first;
    definition->rowCount = Get32(all.data + fmt.tab_num_rows_offset);
    definition->pageMap = Get32(all.data + fmt.tab_usage_map_offset);
    definition->maxColumns = Get16(all.data + fmt.tab_num_cols_offset - kMaxColumnsBefore);
    definition->variableColumns = Get16(all.data + fmt.tab_num_cols_offset - 2);
    const unsigned columnCount = Get16(all.data + fmt.tab_num_cols_offset);
    const uint64_t realIndexes = Get32(all.data + fmt.tab_num_ridxs_offset);
    const size_t entrySize = fmt.tab_col_entry_size;
    size_t at = size_t(fmt.tab_cols_start_offset) + size_t(std::min<uint64_t>(realIndexes, bytes.size()))
        * fmt.tab_ridx_entry_size;
    if (!all.holds(at, size_t(columnCount) * entrySize)) {
        *problem = "the column descriptors leave the definition";
        return false;
    }
    const bool jet3 = pages.jet3();
    definition->columns.assign(columnCount, Column());
    for (Column& column : definition->columns) {
        const unsigned char* d = all.data + at;
        column.kind = d[0];
        column.number = Get16(d + fmt.col_num_offset);
        column.variableIndex = Get16(d + fmt.tab_col_offset_var);
        column.fixed = (d[fmt.col_flags_offset] & kFixedFlag) != 0;
        column.calculated = !jet3 && (d[kExtendedFlagsAt] & kCalculatedFlags) != 0;
        column.fixedOffset = Get16(d + fmt.tab_col_offset_fixed);
        column.length = Get16(d + fmt.col_size_offset);
        if (column.kind == kNumeric) {
            column.precision = d[jet3 ? kJet3PrecisionAt : kPrecisionAt];
            column.scale = d[(jet3 ? kJet3PrecisionAt : kPrecisionAt) + 1];
        }
        at += entrySize;
    }
    for (Column& column : definition->columns) {
        const size_t lengthSize = jet3 ? 1 : 2;
        if (!all.holds(at, lengthSize)) {
            *problem = "the column names leave the definition";
            return false;
        }
        const size_t length = jet3 ? all.data[at] : Get16(all.data + at);
        at += lengthSize;
        if (!all.holds(at, length) || !text.decode(all.data + at, length, &column.name)) {
            *problem = "the column names leave the definition";
            return false;
        }
        at += length;
    }
    std::stable_sort(definition->columns.begin(), definition->columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    for (size_t i = 0; i < definition->columns.size(); ++i) {
        const Column& column = definition->columns[i];
        if (column.number >= definition->maxColumns) {
            *problem = "column " + column.name + " keeps number " + std::to_string(column.number)
                + ", past the " + std::to_string(definition->maxColumns) + " columns a row stores";
            return false;
        }
        if (i > 0 && definition->columns[i - 1].number == column.number) {
            *problem = "columns " + definition->columns[i - 1].name + " and " + column.name + " keep the same number "
                + std::to_string(column.number);
            return false;
        }
    }
    return true;
}

}  // namespace kopr::mdb
