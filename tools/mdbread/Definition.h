#pragma once
// A table's definition as its definition pages hold it: the row count it keeps, and each
// column's kind, its number in a row's null mask, where a row keeps its value, and whether
// Access calculates it.
#include "Pages.h"
#include "Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kopr::mdb {

// The kinds of value a column holds, as a column descriptor names them.
enum Kind : int {
    kBool = 0x01,
    kByte = 0x02,
    kInt = 0x03,
    kLong = 0x04,
    kMoney = 0x05,
    kFloat = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
    kNumeric = 0x10,
    kComplex = 0x12,   // attachments, multiple values, version history: the ID of its values
    kBigInt = 0x13,    // 8-byte signed integer (Access 2016)
    kExtDateTime = 0x14,  // date and time as 42 bytes of text (Access 2019)
};

// Whether the format names `kind` (one of Kind). Access writes kinds it names nowhere (0x46,
// 0x47 and 0x48 in Access 2007's files, more perhaps in others): their values are read as their
// stored bytes.
bool KnownKind(int kind);

// An extended date/time value's length: 42 bytes of text.
constexpr size_t kExtDateTimeLength = 42;

// The length a fixed value of `kind` has; 0 for kinds of any length.
size_t FixedSize(int kind);

struct Column {
    std::string name;
    int kind = 0;
    // The column's bit in a row's null mask, counting deleted columns; a row that stores fewer
    // columns was written before this one was added.
    unsigned number = 0;
    // Its entry in a row's table of variable-length values.
    unsigned variableIndex = 0;
    // Where a fixed-length value starts after the row's column count, and its length.
    unsigned fixedOffset = 0;
    unsigned length = 0;
    bool fixed = false;
    // Access 2010's calculated columns keep every value as a variable-length field that wraps
    // the value of `kind`.
    bool calculated = false;
    unsigned precision = 0;
    unsigned scale = 0;
};

struct Definition {
    uint32_t page = 0;      // the first definition page: every data page of the table names it
    uint32_t rowCount = 0;  // as the definition keeps it; the pages may hold more
    uint32_t pageMap = 0;   // where the map of its pages lies: row (low byte) and page
    // The most columns a row of the table stores, deleted ones counted: every column's number
    // lies below it, and no row stores more.
    unsigned maxColumns = 0;
    unsigned variableColumns = 0;
    std::vector<Column> columns;  // by number, as libmdb orders them
};

// Reads the definition that starts at page `first` (and goes on over the pages each names
// next); false, and why in *problem, when it is damaged, for then a row's values would be read
// under another column, from the wrong bytes or never: among it, a count of columns that is 0
// or more than a row stores (or Access allows), a column name with a control character, two
// columns that keep one number or a number that reaches maxColumns, a column of kind 0, which no
// file can hold, two variable-length columns
// that keep one entry of a row's table of values or one past variableColumns, fixed columns
// whose bytes overlap, and a fixed column of a kind of one length whose length is not its kind's
// (FixedSize).
bool ReadDefinition(const PageSource& pages, uint32_t first, const TextDecoder& text,
                    Definition* definition, std::string* problem);

}  // namespace kopr::mdb
