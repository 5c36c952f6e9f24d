// bench_accessreader: the Access-file reader on large files it must read whole, grown at run time
// from the public fixture access/ace-general.accdb (tests/editors/GrownAccess.h):
//   memos   MEMOS rows (300), each an ID and a memo of CHARACTERS characters (1 000 000), kept
//           compressed (one byte a character) in a chain of long-value rows: some 300 MB
//   yesno   ROWS rows (1 000 000), each an ID and 88 Yes/No columns: 89 000 000 values from some
//           20 MB
//   added   ROWS rows of the same table, each storing its ID alone (the Yes/No columns were added
//           after them): each reads 88 Nos from 9 bytes of the file
//   wide    ROWS rows of an ID and 254 Yes/No columns, each storing its ID alone: the narrowest
//           rows under the most columns Access allows
//   widedense ROWS rows of an ID and 254 Yes/No columns, all stored
//   shortmemo SHORT rows (1 100 000) of an ID and a memo of 63 characters, each kept as Access
//           keeps short memos, in one row of a long-value page that holds many: some 100 MB
//   manymemos MANY rows (6000) of an ID and 250 memos of 40 characters, kept so: some 90 MB
//           (--many 140000: 2 GB, Access's limit)
//   lvoverlap  crafted: CRAFTED long-value pages (1000), each of 128 rows holding the same 3.5 KB,
//           and a row for each with a memo that leads there: some 10 MB
//   movedoverlap  crafted: CRAFTED pages of the table its map does not name, each of 128 rows
//           holding the same 3.5 KB, and a row for each, moved there by an update: some 6 MB
//   keylatin, keygreek, keychinese  KEYMEMOS rows (100) of an ID and a memo of KEYCHARACTERS
//           characters (524 288), Latin letters of both cases (kept compressed), Greek ones of
//           both cases or Chinese (kept as UTF-16), each memo ending in a mark: read whole, then
//           by key, the memo containing a text no memo holds (-none) and the mark (-all, every
//           row, found at the memo's end)
//   smallchain  CHAINS rows (200) of an ID and a memo, each memo a chain of CHAINPAGES (5000)
//           rows of 16 bytes, each row of it on the page after the one before, the chains of
//           each 200 rows sharing their pages: some 20 MB of the smallest long-value rows, read
//           whole (--chains 2000: some 200 MB; --chains 20000: 2 GB); its line gives the
//           processor time of a chain row too. The same chains with their rows in other orders
//           (GrownAccess.h, ChainOrder):
//     smallchain-reversed   each from the last of its pages to the first
//     smallchain-scattered  each in an order of its own among its pages
//     smallchain-spread     so, and the pages of all the chains shuffled over the file
//     smallchain-stride     each row on the page right after those a read-ahead doubling up to
//                           32 pages would have read with the row before
//   smallchain-unled  the same chains in the order --chainorder names (scattered), the first of
//           each 200 ending after its second row: its later rows stay on their pages, no value
//           leading to them, read whole
//   smallchain-bykey  the same chains in that order, every other row's ID below zero, read by
//           key: the rows of those IDs (-half: the others' chains never read), and one row
//           (-one: one chain read)
//   smallchain-cut  the same chains in that order, the first 100 of each 200 ending early, each
//           after fewer rows than the one before (4 975 of 5 000 down to 2 500), read whole
//   smallchain-cutlast  the same chains in that order, the last 100 of each 200 ending early,
//           each after a length of its own (1 to 5 000 rows), read whole
//   smallchain-cutall  so, every chain ending after a length of its own
//   smallchain-lone  the same chains in that order, all but the first of the first 200 ending
//           after their first row (each page of that group keeps one row a value leads to among
//           rows no value leads to), then whole groups, read whole
//   smallchain-lonekey  the same chains in that order, read by key: one row of each of the
//           first half of the groups of 200 (one chain of each read), then every row
// The intact shapes that cost the reader the most processor time for their size: the table
// shows each one's processor time against the limit the reader sets itself for the file
// (tools/mdbread/Budget.h), which must stay at least ten times above the slowest. The crafted
// ones must be refused at once, as damaged rows.
// Each file is read through kopr::access::StreamTable (the program's reading, with its limits),
// which holds no row. Prints per case how the reading ended, the rows, the file's size, the
// reading's time, and the reader process's processor time, its limit, minor page faults, peak
// resident memory and the bytes it read (its read system calls: the file's pages, and some KB as
// it starts). Targets: both read whole
// (status 0, every row); the memos' reader takes about the processor time of reading their bytes
// once, with some thousands of page faults and a few MB besides one value, never one fresh
// buffer for each; a key look-up over the long memos takes at most about four and a half times
// what reading them whole takes (folding the case of the text it compares), whether it finds no row or every
// row; every intact case stays at least ten times below its
// limit; the small chains, in every order, at least 15 times, at 20 MB, 200 MB and 2 GB, at
// about the same processor time a chain row, reading about the file's bytes once, also with rows
// no value leads to, chains ending after lengths of their own anywhere in their group, and by
// key. The exit status is 0 whether or not they are met.
//
//   bench_accessreader [--keep DIR] [--reader PATH] [--memos N] [--characters N] [--rows N]
//                      [--short N] [--many N] [--crafted N] [--keymemos N] [--keycharacters N]
//                      [--chains N] [--chainpages N] [--chainorder ORDER] [case...]
// --reader runs another build of kopr-mdbread (an older one, to compare).
// With --keep the grown files stay in DIR (memos.accdb, yesno.accdb, table Table2) for timing the
// reader alone: /usr/bin/time -v kopr-mdbread DIR/memos.accdb Table2 > /dev/null
#include "AccessFile.h"
#include "GrownAccess.h"
#include "mdbread/Budget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using grownaccess::GrownTable;

QByteArray Fixture()
{
    QFile file(QStringLiteral(KOPR_FIXTURES_DIR "/access/ace-general.accdb"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file of `table` with what `add` adds, and its data pages in *dataPages.
template <typename Add>
QByteArray Grown(GrownTable table, QString* problem, int* dataPages, Add add)
{
    *problem = table.problem();
    if (!problem->isEmpty())
        return QByteArray();
    add(table);
    QByteArray file = table.finish();
    *dataPages = table.dataPageCount();
    return file;
}

// `rows` rows of `columns` columns: an ID, `memoColumns` memos of `characters` characters, each a
// chain of long-value pages of its own (`chained`) or kept among others in one row of a
// long-value page, and Yes/No columns, all No.
QByteArray Memos(int rows, int columns, int memoColumns, int characters, bool chained, QString* problem,
                 int* dataPages)
{
    return Grown(GrownTable(Fixture(), GrownTable::Memo, columns, memoColumns > 1 ? GrownTable::Memo : GrownTable::YesNo),
                 problem, dataPages, [&](GrownTable& table) {
                     for (int row = 0; row < rows; ++row) {
                         QList<QByteArray> memos;
                         for (int column = 1; column <= memoColumns; ++column) {
                             const QByteArray text = grownaccess::CompressedMemo(characters, char('a' + (row + column) % 26));
                             memos << (chained ? table.longValue(text) : table.shortLongValue(text));
                         }
                         table.addRow(quint32(row + 1), QByteArray(), memos);
                     }
                 });
}

// The memos of the key cases: `script`'s text of both cases where it has them, `characters`
// long, ending in the mark its `all` key finds; its `none` key is in no memo.
struct KeyScript {
    const char* name;
    QString pattern;
    QString mark;
    QString none;
    bool compressed;  // Latin letters: kept one byte a character, as Access compresses them
};

QList<KeyScript> KeyScripts()
{
    return {
        {"keylatin", QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxY "), QStringLiteral("ZZ"), QStringLiteral("qq"), true},
        {"keygreek", QStringLiteral("ΑβΓδΕζΗθΙκΛμΝξΟπΡσΤυΦχΨ "), QStringLiteral("ΩΩ"), QStringLiteral("ψψ"), false},
        {"keychinese", QStringLiteral("中华人民共和国机动车整车出厂合格证，"), QStringLiteral("终了"), QStringLiteral("无此"), false},
    };
}

QByteArray KeyMemos(const KeyScript& script, int rows, int characters, QString* problem, int* dataPages)
{
    QString text;
    text.reserve(characters);
    while (text.size() < characters - script.mark.size())
        text += script.pattern;
    text.truncate(characters - script.mark.size());
    text += script.mark;
    const QByteArray bytes = script.compressed ? QByteArray("\xff\xfe", 2) + text.toLatin1() : grownaccess::Utf16Memo(text);
    return Grown(GrownTable(Fixture(), GrownTable::Memo, 2), problem, dataPages, [&](GrownTable& table) {
        for (int row = 0; row < rows; ++row)
            table.addRow(quint32(row + 1), QByteArray(), {table.longValue(bytes)});
    });
}

// `rows` rows of an ID and a memo kept in a chain of `pages` rows of 16 bytes in `order`, with
// what `chainRows` adds (addSmallChainRows).
QByteArray SmallChains(int rows, int pages, grownaccess::ChainOrder order, grownaccess::ChainRows chainRows,
                       QString* problem, int* dataPages)
{
    return Grown(GrownTable(Fixture(), GrownTable::Memo, 2), problem, dataPages,
                 [&](GrownTable& table) { table.addSmallChainRows(rows, pages, order, chainRows); });
}

// The small chains' orders by the name of their case.
const QList<QPair<QString, grownaccess::ChainOrder>>& ChainCases()
{
    using grownaccess::ChainOrder;
    static const QList<QPair<QString, ChainOrder>> cases{
        {QStringLiteral("smallchain"), ChainOrder::PageOrder},
        {QStringLiteral("smallchain-reversed"), ChainOrder::Reversed},
        {QStringLiteral("smallchain-scattered"), ChainOrder::Scattered},
        {QStringLiteral("smallchain-spread"), ChainOrder::Spread},
        {QStringLiteral("smallchain-stride"), ChainOrder::Stride},
    };
    return cases;
}

// The small chains with rows besides them by the name of their case; their order is --chainorder's.
const QList<QPair<QString, grownaccess::ChainRows>>& ChainRowCases()
{
    using grownaccess::ChainRows;
    static const QList<QPair<QString, ChainRows>> cases{
        {QStringLiteral("smallchain-unled"), ChainRows::SomeLedToByNone},
        {QStringLiteral("smallchain-bykey"), ChainRows::EveryOtherIdBelowZero},
        {QStringLiteral("smallchain-cut"), ChainRows::HalfEndAfterManyLengths},
        {QStringLiteral("smallchain-cutlast"), ChainRows::LastHalfEndAfterLengthsOfTheirOwn},
        {QStringLiteral("smallchain-cutall"), ChainRows::EveryEndAfterLengthOfItsOwn},
        {QStringLiteral("smallchain-lone"), ChainRows::AllButOneOfFirstGroupEndAfterFirstRow},
        {QStringLiteral("smallchain-lonekey"), ChainRows::OneOfEachFirstGroupIdBelowZero},
    };
    return cases;
}

// `pages` crafted pages of 128 rows holding the same bytes, and a row for each: one whose memo
// leads there, or one moved there.
QByteArray Overlapping(int pages, bool longValues, QString* problem, int* dataPages)
{
    return Grown(GrownTable(Fixture(), longValues ? GrownTable::Memo : GrownTable::YesNo), problem, dataPages,
                 [&](GrownTable& table) {
                     quint32 id = 0;
                     for (int page = 0; page < pages; ++page) {
                         if (!longValues) {
                             table.addRowsMovedOntoOneAnother(128);
                             continue;
                         }
                         for (const QByteArray& memo : table.overlappingLongValues(128))
                             table.addRow(++id, QByteArray(), {memo});
                     }
                 });
}

// A file of `rows` rows of an ID and columns - 1 Yes/No columns, each row storing all of them
// (`stored`) or its ID alone.
QByteArray YesNoTable(int rows, int columns, bool stored, QString* problem, int* dataPages)
{
    GrownTable table(Fixture(), GrownTable::YesNo, columns);
    *problem = table.problem();
    for (int row = 0; row < rows && problem->isEmpty(); ++row) {
        if (!stored) {
            table.addIdOnlyRow(quint32(row + 1));
            continue;
        }
        QByteArray yes(table.maskBytes(), '\0');
        for (int column = 1; column < columns; ++column)
            if ((row + column) % 3 == 0)
                yes[column / 8] = char(yes[column / 8] | (1 << (column % 8)));
        table.addRow(quint32(row + 1), yes);
    }
    QByteArray file = problem->isEmpty() ? table.finish() : QByteArray();
    *dataPages = table.dataPageCount();
    return file;
}

// The largest peak resident memory (VmHWM, kB) of this process's kopr-mdbread children now running;
// *bytesRead grows by what this took reading /proc.
long ChildrenPeakKb(qint64* bytesRead)
{
    long most = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pids = children.readAll();
        *bytesRead += pids.size();
        for (const QByteArray& pid : pids.split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            // Before its exec a child is a copy of this process.
            QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (!name.open(QIODevice::ReadOnly))
                continue;
            const QByteArray comm = name.readAll();
            *bytesRead += comm.size();
            if (comm.trimmed() != "kopr-mdbread")
                continue;
            QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid.trimmed())));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            const QByteArray lines = status.readAll();
            *bytesRead += lines.size();
            for (const QByteArray& line : lines.split('\n'))
                if (line.startsWith("VmHWM:"))
                    most = qMax(most, line.mid(6).trimmed().split(' ').value(0).toLong());
        }
    }
    return most;
}

// Looks at the reader's peak memory every 20 ms while it runs (the system's count for a child
// that has ended starts from what its parent held when it forked, here the file it wrote).
class PeakWatch {
public:
    PeakWatch()
        : thread_([this] {
              while (!stop_) {
                  peakKb_ = qMax(peakKb_.load(), ChildrenPeakKb(&bytesRead_));
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    long stop()
    {
        stop_ = true;
        thread_.join();
        return peakKb_;
    }
    // What it read of /proc, once stopped.
    qint64 bytesRead() const { return bytesRead_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peakKb_{0};
    qint64 bytesRead_ = 0;
    std::thread thread_;
};

// This process's count of bytes read and written by its system calls (/proc/self/io), which takes
// in those of each child once it has ended.
struct IoCount {
    qint64 read = 0;
    qint64 written = 0;
};

IoCount ProcessIo()
{
    IoCount count;
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return count;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            count.read = line.mid(6).trimmed().toLongLong();
        else if (line.startsWith("wchar:"))
            count.written = line.mid(6).trimmed().toLongLong();
    }
    return count;
}

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Reads `path` (by key with a filter) and prints one line for it, with the processor time the
// reader allows itself for its table of `dataPages` data pages and `columns` columns, of memos
// or not (`longValues`); for a file of `chainRows` chain rows, the processor time of each.
void Read(const QString& name, const QString& path, int dataPages, int columns, bool longValues,
          const kopr::access::KeyFilter* filter = nullptr, qint64 chainRows = 0)
{
    rusage before {};
    getrusage(RUSAGE_CHILDREN, &before);
    const IoCount ioBefore = ProcessIo();
    qint64 rows = 0;
    QString error;
    QElapsedTimer clock;
    clock.start();
    PeakWatch watch;
    const bool read = kopr::access::StreamTable(path, QString::fromLatin1(grownaccess::kTable), filter,
                                                [&rows](const QStringList&, QVariantList&) {
                                                    ++rows;
                                                    return true;
                                                },
                                                nullptr, &error);
    const qint64 ms = clock.elapsed();
    const long peakKb = watch.stop();
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    // The reader's reads: this process's, less what it read of the reader's output (all the
    // reader wrote, as this process writes nothing meanwhile) and of /proc.
    const IoCount ioAfter = ProcessIo();
    const qint64 readerRead =
        (ioAfter.read - ioBefore.read) - (ioAfter.written - ioBefore.written) - watch.bytesRead();
    const double cpu = Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime)
        - Seconds(before.ru_stime);
    const auto size = uint64_t(QFileInfo(path).size());
    const uint64_t mostRows = uint64_t(dataPages) * kopr::mdb::RowsPerPage(4096, 12, false);
    const uint64_t longValuePages = longValues ? size / 4096 - uint64_t(dataPages) : 0;
    // The reader allows for the pages it reads again as they come: at least those it read past
    // the file's pages.
    const uint64_t pagesRead = uint64_t(std::max<qint64>(readerRead, 0)) / 4096;
    const uint64_t readAgain = pagesRead > size / 4096 ? pagesRead - size / 4096 : 0;
    const uint64_t limit = kopr::mdb::AllowedSeconds(size, mostRows, size_t(columns), longValuePages, readAgain);
    std::printf("%-20s %-4s %9lld rows %8.1f MB %8.2f s | reader %8.2f s processor, limit %6llu s, %7.1fx, "
                "%9ld minor faults, %7.1f MB peak, %9.1f MB read\n",
                qPrintable(name), read ? "read" : "FAIL", static_cast<long long>(rows), double(size) / (1 << 20),
                double(ms) / 1000.0, cpu, static_cast<unsigned long long>(limit), cpu > 0 ? double(limit) / cpu : 0.0,
                after.ru_minflt - before.ru_minflt, double(peakKb) / 1024.0, double(readerRead) / (1 << 20));
    if (chainRows > 0)
        std::printf("       %.2f us processor a chain row (%lld rows)\n", cpu * 1e6 / double(chainRows),
                    static_cast<long long>(chainRows));
    if (!read)
        std::printf("       %s\n", qPrintable(error));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads large grown Access files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("case"),
                                 QStringLiteral("memos, yesno, added, wide, widedense, shortmemo, manymemos, "
                                                "lvoverlap, movedoverlap, keylatin, keygreek, keychinese, "
                                                "smallchain, smallchain-reversed, smallchain-scattered, "
                                                "smallchain-spread, smallchain-stride, smallchain-unled, smallchain-bykey, "
                                                "smallchain-cut, smallchain-cutlast, smallchain-cutall, smallchain-lone, smallchain-lonekey "
                                                "(default: all)."));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the files in this folder."),
                                  QStringLiteral("dir"));
    const QCommandLineOption memos(QStringLiteral("memos"), QStringLiteral("Memo rows (300)."), QStringLiteral("n"),
                                   QStringLiteral("300"));
    const QCommandLineOption characters(QStringLiteral("characters"), QStringLiteral("A memo's length (1000000)."),
                                        QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Yes/No rows (1000000)."),
                                  QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption shortRows(QStringLiteral("short"), QStringLiteral("Short-memo rows (1100000)."),
                                       QStringLiteral("n"), QStringLiteral("1100000"));
    const QCommandLineOption manyRows(QStringLiteral("many"), QStringLiteral("Rows of 250 memos (6000)."),
                                      QStringLiteral("n"), QStringLiteral("6000"));
    const QCommandLineOption crafted(QStringLiteral("crafted"), QStringLiteral("Crafted pages (1000)."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption keyMemos(QStringLiteral("keymemos"), QStringLiteral("Rows of the key cases (100)."),
                                      QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption keyCharacters(QStringLiteral("keycharacters"),
                                           QStringLiteral("A memo's length in the key cases (524288)."),
                                           QStringLiteral("n"), QStringLiteral("524288"));
    const QCommandLineOption chains(QStringLiteral("chains"), QStringLiteral("Rows of small chains (200)."),
                                    QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption chainPages(QStringLiteral("chainpages"),
                                        QStringLiteral("Rows (and pages) of each small chain (5000)."),
                                        QStringLiteral("n"), QStringLiteral("5000"));
    const QCommandLineOption chainOrder(QStringLiteral("chainorder"),
                                        QStringLiteral("The order of the small chains with rows besides them "
                                                       "(smallchain-unled to smallchain-lonekey): page, reversed, "
                                                       "scattered, spread or stride (scattered)."),
                                        QStringLiteral("order"), QStringLiteral("scattered"));
    const QCommandLineOption reader(QStringLiteral("reader"), QStringLiteral("The kopr-mdbread to run."),
                                    QStringLiteral("path"), QStringLiteral(KOPR_MDBREAD_PROGRAM));
    parser.addOptions({keep, memos, characters, rows, shortRows, manyRows, crafted, keyMemos, keyCharacters, chains,
                       chainPages, chainOrder, reader});
    parser.process(app);
    QStringList cases = parser.positionalArguments();
    if (cases.isEmpty())
        cases = QStringList{QStringLiteral("memos"),     QStringLiteral("yesno"),     QStringLiteral("added"),
                            QStringLiteral("wide"),      QStringLiteral("widedense"), QStringLiteral("shortmemo"),
                            QStringLiteral("manymemos"), QStringLiteral("lvoverlap"), QStringLiteral("movedoverlap"),
                            QStringLiteral("keylatin"),  QStringLiteral("keygreek"),  QStringLiteral("keychinese")};
    if (parser.positionalArguments().isEmpty()) {
        for (const auto& chain : ChainCases())
            cases << chain.first;
        for (const auto& chain : ChainRowCases())
            cases << chain.first;
    }
    // The order of the chains with rows besides them: that of the chains' case of its name.
    const QString orderCase = parser.value(chainOrder) == QLatin1String("page")
        ? QStringLiteral("smallchain")
        : QStringLiteral("smallchain-") + parser.value(chainOrder);
    const QPair<QString, grownaccess::ChainOrder>* rowsOrder = nullptr;
    for (const auto& order : ChainCases())
        if (order.first == orderCase)
            rowsOrder = &order;
    if (!rowsOrder)
        parser.showHelp(2);
    kopr::access::SetReaderProgram(parser.value(reader));

    QTemporaryDir temporary;
    const QDir dir(parser.isSet(keep) ? parser.value(keep) : temporary.path());
    for (const QString& name : cases) {
        QString problem;
        QByteArray file;
        int dataPages = 0;
        int columns = 0;
        const int rowCount = parser.value(rows).toInt();
        const KeyScript* key = nullptr;
        const QList<KeyScript> scripts = KeyScripts();
        for (const KeyScript& script : scripts)
            if (name == QLatin1String(script.name))
                key = &script;
        grownaccess::ChainOrder order = rowsOrder->second;
        grownaccess::ChainRows chainRows = grownaccess::ChainRows::AllLedTo;
        bool chain = false;
        for (const auto& named : ChainCases())
            if (name == named.first) {
                chain = true;
                order = named.second;
            }
        for (const auto& named : ChainRowCases())
            if (name == named.first) {
                chain = true;
                chainRows = named.second;
            }
        if (name == QLatin1String("memos"))
            file = Memos(parser.value(memos).toInt(), columns = grownaccess::kColumns, 1,
                         parser.value(characters).toInt(), true, &problem, &dataPages);
        else if (name == QLatin1String("shortmemo"))
            file = Memos(parser.value(shortRows).toInt(), columns = 2, 1, 63, false, &problem, &dataPages);
        else if (name == QLatin1String("manymemos"))
            file = Memos(parser.value(manyRows).toInt(), columns = 251, 250, 40, false, &problem, &dataPages);
        else if (name == QLatin1String("lvoverlap") || name == QLatin1String("movedoverlap")) {
            columns = grownaccess::kColumns;
            file = Overlapping(parser.value(crafted).toInt(), name == QLatin1String("lvoverlap"), &problem, &dataPages);
        } else if (key) {
            file = KeyMemos(*key, parser.value(keyMemos).toInt(), parser.value(keyCharacters).toInt(), &problem,
                            &dataPages);
        } else if (chain) {
            file = SmallChains(parser.value(chains).toInt(), parser.value(chainPages).toInt(), order, chainRows,
                               &problem, &dataPages);
        } else if (name == QLatin1String("yesno"))
            file = YesNoTable(rowCount, columns = grownaccess::kColumns, true, &problem, &dataPages);
        else if (name == QLatin1String("added"))
            file = YesNoTable(rowCount, columns = grownaccess::kColumns, false, &problem, &dataPages);
        else if (name == QLatin1String("wide"))
            file = YesNoTable(rowCount, columns = 255, false, &problem, &dataPages);
        else if (name == QLatin1String("widedense"))
            file = YesNoTable(rowCount, columns = 255, true, &problem, &dataPages);
        else
            parser.showHelp(2);
        if (key || chain)
            columns = 2;
        const bool longValues = name.contains(QLatin1String("memo")) || name == QLatin1String("lvoverlap") || key || chain;
        const QString path = dir.filePath(name + QStringLiteral(".accdb"));
        QFile out(path);
        if (!problem.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            std::fprintf(stderr, "cannot write %s %s\n", qPrintable(path), qPrintable(problem));
            return 1;
        }
        out.close();
        file.clear();
        const int chainCount = parser.value(chains).toInt();
        const int chainLength = parser.value(chainPages).toInt();
        if (chainRows == grownaccess::ChainRows::EveryOtherIdBelowZero) {
            // Every other row (IDs 2, 4, ... below zero), and the middle one (an ID above zero).
            const kopr::access::KeyFilter half{QStringLiteral("column1"), QStringLiteral("-"),
                                               kopr::access::KeyFilter::Contains};
            const kopr::access::KeyFilter one{QStringLiteral("column1"), QString::number(chainCount / 2 / 2 * 2 + 1),
                                              kopr::access::KeyFilter::Equals};
            Read(name + QStringLiteral("-half"), path, dataPages, columns, longValues, &half,
                 qint64(chainCount / 2) * chainLength);
            Read(name + QStringLiteral("-one"), path, dataPages, columns, longValues, &one, chainLength);
        } else if (chainRows == grownaccess::ChainRows::OneOfEachFirstGroupIdBelowZero) {
            // One row of each of the first half of the groups, then every row.
            const kopr::access::KeyFilter found{QStringLiteral("column1"), QStringLiteral("-"),
                                                kopr::access::KeyFilter::Contains};
            const int groups = (chainCount + grownaccess::kChainGroup - 1) / grownaccess::kChainGroup;
            const int foundRows = groups / 2 + qMax(0, chainCount - groups / 2 * grownaccess::kChainGroup);
            Read(name, path, dataPages, columns, longValues, &found, qint64(foundRows) * chainLength);
        } else {
            Read(name, path, dataPages, columns, longValues, nullptr, chain ? qint64(chainCount) * chainLength : 0);
        }
        if (key) {
            const kopr::access::KeyFilter none{QStringLiteral("column2"), key->none, kopr::access::KeyFilter::Contains};
            const kopr::access::KeyFilter all{QStringLiteral("column2"), key->mark.toLower(),
                                              kopr::access::KeyFilter::Contains};
            Read(name + QStringLiteral("-none"), path, dataPages, columns, longValues, &none);
            Read(name + QStringLiteral("-all"), path, dataPages, columns, longValues, &all);
        }
        if (!parser.isSet(keep))
            QFile::remove(path);
    }
    return 0;
}
