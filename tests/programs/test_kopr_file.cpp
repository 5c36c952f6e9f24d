// KOPR.mdb on disk, as the administrator keeps it: one file on its rollback journal, set up by
// kopr-setup and kept so by the built programs (a file an earlier version left in write-ahead-log
// mode is switched back, its log's rows kept); after a program or the other program is killed the
// file with its journal holds every acknowledged write, and a backup is put in place by the
// README's steps; a program ended between two page writes of a commit (a page-size-changing VACUUM
// or restore among them) leaves the file alone damaged, and kopr-setup or a start puts it right
// from its journal; a journal or log beside a file put in its place is never applied to it where
// that damages it (it is tried on a copy first), and one whose file was moved away keeps kopr-setup
// and a start from creating one; kopr-setup and a start refuse a damaged, cut short or empty file,
// also beside its own journal, and read one longer than its pages whole; a clerk who may only read
// the program folder logs in and reads, and a write tells that this user cannot write KOPR.mdb,
// until the administrator lets the clerk write it; a program started while another holds the file
// tells that it cannot read and lists its operators once the lock has ended, and one started beside
// another that writes row after row lists them at once; what keeps KOPR.mdb from being opened or
// made (a missing file or folder, a link to one, a folder the user may not enter or write, a folder
// in the file's place) is named by kopr-setup and a start, and a run that makes nothing leaves no
// mark; pages no table reaches that held rows, a value or a table are damage, and a page no table
// uses past the last one keeps no journal of the file's own out; a torn counter pair is mended
// into a file that reads whole; a start beside what a first set-up cut off left (its mark, an
// empty file, the journal of its first write, in any combination) says the making did not
// complete and ends; what no user may write, root neither (a read-only mount, an immutable file,
// journal or folder), is named as such; a failing disk beside a cut write is told as the read or
// the write that failed. The programs and the other program are real processes.
#include "ClerkRun.h"
#include "Database.h"
#include "Globals.h"
#include "LockedFile.h"
#include "PasswordHash.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kopr;
using namespace kopr::test;

namespace {

const QString kSetup = QStringLiteral(KOPR_SETUP);
const QString kDriver = QStringLiteral(KOPR_CLERK_DRIVER);
const QString kWriteCut = QStringLiteral(KOPR_WRITE_CUT);
const QString kIoError = QStringLiteral(KOPR_IO_ERROR);
constexpr int kNobody = 65534;

struct Setup {
    int status = -1;
    QString printed;  // standard output
    QString told;     // standard error
};

// kopr-setup run on the folder; with a fileSizeLimit it may write no file larger than that (as
// with no more room on the disk); with `environment` ("NAME=VALUE") set in its environment; with
// `user` (a user and group ID) as that user; with `printedInto` its standard output written into
// that file; with `outputClosed` its standard output closed.
Setup runSetup(const QString& folder, qint64 fileSizeLimit = 0, const QStringList& environment = {},
               int user = -1, const QString& printedInto = QString(), bool outputClosed = false)
{
    QProcess setup;
    if (!printedInto.isEmpty())
        setup.setStandardOutputFile(printedInto);
    setup.setChildProcessModifier([fileSizeLimit, user, outputClosed] {
        if (outputClosed)
            ::close(STDOUT_FILENO);
        if (fileSizeLimit > 0)
            LimitFileSize(fileSizeLimit);
        if (user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(user)) != 0 || ::setuid(uid_t(user)) != 0))
            ::_exit(127);
    });
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment)
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    setup.setProcessEnvironment(variables);
    setup.start(kSetup, {folder});
    Setup result;
    if (!setup.waitForFinished(60000))
        return result;
    result.status = setup.exitStatus() == QProcess::NormalExit ? setup.exitCode() : -1;
    // Only a file is read back (a device such as /dev/full reads without end).
    QFile printed(printedInto);
    result.printed = QString::fromUtf8(printedInto.isEmpty() ? setup.readAllStandardOutput()
                                       : QFileInfo(printedInto).isFile() && printed.open(QIODevice::ReadOnly)
                                           ? printed.readAll()
                                           : QByteArray());
    result.told = QString::fromUtf8(setup.readAllStandardError());
    return result;
}

// The journal the file's header names: "delete" for the rollback journal, "wal" for the
// write-ahead log (read from its bytes, without opening it).
QString headerJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no file");
    const QByteArray header = file.read(20);
    if (header.size() < 20)
        return QStringLiteral("no header");
    return header.at(18) == 2 ? QStringLiteral("wal") : header.at(18) == 1 ? QStringLiteral("delete")
                                                                          : QStringLiteral("?");
}

QStringList besideKopr(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("KOPR.mdb-*")}, QDir::Files);
}

// The user names in "User" of the database at path, or nothing when it cannot be read.
QStringList userNames(const QString& path, QString* error = nullptr)
{
    db::Connection c;
    bool ok = false;
    QStringList names;
    if (c.open(path)) {
        QSqlQuery q = c.query(QStringLiteral("SELECT \"UserName\" FROM \"User\" ORDER BY \"UserID\""), {}, &ok);
        while (ok && q.next())
            names << q.value(0).toString();
    }
    if (!ok && error)
        *error = c.lastError();
    return names;
}

// SQLite's integrity check of the database at path ("ok" when whole).
QString integrityCheck(const QString& path)
{
    db::Connection c;
    if (!c.open(path))
        return c.lastError();
    return c.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Copies the folder's KOPR.mdb, and its journal when one stands beside it, into the folder `to`.
bool copyWithJournal(const QString& folder, const QString& to)
{
    const QString journal = folder + QStringLiteral("/KOPR.mdb-journal");
    if (QFileInfo::exists(journal) && !copyFile(journal, to + QStringLiteral("/KOPR.mdb-journal")))
        return false;
    return copyFile(folder + QStringLiteral("/KOPR.mdb"), to + QStringLiteral("/KOPR.mdb"));
}

// Adds rows one commit each, as the forms add them.
bool addUsers(const QString& path, const QStringList& names)
{
    db::Connection c;
    if (!c.open(path))
        return false;
    for (const QString& name : names)
        if (!c.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {name}))
            return false;
    return true;
}

QStringList numbered(const QString& name, int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << name + QLatin1Char('-') + QString::number(n);
    return names;
}

// The other program making one write to the KOPR.mdb of folder (`write`: kopr-writepeer's mode,
// then its arguments after the folder), with the write cut preloaded: it ends (status 86) in
// place of write number cutAt to the file named cutFile; with cutAt 0 it commits and *writes
// receives the number of writes it made to that file.
struct CutWrite {
    int status = -1;
    QString told;
};

CutWrite runWrite(const QString& folder, const QStringList& write, const QString& cutFile, int cutAt,
                  int* writes = nullptr)
{
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), kWriteCut);
    environment.insert(QStringLiteral("KOPR_CUT_FILE"), cutFile);
    environment.insert(QStringLiteral("KOPR_CUT_AT"), QString::number(cutAt));
    peer.setProcessEnvironment(environment);
    peer.start(WritePeerProgram(), QStringList{write.first(), folder} + write.mid(1));
    CutWrite result;
    if (!peer.waitForFinished(60000))
        return result;
    result.status = peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
    result.told = QString::fromUtf8(peer.readAllStandardError());
    if (writes) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("write-cut: (\\d+) writes")).match(result.told);
        *writes = m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    return result;
}

constexpr int kCutStatus = 86;  // the write cut's status
// 200 rows in one commit: some 40 pages of rows and of their name index.
const QStringList kBatch{QStringLiteral("batch"), QStringLiteral("batch"), QStringLiteral("200")};

// The number of writes the write makes to cutFile in a copy of the folder's KOPR.mdb.
int writesOf(const QString& folder, const QStringList& write, const QString& cutFile)
{
    QTemporaryDir trial;
    int writes = -1;
    if (!copyFile(folder + QStringLiteral("/KOPR.mdb"), trial.filePath(QStringLiteral("KOPR.mdb"))) ||
        runWrite(trial.path(), write, cutFile, 0, &writes).status != 0)
        return -1;
    return writes;
}

// The page size the header of the database at path names.
int pageSizeOf(const QString& path)
{
    const QByteArray header = fileBytes(path).left(18);
    return header.size() < 18 ? 0 : (uchar(header.at(16)) << 8) | uchar(header.at(17));
}

// The change counter of a database file's bytes, and the number the header's page count is valid
// for, which SQLite writes with it.
quint32 changeCounter(const QByteArray& bytes)
{
    return bytes.size() < 28 ? 0 : qFromBigEndian<quint32>(bytes.constData() + 24);
}

quint32 validFor(const QByteArray& bytes)
{
    return bytes.size() < 96 ? 0 : qFromBigEndian<quint32>(bytes.constData() + 92);
}

// Every counter kopr-setup gives lies at or above this; an earlier version's files all started at 57.
constexpr quint32 kOwnCountersFrom = 0x01000000u;
constexpr quint32 kEarlierCounter = 57;

// Writes counter and validFor into the header of the database file at path, as an earlier
// kopr-setup left them.
bool putCounters(const QString& path, quint32 counter, quint32 valid)
{
    QFile file(path);
    uchar bytes[4];
    if (!file.open(QIODevice::ReadWrite))
        return false;
    qToBigEndian(counter, bytes);
    if (!file.seek(24) || file.write(reinterpret_cast<const char*>(bytes), 4) != 4)
        return false;
    qToBigEndian(valid, bytes);
    return file.seek(92) && file.write(reinterpret_cast<const char*>(bytes), 4) == 4;
}

// The bytes with the counter and the number that goes with it blanked: what stays as it was.
QByteArray withoutCounters(QByteArray bytes)
{
    if (bytes.size() >= 96) {
        bytes.replace(24, 4, QByteArray(4, '\0'));
        bytes.replace(92, 4, QByteArray(4, '\0'));
    }
    return bytes;
}

// Leaves the file's counter pair as a power cut leaves a counter given to it when only the number
// at `reached` (24 or 92) of the new one reached the disk.
bool tearCounter(const QString& path, int reached)
{
    const quint32 had = changeCounter(fileBytes(path));
    const quint32 given = had >= 0x80000000u ? had - 0x30000000u : had + 0x30000000u;
    return had >= kOwnCountersFrom && putCounters(path, reached == 24 ? given : had, reached == 24 ? had : given);
}

// Sets or takes off the immutable flag (chattr +i) of the file or folder at path; false where it
// cannot be (that takes CAP_LINUX_IMMUTABLE, and a file system that keeps the flag: ext4, xfs,
// tmpfs).
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The immutable flags a test set, taken off as it ends (or at clear()): no temporary folder that
// holds a file or folder so flagged could be removed.
class ImmutableFlags {
public:
    // False where the flag cannot be set here (the test then skips).
    bool set(const QString& path)
    {
        if (!setImmutable(path, true))
            return false;
        paths_ << path;
        return true;
    }
    void clear()
    {
        for (const QString& path : std::as_const(paths_))
            setImmutable(path, false);
        paths_.clear();
    }
    ~ImmutableFlags() { clear(); }

private:
    QStringList paths_;
};

constexpr char kNoImmutableFlag[] = "the immutable flag cannot be set here (it takes CAP_LINUX_IMMUTABLE and a file "
                                    "system that keeps it: ext4, xfs, tmpfs)";

// A program folder of the test's own: KOPR.mdb set up by kopr-setup, and Brevik beside it (the
// program keeps KOPR.mdb in its own folder).
class TestFolder {
public:
    bool make()
    {
        if (!dir_.isValid())
            return false;
        const Setup setup = runSetup(dir_.path());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Password \\(shown only now\\): (\\S+)")).match(setup.printed);
        if (setup.status != 0 || !m.hasMatch())
            return false;
        password_ = m.captured(1);
        program_ = dir_.filePath(QStringLiteral("Brevik"));
        kopr::SetProgramFolder(dir_.path());  // for the other program
        return QFile::copy(QStringLiteral(KOPR_PROGRAMS_DIR "/Brevik"), program_) &&
               QFile::setPermissions(program_, QFile::permissions(program_) | QFile::ExeOwner |
                                                   QFile::ExeGroup | QFile::ExeOther);
    }
    QString path() const { return dir_.path(); }
    QString kopr() const { return dir_.filePath(QStringLiteral("KOPR.mdb")); }
    QString program() const { return program_; }
    QString password() const { return password_; }

private:
    QTemporaryDir dir_;
    QString program_;
    QString password_;
};

// Leaves the folder's KOPR.mdb as an earlier version's program that ended badly left it: in
// write-ahead-log mode, with the rows named only in its log.
bool leaveInWriteAheadLog(const TestFolder& folder, const QStringList& names)
{
    QTemporaryDir crashed;
    {
        db::Connection writer;
        if (!writer.open(folder.kopr()) ||
            writer.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() != QLatin1String("wal") ||
            !writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")))
            return false;
        for (const QString& name : names)
            if (!writer.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {name}))
                return false;
        // Copied while the writer is open, as the crash left them.
        for (const QString& file : {QStringLiteral("KOPR.mdb"), QStringLiteral("KOPR.mdb-wal")})
            if (!QFile::copy(folder.path() + QLatin1Char('/') + file, crashed.filePath(file)))
                return false;
    }
    for (const QString& file : {QStringLiteral("KOPR.mdb"), QStringLiteral("KOPR.mdb-wal")})
        if (!copyFile(crashed.filePath(file), folder.path() + QLatin1Char('/') + file))
            return false;
    QFile::remove(folder.path() + QStringLiteral("/KOPR.mdb-shm"));
    return true;
}

// The other program writing rows one at a time, as the forms add them; it says each row it has
// committed ("added NAME-n").
class Adder {
public:
    bool start(const QString& folder, const QString& name)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(WritePeerProgram(), {QStringLiteral("write"), folder, name, QStringLiteral("0"),
                                            QStringLiteral("60000")});
        return process_.waitForStarted() && process_.waitForReadyRead(10000) &&
               process_.readLine().trimmed() == "ready";
    }
    void go()
    {
        process_.write("go\n");
        process_.waitForBytesWritten();
    }
    // The rows it has said it committed so far.
    QStringList added()
    {
        printed_ += process_.readAll();
        QStringList rows;
        for (const QByteArray& line : printed_.split('\n'))
            if (line.startsWith("added "))
                rows << QString::fromUtf8(line.mid(6));
        return rows;
    }
    void kill()
    {
        process_.kill();  // SIGKILL: no step of its own runs
        process_.waitForFinished();
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QByteArray printed_;
};

// The other program adding rows back to back ("busy-n"), each in a statement of its own or, with
// inTransactions, a transaction of its own, until it is killed. What it prints goes into a file: a
// pipe left unread while the test waits for a program would stop it writing.
class RowAfterRowWriter {
public:
    // Starts it and waits until it has added 20 rows.
    bool start(const QString& folder, bool inTransactions)
    {
        file_ = printed_.filePath(QStringLiteral("writer.txt"));
        process_.setStandardOutputFile(file_);
        QStringList arguments{QStringLiteral("write"), folder, QStringLiteral("busy"), QStringLiteral("0"),
                              QStringLiteral("120000")};
        if (inTransactions)
            arguments << QStringLiteral("transaction");
        process_.start(WritePeerProgram(), arguments);
        if (!process_.waitForStarted() ||
            !QTest::qWaitFor([&] { return fileBytes(file_).startsWith("ready\n"); }, 10000))
            return false;
        process_.write("go\n");
        return process_.waitForBytesWritten() && QTest::qWaitFor([&] { return added() >= 20; }, 30000);
    }
    // The rows it has said it committed so far.
    int added() const { return int(fileBytes(file_).count("\nadded ")); }
    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }
    ~RowAfterRowWriter() { kill(); }

private:
    QTemporaryDir printed_;
    QString file_;
    QProcess process_;
};

// The program folder made one the clerk may only read, KOPR.mdb with it or not. Root writes any
// file: the clerk is then the unprivileged user "nobody". Another user is the clerk itself, in a
// folder it made read-only.
class ClerkWhoOnlyReads {
public:
    // Empty when the clerk is staged; otherwise why this machine cannot stage it.
    QString prepare(const TestFolder& folder, bool fileWritable)
    {
        folder_ = folder.path();
        root_ = ::geteuid() == 0;
        driver_ = folder_ + QStringLiteral("/driver.so");
        if (!QFile::copy(kDriver, driver_) ||
            !QFile::setPermissions(driver_, kEveryoneReads | QFile::WriteOwner) ||
            !QFile::setPermissions(folder.kopr(), kEveryoneReads | QFile::WriteOwner |
                                                      (fileWritable ? QFile::WriteGroup | QFile::WriteOther
                                                                    : QFile::Permissions())))
            return QStringLiteral("the folder cannot be prepared");
        restrict();
        if (!root_ && QFileInfo(folder_).isWritable())
            return QStringLiteral("this user writes a read-only folder");
        // The folders above the program's must let the clerk in too.
        for (QDir up(folder_); up.cdUp() && !up.isRoot();)
            if (root_ && !(QFileInfo(up.path()).permissions() & QFile::ExeOther))
                return QStringLiteral("the unprivileged user cannot enter ") + up.path();
        return QString();
    }
    QString driver() const { return driver_; }
    int user() const { return root_ ? kNobody : -1; }
    void restrict()
    {
        QFile::setPermissions(folder_, kEveryoneReads | kEveryoneEnters |
                                           (root_ ? QFile::WriteOwner : QFile::Permissions()));
    }
    void letWrite() { QFile::setPermissions(folder_, kEveryoneReads | kEveryoneEnters | QFile::WriteOwner); }
    // KOPR.mdb made one the clerk may not write, whoever owns it.
    static bool makeFileReadOnly(const TestFolder& folder)
    {
        return QFile::setPermissions(folder.kopr(), kEveryoneReads);
    }
    // The administrator lets the clerk write KOPR.mdb, and with `folderToo` the folder.
    void grant(const TestFolder& folder, bool folderToo)
    {
        if (folderToo)
            QFile::setPermissions(folder_, kEveryoneReads | kEveryoneEnters | kEveryoneWrites);
        QFile::setPermissions(folder.kopr(), kEveryoneReads | kEveryoneWrites);
    }
    ~ClerkWhoOnlyReads()
    {
        if (!folder_.isEmpty())
            letWrite();
    }

private:
    static constexpr QFile::Permissions kEveryoneReads{QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther};
    static constexpr QFile::Permissions kEveryoneEnters{QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther};
    static constexpr QFile::Permissions kEveryoneWrites{QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther};
    QString folder_;
    QString driver_;
    bool root_ = false;
};

// A connection of SQLite's own on a database file, as another SQLite tool opens it: no step of the
// program's runs on it. Read-only unless `writes` (a read-only one never takes a journal in).
class PlainSqlite {
public:
    explicit PlainSqlite(const QString& path, bool writes = false)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                            writes ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~PlainSqlite() { sqlite3_close(db_); }
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    bool exec(const QString& sql)
    {
        if (!db_)
            return false;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    // The first column of each row the statement gives, as text; *ok false where it fails.
    QStringList column(const QString& sql, bool* ok = nullptr)
    {
        QStringList values;
        sqlite3_stmt* statement = nullptr;
        int status = db_ ? sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) : SQLITE_CANTOPEN;
        if (status == SQLITE_OK)
            while ((status = sqlite3_step(statement)) == SQLITE_ROW)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE && db_)
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        if (ok)
            *ok = status == SQLITE_DONE;
        return values;
    }
    QString error() const { return error_; }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

// SQLite's own check of the database at path, as another SQLite tool runs it: its findings, one a
// line, without the line that names the database ("ok" when whole).
QStringList sqliteFindings(const QString& path)
{
    PlainSqlite db(path);
    bool ok = false;
    QStringList findings;
    for (const QString& row : db.column(QStringLiteral("PRAGMA integrity_check(100000)"), &ok))
        findings << row.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    findings.removeAll(QStringLiteral("*** in database main ***"));
    if (!ok)
        findings << QStringLiteral("no check: ") + db.error();
    return findings;
}

// The pages the check's findings name as never used, in order; none where they name anything
// else.
QList<quint32> neverUsed(const QStringList& findings)
{
    static const QRegularExpression unused(QStringLiteral("^Page (\\d+)(?: is|:) never used$"));
    QList<quint32> pages;
    for (const QString& finding : findings) {
        const QRegularExpressionMatch m = unused.match(finding);
        if (!m.hasMatch())
            return {};
        pages << m.captured(1).toUInt();
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Whether pages (in order) are the last ones of a file of `count` pages, one after another.
bool lastPages(const QList<quint32>& pages, quint32 count)
{
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages.at(i) != count - quint32(pages.size() - i) + 1)
            return false;
    return !pages.isEmpty();
}

// Whether SQLite's check finds the file at path whole, or only pages never used past every page
// in use (its last pages).
bool wholeButForItsLastPages(const QString& path)
{
    const QStringList findings = sqliteFindings(path);
    return findings == QStringList{QStringLiteral("ok")} ||
           lastPages(neverUsed(findings), qFromBigEndian<quint32>(fileBytes(path).left(32).constData() + 28));
}

// The database file's bytes read as SQLite lays them out: numbers big-endian, pages numbered from
// 1, a b-tree page's header at its start (past the file's header on page 1).
quint32 get4(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 get2(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

void put4(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

void put2(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

quint64 varint(const QByteArray& bytes, qsizetype at, int* length)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const uchar byte = uchar(bytes.at(at + i));
        if (i == 8) {
            *length = 9;
            return (value << 8) | byte;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) {
            *length = i + 1;
            return value;
        }
    }
    return value;
}

int pageSizeIn(const QByteArray& bytes)
{
    return bytes.size() < 18 ? 0 : (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
}

qsizetype pageStart(const QByteArray& bytes, quint32 page)
{
    return qsizetype(page - 1) * pageSizeIn(bytes);
}

qsizetype treeHeader(const QByteArray& bytes, quint32 page)
{
    return pageStart(bytes, page) + (page == 1 ? 100 : 0);
}

quint32 headerPageCount(const QByteArray& bytes)
{
    return bytes.size() < 32 ? 0 : get4(bytes, 28);
}

// Sets the header's page count, with the number that keeps it valid: SQLite then trusts it.
void countPages(QByteArray& bytes, quint32 pages)
{
    put4(bytes, 28, pages);
    put4(bytes, 92, get4(bytes, 24));
}

// The root page of a table or index, as the schema names it.
quint32 rootPage(const QString& path, const QString& name)
{
    return PlainSqlite(path)
        .column(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(name))
        .value(0)
        .toUInt();
}

enum class CellOut { First, Middle, Last, LastIntoRightChild };

// Takes a cell out of the table interior page `page` as SQLite would free it: its pointer leaves
// the page's cell pointer array and its bytes become the page's free block. With
// LastIntoRightChild the last cell goes and its child becomes the page's right-hand one. Returns
// the child page no cell leads to any more; 0 where the page is no table interior page of three
// cells or more, or has a free block already.
quint32 takeCellOut(QByteArray& bytes, quint32 page, CellOut which)
{
    const qsizetype start = pageStart(bytes, page);
    const qsizetype head = treeHeader(bytes, page);
    const int cells = get2(bytes, head + 3);
    if (bytes.at(head) != 5 || get2(bytes, head + 1) != 0 || cells < 3)
        return 0;
    const int at = which == CellOut::First ? 0 : which == CellOut::Middle ? cells / 2 : cells - 1;
    const qsizetype pointers = head + 12;
    const quint16 offset = get2(bytes, pointers + 2 * at);
    quint32 unreached = get4(bytes, start + offset);
    int keyLength = 0;
    varint(bytes, start + offset + 4, &keyLength);
    if (which == CellOut::LastIntoRightChild) {
        const quint32 child = unreached;
        unreached = get4(bytes, head + 8);
        put4(bytes, head + 8, child);
    }
    put2(bytes, start + offset, 0);
    put2(bytes, start + offset + 2, quint16(4 + keyLength));
    put2(bytes, head + 1, offset);
    for (int i = at; i < cells - 1; ++i)
        put2(bytes, pointers + 2 * i, get2(bytes, pointers + 2 * (i + 1)));
    put2(bytes, pointers + 2 * (cells - 1), 0);
    put2(bytes, head + 3, quint16(cells - 1));
    return unreached;
}

// The overflow chain of the value of row `rowid` in the table leaf page `page`: where its cell
// names the chain's first page, and the chain's pages in order (none where the row has none).
struct OverflowChain {
    qsizetype named = 0;
    QList<quint32> pages;
};

OverflowChain overflowChain(const QByteArray& bytes, quint32 page, qint64 rowid)
{
    OverflowChain chain;
    const qsizetype start = pageStart(bytes, page);
    const qsizetype head = treeHeader(bytes, page);
    if (bytes.at(head) != 13)
        return chain;
    const int usable = pageSizeIn(bytes) - uchar(bytes.at(20));
    const qint64 maxLocal = usable - 35;
    const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
    for (int cell = 0; cell < get2(bytes, head + 3); ++cell) {
        qsizetype at = start + get2(bytes, head + 8 + 2 * cell);
        int length = 0;
        const qint64 payload = qint64(varint(bytes, at, &length));
        at += length;
        const qint64 key = qint64(varint(bytes, at, &length));
        at += length;
        if (key != rowid || payload <= maxLocal)
            continue;
        const qint64 surplus = minLocal + (payload - minLocal) % (usable - 4);
        chain.named = at + (surplus <= maxLocal ? surplus : minLocal);
        for (quint32 next = get4(bytes, chain.named); next != 0 && chain.pages.size() < 1000;
             next = get4(bytes, pageStart(bytes, next)))
            chain.pages << next;
    }
    return chain;
}

// Writes a copy of the chain into the pages `into` (the file grows where they lie past its end)
// and makes the value's cell name the copy: the chain itself is then one no value reaches.
void copyChainInto(QByteArray& bytes, const OverflowChain& chain, const QList<quint32>& into)
{
    const int size = pageSizeIn(bytes);
    for (qsizetype i = 0; i < chain.pages.size(); ++i) {
        QByteArray page = bytes.mid(pageStart(bytes, chain.pages.at(i)), size);
        put4(page, 0, i + 1 < into.size() ? into.at(i + 1) : 0);
        const qsizetype at = pageStart(bytes, into.at(i));
        if (bytes.size() < at + size)
            bytes.append(QByteArray(at + size - bytes.size(), '\0'));
        bytes.replace(at, size, page);
    }
    put4(bytes, chain.named, into.first());
}

// The pages of the file's free list, its trunk pages with the pages they list, in order.
QList<quint32> freePages(const QByteArray& bytes)
{
    QList<quint32> pages;
    for (quint32 trunk = get4(bytes, 32); trunk != 0 && pages.size() < 100000;
         trunk = get4(bytes, pageStart(bytes, trunk))) {
        pages << trunk;
        const qsizetype at = pageStart(bytes, trunk);
        for (quint32 leaf = 0; leaf < get4(bytes, at + 4); ++leaf)
            pages << get4(bytes, at + 8 + 4 * leaf);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The entries of the folder, hidden ones too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class KoprFileTest : public QObject {
    Q_OBJECT
private slots:
    void oneFileAfterSetupAndWhileTheProgramRuns();
    void earlierInstallationGivenACounterOfItsOwn_data();
    void earlierInstallationGivenACounterOfItsOwn();
    void firstSetupCutAtEachOfItsWrites_data();
    void firstSetupCutAtEachOfItsWrites();
    void writeAheadLogTakenIn_data();
    void writeAheadLogTakenIn();
    void killedDuringAddsThenRestoredByTheReadmeSteps();
    void damagedFileRefusedBySetup_data();
    void damagedFileRefusedBySetup();
    void journalBesideAnotherFile_data();
    void journalBesideAnotherFile();
    void journalAndLogEachToldWhatBecameOfThem_data();
    void journalAndLogEachToldWhatBecameOfThem();
    void everyCutWriteIsUndone_data();
    void everyCutWriteIsUndone();
    void endedBetweenACommitsWrites_data();
    void endedBetweenACommitsWrites();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void aWriteNoUserMayMakeSaysSo_data();
    void aWriteNoUserMayMakeSaysSo();
    void aJournalNoUserMayTakeInSaysSo_data();
    void aJournalNoUserMayTakeInSaysSo();
    void readOnlyClerkAfterACrash_data();
    void readOnlyClerkAfterACrash();
    void writeAccessGrantedWhileTheProgramRuns_data();
    void writeAccessGrantedWhileTheProgramRuns();
    void startedWhileAnotherProgramHoldsTheFile_data();
    void startedWhileAnotherProgramHoldsTheFile();
    void loginBesideAProgramWritingRowAfterRow_data();
    void loginBesideAProgramWritingRowAfterRow();
    void setupBesideAnotherProgramsLock_data();
    void setupBesideAnotherProgramsLock();
    void creationJournalBesideAnotherFile_data();
    void creationJournalBesideAnotherFile();
    void setupRunAtOnceAddsOneOperator_data();
    void setupRunAtOnceAddsOneOperator();
    void counterGivenBeforeTheFirstWrite_data();
    void counterGivenBeforeTheFirstWrite();
    void counterGivenBesideAProgramWritingRowAfterRow_data();
    void counterGivenBesideAProgramWritingRowAfterRow();
    void creationJournalToldToAClerkWhoMayNotWriteTheFolder_data();
    void creationJournalToldToAClerkWhoMayNotWriteTheFolder();
    void firstSetupWhoseOutputCannotBeWritten_data();
    void firstSetupWhoseOutputCannotBeWritten();
    void anOpenThatMeetsAFailingDisk_data();
    void anOpenThatMeetsAFailingDisk();
    void setupThatMeetsAFailingDisk_data();
    void setupThatMeetsAFailingDisk();
    void whatKeepsKoprFromOpeningIsNamed_data();
    void whatKeepsKoprFromOpeningIsNamed();
    void aDamagedFileIsReadOnce_data();
    void aDamagedFileIsReadOnce();
    void foreignJournalToldToAClerkWhoMayWriteNothing_data();
    void foreignJournalToldToAClerkWhoMayWriteNothing();
    void aFailingDiskBesideACutWrite_data();
    void aFailingDiskBesideACutWrite();
    void whatNoTableReachesIsDamage_data();
    void whatNoTableReachesIsDamage();
    void aPageNoTableUsesBesideTheFilesOwnJournal_data();
    void aPageNoTableUsesBesideTheFilesOwnJournal();
};

// Nothing stands beside KOPR.mdb while Brevik runs with a list open, nor after it ends. Each file
// kopr-setup makes starts from a change counter of its own (written with the number that keeps
// the header's page count valid); kopr-setup run again leaves the file as it is.
void KoprFileTest::oneFileAfterSetupAndWhileTheProgramRuns()
{
    TestFolder folder;
    TestFolder another;
    QVERIFY(folder.make() && another.make());
    const QByteArray made = fileBytes(folder.kopr());
    const QByteArray madeToo = fileBytes(another.kopr());
    QCOMPARE(made.mid(24, 4), made.mid(92, 4));
    QVERIFY(made.mid(24, 4) != madeToo.mid(24, 4));
    QCOMPARE(integrityCheck(another.kopr()), QStringLiteral("ok"));
    kopr::SetProgramFolder(folder.path());
    QCOMPARE(runSetup(folder.path()).status, 0);
    QVERIFY(fileBytes(folder.kopr()) == made);
    QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("delete"));
    ClerkRun run;
    QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;click:XPButton10;seen:frmMerch"),
                      folder.password()));
    QVERIFY2(run.waitForStep(QStringLiteral("seen:frmMerch")), run.output().constData());
    QTest::qWait(300);
    QCOMPARE(besideKopr(folder.path()), QStringList());
    QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("delete"));
    QVERIFY(::kill(pid_t(run.process().processId()), SIGTERM) == 0);
    run.finish();
    QCOMPARE(run.process().exitCode(), 0);
    QCOMPARE(besideKopr(folder.path()), QStringList());
    QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("delete"));
}

void KoprFileTest::earlierInstallationGivenACounterOfItsOwn_data()
{
    QTest::addColumn<quint32>("counter");   // the file's change counter as left
    QTest::addColumn<quint32>("validFor");  // the number at 92 as left
    QTest::addColumn<bool>("past");         // a byte stands past the file's last page
    QTest::addColumn<QString>("by");
    QTest::newRow("an earlier installation, then kopr-setup") << kEarlierCounter + 30 << kEarlierCounter + 30 << false
                                                              << "setup";
    QTest::newRow("an earlier installation, then a start") << kEarlierCounter + 30 << kEarlierCounter + 30 << false
                                                           << "program";
    // An earlier version gave the counter, then the number at 92, and was cut in between: the
    // page count is not valid for SQLite until the pair agrees again.
    QTest::newRow("a counter given, its number at 92 not yet, then kopr-setup")
        << 0x2a5b3c4du << kEarlierCounter << false << "setup";
    QTest::newRow("a counter given, its number at 92 not yet, then a start")
        << 0x2a5b3c4du << kEarlierCounter << false << "program";
    // A power cut let only one number of a counter given over the file's own reach the disk. While
    // the pair is torn SQLite counts the file's length as its pages: the byte past its last page
    // would be one more, never used.
    QTest::newRow("a counter given over its own, only the one at 24 written, a byte past its last page, then kopr-setup")
        << 0x6a5b3c4du << 0x2a5b3c4du << true << "setup";
    QTest::newRow("a counter given over its own, only the one at 24 written, a byte past its last page, then a start")
        << 0x6a5b3c4du << 0x2a5b3c4du << true << "program";
    QTest::newRow("a counter given over its own, only the one at 92 written, a byte past its last page, then kopr-setup")
        << 0x2a5b3c4du << 0x6a5b3c4du << true << "setup";
    QTest::newRow("a counter given over its own, only the one at 92 written, a byte past its last page, then a start")
        << 0x2a5b3c4du << 0x6a5b3c4du << true << "program";
}

// A KOPR.mdb an earlier version made (every such file started at one counter) is given a counter
// of its own, by kopr-setup or a start, and a pair a power cut tore is given a new one; its rows
// and every other byte stay as they were, and kopr-setup run again leaves it byte for byte.
void KoprFileTest::earlierInstallationGivenACounterOfItsOwn()
{
    QFETCH(quint32, counter);
    QFETCH(quint32, validFor);
    QFETCH(bool, past);
    QFETCH(QString, by);
    TestFolder folder;
    QVERIFY(folder.make());
    QVERIFY(addUsers(folder.kopr(), numbered(QStringLiteral("kept"), 30)));
    QVERIFY(putCounters(folder.kopr(), counter, validFor));
    if (past) {
        QFile grown(folder.kopr());
        QVERIFY(grown.open(QIODevice::Append) && grown.write("\x5a", 1) == 1);
    }
    const QByteArray left = fileBytes(folder.kopr());
    const QStringList rows = userNames(folder.kopr());
    QCOMPARE(rows.size(), 30);
    if (by == QLatin1String("setup")) {
        const Setup setup = runSetup(folder.path());
        QVERIFY2(setup.status == 0 && setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")) && setup.told.isEmpty(),
                 qPrintable(setup.printed + setup.told));
    } else {
        ClerkRun run;
        QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;seen:frmMain;closebox"), folder.password()));
        run.finish();
        QVERIFY2(run.endedWell() && run.output().contains("driver: seen:frmMain"), run.output().constData());
    }
    const QByteArray given = fileBytes(folder.kopr());
    QVERIFY2(changeCounter(given) >= kOwnCountersFrom, qPrintable(QString::number(changeCounter(given))));
    QCOMPARE(::validFor(given), changeCounter(given));
    // A new one, also for a torn pair: neither of its numbers is known to be the file's own.
    QVERIFY(changeCounter(given) != counter && changeCounter(given) != validFor);
    QVERIFY(withoutCounters(given) == withoutCounters(left));
    QCOMPARE(besideKopr(folder.path()), QStringList());
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
    QCOMPARE(userNames(folder.kopr()), rows);
    QCOMPARE(runSetup(folder.path()).status, 0);
    QVERIFY(fileBytes(folder.kopr()) == given);
}

void KoprFileTest::firstSetupCutAtEachOfItsWrites_data()
{
    QTest::addColumn<QString>("file");  // the file whose writes are cut
    QTest::addColumn<bool>("unlinks");  // a deletion of it counts as a write
    QTest::addColumn<bool>("opens");    // an open that may create it counts as a write
    QTest::addColumn<int>("from");      // the first write cut (counted from 1; below 1: from the end)
    QTest::addColumn<int>("cuts");
    // The first ends before anything reaches the file: it stays empty beside the journal.
    QTest::newRow("its first writes to KOPR.mdb") << "KOPR.mdb" << false << false << 1 << 10;
    // From the journal's first byte on, and where each commit ends deleting it: the first leaves
    // the whole new file beside the journal of its creation.
    QTest::newRow("its first writes to KOPR.mdb-journal, and its deletions") << "KOPR.mdb-journal" << true << false
                                                                            << 1 << 10;
    // The first ends as the first write opens its journal: KOPR.mdb stands empty, nothing beside it.
    QTest::newRow("its first opens of KOPR.mdb-journal") << "KOPR.mdb-journal" << false << true << 1 << 3;
    QTest::newRow("its last writes to KOPR.mdb (the first operator's commit, the counter)")
        << "KOPR.mdb" << false << false << -7 << 8;
    // Ended as it shows the password: nothing of it reaches the clerk.
    QTest::newRow("its output, as it shows the password") << "printed" << false << false << 1 << 1;
}

// kopr-setup making a new KOPR.mdb, ended in place of each of its writes to it, to its journal or
// to what it prints: run again, it leaves a whole file with one operator and a counter of its
// own, and the operator's password is the one the last run that showed one showed. The journal of
// a creation beside the file it made is set aside in words that say so, and nothing more.
void KoprFileTest::firstSetupCutAtEachOfItsWrites()
{
    QFETCH(QString, file);
    QFETCH(bool, unlinks);
    QFETCH(bool, opens);
    QFETCH(int, from);
    QFETCH(int, cuts);
    const auto cutEnvironment = [&](int at) {
        QStringList environment{QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=") + file,
                                QStringLiteral("KOPR_CUT_AT=") + QString::number(at)};
        if (unlinks)
            environment << QStringLiteral("KOPR_CUT_UNLINK=1");
        if (opens)
            environment << QStringLiteral("KOPR_CUT_OPEN=1");
        return environment;
    };
    // What it prints goes into a file of that name, so that its writes there can be cut.
    const bool printed = file == QLatin1String("printed");
    QTemporaryDir counting;
    const Setup counted = runSetup(counting.path(), 0, cutEnvironment(0), -1,
                                   printed ? counting.filePath(QStringLiteral("printed")) : QString());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("write-cut: (\\d+) writes")).match(counted.told);
    QVERIFY2(counted.status == 0 && m.hasMatch(), qPrintable(counted.told));
    const int writes = m.captured(1).toInt();
    QVERIFY2(writes >= cuts, qPrintable(QString::number(writes)));
    if (from < 1)
        from += writes;
    const QRegularExpression shown(QStringLiteral("Password \\(shown only now\\): (\\S+)"));
    const QString creation = QStringLiteral("KOPR.mdb-journal is the journal of a new database's first write");
    QStringList failures;
    int asideCreations = 0;
    for (int at = from; at < from + cuts; ++at) {
        QTemporaryDir folder;
        const QString what = QStringLiteral("write %1 of %2: ").arg(at).arg(writes);
        kopr::SetProgramFolder(folder.path());  // for this test's own connections
        QTemporaryDir output;
        const Setup cut = runSetup(folder.path(), 0, cutEnvironment(at), -1,
                                   printed ? output.filePath(QStringLiteral("printed")) : QString());
        QVERIFY2(cut.status == kCutStatus, qPrintable(what + cut.told));
        const Setup again = runSetup(folder.path());
        const QString path = folder.filePath(QStringLiteral("KOPR.mdb"));
        const QByteArray bytes = fileBytes(path);
        const QRegularExpressionMatch first = shown.match(cut.printed);
        const QRegularExpressionMatch second = shown.match(again.printed);
        db::Connection c;
        const QString stored = c.open(path) ? c.scalar(QStringLiteral("SELECT group_concat(\"pass\") FROM \"系统用户表\"")).toString()
                                            : QString();
        c.close();
        QStringList beside = besideKopr(folder.path());
        const bool asideCreation = beside.size() == 1 && beside.first().startsWith(QStringLiteral("KOPR.mdb-journal.of-a-new-database-"));
        if (asideCreation) {
            ++asideCreations;
            beside.clear();
        }
        QString failure;
        if (again.status != 0)
            failure = again.told;
        else if (changeCounter(bytes) < kOwnCountersFrom || validFor(bytes) != changeCounter(bytes))
            failure = QStringLiteral("counter %1, number at 92 %2").arg(changeCounter(bytes)).arg(validFor(bytes));
        else if (integrityCheck(path) != QLatin1String("ok") || !beside.isEmpty())
            failure = QStringLiteral("not whole: ") + integrityCheck(path) + beside.join(QLatin1Char(' '));
        else if (asideCreation != again.told.startsWith(creation) || again.told.contains(QStringLiteral("replaced")))
            failure = QStringLiteral("told: ") + again.told;
        else if (!first.hasMatch() && !second.hasMatch())
            failure = QStringLiteral("no password shown");
        else if (!PasswordMatches(stored, (second.hasMatch() ? second : first).captured(1)))
            failure = QStringLiteral("the password the last run showed is not the operator's");
        else if (runSetup(folder.path()).status != 0 || fileBytes(path) != bytes)
            failure = QStringLiteral("a third run changed the file");
        if (!failure.isEmpty())
            failures << what + failure;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    // Cut as its first commit deleted its journal.
    if (unlinks)
        QVERIFY(asideCreations > 0);
}

void KoprFileTest::writeAheadLogTakenIn_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("kopr-setup") << "setup";
    QTest::newRow("a program's start") << "program";
    // The other program keeps the file open: the mode stays, the program works on, and the next
    // setup (or start) switches it.
    QTest::newRow("not while another program has it open") << "program, other open";
}

// A file an earlier version left in write-ahead-log mode, its last rows only in the log, goes back
// to its rollback journal with those rows, and the log's files go.
void KoprFileTest::writeAheadLogTakenIn()
{
    QFETCH(QString, by);
    TestFolder folder;
    QVERIFY(folder.make());
    const QStringList rows{QStringLiteral("log-1"), QStringLiteral("log-2"), QStringLiteral("log-3")};
    QVERIFY(leaveInWriteAheadLog(folder, rows));
    QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("wal"));
    QVERIFY(besideKopr(folder.path()).contains(QStringLiteral("KOPR.mdb-wal")));

    std::unique_ptr<Adder> other;
    if (by.endsWith(QLatin1String("other open"))) {
        other = std::make_unique<Adder>();
        QVERIFY(other->start(folder.path(), QStringLiteral("other")));  // open, not writing
    }
    if (by == QLatin1String("setup")) {
        const Setup setup = runSetup(folder.path());
        QCOMPARE(setup.status, 0);
        QVERIFY2(setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")), qPrintable(setup.printed + setup.told));
    } else {
        ClerkRun run;
        QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;closebox"), folder.password()));
        run.finish();
        QVERIFY2(run.process().exitCode() == 0, run.output().constData());
    }
    if (other) {
        QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("wal"));
        // kopr-setup meanwhile says so, and leaves the file working.
        Setup setup = runSetup(folder.path());
        QCOMPARE(setup.status, 0);
        QVERIFY2(setup.told.startsWith(QStringLiteral("KOPR.mdb stays in write-ahead-log mode for now")),
                 qPrintable(setup.told));
        QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("wal"));
        other->kill();
        setup = runSetup(folder.path());
        QCOMPARE(setup.status, 0);
        // The killed program's log is the file's own, and said to be taken in.
        QCOMPARE(setup.told, QStringLiteral("KOPR.mdb-wal was written for this KOPR.mdb and was taken in: the commits "
                                            "it kept are now in KOPR.mdb.\n"));
    }
    QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("delete"));
    QCOMPARE(besideKopr(folder.path()), QStringList());
    // The file alone holds the log's rows.
    QTemporaryDir copy;
    QVERIFY(QFile::copy(folder.kopr(), copy.filePath(QStringLiteral("KOPR.mdb"))));
    QCOMPARE(userNames(copy.filePath(QStringLiteral("KOPR.mdb"))), rows);
}

// Both programs killed (SIGKILL) while adding rows, and one in the middle of a large write: a copy
// of KOPR.mdb with its journal, if one stands beside it, is whole and holds every row they had
// acknowledged, none of the cut write. Then a backup is put in place as the README says:
// kopr-setup first (which takes in what the crash left), then the file.
void KoprFileTest::killedDuringAddsThenRestoredByTheReadmeSteps()
{
    TestFolder folder;
    QVERIFY(folder.make());
    // The backup, copied while no program runs.
    {
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        for (const char* name : {"kept-1", "kept-2"})
            QVERIFY(c.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {QString::fromLatin1(name)}));
    }
    QTemporaryDir backup;
    const QString backupFile = backup.filePath(QStringLiteral("KOPR.mdb"));
    QVERIFY(QFile::copy(folder.kopr(), backupFile));

    std::vector<std::unique_ptr<Adder>> adders;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
        adders.push_back(std::make_unique<Adder>());
        QVERIFY(adders.back()->start(folder.path(), name));
    }
    for (auto& adder : adders)
        adder->go();
    QVERIFY(QTest::qWaitFor([&] {
        for (auto& adder : adders)
            if (adder->added().size() < 40)
                return false;
        return true;
    }, 30000));
    for (auto& adder : adders)
        ::kill(pid_t(adder->process().processId()), SIGKILL);
    QStringList acknowledged;
    for (auto& adder : adders) {
        adder->process().waitForFinished();
        acknowledged << adder->added();
    }
    QTemporaryDir copy;
    const QString copied = copy.filePath(QStringLiteral("KOPR.mdb"));
    // A kill between two page writes of a commit leaves the file alone damaged; its journal
    // puts it right as the copy is first read.
    QVERIFY(copyWithJournal(folder.path(), copy.path()));
    QCOMPARE(integrityCheck(copied), QStringLiteral("ok"));
    QString error;
    const QStringList inCopy = userNames(copied, &error);
    QVERIFY2(!inCopy.isEmpty(), qPrintable(error));
    const QSet<QString> held(inCopy.begin(), inCopy.end());
    for (const QString& row : acknowledged)
        QVERIFY2(held.contains(row), qPrintable(row));
    qInfo("%lld rows acknowledged, %lld in the copy", qint64(acknowledged.size()), qint64(inCopy.size()));

    // A third one killed in the middle of a write larger than its page cache: not a byte of the
    // file has changed, and its journal is left beside it.
    QVERIFY(!userNames(folder.kopr()).isEmpty());  // what a crash left taken in first
    const QByteArray before = fileBytes(folder.kopr());
    LockHolder midWrite;
    QVERIFY(midWrite.start(LockHolder::Lock::Bulk));
    midWrite.kill();
    QVERIFY(besideKopr(folder.path()).contains(QStringLiteral("KOPR.mdb-journal")));
    QVERIFY(fileBytes(folder.kopr()) == before);

    // The README's steps: kopr-setup once, which takes in what the crash left, then the backup in
    // KOPR.mdb's place, then kopr-setup.
    Setup setup = runSetup(folder.path());
    QVERIFY2(setup.status == 0, qPrintable(setup.told));
    QCOMPARE(besideKopr(folder.path()), QStringList());
    QVERIFY(userNames(folder.kopr()).contains(acknowledged.last()));
    QVERIFY(!userNames(folder.kopr()).last().startsWith(QLatin1String("bulk-")));  // the cut write
    QVERIFY(copyFile(backupFile, folder.kopr()));
    setup = runSetup(folder.path());
    QVERIFY2(setup.status == 0, qPrintable(setup.told));
    QVERIFY(setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")));
    QCOMPARE(userNames(folder.kopr()), (QStringList{QStringLiteral("kept-1"), QStringLiteral("kept-2")}));
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
}

void KoprFileTest::damagedFileRefusedBySetup_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("told");         // how kopr-setup's message begins
    QTest::addColumn<QString>("programTold");  // what a program's start says (empty: not started)
    const QString damaged = QStringLiteral("KOPR.mdb is damaged: ");
    const QString cutShort = QStringLiteral("KOPR.mdb is cut short: ");
    QTest::newRow("a page of rows overwritten") << "page" << damaged << QString();
    // The log is set aside untried (the file says it is on its rollback journal): it does not
    // make the file another, sound one.
    QTest::newRow("a page of rows overwritten, another installation's log beside it")
        << "page, another's log" << damaged << QString();
    QTest::newRow("cut to half its size") << "half" << cutShort << QStringLiteral("被截短了");
    // A copy that lost the end of its last page: SQLite reads the bytes missing as zeros, and its
    // integrity check passes.
    QTest::newRow("cut by 1 byte") << "1" << cutShort << QStringLiteral("被截短了");
    QTest::newRow("cut by 100 bytes") << "100" << cutShort << QStringLiteral("被截短了");
    QTest::newRow("no database at all") << "text" << damaged << QString();
    // Every page well formed, but one name in the name index differs from its row: the user is no
    // longer found by name, and a second one of the same name is taken.
    QTest::newRow("one index entry wrong") << "index" << damaged << QString();
    // SQLite would take it for a new database and build one in it.
    QTest::newRow("empty file") << "empty" << QStringLiteral("KOPR.mdb is empty (0 bytes)")
                                << QStringLiteral("是空的（0 字节）");
    // Bytes past the last page the header counts, which SQLite never reads: ready (empty told),
    // every row, each time.
    QTest::newRow("1 byte appended") << "+1" << QString() << QString();
    QTest::newRow("4 095 bytes appended") << "+4095" << QString() << QString();
    QTest::newRow("512 zeros appended, in write-ahead-log mode") << "+512 wal" << QString() << QString();
    // A counter pair a power cut tore as a counter was given: SQLite counts the byte as a page
    // more until the pair is mended; kopr-setup run by a clerk who may only read it first finds
    // it whole too (and is told that clerk may not write it).
    QTest::newRow("1 byte appended, the counter pair torn") << "+1 torn" << QString() << QString();
    // Then another SQLite tool's commit wrote that count: the page it names past the bytes is one
    // no table uses, and the file is not cut short.
    QTest::newRow("1 byte appended, the counter pair torn, then another tool's commit")
        << "+1 torn commit" << QString() << QString();
    // Whole pages of zeros, the header counting them (its pair valid): SQLite's check names them
    // never used, past every page in use.
    QTest::newRow("2 pages of zeros appended, the header counting them") << "+8192 counted" << QString() << QString();
    // A torn pair's header counts fewer pages than are in use: SQLite, seeing the pair torn, reads
    // the file by its length, whole. The pair is mended with the count that keeps it so.
    QTest::newRow("the header counting 3 pages fewer, the counter pair torn")
        << "count -3 torn" << QString() << QString();
    QTest::newRow("the header counting 3 pages fewer, the counter pair torn at 92")
        << "count -3 torn 92" << QString() << QString();
    // Or more pages than the file holds: whole too, and not cut short.
    QTest::newRow("the header counting 3 pages more than the file holds, the counter pair torn")
        << "count +3 torn" << QString() << QString();
    // A start mends it first, without the full check: the pages past the count it wrote are a
    // table's, so the count is the file's length, as SQLite reads it.
    QTest::newRow("the header counting 3 pages fewer, the counter pair torn, a start first")
        << "count -3 torn, start" << QString() << QString();
    // The same where the pages past that count are the free list's, their bytes zeros: the free
    // list would name pages past the count the start wrote.
    QTest::newRow("the header counting 2 pages fewer, free pages past it, the counter pair torn, a start first")
        << "count -2 torn free, start" << QString() << QString();
    // A count SQLite does not trust, an older SQLite's (nothing kept at 92): SQLite reads the file
    // by its length. Zero pages it counts so leave the count; bytes past the last page are no
    // loss.
    QTest::newRow("2 pages of zeros appended, the counter pair an older SQLite's")
        << "+8192 stale counted" << QString() << QString();
    QTest::newRow("100 bytes appended, the counter pair an older SQLite's") << "+100 stale" << QString() << QString();
    // A count above the file's length beside a torn pair and part of a page no table uses past the
    // last whole one: SQLite reads it whole by its length.
    QTest::newRow("the header counting 2 pages more, 100 bytes appended, the counter pair torn")
        << "count +2 torn x100" << QString() << QString();
    // Past the count a start wrote, a value's last page of zeros only part of which stands: a start
    // leaves that pair to kopr-setup, which finds the last page in use only partly standing.
    QTest::newRow("the header counting 1 page fewer, a value's last page of zeros partly standing, torn, a start first")
        << "count -1 torn zeroblob, start" << QStringLiteral("KOPR.mdb is cut short: ") << QString();
}

// kopr-setup checks the file it opens: a damaged, cut short or empty one is told, with status 1,
// never called ready, and left as it is; a program started on an empty or cut short one says so
// and writes nothing in it. A file longer than its pages is ready, with every row, for kopr-setup
// run twice and for a program. A torn counter pair beside a header that counts fewer or more pages
// than the file holds (SQLite then reads it whole by its length) is mended with the file's own
// count: ready, every row, the file whole.
void KoprFileTest::damagedFileRefusedBySetup()
{
    QFETCH(QString, damage);
    QFETCH(QString, told);
    QFETCH(QString, programTold);
    TestFolder folder;
    QVERIFY(folder.make());
    {
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        QVERIFY(c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                      "INSERT INTO \"User\" (\"UserName\") SELECT 'user-' || i FROM n")));
    }
    if (damage.endsWith(QLatin1String("wal"))) {
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString(), QStringLiteral("wal"));
    }
    if (damage.contains(QLatin1String("zeroblob"))) {
        // The file's last page a value's last page, its bytes zeros.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE \"Scratch\" (\"Blob\" BLOB)")));
        QVERIFY(c.exec(QStringLiteral("INSERT INTO \"Scratch\" VALUES (zeroblob(9000))")));
    }
    if (damage.contains(QLatin1String("free"))) {
        // The file's last pages freed, their bytes zeroed.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        QVERIFY(c.exec(QStringLiteral("PRAGMA secure_delete = ON")));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE \"Scratch\" (\"Text\" TEXT)")));
        QVERIFY(c.exec(QStringLiteral("INSERT INTO \"Scratch\" VALUES (printf('%.9000c', 's')), (printf('%.9000c', 't'))")));
        QVERIFY(c.exec(QStringLiteral("DROP TABLE \"Scratch\"")));
    }
    QFile file(folder.kopr());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    if (damage.startsWith(QLatin1Char('+'))) {
        QVERIFY(file.seek(size));
        const int appended = damage.mid(1).section(QLatin1Char(' '), 0, 0).toInt();
        const bool zeros = damage.endsWith(QLatin1String("wal")) || damage.endsWith(QLatin1String("counted"));
        QVERIFY(file.write(QByteArray(appended, zeros ? '\0' : 'x')) == appended);
        if (damage.endsWith(QLatin1String("counted"))) {
            QByteArray header = fileBytes(folder.kopr()).left(100);
            countPages(header, quint32((size + appended) / 4096));
            QVERIFY(file.seek(0) && file.write(header) == header.size());
        }
    } else if (damage.startsWith(QLatin1String("count"))) {
        // The header's count set, its pair valid; then torn below.
        const QString count = damage.section(QLatin1Char(' '), 1, 1);
        QByteArray header = fileBytes(folder.kopr()).left(100);
        QCOMPARE(qint64(headerPageCount(header)), size / 4096);
        countPages(header, quint32(size / 4096 + count.toInt()));
        QVERIFY(file.seek(0) && file.write(header) == header.size());
        if (damage.contains(QLatin1String("x100")))
            QVERIFY(file.seek(size) && file.write(QByteArray(100, 'x')) == 100);
        if (damage.contains(QLatin1String("zeroblob")))
            QVERIFY(file.resize(size - 100));
    } else if (damage.startsWith(QLatin1String("page"))) {
        // A page near the end, where the rows just added lie: every byte of it.
        QVERIFY(file.seek((size / 4096 - 3) * 4096));
        QVERIFY(file.write(QByteArray(4096, char(0xA5))) == 4096);
    } else if (damage == QLatin1String("half")) {
        QVERIFY(file.resize(size / 2));
    } else if (damage == QLatin1String("1") || damage == QLatin1String("100")) {
        QVERIFY(file.resize(size - damage.toInt()));
    } else if (damage == QLatin1String("index")) {
        // "user-1500" in the index's leaf page (page type 10) becomes "user-150/", which keeps the
        // index in order.
        QByteArray bytes = file.readAll();
        const int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
        int changed = 0;
        for (qsizetype at = bytes.indexOf("user-1500"); at >= 0; at = bytes.indexOf("user-1500", at + 1)) {
            const qsizetype page = at / pageSize;
            if (bytes.at(page * pageSize + (page == 0 ? 100 : 0)) == 10) {
                bytes.replace(at, 9, "user-150/");
                ++changed;
            }
        }
        QCOMPARE(changed, 1);
        QVERIFY(file.seek(0));
        QVERIFY(file.write(bytes) == bytes.size());
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(file.resize(0));
    } else {
        QVERIFY(file.resize(0));
        QVERIFY(file.write(QByteArray("not a database\n").repeated(400)) > 0);
    }
    file.close();
    if (damage.contains(QLatin1String("stale")))
        QVERIFY(putCounters(folder.kopr(), 100, 50));
    if (damage.contains(QLatin1String("free")))  // the pages past the count are the free list's
        QVERIFY(QByteArray(fileBytes(folder.kopr()).mid(32, 8)) != QByteArray(8, '\0'));
    if (damage.startsWith(QLatin1String("count")))  // the count SQLite would trust, before the tear
        QVERIFY(sqliteFindings(folder.kopr()) != QStringList{QStringLiteral("ok")});
    if (damage.contains(QLatin1String("torn"))) {
        QVERIFY(tearCounter(folder.kopr(), damage.contains(QLatin1String("torn 92")) ? 92 : 24));
        // SQLite reads a file whose header's count is not its own by its length: whole.
        // (The part of a page appended is a page no table uses.)
        if (damage.startsWith(QLatin1String("count"))) {
            QVERIFY(sqliteFindings(folder.kopr()) == QStringList{QStringLiteral("ok")} ||
                    (damage.contains(QLatin1String("x100")) &&
                     sqliteFindings(folder.kopr()) == QStringList{QStringLiteral("Page %1 is never used").arg(size / 4096 + 1)}));
            QCOMPARE(PlainSqlite(folder.kopr()).column(QStringLiteral("SELECT COUNT(*) FROM \"User\"")),
                     QStringList{QStringLiteral("3000")});
        }
        if (damage.endsWith(QLatin1String("commit"))) {
            db::Connection c;
            QVERIFY(c.open(folder.kopr()) && c.exec(QStringLiteral("PRAGMA user_version = 7")));
        }
        ClerkWhoOnlyReads clerk;
        if (told.isEmpty() && clerk.prepare(folder, false).isEmpty()) {
            const Setup byClerk = runSetup(folder.path(), 0, {}, clerk.user());
            QVERIFY2(byClerk.status == 1 && byClerk.told.contains(QStringLiteral("this user may not write")) &&
                         !byClerk.told.contains(QStringLiteral("damaged")) &&
                         !byClerk.told.contains(QStringLiteral("cut short")),
                     qPrintable(byClerk.told));
        }
        QVERIFY(QFile::setPermissions(folder.kopr(), QFile::ReadOwner | QFile::WriteOwner));
        if (damage.endsWith(QLatin1String("start"))) {
            const QByteArray torn = fileBytes(folder.kopr());
            ClerkRun first;
            QVERIFY(first.start(folder.program(), kDriver, QStringLiteral("login;seen:frmMain;closebox"), folder.password()));
            first.finish();
            QVERIFY2(first.endedWell() && first.output().contains("driver: seen:frmMain"), first.output().constData());
            const QByteArray mended = fileBytes(folder.kopr());
            if (damage.contains(QLatin1String("zeroblob"))) {
                QVERIFY(mended == torn);
                QCOMPARE(sqliteFindings(folder.kopr()), QStringList{QStringLiteral("ok")});
                QCOMPARE(PlainSqlite(folder.kopr()).column(QStringLiteral("SELECT length(\"Blob\") FROM \"Scratch\"")),
                         QStringList{QStringLiteral("9000")});
                QCOMPARE(userNames(folder.kopr()), numbered(QStringLiteral("user"), 3000));
                QVERIFY(QFile::setPermissions(folder.kopr(), QFile::ReadOwner | QFile::WriteOwner));
            } else {
            QCOMPARE(validFor(mended), changeCounter(mended));
            QCOMPARE(qint64(headerPageCount(mended)) * 4096, qint64(mended.size()));
            QCOMPARE(sqliteFindings(folder.kopr()), QStringList{QStringLiteral("ok")});
            }
        }
    }
    QString foreignLog;  // set aside: its name once kopr-setup has run
    if (damage.endsWith(QLatin1String("another's log"))) {
        TestFolder other;
        QVERIFY(other.make());
        QVERIFY(leaveInWriteAheadLog(other, numbered(QStringLiteral("other"), 30)));
        QVERIFY(copyFile(other.path() + QStringLiteral("/KOPR.mdb-wal"), folder.path() + QStringLiteral("/KOPR.mdb-wal")));
        kopr::SetProgramFolder(folder.path());
        foreignLog = QStringLiteral("KOPR.mdb-wal.not-for-this-file-*");
    }
    if (told.isEmpty()) {
        QCOMPARE(headerJournal(folder.kopr()), damage.endsWith(QLatin1String("wal")) ? QStringLiteral("wal")
                                                                                     : QStringLiteral("delete"));
        // The file's last pages that no table uses, holding nothing, are said, never called damage,
        // and leave the file's count of pages: the next run finds none. (Whole pages of zeros the
        // header counts need not be said.)
        const bool unused = damage.endsWith(QLatin1String("commit")) || damage.contains(QLatin1String("stale")) ||
                            damage.contains(QLatin1String("x100"));
        const bool counted = damage.endsWith(QLatin1String("counted"));
        for (int run = 0; run < 2; ++run) {
            const Setup setup = runSetup(folder.path());
            QVERIFY2(setup.status == 0 && setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")) &&
                         (counted || setup.told.contains(QStringLiteral("page(s) no table uses")) == (unused && run == 0)),
                     qPrintable(setup.printed + setup.told));
        }
        ClerkRun run;
        QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;seen:frmMain;closebox"), folder.password()));
        run.finish();
        QVERIFY2(run.endedWell() && run.output().contains("driver: seen:frmMain"), run.output().constData());
        QVERIFY2(integrityCheck(folder.kopr()) == QStringLiteral("ok") ||
                     ((unused || counted) && wholeButForItsLastPages(folder.kopr())),
                 qPrintable(integrityCheck(folder.kopr())));
        QCOMPARE(userNames(folder.kopr()), numbered(QStringLiteral("user"), 3000));
        // The count of a pair SQLite did not trust leaves out the pages appended.
        if (damage.contains(QLatin1String("stale"))) {
            const QByteArray mended = fileBytes(folder.kopr());
            QCOMPARE(validFor(mended), changeCounter(mended));
            QCOMPARE(qint64(headerPageCount(mended)) * 4096, size);
        }
        // A mended pair counts the file's whole pages.
        if (damage.startsWith(QLatin1String("count"))) {
            const QByteArray mended = fileBytes(folder.kopr());
            QCOMPARE(validFor(mended), changeCounter(mended));
            QCOMPARE(qint64(headerPageCount(mended)) * 4096, size);
            QCOMPARE(sqliteFindings(folder.kopr()), QStringList{QStringLiteral("ok")});
        }
        return;
    }
    const QByteArray left = fileBytes(folder.kopr());
    const Setup setup = runSetup(folder.path());
    QCOMPARE(setup.status, 1);
    QVERIFY2(!setup.printed.contains(QStringLiteral("ready")), qPrintable(setup.printed));
    QVERIFY2(setup.told.section(QLatin1Char('\n'), foreignLog.isEmpty() ? 0 : 1).startsWith(told), qPrintable(setup.told));
    QVERIFY(fileBytes(folder.kopr()) == left);
    if (foreignLog.isEmpty())
        QCOMPARE(besideKopr(folder.path()), QStringList());
    else
        QCOMPARE(besideKopr(folder.path()), QDir(folder.path()).entryList({foreignLog}, QDir::Files));
    QCOMPARE(besideKopr(folder.path()).size(), foreignLog.isEmpty() ? 0 : 1);
    qInfo("kopr-setup: %s", qPrintable(setup.told.trimmed()));
    if (programTold.isEmpty())
        return;
    ClerkRun run;
    QVERIFY(run.start(folder.program(), kDriver,
                      QStringLiteral("told:") + programTold + QStringLiteral(";answer:Ok;loginexit"), folder.password()));
    run.finish();
    QVERIFY2(run.endedWell(), run.output().constData());
    QVERIFY2(run.output().contains("driver: told 数据库文件 " + folder.kopr().toUtf8() + ' ' + programTold.toUtf8()),
             run.output().constData());
    QVERIFY(fileBytes(folder.kopr()) == left);
    QCOMPARE(besideKopr(folder.path()), QStringList());
}

void KoprFileTest::journalBesideAnotherFile_data()
{
    QTest::addColumn<QString>("put");     // what is put in KOPR.mdb's place after the crash (see
                                          // the test)
    QTest::addColumn<bool>("movedAway");  // KOPR.mdb moved away after the crash, then put back
    QTest::addColumn<QString>("by");      // what first opens the file then
    QTest::newRow("backup put in place, then kopr-setup") << "backup" << false << "setup";
    QTest::newRow("backup put in place, then a start") << "backup" << false << "program";
    // The journal cannot be renamed: the program says so and ends, both files as they are, until
    // kopr-setup is run by a user who may write the folder.
    QTest::newRow("backup put in place, then a start by a clerk who only reads the folder")
        << "backup" << false << "reading clerk";
    QTest::newRow("no file put in place, then kopr-setup") << "nothing" << false << "setup";
    QTest::newRow("no file put in place, then a start") << "nothing" << false << "program";
    QTest::newRow("file moved away, then kopr-setup") << "nothing" << true << "setup";
    QTest::newRow("file moved away, then a start") << "nothing" << true << "program";
    // The header cannot place these journals (the counters agree, or the journal holds no page
    // 1): each is tried on a copy, which it damages.
    QTest::newRow("a copy at another page size, its counter the journal's + 1, then kopr-setup")
        << "copy at 8192" << false << "setup";
    // kopr-setup may write no file as large as KOPR.mdb: it changes nothing and says why, and
    // once it has room the journal is judged as ever.
    QTest::newRow("the same, first with no room for a copy") << "copy at 8192" << false << "setup without room";
    QTest::newRow("two copies made by SQLite's backup, then a start") << "backups" << false << "program";
    QTest::newRow("the same, first a start with no room for a copy") << "backups" << false << "program without room";
    // The file's own journal gives back the pages the commit took off the file's end: with room
    // for the copies but not for the file the journal makes of them, the trial cannot judge it.
    QTest::newRow("a copy of the folder taken as a commit shrank the file, first with room only for the copies")
        << "shrunk" << false << "setup without room";
    QTest::newRow("a larger copy beside a journal without page 1, then kopr-setup")
        << "larger copy" << false << "setup";
    QTest::newRow("a backup from long before beside a write-ahead log of 50 commits, then a start")
        << "backup beside a log" << false << "program";
    QTest::newRow("a backup from long before beside a write-ahead log of 50 commits, then kopr-setup")
        << "backup beside a log" << false << "setup";
    // What the bytes prove needs no trial: a log beside a file on its rollback journal (as every
    // backup of KOPR.mdb is); two installations' files, each from its own counter; a journal
    // without page 1 beside a file of fewer pages than the write found.
    QTest::newRow("another installation's log beside a backup, then kopr-setup") << "other log" << false << "setup";
    QTest::newRow("another installation's log beside a backup, then a start") << "other log" << false << "program";
    QTest::newRow("a young installation's backup beside another's first write, then kopr-setup")
        << "young" << false << "setup";
    // Two installations an earlier version made (both from its one counter), each set up again
    // by this kopr-setup: each now has a counter of its own.
    QTest::newRow("an earlier installation's backup beside another earlier one's first write, then kopr-setup")
        << "earlier" << false << "setup";
    QTest::newRow("a backup from long before beside a journal without page 1, then a start")
        << "older copy" << false << "program";
    // Another installation made by copying the program folder, started there: whatever commits
    // each then takes (here as many, or one more, which the counters alone would not tell), the
    // copy's file put in place of this one's stays as it was.
    QTest::newRow("a copy of the folder started there and written as often, then kopr-setup")
        << "copied folder, as often" << false << "setup";
    QTest::newRow("a copy of the folder started there and written as often, then a start")
        << "copied folder, as often" << false << "program";
    QTest::newRow("a copy of the folder started there and written once more, then kopr-setup")
        << "copied folder, once more" << false << "setup";
    QTest::newRow("a copy of the folder started there and written once more, then a start")
        << "copied folder, once more" << false << "program";
    QTest::newRow("a copy of the folder started there while another program read it, then kopr-setup")
        << "copied folder, read as it started" << false << "setup";
    // The copy's last start was cut by a power cut in its counter's write, one of the two numbers
    // on the disk: the pair proves nothing of the copy's own counter, but the journal's page 1 is
    // none of its headers.
    QTest::newRow("a copy of the folder whose last start's counter only reached 24, then kopr-setup")
        << "copied folder, torn at 24" << false << "setup";
    QTest::newRow("a copy of the folder whose last start's counter only reached 92, then a start")
        << "copied folder, torn at 92" << false << "program";
    // The file's own: its write found the torn pair, and saved it.
    QTest::newRow("the file's own journal beside its torn counter, then kopr-setup") << "own torn" << false << "setup";
    QTest::newRow("the file's own journal beside its torn counter, then a start") << "own torn" << false << "program";
    // Another SQLite tool's write cut after the tear: it counted the byte past the last page as a
    // page, which the trial counts by the header the pair keeps, as a start after it does.
    QTest::newRow("the file's own journal beside its torn counter, a byte past its last page, then kopr-setup")
        << "own torn past" << false << "setup";
    QTest::newRow("the file's own journal beside its torn counter, a byte past its last page, then a start")
        << "own torn past" << false << "program";
    // SQLite counts the byte as a page more as the write begins. Only the trial places a journal
    // without page 1: the words do not say whose it is.
    QTest::newRow("the file's own journal without page 1, a byte past its last page, then kopr-setup")
        << "own past" << false << "setup";
    QTest::newRow("the file's own journal without page 1, a byte past its last page, then a start")
        << "own past" << false << "program";
    // Killed as it copied the file into the program folder (no temporary folder): the next trial
    // removes that copy.
    QTest::newRow("no file put in place, kopr-setup first cut off in a trial in the program folder")
        << "nothing" << false << "setup cut off in a trial";
    // A copy of the folder that ended early: the journal cannot mend what the file lost.
    QTest::newRow("the file cut short beside its own journal, then kopr-setup") << "cut" << false << "setup";
    QTest::newRow("the file cut short beside its own journal, then a start") << "cut" << false << "program";
}

// The other program is ended in the middle of a commit's page writes, its journal left beside
// KOPR.mdb (or, for "backup beside a log", an earlier version's program ended with 50 commits in
// its write-ahead log). A file put in KOPR.mdb's place then stays that file, byte for byte: the
// journal, written for the file it replaced, is never applied to it but set aside under a name
// that says so, and told. Put in place: "backup", a copy from before some commits; "copy at
// 8192", a copy taken as the cut write began and rewritten elsewhere at pages of 8192 bytes;
// "backups", a copy of another installation's file made by SQLite's backup, where the crashed
// file was itself such a copy (the counters agree); "larger copy", a copy that took more rows
// elsewhere, beside the journal of a write cut before it saved page 1. Without a file put in
// place the journal is taken in as ever: the cut write is undone ("shrunk": a copy of the folder
// taken as a commit deleted many rows and gave their pages back, its journal copied before the
// commit deleted it, the file after; the file alone is sound). With KOPR.mdb moved away,
// kopr-setup (status 1) and a start (which ends) say that the journal stands without its file, and
// create nothing: the journal stays as it is, and once the file is back the same step mends it
// with that journal. A file cut short beside its own journal is refused as cut short, and both are
// left as they are.
void KoprFileTest::journalBesideAnotherFile()
{
    QFETCH(QString, put);
    QFETCH(bool, movedAway);
    QFETCH(QString, by);
    TestFolder folder;
    QVERIFY(folder.make());
    // "young", "earlier": the cut write is the installation's first.
    const bool firstWrite = put == QLatin1String("young") || put == QLatin1String("earlier");
    // An earlier version's installation, set up again.
    const auto earlier = [](const TestFolder& made) {
        return putCounters(made.kopr(), kEarlierCounter, kEarlierCounter) && runSetup(made.path()).status == 0;
    };
    if (put == QLatin1String("earlier"))
        QVERIFY(earlier(folder));
    const QStringList kept = firstWrite ? QStringList() : numbered(QStringLiteral("kept"), 40);
    const QStringList later = firstWrite ? QStringList() : numbered(QStringLiteral("later"), 12);
    QVERIFY(addUsers(folder.kopr(), kept));
    QTemporaryDir backup;
    const QString backupFile = backup.filePath(QStringLiteral("KOPR.mdb"));
    QVERIFY(QFile::copy(folder.kopr(), backupFile));
    QVERIFY(addUsers(folder.kopr(), later));

    QString besideName = QStringLiteral("KOPR.mdb-journal");
    QByteArray putBytes;  // what is put in KOPR.mdb's place; empty: nothing
    QStringList expected = kept + later;  // the rows of the file once opened
    QByteArray shrunkFrom;  // "shrunk": the file before the write that shrank it
    qint64 room = 0;        // "without room": the largest file the first step may write
    QString password = folder.password();  // of the operator of the file put in place
    // 1 000 rows of some 300 characters, named after the argument.
    const QString moreRows = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO \"User\" "
        "(\"UserName\", \"UserPW\") SELECT '%1-' || i || printf('%.300c', '.'), 'a' FROM n");
    if (put == QLatin1String("backup beside a log")) {
        // Many rows after the backup, then 50 commits in the log.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()) && c.exec(moreRows.arg(QStringLiteral("more"))));
        c.close();
        QVERIFY(leaveInWriteAheadLog(folder, numbered(QStringLiteral("logged"), 50)));
        besideName = QStringLiteral("KOPR.mdb-wal");
        putBytes = fileBytes(backupFile);
    } else if (put == QLatin1String("other log")) {
        // Another installation's program ended with 30 commits in its log (and its index of them).
        TestFolder other;
        QVERIFY(other.make());
        {
            db::Connection writer;
            QVERIFY(writer.open(other.kopr()) &&
                    writer.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() == QLatin1String("wal") &&
                    writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            // Through the same connection: the last one to close takes the log in.
            for (const QString& name : numbered(QStringLiteral("other"), 30))
                QVERIFY(writer.insertRow(QStringLiteral("User"), {QStringLiteral("UserName")}, {name}));
            for (const QString& file : {QStringLiteral("KOPR.mdb-wal"), QStringLiteral("KOPR.mdb-shm")})
                QVERIFY(copyFile(other.path() + QLatin1Char('/') + file, folder.path() + QLatin1Char('/') + file));
        }
        kopr::SetProgramFolder(folder.path());
        besideName = QStringLiteral("KOPR.mdb-wal");
        putBytes = fileBytes(backupFile);
        QCOMPARE(headerJournal(backupFile), QStringLiteral("delete"));
    } else if (put == QLatin1String("larger copy") || put == QLatin1String("older copy") ||
               put == QLatin1String("own past")) {
        // Another SQLite program's update of every row in place, caught as its spilled pages
        // reach the file: nothing grows, and page 1 is not yet in its journal.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()) && c.exec(moreRows.arg(QStringLiteral("more"))));
        c.close();
        if (put == QLatin1String("own past")) {
            QFile grown(folder.kopr());
            QVERIFY(grown.open(QIODevice::Append) && grown.write("\x5a", 1) == 1);
            expected = userNames(folder.kopr());
        }
        QByteArray caughtFile;
        QByteArray caughtJournal;
        QVERIFY(test::CatchSpilledWrite(folder.kopr(), QStringLiteral("UPDATE \"User\" SET \"UserPW\" = 'b'"),
                                        &caughtFile, &caughtJournal));
        if (put == QLatin1String("larger copy")) {
            QTemporaryDir elsewhere;
            const QString copy = elsewhere.filePath(QStringLiteral("copy.db"));
            QVERIFY(QFile::copy(folder.kopr(), copy));
            QVERIFY(c.open(copy) && c.exec(moreRows.arg(QStringLiteral("elsewhere"))));
            c.close();
            putBytes = fileBytes(copy);
        } else if (put == QLatin1String("older copy")) {
            putBytes = fileBytes(backupFile);
        } else {
            QFile file(folder.kopr());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(caughtFile) == caughtFile.size());
        }
        QFile journalFile(folder.path() + QStringLiteral("/KOPR.mdb-journal"));
        QVERIFY(journalFile.open(QIODevice::WriteOnly) && journalFile.write(caughtJournal) == caughtJournal.size());
    } else if (put == QLatin1String("shrunk")) {
        // A file that gives freed pages back at each commit (auto_vacuum): the commit that deletes
        // the rows shrinks it.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()) && c.exec(QStringLiteral("PRAGMA auto_vacuum = FULL")) &&
                c.exec(QStringLiteral("VACUUM")) && c.exec(moreRows.arg(QStringLiteral("deleted"))));
        expected = userNames(folder.kopr());
        shrunkFrom = fileBytes(folder.kopr());
        // The journal as the commit deleted it, read through a descriptor opened while the write
        // was under way.
        QFile journalFile(folder.path() + QStringLiteral("/KOPR.mdb-journal"));
        QVERIFY(c.begin() && c.exec(QStringLiteral("DELETE FROM \"User\" WHERE \"UserName\" LIKE 'deleted-%'")) &&
                journalFile.open(QIODevice::ReadOnly) && c.commit());
        const QByteArray ownJournal = journalFile.readAll();
        c.close();
        journalFile.close();
        QVERIFY(!journalFile.exists());
        QVERIFY(journalFile.open(QIODevice::WriteOnly) && journalFile.write(ownJournal) == ownJournal.size());
        // Room for a copy of the file and one of the journal, not for the file the journal gives
        // back.
        const qint64 shrunk = QFileInfo(folder.kopr()).size();
        room = (std::max(shrunk, qint64(ownJournal.size())) + shrunkFrom.size()) / 2;
        QVERIFY2(shrunk < room && ownJournal.size() < room && room < shrunkFrom.size(),
                 qPrintable(QStringLiteral("file %1, journal %2, before %3 bytes")
                                .arg(shrunk).arg(ownJournal.size()).arg(shrunkFrom.size())));
    } else {
        QTemporaryDir elsewhere;
        if (put == QLatin1String("backups")) {
            db::Connection c;
            QVERIFY(c.open(folder.kopr()) && c.exec(moreRows.arg(QStringLiteral("more"))));
            c.close();
            const QString first = elsewhere.filePath(QStringLiteral("first.db"));
            QVERIFY(test::BackUpDatabase(folder.kopr(), first) && copyFile(first, folder.kopr()));
        }
        TestFolder copied;  // "copied folder": the other installation
        QStringList copiedRows;
        if (put.startsWith(QLatin1String("copied folder"))) {
            const auto start = [](const TestFolder& at, const QString& password) {
                ClerkRun run;
                if (!run.start(at.program(), kDriver, QStringLiteral("loginexit"), password))
                    return false;
                run.finish();
                return run.endedWell();
            };
            QVERIFY(start(folder, folder.password()));
            QVERIFY(copied.make() && copyFile(folder.kopr(), copied.kopr()));  // its folder the program's now
            if (put.endsWith(QLatin1String("read as it started"))) {
                // Another program reads the copy as the program starts there: the start cannot
                // give the file a counter, and the program gives it once the read has ended, before
                // its own write (an operator added) at the latest.
                const QByteArray source = fileBytes(copied.kopr());
                db::Connection reader;
                QVERIFY(reader.open(copied.kopr()) && reader.exec(QStringLiteral("BEGIN")) &&
                        reader.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).isValid());
                ClerkRun run;
                QVERIFY(run.start(copied.program(), kDriver,
                                  QStringLiteral("login;seen:frmMain;await:released;open:frmUser;click:cmdAdd;"
                                                 "type:txtUser=there-0;type:txtPW=pw-0;type:txtPW2=pw-0;click:cmdOK;"
                                                 "seen:List1;closebox"),
                                  folder.password()));
                QVERIFY2(run.waitForStep(QStringLiteral("seen:frmMain")), run.output().constData());
                QCOMPARE(changeCounter(fileBytes(copied.kopr())), changeCounter(source));
                QVERIFY(reader.exec(QStringLiteral("COMMIT")));
                reader.close();
                QFile released(run.folder() + QStringLiteral("/released"));
                QVERIFY(released.open(QIODevice::WriteOnly));
                released.close();
                run.finish();
                QVERIFY2(run.endedWell() && run.output().contains("driver: seen:List1"), run.output().constData());
            } else {
                QVERIFY(start(copied, folder.password()));
            }
            constexpr int commits = 6;
            QVERIFY(addUsers(copied.kopr(), numbered(QStringLiteral("there"), put.endsWith(QLatin1String("once more"))
                                                                                   ? commits + 1
                                                                                   : commits)));
            if (put.contains(QLatin1String("torn")))
                QVERIFY(tearCounter(copied.kopr(), put.endsWith(QLatin1String("24")) ? 24 : 92));
            copiedRows = userNames(copied.kopr());
            kopr::SetProgramFolder(folder.path());
            QVERIFY(addUsers(folder.kopr(), numbered(QStringLiteral("here"), commits)));
        }
        if (put.startsWith(QLatin1String("own torn")))
            QVERIFY(tearCounter(folder.kopr(), 24));
        if (put == QLatin1String("own torn past")) {
            QFile grown(folder.kopr());
            QVERIFY(grown.open(QIODevice::Append) && grown.write("\x5a", 1) == 1);
        }
        const QByteArray began = fileBytes(folder.kopr());
        const int writes = writesOf(folder.path(), kBatch, QStringLiteral("KOPR.mdb"));
        QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
        QCOMPARE(runWrite(folder.path(), kBatch, QStringLiteral("KOPR.mdb"), writes / 2).status, kCutStatus);
        const auto counter = [](const QByteArray& bytes) { return qFromBigEndian<quint32>(bytes.constData() + 24); };
        if (put == QLatin1String("backup")) {
            putBytes = fileBytes(backupFile);
        } else if (put.startsWith(QLatin1String("copied folder"))) {
            putBytes = fileBytes(copied.kopr());
            expected = copiedRows;
            // Each start gave its file a counter of its own: the copy's is neither this file's
            // nor the one after it (as it would be without, after as many commits or one more).
            QVERIFY(counter(putBytes) != counter(began) && counter(putBytes) != counter(began) + 1);
        } else if (put == QLatin1String("copy at 8192")) {
            const QString copy = elsewhere.filePath(QStringLiteral("copy.db"));
            QFile copied(copy);
            QVERIFY(copied.open(QIODevice::WriteOnly) && copied.write(began) == began.size());
            copied.close();
            db::Connection c;
            QVERIFY(c.open(copy) && c.exec(QStringLiteral("PRAGMA page_size = 8192")) &&
                    c.exec(QStringLiteral("VACUUM")));
            c.close();
            putBytes = fileBytes(copy);
            QCOMPARE(counter(putBytes), counter(began) + 1);
        } else if (put == QLatin1String("backups")) {
            // Another installation's, of as many rows.
            TestFolder other;
            QVERIFY(other.make());
            db::Connection c;
            QVERIFY(c.open(other.kopr()) && c.exec(moreRows.arg(QStringLiteral("other"))));
            c.close();
            const QString second = elsewhere.filePath(QStringLiteral("second.db"));
            QVERIFY(test::BackUpDatabase(other.kopr(), second));
            password = other.password();
            putBytes = fileBytes(second);
            QCOMPARE(counter(putBytes), counter(began));
            kopr::SetProgramFolder(folder.path());
        } else if (put == QLatin1String("cut")) {
            putBytes = fileBytes(folder.kopr());
            putBytes.truncate(putBytes.size() / 2);
        } else if (firstWrite) {
            // Another installation's, backed up after its first commit ("young": 20 rows; "earlier":
            // an earlier version's set up again, 5 rows). Each file has a counter of its own: this
            // one's is not the journal's + 1.
            TestFolder other;
            QVERIFY(other.make() && (put != QLatin1String("earlier") || earlier(other)));
            db::Connection c;
            QVERIFY(c.open(other.kopr()) &&
                    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO \"User\" (\"UserName\") SELECT '%2-' || i FROM n")
                               .arg(put == QLatin1String("young") ? 20 : 5)
                               .arg(put)));
            c.close();
            password = other.password();
            putBytes = fileBytes(other.kopr());
            QVERIFY(counter(putBytes) != counter(began) && counter(putBytes) != counter(began) + 1);
            kopr::SetProgramFolder(folder.path());
        }
    }
    const QString journal = folder.path() + QLatin1Char('/') + besideName;
    const QByteArray journalBytes = fileBytes(journal);
    QVERIFY2(!journalBytes.isEmpty(), qPrintable(besideKopr(folder.path()).join(QLatin1Char(' '))));
    if (!putBytes.isEmpty()) {
        QFile file(folder.kopr());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(putBytes) == putBytes.size());
    }
    if (movedAway) {
        QTemporaryDir away;
        const QString moved = away.filePath(QStringLiteral("KOPR.mdb"));
        QVERIFY(QFile::rename(folder.kopr(), moved));
        if (by == QLatin1String("setup")) {
            const Setup setup = runSetup(folder.path());
            QCOMPARE(setup.status, 1);
            QVERIFY2(setup.printed.isEmpty() &&
                         setup.told.startsWith(QStringLiteral("KOPR.mdb-journal stands without its KOPR.mdb")),
                     qPrintable(setup.printed + setup.told));
        } else {
            ClerkRun run;
            QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("told:却没有它所属的 KOPR.mdb;answer:Ok"),
                              folder.password()));
            run.finish();
            QVERIFY2(run.endedWell(), run.output().constData());
            QCOMPARE(run.output().count("driver: told 程序文件夹中有 KOPR.mdb-journal，却没有它所属的 KOPR.mdb"),
                     qsizetype(1));
        }
        QCOMPARE(besideKopr(folder.path()), QStringList{QStringLiteral("KOPR.mdb-journal")});
        QVERIFY(!QFileInfo::exists(folder.kopr()));
        QVERIFY(fileBytes(journal) == journalBytes);
        QVERIFY(QFile::rename(moved, folder.kopr()));
    }

    const QByteArray left = fileBytes(folder.kopr());
    if (room == 0)
        room = putBytes.size() / 2;
    const QStringList trialFolders{QStringLiteral(".kopr-trial-*"), QStringLiteral(".kopr-making-*")};
    if (by == QLatin1String("setup cut off in a trial")) {
        // No temporary folder (a file stands in its place): the trial runs in the program
        // folder, and ends (killed) in place of its second write to its copy of the file.
        QTemporaryDir elsewhere;
        const QString noFolder = elsewhere.filePath(QStringLiteral("not-a-folder"));
        QVERIFY(QFile(noFolder).open(QIODevice::WriteOnly));
        const Setup cut = runSetup(folder.path(), 0,
                                   {QStringLiteral("TMPDIR=") + noFolder,
                                    QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=trial.db"),
                                    QStringLiteral("KOPR_CUT_AT=2")});
        QCOMPARE(cut.status, kCutStatus);
        QCOMPARE(QDir(folder.path()).entryList(trialFolders, QDir::Dirs | QDir::Hidden).size(), 1);
        QVERIFY(fileBytes(folder.kopr()) == left);
        QVERIFY(fileBytes(journal) == journalBytes);
        by = QStringLiteral("setup");
    }
    if (by == QLatin1String("setup without room")) {
        const Setup setup = runSetup(folder.path(), room);
        QCOMPARE(setup.status, 1);
        QVERIFY2(setup.told.startsWith(QStringLiteral("KOPR.mdb-journal stands beside KOPR.mdb and could not be "
                                                      "tried on a copy first: no copy of KOPR.mdb")) &&
                     setup.told.contains(QStringLiteral("Nothing was changed. Make room and run kopr-setup again.")),
                 qPrintable(setup.told));
        qInfo("kopr-setup: %s", qPrintable(setup.told.trimmed()));
        QVERIFY(fileBytes(folder.kopr()) == left);
        QVERIFY(fileBytes(journal) == journalBytes);
        QCOMPARE(besideKopr(folder.path()), QStringList{besideName});
        by = QStringLiteral("setup");
    }
    if (by == QLatin1String("program without room")) {
        ClerkRun run;
        run.limitFileSize(room);
        QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("told:无法先在副本上试用它;answer:Ok;loginexit"),
                          password));
        run.finish();
        QVERIFY2(run.endedWell(), run.output().constData());
        QCOMPARE(run.output().count("driver: told "), qsizetype(1));
        // The box in the clerk's words, the system's own in the log.
        const QByteArray box = run.output().mid(run.output().indexOf("driver: told "));
        QVERIFY2(box.startsWith("driver: told KOPR.mdb 旁有 KOPR.mdb-journal，但无法先在副本上试用它：临时文件夹和程序文件夹中"
                                "都没有足够的空间做出并检查它和 KOPR.mdb 的副本") &&
                     box.contains("请腾出空间后再启动程序或运行 kopr-setup。") &&
                     box.contains("程序没有改动任何文件，将退出。") && !box.left(box.indexOf('\n')).contains("no copy"),
                 run.output().constData());
        QVERIFY2(run.output().contains("KOPR.mdb-journal could not be tried on a copy: no copy of KOPR.mdb"),
                 run.output().constData());
        QVERIFY(fileBytes(folder.kopr()) == left);
        QVERIFY(fileBytes(journal) == journalBytes);
        QCOMPARE(besideKopr(folder.path()), QStringList{besideName});
        by = QStringLiteral("program");
    }
    if (put == QLatin1String("cut")) {
        if (by == QLatin1String("setup")) {
            const Setup setup = runSetup(folder.path());
            QCOMPARE(setup.status, 1);
            QVERIFY2(setup.told.startsWith(QStringLiteral("KOPR.mdb is cut short: ")) &&
                         setup.told.contains(QStringLiteral("Its KOPR.mdb-journal is kept beside it")),
                     qPrintable(setup.told));
            qInfo("kopr-setup: %s", qPrintable(setup.told.trimmed()));
        } else {
            ClerkRun run;
            QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("told:被截短了;answer:Ok;loginexit"),
                              folder.password()));
            run.finish();
            QVERIFY2(run.endedWell(), run.output().constData());
            QCOMPARE(run.output().count("driver: told "), qsizetype(1));
            QVERIFY2(run.output().contains("driver: told 数据库文件 " + folder.kopr().toUtf8() + " 被截短了") &&
                         run.output().contains("它旁边的 KOPR.mdb-journal 也不能修复它，已原样保留"),
                     run.output().constData());
        }
        QVERIFY(fileBytes(folder.kopr()) == putBytes);
        QVERIFY(fileBytes(journal) == journalBytes);
        QCOMPARE(besideKopr(folder.path()), QStringList{besideName});
        return;
    }
    if (!putBytes.isEmpty()) {  // the rows of the file put in place
        QTemporaryDir alone;
        const QString aloneFile = alone.filePath(QStringLiteral("put.db"));
        QVERIFY(QFile::copy(folder.kopr(), aloneFile));
        expected = userNames(aloneFile);
        QVERIFY(!expected.isEmpty());
    }

    QByteArray told;
    if (by == QLatin1String("reading clerk")) {
        ClerkWhoOnlyReads clerk;
        const QString skip = clerk.prepare(folder, true);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        ClerkRun run;
        QVERIFY(run.start(folder.program(), clerk.driver(), QStringLiteral("told:把它改名放到一边;answer:Ok"),
                          folder.password(), QString(), clerk.user()));
        run.finish();
        QVERIFY2(run.endedWell(), run.output().constData());
        QCOMPARE(run.output().count("driver: told "), qsizetype(1));
        // The box in the clerk's words, the system's own in the log.
        QVERIFY2(run.output().contains("driver: told KOPR.mdb 旁的 KOPR.mdb-journal 不是为这个 KOPR.mdb 写下的（程序异常结束后换过"
                                       "该文件），但当前用户无权在程序文件夹中把它改名放到一边，程序不能打开 KOPR.mdb，将退出。"
                                       "请关闭两个程序，由能写入程序文件夹的用户运行 kopr-setup。\n") &&
                     run.output().contains("KOPR.mdb-journal cannot be set aside: Permission denied"),
                 run.output().constData());
        QVERIFY(fileBytes(folder.kopr()) == putBytes);
        QVERIFY(fileBytes(journal) == journalBytes);
        clerk.letWrite();  // the administrator, as told
        by = QStringLiteral("setup");
    }
    const QByteArray setAsideTold = "KOPR.mdb 旁的 " + besideName.toUtf8() + " 不是为这个 KOPR.mdb 写下的";
    if (by == QLatin1String("setup")) {
        const Setup setup = runSetup(folder.path());
        QVERIFY2(setup.status == 0 && setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")),
                 qPrintable(setup.printed + setup.told));
        told = setup.told.toUtf8();
    } else {
        ClerkRun run;
        QVERIFY(run.start(folder.program(), kDriver,
                          (putBytes.isEmpty() ? QString()
                                              : QStringLiteral("told:") + QString::fromUtf8(setAsideTold) +
                                                    QStringLiteral(";answer:Ok;")) +
                              QStringLiteral("login;seen:frmMain;closebox"),
                          password));
        run.finish();
        QVERIFY2(run.endedWell() &&
                     run.output().contains("driver: seen:frmMain"),
                 run.output().constData());
        told = run.output();
        QCOMPARE(told.count("driver: told " + setAsideTold), putBytes.isEmpty() ? qsizetype(0) : qsizetype(1));
    }
    const QStringList aside =
        QDir(folder.path()).entryList({besideName + QStringLiteral(".not-for-this-file-*")}, QDir::Files);
    // A log's index goes aside with it.
    const QStringList shmAside =
        QDir(folder.path()).entryList({QStringLiteral("KOPR.mdb-shm.not-for-this-file-*")}, QDir::Files);
    QCOMPARE(shmAside.size(), put == QLatin1String("other log") ? 1 : 0);
    // Nothing else beside the file, which alone is then all the data; no trial's copies.
    QStringList setAside = aside + shmAside;
    setAside.sort();
    QCOMPARE(besideKopr(folder.path()), setAside);
    QCOMPARE(QDir(folder.path()).entryList(trialFolders, QDir::Dirs | QDir::Hidden), QStringList());
    // A file put in place stays as it was put there: kopr-setup only checks it, and mends a torn
    // counter pair.
    if (!putBytes.isEmpty() && by == QLatin1String("setup") && put != QLatin1String("backups"))
        QVERIFY(put.contains(QLatin1String("torn")) ? withoutCounters(fileBytes(folder.kopr())) == withoutCounters(putBytes)
                                                    : fileBytes(folder.kopr()) == putBytes);
    if (put.contains(QLatin1String("torn"))) {
        const QByteArray mended = fileBytes(folder.kopr());
        QVERIFY(changeCounter(mended) >= kOwnCountersFrom && validFor(mended) == changeCounter(mended));
    }
    QTemporaryDir copy;
    const QString copied = copy.filePath(QStringLiteral("KOPR.mdb"));
    QVERIFY(QFile::copy(folder.kopr(), copied));
    QCOMPARE(integrityCheck(copied), QStringLiteral("ok"));
    QCOMPARE(userNames(copied), expected);
    if (put == QLatin1String("shrunk"))
        QVERIFY(fileBytes(folder.kopr()) == shrunkFrom);  // all its write took off given back
    if (!putBytes.isEmpty()) {
        QCOMPARE(aside.size(), 1);
        QVERIFY(fileBytes(folder.path() + QLatin1Char('/') + aside.first()) == journalBytes);
        QVERIFY2(told.contains(aside.first().toUtf8()), told.constData());
        // Nothing of it was taken in: the file stays as it was put in place, and the words say so.
        QVERIFY2(told.contains(by == QLatin1String("setup") ? QByteArray("KOPR.mdb stays as it was put in place.")
                                                            : QByteArray("KOPR.mdb 保持放入时的样子。")),
                 told.constData());
    } else {
        QVERIFY2(!told.contains("not-for-this-file"), told.constData());
    }
    // A journal without page 1 is taken in since the file is sound with it, never as the file's
    // own: nothing tells whose it is.
    if (put == QLatin1String("own past"))
        QVERIFY2(told.contains(by == QLatin1String("setup")
                                   ? QByteArray("KOPR.mdb-journal holds no page 1, so nothing can tell whose it is (see "
                                                "\"What cannot be told apart\" in the README); it was taken in, since "
                                                "KOPR.mdb is sound with it: the pages it saved are back in KOPR.mdb.")
                                   : QByteArray("KOPR.mdb-journal holds no page 1, so nothing can tell whose it is; it "
                                                "was taken in, since KOPR.mdb is sound with it, as the program opened "
                                                "it")) &&
                     !told.contains("written for"),
                 told.constData());
}

void KoprFileTest::journalAndLogEachToldWhatBecameOfThem_data()
{
    QTest::addColumn<bool>("ownLog");  // the log the file's own, the journal another's; or the other way round
    QTest::addColumn<QString>("by");
    QTest::newRow("another's journal beside the file's own log, then kopr-setup") << true << "setup";
    QTest::newRow("another's journal beside the file's own log, then a start") << true << "program";
    QTest::newRow("the file's own journal beside another's log, then kopr-setup") << false << "setup";
    QTest::newRow("the file's own journal beside another's log, then a start") << false << "program";
}

// Beside KOPR.mdb stand a journal and a log, one written for it and one for another
// installation's file: the other's is set aside, the file's own taken in, and the words say both,
// never that the file stayed as it was put in place.
void KoprFileTest::journalAndLogEachToldWhatBecameOfThem()
{
    QFETCH(bool, ownLog);
    QFETCH(QString, by);
    TestFolder folder;
    TestFolder other;
    QVERIFY(folder.make() && other.make());
    const QStringList kept = numbered(QStringLiteral("kept"), 20);
    const QStringList logged = numbered(QStringLiteral("logged"), 10);
    kopr::SetProgramFolder(folder.path());
    QVERIFY(addUsers(folder.kopr(), kept));
    // One folder's program ended with commits in its log, the other's in the middle of a write.
    const TestFolder& inLog = ownLog ? folder : other;
    const TestFolder& cut = ownLog ? other : folder;
    kopr::SetProgramFolder(inLog.path());
    QVERIFY(leaveInWriteAheadLog(inLog, logged));
    const int writes = writesOf(cut.path(), kBatch, QStringLiteral("KOPR.mdb"));
    QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
    QCOMPARE(runWrite(cut.path(), kBatch, QStringLiteral("KOPR.mdb"), writes / 2).status, kCutStatus);
    const QString journal = QStringLiteral("/KOPR.mdb-journal");
    const QString log = QStringLiteral("/KOPR.mdb-wal");
    if (ownLog)
        QVERIFY(copyFile(other.path() + journal, folder.path() + journal));
    else
        QVERIFY(copyFile(other.path() + log, folder.path() + log));
    kopr::SetProgramFolder(folder.path());
    const QString foreign = ownLog ? QStringLiteral("KOPR.mdb-journal") : QStringLiteral("KOPR.mdb-wal");
    const QByteArray foreignBytes = fileBytes(folder.path() + QLatin1Char('/') + foreign);

    QByteArray told;
    if (by == QLatin1String("setup")) {
        const Setup setup = runSetup(folder.path());
        QVERIFY2(setup.status == 0 && setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")),
                 qPrintable(setup.printed + setup.told));
        told = setup.told.toUtf8();
        QVERIFY2(told.startsWith(foreign.toUtf8() + " was not written for this KOPR.mdb") &&
                     told.contains(ownLog ? "KOPR.mdb-wal was written for this KOPR.mdb and was taken in: the "
                                            "commits it kept are now in KOPR.mdb."
                                          : "KOPR.mdb-journal was written for this KOPR.mdb and was taken in: the "
                                            "write a program left unfinished is undone.") &&
                     !told.contains("stays as it was"),
                 told.constData());
    } else {
        ClerkRun run;
        QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("told:不是为这个 KOPR.mdb 写下的;answer:Ok;login;seen:frmMain;closebox"),
                          folder.password()));
        run.finish();
        QVERIFY2(run.endedWell() && run.output().contains("driver: seen:frmMain"), run.output().constData());
        told = run.output();
        QCOMPARE(told.count("driver: told "), qsizetype(1));
        QVERIFY2(told.contains("driver: told KOPR.mdb 旁的 " + foreign.toUtf8() + " 不是为这个 KOPR.mdb 写下的") &&
                     told.contains(ownLog ? "KOPR.mdb 旁的 KOPR.mdb-wal 是为它写下的，已把其中保存的提交写入 KOPR.mdb。"
                                          : "KOPR.mdb 旁的 KOPR.mdb-journal 是为它写下的，已用它撤销了程序异常结束时未完成的写入。") &&
                     !told.contains("保持放入时的样子"),
                 told.constData());
    }
    const QStringList aside =
        QDir(folder.path()).entryList({foreign + QStringLiteral(".not-for-this-file-*")}, QDir::Files);
    QCOMPARE(besideKopr(folder.path()), aside);
    QCOMPARE(aside.size(), 1);
    QVERIFY(fileBytes(folder.path() + QLatin1Char('/') + aside.first()) == foreignBytes);
    QVERIFY2(told.contains(aside.first().toUtf8()), told.constData());
    QCOMPARE(headerJournal(folder.kopr()), QStringLiteral("delete"));
    QTemporaryDir copy;
    const QString copied = copy.filePath(QStringLiteral("KOPR.mdb"));
    QVERIFY(QFile::copy(folder.kopr(), copied));
    QCOMPARE(integrityCheck(copied), QStringLiteral("ok"));
    QCOMPARE(userNames(copied), ownLog ? kept + logged : kept);
}

void KoprFileTest::everyCutWriteIsUndone_data()
{
    QTest::addColumn<QStringList>("write");   // kopr-writepeer's mode and arguments after the folder
    QTest::addColumn<QString>("before");      // what the file goes through first: "" nothing, "byte past"
                                              // a byte appended, "1024" a VACUUM to pages of 1024
                                              // bytes, "backup 1024" or "backup 8192" a backup of it
                                              // at that page size made for a restore ("BACKUP" in write),
                                              // "backup wal" one in write-ahead-log mode
    QTest::addColumn<QString>("secondCut");   // "": every write of the program cut; otherwise the
                                              // program cut halfway, then kopr-setup cut at each of
                                              // its writes to that file
    // In place (no page of the file grows, and page 1 is saved only as the commit begins), or
    // growing every row.
    const QStringList update{QStringLiteral("spill"), QStringLiteral("UPDATE \"User\" SET \"UserPW\" = 'b'")};
    const QStringList grow{QStringLiteral("spill"),
                           QStringLiteral("UPDATE \"User\" SET \"UserPW\" = printf('%.200c', 'u')")};
    const QStringList remove{QStringLiteral("spill"), QStringLiteral("DELETE FROM \"User\" WHERE \"UserID\" % 3 <> 0")};
    const QStringList restore{QStringLiteral("restore"), QStringLiteral("BACKUP")};
    QTest::newRow("a batch of 200 rows") << kBatch << "" << "";
    QTest::newRow("a batch of 200 rows, a byte past the file's last page") << kBatch << "byte past" << "";
    QTest::newRow("an update of every row in place, spilled") << update << "" << "";
    QTest::newRow("an update of every row in place, spilled, a byte past the file's last page") << update << "byte past" << "";
    QTest::newRow("an update that grows every row, spilled") << grow << "" << "";
    QTest::newRow("a delete of most rows, spilled") << remove << "" << "";
    QTest::newRow("a VACUUM to pages of 8192 bytes") << QStringList{QStringLiteral("pagesize"), QStringLiteral("8192")} << "" << "";
    QTest::newRow("a VACUUM to pages of 1024 bytes") << QStringList{QStringLiteral("pagesize"), QStringLiteral("1024")} << "" << "";
    QTest::newRow("a VACUUM back from pages of 1024 bytes") << QStringList{QStringLiteral("pagesize"), QStringLiteral("4096")} << "1024" << "";
    QTest::newRow("a restore from a backup at pages of 1024 bytes") << restore << "backup 1024" << "";
    QTest::newRow("a restore from a backup at pages of 8192 bytes") << restore << "backup 8192" << "";
    QTest::newRow("a restore from a backup in write-ahead-log mode") << restore << "backup wal" << "";
    QTest::newRow("a batch of 200 rows, then kopr-setup cut as it undoes it") << kBatch << "" << "KOPR.mdb";
    QTest::newRow("a batch of 200 rows, then kopr-setup cut as it tries the journal") << kBatch << "" << "trial.db";
    QTest::newRow("a VACUUM to pages of 8192 bytes, then kopr-setup cut as it undoes it")
        << QStringList{QStringLiteral("pagesize"), QStringLiteral("8192")} << "" << "KOPR.mdb";
}

// The most writes to one file the other program is ended in place of, in turn.
constexpr int kMostCutsOfAFile = 80;

// The other program ended in place of each of its writes to the file and to its journal, in turn
// (a batch, spilling writes, VACUUMs and restores of every page size; of a long write, 80 of them
// spread over it): every journal so left is
// judged the file's own and taken in, and the file holds what it held before the write, whole.
// So it is too where kopr-setup, taking it in, is itself ended in place of each of its writes.
void KoprFileTest::everyCutWriteIsUndone()
{
    QFETCH(QStringList, write);
    QFETCH(QString, before);
    QFETCH(QString, secondCut);
    TestFolder folder;
    QVERIFY(folder.make());
    kopr::SetProgramFolder(folder.path());
    {
        db::Connection c;
        QVERIFY(c.open(folder.kopr()) &&
                c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                                      "INSERT INTO \"User\" (\"UserName\", \"UserPW\") SELECT 'kept-' || i || printf('%.300c', '.'), 'a' FROM n")));
        if (before == QLatin1String("1024"))
            QVERIFY(c.exec(QStringLiteral("PRAGMA page_size = 1024")) && c.exec(QStringLiteral("VACUUM")));
    }
    QTemporaryDir backup;
    if (before.startsWith(QLatin1String("backup "))) {
        const QString backupFile = backup.filePath(QStringLiteral("backup.db"));
        db::Connection c;
        QVERIFY(QFile::copy(folder.kopr(), backupFile) && c.open(backupFile) &&
                c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                      "INSERT INTO \"User\" (\"UserName\") SELECT 'restored-' || i || printf('%.300c', '.') FROM n")));
        // A backup in write-ahead-log mode (as an earlier version left files) gives its mode to the
        // file restored from it: the header then says write-ahead-log mode beside a rollback journal.
        if (before == QLatin1String("backup wal"))
            QVERIFY(c.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() == QLatin1String("wal"));
        else
            QVERIFY(c.exec(QStringLiteral("PRAGMA page_size = ") + before.mid(7)) && c.exec(QStringLiteral("VACUUM")));
        write.replace(write.indexOf(QStringLiteral("BACKUP")), backupFile);
    }
    if (before == QLatin1String("byte past")) {
        QFile file(folder.kopr());
        QVERIFY(file.open(QIODevice::Append) && file.write("\x5a", 1) == 1);
    }
    const QStringList rows = userNames(folder.kopr());
    QCOMPARE(rows.size(), 100);
    const QByteArray base = fileBytes(folder.kopr());

    QStringList failures;
    int points = 0;
    // The folder as the program left it, cut in place of write `at` to `cutFile`.
    const auto cutAt = [&](const QTemporaryDir& point, const QString& cutFile, int at) {
        QFile file(point.filePath(QStringLiteral("KOPR.mdb")));
        return file.open(QIODevice::WriteOnly) && file.write(base) == base.size() && (file.close(), true) &&
               runWrite(point.path(), write, cutFile, at).status == kCutStatus;
    };
    // What the point's folder holds once the journal has been judged (and taken in).
    const auto undone = [&](const QString& folderPath, const QString& what) {
        ++points;
        kopr::SetProgramFolder(folderPath);
        const QString path = folderPath + QStringLiteral("/KOPR.mdb");
        const db::JournalCheck checked = db::SettleKoprJournal();  // as a start settles it
        QString failure;
        if (checked.outcome != db::JournalCheck::Nothing)
            failure = QStringLiteral("judged %1 (%2)").arg(checked.outcome).arg(checked.error);
        else if (integrityCheck(path) != QLatin1String("ok"))
            failure = QStringLiteral("damaged");
        else if (userNames(path) != rows)
            failure = QStringLiteral("rows differ");
        else if (!besideKopr(folderPath).isEmpty())
            failure = besideKopr(folderPath).join(QLatin1Char(' ')) + QStringLiteral(" left");
        if (!failure.isEmpty())
            failures << what + QStringLiteral(": ") + failure;
    };
    if (secondCut.isEmpty()) {
        for (const QString& cutFile : {QStringLiteral("KOPR.mdb"), QStringLiteral("KOPR.mdb-journal")}) {
            const int writes = writesOf(folder.path(), write, cutFile);
            QVERIFY2(writes >= 2, qPrintable(QString::number(writes)));
            // Each write of a short write; of a long one, writes spread evenly over it, its first
            // and its last among them.
            const int step = (writes + kMostCutsOfAFile - 1) / kMostCutsOfAFile;
            for (int at = 1; at <= writes; at = at < writes && at + step > writes ? writes : at + step) {
                QTemporaryDir point;
                QVERIFY2(cutAt(point, cutFile, at), qPrintable(QStringLiteral("%1 at %2").arg(cutFile).arg(at)));
                undone(point.path(), QStringLiteral("%1 write %2 of %3").arg(cutFile).arg(at).arg(writes));
            }
        }
    } else {
        const int writes = writesOf(folder.path(), write, QStringLiteral("KOPR.mdb"));
        QTemporaryDir first;
        QVERIFY(cutAt(first, QStringLiteral("KOPR.mdb"), writes / 2));
        // How many writes kopr-setup makes to that file as it takes the journal in.
        QTemporaryDir counting;
        QVERIFY(copyWithJournal(first.path(), counting.path()));
        const Setup counted = runSetup(counting.path(), 0,
                                       {QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=") + secondCut,
                                        QStringLiteral("KOPR_CUT_AT=0")});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("write-cut: (\\d+) writes")).match(counted.told);
        QVERIFY2(counted.status == 0 && m.hasMatch() && m.captured(1).toInt() >= 1, qPrintable(counted.told));
        const int setupWrites = m.captured(1).toInt();
        for (int at = 1; at <= setupWrites; ++at) {
            QTemporaryDir point;
            QVERIFY(copyWithJournal(first.path(), point.path()));
            const Setup cut = runSetup(point.path(), 0,
                                       {QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=") + secondCut,
                                        QStringLiteral("KOPR_CUT_AT=") + QString::number(at)});
            QVERIFY2(cut.status == kCutStatus, qPrintable(cut.told));
            undone(point.path(), QStringLiteral("kopr-setup's write %1 of %2 to %3").arg(at).arg(setupWrites).arg(secondCut));
        }
    }
    qInfo("%d cut points", points);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void KoprFileTest::endedBetweenACommitsWrites_data()
{
    QTest::addColumn<QString>("write");        // a batch of rows, a VACUUM to pages of 8192 bytes,
                                               // or a restore from a backup at pages of 1024 bytes
    QTest::addColumn<QString>("cutFile");      // the file whose writes are counted
    QTest::addColumn<QString>("at");           // which of its writes ends the program
    QTest::addColumn<QString>("by");           // what opens the file next
    QTest::addColumn<bool>("aloneDamaged");    // a copy of KOPR.mdb alone then is damaged
    // Nothing of the commit has reached the file yet: the file alone is as it was.
    QTest::newRow("the file's first page write, then kopr-setup") << "batch" << "KOPR.mdb" << "first" << "setup" << false;
    QTest::newRow("half the file's page writes, then kopr-setup") << "batch" << "KOPR.mdb" << "half" << "setup" << true;
    QTest::newRow("half the file's page writes, then a start") << "batch" << "KOPR.mdb" << "half" << "program" << true;
    QTest::newRow("the file's last page write, then a start") << "batch" << "KOPR.mdb" << "last" << "program" << true;
    // The journal is being written; the file is untouched.
    QTest::newRow("half the journal's writes, then kopr-setup") << "batch" << "KOPR.mdb-journal" << "half" << "setup" << false;
    QTest::newRow("the journal's last write, then a start") << "batch" << "KOPR.mdb-journal" << "last" << "program" << false;
    // Page 1, written first, names the new page size; the journal holds the pages at the old one.
    QTest::newRow("a VACUUM to another page size, the file's first write, then kopr-setup")
        << "page size" << "KOPR.mdb" << "first" << "setup" << false;
    QTest::newRow("a VACUUM to another page size, half the file's writes, then a start")
        << "page size" << "KOPR.mdb" << "half" << "program" << true;
    QTest::newRow("a VACUUM to another page size, the file's last write, then kopr-setup")
        << "page size" << "KOPR.mdb" << "last" << "setup" << true;
    QTest::newRow("a restore from a backup of another page size, half the file's writes, then kopr-setup")
        << "restore" << "KOPR.mdb" << "half" << "setup" << true;
}

// The other program ended between two writes of a commit (of 200 rows and their name index, or
// one that rewrites every page at another page size): after kopr-setup or a program's start the
// file holds none of the commit and all that was there before, whole, at its page size, and
// nothing stands beside it (the journal was taken in, not set aside). A copy of KOPR.mdb alone
// taken at the cut, without its journal, is refused by kopr-setup's check where that copy is
// damaged.
void KoprFileTest::endedBetweenACommitsWrites()
{
    QFETCH(QString, write);
    QFETCH(QString, cutFile);
    QFETCH(QString, at);
    QFETCH(QString, by);
    QFETCH(bool, aloneDamaged);
    TestFolder folder;
    QVERIFY(folder.make());
    const QStringList kept = numbered(QStringLiteral("kept"), 40);
    QVERIFY(addUsers(folder.kopr(), kept));
    const QByteArray before = fileBytes(folder.kopr());
    QCOMPARE(pageSizeOf(folder.kopr()), 4096);

    QTemporaryDir backup;
    QStringList writeArguments = kBatch;
    if (write == QLatin1String("page size")) {
        writeArguments = {QStringLiteral("pagesize"), QStringLiteral("8192")};
    } else if (write == QLatin1String("restore")) {
        // Named otherwise: a connection's open takes any KOPR.mdb for the program folder's.
        const QString backupFile = backup.filePath(QStringLiteral("backup.db"));
        QVERIFY(QFile::copy(folder.kopr(), backupFile));
        db::Connection c;
        // Larger than the file, so that the restore's writes end beyond the file's end.
        QVERIFY(c.open(backupFile) &&
                c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                      "INSERT INTO \"User\" (\"UserName\") SELECT 'restored-' || i || printf('%.300c', '.') FROM n")) &&
                c.exec(QStringLiteral("PRAGMA page_size = 1024")) && c.exec(QStringLiteral("VACUUM")));
        writeArguments = {QStringLiteral("restore"), backupFile};
    }
    const int writes = writesOf(folder.path(), writeArguments, cutFile);
    QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
    const int cutAt = at == QLatin1String("first") ? 1 : at == QLatin1String("half") ? writes / 2 : writes;
    const CutWrite cut = runWrite(folder.path(), writeArguments, cutFile, cutAt);
    QVERIFY2(cut.status == kCutStatus, qPrintable(cut.told));
    QVERIFY(besideKopr(folder.path()).contains(QStringLiteral("KOPR.mdb-journal")));
    if (write != QLatin1String("batch"))
        QCOMPARE(pageSizeOf(folder.kopr()) != 4096, aloneDamaged);

    // The file alone, as a copy taken now without its journal would hold it.
    QTemporaryDir alone;
    const QString aloneFile = alone.filePath(QStringLiteral("KOPR.mdb"));
    QVERIFY(QFile::copy(folder.kopr(), aloneFile));
    QCOMPARE(fileBytes(aloneFile) != before, aloneDamaged);
    const Setup aloneSetup = runSetup(alone.path());
    if (aloneDamaged) {
        QCOMPARE(aloneSetup.status, 1);
        // Each of these writes grows the file, and its last pages, beyond the file's old end, are
        // missing: fewer than page 1, written first, counts.
        QVERIFY2(aloneSetup.told.startsWith(QStringLiteral("KOPR.mdb is cut short: ")), qPrintable(aloneSetup.told));
        qInfo("the file alone: %s", qPrintable(aloneSetup.told.trimmed()));
    } else {
        QVERIFY2(aloneSetup.status == 0, qPrintable(aloneSetup.told));
        QCOMPARE(userNames(aloneFile), kept);
    }

    if (by == QLatin1String("setup")) {
        const Setup setup = runSetup(folder.path());
        QVERIFY2(setup.status == 0 && setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")),
                 qPrintable(setup.printed + setup.told));
    } else {
        ClerkRun run;
        QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;seen:frmMain;closebox"), folder.password()));
        run.finish();
        QVERIFY2(run.process().exitCode() == 0 && run.output().contains("driver: seen:frmMain"),
                 run.output().constData());
    }
    QCOMPARE(besideKopr(folder.path()), QStringList());
    QTemporaryDir copy;
    const QString copied = copy.filePath(QStringLiteral("KOPR.mdb"));
    QVERIFY(QFile::copy(folder.kopr(), copied));
    QCOMPARE(integrityCheck(copied), QStringLiteral("ok"));
    QCOMPARE(userNames(copied), kept);
    QCOMPARE(pageSizeOf(copied), 4096);
}

void KoprFileTest::readOnlyFolder_data()
{
    QTest::addColumn<bool>("fileWritable");  // KOPR.mdb itself may be written by the clerk
    QTest::newRow("folder read-only") << true;
    QTest::newRow("folder and file read-only") << false;
}

// Makes what no user may write, root neither, as `refusal` names it: "read-only mount" (the
// program folder bound read-only onto itself), or "immutable <name>" (the immutable flag, chattr
// +i, on the folder's file of that name, or on the folder itself for "program folder"); lift()
// undoes it, and so does its end. Empty from make() where it is done, else why it cannot be here.
class NoUserWrites {
public:
    QString make(const QString& folder, const QString& refusal)
    {
        if (refusal == QLatin1String("read-only mount")) {
            mounted_ = QFile::encodeName(folder);
            if (::mount(mounted_.constData(), mounted_.constData(), nullptr, MS_BIND, nullptr) != 0) {
                mounted_.clear();
                return QStringLiteral("no file system can be mounted here (that takes root)");
            }
            if (::mount(nullptr, mounted_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return QStringLiteral("the bound folder cannot be made read-only");
            return QString();
        }
        const QString name = refusal.section(QLatin1Char(' '), 1);
        if (!flags_.set(name == QLatin1String("program folder") ? folder : folder + QLatin1Char('/') + name))
            return QString::fromLatin1(kNoImmutableFlag);
        return QString();
    }
    void lift()
    {
        flags_.clear();
        if (!mounted_.isEmpty())
            ::umount2(mounted_.constData(), MNT_DETACH);
        mounted_.clear();
    }
    ~NoUserWrites() { lift(); }

private:
    QByteArray mounted_;
    ImmutableFlags flags_;
};

void KoprFileTest::aWriteNoUserMayMakeSaysSo_data()
{
    QTest::addColumn<QString>("refusal");  // see NoUserWrites
    QTest::addColumn<QString>("told");     // the box; %1 the program folder
    QTest::newRow("a read-only mount")
        << "read-only mount"
        << QStringLiteral("不能写入 KOPR.mdb：它所在的磁盘（文件系统）是只读挂载的，任何用户都不能写入，本次没有写入任何内容。"
                          "请管理员把它挂载为可写。");
    QTest::newRow("an immutable KOPR.mdb")
        << "immutable KOPR.mdb"
        << QStringLiteral("不能写入 KOPR.mdb：它被设为不可更改（immutable 标记），任何用户（包括 root）都不能写入，"
                          "本次没有写入任何内容。请管理员用 chattr -i 去掉这个标记。");
    // The write's journal cannot be made there.
    QTest::newRow("an immutable program folder")
        << "immutable program folder"
        << QStringLiteral("不能写入 KOPR.mdb：它所在的程序文件夹 %1 被设为不可更改（immutable 标记），任何用户（包括 root）"
                          "都不能在其中建立写入所需的日志，本次没有写入任何内容。请管理员用 chattr -i 去掉这个标记。");
}

// A program folder no user may write, root neither (a file system mounted read-only, an immutable
// KOPR.mdb or program folder): the clerk logs in and reads; a password change, a write, says what
// refuses every user, never that this user lacks rights, and changes nothing.
void KoprFileTest::aWriteNoUserMayMakeSaysSo()
{
    QFETCH(QString, refusal);
    QFETCH(QString, told);
    TestFolder folder;
    QVERIFY(folder.make());
    NoUserWrites noUser;
    const QString skip = noUser.make(folder.path(), refusal);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QByteArray before = fileBytes(folder.kopr());
    ClerkRun run;
    QVERIFY(run.start(folder.program(), kDriver,
                      QStringLiteral("login;click:XPButton10;seen:frmMerch;click:XPButton11;seen:frmMMXG;"
                                     "type:txtJMM=@password;type:txtXMM=new-7;type:txtQDMM=new-7;"
                                     "click:cmdQDXG;told:不能写入 KOPR.mdb;answer:Ok;closebox"),
                      folder.password()));
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    QVERIFY2(output.contains("driver: told " + QString(told).replace(QStringLiteral("%1"), folder.path()).toUtf8() + '\n'),
             output.constData());
    // The start gives a file it may write a counter of its own, in place (no journal needed).
    QCOMPARE(withoutCounters(fileBytes(folder.kopr())), withoutCounters(before));
}

void KoprFileTest::aJournalNoUserMayTakeInSaysSo_data()
{
    QTest::addColumn<bool>("own");          // the file's own cut write's journal, else another installation's
    QTest::addColumn<QString>("refusal");   // see NoUserWrites
    QTest::addColumn<QString>("setupTold"); // how kopr-setup's words begin; %1 the program folder
    QTest::addColumn<QString>("todo");      // what kopr-setup says to do
    QTest::addColumn<QString>("box");       // the start's box; %1 the program folder
    const QString ownSetup = QStringLiteral("KOPR.mdb cannot be opened: a write that a program left unfinished (its "
                                            "KOPR.mdb-journal) must first be undone, but ");
    const QString foreignSetup = QStringLiteral("KOPR.mdb-journal was not written for this KOPR.mdb (the file was "
                                                "replaced after a program ended badly). It cannot be set aside: ");
    const QString mount = QStringLiteral("Mount it writable (as the administrator) and run kopr-setup again.");
    const QString flag = QStringLiteral("(chattr -i, as the administrator) and run kopr-setup again.");
    const QString ownBox = QStringLiteral("KOPR.mdb 旁留有另一个程序异常结束时未完成的写入，但%2，暂时无法读取。");
    const QString foreignBox = QStringLiteral("KOPR.mdb 旁的 KOPR.mdb-journal 不是为这个 KOPR.mdb 写下的（程序异常结束后"
                                              "换过该文件），但%2，程序不能打开 KOPR.mdb，将退出。");
    const QString immutable = QStringLiteral("被设为不可更改（immutable 标记），任何用户（包括 root）都不能");
    const QString lift = QStringLiteral("请管理员用 chattr -i 去掉这个标记，再启动程序");
    QTest::newRow("the file's own journal on a read-only mount")
        << true << "read-only mount"
        << ownSetup + QStringLiteral("the file system that holds the program folder %1 is mounted read-only, and no "
                                     "user may undo it (")
        << mount
        << QString(ownBox).replace(QStringLiteral("%2"), QStringLiteral("程序文件夹所在的磁盘（文件系统）是只读挂载的，"
                                                                         "任何用户都不能撤销它")) +
               QStringLiteral("请管理员把它挂载为可写，再启动程序（或运行 kopr-setup）。");
    QTest::newRow("another installation's journal on a read-only mount")
        << false << "read-only mount"
        << foreignSetup + QStringLiteral("Read-only file system (the file system that holds the program folder %1 is "
                                         "mounted read-only: no user may rename in it)")
        << mount
        << QString(foreignBox).replace(QStringLiteral("%2"), QStringLiteral("程序文件夹所在的磁盘（文件系统）是只读挂载的，"
                                                                             "任何用户都不能把它改名放到一边")) +
               QStringLiteral("请管理员把它挂载为可写，再启动程序或运行 kopr-setup。");
    QTest::newRow("the file's own journal beside an immutable KOPR.mdb")
        << true << "immutable KOPR.mdb"
        << ownSetup + QStringLiteral("%1/KOPR.mdb is immutable (chattr +i): no user may write it to undo it, root "
                                     "neither (attempt to write a readonly database).\nThe journal stays beside it. "
                                     "Take the flag off it ")
        << flag
        << QString(ownBox).replace(QStringLiteral("%2"), QStringLiteral(" KOPR.mdb ") + immutable + QStringLiteral("撤销它")) +
               lift + QStringLiteral("（或运行 kopr-setup）。");
    // No lock can be taken on a file that cannot be opened for writing, and none is set aside without.
    QTest::newRow("another installation's journal beside an immutable KOPR.mdb")
        << false << "immutable KOPR.mdb"
        << foreignSetup + QStringLiteral("Operation not permitted (%1/KOPR.mdb is immutable (chattr +i): no user may "
                                         "open it for writing, root neither, and a journal beside it is set aside only "
                                         "under the lock that takes)\nNothing was changed. Take the flag off it ")
        << flag
        << QString(foreignBox).replace(QStringLiteral("%2"), QStringLiteral(" KOPR.mdb ") + immutable +
                                                                 QStringLiteral("为写入打开它，而不锁住它就不能把它改名放到一边")) +
               lift + QStringLiteral("或运行 kopr-setup。");
    QTest::newRow("the file's own journal, immutable")
        << true << "immutable KOPR.mdb-journal"
        << ownSetup + QStringLiteral("%1/KOPR.mdb-journal is immutable (chattr +i): no user may write it to undo it, "
                                     "root neither (unable to open database file).\nThe journal stays beside it. Take the "
                                     "flag off it ")
        << flag
        << QString(ownBox).replace(QStringLiteral("%2"),
                                   QStringLiteral(" KOPR.mdb-journal ") + immutable + QStringLiteral("撤销它")) +
               lift + QStringLiteral("（或运行 kopr-setup）。");
    QTest::newRow("another installation's journal, immutable")
        << false << "immutable KOPR.mdb-journal"
        << foreignSetup + QStringLiteral("Operation not permitted (%1/KOPR.mdb-journal is immutable (chattr +i): no user "
                                         "may rename it, root neither)\nNothing was changed. Take the flag off it ")
        << flag
        << QString(foreignBox).replace(QStringLiteral("%2"), QStringLiteral(" KOPR.mdb-journal ") + immutable +
                                                                 QStringLiteral("把它改名放到一边")) +
               lift + QStringLiteral("或运行 kopr-setup。");
    // SQLite plays the journal back into the file, and cannot delete it: the file changes at each
    // read, the journal stays.
    QTest::newRow("the file's own journal in an immutable program folder")
        << true << "immutable program folder"
        << QStringLiteral("KOPR.mdb cannot be opened: SQLite played KOPR.mdb-journal back into it (the write a program "
                          "left unfinished is undone), but the program folder %1 is immutable (chattr +i): no user may "
                          "delete the journal from it, root neither (disk I/O error), and every read of KOPR.mdb plays it "
                          "back again.\nThe journal stays beside it. Take the flag off the program folder ")
        << flag
        << QString(ownBox).replace(QStringLiteral("%2"), QStringLiteral("程序文件夹 %1 ") + immutable +
                                                             QStringLiteral("在撤销它之后把它删除")) +
               lift + QStringLiteral("（或运行 kopr-setup）。");
    QTest::newRow("another installation's journal in an immutable program folder")
        << false << "immutable program folder"
        << foreignSetup + QStringLiteral("Operation not permitted (the program folder %1 is immutable (chattr +i): no "
                                         "user may rename in it, root neither)\nNothing was changed. Take the flag off it ")
        << flag
        << QString(foreignBox).replace(QStringLiteral("%2"), QStringLiteral("程序文件夹 %1 ") + immutable +
                                                                 QStringLiteral("在其中把它改名放到一边")) +
               lift + QStringLiteral("或运行 kopr-setup。");
}

// A journal beside KOPR.mdb that no user may undo or set aside, whatever the rights, root neither:
// on a file system mounted read-only, beside an immutable KOPR.mdb, itself immutable, in an
// immutable program folder. kopr-setup (as root) and a start's box say what refuses every user and
// what the administrator does about it, never that this user lacks rights; nothing changes (but
// for SQLite's playback of the file's own journal, which it cannot then delete from an immutable
// folder). Once that is lifted, kopr-setup takes the file's own journal in, or sets the other
// aside, and the file is ready.
void KoprFileTest::aJournalNoUserMayTakeInSaysSo()
{
    QFETCH(bool, own);
    QFETCH(QString, refusal);
    QFETCH(QString, setupTold);
    QFETCH(QString, todo);
    QFETCH(QString, box);
    TestFolder folder;
    QVERIFY(folder.make());
    const QString journal = folder.path() + QStringLiteral("/KOPR.mdb-journal");
    const QStringList kept = numbered(QStringLiteral("kept"), 10);
    QVERIFY(addUsers(folder.kopr(), kept));
    {
        TestFolder other;
        QVERIFY(other.make());
        QVERIFY(addUsers(other.kopr(), numbered(QStringLiteral("other"), 40)));
        TestFolder& cut = own ? folder : other;
        const int writes = writesOf(cut.path(), kBatch, QStringLiteral("KOPR.mdb"));
        QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
        QCOMPARE(runWrite(cut.path(), kBatch, QStringLiteral("KOPR.mdb"), writes / 2).status, kCutStatus);
        if (!own)
            QVERIFY(copyFile(other.path() + QStringLiteral("/KOPR.mdb-journal"), journal));
        kopr::SetProgramFolder(folder.path());
    }
    NoUserWrites noUser;
    const QString skip = noUser.make(folder.path(), refusal);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QByteArray file = fileBytes(folder.kopr());
    const QByteArray journalBytes = fileBytes(journal);
    // Only the file's own journal played back into it, and then not deleted, changes it.
    const bool playedBack = own && refusal == QLatin1String("immutable program folder");

    const Setup setup = runSetup(folder.path());
    QCOMPARE(setup.status, 1);
    const QString folderName = QDir::toNativeSeparators(folder.path());
    const auto named = [&](const QString& text) { return QString(text).replace(QStringLiteral("%1"), folderName); };
    QVERIFY2(setup.told.startsWith(named(setupTold)) && setup.told.contains(todo) &&
                 !setup.told.contains(QStringLiteral("may not write")) &&
                 !setup.told.contains(QStringLiteral("Permission denied")) &&
                 !setup.told.contains(QStringLiteral("Let this user")),
             qPrintable(setup.told));
    QVERIFY(fileBytes(journal) == journalBytes && (playedBack || fileBytes(folder.kopr()) == file));
    const QByteArray settled = fileBytes(folder.kopr());

    // The file's own journal is told as the login reads; another's as the start looks.
    ClerkRun run;
    QVERIFY(run.start(folder.program(), kDriver,
                      QStringLiteral("told:%1;answer:Ok%2").arg(box.left(8), own ? QStringLiteral(";loginexit") : QString()),
                      folder.password()));
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    QVERIFY2(output.contains("driver: told " + named(box).toUtf8() + '\n') &&
                 output.count("driver: told ") == 1 && !output.contains("当前用户无权") &&
                 !output.contains("Permission denied") && !output.contains("may not write"),
             output.constData());
    QVERIFY(fileBytes(folder.kopr()) == settled && fileBytes(journal) == journalBytes);

    noUser.lift();
    const Setup lifted = runSetup(folder.path());
    QVERIFY2(lifted.status == 0 && lifted.printed.startsWith(QStringLiteral("KOPR.mdb ready")), qPrintable(lifted.told));
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
    QCOMPARE(userNames(folder.kopr()).mid(0, kept.size()), kept);
}

// A clerk who may only read the program folder: Brevik starts, the clerk logs in and opens a list;
// a password change, a write, says that this user cannot write KOPR.mdb, and changes nothing.
void KoprFileTest::readOnlyFolder()
{
    QFETCH(bool, fileWritable);
    TestFolder folder;
    QVERIFY(folder.make());
    ClerkWhoOnlyReads clerk;
    const QString skip = clerk.prepare(folder, fileWritable);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    db::Connection check;
    QVERIFY(check.open(folder.kopr()));
    const QVariant stored = check.scalar(QStringLiteral("SELECT \"pass\" FROM \"系统用户表\""));
    check.close();

    ClerkRun run;
    QVERIFY(run.start(folder.program(), clerk.driver(),
                      QStringLiteral("login;click:XPButton10;seen:frmMerch;click:XPButton11;seen:frmMMXG;"
                                     "type:txtJMM=@password;type:txtXMM=new-7;type:txtQDMM=new-7;"
                                     "click:cmdQDXG;told:当前用户不能写入 KOPR.mdb;answer:Ok;closebox"),
                      folder.password(), QString(), clerk.user()));
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    // The box in the clerk's words, SQLite's own in the log.
    QVERIFY2(output.contains("driver: told 当前用户不能写入 KOPR.mdb（程序文件夹或该文件只读），本次没有写入任何内容。"
                             "请管理员给当前用户写入程序文件夹的权限。\n"),
             output.constData());
    QVERIFY2(output.contains("kopr.database: KOPR.mdb: attempt to write a readonly database"), output.constData());
    // kopr-setup run by the clerk names what this user may not write, where it has to write (a
    // file it may write with nothing to add needs no journal).
    const Setup bySetup = runSetup(folder.path(), 0, {}, clerk.user());
    if (fileWritable) {
        QVERIFY2(bySetup.status == 0, qPrintable(bySetup.told));
    } else {
        QCOMPARE(bySetup.status, 1);
        QVERIFY2(bySetup.told.contains(QStringLiteral("this user may not write ") + QDir::toNativeSeparators(folder.path()) +
                                       QStringLiteral(" nor ") + folder.kopr() +
                                       QStringLiteral(" (attempt to write a readonly database)")),
                 qPrintable(bySetup.told));
    }
    // One who may not even read KOPR.mdb is told that, not that it may not write it.
    const QFile::Permissions permissions = QFile::permissions(folder.kopr());
    QVERIFY(QFile::setPermissions(folder.kopr(), clerk.user() >= 0 ? QFile::ReadOwner | QFile::WriteOwner
                                                                   : QFile::WriteOwner));
    const Setup unread = runSetup(folder.path(), 0, {}, clerk.user());
    QVERIFY(QFile::setPermissions(folder.kopr(), permissions));
    QCOMPARE(unread.status, 1);
    QVERIFY2(unread.told.contains(QStringLiteral("this user may not read ") + folder.kopr() + QStringLiteral(" (")),
             qPrintable(unread.told));
    clerk.letWrite();
    QVERIFY(check.open(folder.kopr()));
    QCOMPARE(check.scalar(QStringLiteral("SELECT \"pass\" FROM \"系统用户表\"")), stored);
    QCOMPARE(besideKopr(folder.path()), QStringList());
}

void KoprFileTest::readOnlyClerkAfterACrash_data()
{
    QTest::addColumn<bool>("fileWritable");    // KOPR.mdb itself may be written by the clerk
    QTest::addColumn<bool>("beforeTheCrash");  // and was so before the crash: SQLite gives the
                                               // journal the file's permissions, so the clerk may
                                               // write that too, and undoes the write in the file
                                               // but cannot delete the journal
    QTest::newRow("folder read-only") << true << false;
    QTest::newRow("folder and file read-only") << false << false;
    QTest::newRow("folder read-only, the file writable for everyone before the crash") << true << true;
}

// Another SQLite program killed while its write stood half in the file: the clerk who may only
// read cannot undo it, and is told who can; once kopr-setup has, the clerk logs in.
void KoprFileTest::readOnlyClerkAfterACrash()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, beforeTheCrash);
    TestFolder folder;
    QVERIFY(folder.make());
    if (beforeTheCrash)
        QVERIFY(QFile::setPermissions(folder.kopr(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                         QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    {
        LockHolder other;
        QVERIFY(other.start(LockHolder::Lock::Spilled));
        other.kill();
    }
    QVERIFY(besideKopr(folder.path()).contains(QStringLiteral("KOPR.mdb-journal")));
    ClerkWhoOnlyReads clerk;
    const QString skip = clerk.prepare(folder, fileWritable);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));

    // kopr-setup run by the clerk names who must run it instead: a clerk who may write the file
    // and its journal has SQLite play the journal back (the file changes), and only deleting it
    // fails; any other cannot undo it (the file stays).
    const QByteArray journalBefore = fileBytes(folder.path() + QStringLiteral("/KOPR.mdb-journal"));
    const QByteArray fileBefore = fileBytes(folder.kopr());
    const Setup bySetup = runSetup(folder.path(), 0, {}, clerk.user());
    QCOMPARE(bySetup.status, 1);
    QVERIFY2(bySetup.told.startsWith(beforeTheCrash
                                         ? QStringLiteral("KOPR.mdb cannot be opened: SQLite played KOPR.mdb-journal "
                                                          "back into it (the write a program left unfinished is "
                                                          "undone), but this user may not delete the journal from the "
                                                          "program folder ") +
                                               folder.path() +
                                               QStringLiteral(" (disk I/O error), and every read of KOPR.mdb plays it "
                                                              "back again.\nThe journal stays beside it. ")
                                         : QStringLiteral("KOPR.mdb cannot be opened: a write that a program left "
                                                          "unfinished (its KOPR.mdb-journal) must first be undone, and "
                                                          "this user may not write ")) &&
                 bySetup.told.contains(QStringLiteral("Run kopr-setup as a user who may write the program folder")) &&
                 !bySetup.told.contains(QStringLiteral("运行 kopr-setup")),
             qPrintable(bySetup.told));
    QVERIFY(fileBytes(folder.path() + QStringLiteral("/KOPR.mdb-journal")) == journalBefore);
    QCOMPARE(fileBytes(folder.kopr()) != fileBefore, beforeTheCrash);

    ClerkRun refused;
    QVERIFY(refused.start(folder.program(), clerk.driver(),
                          QStringLiteral("told:未完成的写入;answer:Ok;loginexit"), folder.password(), QString(),
                          clerk.user()));
    refused.finish();
    // The log says what happened: SQLite played the journal back and could not delete it.
    if (beforeTheCrash)
        QVERIFY2(refused.output().contains("KOPR.mdb-journal was written for KOPR.mdb and was played back into it, and "
                                           "still stands beside it: this user may not delete it from the program "
                                           "folder") &&
                     !refused.output().contains("could not take it in") &&
                     !refused.output().contains("disk I/O error\n"),
                 refused.output().constData());
    QVERIFY2(refused.process().exitCode() == 0, refused.output().constData());
    // In the clerk's words throughout, SQLite's own in the log.
    QVERIFY2(refused.output().contains("driver: told KOPR.mdb 旁留有另一个程序异常结束时未完成的写入，当前用户无权撤销它，"
                                       "暂时无法读取。请能写入程序文件夹的用户先启动一次程序（或运行 kopr-setup）。\n") &&
                 QRegularExpression(QStringLiteral("kopr\\.database: KOPR\\.mdb: (attempt to write a readonly database|"
                                                   "unable to open database file|disk I/O error)"))
                     .match(QString::fromUtf8(refused.output()))
                     .hasMatch(),
             refused.output().constData());

    clerk.letWrite();  // the administrator
    const Setup setup = runSetup(folder.path());
    QVERIFY2(setup.status == 0, qPrintable(setup.told));
    QCOMPARE(besideKopr(folder.path()), QStringList());
    clerk.restrict();
    ClerkRun run;
    QVERIFY(run.start(folder.program(), clerk.driver(), QStringLiteral("login;seen:frmMain;closebox"),
                      folder.password(), QString(), clerk.user()));
    run.finish();
    QVERIFY2(run.process().exitCode() == 0 && run.output().contains("driver: seen:frmMain"),
             run.output().constData());
}

void KoprFileTest::writeAccessGrantedWhileTheProgramRuns_data()
{
    QTest::addColumn<bool>("folderWritable");  // the clerk may write the program folder throughout
    QTest::newRow("file read-only") << true;
    QTest::newRow("folder and file read-only") << false;
}

// A clerk for whom KOPR.mdb was read-only when Brevik opened it adds a user: told that this user
// cannot write KOPR.mdb, nothing written. The administrator then lets the clerk write, and the
// same add, tried again in the same run, is written.
void KoprFileTest::writeAccessGrantedWhileTheProgramRuns()
{
    QFETCH(bool, folderWritable);
    TestFolder folder;
    QVERIFY(folder.make());
    ClerkWhoOnlyReads clerk;
    const QString skip = clerk.prepare(folder, false);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(ClerkWhoOnlyReads::makeFileReadOnly(folder));
    if (folderWritable) {
        clerk.grant(folder, true);
        QVERIFY(ClerkWhoOnlyReads::makeFileReadOnly(folder));
    }

    ClerkRun run;
    const QString told = QStringLiteral("told:当前用户不能写入 KOPR.mdb");
    QVERIFY(run.start(folder.program(), clerk.driver(),
                      QStringLiteral("login;seen:frmMain;open:frmUser;click:cmdAdd;type:txtUser=added-1;"
                                     "type:txtPW=pw-1;type:txtPW2=pw-1;click:cmdOK;") +
                          told + QStringLiteral(";answer:Ok;await:granted;click:cmdOK;seen:List1;closebox"),
                      folder.password(), QString(), clerk.user()));
    QVERIFY2(run.waitForStep(told), run.output().constData());
    QVERIFY(!userNames(folder.kopr()).contains(QStringLiteral("added-1")));
    clerk.grant(folder, true);
    QFile granted(run.folder() + QStringLiteral("/granted"));
    QVERIFY(granted.open(QIODevice::WriteOnly));
    granted.close();
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    QVERIFY2(output.contains("driver: seen:List1"), output.constData());
    QCOMPARE(userNames(folder.kopr()).count(QStringLiteral("added-1")), 1);
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
}

void KoprFileTest::startedWhileAnotherProgramHoldsTheFile_data()
{
    QTest::addColumn<QString>("afterTold");  // the clerk's steps once the lock has ended
    QTest::newRow("its box closed") << "answer:Ok;login";
    // The list fills while the box stands; the box is still there afterwards.
    QTest::newRow("its box left open") << "filled:Combo1;modal;answer:Ok;login";
}

// Brevik started while another program holds KOPR.mdb past the busy time: it tells, as a read,
// that it cannot read, and its login window lists the operators by itself once the lock has
// ended, whether that box still stands or not, so that the clerk logs in without starting it
// again.
void KoprFileTest::startedWhileAnotherProgramHoldsTheFile()
{
    QFETCH(QString, afterTold);
    TestFolder folder;
    QVERIFY(folder.make());
    LockHolder holder;
    QVERIFY(holder.start(LockHolder::Lock::Exclusive));
    ClerkRun run;
    const QString told = QStringLiteral("told:KOPR.mdb 正被其他程序使用，等候超时，暂时无法读取数据");
    QVERIFY(run.start(folder.program(), kDriver,
                      told + QLatin1Char(';') + afterTold + QStringLiteral(";seen:frmMain;closebox"),
                      folder.password()));
    QVERIFY2(run.waitForStep(told), run.output().constData());
    holder.release();
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    QVERIFY2(output.contains("driver: seen:frmMain"), output.constData());
    QVERIFY2(!output.contains("写入"), output.constData());
}

void KoprFileTest::loginBesideAProgramWritingRowAfterRow_data()
{
    QTest::addColumn<bool>("inTransactions");  // each row in a transaction of its own
    QTest::newRow("a statement a row") << false;
    QTest::newRow("a transaction a row") << true;
}

// Brevik started while the other program adds rows back to back: its login window lists the
// operators within the driver's ten seconds (a step it cannot take ends the program), and the
// clerk logs in, while the other program goes on writing.
void KoprFileTest::loginBesideAProgramWritingRowAfterRow()
{
    QFETCH(bool, inTransactions);
    TestFolder folder;
    QVERIFY(folder.make());
    RowAfterRowWriter writer;
    QVERIFY(writer.start(folder.path(), inTransactions));
    const auto countAdded = [&] { return writer.added(); };

    ClerkRun run;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;seen:frmMain;closebox"), folder.password()));
    QVERIFY2(run.waitForStep(QStringLiteral("login")), run.output().constData());
    const qint64 listedAfter = clock.elapsed();
    const int addedAtLogin = countAdded();
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    QVERIFY2(output.contains("driver: seen:frmMain"), output.constData());
    // It was writing all along.
    QVERIFY(QTest::qWaitFor([&] { return countAdded() > addedAtLogin; }, 10000));
    writer.kill();
    qInfo("operators listed %lld ms after the start, %d rows added by the other program by then",
          listedAfter, addedAtLogin);
}

void KoprFileTest::setupBesideAnotherProgramsLock_data()
{
    QTest::addColumn<QString>("lock");  // what the other program holds
    QTest::addColumn<QString>("told");  // what kopr-setup says of it
    // kopr-setup's commit waits for the reader.
    QTest::newRow("another program reads") << "read" << "another program is reading it";
    QTest::newRow("another program writes") << "write" << "another program is writing it or holds the whole file";
    QTest::newRow("another program holds the whole file")
        << "exclusive" << "another program is writing it or holds the whole file";
}

// kopr-setup that waits in vain for another program's lock says so in its own words, a read named
// as a read, nothing in the clerk's words, and writes nothing; once the lock is gone, it goes on.
void KoprFileTest::setupBesideAnotherProgramsLock()
{
    QFETCH(QString, lock);
    QFETCH(QString, told);
    TestFolder folder;
    QVERIFY(folder.make());
    {
        // A write left for kopr-setup to make: the first operator.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()) && c.exec(QStringLiteral("DELETE FROM \"系统用户表\"")));
    }
    db::Connection other;
    std::unique_ptr<LockHolder> holder;
    if (lock == QLatin1String("exclusive")) {
        holder = std::make_unique<LockHolder>();
        QVERIFY(holder->start(LockHolder::Lock::Exclusive));
    } else {
        QVERIFY(other.open(folder.kopr()) &&
                other.exec(lock == QLatin1String("read") ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) &&
                other.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).isValid());
    }
    const Setup setup = runSetup(folder.path());
    if (holder)
        holder->release();
    else
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
    QCOMPARE(setup.status, 1);
    QVERIFY2(setup.told.contains(QStringLiteral(": ") + told + QStringLiteral(" (Brevik, Tessane or another SQLite tool)")) &&
                 !setup.told.contains(QStringLiteral("database is locked")) &&
                 setup.told.contains(QStringLiteral("Close both programs and run kopr-setup again")),
             qPrintable(setup.told));
    QVERIFY2(!setup.told.contains(QRegularExpression(QStringLiteral("\\p{Han}"))), qPrintable(setup.told));
    QVERIFY(!setup.printed.contains(QStringLiteral("Password")));
    if (holder)
        QVERIFY(holder->waitUntilDone(10000));
    const Setup again = runSetup(folder.path());
    QVERIFY2(again.status == 0 && again.printed.contains(QStringLiteral("Password (shown only now)")),
             qPrintable(again.printed + again.told));
}

void KoprFileTest::creationJournalBesideAnotherFile_data()
{
    QTest::addColumn<bool>("cutShort");  // the file put in place lost its last page
    QTest::newRow("a whole backup") << false;
    // Alone it is refused as cut short; the journal must not empty it.
    QTest::newRow("a backup cut short") << true;
}

// A first kopr-setup cut before its first page reached the file leaves the journal of a new
// database's first write; a backup of another file put in its place stays as it was put there:
// the journal, which would empty it, is set aside as a creation's.
void KoprFileTest::creationJournalBesideAnotherFile()
{
    QFETCH(bool, cutShort);
    TestFolder source;
    QVERIFY(source.make());
    QVERIFY(addUsers(source.kopr(), numbered(QStringLiteral("kept"), 30)));
    QByteArray backup = fileBytes(source.kopr());
    if (cutShort)
        backup.chop(4096);
    QTemporaryDir folder;
    const QString kopr = folder.filePath(QStringLiteral("KOPR.mdb"));
    const Setup cut = runSetup(folder.path(), 0,
                               {QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=KOPR.mdb"),
                                QStringLiteral("KOPR_CUT_AT=1")});
    QCOMPARE(cut.status, kCutStatus);
    QCOMPARE(QFileInfo(kopr).size(), qint64(0));
    QVERIFY(QFileInfo(kopr + QStringLiteral("-journal")).size() > 0);
    const QByteArray journal = fileBytes(kopr + QStringLiteral("-journal"));
    QFile put(kopr);
    QVERIFY(put.open(QIODevice::WriteOnly) && put.write(backup) == backup.size());
    put.close();
    const Setup setup = runSetup(folder.path());
    QVERIFY2(setup.told.startsWith(QStringLiteral("KOPR.mdb-journal is the journal of a new database's first write")),
             qPrintable(setup.told));
    if (cutShort) {
        QCOMPARE(setup.status, 1);
        QVERIFY2(setup.told.contains(QStringLiteral("KOPR.mdb is cut short: ")), qPrintable(setup.told));
        QVERIFY(fileBytes(kopr) == backup);
    } else {
        QCOMPARE(setup.status, 0);
        QVERIFY(withoutCounters(fileBytes(kopr)) == withoutCounters(backup));
        kopr::SetProgramFolder(folder.path());
        QCOMPARE(userNames(kopr).size(), 30);
    }
    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("KOPR.mdb-journal.of-a-new-database-*")});
    QCOMPARE(besideKopr(folder.path()), aside);
    QCOMPARE(aside.size(), 1);
    QVERIFY(fileBytes(folder.filePath(aside.first())) == journal);
}

void KoprFileTest::setupRunAtOnceAddsOneOperator_data()
{
    QTest::addColumn<bool>("made");  // KOPR.mdb made before, its operators deleted; or none yet
    QTest::newRow("a file without an operator") << true;
    QTest::newRow("a new folder") << false;
}

// kopr-setup run several times at once adds one operator and shows its password once; each run
// ends well and says nothing of the others.
void KoprFileTest::setupRunAtOnceAddsOneOperator()
{
    QFETCH(bool, made);
    TestFolder made_;
    QTemporaryDir fresh;
    QString folder = fresh.path();
    if (made) {
        QVERIFY(made_.make());
        folder = made_.path();
        db::Connection c;
        QVERIFY(c.open(made_.kopr()) && c.exec(QStringLiteral("DELETE FROM \"系统用户表\"")));
    }
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 4; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(kSetup, {folder});
    }
    int shown = 0;
    for (const auto& run : runs) {
        QVERIFY(run->waitForFinished(60000));
        const QString told = QString::fromUtf8(run->readAllStandardError());
        QVERIFY2(run->exitCode() == 0 && told.isEmpty(), qPrintable(told));
        shown += QString::fromUtf8(run->readAllStandardOutput()).count(QStringLiteral("Password (shown only now)"));
    }
    QCOMPARE(shown, 1);
    kopr::SetProgramFolder(folder);
    db::Connection c;
    QVERIFY(c.open(folder + QStringLiteral("/KOPR.mdb")));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\"")).toInt(), 1);
    QCOMPARE(integrityCheck(folder + QStringLiteral("/KOPR.mdb")), QStringLiteral("ok"));
}

void KoprFileTest::counterGivenBeforeTheFirstWrite_data()
{
    QTest::addColumn<QString>("other");       // what the other program holds as Brevik starts: "read",
                                              // "write" (a write lock of a transaction not yet
                                              // committed) or "killed" (the same, the program then
                                              // killed: its journal left beside the file)
    QTest::addColumn<int>("releasedAfterMs");  // into the clerk's write; 0: not before the write gives up
    QTest::newRow("another program reads as it starts, and a second into the clerk's write") << "read" << 1000;
    QTest::newRow("another program writes as it starts, and a second into the clerk's write") << "write" << 1000;
    QTest::newRow("another program writes as it starts, killed a second into the clerk's write") << "killed"
                                                                                               << 1000;
    QTest::newRow("another program reads as it starts, and past the write's wait") << "read" << 0;
}

// Brevik started while another program reads or writes KOPR.mdb cannot give the file its counter.
// The clerk's first write, while that lock still holds, waits its turn for it as a write waits
// for its lock: once the lock ends the counter is given, and the write commits on it, never on
// the counter the file had; a lock held past the wait makes the write say so, in the words of a
// write that waited in vain, and write nothing.
void KoprFileTest::counterGivenBeforeTheFirstWrite()
{
    QFETCH(QString, other);
    QFETCH(int, releasedAfterMs);
    TestFolder folder;
    QVERIFY(folder.make());
    const quint32 before = changeCounter(fileBytes(folder.kopr()));
    const QStringList rows = userNames(folder.kopr());
    db::Connection holder;
    LockHolder killed;
    if (other == QLatin1String("killed"))
        QVERIFY(killed.start(LockHolder::Lock::Write));
    else
        QVERIFY(holder.open(folder.kopr()) &&
                holder.exec(other == QLatin1String("read") ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) &&
                holder.scalar(QStringLiteral("SELECT COUNT(*) FROM \"User\"")).isValid());
    const auto release = [&] {
        if (other == QLatin1String("killed"))
            killed.kill();  // its journal stays beside the file, to be taken in
        else
            QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
    };
    const QString add = QStringLiteral("login;seen:frmMain;open:frmUser;click:cmdAdd;type:txtUser=added-1;"
                                       "type:txtPW=pw-1;type:txtPW2=pw-1;click:cmdOK;");
    const QString busy = QStringLiteral("told:KOPR.mdb 正被其他程序读取，等候超时，本次没有写入任何内容");
    ClerkRun run;
    QVERIFY(run.start(folder.program(), kDriver,
                      add + (releasedAfterMs > 0 ? QStringLiteral("seen:List1;await:never")
                                                 : busy + QStringLiteral(";answer:Ok;closebox")),
                      folder.password()));
    QVERIFY2(run.waitForStep(QStringLiteral("click:cmdOK")), run.output().constData());
    if (releasedAfterMs == 0) {
        QVERIFY2(run.waitForStep(busy), run.output().constData());
        QVERIFY(!userNames(folder.kopr()).contains(QStringLiteral("added-1")));
        QCOMPARE(changeCounter(fileBytes(folder.kopr())), before);
        release();
        run.finish();
        QVERIFY2(run.endedWell(), run.output().constData());
        return;
    }
    QTest::qWait(releasedAfterMs);
    release();
    QVERIFY2(run.waitForStep(QStringLiteral("seen:List1")), run.output().constData());
    // Ended at once (killed), before the program could do anything more: the file holds the write
    // on the counter it was given first.
    run.process().kill();
    run.finish();
    holder.close();
    const QByteArray after = fileBytes(folder.kopr());
    const quint32 now = changeCounter(after);
    QVERIFY2((now > before ? now - before : before - now) >= 0x00100000u - 16,
             qPrintable(QStringLiteral("counter %1 before, %2 after").arg(before).arg(now)));
    QCOMPARE(validFor(after), now);
    QCOMPARE(userNames(folder.kopr()), rows + QStringList{QStringLiteral("added-1")});
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
}

void KoprFileTest::counterGivenBesideAProgramWritingRowAfterRow_data()
{
    QTest::addColumn<bool>("inTransactions");  // each row in a transaction of its own
    QTest::newRow("a statement a row") << false;
    QTest::newRow("a transaction a row") << true;
}

// Brevik started while the other program adds rows back to back gives KOPR.mdb its counter within
// seconds, waiting its turn between the other program's commits, while that program goes on
// writing.
void KoprFileTest::counterGivenBesideAProgramWritingRowAfterRow()
{
    QFETCH(bool, inTransactions);
    TestFolder folder;
    QVERIFY(folder.make());
    RowAfterRowWriter writer;
    QVERIFY(writer.start(folder.path(), inTransactions));
    const auto countAdded = [&] { return writer.added(); };

    const quint32 writers = changeCounter(fileBytes(folder.kopr()));
    ClerkRun run;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("await:given;loginexit"), folder.password()));
    // The other program's commits raise the counter one at a time; the one given lies far away.
    const auto given = [&] {
        const quint32 now = changeCounter(fileBytes(folder.kopr()));
        return (now > writers ? now - writers : writers - now) >= 0x00080000u;
    };
    const bool gotIt = QTest::qWaitFor(given, 8000);
    const qint64 givenAfter = clock.elapsed();
    const int addedThen = countAdded();
    QFile done(run.folder() + QStringLiteral("/given"));
    QVERIFY(done.open(QIODevice::WriteOnly));
    done.close();
    run.finish();
    QVERIFY2(gotIt, qPrintable(QStringLiteral("no counter given in %1 ms").arg(givenAfter)));
    QVERIFY2(run.endedWell(), run.output().constData());
    // It was writing all along.
    QVERIFY(QTest::qWaitFor([&] { return countAdded() > addedThen; }, 10000));
    writer.kill();
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
    qInfo("counter given %lld ms after the start, %d rows added by the other program by then", givenAfter, addedThen);
}

void KoprFileTest::creationJournalToldToAClerkWhoMayNotWriteTheFolder_data()
{
    QTest::addColumn<bool>("fileWritable");  // the clerk may write KOPR.mdb, only not the folder
    QTest::newRow("the file writable") << true;
    QTest::newRow("the file read-only") << false;
}

// A first kopr-setup cut off left the journal of a new database's first write, now beside a whole
// KOPR.mdb, for a clerk who may not write the folder: neither Brevik nor kopr-setup can set it
// aside for that clerk, and both name it as what it is, never as another file's, nor as a write
// to undo. The administrator's kopr-setup then sets it aside, the file as it was.
void KoprFileTest::creationJournalToldToAClerkWhoMayNotWriteTheFolder()
{
    QFETCH(bool, fileWritable);
    TestFolder folder;
    QVERIFY(folder.make());
    QVERIFY(addUsers(folder.kopr(), numbered(QStringLiteral("kept"), 30)));
    QTemporaryDir first;
    const Setup cut = runSetup(first.path(), 0,
                               {QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=KOPR.mdb"),
                                QStringLiteral("KOPR_CUT_AT=1")});
    QCOMPARE(cut.status, kCutStatus);
    const QString journal = folder.kopr() + QStringLiteral("-journal");
    QVERIFY(QFile::copy(first.filePath(QStringLiteral("KOPR.mdb-journal")), journal));
    const QByteArray file = fileBytes(folder.kopr());
    const QByteArray journalBytes = fileBytes(journal);
    QVERIFY(!journalBytes.isEmpty());
    ClerkWhoOnlyReads clerk;
    const QString skip = clerk.prepare(folder, fileWritable);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));

    ClerkRun run;
    // Told as the program starts, whether the clerk may write the file or not: the bytes prove it.
    QVERIFY(run.start(folder.program(), clerk.driver(), QStringLiteral("told:把它改名放到一边;answer:Ok"),
                      folder.password(), QString(), clerk.user()));
    run.finish();
    QVERIFY2(run.endedWell(), run.output().constData());
    QVERIFY2(run.output().contains(QByteArray("driver: told KOPR.mdb 旁的 KOPR.mdb-journal 是新建数据库时第一次写入的日志"
                                              "（写入开始时没有任何数据页），用它会把 KOPR.mdb 清空，但当前用户无权在程序"
                                              "文件夹中把它改名放到一边，程序不能打开 KOPR.mdb，将退出。")) &&
                 !run.output().contains("不是为这个") && !run.output().contains("未完成的写入"),
             run.output().constData());
    const Setup bySetup = runSetup(folder.path(), 0, {}, clerk.user());
    QCOMPARE(bySetup.status, 1);
    QVERIFY2(bySetup.told.startsWith(QStringLiteral("KOPR.mdb-journal is the journal of a new database's first write")) &&
                 bySetup.told.contains(QStringLiteral("It cannot be set aside")) &&
                 !bySetup.told.contains(QStringLiteral("was not written for this")) &&
                 !bySetup.told.contains(QStringLiteral("left unfinished")),
             qPrintable(bySetup.told));
    QVERIFY(fileBytes(folder.kopr()) == file && fileBytes(journal) == journalBytes);

    clerk.letWrite();  // the administrator, as told
    const Setup setup = runSetup(folder.path());
    QVERIFY2(setup.status == 0 && setup.told.startsWith(QStringLiteral("KOPR.mdb-journal is the journal of a new "
                                                                         "database's first write")),
             qPrintable(setup.told));
    QCOMPARE(userNames(folder.kopr()).size(), 30);
}

// kopr-setup making a new KOPR.mdb whose output cannot be written (a full disk, a closed output)
// cannot show the first operator's password: it adds no operator, and says so; run again with an
// output that can be read, it adds the operator and shows the password.
void KoprFileTest::firstSetupWhoseOutputCannotBeWritten_data()
{
    QTest::addColumn<bool>("closed");  // its standard output closed, else /dev/full
    QTest::addColumn<QString>("why");
    QTest::newRow("a full disk") << false << "No space left on device";
    // The number of a closed output is no other file's, into which the password would go.
    QTest::newRow("a closed output") << true << "Bad file descriptor";
}

void KoprFileTest::firstSetupWhoseOutputCannotBeWritten()
{
    QFETCH(bool, closed);
    QFETCH(QString, why);
    QTemporaryDir folder;
    const Setup full = runSetup(folder.path(), 0, {}, -1, closed ? QString() : QStringLiteral("/dev/full"), closed);
    QCOMPARE(full.status, 1);
    QVERIFY2(full.told.contains(QStringLiteral("cannot add the first operator: its password could not be shown")) &&
                 full.told.contains(why),
             qPrintable(full.told));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KOPR.mdb")});
    kopr::SetProgramFolder(folder.path());
    const QString kopr = folder.filePath(QStringLiteral("KOPR.mdb"));
    db::Connection c;
    QVERIFY(c.open(kopr));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\"")).toInt(), 0);
    c.close();
    const Setup again = runSetup(folder.path());
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("Password \\(shown only now\\): (\\S+)")).match(again.printed);
    QVERIFY2(again.status == 0 && shown.hasMatch(), qPrintable(again.printed + again.told));
    QVERIFY(c.open(kopr));
    QVERIFY(PasswordMatches(c.scalar(QStringLiteral("SELECT \"pass\" FROM \"系统用户表\"")).toString(), shown.captured(1)));
}

void KoprFileTest::anOpenThatMeetsAFailingDisk_data()
{
    QTest::addColumn<QString>("failing");  // what fails with EIO: KOPR.mdb's "open" or its "read"s
    QTest::addColumn<int>("after");        // the reads that read before
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("its open") << "open" << 0 << QByteArray("unable to open database file (Input/output error)");
    QTest::newRow("its reads") << "read" << 0 << QByteArray("disk I/O error");
    // SQLite takes a page it cannot read as it loads the catalogue for a damaged one.
    QTest::newRow("its reads after the first two") << "read" << 2 << QByteArray("disk I/O error (Input/output error)");
    QTest::newRow("its reads after the first five") << "read" << 5 << QByteArray("disk I/O error");
    QTest::newRow("its reads after the first ten") << "read" << 10 << QByteArray("disk I/O error");
    QTest::newRow("its reads after the first twenty") << "read" << 20 << QByteArray("disk I/O error");
}

// A disk that fails under KOPR.mdb as the login window reads its operators is told as a disk
// failure, not as a file missing or forbidden; the log says what the system and SQLite said.
void KoprFileTest::anOpenThatMeetsAFailingDisk()
{
    QFETCH(QString, failing);
    QFETCH(int, after);
    QFETCH(QByteArray, logged);
    TestFolder folder;
    QVERIFY(folder.make());
    qputenv("KOPR_EIO", failing.toUtf8());
    qputenv("KOPR_EIO_FILE", "KOPR.mdb");
    qputenv("KOPR_EIO_AFTER", QByteArray::number(after));
    ClerkRun run;
    const bool started = run.start(folder.program(), kDriver + QLatin1Char(':') + kIoError,
                                   QStringLiteral("told:磁盘或文件系统出错;answer:Ok;loginexit"), folder.password());
    qunsetenv("KOPR_EIO");
    qunsetenv("KOPR_EIO_FILE");
    qunsetenv("KOPR_EIO_AFTER");
    QVERIFY(started);
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.endedWell(), output.constData());
    QCOMPARE(output.count("driver: told "), qsizetype(1));
    QVERIFY2(output.contains("driver: told 读取 KOPR.mdb 时磁盘或文件系统出错，暂时无法读取数据。请检查磁盘后再试。\n") &&
                 output.contains("kopr.database: KOPR.mdb: " + logged) && !output.contains("malformed"),
             output.constData());
}

void KoprFileTest::setupThatMeetsAFailingDisk_data()
{
    QTest::addColumn<int>("after");  // the reads of KOPR.mdb that read before its disk fails
    // Past 200 reads the check has read every page, and the schema's steps meet the failure (at
    // 260 one read the columns of a table in vain, and the next step added one it has).
    for (const int after : {0, 2, 5, 12, 40, 120, 200, 240, 260, 280, 300})
        QTest::addRow("after %d reads", after) << after;
}

// A disk that fails under KOPR.mdb as kopr-setup opens or checks it, after any number of reads, is
// told as a disk failure, never as a damaged file to be replaced by its backup; once the disk
// reads again, the same file is ready.
void KoprFileTest::setupThatMeetsAFailingDisk()
{
    QFETCH(int, after);
    TestFolder folder;
    QVERIFY(folder.make());
    {
        // Pages enough that the check reads far past the catalogue.
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE \"Filler\" (\"Bytes\" BLOB)")));
        QVERIFY(c.exec(QStringLiteral("INSERT INTO \"Filler\" WITH RECURSIVE \"n\"(\"i\") AS (SELECT 1 UNION ALL "
                                      "SELECT \"i\" + 1 FROM \"n\" WHERE \"i\" < 2000) SELECT zeroblob(300) FROM \"n\"")));
    }
    const Setup failing = runSetup(folder.path(), 0,
                                   {QStringLiteral("LD_PRELOAD=") + kIoError, QStringLiteral("KOPR_EIO=read"),
                                    QStringLiteral("KOPR_EIO_FILE=KOPR.mdb"),
                                    QStringLiteral("KOPR_EIO_AFTER=%1").arg(after)});
    QCOMPARE(failing.status, 1);
    QVERIFY2(failing.told.contains(QStringLiteral("disk I/O error")) && !failing.told.contains(QStringLiteral("damaged")) &&
                 !failing.told.contains(QStringLiteral("malformed")) && !failing.told.contains(QStringLiteral("backup")),
             qPrintable(failing.told));
    const Setup later = runSetup(folder.path());
    QVERIFY2(later.status == 0 && later.printed.contains(QStringLiteral("ready")), qPrintable(later.told));
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
}

void KoprFileTest::whatKeepsKoprFromOpeningIsNamed_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("programFolder");  // under the test's folder
    QTest::addColumn<bool>("unprivileged");      // run by a user without rights ("nobody" where the test is root)
    QTest::addColumn<int>("status");             // kopr-setup's
    QTest::addColumn<QString>("setupTold");      // a line of what kopr-setup says; %1 is the test's folder
    QTest::addColumn<QString>("startTold");      // the box of a start before kopr-setup runs; empty: none
    const QString prog = QStringLiteral("prog");
    const QString missingFolder = QStringLiteral("KOPR.mdb cannot be opened: %1/prog/KOPR.mdb is a link to "
                                                 "%1/nowhere/KOPR.mdb, and the folder %1/nowhere does not exist.");
    const QString missingFolderBox = QStringLiteral("找不到数据库文件 %1/prog/KOPR.mdb：它是指向 %1/nowhere/KOPR.mdb "
                                                    "的链接，而文件夹 %1/nowhere 不存在。");
    QTest::newRow("a link to a file in a folder that does not exist")
        << "link to nowhere" << prog << false << 1 << missingFolder << missingFolderBox;
    QTest::newRow("a link to a file in a folder that does not exist, unprivileged")
        << "link to nowhere" << prog << true << 1 << missingFolder << missingFolderBox;
    // SQLite makes the file the link names.
    QTest::newRow("a link to a missing file in a folder that stands")
        << "link to a missing file" << prog << false << 0 << QStringLiteral("KOPR.mdb ready")
        << QStringLiteral("找不到数据库文件 %1/prog/KOPR.mdb：它是指向 %1/target/KOPR.mdb 的链接，而 "
                          "%1/target/KOPR.mdb 不存在。");
    QTest::newRow("a link to itself")
        << "link to itself" << prog << false << 1
        << QStringLiteral("KOPR.mdb cannot be opened: the links from %1/prog/KOPR.mdb on lead round in a loop and "
                          "reach nothing.")
        << QStringLiteral("无法打开数据库文件 %1/prog/KOPR.mdb：从 %1/prog/KOPR.mdb 起的链接互相指向，绕成了一个圈，"
                          "指不到任何文件。");
    const QString folderInPlace = QStringLiteral("KOPR.mdb cannot be opened: %1/prog/KOPR.mdb is a folder, not a file.");
    const QString folderInPlaceBox = QStringLiteral("无法打开数据库文件 %1/prog/KOPR.mdb：它是一个文件夹，不是数据库文件。"
                                                    "请管理员把这个文件夹移到别处，再放回数据库文件。");
    QTest::newRow("a folder named KOPR.mdb") << "folder" << prog << false << 1 << folderInPlace << folderInPlaceBox;
    QTest::newRow("a folder named KOPR.mdb, unprivileged")
        << "folder" << prog << true << 1 << folderInPlace << folderInPlaceBox;
    // Root enters any folder: the user without rights does not.
    QTest::newRow("the program folder inside a folder the user may not enter")
        << "locked" << "locked/prog" << true << 1
        << QStringLiteral("The program folder %1/locked/prog cannot be reached: this user may not enter the folder "
                          "%1/locked.")
        << QString();
    QTest::newRow("a link into a folder the user may not enter")
        << "link into locked" << prog << true << 1
        << QStringLiteral("KOPR.mdb cannot be opened: %1/prog/KOPR.mdb is a link to %1/locked/in/KOPR.mdb, and this "
                          "user may not enter the folder %1/locked.")
        << QStringLiteral("无法打开数据库文件 %1/prog/KOPR.mdb：它是指向 %1/locked/in/KOPR.mdb 的链接，而当前用户无权进入"
                          "文件夹 %1/locked。请管理员给当前用户进入该文件夹的权限。");
    // The first folder missing is the one to be made where the user may not write.
    QTest::newRow("the program folder to be made in a folder the user may not write")
        << "read-only" << "read-only/new/prog" << true << 1
        << QStringLiteral("The program folder %1/read-only/new/prog cannot be made: this user may not write the "
                          "folder %1/read-only, where %1/read-only/new is to be made.")
        << QString();
    // kopr-setup makes the folders of the program folder's path, not those a link names.
    QTest::newRow("the program folder a link into a folder that does not exist")
        << "folder link to nowhere" << "link" << false << 1
        << QStringLiteral("The program folder %1/link cannot be made: %1/link is a link to %1/nowhere/prog, and the "
                          "folder %1/nowhere does not exist.")
        << QString();
    QTest::newRow("the program folder below a file")
        << "file" << "file/prog" << false << 1
        << QStringLiteral("The program folder %1/file/prog cannot be made: %1/file is a file, not a folder.")
        << QString();
    QTest::newRow("a program folder the user may not write, without KOPR.mdb")
        << "read-only program folder" << prog << true << 1
        << QStringLiteral("KOPR.mdb cannot be made: this user may not write the folder %1/prog, where "
                          "%1/prog/KOPR.mdb is to be made.")
        << QStringLiteral("找不到数据库文件 %1/prog/KOPR.mdb");
    QTest::newRow("a program folder the user may not read, with KOPR.mdb")
        << "unreadable" << prog << true << 1 << QStringLiteral("this user may not read %1/prog/KOPR.mdb (")
        << QStringLiteral("无法打开数据库文件 %1/prog/KOPR.mdb：当前用户无权读取它。请管理员给当前用户读取它的权限。");
    // Something that is no file in its place is never read (a pipe's read would wait for a writer).
    const QString pipeBox = QStringLiteral("无法打开数据库文件 %1/prog/KOPR.mdb：它是一个命名管道，不是普通文件，"
                                           "不是数据库文件。请管理员把它移到别处，再放回数据库文件。");
    QTest::newRow("a named pipe named KOPR.mdb")
        << "pipe" << prog << false << 1
        << QStringLiteral("KOPR.mdb cannot be opened: %1/prog/KOPR.mdb is a named pipe, not a regular file.")
        << pipeBox;
    QTest::newRow("a named pipe named KOPR.mdb, unprivileged")
        << "pipe" << prog << true << 1
        << QStringLiteral("KOPR.mdb cannot be opened: %1/prog/KOPR.mdb is a named pipe, not a regular file.")
        << pipeBox;
    QTest::newRow("a link to /dev/null")
        << "link to /dev/null" << prog << false << 1
        << QStringLiteral("KOPR.mdb cannot be opened: %1/prog/KOPR.mdb is a link to /dev/null, and /dev/null is a "
                          "character device, not a regular file.")
        << QStringLiteral("无法打开数据库文件 %1/prog/KOPR.mdb：它是指向 /dev/null 的链接，而 /dev/null 是一个字符设备，"
                          "不是普通文件，不是数据库文件。请管理员把它移到别处，再放回数据库文件。");
    // The same in the place of its journal, beside a sound file: SQLite would open it as the
    // journal of a write left unfinished (a pipe's open would wait without end).
    const QString besideSetup = QStringLiteral("KOPR.mdb-journal stands beside KOPR.mdb, and SQLite would take it for the "
                                               "journal of a write left unfinished: %1/prog/KOPR.mdb-journal is ");
    const QString besideBox = QStringLiteral("KOPR.mdb 旁的 KOPR.mdb-journal 不是普通文件：它是%1。数据库会把它当作未完成写入的"
                                             "日志，无法打开 KOPR.mdb。请管理员把它移到别处。程序没有改动任何文件，将退出。");
    QTest::newRow("a named pipe named KOPR.mdb-journal")
        << "journal pipe" << prog << false << 1 << besideSetup + QStringLiteral("a named pipe, not a regular file.")
        << besideBox.arg(QStringLiteral("一个命名管道"));
    QTest::newRow("a link to /dev/null named KOPR.mdb-journal")
        << "journal link to /dev/null" << prog << false << 1
        << besideSetup + QStringLiteral("a link to /dev/null, and /dev/null is a character device, not a regular file.")
        << besideBox.arg(QStringLiteral("指向 /dev/null 的链接，而 /dev/null 是一个字符设备"));
    QTest::newRow("a folder named KOPR.mdb-journal")
        << "journal folder" << prog << false << 1 << besideSetup + QStringLiteral("a folder, not a file.")
        << besideBox.arg(QStringLiteral("一个文件夹"));
    // A file system mounted read-only refuses every user, root too: it is named as what refuses
    // the write. (A start reads such a file; only a write is refused.)
    const QString readOnlyDisk = QStringLiteral("KOPR.mdb: no user may write %1/prog/KOPR.mdb: the file system that "
                                                "holds it is mounted read-only (");
    QTest::newRow("a read-only file system") << "read-only file system" << prog << false << 1 << readOnlyDisk << QString();
    QTest::newRow("a read-only file system, unprivileged")
        << "read-only file system" << prog << true << 1 << readOnlyDisk << QString();
    QTest::newRow("a read-only file system without KOPR.mdb")
        << "read-only file system, no file" << prog << false << 1
        << QStringLiteral("KOPR.mdb cannot be opened: no user may write %1/prog, where KOPR.mdb is to be made: the file "
                          "system that holds it is mounted read-only (")
        << QString();
    // A first kopr-setup cut off after its mark and before the file, or before the file's first
    // write: made anew; a start says to run kopr-setup, and ends.
    const QString ends = QStringLiteral("程序没有改动任何文件，将退出。");
    QTest::newRow("the mark alone")
        << "mark" << prog << false << 0
        << QStringLiteral("KOPR.mdb is missing beside the mark .kopr-setup-making-KOPR.mdb of a kopr-setup that did "
                          "not complete making it: it is made now.")
        << QStringLiteral("找不到数据库文件 %1/prog/KOPR.mdb，旁边只有 kopr-setup 新建它时留下的标记 "
                          ".kopr-setup-making-KOPR.mdb：新建没有完成。请运行 kopr-setup，它会做出这个文件。") + ends;
    QTest::newRow("the mark and an empty KOPR.mdb")
        << "mark, empty" << prog << false << 0
        << QStringLiteral("KOPR.mdb is empty (0 bytes): a first kopr-setup was cut off as it made it, and it is made "
                          "anew.")
        << QStringLiteral("数据库文件 %1/prog/KOPR.mdb 是空的（0 字节），旁边有 kopr-setup 新建它时留下的标记 "
                          ".kopr-setup-making-KOPR.mdb：新建没有完成，其中没有任何数据。"
                          "请运行 kopr-setup，它会重新做出这个文件。") + ends;
    // A first kopr-setup whose disk filled as it made the tables: the file holds some of them. A
    // start never opens it; the next kopr-setup completes it.
    QTest::newRow("the mark and a half-made KOPR.mdb")
        << "half made" << prog << false << 0
        << QStringLiteral("KOPR.mdb stands half made beside the mark .kopr-setup-making-KOPR.mdb of a kopr-setup that "
                          "did not complete making it: it is completed now.")
        << QStringLiteral("数据库文件 %1/prog/KOPR.mdb 没有做完：旁边有 kopr-setup 新建它时留下的标记 "
                          ".kopr-setup-making-KOPR.mdb，新建没有完成（kopr-setup 被中断，或磁盘已满），其中的表不全，"
                          "不能使用。请运行 kopr-setup（若它正在运行，请等它结束），它会做完这个文件。") + ends;
    // Cut before its first write reached the file: the journal of that write beside it, with the
    // mark, or what is left of the three (the mark or the file lost, say, to a restore); in every
    // combination a start names what stands, says the making did not complete, and ends.
    const QString emptyBeside = QStringLiteral("KOPR.mdb is empty (0 bytes), and KOPR.mdb-journal beside it is the "
                                               "journal of a new database's first write, cut off");
    const QString journalAlone = QStringLiteral("KOPR.mdb-journal stands without its KOPR.mdb, and is the journal of a "
                                                "new database's first write, cut off: it holds no data, and KOPR.mdb "
                                                "is made anew.");
    const QString creationJournal = QStringLiteral("新建数据库时第一次写入的日志 KOPR.mdb-journal");
    const QString markAnd = QStringLiteral(" kopr-setup 新建它时留下的标记 .kopr-setup-making-KOPR.mdb，以及");
    const QString emptyBox = QStringLiteral("数据库文件 %1/prog/KOPR.mdb 是空的（0 字节），旁边有%2：新建没有完成，"
                                            "文件和日志中都没有任何数据。请运行 kopr-setup，它会重新做出这个文件。");
    const QString missingBox = QStringLiteral("找不到数据库文件 %1/prog/KOPR.mdb，旁边只有%2：新建没有完成，该日志中没有"
                                              "任何数据。请运行 kopr-setup，它会做出这个文件。");
    QTest::newRow("the mark, an empty KOPR.mdb and the journal of its first write")
        << "creation journal" << prog << false << 0 << emptyBeside
        << QString(emptyBox).replace(QStringLiteral("%2"), markAnd + creationJournal) + ends;
    QTest::newRow("an empty KOPR.mdb and the journal of its first write, no mark")
        << "creation journal, no mark" << prog << false << 0 << emptyBeside
        << QString(emptyBox).replace(QStringLiteral("%2"), creationJournal) + ends;
    QTest::newRow("the mark and the journal of its first write, no KOPR.mdb")
        << "creation journal, no file" << prog << false << 0 << journalAlone
        << QString(missingBox).replace(QStringLiteral("%2"), markAnd + creationJournal) + ends;
    // Never told as a journal whose file was moved away: it holds nothing of a file.
    QTest::newRow("the journal of its first write alone")
        << "creation journal alone" << prog << false << 0 << journalAlone
        << QString(missingBox).replace(QStringLiteral("%2"), creationJournal) + ends;
    // A run that made nothing leaves no mark: an empty file put in place later (a restore that
    // failed) holds no data, and is refused.
    const QString empty = QStringLiteral("KOPR.mdb is empty (0 bytes) and holds no data: %1/prog/KOPR.mdb");
    const QString noDataBox = QStringLiteral("数据库文件 %1/prog/KOPR.mdb 是空的（0 字节），没有任何数据：请放回它的备份，"
                                             "或删除它后运行 kopr-setup 新建一个空的数据库。");
    QTest::newRow("a run failed on a folder named KOPR.mdb, then an empty KOPR.mdb")
        << "folder, then empty" << prog << false << 1 << empty << noDataBox;
    QTest::newRow("a run failed on a link to nowhere, then an empty KOPR.mdb")
        << "link to nowhere, then empty" << prog << false << 1 << empty << noDataBox;
    // Nothing on the path is at fault: the open itself fails.
    QTest::newRow("a run whose open met a failing disk, then an empty KOPR.mdb")
        << "failing disk, then empty" << prog << false << 1 << empty << noDataBox;
    // An immutable folder (chattr +i) refuses every user, root too, with EPERM: named as such, never
    // as a file that is missing or a user without rights.
    QTest::newRow("an immutable program folder without KOPR.mdb")
        << "immutable program folder" << prog << false << 1
        << QStringLiteral("KOPR.mdb cannot be made: the folder %1/prog is immutable (chattr +i): no user may make "
                          "%1/prog/KOPR.mdb in it, root neither.\nNothing was made or changed. Take the flag off that "
                          "folder (chattr -i, as the administrator) and run kopr-setup again.")
        << QStringLiteral("找不到数据库文件 %1/prog/KOPR.mdb");
    QTest::newRow("the program folder to be made in an immutable folder")
        << "immutable" << "immutable/prog" << false << 1
        << QStringLiteral("The program folder %1/immutable/prog cannot be made: the folder %1/immutable is immutable "
                          "(chattr +i): no user may make %1/immutable/prog in it, root neither.")
        << QString();
    // A start reads it: only a write is refused (see aWriteNoUserMayMakeSaysSo).
    QTest::newRow("an immutable KOPR.mdb")
        << "immutable KOPR.mdb" << prog << false << 1
        << QStringLiteral("KOPR.mdb: no user may write %1/prog/KOPR.mdb, root neither: it is immutable (chattr +i) "
                          "(attempt to write a readonly database). Take the flag off it (chattr -i, as the "
                          "administrator) and run kopr-setup again.")
        << QString();
    // Nothing is written there, so the flag is no obstacle.
    QTest::newRow("KOPR.mdb in an immutable program folder")
        << "immutable program folder, KOPR.mdb" << prog << false << 0 << QStringLiteral("KOPR.mdb ready") << QString();
}

// kopr-setup and a start name what keeps KOPR.mdb from being opened or made, as it stands: what is
// missing (behind a link, the link), the folder the user may not enter or write, a folder or a file
// where the other should be, a loop of links; "may not write" only where a write is what failed.
// A pipe or a device in the file's place is named as no regular file, and never read; a file
// system mounted read-only as what refuses every user. A run that makes nothing leaves no mark of
// a run that made the file; a start beside the mark of one cut off (the file missing, empty or
// half made) says to run kopr-setup and ends, and the next run makes or completes the file.
void KoprFileTest::whatKeepsKoprFromOpeningIsNamed()
{
    QFETCH(QString, situation);
    QFETCH(QString, programFolder);
    QFETCH(bool, unprivileged);
    QFETCH(int, status);
    QFETCH(QString, setupTold);
    QFETCH(QString, startTold);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    const int user = unprivileged && ::geteuid() == 0 ? kNobody : -1;
    if (user >= 0)
        for (QDir up(root); up.cdUp() && !up.isRoot();)
            if (!(QFileInfo(up.path()).permissions() & QFile::ExeOther))
                QSKIP(qPrintable(QStringLiteral("the unprivileged user cannot enter ") + up.path()));
    constexpr QFile::Permissions kEveryoneReads = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    constexpr QFile::Permissions kEveryoneWrites = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    constexpr QFile::Permissions kEveryoneEnters = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    constexpr QFile::Permissions kAll = kEveryoneReads | kEveryoneWrites | kEveryoneEnters;
    constexpr QFile::Permissions kReadOnly = kEveryoneReads | kEveryoneEnters;
    constexpr QFile::Permissions kLocked = QFile::ReadOwner | QFile::WriteOwner;  // entered by root alone
    const auto in = [&](const QString& name) { return root + QLatin1Char('/') + name; };
    const QString folder = in(programFolder);
    const QString kopr = folder + QStringLiteral("/KOPR.mdb");
    const QString mark = folder + QStringLiteral("/.kopr-setup-making-KOPR.mdb");
    kopr::SetProgramFolder(folder);  // for this test's own connections
    const auto named = [&](const QString& text) { return QString(text).replace(QStringLiteral("%1"), root); };
    bool mounted = false;  // a file system of the test's own on the program folder
    ImmutableFlags immutable;  // taken off before the folders are let again
    // Every folder the test makes may be entered and written again as it ends.
    const auto restore = qScopeGuard([&] {
        immutable.clear();
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        for (const QString& each : {root, folder, in(QStringLiteral("locked")), in(QStringLiteral("read-only"))})
            QFile::setPermissions(each, kAll);
    });
    QVERIFY(QFile::setPermissions(root, kAll));
    const QString driver = in(QStringLiteral("driver.so"));
    QVERIFY(QFile::copy(kDriver, driver) && QFile::setPermissions(driver, kEveryoneReads | QFile::WriteOwner));
    const bool folderStands = situation != QLatin1String("read-only") && situation != QLatin1String("file") &&
                              situation != QLatin1String("folder link to nowhere") &&
                              situation != QLatin1String("immutable");
    if (folderStands) {
        QVERIFY(QDir().mkpath(folder) && QFile::setPermissions(folder, kAll));
        QVERIFY(QFile::copy(QStringLiteral(KOPR_PROGRAMS_DIR "/Brevik"), folder + QStringLiteral("/Brevik")) &&
                QFile::setPermissions(folder + QStringLiteral("/Brevik"), kReadOnly | QFile::WriteOwner));
    }
    if (situation.startsWith(QLatin1String("link to nowhere"))) {
        QVERIFY(QFile::link(in(QStringLiteral("nowhere/KOPR.mdb")), kopr));
    } else if (situation == QLatin1String("link to a missing file")) {
        QVERIFY(QDir().mkdir(in(QStringLiteral("target"))));
        QVERIFY(QFile::link(in(QStringLiteral("target/KOPR.mdb")), kopr));
    } else if (situation == QLatin1String("link to itself")) {
        QVERIFY(QFile::link(QStringLiteral("KOPR.mdb"), kopr));
    } else if (situation == QLatin1String("folder link to nowhere")) {
        QVERIFY(QFile::link(in(QStringLiteral("nowhere/prog")), folder));
    } else if (situation.startsWith(QLatin1String("folder"))) {
        QVERIFY(QDir().mkdir(kopr));
    } else if (situation == QLatin1String("locked")) {
        QVERIFY(QFile::setPermissions(in(QStringLiteral("locked")), kLocked));
    } else if (situation == QLatin1String("link into locked")) {
        QVERIFY(runSetup(in(QStringLiteral("locked/in"))).status == 0);
        QVERIFY(QFile::setPermissions(in(QStringLiteral("locked/in/KOPR.mdb")), kEveryoneReads | kEveryoneWrites));
        QVERIFY(QFile::setPermissions(in(QStringLiteral("locked")), kLocked));
        QVERIFY(QFile::link(in(QStringLiteral("locked/in/KOPR.mdb")), kopr));
    } else if (situation == QLatin1String("read-only")) {
        QVERIFY(QDir().mkdir(in(QStringLiteral("read-only"))));
        QVERIFY(QFile::setPermissions(in(QStringLiteral("read-only")), kReadOnly));
    } else if (situation == QLatin1String("file")) {
        QFile file(in(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (situation == QLatin1String("read-only program folder")) {
        QVERIFY(QFile::setPermissions(folder, kReadOnly));
    } else if (situation == QLatin1String("unreadable")) {
        QVERIFY(runSetup(folder).status == 0);
        // Root reads whatever it may not: the file is then kept from the test's own user alike.
        QVERIFY(QFile::setPermissions(kopr, user >= 0 ? QFile::ReadOwner | QFile::WriteOwner : QFile::WriteOwner));
    } else if (situation.startsWith(QLatin1String("creation journal"))) {
        const Setup cut = runSetup(folder, 0,
                                   {QStringLiteral("LD_PRELOAD=") + kWriteCut, QStringLiteral("KOPR_CUT_FILE=KOPR.mdb"),
                                    QStringLiteral("KOPR_CUT_AT=1")});
        QVERIFY2(cut.status == kCutStatus && QFileInfo(kopr).size() == 0 && QFileInfo::exists(mark) &&
                     QFileInfo(kopr + QStringLiteral("-journal")).size() > 0,
                 qPrintable(cut.told));
        if (situation.endsWith(QLatin1String("no mark")) || situation.endsWith(QLatin1String("alone")))
            QVERIFY(QFile::remove(mark));
        if (situation.endsWith(QLatin1String("no file")) || situation.endsWith(QLatin1String("alone")))
            QVERIFY(QFile::remove(kopr));
    } else if (situation.startsWith(QLatin1String("read-only file system"))) {
        const QByteArray at = QFile::encodeName(folder);
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=16m,mode=0777") != 0)
            QSKIP("no file system can be mounted here (that takes root)");
        mounted = true;
        if (!situation.endsWith(QLatin1String("no file")))
            QVERIFY(runSetup(folder).status == 0);
        QVERIFY(::mount("tmpfs", at.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16m,mode=0777") == 0);
    } else if (situation == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(kopr).constData(), 0666) == 0);
    } else if (situation == QLatin1String("link to /dev/null")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), kopr));
    } else if (situation.startsWith(QLatin1String("journal "))) {
        QCOMPARE(runSetup(folder).status, 0);
        const QString journal = kopr + QStringLiteral("-journal");
        if (situation.endsWith(QLatin1String("pipe")))
            QVERIFY(::mkfifo(QFile::encodeName(journal).constData(), 0666) == 0);
        else if (situation.endsWith(QLatin1String("/dev/null")))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), journal));
        else
            QVERIFY(QDir().mkdir(journal));
    } else if (situation == QLatin1String("half made")) {
        const Setup cut = runSetup(folder, 100 * 1024);
        QVERIFY2(cut.status == 1 && QFileInfo::exists(mark) && QFileInfo(kopr).size() > 0 &&
                     cut.told.contains(QStringLiteral("KOPR.mdb stays half made beside the mark")),
                 qPrintable(cut.told));
        QVERIFY(!cut.printed.contains(QStringLiteral("ready")));
    } else if (situation.startsWith(QLatin1String("immutable"))) {
        if (situation.contains(QLatin1String("KOPR.mdb")))
            QVERIFY(runSetup(folder).status == 0);
        const QString flagged = situation == QLatin1String("immutable KOPR.mdb") ? kopr
                                : situation == QLatin1String("immutable") ? in(QStringLiteral("immutable"))
                                                                           : folder;
        QVERIFY(QDir().mkpath(QFileInfo(flagged).absolutePath()) && (QFileInfo::exists(flagged) || QDir().mkdir(flagged)));
        if (!immutable.set(flagged))
            QSKIP(kNoImmutableFlag);
    } else if (situation.startsWith(QLatin1String("mark"))) {
        QFile markFile(mark);
        QVERIFY(markFile.open(QIODevice::WriteOnly));
        QFile file(kopr);
        if (situation.endsWith(QLatin1String("empty")))
            QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (situation.endsWith(QLatin1String(", then empty"))) {
        const QStringList failingDisk{QStringLiteral("LD_PRELOAD=") + kIoError, QStringLiteral("KOPR_EIO=open"),
                                      QStringLiteral("KOPR_EIO_FILE=KOPR.mdb")};
        const Setup failed =
            runSetup(folder, 0, situation.startsWith(QLatin1String("failing disk")) ? failingDisk : QStringList(), user);
        QVERIFY2(failed.status == 1 && !QFileInfo::exists(mark) && !failed.told.contains(QStringLiteral("may not")),
                 qPrintable(failed.told));
        // What the run failed on goes (the folder, the link), and an empty file takes its place.
        const QFileInfo failedOn(kopr);
        if (failedOn.isDir() && !failedOn.isSymLink())
            QVERIFY(QDir().rmdir(kopr));
        else if (failedOn.exists() || failedOn.isSymLink())
            QVERIFY(QFile::remove(kopr));
        QFile file(kopr);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList standing = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);

    if (!startTold.isEmpty()) {
        const QString box = named(startTold);
        // Every file as it stood, byte for byte (nothing in the folder that is no file is read).
        QList<QByteArray> bytes;
        for (const QString& name : standing)
            bytes << (QFileInfo(folder + QLatin1Char('/') + name).isFile() ? fileBytes(folder + QLatin1Char('/') + name)
                                                                           : QByteArray());
        ClerkRun run;
        QVERIFY(run.start(folder + QStringLiteral("/Brevik"), driver,
                          QStringLiteral("told:%1;answer:Ok;loginexit").arg(box.left(8)), QString(), QString(), user));
        run.finish();
        const QByteArray output = run.output();
        QVERIFY2(run.endedWell() && output.contains("driver: told " + box.toUtf8() + '\n'), output.constData());
        // A box that says the program ends is the only one, and no login window follows it.
        if (box.endsWith(QStringLiteral("将退出。")))
            QVERIFY2(output.count("driver: told ") == 1 && !output.contains("driver: loginexit"), output.constData());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                 standing);
        for (qsizetype i = 0; i < standing.size(); ++i)
            QVERIFY2(!QFileInfo(folder + QLatin1Char('/') + standing.at(i)).isFile() ||
                         fileBytes(folder + QLatin1Char('/') + standing.at(i)) == bytes.at(i),
                     qPrintable(standing.at(i)));
    }

    const Setup setup = runSetup(folder, 0, {}, user);
    const QString told = setup.told + setup.printed;
    QVERIFY2(setup.status == status && told.contains(named(setupTold)), qPrintable(told));
    // Only where a write of the folder is what failed is that told.
    QVERIFY2(setupTold.contains(QStringLiteral("may not write")) || !told.contains(QStringLiteral("may not write")),
             qPrintable(told));
    if (status == 0) {
        QVERIFY(setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")));
        QCOMPARE(integrityCheck(kopr), QStringLiteral("ok"));
    } else {
        QVERIFY2(setup.told.contains(QStringLiteral("Nothing was made or changed")) ||
                     setup.told.contains(QStringLiteral("Take the flag off it")) ||
                     setup.told.contains(QStringLiteral("Put a backup of it in its place")) ||
                     setup.told.contains(QStringLiteral("Mount it writable")) ||
                     setup.told.contains(QStringLiteral("Run kopr-setup as a user")),
                 qPrintable(setup.told));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                 standing);
    }
    QVERIFY(!QFileInfo::exists(mark));
}

void KoprFileTest::aDamagedFileIsReadOnce_data()
{
    QTest::addColumn<QString>("by");  // "program" (a start), "setup"
    QTest::newRow("a start") << "program";
    QTest::newRow("kopr-setup") << "setup";
}

// A file whose first page is damaged is read at most once through before it is told damaged: the
// verdict that the bytes read through (not a failing disk) is reached once per start or kopr-setup
// run, however often the file is opened. The bytes are counted as the program reads them.
void KoprFileTest::aDamagedFileIsReadOnce()
{
    QFETCH(QString, by);
    TestFolder folder;
    QVERIFY(folder.make());
    {
        db::Connection c;
        QVERIFY(c.open(folder.kopr()));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE \"Filler\" (\"Bytes\" BLOB)")));
        QVERIFY(c.exec(QStringLiteral("INSERT INTO \"Filler\" WITH RECURSIVE \"n\"(\"i\") AS (SELECT 1 UNION ALL "
                                      "SELECT \"i\" + 1 FROM \"n\" WHERE \"i\" < 8000) SELECT randomblob(1000) FROM \"n\"")));
    }
    QFile file(folder.kopr());
    const qint64 size = file.size();
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(100) && file.write(QByteArray(3996, char(0xA5))) == 3996);
    file.close();
    const QRegularExpression counted(QStringLiteral("io-error: (\\d+) bytes read from KOPR.mdb"));
    QString output;
    if (by == QLatin1String("setup")) {
        const Setup setup = runSetup(folder.path(), 0,
                                     {QStringLiteral("LD_PRELOAD=") + kIoError, QStringLiteral("KOPR_EIO=count"),
                                      QStringLiteral("KOPR_EIO_FILE=KOPR.mdb")});
        QCOMPARE(setup.status, 1);
        QVERIFY2(setup.told.startsWith(QStringLiteral("KOPR.mdb is damaged")), qPrintable(setup.told));
        output = setup.told;
    } else {
        qputenv("KOPR_EIO", "count");
        qputenv("KOPR_EIO_FILE", "KOPR.mdb");
        ClerkRun run;
        const bool started = run.start(folder.program(), kDriver + QLatin1Char(':') + kIoError,
                                       QStringLiteral("told:已损坏;answer:Ok;loginexit"), folder.password());
        qunsetenv("KOPR_EIO");
        qunsetenv("KOPR_EIO_FILE");
        QVERIFY(started);
        run.finish();
        output = QString::fromUtf8(run.output());
        QVERIFY2(run.endedWell() && output.contains(QStringLiteral("driver: told 数据库文件 KOPR.mdb 已损坏")),
                 qPrintable(output));
    }
    const QRegularExpressionMatch bytes = counted.match(output);
    QVERIFY2(bytes.hasMatch(), qPrintable(output));
    qInfo("%s read %lld bytes of a file of %lld", qPrintable(by), bytes.captured(1).toLongLong(), size);
    // Once through, and the pages SQLite reads as it meets the damage.
    QVERIFY2(bytes.captured(1).toLongLong() < size + size / 10, qPrintable(output));
}

void KoprFileTest::aFailingDiskBesideACutWrite_data()
{
    QTest::addColumn<QString>("by");  // "setup" or "program" (a start of Brevik)
    QTest::addColumn<QString>("op");  // what fails (IoError's KOPR_EIO): "read", "write" or "sync"
    QTest::addColumn<int>("from");    // the calls of that kind on the failing file that go through
    QTest::addColumn<int>("to");      // before its disk fails: each number from `from` to `to`, one run each
    QTest::addColumn<QString>("failing");  // the file whose reads (writes, syncs) fail
    const QString kopr = QStringLiteral("KOPR.mdb");
    const QString journal = QStringLiteral("KOPR.mdb-journal");
    // The first read fails: the journal cannot even be copied for its trial.
    QTest::newRow("kopr-setup, no read of KOPR.mdb reading") << "setup" << "read" << 0 << 0 << kopr;
    QTest::newRow("a start, no read of KOPR.mdb reading") << "program" << "read" << 0 << 0 << kopr;
    // The trial copies it, and SQLite meets the failure before, as or after it takes the journal in.
    QTest::newRow("kopr-setup, after 1 to 30 reads") << "setup" << "read" << 1 << 30 << kopr;
    QTest::newRow("a start, after 1 to 6 reads") << "program" << "read" << 1 << 6 << kopr;
    // The journal's own reads fail, as it is copied for its trial, and as SQLite plays it back, early
    // (before the file changed) and late: the journal stands, and is named as the file whose read
    // failed.
    QTest::newRow("kopr-setup, the journal's reads failing after 1 to all") << "setup" << "read" << 1 << 1000 << journal;
    QTest::newRow("a start, the journal's reads failing after 6 to 24") << "program" << "read" << 6 << 24 << journal;
    // SQLite's writes of KOPR.mdb fail as it plays the journal back (it cut the file back to its
    // length first): told as a write of KOPR.mdb, never as a read.
    QTest::newRow("kopr-setup, KOPR.mdb's writes failing after 0 to all") << "setup" << "write" << 0 << 100 << kopr;
    QTest::newRow("a start, KOPR.mdb's writes failing after 0 to 2") << "program" << "write" << 0 << 2 << kopr;
    QTest::newRow("kopr-setup, KOPR.mdb's syncs failing after 0 to all") << "setup" << "sync" << 0 << 100 << kopr;
    QTest::newRow("a start, KOPR.mdb's syncs failing at once") << "program" << "sync" << 0 << 0 << kopr;
}

// A disk that fails under KOPR.mdb beside the journal of a write another program left cut: never
// told as lack of room or a damaged file, and what became of the journal is told as looking finds
// it (taken in only where it is gone and the file changed; played back only where the file
// changed). A failure as the journal is copied for its trial changes nothing, and a start then
// shows a disk error and ends. Where the journal's own reads fail as SQLite plays it back, the
// journal stands: kopr-setup says so and names the journal, and that KOPR.mdb changed only where it
// did; a start's box names the journal too. Where SQLite's write (or sync) of KOPR.mdb fails as it
// plays the journal back, kopr-setup and a start's box say that a write of KOPR.mdb failed, never a
// read. Once the disk works again, kopr-setup makes the file ready (taking the journal in).
void KoprFileTest::aFailingDiskBesideACutWrite()
{
    QFETCH(QString, by);
    QFETCH(QString, op);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, failing);
    const bool journalFails = failing != QLatin1String("KOPR.mdb");
    const bool writes = op != QLatin1String("read");
    TestFolder folder;
    QVERIFY(folder.make());
    const int writesOfTheCut = writesOf(folder.path(), kBatch, QStringLiteral("KOPR.mdb"));
    QVERIFY2(writesOfTheCut >= 4, qPrintable(QString::number(writesOfTheCut)));
    QCOMPARE(runWrite(folder.path(), kBatch, QStringLiteral("KOPR.mdb"), writesOfTheCut / 2).status, kCutStatus);
    const QString journal = folder.path() + QStringLiteral("/KOPR.mdb-journal");
    const QByteArray fileCut = fileBytes(folder.kopr());
    const QByteArray journalCut = fileBytes(journal);
    QVERIFY(!journalCut.isEmpty());
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    int takenIn = 0;
    int playedBackAndStanding = 0;
    int journalReadBeforeAChange = 0;
    for (int after = from; after <= to; ++after) {
        QVERIFY(put(folder.kopr(), fileCut) && put(journal, journalCut));
        QByteArray told;
        if (by == QLatin1String("setup")) {
            const Setup setup = runSetup(folder.path(), 0,
                                         {QStringLiteral("LD_PRELOAD=") + kIoError, QStringLiteral("KOPR_EIO=") + op,
                                          QStringLiteral("KOPR_EIO_FILE=") + failing,
                                          QStringLiteral("KOPR_EIO_AFTER=%1").arg(after)});
            // Reads of a journal, and the writes of its playback, end once SQLite has taken it in:
            // a run past them is ready, and the last of the row.
            if ((journalFails || writes) && setup.status == 0 && !QFileInfo::exists(journal))
                break;
            QCOMPARE(setup.status, 1);
            told = setup.told.toUtf8();
        } else {
            qputenv("KOPR_EIO", op.toUtf8());
            qputenv("KOPR_EIO_FILE", failing.toUtf8());
            qputenv("KOPR_EIO_AFTER", QByteArray::number(after));
            ClerkRun run;
            const bool started = run.start(folder.program(), kDriver + QLatin1Char(':') + kIoError,
                                           QStringLiteral("told:磁盘或文件系统出错;answer:Ok;loginexit"),
                                           folder.password());
            qunsetenv("KOPR_EIO");
            qunsetenv("KOPR_EIO_FILE");
            qunsetenv("KOPR_EIO_AFTER");
            QVERIFY(started);
            run.finish();
            told = run.output();
            QVERIFY2(run.endedWell(), told.constData());
            // One box, the disk's: a write of KOPR.mdb where one failed, else a read of the file
            // whose read failed.
            QCOMPARE(told.count("driver: told "), qsizetype(1));
            QVERIFY2(!told.contains("空间") &&
                         (writes ? told.contains("driver: told 读取 KOPR.mdb 前要先用旁边的 KOPR.mdb-journal 撤销未完成的"
                                                 "写入，但写入 KOPR.mdb 时磁盘或文件系统出错，KOPR.mdb-journal 仍留在旁边，"
                                                 "暂时无法读取数据。请检查磁盘后再试。\n")
                                 : told.contains("读取 " + failing.toUtf8() + " 时磁盘或文件系统出错")),
                     told.constData());
        }
        const QByteArray context = "after " + QByteArray::number(after) + ' ' + op.toUtf8() + "s:\n" + told;
        const bool changed = fileBytes(folder.kopr()) != fileCut;
        const bool journalGone = !QFileInfo::exists(journal);
        QVERIFY2(!told.contains("Make room") && !told.contains("no copy of") && !told.contains("damaged") &&
                     !told.contains("已损坏") && !told.contains("malformed"),
                 context.constData());
        if (after == 0 && !journalFails && !writes) {
            QVERIFY2(!changed && !journalGone, context.constData());
            QVERIFY2(by == QLatin1String("setup")
                         ? told.startsWith("KOPR.mdb-journal stands beside KOPR.mdb and could not be tried on a copy "
                                           "first: a read of " + folder.kopr().toUtf8() +
                                           " failed: disk I/O error (Input/output error)\nNothing was changed. Check "
                                           "the disk and run kopr-setup again.\n")
                         : told.contains("driver: told KOPR.mdb 旁有 KOPR.mdb-journal，需要先在副本上试用它，但复制时读取 "
                                         "KOPR.mdb 时磁盘或文件系统出错，暂时无法读取数据。请检查磁盘后再试。程序没有改动任何"
                                         "文件，将退出。\n") &&
                               told.contains("KOPR.mdb-journal could not be tried on a copy: a read of KOPR.mdb failed: "
                                             "disk I/O error (Input/output error)"),
                     context.constData());
        }
        // kopr-setup names what failed as SQLite took the journal in, and that KOPR.mdb changed only
        // where it did.
        const QByteArray failed = !writes            ? "a read of " + journal.toUtf8() + " failed"
                                  : op == "write"    ? "a write of " + folder.kopr().toUtf8() + " failed"
                                                     : "a sync of " + folder.kopr().toUtf8() + " to the disk failed";
        const QByteArray playback = "KOPR.mdb cannot be opened: SQLite began to take KOPR.mdb-journal in" +
                                    QByteArray(changed ? " (KOPR.mdb changed)" : "") + ", and " + failed +
                                    ": disk I/O error (Input/output error)" +
                                    QByteArray(changed ? "" : "; KOPR.mdb did not change") +
                                    ".\nKOPR.mdb-journal stays beside it. Check the disk; once it is mended, run "
                                    "kopr-setup again: it takes the journal in.\n";
        // The journal taken in is told before the failure; a journal still there is not.
        const qsizetype takenAt = told.indexOf("KOPR.mdb-journal was written for");
        if (journalGone) {
            QVERIFY2(changed && takenAt >= 0 && told.indexOf("was taken in", takenAt) >= 0 &&
                         (by != QLatin1String("setup") || takenAt < told.indexOf("disk I/O error")),
                     context.constData());
            ++takenIn;
        } else if (changed) {
            // Only a failing read of the journal, or a failing write of the file, stops SQLite as it
            // plays it back.
            QVERIFY2((journalFails || writes) && !told.contains("was taken in"), context.constData());
            QVERIFY2(fileBytes(journal) == journalCut, context.constData());
            QVERIFY2(by == QLatin1String("setup")
                         ? told.startsWith(playback)
                         : told.contains("KOPR.mdb-journal was written for KOPR.mdb and was played back into it, and "
                                         "still stands beside it"),
                     context.constData());
            ++playedBackAndStanding;
        } else {
            QVERIFY2(!told.contains("was taken in") && !told.contains("played back"), context.constData());
            QVERIFY2(fileBytes(journal) == journalCut, context.constData());
            // The journal whose read failed early in its playback is named, never KOPR.mdb's read.
            if ((journalFails || writes) && by == QLatin1String("setup") && !told.contains("could not be tried")) {
                QVERIFY2(told.startsWith(playback), context.constData());
                ++journalReadBeforeAChange;
            }
        }
        QVERIFY2(!journalFails || !told.contains("a read of " + folder.kopr().toUtf8() + " failed"), context.constData());
        QVERIFY2(!writes || (!told.contains("a read of") && !told.contains("读取 KOPR.mdb 时")), context.constData());
        // A start's log says what kept the journal there, once the trial judged it.
        if (!journalGone && !changed && by == QLatin1String("program") && !told.contains("could not be tried"))
            QVERIFY2(told.contains("KOPR.mdb-journal was written for KOPR.mdb and still stands beside it, not taken in: "
                                   "opening KOPR.mdb failed before SQLite took it in (disk I/O error"),
                     context.constData());
    }
    if (from < to && !journalFails && !writes)
        QVERIFY2(takenIn > 0, "no run met the failure after the journal was taken in");
    if (journalFails || writes)
        QVERIFY2(playedBackAndStanding > 0, "no run met the failure as the journal was played back");
    if (journalFails && by == QLatin1String("setup"))
        QVERIFY2(journalReadBeforeAChange > 0, "no run met the journal's failure before KOPR.mdb changed");
    const Setup later = runSetup(folder.path());
    QVERIFY2(later.status == 0 && later.printed.startsWith(QStringLiteral("KOPR.mdb ready")), qPrintable(later.told));
    QCOMPARE(integrityCheck(folder.kopr()), QStringLiteral("ok"));
    QCOMPARE(besideKopr(folder.path()), QStringList());
}

void KoprFileTest::foreignJournalToldToAClerkWhoMayWriteNothing_data()
{
    QTest::addColumn<QString>("beside");  // "journal": another installation's cut write's; "log": its log
    QTest::newRow("another installation's journal") << "journal";
    QTest::newRow("another installation's log") << "log";
}

// A clerk who may write neither KOPR.mdb nor the folder, beside a journal or log another
// installation's program left: the bytes prove it another file's, and the start says so and ends,
// never telling it as the file's own unfinished write; kopr-setup run by that clerk says the same,
// status 1. Nothing changes, and the administrator's kopr-setup sets it aside, every row kept.
void KoprFileTest::foreignJournalToldToAClerkWhoMayWriteNothing()
{
    QFETCH(QString, beside);
    TestFolder folder;
    QVERIFY(folder.make());
    const QStringList kept = numbered(QStringLiteral("kept"), 30);
    QVERIFY(addUsers(folder.kopr(), kept));
    const QString name = beside == QLatin1String("journal") ? QStringLiteral("KOPR.mdb-journal") : QStringLiteral("KOPR.mdb-wal");
    {
        TestFolder other;
        QVERIFY(other.make());
        QVERIFY(addUsers(other.kopr(), numbered(QStringLiteral("other"), 40)));
        if (beside == QLatin1String("journal")) {
            const int writes = writesOf(other.path(), kBatch, QStringLiteral("KOPR.mdb"));
            QVERIFY2(writes >= 4, qPrintable(QString::number(writes)));
            QCOMPARE(runWrite(other.path(), kBatch, QStringLiteral("KOPR.mdb"), writes / 2).status, kCutStatus);
        } else {
            QVERIFY(leaveInWriteAheadLog(other, numbered(QStringLiteral("logged"), 20)));
        }
        QVERIFY(copyFile(other.path() + QLatin1Char('/') + name, folder.path() + QLatin1Char('/') + name));
        kopr::SetProgramFolder(folder.path());
    }
    const QByteArray file = fileBytes(folder.kopr());
    const QByteArray besideBytes = fileBytes(folder.path() + QLatin1Char('/') + name);
    ClerkWhoOnlyReads clerk;
    const QString skip = clerk.prepare(folder, false);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));

    ClerkRun run;
    QVERIFY(run.start(folder.program(), clerk.driver(), QStringLiteral("told:不是为这个;answer:Ok"), folder.password(),
                      QString(), clerk.user()));
    run.finish();
    QVERIFY2(run.endedWell(), run.output().constData());
    QVERIFY2(run.output().contains("driver: told KOPR.mdb 旁的 " + name.toUtf8() +
                                   " 不是为这个 KOPR.mdb 写下的（程序异常结束后换过该文件），但当前用户无权在程序文件夹中"
                                   "把它改名放到一边，程序不能打开 KOPR.mdb，将退出。") &&
                 !run.output().contains("未完成的写入") && !run.output().contains("seen:frmLogin"),
             run.output().constData());
    const Setup bySetup = runSetup(folder.path(), 0, {}, clerk.user());
    QCOMPARE(bySetup.status, 1);
    QVERIFY2(bySetup.told.startsWith(name + QStringLiteral(" was not written for this KOPR.mdb")) &&
                 bySetup.told.contains(QStringLiteral("It cannot be set aside")) &&
                 !bySetup.told.contains(QStringLiteral("left unfinished")),
             qPrintable(bySetup.told));
    QVERIFY(fileBytes(folder.kopr()) == file && fileBytes(folder.path() + QLatin1Char('/') + name) == besideBytes);

    clerk.letWrite();  // the administrator, as told
    const Setup setup = runSetup(folder.path());
    QVERIFY2(setup.status == 0 && setup.told.startsWith(name + QStringLiteral(" was not written for this KOPR.mdb")),
             qPrintable(setup.told));
    QCOMPARE(userNames(folder.kopr()).mid(0, kept.size()), kept);
}

void KoprFileTest::whatNoTableReachesIsDamage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("atTheEnd");  // the pages nothing reaches any more are the file's last ones
    // A cell of the operators' table's interior page taken out, its bytes freed as SQLite frees a
    // cell's: the rows of the leaf it led to no longer read, and SQLite's check names only that
    // leaf, as a page never used.
    QTest::newRow("a cell taken out of a table's interior page, its first") << "cell first" << false;
    QTest::newRow("a cell taken out of a table's interior page, a middle one") << "cell middle" << false;
    QTest::newRow("a cell taken out of a table's interior page, its last") << "cell last" << false;
    // The last cell's child made the page's right-hand one, that cell taken out: the old
    // right-hand leaf and its rows are reached no more.
    QTest::newRow("a table's interior page given another right-hand child") << "right child" << false;
    // A value larger than a page whose cell names a copy of its overflow chain, in pages added at
    // the file's end (the header counting them): the chain itself, amid the pages in use, is
    // reached by no value.
    QTest::newRow("a value's overflow chain left for a copy of it at the file's end") << "chain" << false;
    // The same where the chain lay at the file's end, the copy in pages a deleted value freed
    // before it (taken off the free list).
    QTest::newRow("a value's overflow chain at the file's end left for a copy of it before it")
        << "chain last" << true;
    // Removed through another SQLite connection (writable_schema): the table is gone, its pages stand.
    QTest::newRow("a table's and its index's schema entries gone, their pages amid others") << "schema User" << false;
    QTest::newRow("a table's and its index's schema entries gone, their pages the file's last")
        << "schema User last" << true;
    QTest::newRow("a table's schema entry gone, its pages the file's last") << "schema operators last" << true;
}

// Pages no table reaches that held what was in use (a leaf of rows whose interior cell was taken
// out, an overflow chain no value reaches, a table whose schema entry is gone), wherever they lie
// in the file: kopr-setup calls the file damaged, with status 1, run twice and by a clerk who may
// only read it (its check comes first), and leaves the file as it is; no table is made anew. SQLite's
// own check names nothing but those pages, as never used.
void KoprFileTest::whatNoTableReachesIsDamage()
{
    QFETCH(QString, damage);
    QFETCH(bool, atTheEnd);
    TestFolder folder;
    QVERIFY(folder.make());
    const QString thousands = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) ");
    const QString users = thousands + QStringLiteral("INSERT INTO \"User\" (\"UserName\") SELECT 'user-' || i FROM n");
    const QString operators = thousands + QStringLiteral("INSERT INTO \"系统用户表\" (\"Czy\", \"pass\", \"czyqx\") "
                                                         "SELECT 'op-' || i, 'pw', '1' FROM n");
    // Some 10 000 characters, each stretch of it unlike the others: overflow pages. The filler,
    // as long, frees as many.
    QString value;
    for (int i = 0; value.size() < 10000; ++i)
        value += QStringLiteral("value-%1;").arg(i, 5, 10, QLatin1Char('0'));
    QString filler = value;
    filler.replace(QStringLiteral("value"), QStringLiteral("fillr"));
    const QString setValue = QStringLiteral("UPDATE \"路径\" SET \"路径\" = '%1' WHERE \"ID\" = 1").arg(value);
    {
        PlainSqlite tool(folder.kopr(), true);
        const bool operatorsFirst = damage.startsWith(QLatin1String("cell")) || damage == QLatin1String("right child");
        if (damage == QLatin1String("chain")) {
            QVERIFY2(tool.exec(setValue) && tool.exec(users), qPrintable(tool.error()));
        } else if (damage == QLatin1String("chain last")) {
            QVERIFY2(tool.exec(QStringLiteral("INSERT INTO \"路径\" (\"ID\", \"路径\") VALUES (2, '%1')").arg(filler)) &&
                         tool.exec(users) && tool.exec(setValue) &&
                         tool.exec(QStringLiteral("DELETE FROM \"路径\" WHERE \"ID\" = 2")),
                     qPrintable(tool.error()));
        } else if (damage.startsWith(QLatin1String("schema")) && damage.endsWith(QLatin1String(" last"))) {
            // The table made anew after the other is filled (dropped, the file vacuumed): every
            // page of it, its root too, lies past the other's.
            const QString table = damage.contains(QLatin1String("User")) ? QStringLiteral("User")
                                                                         : QStringLiteral("系统用户表");
            const QString made = tool.column(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table)).value(0);
            QVERIFY2(tool.exec(table == QLatin1String("User") ? operators : users) &&
                         tool.exec(QStringLiteral("DROP TABLE \"%1\"").arg(table)) && tool.exec(QStringLiteral("VACUUM")) &&
                         tool.exec(made) && tool.exec(table == QLatin1String("User") ? users : operators),
                     qPrintable(tool.error()));
        } else {
            QVERIFY2(tool.exec(operatorsFirst ? operators : users) && tool.exec(operatorsFirst ? users : operators),
                     qPrintable(tool.error()));
        }
    }
    QCOMPARE(pageSizeOf(folder.kopr()), 4096);
    QCOMPARE(sqliteFindings(folder.kopr()), QStringList{QStringLiteral("ok")});

    QByteArray bytes = fileBytes(folder.kopr());
    QList<quint32> unreached;  // the pages the damage leaves unreached, where the test places them
    if (damage.startsWith(QLatin1String("cell")) || damage == QLatin1String("right child")) {
        const quint32 root = rootPage(folder.kopr(), QStringLiteral("系统用户表"));
        const CellOut which = damage == QLatin1String("cell first")    ? CellOut::First
                              : damage == QLatin1String("cell middle") ? CellOut::Middle
                              : damage == QLatin1String("cell last")   ? CellOut::Last
                                                                       : CellOut::LastIntoRightChild;
        unreached << takeCellOut(bytes, root, which);
        QVERIFY2(unreached.first() != 0, qPrintable(QStringLiteral("page %1").arg(root)));
    } else if (damage.startsWith(QLatin1String("chain"))) {
        const OverflowChain chain = overflowChain(bytes, rootPage(folder.kopr(), QStringLiteral("路径")), 1);
        QVERIFY2(chain.pages.size() >= 2, qPrintable(QString::number(chain.pages.size())));
        QList<quint32> into;
        if (damage == QLatin1String("chain last")) {
            into = freePages(bytes);  // the filler's chain
            QCOMPARE(into.size(), chain.pages.size());
            QCOMPARE(get4(bytes, 36), quint32(into.size()));
            put4(bytes, 32, 0);
            put4(bytes, 36, 0);
        } else {
            for (qsizetype i = 0; i < chain.pages.size(); ++i)
                into << quint32(bytes.size() / 4096 + 1 + i);
        }
        copyChainInto(bytes, chain, into);
        countPages(bytes, quint32(bytes.size() / 4096));
        unreached = chain.pages;
    }
    QVERIFY(putBytes(folder.kopr(), bytes));
    if (damage.startsWith(QLatin1String("schema"))) {
        PlainSqlite tool(folder.kopr(), true);
        QVERIFY2(tool.exec(QStringLiteral("PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE tbl_name = '%1'")
                               .arg(damage.contains(QLatin1String("User")) ? QStringLiteral("User")
                                                                           : QStringLiteral("系统用户表"))),
                 qPrintable(tool.error()));
    }

    // What SQLite makes of it: pages never used, and nothing else, where the damage put them.
    const QByteArray damaged = fileBytes(folder.kopr());
    const QStringList findings = sqliteFindings(folder.kopr());
    const QList<quint32> never = neverUsed(findings);
    QVERIFY2(!never.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    if (!unreached.isEmpty()) {
        std::sort(unreached.begin(), unreached.end());
        QCOMPARE(never, unreached);
    }
    const quint32 pages = headerPageCount(damaged);
    QCOMPARE(qint64(pages) * 4096, qint64(damaged.size()));
    QCOMPARE(validFor(damaged), changeCounter(damaged));
    if (atTheEnd)
        QVERIFY2(lastPages(never, pages), qPrintable(findings.join(QLatin1Char('\n'))));
    else
        QVERIFY2(never.last() < pages, qPrintable(findings.join(QLatin1Char('\n'))));
    // What it cost: rows that no longer read, or a whole table; a value reads as it was.
    PlainSqlite reader(folder.kopr());
    bool read = false;
    if (damage.startsWith(QLatin1String("chain"))) {
        QCOMPARE(reader.column(QStringLiteral("SELECT \"路径\" FROM \"路径\" WHERE \"ID\" = 1")), QStringList{value});
    } else if (damage.startsWith(QLatin1String("schema"))) {
        reader.column(damage.contains(QLatin1String("User")) ? QStringLiteral("SELECT COUNT(*) FROM \"User\"")
                                                            : QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\""),
                      &read);
        QVERIFY2(!read && reader.error().startsWith(QLatin1String("no such table")), qPrintable(reader.error()));
    } else {
        const int operatorsLeft = reader.column(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\""), &read).value(0).toInt();
        QVERIFY(read);
        QVERIFY2(operatorsLeft > 0 && operatorsLeft < 3001, qPrintable(QString::number(operatorsLeft)));
        qInfo("%d of 3001 operators read; pages never used: %lld", operatorsLeft, qint64(never.size()));
    }

    const auto refused = [&](const Setup& setup, const QStringList& entries) {
        return setup.status == 1 && setup.told.startsWith(QStringLiteral("KOPR.mdb is damaged: ")) &&
               !setup.printed.contains(QStringLiteral("ready")) && fileBytes(folder.kopr()) == damaged &&
               entriesOf(folder.path()) == entries;
    };
    QStringList entries = entriesOf(folder.path());
    Setup setup = runSetup(folder.path());
    QVERIFY2(refused(setup, entries), qPrintable(QString::number(setup.status) + QLatin1Char(' ') + setup.printed + setup.told));
    qInfo("kopr-setup: %s", qPrintable(setup.told.trimmed()));
    ClerkWhoOnlyReads clerk;
    if (clerk.prepare(folder, false).isEmpty()) {
        entries = entriesOf(folder.path());
        setup = runSetup(folder.path(), 0, {}, clerk.user());
        QVERIFY2(refused(setup, entries),
                 qPrintable(QStringLiteral("by the clerk: ") + QString::number(setup.status) + QLatin1Char(' ') +
                            setup.printed + setup.told));
    }
    setup = runSetup(folder.path());
    QVERIFY2(refused(setup, entries),
             qPrintable(QStringLiteral("again: ") + QString::number(setup.status) + QLatin1Char(' ') + setup.printed + setup.told));
}

void KoprFileTest::aPageNoTableUsesBesideTheFilesOwnJournal_data()
{
    QTest::addColumn<QString>("writer");  // "tool": another SQLite tool adding 200 rows of some 300
                                          // characters (the file grows); "program": Brevik adding a user
    QTest::addColumn<QString>("by");      // what takes the journal in: "setup" or "program" (a start)
    QTest::newRow("another tool's write cut, then kopr-setup") << "tool" << "setup";
    QTest::newRow("another tool's write cut, then a start") << "tool" << "program";
    QTest::newRow("Brevik's write cut, then kopr-setup") << "program" << "setup";
    QTest::newRow("Brevik's write cut, then a start") << "program" << "program";
}

// A page no table uses past the file's last page (a byte past it, the counter pair torn, then
// another SQLite tool's commit wrote the count that holds the byte as a page), then a write of
// that file cut at its first, a middle and its last write to KOPR.mdb, and at its last to the
// journal: the journal is the file's own, and kopr-setup (ready, status 0) or a start (the login,
// then the main window) takes it in, every row as it was before the cut write, the file whole but
// for pages never used past every page in use.
void KoprFileTest::aPageNoTableUsesBesideTheFilesOwnJournal()
{
    QFETCH(QString, writer);
    QFETCH(QString, by);
    TestFolder folder;
    QVERIFY(folder.make());
    const QString journal = folder.path() + QStringLiteral("/KOPR.mdb-journal");
    {
        PlainSqlite tool(folder.kopr(), true);
        QVERIFY(tool.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                         "INSERT INTO \"User\" (\"UserName\") SELECT 'user-' || i FROM n")));
    }
    {
        QFile file(folder.kopr());
        QVERIFY(file.open(QIODevice::Append) && file.write("x", 1) == 1);
    }
    QVERIFY(tearCounter(folder.kopr(), 24));
    QVERIFY(PlainSqlite(folder.kopr(), true).exec(QStringLiteral("PRAGMA user_version = 7")));
    const QByteArray base = fileBytes(folder.kopr());
    QCOMPARE(validFor(base), changeCounter(base));
    QCOMPARE(qint64(headerPageCount(base)), base.size() / 4096 + 1);
    QCOMPARE(neverUsed(sqliteFindings(folder.kopr())), QList<quint32>{headerPageCount(base)});
    const QString allUsers = QStringLiteral("SELECT \"UserName\" FROM \"User\" ORDER BY \"UserID\"");
    const QStringList rows = PlainSqlite(folder.kopr()).column(allUsers);
    QCOMPARE(rows, numbered(QStringLiteral("user"), 3000));

    const QStringList grow{QStringLiteral("spill"),
                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                          "INSERT INTO \"User\" (\"UserName\") SELECT 'cut-' || i || printf('%.300c', '.') FROM n")};
    const QString add = QStringLiteral("login;seen:frmMain;open:frmUser;click:cmdAdd;type:txtUser=added-1;"
                                       "type:txtPW=pw-1;type:txtPW2=pw-1;click:cmdOK;seen:List1;closebox");
    const auto restore = [&] { return putBytes(folder.kopr(), base) && (!QFile::exists(journal) || QFile::remove(journal)); };
    // Brevik run with the write cut preloaded (cutAt 0: its writes to cutFile counted, returned in
    // *writes); its status.
    const auto programRun = [&](const QString& steps, const QString& cutFile, int cutAt, int* writes) {
        qputenv("KOPR_CUT_FILE", cutFile.toUtf8());
        qputenv("KOPR_CUT_AT", QByteArray::number(cutAt));
        ClerkRun run;
        const bool started = run.start(folder.program(), kDriver + QLatin1Char(':') + kWriteCut, steps, folder.password());
        qunsetenv("KOPR_CUT_FILE");
        qunsetenv("KOPR_CUT_AT");
        if (!started)
            return -1;
        run.finish();
        if (writes) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("write-cut: (\\d+) writes")).match(QString::fromUtf8(run.output()));
            *writes = m.hasMatch() && run.output().contains("driver: seen:frmMain") ? m.captured(1).toInt() : -1;
        }
        return run.process().exitStatus() == QProcess::NormalExit ? run.process().exitCode() : -1;
    };

    struct Cut {
        QString file;
        int at;
        int of;
    };
    QList<Cut> cuts;
    for (const QString& cutFile : {QStringLiteral("KOPR.mdb"), QStringLiteral("KOPR.mdb-journal")}) {
        int from = 0;  // the writes before the cut write's own
        int writes = -1;
        if (writer == QLatin1String("tool")) {
            writes = writesOf(folder.path(), grow, cutFile);
        } else {
            // A start that only logs in writes as the one that adds a user does before its add.
            QVERIFY(programRun(QStringLiteral("login;seen:frmMain;closebox"), cutFile, 0, &from) == 0 && restore());
            QVERIFY(programRun(add, cutFile, 0, &writes) == 0);
            QVERIFY(PlainSqlite(folder.kopr()).column(allUsers).contains(QStringLiteral("added-1")));
            QVERIFY(restore());
        }
        QVERIFY2(from >= 0 && writes > from,
                 qPrintable(QStringLiteral("%1: %2 writes, %3 before").arg(cutFile).arg(writes).arg(from)));
        QList<int> points{writes};
        if (cutFile == QLatin1String("KOPR.mdb"))
            points = {from + 1, (from + 1 + writes) / 2, writes};
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (const int at : std::as_const(points))
            cuts.append({cutFile, at, writes});
    }

    QStringList failures;
    for (const Cut& cut : std::as_const(cuts)) {
        const QString what = QStringLiteral("%1 write %2 of %3").arg(cut.file).arg(cut.at).arg(cut.of);
        QVERIFY(restore());
        const int status = writer == QLatin1String("tool") ? runWrite(folder.path(), grow, cut.file, cut.at).status
                                                           : programRun(add, cut.file, cut.at, nullptr);
        QVERIFY2(status == kCutStatus && QFileInfo::exists(journal), qPrintable(what));
        QString failure;
        if (by == QLatin1String("setup")) {
            const Setup setup = runSetup(folder.path());
            if (setup.status != 0 || !setup.printed.startsWith(QStringLiteral("KOPR.mdb ready")))
                failure = QStringLiteral("kopr-setup, status %1: %2").arg(setup.status).arg(setup.told.trimmed());
        } else {
            ClerkRun run;
            QVERIFY(run.start(folder.program(), kDriver, QStringLiteral("login;seen:frmMain;closebox"), folder.password()));
            run.finish();
            if (!run.endedWell() || !run.output().contains("driver: seen:frmMain"))
                failure = QStringLiteral("the start: ") + QString::fromUtf8(run.output()).trimmed().right(800);
        }
        if (failure.isEmpty() && !besideKopr(folder.path()).isEmpty())
            failure = besideKopr(folder.path()).join(QLatin1Char(' ')) + QStringLiteral(" left");
        else if (failure.isEmpty() && PlainSqlite(folder.kopr()).column(allUsers) != rows)
            failure = QStringLiteral("rows differ");
        else if (failure.isEmpty() && !wholeButForItsLastPages(folder.kopr()))
            failure = sqliteFindings(folder.kopr()).mid(0, 5).join(QStringLiteral("; "));
        if (!failure.isEmpty())
            failures << what + QStringLiteral(": ") + failure;
    }
    qInfo("%lld cut points", qint64(cuts.size()));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(KoprFileTest)
#include "test_kopr_file.moc"
