// Large Access files, grown at run time from a small public fixture (GrownAccess.h), read through
// the program's reading with the real reader and its real limits: a table of many Yes/No columns,
// which packs several values into each byte of its file, reads every row; so do short memos many
// to a page; long values of very different lengths, one after the other, read exactly, none with
// a part of another; so do chains of the smallest long-value rows, in any order over their pages;
// key look-ups over long memos, each text compared case-folded, finish within the reader's
// limits, their page figure at its total.
#include "AccessCopies.h"
#include "AccessFile.h"
#include "GrownAccess.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <functional>

using grownaccess::ChainRows;
using grownaccess::CompressedMemo;
using grownaccess::GrownTable;

Q_DECLARE_METATYPE(kopr::access::KeyFilter::Match)
Q_DECLARE_METATYPE(grownaccess::ChainOrder)
Q_DECLARE_METATYPE(grownaccess::ChainRows)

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

// A file of the grown table with an ID and a memo column, row i holding memos[i] as UTF-16.
QString MemoFile(kopr::test::TestEnvironment& env, const QString& name, const QStringList& memos, QString* problem)
{
    GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::Memo, 2);
    *problem = table.problem();
    for (int row = 0; row < memos.size(); ++row)
        table.addRow(quint32(row + 1), QByteArray(), {table.longValue(grownaccess::Utf16Memo(memos.at(row)))});
    const QString path = env.path(name);
    if (problem->isEmpty() && !accesscopy::WriteFile(path, table.finish()))
        *problem = QStringLiteral("cannot write ") + path;
    return path;
}

// A file of the grown table with an ID and a memo column, of GrownTable::addSmallChainRows(values,
// pages, order, rows).
QString SmallChainFile(kopr::test::TestEnvironment& env, int values, int pages, grownaccess::ChainOrder order,
                       QString* problem, ChainRows rows = ChainRows::AllLedTo)
{
    GrownTable table(accesscopy::FixtureBytes(env, QStringLiteral("access/ace-general.accdb")), GrownTable::Memo, 2);
    *problem = table.problem();
    table.addSmallChainRows(values, pages, order, rows);
    const QString path = env.path(QStringLiteral("small-chains.accdb"));
    if (problem->isEmpty() && !accesscopy::WriteFile(path, table.finish()))
        *problem = QStringLiteral("cannot write ") + path;
    return path;
}

// The columns of the small chains' tables: a file of SmallChainFile(values, pages, order, rows).
void AddSmallChainColumns()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("pages");  // of each chain
    QTest::addColumn<grownaccess::ChainOrder>("order");
    QTest::addColumn<ChainRows>("rows");
}

// The bytes this process has read by its system calls (/proc/self/io), those of each child it
// has waited for taken in; -1 when they cannot be read.
qint64 BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The IDs of the rows a reading by key of the file's memo column passes on.
QList<qlonglong> KeyReading(const QString& path, kopr::access::KeyFilter::Match match, const QString& value,
                            QString* error)
{
    QList<qlonglong> ids;
    const kopr::access::KeyFilter filter{QStringLiteral("column2"), value, match};
    if (!kopr::access::StreamTable(path, QString::fromLatin1(grownaccess::kTable), &filter,
                                   [&ids](const QStringList&, QVariantList& values) {
                                       ids << values.value(0).toLongLong();
                                       return true;
                                   },
                                   nullptr, error))
        ids << -1;
    return ids;
}

// `pattern` repeated to `characters` characters, then `mark`.
QString LongText(const QString& pattern, int characters, const QString& mark)
{
    QString text = pattern.repeated(characters / int(pattern.size()) + 1);
    text.truncate(characters - mark.size());
    return text + mark;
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

    // Key look-ups over memos of 524 288 characters in both cases (Chinese has none), of 20 rows:
    // one that no memo holds and one that every memo holds at its end, in the other case, read
    // under the reader's own processor-time limit.
    void keyLookUpsOverLongMemosFinish_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("mark");  // ends each memo
        QTest::addColumn<QString>("found");  // in every memo, the mark folded
        QTest::addColumn<QString>("absent");
        QTest::newRow("Latin") << QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxY ") << QStringLiteral("ZZ")
                               << QStringLiteral("zz") << QStringLiteral("qq");
        QTest::newRow("Greek") << QStringLiteral("ΑβΓδΕζΗθΙκΛμΝξΟπΡσΤυΦχΨ ") << QStringLiteral("ΩΩ")
                               << QStringLiteral("ωω") << QStringLiteral("ψψ");
        QTest::newRow("Chinese") << QStringLiteral("中华人民共和国机动车整车出厂合格证，") << QStringLiteral("终了")
                                 << QStringLiteral("终了") << QStringLiteral("无此");
    }
    void keyLookUpsOverLongMemosFinish()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, mark);
        QFETCH(QString, found);
        QFETCH(QString, absent);
        constexpr int kRows = 20;
        kopr::test::TestEnvironment env;
        QString problem;
        const QString path = MemoFile(env, QStringLiteral("long-memos.accdb"),
                                      QStringList(kRows, LongText(pattern, 524288, mark)), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        QList<qlonglong> every;
        for (int row = 1; row <= kRows; ++row)
            every << row;
        QString error;
        QCOMPARE(KeyReading(path, kopr::access::KeyFilter::Contains, found, &error), every);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(KeyReading(path, kopr::access::KeyFilter::Contains, absent, &error), QList<qlonglong>());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A key look-up reads the memos of the rows it passes over and of those it finds alone: its
    // page figure (ReaderProtocol.h) never passes its total and ends at it, whatever it finds.
    void keyLookUpPageFigureEndsAtItsTotal_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("every row") << QStringLiteral("zz");
        QTest::newRow("no row") << QStringLiteral("qq");
    }
    void keyLookUpPageFigureEndsAtItsTotal()
    {
        QFETCH(QString, value);
        kopr::test::TestEnvironment env;
        QString problem;
        // 300 rows of an ID and a memo of 8000 characters, 4 long-value pages each.
        const QString path = MemoFile(env, QStringLiteral("memos.accdb"),
                                      QStringList(300, LongText(QStringLiteral("AbC "), 8000, QStringLiteral("ZZ"))),
                                      &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QProcess reader;
        reader.start(kopr::access::ReaderProgram(), {path, QString::fromLatin1(grownaccess::kTable),
                                                     QStringLiteral("contains"), QStringLiteral("column2"), value});
        QVERIFY(reader.waitForFinished(-1));
        QCOMPARE(reader.exitCode(), 0);
        QList<QPair<qlonglong, qlonglong>> figures;
        for (const QByteArray& line : reader.readAllStandardError().split('\n'))
            if (line.startsWith("@pages "))
                figures << qMakePair(line.split(' ').value(1).toLongLong(), line.split(' ').value(2).toLongLong());
        QVERIFY(!figures.isEmpty());
        for (const auto& figure : figures)
            QVERIFY2(figure.first <= figure.second,
                     qPrintable(QStringLiteral("%1 of %2").arg(figure.first).arg(figure.second)));
        QVERIFY(figures.last().first > 0);
        QCOMPARE(figures.last().first, figures.last().second);
    }

    // The reader compares texts as if each were case-folded whole, but folds only what it must,
    // a piece at a time: what it finds across the end of a text's unfolded start, across the end
    // of a piece (64 KB of folded text), or where folding makes one character two (ß, ss).
    void keyLookUpsCompareFoldedTexts_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<kopr::access::KeyFilter::Match>("match");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("passes");
        const auto contains = kopr::access::KeyFilter::Contains;
        const auto equals = kopr::access::KeyFilter::Equals;
        const QString lower = QString(70000, QLatin1Char('x'));
        QTest::newRow("across the end of the unfolded start")
            << lower + QStringLiteral("abCD") << contains << QStringLiteral("bcd") << true;
        // The first piece ends with the 65 537th folded byte ("b"), the next starts with "c".
        QTest::newRow("across the end of a piece") << QString(65536, QLatin1Char('A')) + QStringLiteral("BCA") << contains
                                                   << QStringLiteral("bc") << true;
        // Two bytes a letter: the first piece ends with the Σ after 32 769 Α's, the next starts with Ω.
        QTest::newRow("Greek across the end of a piece")
            << QString(32769, QChar(0x0391)) + QStringLiteral("ΣΩ") << contains << QStringLiteral("σω") << true;
        QTest::newRow("absent from a long folded text")
            << QString(200000, QLatin1Char('A')) + QStringLiteral("Bc") << contains << QStringLiteral("cb") << false;
        QTest::newRow("sharp s folds to ss") << QStringLiteral("STRASSE") << equals << QStringLiteral("straße") << true;
        QTest::newRow("ss found in sharp s") << QStringLiteral("Straße") << contains << QStringLiteral("ASS") << true;
        QTest::newRow("final sigma") << QStringLiteral("ΟΔΟΣ") << equals << QStringLiteral("οδος") << true;
        QTest::newRow("equal but one character longer") << QStringLiteral("ΟΔΟΣΣ") << equals << QStringLiteral("οδος")
                                                        << false;
        QTest::newRow("equal but one character shorter") << QStringLiteral("ΟΔΟ") << equals << QStringLiteral("οδος")
                                                         << false;
        // 90 KB of UTF-8: a value the reader takes as one argument (at most 128 KB).
        QTest::newRow("long Chinese equal to itself")
            << LongText(QStringLiteral("合格证"), 30000, QString()) << equals
            << LongText(QStringLiteral("合格证"), 30000, QString()) << true;
        QTest::newRow("long Chinese with another end")
            << LongText(QStringLiteral("合格证"), 30000, QStringLiteral("甲")) << equals
            << LongText(QStringLiteral("合格证"), 30000, QStringLiteral("乙")) << false;
    }
    void keyLookUpsCompareFoldedTexts()
    {
        QFETCH(QString, memo);
        QFETCH(kopr::access::KeyFilter::Match, match);
        QFETCH(QString, value);
        QFETCH(bool, passes);
        kopr::test::TestEnvironment env;
        QString problem;
        // The row of interest after one that never passes, whose folding is kept.
        const QString path =
            MemoFile(env, QStringLiteral("memos.accdb"), {QStringLiteral("ΨΨΨ — 不同"), memo}, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QString error;
        QCOMPARE(KeyReading(path, match, value, &error), passes ? QList<qlonglong>{2} : QList<qlonglong>());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Memos each a chain of long-value rows of 16 bytes, the chains of each 200 rows sharing their
    // pages, a row of each on every page (smallChainValues), in every order their rows may take
    // over those pages, also among rows no value leads to: read whole and exactly, under the
    // reader's own processor-time limit.
    void smallChainRowsReadWhole_data()
    {
        using grownaccess::ChainOrder;
        AddSmallChainColumns();
        const auto all = ChainRows::AllLedTo;
        // 400 000 of the smallest long-value rows.
        QTest::newRow("page after page") << 200 << 2000 << ChainOrder::PageOrder << all;
        QTest::newRow("reversed") << 200 << 2000 << ChainOrder::Reversed << all;
        QTest::newRow("each chain in an order of its own") << 200 << 2000 << ChainOrder::Scattered << all;
        // Three groups of chains (the last of 50) whose pages are shuffled together.
        QTest::newRow("spread over the file among other chains' pages") << 450 << 1000 << ChainOrder::Spread << all;
        QTest::newRow("stepping past the pages read ahead") << 200 << 2000 << ChainOrder::Stride << all;
        // Chains over more pages than the reader keeps (32 MB): the second reads again pages the
        // first read, which the reader had to let go.
        QTest::newRow("more pages than are kept, page after page") << 2 << 9000 << ChainOrder::PageOrder << all;
        QTest::newRow("more pages than are kept, reversed") << 2 << 9000 << ChainOrder::Reversed << all;
        QTest::newRow("more pages than are kept, each chain in its own order")
            << 3 << 9000 << ChainOrder::Scattered << all;
        // Two groups of 5 000 pages: those of the first, rows left that no value leads to, and the
        // second's are more than are kept.
        QTest::newRow("rows no value leads to, over more pages than are kept")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::SomeLedToByNone;
        QTest::newRow("chains ending after many lengths, over more pages than are kept")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::HalfEndAfterManyLengths;
        QTest::newRow("all but one chain of the first group ending after their first row")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::AllButOneOfFirstGroupEndAfterFirstRow;
        QTest::newRow("the last chains of each group ending after lengths of their own")
            << 400 << 5000 << ChainOrder::Stride << ChainRows::LastHalfEndAfterLengthsOfTheirOwn;
    }
    void smallChainRowsReadWhole()
    {
        QFETCH(int, values);
        QFETCH(int, pages);
        QFETCH(grownaccess::ChainOrder, order);
        QFETCH(ChainRows, rows);
        kopr::test::TestEnvironment env;
        QString problem;
        const QString path = SmallChainFile(env, values, pages, order, &problem, rows);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Value v: 10 letters 'a' + v, then 12 of 'a' + v + k for each later row k (modulo 26), up
        // to the row its chain ends after (ChainRowsLedTo).
        const auto memo = [pages, rows](int v) {
            const int led = grownaccess::ChainRowsLedTo(rows, v, pages);
            QString text(10, QLatin1Char(char('a' + v % 26)));
            for (int k = 1; k < led; ++k)
                text += QString(12, QLatin1Char(char('a' + (v + k) % 26)));
            return text;
        };
        const Reading reading = ReadEveryRow(path, [&memo](int row, const QVariantList& values) {
            return values.size() == 2 && values.at(0) == QVariant(qlonglong(row + 1))
                && values.at(1).toString() == memo(row);
        });
        QVERIFY2(reading.read, qPrintable(reading.error));
        QCOMPARE(reading.rows, qint64(values));
        QVERIFY2(reading.wrong.isEmpty(), qPrintable(reading.wrong));
    }

    // Whatever the order of the chains' rows over their pages, the reader reads each page about
    // once: the pages many chains share are kept, and what it reads ahead and leaves unused stops
    // its reading ahead. Chains over more pages than it keeps (32 MB) find those it keeps: it
    // does not let each go just before it is asked for again. Pages whose rows left no value
    // asks for (rows no value leads to, or the chains of rows a look-up by key passes over) give
    // way to the next pages, once they fill what it keeps. A look-up that finds no row reads
    // every chain and writes next to nothing; one by ID finds every other row.
    void smallChainsReadEachPageAboutOnce_data()
    {
        using grownaccess::ChainOrder;
        AddSmallChainColumns();
        const auto all = ChainRows::AllLedTo;
        QTest::newRow("page after page") << 200 << 1000 << ChainOrder::PageOrder << all;
        QTest::newRow("reversed") << 200 << 1000 << ChainOrder::Reversed << all;
        QTest::newRow("each chain in an order of its own") << 200 << 1000 << ChainOrder::Scattered << all;
        QTest::newRow("spread over the file among other chains' pages") << 450 << 1000 << ChainOrder::Spread << all;
        QTest::newRow("stepping past the pages read ahead") << 200 << 1000 << ChainOrder::Stride << all;
        QTest::newRow("more pages than are kept, reversed") << 4 << 9000 << ChainOrder::Reversed << all;
        QTest::newRow("more pages than are kept, each chain in its own order")
            << 4 << 9000 << ChainOrder::Scattered << all;
        // Two groups of 5 000 pages, more than are kept: the first group's pages keep rows no
        // value asks for, and the second's come right after.
        QTest::newRow("rows no value leads to, page after page")
            << 400 << 5000 << ChainOrder::PageOrder << ChainRows::SomeLedToByNone;
        QTest::newRow("rows no value leads to, each chain in its own order")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::SomeLedToByNone;
        // The first group's pages, each with a row left, passed over for two values where the
        // next group's come; the pages passing through meanwhile must not keep later groups from
        // the room the pages done with leave.
        QTest::newRow("a row no value leads to amid its group, page after page")
            << 800 << 5000 << ChainOrder::PageOrder << ChainRows::OneLedToByNoneAmidItsGroup;
        QTest::newRow("a row no value leads to amid its group, reversed")
            << 800 << 5000 << ChainOrder::Reversed << ChainRows::OneLedToByNoneAmidItsGroup;
        // Values that end early, each after fewer rows than the one before, pass over the first
        // group's pages here and there: wide gaps early on, none at its end.
        QTest::newRow("chains ending after many lengths, each in its own order")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::HalfEndAfterManyLengths;
        // The first group's pages each keep one row a value leads to, one value alone asking for
        // it, among rows no value leads to; the next group's pages need their room, whatever
        // passes through meanwhile. So where a look-up by key reads one chain of the first group.
        // The last half of each group's chains end after lengths of their own: they pass over
        // the group's pages here and there, leaving them wide gaps, where the next group's come.
        QTest::newRow("the last chains of each group ending after lengths of their own, each in its own order")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::LastHalfEndAfterLengthsOfTheirOwn;
        QTest::newRow("all but one chain of the first group ending at once, page after page")
            << 400 << 5000 << ChainOrder::PageOrder << ChainRows::AllButOneOfFirstGroupEndAfterFirstRow;
        QTest::newRow("all but one chain of the first group ending at once, each in its own order")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::AllButOneOfFirstGroupEndAfterFirstRow;
        QTest::newRow("a look-up by key finding one row of the first group, then every row, stepping")
            << 400 << 5000 << ChainOrder::Stride << ChainRows::OneOfEachFirstGroupIdBelowZero;
        QTest::newRow("a look-up by key finding every other row, page after page")
            << 400 << 5000 << ChainOrder::PageOrder << ChainRows::EveryOtherIdBelowZero;
        QTest::newRow("a look-up by key finding every other row, each chain in its own order")
            << 400 << 5000 << ChainOrder::Scattered << ChainRows::EveryOtherIdBelowZero;
    }
    void smallChainsReadEachPageAboutOnce()
    {
        QFETCH(int, values);
        QFETCH(int, pages);
        QFETCH(grownaccess::ChainOrder, order);
        QFETCH(ChainRows, rows);
        kopr::test::TestEnvironment env;
        QString problem;
        const QString path = SmallChainFile(env, values, pages, order, &problem, rows);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const qint64 fileSize = QFileInfo(path).size();
        const bool byId = rows == ChainRows::EveryOtherIdBelowZero || rows == ChainRows::OneOfEachFirstGroupIdBelowZero;

        const qint64 before = BytesRead();
        QVERIFY(before >= 0);
        QProcess reader;
        reader.start(kopr::access::ReaderProgram(), {path, QString::fromLatin1(grownaccess::kTable),
                                                     QStringLiteral("contains"),
                                                     byId ? QStringLiteral("column1") : QStringLiteral("column2"),
                                                     byId ? QStringLiteral("-") : QStringLiteral("0")});
        QVERIFY(reader.waitForFinished(-1));
        QCOMPARE(reader.exitCode(), 0);
        const qint64 output = reader.readAllStandardOutput().size() + reader.readAllStandardError().size();
        const qint64 read = BytesRead() - before - output;
        QVERIFY2(read >= fileSize / 2 && read <= fileSize * 3 / 2,
                 qPrintable(QStringLiteral("%1 bytes read from a file of %2").arg(read).arg(fileSize)));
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
