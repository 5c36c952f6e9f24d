#pragma once
// The first 100 bytes of an SQLite database file, read from its bytes by the store's own checks
// of the file (a journal beside it, a file cut short) before or beside SQLite. Numbers are
// big-endian: the page size at 16 (2 bytes, 1 for 65536), the file change counter at 24, which
// SQLite writes again, also at 92, each time it writes page 1, and the page count at 28, valid
// while those two agree.
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace kopr::db::header {

constexpr int kBytes = 100;

inline quint32 BigEndian32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

inline void PutBigEndian32(unsigned char* p, quint32 value)
{
    p[0] = uchar(value >> 24);
    p[1] = uchar(value >> 16);
    p[2] = uchar(value >> 8);
    p[3] = uchar(value);
}

inline bool PowerOfTwoWithin(quint32 value, quint32 low, quint32 high)
{
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

// The page size a database header names; 0 when the bytes are no database header or name none.
inline quint32 PageSize(const unsigned char* header)
{
    if (std::memcmp(header, "SQLite format 3", 16) != 0)  // its NUL too
        return 0;
    const quint32 field = (quint32(header[16]) << 8) | header[17];
    const quint32 size = field == 1 ? 65536 : field;
    return PowerOfTwoWithin(size, 512, 65536) ? size : 0;
}

inline quint32 ChangeCounter(const unsigned char* header)
{
    return BigEndian32(header + 24);
}

// Whether the page count and the counter are the ones SQLite last wrote page 1 with.
inline bool CountValid(const unsigned char* header)
{
    return BigEndian32(header + 92) == ChangeCounter(header);
}

// Every change counter this program gives a file lies at or above this (every file an earlier
// kopr-setup made started from one counter below it, and SQLite raises a counter only by one a
// write).
constexpr quint32 kOwnCountersFrom = 0x01000000u;

// Whether the two numbers at 24 and 92 are a pair that a power cut tore as this program gave the
// file a counter: they differ, and one of them is a given counter. The counter is written with
// the bytes between them as they were, so the page count at 28 is still the one SQLite wrote.
inline bool CounterTorn(const unsigned char* header)
{
    return !CountValid(header) && std::max(ChangeCounter(header), BigEndian32(header + 92)) >= kOwnCountersFrom;
}

inline quint32 PageCount(const unsigned char* header)
{
    return BigEndian32(header + 28);
}

// What a page that no table, index or free list reaches holds, read from its bytes (any page but
// the first): nothing (every byte zero); a table's or an index's page (its type, 2, 5, 10 or 13,
// with a header that fits the page: one with cells, or an empty one, whose table is no longer
// named); a link of a chain (an overflow or free-list page: its first four bytes name a page of
// the file, or end a chain, zero, before bytes that are not); or bytes no page in use begins with
// (bytes past an earlier end of the file that another tool counted as a page, say).
enum class UnreachedPage { Zeros, TreePage, ChainLink, NoPageInUse };
inline UnreachedPage ReadUnreachedPage(const unsigned char* page, int size, quint32 pageCount)
{
    if (std::all_of(page, page + size, [](unsigned char b) { return b == 0; }))
        return UnreachedPage::Zeros;
    const unsigned char type = page[0];
    if (type == 2 || type == 5 || type == 10 || type == 13) {
        const int headerBytes = type == 2 || type == 5 ? 12 : 8;
        const int cells = (int(page[3]) << 8) | page[4];
        const int contentFrom = ((int(page[5]) << 8) | page[6]) == 0 ? 65536 : ((int(page[5]) << 8) | page[6]);
        if (headerBytes + 2 * cells <= size && contentFrom >= headerBytes + 2 * cells && contentFrom <= size &&
            page[7] <= 60)
            return UnreachedPage::TreePage;
    }
    const quint32 next = BigEndian32(page);
    if (next <= pageCount)  // zero ends a chain; the page's other bytes are not all zero
        return UnreachedPage::ChainLink;
    return UnreachedPage::NoPageInUse;
}

}  // namespace kopr::db::header
