// How the Access-file reading refuses what it cannot read: copies of the public fixtures cut
// short, with a long-value page or a few bytes of the catalog changed, each read as the whole
// file reads or refused with its true reason, in a moment; an encrypted file refused as such,
// and a file with only a database password read.
#include "AccessCopies.h"
#include "AccessFile.h"
#include "MdbMutations.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <functional>

using kopr::access::ReadTable;
using kopr::access::Table;

namespace {

using accesscopy::Edit;
using accesscopy::FixtureBytes;
using accesscopy::WriteFile;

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
        const QByteArray whole = FixtureBytes(env, fixture);
        QVERIFY(!whole.isEmpty());
        QByteArray damaged = whole;
        edit(damaged);
        QVERIFY(damaged != whole || expected.contains(QStringLiteral("没有表")));
        const QString path = env.path(QStringLiteral("damaged.mdb"));
        QVERIFY(WriteFile(path, damaged));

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
