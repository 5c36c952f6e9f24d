#pragma once
// The values of a row as the reader passes them on: whole and floating numbers, dates and yes/no
// as such; text and memo (whole, whatever its length) as text; currency and decimal as decimal
// text; GUIDs in their standard form; OLE, binary and kinds the format does not define as hex
// text of their stored bytes, never as an empty text.
#include "Definition.h"
#include "Pages.h"
#include "Rows.h"
#include "Text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kopr::mdb {

struct Cell {
    enum Type { Null, Text, Date, Whole, Floating, Flag } type = Null;
    std::string text;
    int64_t whole = 0;
    double floating = 0;
    bool flag = false;
};

// Access keeps a date as days since 1899-12-30 with the time of day as the fraction, which for a
// day before that one counts forward from its midnight (-1.25 is 1899-12-29 06:00); Access holds
// the years 100 to 9999. The text "yyyy-MM-dd HH:mm:ss", rounded to the second; nothing for a
// number that is no such date.
std::optional<std::string> DateText(double stored);

// Whether the column's values are kept as long values (memo and OLE, and calculations of memo
// length), on pages apart from its rows.
bool KeepsLongValues(const Column& column);

class ValueReader {
public:
    // Each long-value row it reads is taken in `read`.
    ValueReader(const PageSource& pages, const TextDecoder& text, RowsRead& read);

    // The value of `column` in `field`; false, and why in *problem ("holds no date", ...), when
    // the stored bytes are no value of the column's kind. *cell keeps the room its text had.
    // Memo and OLE values are read whole from their long-value rows; each such row is read once
    // in a whole reading, for its one value, so a file whose values lead to the same rows again,
    // or to rows that hold bytes of rows read before (RowsRead), is damaged, and cannot hold the
    // reader for long. So is a long value whose rows end before its length or go on past it, a
    // value of length 0 with rows, and one kept in its row whose length is not that of the bytes
    // after its reference.
    bool read(const Column& column, const Field& field, Cell* cell, std::string* problem);
    // How many long-value pages it has read rows of.
    uint64_t pagesRead() const { return pagesRead_; }
    // Calls `hook` with the long-value pages read again (PageCache::onReadAgain) each time they
    // pass another `every`.
    void onPagesReadAgain(uint64_t every, std::function<void(uint64_t readAgain)> hook)
    {
        cache_.onReadAgain(every, std::move(hook));
    }

private:
    bool value(int kind, const Column& column, Bytes bytes, Cell* cell, std::string* problem);
    bool longValue(Bytes reference, std::string* problem);

    const PageSource& pages_;
    const TextDecoder& text_;
    RowsRead& read_;
    // Access keeps the long values of rows written one after another on the same few pages; the
    // rows of other values' chains may share their pages too.
    PageCache cache_;
    uint64_t pagesRead_ = 0;
    // The stored bytes of the last long value read. Kept, with what it holds, from value to value,
    // so that a table of long values costs one buffer of the longest, not one taken from the
    // system and given back for each.
    std::string longBytes_;
    std::vector<uint32_t> chain_;  // the rows of the long value being read
};

}  // namespace kopr::mdb
