#pragma once
// The protocol between the program (platform/ChildReader.cpp, AccessFile.cpp, Workbook.cpp) and
// its child readers (tools/kopr-mdbread, tools/kopr-sheetread): the output layout with its magic
// and tags, and the exit statuses. Plain C++ without Qt, so the readers include it through an
// include folder and link nothing of the platform.
//
// Output on standard output, all integers little-endian:
//   kMagic                                   4 bytes
//   u32 column count, then per column        u32 byte length + UTF-8 name
//   per row: kRow, then per column one value:
//     kNull                                  NULL
//     kText u32 length + UTF-8 bytes         text, valid UTF-8; a binary or OLE value
//                                            (kopr-mdbread) is never passed as its bytes: it
//                                            goes as hex text, two upper-case digits a byte
//     kDate u32 length + UTF-8 bytes         date as text "yyyy-MM-dd[ HH:mm:ss]", or a
//                                            time of day alone "HH:mm:ss" (workbooks)
//     kWhole i64                             whole number
//     kFloating f64 (IEEE 754 bits as u64)   floating number
//     kFlag u8 0 or 1                        yes/no
//   kEnd u64 row count                       end; nothing follows
// A reader that fails writes nothing usable on standard output, a line "program: description"
// on standard error, and exits with one of the statuses below. Whatever a reader library prints
// goes to standard error, never into this output; so do a reader's warnings on a reading that
// goes on ("program warning: description", kopr-mdbread: a column of a kind the format does not
// name, read as its stored bytes).
//
// A reading by key, "kopr-mdbread FILE TABLE MATCH COLUMN VALUE", writes the header as usual and
// only the rows whose COLUMN (its name compared without regard to ASCII case) matches VALUE,
// each passed on as soon as it is found. MATCH is kMatchContains (the column's text holds VALUE)
// or kMatchEquals (the column's text is VALUE, or both are the same number). Letters are
// compared after Unicode case folding and a NULL value reads as the empty text. The selection
// never drops a row that Qt's case-insensitive comparison of the same texts keeps, but may pass
// a few it refuses (full against simple folding; a column of a kind other than text, memo, date
// or whole number passes every row): the program keeps its own test of each row. A COLUMN the
// table lacks selects no row.
//
// Besides its failure line, a reader may write lines on standard error for the program to act on,
// each a line of its own (a library's line that happens to look the same can only lower the cap
// or show another figure):
//   "@bound N"    its output will not pass N bytes: the program ends a reader whose output passes
//                 it, and never raises its own cap for it (kopr-mdbread, once the table's pages and
//                 definition are known)
//   "@pages N M"  it has read N of the M pages it reads (kopr-mdbread, now and then; M may change
//                 as the reading shows which pages it reads, and N is M at its end)
#include <cstddef>

namespace kopr::reader {

inline constexpr char kBoundLine[] = "@bound ";
inline constexpr char kPagesLine[] = "@pages ";

inline constexpr char kMagic[] = "KMR1";
inline constexpr std::size_t kMagicSize = sizeof kMagic - 1;

namespace tag {
inline constexpr char kRow = 'R';
inline constexpr char kNull = 'N';
inline constexpr char kText = 'S';
inline constexpr char kDate = 'T';
inline constexpr char kWhole = 'I';
inline constexpr char kFloating = 'D';
inline constexpr char kFlag = 'B';
inline constexpr char kEnd = 'E';
}  // namespace tag

inline constexpr char kMatchContains[] = "contains";
inline constexpr char kMatchEquals[] = "equals";

// Exit statuses. 0 follows a complete output. kopr-mdbread says kCutShort for any failure that
// came of a page past the end of the file, and kNoTable only after reading every row of the
// catalog.
inline constexpr int kUsage = 2;        // wrong arguments
inline constexpr int kNotAccess = 3;    // kopr-mdbread: not a readable Access file
inline constexpr int kNotWorkbook = 3;  // kopr-sheetread: not a readable workbook (or a cell)
inline constexpr int kNoCatalog = 4;    // kopr-mdbread: the table catalog is damaged
inline constexpr int kNoTable = 5;      // kopr-mdbread: the whole catalog names no table of that name
inline constexpr int kNoSheet = 5;      // kopr-sheetread: no sheet of that name
inline constexpr int kNoColumns = 6;    // kopr-mdbread: the table's columns cannot be read
inline constexpr int kWriteFailed = 7;  // the output could not be written
inline constexpr int kBadCell = 8;      // kopr-sheetread: a cell in the asked range cannot be read
inline constexpr int kBadRows = 8;      // kopr-mdbread: rows of the table cannot be read (damaged)
inline constexpr int kCutShort = 9;     // kopr-mdbread: a page the catalog or the table needs lies
                                        // past the end of the file
inline constexpr int kEncrypted = 10;   // kopr-mdbread: the file is encrypted (with a password)

}  // namespace kopr::reader
