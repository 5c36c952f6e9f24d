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
//   data row's: Access may put each row of a value's chain on another page. The pages whose rows
//   are left to read are kept, up to 32 MB, and pages asked for in their order are read ahead,
//   many in one read (PageCache in Pages.h), so chains whose rows share their pages read each
//   page once in any order; a kept page whose rows left no value asks for gives way once the
//   values that share it are read.
// - And, as the reading goes, kReadAgainMicros for each long-value page it reads again, having
//   let it go, kReadAgainStep pages ahead: chains that share more pages than are kept cost about
//   a read a row. Each row is asked for once, and read-ahead reads at most half as many pages
//   more than are used, so this stays under TableMostSeconds.
// - A file, whatever its format, gets no more than kMostColumns columns for a row every
//   kFewestBytesPerRow bytes.
// The limit leaves at least ten times what the slowest intact shape of each kind takes, as
// bench/accessreader measured it on the development machine (8 cores shared with other work,
// December 2026; the range over several runs): the narrowest rows under the most columns, which
// they do not store (`wide`: 1 000 000 rows of 255 cells at 453 rows a page, 10.7-12.0 s, the
// limit 24-27 times that; `added`, of 89 columns, 25-28 times); short memos, one a row beside an
// ID (`shortmemo`: 1 100 000 memos of 63 characters in 100 MB, 0.57-0.83 s, 162-236 times; at
// 2 GB 173-219 times) or 250 a row (`manymemos`: 1200-1920 times, at 2 GB 1480-1890 times); long
// memos (`memos`: 300 MB of memos of 1 000 000 characters, 1.1-1.9 s, 195-333 times; at 2 GB
// 224-316 times), and key look-ups over 100 memos of 524 288 characters, Latin, Greek or
// Chinese, that find no row or every row (`keylatin`, `keygreek`, `keychinese`: 0.42-1.44 s,
// 95-204 times; 1.3-4.4 times the processor time of reading the same memos whole, which folds no
// case, each timed apart: Latin 1.3-3.1, Greek 2.1-4.4, Chinese 1.4-2.8); Yes/No values all
// stored (`yesno`, `widedense`: 54-61 and 97-117 times). The
// limit leaves at least 15 times what chains of the smallest long-value rows take, 200 chains
// sharing their pages, a row of each on every page, whatever the order of their rows over those
// pages: each on the page after the one before (`smallchain`), from the last page to the first
// (`smallchain-reversed`), each chain in an order of its own among its pages (`-scattered`) or
// over the pages of the whole file (`-spread`), each row right after the pages a read-ahead
// would read (`-stride`). 1 000 000 rows of 16 bytes in 20 MB: 0.17-0.57 us a row, 50-170
// times (the machine loaded at 8-14 on its 8 cores: 0.36-1.22 us, 24-80 times); `--chains
// 2000`, 10 000 000 rows in 200 MB: 0.09-0.34 us a row, 77-290 times (loaded: 46-111);
// `--chains 20000`, 100 000 000 rows in 2 GB: 0.09-0.34 us a row, 75-279 times; each order
// reading the file's size in bytes, each page once. So do the same chains where the first of
// each 200 ends after its second row, its later rows left on their pages with no value leading
// to them (`smallchain-unled`), and a look-up by key that finds every other row, passing over
// the other rows' chains (`smallchain-bykey`, `-half`): at 20 MB 0.34-0.66 us a row read, 72-116
// times (loaded: 0.65-1.99 us, 29-45 times); at 200 MB, in every order, 0.11-0.45 us a row,
// 58-232 times, and 0.15-0.72 us a row read, 72-338 times (the build before read 16-35 GB there,
// each page again for each of its rows); at 2 GB, one run each, 0.28 and 0.35 us, 92 and 145
// times (the build before: 322 and 139 s, 382 and 192 GB). Where no value leads to the later rows
// of another chain than a group's first (the sixth of the first group, 800 chains, 80 MB), 1.17
// times the file's bytes (the build before 27, pages passing through keeping later groups from
// the room others left). The first 100 chains of each 200 ending after 4 975 down to 2 500 of
// their rows (`smallchain-cut`), 200 MB in every order and 2 GB (0.27 us a row, 94 times, on a
// loaded machine): each page once (the build before, each
// chain in an order of its own, 4.9 times the file's bytes, its pages waiting the widest gap
// any value had left them). The last 100 of each 200 ending after lengths of their own
// (`smallchain-cutlast`), or every chain so (`-cutall`), 200 MB in every order: 1.00-1.05 times
// the file's bytes (the build before 5.0-13.8 and 2.3-4.8 times, the pages the last chains of a
// group had passed over here and there, wide gaps, keeping the next group's from their room);
// 40 MB 1.00 (before, up to 2.8); 2 GB, each chain in an order of its own or stepping past the
// pages read ahead: 1.00-1.07 (before, every chain so, 2.5 and 14.3). All chains but the first of
// the first 200 ending after their
// first row, then whole groups (`smallchain-lone`), 40 and 200 MB in every order: 1.00 (before
// 34-54 and 152-162 times, every later page passing through, read again for each of its rows,
// as that group's pages, one chain alone asking for each, never gave way); read by a key that
// finds one row of each of the first half of the groups, then every row (`-lonekey`): 1.17-1.26
// at 40 MB, 1.04-1.09 at 200 MB (before 36-54 and 100-150); 2 GB, in those two orders, 1.00 and
// 1.00-1.04. Rows no value leads to scattered
// among 2 000 chains (200 MB), in
// the five orders: 0.5 % of the chains ending after their second row, 1.00 times the file's
// bytes; 5 %, 1.11 (stride 1.16); nine in ten after their first row, 1.14 (stride 1.21); a
// quarter after a length of their own, 1.00 (each chain in an order of its own 1.48); every
// chain so, 0.75-2.24; a
// look-up by key that finds half the rows at random, with 5 % of the chains so ended, 1.00; one
// that finds 1 % of the rows, 1.60 (stride 2.38). A look-up that finds one row
// (`-one`) reads its chain's 5 000 pages once, 0.10-0.19 s. Chains that share more pages than
// are kept, 200 over `--chainpages` 8 500 to 40 000 pages (34 to 157 MB), or 400 over 25 000
// (200 MB): in page order 0.20-0.44 us a row, 47-202 times; in the other orders 0.25-3.5 us a
// row, 19-122 times, reading again about the pages not kept for each chain; rows of 13 bytes,
// 256 to a page, in an order of their own over 8 000 pages, 19-24 times. There, while a value,
// or one of the last eight, asks for more pages than are kept, or neither the value under way
// nor the one before asks for a page not read before, the kept pages give way as in the build
// before (no sooner than their gap says, none for a whole value passing it over); at other
// times (the values' pages new, each value asking for fewer than are kept, though the pages they
// go on to share outnumber those kept) as where the pages in use fit, but a page one value alone
// asked for not for eight values after a page so let go was read again. Bytes read against the
// build before (one run each: they vary not between runs), in page order, each chain in an order
// of its own, spread and stepping past the pages read ahead: 200 over 10 000, 12 000 and 20 000
// pages (40, 47 and 78 MB), `-cut` and `-cutlast` the same, `-cutall` the same but each chain in
// an order of its own or spread, over 10 000 pages 731.7 MB where 730.0 (0.2 % more), over
// 12 000 up to 0.3 MB more of 1 495; over 8 500 pages, `-cutall` so, 155.1 MB where 154.6
// (0.3 %); 1 000 over 10 000 (196 MB), `-cutall` spread, 3.85 GB where 4.17 (8 % less); 400
// over 25 000 (200 MB), stepping past the pages read ahead, 38.0 GB, the same; each chain in an
// order of its own, `-cutall` the same (12.5 GB) and `-lone` 13.3 GB where 19.5 (32 % less);
// `-lonekey` in page order and `-cut` reversed the same (19.6 and 27.8 GB); at 2 GB `-cutall`
// each chain in an order of its own and `-cutlast` stepping past the pages read ahead 1.01 and
// 1.00 times the file's bytes (before 2.5 and 18.6). Processor time, `-cutall` each chain in an
// order of its own or spread, three to seven runs of each build taken in turn on the loaded
// machine, against the build before's: 200 over 8 500 pages 0.37-0.45 s (0.33-0.42), over
// 10 000 0.51-1.07 (0.52-0.95), over 12 000 0.85-1.68 (0.78-1.22), over 20 000 1.95-2.11
// (1.85-1.98); 1 000 over 10 000 2.74-2.97 (2.86-3.40).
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
// Each long-value page read again, let go since it was read, as it comes, kReadAgainStep pages
// ahead.
constexpr double kReadAgainMicros = 64;
constexpr uint64_t kReadAgainStep = 4096;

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

// What `pages` long-value pages read again add.
inline uint64_t ReadAgainSeconds(uint64_t pages)
{
    return uint64_t(std::ceil(double(pages) * kReadAgainMicros / 1e6));
}

// What the reading of such a table may take however many pages it reads again: at most every
// long-value row asked for costs a read, with half as many pages more read ahead.
inline uint64_t TableMostSeconds(uint64_t fileSize, uint64_t mostRows, size_t columns, uint64_t longValuePages)
{
    const uint64_t seconds = TableSeconds(fileSize, mostRows, columns, longValuePages)
        + ReadAgainSeconds(longValuePages * kLongValueRowsPerPage * 3 / 2);
    return seconds < MostSeconds(fileSize) ? seconds : MostSeconds(fileSize);
}

// What the reading of such a table may take once it has read `readAgain` pages again: allowed
// for as they come, kReadAgainStep pages ahead.
inline uint64_t AllowedSeconds(uint64_t fileSize, uint64_t mostRows, size_t columns, uint64_t longValuePages,
                               uint64_t readAgain)
{
    const uint64_t seconds =
        TableSeconds(fileSize, mostRows, columns, longValuePages) + ReadAgainSeconds(readAgain + kReadAgainStep);
    const uint64_t most = TableMostSeconds(fileSize, mostRows, columns, longValuePages);
    return seconds < most ? seconds : most;
}

// The most rows a data page can hold: its room after the header, each row a slot and at least
// its column count and a byte of null mask.
inline uint64_t RowsPerPage(size_t pageSize, size_t rowCountAt, bool jet3)
{
    const size_t smallestRow = 2 + (jet3 ? 1 : 2) + 1;
    return (pageSize - rowCountAt - 2) / smallestRow;
}

}  // namespace kopr::mdb
