#pragma once
// The processor time a reading may take, sized on the work its file can hold, so that an intact
// file of any size reads whole and only a loop reaches it; the program ends a reader that stalls,
// and the clerk can stop any reading. The time is the reader's own, so a loaded machine
// stretches it little. Each stored row is read once in a reading (RowsRead), so the work of a
// damaged file is bounded as an intact one's is.
// - Until the table's pages are known, and for the file's long values: kStartSeconds and a
//   second for each kBytesPerSecond of the file.
// - Once they are, besides that: every row the table's data pages can hold, at kRowMicros and
//   kCellMicros for each column of its definition: a page holds no more rows than fit in its
//   room after the header, each row a slot (2 bytes) and at least its column count and one byte
//   of null mask.
// - For a table whose columns keep long values, besides that: every row the file's other pages
//   can hold as long-value rows (kLongValueRowsPerPage), at kLongValueRowMicros, more than a
//   data row's: Access may put each row of a value's chain on another page, and each such row
//   may then cost its page read anew (pages asked for in their order are read ahead, many in
//   one read: see PageCache in Pages.h; a chain that jumps about the file costs a read a row).
// - A file, whatever its format, gets no more than kMostColumns columns for a row every
//   kFewestBytesPerRow bytes.
// The limit leaves at least ten times what the slowest intact shape of each kind takes, as
// bench/accessreader measured it on the development machine (8 cores shared with other work,
// December 2026; the range over several runs): the narrowest rows under the most columns, which
// they do not store (`wide`: 1 000 000 rows of 255 cells at 453 rows a page, 10.7-12.0 s, the
// limit 24-27 times that; `added`, of 89 columns, 25-28 times); short memos, one a row beside an
// ID (`shortmemo`: 1 100 000 memos of 63 characters in 100 MB, 0.57-0.83 s, 162-236 times; at
// 2 GB 173-196 times) or 250 a row (`manymemos`: 1200-1810 times, at 2 GB 1600-1890 times); long
// memos (`memos`: 300 MB of memos of 1 000 000 characters, 1.2-1.9 s, 195-317 times; at 2 GB
// 224-313 times), and key look-ups over 100 memos of 524 288 characters, Latin, Greek or
// Chinese, that find no row or every row (`keylatin`, `keygreek`, `keychinese`: 0.42-1.27 s,
// 96-204 times); chains of the smallest long-value rows, each on the page after the one before
// (`smallchain`: 1 000 000 rows of 16 bytes in 20 MB, 0.27-0.90 us a row, 31-105 times;
// `--chains 2000`, 10 000 000 rows in 200 MB, 0.32-0.94 us a row, 27-80 times); Yes/No values
// all stored (`yesno`, `widedense`: 56-61 and 97-117 times).
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kopr::mdb {

constexpr uint64_t kStartSeconds = 2;
constexpr uint64_t kBytesPerSecond = uint64_t(4) << 20;
constexpr double kRowMicros = 4;
constexpr double kCellMicros = 0.6;
constexpr size_t kMostColumns = 255;
constexpr uint64_t kFewestBytesPerRow = 4;
// A long value's pointer names a row of its page by a byte.
constexpr uint64_t kLongValueRowsPerPage = 256;
constexpr double kLongValueRowMicros = 16;

// Processor seconds for `rows` rows of `columns` columns each.
inline uint64_t RowSeconds(uint64_t rows, size_t columns)
{
    return uint64_t(std::ceil(double(rows) * (kRowMicros + double(columns) * kCellMicros) / 1e6));
}

// What a reading of a file of fileSize bytes may take before its table is known.
inline uint64_t StartSeconds(uint64_t fileSize)
{
    return kStartSeconds + fileSize / kBytesPerSecond;
}

// What a reading of any table of the file may take at the most.
inline uint64_t MostSeconds(uint64_t fileSize)
{
    return StartSeconds(fileSize) + RowSeconds(fileSize / kFewestBytesPerRow, kMostColumns);
}

// What the reading of a table whose data pages can hold mostRows rows of `columns` columns may
// take; for one whose columns keep long values, which may lie on any of longValuePages pages (the
// file's pages but its data pages), each long-value row those pages can hold besides.
inline uint64_t TableSeconds(uint64_t fileSize, uint64_t mostRows, size_t columns, uint64_t longValuePages)
{
    const uint64_t seconds = StartSeconds(fileSize) + RowSeconds(mostRows, columns)
        + uint64_t(std::ceil(double(longValuePages) * kLongValueRowsPerPage * kLongValueRowMicros / 1e6));
    return seconds < MostSeconds(fileSize) ? seconds : MostSeconds(fileSize);
}

// The most rows a data page can hold: its room after the header, each row a slot and at least
// its column count and a byte of null mask.
inline uint64_t RowsPerPage(size_t pageSize, size_t rowCountAt, bool jet3)
{
    const size_t smallestRow = 2 + (jet3 ? 1 : 2) + 1;
    return (pageSize - rowCountAt - 2) / smallestRow;
}

}  // namespace kopr::mdb
