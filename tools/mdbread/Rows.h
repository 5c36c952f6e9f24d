#pragma once
// A table's rows as its data pages hold them. Each data page keeps a table of row slots: a slot's
// offset names where its row starts (the row runs to the start of the slot before it, or to the
// page's end), and its two high bits say what the slot is:
//   0x8000  no row of the scan: a deleted row (0xC000), or the new place of a row an update
//           moved here (its old slot leads to it)
//   0x4000  a row an update made too long for its page: its first four bytes name where it now
//           lies (byte 0 the slot, bytes 1-3 the page), perhaps after further moves
// Each row is given in the place of its slot. A row holds its column count, its fixed-length
// values, its variable-length values with their table of offsets, and its null mask.
#include "Definition.h"
#include "Pages.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kopr::mdb {

// Where slot `slot` of a data page (or long-value page) lies. NotInTable: the page's table of
// slots leaves the page or lacks the slot; Outside: its row does not lie between that table and
// the row stored before it (the page's end for slot 0). *flags gets the offset's flag bits
// whenever the slot is in the table, *row the row's bytes when it is Placed (else empty).
enum class SlotPlace { Placed, NotInTable, Outside };
SlotPlace PlaceSlot(const unsigned char* page, size_t pageSize, unsigned rowCountAt, unsigned slot,
                    Bytes* row, unsigned* flags);

// Where a row of a page lies: bytes [start, end) of its page.
struct RowSpan {
    size_t start;
    size_t end;
    unsigned slot;
};

// The rows a reading has read, page by page, so that it reads each stored row once: whatever
// leads to a row (the scan of a data page, a moved row's pointer, a long value's chain), a row
// whose bytes overlap those of one read before on its page, or that was read itself, is damage.
// Then the reading's work and output are bounded by the file's bytes. It keeps 5 bytes a page of
// the file, and a bit a slot of each page it has taken a row of. A row is checked against the
// rows taken before it only on a page whose rows overlap (no intact page: deleted rows aside).
class RowsRead {
public:
    explicit RowsRead(const PageSource& pages);

    // Takes row `slot` of page `number` as read; `page` holds that page's bytes, in which the
    // row is placed (PlaceSlot). False when a row read before overlaps it: *before names it (the
    // slot itself, when it was read before).
    bool take(uint32_t number, const unsigned char* page, unsigned slot, unsigned* before);
    // Whether a row of page `number` has been taken.
    bool touched(uint32_t number) const { return number < first_.size() && first_[number] != 0; }

private:
    // Whether the rows of a page lie apart: known once a row of it is taken.
    enum Apart : unsigned char { Unknown, Yes, No };
    Apart apart(const unsigned char* page) const;

    const PageSource& pages_;
    std::vector<uint32_t> first_;       // by page: 1 + the first of its words, or 0 while none is taken
    std::vector<unsigned char> apart_;  // by page: Apart
    std::deque<uint64_t> words_;        // the pages' bits, a slot's set once its row is taken
    mutable std::vector<RowSpan> spans_;
};

// "row S of that page, read before": the row a RowsRead names for one that overlaps it.
std::string ReadBefore(unsigned slot);

// The pages a table's rows lie on, in ascending order, from the page map its definition points
// at (see MappedPages, and pastEnd there); false, and why in *problem, when the map's row cannot
// be placed or the map is damaged.
bool TablePages(const PageSource& pages, const Definition& definition, std::vector<uint32_t>* numbers,
                std::string* problem, PastEnd pastEnd = PastEnd::Refuse);

// Walks the rows of a table, page by page and slot by slot.
class RowWalk {
public:
    // Each row it gives, and each row a moved row leads to, is taken in `read`.
    RowWalk(const PageSource& pages, const Definition& definition, std::vector<uint32_t> dataPages,
            RowsRead& read);

    // The next row's bytes (valid until the next call): true with *row; false at the end, or
    // when a page or a slot cannot be read (then *problem says why, and a further call goes on
    // with the next slot or page). A row that runs into another cannot be read; a moved row's
    // pointer must lead to a slot the scan passes over, and no row may hold bytes of one read
    // before (RowsRead).
    bool next(Bytes* row, std::string* problem);
    // How many of the table's data pages the walk has read whole, and how many it has.
    size_t pagesDone() const { return pageAt_; }
    size_t pageCount() const { return dataPages_.size(); }

private:
    bool loadPage(uint32_t number, std::vector<unsigned char>* into, std::string* problem) const;
    bool placeSlot(const std::vector<unsigned char>& page, uint32_t pageNumber, unsigned slot,
                   Bytes* row, unsigned* flags, std::string* problem) const;
    bool follow(Bytes pointer, Bytes* row, std::string* problem);
    // Marks in overlapping_ the slots of the loaded page whose rows run into another's.
    void findOverlaps();

    const PageSource& pages_;
    const Definition& definition_;
    std::vector<uint32_t> dataPages_;
    RowsRead& read_;
    size_t pageAt_ = 0;
    unsigned slot_ = 0;
    unsigned slots_ = 0;
    bool loaded_ = false;
    std::vector<unsigned char> page_;
    std::vector<unsigned char> moved_;
    std::vector<RowSpan> spans_;
    static constexpr int kNoSlot = -1;
    // By slot of the loaded page: the slot whose row this one's runs into, or kNoSlot.
    std::vector<int> overlapping_;
};

// Where a row keeps one column's value.
struct Field {
    bool null = true;      // for a yes/no column: No
    bool outside = false;  // its offsets leave the row: damaged
    Bytes bytes;           // the value as stored (a long value's reference for memo and OLE)
};

// Splits a row into the fields of the definition's columns; false (and why in *problem) when
// the row is too short for its own header and null mask, says it stores no column or more
// than the definition's maxColumns, or keeps two values in bytes they share.
bool CrackRow(const Definition& definition, bool jet3, Bytes row, std::vector<Field>* fields,
              std::string* problem);

}  // namespace kopr::mdb
