#pragma once
// The data layer. All data lives in KOPR.mdb, an SQLite file in the program folder. Forms ask
// a Connection for statements; values are always bound, identifiers go through QuoteIdent.
#include "FailureTexts.h"
#include "Quoting.h"
#include "TurnWaits.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace kopr::db {

// Full path of KOPR.mdb in the program folder.
QString KoprPath();
// The mark a kopr-setup keeps in the program folder while it makes KOPR.mdb: it stands from just
// before the file is created until the file holds its tables, and at no other time.
QString KoprMakingMark();
// What a first kopr-setup cut off left, in a start's words: that the making did not complete and
// that kopr-setup makes or completes the file, naming what stands. That is the mark beside a
// KOPR.mdb that holds anything at all (a run cut off while it made the tables, by a full disk or a
// kill, left it half made; whatever stands beside it), and any of the mark, an empty KOPR.mdb and
// the journal of a new database's first write (OnlyACreationBeside, which holds no data) with the
// file missing or empty: the mark alone, the mark and an empty file, either with that journal, an
// empty file beside that journal, that journal alone. Empty for anything else (no mark and no such
// journal, another journal or a log beside a missing or empty file, something other than a file in
// its place), which other words tell. No connection opens KOPR.mdb while these words stand: it is
// kopr-setup's to make or complete.
QString KoprMakingText();

// The SQLite library's own connection under an open QSQLITE connection (Qt's driver and this
// program use the one system library), or nullptr for another driver or a closed connection.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Whether a connection is on Qt's SQLite driver.
bool IsSqlite(const QSqlDatabase& db);
// The file a connection string names. Every form that names KOPR.mdb (with the program folder,
// bare, with security info persisted or not) resolves to KoprPath(): the current folder is never
// used. A string naming another file gives that file's path.
QString DataSourceOf(const QString& connectionString);

// The text a form shows for a value: NULL reads as the empty text.
QString Text(const QVariant& value);

// Every row a query has left, with its column names; values as the driver gives them.
struct Rows {
    QStringList columns;
    QList<QVariantList> rows;
};
Rows ReadRows(QSqlQuery& query);
// The first count values of the query's current row as the texts a list shows.
QStringList RowTexts(const QSqlQuery& query, int count);


// A database file that has lost its end: its size below the pages its header counts, or, where
// the header keeps no valid count, not a whole number of its pages. SQLite reads the missing end
// of a last page as zeros, and its integrity check may pass such a file. Bytes past the last page
// a valid count names are no loss: SQLite never reads them. A count beside a counter pair a power
// cut tore as a counter was given is the one SQLite wrote, and is judged so (until the pair is
// mended SQLite counts the file's length instead, but the program mends it before it writes).
struct CutShort {
    qint64 size = 0;
    int pageSize = 0;
    qint64 headerPages = 0;  // 0 when the header keeps no valid count
    bool belowHeader() const { return size < headerPages * pageSize; }
    // Cut only within the last page its header counts: SQLite counts bytes past a last page as
    // one page more, and a write of another tool then counts that page, unused, as the file's.
    bool withinLastPage() const { return belowHeader() && size > (headerPages - 1) * pageSize; }
    // Its last page, as SQLite reads it: the header's count, or where it keeps none the file's
    // length in pages (part of the last one counted).
    qint64 lastPage() const { return headerPages > 0 ? headerPages : (size + pageSize - 1) / pageSize; }
    // Only its last page partly stands: cut within it, or, where the header keeps no valid count,
    // its length not a whole number of pages.
    bool lastPagePartlyStands() const { return withinLastPage() || (headerPages == 0 && size % pageSize != 0); }
};

// Where an open of this process found the file (device, file number, size) cut only within a
// last page that no table uses, its bytes holding nothing (CheckWhole): a file whose data is whole
// (see cutShort()); its last page in use, the count that leaves that page out. 0 for any other.
qint64 FoundWholeWithinLastPage(quint64 device, quint64 inode, qint64 size);

// On SQLite files a statement that meets another connection's lock tries again every fifth of a
// millisecond, for up to 5 seconds, so that it gets its turn between the short writes of another
// program. The statements of a SharedWait share its one budget. Outside one, on the window's
// thread of a program with windows, the statements of one step (until the thread next handles its
// events) share one budget of 5 seconds for their waits for a lock really held, after which they
// fail at once, so that a step stalls the window 5 seconds at most; the wait is shown
// (SetWaitNotice). On another thread, or in a tool without windows, each waits on its own. A write whose wait runs out
// fails with BusyText and has written nothing; a read, and the open, which reads the file's
// catalogue, with BusyReadText. (On its rollback journal, KOPR.mdb's readers meet the lock another
// program takes to commit, or holds; a writer meets any reader while it commits.)
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file (a path or a connection string). A missing, unreadable,
    // empty (0-byte) or cut short (cutShort()) file fails with its description in lastError(); no
    // empty database is ever created. Writes are synced as SQLite's synchronous EXTRA does (also
    // openOrCreate). A file this user could not write when it was opened is open read-only: a
    // write refused so (exec, execEach, query) opens the file again and, once this user may write
    // it, goes on with the new connection and tries the statement once more; begin() so opens it
    // again before the transaction begins. That is done only where it replays nothing: outside a
    // transaction and with no other statement of this connection left open (a QSqlQuery kept
    // meanwhile keeps the connection, and the write fails as before). A connection taken over by adopt() is
    // never opened again.
    bool open(const QString& pathOrConnectionString);
    // Creates the file when it is missing (setup only). Opens a file cut short all the same.
    bool openOrCreate(const QString& path);
    // Whether the file the last open or openOrCreate found was cut short (not one whose last page
    // only partly stands where CheckWhole finds that page harmless: the missing bytes held
    // nothing), judged once SQLite had
    // taken in any journal beside it, under the shared lock of its first read (no other program
    // writes the file meanwhile), or where that read found the file damaged. A file in
    // write-ahead-log mode is judged alike, except while a log that holds pages stands beside it
    // (its newest pages are there).
    std::optional<CutShort> cutShort() const { return cutShort_; }
    // Takes over the Qt SQL connection added under connectionName (opened by the caller with
    // another driver or options); it is closed and removed with this object either way. False
    // with its driver's description in lastError() when it is not open.
    bool adopt(const QString& connectionName);
    // Queries of this connection read forward only (default: they can move both ways).
    void setForwardOnly(bool forwardOnly) { forwardOnly_ = forwardOnly; }
    bool isOpen() const;
    void close();
    QString lastError() const { return lastError_; }
    // True when the last failure was a wait for another program's lock that ran out (lastError()
    // is then BusyText, nothing written, or for a read BusyReadText).
    bool lastFailureBusy() const { return lastFailureBusy_; }
    // True when lastError() tells the clerk why a statement did nothing in the program's own
    // words (StatementErrorText): a wait that ran out, a write refused by a read-only file or
    // folder, a read kept out by a write left unfinished, a file that could not be opened (also
    // for the statements of a connection whose open failed so).
    bool lastFailureTold() const { return lastFailureTold_; }
    // lastError() as a read tells it: BusyReadText for any wait that ran out, otherwise
    // lastError().
    QString lastReadError() const;
    // The failing statement's own error (SQLite's code among it, its extended code where SQLite
    // gave one: which of a read or a write failed), for the last statement failure (or the
    // driver's, for an open that failed); invalid after any other failure.
    QSqlError lastSqlError() const { return lastSqlError_; }
    // The system's error number SQLite met at the last statement failure (sqlite3_system_errno:
    // EIO for a failing disk, say); 0 where it met none, or after any other failure.
    int lastSystemError() const { return lastSystemError_; }
    // The last failure in the database's own words (lastSqlError()'s text), for the
    // administrator's tools and the log; lastError() where the failure was no statement's.
    QString lastDatabaseError() const;
    QString filePath() const { return path_; }
    QSqlDatabase database() const { return db_; }

    // Runs one statement with bound values. rowsAffected receives the changed row count.
    bool exec(const QString& sql, const QVariantList& values = {}, int* rowsAffected = nullptr);
    // Adds one row: values bound to the columns in their order.
    bool insertRow(const QString& table, const QStringList& columns, const QVariantList& values);
    // Sets the columns to values in the rows whose keyColumn equals key; affected receives the
    // changed row count (0 when no row has that key).
    bool updateRow(const QString& table, const QStringList& columns, const QVariantList& values,
                   const QString& keyColumn, const QVariant& key, int* affected = nullptr);
    // Runs one statement once for each list of values, prepared once; stops at the first failure.
    bool execEach(const QString& sql, const QList<QVariantList>& rows);
    // Runs a query; the result is positioned before its first row. ok reports success.
    QSqlQuery query(const QString& sql, const QVariantList& values, bool* ok);
    // The first column of the first row, or an invalid variant when there is none or it failed.
    QVariant scalar(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr);
    // Column names of a table, in their order; empty when the table does not exist. Empty too
    // when they cannot be read (another program's lock held past the wait among them): then
    // *ok is false and lastError() tells why.
    QStringList columns(const QString& table, bool* ok = nullptr);

    bool begin();
    bool commit();
    bool rollback();
    // Runs work inside one transaction: committed when work returns true, rolled back (nothing
    // changed) when it or the commit fails. On failure lastError() keeps the failing step's
    // description, not the rollback's.
    bool transaction(const std::function<bool()>& work);

private:
    bool fail(const QString& message);
    // fail() for an open, its failure told in the program's own words (lastFailureTold()).
    bool failOpen(const QString& message);
    // fail() with the description of the failed statement sql (StatementErrorText).
    bool failStatement(const QSqlError& error, const QString& sql);
    // The failure of a statement on a connection that is not open: the open's failure, if any.
    bool failNotOpen();
    // Runs attempt, which runs its statements on db_ and leaves none open; on a failure it
    // gives the failing statement's error and text. A failure reopenWritable() cures is tried
    // once more; the last failure is told (failStatement).
    // A write (`writes`) first pays a counter owed (payOwedCounter).
    bool runTwiceIfReadOnly(bool writes, const std::function<bool(QSqlError*, QString*)>& attempt);
    // PayOwedChangeCounter for a write of this connection: false where the write must not go
    // ahead, its failure told as a write's wait that ran out (BusyText).
    bool payOwedCounter();
    // After a write that `error` refused because this connection opened the file read-only (or,
    // with no error, before a transaction begins): when nothing would be replayed (see open())
    // and a new connection on the file may write it, that one takes this one's place (true).
    // Otherwise nothing changes.
    bool reopenWritable(const QSqlError& error);
    QString name_;
    QString path_;
    QString lastError_;
    QSqlDatabase db_;
    QSqlError lastSqlError_;  // the failing statement's own error, for lastReadError()
    int lastSystemError_ = 0;
    std::optional<CutShort> cutShort_;
    bool forwardOnly_ = false;
    bool lastFailureBusy_ = false;
    bool lastFailureTold_ = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// A new connection of its own on KOPR.mdb; on failure nullptr and the description in *error, and
// *busy (when given) true when another program's lock held the open past its wait.
ConnectionPtr OpenKopr(QString* error, bool* busy = nullptr);

// Puts a database file on SQLite's rollback journal (journal_mode DELETE): nothing stands beside
// it but a "-journal" during a write (or after a program ended badly, until SQLite takes it in as
// the file is next read), and while none stands beside it the file alone holds every committed
// write. A file an earlier version left in write-ahead-log mode has its log taken in (its rows
// kept) and its "-wal" and "-shm" files removed. That is possible only while no other connection
// has the file open; it is tried without waiting, and false then leaves the file as it was
// (working). A file already on its rollback journal gives true. A journal left by a program that
// ended before its write reached the file is removed as well.
bool UseRollbackJournal(Connection& connection);

// What SQLite's integrity check finds of an open database file (every page, and every index
// against its table): whole, damaged (findings: what it found wrong), or not checked (findings:
// why). kopr-setup's check, the trial of a journal beside a file (SetAsideForeignJournal) and an
// open of a file cut within its last page judge alike. SQLite's check names a page that no table,
// index or free list reaches "Page N is never used": it says the page is unreached, not that it
// is empty. Such pages hold nothing that was in use only where they are the file's last pages
// (past every page in use) and their bytes, read here, are zeros or bytes no page in use begins
// with (bytes past an earlier end of the file that another tool counted as a page): then the
// file is whole, those pages listed in unusedPages. One amid the pages in use, or whose bytes are
// a table's or an index's page (one whose table is no longer named among them) or a link of a
// chain of pages (a value's overflow, the free list), is damage (ReadUnreachedPage). A file whose
// counter pair a power cut tore is read by SQLite by its length (bytes past its last page as one
// page more): pages past those its header counts, where none of them is in use, are no finding.
// The check and the look at the pages are one read of the file.
struct WholeCheck {
    enum Outcome { Whole, Damaged, NotChecked } outcome = Whole;
    QString findings;
    QList<qint64> unusedPages;  // Whole: the unreached last pages, their bytes holding nothing
    qint64 pages = 0;           // Whole: the last page in use, the count that keeps every row (a
                                // torn pair is mended with it; pages past it hold nothing in use)
    bool torn = false;          // Whole: the counter pair is torn (SQLite reads the file by its length)
};
// (logTakenIn: the check's own call once it took a log's commits into the file.)
WholeCheck CheckWhole(Connection& connection, bool logTakenIn = false);

// What a program says of a file cut short (path, its size and pages), in its own words.
QString CutShortText(const QString& path, const CutShort& cut);

// Applies the project's schema (idempotent: creates missing tables and columns, adds fixed rows)
// after UseRollbackJournal, whose failure leaves the file as it was and fails nothing.
bool ApplySchema(Connection& connection, QString* error);

// What SetAsideForeignJournal did with the journal or write-ahead log beside a database file.
struct JournalCheck {
    enum Outcome {
        Nothing,         // none, the file's own, or one that cannot be judged (see below)
        SetAside,        // one not written for the file, renamed keptAs
        CannotSetAside,  // one not written for the file that could not be renamed (error)
        WithoutFile,     // the file is missing, and its journal or log (keptAs) stands there
        Damaged,         // the file is unsound with it and without it: both kept as they are
                         // (keptAs the journal); cutShort when the file alone is cut short,
                         // otherwise error holds what the check found
        CannotTry,       // the copies it is tried on (copyBytes in all) could be neither made nor
                         // judged in the temporary folder nor in the file's (no room for them,
                         // say: error, in the words of the system), or a read of the file or the
                         // journal failed as it was copied (unreadable): nothing changed
    } outcome = Nothing;
    QString standing;  // the journal or log as it stood beside the file ("-journal", "-wal")
    QString keptAs;
    QString shmKeptAs;      // a log set aside: the name its "-shm" was given, empty where none stood
    QString journalKeptAs;  // where the outcome is the log's: the name a journal set aside before
                            // it was given, empty where none was
    bool creation = false;  // the journal set aside is a new database's first write (it names no
                            // page a file had before it): taken in, it would leave the file empty
    bool denied = false;    // CannotSetAside: this user may not rename in the file's folder
    QStringList takenIn;    // the journal or log (or both) judged the file's own, left to SQLite,
                            // which takes it in as the file is next opened
    QStringList stillStanding;  // SettleKoprJournal: of takenIn, those still beside the file once
                                // it was opened (SQLite could not take them in, or delete them)
    QStringList triedIn;        // of takenIn (and stillStanding), the journals that only the trial on a
                                // copy judged the file's own: the bytes could not place them
    QStringList withoutPageOne; // of triedIn, journals that hold no page 1: nothing tells whose they are
    bool fileChanged = false;   // SettleKoprJournal: the file changed as it was opened (SQLite
                                // played a journal back into it)
    QString openFailure;        // SettleKoprJournal: the open after the check failed, in the
                                // database's words; empty where it opened
    QString error;
    std::optional<CutShort> cutShort;
    qint64 copyBytes = 0;
    QString unreadable;  // CannotTry: the file or journal (its path) a read of which failed as it was
                         // copied (a failing disk: error holds the system's words)
    bool noRoom = false;  // CannotTry: a copy lacked room in at least one of the folders
};

// The words in which a JournalCheck's settlement is told, each with its arguments: setAside (%1
// the name beside the file, %2 the name it was given, %3 shmSetAside or nothing), creationSetAside
// (a journal of a new database's first write set aside: %1 the name beside, %2 the name given), shmSetAside (%1
// the name the log's "-shm" was given), logTakenIn and journalTakenIn (a journal or log judged the
// file's own, taken in), unchanged (nothing taken in), undo (%1 the name given, %2 the name
// beside: how to have the replaced file back).
struct SettledWords {
    QString setAside;
    QString creationSetAside;
    QString shmSetAside;
    QString logTakenIn;
    QString journalTakenIn;
    QString unchanged;
    QString undo;
    QString journalTriedIn;             // a journal only the trial judged the file's own, taken in
    QString journalTriedInWithoutPageOne;  // the same, holding no page 1
};
// What became of a journal or log that the check set aside, in the order it judged them, and,
// where the check has ended there (`done`: its outcome is SetAside), of those it judged the
// file's own; nothing where it set none aside.
QStringList SettledText(const JournalCheck& check, bool done, const SettledWords& words);

// What tells whether the file at path was written: its identity, size and modification time
// (empty where it does not stand). SQLite playing a journal back into the file changes it.
QByteArray FileStamp(const QString& path);

// SQLite takes a "-journal" or "-wal" beside a database file into the file as it first reads it,
// whatever file now stands there. This looks at one that no connection holds, before SQLite does,
// under SQLite's exclusive lock on the file (no other program reads or writes it meanwhile).
// First what the bytes prove: SQLite saves page 1 in every write's journal, and writes page 1 only
// with the change counter it found raised by one, so the file a journal was written for has the
// counter the journal saved, or the one after; while it has the saved one, its header keeps the
// saved fields from the counter on; and beside a journal that holds no page 1 its header is the
// one the write began with (the journal's page size, no more pages than the journal says the file
// had, which the file still holds); the journal of a new database's first write (no page before
// it) stands only beside a file whose counter is that write's, 1. A log stands only beside a file whose header says
// write-ahead-log mode. A journal or log that fails any of these, in headers SQLite wrote whole,
// was written for another file. Any other is tried on a copy (the file and it copied into the
// temporary folder, or, without room there, into the file's own folder; the originals untouched):
// SQLite takes it into the copy, and the copy is opened and checked as kopr-setup checks the file
// (cut short, CheckWhole). Sound: it is the file's own (takenIn) and left to SQLite, which takes
// it in at the next open. Not sound while a copy of the file alone is: it was not written for the
// file. One not written for the file is renamed "<file>-journal.not-for-this-file-<date>" (or
// "-wal.…", its "-shm" with it); one that cannot be renamed gives CannotSetAside. Neither sound
// gives Damaged, and copies that cannot be made or judged (no room for them, say) CannotTry; both
// change nothing. Trial folders that a trial cut off (killed) left in either folder are removed
// before a new one is made. A log beside a journal is judged once the journal is (SQLite plays it
// next): against the header the journal that stays gives back, and tried on copies with that
// journal; the outcome is the log's where it is not left, the journal's otherwise (standing names
// which). After CannotSetAside, Damaged and CannotTry no connection may open the file (it would
// take the journal in). Where another program is judging the journal, this waits for the end of
// that judgement and judges what then stands. A journal without a valid header, one beside a file
// another connection holds a lock on, and one beside a file this user may not write (SQLite
// cannot take that in either) are left to SQLite and UseRollbackJournal.
// Runs before any connection of this process opens the file, since such a connection takes the
// journal in; costs two file lookups where nothing stands beside the file. Where the file is
// missing and a "-journal" or "-wal" that holds anything stands in its place, it gives WithoutFile
// and changes nothing: the file belongs back beside it, and none may be created there meanwhile
// (SQLite would delete that journal or log).
JournalCheck SetAsideForeignJournal(const QString& path);

// What another program (or another connection) holds of the database file at path, from SQLite's
// locks on it, as they are at the moment: a write (a write under way, or the whole file held) or
// a read, or None.
enum class LockHeld { None, Read, Write };
LockHeld OtherProgramsLock(const QString& path);

// Whether what stands beside the database file at path (or in its place) is only a journal that
// holds nothing of an earlier file: an empty one (a write cut as it began its journal), or one
// whose header (written whole, or all but the magic and record count a synced write writes last)
// says its write began on a file of no pages, a new database's first write. SQLite deletes such a
// journal beside a file of no pages; beside a file it made whole it would empty it.
bool OnlyACreationBeside(const QString& path);

// Gives a database file a change counter of its own: a random one, above every counter a file
// made by an earlier kopr-setup can have (each started from the same one) and far from the numbers
// it had, written in its header with the version-valid-for number in one write and synced, every
// other byte as it was. WhereNone gives one only to a file that has none: a file whose counter
// lies above that bound is left as it is. Always gives a new one also to a file that has its own:
// a program's start does so, since it cannot know that the file is the one it last gave a counter
// to (a copy of another installation's file has that one's counter). WhereTorn gives one only to a
// file whose pair a power cut tore as a counter was given (CounterTorn): until then SQLite counts
// the file's length as its pages. Every renewal gives a torn pair a new counter, and WhereNone and
// Always one whose count SQLite does not trust (below). The page count is written with the counter: `pages`
// where given (kopr-setup's check found that count keeps every row, CheckWhole), or the count an
// open of this process found leaves out a last page that holds nothing (FoundWholeWithinLastPage);
// otherwise the count SQLite wrote. Beside a torn pair SQLite reads the file by its length: the
// count it wrote stays only where every page past it holds bytes no page in use begins with (a
// page of zeros only where part of it stands) and the free list names none of them; otherwise the
// count is the file's length, as SQLite reads it now. A count SQLite does not trust (0, or an older
// SQLite's pair) is given as the file's length too, where its pages stand whole. A count never
// reaches past the file's end. It writes under SQLite's exclusive lock, taken as
// SQLite's own write takes it (so that no other connection, of this program or another, reads or
// writes the file meanwhile) and waited for as every statement waits (WaitAnotherTurn: a
// SharedWait's budget, the window's step, or 5 seconds). Needs the file alone and whole: Left, the
// file unchanged, where a journal SQLite would take in (one that begins with a journal's magic) or
// a log stands beside it, it is in write-ahead-log mode, cut
// short (below the pages its header counts), not a database or cannot be opened; ReadOnly where
// this user may not write it; Busy where another connection held it past the wait
// (*readersHeldIt, when given, true when only reads held it then, no write). It opens and closes a
// descriptor of the file, which drops the locks this process's connections hold on it: only while
// they hold none (PayOwedChangeCounter keeps its own). SQLite only raises the counter by one at
// each write, and reads it to learn whether the file changed; given so, the journal of one
// installation never finds its counter in another's file.
enum class CounterRenewal { WhereNone, Always, WhereTorn };
enum class CounterGiven { Given, Unneeded, Busy, ReadOnly, Left };
CounterGiven GiveOwnChangeCounter(const QString& path, CounterRenewal renewal = CounterRenewal::WhereNone,
                                  bool* readersHeldIt = nullptr, qint64 pages = 0);

// Whether KOPR.mdb still waits for the new counter the program's start could not give it (another
// program read or wrote the file then, or this user could not write it yet). While one is owed,
// PayOwedChangeCounter(KoprPath()) gives it (GiveOwnChangeCounter, Always), waiting its turn as
// its statements do; once given, nothing is owed. Every write of the program on KOPR.mdb pays
// first (a Connection's writes and begin(), the code tables' writes; `writer` the connection that
// writes), so that a copy of another installation's file never takes a write of this program
// under that one's counter: false, with the words of a write that waited in vain in *failure
// (BusyText), where the counter could not be had within the wait, and the write must then write
// nothing. Where it cannot be given for good reasons (this user may not write the file, which the
// write then meets too; write-ahead-log mode) it stays owed and the write goes ahead. A connection
// inside its transaction paid as it began it, and one with a statement of its own under way tries
// without waiting (its own read would hold it). The program also pays while it runs, a turn at a
// time, and as it ends. Costs nothing while none is owed; another path is no business of it.
void OweChangeCounter(bool owed);
bool ChangeCounterOwed();
bool PayOwedChangeCounter(const QString& path, QString* failure = nullptr, sqlite3* writer = nullptr);


// At a program's start, before any other connection opens KOPR.mdb: SetAsideForeignJournal, then
// KOPR.mdb put on its rollback journal when an earlier version left it in write-ahead-log mode and
// no other program has it open (otherwise a later start or kopr-setup switches it), then, where
// it opened and no other program holds it, GiveOwnChangeCounter(Always); where that gives none, the
// counter is owed (OweChangeCounter) and the program pays it before its first write. Waits for
// nothing. Of the journals the check left to SQLite (takenIn), those that still stand once the
// file was opened (this user could not delete them) move to stillStanding. Every outcome but
// Nothing and SetAside leaves the file unopened: the program must then end without opening it.
JournalCheck SettleKoprJournal();

}  // namespace kopr::db

// The program-wide connection variable: each user replaces it with a new connection on KOPR.mdb
// before use (ReopenSharedConnection) and runs its statement right after.
extern kopr::db::ConnectionPtr SharedConnection;
// Replaces SharedConnection with a newly opened one; false with *error on failure, and *busy
// (when given) true when another program's lock held the open past its wait.
bool ReopenSharedConnection(QString* error, bool* busy = nullptr);

// The program-wide connection object, opened on KOPR.mdb the first time it is named.
// If it cannot be opened, its statements fail with the open failure as their description.
kopr::db::Connection& GlobalConnection();
// The connection the record lists read their counts and pages through: opened on KOPR.mdb when
// first needed and kept while it still reaches the program folder's KOPR.mdb (the same file, not
// one put in its place), with a page cache that holds a big table's key index, so that opening a
// list again or stepping its pages finds the pages it read before, until another connection
// writes. Its users leave no statement open, so it holds no lock between them. Nullptr with the
// open failure in *error.
kopr::db::Connection* ListReadingConnection(QString* error);
// Closes GlobalConnection (the main window does this when it unloads); the next use reopens it.
void CloseGlobalConnection();
// Drops SharedConnection, GlobalConnection and ListReadingConnection. Done by itself when the
// application object ends; the program calls it earlier, after its windows are gone.
void ReleaseProgramConnections();
