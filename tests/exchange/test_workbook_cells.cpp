// The workbook reader cell by cell: every kind of cell the three formats store, each written at
// test time by a writer other than the reader (xlwt, libxlsxwriter, or SpreadsheetML/OpenDocument
// XML zipped here where no writer makes the kind), read back exactly; hostile workbooks read or
// refused; and the imports of the kinds that once read wrong, checked in the staging table.
#include "Database.h"
#include "ImportDialog.h"
#include "SubmitColumns.h"
#include "TestEnvironment.h"
#include "Workbook.h"
#include "WorkbookWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

using kopr::exchange::ImportDialog;
using kopr::test::TestEnvironment;
using kopr::test::ZipMember;

namespace {

// Shorthand for UTF-8 literals, which the Chinese texts here are.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// ---- .xlsx as XML ------------------------------------------------------------------------

// A workbook of one sheet "S": the sheet's <sheetData> content, the shared strings' <si>
// items, the cell formats' number formats (cellXfs in order, custom codes from 164) and the
// date system.
QList<ZipMember> xlsxParts(const QByteArray& sheetData, const QList<QByteArray>& strings,
                           const QList<QPair<int, QByteArray>>& xfs, bool date1904,
                           const QByteArray& dimension = "A1")
{
    // Both namespaces go on the workbook, styles, shared-strings and sheet roots; the r prefix is
    // what the workbook's r:id attributes use.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Style 0 in cellXfs is general. The date format 14 appears only in cellStyleXfs, which a
    // cell's s attribute does not index.
    QByteArray numFmts, cellXfs;
    for (const auto& xf : xfs) {
        if (!xf.second.isEmpty())
            numFmts += "<numFmt numFmtId=\"" + QByteArray::number(xf.first) + "\" formatCode=\"" + xf.second + "\"/>";
        cellXfs += "<xf numFmtId=\"" + QByteArray::number(xf.first) + "\" applyNumberFormat=\"1\"/>";
    }
    // Each string becomes one <si> item, so its index is its place in the list.
    QByteArray si;
    for (const QByteArray& s : strings)
        si += "<si>" + s + "</si>";
    // Parts in order: 0 content types, 1 package relationships, 2 workbook, 3 workbook
    // relationships, 4 styles, 5 shared strings, 6 sheet "Other", 7 sheet "S". Tests edit
    // parts[2], parts[5] and the last part by these places. "Other" comes first with an absolute
    // target and "S" second with a relative one, so the reader has to pick the sheet by name and
    // resolve both target forms.
    return {
        {QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook " + ns + "><workbookPr" + (date1904 ? " date1904=\"1\"" : "") +
             "/><sheets><sheet name=\"Other\" sheetId=\"1\" r:id=\"rId9\"/><sheet name=\"S\" sheetId=\"2\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
         "<Relationship Id=\"rId9\" Type=\"" + rel + "worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("xl/styles.xml"),
         "<?xml version=\"1.0\"?><styleSheet " + ns + "><numFmts>" + numFmts + "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
         "<cellXfs><xf numFmtId=\"0\"/>" + cellXfs + "</cellXfs></styleSheet>"},
        {QStringLiteral("xl/sharedStrings.xml"), "<?xml version=\"1.0\"?><sst " + ns + ">" + si + "</sst>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"B2\" t=\"inlineStr\"><is><t>other sheet</t></is></c></row></sheetData></worksheet>"},
        {QStringLiteral("xl/worksheets/sheet2.xml"),
         "<?xml version=\"1.0\"?><worksheet " + ns + "><dimension ref=\"" + dimension + "\"/><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
}

// Cell B<row> of a hand-written sheet: the cell's XML with the reference filled in.
QByteArray xmlRow(int row, const QByteArray& cell)
{
    // For example xmlRow(3, "<c r=\"@\"><v>1</v></c>") gives <row r="3"><c
    // r="B3"><v>1</v></c></row>. Every @ is replaced, and a cell written without one keeps its own
    // reference.
    QByteArray c = cell;
    c.replace("@", "B" + QByteArray::number(row));
    return "<row r=\"" + QByteArray::number(row) + "\">" + c + "</row>";
}

// ---- .ods as XML -------------------------------------------------------------------------

QList<ZipMember> odsParts(const QByteArray& rows)
{
    // A mimetype member and content.xml, with no manifest or styles part. Table "Other" precedes
    // "S", which declares three columns.
    const QByteArray ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\"";
    return {
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("content.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns +
             " office:version=\"1.2\"><office:body><office:spreadsheet>"
             "<table:table table:name=\"Other\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row></table:table>"
             "<table:table table:name=\"S\"><table:table-column table:number-columns-repeated=\"3\"/>" + rows +
             "</table:table></office:spreadsheet></office:body></office:document-content>"},
    };
}

QByteArray odsRow(const QByteArray& cell)
{
    // The empty first cell puts the given cell in column B.
    return "<table:table-row><table:table-cell/>" + cell + "</table:table-row>";
}

// The kinds of cell, one per sheet row in column B, and the text each reads as.
struct Kind {
    // The name becomes part of the data row's tag.
    const char* name;
    // Null for a cell that must read empty, otherwise the exact text read.
    QVariant expected;
};

// ---- .xls as BIFF8 records in a compound file ---------------------------------------------

// The record orders and containers xlwt does not write, written as [MS-XLS] and [MS-CFB] lay
// them out: one sheet "S"; cell formats only where a case adds XF records.

QByteArray le(quint64 v, int bytes)
{
    // Same little-endian layout as WriteZip's writer; for example le(0x0600, 2) gives the bytes
    // 0x00 then 0x06.
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xff);
    return out;
}

QByteArray biff(quint16 type, const QByteArray& data)
{
    // A record is its 2-byte type, its 2-byte data length, then the data.
    return le(type, 2) + le(quint64(data.size()), 2) + data;
}

// An XLUnicodeString's characters, compressed (one byte each) when all are Latin-1.
QByteArray xlsChars(const QString& s, bool* wide)
{
    *wide = std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xff; });
    // A compressed string holds one Latin-1 byte per character; otherwise each character takes the
    // two bytes utf16() holds for it.
    if (!*wide)
        return s.toLatin1();
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray xlsString(const QString& s)
{
    bool wide = false;
    const QByteArray chars = xlsChars(s, &wide);
    // The character count in UTF-16 units, then the option byte (1 wide, 0 compressed), then the
    // characters. For example "车辆" gives 02 00 01 and four character bytes.
    return le(quint64(s.size()), 2) + char(wide ? 1 : 0) + chars;
}

QByteArray xlsCell(int row, int column, int xf = 0)
{
    // Row, column and XF index, 2 bytes each: the 6 bytes every cell record here starts with.
    return le(quint64(row), 2) + le(quint64(column), 2) + le(quint64(xf), 2);
}

QByteArray xlsNumber(int row, int column, double v, int xf = 0)
{
    quint64 bits = 0;
    // The double's bytes are copied as they are and written as 8 little-endian bytes.
    std::memcpy(&bits, &v, sizeof bits);
    return biff(0x0203, xlsCell(row, column, xf) + le(bits, 8));
}

// A LABEL of compressed characters, going on in CONTINUE records (each restating the width)
// past the bound on a record's size.
QByteArray xlsLabel(int row, int column, const QByteArray& latin)
{
    // 8224 is the data a record may hold. The first record spends 9 bytes before the characters (6
    // cell bytes, 2 length bytes, 1 option byte), so it takes 8215 characters. Each CONTINUE
    // repeats the option byte and takes 8223. For 32 767 characters that is 8215, then 8223, 8223
    // and 8106.
    const int first = 8224 - 9;
    QByteArray out = biff(0x0204, xlsCell(row, column) + le(quint64(latin.size()), 2) + QByteArray(1, '\0') + latin.left(first));
    for (int at = first; at < latin.size(); at += 8223)
        out += biff(0x003C, QByteArray(1, '\0') + latin.mid(at, 8223));
    return out;
}

// The first cell of a shared or array formula (ptg 0x01, PtgExp) or of a table (0x02, PtgTbl),
// its result a text that the STRING record after the shared, array or table formula holds.
QByteArray xlsTextFormula(int row, int column, char ptg)
{
    // The 8 result bytes hold no text: the text comes in the STRING record written after the
    // shared, array or table record.
    const QByteArray result = QByteArray(6, '\0') + le(0xFFFF, 2);
    // The expression is the ptg followed by the row and column of the formula's own first cell, 5
    // bytes in all.
    const QByteArray expression = QByteArray(1, ptg) + le(quint64(row), 2) + le(quint64(column), 2);
    // Cell, result, option flags (set only for PtgExp), 4 zero bytes, the expression's length and
    // the expression.
    return biff(0x0006, xlsCell(row, column) + result + le(ptg == 0x01 ? 0x0008 : 0, 2) + le(0, 4) + le(quint64(expression.size()), 2) + expression);
}

// A workbook stream: the globals (with `globals`, such as SST and CONTINUE records) and sheet
// S with `cells`, padded with zeros to `atLeast` bytes (from 4 096 a stream is no mini stream).
QByteArray xlsStream(const QByteArray& cells, const QByteArray& globals = {}, int atLeast = 4096)
{
    // BOF of the globals; the sheet's BOF below differs in its second field.
    const QByteArray bof = biff(0x0809, le(0x0600, 2) + le(0x0005, 2) + QByteArray(12, '\0'));
    const QByteArray eof = biff(0x000A, {});
    // The sheet name as BOUNDSHEET holds it: length 1, compressed, "S".
    const QByteArray name = le(1, 1) + le(0, 1) + "S";
    // The sheet's offset in the stream counts the globals' BOF, the given globals, the BOUNDSHEET
    // record (4 header bytes, 4 offset bytes, 2 option bytes and the name) and the globals' EOF.
    // So it points exactly at the sheet's BOF.
    const int sheetOffset = int(bof.size() + globals.size() + 4 + 6 + name.size() + eof.size());
    QByteArray stream = bof + globals + biff(0x0085, le(quint64(sheetOffset), 4) + le(0, 2) + name) + eof;
    stream += biff(0x0809, le(0x0600, 2) + le(0x0010, 2) + QByteArray(12, '\0')) + cells + eof;
    // Zero padding up to atLeast. With 0 the stream keeps its own size and, under 4 096 bytes,
    // goes into the mini stream.
    return stream + QByteArray(std::max(0, atLeast - int(stream.size())), '\0');
}

// Where a compound file places its parts after the header and the sector table: the directory,
// then the stream; the stream, then the directory (as xlwt and others do); or a stream under
// 4 096 bytes in the mini stream, which comes last after the directory and the mini sector table,
// its size in the root entry counting its 64-byte mini sectors or, as some writers count it, its
// whole 512-byte sectors.
enum class Layout { DirectoryFirst, DirectoryLast, Mini, MiniWholeSectors };

// A compound file of 512-byte sectors holding `stream` as "Workbook".
QByteArray compoundFile(const QByteArray& stream, Layout layout = Layout::DirectoryFirst)
{
    // Sector-table markers: end of a chain, a free sector, and the sector that holds the table
    // itself.
    const quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    const bool mini = layout == Layout::Mini || layout == Layout::MiniWholeSectors;
    // The sectors' data: the stream's own, or the mini stream's (64-byte mini sectors).
    QByteArray data = stream;
    if (mini)
        data += QByteArray(int((64 - stream.size() % 64) % 64), '\0');
    // 512-byte sectors the data fills, rounded up: 320 bytes take 1, and 4 196 take 9.
    const int dataSectors = int((data.size() + 511) / 512);
    // Sector 0 is the sector table. The directory is sector 1 unless it comes last, and the mini
    // table, when there is one, is sector 2. Data starts at sector 2, at 3 after a mini table, or
    // at 1 when the directory is last.
    const int directory = layout == Layout::DirectoryLast ? 1 + dataSectors : 1;
    const int miniFat = 2;
    const int firstData = layout == Layout::DirectoryLast ? 1 : mini ? 3 : 2;
    // One table sector of 128 four-byte entries, so it holds chains for sectors 0 to 127 only.
    QList<quint32> fat(128, kFree);
    fat[0] = kFatSector;
    fat[directory] = kEnd;
    if (mini)
        fat[miniFat] = kEnd;
    // Chains the data sectors in order. With 9 data sectors from sector 2, entries 2 to 9 each
    // point to the next sector and entry 10 ends the chain.
    for (int i = 0; i < dataSectors; ++i)
        fat[firstData + i] = i + 1 < dataSectors ? quint32(firstData + i + 1) : kEnd;
    // Header: signature, zero class id, versions 0x3E and 3, byte order, and sector shifts 9 and 6
    // (512 and 64 bytes). Then reserved bytes, 0 directory sectors, 1 table sector, the
    // directory's sector and a zero transaction number. Then the 4 096-byte mini cutoff, the mini
    // table's start and count, no extra table sectors, and the first table-sector entry naming
    // sector 0.
    QByteArray header = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0') + le(0x3E, 2) + le(3, 2) + le(0xFFFE, 2) +
                        le(9, 2) + le(6, 2) + QByteArray(6, '\0') + le(0, 4) + le(1, 4) + le(quint64(directory), 4) + le(0, 4) +
                        le(4096, 4) + le(mini ? miniFat : kEnd, 4) + le(mini ? 1 : 0, 4) + le(kEnd, 4) + le(0, 4) + le(0, 4);
    // The rest of the header's table-sector entries are free, filling it to 512 bytes.
    while (header.size() < 512)
        header += le(kFree, 4);
    const auto table = [](const QList<quint32>& entries) {
        QByteArray out;
        for (quint32 e : entries)
            out += le(e, 4);
        return out;
    };
    // Each entry is 128 bytes. It holds the UTF-16 name padded to 64 bytes, the name's length in
    // bytes with its terminator (18 for "Workbook"), type, colour, no siblings and the child. Then
    // come 36 zero bytes, the start sector, the size and a zero high size. Four entries fill one
    // sector.
    const auto entry = [&](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        e += QByteArray(64 - e.size(), '\0');
        e += le(quint64(name.isEmpty() ? 0 : (name.size() + 1) * 2), 2) + char(type) + char(1);
        e += le(kFree, 4) + le(kFree, 4) + le(child, 4) + QByteArray(16 + 4 + 16, '\0');
        return e + le(start, 4) + le(size, 4) + le(0, 4);
    };
    // The root's size is the padded mini stream (320 for a 300-byte stream), or its whole sectors
    // (512) for MiniWholeSectors, or 0 with no mini stream.
    const quint32 miniStreamSize = layout == Layout::MiniWholeSectors ? quint32(dataSectors * 512) : mini ? quint32(data.size()) : 0;
    // The root entry, whose child is entry 1, starts at the mini stream's sector. Workbook starts
    // at mini sector 0 or at its first regular sector, always with the stream's true size. Two
    // unused entries fill the sector.
    const QByteArray directorySector =
        entry(QStringLiteral("Root Entry"), 5, 1, mini ? quint32(firstData) : kEnd, miniStreamSize) +
        entry(QStringLiteral("Workbook"), 2, kFree, mini ? 0 : quint32(firstData), quint32(stream.size())) +
        entry({}, 0, kFree, kEnd, 0) + entry({}, 0, kFree, kEnd, 0);
    const QByteArray dataSectorsBytes = data + QByteArray(dataSectors * 512 - int(data.size()), '\0');
    // The directory placed last means a file cut short ends inside its unused entries.
    if (layout == Layout::DirectoryLast)
        return header + table(fat) + dataSectorsBytes + directorySector;
    if (!mini)
        return header + table(fat) + directorySector + dataSectorsBytes;
    // The mini table chains the mini sectors: 320 bytes are 5 of them, 0→1→2→3→4→end.
    QList<quint32> miniTable(128, kFree);
    const int miniSectors = int(data.size() / 64);
    for (int i = 0; i < miniSectors; ++i)
        miniTable[i] = i + 1 < miniSectors ? quint32(i + 1) : kEnd;
    // The mini stream's sectors come last, after the directory and the mini table.
    return header + table(fat) + directorySector + table(miniTable) + dataSectorsBytes;
}

// SST: the count and the strings' bytes, cut into its record and CONTINUE records at `cuts`
// (offsets in `strings`), each CONTINUE beginning with the bytes given with its cut (the option
// byte where it goes on inside a string's characters, or none).
QByteArray xlsSharedStrings(int count, const QByteArray& strings, const QList<QPair<int, QByteArray>>& cuts)
{
    QByteArray out;
    int from = 0;
    // The SST record begins with the total and unique counts, both `count`; each CONTINUE begins
    // with its cut's bytes instead.
    QByteArray lead = le(quint64(count), 4) + le(quint64(count), 4);
    quint16 type = 0x00FC;
    // Each cut closes the record so far and opens a CONTINUE at that offset. For "split" the
    // strings are 18 bytes cut at 6 and 16. The SST holds "ABC" of "ABCDEF". A CONTINUE with
    // option byte 0 holds "DEF", then "红色AB"'s count, wide option and 红色. The last CONTINUE, again
    // with option byte 0, holds "AB" compressed.
    for (const auto& cut : cuts) {
        out += biff(type, lead + strings.mid(from, cut.first - from));
        type = 0x003C;
        lead = cut.second;
        from = cut.first;
    }
    return out + biff(type, lead + strings.mid(from));
}

QJsonObject xlwtCell(const char* key, const QJsonValue& value)
{
    // A cell as write_workbook.py reads it, {key: value}; for example xlwtCell("n", 2040) gives
    // {"n": 2040}.
    return QJsonObject{{QLatin1String(key), value}};
}

QJsonObject xlwtFormula(const char* kind, const QJsonValue& value)
{
    // Formula "1+2" with a kept result of the given kind; for example xlwtFormula("n", 3) gives
    // {"f": "1+2", "r": ["n", 3]}.
    return QJsonObject{{QStringLiteral("f"), QStringLiteral("1+2")},
                       {QStringLiteral("r"), QJsonArray{QLatin1String(kind), value}}};
}

}  // namespace

// The files the cells() rows compare are written and read once in initTestCase. Every other test
// writes and reads a file of its own.
class WorkbookCellsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cells_data();
    void cells();
    void hostile_data();
    void hostile();
    void xlsRecords_data();
    void xlsRecords();
    void importReadsStoredCells_data();
    void importReadsStoredCells();
    void importRefusesAnUnreadableCell_data();
    void importRefusesAnUnreadableCell();
    void readAsShown_data();
    void readAsShown();
    void refusedWholeFiles_data();
    void refusedWholeFiles();

private:
    // Every file of the run sits in one temporary directory, removed with the test object.
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    // Filled once in initTestCase; cells() looks its rows up by file name.
    QMap<QString, QList<QVariantList>> read_;  // per file, rows 1..30 of sheet S, columns A..C
};

void WorkbookCellsTest::initTestCase()
{
    kopr::workbook::SetReaderProgram(QStringLiteral(KOPR_SHEETREAD_PROGRAM));
    QVERIFY(dir_.isValid());
    QString error;

    // .xls by xlwt (formula results as Excel keeps them: write_workbook.py adds them).
    for (const bool date1904 : {false, true}) {
        // Each row is [null, cell], so every kind lands in column B with A empty. The order of the
        // add calls is the order of the kinds in cells_data.
        QJsonArray rows;
        const auto add = [&](const QJsonValue& cell) { rows.append(QJsonArray{QJsonValue(), cell}); };
        add(xlwtCell("s", u("车辆 A&B")));
        add(xlwtCell("rich", QJsonArray{u("红色"), u("蓝色")}));
        add(xlwtCell("n", 2040));
        add(xlwtCell("n", 0.1));
        add(xlwtCell("b", true));
        add(xlwtCell("b", false));
        add(xlwtCell("e", QStringLiteral("#DIV/0!")));
        add(xlwtCell("d", QStringLiteral("2024-03-07")));
        add(xlwtCell("dt", QStringLiteral("2024-03-07 10:20:30")));
        add(xlwtFormula("s", u("合计")));
        add(xlwtFormula("n", 3));
        add(xlwtFormula("b", true));
        add(xlwtFormula("e", QStringLiteral("#N/A")));
        add(xlwtFormula("empty", 0));
        // A row with a null cell: row 15 has no value in B.
        add(QJsonValue());
        add(xlwtCell("s", QStringLiteral("end")));
        // The script takes the date system from date1904; sheet "Other" comes before "S".
        const QJsonObject description{
            {QStringLiteral("sheets"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Other")},
                                                              {QStringLiteral("rows"), QJsonArray{QJsonArray{xlwtCell("s", QStringLiteral("x"))}}}},
                                                  QJsonObject{{QStringLiteral("name"), QStringLiteral("S")}, {QStringLiteral("rows"), rows}}}},
            {QStringLiteral("date1904"), date1904}};
        QVERIFY2(kopr::test::WriteDescribed(path(date1904 ? QStringLiteral("xlwt1904.xls") : QStringLiteral("xlwt.xls")),
                                            description, &error), qPrintable(error));
    }

    // .xlsx by libxlsxwriter.
    {
        const QByteArray file = path(QStringLiteral("lib.xlsx")).toUtf8();
        lxw_workbook* book = workbook_new(file.constData());
        QVERIFY(book);
        workbook_add_worksheet(book, "Other");
        lxw_worksheet* ws = workbook_add_worksheet(book, "S");
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        lxw_format* dateTime = workbook_add_format(book);
        format_set_num_format(dateTime, "yyyy/m/d h:mm:ss");
        lxw_format* red = workbook_add_format(book);
        format_set_font_color(red, LXW_COLOR_RED);
        // r is 0-based, so r = 0 writes sheet row 1.
        int r = 0;
        worksheet_write_string(ws, r++, 1, "车辆 A&B", nullptr);
        lxw_rich_string_tuple first{nullptr, const_cast<char*>("红色")}, second{red, const_cast<char*>("蓝色")};
        lxw_rich_string_tuple* runs[] = {&first, &second, nullptr};
        worksheet_write_rich_string(ws, r++, 1, runs, nullptr);
        worksheet_write_number(ws, r++, 1, 2040, nullptr);
        worksheet_write_number(ws, r++, 1, 0.1, nullptr);
        worksheet_write_boolean(ws, r++, 1, 1, nullptr);
        worksheet_write_boolean(ws, r++, 1, 0, nullptr);
        ++r;  // no error cell: libxlsxwriter writes none (the XML workbook has them)
        lxw_datetime day{2024, 3, 7, 0, 0, 0}, moment{2024, 3, 7, 10, 20, 30};
        worksheet_write_datetime(ws, r++, 1, &day, date);
        worksheet_write_datetime(ws, r++, 1, &moment, dateTime);
        // The formula is written with its kept result "合计".
        worksheet_write_formula_str(ws, r++, 1, "=\"合\"&\"计\"", nullptr, "合计");
        worksheet_write_formula_num(ws, r++, 1, "=1+2", nullptr, 3);
        // Skips rows 12 to 15: the yes/no, error and empty-text formula results libxlsxwriter does
        // not make, and the empty row. So "end" lands on row 16, as in the other files.
        r += 4;
        worksheet_write_string(ws, r++, 1, "end", nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    }

    // .xlsx as XML: the kinds no writer makes. Shared strings: 0 "车辆 A&B", 1 "" (empty,
    // right after a text), 2 runs "红色" "蓝色" with a phonetic run that is not part of the text.
    for (const bool date1904 : {false, true}) {
        QByteArray rows;
        int r = 1;
        // Row 1 is shared string 0 and row 2 the runs of string 2.
        rows += xmlRow(r++, "<c r=\"@\" t=\"s\"><v>0</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"s\"><v>2</v></c>");
        // A cell without t is a number, and t="n" says the same.
        rows += xmlRow(r++, "<c r=\"@\"><v>2040</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"n\"><v>0.1</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"b\"><v>1</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"b\"><v>0</v></c>");
        // An error cell's value is its error text.
        rows += xmlRow(r++, "<c r=\"@\" t=\"e\"><v>#DIV/0!</v></c>");
        // 2024-03-07 in either date system, once by a built-in date format, once by a custom one.
        rows += xmlRow(r++, date1904 ? "<c r=\"@\" s=\"1\"><v>43896</v></c>" : "<c r=\"@\" s=\"1\"><v>45358</v></c>");
        // A fraction of .430902777778 is 10:20:30, 37 230 of a day's 86 400 seconds. 45358 and
        // 43896 differ by the 1 462 days between the two date systems.
        rows += xmlRow(r++, date1904 ? "<c r=\"@\" s=\"2\"><v>43896.430902777778</v></c>"
                                     : "<c r=\"@\" s=\"2\"><v>45358.430902777778</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"str\"><f>\"合\"&amp;\"计\"</f><v>合计</v></c>");
        rows += xmlRow(r++, "<c r=\"@\"><f>1+2</f><v>3</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"b\"><f>1=1</f><v>1</v></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"e\"><f>NA()</f><v>#N/A</v></c>");
        // A text formula whose result is empty reads "", not null.
        rows += xmlRow(r++, "<c r=\"@\" t=\"str\"><f>\"\"</f><v></v></c>");
        rows += xmlRow(r++, "<c r=\"@\" s=\"1\"/>");  // formatted, no value: empty
        rows += xmlRow(r++, "<c r=\"@\" t=\"inlineStr\"><is><t>end</t></is></c>");
        // The kinds of .xlsx alone, from row 20.
        r = 20;
        rows += xmlRow(r++, "<c r=\"@\" t=\"inlineStr\"><is><t>内联 text</t></is></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"inlineStr\"><is><r><t>红色</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 蓝色</t></r></is></c>");
        rows += xmlRow(r++, "<c r=\"@\" t=\"str\"><v>计算值</v></c>");  // a computed text kept without its formula
        rows += "<row r=\"23\"><c r=\"A23\" t=\"s\"><v>0</v></c><c r=\"B23\" t=\"s\"><v>1</v></c></row>";  // "" after a text
        rows += xmlRow(24, "<c r=\"@\" t=\"d\"><v>2024-03-07T10:20:30</v></c>");
        rows += "<row><c t=\"inlineStr\"><is><t>A25</t></is></c><c t=\"inlineStr\"><is><t>B25</t></is></c></row>";  // no references
        // Only the <t> text counts: string 2 reads 红色蓝色 without its phonetic run.
        const QList<QByteArray> strings{"<t>车辆 A&amp;B</t>", "<t/>",
                                        "<r><t>红色</t></r><r><rPr><b/></rPr><t>蓝色</t></r><rPh sb=\"0\" eb=\"1\"><t>ホン</t></rPh>"};
        // The date1904 flag of the workbook matches the values written above.
        QVERIFY(kopr::test::WriteZip(path(date1904 ? QStringLiteral("xml1904.xlsx") : QStringLiteral("xml.xlsx")),
                                     xlsxParts(rows, strings, {{14, {}}, {164, "yyyy/m/d\\ h:mm:ss"}}, date1904)));
    }

    // .ods as XML.
    {
        QByteArray rows;
        // A span inside a paragraph joins the paragraph's text.
        rows += odsRow("<table:table-cell office:value-type=\"string\"><text:p>车辆 <text:span>A&amp;B</text:span></text:p></table:table-cell>");
        rows += odsRow("<table:table-cell office:value-type=\"string\"><text:p>红色</text:p><text:p>蓝色</text:p></table:table-cell>");
        // The shown text "2,040" is ignored; the value attribute is read.
        rows += odsRow("<table:table-cell office:value-type=\"float\" office:value=\"2040\"><text:p>2,040</text:p></table:table-cell>");
        // A percentage reads by its value 0.1, not its shown "10%".
        rows += odsRow("<table:table-cell office:value-type=\"percentage\" office:value=\"0.1\"><text:p>10%</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"><text:p>FALSE</text:p></table:table-cell>");
        // An error cell keeps its error only as its shown text, with calcext:value-type error and
        // an empty string value.
        rows += odsRow("<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-07\"><text:p>07.03.24</text:p></table:table-cell>");
        // The date-time comes from its value; the shown "x" does not count.
        rows += odsRow("<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-07T10:20:30\"><text:p>x</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell table:formula=\"of:=&quot;合&quot;&amp;&quot;计&quot;\" office:value-type=\"string\" office:string-value=\"合计\"><text:p>合计</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell table:formula=\"of:=1+2\" office:value-type=\"float\" office:value=\"3\"><text:p>3</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell table:formula=\"of:=1=1\" office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell table:formula=\"of:=NA()\" office:value-type=\"string\" office:string-value=\"\" calcext:value-type=\"error\"><text:p>#N/A</text:p></table:table-cell>");
        rows += odsRow("<table:table-cell table:formula=\"of:=&quot;&quot;\" office:value-type=\"string\" office:string-value=\"\"><text:p/></table:table-cell>");
        // An annotation alone is no value, so row 15 reads empty.
        rows += odsRow("<table:table-cell><office:annotation><text:p>a note, not the value</text:p></office:annotation></table:table-cell>");
        rows += odsRow("<table:table-cell office:value-type=\"string\"><text:p>end</text:p></table:table-cell>");
        // Rows 17 to 19 as one repeated row of empty cells, so the next row is 20.
        rows += "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"3\"/></table:table-row>";
        // Row 20: spaces, a tab and a line break as OpenDocument writes them; a repeated cell.
        rows += odsRow("<table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"2\"/>b<text:tab/>c<text:line-break/>d</text:p></table:table-cell>");
        // One cell repeated over columns A and B, so B21 reads "7".
        rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"7\" table:number-columns-repeated=\"2\"/></table:table-row>";
        QVERIFY(kopr::test::WriteZip(path(QStringLiteral("odf.ods")), odsParts(rows)));
    }

    for (const QString& file : {QStringLiteral("xlwt.xls"), QStringLiteral("xlwt1904.xls"), QStringLiteral("lib.xlsx"),
                                QStringLiteral("xml.xlsx"), QStringLiteral("xml1904.xlsx"), QStringLiteral("odf.ods")}) {
        QList<QVariantList> rows;
        // The sheet is asked for as "s" and found as "S". Each file is read as 30 rows of three
        // columns.
        QVERIFY2(kopr::workbook::ReadSheet(path(file), QStringLiteral("s"), 30, 3, &rows, &error), qPrintable(file + error));
        read_[file] = rows;
    }
}

void WorkbookCellsTest::cells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");  // sheet row (column B, unless noted)
    QTest::addColumn<QVariant>("expected");
    // The kinds every format stores, rows 1 to 16.
    const QList<Kind> kinds{
        {"shared text", u("车辆 A&B")},
        {"rich-text runs joined", u("红色蓝色")},
        {"whole number", QStringLiteral("2040")},
        {"fraction", QStringLiteral("0.1")},
        {"yes", QStringLiteral("True")},
        {"no", QStringLiteral("False")},
        {"error", QStringLiteral("#DIV/0!")},
        {"date", QStringLiteral("2024-03-07")},
        {"date and time", QStringLiteral("2024-03-07 10:20:30")},
        {"formula text", u("合计")},
        {"formula number", QStringLiteral("3")},
        {"formula yes/no", QStringLiteral("True")},
        {"formula error", QStringLiteral("#N/A")},
        {"formula empty text", QString(QLatin1String(""))},
        {"empty", QVariant()},
        {"the row after", QStringLiteral("end")},
    };
    for (const char* file : {"xlwt.xls", "xlwt1904.xls", "lib.xlsx", "xml.xlsx", "xml1904.xlsx", "odf.ods"}) {
        for (int i = 0; i < kinds.size(); ++i) {
            const QString f = QLatin1String(file);
            QVariant expected = kinds[i].expected;
            // For lib.xlsx, index 6 is row 7 and indexes 11 to 14 are rows 12 to 15, the rows it
            // leaves unwritten.
            if (f == QLatin1String("lib.xlsx") && (i == 6 || (i >= 11 && i <= 14)))
                continue;  // libxlsxwriter writes no error cell, no yes/no, error or empty formula result
            // .ods keeps paragraphs apart, so 红色 and 蓝色 read on two lines.
            if (f == QLatin1String("odf.ods") && i == 1)
                expected = u("红色\n蓝色");  // two paragraphs are two lines
            // Kind i sits on sheet row i + 1.
            QTest::addRow("%s: %s", file, kinds[i].name) << f << i + 1 << expected;
        }
    }
    QTest::newRow("xlsx: inline string") << "xml.xlsx" << 20 << QVariant(u("内联 text"));
    QTest::newRow("xlsx: inline runs") << "xml.xlsx" << 21 << QVariant(u("红色 蓝色"));
    QTest::newRow("xlsx: str without formula") << "xml.xlsx" << 22 << QVariant(u("计算值"));
    // Column A holds "车辆 A&B" (shared string 0); the empty shared string after it stays empty.
    QTest::newRow("xlsx: empty shared string") << "xml.xlsx" << 23 << QVariant(QString(QLatin1String("")));
    QTest::newRow("xlsx: ISO date cell") << "xml.xlsx" << 24 << QVariant(QStringLiteral("2024-03-07 10:20:30"));
    // The cells of row 25 have no references and take A and B in turn.
    QTest::newRow("xlsx: cells without references") << "xml.xlsx" << 25 << QVariant(QStringLiteral("B25"));
    QTest::newRow("ods: spaces, tab, line break") << "odf.ods" << 20 << QVariant(QStringLiteral("a  b\tc\nd"));
    QTest::newRow("ods: repeated cell") << "odf.ods" << 21 << QVariant(QStringLiteral("7"));
}

void WorkbookCellsTest::cells()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(QVariant, expected);
    const QList<QVariantList>& rows = read_.value(file);
    QVERIFY(rows.size() >= row);
    // Every row read has exactly the three columns asked.
    QCOMPARE(rows.at(row - 1).size(), 3);
    const QVariant got = rows.at(row - 1).at(1);
    // Empty means null here, while a formula's empty text must be a non-null empty string.
    QCOMPARE(got.isNull(), expected.isNull());
    QCOMPARE(got, expected);
    QCOMPARE(rows.first().at(0), QVariant());  // column A of row 1 is empty in every file
}

void WorkbookCellsTest::hostile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");          // rows read, -1 refused
    QTest::addColumn<QString>("expected");  // the value of A1, or a part of the refusal
    QTest::newRow("cells at XFD1048576") << "far" << 1 << "near";
    QTest::newRow("dimension to XFD1048576, rows repeated to the end") << "ods far" << 2000 << "all";
    QTest::newRow("member that inflates to 1 GB") << "bomb" << -1 << "more than a workbook part may hold";
    QTest::newRow("member that inflates past its directory size") << "lying bomb" << -1 << "more than its directory size";
    QTest::newRow("document type declaration") << "doctype" << -1 << "document type declaration";
    QTest::newRow("rows out of order") << "order" << -1 << "out of order";
}

void WorkbookCellsTest::hostile()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(QString, expected);
    // Only "ods far" makes an .ods file; the others are .xlsx, their names with dashes for spaces.
    QString file = path(kind + (kind.startsWith(QLatin1String("ods")) ? QStringLiteral(".ods") : QStringLiteral(".xlsx")));
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    if (kind == QLatin1String("far")) {
        // Row 1 holds "near" in A1 and a number in the last column XFD, and row 1048576 another
        // number, with the dimension spanning the whole grid. Reading 2000 rows of 143 columns
        // yields one row whose last cell is empty.
        QVERIFY(kopr::test::WriteZip(file, xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>near</t></is></c><c r=\"XFD1\"><v>1</v></c></row>"
                                                     "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>",
                                                     {}, {}, false, "A1:XFD1048576")));
    } else if (kind == QLatin1String("ods far")) {
        // One row repeated 1 048 576 times, each a cell repeated 16 384 times. The read stops at
        // 2000 rows of 143 "all" cells.
        QVERIFY(kopr::test::WriteZip(file, odsParts("<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                                                    "office:value-type=\"string\" table:number-columns-repeated=\"16384\"><text:p>all</text:p>"
                                                    "</table:table-cell></table:table-row>")));
    } else if (kind.endsWith(QLatin1String("bomb"))) {
        // A sheet of "<worksheet><sheetData>" and a gigabyte of blanks, deflated piece by piece:
        // each piece of 1 MB deflates alike after a full flush, so the file stays small.
        z_stream z{};
        // Raw deflate again, at level 9 and memory level 9.
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        const QByteArray head = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const QByteArray blanks(1 << 20, ' ');
        const auto deflatePiece = [&](const QByteArray& in, int flush) {
            // The 64 spare bytes beyond deflateBound leave room for the marker a full flush adds.
            QByteArray out(int(deflateBound(&z, uLong(in.size())) + 64), Qt::Uninitialized);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            z.avail_in = uInt(in.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            // The piece is the part of the buffer deflate filled.
            out.resize(out.size() - qsizetype(z.avail_out));
            return out;
        };
        QByteArray body = deflatePiece(head, Z_FULL_FLUSH);
        // Deflated once and repeated 1024 times: 1024 × 1 MB is 1 GB of blanks after the head.
        const QByteArray piece = deflatePiece(blanks, Z_FULL_FLUSH);
        for (int i = 0; i < 1024; ++i)
            body += piece;
        // An empty final piece ends the deflate stream.
        body += deflatePiece(QByteArray(), Z_FINISH);
        deflateEnd(&z);
        QList<ZipMember> parts = xlsxParts({}, {}, {}, false);
        // The head plus 1 GB is the true inflated size. "bomb" declares it and "lying bomb"
        // declares 4096, so one case meets the bound on a part's size and the other the
        // directory's size.
        const quint64 inflated = quint64(head.size()) + (quint64(1) << 30);
        // The last part, sheet "S", is replaced by the pre-deflated body.
        parts.last() = ZipMember{QStringLiteral("xl/worksheets/sheet2.xml"), {}, body,
                                 kind == QLatin1String("bomb") ? inflated : 4096};
        QVERIFY(kopr::test::WriteZip(file, parts));
        // The whole file stays under 4 MB.
        QVERIFY(QFileInfo(file).size() < 4 << 20);
    } else if (kind == QLatin1String("doctype")) {
        QList<ZipMember> parts = xlsxParts({}, {}, {}, false);
        // parts[5] is the shared strings; entity b would expand to eight copies of a.
        parts[5].data = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><sst><si><t>&b;</t></si></sst>";
        QVERIFY(kopr::test::WriteZip(file, parts));
    } else {
        // "order": row 2 is written before row 1, which .xlsx refuses.
        QVERIFY(kopr::test::WriteZip(file, xlsxParts(xmlRow(2, "<c r=\"@\"><v>2</v></c>") + xmlRow(1, "<c r=\"@\"><v>1</v></c>"), {}, {}, false)));
    }
    QList<QVariantList> got;
    QString error;
    // 2000 rows of 143 columns.
    const bool ok = kopr::workbook::ReadSheet(file, QStringLiteral("S"), 2000, 143, &got, &error);
    if (rows < 0) {
        QVERIFY(!ok);
        QVERIFY(got.isEmpty());
        // Every refusal starts with the same prefix and the file's path.
        QVERIFY2(error.startsWith(QStringLiteral("无法读取文件 [") + file + QStringLiteral("]：")), qPrintable(error));
        QVERIFY2(error.contains(expected), qPrintable(error));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(got.size(), rows);
    for (const QVariantList& row : std::as_const(got))
        QCOMPARE(row.size(), 143);  // never wider than asked
    QCOMPARE(got.first().first(), QVariant(expected));
    // In "far" the last column asked is past column XFD's value, so the last cell of its one row
    // is empty; "ods far" fills every cell.
    QCOMPARE(got.last().last(), kind == QLatin1String("far") ? QVariant() : QVariant(expected));
}

void WorkbookCellsTest::xlsRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantList>("expected");  // column B of rows 1.., when read
    QTest::addColumn<QString>("refusal");        // a part of the refusal, when refused
    // Three text formula results, then a plain number on row 4.
    const QVariantList formulaTexts{u("合计"), u("数组"), u("表"), QStringLiteral("7")};
    QTest::newRow("formula texts after SHRFMLA, ARRAY, TABLE") << "formulas" << formulaTexts << QString();
    QTest::newRow("file ends inside its directory, last") << "dir last" << QVariantList{u("车辆")} << QString();
    QTest::newRow("file ends inside the stream's last sector") << "stream last" << QVariantList{u("车辆")} << QString();
    QTest::newRow("file ends inside the stream") << "stream cut" << QVariantList() << "cut short";
    QTest::newRow("file ends inside the mini stream's last sector") << "mini last" << QVariantList{u("车辆")} << QString();
    QTest::newRow("file ends inside the mini stream") << "mini cut" << QVariantList() << "damaged compound file mini stream";
    // The root entry counts the mini stream's whole last sector, which the file ends inside.
    const QVariantList miniCells{u("车辆"), QStringLiteral("44")};
    QTest::newRow("mini stream of whole sectors, file 11 bytes short") << "whole 11 short" << miniCells << QString();
    QTest::newRow("mini stream of whole sectors, file ends at the stream's end") << "whole to the end" << miniCells << QString();
    QTest::newRow("mini stream of whole sectors, file ends inside the stream") << "whole cut" << QVariantList()
                                                                              << "mini stream (stream Workbook cut short)";
    QTest::newRow("rows out of order") << "order"
                                       << QVariantList{u("甲"), u("乙 own"), QStringLiteral("3"), QVariant(), QStringLiteral("True")}
                                       << QString();
    QTest::newRow("negative number in a date cell") << "negative date" << QVariantList{QStringLiteral("-5"), QStringLiteral("2024-03-07")}
                                                    << QString();
    // Day 60 is the 1900-02-29 Excel counts and shows, which the calendar does not have.
    QTest::newRow("days 59 to 61 in a date cell") << "day 60"
                                                  << QVariantList{QStringLiteral("1900-02-28"), QStringLiteral("60"),
                                                                  QStringLiteral("60.5"), QStringLiteral("1900-03-01")}
                                                  << QString();
    QTest::newRow("text of 32 767 characters") << "32767" << QVariantList{QString(32767, QLatin1Char('a'))} << QString();
    QTest::newRow("text of 32 768 characters, 1 byte each") << "32768" << QVariantList() << "longer than a cell may hold";
    QTest::newRow("shared strings split with option bytes") << "split" << QVariantList{u("ABCDEF"), u("红色AB")} << QString();
    QTest::newRow("shared string broken by an empty CONTINUE") << "empty continue" << QVariantList()
                                                               << "string 1 of 2 cannot be read whole";
}

void WorkbookCellsTest::xlsRecords()
{
    QFETCH(QString, kind);
    QFETCH(QVariantList, expected);
    QFETCH(QString, refusal);
    QByteArray file;
    if (kind == QLatin1String("formulas")) {
        // FORMULA, then its shared, array or table formula, then the STRING with its text.
        const QByteArray refU = le(0, 2) + le(0, 2) + le(1, 1) + le(1, 1);
        // Row 1: FORMULA with PtgExp, SHRFMLA over the 6-byte range of that one cell (rows 0 to 0,
        // columns 1 to 1) with its 3-byte expression, then STRING "合计".
        QByteArray cells = xlsTextFormula(0, 1, 0x01) + biff(0x04BC, refU + le(0, 1) + le(1, 1) + le(3, 2) + "\x1E\x01\x00") +
                           biff(0x0207, xlsString(u("合计")));
        // Row 2: FORMULA with PtgExp, ARRAY over row 1 column 1, then STRING "数组".
        cells += xlsTextFormula(1, 1, 0x01) + biff(0x0221, le(1, 2) + le(1, 2) + le(1, 1) + le(1, 1) + le(0, 2) + le(0, 4) + le(3, 2) + "\x1E\x01\x00") +
                 biff(0x0207, xlsString(u("数组")));
        // Row 3: FORMULA with PtgTbl, TABLE over row 2 column 1, then STRING "表".
        cells += xlsTextFormula(2, 1, 0x02) + biff(0x0236, le(2, 2) + le(2, 2) + le(1, 1) + le(1, 1) + QByteArray(10, '\0')) +
                 biff(0x0207, xlsString(u("表")));
        // Row 4: the number 7, read as "7".
        cells += xlsNumber(3, 1, 7);
        file = compoundFile(xlsStream(cells));
    } else if (kind == QLatin1String("dir last") || kind.startsWith(QLatin1String("stream")) || kind.startsWith(QLatin1String("mini"))) {
        // 11 bytes short: the unused last directory entry's tail, or sector bytes past the
        // (mini) stream's end. Cut into the stream, the file is damaged: its last sector holds
        // 100 bytes of the stream, of which 90 are left.
        const QByteArray cells = biff(0x0204, xlsCell(0, 1) + xlsString(u("车辆")));
        const bool mini = kind.startsWith(QLatin1String("mini"));
        // Without mini the stream is padded to 4 196 bytes: 8 full sectors and 100 bytes in a
        // ninth. With mini it stays small and goes into the mini stream.
        const QByteArray stream = xlsStream(cells, {}, mini ? 0 : 4096 + 100);
        file = compoundFile(stream, kind == QLatin1String("dir last") ? Layout::DirectoryLast : mini ? Layout::Mini : Layout::DirectoryFirst);
        if (mini)
            QVERIFY(stream.size() < 4096 && stream.size() % 512 < 512 - 64 - 11);  // the mini stream ends 11 bytes before its sector
        // Chops 11 bytes for the cases that still read. "stream cut" chops 422, leaving 90 of the
        // last sector's 100 stream bytes. "mini cut" chops the sector's tail after the stream plus
        // one stream byte.
        file.chop(kind.endsWith(QLatin1String(" cut")) ? (mini ? 512 - stream.size() % 512 + 1 : 512 - 90) : 11);
    } else if (kind.startsWith(QLatin1String("whole"))) {
        // Cut 11 bytes short, as a PHP library writes it; right after the stream's last byte; or
        // into that byte.
        const QByteArray cells = biff(0x0204, xlsCell(0, 1) + xlsString(u("车辆"))) + xlsNumber(1, 1, 44);
        const QByteArray stream = xlsStream(cells, {}, 0);
        const int tail = 512 - int(stream.size() % 512);  // the bytes of the last sector after the stream
        QVERIFY(stream.size() < 4096 && tail >= 11 && tail < 512);
        file = compoundFile(stream, Layout::MiniWholeSectors);
        // Chops 11 bytes, exactly the tail so the file ends at the stream's last byte, or the tail
        // plus one so it cuts into it.
        file.chop(kind == QLatin1String("whole 11 short") ? 11 : kind == QLatin1String("whole to the end") ? tail : tail + 1);
    } else if (kind == QLatin1String("order")) {
        // Rows 3, 1, a row past the asked ones, 2 and 5; a shared string held for row 1.
        const QByteArray sst = xlsSharedStrings(2, xlsString(u("甲")) + xlsString(u("乙")), {});
        // Row 3 holds the number 3 and row 1 shared string 0. A number on row 5001 lies past the
        // 10 rows asked.
        QByteArray cells = xlsNumber(2, 1, 3) + biff(0x00FD, xlsCell(0, 1) + le(0, 4)) + xlsNumber(5000, 1, 9);
        // Row 2: "乙 own" written directly in B, and shared string 1 in A.
        cells += biff(0x0204, xlsCell(1, 1) + xlsString(u("乙 own"))) + biff(0x00FD, xlsCell(1, 0) + le(1, 4));
        // Row 5 holds a cell read as True. A number in column F lies past the three columns asked.
        cells += biff(0x0205, xlsCell(4, 1) + le(1, 1) + le(0, 1)) + xlsNumber(0, 5, 1);
        file = compoundFile(xlsStream(cells, sst), Layout::DirectoryLast);
    } else if (kind.startsWith(QLatin1String("3276"))) {
        // A label of 32 767 or 32 768 'a', as the kind's digits give.
        file = compoundFile(xlsStream(xlsLabel(0, 1, QByteArray(kind.toInt(), 'a'))));
    } else if (kind == QLatin1String("negative date") || kind == QLatin1String("day 60")) {
        // XF 0 general, XF 1 the built-in date format 14.
        const QByteArray xfs = biff(0x00E0, le(0, 2) + le(0, 2) + QByteArray(16, '\0')) + biff(0x00E0, le(0, 2) + le(14, 2) + QByteArray(16, '\0'));
        // Every number is written under XF 1, the date format.
        const QList<double> numbers = kind == QLatin1String("day 60") ? QList<double>{59, 60, 60.5, 61} : QList<double>{-5, 45358};
        QByteArray cells;
        for (int i = 0; i < numbers.size(); ++i)
            cells += xlsNumber(i, 1, numbers.at(i), 1);
        file = compoundFile(xlsStream(cells, xfs));
    } else {
        // "ABCDEF" cut after "ABC"; "红色AB" cut after 红色, going on compressed. Broken: an
        // empty CONTINUE where "DEF" goes on, then "DEF" without the option byte it needs, and
        // "@" (taking 'D' for that byte once read "ABCEF\x01" and "").
        const bool split = kind == QLatin1String("split");
        // "ABCDEF" takes 9 bytes: count, option 0, six letters. For "split", "红色AB" follows with
        // count 4, option 1, 红色 as four bytes, then "AB". For the broken case, "@" follows, and
        // both cuts fall at offset 6 with no leading bytes.
        const QByteArray strings = le(6, 2) + char(0) + "ABCDEF" +
                                   (split ? le(4, 2) + char(1) + xlsString(u("红色")).mid(3) + "AB" : xlsString(QStringLiteral("@")));
        const QList<QPair<int, QByteArray>> cuts =
            split ? QList<QPair<int, QByteArray>>{{6, QByteArray(1, '\0')}, {16, QByteArray(1, '\0')}}
                  : QList<QPair<int, QByteArray>>{{6, QByteArray()}, {6, QByteArray()}};
        // Column B of rows 1 and 2 holds shared strings 0 and 1.
        const QByteArray cells = biff(0x00FD, xlsCell(0, 1) + le(0, 4)) + biff(0x00FD, xlsCell(1, 1) + le(1, 4));
        file = compoundFile(xlsStream(cells, xlsSharedStrings(2, strings, cuts)));
    }
    const QString at = path(kind + QStringLiteral(".xls")).replace(QLatin1Char(' '), QLatin1Char('-'));
    QFile out(at);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    QList<QVariantList> got;
    QString error;
    // 10 rows of 3 columns.
    const bool ok = kopr::workbook::ReadSheet(at, QStringLiteral("S"), 10, 3, &got, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QVariantList columnB;
    for (const QVariantList& row : std::as_const(got)) {
        QCOMPARE(row.size(), 3);
        columnB << row.at(1);
    }
    QCOMPARE(columnB, expected);
    // Row 2's column A is shared string 1.
    if (kind == QLatin1String("order"))
        QCOMPARE(got.at(1).at(0), QVariant(u("乙")));
}

void WorkbookCellsTest::importReadsStoredCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("inline and computed texts, xlsx") << "inline.xlsx";
    QTest::addRow("empty shared string, xlsx") << "empty.xlsx";
    QTest::addRow("yes/no, xls") << "flags.xls";
    QTest::addRow("yes/no, xlsx") << "flags.xlsx";
    QTest::addRow("yes/no, ods") << "flags.ods";
}

// Imports through 导EXCALL表: row 1 captions, rows 2 and 3 vehicles BV1 and BV2 whose 车辆制造国
// (and the column after it) hold the kind's cells, and the rows checked in 公告参数A.
void WorkbookCellsTest::importReadsStoredCells()
{
    QFETCH(QString, file);
    TestEnvironment env;
    const QStringList columns = kopr::exchange::VehicleStagingColumns();
    // The sheet's columns follow the staging columns, so this index is the sheet column of 车辆制造国.
    // Being above 0 leaves a column before it for the key.
    const int country = int(columns.indexOf(u("车辆制造国")));
    QVERIFY(country > 0);
    const QString at = env.path(file);
    QStringList expected;  // 车辆制造国 and the column after it, of BV1 then BV2
    if (file == QLatin1String("inline.xlsx") || file == QLatin1String("empty.xlsx")) {
        const auto ref = [&](int column, int row) {
            QByteArray letters;
            // Turns a 0-based column into letters: 0 gives A, 25 gives Z, and 26 gives AA.
            for (int c = column + 1; c > 0; c = (c - 1) / 26)
                letters.prepend(char('A' + (c - 1) % 26));
            return letters + QByteArray::number(row);
        };
        QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Brevik编号</t></is></c></row>";
        // Row r's key is shared string r, so row 2 is BV1 and row 3 is BV2.
        QList<QByteArray> strings{"<t>中国</t>", "<t></t>", "<t>BV1</t>", "<t>BV2</t>"};
        for (int r = 2; r <= 3; ++r) {
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"" + ref(0, r) + "\" t=\"s\"><v>" + QByteArray::number(r) + "</v></c>";
            // inline.xlsx puts an inline 德国 and a computed text kept without its formula side by
            // side.
            if (file == QLatin1String("inline.xlsx"))
                rows += "<c r=\"" + ref(country, r) + "\" t=\"inlineStr\"><is><t>德国</t></is></c>"
                        "<c r=\"" + ref(country + 1, r) + "\" t=\"str\"><v>计算" + QByteArray::number(r) + "</v></c>";
            else  // 中国 in the column before, then the empty shared string
                rows += "<c r=\"" + ref(country - 1, r) + "\" t=\"s\"><v>0</v></c><c r=\"" + ref(country, r) + "\" t=\"s\"><v>1</v></c>"
                        "<c r=\"" + ref(country + 1, r) + "\" t=\"s\"><v>0</v></c>";
            rows += "</row>";
        }
        QList<ZipMember> parts = xlsxParts(rows, strings, {}, false);
        // The sheet is named after the staging table.
        parts[2].data.replace("name=\"S\"", "name=\"公告参数A\"");
        QVERIFY(kopr::test::WriteZip(at, parts));
        expected = file == QLatin1String("inline.xlsx")
                       ? QStringList{u("德国"), u("计算2"), u("德国"), u("计算3")}
                       : QStringList{QString(QLatin1String("")), u("中国"), QString(QLatin1String("")), u("中国")};
    } else if (file == QLatin1String("flags.ods")) {
        QByteArray rows = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Brevik编号</text:p></table:table-cell></table:table-row>";
        // The repeated empty cell spans columns B up to the one before 车辆制造国, so the two flags
        // land on it and the next column.
        for (int r = 1; r <= 2; ++r)
            rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>BV" + QByteArray::number(r) +
                    "</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"" + QByteArray::number(country - 1) +
                    "\"/><table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
                    "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"/></table:table-row>";
        QList<ZipMember> parts = odsParts(rows);
        // parts[1] is content.xml.
        parts[1].data.replace("table:name=\"S\"", "table:name=\"公告参数A\"");
        QVERIFY(kopr::test::WriteZip(at, parts));
        expected = QStringList{QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("False")};
    } else if (file == QLatin1String("flags.xls")) {
        QJsonArray rows{QJsonArray{xlwtCell("s", u("Brevik编号"))}};
        for (int r = 1; r <= 2; ++r) {
            QJsonArray row{xlwtCell("s", QStringLiteral("BV%1").arg(r))};
            // Nulls pad the row up to the 车辆制造国 column.
            while (row.size() < country)
                row.append(QJsonValue());
            row.append(xlwtCell("b", true));
            row.append(xlwtCell("b", false));
            rows.append(row);
        }
        QString error;
        QVERIFY2(kopr::test::WriteDescribed(at, QJsonObject{{QStringLiteral("sheets"), QJsonArray{QJsonObject{
                                                 {QStringLiteral("name"), u("公告参数A")}, {QStringLiteral("rows"), rows}}}}},
                                            &error), qPrintable(error));
        expected = QStringList{QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("False")};
    } else {
        // flags.xlsx, written with libxlsxwriter.
        const QByteArray name = at.toUtf8();
        lxw_workbook* book = workbook_new(name.constData());
        lxw_worksheet* ws = workbook_add_worksheet(book, "公告参数A");
        worksheet_write_string(ws, 0, 0, "Brevik编号", nullptr);
        for (int r = 1; r <= 2; ++r) {
            worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("BV%1").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_boolean(ws, lxw_row_t(r), lxw_col_t(country), 1, nullptr);
            worksheet_write_boolean(ws, lxw_row_t(r), lxw_col_t(country + 1), 0, nullptr);
        }
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        expected = QStringList{QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("False")};
    }
    ImportDialog* dialog = ImportDialog::Show(u("导EXCALL表"));
    dialog->Text1()->setText(at);
    dialog->ImportSheetToTable();
    // The question and the cleared report; on any other count the failure prints the texts.
    QVERIFY2(env.messages.requests.size() == 2, qPrintable(env.messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(env.messages.requests.at(1).text, u("整车维护数据表清零成功！"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM \"公告参数A\"")).toInt(), 2);
    QStringList got;
    bool ok = false;
    // Sorted by key, so BV1's two values come first.
    QSqlQuery q = env.db().query(QStringLiteral("SELECT %1, %2 FROM \"公告参数A\" ORDER BY \"Brevik编号\"")
                                     .arg(kopr::db::QuoteIdent(columns.at(country)), kopr::db::QuoteIdent(columns.at(country + 1))),
                                 {}, &ok);
    QVERIFY(ok);
    while (q.next()) {
        QVERIFY(!q.value(0).isNull() && !q.value(1).isNull());  // "" is stored as "", not as no value
        got << q.value(0).toString() << q.value(1).toString();
    }
    QCOMPARE(got, expected);
    // Unloaded here, since this test class has no cleanup of its own.
    ImportDialog::Unload(u("导EXCALL表"));
}

void WorkbookCellsTest::importRefusesAnUnreadableCell_data()
{
    QTest::addColumn<QByteArray>("cell");  // cell B2 of the sheet
    QTest::addColumn<QString>("reason");
    QTest::newRow("number that is none") << QByteArray("<c r=\"B2\"><v>12abc</v></c>") << "cannot read cell B2";
    QTest::newRow("shared string not held") << QByteArray("<c r=\"B2\" t=\"s\"><v>7</v></c>") << "cannot read cell B2";
    QTest::newRow("yes/no that is neither") << QByteArray("<c r=\"B2\" t=\"b\"><v>2</v></c>") << "cannot read cell B2";
    // A strict date the calendar does not have (a number in a date format that shows no date,
    // negative, 0 or Excel's day 60, reads as the number).
    QTest::newRow("date that is no date") << QByteArray("<c r=\"B2\" t=\"d\"><v>1900-02-29</v></c>") << "cannot read cell B2";
}

void WorkbookCellsTest::importRefusesAnUnreadableCell()
{
    QFETCH(QByteArray, cell);
    QFETCH(QString, reason);
    TestEnvironment env;
    KOPR_EXEC(env, QStringLiteral("INSERT INTO \"公告参数A\" (\"Brevik编号\") VALUES ('kept')"));
    const QString at = env.path(QStringLiteral("bad.xlsx"));
    // A2 holds key BV1, and style 1 is the built-in date format 14, though the cells tested do not
    // use it.
    QList<ZipMember> parts = xlsxParts("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>BV1</t></is></c>" + cell + "</row>", {}, {{14, {}}}, false);
    parts[2].data.replace("name=\"S\"", "name=\"公告参数A\"");
    QVERIFY(kopr::test::WriteZip(at, parts));
    ImportDialog* dialog = ImportDialog::Show(u("导EXCALL表"));
    dialog->Text1()->setText(at);
    dialog->ImportSheetToTable();
    QCOMPARE(env.messages.requests.size(), 2);  // the question and the failure: no cleared message
    const QString text = env.messages.lastText();
    // The failure names the file and says a cell could not be read, with the reason checked next.
    QVERIFY2(text.startsWith(QStringLiteral("导入失败！\r\n无法读取文件 [") + at + QStringLiteral("]：单元格无法读取（")), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    // The kept row is still the table's only row.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT \"Brevik编号\" FROM \"公告参数A\"")).toString(), QStringLiteral("kept"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM \"公告参数A\"")).toInt(), 1);
    ImportDialog::Unload(u("导EXCALL表"));
}

// One cell B1 in a workbook of its own: dates, times and durations as their number formats show
// them, escapes and empty values of .xlsx, and the dates and texts no cell may hold.
void WorkbookCellsTest::readAsShown_data()
{
    // "xlsx", "xlsx 1904 x15" (1904 system, Excel 2013's extLst), "ods", or "ods styled" (time
    // styles as LibreOffice writes them: ce1 HH:MM, ce2 [HH]:MM, the default of column B)
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("cell");    // .xlsx: the <c> with @ for its reference; .ods: the table-cell
    QTest::addColumn<QByteArray>("format");  // .xlsx style 1: a built-in id or a custom code
    QTest::addColumn<QVariant>("expected");  // the value read (null: empty)
    QTest::addColumn<QString>("refusal");    // or a part of the refusal
    // Adds a data row; an empty refusal means the cell must read.
    const auto row = [](const char* name, const char* kind, const QByteArray& cell, const QByteArray& format,
                        const QVariant& expected, const QString& refusal = {}) {
        QTest::newRow(name) << QString::fromLatin1(kind) << cell << format << expected << refusal;
    };
    // none: the cell must read empty.
    const QVariant none;
    // The date system: only the main workbookPr sets it.
    row("1904 system beside x15:workbookPr", "xlsx 1904 x15", "<c r=\"@\" s=\"1\"><v>43896</v></c>", "14", u("2024-03-07"));
    // Escapes: shared string 0 is "ABC_x000D_\nDEF_x005F_x000D_".
    row("escapes in a shared string", "xlsx", "<c r=\"@\" t=\"s\"><v>0</v></c>", "", u("ABC\r\nDEF_x000D_"));
    // _x0009_ is a tab and the lowercase _x005f_ an underscore, so "_x005f_c" reads "_c"; the runs
    // join.
    row("escapes in an inline string", "xlsx", "<c r=\"@\" t=\"inlineStr\"><is><r><t>a_x0009_b</t></r><r><t>_x005f_c</t></r></is></c>", "", u("a\tb_c"));
    // _x000D_ is a carriage return, and the two escaped UTF-16 surrogate halves join into one
    // character.
    row("escapes in a formula text", "xlsx", "<c r=\"@\" t=\"str\"><f>A1</f><v>x_x000D_y_xD83D__xDE00_</v></c>", "", u("x\ry\xF0\x9F\x98\x80"));
    // Zero and negative numbers in date and time formats.
    row("0 in a time format (midnight)", "xlsx", "<c r=\"@\" s=\"1\"><v>0</v></c>", "20", u("00:00:00"));
    // A duration format shows 0 as the number "0".
    row("0 in a duration format", "xlsx", "<c r=\"@\" s=\"1\"><v>0</v></c>", "[h]:mm:ss", u("0"));
    // A formula's 0 in a date format reads as the number, not as a day.
    row("0 from a formula in a date format (00/01/1900)", "xlsx", "<c r=\"@\" s=\"1\"><f>A1</f><v>0</v></c>", "14", u("0"));
    // Below 0 no day exists, so the number stays.
    row("negative number in a date format", "xlsx", "<c r=\"@\" s=\"1\"><v>-5</v></c>", "yyyy-mm-dd", u("-5"));
    // Day 60 of the 1900 system is the 1900-02-29 Excel counts and shows, which the calendar does
    // not have: it stays the number, with or without a time; the days around it are dates. The
    // 1904 system and strict dates have no such day.
    row("day 59 in a date format", "xlsx", "<c r=\"@\" s=\"1\"><v>59</v></c>", "14", u("1900-02-28"));
    // Day 60 stays "60", while 59 and 61 are the dates around it.
    row("day 60 in a date format", "xlsx", "<c r=\"@\" s=\"1\"><v>60</v></c>", "14", u("60"));
    row("day 60 and a time in a date-time format", "xlsx", "<c r=\"@\" s=\"1\"><v>60.5</v></c>", "yyyy-mm-dd hh:mm:ss", u("60.5"));
    row("day 60 in a time format", "xlsx", "<c r=\"@\" s=\"1\"><v>60.25</v></c>", "21", u("60.25"));
    row("day 61 in a date format", "xlsx", "<c r=\"@\" s=\"1\"><v>61</v></c>", "14", u("1900-03-01"));
    // In the 1904 system day 60 is an ordinary date, 1904-03-01.
    row("day 60 in the 1904 system", "xlsx 1904 x15", "<c r=\"@\" s=\"1\"><v>60</v></c>", "14", u("1904-03-01"));
    // A strict date of a day the calendar lacks is refused, with the date quoted.
    row("strict 1900-02-29", "xlsx", "<c r=\"@\" t=\"d\"><v>1900-02-29</v></c>", "", none, u("its date is \"1900-02-29\""));
    // Times of day and durations.
    row("strict time of day, seconds rounded", "xlsx", "<c r=\"@\" t=\"d\"><v>10:59:59.9999999999984</v></c>", "", u("11:00:00"));
    // PT0H11M is 11 minutes, 11/1440 of a day, read as NumberText writes that fraction.
    row("strict duration", "xlsx", "<c r=\"@\" t=\"d\"><v>PT0H11M0.000S</v></c>", "", kopr::workbook::NumberText(11.0 / 1440));
    // 0.5 of a day is noon.
    row("built-in time format", "xlsx", "<c r=\"@\" s=\"1\"><v>0.5</v></c>", "21", u("12:00:00"));
    row("the same as a custom code", "xlsx", "<c r=\"@\" s=\"1\"><v>0.5</v></c>", "h:mm:ss", u("12:00:00"));
    // 12345.5 days under [h]:mm:ss stay a number.
    row("duration of 12345 days, built-in [h]:mm:ss", "xlsx", "<c r=\"@\" s=\"1\"><v>12345.5</v></c>", "46", u("12345.5"));
    // 0.458333333… is 11/24, so 45358.458333332 is a fraction of a second before 11:00, and
    // rounding the shown seconds gives 11:00:00.
    row("date-time seconds rounded as shown", "xlsx", "<c r=\"@\" s=\"1\"><v>45358.458333332</v></c>", "yyyy-mm-dd hh:mm:ss", u("2024-03-07 11:00:00"));
    // The number-format grammar.
    row("month-only code mmm.", "xlsx", "<c r=\"@\" s=\"1\"><v>45358</v></c>", "mmm.", u("2024-03-07"));
    // A lone m counts as a month, so the cell reads as a date.
    row("lone m", "xlsx", "<c r=\"@\" s=\"1\"><v>45358</v></c>", "m", u("2024-03-07"));
    row("era year", "xlsx", "<c r=\"@\" s=\"1\"><v>45358</v></c>", "ggge&quot;\xE5\xB9\xB4&quot;", u("2024-03-07"));
    // _D and _M are padding here, not date letters, so the cell reads as the number.
    row("German currency padding _D_M", "xlsx", "<c r=\"@\" s=\"1\"><v>42339</v></c>", "#,##0.00 _D_M", u("42339"));
    // A * fill and a quoted " d": the d in quotes is text, so no date.
    row("fill and quoted day", "xlsx", "<c r=\"@\" s=\"1\"><v>42339</v></c>", "* #,##0&quot; d&quot;", u("42339"));
    // A bracketed locale and colour are no date parts.
    row("bracketed sections", "xlsx", "<c r=\"@\" s=\"1\"><v>42339</v></c>", "[$-804]#,##0;[Red]-#,##0", u("42339"));
    // A backslash-escaped d is text.
    row("escaped letters and exponent", "xlsx", "<c r=\"@\" s=\"1\"><v>42339</v></c>", "0.00E+00\\d", u("42339"));
    // Empty values.
    row("empty <v></v>", "xlsx", "<c r=\"@\" s=\"1\"><v></v></c>", "14", none);
    // A shared-string cell with no index reads empty.
    row("empty <v/> of a shared string", "xlsx", "<c r=\"@\" t=\"s\"><v/></c>", "", none);
    // Dates with impossible parts, and a shared-string index no integer holds.
    row("strict date with negative parts", "xlsx", "<c r=\"@\" t=\"d\"><v>2024-01-01T-7:-9:-5</v></c>", "", none, u("2024-01-01T-7:-9:-5"));
    // A time with nan seconds cannot be read at all.
    row("strict date with nan seconds", "xlsx", "<c r=\"@\" t=\"d\"><v>2024-01-01T10:10:nan</v></c>", "", none, u("cannot read cell B1"));
    row("strict 2024-02-31", "xlsx", "<c r=\"@\" t=\"d\"><v>2024-02-31</v></c>", "", none, u("its date is \"2024-02-31\""));
    // 1e300 is no index any integer holds, so the cell is refused with the index quoted.
    row("shared string 1e300", "xlsx", "<c r=\"@\" t=\"s\"><v>1e300</v></c>", "", none, u("shared string \"1e300\""));
    row("ods date with negative parts", "ods", "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-01T-7:-9:-5\"/>", "", none, u("cannot read cell B1"));
    row("ods 2024-02-31", "ods", "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-02-31\"/>", "", none, u("cannot read cell B1"));
    // ce1 (HH:MM) is a time of day.
    row("ods time of day", "ods styled", "<table:table-cell table:style-name=\"ce1\" office:value-type=\"time\" office:time-value=\"PT10H30M00S\"/>", "", u("10:30:00"));
    row("ods midnight without a style", "ods", "<table:table-cell office:value-type=\"time\" office:time-value=\"PT00H00M00S\"/>", "", u("00:00:00"));
    // ce2 ([HH]:MM) is a duration, so 5 hours read as 5/24.
    row("ods duration [HH]:MM", "ods styled", "<table:table-cell table:style-name=\"ce2\" office:value-type=\"time\" office:time-value=\"PT05H00M00S\"/>", "", kopr::workbook::NumberText(5.0 / 24));
    // No style of its own: column B's default, ce2, makes it a duration.
    row("ods duration by its column's style", "ods styled", "<table:table-cell office:value-type=\"time\" office:time-value=\"PT05H00M00S\"/>", "", kopr::workbook::NumberText(5.0 / 24));
    // 30 hours under a time-of-day style read as days: 30/24 = 1.25.
    row("ods time of a day or more", "ods styled", "<table:table-cell table:style-name=\"ce1\" office:value-type=\"time\" office:time-value=\"PT30H00M00S\"/>", "", u("1.25"));
    row("ods date-time seconds rounded", "ods", "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-07T10:59:59.9999999\"/>", "", u("2024-03-07 11:00:00"));
    // The cell bound in UTF-16 units.
    row("40000 ASCII letters", "xlsx", "<c r=\"@\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'a') + "</t></is></c>", "", none, u("longer than a cell may hold"));
    // 40 000 characters exceed a cell's 32 767.
    row("40000 ASCII letters, ods", "ods", "<table:table-cell office:value-type=\"string\"><text:p>" + QByteArray(40000, 'a') + "</text:p></table:table-cell>", "", none, u("longer than a cell may hold"));
    // References in text: bounded, yet never too short for one a writer makes, nor slow in bulk
    // (one text of 32 767 characters holds some thousands of them, some cut between the pieces
    // the part is inflated in).
    row("character reference of 64 characters", "xlsx", "<c r=\"@\" t=\"inlineStr\"><is><t>&#" + QByteArray(59, '0') + "65;</t></is></c>", "", u("A"));
    // 10 922 "a&b" plus one a is 32 767 characters, the bound, with each &amp; decoded.
    row("32767 characters with 10922 &amp;", "xlsx", "<c r=\"@\" t=\"inlineStr\"><is><t>" + QByteArray("a&amp;b").repeated(10922) + "a</t></is></c>", "",
        QString(QStringLiteral("a&b").repeated(10922) + QLatin1Char('a')));
    // 32 767 references, each read as one 中.
    row("32767 character references", "xlsx", "<c r=\"@\" t=\"inlineStr\"><is><t>" + QByteArray("&#20013;").repeated(32767) + "</t></is></c>", "", QString(32767, QChar(0x4E2D)));
    // The same text as raw UTF-8.
    row("32767 Chinese characters", "xlsx", "<c r=\"@\" t=\"inlineStr\"><is><t>" + QString(32767, QChar(0x4E2D)).toUtf8() + "</t></is></c>", "", QString(32767, QChar(0x4E2D)));
}

void WorkbookCellsTest::readAsShown()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, format);
    QFETCH(QVariant, expected);
    QFETCH(QString, refusal);
    // Counts the calls, so each data row writes a file of its own.
    static int written = 0;
    const bool ods = kind.startsWith(QLatin1String("ods"));
    const QString file = path(QStringLiteral("shown%1.%2").arg(++written).arg(ods ? u("ods") : u("xlsx")));
    if (ods) {
        QList<ZipMember> parts = odsParts(odsRow(cell));
        if (kind == QLatin1String("ods styled")) {
            // The styles go before the body. N40 shows hours and minutes; N41 does too, with
            // truncate-on-overflow false. ce1 and ce2 use them.
            parts[1].data.replace("<office:body>",
                                  "<office:automatic-styles xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                                  "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">"
                                  "<number:time-style style:name=\"N40\"><number:hours number:style=\"long\"/><number:text>:</number:text>"
                                  "<number:minutes number:style=\"long\"/></number:time-style>"
                                  "<number:time-style style:name=\"N41\" number:truncate-on-overflow=\"false\"><number:hours/><number:text>:</number:text>"
                                  "<number:minutes number:style=\"long\"/></number:time-style>"
                                  "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N40\"/>"
                                  "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N41\"/>"
                                  "</office:automatic-styles><office:body>");
            // Column A stays plain; B and C default to ce2.
            parts[1].data.replace("<table:table-column table:number-columns-repeated=\"3\"/>",
                                  "<table:table-column/><table:table-column table:default-cell-style-name=\"ce2\" table:number-columns-repeated=\"2\"/>");
        }
        QVERIFY(kopr::test::WriteZip(file, parts));
    } else {
        bool builtIn = false;
        // A numeric format is a built-in id written without code; any other text becomes custom
        // code 164.
        const int id = format.toInt(&builtIn);
        QList<QPair<int, QByteArray>> xfs;
        if (!format.isEmpty())
            xfs = {{builtIn ? id : 164, builtIn ? QByteArray() : format}};
        const bool x15 = kind == QLatin1String("xlsx 1904 x15");
        // The single shared string is the escape case's; the x15 kind also sets date1904.
        QList<ZipMember> parts = xlsxParts(xmlRow(1, cell), {"<t>ABC_x000D_\nDEF_x005F_x000D_</t>"}, xfs, x15);
        if (x15)  // Excel 2013 and later: an extension's workbookPr that does not name the date system
            parts[2].data.replace("</workbook>", "<extLst><ext uri=\"{B58B0392-4F1F-4190-BB64-5DF3571DCE5F}\" "
                                                 "xmlns:xcalcf=\"http://schemas.microsoft.com/office/spreadsheetml/2018/calcfeatures\">"
                                                 "<x15:workbookPr xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\" "
                                                 "chartTrackingRefBase=\"1\"/></ext></extLst></workbook>");
        QVERIFY(kopr::test::WriteZip(file, parts));
    }
    QList<QVariantList> rows;
    QString error;
    // One row of 3 columns.
    const bool ok = kopr::workbook::ReadSheet(file, QStringLiteral("S"), 1, 3, &rows, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY2(error.contains(u("单元格无法读取")) && error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    if (expected.isNull()) {
        // An empty cell may give no row at all, or a row with B null.
        QVERIFY(rows.isEmpty() || rows.first().at(1).isNull());
        return;
    }
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(1), expected);
}

// Whole workbooks refused with a clear reason, in moments: one huge markup or reference, elements
// nested without end, a password, and a failure line that would quote a huge value.
void WorkbookCellsTest::refusedWholeFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("64 MB attribute") << "huge attribute" << u("longer than 4 MB");
    QTest::newRow("64 MB comment") << "huge comment" << u("longer than 4 MB");
    QTest::newRow("ten million nested elements") << "deep" << u("more than 256 deep");
    // A reference in a cell's text (from its '&' to its ';') of more than 64 characters.
    QTest::newRow("64 MB entity reference") << "huge entity reference" << u("malformed reference: no ';' within 64 characters of its '&'");
    QTest::newRow("64 MB character reference, shared string") << "huge character reference" << u("malformed reference");
    QTest::newRow("character reference of 65 characters") << "long character reference" << u("malformed reference");
    QTest::newRow("xlsx protected by a password") << "encrypted xlsx" << u("protected by a password");
    QTest::newRow("ods protected by a password") << "encrypted ods" << u("protected by a password");
    QTest::newRow("xls renamed xlsx is no password") << "xls as xlsx" << u("not a zip archive");
    QTest::newRow("1 MB row number quoted short") << "long quote" << u("a row has the number \"1111");
}

void WorkbookCellsTest::refusedWholeFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Only "encrypted ods" ends with "ods", so it alone is written as .ods.
    const QString file = path(QString(kind).replace(QLatin1Char(' '), QLatin1Char('-')) + (kind.endsWith(QLatin1String("ods")) ? u(".ods") : u(".xlsx")));
    QString error;
    if (kind == QLatin1String("huge attribute")) {
        // A 64 MB attribute, past the 4 MB bound.
        QVERIFY(kopr::test::WriteZip(file, xlsxParts("<row r=\"1\" x=\"" + QByteArray(64 << 20, 'a') + "\"/>", {}, {}, false)));
    } else if (kind == QLatin1String("huge comment")) {
        QVERIFY(kopr::test::WriteZip(file, xlsxParts("<!--" + QByteArray(64 << 20, 'a') + "-->", {}, {}, false)));
    } else if (kind.endsWith(QLatin1String("reference"))) {
        // 64 MB between '&' and ';', or, with 60 zeros, 65 characters from '&' to ';': one past
        // the bound.
        const QByteArray reference = kind == QLatin1String("huge entity reference") ? "&" + QByteArray(64 << 20, 'a') + ";"
                                     : kind == QLatin1String("huge character reference") ? "&#" + QByteArray(64 << 20, '0') + "65;"
                                                                                         : "&#" + QByteArray(60, '0') + "65;";
        // The huge character reference sits in a shared string; the others sit in inline text.
        if (kind == QLatin1String("huge character reference"))
            QVERIFY(kopr::test::WriteZip(file, xlsxParts(xmlRow(1, "<c r=\"@\" t=\"s\"><v>0</v></c>"), {"<t>" + reference + "</t>"}, {}, false)));
        else
            QVERIFY(kopr::test::WriteZip(file, xlsxParts(xmlRow(1, "<c r=\"@\" t=\"inlineStr\"><is><t>" + reference + "</t></is></c>"), {}, {}, false)));
    } else if (kind == QLatin1String("deep")) {
        QByteArray deep;
        // 10 million "<a>" take 30 million bytes.
        deep.reserve(30'000'000);
        for (int i = 0; i < 10'000'000; ++i)
            deep += "<a>";
        QVERIFY(kopr::test::WriteZip(file, xlsxParts("<row r=\"1\"><c r=\"B1\"><v>1</v></c></row>" + deep, {}, {}, false)));
    } else if (kind == QLatin1String("encrypted xlsx")) {
        // The script writes a password-protected .xlsx for this description.
        QVERIFY2(kopr::test::WriteDescribed(file, QJsonObject{{QStringLiteral("encrypted"), true}}, &error), qPrintable(error));
    } else if (kind == QLatin1String("encrypted ods")) {
        // The manifest a password-protected document carries; content.xml is then ciphertext.
        QList<ZipMember> parts = odsParts(odsRow("<table:table-cell/>"));
        // content.xml becomes filler bytes that are no markup, with a manifest entry describing
        // its encryption.
        parts[1].data = QByteArray(4096, '\x9c');
        parts.append({QStringLiteral("META-INF/manifest.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
                      "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" manifest:size=\"4096\">"
                      "<manifest:encryption-data manifest:checksum-type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k\" manifest:checksum=\"AAAA\">"
                      "<manifest:algorithm manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\" manifest:initialisation-vector=\"AAAA\"/>"
                      "<manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"32\" manifest:iteration-count=\"100000\" manifest:salt=\"AAAA\"/>"
                      "</manifest:encryption-data></manifest:file-entry></manifest:manifest>"});
        QVERIFY(kopr::test::WriteZip(file, parts));
    } else if (kind == QLatin1String("xls as xlsx")) {
        const QString xls = path(u("plain.xls"));
        QVERIFY2(kopr::test::WriteWorkbook(xls, {{u("S"), {{u("x")}}}}, &error), qPrintable(error));
        // QFile::copy does not replace an existing file, so any earlier one is removed first.
        QFile::remove(file);
        QVERIFY(QFile::copy(xls, file));
    } else {
        // A row number of 1 MB of digits, which the refusal must quote only in part.
        QVERIFY(kopr::test::WriteZip(file, xlsxParts("<row r=\"" + QByteArray(1 << 20, '1') + "\"/>", {}, {}, false)));
    }
    QList<QVariantList> rows;
    // Every kind is refused and leaves no rows.
    QVERIFY(!kopr::workbook::ReadSheet(file, QStringLiteral("S"), 10, 3, &rows, &error));
    QVERIFY(rows.isEmpty());
    QVERIFY2(error.startsWith(u("无法读取文件 [") + file + u("]：")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error.left(500)));
    QVERIFY2(error.size() < file.size() + 200, qPrintable(error.left(500)));  // a few dozen characters of the file at most
}

QTEST_MAIN(WorkbookCellsTest)
#include "test_workbook_cells.moc"
