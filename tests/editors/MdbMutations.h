#pragma once
// Damaged copies of an Access file, for the reader's fuzz test (test_access_file) and the longer
// run in bench/mdbfuzz. Case `index` of `seed` is always the same copy, so a case seen to
// misbehave can be made again from its two numbers. And the named changes of qc-sample.mdb that
// the reader's cases make (namespace qcsample).
#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <optional>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace mdbfuzz {

constexpr int kPageSize = 4096;  // Jet 4 page size, in bytes

struct Mutation {
    QByteArray data;
    QString description;  // what was changed, for reports
};

// Pages whose type byte says "table definition": the bytes libmdb trusts most.
inline QList<int> TableDefinitionPages(const QByteArray& file)
{
    QList<int> pages;
    for (qsizetype at = 0; at + kPageSize <= file.size(); at += kPageSize)
        if (file.at(at) == 0x02)
            pages << int(at / kPageSize);
    return pages;
}

inline Mutation Mutate(const QByteArray& original, quint64 seed, int index)
{
    const quint32 seeds[] = {quint32(seed), quint32(seed >> 32), quint32(index)};
    QRandomGenerator rng(seeds, 3);
    Mutation m{original, QString()};
    if (original.isEmpty())
        return m;
    const QList<int> definitions = TableDefinitionPages(original);
    QStringList changes;
    auto anyValue = [&]() -> char {
        switch (rng.bounded(4)) {
        case 0:
            return char(0x00);
        case 1:
            return char(0xff);
        default:
            return char(rng.bounded(256));
        }
    };
    auto setByte = [&](qsizetype at) {
        if (at >= m.data.size())
            return;
        m.data[at] = anyValue();
        changes << QStringLiteral("byte %1 = 0x%2")
                       .arg(at)
                       .arg(uchar(m.data.at(at)), 2, 16, QLatin1Char('0'));
    };
    auto inDefinition = [&]() -> qsizetype {
        if (definitions.isEmpty())
            return rng.bounded(int(m.data.size()));
        const int page = definitions.at(int(rng.bounded(int(definitions.size()))));
        // Most of a definition's meaning sits in its first few hundred bytes, the counts and
        // page pointers in its first 64.
        const int spans[] = {64, 512, kPageSize};
        const int span = spans[rng.bounded(3)];
        return qsizetype(page) * kPageSize + rng.bounded(span);
    };

    switch (rng.bounded(5)) {
    case 0:  // a few bytes anywhere
        for (int n = 1 + int(rng.bounded(4)); n > 0; --n)
            setByte(rng.bounded(int(m.data.size())));
        break;
    case 1:  // a few bytes of a table definition
        for (int n = 1 + int(rng.bounded(3)); n > 0; --n)
            setByte(inDefinition());
        break;
    case 2: {  // a run of bytes
        const int length = 2 + int(rng.bounded(255));
        const qsizetype at = rng.bounded(2) ? inDefinition() : rng.bounded(int(m.data.size()));
        const char fill = anyValue();
        const bool random = rng.bounded(2) == 0;
        for (qsizetype i = at; i < at + length && i < m.data.size(); ++i)
            m.data[i] = random ? char(rng.bounded(256)) : fill;
        changes << QStringLiteral("%1 bytes from %2 = %3")
                       .arg(length)
                       .arg(at)
                       .arg(random ? QStringLiteral("random")
                                   : QStringLiteral("0x%1").arg(uchar(fill), 2, 16, QLatin1Char('0')));
        break;
    }
    case 3: {  // cut short anywhere
        const qsizetype size = rng.bounded(int(m.data.size()));
        m.data.truncate(size);
        changes << QStringLiteral("cut to %1 bytes").arg(size);
        break;
    }
    default: {  // cut near a page boundary, with a damaged definition byte before it
        setByte(inDefinition());
        const int pages = int(m.data.size() / kPageSize);
        const qsizetype size = qsizetype(1 + rng.bounded(pages)) * kPageSize - rng.bounded(8);
        m.data.truncate(size);
        changes << QStringLiteral("cut to %1 bytes").arg(size);
        break;
    }
    }
    m.description = changes.join(QStringLiteral("; "));
    return m;
}

}  // namespace mdbfuzz

// qc-sample.mdb as shipped: Jet 4, table H_CL (ID, then 54 TEXT columns) defined on page 24,
// its four rows on data page 27. The edits take rows apart and write them back as Jet 4 stores
// them, so a case can change what a row stores, a column's kind or a page's bytes.
namespace qcsample {

constexpr int kPageSize = mdbfuzz::kPageSize;
constexpr int kDefinitionPage = 24;
constexpr int kDataPage = 27;
constexpr int kRowCountAt = 12;  // of a Jet 4 data page; the row offsets follow
constexpr qsizetype kRowCount = qsizetype(kDefinitionPage) * kPageSize + 16;  // in the definition
constexpr qsizetype kVariableCount = qsizetype(kDefinitionPage) * kPageSize + 43;
constexpr qsizetype kFirstColumn = qsizetype(kDefinitionPage) * kPageSize + 75;  // 25 bytes each
// Byte 55 of H_CL's definition: the row of its page-usage map's pointer. 0x1a or 0xff there leave
// the table without a page map (libmdb's own row reading crashed on them).
constexpr qsizetype kUsageMapRow = qsizetype(kDefinitionPage) * kPageSize + 55;
// The same byte of the catalog's own definition (page 2): 0x27 or 0xff there leave the catalog
// without a page map (libmdb crashed reading such a catalog, in mdb_map_find_next).
constexpr qsizetype kCatalogUsageMapRow = qsizetype(2) * kPageSize + 55;
constexpr int kLastColumn = 54;  // zxzs, the last variable column

// Column kinds (the extended date/time one Access 2019's) and flags of a column's definition.
enum : quint8 {
    kBool = 0x01,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0a,
    kOle = 0x0b,
    kMemo = 0x0c,
    kGuid = 0x0f,
    kExtDateTime = 0x14,
};
enum : quint8 { kFixed = 0x01, kNullable = 0x02 };

struct Row {
    int columns = 0;             // how many columns the row stores
    QByteArray fixed;            // the fixed-length values
    QList<QByteArray> variable;  // the variable-length values, in column order
    QByteArray mask;             // one bit per column, 1 = not NULL

    void setNull(int column, bool null)
    {
        const char bit = char(1 << (column % 8));
        mask[column / 8] = null ? char(mask.at(column / 8) & ~bit) : char(mask.at(column / 8) | bit);
    }
};

inline quint16 Get16(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}
inline void Put16(QByteArray& d, qsizetype at, quint16 v)
{
    qToLittleEndian(v, d.data() + at);
}
inline void Put32(QByteArray& d, qsizetype at, quint32 v)
{
    qToLittleEndian(v, d.data() + at);
}

// Row layout: column count, fixed values, variable values, their end, their offsets last to
// first, their count, null mask.
inline Row ParseRow(const QByteArray& b)
{
    Row r;
    r.columns = Get16(b, 0);
    const int maskSize = (r.columns + 7) / 8;
    r.mask = b.right(maskSize);
    const qsizetype countAt = b.size() - maskSize - 2;
    const int count = Get16(b, countAt);
    QList<int> offsets;
    for (int i = 0; i < count; ++i)
        offsets << Get16(b, countAt - 2 * (i + 1));
    offsets << Get16(b, countAt - 2 * count - 2);  // the end of the variable values
    r.fixed = b.mid(2, (count > 0 ? offsets.first() : offsets.last()) - 2);
    for (int i = 0; i < count; ++i)
        r.variable << b.mid(offsets.at(i), offsets.at(i + 1) - offsets.at(i));
    return r;
}

inline QByteArray BuildRow(const Row& r)
{
    QByteArray b(2, '\0');
    Put16(b, 0, quint16(r.columns));
    b += r.fixed;
    QList<int> offsets;
    for (const QByteArray& v : r.variable) {
        offsets << int(b.size());
        b += v;
    }
    offsets << int(b.size());
    QByteArray tail(2 * (offsets.size() + 1), '\0');
    for (int i = 0; i < offsets.size(); ++i)
        Put16(tail, tail.size() - 2 - 2 * (i + 1), quint16(offsets.at(i)));
    Put16(tail, tail.size() - 2, quint16(r.variable.size()));
    return b + tail + r.mask;
}

// The rows of the data page, in their order.
inline QList<Row> Rows(const QByteArray& file)
{
    const qsizetype page = qsizetype(kDataPage) * kPageSize;
    QList<Row> rows;
    int end = kPageSize;
    for (int i = 0, n = Get16(file, page + kRowCountAt); i < n; ++i) {
        const int start = Get16(file, page + kRowCountAt + 2 + 2 * i) & 0x1fff;
        rows << ParseRow(file.mid(page + start, end - start));
        end = start;
    }
    return rows;
}

// Writes the rows into the data page, from its end down as Jet stores them.
inline void SetRows(QByteArray& file, const QList<Row>& rows)
{
    const qsizetype page = qsizetype(kDataPage) * kPageSize;
    QByteArray p = file.mid(page, kPageSize);
    const int tableEnd = kRowCountAt + 2 + 2 * int(rows.size());
    p.replace(tableEnd, kPageSize - tableEnd, QByteArray(kPageSize - tableEnd, '\0'));
    Put16(p, kRowCountAt, quint16(rows.size()));
    int end = kPageSize;
    for (int i = 0; i < rows.size(); ++i) {
        const QByteArray b = BuildRow(rows.at(i));
        end -= int(b.size());
        p.replace(end, b.size(), b);
        Put16(p, kRowCountAt + 2 + 2 * i, quint16(end));
    }
    Put16(p, 2, quint16(end - tableEnd));  // free space
    file.replace(page, kPageSize, p);
}

// Sets flag bits (0x8000 deleted, 0x4000 data elsewhere) on a row's offset.
inline void FlagRow(QByteArray& file, int row, quint16 flags)
{
    const qsizetype at = qsizetype(kDataPage) * kPageSize + kRowCountAt + 2 + 2 * row;
    Put16(file, at, Get16(file, at) | flags);
}

inline void SetRowOffset(QByteArray& file, int row, quint16 offset)
{
    Put16(file, qsizetype(kDataPage) * kPageSize + kRowCountAt + 2 + 2 * row, offset);
}

// The rowSlots of data page `page`: each row's bytes and the flag bits of its offset.
struct Slot {
    QByteArray bytes;
    quint16 flags = 0;
};

inline QList<Slot> Slots(const QByteArray& file, int page = kDataPage)
{
    const qsizetype at = qsizetype(page) * kPageSize;
    QList<Slot> rowSlots;
    int end = kPageSize;
    for (int i = 0, n = Get16(file, at + kRowCountAt); i < n; ++i) {
        const quint16 offset = Get16(file, at + kRowCountAt + 2 + 2 * i);
        const int start = offset & 0x1fff;
        rowSlots << Slot{file.mid(at + start, end - start), quint16(offset & 0xc000)};
        end = start;
    }
    return rowSlots;
}

// A data page of H_CL holding `rowSlots`, from its end down as Jet stores them.
inline QByteArray DataPage(const QList<Slot>& rowSlots)
{
    QByteArray p(kPageSize, '\0');
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p, 4, kDefinitionPage);
    const int tableEnd = kRowCountAt + 2 + 2 * int(rowSlots.size());
    Put16(p, kRowCountAt, quint16(rowSlots.size()));
    int end = kPageSize;
    for (int i = 0; i < rowSlots.size(); ++i) {
        end -= int(rowSlots.at(i).bytes.size());
        p.replace(end, rowSlots.at(i).bytes.size(), rowSlots.at(i).bytes);
        Put16(p, kRowCountAt + 2 + 2 * i, quint16(end | rowSlots.at(i).flags));
    }
    Put16(p, 2, quint16(end - tableEnd));  // free space
    return p;
}

inline void SetSlots(QByteArray& file, const QList<Slot>& rowSlots, int page = kDataPage)
{
    file.replace(qsizetype(page) * kPageSize, kPageSize, DataPage(rowSlots));
}

// The four bytes a moved row leaves in its old slot: the slot and page where it now lies.
inline QByteArray MovedRowPointer(int slot, quint32 page)
{
    QByteArray b(4, '\0');
    Put32(b, 0, page << 8 | quint32(slot));
    return b;
}

// Moves row `row` of the data page to a new data page appended to the file, as an update that
// outgrows its page does: the new place is flagged 0x8000 (no row of the scan), the old slot
// keeps a pointer to it, flagged 0x4000. `hops` moves it that many times, each new place
// pointing at the next. Returns the page of its last place.
inline quint32 MoveRow(QByteArray& file, int row, int hops = 1)
{
    QList<Slot> rowSlots = Slots(file);
    const QByteArray bytes = rowSlots.at(row).bytes;
    const quint32 first = quint32(file.size() / kPageSize);
    rowSlots[row] = Slot{MovedRowPointer(0, first), 0x4000};
    SetSlots(file, rowSlots);
    for (int i = 0; i < hops; ++i) {
        const bool last = i + 1 == hops;
        file += DataPage({last ? Slot{bytes, 0x8000} : Slot{MovedRowPointer(0, first + quint32(i) + 1), 0xc000}});
    }
    return first + quint32(hops) - 1;
}

// Redefines a column: its kind, flags, place among the fixed values and length.
inline void SetColumn(QByteArray& file, int column, quint8 type, quint8 flags, quint16 fixedOffset,
                      quint16 length)
{
    const qsizetype at = kFirstColumn + 25 * column;
    file[at] = char(type);
    file[at + 15] = char(flags);
    Put16(file, at + 21, fixedOffset);
    Put16(file, at + 23, length);
}

// Makes the last column a fixed one of `length` bytes after ID, as if the table had been made
// with it: its value moves from each row's variable values to its fixed ones (`value` of each
// row, or zeros).
inline void MakeLastColumnFixed(QByteArray& file, quint8 type, quint16 length,
                                const QList<QByteArray>& values = {})
{
    SetColumn(file, kLastColumn, type, kFixed | kNullable, 4, length);
    Put16(file, kVariableCount, quint16(Get16(file, kVariableCount) - 1));
    QList<Row> rows = Rows(file);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].variable.removeLast();
        rows[i].fixed += i < values.size() ? values.at(i) : QByteArray(length, '\0');
    }
    SetRows(file, rows);
}

// The reference a row keeps for a memo or OLE value: its length and where it lies (flag 0x80:
// right after the reference; 0x40: one long-value row; 0: a chain of such rows).
inline QByteArray LongValueReference(quint32 length, quint8 flag, quint32 pointer)
{
    QByteArray b(12, '\0');
    Put32(b, 0, length | quint32(flag) << 24);
    Put32(b, 4, pointer);
    return b;
}

// Appends a long-value page holding `data` as its one row and returns the pointer to it (page
// << 8, row 0). `next` leads a chain's row: the pointer to the next piece.
inline quint32 AppendLongValuePage(QByteArray& file, const QByteArray& data,
                                   std::optional<quint32> next = std::nullopt)
{
    const QByteArray row = next ? [&] {
        QByteArray b(4, '\0');
        Put32(b, 0, *next);
        return b + data;
    }() : data;
    QByteArray p(kPageSize, '\0');
    p[0] = 0x01;
    p[1] = 0x01;
    p.replace(4, 4, "LVAL");
    Put16(p, kRowCountAt, 1);
    const int start = kPageSize - int(row.size());
    Put16(p, kRowCountAt + 2, quint16(start));
    Put16(p, 2, quint16(start - kRowCountAt - 4));
    p.replace(start, row.size(), row);
    const quint32 page = quint32(file.size() / kPageSize);
    file += p;
    return page << 8;
}

// Makes the last column of kind `type` (at most `length` bytes; 0 for a memo or OLE), its value in
// row 0 `first` (for a memo or OLE, a reference as LongValueReference gives it), NULL in the
// other rows.
inline void SetLastColumnOfFirstRow(QByteArray& file, quint8 type, quint16 length, const QByteArray& first)
{
    SetColumn(file, kLastColumn, type, kNullable, 0, length);
    QList<Row> rows = Rows(file);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].variable.last() = i == 0 ? first : QByteArray();
        rows[i].setNull(kLastColumn, i != 0);
    }
    SetRows(file, rows);
}

// Makes the one row of the long-value page `page` (AppendLongValuePage) lead to `next`.
inline void LeadOnTo(QByteArray& file, quint32 page, quint32 next)
{
    const qsizetype at = qsizetype(page) * kPageSize;
    Put32(file, at + (Get16(file, at + kRowCountAt + 2) & 0x1fff), next);
}

// Appends `data` as a chain of long-value pages and returns the pointer to its first piece.
inline quint32 AppendLongValueChain(QByteArray& file, const QByteArray& data)
{
    constexpr int kPiece = kPageSize - kRowCountAt - 4 - 4;  // header, one offset, next pointer
    const int pieces = int((data.size() + kPiece - 1) / kPiece);
    const quint32 first = quint32(file.size() / kPageSize);
    for (int i = 0; i < pieces; ++i) {
        const quint32 next = i + 1 < pieces ? (first + quint32(i) + 1) << 8 : 0;
        AppendLongValuePage(file, data.mid(qsizetype(i) * kPiece, kPiece), next);
    }
    return first << 8;
}

}  // namespace qcsample
