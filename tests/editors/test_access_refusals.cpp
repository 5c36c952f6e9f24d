// How the Access-file reading refuses what it cannot read: copies of the public fixtures cut
// short, with a long-value page or a few bytes of the catalog changed, each read as the whole
// file reads or refused with its true reason, in a moment; copies whose rows, slots, column
// numbers or catalog rows were changed so that every byte read stays in range, and files grown
// with rows whose bytes overlap, each refused by the reader with its status and the damage named;
// an encrypted file refused as such, and a file with only a database password read.
#include "AccessCopies.h"
#include "AccessFile.h"
#include "ChildReader.h"
#include "GrownAccess.h"
#include "MdbMutations.h"
#include "ReaderProtocol.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <functional>

using kopr::access::ReadTable;
using kopr::access::Table;

namespace {

using accesscopy::Edit;
using accesscopy::WriteEditedCopy;
using grownaccess::GrownTable;

// Far more than any of these readings takes (some 30 ms), far less than a loop left in the
// reader would (it ends at its processor-time limit; a reader that stalls, at the program's quiet
// limit).
constexpr qint64 kBoundMs = 5000;

int PageSize(const QByteArray& file)
{
    return file.size() > 0x14 && file.at(0x14) == 0 ? 2048 : 4096;  // Jet 3, or later
}

Edit CutToPages(int pages)
{
    return [pages](QByteArray& f) { f.truncate(qsizetype(pages) * PageSize(f)); };
}

Edit CutBytesOff(int bytes)
{
    return [bytes](QByteArray& f) { f.chop(bytes); };
}

Edit SetByte(qsizetype at, char value)
{
    return [at, value](QByteArray& f) { f[at] = value; };
}

Edit Set16(int page, int at, quint16 value)
{
    return [=](QByteArray& f) { qcsample::Put16(f, qsizetype(page) * PageSize(f) + at, value); };
}

Edit ZeroPage(int page)
{
    return [page](QByteArray& f) {
        f.replace(qsizetype(page) * PageSize(f), PageSize(f), QByteArray(PageSize(f), '\0'));
    };
}

// Sets the column count that row `slot` of a Jet 4 data page starts with.
Edit SetRowColumnCount(int page, int slot, quint16 count)
{
    return [=](QByteArray& f) {
        const qsizetype at = qsizetype(page) * PageSize(f);
        const int start = qcsample::Get16(f, at + qcsample::kRowCountAt + 2 + 2 * slot) & 0x1fff;
        qcsample::Put16(f, at + start, count);
    };
}

Edit SetPageByte(int page, int at, char value)
{
    return [=](QByteArray& f) { f[qsizetype(page) * PageSize(f) + at] = value; };
}

// qc-sample.mdb's first row with column number `nullColumn` NULL and entry `entry` of its table of
// values set to `offset`.
Edit SetValueEntry(int nullColumn, int entry, quint16 offset)
{
    return [=](QByteArray& f) {
        QList<qcsample::Row> rows = qcsample::Rows(f);
        rows[0].setNull(nullColumn, true);
        QByteArray row = qcsample::BuildRow(rows[0]);
        // The entries lie before the count of values, from entry 0 down; the null mask follows.
        const qsizetype countAt = row.size() - rows[0].mask.size() - 2;
        qcsample::Put16(row, countAt - 2 * (entry + 1), offset);
        QList<qcsample::Slot> rowSlots = qcsample::Slots(f);
        rowSlots[0].bytes = row;
        qcsample::SetSlots(f, rowSlots);
    };
}

// qc-sample.mdb's H_CL with a memo in its last column, row 1's kept in a chain of 64 long-value
// pages appended one after another (pages 29 to 92), then `change` made to the file.
Edit MemoChainOf64Pages(const Edit& change)
{
    return [change](QByteArray& f) {
        constexpr int kPiece = qcsample::kPageSize - qcsample::kRowCountAt - 8;  // the page's row but its pointer
        const QByteArray memo = QByteArray("\x66\x8f", 2).repeated(64 * kPiece / 2);  // 车
        const quint32 first = qcsample::AppendLongValueChain(f, memo);
        qcsample::SetLastColumnOfFirstRow(f, qcsample::kMemo, 0,
                                          qcsample::LongValueReference(quint32(memo.size()), 0x00, first));
        change(f);
    };
}

// Makes the row of long-value page `page` lead on to row 0 of page `to`.
Edit LeadOnTo(quint32 page, quint32 to)
{
    return [=](QByteArray& f) { qcsample::LeadOnTo(f, page, to << 8); };
}

// Runs the reader itself on `path`: its status and its own words, beside the rows.
kopr::child::Outcome RunReader(const QString& path, const QString& table)
{
    return kopr::child::Run(kopr::access::ReaderProgram(), {path, table}, kopr::child::TimeLimit{-1, kopr::access::kReaderQuietLimitMs},
                            QStringLiteral("kopr-mdbread: "), kopr::access::OutputCap(QFileInfo(path).size()));
}

// The refusal of a file cut short before `page`, %1 for its path.
QString Cut(int page)
{
    return QStringLiteral("无法读取文件 [%1]：文件不完整，已被截断（the file is cut short: page ") + QString::number(page)
        + QStringLiteral(" lies past its end）");
}

}  // namespace

Q_DECLARE_METATYPE(Edit)

class TestAccessRefusals : public QObject {
    Q_OBJECT
private slots:
    void damagedCopiesReadOrRefusedTruly_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("table");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("expected");  // the message, %1 the copy's path; "" reads as the whole file
        const QString qc = QStringLiteral("qc-sample.mdb");
        const QString general = QStringLiteral("access/ace-general.accdb");
        const QString jet3 = QStringLiteral("access/jet3-general.mdb");
        const QString h = QStringLiteral("H_CL");
        const QString t = QStringLiteral("Table1");
        const QString catalog = QStringLiteral("无法读取文件 [%1]：表目录已损坏");

        // Cut at page boundaries: the first page the reading needs past the end is named. In
        // qc-sample.mdb the catalog is defined on page 2 and keeps its rows on page 14; H_CL is
        // defined on page 24, its page map on page 28.
        QTest::newRow("cut inside the header page") << qc << h << Edit([](QByteArray& f) { f.truncate(3000); })
                                                    << Cut(2);
        QTest::newRow("cut before the catalog's definition") << qc << h << CutToPages(2) << Cut(2);
        QTest::newRow("cut before the catalog's rows") << qc << h << CutToPages(14) << Cut(14);
        QTest::newRow("cut before the table's definition") << qc << h << CutToPages(24) << Cut(24);
        QTest::newRow("cut before the table's page map") << qc << h << CutToPages(28) << Cut(28);
        // A page cut in the middle is as missing as one cut whole.
        QTest::newRow("cut in the last page") << qc << h << CutBytesOff(100) << Cut(28);
        QTest::newRow("ACE file cut in the table's pages") << general << t << CutToPages(64) << Cut(64);
        // ace-general.accdb keeps nothing Table1 needs past its first 65 pages.
        QTest::newRow("ACE file cut after the table's pages") << general << t << CutToPages(65) << QString();
        QTest::newRow("Jet 3 file cut before the table's pages") << jet3 << t << CutToPages(19) << Cut(29);
        // A row an update moved away, pointing past the end: the page it needs is missing.
        QTest::newRow("moved row pointing past the file") << qc << h << Edit([](QByteArray& f) {
            QList<qcsample::Slot> rowSlots = qcsample::Slots(f);
            rowSlots[2] = qcsample::Slot{qcsample::MovedRowPointer(0, 9999), 0x4000};
            qcsample::SetSlots(f, rowSlots);
        }) << Cut(9999);

        // Long-value pages hold the catalog's property blobs, which the reader never reads, and
        // the table's long values. The single zero bytes made libmdb's catalog reading loop until
        // its memory ran out, or crash.
        QTest::newRow("zeroed long-value page of the catalog's properties")
            << qc << h << ZeroPage(22) << QString();
        QTest::newRow("property byte that made libmdb loop") << general << t << SetByte(359464, 0) << QString();
        QTest::newRow("property byte that made libmdb crash")
            << QStringLiteral("access/ace16-deleted-column.accdb") << QStringLiteral("~TMPCLP517911")
            << SetByte(384796, 0) << QString();
        QTest::newRow("Jet 3 property byte that made libmdb loop") << jet3 << t << SetByte(42518, 0) << QString();
        QTest::newRow("zeroed long-value page of the table's values")
            << QStringLiteral("access/ace-calculated-columns.accdb") << t << ZeroPage(89)
            << QStringLiteral("无法读取文件 [%1]：表 Table1 的数据已损坏（column AllNames of row 1 leads to a damaged long value）");
        // A long value's rows must end exactly where its length does. Row 1's AllNames keeps
        // its 73 bytes in row 0 of long-value page 89; its reference (length 73, then the row's
        // place) starts at byte 372471. Row 1 of page 89 holds another value's 77 bytes.
        const QString calculated = QStringLiteral("access/ace-calculated-columns.accdb");
        const auto allNames = [](const QString& how) {
            return QStringLiteral("无法读取文件 [%1]：表 Table1 的数据已损坏（column AllNames of row 1 leads to a long "
                                  "value whose rows ")
                + how + QStringLiteral(" its length）");
        };
        const QString endBefore = QStringLiteral("end before");
        const QString goOnPast = QStringLiteral("go on past");
        QTest::newRow("long value's length past its row")
            << calculated << t << SetByte(372471, 0x4a) << allNames(endBefore);
        QTest::newRow("long value's length short of its row")
            << calculated << t << SetByte(372471, 0x48) << allNames(goOnPast);
        QTest::newRow("long value's pointer to another value's row")
            << calculated << t << SetByte(372471 + 4, 1) << allNames(goOnPast);
        // A chain of rows: MSysNameMap's row 2 keeps its value (386 bytes) in a chain of one row,
        // row 0 of page 134, whose pointer to a next row (0) is set to lead on.
        QTest::newRow("long value's chain leading on past its length")
            << QStringLiteral("access/ace16-deleted-column.accdb") << QStringLiteral("MSysNameMap")
            << SetByte(134 * 4096 + 0xe7a, 1)
            << QStringLiteral("无法读取文件 [%1]：表 MSysNameMap 的数据已损坏（column NameMap of row 2 leads to a long value "
                              "whose rows go on past its length）");

        // A few bytes of qc-sample.mdb's catalog: its definition (page 2), and its page of rows
        // (page 14), whose 19 rows end with H_CL's.
        QTest::newRow("catalog's definition page of another type") << qc << h << SetByte(2 * 4096, 0x01) << catalog;
        QTest::newRow("catalog's table of rows leaving its page") << qc << h << Set16(14, 12, 0xffff) << catalog;
        // A row of another object that cannot be placed or taken apart is passed over.
        QTest::newRow("another object's catalog row outside its page") << qc << h << Set16(14, 14 + 2 * 5, 0x0010)
                                                                       << QString();
        QTest::newRow("another object's catalog row damaged") << qc << h << SetRowColumnCount(14, 3, 0xffff)
                                                              << QString();
        // Slot 7's offset (0xd5a) past slot 6's (0xdbb): row 7 lies nowhere, row 8 runs into row 6.
        QTest::newRow("another object's catalog row running into another")
            << qc << h << Set16(14, 14 + 2 * 7, 0x0e00) << QString();
        QTest::newRow("the table's catalog row damaged") << qc << h << SetRowColumnCount(14, 18, 0xffff) << catalog;
        // The catalog's definition counts 19 rows; counting 20, a catalog without the table has
        // lost a row that may have been it.
        QTest::newRow("table absent from a catalog that lost rows")
            << qc << QStringLiteral("H_CLX") << Set16(2, 16, 20) << catalog;
        QTest::newRow("table found in a catalog that lost rows") << qc << h << Set16(2, 16, 20) << QString();
        QTest::newRow("table absent from a whole catalog")
            << qc << QStringLiteral("H_CLX") << Edit([](QByteArray&) {}) << QStringLiteral("数据库 %1 中没有表 H_CLX");
    }
    void damagedCopiesReadOrRefusedTruly()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, table);
        QFETCH(Edit, edit);
        QFETCH(QString, expected);
        kopr::test::TestEnvironment env;
        bool changed = false;
        const QString path = WriteEditedCopy(env, fixture, edit, &changed);
        QVERIFY(!path.isEmpty());
        QVERIFY(changed || expected.contains(QStringLiteral("没有表")));

        Table t;
        QString error;
        QElapsedTimer clock;
        clock.start();
        const bool read = ReadTable(path, table, &t, &error);
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < kBoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        if (!expected.isEmpty()) {
            QVERIFY(!read);
            QCOMPARE(error, expected.arg(path));
            QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
            return;
        }
        QVERIFY2(read, qPrintable(error));
        Table wholeTable;
        QVERIFY2(ReadTable(env.path(fixture), table, &wholeTable, &error), qPrintable(error));
        QCOMPARE(t.columns, wholeTable.columns);
        QCOMPARE(t.rows, wholeTable.rows);
    }

    // Each copy differs from its fixture where the comment says (fixed offsets, checked against
    // the fixture's own bytes), so that the reading meets no byte outside its page or row, yet
    // would give rows the file never held: the reader refuses it with its status and says what
    // is damaged. The copies cut short show that only the asked table's own pages count.
    void structuralDamageRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("table");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("status");     // the reader's exit status
        QTest::addColumn<QString>("reason");  // its description; none for status 0 (read as the whole file)
        using namespace kopr::reader;
        const QString general = QStringLiteral("access/ace-general.accdb");
        const QString jet3 = QStringLiteral("access/jet3-general.mdb");
        const QString deletedColumns = QStringLiteral("access/jet4-deleted-columns.mdb");
        const QString extendedDate = QStringLiteral("access/ace-extended-date.accdb");
        const QString complex = QStringLiteral("access/ace-complex-columns.accdb");
        const QString t = QStringLiteral("Table1");
        const QString qc = QStringLiteral("qc-sample.mdb");
        const QString h = QStringLiteral("H_CL");

        // A row's column count. ace-general's Table1 (at most 9 columns) keeps its 2 rows on
        // page 64; jet3-general's Table1 (at most 9) its first row at byte 0x7d8 of page 31,
        // whose first byte is the count. A row storing none read as all NULL, one storing 10
        // read with the 9 columns' values.
        QTest::newRow("row storing no column") << general << t << SetRowColumnCount(64, 1, 0) << kBadRows
                                               << QStringLiteral("row 2 says it stores 0 columns, its table at most 9");
        QTest::newRow("Jet 3 row storing more columns than its table")
            << jet3 << t << SetPageByte(31, 0x7d8, 10) << kBadRows
            << QStringLiteral("row 1 says it stores 10 columns, its table at most 9");

        // ace-extended-date's Table1 keeps rows on page 92 at offsets 0xd8e, 0xb1c, 0x896,
        // 0x611, 0x592, ... (slots 0-4; the table of slots from byte 14); slots 6 and 7 are rows
        // an update moved to slots 0 and 1 of page 113 (0x8000 set on their offsets there).
        // Slot 3 deleted with an offset past slot 2's: row 4 would run from 0x592 into row 2.
        QTest::newRow("rows overlapping") << extendedDate << t << Set16(92, 14 + 2 * 3, 0xca00) << kBadRows
                                          << QStringLiteral("rows 2 and 4 of page 92 overlap");
        QTest::newRow("slot inside the page's table of slots")
            << extendedDate << t << Set16(92, 14 + 2 * 1, 0x0010) << kBadRows
            << QStringLiteral("row 1 of page 92 lies outside its page");
        // Byte 15 of page 113: the high byte of slot 0's offset, 0x8d, without the 0x8000 flag.
        QTest::newRow("moved row's new slot read by the scan too")
            << extendedDate << t << SetPageByte(113, 15, 0x0d) << kBadRows
            << QStringLiteral("a moved row points at row 0 of page 113, which is read in its own place too");
        // Slot 7's pointer (4 bytes at 0x304 of page 92) made slot 6's (at 0x308).
        QTest::newRow("two moved rows pointing at one slot") << extendedDate << t << Edit([](QByteArray& f) {
            const qsizetype page = qsizetype(92) * 4096;
            f.replace(page + 0x304, 4, f.mid(page + 0x308, 4));
        }) << kBadRows << QStringLiteral("two moved rows point at row 0 of page 113");

        // qc-sample.mdb's H_CL: its ID (bytes 2-5 of a row), then 54 texts in entries 0 to 53 of a
        // row's table of values, ZCHGZBH's from byte 6. Row 1's CLZZQYMC made to start there (its
        // WZHGZBH NULL), or WZHGZBH at byte 3 (its ZCHGZBH NULL): it ran over the bytes of the
        // value before it, which were read for both.
        QTest::newRow("two texts of a row in the same bytes")
            << qc << h << SetValueEntry(2, 2, 6) << kBadRows
            << QStringLiteral("row 1 keeps the values of columns ZCHGZBH and CLZZQYMC in the same bytes");
        QTest::newRow("a text of a row over its ID")
            << qc << h << SetValueEntry(1, 1, 3) << kBadRows
            << QStringLiteral("row 1 keeps the values of columns ID and WZHGZBH in the same bytes");

        // jet4-deleted-columns's Table1 keeps columns id, id2, data and data2 as numbers 0, 2,
        // 3 and 5 of 6 (two were deleted); data2's number is the byte at 98471, in its
        // descriptor on definition page 24. Shared, data2 read data's values; past the count,
        // NULL in every row.
        QTest::newRow("column number repeated") << deletedColumns << t << SetByte(98471, 3) << kNoColumns
                                                << QStringLiteral("cannot read the columns of table Table1: columns "
                                                                  "data and data2 keep the same number 3");
        QTest::newRow("column number past the row's columns")
            << deletedColumns << t << SetByte(98471, 6) << kNoColumns
            << QStringLiteral("cannot read the columns of table Table1: column data2 keeps number 6, past the 6 "
                              "columns a row stores");

        // ace-general's catalog: Table1's row is slot 31 of page 17, its Type (1, a local table)
        // the 2 bytes at 70561; the catalog's column Type keeps number 3 (the byte at 8684, in
        // its descriptor on page 2), ParentId number 1.
        QTest::newRow("catalog row's Type byte") << general << t << SetByte(70561, 0x41) << kNoCatalog
                                                 << QStringLiteral("the catalog: row 31 has an unknown Type 65");
        QTest::newRow("catalog column number repeated") << general << t << SetByte(8684, 1) << kNoCatalog
                                                        << QStringLiteral("the catalog: columns ParentId and Type keep "
                                                                          "the same number 1");
        // qc-sample.mdb's catalog keeps H_CL's row (its 19th) in slot 18 of page 14, from 0x975
        // to 0x9bc; the first byte of its null mask (0xff) is at 0x9b9, and Name is column number 2.
        QTest::newRow("catalog row's Name NULL")
            << QStringLiteral("qc-sample.mdb") << QStringLiteral("H_CL") << SetPageByte(14, 0x9b9, char(0xfb))
            << kNoCatalog << QStringLiteral("the catalog: row 19 has no Name");

        // ace-general's Table1 is defined on page 62: at 41, 43 and 45 the most columns a row
        // stores (9), the variable-length columns (2) and the columns (9); its descriptors of 25
        // bytes start at 254039, A's and B's (texts: entries 0 and 1 of a row's table of values),
        // C's (Byte, byte 0), D's (Integer, bytes 1-2), E's (Long, bytes 3-6), ..., the entry at 7,
        // where a fixed value starts at 21, its length at 23; the names follow from 254264, each
        // its length (2 bytes) and UTF-16, A's "A" at 254266. Lowered, the column count made the
        // descriptors' bytes read as names; 0, no column; the variable count 0, every text NULL.
        const auto columnsOfTable1 = [](const QString& why) {
            return QStringLiteral("cannot read the columns of table Table1: ") + why;
        };
        QTest::newRow("column count 0") << general << t << Set16(62, 45, 0) << kNoColumns
                                        << columnsOfTable1(QStringLiteral("it counts 0 columns, a row of it stores at most 9"));
        QTest::newRow("column count above its maximum")
            << general << t << Set16(62, 45, 10) << kNoColumns
            << columnsOfTable1(QStringLiteral("it counts 10 columns, a row of it stores at most 9"));
        QTest::newRow("column count lowered") << general << t << Set16(62, 45, 8) << kNoColumns
                                              << columnsOfTable1(QStringLiteral("the column names leave the definition"));
        QTest::newRow("variable-length column count 0")
            << general << t << Set16(62, 43, 0) << kNoColumns
            << columnsOfTable1(QStringLiteral("column A keeps its values in entry 0, past the 0 variable-length columns"));
        QTest::newRow("two columns in one entry of the table of values")
            << general << t << SetByte(254064 + 7, 0) << kNoColumns
            << columnsOfTable1(QStringLiteral("columns A and B keep their values in the same entry 0"));
        QTest::newRow("column past the table of values")
            << general << t << SetByte(254064 + 7, 2) << kNoColumns
            << columnsOfTable1(QStringLiteral("column B keeps its values in entry 2, past the 2 variable-length columns"));
        QTest::newRow("fixed columns overlapping") << general << t << SetByte(254139 + 21, 2) << kNoColumns
                                                   << columnsOfTable1(QStringLiteral("columns D and E keep their values in the same bytes"));
        QTest::newRow("Long column 2 bytes long") << general << t << SetByte(254139 + 23, 2) << kNoColumns
                                                  << columnsOfTable1(QStringLiteral("column E is 2 bytes long, its kind 4"));
        QTest::newRow("control character in a column name")
            << general << t << SetByte(254266, 0x1f) << kNoColumns
            << columnsOfTable1(QStringLiteral("a column's name holds a control character"));
        // A's kind (text, 0x0a) is the first byte of its descriptor. No file holds kind 0; kinds the
        // format does not name read (kindsTheFormatDoesNotNameReadAsStoredBytes).
        QTest::newRow("column kind 0") << general << t << SetByte(254039, 0) << kNoColumns
                                       << columnsOfTable1(QStringLiteral("column A is of kind 0, which no Access version writes"));

        // ace-calculated-columns's Table1 keeps AllNames's long values on page 89: row 1's (73
        // bytes, row 0 of it) from a reference at 372471, row 2's (77 bytes, row 1 of it) from
        // one at 372051. ace-complex-columns's Table1 keeps row 2's memo-data in the row, its
        // reference at 458662: length 11 (FF FE and "row2-memo").
        const QString calculated = QStringLiteral("access/ace-calculated-columns.accdb");
        QTest::newRow("two values sharing one long-value row") << calculated << t << Edit([](QByteArray& f) {
            f.replace(372051, 12, f.mid(372471, 12));
        }) << kBadRows << QStringLiteral("column AllNames of row 2 leads to row 0 of page 89, which another long value holds too");

        // ace-general's Table2 grown (GrownAccess.h) with 128 rows whose memos, or the rows
        // themselves (moved there by an update), lie in rows 0, 2, 4, ... of page 104, each
        // running from byte 600 to a byte before the one before it: some 3.5 KB read 128 times
        // over, the rows' numbers all different. The second row is refused.
        const QString table2 = QString::fromLatin1(grownaccess::kTable);
        QTest::newRow("long values overlapping on a page") << general << table2 << Edit([](QByteArray& f) {
            GrownTable grown(f, GrownTable::Memo);
            const QList<QByteArray> memos = grown.overlappingLongValues(128);
            for (int row = 0; row < memos.size(); ++row)
                grown.addRow(quint32(row + 1), QByteArray(), {memos.at(row)});
            f = grown.finish();
        }) << kBadRows << QStringLiteral("column column2 of row 2 leads to row 2 of page 104, which holds bytes of row 0 "
                                         "of that page, read before");
        QTest::newRow("moved rows overlapping on a page the scan passes over")
            << general << table2 << Edit([](QByteArray& f) {
                   GrownTable grown(f, GrownTable::YesNo);
                   grown.addRowsMovedOntoOneAnother(128);
                   f = grown.finish();
               })
            << kBadRows << QStringLiteral("a moved row points at row 2 of page 104, which holds bytes of row 0 of that page, read before");
        // Row 0 of page 105 (flagged as a moved row's new place), reached from page 104, starts 2
        // bytes before row 2 of it, which the scan reads next: the bytes of both are read.
        QTest::newRow("scanned row inside a moved row read before") << general << table2 << Edit([](QByteArray& f) {
            GrownTable grown(f, GrownTable::YesNo);
            grown.addRowMovedUnderAnother();
            f = grown.finish();
        }) << kBadRows << QStringLiteral("row 2 of page 105 holds bytes of row 0 of that page, read before");
        QTest::newRow("paged long value of length 0")
            << calculated << t << SetByte(372471, 0) << kBadRows
            << QStringLiteral("column AllNames of row 1 leads to a long value of length 0 kept in rows of its own");
        QTest::newRow("long value in its row shorter than its bytes")
            << complex << t << SetByte(458662, 10) << kBadRows
            << QStringLiteral("column memo-data of row 2 holds a long value whose length is not that of the bytes it keeps");
        QTest::newRow("long value in its row longer than its bytes")
            << complex << t << SetByte(458662, 12) << kBadRows
            << QStringLiteral("column memo-data of row 2 holds a long value whose length is not that of the bytes it keeps");
        // Table1's catalog row keeps its Name as UTF-16 from 70583: 'T' made a lone high surrogate.
        QTest::newRow("catalog Name no valid UTF-16") << general << t << SetByte(70584, char(0xd8)) << kNoCatalog
                                                      << QStringLiteral("the catalog: row 31 has a Name that is no valid UTF-16");

        // ace-complex-columns's catalog keeps rows on pages 17 and 102; the table below has its
        // row on page 17 and its definition, page map and data on pages 53, 54 and 56.
        const QString data = QStringLiteral("f_63A2725FD5F0424B858BA73DA673639B_Data");
        QTest::newRow("cut after the table's pages, inside the catalog's")
            << complex << data << CutToPages(102) << 0 << QString();
        QTest::newRow("cut inside the table's pages") << complex << data << CutToPages(56) << kCutShort
                                                      << QStringLiteral("the file is cut short: page 56 lies past its end");

        // A memo's chain of pages one after another (MemoChainOf64Pages), which the reader reads
        // many at a time: those around page 74 come in one read with some 20 others. A chain cut
        // among them, or leading back into pages read with them or before, is refused as one
        // read a page at a time is; so is one that skips pages read ahead.
        const QString damagedValue = QStringLiteral("column zxzs of row 1 leads to a damaged long value");
        QTest::newRow("memo chain cut among the pages read ahead")
            << qc << h << MemoChainOf64Pages(CutToPages(79)) << kCutShort
            << QStringLiteral("the file is cut short: page 79 lies past its end");
        QTest::newRow("memo chain cut inside a page read ahead")
            << qc << h << MemoChainOf64Pages([](QByteArray& f) { f.truncate(79 * 4096 + 2000); }) << kCutShort
            << QStringLiteral("the file is cut short: page 79 lies past its end");
        QTest::newRow("memo chain leading back into the pages read ahead")
            << qc << h << MemoChainOf64Pages(LeadOnTo(74, 70)) << kBadRows << damagedValue;
        QTest::newRow("memo chain leading back to its first page")
            << qc << h << MemoChainOf64Pages(LeadOnTo(74, 29)) << kBadRows << damagedValue;
        QTest::newRow("memo chain leading back to the page before")
            << qc << h << MemoChainOf64Pages(LeadOnTo(74, 73)) << kBadRows << damagedValue;
        // The chain goes on from page 85 to its end: ten pages short of its length.
        QTest::newRow("memo chain skipping pages read ahead")
            << qc << h << MemoChainOf64Pages(LeadOnTo(74, 85)) << kBadRows
            << QStringLiteral("column zxzs of row 1 leads to a long value whose rows end before its length");
        QTest::newRow("memo chain leading past the end of the file")
            << qc << h << MemoChainOf64Pages(LeadOnTo(74, 200)) << kCutShort
            << QStringLiteral("the file is cut short: page 200 lies past its end");
    }
    void structuralDamageRefusedWithItsReason()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, table);
        QFETCH(Edit, edit);
        QFETCH(int, status);
        QFETCH(QString, reason);
        kopr::test::TestEnvironment env;
        bool changed = false;
        const QString path = WriteEditedCopy(env, fixture, edit, &changed);
        QVERIFY(!path.isEmpty());
        QVERIFY(changed);
        const kopr::child::Outcome wholeReading = RunReader(env.path(fixture), table);
        QCOMPARE(wholeReading.kind, kopr::child::Outcome::Done);

        const kopr::child::Outcome outcome = RunReader(path, table);
        if (status == 0) {
            QCOMPARE(outcome.kind, kopr::child::Outcome::Done);
            QCOMPARE(outcome.columns, wholeReading.columns);
            QCOMPARE(outcome.rows, wholeReading.rows);
            return;
        }
        QCOMPARE(outcome.kind, kopr::child::Outcome::Failed);
        QCOMPARE(outcome.exitCode, status);
        QCOMPARE(outcome.description, reason);
    }

    // A column of a kind the format does not name reads as its stored bytes, in hex, and the rest
    // of the row as before: Access writes such kinds (0x46 to 0x48 in ace-unknown-kinds). In
    // ace-general's Table1 (see above) column A keeps "a" as UTF-16 and "abcdefg" compressed.
    void kindsTheFormatDoesNotNameReadAsStoredBytes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("0x48, as Access 2007 writes it") << 0x48;
        QTest::newRow("0x0d, between named kinds") << 0x0d;
        QTest::newRow("0xff, the highest a descriptor holds") << 0xff;
    }
    void kindsTheFormatDoesNotNameReadAsStoredBytes()
    {
        QFETCH(int, kind);
        kopr::test::TestEnvironment env;
        const QString general = QStringLiteral("access/ace-general.accdb");
        bool changed = false;
        const QString path = WriteEditedCopy(env, general, SetByte(254039, char(kind)), &changed);
        QVERIFY(!path.isEmpty());
        QVERIFY(changed);
        const kopr::child::Outcome whole = RunReader(env.path(general), QStringLiteral("Table1"));
        QCOMPARE(whole.kind, kopr::child::Outcome::Done);
        QCOMPARE(whole.rows.size(), 2);

        const kopr::child::Outcome outcome = RunReader(path, QStringLiteral("Table1"));
        QCOMPARE(outcome.kind, kopr::child::Outcome::Done);
        QCOMPARE(outcome.columns, whole.columns);
        QList<QVariantList> expected = whole.rows;
        expected[0][0] = QStringLiteral("6100");
        expected[1][0] = QStringLiteral("FFFE61626364656667");
        QCOMPARE(outcome.rows, expected);
    }

    // Access 2010's "Encrypt with Password": the clerk learns the file is encrypted and what to do.
    void encryptedFileIsRefusedAsEncrypted()
    {
        kopr::test::TestEnvironment env;
        const QString path = env.copyFixture(QStringLiteral("access-protected/ace-encrypted-password.accdb"));
        Table t;
        QString error;
        QVERIFY(!ReadTable(path, QStringLiteral("Table1"), &t, &error));
        QCOMPARE(error, QStringLiteral("数据库 %1 已用密码加密，无法读取（the file is encrypted with a password (Office "
                                       "agile encryption)）。请在 Access 中打开它，另存一份不带密码的副本，再选择这份副本")
                            .arg(path));
        QVERIFY(t.columns.isEmpty() && t.rows.isEmpty());
    }

    // A Jet 4 database password is kept in the header; the pages are not encrypted (as in the
    // quality-certificate files).
    void databasePasswordAloneReads()
    {
        kopr::test::TestEnvironment env;
        const QString path = env.copyFixture(QStringLiteral("access-protected/jet4-database-password.mdb"));
        Table t;
        QString error;
        QVERIFY2(ReadTable(path, QStringLiteral("Table1"), &t, &error), qPrintable(error));
        QCOMPARE(t.columns, (QStringList{QStringLiteral("ID"), QStringLiteral("Data")}));
        const QList<QVariantList> rows{{qlonglong(1), QStringLiteral("One")},
                                       {qlonglong(2), QStringLiteral("Two")},
                                       {qlonglong(3), QStringLiteral("Three")}};
        QCOMPARE(t.rows, rows);
    }
};

QTEST_GUILESS_MAIN(TestAccessRefusals)
#include "test_access_refusals.moc"
