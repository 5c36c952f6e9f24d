// Reading the outside quality-certificate file (a real Access file) with the platform reader,
// and damaged copies of it that make libmdb crash: the reader process ends, the caller gets a
// message.
#include "AccessCopies.h"
#include "AccessFile.h"
#include "MdbMutations.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using kopr::access::ReadTable;
using kopr::access::Table;

namespace {

using accesscopy::Edit;
using accesscopy::WriteFile;

QByteArray FixtureBytes(const kopr::test::TestEnvironment& env)
{
    return accesscopy::FixtureBytes(env, QStringLiteral("qc-sample.mdb"));
}

// A copy of the sample file changed by `edit`, written as `name` in the test's folder; empty when
// the sample cannot be read or the copy written.
QString ChangedCopy(const kopr::test::TestEnvironment& env, const Edit& edit, const QString& name)
{
    QByteArray data = FixtureBytes(env);
    if (data.isEmpty())
        return QString();
    edit(data);
    const QString path = env.path(name);
    return WriteFile(path, data) ? path : QString();
}

QString DamagedText(const QString& path)
{
    return QStringLiteral("无法读取文件 [%1]：").arg(path);
}

// A memo, OLE or binary value in the last column of row 0, the column NULL in the other rows.
Edit LastColumnOfFirstRow(quint8 type, quint16 length, const std::function<QByteArray(QByteArray&)>& value)
{
    return [=](QByteArray& f) {
        const QByteArray first = value(f);
        qcsample::SetLastColumnOfFirstRow(f, type, length, first);
    };
}

QByteArray Ucs2(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A date column (fixed, after ID) whose value in row 0 is `stored`, in the others 0.
Edit DateInFirstRow(double stored)
{
    return [stored](QByteArray& f) {
        quint64 bits = 0;
        std::memcpy(&bits, &stored, sizeof bits);
        QByteArray value(8, '\0');
        qToLittleEndian(bits, value.data());
        qcsample::MakeLastColumnFixed(f, qcsample::kDateTime, 8, {value});
    };
}

double DaysFrom18991230(int year, int month, int day)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
}

// An extended date/time column (fixed, after ID) whose value in every row is `days` since
// 0001-01-01 and `ticks` of 100 ns into that day, as Access 2019 stores it: both as 19 ASCII
// digits, then ":7" and a NUL.
Edit ExtendedDateInEveryRow(qint64 days, qint64 ticks)
{
    return [=](QByteArray& f) {
        const QLatin1Char zero('0');
        QByteArray value = QStringLiteral("%1:%2:7").arg(days, 19, 10, zero).arg(ticks, 19, 10, zero).toLatin1();
        value.append('\0');
        qcsample::MakeLastColumnFixed(f, qcsample::kExtDateTime, quint16(value.size()), QList<QByteArray>(4, value));
    };
}

qint64 DaysFrom00010101(int year, int month, int day)
{
    return QDate(1, 1, 1).daysTo(QDate(year, month, day));
}

QString LongMemoText()
{
    // 18 003 bytes of UTF-8, past libmdb's 16 384-byte bind size; its end shows it whole.
    return QStringLiteral("车辆说明").repeated(1500) + QStringLiteral("完");
}

}  // namespace

Q_DECLARE_METATYPE(Edit)

class TestAccessFile : public QObject {
    Q_OBJECT
private:
    static QVariant value(const Table& t, int row, const QString& column)
    {
        const int c = t.columns.indexOf(column);
        return c < 0 ? QVariant(QStringLiteral("<no column>")) : t.rows.at(row).at(c);
    }

private slots:
    void readsEveryRowWithChineseTextAndNulls()
    {
        kopr::test::TestEnvironment env;
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        Table t;
        QString error;
        QVERIFY2(ReadTable(file, QStringLiteral("H_CL"), &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 4);
        QCOMPARE(t.columns.size(), 55);
        QCOMPARE(t.columns.first(), QStringLiteral("ID"));
        for (const QVariantList& row : t.rows)
            QCOMPARE(row.size(), t.columns.size());

        QCOMPARE(value(t, 0, QStringLiteral("ID")).toLongLong(), 1);
        QCOMPARE(value(t, 0, QStringLiteral("CLSBDH")).toString(), QStringLiteral("LKR12345678900001"));
        QCOMPARE(value(t, 1, QStringLiteral("CLMC")).toString(), QStringLiteral("仓栅式运输车"));
        QCOMPARE(value(t, 3, QStringLiteral("CLSBDH")).toString(), QStringLiteral("lkr99999999900004"));
        QCOMPARE(value(t, 3, QStringLiteral("CLMC")).toString(), QStringLiteral("O'Neil特种车"));
        // Row 3 has no ZBZL: a null value, not an empty text; the other rows hold one.
        QVERIFY(value(t, 2, QStringLiteral("ZBZL")).isNull());
        QVERIFY(!value(t, 0, QStringLiteral("ZBZL")).isNull());
        QCOMPARE(value(t, 2, QStringLiteral("CLXH")).toString(), QStringLiteral("KR5160XXY"));
        // Types survive the trip through the reader process.
        QCOMPARE(value(t, 0, QStringLiteral("ID")).typeId(), QMetaType::LongLong);
        QCOMPARE(value(t, 0, QStringLiteral("CLMC")).typeId(), QMetaType::QString);
    }

    // Copies of qc-sample.mdb changed as files kept for years or written by other programs
    // are: each reads exactly the value the change puts there.
    void changedCopiesReadExactly_data()
    {
        using namespace qcsample;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("rows");  // rows the table then holds
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");  // QVariant() for NULL
        const QVariant null;

        // A deleted row keeps its bytes and its place; its offset carries the flags 0xC000 (which
        // libmdb reads as a row), the table's count leaves it out. Row 3 keeps its NULL ZBZL.
        QTest::newRow("deleted row") << Edit([](QByteArray& f) {
            FlagRow(f, 1, 0xc000);
            Put32(f, kRowCount, 3);
        }) << 3 << 1 << "ZBZL" << null;
        // Row 3 written before the last column was added: it stores 54 columns (its mask keeps
        // the bit the 55th had).
        QTest::newRow("text column the row does not store") << Edit([](QByteArray& f) {
            QList<Row> rows = Rows(f);
            rows[3].columns = 54;
            rows[3].variable.removeLast();
            SetRows(f, rows);
        }) << 4 << 3 << "zxzs" << null;
        // An update that outgrew the page moved row 1 elsewhere (once, or on and on); its old slot
        // leads to it and it is read in its place. libmdb lost such rows.
        QTest::newRow("row moved to another page") << Edit([](QByteArray& f) { MoveRow(f, 1); })
                                                   << 4 << 1 << "CLSBDH" << QVariant(QStringLiteral("LKR12345678900002"));
        QTest::newRow("row moved three times") << Edit([](QByteArray& f) { MoveRow(f, 1, 3); })
                                               << 4 << 1 << "CLSBDH" << QVariant(QStringLiteral("LKR12345678900002"));
        QTest::newRow("moved row's NULL") << Edit([](QByteArray& f) { MoveRow(f, 2); }) << 4 << 2 << "ZBZL" << null;
        // The count a definition keeps may lag the rows its pages hold: all of them are read.
        QTest::newRow("definition counts fewer rows")
            << Edit([](QByteArray& f) { Put32(f, kRowCount, 2); }) << 4 << 2 << "ZBZL" << null;
        // A column descriptor holds two column numbers; the null mask is indexed by the first.
        // They are equal in this file and differ in many others: with the second, ZBZL would
        // take its neighbour's flag.
        QTest::newRow("second column number unlike the first") << Edit([](QByteArray& f) {
            for (int c = 0; c <= kLastColumn; ++c)
                Put16(f, kFirstColumn + 25 * c + 9, quint16((c + 1) % (kLastColumn + 1)));
        }) << 4 << 2 << "ZBZL" << null;
        // A row written while the table had ID alone: its column count, ID and null mask, no
        // table of variable-length values.
        QTest::newRow("row written before the text columns were added") << Edit([](QByteArray& f) {
            QList<Slot> rowSlots = Slots(f);
            rowSlots[3] = Slot{QByteArray::fromHex("01000400000001"), 0};
            SetSlots(f, rowSlots);
        }) << 4 << 3 << "CLMC" << null;
        const Edit yesNo = [](QByteArray& f) {
            MakeLastColumnFixed(f, kBool, 0);
            QList<Row> rows = Rows(f);
            rows[3].columns = 54;
            SetRows(f, rows);
        };
        QTest::newRow("yes/no column the row stores") << yesNo << 4 << 0 << "zxzs" << QVariant(true);
        QTest::newRow("yes/no column the row does not store")
            << yesNo << 4 << 3 << "zxzs" << QVariant(false);

        // Dates libmdb leaves unconverted ("1900-01-00 00:00:00"), and one it gets wrong.
        auto date = [](const char* text) { return QVariant(QString::fromLatin1(text)); };
        QTest::newRow("date 1898-01-01") << DateInFirstRow(DaysFrom18991230(1898, 1, 1)) << 4 << 0
                                         << "zxzs" << date("1898-01-01 00:00:00");
        QTest::newRow("date 1582-10-15") << DateInFirstRow(DaysFrom18991230(1582, 10, 15)) << 4 << 0
                                         << "zxzs" << date("1582-10-15 00:00:00");
        QTest::newRow("date 9999-01-01") << DateInFirstRow(DaysFrom18991230(9999, 1, 1)) << 4 << 0
                                         << "zxzs" << date("9999-01-01 00:00:00");
        // Before 1899-12-30 the fraction still counts forward from midnight.
        QTest::newRow("date and time before 1899-12-30")
            << DateInFirstRow(-1.25) << 4 << 0 << "zxzs" << date("1899-12-29 06:00:00");
        QTest::newRow("date and time")
            << DateInFirstRow(DaysFrom18991230(2024, 2, 29) + (13 * 3600 + 45 * 60 + 30) / 86400.0)
            << 4 << 0 << "zxzs" << date("2024-02-29 13:45:30");
        // A tenth of a second before midnight rounds to the next day, never to "24:00:00".
        QTest::newRow("time rounding to midnight") << DateInFirstRow(2.0 - 0.1 / 86400) << 4 << 0
                                                   << "zxzs" << date("1900-01-01 00:00:00");

        // The extended date/time (Access 2019), to the second as well, over the whole range
        // Access documents for it.
        constexpr qint64 kSecond = 10000000;  // ticks
        constexpr qint64 kDay = 86400 * kSecond;
        const qint64 leapDay = DaysFrom00010101(2024, 2, 29);
        const qint64 lastDay = DaysFrom00010101(9999, 12, 31);
        auto extended = [](const char* name, qint64 days, qint64 ticks, const char* text) {
            QTest::newRow(name) << ExtendedDateInEveryRow(days, ticks) << 4 << 0 << "zxzs"
                                << QVariant(QString::fromLatin1(text));
        };
        extended("extended date's first instant", 0, 0, "0001-01-01 00:00:00");
        extended("extended date and time", leapDay, (13 * 3600 + 45 * 60 + 30) * kSecond, "2024-02-29 13:45:30");
        extended("extended half second rounding up", leapDay, 30 * kSecond + kSecond / 2, "2024-02-29 00:00:31");
        extended("extended time just under half a second", leapDay, 30 * kSecond + kSecond / 2 - 1,
                 "2024-02-29 00:00:30");
        extended("extended time rounding to the next day", leapDay, kDay - 1, "2024-03-01 00:00:00");
        // The top of the range, 9999-12-31 23:59:59.9999999, has no next day to round to.
        extended("extended date's last instant", lastDay, kDay - 1, "9999-12-31 23:59:59");
        extended("extended date's last half second", lastDay, kDay - kSecond / 2, "9999-12-31 23:59:59");

        // Memos whole, wherever they lie.
        QTest::newRow("long memo on a chain of pages")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray& f) {
                   const QByteArray text = Ucs2(LongMemoText());
                   return LongValueReference(quint32(text.size()), 0x00, AppendLongValueChain(f, text));
               })
            << 4 << 0 << "zxzs" << QVariant(LongMemoText());
        QTest::newRow("memo in one long-value row")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray& f) {
                   const QByteArray text = Ucs2(QStringLiteral("整车备注"));
                   return LongValueReference(quint32(text.size()), 0x40, AppendLongValuePage(f, text));
               })
            << 4 << 0 << "zxzs" << QVariant(QStringLiteral("整车备注"));
        QTest::newRow("memo kept in its row") << LastColumnOfFirstRow(kMemo, 0, [](QByteArray&) {
            const QByteArray text = Ucs2(QStringLiteral("行内备注"));
            return LongValueReference(quint32(text.size()), 0x80, 0) + text;
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("行内备注"));

        // Compressed Unicode: FF FE, then one byte a character until a 0 switches to two.
        QTest::newRow("compressed memo kept in its row") << LastColumnOfFirstRow(kMemo, 0, [](QByteArray&) {
            const QByteArray text("\xff\xfe" "KR-\x00\x66\x8f", 8);
            return LongValueReference(quint32(text.size()), 0x80, 0) + text;
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("KR-车"));

        // Values that are no text go as hex text, never as their bytes.
        QTest::newRow("OLE value") << LastColumnOfFirstRow(kOle, 0, [](QByteArray&) {
            return LongValueReference(4, 0x80, 0) + QByteArray("\x00\xff\x80" "A", 4);
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("00FF8041"));
        // A GUID in its standard form: the first three groups little-endian, four hyphens.
        QTest::newRow("GUID") << Edit([](QByteArray& f) {
            MakeLastColumnFixed(f, kGuid, 16, {QByteArray::fromHex("6A27398EA8BCC44A891E49911D8438DD")});
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("{8E39276A-BCA8-4AC4-891E-49911D8438DD}"));
        // UTF-16 as stored: a pair joined (U+20000, a name's CJK Extension B character), a lone
        // surrogate replaced.
        QTest::newRow("text with a surrogate pair") << LastColumnOfFirstRow(kText, 510, [](QByteArray&) {
            return QByteArray::fromHex("8B7340D800DC");
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("王") + QString::fromUcs4(U"\U00020000"));
        QTest::newRow("text with a lone surrogate") << LastColumnOfFirstRow(kText, 510, [](QByteArray&) {
            return QByteArray::fromHex("410000D84200");
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("A\uFFFDB"));
        QTest::newRow("binary value") << LastColumnOfFirstRow(kBinary, 255, [](QByteArray&) {
            return QByteArray("\xfe\x00\xc3", 3);
        }) << 4 << 0 << "zxzs" << QVariant(QStringLiteral("FE00C3"));
    }
    void changedCopiesReadExactly()
    {
        QFETCH(Edit, edit);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        kopr::test::TestEnvironment env;
        const QString path = ChangedCopy(env, edit, QStringLiteral("changed.mdb"));
        QVERIFY(!path.isEmpty());

        Table t;
        QString error;
        QVERIFY2(ReadTable(path, QStringLiteral("H_CL"), &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), rows);
        if (rows == 3)
            QCOMPARE(value(t, 1, QStringLiteral("CLSBDH")).toString(), QStringLiteral("LKR12345678900003"));
        const QVariant got = value(t, row, column);
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull()) {
            QCOMPARE(got.typeId(), expected.typeId());
            QCOMPARE(got, expected);
        }
        // The unchanged columns read as in the file as shipped.
        QCOMPARE(value(t, 0, QStringLiteral("CLMC")).toString(), QStringLiteral("厢式运输车"));
    }

    // Damaged rows and values: the reading fails, the clerk learns the file is damaged; a reading
    // by key that finds nothing fails the same at the end of its scan.
    void damagedRowsFailTheReading_data()
    {
        using namespace qcsample;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("reason");  // after "表 H_CL 的数据已损坏（"
        QTest::addColumn<bool>("byKeyToo");   // a scan by key meets it too (not a value it skips)
        QTest::newRow("zeroed data page") << Edit([](QByteArray& f) {
            f.replace(qsizetype(kDataPage) * kPageSize, kPageSize, QByteArray(kPageSize, '\0'));
        }) << "page 27 of the table is no data page of it" << true;
        // libmdb would invent rows out of the page's bytes.
        QTest::newRow("row count 0xffff on the data page") << Edit([](QByteArray& f) {
            Put16(f, qsizetype(kDataPage) * kPageSize + kRowCountAt, 0xffff);
        }) << "the table of rows of page 27 leaves its page" << true;
        QTest::newRow("row offset inside the offset table")
            << Edit([](QByteArray& f) { SetRowOffset(f, 3, 0x0010); })
            << "row 3 of page 27 lies outside its page" << true;
        QTest::newRow("row offset past the page")
            << Edit([](QByteArray& f) { SetRowOffset(f, 3, 0x1ff0); })
            << "row 3 of page 27 lies outside its page" << true;
        // A moved row's pointer that leads nowhere a row of the table can be.
        auto pointing = [](int slot, quint32 page) {
            return Edit([=](QByteArray& f) {
                QList<Slot> rowSlots = Slots(f);
                rowSlots[2] = Slot{MovedRowPointer(slot, page), 0x4000};
                SetSlots(f, rowSlots);
            });
        };
        QTest::newRow("moved row pointing at the definition")
            << pointing(0, kDefinitionPage) << "page 24 of the table is no data page of it" << true;
        QTest::newRow("moved row pointing at a slot its page lacks")
            << pointing(5, kDataPage) << "row 5 of page 27 is not in its page's table of rows" << true;
        QTest::newRow("moved row pointing at itself")
            << pointing(2, kDataPage) << "a moved row leads on past 16 moves" << true;
        QTest::newRow("moved row pointing at a slot that holds no row") << Edit([](QByteArray& f) {
            QList<Slot> rowSlots = Slots(f);
            rowSlots[2] = Slot{MovedRowPointer(3, kDataPage), 0x4000};
            SetSlots(f, rowSlots);
            SetRowOffset(f, 3, 0x8010);  // passed over by the scan, and inside the table of slots
        }) << "a moved row points at row 3 of page 27, which holds no row" << true;
        QTest::newRow("moved row whose pointer is cut short") << Edit([](QByteArray& f) {
            QList<Slot> rowSlots = Slots(f);
            rowSlots[2] = Slot{MovedRowPointer(0, kDataPage).left(3), 0x4000};
            SetSlots(f, rowSlots);
        }) << "a moved row's pointer is cut short" << true;
        QTest::newRow("definition counts a row more")
            << Edit([](QByteArray& f) { Put32(f, kRowCount, 5); })
            << "the table holds 5 rows, 4 could be read" << true;
        QTest::newRow("date past the year 9999")
            << DateInFirstRow(3e6) << "column zxzs of row 1 holds no date" << false;
        QTest::newRow("date that is no number")
            << DateInFirstRow(std::numeric_limits<double>::quiet_NaN()) << "column zxzs of row 1 holds no date" << false;
        QTest::newRow("extended date past 9999-12-31")
            << ExtendedDateInEveryRow(DaysFrom00010101(9999, 12, 31) + 1, 0) << "column zxzs of row 1 holds no date"
            << false;
        QTest::newRow("text cut in the middle of a character")
            << LastColumnOfFirstRow(kText, 510, [](QByteArray&) { return QByteArray::fromHex("410042"); })
            << "column zxzs of row 1 holds no valid text" << false;
        QTest::newRow("memo chain that comes back on itself")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray& f) {
                   const quint32 self = quint32(f.size() / kPageSize) << 8;
                   AppendLongValuePage(f, QByteArray(100, 'x'), self);
                   return LongValueReference(100000, 0x00, self);
               })
            << "column zxzs of row 1 leads to a damaged long value" << false;
        // A chain's rows must hold exactly its length: 100 bytes in one row of a chain.
        QTest::newRow("memo chain ending before its length")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray& f) {
                   return LongValueReference(150, 0x00, AppendLongValuePage(f, QByteArray(100, 'x'), 0));
               })
            << "column zxzs of row 1 leads to a long value whose rows end before its length" << false;
        QTest::newRow("memo chain going on past its length")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray& f) {
                   return LongValueReference(50, 0x00, AppendLongValuePage(f, QByteArray(100, 'x'), 0));
               })
            << "column zxzs of row 1 leads to a long value whose rows go on past its length" << false;
        QTest::newRow("memo pointing at a data page")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray&) {
                   return LongValueReference(20, 0x40, quint32(kDataPage) << 8);
               })
            << "column zxzs of row 1 leads to a damaged long value" << false;
        QTest::newRow("memo longer than its row")
            << LastColumnOfFirstRow(kMemo, 0, [](QByteArray&) {
                   return LongValueReference(40, 0x80, 0) + QByteArray(20, 'x');
               })
            << "column zxzs of row 1 holds a long value whose length is not that of the bytes it keeps" << false;
    }
    void damagedRowsFailTheReading()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, reason);
        QFETCH(bool, byKeyToo);
        kopr::test::TestEnvironment env;
        const QString path = ChangedCopy(env, edit, QStringLiteral("damaged.mdb"));
        QVERIFY(!path.isEmpty());
        const QString expected =
            DamagedText(path) + QStringLiteral("表 H_CL 的数据已损坏（%1）").arg(reason);

        Table t;
        QString error;
        QVERIFY(!ReadTable(path, QStringLiteral("H_CL"), &t, &error));
        QCOMPARE(error, expected);
        QVERIFY(t.rows.isEmpty());

        if (!byKeyToo)
            return;
        kopr::access::FoundRow match;
        error.clear();
        QVERIFY(!kopr::access::FindFirstContaining(path, QStringLiteral("H_CL"), QStringLiteral("CLSBDH"),
                                                   QStringLiteral("no such VIN"), &match, &error));
        QCOMPARE(error, expected);
    }

    void table_name_ignores_case()
    {
        kopr::test::TestEnvironment env;
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        Table t;
        QString error;
        QVERIFY2(ReadTable(file, QStringLiteral("h_cl"), &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 4);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");  // relative to the program folder; "" = no path
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("inError");
        QTest::newRow("no path") << "" << "H_CL" << "";
        QTest::newRow("missing file") << "absent.mdb" << "H_CL" << "absent.mdb";
        QTest::newRow("not an Access file") << "plain.mdb" << "H_CL" << "plain.mdb";
        // libmdb opens it as a Jet 3 file of zeros; it carries no Access header.
        QTest::newRow("empty file") << "empty.mdb" << "H_CL" << "empty.mdb 不是可读的 Access 数据库文件";
        QTest::newRow("no such table") << "qc-sample.mdb" << "H_CLX" << "H_CLX";
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, inError);
        kopr::test::TestEnvironment env;
        env.copyFixture(QStringLiteral("qc-sample.mdb"));
        QFile plain(env.path(QStringLiteral("plain.mdb")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(QByteArray(8192, 'x'));
        plain.close();
        QFile empty(env.path(QStringLiteral("empty.mdb")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        Table t;
        t.columns << QStringLiteral("stale");
        QString error;
        QVERIFY(!ReadTable(file.isEmpty() ? QString() : env.path(file), table, &t, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(inError), qPrintable(error));
        QVERIFY(t.columns.isEmpty());
        QVERIFY(t.rows.isEmpty());
    }

    // Damaged definitions: the page map of H_CL, or of the catalog, points at a row its page
    // lacks (libmdb crashed on both). The caller learns which file could not be read and why;
    // the next reading works as before.
    void damagedDefinition_data()
    {
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("reason");
        const QString noPageMap = QStringLiteral(
            "表 H_CL 的数据已损坏（the table's pages cannot be found: its page map (row %1 of page 25) cannot be found）");
        const QString catalog = QStringLiteral("表目录已损坏");
        QTest::newRow("table's usage map row 0x1a") << qcsample::kUsageMapRow << 0x1a << noPageMap.arg(0x1a);
        QTest::newRow("table's usage map row 0xff") << qcsample::kUsageMapRow << 0xff << noPageMap.arg(0xff);
        QTest::newRow("catalog's usage map row 0x27") << qcsample::kCatalogUsageMapRow << 0x27 << catalog;
        QTest::newRow("catalog's usage map row 0xff") << qcsample::kCatalogUsageMapRow << 0xff << catalog;
    }
    void damagedDefinition()
    {
        QFETCH(qsizetype, at);
        QFETCH(int, byte);
        QFETCH(QString, reason);
        kopr::test::TestEnvironment env;
        QByteArray data = FixtureBytes(env);
        QVERIFY(data.size() > at);
        QCOMPARE(data.at(at), char(0x00));
        data[at] = char(byte);
        const QString path = env.path(QStringLiteral("damaged.mdb"));
        QVERIFY(WriteFile(path, data));

        Table t;
        t.columns << QStringLiteral("stale");
        QString error;
        QVERIFY(!ReadTable(path, QStringLiteral("H_CL"), &t, &error));
        QCOMPARE(error, DamagedText(path) + reason);
        QVERIFY(t.columns.isEmpty());
        QVERIFY(t.rows.isEmpty());

        QVERIFY2(ReadTable(env.copyFixture(QStringLiteral("qc-sample.mdb")), QStringLiteral("H_CL"),
                           &t, &error),
                 qPrintable(error));
        QCOMPARE(t.rows.size(), 4);
    }

    // The installed program starts the reader that stands next to its executable.
    void readerDefaultsToTheExecutablesFolder()
    {
        kopr::test::TestEnvironment env;
        const QString built = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([built] { kopr::access::SetReaderProgram(built); });
        QVERIFY2(QFileInfo(built).isExecutable(), qPrintable(built));
        kopr::access::SetReaderProgram(QString());
        QCOMPARE(kopr::access::ReaderProgram(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/kopr-mdbread"));
    }

    // What ReadTable makes of a reader that misbehaves, with stand-in readers written as
    // scripts ("$REAL" runs the real reader on the same arguments).
    void misbehavingReader_data()
    {
        QTest::addColumn<QString>("script");  // "" = no reader program at all
        QTest::addColumn<QString>("reason");  // expected text after "无法读取文件 [path]："
        QTest::newRow("no reader program") << "" << "无法启动读取程序";
        QTest::newRow("killed") << "kill -KILL $$" << "读取程序异常终止，文件可能已损坏";
        // A reader that passes the processor time it set itself (a soft limit, the hard one above
        // it, as kopr-mdbread sets them) is ended by the system (SIGXCPU): told as that limit,
        // not as a crash.
        QTest::newRow("past its processor-time limit") << "ulimit -S -t 1; while :; do :; done"
                                                       << "读取用尽了处理器时间上限，已被停止，文件可能已损坏";
        QTest::newRow("garbage on success") << "printf 'KMR1\\377\\377\\377'"
                                            << "读取程序的输出不完整或格式有误，文件可能已损坏";
        // A reader that dies mid-output leaves rows without the end mark.
        QTest::newRow("output cut short") << "\"$REAL\" \"$1\" \"$2\" | head -c 600"
                                          << "读取程序的输出不完整或格式有误，文件可能已损坏";
        QTest::newRow("trailing bytes") << "\"$REAL\" \"$1\" \"$2\"; printf x"
                                        << "读取程序的输出不完整或格式有误，文件可能已损坏";
        // libmdb's own complaints on standard error are passed over for the reader's last word.
        QTest::newRow("reader's own failure")
            << "echo 'page 7: bad usage map' >&2; echo 'kopr-mdbread: cannot write the rows' >&2; exit 7"
            << "cannot write the rows";
        QTest::newRow("unknown failure") << "exit 42" << "读取程序出错（退出码 42）";
        // Rows without end (one text value of 16 MB after another, more than a file of this size
        // can fill) end the reader at the cap; the program never holds more than the cap.
        QTest::newRow("output without end")
            << "printf 'KMR1\\001\\000\\000\\000\\001\\000\\000\\000A'; "
               "while :; do printf 'RS\\001\\001\\001\\001'; yes x | tr -d '\\n' | head -c 16843009; done"
            << "读取程序的输出超过 %1 MB 的上限，已被停止";
        // Of megabytes of a library's complaints only the tail is kept; the reader's own last
        // word is still found there.
        QTest::newRow("error output without end")
            << "yes 'page 7: bad usage map' | head -n 1000000 >&2; "
               "echo 'kopr-mdbread: cannot write the rows' >&2; exit 7"
            << "cannot write the rows";
        QTest::newRow("catalog unreadable") << "exit 4" << "表目录已损坏";
        QTest::newRow("columns unreadable") << "exit 6" << "表 H_CL 的列定义已损坏";
    }
    void misbehavingReader()
    {
        QFETCH(QString, script);
        QFETCH(QString, reason);
                kopr::test::TestEnvironment env;
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        const QString program = env.path(QStringLiteral("fake-reader.sh"));
        if (!script.isEmpty()) {
            const QString body = QStringLiteral("#!/bin/sh\nREAL='%1'\n%2\n").arg(real, script);
            QVERIFY(WriteFile(program, body.toUtf8()));
            QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner
                                                       | QFile::ExeOwner));
        }
        kopr::access::SetReaderProgram(program);

        if (reason.contains(QStringLiteral("%1")))
            reason = reason.arg((kopr::access::OutputCap(QFileInfo(file).size()) + (1 << 20) - 1) >> 20);

        Table t;
        QString error;
        QVERIFY(!ReadTable(file, QStringLiteral("H_CL"), &t, &error));
        QVERIFY2(error.startsWith(DamagedText(file) + reason), qPrintable(error));
        QVERIFY(t.columns.isEmpty());
        QVERIFY(t.rows.isEmpty());
    }

    // libmdb prints on standard output when told to (MDBOPTS=debug_row: each row's bytes), as it
    // does for some damaged files; the rows still arrive whole, apart from its words.
    void libraryOutputStaysApartFromTheRows()
    {
        kopr::test::TestEnvironment env;
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        const QByteArray before = qgetenv("MDBOPTS");
        const bool had = qEnvironmentVariableIsSet("MDBOPTS");
        const auto restore = qScopeGuard([&] {
            if (had)
                qputenv("MDBOPTS", before);
            else
                qunsetenv("MDBOPTS");
        });
        qputenv("MDBOPTS", "debug_row");
        Table t;
        QString error;
        QVERIFY2(ReadTable(file, QStringLiteral("H_CL"), &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 4);
        QCOMPARE(value(t, 3, QStringLiteral("CLMC")).toString(), QStringLiteral("O'Neil特种车"));
        kopr::access::FoundRow match;
        QVERIFY2(kopr::access::FindFirstContaining(file, QStringLiteral("H_CL"), QStringLiteral("CLSBDH"),
                                                   QStringLiteral("00003"), &match, &error),
                 qPrintable(error));
        QVERIFY(match.found);
        QCOMPARE(match.row.value(int(match.columns.indexOf(QStringLiteral("ID")))).toLongLong(), 3);
    }

    // A reading by key: the reader passes on only the rows whose column matches.
    void keyReadings_data()
    {
        QTest::addColumn<int>("match");  // KeyFilter::Match
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<qlonglong>>("ids");
        using K = kopr::access::KeyFilter;
        using Ids = QList<qlonglong>;
        QTest::newRow("VIN part, other case") << int(K::Contains) << "CLSBDH" << "lkr1234" << Ids{1, 2, 3};
        QTest::newRow("upper case finds lower") << int(K::Contains) << "CLSBDH" << "LKR9999" << Ids{4};
        QTest::newRow("column name in another case") << int(K::Contains) << "clsbdh" << "00002" << Ids{2};
        QTest::newRow("Chinese text") << int(K::Contains) << "CLMC" << "运输车" << Ids{1, 2, 3};
        QTest::newRow("quote is a character") << int(K::Equals) << "CLMC" << "o'neil特种车" << Ids{4};
        QTest::newRow("whole number") << int(K::Equals) << "ID" << "3" << Ids{3};
        QTest::newRow("equal is not contained") << int(K::Equals) << "CLSBDH" << "LKR1234567890000" << Ids{};
        // NULL reads as the empty text, which every text holds.
        QTest::newRow("empty text") << int(K::Contains) << "ZBZL" << "" << Ids{1, 2, 3, 4};
        QTest::newRow("no such column") << int(K::Contains) << "NOPE" << "x" << Ids{};
    }
    void keyReadings()
    {
        QFETCH(int, match);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QList<qlonglong>, ids);
        kopr::test::TestEnvironment env;
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        const kopr::access::KeyFilter filter{column, value, kopr::access::KeyFilter::Match(match)};
        QList<qlonglong> got;
        QStringList columns;
        QString error;
        QVERIFY2(kopr::access::StreamTable(
                     file, QStringLiteral("H_CL"), &filter,
                     [&](const QStringList& names, QVariantList& row) {
                         got << row.value(int(names.indexOf(QStringLiteral("ID")))).toLongLong();
                         return row.size() == names.size();
                     },
                     &columns, &error),
                 qPrintable(error));
        QCOMPARE(got, ids);
        QCOMPARE(columns.size(), 55);  // also when no row came
    }

    // The handler ends the reading: the reader is ended at once, not waited for. The stand-in
    // writes its rows and then would sleep past the quiet limit.
    void handlerEndsTheReading()
    {
        kopr::test::TestEnvironment env;
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        const QString program = env.path(QStringLiteral("slow-reader.sh"));
        const QString body = QStringLiteral("#!/bin/sh\n'%1' \"$@\"\nexec sleep %2\n")
                                 .arg(real)
                                 .arg(kopr::access::kReaderQuietLimitMs / 1000 + 30);
        QVERIFY(WriteFile(program, body.toUtf8()));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        kopr::access::SetReaderProgram(program);

        int handed = 0;
        QString error;
        QVERIFY2(kopr::access::StreamTable(file, QStringLiteral("H_CL"), nullptr,
                                           [&](const QStringList&, QVariantList&) {
                                               return ++handed < 2;
                                           },
                                           nullptr, &error),
                 qPrintable(error));
        QCOMPARE(handed, 2);
    }

    // Hundreds of damaged copies (bytes, runs of bytes, cut-short files; the same ones on every
    // run): each reading returns, with a table whose rows all have every column, or with a
    // message naming the file and nothing in the table. bench/mdbfuzz runs many more.
    void fuzzedCopiesAlwaysReturn()
    {
        constexpr int kCases = 300;
        constexpr quint64 kSeed = 20240611;
        kopr::test::TestEnvironment env;
        const QByteArray original = FixtureBytes(env);
        QVERIFY(!original.isEmpty());
        struct Case {
            QString path;
            QString change;
            bool ok = false;
            Table table;
            QString error;
        };
        std::vector<Case> cases(kCases);
        for (int i = 0; i < kCases; ++i) {
            const mdbfuzz::Mutation m = mdbfuzz::Mutate(original, kSeed, i);
            cases[size_t(i)].path = env.path(QStringLiteral("fuzz-%1.mdb").arg(i));
            cases[size_t(i)].change = m.description;
            QVERIFY(WriteFile(cases[size_t(i)].path, m.data));
        }
        // Each reading waits on its own reader process; several run at once.
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        const int threads = std::clamp(QThread::idealThreadCount(), 2, 8);
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([&] {
                for (int i = next++; i < kCases; i = next++) {
                    Case& c = cases[size_t(i)];
                    c.table.columns << QStringLiteral("stale");
                    c.ok = ReadTable(c.path, QStringLiteral("H_CL"), &c.table, &c.error);
                }
            });
        for (std::thread& worker : workers)
            worker.join();

        int ok = 0;
        int damaged = 0;
        for (int i = 0; i < kCases; ++i) {
            const Case& c = cases[size_t(i)];
            const QByteArray where = QStringLiteral("case %1 (%2): %3")
                                         .arg(i)
                                         .arg(c.change, c.error)
                                         .toUtf8();
            if (c.ok) {
                ++ok;
                QVERIFY2(!c.table.columns.contains(QStringLiteral("stale")), where.constData());
                for (const QVariantList& row : c.table.rows)
                    QVERIFY2(row.size() == c.table.columns.size(), where.constData());
            } else {
                QVERIFY2(c.error.contains(c.path), where.constData());
                QVERIFY2(c.table.columns.isEmpty() && c.table.rows.isEmpty(), where.constData());
                if (c.error.startsWith(DamagedText(c.path)))
                    ++damaged;
            }
        }
        qInfo("%d of %d damaged copies read, %d reported as damaged", ok, kCases, damaged);
    }
};

QTEST_GUILESS_MAIN(TestAccessFile)
#include "test_access_file.moc"
