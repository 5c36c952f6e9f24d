/*
 * Turns a failed SQLite statement's QSqlError into the message a user sees, and into a logged
 * line. StatementErrorText is the entry point: it sorts the error by its primary code and then
 * looks at the file system (a read-only mount, immutable flags, the folder's write access, a
 * journal beside the file) to pick one of the text builders, each of which names the file through
 * EscapeControls. The order of its checks decides which message wins when several apply.
 * FirstReadFailure reads a file to its end to find a read error that the engine reported as
 * damage. It remembers files that read through, keyed by identity under a mutex.
 * DamageOrReadFailure uses it to turn such damage into a read I/O error.
 */
#include "FailureTexts.h"

#include "Database.h"
#include "EscapeControls.h"
#include "PathObstacle.h"
#include "TurnWaits.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kopr::db {

// Each candidate is trimmed before it is tested, so text that is only blanks falls through to the
// next one, and finally to fallback.
QString ErrorText(const QSqlError& error, const QString& fallback)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = fallback;
    return text;
}

// The native code is SQLite's extended code, and masking with 0xff gives the primary one. For
// example, SQLITE_IOERR_WRITE (778, that is 10 | 3<<8) becomes 10, SQLITE_IOERR. The result is -1
// when the code is not a number.
int SqliteCode(const QSqlError& error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return number ? code & 0xff : -1;
}

// Unlike SqliteCode, this compares the full extended code, so only these three I/O errors yield a
// word. Any other code, or one that is not a number, gives null.
const char* FileWriteFailure(const QSqlError& error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    if (!number)
        return nullptr;
    switch (code) {
    case SQLITE_IOERR_WRITE:
        return "write";
    case SQLITE_IOERR_FSYNC:
        return "sync";
    case SQLITE_IOERR_TRUNCATE:
        return "truncate";
    default:
        return nullptr;
    }
}

bool IsBusy(const QSqlError& error)
{
    return SqliteCode(error) == SQLITE_BUSY;
}

// forReaders picks the wording for waiting on readers rather than on another writer.
QString BusyText(const QString& fileName, bool forReaders)
{
    return (forReaders ? QStringLiteral("%1 正被其他程序读取，等候超时，本次没有写入任何内容，请稍后再试。")
                       : QStringLiteral("%1 正被另一个写入占用，等候超时，本次没有写入任何内容，请稍后再试。"))
        .arg(EscapeControls(fileName));
}

QString BusyReadText(const QString& fileName)
{
    return QStringLiteral("%1 正被其他程序使用，等候超时，暂时无法读取数据，请稍后再试。").arg(EscapeControls(fileName));
}

bool IsReadOnly(const QSqlError& error)
{
    return SqliteCode(error) == SQLITE_READONLY;
}

bool IsDamaged(const QSqlError& error)
{
    const int code = SqliteCode(error);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

namespace {
// How a box names what IsImmutable found immutable beside the file fileName: the file or its
// journal by name, the program folder by its path.
QString immutableName(const QString& fileName, const QString& immutable)
{
    // Only the last path component is compared, so the file and its journal are named alone, and
    // anything else is shown with its whole path.
    const QString name = QFileInfo(immutable).fileName();
    if (name == fileName || name == fileName + QStringLiteral("-journal"))
        return QStringLiteral(" %1 ").arg(EscapeControls(name));
    return QStringLiteral("程序文件夹 %1 ").arg(EscapeControls(immutable));
}
}  // namespace

QString ImmutableBeside(const QString& path)
{
    // Hands the file, its journal and its folder, in that order, to FirstImmutable.
    return FirstImmutable({path, path + QStringLiteral("-journal"), QFileInfo(path).absolutePath()});
}

// The checks run in this order: a read-only mount, then an immutable flag, then plain permissions.
// creation picks both what is said to be left beside the file and what no user may do with it.
QString UnfinishedWriteText(const QString& fileName, bool creation, bool readOnlyDisk, const QString& immutable)
{
    const QString left = creation ? QStringLiteral("新建数据库时第一次写入的日志（用它会把 %1 清空）").arg(EscapeControls(fileName))
                                  : QStringLiteral("另一个程序异常结束时未完成的写入");
    if (readOnlyDisk)
        return QStringLiteral("%1 旁留有%2，但程序文件夹所在的磁盘（文件系统）是只读挂载的，任何用户都不能%3，暂时无法读取。"
                              "请管理员把它挂载为可写，再启动程序（或运行 kopr-setup）。")
            .arg(EscapeControls(fileName), left,
                 creation ? QStringLiteral("把它改名放到一边") : QStringLiteral("撤销它"));
    if (!immutable.isEmpty()) {
        // The flag refuses every user, root too: SQLite plays the journal back into a file it may
        // write, and cannot then delete it from a folder so flagged.
        const bool folder = QFileInfo(immutable).isDir();
        // A flagged folder still lets SQLite play the journal back into the file, but not delete
        // the journal afterwards, so the wording differs from a flagged file's.
        return QStringLiteral("%1 旁留有%2，但%3被设为不可更改（immutable 标记），任何用户（包括 root）都不能%4，"
                              "暂时无法读取。请管理员用 chattr -i 去掉这个标记，再启动程序（或运行 kopr-setup）。")
            .arg(EscapeControls(fileName), left, immutableName(fileName, immutable),
                 creation ? QStringLiteral("把它改名放到一边")
                 : folder ? QStringLiteral("在撤销它之后把它删除")
                          : QStringLiteral("撤销它"));
    }
    if (creation)
        return QStringLiteral("%1 旁有新建数据库时第一次写入的日志（用它会把 %1 清空），当前用户无权把它改名放到一边，"
                              "暂时无法读取。请能写入程序文件夹的用户先启动一次程序（或运行 kopr-setup）。")
            .arg(EscapeControls(fileName));
    return QStringLiteral("%1 旁留有另一个程序异常结束时未完成的写入，当前用户无权撤销它，暂时无法读取。"
                          "请能写入程序文件夹的用户先启动一次程序（或运行 kopr-setup）。")
        .arg(EscapeControls(fileName));
}

// The checks run in this order: a read-only mount, an immutable folder, an immutable file, then
// the current user's permissions.
QString ReadOnlyText(const QString& fileName, bool readOnlyDisk, const QString& immutable)
{
    if (readOnlyDisk)
        return QStringLiteral("不能写入 %1：它所在的磁盘（文件系统）是只读挂载的，任何用户都不能写入，本次没有写入任何内容。"
                              "请管理员把它挂载为可写。")
            .arg(EscapeControls(fileName));
    if (!immutable.isEmpty() && QFileInfo(immutable).isDir())
        return QStringLiteral("不能写入 %1：它所在的程序文件夹 %2 被设为不可更改（immutable 标记），任何用户（包括 root）"
                              "都不能在其中建立写入所需的日志，本次没有写入任何内容。请管理员用 chattr -i 去掉这个标记。")
            .arg(EscapeControls(fileName), EscapeControls(immutable));
    if (!immutable.isEmpty())
        return QStringLiteral("不能写入 %1：它被设为不可更改（immutable 标记），任何用户（包括 root）都不能写入，"
                              "本次没有写入任何内容。请管理员用 chattr -i 去掉这个标记。")
            .arg(EscapeControls(fileName));
    return QStringLiteral("当前用户不能写入 %1（程序文件夹或该文件只读），本次没有写入任何内容。"
                          "请管理员给当前用户写入程序文件夹的权限。")
        .arg(EscapeControls(fileName));
}

bool OnReadOnlyFileSystem(const QString& path)
{
    // When the path does not exist yet, its folder is tested instead.
    const QString standing = QFileInfo::exists(path) ? path : QFileInfo(path).absolutePath();
    const QByteArray name = QFile::encodeName(standing);
    // An access refusal with EROFS is enough. Otherwise the mount flags from statvfs decide, and a
    // failing statvfs counts as writable.
    if (::access(name.constData(), W_OK) != 0 && errno == EROFS)
        return true;
    struct statvfs info {};
    return ::statvfs(name.constData(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

QString DamagedText(const QString& fileName)
{
    return QStringLiteral("数据库文件 %1 已损坏，无法使用：请放回它的备份。").arg(EscapeControls(fileName));
}

QString DiskFailureText(const QString& fileName, bool reads)
{
    return reads ? QStringLiteral("读取 %1 时磁盘或文件系统出错，暂时无法读取数据。请检查磁盘后再试。").arg(EscapeControls(fileName))
                 : QStringLiteral("写入 %1 时磁盘或文件系统出错，本次没有写入任何内容。请检查磁盘后再试。")
                       .arg(EscapeControls(fileName));
}

QString PlaybackWriteFailureText(const QString& fileName)
{
    return QStringLiteral("读取 %1 前要先用旁边的 %1-journal 撤销未完成的写入，但写入 %1 时磁盘或文件系统出错，"
                          "%1-journal 仍留在旁边，暂时无法读取数据。请检查磁盘后再试。")
        .arg(EscapeControls(fileName));
}

// systemError is an errno value, and 0 (no handle) gets the general text.
QString CannotOpenText(const QString& fileName, int systemError, bool reads)
{
    const QString name = EscapeControls(fileName);
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("无法打开 %1：找不到它或它所在的文件夹。").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("无法打开 %1：当前用户无权读取它或它所在的文件夹。请管理员给当前用户读取它们的权限。").arg(name);
    case EIO:
    case ENXIO:
    case ENODEV:
    case EROFS:
    case ESTALE:
        return DiskFailureText(fileName, reads);
    default:
        return QStringLiteral("无法打开 %1。请检查该文件、它所在的文件夹和磁盘后再试。").arg(name);
    }
}

QString DiskFullText(const QString& fileName)
{
    return QStringLiteral("磁盘空间不足，无法写入 %1，本次没有写入任何内容。请腾出空间后再试。").arg(EscapeControls(fileName));
}

bool OnlyReads(const QString& sql)
{
    static const QRegularExpression firstWord(QStringLiteral("^\\s*([A-Za-z]+)"));
    const QString word = firstWord.match(sql).captured(1).toUpper();
    if (word == QLatin1String("PRAGMA"))
        return !sql.contains(QLatin1Char('='));
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH") ||
           word == QLatin1String("VALUES") || word == QLatin1String("EXPLAIN");
}

// Returns 0 when the file cannot be opened or reads through to its end; otherwise it returns the
// errno of the first read that failed. EINTR is retried.
int FirstReadFailure(const QString& path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    struct stat info {};
    const bool known = ::fstat(file, &info) == 0;
    // Device, inode, size, and the modification and change times to the nanosecond: any change to
    // the file gives a new key, so it is read again. When fstat fails, known is false and the key
    // is never used.
    const std::string identity = std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
                                 std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
                                 std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) +
                                 '.' + std::to_string(info.st_ctim.tv_nsec);
    // Shared by every thread for the life of the program; the set grows by one entry for each
    // distinct identity that reads through.
    static QMutex mutex;
    static std::set<std::string> readThrough;
    {
        const QMutexLocker locker(&mutex);
        if (known && readThrough.count(identity) != 0) {
            ::close(file);
            return 0;
        }
    }
    // Reads in 1 MiB chunks and throws the bytes away; only the outcome matters.
    std::vector<char> buffer(size_t(1) << 20);
    int failure = 0;
    for (;;) {
        const ssize_t got = ::read(file, buffer.data(), buffer.size());
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        if (got < 0)
            failure = errno;
        break;
    }
    ::close(file);
    // Only a clean read-through is remembered, so a file that failed is read again on the next
    // call.
    if (failure == 0 && known) {
        const QMutexLocker locker(&mutex);
        readThrough.insert(identity);
    }
    return failure;
}

// The journal is looked at only for a read and only when it holds bytes. Otherwise the file itself
// is named.
QString FailingReadName(const QString& path, bool reads)
{
    const QString journal = path + QStringLiteral("-journal");
    // SQLite reads a journal that stands beside the file as it takes it in: where the file reads
    // through and the journal does not, the journal's read failed.
    if (reads && QFileInfo(journal).size() > 0 && FirstReadFailure(journal) != 0 &&
        FirstReadFailure(path) == 0)
        return QFileInfo(journal).fileName();
    return QFileInfo(path).fileName();
}

QString ReadFailureText(int failure)
{
    return QStringLiteral("disk I/O error (%1)").arg(QString::fromLocal8Bit(std::strerror(failure)));
}

// Only a damage error with a path is looked at again. When the file cannot be read through, the
// error is rebuilt as SQLITE_IOERR_READ with the system's text, keeping the driver text and the
// type, so that StatementErrorText reports a disk failure rather than damage.
QSqlError DamageOrReadFailure(const QSqlError& error, const QString& path)
{
    if (!IsDamaged(error) || path.isEmpty())
        return error;
    const int failure = FirstReadFailure(path);
    if (failure == 0)
        return error;
    return QSqlError(error.driverText(), ReadFailureText(failure), error.type(), QString::number(SQLITE_IOERR_READ));
}

QString StatementErrorText(const QSqlDatabase& db, const QSqlError& error, bool reads)
{
    if (!IsSqlite(db))
        return ErrorText(error);
    const QString path = db.databaseName();
    const QString fileName = QFileInfo(path).fileName();
    // While WriteStep::active() holds, a failed read is treated as part of the write.
    reads = reads && !WriteStep::active();
    const int code = SqliteCode(error);
    if (code == SQLITE_BUSY) {
        // TakeWaitedForReaders is called for every busy error, even when the read text ignores its
        // answer.
        const bool forReaders = TakeWaitedForReaders();
        return reads ? BusyReadText(fileName) : BusyText(fileName, forReaders);
    }
    const QString journal = path + QStringLiteral("-journal");
    // A write refused since the file is immutable, or the folder its journal is to be made in.
    const QString immutable = !reads && (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)
                                  ? FirstImmutable({path, QFileInfo(path).absolutePath()})
                                  : QString();
    // A READONLY read with no flag found does not stop here; it goes on to the journal check
    // below.
    if ((code == SQLITE_READONLY && !reads) || !immutable.isEmpty())
        return ReadOnlyText(fileName, OnReadOnlyFileSystem(path), immutable);
    // A read that would first have to undo a write cut short (its journal beside the file) is
    // refused to a user who may not write the file or the journal; one who may write them but not
    // the folder undoes it in the file and then fails to delete the journal, so it stays. Where
    // one of them is immutable, no user may.
    if (reads && QFileInfo::exists(journal) &&
        (code == SQLITE_READONLY || code == SQLITE_CANTOPEN ||
         (code == SQLITE_IOERR &&
          ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0)))
        return UnfinishedWriteText(fileName, OnlyACreationBeside(path), OnReadOnlyFileSystem(path),
                                   ImmutableBeside(path));
    // Damage is tested after the journal case, so a read blocked by a journal is never reported as
    // damage.
    if (IsDamaged(error))
        return DamagedText(fileName);
    if (code == SQLITE_FULL)
        return DiskFullText(fileName);
    // A write of the file that failed as a read first played back the journal beside it is told
    // as that write's failure, not as a read's.
    if (code == SQLITE_IOERR && FileWriteFailure(error))
        return reads && QFileInfo(journal).size() > 0 ? PlaybackWriteFailureText(fileName)
                                                      : DiskFailureText(fileName, false);
    if (code == SQLITE_IOERR)
        return DiskFailureText(FailingReadName(path, reads), reads);
    // CANTOPEN asks the connection for the operating system's errno. With no handle, 0 leads to
    // the general text.
    if (code == SQLITE_CANTOPEN) {
        sqlite3* handle = SqliteHandle(db);
        return CannotOpenText(fileName, handle ? sqlite3_system_errno(handle) : 0, reads);
    }
    // Anything not matched above is shown as SQLite's own text.
    return ErrorText(error);
}

// A note is added only for an I/O error with a journal beside the file, in a folder this user may
// not write, on a file this user may write. In that case the journal was played back into the file
// but could not be deleted. The note says whether the folder's immutable flag or this user's
// rights kept it there.
QString LoggedText(const QSqlError& error, const QString& path)
{
    const QString text = ErrorText(error);
    const QString folder = QFileInfo(path).absolutePath();
    if (SqliteCode(error) != SQLITE_IOERR || path.isEmpty() || !QFileInfo::exists(path + QStringLiteral("-journal")) ||
        ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ||
        ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return text;
    return QStringLiteral("%1 (%2-journal was played back into it and stays beside it: %3)")
        .arg(text, QFileInfo(path).fileName(),
             IsImmutable(folder) ? QStringLiteral("%1 is immutable (chattr +i), and no user may delete it from there")
                                       .arg(folder)
                                 : QStringLiteral("this user may not delete it from %1").arg(folder));
}

}  // namespace kopr::db
