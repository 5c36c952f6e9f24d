#include "Rows.h"

#include <algorithm>
#include <utility>

namespace kopr::mdb {
namespace {

constexpr unsigned kOffsetMask = 0x1FFF;
constexpr unsigned kNoScanRow = 0x8000;
constexpr unsigned kMovedRow = 0x4000;
constexpr unsigned kDeletedRow = kNoScanRow | kMovedRow;
// How many moves a row may have made before it lies where its last pointer says. Access moves a
// row once per update that outgrows its page; a longer chain is taken for a loop.
constexpr int kMaxMoves = 16;

std::string PageText(uint32_t page)
{
    return "page " + std::to_string(page);
}

std::string SlotText(unsigned slot, uint32_t page)
{
    return "row " + std::to_string(slot) + " of " + PageText(page);
}

// The rows of a page that PlaceSlot places, in the order of their slots, into *spans.
void PlacedRows(const unsigned char* page, size_t pageSize, unsigned rowCountAt, std::vector<RowSpan>* spans)
{
    const unsigned slots = Get16(page + rowCountAt);
    const size_t tableEnd = rowCountAt + 2 + 2 * size_t(slots);
    spans->clear();
    size_t end = pageSize;
    for (unsigned slot = 0; slot < slots; ++slot) {
        const size_t start = Get16(page + rowCountAt + 2 + 2 * slot) & kOffsetMask;
        if (start >= tableEnd && start < end && end <= pageSize)
            spans->push_back(RowSpan{start, end, slot});
        end = start;
    }
}

bool ByStart(const RowSpan& a, const RowSpan& b)
{
    return a.start < b.start;
}

// Whether the values a row keeps lie apart, as Access lays them out one after another: the
// offsets of a damaged table of values may make one value run over another's bytes, which
// would then be read once for each. Else false, and the first two columns that share bytes in
// *problem.
bool ValuesApart(const Definition& definition, const std::vector<Field>& fields, std::string* problem)
{
    struct Kept {
        const unsigned char* start;
        const unsigned char* end;
        size_t column;
    };
    thread_local std::vector<Kept> kept;  // a row's values, kept from row to row
    kept.clear();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].bytes.size > 0)
            kept.push_back(Kept{fields[i].bytes.data, fields[i].bytes.data + fields[i].bytes.size, i});
    const auto before = [](const Kept& a, const Kept& b) {
        return a.start < b.start || (a.start == b.start && a.column < b.column);
    };
    if (!std::is_sorted(kept.begin(), kept.end(), before))
        std::sort(kept.begin(), kept.end(), before);
    for (size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].start >= kept[i - 1].end)
            continue;
        const size_t a = std::min(kept[i - 1].column, kept[i].column);
        const size_t b = std::max(kept[i - 1].column, kept[i].column);
        *problem = "keeps the values of columns " + definition.columns[a].name + " and " + definition.columns[b].name
            + " in the same bytes";
        return false;
    }
    return true;
}

}  // namespace

std::string ReadBefore(unsigned slot)
{
    return "row " + std::to_string(slot) + " of that page, read before";
}

RowsRead::RowsRead(const PageSource& pages)
    : pages_(pages), first_(size_t(pages.pageCount()), 0), apart_(size_t(pages.pageCount()), Unknown)
{
}

RowsRead::Apart RowsRead::apart(const unsigned char* page) const
{
    // A row runs to the start of the slot before it. The rows lie apart when each one placed
    // ends where the one placed before it starts, or before: so Access lays them out. A deleted
    // row is never taken (nothing reads it as a row), whatever bytes its slot names.
    const unsigned at = pages_.handle()->fmt->row_count_offset;
    PlacedRows(page, pages_.pageSize(), at, &spans_);
    spans_.erase(std::remove_if(spans_.begin(), spans_.end(),
                                [&](const RowSpan& span) {
                                    return (Get16(page + at + 2 + 2 * span.slot) & kDeletedRow) == kDeletedRow;
                                }),
                 spans_.end());
    bool down = true;
    for (size_t i = 1; down && i < spans_.size(); ++i)
        down = spans_[i].end <= spans_[i - 1].start;
    if (down)
        return Yes;
    std::sort(spans_.begin(), spans_.end(), ByStart);
    for (size_t i = 1; i < spans_.size(); ++i)
        if (spans_[i].start < spans_[i - 1].end)
            return No;
    return Yes;
}

bool RowsRead::take(uint32_t number, const unsigned char* page, unsigned slot, unsigned* before)
{
    const unsigned at = pages_.handle()->fmt->row_count_offset;
    const unsigned slots = Get16(page + at);
    if (first_[number] == 0) {
        first_[number] = uint32_t(words_.size() + 1);
        words_.resize(words_.size() + (slots + 63) / 64, 0);
        apart_[number] = apart(page);
    }
    const size_t first = first_[number] - 1;
    uint64_t& word = words_[first + slot / 64];
    const uint64_t bit = uint64_t(1) << (slot % 64);
    if (word & bit) {
        *before = slot;
        return false;
    }
    if (apart_[number] == No) {
        // Some rows of the page overlap: this one must lie apart from each taken before.
        Bytes row;
        Bytes other;
        unsigned flags = 0;
        PlaceSlot(page, pages_.pageSize(), at, slot, &row, &flags);
        for (unsigned w = 0; w < (slots + 63) / 64; ++w) {
            for (uint64_t taken = words_[first + w]; taken != 0; taken &= taken - 1) {
                const unsigned s = 64 * w + unsigned(__builtin_ctzll(taken));
                PlaceSlot(page, pages_.pageSize(), at, s, &other, &flags);
                if (other.data < row.data + row.size && row.data < other.data + other.size) {
                    *before = s;
                    return false;
                }
            }
        }
    }
    word |= bit;
    return true;
}

RowWalk::RowWalk(const PageSource& pages, const Definition& definition, std::vector<uint32_t> dataPages,
                 RowsRead& read)
    : pages_(pages), definition_(definition), dataPages_(std::move(dataPages)), read_(read)
{
}

bool RowWalk::loadPage(uint32_t number, std::vector<unsigned char>* into, std::string* problem) const
{
    if (!pages_.read(number, into)) {
        *problem = PageText(number) + " of the table cannot be read";
        return false;
    }
    if ((*into)[0] != kDataPage || Get32(into->data() + 4) != definition_.page) {
        *problem = PageText(number) + " of the table is no data page of it";
        return false;
    }
    return true;
}

SlotPlace PlaceSlot(const unsigned char* page, size_t pageSize, unsigned rowCountAt, unsigned slot,
                    Bytes* row, unsigned* flags)
{
    *row = Bytes{};
    const unsigned slots = Get16(page + rowCountAt);
    const size_t tableEnd = rowCountAt + 2 + 2 * size_t(slots);
    if (slot >= slots || tableEnd > pageSize)
        return SlotPlace::NotInTable;
    const unsigned offset = Get16(page + rowCountAt + 2 + 2 * slot);
    *flags = offset & ~kOffsetMask;
    const size_t start = offset & kOffsetMask;
    const size_t end = slot == 0 ? pageSize : Get16(page + rowCountAt + 2 * slot) & kOffsetMask;
    if (start < tableEnd || start >= end || end > pageSize)
        return SlotPlace::Outside;
    *row = Bytes{page + start, end - start};
    return SlotPlace::Placed;
}

bool TablePages(const PageSource& pages, const Definition& definition, std::vector<uint32_t>* numbers,
                std::string* problem, PastEnd pastEnd)
{
    const unsigned slot = definition.pageMap & 0xFF;
    const uint32_t mapPage = definition.pageMap >> 8;
    std::vector<unsigned char> page;
    Bytes map;
    unsigned flags = 0;
    if (!pages.read(mapPage, &page)
        || PlaceSlot(page.data(), pages.pageSize(), pages.handle()->fmt->row_count_offset, slot, &map, &flags)
               != SlotPlace::Placed) {
        *problem = "its page map (" + SlotText(slot, mapPage) + ") cannot be found";
        return false;
    }
    return MappedPages(pages, map.data, map.size, numbers, problem, pastEnd);
}

bool RowWalk::placeSlot(const std::vector<unsigned char>& page, uint32_t pageNumber, unsigned slot,
                        Bytes* row, unsigned* flags, std::string* problem) const
{
    switch (PlaceSlot(page.data(), pages_.pageSize(), pages_.handle()->fmt->row_count_offset, slot, row, flags)) {
    case SlotPlace::Placed:
        return true;
    case SlotPlace::NotInTable:
        *problem = SlotText(slot, pageNumber) + " is not in its page's table of rows";
        return false;
    case SlotPlace::Outside:
        // A slot the scan passes over may hold anything.
        if (*flags & kNoScanRow)
            return true;
        *problem = SlotText(slot, pageNumber) + " lies outside its page";
        return false;
    }
    return false;
}

void RowWalk::findOverlaps()
{
    // A row runs to the start of the slot before it, so rows stay apart only while the offsets
    // go down slot by slot; a damaged offset makes the row after it run into another. Of two
    // rows that overlap, the one that starts first holds bytes of the other: that one's end is
    // wrong (both, when they start together). Slots the scan passes over count too: a row
    // running into a deleted one would be read with its bytes.
    PlacedRows(page_.data(), pages_.pageSize(), pages_.handle()->fmt->row_count_offset, &spans_);
    overlapping_.assign(slots_, kNoSlot);
    std::sort(spans_.begin(), spans_.end(), ByStart);
    size_t reach = 0;  // of the spans so far, the one that ends last
    for (size_t i = 1; i < spans_.size(); ++i) {
        const RowSpan& before = spans_[reach];
        if (spans_[i].start < before.end) {
            overlapping_[before.slot] = int(spans_[i].slot);
            if (spans_[i].start == before.start)
                overlapping_[spans_[i].slot] = int(before.slot);
        }
        if (spans_[i].end > before.end)
            reach = i;
    }
}

bool RowWalk::follow(Bytes pointer, Bytes* row, std::string* problem)
{
    // Access marks a moved row's new place as no row of the scan, and leads but one pointer to
    // it: a row reached otherwise would be read twice. (A pointer passed on the way needs no
    // such care: should the scan reach it, it leads to the same place; and a row moves at most
    // kMaxMoves times.)
    for (int move = 0; move < kMaxMoves; ++move) {
        if (pointer.size < 4) {
            *problem = "a moved row's pointer is cut short";
            return false;
        }
        const unsigned slot = pointer.data[0];
        const uint32_t page = Get24(pointer.data + 1);
        if (!pages_.holds(page)) {
            *problem = "a moved row points past the end of the file (" + SlotText(slot, page) + ")";
            return false;
        }
        if (!loadPage(page, &moved_, problem))
            return false;
        unsigned flags = 0;
        if (!placeSlot(moved_, page, slot, row, &flags, problem))
            return false;
        if (row->data == nullptr) {
            *problem = "a moved row points at " + SlotText(slot, page) + ", which holds no row";
            return false;
        }
        if (flags & kMovedRow) {
            pointer = *row;
            continue;
        }
        if ((flags & kNoScanRow) == 0) {
            *problem = "a moved row points at " + SlotText(slot, page) + ", which is read in its own place too";
            return false;
        }
        unsigned before = 0;
        if (!read_.take(page, moved_.data(), slot, &before)) {
            *problem = before == slot ? "two moved rows point at " + SlotText(slot, page)
                                      : "a moved row points at " + SlotText(slot, page) + ", which holds bytes of "
                    + ReadBefore(before);
            return false;
        }
        return true;
    }
    *problem = "a moved row leads on past " + std::to_string(kMaxMoves) + " moves";
    return false;
}

bool RowWalk::next(Bytes* row, std::string* problem)
{
    for (;;) {
        if (!loaded_) {
            if (pageAt_ >= dataPages_.size())
                return false;
            if (!loadPage(dataPages_[pageAt_], &page_, problem)) {
                ++pageAt_;
                return false;
            }
            const unsigned at = pages_.handle()->fmt->row_count_offset;
            slots_ = Get16(page_.data() + at);
            if (at + 2 + 2 * size_t(slots_) > pages_.pageSize()) {
                *problem = "the table of rows of " + PageText(dataPages_[pageAt_]) + " leaves its page";
                ++pageAt_;
                return false;
            }
            findOverlaps();
            slot_ = 0;
            loaded_ = true;
        }
        if (slot_ >= slots_) {
            loaded_ = false;
            ++pageAt_;
            continue;
        }
        const unsigned slot = slot_++;
        unsigned flags = 0;
        Bytes placed;
        if (!placeSlot(page_, dataPages_[pageAt_], slot, &placed, &flags, problem))
            return false;
        if (flags & kNoScanRow)
            continue;
        if (overlapping_[slot] != kNoSlot) {
            const unsigned other = unsigned(overlapping_[slot]);
            *problem = "rows " + std::to_string(std::min(slot, other)) + " and " + std::to_string(std::max(slot, other))
                + " of " + PageText(dataPages_[pageAt_]) + " overlap";
            return false;
        }
        unsigned before = 0;
        if (!read_.take(dataPages_[pageAt_], page_.data(), slot, &before)) {
            *problem = SlotText(slot, dataPages_[pageAt_]) + " holds bytes of " + ReadBefore(before);
            return false;
        }
        if (flags & kMovedRow)
            return follow(placed, row, problem);
        *row = placed;
        return true;
    }
}

bool CrackRow(const Definition& definition, bool jet3, Bytes row, std::vector<Field>* fields,
              std::string* problem)
{
    const size_t countSize = jet3 ? 1 : 2;
    if (row.size < countSize) {
        *problem = "is shorter than its header";
        return false;
    }
    const unsigned rowColumns = jet3 ? row.data[0] : Get16(row.data);
    // Every row stores at least one column; one that says none or more than its table has ever
    // had starts elsewhere than where its slot says.
    if (rowColumns == 0 || rowColumns > definition.maxColumns) {
        *problem = "says it stores " + std::to_string(rowColumns) + " columns, its table at most "
            + std::to_string(definition.maxColumns);
        return false;
    }
    const size_t maskSize = (size_t(rowColumns) + 7) / 8;
    if (countSize + maskSize > row.size) {
        *problem = "is shorter than its null mask";
        return false;
    }
    const unsigned char* mask = row.data + row.size - maskSize;
    size_t fixedEnd = row.size - maskSize;  // where the fixed-length values must end

    // The table of variable-length values: its entries (the last one the end of the values),
    // stored backwards before the count of values and the null mask. Jet 3 keeps one byte an
    // entry and a jump table that adds 256 for the values past each 256-byte stretch of the row.
    // A row stores a table only when its table had variable-length columns as it was written: one
    // written before the first was added stores none, and needs none for the columns it stores.
    std::vector<size_t> offsets;
    size_t tableStart = row.size - maskSize;
    unsigned variableCount = 0;
    const bool storesVariable =
        definition.variableColumns > 0
        && std::any_of(definition.columns.begin(), definition.columns.end(), [&](const Column& c) {
               return c.kind != kBool && (!c.fixed || c.calculated) && c.number < rowColumns;
           });
    if (storesVariable) {
        if (jet3) {
            if (row.size < maskSize + 1) {
                *problem = "is shorter than its table of values";
                return false;
            }
            const size_t countAt = row.size - maskSize - 1;
            variableCount = row.data[countAt];
            size_t jumps = (row.size - 1) / 256;
            if (countAt < jumps + size_t(variableCount) + 1) {
                *problem = "is shorter than its table of values";
                return false;
            }
            const size_t lastEntry = countAt - jumps - 1;  // entry 0, the entries go down from it
            // A row just past a 256-byte boundary may carry a jump entry it does not need.
            if ((lastEntry - variableCount) / 256 < jumps)
                --jumps;
            size_t jumpsUsed = 0;
            for (unsigned i = 0; i <= variableCount; ++i) {
                while (jumpsUsed < jumps && i == row.data[countAt - 1 - jumpsUsed])
                    ++jumpsUsed;
                offsets.push_back(row.data[lastEntry - i] + 256 * jumpsUsed);
            }
            tableStart = lastEntry - variableCount;
        } else {
            if (row.size < countSize + maskSize + 2) {
                *problem = "is shorter than its table of values";
                return false;
            }
            const size_t countAt = row.size - maskSize - 2;
            variableCount = Get16(row.data + countAt);
            if (countAt < countSize + 2 * (size_t(variableCount) + 1)) {
                *problem = "is shorter than its table of values";
                return false;
            }
            for (unsigned i = 0; i <= variableCount; ++i)
                offsets.push_back(Get16(row.data + countAt - 2 - 2 * i));
            tableStart = countAt - 2 * (size_t(variableCount) + 1);
        }
        fixedEnd = offsets.front();
    }

    fields->resize(definition.columns.size());
    for (size_t i = 0; i < definition.columns.size(); ++i) {
        const Column& column = definition.columns[i];
        Field& field = (*fields)[i];
        field = Field();
        const unsigned n = column.number;
        if (n >= rowColumns || (mask[n / 8] & (1u << (n % 8))) == 0)
            continue;  // NULL, No, or a column added after the row was written
        field.null = false;
        if (column.kind == kBool && !column.calculated)
            continue;
        if (column.fixed && !column.calculated) {
            const size_t start = countSize + column.fixedOffset;
            if (start > fixedEnd || column.length > fixedEnd - start)
                field.outside = true;
            else
                field.bytes = row.sub(start, column.length);
            continue;
        }
        if (column.variableIndex >= variableCount) {
            field.null = true;  // not stored by a row written before the column was added
            continue;
        }
        const size_t start = offsets[column.variableIndex];
        const size_t end = offsets[column.variableIndex + 1];
        if (start < countSize || start > end || end > tableStart)
            field.outside = true;
        else
            field.bytes = row.sub(start, end - start);
    }
    return ValuesApart(definition, *fields, problem);
}

}  // namespace kopr::mdb
