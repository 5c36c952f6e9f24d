#pragma once
// The failures of a statement or an open on KOPR.mdb, told: the clerk's words (Chinese) for
// another program's lock, a read-only file, a write left unfinished, a damaged file, a full or
// failing disk, a file that cannot be opened; the database's own words for the log.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kopr::db {

// The description of a failure: the database's own text, else the driver's, else fallback.
QString ErrorText(const QSqlError& error,
                  const QString& fallback = QStringLiteral("数据库操作失败"));
// True when an SQLite statement gave up waiting for another connection's lock (SQLITE_BUSY, also
// in its extended forms): the statement did nothing.
bool IsBusy(const QSqlError& error);
// What every write that gave up waiting for another program's lock says: the file's name, what
// held it (another program's write, or with forReaders its reads, which a commit waits for), and
// that nothing was written, in the clerk's words only.
QString BusyText(const QString& fileName, bool forReaders = false);
// What a read that gave up waiting for another program's lock says: the file's name, that the
// data cannot be read now and may be tried again, in the clerk's words only.
QString BusyReadText(const QString& fileName);
// True when an SQLite statement could not write because the file, or the folder its journal goes
// into, is read-only for this user (SQLITE_READONLY, also in its extended forms).
bool IsReadOnly(const QSqlError& error);
// What a write refused so says: that this user cannot write the file (the program folder or the
// file is read-only) and that nothing was written, in the clerk's words only.
// With `readOnlyDisk` (OnReadOnlyFileSystem): that the file system holding it is mounted
// read-only, which no user may write.
// With `immutable` (a path IsImmutable finds so: the file, or the folder its journal goes in):
// that it is immutable, which no user may write, root neither, until the administrator takes the
// flag off (chattr -i).
QString ReadOnlyText(const QString& fileName, bool readOnlyDisk = false, const QString& immutable = QString());
// True when the file system that holds path (or, where path does not stand, its folder) is
// mounted read-only: the system refuses every write there, to every user.
bool OnReadOnlyFileSystem(const QString& path);
// True when SQLite finds the file damaged or no database (SQLITE_CORRUPT, SQLITE_NOTADB).
bool IsDamaged(const QSqlError& error);
// What a read says that cannot go on because a write another program left unfinished (its
// journal beside the file) must first be undone, which this user may not do: who can, in the
// clerk's words only. With `creation` the journal is a new database's first write's, which taken
// in would empty the file: who can set it aside. With `readOnlyDisk` (OnReadOnlyFileSystem): that
// the file system holding the program folder is mounted read-only, so no user can, until it is
// mounted writable.
// With `immutable` (a path IsImmutable finds so: the file, its journal or the program folder):
// that it is immutable, so no user can, root neither, until the administrator takes the flag off
// (chattr -i).
QString UnfinishedWriteText(const QString& fileName, bool creation = false, bool readOnlyDisk = false,
                            const QString& immutable = QString());
// Of the file at path, its journal and its folder, the first that IsImmutable finds immutable (in
// that order); empty where none is.
QString ImmutableBeside(const QString& path);
// What a statement says that finds the file damaged or no database (IsDamaged).
QString DamagedText(const QString& fileName);
// What a statement says that the disk or file system failed (SQLite's I/O error): a read that
// the data cannot be read now, a write that nothing was written.
QString DiskFailureText(const QString& fileName, bool reads);
// What a read says whose playback of the journal beside the file (a write a program left
// unfinished, undone before the read) failed as it wrote the file: the data cannot be read now,
// the journal stays.
QString PlaybackWriteFailureText(const QString& fileName);
// What a statement, or an open, says that could not open the file (or its journal), by the system's
// error number: not found (the file or its folder), no permission to read them, a disk or
// file-system failure (DiskFailureText, of a read where `reads`), or, where none of these is known,
// that it cannot be opened.
QString CannotOpenText(const QString& fileName, int systemError, bool reads = true);
// What a write says that found no room on the disk: nothing was written.
QString DiskFullText(const QString& fileName);
// True when the statement only reads (SELECT, WITH, VALUES, EXPLAIN, a PRAGMA that sets nothing):
// its failure is told as a read, outside a WriteStep.
bool OnlyReads(const QString& sql);
// The description of a failed statement on db. On an SQLite file every failure of the file, the
// disk or another program's lock is told in the clerk's words only: a wait that ran out is
// BusyReadText for a statement that only reads (`reads`) outside a WriteStep, else BusyText (of
// readers where the write waited, holding its write lock, for other programs' reads); a
// write refused by a read-only file or folder is ReadOnlyText; a read that a write left unfinished
// keeps from this user (who may not write the file, its journal or the folder) is
// UnfinishedWriteText (naming what is immutable, where something is); a damaged file DamagedText; a
// full disk DiskFullText; an I/O error DiskFailureText, of a write where SQLite's extended code says
// a write of the file failed (FileWriteFailure; for a read, as SQLite played back the journal
// beside it, PlaybackWriteFailureText); a file that cannot be opened CannotOpenText. A failure of the statement itself (a missing table, a constraint) is
// ErrorText, the database's own words. A connection's failure told in words that leave out the
// database's own logs those (category kopr.database).
QString StatementErrorText(const QSqlDatabase& db, const QSqlError& error, bool reads = false);

// SQLite's primary result code of a failure (its extended code's low byte), or -1 for none.
int SqliteCode(const QSqlError& error);
// Where an SQLite I/O error (SQLITE_IOERR) was a write of the database file that failed, by SQLite's
// extended code (a Connection keeps it): "write", "sync" or "truncate" (SQLITE_IOERR_WRITE, _FSYNC,
// _TRUNCATE); nullptr for any other failure (a read among them, SQLITE_IOERR_READ or _SHORT_READ,
// and an I/O error whose extended code is not known).
const char* FileWriteFailure(const QSqlError& error);
// The system's error number of the first read that fails, reading the file at path from its
// start to its end; 0 where every byte reads (or it does not open: an open's failure is told
// apart). A file found to read through is not read again while it stays as it was (its identity,
// size and times): a start or kopr-setup that meets a damaged file opens it more than once, and
// each verdict of damage would otherwise read it whole.
int FirstReadFailure(const QString& path);
// The name of the file whose read failed where a read of the file at path failed (SQLITE_IOERR):
// for a read, its journal where one stands that does not read through while the file does (SQLite
// reads it as it takes it in), else the file's own.
QString FailingReadName(const QString& path, bool reads = true);
// What a read that failed with the system's error number `failure` says, as SQLite says it.
QString ReadFailureText(int failure);
// SQLite takes a page it could not read as it loads the catalogue for a damaged one: where the
// file at path does not read through, a verdict of damage (IsDamaged) is the disk's failure, and
// returned as SQLite's read error; any other error as it is.
QSqlError DamageOrReadFailure(const QSqlError& error, const QString& path);
// What the log says of a failure on the file at path: the database's own words, and where a
// journal beside the file was played back into it but could not be deleted (this user may write
// the file and its journal, not the folder, or the folder is immutable, to every user), that:
// SQLite then plays it back again at each read, and each read fails with an I/O error that is no
// disk's.
QString LoggedText(const QSqlError& error, const QString& path);

}  // namespace kopr::db
