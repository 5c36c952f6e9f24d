#pragma once
// Large Access files made at run time from the small public fixture access/ace-general.accdb, for
// the reader's tests and benches: its Table2 (89 text columns, no rows, defined on page 67 and
// mapped by row 0 of page 68) is redefined as an ID (Long) followed by Yes/No columns, or by a
// memo and Yes/No columns, or by memo columns alone, 89 of them or any other count up to the 255
// Access allows (the definition is then written anew over page 67 and pages appended after it),
// and as many rows (and long values) as asked are appended on pages of their own, Jet 4 layout,
// as Access lays them out; and crafted damage beside them (rows whose bytes overlap). Only for
// the fixture as shipped: GrownTable checks the bytes it relies on and says when they differ.
#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace grownaccess {

constexpr int kPage = 4096;
constexpr int kColumns = 89;          // Table2's column count, kept
constexpr int kMaskBytes = (kColumns + 7) / 8;
const char kTable[] = "Table2";

// A memo of `length` characters, all `letter`, as Access compresses such text.
inline QByteArray CompressedMemo(int length, char letter)
{
    return QByteArray("\xff\xfe", 2) + QByteArray(length, letter);
}

// A memo of `text` as Access keeps text it does not compress: UTF-16LE.
inline QByteArray Utf16Memo(const QString& text)
{
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

constexpr int kChainGroup = 200;  // small chains that share their pages (GrownTable::smallChainValues)

// How the rows of each small chain lie on its group's pages.
enum class ChainOrder {
    PageOrder,  // row k on the group's page k
    Reversed,   // from the group's last page to its first
    Scattered,  // each chain in an order of its own among its group's pages
    Spread,     // as Scattered, over the pages of all the groups shuffled together
    // Each row on the page right after those that a read-ahead doubling up to 32 pages would
    // have read with the row before (1, 2, 4, ... pages from it); where that page is taken or
    // past the group's pages, on the group's first page not taken, the doubling starting over.
    Stride,
};

// What a table of small chains holds besides them (GrownTable::addSmallChainRows).
enum class ChainRows {
    AllLedTo,
    // The first value of each group ends after its second row; its later rows stay on their
    // pages, not deleted, and no value leads to them.
    SomeLedToByNone,
    // The ID of every other row (the 2nd, the 4th, ...) is below zero: a look-up by key of "-"
    // finds those rows and passes over the others' chains.
    EveryOtherIdBelowZero,
    // The sixth value of the first group alone ends after its second row: the values before and
    // after it ask for the rest of that group's pages, each of which keeps a row no value leads to.
    OneLedToByNoneAmidItsGroup,
    // The first half of the values of each group end early, each after fewer rows than the one
    // before: the first after all but pages / kChainGroup of its rows, the last of them after half.
    HalfEndAfterManyLengths,
    // The last half of the values of each group end early, each after a length of its own (1 to
    // all of its rows, as a generator seeded with the value's number draws it).
    LastHalfEndAfterLengthsOfTheirOwn,
    // Every value ends so, each after a length of its own.
    EveryEndAfterLengthOfItsOwn,
    // Every value of the first group but its first ends after its first row: each of the group's
    // pages keeps one row a value leads to (the first value's) among rows no value leads to.
    AllButOneOfFirstGroupEndAfterFirstRow,
    // The ID of one row of each group in the first half of the groups (the first row of the
    // group) and of every row after them is below zero: a look-up by key of "-" reads one chain
    // of each of the first groups, then every chain.
    OneOfEachFirstGroupIdBelowZero,
};

// How many of its `pages` rows value v's value holds, as `rows` says; no value leads to the rest.
inline int ChainRowsLedTo(ChainRows rows, int v, int pages)
{
    const int slot = v % kChainGroup;
    if (rows == ChainRows::HalfEndAfterManyLengths && slot < kChainGroup / 2)
        return qMax(1, pages - int(qint64(pages) * (slot + 1) / kChainGroup));
    if ((rows == ChainRows::LastHalfEndAfterLengthsOfTheirOwn && slot >= kChainGroup / 2)
        || rows == ChainRows::EveryEndAfterLengthOfItsOwn)
        return 1 + int(QRandomGenerator(quint32(v) + 1).bounded(quint32(pages)));
    if (rows == ChainRows::AllButOneOfFirstGroupEndAfterFirstRow && v < kChainGroup && slot > 0)
        return 1;
    const bool cut = (rows == ChainRows::SomeLedToByNone && slot == 0)
        || (rows == ChainRows::OneLedToByNoneAmidItsGroup && v == 5);
    return cut ? qMin(2, pages) : pages;
}

// The pages, numbered from 0 over all the groups' pages, on which each chain's rows lie.
class ChainPlaces {
public:
    ChainPlaces(ChainOrder order, int groups, int pages) : order_(order), pages_(pages)
    {
        if (order == ChainOrder::Spread)
            spread_ = shuffled(groups * pages, 0);
        if (order != ChainOrder::Stride)
            return;
        QList<bool> taken(pages, false);
        int lowest = 0;
        int page = 0;
        int ahead = 1;
        for (int k = 0; k < pages; ++k) {
            stride_ << quint32(page);
            taken[page] = true;
            page += ahead;
            ahead = qMin(2 * ahead, 32);
            if (k + 1 < pages && (page >= pages || taken.at(page))) {
                while (taken.at(lowest))
                    ++lowest;
                page = lowest;
                ahead = 1;
            }
        }
    }

    // The group's k-th page (in PageOrder, its chains' row k).
    quint32 page(int group, int k) const
    {
        const int at = group * pages_ + k;
        return spread_.isEmpty() ? quint32(at) : spread_.at(at);
    }

    // Value `value`'s pages, row after row, into *place.
    void of(int group, int value, QList<quint32>* place) const
    {
        place->resize(pages_);
        const QList<quint32> own = order_ == ChainOrder::Scattered || order_ == ChainOrder::Spread
            ? shuffled(pages_, quint32(value) + 1)
            : QList<quint32>();
        for (int k = 0; k < pages_; ++k) {
            switch (order_) {
            case ChainOrder::PageOrder:
                (*place)[k] = page(group, k);
                break;
            case ChainOrder::Reversed:
                (*place)[k] = page(group, pages_ - 1 - k);
                break;
            case ChainOrder::Scattered:
            case ChainOrder::Spread:
                (*place)[k] = page(group, int(own.at(k)));
                break;
            case ChainOrder::Stride:
                (*place)[k] = page(group, int(stride_.at(k)));
                break;
            }
        }
    }

private:
    // 0 to count - 1 in an order of `seed`'s.
    static QList<quint32> shuffled(int count, quint32 seed)
    {
        QList<quint32> numbers(count);
        for (int i = 0; i < count; ++i)
            numbers[i] = quint32(i);
        QRandomGenerator random(seed);
        for (int i = count - 1; i > 0; --i)
            std::swap(numbers[i], numbers[int(random.bounded(quint32(i + 1)))]);
        return numbers;
    }

    ChainOrder order_;
    int pages_;
    QList<quint32> spread_;
    QList<quint32> stride_;
};

class GrownTable {
public:
    enum Kind { Long = 0x04, YesNo = 0x01, Memo = 0x0C };

    // `second`: the kind of column 2 (Yes/No or Memo); every later one is of kind `rest`. `columns`:
    // kColumns, or another count from 2 up to 255.
    GrownTable(const QByteArray& aceGeneral, Kind second, int columns = kColumns, Kind rest = YesNo)
        : file_(aceGeneral), second_(second), rest_(rest), columns_(columns)
    {
        if (file_.size() != 104 * kPage || byte(kDefinition * kPage) != 0x02
            || get16(kDefinition * kPage + 45) != kColumns || get32(kDefinition * kPage + 51) != 5
            || get32(kDefinition * kPage + 55) != kMapPage << 8 || byte(kMapPage * kPage) != 0x01) {
            problem_ = QStringLiteral("ace-general.accdb is not the fixture as shipped");
            return;
        }
        for (int i = 0; i < kColumns; ++i) {
            const qsizetype d = descriptor(i);
            if (byte(d) != 0x0A || get16(d + 5) != i) {
                problem_ = QStringLiteral("Table2's column %1 is not as shipped").arg(i);
                return;
            }
            describe(file_.data() + d, i);
        }
        put16(kDefinition * kPage + 43, quint16(memoColumns()));  // variable-length columns
        next_ = quint32(file_.size() / kPage);
        if (columns_ != kColumns)
            widen();
    }

    // The bytes of a row's null mask.
    int maskBytes() const { return (columns_ + 7) / 8; }
    // How many pages the rows appended so far take (the last one once finish() has written it).
    int dataPageCount() const { return int(dataPages_.size()); }

    // Empty while the fixture was as expected.
    QString problem() const { return problem_; }

    // Appends a row: its ID, the Yes/No columns whose `yes` bit is set (bit i for column i), and
    // for each memo column the 12-byte reference longValue() or shortLongValue() gave.
    void addRow(quint32 id, const QByteArray& yes, const QList<QByteArray>& memoReferences = {})
    {
        QByteArray row(2, '\0');
        qToLittleEndian<quint16>(quint16(columns_), row.data());
        char number[4];
        qToLittleEndian<quint32>(id, number);
        row.append(number, 4);
        QByteArray mask = yes.left(maskBytes());
        mask.resize(maskBytes(), '\0');
        mask[0] = char(mask[0] | 0x01);  // the ID is never NULL
        const int memos = memoColumns();
        if (memos > 0) {
            // The references, then the table of where each starts (stored backwards, the last
            // entry where the last one ends) and the count of values.
            for (int i = 0; i < memos; ++i)
                row.append(memoReferences.value(i, QByteArray(12, '\0')));
            for (int i = memos; i >= 0; --i)
                append16(&row, quint16(6 + 12 * i));
            append16(&row, quint16(memos));
            for (int column = 1; column < columns_; ++column)
                if (kindOf(column) == Memo)
                    mask[column / 8] = char(mask[column / 8] | (1 << (column % 8)));
        }
        row.append(mask);
        addStored(row);
    }

    // Appends a row written while the table had its ID alone (every other column was added
    // after it): it stores the ID and nothing else, so each other column reads NULL (a Yes/No
    // one No). Not for a memo table.
    void addIdOnlyRow(quint32 id)
    {
        QByteArray row(2, '\0');
        qToLittleEndian<quint16>(1, row.data());
        char number[4];
        qToLittleEndian<quint32>(id, number);
        row.append(number, 4);
        row.append(char(0x01));  // the ID's bit of a one-byte null mask
        addStored(row);
    }

    // Writes `bytes` as a long value on pages of its own, each holding one row of the chain (the
    // next row's pointer, then the bytes), and returns its reference for a row.
    QByteArray longValue(const QByteArray& bytes)
    {
        constexpr int kChunk = kPage - 14 - 2 - 4;
        const int pages = int((bytes.size() + kChunk - 1) / kChunk);
        const quint32 first = next_;
        for (int i = 0; i < pages; ++i) {
            QByteArray row(4, '\0');
            qToLittleEndian<quint32>(i + 1 < pages ? (first + quint32(i) + 1) << 8 : 0, row.data());
            row.append(bytes.mid(qsizetype(i) * kChunk, kChunk));
            appendPage(pageOf({row}, 0));
        }
        QByteArray reference(12, '\0');
        qToLittleEndian<quint32>(quint32(bytes.size()), reference.data());  // a chain of rows
        qToLittleEndian<quint32>(first << 8, reference.data() + 4);
        return reference;
    }

    // Writes `values` long values as small as chains get, each a chain of `pages` rows of 16 bytes
    // (the next row's pointer and 12 bytes), on long-value pages of their own: the values of each
    // kChainGroup (value v in group v / kChainGroup) share `pages` pages, a row of each value in
    // each, value v's in slot v % kChainGroup. Each value's rows lie on its group's pages in
    // `order` (see ChainOrder), so that in page order each row of a chain lies on the page after
    // the one before. Value v's bytes are ÿþ and letters, 12 * pages - 2 of them: 10 of
    // 'a' + v % 26, then 12 of 'a' + (v + k) % 26 for each later row k; a value that `rows` ends
    // early (ChainRowsLedTo) holds only its first rows' letters. Returns the values' references
    // for rows.
    QList<QByteArray> smallChainValues(int values, int pages, ChainOrder order = ChainOrder::PageOrder,
                                       ChainRows rows = ChainRows::AllLedTo)
    {
        constexpr int kRow = 16;
        const int groups = (values + kChainGroup - 1) / kChainGroup;
        const quint32 first = next_;
        const qsizetype at = file_.size();
        file_.append(QByteArray(qsizetype(groups) * pages * kPage, '\0'));
        next_ += quint32(groups * pages);
        char* chainPages = file_.data() + at;
        const ChainPlaces places(order, groups, pages);
        QList<quint32> place;
        QList<QByteArray> references;
        for (int v = 0; v < values; ++v) {
            places.of(v / kChainGroup, v, &place);
            const int slot = v % kChainGroup;
            const int led = ChainRowsLedTo(rows, v, pages);  // the rows its value holds
            QByteArray reference(12, '\0');
            qToLittleEndian<quint32>(quint32(12 * led), reference.data());  // a chain of rows
            qToLittleEndian<quint32>((first + place.at(0)) << 8 | quint32(slot), reference.data() + 4);
            references << reference;
            for (int k = 0; k < pages; ++k) {
                char* row = chainPages + qsizetype(place.at(k)) * kPage + kPage - kRow * (slot + 1);
                if (k + 1 < pages && k + 1 != led)
                    qToLittleEndian<quint32>((first + place.at(k + 1)) << 8 | quint32(slot), row);
                if (k == 0) {
                    std::memcpy(row + 4, "\xff\xfe", 2);
                    std::memset(row + 6, 'a' + v % 26, 10);
                } else {
                    std::memset(row + 4, 'a' + (v + k) % 26, 12);
                }
            }
        }
        // Each page of a group holds a row of each of its values, packed from the page's end.
        for (int group = 0; group < groups; ++group) {
            const int onPage = qMin(kChainGroup, values - group * kChainGroup);
            for (int k = 0; k < pages; ++k) {
                char* page = chainPages + qsizetype(places.page(group, k)) * kPage;
                setOwner(page);
                qToLittleEndian<quint16>(quint16(onPage), page + 12);
                for (int slot = 0; slot < onPage; ++slot)
                    qToLittleEndian<quint16>(quint16(kPage - kRow * (slot + 1)), page + 14 + 2 * slot);
                qToLittleEndian<quint16>(quint16(kPage - kRow * onPage - 14 - 2 * onPage), page + 2);  // free space
            }
        }
        return references;
    }

    // Appends `values` rows of an ID and a memo: row i holds the small chain i of
    // smallChainValues(values, pages, order) and the ID i + 1, each as `rows` says.
    void addSmallChainRows(int values, int pages, ChainOrder order, ChainRows rows = ChainRows::AllLedTo)
    {
        const QList<QByteArray> references = smallChainValues(values, pages, order, rows);
        const int firstGroups = (values + kChainGroup - 1) / kChainGroup / 2;
        for (int row = 0; row < values; ++row) {
            const bool belowZero = rows == ChainRows::EveryOtherIdBelowZero ? row % 2 == 1
                : rows == ChainRows::OneOfEachFirstGroupIdBelowZero
                    ? row % kChainGroup == 0 || row >= firstGroups * kChainGroup
                    : false;
            const qint32 id = belowZero ? -(row + 1) : row + 1;
            addRow(quint32(id), QByteArray(), {references.at(row)});
        }
    }

    // Keeps `bytes` (short) as a long value in one row of a long-value page that holds many, as
    // Access keeps short memos, and returns its reference for a row.
    QByteArray shortLongValue(const QByteArray& bytes)
    {
        if (shortValues_.isEmpty() || shortValuesBytes_ + bytes.size() + 2 * (shortValues_.size() + 1) > kPage - 14
            || shortValues_.size() == 255) {
            flushShortValues();
            shortValuesPage_ = next_;
            appendPage(QByteArray(kPage, '\0'));  // written once it is full
        }
        QByteArray reference(12, '\0');
        qToLittleEndian<quint32>(quint32(bytes.size()) | 0x40000000u, reference.data());  // in one row
        qToLittleEndian<quint32>(shortValuesPage_ << 8 | quint32(shortValues_.size()), reference.data() + 4);
        shortValues_ << bytes;
        shortValuesBytes_ += bytes.size();
        return reference;
    }

    // Crafted damage: a long-value page of `count` rows (every other slot; the slots between
    // are deleted), each running from byte 600 to a byte before the end of the one before it,
    // so that all hold the same bytes, ÿþ and x's: a memo of x's. Their references, as
    // shortLongValue() gives them.
    QList<QByteArray> overlappingLongValues(int count)
    {
        const quint32 page = next_;
        appendPage(overlappingPage(QList<Placed>(count, Placed{kOverlapStart, 0}), "\xff\xfe" "x"));
        QList<QByteArray> references;
        for (int i = 0; i < count; ++i) {
            QByteArray reference(12, '\0');
            qToLittleEndian<quint32>(quint32(kPage - kOverlapStart - i) | 0x40000000u, reference.data());
            qToLittleEndian<quint32>(page << 8 | quint32(2 * i), reference.data() + 4);
            references << reference;
        }
        return references;
    }

    // Crafted damage: `count` rows moved by an update onto a data page of the table that its map
    // does not name, each there in the place of overlappingLongValues(), storing its ID alone
    // (0x01010101; not for a memo table). Each row's slot on the table's pages points there.
    void addRowsMovedOntoOneAnother(int count)
    {
        const quint32 page = next_;
        appendPage(overlappingPage(QList<Placed>(count, Placed{kOverlapStart, 0x8000}), QByteArray("\x01\x00\x01", 3),
                                   kDefinition));
        for (int i = 0; i < count; ++i) {
            QByteArray pointer(4, '\0');
            qToLittleEndian<quint32>(page << 8 | quint32(2 * i), pointer.data());
            addStored(pointer, 0x4000);
        }
    }

    // Crafted damage: a row moved by an update to row 0 of the table's next data page, which the
    // scan reads after it, where row 2 of that page, which the scan reads, starts 2 bytes into
    // it: both store their ID alone (not for a memo table).
    void addRowMovedUnderAnother()
    {
        flushRows();
        QByteArray pointer(4, '\0');
        qToLittleEndian<quint32>((next_ + 1) << 8, pointer.data());
        addStored(pointer, 0x4000);
        flushRows();
        dataPages_ << next_;
        appendPage(overlappingPage({Placed{kOverlapStart, 0x8000}, Placed{kOverlapStart + 2, 0}},
                                   QByteArray("\x01\x00\x01\x00\x01", 5), kDefinition));
        ++rowCount_;
    }

    // The file: the rows' pages, the table's row count and its map of pages (one that names map
    // pages, each a bit a page).
    QByteArray finish()
    {
        flushRows();
        flushShortValues();
        constexpr qsizetype kBits = (kPage - 4) * 8;
        const int maps = int(next_ / kBits) + 1;
        const qsizetype mapRow = kMapPage * kPage + (get16(kMapPage * kPage + 14) & 0x1fff);
        file_.replace(mapRow, (kMapPage + 1) * kPage - mapRow, QByteArray((kMapPage + 1) * kPage - mapRow, '\0'));
        file_[mapRow] = 0x01;
        for (int m = 0; m < maps; ++m) {
            QByteArray page(kPage, '\0');
            page[0] = 0x05;
            page[1] = 0x01;
            for (quint32 number : dataPages_)
                if (number / kBits == quint32(m))
                    page[4 + (number % kBits) / 8] = char(page[4 + (number % kBits) / 8] | (1 << (number % 8)));
            const quint32 at = next_;
            appendPage(page);
            qToLittleEndian<quint32>(at, file_.data() + mapRow + 1 + 4 * m);
        }
        put32(kDefinition * kPage + 16, rowCount_);
        return file_;
    }

private:
    static constexpr qsizetype kDefinition = 67;
    static constexpr qsizetype kMapPage = 68;
    static constexpr int kOverlapStart = 600;  // where the rows of an overlapping page start

    Kind kindOf(int column) const { return column == 0 ? Long : column == 1 ? second_ : rest_; }

    int memoColumns() const
    {
        int memos = 0;
        for (int column = 1; column < columns_; ++column)
            memos += kindOf(column) == Memo ? 1 : 0;
        return memos;
    }

    // Column `column`'s descriptor d: its kind, fixed or not, its entry of a row's table of
    // values (the memos in order), where its fixed value starts and its length.
    void describe(char* d, int column) const
    {
        const Kind kind = kindOf(column);
        int entry = 0;
        for (int before = 1; before < column; ++before)
            entry += kindOf(before) == Memo ? 1 : 0;
        d[0] = char(kind);
        d[15] = char(kind == Memo ? 0x02 : 0x03);  // fixed-length, or not
        qToLittleEndian<quint16>(quint16(kind == Memo ? entry : 0), d + 7);
        qToLittleEndian<quint16>(0, d + 21);
        qToLittleEndian<quint16>(quint16(kind == Long ? 4 : kind == YesNo ? 1 : 0), d + 23);
    }

    static void append16(QByteArray* bytes, quint16 v)
    {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        bytes->append(b, 2);
    }

    // Where a row of an overlapping page starts, and its slot's flags.
    struct Placed {
        int start;
        quint16 flags;
    };

    // A data page of `definition` (a long-value page for 0) of 2 * rows.size() - 1 slots: slot
    // 2i holds rows[i], which runs to a byte before where the one before it ends (the deleted
    // slot between them starts there), so that they overlap; its bytes from kOverlapStart
    // `head`, then `head`'s last byte repeated.
    static QByteArray overlappingPage(const QList<Placed>& rows, const QByteArray& head, qsizetype definition = 0)
    {
        QByteArray page(kPage, head.back());
        page.replace(kOverlapStart, head.size(), head);
        page.replace(0, kOverlapStart, QByteArray(kOverlapStart, '\0'));
        setOwner(page.data(), quint32(definition));
        qToLittleEndian<quint16>(quint16(2 * rows.size() - 1), page.data() + 12);
        for (int i = 0; i < rows.size(); ++i) {
            qToLittleEndian<quint16>(quint16(rows.at(i).start | rows.at(i).flags), page.data() + 14 + 4 * i);
            if (i + 1 < rows.size())
                qToLittleEndian<quint16>(quint16((kPage - 1 - i) | 0xC000), page.data() + 16 + 4 * i);
        }
        return page;
    }

    // Table2 keeps five index entries of 12 bytes before its column descriptors of 25.
    static qsizetype descriptor(int i) { return kDefinition * kPage + 63 + 5 * 12 + qsizetype(i) * 25; }

    uchar byte(qsizetype at) const { return uchar(file_.at(at)); }
    quint16 get16(qsizetype at) const { return qFromLittleEndian<quint16>(file_.constData() + at); }
    quint32 get32(qsizetype at) const { return qFromLittleEndian<quint32>(file_.constData() + at); }
    void put16(qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, file_.data() + at); }
    void put32(qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, file_.data() + at); }

    // Makes the page at `page` a data page of the table defined on page `definition`, or for 0 a
    // long-value page.
    static void setOwner(char* page, quint32 definition = 0)
    {
        page[0] = 0x01;
        page[1] = 0x01;
        if (definition != 0)
            qToLittleEndian<quint32>(definition, page + 4);
        else
            std::memcpy(page + 4, "LVAL", 4);
    }

    // A page of `rows`, packed from the page's end, slot 0 last: a data page of the table defined
    // on page `definition` (see setOwner); each slot's offset with its `flags` (none when it has none).
    static QByteArray pageOf(const QList<QByteArray>& rows, quint32 definition, const QList<quint16>& flags = {})
    {
        QByteArray page(kPage, '\0');
        setOwner(page.data(), definition);
        qToLittleEndian<quint16>(quint16(rows.size()), page.data() + 12);
        int end = kPage;
        for (int i = 0; i < rows.size(); ++i) {
            end -= int(rows.at(i).size());
            std::memcpy(page.data() + end, rows.at(i).constData(), size_t(rows.at(i).size()));
            qToLittleEndian<quint16>(quint16(end | flags.value(i)), page.data() + 14 + 2 * i);
        }
        qToLittleEndian<quint16>(quint16(end - 14 - 2 * rows.size()), page.data() + 2);  // free space
        return page;
    }

    // The definition written anew with columns_ columns, the later ones Yes/No like the 89th,
    // named column1, column2, ...: its first 63 bytes and 5 index entries kept, then the
    // descriptors and names, over page 67 and as many appended pages as it needs.
    void widen()
    {
        const qsizetype start = kDefinition * kPage;
        QByteArray definition = file_.mid(start, 63 + 5 * 12);
        for (int i = 0; i < columns_; ++i) {
            QByteArray d = file_.mid(descriptor(qMin(i, kColumns - 1)), 25);
            qToLittleEndian<quint16>(quint16(i), d.data() + 5);
            describe(d.data(), i);
            definition += d;
        }
        for (int i = 0; i < columns_; ++i) {
            const QString name = QStringLiteral("column%1").arg(i + 1);
            char length[2];
            qToLittleEndian<quint16>(quint16(name.size() * 2), length);
            definition.append(length, 2);
            definition.append(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        }
        qToLittleEndian<quint16>(quint16(columns_), definition.data() + 41);  // the most a row stores
        qToLittleEndian<quint16>(quint16(columns_), definition.data() + 45);
        QByteArray first = definition.left(kPage);
        first.resize(kPage, '\0');
        qsizetype at = kPage;
        qToLittleEndian<quint32>(0, first.data() + 4);  // no page after it, until one is appended
        file_.replace(start, kPage, first);
        qsizetype nextAt = start + 4;
        while (at < definition.size()) {
            qToLittleEndian<quint32>(next_, file_.data() + nextAt);
            QByteArray page(8, '\0');
            page[0] = 0x02;
            page[1] = 0x01;
            page += definition.mid(at, kPage - 8);
            page.resize(kPage, '\0');
            at += kPage - 8;
            nextAt = qsizetype(next_) * kPage + 4;
            appendPage(page);
        }
    }

    void addStored(const QByteArray& row, quint16 flags = 0)
    {
        if (!rows_.isEmpty() && rowsBytes_ + row.size() + 2 * (rows_.size() + 1) > kPage - 14)
            flushRows();
        rows_ << row;
        rowFlags_ << flags;
        rowsBytes_ += row.size();
        ++rowCount_;
    }

    void flushRows()
    {
        if (rows_.isEmpty())
            return;
        dataPages_ << next_;
        appendPage(pageOf(rows_, quint32(kDefinition), rowFlags_));
        rows_.clear();
        rowFlags_.clear();
        rowsBytes_ = 0;
    }

    void flushShortValues()
    {
        if (shortValues_.isEmpty())
            return;
        file_.replace(qsizetype(shortValuesPage_) * kPage, kPage, pageOf(shortValues_, 0));
        shortValues_.clear();
        shortValuesBytes_ = 0;
    }

    void appendPage(const QByteArray& page)
    {
        file_.append(page);
        ++next_;
    }

    QByteArray file_;
    Kind second_;
    Kind rest_;
    int columns_;
    QString problem_;
    quint32 next_ = 0;  // the number the next appended page gets
    QList<QByteArray> rows_;
    QList<quint16> rowFlags_;
    qsizetype rowsBytes_ = 0;
    quint32 shortValuesPage_ = 0;  // the long-value page shortLongValue() fills
    QList<QByteArray> shortValues_;
    qsizetype shortValuesBytes_ = 0;
    QList<quint32> dataPages_;
    quint32 rowCount_ = 0;
};

}  // namespace grownaccess
