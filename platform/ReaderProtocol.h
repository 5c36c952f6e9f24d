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
//     kText u32 length + UTF-8 bytes         text
//     kDate u32 length + UTF-8 bytes         date as text "yyyy-MM-dd[ HH:mm:ss]"
//     kWhole i64                             whole number
//     kFloating f64 (IEEE 754 bits as u64)   floating number
//     kFlag u8 0 or 1                        yes/no
//   kEnd u64 row count                       end; nothing follows
// A reader that fails writes nothing usable on standard output, a line "program: description"
// on standard error, and exits with one of the statuses below.
#include <cstddef>

namespace kopr::reader {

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

// Exit statuses. 0 follows a complete output.
inline constexpr int kUsage = 2;        // wrong arguments
inline constexpr int kNotAccess = 3;    // kopr-mdbread: not a readable Access file
inline constexpr int kNotWorkbook = 3;  // kopr-sheetread: not a readable workbook (or a cell)
inline constexpr int kNoCatalog = 4;    // kopr-mdbread: the table catalog cannot be read
inline constexpr int kNoTable = 5;      // kopr-mdbread: no table of that name
inline constexpr int kNoSheet = 5;      // kopr-sheetread: no sheet of that name
inline constexpr int kNoColumns = 6;    // kopr-mdbread: the table's columns cannot be read
inline constexpr int kWriteFailed = 7;  // the output could not be written

}  // namespace kopr::reader
