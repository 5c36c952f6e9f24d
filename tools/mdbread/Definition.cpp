/*
 * Reads a table's definition from an Access file into a Definition and refuses one whose layout
 * would make rows read wrongly. ReadDefinition first has DefinitionBytes join the definition's
 * chain of pages into one byte run. It then reads the counts, column descriptors and column names
 * at offsets the format constants give, and sorts the columns by number. CheckPlaces then makes
 * sure no two columns share the same variable-length entry or the same fixed bytes. FixedSize
 * gives the byte length of each kind for that check; KnownKind tells which kinds are known.
 */
#include "Definition.h"

#include <algorithm>
#include <unordered_set>

namespace kopr::mdb {
namespace {

// Bit of a descriptor's flags byte that marks a fixed-length column; a column without it keeps its
// values in the row's table of variable-length values.
constexpr unsigned char kFixedFlag = 0x01;
constexpr unsigned char kCalculatedFlags = 0xC0;  // of a descriptor's extended flags
constexpr size_t kExtendedFlagsAt = 16;           // in an ACE column descriptor
// A decimal column's precision, then its scale (libmdb's names for the two are the other way round).
constexpr size_t kPrecisionAt = 11;
constexpr size_t kJet3PrecisionAt = 9;
constexpr size_t kPageHeader = 8;                 // before the rest of a definition on its next page
// The most columns a row stores sits 4 bytes before the count of columns (variable-length ones 2 before).
constexpr size_t kMaxColumnsBefore = 4;
constexpr unsigned kMostColumns = 255;

// The definition's bytes: its first page whole, then the rest of each page it names next.
bool DefinitionBytes(const PageSource& pages, uint32_t first, std::vector<unsigned char>* bytes,
                     std::string* problem)
{
    // The page numbers already joined: a next-page number that points back into the chain is
    // damage, not an endless loop.
    std::vector<unsigned char> page;
    std::unordered_set<uint32_t> seen;
    uint32_t number = first;
    bytes->clear();
    while (number != 0) {
        // A page that cannot be read, or whose first byte marks no definition page, ends the
        // reading as damaged.
        if (!seen.insert(number).second || !pages.read(number, &page) || page[0] != kDefinitionPage) {
            *problem = "definition page " + std::to_string(number) + " is damaged";
            return false;
        }
        // Only later pages drop their header, so offsets from the format constants stay valid in
        // the joined bytes: a definition over two 4096-byte pages gives 4096 + 4088 = 8184 bytes.
        bytes->insert(bytes->end(), page.begin() + (bytes->empty() ? 0 : kPageHeader), page.end());
        // Bytes 4 to 7 of each page name its next page; 0 ends the chain.
        number = Get32(page.data() + 4);
    }
    return true;
}

// Where the columns keep their values in a row: each variable-length column its own entry of
// the row's table of values, below the count the definition keeps; each fixed column its own
// bytes, as many as its kind has. Otherwise a column's values would be read as another's, as
// NULL, or from the wrong bytes.
bool CheckPlaces(const Definition& definition, std::string* problem)
{
    std::vector<const Column*> variable;
    std::vector<const Column*> fixed;
    for (const Column& column : definition.columns) {
        // A Yes/No column that is not calculated takes no bytes in the row, so neither list gets
        // it.
        if (column.kind == kBool && !column.calculated)
            continue;  // kept in the null mask alone
        if (column.fixed && !column.calculated) {
            const size_t length = FixedSize(column.kind);
            // A kind of any length (FixedSize 0) passes this check and is only tested below for
            // bytes it shares with another column.
            if (length != 0 && column.length != length) {
                *problem = "column " + column.name + " is " + std::to_string(column.length)
                    + " bytes long, its kind " + std::to_string(length);
                return false;
            }
            fixed.push_back(&column);
        } else {
            // An entry at or past the count would be read outside the row's table of values.
            if (column.variableIndex >= definition.variableColumns) {
                *problem = "column " + column.name + " keeps its values in entry "
                    + std::to_string(column.variableIndex) + ", past the "
                    + std::to_string(definition.variableColumns) + " variable-length columns";
                return false;
            }
            variable.push_back(&column);
        }
    }
    std::sort(variable.begin(), variable.end(),
              [](const Column* a, const Column* b) { return a->variableIndex < b->variableIndex; });
    // After the sort, two columns with the same entry sit side by side, so one pass finds any
    // pair.
    for (size_t i = 1; i < variable.size(); ++i)
        if (variable[i - 1]->variableIndex == variable[i]->variableIndex) {
            *problem = "columns " + variable[i - 1]->name + " and " + variable[i]->name
                + " keep their values in the same entry " + std::to_string(variable[i]->variableIndex);
            return false;
        }
    std::sort(fixed.begin(), fixed.end(),
              [](const Column* a, const Column* b) { return a->fixedOffset < b->fixedOffset; });
    // Sorted by offset, a column overlaps the one before when it starts inside it: a Long at
    // offset 0 (4 bytes) and an Int at offset 2 clash, as 2 < 0 + 4.
    for (size_t i = 1; i < fixed.size(); ++i)
        if (fixed[i]->fixedOffset < fixed[i - 1]->fixedOffset + fixed[i - 1]->length) {
            *problem = "columns " + fixed[i - 1]->name + " and " + fixed[i]->name + " keep their values in the same bytes";
            return false;
        }
    return true;
}

}  // namespace

// The fixed length a value of `kind` needs; 0 for kinds of any length.
size_t FixedSize(int kind)
{
    switch (kind) {
    case kByte:
        return 1;
    case kInt:
        return 2;
    case kLong:
    case kFloat:
    case kComplex:
        return 4;
    case kMoney:
    case kDouble:
    case kDateTime:
    case kBigInt:
        return 8;
    case kGuid:
        return 16;
    case kNumeric:
        return 17;
    case kExtDateTime:
        return kExtDateTimeLength;
    default:
        return 0;
    }
}

// Returns true for each kind that FixedSize sizes and for Yes/No, binary, text, OLE and memo; any
// other kind number gives false.
bool KnownKind(int kind)
{
    switch (kind) {
    case kBool:
    case kByte:
    case kInt:
    case kLong:
    case kMoney:
    case kFloat:
    case kDouble:
    case kDateTime:
    case kBinary:
    case kText:
    case kOle:
    case kMemo:
    case kGuid:
    case kNumeric:
    case kComplex:
    case kBigInt:
    case kExtDateTime:
        return true;
    default:
        return false;
    }
}

bool ReadDefinition(const PageSource& pages, uint32_t first, const TextDecoder& text,
                    Definition* definition, std::string* problem)
{
    std::vector<unsigned char> bytes;
    if (!DefinitionBytes(pages, first, &bytes, problem))
        return false;
    const MdbFormatConstants& fmt = *pages.handle()->fmt;
    const Bytes all{bytes.data(), bytes.size()};
    // These three counts must lie inside the joined bytes before any of them is read.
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
    // Access allows a table kMostColumns columns; a row stores each of them, deleted ones too.
    if (columnCount == 0 || columnCount > definition->maxColumns || columnCount > kMostColumns) {
        *problem = "it counts " + std::to_string(columnCount) + " columns, a row of it stores at most "
            + std::to_string(std::min(definition->maxColumns, kMostColumns));
        return false;
    }
    const uint64_t realIndexes = Get32(all.data + fmt.tab_num_ridxs_offset);
    const size_t entrySize = fmt.tab_col_entry_size;
    // The index count is a 32-bit number taken from the file; capping it at the byte count keeps
    // the product from overflowing, and holds() then rejects any start that lies past the end.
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
        // Only ACE descriptors carry the extended flags; a Jet 3 column is never taken as
        // calculated.
        column.calculated = !jet3 && (d[kExtendedFlagsAt] & kCalculatedFlags) != 0;
        column.fixedOffset = Get16(d + fmt.tab_col_offset_fixed);
        column.length = Get16(d + fmt.col_size_offset);
        if (column.kind == kNumeric) {
            // The scale is the byte right after the precision in both formats.
            column.precision = d[jet3 ? kJet3PrecisionAt : kPrecisionAt];
            column.scale = d[(jet3 ? kJet3PrecisionAt : kPrecisionAt) + 1];
        }
        at += entrySize;
    }
    for (Column& column : definition->columns) {
        // A name's length comes first: one byte in Jet 3, two bytes little-endian in later
        // formats.
        const size_t lengthSize = jet3 ? 1 : 2;
        if (!all.holds(at, lengthSize)) {
            *problem = "the column names leave the definition";
            return false;
        }
        const size_t length = jet3 ? all.data[at] : Get16(all.data + at);
        at += lengthSize;
        // A name that cannot be decoded is reported the same way as one that runs past the end.
        if (!all.holds(at, length) || !text.decode(all.data + at, length, &column.name)) {
            *problem = "the column names leave the definition";
            return false;
        }
        at += length;
        if (std::any_of(column.name.begin(), column.name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            *problem = "a column's name holds a control character";
            return false;
        }
        if (column.kind == 0) {
            *problem = "column " + column.name + " is of kind 0, which no Access version writes";
            return false;
        }
    }
    // The descriptors need not be in column order. Sorting by number puts them in the order a row
    // stores them, and puts equal numbers side by side for the check below.
    std::stable_sort(definition->columns.begin(), definition->columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    for (size_t i = 0; i < definition->columns.size(); ++i) {
        const Column& column = definition->columns[i];
        // A number at or past maxColumns would name a place that rows never store.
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
    // The places are checked last, once every name is known for the messages and the sorted
    // columns are final.
    return CheckPlaces(*definition, problem);
}

}  // namespace kopr::mdb
