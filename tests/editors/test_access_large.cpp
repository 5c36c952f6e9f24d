// Large Access files, grown at run time from a small public fixture (GrownAccess.h), read through
// the program's reading with the real reader and its real limits: a table of many Yes/No columns,
// which packs several values into each byte of its file, reads every row; so do short memos many
// to a page; long values of very different lengths, one after the other, read exactly, none with
// a part of another.
#include "AccessCopies.h"
#include "AccessFile.h"
#include "GrownAccess.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <functional>

using grownaccess::CompressedMemo;
using grownaccess::GrownTable;

namespace {

// Whether row `row` (from 0) holds Yes in Yes/No column `column` (from 1).
bool Yes(int row, int column)
{
    return (row * 7 + column) % 5 == 0;
}

QByteArray YesMask(int row)
{
    QByteArray mask(grownaccess::kMaskBytes, '\0');
    for (int column = 1; column < grownaccess::kColumns; ++column)
        if (Yes(row, column))
            mask[column / 8] = char(mask[column / 8] | (1 << (column % 8)));
    return mask;
}

// A whole reading of the grown table: the rows read, the first of them (from 1) read otherwise
// than written, the columns named and, when it failed, why.
struct Reading {
    bool read = false;
    qint64 rows = 0;
    QString wrong;
    QStringList columns;
    QString error;
};

// Reads the grown table of the file at path through the program's reading; `same` says whether
// row `row` (from 0) holds what was written.
Reading ReadEveryRow(const QString& path, const std::function<bool(int row, const QVariantList& values)>& same)
{
    Reading reading;
    reading.read = kopr::access::StreamTable(
        path, QString::fromLatin1(grownaccess::kTable), nullptr,
        [&](const QStringList&, QVariantList& values) {
            const int row = int(reading.rows++);
            if (reading.wrong.isEmpty() && !same(row, values))
                reading.wrong = QStringLiteral("row %1").arg(row + 1);
            return true;
        },
        &reading.columns, &reading.error);
    return reading;
}

}  // namespace

class TestAccessLarge : public QObject {
    Q_OBJECT
private slots:
    // An ID and 88 Yes/No columns in 600 000 rows: 53 400 000 values from a file of 12 MB.
    void yesNoDenseTableReadsWhole()
    {
        constexpr int kRows = 600000;
        kopr::test::TestEnvironment env;
        GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::YesNo);
        QVERIFY2(table.problem().isEmpty(), qPrintable(table.problem()));
        for (int row = 0; row < kRows; ++row)
            table.addRow(quint32(row + 1), YesMask(row));
        const QString path = env.path(QStringLiteral("yes-no.accdb"));
        QVERIFY(accesscopy::WriteFile(path, table.finish()));

        const Reading reading = ReadEveryRow(path, [](int row, const QVariantList& values) {
            bool same = values.size() == grownaccess::kColumns && values.at(0) == QVariant(qlonglong(row + 1));
            // Every column of every 1000th row and of the last.
            for (int column = 1; same && (row % 1000 == 0 || row == kRows - 1) && column < values.size(); ++column)
                same = values.at(column) == QVariant(Yes(row, column));
            return same;
        });
        QVERIFY2(reading.read, qPrintable(reading.error));
        QCOMPARE(reading.columns.size(), grownaccess::kColumns);
        QCOMPARE(reading.rows, qint64(kRows));
        QVERIFY2(reading.wrong.isEmpty(), qPrintable(reading.wrong));
    }

    // Columns added after the rows were written: each of 400 000 rows stores its ID alone and
    // reads 88 Yes/No columns as No, 186 bytes of the reader's output from 9 bytes of the file,
    // more than any bound on the file's size alone would allow (the reader says its own).
    void tableWithColumnsAddedAfterItsRowsReadsWhole()
    {
        constexpr int kRows = 400000;
        kopr::test::TestEnvironment env;
        GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::YesNo);
        QVERIFY2(table.problem().isEmpty(), qPrintable(table.problem()));
        for (int row = 0; row < kRows; ++row)
            table.addIdOnlyRow(quint32(row + 1));
        const QString path = env.path(QStringLiteral("added-columns.accdb"));
        QVERIFY(accesscopy::WriteFile(path, table.finish()));

        const QVariantList no(grownaccess::kColumns - 1, QVariant(false));
        const Reading reading = ReadEveryRow(path, [&no](int row, const QVariantList& values) {
            return values.value(0) == QVariant(qlonglong(row + 1)) && values.mid(1) == no;
        });
        QVERIFY2(reading.read, qPrintable(reading.error));
        QCOMPARE(reading.rows, qint64(kRows));
        QVERIFY2(reading.wrong.isEmpty(), qPrintable(reading.wrong));
    }

    // Rows of an ID and 250 memo columns of 40 characters, kept as Access keeps short memos,
    // many to a long-value page: 100 000 long values of some 9 MB, each read once and whole, in
    // the reader's own limits of memory and processor time.
    void shortMemosReadWhole()
    {
        constexpr int kRows = 400;
        constexpr int kMemos = 250;
        const auto memo = [](int row, int column) { return QString(40, QLatin1Char(char('a' + (row + column) % 26))); };
        kopr::test::TestEnvironment env;
        GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::Memo,
                         kMemos + 1, GrownTable::Memo);
        QVERIFY2(table.problem().isEmpty(), qPrintable(table.problem()));
        for (int row = 0; row < kRows; ++row) {
            QList<QByteArray> memos;
            for (int column = 1; column <= kMemos; ++column)
                memos << table.shortLongValue(CompressedMemo(40, char('a' + (row + column) % 26)));
            table.addRow(quint32(row + 1), QByteArray(), memos);
        }
        const QString path = env.path(QStringLiteral("short-memos.accdb"));
        QVERIFY(accesscopy::WriteFile(path, table.finish()));

        const Reading reading = ReadEveryRow(path, [&memo](int row, const QVariantList& values) {
            bool same = values.size() == kMemos + 1 && values.at(0) == QVariant(qlonglong(row + 1));
            for (int column = 1; same && column <= kMemos; ++column)
                same = values.at(column).toString() == memo(row, column);
            return same;
        });
        QVERIFY2(reading.read, qPrintable(reading.error));
        QCOMPARE(reading.rows, qint64(kRows));
        QVERIFY2(reading.wrong.isEmpty(), qPrintable(reading.wrong));
    }

    // Every row's memo leads to one chain of 400 long-value rows (a file of some 2 MB): read
    // for each row, the chain made the reading cost rows times its length. The second row that
    // leads to it is refused.
    void rowsSharingOneLongValueAreRefused()
    {
        kopr::test::TestEnvironment env;
        GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::Memo);
        QVERIFY2(table.problem().isEmpty(), qPrintable(table.problem()));
        const QByteArray shared = table.longValue(CompressedMemo(400 * 4000, 'x'));
        for (int row = 0; row < 5000; ++row)
            table.addRow(quint32(row + 1), QByteArray(), {shared});
        const QString path = env.path(QStringLiteral("shared-chain.accdb"));
        QVERIFY(accesscopy::WriteFile(path, table.finish()));

        kopr::access::Table read;
        QString error;
        QVERIFY(!kopr::access::ReadTable(path, QString::fromLatin1(grownaccess::kTable), &read, &error));
        QCOMPARE(error, QStringLiteral("无法读取文件 [%1]：表 Table2 的数据已损坏（column column2 of row 2 leads to row 0 "
                                       "of page 104, which another long value holds too）")
                            .arg(path));
    }

    // Each value is read whole, also when a longer one came before it (nothing of it may stay
    // behind) or a shorter one (the value grows past it); the lengths cross a page's row.
    void longValuesReadExactlyOneAfterAnother()
    {
        const QList<int> lengths{250000, 3, 90000, 250001, 4074, 4075, 1, 120000};
        kopr::test::TestEnvironment env;
        GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::Memo);
        QVERIFY2(table.problem().isEmpty(), qPrintable(table.problem()));
        for (int row = 0; row < lengths.size(); ++row) {
            const QByteArray memo = table.longValue(CompressedMemo(lengths.at(row), char('a' + row)));
            table.addRow(quint32(row + 1), QByteArray(), {memo});
        }
        const QString path = env.path(QStringLiteral("memos.accdb"));
        QVERIFY(accesscopy::WriteFile(path, table.finish()));

        kopr::access::Table read;
        QString error;
        QVERIFY2(kopr::access::ReadTable(path, QString::fromLatin1(grownaccess::kTable), &read, &error),
                 qPrintable(error));
        QCOMPARE(read.rows.size(), lengths.size());
        for (int row = 0; row < lengths.size(); ++row) {
            QCOMPARE(read.rows.at(row).at(0), QVariant(qlonglong(row + 1)));
            const QString memo = read.rows.at(row).at(1).toString();
            QCOMPARE(memo.size(), lengths.at(row));
            QCOMPARE(memo, QString(lengths.at(row), QLatin1Char(char('a' + row))));
        }
    }
};

QTEST_GUILESS_MAIN(TestAccessLarge)
#include "test_access_large.moc"
