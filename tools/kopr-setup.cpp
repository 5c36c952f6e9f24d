// Creates or upgrades KOPR.mdb in a program folder from the schema and, when there is no
// operator yet, adds one with a generated password, printed once. Only a missing KOPR.mdb is
// created, and not while its journal or log stands in the folder (the file was moved away after
// a program ended badly): that is told, with status 1, and nothing is created or changed. What
// keeps the program folder or KOPR.mdb from being made or opened is named as looking along the
// path finds it (see FindPathObstacle), with status 1, and nothing is made. A new KOPR.mdb is
// made under a mark that stands only while a run makes it. An empty (0-byte) one is refused, with
// status 1, and left as it is, unless a first run that made it was cut off before its first write
// (its mark, or its journal, beside it): then it is made anew. A journal or log beside KOPR.mdb
// that was not written for it (the file was replaced after a program ended badly) is set aside,
// never applied, and told; one that leaves neither the file with it nor the file alone sound (see
// SetAsideForeignJournal), or that cannot be tried on a copy (no room, say), is told, with status
// 1, and both are left as they are. The file is checked first (after a crash's own journal or log has been
// taken in: its length against its pages, then SQLite's integrity_check): a file cut short, a
// damaged one, or one that cannot be checked, is told, with status 1, and left as it is. KOPR.mdb
// is left on its rollback journal (a file an earlier version left in write-ahead-log mode is
// switched back, which needs both programs closed: otherwise it says so and works on). Each file
// it leaves has a change counter of its own (see GiveOwnChangeCounter): one it creates, and one an
// earlier version made, once both programs are closed; a counter pair a power cut tore is given a
// new counter after the check, with the page count the check found keeps every row. The check comes
// before anything is written to the file; pages no table uses that it finds harmless (the file's
// last pages, their bytes holding nothing: see CheckWhole) leave the file's count of pages. The
// first operator's password is shown just before the write that adds the operator, so that the
// password the last run showed is the operator's. A write this user may not make is told with the
// files this user may not write; one no user may make (a read-only mount, an immutable file or
// folder) as such.
//   kopr-setup [program-folder]     (default: the folder of this tool)
#include "Database.h"
#include "DatabaseHeader.h"
#include "Globals.h"
#include "PasswordHash.h"
#include "PathObstacle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How kopr-setup tells a file cut short.
void tellCutShort(const kopr::db::CutShort& cut, const QString& path, const char* after)
{
    const QString how =
        cut.belowHeader()
            ? QStringLiteral("below the %1 pages of %2 bytes its header counts (%3 bytes)")
                  .arg(cut.headerPages)
                  .arg(cut.pageSize)
                  .arg(cut.headerPages * cut.pageSize)
            : QStringLiteral("not a whole number of its pages of %1 bytes").arg(cut.pageSize);
    std::fprintf(stderr, "KOPR.mdb is cut short: %lld bytes, %s: %s\nIts data is not whole; nothing was "
                         "changed.%s Put a backup of it in its place.\n",
                 cut.size, qUtf8Printable(how), qUtf8Printable(path), after);
}

constexpr char kTakenInLog[] =
    "KOPR.mdb-wal was written for this KOPR.mdb and was taken in: the commits it kept are now in KOPR.mdb.";
constexpr char kTakenInJournal[] =
    "KOPR.mdb-journal was written for this KOPR.mdb and was taken in: the write a program left unfinished is undone.";
// A journal only the trial on a copy placed: the bytes could not tell whose it is.
constexpr char kTriedInJournal[] =
    "KOPR.mdb-journal was taken in, since KOPR.mdb is sound with it: the write a program left unfinished is undone.";
constexpr char kTriedInJournalWithoutPageOne[] =
    "KOPR.mdb-journal holds no page 1, so nothing can tell whose it is (see \"What cannot be told apart\" in the "
    "README); it was taken in, since KOPR.mdb is sound with it: the pages it saved are back in KOPR.mdb.";

// How a journal or log judged the file's own is told as taken in.
const char* takenInText(const kopr::db::JournalCheck& journal, const QString& own)
{
    if (own.endsWith(QLatin1String("-wal")))
        return kTakenInLog;
    if (journal.withoutPageOne.contains(own))
        return kTriedInJournalWithoutPageOne;
    return journal.triedIn.contains(own) ? kTriedInJournal : kTakenInJournal;
}

// What became of a journal or log beside KOPR.mdb that was not written for it (set aside) and,
// once the journal check has ended there (`done`), of those that were (taken in): each said once.
void tellSettled(const kopr::db::JournalCheck& journal, bool done)
{
    static const kopr::db::SettledWords words{
        QStringLiteral("%1 was not written for this KOPR.mdb (the file was replaced after a program ended badly): "
                       "it was not applied and is kept as %2%3."),
        QStringLiteral("%1 is the journal of a new database's first write (no page stood in the file as the write "
                       "began): taken in, it would empty KOPR.mdb. It was not applied and is kept as %2; KOPR.mdb "
                       "stays as it is."),
        QStringLiteral(", its KOPR.mdb-shm as %1"),
        QString::fromLatin1(kTakenInLog),
        QString::fromLatin1(kTakenInJournal),
        QStringLiteral("KOPR.mdb stays as it was put in place."),
        QStringLiteral("Should the old file be wanted instead, close both programs, put it back, rename %1 to %2 "
                       "and run kopr-setup."),
        QString::fromLatin1(kTriedInJournal),
        QString::fromLatin1(kTriedInJournalWithoutPageOne),
    };
    const QStringList told = kopr::db::SettledText(journal, done, words);
    if (!told.isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(told.join(QLatin1Char(' '))));
}

// Where a write a program left unfinished (its journal beside KOPR.mdb) keeps the open from
// undoing it, since this user may not write what that takes: says so, and who can; false where
// that is not why the open failed. fileChanged: the open changed the file (SQLite played the
// journal back into it, and only deleting it failed). A file system mounted read-only, and an
// immutable file or folder (chattr +i), refuse every user, root too, before any permission counts:
// that is said instead.
bool tellUnfinishedWrite(const QString& path, const QString& error, bool fileChanged)
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    QStringList denied;
    QStringList immutable;
    for (const QString& needed : {folder, path, journal})
        if (::access(QFile::encodeName(needed).constData(), W_OK) != 0)
            (kopr::db::IsImmutable(needed) ? immutable : denied) << QDir::toNativeSeparators(needed);
    if (denied.isEmpty() && immutable.isEmpty())
        return false;
    const bool creation = kopr::db::OnlyACreationBeside(path);
    const char* unfinished =
        creation ? "KOPR.mdb-journal beside it is the journal of a new database's first write (no page stood in the "
                   "file as the write began), which taken in would empty KOPR.mdb and must be set aside"
                 : "a write that a program left unfinished (its KOPR.mdb-journal) must first be undone";
    if (kopr::db::OnReadOnlyFileSystem(path)) {
        std::fprintf(stderr, "KOPR.mdb cannot be opened: %s, but the file system that holds the program folder %s is "
                             "mounted read-only, and no user may %s (%s).\nThe journal stays beside it. Mount it "
                             "writable (as the administrator) and run kopr-setup again.\n",
                     unfinished, qUtf8Printable(QDir::toNativeSeparators(folder)),
                     creation ? "set it aside" : "undo it", qUtf8Printable(error));
        return true;
    }
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    if (fileChanged && immutable == QStringList{nativeFolder}) {
        std::fprintf(stderr, "KOPR.mdb cannot be opened: SQLite played KOPR.mdb-journal back into it (the write a "
                             "program left unfinished is undone), but the program folder %s is immutable (chattr +i): "
                             "no user may delete the journal from it, root neither (%s), and every read of KOPR.mdb "
                             "plays it back again.\nThe journal stays beside it. Take the flag off the program folder "
                             "(chattr -i, as the administrator) and run kopr-setup again.\n",
                     qUtf8Printable(nativeFolder), qUtf8Printable(error));
        return true;
    }
    if (!immutable.isEmpty()) {
        std::fprintf(stderr, "KOPR.mdb cannot be opened: %s, but %s %s immutable (chattr +i): no user may write %s to "
                             "%s, root neither (%s).\nThe journal stays beside it. Take the flag off %s (chattr -i, as "
                             "the administrator) and run kopr-setup again.\n",
                     unfinished, qUtf8Printable(immutable.join(QStringLiteral(" and "))),
                     immutable.size() > 1 ? "are" : "is", immutable.size() > 1 ? "them" : "it",
                     creation ? "set it aside" : "undo it", qUtf8Printable(error),
                     immutable.size() > 1 ? "them" : "it");
        return true;
    }
    if (fileChanged && denied == QStringList{nativeFolder}) {
        std::fprintf(stderr, "KOPR.mdb cannot be opened: SQLite played KOPR.mdb-journal back into it (the write a "
                             "program left unfinished is undone), but this user may not delete the journal from the "
                             "program folder %s (%s), and every read of KOPR.mdb plays it back again.\nThe journal "
                             "stays beside it. Run kopr-setup as a user who may write the program folder (as the "
                             "administrator), or give this user write access to it first.\n",
                     qUtf8Printable(nativeFolder), qUtf8Printable(error));
        return true;
    }
    std::fprintf(stderr, "KOPR.mdb cannot be opened: %s, and this user may not write %s to %s (%s).\nThe journal "
                         "stays beside it. Run kopr-setup as a user who may write the program folder, KOPR.mdb and "
                         "KOPR.mdb-journal (as the administrator), or give this user write access to them first.\n",
                 unfinished, qUtf8Printable(denied.join(QStringLiteral(" nor "))), creation ? "set it aside" : "undo it",
                 qUtf8Printable(error));
    return true;
}

// A read that failed (SQLITE_IOERR) as SQLite took in the journal beside the file, the journal
// still standing; fileChanged: the file changed (SQLite had begun to play the journal back). The
// file whose read failed is found by reading both: the journal, early in its playback or late;
// KOPR.mdb where the file changed (where it did not, the failure is KOPR.mdb's own read, told as
// any other: false). A write that failed is told by tellJournalWriteFailure.
bool tellJournalReadFailure(const QString& path, const QSqlError& error, bool fileChanged)
{
    const QString journal = path + QStringLiteral("-journal");
    if (kopr::db::SqliteCode(error) != 10 /* SQLITE_IOERR */ || kopr::db::FileWriteFailure(error) ||
        QFileInfo(journal).size() == 0)
        return false;
    int failure = kopr::db::FirstReadFailure(journal);
    QString failed = journal;
    if (failure == 0) {
        if (!fileChanged)
            return false;
        failure = kopr::db::FirstReadFailure(path);
        failed = path;
    }
    std::fprintf(stderr, "KOPR.mdb cannot be opened: SQLite began to take KOPR.mdb-journal in%s, and a read of %s "
                         "failed: %s%s.\nKOPR.mdb-journal stays beside it. Check the disk; once it is mended, run "
                         "kopr-setup again: it takes the journal in.\n",
                 fileChanged ? " (KOPR.mdb changed)" : "", qUtf8Printable(QDir::toNativeSeparators(failed)),
                 qUtf8Printable(failure != 0 ? kopr::db::ReadFailureText(failure) : error.databaseText()),
                 fileChanged ? "" : "; KOPR.mdb did not change");
    return true;
}

// A write of KOPR.mdb that failed as SQLite played back the journal beside it (SQLITE_IOERR, a
// write, a sync or a truncation of the file by SQLite's extended code), the journal still
// standing; fileChanged: the file changed before it failed.
bool tellJournalWriteFailure(const QString& path, const kopr::db::Connection& db, bool fileChanged)
{
    const char* what = kopr::db::FileWriteFailure(db.lastSqlError());
    if (!what || QFileInfo(path + QStringLiteral("-journal")).size() == 0)
        return false;
    const QString how = qstrcmp(what, "sync") == 0       ? QStringLiteral("a sync of %1 to the disk")
                        : qstrcmp(what, "truncate") == 0 ? QStringLiteral("a truncation of %1")
                                                         : QStringLiteral("a write of %1");
    std::fprintf(stderr, "KOPR.mdb cannot be opened: SQLite began to take KOPR.mdb-journal in%s, and %s failed: "
                         "%s%s.\nKOPR.mdb-journal stays beside it. Check the disk; once it is mended, run kopr-setup "
                         "again: it takes the journal in.\n",
                 fileChanged ? " (KOPR.mdb changed)" : "",
                 qUtf8Printable(how.arg(QDir::toNativeSeparators(path))),
                 qUtf8Printable(db.lastSystemError() != 0 ? kopr::db::ReadFailureText(db.lastSystemError())
                                                          : db.lastSqlError().databaseText()),
                 fileChanged ? "" : "; KOPR.mdb did not change");
    return true;
}

// What keeps KOPR.mdb or the program folder from being opened or made, as looking found it:
// behind the link where the way went through one.
QString obstacleText(const kopr::db::PathObstacle& obstacle)
{
    using kopr::db::PathObstacle;
    const QString at = QDir::toNativeSeparators(obstacle.at);
    const QString behind = obstacle.link.isEmpty() || obstacle.kind == PathObstacle::LinkLoop
                               ? QString()
                               : QStringLiteral("%1 is a link to %2, and ")
                                     .arg(QDir::toNativeSeparators(obstacle.link), QDir::toNativeSeparators(obstacle.target));
    switch (obstacle.kind) {
    case PathObstacle::None:
        break;
    case PathObstacle::MissingFile:
        return behind + QStringLiteral("%1 does not exist").arg(at);
    case PathObstacle::MissingFolder:
        return behind + QStringLiteral("the folder %1 does not exist").arg(at);
    case PathObstacle::NotAFolder:
        return behind + QStringLiteral("%1 is a file, not a folder").arg(at);
    case PathObstacle::MayNotEnter:
        return behind + QStringLiteral("this user may not enter the folder %1").arg(at);
    case PathObstacle::MayNotWrite:
        return behind + QStringLiteral("this user may not write the folder %1, where %2 is to be made")
                            .arg(at, QDir::toNativeSeparators(obstacle.made));
    case PathObstacle::Immutable:
        return behind + QStringLiteral("the folder %1 is immutable (chattr +i): no user may make %2 in it, root "
                                       "neither")
                            .arg(at, QDir::toNativeSeparators(obstacle.made));
    case PathObstacle::FolderInPlace:
        return behind + QStringLiteral("%1 is a folder, not a file").arg(at);
    case PathObstacle::LinkLoop:
        return QStringLiteral("the links from %1 on lead round in a loop and reach nothing").arg(at);
    case PathObstacle::NotRegular:
        return behind + QStringLiteral("%1 is %2, not a regular file")
                            .arg(at, obstacle.type == S_IFIFO    ? QStringLiteral("a named pipe")
                                     : obstacle.type == S_IFCHR  ? QStringLiteral("a character device")
                                     : obstacle.type == S_IFBLK  ? QStringLiteral("a block device")
                                     : obstacle.type == S_IFSOCK ? QStringLiteral("a socket")
                                                                 : QStringLiteral("a special file"));
    }
    return QString();
}

// An obstacle to `what` told, with what to do; status 1 follows.
void tellObstacle(const char* what, const kopr::db::PathObstacle& obstacle)
{
    using kopr::db::PathObstacle;
    const char* todo = [&] {
        switch (obstacle.kind) {
        case PathObstacle::MayNotEnter:
            return "Run kopr-setup as a user who may enter that folder (as the administrator), or let this user "
                   "enter it first.";
        case PathObstacle::MayNotWrite:
            return "Run kopr-setup as a user who may write that folder (as the administrator), or give this user "
                   "write access to it first.";
        case PathObstacle::Immutable:
            return "Take the flag off that folder (chattr -i, as the administrator) and run kopr-setup again.";
        case PathObstacle::FolderInPlace:
            return "Move that folder elsewhere and run kopr-setup again.";
        case PathObstacle::NotRegular:
            return obstacle.link.isEmpty() ? "Move it elsewhere and run kopr-setup again."
                                           : "Remove the link, or point it at the database file, and run kopr-setup again.";
        default:
            break;
        }
        return obstacle.link.isEmpty() ? "Mend the path and run kopr-setup again."
                                       : "Mend the link, or what it points to, and run kopr-setup again.";
    }();
    std::fprintf(stderr, "%s: %s.\nNothing was made or changed. %s\n", what, qUtf8Printable(obstacleText(obstacle)),
                 todo);
}

// Another program's lock that held kopr-setup past its wait, in its own words: whether that
// program reads or writes the file.
QString heldBy(kopr::db::LockHeld held)
{
    const QString what = [&] {
        switch (held) {
        case kopr::db::LockHeld::Read:
            return QStringLiteral("another program is reading it");
        case kopr::db::LockHeld::Write:
            return QStringLiteral("another program is writing it or holds the whole file");
        case kopr::db::LockHeld::None:
            break;
        }
        return QStringLiteral("another program was reading or writing it");
    }();
    return QStringLiteral("%1 (Brevik, Tessane or another SQLite tool), and kopr-setup waited 5 seconds for it in "
                          "vain. Close both programs and run kopr-setup again")
        .arg(what);
}

// False only where the system refuses this user that access to path (not where it is missing).
bool mayAccess(const QString& path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0 || errno != EACCES;
}

// A failure of db in kopr-setup's own words: where another program's lock held it past the wait,
// whether that program reads or writes the file; where something on the way to the file keeps it
// from being opened, what (see FindPathObstacle); where this user may not read the file, that;
// where the file system that holds them is mounted read-only, that; where this user may not write
// the file or the folder (its journal goes there), which of them; otherwise the database's own
// words.
QString failureOf(const kopr::db::Connection& db)
{
    if (db.lastFailureBusy())
        return heldBy(kopr::db::OtherProgramsLock(db.filePath()));
    const QSqlError error = db.lastSqlError();
    if (kopr::db::IsReadOnly(error) || kopr::db::SqliteCode(error) == 14 /* SQLITE_CANTOPEN */) {
        const QString path = db.filePath();
        const kopr::db::PathObstacle obstacle = kopr::db::FindPathObstacle(
            path, QFileInfo(path).isFile() ? kopr::db::PathWant::File : kopr::db::PathWant::FileOrMade);
        if (obstacle.kind != kopr::db::PathObstacle::None)
            return QStringLiteral("%1 (%2)").arg(obstacleText(obstacle), db.lastDatabaseError());
        if (QFileInfo::exists(path) && !mayAccess(path, R_OK))
            return QStringLiteral("this user may not read %1 (%2). Run kopr-setup as a user who may read and write "
                                  "the program folder and KOPR.mdb (as the administrator), or give this user access "
                                  "to them first.")
                .arg(QDir::toNativeSeparators(path), db.lastDatabaseError());
        // A file system mounted read-only refuses every user, before any permission counts.
        if (kopr::db::OnReadOnlyFileSystem(path)) {
            const bool stands = QFileInfo::exists(path);
            return QStringLiteral("no user may write %1%2: the file system that holds it is mounted read-only (%3). "
                                  "Mount it writable (as the administrator), or put the program folder on a writable "
                                  "disk, and run kopr-setup again.")
                .arg(QDir::toNativeSeparators(stands ? path : QFileInfo(path).absolutePath()),
                     stands ? QString() : QStringLiteral(", where KOPR.mdb is to be made"),
                     // SQLite's own words for a file it could not make name the read-only open it tried last.
                     stands ? db.lastDatabaseError() : QString::fromLocal8Bit(std::strerror(EROFS)));
        }
        // An immutable file or folder (chattr +i) refuses every user too, root among them.
        const QString folder = QFileInfo(path).absolutePath();
        if (QFileInfo::exists(path) && kopr::db::IsImmutable(path))
            return QStringLiteral("no user may write %1, root neither: it is immutable (chattr +i) (%2). Take the flag "
                                  "off it (chattr -i, as the administrator) and run kopr-setup again.")
                .arg(QDir::toNativeSeparators(path), db.lastDatabaseError());
        if (kopr::db::IsImmutable(folder))
            return QStringLiteral("no user may make KOPR.mdb-journal, which a write of KOPR.mdb needs, in the program "
                                  "folder %1, root neither: the folder is immutable (chattr +i) (%2). Take the flag off "
                                  "it (chattr -i, as the administrator) and run kopr-setup again.")
                .arg(QDir::toNativeSeparators(folder), db.lastDatabaseError());
        QStringList denied;
        for (const QString& needed : {folder, path})
            if (!mayAccess(needed, W_OK))
                denied << QDir::toNativeSeparators(needed);
        if (!denied.isEmpty())
            return QStringLiteral("this user may not write %1 (%2). Run kopr-setup as a user who may write the program "
                                  "folder and KOPR.mdb (as the administrator), or give this user write access to them "
                                  "first.")
                .arg(denied.join(QStringLiteral(" nor ")), db.lastDatabaseError());
    }
    return db.lastDatabaseError();
}

// The first bytes of the file at path, its database header; empty where they cannot be read or
// name no page size.
QByteArray headerOf(const QString& path)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kopr::db::header::kBytes) : QByteArray();
    return bytes.size() == kopr::db::header::kBytes &&
                   kopr::db::header::PageSize(reinterpret_cast<const unsigned char*>(bytes.constData())) != 0
               ? bytes
               : QByteArray();
}

// Page numbers as a reader takes them in: the first and last of each run.
QString pageList(const QList<qint64>& pages)
{
    QStringList runs;
    for (qsizetype at = 0; at < pages.size();) {
        qsizetype end = at;
        while (end + 1 < pages.size() && pages.at(end + 1) == pages.at(end) + 1)
            ++end;
        runs << (end == at ? QString::number(pages.at(at))
                           : QStringLiteral("%1 to %2").arg(pages.at(at)).arg(pages.at(end)));
        at = end + 1;
    }
    return runs.join(QStringLiteral(", "));
}

}  // namespace

int main(int argc, char* argv[])
{
    // A standard stream the caller closed stays closed: its number is taken by /dev/null opened
    // the other way round, so that no file opened here gets it and nothing meant for the stream
    // (the password) is written into that file.
    for (int stream = 0; stream <= 2; ++stream)
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", (stream == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    QCoreApplication application(argc, argv);
    // What the database says of a failure is said here, with its meaning, not logged apart; nor
    // is what a program's log notes of the file as it opens it.
    QLoggingCategory::setFilterRules(QStringLiteral("kopr.database.warning=false\nkopr.database.info=false"));
    const QStringList args = application.arguments();
    const QString folder = args.size() > 1 ? QFileInfo(args.at(1)).absoluteFilePath()
                                           : QCoreApplication::applicationDirPath();
    // A program folder that cannot be made is told by what keeps it from being made.
    errno = 0;
    const bool folderMade = QDir().mkpath(folder);
    const int folderFailure = errno;
    if (!folderMade || !QFileInfo(folder).isDir()) {
        const kopr::db::PathObstacle obstacle = kopr::db::FindPathObstacle(folder, kopr::db::PathWant::FolderOrMade);
        const QByteArray what = "The program folder " + QDir::toNativeSeparators(folder).toUtf8() +
                                (obstacle.kind == kopr::db::PathObstacle::MayNotEnter ? " cannot be reached"
                                                                                      : " cannot be made");
        if (obstacle.kind != kopr::db::PathObstacle::None) {
            tellObstacle(what.constData(), obstacle);
        } else {
            std::fprintf(stderr, "%s: %s\nNothing was made or changed.\n", what.constData(),
                         std::strerror(folderFailure != 0 ? folderFailure : ENOTDIR));
        }
        return 1;
    }
    kopr::SetProgramFolder(folder);
    // One kopr-setup at a time in a folder: another run waits here for this one's end (the lock
    // goes with the process), and then finds the file this one made.
    const int folderLock = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderLock >= 0)
        while (::flock(folderLock, LOCK_EX) != 0 && errno == EINTR) {
        }

    const QString path = kopr::db::KoprPath();
    const QFileInfo file(path);
    // A named pipe, a device or a socket in the file's place (or a link to one) is told as such,
    // before anything would read it (a pipe's read would wait for a writer) or take it for an
    // empty file.
    if (file.exists() && !file.isFile() && !file.isDir()) {
        const kopr::db::PathObstacle obstacle = kopr::db::FindPathObstacle(path, kopr::db::PathWant::File);
        if (obstacle.kind == kopr::db::PathObstacle::NotRegular) {
            tellObstacle("KOPR.mdb cannot be opened", obstacle);
            return 1;
        }
    }
    // The same in the place of its journal or log: SQLite would open it as the journal of a write
    // left unfinished.
    const kopr::db::PathObstacle besideObstacle = kopr::db::BesideNotAFile(path);
    if (besideObstacle.kind != kopr::db::PathObstacle::None) {
        std::fprintf(stderr, "%s stands beside KOPR.mdb, and SQLite would take it for the journal of a write left "
                             "unfinished: %s.\nNothing was made or changed. Move it elsewhere and run kopr-setup "
                             "again.\n",
                     qUtf8Printable(QFileInfo(besideObstacle.made).fileName()),
                     qUtf8Printable(obstacleText(besideObstacle)));
        return 1;
    }
    // A first set-up cut before its first write reached the file leaves it empty beside the journal
    // of that write, which holds nothing either: the file is made anew.
    const bool creationCut = (!file.exists() || file.size() == 0) && kopr::db::OnlyACreationBeside(path);
    const QFileInfo journalFile(path + QStringLiteral("-journal"));
    if (creationCut) {
        const char* journalIs = journalFile.size() == 0 ? "empty" : "the journal of a new database's first write, cut off";
        if (file.exists())
            std::fprintf(stderr, "KOPR.mdb is empty (0 bytes), and KOPR.mdb-journal beside it is %s: neither holds any "
                                 "data, and KOPR.mdb is made anew.\n", journalIs);
        else
            std::fprintf(stderr, "KOPR.mdb-journal stands without its KOPR.mdb, and is %s: it holds no data, and "
                                 "KOPR.mdb is made anew.\n", journalIs);
    }
    // A new KOPR.mdb is made under a mark, a file in the folder synced before KOPR.mdb is created
    // and removed once KOPR.mdb holds the schema: a run ended after it created the file and before
    // its first write began the journal leaves the file empty with nothing beside it, which the
    // mark tells from a file that lost its data.
    const QString making = kopr::db::KoprMakingMark();
    const bool madeEmpty = !creationCut && file.exists() && file.size() == 0 && QFileInfo::exists(making) &&
                           !QFileInfo::exists(path + QStringLiteral("-journal")) &&
                           !QFileInfo::exists(path + QStringLiteral("-wal"));
    if (madeEmpty)
        std::fprintf(stderr, "KOPR.mdb is empty (0 bytes): a first kopr-setup was cut off as it made it, and it is "
                             "made anew.\n");
    if (file.exists() && file.size() == 0 && !creationCut && !madeEmpty) {
        // A journal or log beside it holds pages of another file: it would keep a new file from
        // being made.
        QStringList beside;
        for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")})
            if (QFileInfo::exists(path + suffix))
                beside << QStringLiteral("KOPR.mdb") + suffix;
        std::fprintf(stderr, "KOPR.mdb is empty (0 bytes) and holds no data: %s\nPut a backup of it in "
                             "its place, or delete it%s and run kopr-setup again to start a new, empty "
                             "database.\n", qUtf8Printable(path),
                     beside.isEmpty() ? "" : qUtf8Printable(QStringLiteral(", move %1 elsewhere").arg(beside.join(QStringLiteral(" and ")))));
        return 1;
    }
    const kopr::db::JournalCheck journal = kopr::db::SetAsideForeignJournal(path);
    const QByteArray beside = QFileInfo(journal.standing).fileName().toUtf8();
    // What was set aside, and, where the check has ended there, what was taken in.
    tellSettled(journal, journal.outcome == kopr::db::JournalCheck::SetAside);

    if (journal.outcome == kopr::db::JournalCheck::CannotSetAside) {
        // A log's outcome tells of the journal before it in `creation`.
        const bool creation = journal.creation && beside.endsWith("-journal");
        const bool readOnlyDisk = kopr::db::OnReadOnlyFileSystem(path);
        // An immutable file (chattr +i) refuses its open for writing to every user, root too, and a
        // journal is set aside only under the lock that takes; an immutable folder refuses the
        // rename, and so does an immutable journal.
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        const QString immutable =
            readOnlyDisk ? QString() : kopr::db::FirstImmutable({path, folder, journal.standing});
        const QString why =
            readOnlyDisk ? QStringLiteral(" (the file system that holds the program folder %1 is mounted read-only: no "
                                          "user may rename in it)")
                               .arg(folder)
            : immutable == path
                ? QStringLiteral(" (%1 is immutable (chattr +i): no user may open it for writing, root neither, and a "
                                 "journal beside it is set aside only under the lock that takes)")
                      .arg(QDir::toNativeSeparators(path))
            : immutable == folder
                ? QStringLiteral(" (the program folder %1 is immutable (chattr +i): no user may rename in it, root "
                                 "neither)")
                      .arg(folder)
            : !immutable.isEmpty()
                ? QStringLiteral(" (%1 is immutable (chattr +i): no user may rename it, root neither)")
                      .arg(QDir::toNativeSeparators(immutable))
                : QString();
        std::fprintf(stderr, "%s %s. It cannot be set aside: %s%s\nNothing was changed. %s\n",
                     beside.constData(),
                     creation ? "is the journal of a new database's first write (no page stood in the file as the "
                                "write began): taken in, it would empty KOPR.mdb"
                              : "was not written for this KOPR.mdb (the file was replaced after a program ended badly)",
                     qUtf8Printable(journal.error), qUtf8Printable(why),
                     readOnlyDisk         ? "Mount it writable (as the administrator) and run kopr-setup again."
                     : !immutable.isEmpty() ? "Take the flag off it (chattr -i, as the administrator) and run kopr-setup "
                                              "again."
                                          : "Let this user write the program folder and run kopr-setup again.");
        return 1;
    }
    if (journal.outcome == kopr::db::JournalCheck::CannotTry) {
        if (!journal.unreadable.isEmpty())
            std::fprintf(stderr, "%s stands beside KOPR.mdb and could not be tried on a copy first: a read of %s "
                                 "failed: disk I/O error (%s)\nNothing was changed. Check the disk and run kopr-setup "
                                 "again.\n",
                         beside.constData(), qUtf8Printable(QDir::toNativeSeparators(journal.unreadable)),
                         qUtf8Printable(journal.error));
        else
            std::fprintf(stderr, "%s stands beside KOPR.mdb and could not be tried on a copy first: %s\n"
                                 "Nothing was changed. %s\n",
                         beside.constData(), qUtf8Printable(journal.error),
                         journal.noRoom ? "Make room and run kopr-setup again."
                                        : "Mend what keeps the copies from being made there and run kopr-setup again.");
        return 1;
    }
    if (journal.outcome == kopr::db::JournalCheck::Damaged) {
        const QByteArray kept = " Its " + beside + " is kept beside it: it does not mend the file.";
        if (journal.cutShort)
            tellCutShort(*journal.cutShort, path, kept.constData());
        else
            std::fprintf(stderr, "KOPR.mdb is damaged: %s\nNothing was changed.%s Put a backup of it in "
                                 "its place.\n",
                         qUtf8Printable(journal.error), kept.constData());
        return 1;
    }
    if (journal.outcome == kopr::db::JournalCheck::WithoutFile && !creationCut) {
        const QString name = QFileInfo(journal.keptAs).fileName();
        std::fprintf(stderr, "%s stands without its KOPR.mdb (the file was moved or deleted): %s\nNothing "
                             "was created or changed. Put that KOPR.mdb back beside it and run kopr-setup "
                             "again; to start a new, empty database instead, first move %s elsewhere.\n",
                     qUtf8Printable(name), qUtf8Printable(journal.keptAs), qUtf8Printable(name));
        return 1;
    }

    kopr::db::Connection db;
    QString error;
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        // Nothing is made where something on the way keeps the file from being made: no mark either.
        if (!QFileInfo(path).isFile()) {
            const kopr::db::PathObstacle obstacle = kopr::db::FindPathObstacle(path, kopr::db::PathWant::FileOrMade);
            if (obstacle.kind != kopr::db::PathObstacle::None) {
                tellObstacle(obstacle.kind == kopr::db::PathObstacle::MayNotWrite ||
                                     obstacle.kind == kopr::db::PathObstacle::Immutable
                                 ? "KOPR.mdb cannot be made"
                                 : "KOPR.mdb cannot be opened",
                             obstacle);
                QFile::remove(making);  // an earlier run's: this one makes nothing either
                return 1;
            }
            if (!creationCut && QFileInfo::exists(making))
                std::fprintf(stderr, "KOPR.mdb is missing beside the mark .kopr-setup-making-KOPR.mdb of a kopr-setup "
                                     "that did not complete making it: it is made now.\n");
        }
        QFile mark(making);
        if (mark.open(QIODevice::WriteOnly))
            ::fsync(mark.handle());
        mark.close();
        ::fsync(folderLock);
    } else if (QFileInfo::exists(making)) {
        std::fprintf(stderr, "KOPR.mdb stands half made beside the mark .kopr-setup-making-KOPR.mdb of a kopr-setup "
                             "that did not complete making it: it is completed now.\n");
    }
    const QByteArray before = kopr::db::FileStamp(path);
    const bool opened = db.openOrCreate(path);
    const bool fileChanged = kopr::db::FileStamp(path) != before;
    // An open that made nothing leaves no mark of a run that made the file.
    if (!opened && !QFileInfo(path).isFile())
        QFile::remove(making);
    // A counter pair a power cut tore leaves SQLite reading the file by its length: where the
    // header counts more pages than whole ones stand, the check below judges the file as SQLite
    // reads it, and the pair is mended with the count that keeps it whole.
    const std::optional<kopr::db::CutShort> cut = db.cutShort();
    const QByteArray header = headerOf(path);
    if (cut && !(opened && !header.isEmpty() &&
                 kopr::db::header::CounterTorn(reinterpret_cast<const unsigned char*>(header.constData())))) {
        tellCutShort(*cut, path, "");
        return 1;
    }
    if (!opened && !kopr::db::IsDamaged(db.lastSqlError()) &&
        tellUnfinishedWrite(path, db.lastSqlError().databaseText(), fileChanged))
        return 1;
    if (!opened && (tellJournalWriteFailure(path, db, fileChanged) ||
                    tellJournalReadFailure(path, db.lastSqlError(), fileChanged)))
        return 1;
    if (!opened) {
        // What the open did before it failed, as looking finds it: a journal judged the file's own
        // that is gone while the file changed was taken in (played back, then deleted).
        if (journal.outcome == kopr::db::JournalCheck::Nothing && fileChanged)
            for (const QString& own : journal.takenIn)
                if (!own.endsWith(QLatin1String("-wal")) && !QFileInfo::exists(own))
                    std::fprintf(stderr, "%s\n", takenInText(journal, own));
        std::fprintf(stderr, "KOPR.mdb %s: %s\n", kopr::db::IsDamaged(db.lastSqlError()) ? "is damaged" : "cannot be opened",
                     qUtf8Printable(failureOf(db)));
        return 1;
    }
    // The open took in what the check judged the file's own.
    if (journal.outcome == kopr::db::JournalCheck::Nothing)
        for (const QString& own : journal.takenIn)
            if (own.endsWith(QLatin1String("-wal")) || QFileInfo(own).size() == 0)
                std::fprintf(stderr, "%s\n", takenInText(journal, own));
    // The check comes before anything is written to the file: a file it does not pass is left as it
    // is, and no schema step makes anew what its findings say is lost.
    const kopr::db::WholeCheck checked = kopr::db::CheckWhole(db);
    if (checked.outcome != kopr::db::WholeCheck::Whole) {
        if (cut && checked.outcome == kopr::db::WholeCheck::Damaged)
            tellCutShort(*cut, path, "");
        else
            std::fprintf(stderr, "KOPR.mdb %s: %s\nNothing was changed.%s\n",
                         checked.outcome == kopr::db::WholeCheck::Damaged ? "is damaged" : "cannot be checked",
                         qUtf8Printable(db.lastFailureBusy() ? failureOf(db) : checked.findings),
                         checked.outcome == kopr::db::WholeCheck::Damaged ? " Put a backup of it in its place." : "");
        return 1;
    }
    const qint64 size = QFileInfo(path).size();
    const int pageSize =
        header.isEmpty() ? 0 : int(kopr::db::header::PageSize(reinterpret_cast<const unsigned char*>(header.constData())));
    if (checked.torn && pageSize > 0 && checked.pages * pageSize > size) {
        // The last page in use only partly stands: what its missing end held is lost.
        std::fprintf(stderr, "KOPR.mdb is cut short: %lld bytes, and page %lld, the last one in use, only partly stands "
                             "(its counter pair, torn by a power cut, leaves SQLite reading the file by its length, "
                             "the missing end of that page as zeros): %s\nIts data is not whole; nothing was changed. "
                             "Put a backup of it in its place.\n",
                     size, checked.pages, qUtf8Printable(path));
        return 1;
    }
    // A counter pair a power cut tore as a counter was given is mended with the count the check
    // found keeps every row (until then SQLite counts the file's length as its pages), and the
    // file's last pages that no table uses, their bytes holding nothing, leave its count: a write
    // that adds pages would otherwise put them amid the pages in use.
    if (checked.torn || !checked.unusedPages.isEmpty()) {
        bool readersHeldIt = false;
        const kopr::db::CounterGiven given =
            kopr::db::GiveOwnChangeCounter(path, checked.torn ? kopr::db::CounterRenewal::WhereTorn
                                                               : kopr::db::CounterRenewal::Always,
                                           &readersHeldIt, checked.pages);
        if (given == kopr::db::CounterGiven::Busy) {
            std::fprintf(stderr, "KOPR.mdb is whole, but its header cannot be written: %s\n",
                         qUtf8Printable(heldBy(readersHeldIt ? kopr::db::LockHeld::Read : kopr::db::LockHeld::Write)));
            return 1;
        }
        if (!checked.unusedPages.isEmpty())
            std::fprintf(stderr, "KOPR.mdb has %lld page(s) no table uses, its last (page(s) %s of %lld): their bytes "
                                 "were read, and none is a table's or an index's page or a link of a chain of pages "
                                 "(zeros, or bytes past an earlier end of the file); every row reads. %s\n",
                         qint64(checked.unusedPages.size()), qUtf8Printable(pageList(checked.unusedPages)),
                         checked.pages + qint64(checked.unusedPages.size()),
                         given == kopr::db::CounterGiven::Given
                             ? "They are no longer counted as its pages; their bytes stay past its end, where SQLite "
                               "never reads them."
                             : "They are left as they are.");
    }
    if (!kopr::db::ApplySchema(db, &error)) {
        if (tellJournalReadFailure(path, db.lastSqlError(), kopr::db::FileStamp(path) != before))
            return 1;
        std::fprintf(stderr, "KOPR.mdb: %s\n", qUtf8Printable(db.lastSqlError().isValid() ? failureOf(db) : error));
        if (QFileInfo::exists(making))
            std::fprintf(stderr, "KOPR.mdb stays half made beside the mark .kopr-setup-making-KOPR.mdb: Brevik and "
                                 "Tessane do not open it. Run kopr-setup again once that is mended: it completes it.\n");
        return 1;
    }
    QFile::remove(making);  // the file holds the schema
    if (db.scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        std::fprintf(stderr, "KOPR.mdb stays in write-ahead-log mode for now: another program has it "
                             "open. It works so; close Brevik and Tessane and run kopr-setup again (or "
                             "start a program) to take its log into the file.\n");
    bool ok = false;
    const int operators = db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\""), {}, &ok).toInt();
    if (!ok) {
        std::fprintf(stderr, "KOPR.mdb: %s\n", qUtf8Printable(failureOf(db)));
        return 1;
    }
    std::printf("KOPR.mdb ready: %s\n", qUtf8Printable(kopr::db::KoprPath()));
    if (operators == 0) {
        const QString name = QStringLiteral("admin");
        const QString password = kopr::GeneratePassword();
        const QString hash = kopr::HashPassword(password);
        // Counted again within the write that adds it: of two runs at once, one adds the operator.
        bool shown = false;
        QString unshown;  // why the password could not be shown
        if (hash.isEmpty() || !db.transaction([&] {
                bool counted = false;
                if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统用户表\""), {}, &counted).toInt() > 0 ||
                    !counted)
                    return counted;
                // Shown before the write that adds the operator: a run ended after this (killed, a
                // power cut) leaves this operator or none, which the next run adds with a password
                // of its own. The password the last run showed is the one; one that could not be
                // shown adds none.
                errno = 0;
                if (std::printf("First operator: %s\nPassword (shown only now): %s\n", qUtf8Printable(name),
                                qUtf8Printable(password)) < 0 ||
                    std::fflush(stdout) != 0 || std::ferror(stdout)) {
                    unshown = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
                    return false;
                }
                shown = true;
                return db.exec(QStringLiteral("INSERT INTO \"系统用户表\" (\"Czy\", \"pass\", \"czyqx\") VALUES (?, ?, ?)"),
                               {name, hash, QStringLiteral("0")});
            })) {
            std::fprintf(stderr, "cannot add the first operator: %s\n%s",
                         qUtf8Printable(hash.isEmpty()       ? QStringLiteral("the password could not be hashed")
                                        : !unshown.isEmpty() ? QStringLiteral("its password could not be shown on "
                                                                              "standard output (%1), and it was not "
                                                                              "added. Run kopr-setup again with its "
                                                                              "output where it can be read")
                                                                   .arg(unshown)
                                                             : failureOf(db)),
                         shown ? "The password shown above was not stored: run kopr-setup again for the operator and "
                                 "a new password.\n"
                               : "");
            return 1;
        }
    }
    db.close();
    kopr::db::GiveOwnChangeCounter(path, kopr::db::CounterRenewal::WhereNone);
    return 0;
}
