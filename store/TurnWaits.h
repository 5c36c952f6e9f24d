#pragma once
// The waits for another program's lock on an SQLite file: a statement tries again every few
// microseconds, for up to kBusyTimeoutMs, so that it gets its turn between another program's
// short writes; the statements of a SharedWait, or of one step of the window's thread, share one
// budget; WriteStep tells a clerk's write from a read.
#include <QSqlDatabase>

#include <chrono>
#include <functional>
#include <memory>

namespace kopr::db {

// How long a statement waits for another program's lock before it fails, in milliseconds.
constexpr int kBusyTimeoutMs = 5000;

// What the program shows while a statement of the user interface thread, run outside any
// SharedWait, waits for another program's lock (see Connection): `waiting` is called once a wait
// has lasted a tenth of a second (the thread blocked in it: it must paint at once and run no
// statement), `done` once it is over (it ran out, before the failure is told, or the step ended).
// Empty functions show nothing.
void SetWaitNotice(std::function<void()> waiting, std::function<void()> done);
// True while a wait's notice (SetWaitNotice, SharedWait's `waiting`) is being shown: the window
// then paints inside SQLite's wait for a statement, and what it paints must run no statement
// (the wait is not re-entrant) but paint again later.
bool InsideWait();

// While one lives, the statements run on its thread (on any connection, opens among them) wait
// for another program's lock at most once in all: the first that meets a lock waits up to
// `budget` (the busy time unless told otherwise), later ones only what is left of it, and none
// once it has run out. A step a clerk takes (a page of a list) so stalls the window once, not
// once for each of its statements. `waiting` is called as the wait begins, before the thread
// blocks (a window says there that it waits); it must run no statement. With `mayWait` false no
// statement waits: one that meets a lock fails at once. One made while another lives on its
// thread joins that one (and its budget).
class SharedWait {
public:
    explicit SharedWait(std::function<void()> waiting = {}, bool mayWait = true,
                        std::chrono::milliseconds budget = std::chrono::milliseconds(5000));
    ~SharedWait();
    SharedWait(const SharedWait&) = delete;
    SharedWait& operator=(const SharedWait&) = delete;
    // Whether a statement met another program's lock and gave up (its failure is SQLITE_BUSY).
    bool gaveUp() const;
    // Whether a statement has waited (or is waiting) for another program's lock.
    bool waited() const;

    struct State;

private:
    std::unique_ptr<State> own_;  // null when joined to an outer one
    State* state_;
};

// While one lives on its thread, the statements run there are one write of the clerk's (a save,
// an add, a delete): every failure is told as a write's (BusyText, ReadOnlyText), also that of the
// open and the reads that come before the writing, since the step then wrote nothing. Steps that
// only read need none. Nested ones join the outer one.
class WriteStep {
public:
    WriteStep();
    ~WriteStep();
    WriteStep(const WriteStep&) = delete;
    WriteStep& operator=(const WriteStep&) = delete;
    // Whether one lives on this thread.
    static bool active();
};

// The wait for another program's lock that every Connection's statement has (see Connection),
// for a lock the caller takes itself: called after each try that fails, `attempt` 0 at the first
// of one wait, it waits a moment and says whether to try again (false once the wait's budget has
// run out).
bool WaitAnotherTurn(int attempt);

// Puts the wait in the place of SQLite's own time-out on an open QSQLITE connection.
void InstallTurnWait(const QSqlDatabase& db);
// Whether the last wait of this thread that ran out was a write's, holding its write lock, for
// other programs' reads; the call forgets it.
bool TakeWaitedForReaders();

}  // namespace kopr::db
