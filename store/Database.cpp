#include "Database.h"

#include "DatabaseHeader.h"
#include "EscapeControls.h"
#include "PathObstacle.h"
#include "ProgramFolder.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

kopr::db::ConnectionPtr SharedConnection;

namespace kopr::db {
namespace {
// The database's own words of a failure the clerk is told in other words.
Q_LOGGING_CATEGORY(DatabaseLog, "kopr.database")

QAtomicInt g_connectionCounter;
// The most pages one write keeps in memory before it writes any into the file (some 256 MB of
// pages of 4 KiB).
constexpr int kSpillPages = 65536;

void bindAll(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
}

// A write-ahead log's header; each frame after it holds a page.
constexpr qint64 kLogHeaderBytes = 32;

// Whether the database file a connection reads (at path) has lost its end (see CutShort), from
// its header and size read through SQLite's own open file: closing a file of its own on the
// database would drop the locks this process holds on it, SQLite's among them (they are POSIX
// locks, the process's). Nothing for a whole file, one that is no database, and one beside a
// write-ahead log that holds pages, whose newest pages are there.
std::optional<CutShort> fileCutShort(sqlite3* connection, const QString& path)
{
    sqlite3_file* file = nullptr;
    if (!connection || sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return std::nullopt;
    unsigned char bytes[header::kBytes];
    sqlite3_int64 size = 0;
    if (file->pMethods->xRead(file, bytes, sizeof bytes, 0) != SQLITE_OK ||
        file->pMethods->xFileSize(file, &size) != SQLITE_OK || header::PageSize(bytes) == 0 ||
        QFileInfo(path + QStringLiteral("-wal")).size() > kLogHeaderBytes)
        return std::nullopt;
    CutShort cut;
    cut.size = size;
    cut.pageSize = int(header::PageSize(bytes));
    // SQLite trusts the count only while the counter it was written with is the file's, and then
    // reads no byte past the pages it counts. A pair torn as a counter was given leaves the count
    // SQLite wrote.
    if ((header::CountValid(bytes) || header::CounterTorn(bytes)) && header::PageCount(bytes) > 0) {
        cut.headerPages = header::PageCount(bytes);
        return cut.belowHeader() ? std::optional<CutShort>(cut) : std::nullopt;
    }
    return cut.size % cut.pageSize != 0 ? std::optional<CutShort>(cut) : std::nullopt;
}
// The system's error number that keeps SQLite from opening the file at path for reading; 0 where
// it opens now.
int openSystemError(const QString& path)
{
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
    const int systemError = opened == SQLITE_OK ? 0 : sqlite3_system_errno(connection);
    sqlite3_close(connection);
    return systemError;
}

// SQLite's check's finding of a page no table uses.
const QRegularExpression& unusedPageFinding()
{
    static const QRegularExpression finding(QStringLiteral("^Page (\\d+)(?: is|:) never used$"));
    return finding;
}

// The page a finding names as one no table uses; 0 for any other finding.
qint64 unusedPage(const QString& finding)
{
    const QRegularExpressionMatch match = unusedPageFinding().match(finding);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Whether the check's findings name nothing but pages no table uses (up to `counted`, where not
// 0), with the line that names the database they are in.
bool onlyUnusedPages(const QStringList& findings, qint64 counted)
{
    bool any = false;
    for (const QString& finding : findings) {
        if (finding == QLatin1String("*** in database main ***"))
            continue;
        const qint64 page = unusedPage(finding);
        if (page == 0 || (counted > 0 && page > counted))
            return false;
        any = true;
    }
    return any;
}

// The first bytes of the database file a connection reads, through SQLite's own open file (see
// fileCutShort); false where they cannot be read.
bool readHeader(sqlite3* connection, unsigned char* bytes)
{
    sqlite3_file* file = nullptr;
    return connection && sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
           file && file->pMethods && file->pMethods->xRead(file, bytes, header::kBytes, 0) == SQLITE_OK;
}

}  // namespace

QString CutShortText(const QString& path, const CutShort& cut)
{
    const QString how =
        cut.belowHeader()
            ? QStringLiteral("只有 %1 字节，少于文件头所记的 %2 页（每页 %3 字节，共 %4 字节）")
                  .arg(cut.size)
                  .arg(cut.headerPages)
                  .arg(cut.pageSize)
                  .arg(cut.headerPages * cut.pageSize)
            : QStringLiteral("%1 字节不是整页（每页 %2 字节）的倍数").arg(cut.size).arg(cut.pageSize);
    return QStringLiteral("数据库文件 %1 被截短了：%2，其中的数据不完整：请放回它的备份。").arg(EscapeControls(path), how);
}

bool IsSqlite(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

QString KoprPath()
{
    return ProgramFolder() + QStringLiteral("KOPR.mdb");
}

QString KoprMakingMark()
{
    return ProgramFolder() + QStringLiteral(".kopr-setup-making-KOPR.mdb");
}

QString KoprMakingText()
{
    const QString path = KoprPath();
    const QFileInfo file(path);
    const QString shown = EscapeControls(path);
    const bool marked = QFileInfo::exists(KoprMakingMark());
    if (marked && file.isFile() && file.size() > 0)
        return QStringLiteral("数据库文件 %1 没有做完：旁边有 kopr-setup 新建它时留下的标记 .kopr-setup-making-KOPR.mdb，"
                              "新建没有完成（kopr-setup 被中断，或磁盘已满），其中的表不全，不能使用。"
                              "请运行 kopr-setup（若它正在运行，请等它结束），它会做完这个文件。")
            .arg(shown);
    // What stands in the file's place is told by looking along its path; a file that holds
    // anything without the mark is no making's.
    const bool missing = !file.exists() && !file.isSymLink();
    if (!missing && !(file.isFile() && file.size() == 0))
        return QString();
    // The journal of a new database's first write holds nothing of an earlier file: beside a
    // missing or empty file it is what a first kopr-setup cut off before its first page reached
    // the file left (its mark with it, unless that too was lost). Any other journal or log beside
    // such a file is told as such (see SetAsideForeignJournal).
    const bool journalStands =
        QFileInfo::exists(path + QStringLiteral("-journal")) || QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool creation = journalStands && OnlyACreationBeside(path);
    if (journalStands && !creation)
        return QString();
    if (!marked && !creation)
        return QString();
    const QString markText = QStringLiteral(" kopr-setup 新建它时留下的标记 .kopr-setup-making-KOPR.mdb");
    const QString journalText = QStringLiteral("新建数据库时第一次写入的日志 KOPR.mdb-journal");
    const QString beside = marked && creation ? markText + QStringLiteral("，以及") + journalText
                           : marked           ? markText
                                              : journalText;
    if (missing)
        return QStringLiteral("找不到数据库文件 %1，旁边只有%2：新建没有完成%3。请运行 kopr-setup，它会做出这个文件。")
            .arg(shown, beside, creation ? QStringLiteral("，该日志中没有任何数据") : QString());
    return QStringLiteral("数据库文件 %1 是空的（0 字节），旁边有%2：新建没有完成，%3没有任何数据。"
                          "请运行 kopr-setup，它会重新做出这个文件。")
        .arg(shown, beside, creation ? QStringLiteral("文件和日志中都") : QStringLiteral("其中"));
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString DataSourceOf(const QString& connectionString)
{
    QString source = connectionString;
    static const QRegularExpression dataSource(QStringLiteral("Data Source=([^;]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = dataSource.match(connectionString);
    if (m.hasMatch())
        source = m.captured(1).trimmed();
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = source.section(QLatin1Char('/'), -1);
    if (fileName.compare(QStringLiteral("KOPR.mdb"), Qt::CaseInsensitive) == 0)
        return KoprPath();
    return source;
}

Rows ReadRows(QSqlQuery& query)
{
    Rows rows;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        rows.columns << record.fieldName(i);
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        rows.rows << row;
    }
    return rows;
}

QStringList RowTexts(const QSqlQuery& query, int count)
{
    QStringList row;
    row.reserve(count);
    for (int c = 0; c < count; ++c)
        row << Text(query.value(c));
    return row;
}

QString Text(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

namespace {
// Whether a statement may write the file: one that does not only read, but for a PRAGMA that sets
// only this connection's own ways (its page cache, its syncing, its waits), which writes nothing.
bool mayWriteFile(const QString& sql)
{
    static const QRegularExpression connectionOnly(
        QStringLiteral("^\\s*PRAGMA\\s+(\\w+\\s*\\.\\s*)?(cache_size|cache_spill|synchronous|busy_timeout|"
                       "foreign_keys|temp_store|case_sensitive_like|recursive_triggers|mmap_size|"
                       "wal_autocheckpoint|query_only|automatic_index|defer_foreign_keys)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return !OnlyReads(sql) && !connectionOnly.match(sql).hasMatch();
}
}  // namespace

Connection::Connection()
    : name_(QStringLiteral("kopr-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
}

bool Connection::fail(const QString& message)
{
    lastError_ = message;
    lastSqlError_ = QSqlError();
    lastSystemError_ = 0;
    lastFailureBusy_ = false;
    lastFailureTold_ = false;
    return false;
}

bool Connection::failOpen(const QString& message)
{
    fail(message);
    lastFailureTold_ = true;
    return false;
}

bool Connection::failNotOpen()
{
    // The open's own failure (a wait that ran out among them) stays the description.
    if (lastError_.isEmpty())
        return fail(QStringLiteral("数据库连接未打开"));
    return false;
}

bool Connection::failStatement(const QSqlError& failure, const QString& sql)
{
    // Qt's driver gives SQLite's primary code: its extended one (which of a read or a write of the
    // file failed) and the system's error number are the connection's, until its next call.
    sqlite3* handle = IsSqlite(db_) ? SqliteHandle(db_) : nullptr;
    const int extended = handle ? sqlite3_extended_errcode(handle) : 0;
    const int systemError = handle ? sqlite3_system_errno(handle) : 0;
    const QSqlError error = DamageOrReadFailure(
        extended != 0 && (extended & 0xff) == SqliteCode(failure)
            ? QSqlError(failure.driverText(), failure.databaseText(), failure.type(), QString::number(extended))
            : failure,
        path_);
    const QString text = StatementErrorText(db_, error, OnlyReads(sql));
    // Where the clerk's words leave out the database's own, those go to the log.
    if (!text.contains(ErrorText(error)))
        qCWarning(DatabaseLog, "%s: %s", qUtf8Printable(QFileInfo(db_.databaseName()).fileName()),
                  qUtf8Printable(LoggedText(error, path_)));
    fail(text);
    lastSqlError_ = error;
    lastSystemError_ = systemError;
    lastFailureBusy_ = IsSqlite(db_) && IsBusy(error);
    lastFailureTold_ = text != ErrorText(error);
    return false;
}

bool Connection::runTwiceIfReadOnly(bool writes, const std::function<bool(QSqlError*, QString*)>& attempt)
{
    QSqlError error;
    QString sql;
    if (writes && !payOwedCounter())
        return false;
    if (attempt(&error, &sql))
        return true;
    if (IsReadOnly(error) && reopenWritable(error)) {
        // This user may write the file now: a counter it could not give before is given first.
        if (writes && !payOwedCounter())
            return false;
        if (attempt(&error, &sql))
            return true;
    }
    return failStatement(error, sql);
}

bool Connection::payOwedCounter()
{
    QString failure;
    if (!IsSqlite(db_) || PayOwedChangeCounter(path_, &failure, SqliteHandle(db_)))
        return true;
    qCWarning(DatabaseLog, "%s: its counter of its own could not be given before a write: another program held it",
              qUtf8Printable(QFileInfo(path_).fileName()));
    fail(failure);
    lastSqlError_ = QSqlError(QString(), QStringLiteral("database is locked"), QSqlError::StatementError,
                              QString::number(SQLITE_BUSY));
    lastFailureBusy_ = true;
    lastFailureTold_ = true;
    return false;
}

bool Connection::reopenWritable(const QSqlError& error)
{
    if (!IsSqlite(db_) || (error.isValid() && !IsReadOnly(error)) || path_.isEmpty())
        return false;
    // Only a connection that opened the file read-only is helped by a new one: a folder this user
    // cannot write (no room for the journal) refuses each write anew, and allows the next. Such
    // a connection never wrote, so with no transaction open and no statement left, the write is
    // tried again whole.
    sqlite3* handle = SqliteHandle(db_);
    if (!handle || sqlite3_db_readonly(handle, "main") != 1 || !sqlite3_get_autocommit(handle) ||
        sqlite3_next_stmt(handle, nullptr) != nullptr)
        return false;
    Connection fresh;
    if (!QFileInfo(path_).isFile() || !fresh.openOrCreate(path_))
        return false;
    sqlite3* freshHandle = SqliteHandle(fresh.db_);
    if (!freshHandle || sqlite3_db_readonly(freshHandle, "main") != 0)
        return false;
    {
        // The page cache a user set (the lists' connection's) goes along.
        QSqlQuery size(db_);
        if (size.exec(QStringLiteral("PRAGMA cache_size")) && size.next())
            fresh.exec(QStringLiteral("PRAGMA cache_size = %1").arg(size.value(0).toLongLong()));
    }
    close();
    std::swap(name_, fresh.name_);
    std::swap(db_, fresh.db_);
    return true;
}

QString Connection::lastDatabaseError() const
{
    return lastSqlError_.isValid() ? ErrorText(lastSqlError_) : lastError_;
}

QString Connection::lastReadError() const
{
    if (!lastFailureBusy_)
        return lastError_;
    return BusyReadText(QFileInfo(path_).fileName());
}

bool Connection::open(const QString& pathOrConnectionString)
{
    const QString path = DataSourceOf(pathOrConnectionString);
    const QFileInfo file(path);
    // What a first kopr-setup cut off left (its mark, an empty file, the journal of its first
    // write): kopr-setup makes the file anew, or completes it.
    if (path == KoprPath()) {
        const QString making = KoprMakingText();
        if (!making.isEmpty())
            return failOpen(making);
    }
    if (!file.isFile()) {
        // What keeps the file from being found is named: a folder on its path this user may not
        // enter, a folder in its place, a link to what is missing, something that is no file.
        const PathObstacle obstacle = FindPathObstacle(file.absoluteFilePath(), PathWant::File);
        if (obstacle.kind != PathObstacle::None)
            return failOpen(PathObstacleText(path, obstacle));
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 && errno != ENOENT && errno != ENOTDIR)
            return failOpen(CannotOpenText(file.fileName(), errno));
        return failOpen(QStringLiteral("找不到数据库文件 %1").arg(EscapeControls(path)));
    }
    // SQLite takes a 0-byte file for a new database and would build one in it at the first write.
    if (file.size() == 0) {
        return failOpen(QStringLiteral("数据库文件 %1 是空的（0 字节），没有任何数据：请放回它的备份%2。")
                        .arg(EscapeControls(path), path == KoprPath() ? QStringLiteral("，或删除它后运行 kopr-setup 新建一个空的数据库")
                                                      : QString()));
    }
    const bool opened = openOrCreate(path);
    // A file this user may not read is named as such, not with its folder.
    if (!opened && ::access(QFile::encodeName(path).constData(), R_OK) != 0 && errno == EACCES) {
        lastError_ = QStringLiteral("无法打开数据库文件 %1：当前用户无权读取它。请管理员给当前用户读取它的权限。")
                         .arg(EscapeControls(path));
        return false;
    }
    if (!cutShort_)
        return opened;
    close();
    return failOpen(CutShortText(path, *cutShort_));
}

namespace {
QMutex g_wholeWithinLastPageMutex;
// Each such file's last page in use.
std::map<std::tuple<quint64, quint64, qint64>, qint64> g_wholeWithinLastPage;
}  // namespace

qint64 FoundWholeWithinLastPage(quint64 device, quint64 inode, qint64 size)
{
    const QMutexLocker locker(&g_wholeWithinLastPageMutex);
    const auto found = g_wholeWithinLastPage.find({device, inode, size});
    return found == g_wholeWithinLastPage.end() ? 0 : found->second;
}

bool Connection::openOrCreate(const QString& path)
{
    close();
    cutShort_.reset();
    path_ = path;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(path);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db_.open()) {
        const QSqlError error = DamageOrReadFailure(db_.lastError(), path);
        close();
        const QString fileName = QFileInfo(path).fileName();
        QString text;
        QString systemText;
        if (IsDamaged(error)) {
            text = DamagedText(fileName);
        } else if (SqliteCode(error) == SQLITE_IOERR) {
            text = DiskFailureText(FailingReadName(path), true);
        } else {
            // Qt's driver gives no system error: what kept SQLite from opening the file is read
            // from an open of SQLite's own, which keeps the locks this process holds on it.
            const int systemError = openSystemError(path);
            text = CannotOpenText(fileName, systemError, true);
            if (systemError != 0)
                systemText = QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
        }
        // In the clerk's words; the database's own, and the system's, go to the log.
        qCWarning(DatabaseLog, "%s: %s%s", qUtf8Printable(fileName), qUtf8Printable(LoggedText(error, path)),
                  qUtf8Printable(systemText));
        failOpen(text);
        lastSqlError_ = QSqlError(error.driverText(), ErrorText(error) + systemText, error.type(), error.nativeErrorCode());
        return false;
    }
    InstallTurnWait(db_);
    // SQLite opens any file lazily: read its catalogue now so that a file that is no database
    // fails here, with its description, rather than at the first statement. Another program's
    // exclusive lock held past the wait fails here too, before anything is written. The file's
    // length is read while this read holds its shared lock.
    QSqlQuery probe(db_);
    probe.exec(QStringLiteral("BEGIN"));
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        // A file cut below its header's count of pages is one SQLite finds damaged.
        if (IsDamaged(probe.lastError()))
            cutShort_ = fileCutShort(SqliteHandle(db_), path);
        failStatement(probe.lastError(), probe.lastQuery());
        probe = QSqlQuery();
        close();
        return false;
    }
    cutShort_ = fileCutShort(SqliteHandle(db_), path);
    probe.exec(QStringLiteral("COMMIT"));
    // A write larger than the page cache keeps its pages in memory until it commits, instead of
    // writing them into the file before, so that a program ended in the middle of a write leaves
    // the file untouched. Once the commit writes its pages, a program ended between two of them
    // leaves the file alone damaged: its journal beside it puts it right (SQLite takes it in as
    // the file is next read), so the file alone is the data only while no journal stands beside
    // it. Only a write of more than kSpillPages (far beyond what a clerk's import writes) spills,
    // to bound memory.
    probe.exec(QStringLiteral("PRAGMA cache_spill = %1").arg(kSpillPages));
    // A commit ends by deleting its journal; the folder is synced after that too, so that a power
    // cut after a reported commit cannot bring the journal back and undo the write.
    probe.exec(QStringLiteral("PRAGMA synchronous = EXTRA"));
    probe = QSqlQuery();
    if (cutShort_ && cutShort_->lastPagePartlyStands()) {
        const WholeCheck check = CheckWhole(*this);
        if (check.outcome == WholeCheck::Whole && check.unusedPages.contains(cutShort_->lastPage())) {
            qCInfo(DatabaseLog, "%s: its last page, %lld bytes short of its end, is one no table uses: no data is "
                                "missing",
                   qUtf8Printable(QFileInfo(path).fileName()), cutShort_->lastPage() * cutShort_->pageSize - cutShort_->size);
            struct stat info {};
            if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_size == cutShort_->size) {
                const QMutexLocker locker(&g_wholeWithinLastPageMutex);
                g_wholeWithinLastPage[{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size)}] = check.pages;
            }
            cutShort_.reset();
        }
    }
    lastError_.clear();
    lastFailureBusy_ = false;
    lastFailureTold_ = false;
    return true;
}

bool Connection::adopt(const QString& connectionName)
{
    close();
    name_ = connectionName;
    path_.clear();
    db_ = QSqlDatabase::database(connectionName, false);
    if (!isOpen())
        return fail(ErrorText(db_.lastError()));
    lastError_.clear();
    lastFailureBusy_ = false;
    lastFailureTold_ = false;
    return true;
}

bool Connection::isOpen() const
{
    return db_.isValid() && db_.isOpen();
}

void Connection::close()
{
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
}

bool Connection::exec(const QString& sql, const QVariantList& values, int* rowsAffected)
{
    if (!isOpen())
        return failNotOpen();
    return runTwiceIfReadOnly(mayWriteFile(sql), [&](QSqlError* error, QString* failed) {
        QSqlQuery q(db_);
        if (q.prepare(sql)) {
            bindAll(q, values);
            if (q.exec()) {
                if (rowsAffected)
                    *rowsAffected = q.numRowsAffected();
                return true;
            }
        }
        *error = q.lastError();
        *failed = q.lastQuery();
        return false;
    });
}

bool Connection::insertRow(const QString& table, const QStringList& columns,
                           const QVariantList& values)
{
    return exec(InsertStatement(table, columns), values);
}

bool Connection::updateRow(const QString& table, const QStringList& columns,
                           const QVariantList& values, const QString& keyColumn,
                           const QVariant& key, int* affected)
{
    QVariantList bound = values;
    bound << key;
    return exec(UpdateStatement(table, columns, keyColumn), bound, affected);
}

bool Connection::execEach(const QString& sql, const QList<QVariantList>& rows)
{
    if (!isOpen())
        return failNotOpen();
    // A refusal of a read-only connection can only come at the first row: none before it wrote.
    return runTwiceIfReadOnly(mayWriteFile(sql), [&](QSqlError* error, QString* failed) {
        QSqlQuery q(db_);
        bool done = q.prepare(sql);
        for (qsizetype i = 0; done && i < rows.size(); ++i) {
            bindAll(q, rows.at(i));
            done = q.exec();
        }
        if (!done) {
            *error = q.lastError();
            *failed = q.lastQuery();
        }
        return done;
    });
}

QSqlQuery Connection::query(const QString& sql, const QVariantList& values, bool* ok)
{
    *ok = false;
    if (!isOpen()) {
        failNotOpen();
        return QSqlQuery();
    }
    QSqlQuery result;
    *ok = runTwiceIfReadOnly(mayWriteFile(sql), [&](QSqlError* error, QString* failed) {
        QSqlQuery q(db_);
        q.setForwardOnly(forwardOnly_);
        if (q.prepare(sql)) {
            bindAll(q, values);
            if (q.exec()) {
                result = std::move(q);
                return true;
            }
        }
        *error = q.lastError();
        *failed = q.lastQuery();
        return false;
    });
    return result;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& values, bool* ok)
{
    bool good = false;
    QSqlQuery q = query(sql, values, &good);
    if (ok)
        *ok = good;
    if (good && q.next())
        return q.value(0);
    return QVariant();
}

QStringList Connection::columns(const QString& table, bool* ok)
{
    QStringList names;
    if (ok)
        *ok = false;
    if (!isOpen()) {
        failNotOpen();
        return names;
    }
    if (!IsSqlite(db_)) {
        const QSqlRecord record = db_.record(table);
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        if (ok)
            *ok = true;
        return names;
    }
    // Read as a statement of its own: the driver's record() gives an empty record for a table
    // it could not read, which would pass for a missing table.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(table)))) {
        failStatement(q.lastError(), q.lastQuery());
        return names;
    }
    const int name = q.record().indexOf(QStringLiteral("name"));
    while (q.next())
        names << q.value(name).toString();
    if (ok)
        *ok = true;
    return names;
}

bool Connection::begin()
{
    if (!isOpen())
        return fail(QStringLiteral("数据库连接未打开"));
    if (db_.driverName() != QLatin1String("QSQLITE")) {
        if (!db_.transaction())
            return fail(ErrorText(db_.lastError()));
        return true;
    }
    // The write lock is taken as the transaction begins: a transaction that first read and then
    // wanted to write while another connection (another program) was writing would fail at
    // once, without waiting. Begun so, it waits its turn for as long as the busy time-out allows.
    // SQLite begins it on a connection that opened the file read-only too, and refuses only its
    // writes, when nothing can be tried again: the file may have become writable since.
    reopenWritable(QSqlError());
    if (!payOwedCounter())
        return false;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failStatement(q.lastError(), q.lastQuery());
    return true;
}

bool Connection::commit()
{
    if (!IsSqlite(db_)) {
        if (!db_.commit())
            return fail(ErrorText(db_.lastError()));
        return true;
    }
    // Run as a statement: the driver's own commit drops SQLite's code, and a commit that waited
    // in vain for another program's readers must say so (the caller then rolls back).
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("COMMIT")))
        return failStatement(q.lastError(), q.lastQuery());
    return true;
}

bool Connection::rollback()
{
    if (!db_.rollback())
        return fail(ErrorText(db_.lastError()));
    return true;
}

bool Connection::transaction(const std::function<bool()>& work)
{
    if (!begin())
        return false;
    if (work() && commit())
        return true;
    const QString failure = lastError_;
    rollback();
    lastError_ = failure;
    return false;
}

ConnectionPtr OpenKopr(QString* error, bool* busy)
{
    auto connection = std::make_shared<Connection>();
    const bool opened = connection->open(KoprPath());
    if (busy)
        *busy = !opened && connection->lastFailureBusy();
    if (!opened) {
        if (error)
            *error = connection->lastError();
        return nullptr;
    }
    return connection;
}

namespace {
WholeCheck notWhole(WholeCheck::Outcome outcome, const QString& findings)
{
    WholeCheck check;
    check.outcome = outcome;
    check.findings = findings;
    return check;
}
}  // namespace

WholeCheck CheckWhole(Connection& connection, bool logTakenIn)
{
    sqlite3* handle = SqliteHandle(connection.database());
    // One read from the check to the last page looked at: no other program writes the file
    // between them.
    QSqlQuery hold(connection.database());
    bool held = hold.exec(QStringLiteral("BEGIN"));
    const auto release = qScopeGuard([&] {
        if (held)
            hold.exec(QStringLiteral("COMMIT"));
    });
    // Enough findings to tell pages no table uses from damage; more only where every one of them
    // is such a page.
    constexpr int kFindings = 100;
    QStringList findings;
    for (const int limit : {kFindings, std::numeric_limits<int>::max()}) {
        bool ok = false;
        QSqlQuery rows = connection.query(QStringLiteral("PRAGMA integrity_check(%1)").arg(limit), {}, &ok);
        if (!ok)
            return notWhole(IsDamaged(connection.lastSqlError()) ? WholeCheck::Damaged : WholeCheck::NotChecked,
                    connection.lastDatabaseError());
        findings.clear();
        while (rows.next())
            findings << rows.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (rows.lastError().isValid()) {
            const QSqlError error = DamageOrReadFailure(rows.lastError(), connection.filePath());
            return notWhole(IsDamaged(error) ? WholeCheck::Damaged : WholeCheck::NotChecked, ErrorText(error));
        }
        if (findings == QStringList{QStringLiteral("ok")})
            findings.clear();
        if (findings.size() < kFindings || !onlyUnusedPages(findings, 0))
            break;
    }
    findings.removeAll(QStringLiteral("*** in database main ***"));
    // The check tells a page it could not read as one of its findings, with SQLite's code for the
    // failure where it has one: the file is not read again for it.
    static const QRegularExpression unread(QStringLiteral("(?:get the page|failed to get page|failed to read)"
                                                          "(?:.*error code=(\\d+))?"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& finding : std::as_const(findings)) {
        const QRegularExpressionMatch match = unread.match(finding);
        if (!match.hasMatch())
            continue;
        if (match.captured(1).isEmpty() || (match.captured(1).toInt() & 0xff) == SQLITE_IOERR) {
            const int systemError = handle ? sqlite3_system_errno(handle) : 0;
            const int failure = match.captured(1).isEmpty() ? FirstReadFailure(connection.filePath())
                                                            : systemError != 0 ? systemError : EIO;
            if (failure != 0)
                return notWhole(WholeCheck::NotChecked, ReadFailureText(failure));
        }
        break;
    }
    if (!findings.isEmpty() && !onlyUnusedPages(findings, 0)) {
        const QStringList shown = findings.mid(0, 6);
        return notWhole(WholeCheck::Damaged, shown.join(QStringLiteral("; ")));
    }
    // The pages as SQLite reads them now (beside a torn counter pair, the file's length).
    bool counted = false;
    const qint64 pages = connection.scalar(QStringLiteral("PRAGMA page_count"), {}, &counted).toLongLong();
    if (!counted)
        return notWhole(WholeCheck::NotChecked, connection.lastDatabaseError());
    unsigned char bytes[header::kBytes];
    if (!readHeader(handle, bytes) || header::PageSize(bytes) == 0) {
        if (findings.isEmpty() && pages == 0) {  // a new database: nothing written yet
            WholeCheck empty;
            return empty;
        }
        return notWhole(WholeCheck::NotChecked, QStringLiteral("its header could not be read"));
    }
    const int pageSize = int(header::PageSize(bytes));
    std::set<qint64> unreached;
    for (const QString& finding : std::as_const(findings))
        unreached.insert(unusedPage(finding));
    WholeCheck whole;
    whole.pages = pages;
    whole.torn = header::CounterTorn(bytes);
    // Pages past those a torn pair's header counts, where none of them is in use, are bytes past
    // the file's last page: the pair is mended with that count, and SQLite never reads them again.
    // A torn pair's header counts the pages SQLite wrote, and counts them again once it is mended.
    const qint64 torn = whole.torn ? qint64(header::PageCount(bytes)) : 0;
    if (torn > 0 && torn < pages && qint64(std::distance(unreached.lower_bound(torn + 1), unreached.end())) == pages - torn) {
        unreached.erase(unreached.lower_bound(torn + 1), unreached.end());
        whole.pages = torn;
    }
    if (unreached.empty())
        return whole;
    const QString named = [&] {
        QStringList listed;
        for (auto page = unreached.cbegin(); page != unreached.cend() && listed.size() < 5; ++page)
            listed << QString::number(*page);
        return listed.join(QStringLiteral(", ")) + (unreached.size() > 5 ? QStringLiteral(", …") : QString());
    }();
    // Unreached pages hold nothing that was in use only as the file's last pages: one amid the
    // pages in use was in use (a cell that led to it, or the entry that named its table, is gone).
    const qint64 inUse = whole.pages - qint64(unreached.size());
    if (*unreached.cbegin() != inUse + 1)
        return notWhole(WholeCheck::Damaged,
                QStringLiteral("%1 page(s) that no table, index, value or the free list reaches stand amid the pages "
                               "in use (page(s) %2 of %3): what led to them is lost, and whatever they hold (rows, "
                               "values or free pages) no longer reads")
                    .arg(unreached.size())
                    .arg(named)
                    .arg(whole.pages));
    // In write-ahead-log mode a page's newest bytes may stand in the log, and the pages no table
    // uses are read from the file: the log's commits are taken into it first (where no other
    // program reads it), and the file checked again.
    if (QFileInfo(connection.filePath() + QStringLiteral("-wal")).size() > kLogHeaderBytes && !logTakenIn) {
        hold.exec(QStringLiteral("COMMIT"));
        held = false;
        connection.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (QFileInfo(connection.filePath() + QStringLiteral("-wal")).size() <= kLogHeaderBytes)
            return CheckWhole(connection, true);
    }
    if (QFileInfo(connection.filePath() + QStringLiteral("-wal")).size() > kLogHeaderBytes)
        return notWhole(WholeCheck::NotChecked,
                QStringLiteral("%1 page(s) no table uses (page(s) %2) could not be read: their newest bytes may stand "
                               "in its write-ahead log, which another program holds. Close both programs and check "
                               "it again")
                    .arg(unreached.size())
                    .arg(named));
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return notWhole(WholeCheck::NotChecked, QStringLiteral("its pages could not be read"));
    QByteArray page(pageSize, '\0');
    for (const qint64 number : unreached) {
        // SQLite reads the missing end of a last page as zeros, and so does this.
        const int read = file->pMethods->xRead(file, page.data(), pageSize, (number - 1) * pageSize);
        if (read != SQLITE_OK && read != SQLITE_IOERR_SHORT_READ) {
            const int systemError = sqlite3_system_errno(handle);
            return notWhole(WholeCheck::NotChecked, ReadFailureText(systemError != 0 ? systemError : EIO));
        }
        const header::UnreachedPage held = header::ReadUnreachedPage(reinterpret_cast<const unsigned char*>(page.constData()),
                                                                    pageSize, quint32(pages));
        if (held == header::UnreachedPage::TreePage || held == header::UnreachedPage::ChainLink)
            return notWhole(WholeCheck::Damaged,
                    QStringLiteral("page %1, which no table, index or free list reaches, is %2: what it held no "
                                   "longer reads")
                        .arg(number)
                        .arg(held == header::UnreachedPage::TreePage
                                 ? QStringLiteral("a table's or an index's page (with its rows or keys, or an empty one "
                                                  "whose table is no longer named)")
                                 : QStringLiteral("a link of a chain of pages (a value's overflow, or the free list)")));
        whole.unusedPages << number;
    }
    whole.pages = inUse;
    return whole;
}

}  // namespace kopr::db

namespace {
std::unique_ptr<kopr::db::Connection> g_global;
std::unique_ptr<kopr::db::Connection> g_listReading;
std::string g_listReadingFile;  // the identity of the file g_listReading opened

// The page cache of the lists' connection, in KiB (SQLite's negative cache_size): room for the
// key index of a table of a million rows and the pages around it.
constexpr int kListCacheKib = 32768;

// The device and file number of the file at path; empty when there is none.
std::string fileIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::string();
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
}

// The program-wide connections live in statics, but Qt SQL's own registry of connections goes
// before the statics do: they are dropped while the application object still stands.
void releaseProgramConnections()
{
    SharedConnection.reset();
    g_global.reset();
    g_listReading.reset();
}

void releaseAtApplicationEnd()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(releaseProgramConnections);
    }
}
}  // namespace

void ReleaseProgramConnections()
{
    releaseProgramConnections();
}

bool ReopenSharedConnection(QString* error, bool* busy)
{
    releaseAtApplicationEnd();
    SharedConnection = kopr::db::OpenKopr(error, busy);
    return SharedConnection != nullptr;
}

kopr::db::Connection& GlobalConnection()
{
    releaseAtApplicationEnd();
    if (!g_global)
        g_global = std::make_unique<kopr::db::Connection>();
    if (!g_global->isOpen() && g_global->open(kopr::db::KoprPath()))
        // The lists of imputedAAA and VC_VEHICLE081 page through it, as ListReadingConnection.
        g_global->exec(QStringLiteral("PRAGMA cache_size = %1").arg(-kListCacheKib));
    return *g_global;
}

kopr::db::Connection* ListReadingConnection(QString* error)
{
    releaseAtApplicationEnd();
    const QString path = kopr::db::KoprPath();
    const std::string identity = fileIdentity(path);
    if (g_listReading && g_listReading->isOpen() && g_listReading->filePath() == path &&
        !identity.empty() && identity == g_listReadingFile)
        return g_listReading.get();
    g_listReading.reset();
    g_listReadingFile.clear();
    auto opened = std::make_unique<kopr::db::Connection>();
    if (!opened->open(path)) {
        if (error)
            *error = opened->lastReadError();
        return nullptr;
    }
    // Best effort: with the default cache the pages are read again each time.
    opened->exec(QStringLiteral("PRAGMA cache_size = %1").arg(-kListCacheKib));
    g_listReading = std::move(opened);
    g_listReadingFile = identity;  // taken before the open: a file put in its place opens anew
    return g_listReading.get();
}

void CloseGlobalConnection()
{
    if (g_global)
        g_global->close();
}
