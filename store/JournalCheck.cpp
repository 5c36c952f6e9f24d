// Whether a rollback journal beside a database file was written for that file, judged from the
// bytes of both before SQLite ever reads them (SQLite takes any journal it finds into the file).
//
// A journal is one or more segments, each a header padded to the journal's sector size, then
// records: the page number, the page as it was before the write, a checksum. The header:
//   0  8 bytes   magic d9 d5 05 f9 20 a1 63 d7
//   8  4 bytes   number of records in the segment (0xffffffff: up to the journal's end)
//   12 4 bytes   checksum nonce
//   16 4 bytes   pages in the file when the write began
//   20 4 bytes   sector size (the header's padded size)
//   24 4 bytes   page size
// Numbers are big-endian. The database header holds the page size at 16 (2 bytes, 1 for 65536),
// the fixed bytes 64, 32, 32 at 21, and the file change counter at 24, which SQLite writes again,
// also at 92, each time it writes page 1.
//
// A journal or log whose bytes cannot place it is tried on copies: SQLite takes it into a copy of
// the file, and the copy is checked as kopr-setup checks the file.
#include "Database.h"
#include "DatabaseHeader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kopr::db {
namespace {

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// SQLite's lock bytes on a database file (unix): the pending byte, the reserved byte and the
// 510 bytes of the shared range after them. A write lock on all of them is the exclusive lock.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 512;
// A byte past SQLite's, write-locked with them while a journal is judged: another program that
// finds the file locked learns from it that a judgement is under way and waits for its end,
// since SQLite, once the lock is gone, would take in the journal without one.
constexpr off_t kJudgingByte = kPendingByte + kLockBytes;

// A counter given anew lies at least this far from the numbers the file had: more writes than any
// installation makes between two starts.
constexpr quint32 kOwnCountersApart = 0x00100000u;

using header::BigEndian32;
using header::kOwnCountersFrom;
using header::PowerOfTwoWithin;

// Reads exactly size bytes at offset; false at the file's end or on failure.
bool readAt(int fd, qint64 offset, unsigned char* into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size_t(size - done), off_t(offset + done));
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Whether the bytes are a database header SQLite wrote: its page size and fixed bytes right.
bool sqliteHeader(const unsigned char* header)
{
    static constexpr unsigned char kFixed[3] = {64, 32, 32};
    return header::PageSize(header) != 0 && std::memcmp(header + 21, kFixed, sizeof kFixed) == 0;
}

// What a journal's bytes hold for the judgement: its first header's page size and the pages the
// file had when the write began, and page 1 as the journal saved it, as far as SQLite would play
// the journal back (up to the first record whose checksum fails).
struct JournalReading {
    quint32 pageSize = 0;
    quint32 originalPages = 0;
    std::optional<QByteArray> pageOne;  // nothing: no page 1 among the records SQLite would play
};

// Nothing when the journal holds no valid header (SQLite plays none of it back).
std::optional<JournalReading> readJournal(int fd, qint64 journalSize)
{
    JournalReading reading;
    qint64 segment = 0;
    quint32 sectorSize = 0;
    for (bool first = true;; first = false) {
        unsigned char header[28];
        if (segment + 28 > journalSize || !readAt(fd, segment, header, 28) ||
            std::memcmp(header, kJournalMagic, 8) != 0) {
            if (first)
                return std::nullopt;
            return reading;
        }
        const quint32 size = BigEndian32(header + 24);
        const quint32 sector = BigEndian32(header + 20);
        if (first) {
            if (!PowerOfTwoWithin(size, 512, 65536) || !PowerOfTwoWithin(sector, 32, 65536))
                return std::nullopt;
            reading.pageSize = size;
            reading.originalPages = BigEndian32(header + 16);
            sectorSize = sector;
        }
        const qint64 recordSize = 8 + qint64(reading.pageSize);
        const qint64 records = segment + sectorSize;
        quint32 count = BigEndian32(header + 8);
        if (count == 0xffffffffu)
            count = quint32(std::max<qint64>(0, (journalSize - records) / recordSize));
        const quint32 nonce = BigEndian32(header + 12);
        QByteArray record(int(recordSize), Qt::Uninitialized);
        auto* bytes = reinterpret_cast<unsigned char*>(record.data());
        for (quint32 i = 0; i < count; ++i) {
            if (!readAt(fd, records + qint64(i) * recordSize, bytes, recordSize))
                return reading;
            quint32 sum = nonce;
            for (qint64 at = qint64(reading.pageSize) - 200; at > 0; at -= 200)
                sum += bytes[4 + at];
            if (sum != BigEndian32(bytes + 4 + reading.pageSize))
                return reading;  // playback ends here
            if (BigEndian32(bytes) == 1) {
                reading.pageOne = record.mid(4, int(reading.pageSize));
                return reading;
            }
        }
        if (count == 0)
            return reading;
        // The next segment's header starts at the next sector boundary.
        const qint64 end = records + qint64(count) * recordSize;
        segment = (end + sectorSize - 1) / sectorSize * sectorSize;
    }
}

// Foreign: the bytes prove the journal another file's. Agrees: its page 1 holds the file's header
// as the write found it, or as the write left it (the journal placed as the file's own as far as
// bytes can place it). CannotTell: the bytes cannot place it; only a trial on a copy can.
enum class Fit { Foreign, Agrees, CannotTell };

// The header fields from the change counter (24) to the version-valid-for number (92, 4 bytes):
// the counter, the page count, the free list, the schema cookie and the settings SQLite keeps
// there.
constexpr int kCountedFrom = 24;
constexpr int kCountedTo = 96;

// Whether the journal was written for another database file (size bytes), from page 1 as the
// write found it (its image in the journal), the journal's own header and the file's header.
// SQLite writes page 1 only with the counter at 24 it found raised by one, at 24 and again at 92,
// whatever else the write changed there, the page size among it (a VACUUM after PRAGMA
// page_size, a restore from a backup of another page size: SQLite plays the journal back at the
// journal's own page size). So:
// - while page 1 was not written, the file's header from the counter to the version-valid-for
//   number is the saved one, a pair this program's counter left torn (CounterTorn) included (a
//   write of page 1 torn by a power cut leaves the counter old only where the write ends before
//   it or starts after that number: bytes elsewhere in page 1 may differ, and prove nothing);
// - once it was written, both numbers are the saved counter plus one, or, where a power cut tore
//   that write between them, one of them is and the other is still the saved one;
// - a journal of a new database's first write (no page stood before it, so no page 1 saved)
//   stands only beside a file whose counter is that write's, 1;
// - a journal without page 1 was cut before the write reached page 1, so the file's header is
//   the one the write began with: its page size is the journal's, and the pages it counts are no
//   more than the pages the write found (SQLite counts bytes past the last page as one page
//   more), which the file, not cut short, still holds (a write only grows a file before it
//   reaches page 1). A pair torn as a counter was given leaves that count as SQLite wrote it.
// Only such a mismatch in headers SQLite wrote proves another file; a header that is no database
// header, a file cut short, or an agreement proves nothing (copies made by SQLite's backup all
// start from one counter, and a copy taken as the write began may have taken a write of its own
// elsewhere).
Fit journalFits(int databaseFd, qint64 size, const std::optional<JournalReading>& journal)
{
    unsigned char header[header::kBytes];
    if (!journal || !readAt(databaseFd, 0, header, header::kBytes) || !sqliteHeader(header))
        return Fit::CannotTell;  // no database, or damaged: SQLite says so
    const quint32 fileCounter = header::ChangeCounter(header);
    const quint32 fileValidFor = BigEndian32(header + 92);
    if (!journal->pageOne) {
        // A new database's first write (no page stood before it) writes page 1 with the counter
        // 1: a file whose header counts other writes is not the one it made.
        if (journal->originalPages == 0 && fileCounter != 1)
            return Fit::Foreign;
        if (!header::CountValid(header) && !header::CounterTorn(header))
            return Fit::CannotTell;  // a count SQLite does not trust: the trial tells
        const quint32 pageSize = header::PageSize(header);
        const qint64 counted = qint64(header::PageCount(header)) * pageSize;
        if (header::PageCount(header) == 0 || size < counted)
            return Fit::CannotTell;  // cut short: the trial tells
        const qint64 pages = (size + pageSize - 1) / pageSize;
        return journal->pageSize != pageSize || journal->originalPages < header::PageCount(header) ||
                       journal->originalPages > pages
                   ? Fit::Foreign
                   : Fit::CannotTell;
    }
    if (journal->pageOne->size() < header::kBytes)
        return Fit::CannotTell;
    const auto* saved = reinterpret_cast<const unsigned char*>(journal->pageOne->constData());
    if (!sqliteHeader(saved))
        return Fit::CannotTell;
    if (std::memcmp(header + kCountedFrom, saved + kCountedFrom, kCountedTo - kCountedFrom) == 0)
        return Fit::Agrees;  // page 1 not written yet
    const quint32 savedCounter = header::ChangeCounter(saved);
    const quint32 savedValidFor = BigEndian32(saved + 92);
    const quint32 written = savedCounter + 1;
    const bool pageOneWritten = (fileCounter == written || fileCounter == savedCounter) &&
                                (fileValidFor == written || fileValidFor == savedValidFor) &&
                                (fileCounter == written || fileValidFor == written);
    return pageOneWritten ? Fit::Agrees : Fit::Foreign;
}

// The header SQLite meets the log with: the file's, or page 1 as the journal that stays (the
// file's own, its reading givenBack) gives it back. Whether that header, written whole, says the
// file is on its rollback journal (bytes 18 and 19 are 1): SQLite writes 2 there before a log's
// first frame and 1 again only once the log is taken in and deleted, so a log beside such a file
// is another file's.
bool logCannotBeTheFiles(int databaseFd, const std::optional<JournalReading>& givenBack)
{
    unsigned char header[header::kBytes];
    if (!readAt(databaseFd, 0, header, header::kBytes))
        return false;
    if (givenBack && givenBack->pageOne && givenBack->pageOne->size() >= header::kBytes)
        std::memcpy(header, givenBack->pageOne->constData(), header::kBytes);
    // A pair torn as a counter was given leaves bytes 18 and 19 as SQLite wrote them.
    return sqliteHeader(header) && (header::CountValid(header) || header::CounterTorn(header)) && header[18] == 1 &&
           header[19] == 1;
}

// A name beside the journal that says it was not written for the file (or, `creation`, that it is
// the journal of a new database's first write), not yet taken.
QString setAsideName(const QString& journal, bool creation = false)
{
    const QString base = journal + (creation ? QStringLiteral(".of-a-new-database-") : QStringLiteral(".not-for-this-file-")) +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Makes a rename in the folder survive a power cut.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// How a copy failed: not at all, as it read the file copied (a failing disk under it), as it
// wrote the copy for lack of room, or as it made or wrote the copy otherwise.
enum class CopyFailure { None, Read, NoRoom, Other };

bool lackOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Whether a write in the folder where of a file of `bytes` would want room, as looking finds it:
// the disk holds fewer free bytes, or this process may write no file that large.
bool roomLacking(const QString& where, qint64 bytes)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && qint64(limit.rlim_cur) < bytes)
        return true;
    struct statvfs disk {};
    return ::statvfs(QFile::encodeName(where).constData(), &disk) == 0 &&
           qint64(disk.f_bavail) * qint64(disk.f_frsize) < bytes;
}

// Copies size bytes of the open file from into a new file at path; the reason of a failure in
// *error, in the system's words.
CopyFailure copyInto(int from, qint64 size, const QString& path, QString* error)
{
    const FileDescriptor to(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return lackOfRoom(errno) ? CopyFailure::NoRoom : CopyFailure::Other;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    for (qint64 done = 0; done < size;) {
        const qint64 part = std::min<qint64>(buffer.size(), size - done);
        errno = 0;
        if (!readAt(from, done, bytes, part)) {
            // The file is held under SQLite's exclusive lock: one that ends early was cut meanwhile.
            *error = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                : QStringLiteral("it ended before its %1 bytes").arg(size);
            return CopyFailure::Read;
        }
        for (qint64 written = 0; written < part;) {
            const ssize_t put = ::write(to.get(), bytes + written, size_t(part - written));
            if (put <= 0) {
                const int failure = put < 0 ? errno : ENOSPC;
                *error = QString::fromLocal8Bit(std::strerror(failure));
                return lackOfRoom(failure) ? CopyFailure::NoRoom : CopyFailure::Other;
            }
            written += put;
        }
        done += part;
    }
    return CopyFailure::None;
}

// What the check found of a copy: sound, or cut short (cut) or damaged (findings).
struct Verdict {
    bool sound = false;
    std::optional<CutShort> cut;
    QString findings;
};

// A journal or log beside the file, open: its name's suffix ("-journal" or "-wal").
struct Beside {
    int fd = -1;
    qint64 size = 0;
    QString suffix;
};

// A lock request of type on length bytes from start.
struct flock lockOf(short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// A trial's copies are made in a folder ".kopr-trial-…" that holds a file "held", locked for as
// long as the trial runs. The folder is made under another name (".kopr-making-…") and gets its
// trial name only once that lock is held: a trial folder whose "held" is missing or not locked was
// left by a trial that ended.
constexpr char kTrialPrefix[] = ".kopr-trial-";
constexpr char kMakingPrefix[] = ".kopr-making-";
constexpr char kHeldName[] = "held";
// A folder still being made is left alone this long: it gets its trial name at once, unless its
// program ended (killed, a power cut) in between.
constexpr qint64 kMakingSeconds = 60;

// Removes the trial folders in `where` that no trial holds any more: left by a program ended in
// the middle of a trial (killed, a power cut), each with copies as large as the file, they would
// take the room the next trial needs; empty ones too. Only this user's folders of those names,
// never through a link; the files they copied are never touched there.
void removeLeftTrials(const QString& where)
{
    const QFileInfoList folders = QDir(where).entryInfoList(
        {QLatin1String(kTrialPrefix) + QLatin1Char('*'), QLatin1String(kMakingPrefix) + QLatin1Char('*')},
        QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.ownerId() != ::getuid())
            continue;
        bool left = false;
        if (folder.fileName().startsWith(QLatin1String(kMakingPrefix))) {
            left = folder.lastModified().secsTo(QDateTime::currentDateTime()) > kMakingSeconds;
        } else {
            const FileDescriptor held(::open(
                QFile::encodeName(folder.filePath() + QLatin1Char('/') + QLatin1String(kHeldName)).constData(),
                O_RDWR | O_CLOEXEC | O_NOFOLLOW));
            struct flock lock = lockOf(F_WRLCK, 0, 0);
            left = held.get() < 0 || ::fcntl(held.get(), F_OFD_SETLK, &lock) == 0;
        }
        if (left)
            QDir(folder.filePath()).removeRecursively();
    }
}

// The folder of one trial in `where`, held (see removeLeftTrials) from its making until it is
// removed with what it holds.
class TrialFolder {
public:
    explicit TrialFolder(const QString& where)
    {
        QByteArray making = QFile::encodeName(where + QLatin1Char('/') + QLatin1String(kMakingPrefix)) + "XXXXXX";
        if (!::mkdtemp(making.data())) {
            errno_ = errno;
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QString made = QFile::decodeName(making);
        const QString name = where + QLatin1Char('/') + QLatin1String(kTrialPrefix) +
                             made.mid(made.lastIndexOf(QLatin1Char('-')) + 1);
        // The lock is taken before the file gets its name, and the folder its name after that.
        const QByteArray heldNew = making + "/held.new";
        held_ = ::open(heldNew.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        struct flock lock = lockOf(F_WRLCK, 0, 0);
        if (held_ < 0 || ::fcntl(held_, F_OFD_SETLK, &lock) != 0 ||
            ::rename(heldNew.constData(), (making + '/' + kHeldName).constData()) != 0 ||
            ::rename(making.constData(), QFile::encodeName(name).constData()) != 0) {
            errno_ = errno;
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            QDir(made).removeRecursively();
            return;
        }
        path_ = name;
    }
    ~TrialFolder()
    {
        if (!path_.isEmpty())
            QDir(path_).removeRecursively();
        if (held_ >= 0)
            ::close(held_);
    }
    TrialFolder(const TrialFolder&) = delete;
    TrialFolder& operator=(const TrialFolder&) = delete;
    bool isValid() const { return !path_.isEmpty(); }
    QString errorString() const { return error_; }
    int error() const { return errno_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
    QString error_;
    int errno_ = 0;
    int held_ = -1;
};

// Why tryOnCopy gave no verdict: the reasons in error, in the system's words; where a read of the
// file or of a journal or log beside it failed (a failing disk), its path in unreadable, and no
// copy is tried further; noRoom where a copy lacked room in at least one folder.
struct NoVerdict {
    QString error;
    QString unreadable;
    bool noRoom = false;
};

// The open file database (size bytes), and with it the journals or logs beside given, copied
// into a new folder, opened there as the programs open the file (SQLite takes them into the copy)
// and checked as kopr-setup checks it. Nothing when the copies could be neither made nor judged
// in the temporary folder nor in the file's folder (no room for them, say), or the file or one
// beside it could not be read (the reasons in *why).
std::optional<Verdict> tryOnCopy(const QString& path, int database, qint64 size, const QList<Beside>& besides,
                                 NoVerdict* why)
{
    QStringList failures;
    // Qt names no temporary folder (an empty path) where TMPDIR names none that exists.
    QStringList wheres{QDir::tempPath(), QFileInfo(path).absolutePath()};
    wheres.removeIf([](const QString& where) { return where.isEmpty() || !QFileInfo(where).isDir(); });
    for (const QString& where : wheres)
        removeLeftTrials(where);
    // The file the journals give back is at most as large as the copies together. SQLite tells a
    // full disk as such, a write refused for a file too large only as an I/O error: that is told
    // as lack of room where looking finds too little.
    qint64 copied = size;
    for (const Beside& beside : besides)
        copied += beside.size;
    for (const QString& where : wheres) {
        const auto roomWanted = [&](const Connection& connection) {
            const int code = SqliteCode(connection.lastSqlError());
            return code == SQLITE_FULL || (code == SQLITE_IOERR && roomLacking(where, copied));
        };
        const TrialFolder folder(where);
        // Not named KOPR.mdb: a connection's open takes any KOPR.mdb for the program folder's.
        const QString copy = folder.filePath(QStringLiteral("trial.db"));
        QString failure = folder.isValid() ? QString() : folder.errorString();
        CopyFailure copyFailure = CopyFailure::None;
        if (failure.isEmpty()) {
            copyFailure = copyInto(database, size, copy, &failure);
            QString unreadable = path;
            for (const Beside& beside : besides) {
                if (copyFailure != CopyFailure::None)
                    break;
                copyFailure = copyInto(beside.fd, beside.size, copy + beside.suffix, &failure);
                unreadable = path + beside.suffix;
            }
            if (copyFailure == CopyFailure::Read) {
                // A disk that fails under the file: no copy elsewhere reads it better.
                why->error = failure;
                why->unreadable = unreadable;
                return std::nullopt;
            }
            why->noRoom = why->noRoom || copyFailure == CopyFailure::NoRoom;
        } else if (lackOfRoom(folder.error())) {
            why->noRoom = true;
        }
        if (failure.isEmpty() && copyFailure == CopyFailure::None) {
            Connection connection;
            Verdict verdict;
            if (!connection.open(copy)) {
                verdict.cut = connection.cutShort();
                verdict.findings = connection.lastDatabaseError();
                if (verdict.cut || IsDamaged(connection.lastSqlError()))
                    return verdict;
                // No verdict on the copy (no room as SQLite took the journal in, say): what may
                // be the file's own journal is never set aside on it.
                failure = verdict.findings;
                why->noRoom = why->noRoom || roomWanted(connection);
            } else {
                const WholeCheck check = CheckWhole(connection);
                verdict.sound = check.outcome == WholeCheck::Whole;
                verdict.findings = check.findings;
                if (check.outcome != WholeCheck::NotChecked)
                    return verdict;
                failure = check.findings;
                why->noRoom = why->noRoom || roomWanted(connection);
            }
        }
        failures << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(where), failure);
    }
    const QString name = QFileInfo(path).fileName();
    QStringList names{name};
    qint64 bytes = size;
    for (const Beside& beside : besides) {
        names << name + beside.suffix;
        bytes += beside.size;
    }
    why->error = QStringLiteral("no copy of %1 (%2 bytes) could be made and checked in %3")
                 .arg(names.join(QStringLiteral(" and ")))
                 .arg(bytes)
                 .arg(failures.join(QStringLiteral(" nor in ")));
    return std::nullopt;
}


// Waits until another program's judgement of a journal beside the open file ends; false when
// none is under way.
bool waitForJudgement(int database)
{
    struct flock judging = lockOf(F_WRLCK, kJudgingByte, 1);
    if (::fcntl(database, F_OFD_GETLK, &judging) != 0 || judging.l_type == F_UNLCK)
        return false;
    judging = lockOf(F_RDLCK, kJudgingByte, 1);  // GETLK put the lock it met there
    while (::fcntl(database, F_OFD_SETLKW, &judging) != 0)
        if (errno != EINTR)
            return false;
    judging.l_type = F_UNLCK;
    ::fcntl(database, F_OFD_SETLK, &judging);
    return true;
}

// The journal, or else the log, that stands (not empty) beside the file: a journal first, since
// SQLite takes it in before it looks for a log. Empty when neither stands.
QString firstStanding(const QString& journal, const QString& log)
{
    for (const QString& beside : {journal, log}) {
        const QFileInfo info(beside);
        if (info.isFile() && info.size() > 0)
            return beside;
    }
    return {};
}

JournalCheck setAside(const QString& path, const QString& standing, JournalCheck result)
{
    const QString keptAs = setAsideName(standing, result.creation);
    if (::rename(QFile::encodeName(standing).constData(), QFile::encodeName(keptAs).constData()) != 0) {
        result.outcome = JournalCheck::CannotSetAside;
        result.denied = errno == EACCES || errno == EPERM || errno == EROFS;
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.outcome = JournalCheck::SetAside;
    result.keptAs = keptAs;
    // A log's index of its frames goes with it: it describes that log only.
    const QString shm = path + QStringLiteral("-shm");
    if (standing == path + QStringLiteral("-wal") && QFileInfo::exists(shm)) {
        QString shmKeptAs = shm + keptAs.mid(standing.size());
        if (QFileInfo::exists(shmKeptAs))
            shmKeptAs = setAsideName(shm);
        if (::rename(QFile::encodeName(shm).constData(), QFile::encodeName(shmKeptAs).constData()) == 0)
            result.shmKeptAs = shmKeptAs;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return result;
}

// SetAsideForeignJournal for a user who may not write the file: no lock can be taken and nothing
// renamed, so only what the bytes prove is judged, while no other program writes the file (its
// write would hold SQLite's reserved byte, and its journal be no left one). A journal or log that
// they prove another file's is CannotSetAside (denied, with the system's words for `refused`, the
// failure of the file's open for writing: EROFS on a file system mounted read-only); anything else
// is left to SQLite, which tells this user that the write left unfinished must first be undone.
JournalCheck judgedByBytesAlone(const QString& path, JournalCheck result, int refused)
{
    const FileDescriptor database(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat databaseStat {};
    if (database.get() < 0 || ::fstat(database.get(), &databaseStat) != 0 || databaseStat.st_size == 0 ||
        OtherProgramsLock(path) == LockHeld::Write)
        return result;
    const QString journal = path + QStringLiteral("-journal");
    std::optional<JournalReading> reading;
    if (result.standing == journal) {
        const FileDescriptor journalFd(::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC));
        struct stat journalStat {};
        if (journalFd.get() < 0 || ::fstat(journalFd.get(), &journalStat) != 0)
            return result;
        reading = readJournal(journalFd.get(), journalStat.st_size);
        if (journalFits(database.get(), databaseStat.st_size, reading) != Fit::Foreign)
            return result;
        result.creation = reading && reading->originalPages == 0;
    } else if (!logCannotBeTheFiles(database.get(), std::nullopt)) {
        return result;
    }
    result.outcome = JournalCheck::CannotSetAside;
    result.denied = true;
    result.error = QString::fromLocal8Bit(std::strerror(refused));
    return result;
}

}  // namespace

JournalCheck SetAsideForeignJournal(const QString& path)
{
    JournalCheck result;
    const QString journal = path + QStringLiteral("-journal");
    const QString log = path + QStringLiteral("-wal");
    result.standing = firstStanding(journal, log);
    if (result.standing.isEmpty())
        return result;
    if (!QFileInfo(path).isFile()) {
        // SQLite would create the file new and delete the journal (or the log) as it does.
        result.outcome = JournalCheck::WithoutFile;
        result.keptAs = result.standing;
        return result;
    }
    const FileDescriptor database(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (database.get() < 0) {
        // A user who may not write the file: SQLite cannot take the journal in either. What the
        // bytes prove is told all the same.
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return judgedByBytesAlone(path, result, errno);
        return result;
    }
    // SQLite's exclusive lock, and the judging byte, taken as a lock of this open file
    // description: it fails while any other connection holds a lock (a write under way holds its
    // journal, a connection on the log keeps a shared lock while it is open). Closing the
    // descriptor drops this process's plain locks on the file, SQLite's among them: the check
    // runs before any connection of this process opens it. The lock is held while the copies are
    // made and checked: no other program writes the file meanwhile.
    struct flock lock = lockOf(F_WRLCK, kPendingByte, kLockBytes + 1);
    while (::fcntl(database.get(), F_OFD_SETLK, &lock) != 0)
        if (!waitForJudgement(database.get()))
            return result;  // in use: left to SQLite, which takes in only a journal no one holds
    // Another program may have settled the journal while this one waited.
    result.standing = firstStanding(journal, log);
    if (result.standing.isEmpty())
        return result;
    struct stat databaseStat {};
    // An empty file is refused by the open before SQLite reads it, or its journal.
    if (::fstat(database.get(), &databaseStat) != 0 || databaseStat.st_size == 0)
        return result;
    // The journal, then the log, each judged as SQLite would meet it: the log after the journal
    // that stays has been taken in.
    const FileDescriptor journalFd(::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor logFd(::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC));
    QList<Beside> settled;
    std::optional<JournalReading> stayingJournal;  // the journal's reading, once judged its own
    QStringList takenIn;        // the file's own, left for SQLite to take in
    QStringList triedIn;        // of those, the ones only the trial placed
    QStringList withoutPageOne; // of those, journals that hold no page 1
    QString journalKeptAs;      // the journal, once set aside
    // The log's outcome tells of the journal before it as well.
    bool journalOfACreation = false;  // the journal set aside was a new database's
    const auto told = [&](JournalCheck check) {
        if (check.standing == log) {
            check.journalKeptAs = journalKeptAs;
            check.creation = journalOfACreation;
        }
        check.takenIn = takenIn;
        check.triedIn = triedIn;
        check.withoutPageOne = withoutPageOne;
        return check;
    };
    for (const FileDescriptor* fd : {&journalFd, &logFd}) {
        const bool isJournal = fd == &journalFd;
        const QString standing = isJournal ? journal : log;
        struct stat besideStat {};
        if (fd->get() < 0 || ::fstat(fd->get(), &besideStat) != 0 || besideStat.st_size == 0)
            continue;
        const Beside beside{fd->get(), besideStat.st_size, standing.mid(path.size())};
        JournalCheck judged;
        judged.standing = standing;
        // What the bytes prove another file's is set aside untried.
        const std::optional<JournalReading> reading =
            isJournal ? readJournal(fd->get(), besideStat.st_size) : std::nullopt;
        const Fit fit = isJournal ? journalFits(database.get(), databaseStat.st_size, reading) : Fit::CannotTell;
        const bool foreign = isJournal ? fit == Fit::Foreign : logCannotBeTheFiles(database.get(), stayingJournal);
        if (!foreign) {
            NoVerdict why;
            const std::optional<Verdict> with =
                tryOnCopy(path, database.get(), databaseStat.st_size, settled + QList<Beside>{beside}, &why);
            std::optional<Verdict> alone;
            if (with && !with->sound)
                alone = tryOnCopy(path, database.get(), databaseStat.st_size, settled, &why);
            if (!with || (!with->sound && !alone)) {
                judged.outcome = JournalCheck::CannotTry;
                judged.error = why.error;
                judged.unreadable = why.unreadable;
                judged.noRoom = why.noRoom;
                judged.copyBytes = databaseStat.st_size;
                for (const Beside& copied : settled + QList<Beside>{beside})
                    judged.copyBytes += copied.size;
                return told(judged);
            }
            if (with->sound) {
                settled << beside;  // the file's own: SQLite takes it in as the file is next opened
                takenIn << standing;
                if (isJournal && fit != Fit::Agrees) {
                    triedIn << standing;
                    if (!(reading && reading->pageOne))
                        withoutPageOne << standing;
                }
                if (isJournal)
                    stayingJournal = reading;
                continue;
            }
            if (!alone->sound) {
                judged.outcome = JournalCheck::Damaged;
                judged.keptAs = standing;
                judged.cutShort = alone->cut;
                judged.error = alone->findings;
                return told(judged);
            }
        }
        // A journal of a new database's first write names no page a file had before it: taken in,
        // it would leave the file empty.
        judged.creation = isJournal && reading && reading->originalPages == 0;
        judged = setAside(path, standing, judged);
        if (judged.outcome != JournalCheck::SetAside)
            return told(judged);
        if (isJournal) {
            journalKeptAs = judged.keptAs;
            journalOfACreation = judged.creation;
        }
        result = judged;
    }
    return told(result);
}

QStringList SettledText(const JournalCheck& check, bool done, const SettledWords& words)
{
    struct Aside {
        QString beside;
        QString keptAs;
        QString shmKeptAs;
        bool creation = false;
    };
    QList<Aside> asides;
    const bool logsOutcome = check.standing.endsWith(QLatin1String("-wal"));
    if (!check.journalKeptAs.isEmpty())
        asides.append({QFileInfo(check.standing).fileName().chopped(4) + QStringLiteral("-journal"),  // "-wal"
                       QFileInfo(check.journalKeptAs).fileName(), QString(), check.creation});
    if (check.outcome == JournalCheck::SetAside)
        asides.append({QFileInfo(check.standing).fileName(), QFileInfo(check.keptAs).fileName(),
                       check.shmKeptAs.isEmpty() ? QString() : QFileInfo(check.shmKeptAs).fileName(),
                       check.creation && !logsOutcome});
    QStringList text;
    for (const Aside& aside : asides)
        text << (aside.creation ? words.creationSetAside.arg(aside.beside, aside.keptAs)
                                : words.setAside.arg(aside.beside, aside.keptAs,
                                                     aside.shmKeptAs.isEmpty() ? QString()
                                                                               : words.shmSetAside.arg(aside.shmKeptAs)));
    if (!done || asides.isEmpty())
        return text;
    for (const QString& own : check.takenIn)
        text << (own.endsWith(QLatin1String("-wal"))     ? words.logTakenIn
                 : check.withoutPageOne.contains(own)   ? words.journalTriedInWithoutPageOne
                 : check.triedIn.contains(own)          ? words.journalTriedIn
                                                        : words.journalTakenIn);
    // A creation's journal says itself that the file stays, and has no file to go back to.
    const bool replaced = std::any_of(asides.cbegin(), asides.cend(), [](const Aside& aside) { return !aside.creation; });
    if (check.takenIn.isEmpty() && replaced)
        text << words.unchanged;
    for (const Aside& aside : asides)
        if (!aside.creation)
            text << words.undo.arg(aside.keptAs, aside.beside);
    return text;
}

QByteArray FileStamp(const QString& path)
{
    struct stat fileStat {};
    if (::stat(QFile::encodeName(path).constData(), &fileStat) != 0)
        return {};
    return QByteArray::number(quint64(fileStat.st_dev)) + ':' + QByteArray::number(quint64(fileStat.st_ino)) + ':' +
           QByteArray::number(qint64(fileStat.st_size)) + ':' + QByteArray::number(qint64(fileStat.st_mtim.tv_sec)) +
           '.' + QByteArray::number(qint64(fileStat.st_mtim.tv_nsec));
}

LockHeld OtherProgramsLock(const QString& path)
{
    const FileDescriptor database(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (database.get() < 0)
        return LockHeld::None;
    // SQLite's reserved byte: a write under way; its shared range: write-locked while a write
    // commits or a program holds the whole file, read-locked while a read is under way.
    struct flock reserved = lockOf(F_WRLCK, kPendingByte + 1, 1);
    if (::fcntl(database.get(), F_OFD_GETLK, &reserved) == 0 && reserved.l_type != F_UNLCK)
        return LockHeld::Write;
    struct flock shared = lockOf(F_WRLCK, kPendingByte + 2, kLockBytes - 2);
    if (::fcntl(database.get(), F_OFD_GETLK, &shared) != 0 || shared.l_type == F_UNLCK)
        return LockHeld::None;
    return shared.l_type == F_WRLCK ? LockHeld::Write : LockHeld::Read;
}

bool OnlyACreationBeside(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    const QString log = path + QStringLiteral("-wal");
    const QFileInfo journalInfo(journal);
    if (QFileInfo::exists(log) || !journalInfo.isFile())
        return false;
    if (journalInfo.size() == 0)
        return true;  // a write cut as it began its journal
    const FileDescriptor fd(::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC));
    unsigned char header[28];
    if (fd.get() < 0 || !readAt(fd.get(), 0, header, sizeof header))
        return false;
    // Synced writes begin their journal with the magic and record count zero, and write them only
    // before the file's first page: the rest of the header is there from the start.
    static constexpr unsigned char kUnwritten[12] = {};
    return (std::memcmp(header, kJournalMagic, 8) == 0 || std::memcmp(header, kUnwritten, 12) == 0) &&
           BigEndian32(header + 16) == 0 && PowerOfTwoWithin(BigEndian32(header + 20), 32, 65536) &&
           PowerOfTwoWithin(BigEndian32(header + 24), 512, 65536);
}

namespace {
// Whether a journal stands at path that SQLite takes in as the file is next read: one that begins
// with a journal's magic.
bool journalToTakeIn(const QString& path)
{
    const FileDescriptor journal(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    unsigned char magic[sizeof kJournalMagic];
    if (journal.get() < 0)
        return false;
    if (!readAt(journal.get(), 0, magic, sizeof magic)) {
        // A journal whose read fails (a failing disk) may be one SQLite takes in once it reads:
        // the file is left as it is beside it.
        struct stat journalStat {};
        return ::fstat(journal.get(), &journalStat) != 0 || journalStat.st_size >= off_t(sizeof magic);
    }
    return std::memcmp(magic, kJournalMagic, sizeof magic) == 0;
}

// Whether the free list of the file open as fd (its header given) holds a page numbered past
// `count`, a trunk or a leaf, walking at most `pages` trunks; true also where a trunk cannot be read.
bool freeListReaches(int fd, const unsigned char* header, quint32 count, qint64 pages)
{
    const qint64 pageSize = header::PageSize(header);
    std::vector<unsigned char> trunk(size_t(pageSize), 0);
    quint32 at = BigEndian32(header + 32);
    for (qint64 walked = 0; at != 0; ++walked) {
        if (at > count || walked >= pages || !readAt(fd, (qint64(at) - 1) * pageSize, trunk.data(), pageSize))
            return true;
        const quint32 leaves = std::min<quint32>(BigEndian32(trunk.data() + 4), quint32(pageSize / 4 - 2));
        for (quint32 leaf = 0; leaf < leaves; ++leaf)
            if (BigEndian32(trunk.data() + 8 + 4 * leaf) > count)
                return true;
        at = BigEndian32(trunk.data());
    }
    return false;
}

// GiveOwnChangeCounter on the file open as fd (for writing), under the lock giveCounter holds.
CounterGiven giveUnderLock(int fd, const QString& path, CounterRenewal renewal, qint64 pages)
{
    unsigned char header[header::kBytes];
    struct stat databaseStat {};
    if (::fstat(fd, &databaseStat) != 0 || !readAt(fd, 0, header, header::kBytes))
        return CounterGiven::Left;
    // Looked at under the lock: no write begins meanwhile. A journal SQLite would take in stands
    // for a write that may have reached the file; one whose header a synced write never finished
    // (it writes it whole only before the write's first page reaches the file) holds nothing of
    // it, and SQLite passes it by. On its rollback journal only: a file in write-ahead-log mode
    // takes its commits in the log.
    if (journalToTakeIn(path + QStringLiteral("-journal")) ||
        !firstStanding(QString(), path + QStringLiteral("-wal")).isEmpty() || !sqliteHeader(header) ||
        header[18] != 1 || header[19] != 1)
        return CounterGiven::Left;
    const bool torn = header::CounterTorn(header);
    if (renewal == CounterRenewal::WhereTorn && !torn && pages == 0)
        return CounterGiven::Unneeded;
    // SQLite trusts the count only beside the counter it was written with, and never a count of 0.
    const bool valid = header::CountValid(header) && header::PageCount(header) > 0;
    const qint64 pageSize = header::PageSize(header);
    const qint64 size = databaseStat.st_size;
    const qint64 byLength = (size + pageSize - 1) / pageSize;  // the pages SQLite reads without a valid count
    // The count written with the counter. One given replaces the header's: kopr-setup's check
    // found the file whole with it. So does the count of a file whose open found it cut only within
    // a last page that holds nothing (FoundWholeWithinLastPage): that page leaves the count, so that
    // a write that adds pages never puts it amid the pages in use.
    if (pages == 0 && (qint64(header::PageCount(header)) * pageSize > size || !valid))
        pages = FoundWholeWithinLastPage(databaseStat.st_dev, databaseStat.st_ino, size);
    quint32 count = pages > 0 ? quint32(pages) : header::PageCount(header);
    if (pages == 0 && !valid && !torn) {
        // A count SQLite does not trust (an older SQLite's, which kept no number at 92, or 0):
        // SQLite reads the file by its length, and so the count is that, where its pages stand
        // whole.
        if (size % pageSize != 0)
            return CounterGiven::Left;
        count = quint32(byLength);
    } else if (pages == 0 && torn && count < byLength) {
        // Beside a torn pair SQLite reads the file by its length too. The count SQLite wrote stays
        // only where what stands past it is bytes past the file's last page: bytes no page in use
        // begins with (not zeros: a value's last page may be zeros), and none of them the free
        // list's; otherwise the count is the file's length, as SQLite reads it now, where its
        // pages stand whole (kopr-setup's check decides where they do not).
        bool past = true;
        std::vector<unsigned char> page(size_t(pageSize), 0);
        for (qint64 number = qint64(count) + 1; past && number <= byLength; ++number) {
            std::fill(page.begin(), page.end(), 0);
            const ssize_t read = ::pread(fd, page.data(), page.size(), off_t((number - 1) * pageSize));
            const header::UnreachedPage held = header::ReadUnreachedPage(page.data(), int(pageSize), quint32(byLength));
            past = read >= 0 && held == header::UnreachedPage::NoPageInUse;
        }
        past = past && !freeListReaches(fd, header, count, byLength);
        if (!past)
            count = quint32(byLength);
    } else if (pages == 0 && (count == 0 || qint64(count) * pageSize > size)) {
        return CounterGiven::Left;  // cut short: left as it is put in place, for the administrator to replace
    }
    // A new count never reaches past the file's end: a last page only part of which stands may
    // have lost what it held.
    const bool recounted = count != header::PageCount(header);
    if (recounted && qint64(count) * pageSize > databaseStat.st_size)
        return CounterGiven::Left;
    if (valid && !recounted && (renewal == CounterRenewal::WhereTorn ||
                  (renewal == CounterRenewal::WhereNone && header::ChangeCounter(header) >= kOwnCountersFrom)))
        return CounterGiven::Unneeded;
    // Far from the top too, so that no file made so runs into the end by its writes; and far from
    // both numbers it had, so that no journal written before finds its own again.
    const quint32 had[2] = {header::ChangeCounter(header), BigEndian32(header + 92)};
    const auto apart = [](quint32 a, quint32 b) { return (a > b ? a - b : b - a) >= kOwnCountersApart; };
    quint32 given = 0;
    do
        given = kOwnCountersFrom + QRandomGenerator::system()->bounded(0xe0000000u);
    while (!apart(given, had[0]) || !apart(given, had[1]));
    // Both numbers in one write, with the bytes between them as they are: a cut that leaves one
    // without the other leaves a pair CounterTorn tells, and the page count SQLite wrote.
    unsigned char bytes[kCountedTo - kCountedFrom];
    std::memcpy(bytes, header + kCountedFrom, sizeof bytes);
    header::PutBigEndian32(bytes, given);
    header::PutBigEndian32(bytes + (92 - kCountedFrom), given);
    header::PutBigEndian32(bytes + (28 - kCountedFrom), count);
    return ::pwrite(fd, bytes, sizeof bytes, kCountedFrom) == ssize_t(sizeof bytes) && ::fdatasync(fd) == 0
               ? CounterGiven::Given
               : CounterGiven::Left;
}

// GiveOwnChangeCounter on the file open as fd (for writing). SQLite's exclusive lock is taken as
// SQLite's own write takes it, as locks of this open file description (they meet the locks of
// every connection, this program's too): its reserved byte once no other write is under way, then
// its pending byte, which keeps new readers out while those reading finish, then its shared range
// (with the judging byte after it), each try that fails waiting its turn as a statement does
// (WaitAnotherTurn). Every lock is let go again at the end.
CounterGiven giveCounter(int fd, const QString& path, CounterRenewal renewal, bool* readersHeldIt, qint64 pages)
{
    struct Unlock {
        int fd;
        ~Unlock()
        {
            struct flock unlock = lockOf(F_UNLCK, kPendingByte, kLockBytes + 1);
            ::fcntl(fd, F_OFD_SETLK, &unlock);
        }
    } const unlock{fd};
    // Whether a lock was had; false for one another connection holds (true where the system
    // refuses the request itself: nothing to wait for).
    const auto take = [fd](short type, off_t start, off_t length, bool* refused) {
        struct flock lock = lockOf(type, start, length);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        *refused = errno != EAGAIN && errno != EACCES && errno != EINTR;
        return false;
    };
    // A file in write-ahead-log mode, or with a log beside it, is left before any lock is taken: its
    // connections hold a read lock on it for as long as they are open. Nor is a lock waited for
    // where the file has what the renewal asks for; both are looked at again under the lock.
    unsigned char header[header::kBytes];
    if (!readAt(fd, 0, header, header::kBytes) || header[18] != 1 || header[19] != 1 ||
        QFileInfo::exists(path + QStringLiteral("-wal")))
        return CounterGiven::Left;
    if (header::CountValid(header) && (pages == 0 || pages == header::PageCount(header)) &&
        (renewal == CounterRenewal::WhereTorn ||
         (renewal == CounterRenewal::WhereNone && header::ChangeCounter(header) >= kOwnCountersFrom)))
        return CounterGiven::Unneeded;
    for (int attempt = 0;; ++attempt) {
        bool refused = false;
        bool readers = false;
        if (take(F_WRLCK, kPendingByte + 1, 1, &refused)) {  // the reserved byte
            if (!take(F_WRLCK, kPendingByte, 1, &refused)) {  // the pending byte
                take(F_UNLCK, kPendingByte + 1, 1, &refused);
            } else if (take(F_WRLCK, kPendingByte + 2, kLockBytes - 1, &refused)) {  // the shared range
                return giveUnderLock(fd, path, renewal, pages);
            } else {
                readers = true;
            }
        }
        if (refused)
            return CounterGiven::Left;
        if (!WaitAnotherTurn(attempt)) {
            if (readersHeldIt)
                *readersHeldIt = readers;
            return CounterGiven::Busy;
        }
    }
}

std::atomic<bool> g_counterOwed{false};
}  // namespace

CounterGiven GiveOwnChangeCounter(const QString& path, CounterRenewal renewal, bool* readersHeldIt, qint64 pages)
{
    if (readersHeldIt)
        *readersHeldIt = false;
    const FileDescriptor database(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (database.get() < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? CounterGiven::ReadOnly : CounterGiven::Left;
    return giveCounter(database.get(), path, renewal, readersHeldIt, pages);
}

void OweChangeCounter(bool owed)
{
    g_counterOwed = owed;
}

bool ChangeCounterOwed()
{
    return g_counterOwed;
}

bool PayOwedChangeCounter(const QString& path, QString* failure, sqlite3* writer)
{
    // A connection inside a transaction paid as it began it (Connection::begin): here it would
    // wait for its own lock.
    if (!g_counterOwed || path != KoprPath() || (writer && !sqlite3_get_autocommit(writer)))
        return true;
    static QMutex mutex;
    const QMutexLocker locker(&mutex);
    if (!g_counterOwed)
        return true;
    // Each file found at the path is opened once and kept open for the rest of the run, never
    // closed: closing a descriptor of the file would drop every lock SQLite's connections of this
    // process hold on it.
    static QHash<QPair<dev_t, ino_t>, int> kept;
    struct stat pathStat {};
    if (::stat(QFile::encodeName(path).constData(), &pathStat) != 0)
        return true;
    int fd = kept.value(qMakePair(pathStat.st_dev, pathStat.st_ino), -1);
    if (fd < 0) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return true;  // this user may not write it (yet): the write meets the same refusal
        struct stat openStat {};
        if (::fstat(fd, &openStat) != 0)
            return true;
        kept.insert(qMakePair(openStat.st_dev, openStat.st_ino), fd);
        if (openStat.st_ino != pathStat.st_ino || openStat.st_dev != pathStat.st_dev)
            return true;  // another file put in its place meanwhile: the next write pays on it
    }
    // A statement of the writing connection still under way holds its read lock: the lock is
    // tried once, not waited for.
    bool reading = false;
    for (sqlite3_stmt* statement = writer ? sqlite3_next_stmt(writer, nullptr) : nullptr; statement && !reading;
         statement = sqlite3_next_stmt(writer, statement))
        reading = sqlite3_stmt_busy(statement) != 0;
    std::optional<SharedWait> once;
    if (reading)
        once.emplace(std::function<void()>(), false);
    bool readers = false;
    CounterGiven given = giveCounter(fd, path, CounterRenewal::Always, &readers, 0);
    if (given == CounterGiven::Left && journalToTakeIn(path + QStringLiteral("-journal"))) {
        // Another program ended badly in the middle of a write meanwhile. Its journal, which any
        // statement of this program takes in first, is taken in by a read of a connection of its
        // own, and then the counter given: the write would otherwise commit on the file's counter.
        {
            Connection reading;
            reading.open(path);
        }
        given = giveCounter(fd, path, CounterRenewal::Always, &readers, 0);
    }
    switch (given) {
    case CounterGiven::Given:
        g_counterOwed = false;
        return true;
    case CounterGiven::Busy:
        if (failure)
            *failure = BusyText(QFileInfo(path).fileName(), readers);
        return false;
    case CounterGiven::Unneeded:
    case CounterGiven::ReadOnly:
    case CounterGiven::Left:
        break;
    }
    return true;
}

}  // namespace kopr::db
