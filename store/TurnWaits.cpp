#include "TurnWaits.h"

#include "Database.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <thread>
#include <utility>

#include <sqlite3.h>

namespace kopr::db {
namespace {
using Clock = std::chrono::steady_clock;

thread_local int t_writeSteps = 0;
}  // namespace

struct SharedWait::State {
    std::function<void()> waiting;
    bool mayWait = true;
    Clock::duration budget{};
    bool started = false;
    bool gaveUp = false;
    Clock::time_point deadline;
};

namespace {

// The SharedWait living on this thread, if any.
thread_local SharedWait::State* t_sharedWait = nullptr;

// Set while a wait's notice is shown (the window painting inside SQLite's wait).
thread_local bool t_insideWait = false;

// Shows a wait's notice: whatever paints meanwhile sees InsideWait().
void showNotice(const std::function<void()>& notice)
{
    t_insideWait = true;
    notice();
    t_insideWait = false;
}

// What the program shows while a step of the user interface thread waits (SetWaitNotice).
std::function<void()> g_noticeWaiting;
std::function<void()> g_noticeDone;

// The statements of the user interface thread run while no SharedWait lives share one budget of
// the busy time for their waits for a lock really held (a wait that ends in time leaves the rest
// to the next; the short waits between another program's writes are not counted), and once it
// has run out the others of the same step fail at once instead of stalling the window again.
// The step ends when the thread next handles its events (the message box that tells the failure
// among them).
struct StepWait {
    bool active = false;
    bool gaveUp = false;
    bool noticeShown = false;
    // What its waits have taken: the ones that ended, and the one going on (if any).
    Clock::duration spent{};
    bool inWait = false;
    Clock::time_point waitStart;
    Clock::time_point lastTry;
};
StepWait g_stepWait;

// How long a wait lasts before the notice is shown: the short waits between another program's
// writes pass without it.
constexpr auto kNoticeDelay = std::chrono::milliseconds(100);

// The window's thread of a program with windows (a tool without any waits statement by statement).
bool onUserInterfaceThread()
{
    const auto* application = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

void endStepNotice()
{
    if (!g_stepWait.noticeShown)
        return;
    g_stepWait.noticeShown = false;
    if (g_noticeDone)
        g_noticeDone();
}

// The step of the user interface thread, begun when its first statement meets a lock.
StepWait& stepWait()
{
    if (!g_stepWait.active) {
        g_stepWait.active = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            endStepNotice();
            g_stepWait = StepWait();
        });
    }
    return g_stepWait;
}

// SQLite's own busy time-out sleeps ever longer between tries, up to 100 ms, and a write waiting
// so keeps missing the moments between another program's writes: a program writing again takes
// the lock back within some tens of microseconds of letting it go, so only a try that falls into
// that gap gets through. This one tries again every 50 microseconds (a try that fails is a few
// system calls), up to the same budget. SQLite calls it on the thread that runs the statement,
// with attempt 0 at the start of each wait.
// Whether the last wait of this thread for another program's lock was a write's for readers: a
// connection that holds its write lock waits only for other programs' reads to end.
thread_local bool t_waitedForReaders = false;

// The wait itself, for waitBriefly and WaitAnotherTurn: whether to try again (after a moment).
bool waitTurn(int attempt)
{
    thread_local Clock::time_point since;
    Clock::time_point now = Clock::now();
    if (attempt == 0)
        since = now;
    if (SharedWait::State* shared = t_sharedWait) {
        // One budget for every statement while the SharedWait lives.
        if (!shared->mayWait || shared->gaveUp) {
            shared->gaveUp = true;
            return false;
        }
        if (!shared->started) {
            shared->started = true;
            if (shared->waiting)
                showNotice(shared->waiting);
            now = Clock::now();
            shared->deadline = now + shared->budget;
        }
        if (now >= shared->deadline) {
            shared->gaveUp = true;
            return false;
        }
    } else {
        StepWait* step = onUserInterfaceThread() ? &stepWait() : nullptr;
        if (step && step->gaveUp)
            return false;
        if (attempt == 0 && step) {
            // A wait for a lock really held counts; the short waits between another program's
            // writes do not, however many a long step of writes meets.
            if (step->inWait && step->lastTry - step->waitStart >= kNoticeDelay)
                step->spent += step->lastTry - step->waitStart;
            step->inWait = true;
            step->waitStart = now;
        }
        Clock::duration waited = now - since;
        if (step) {
            step->lastTry = now;
            waited += step->spent;
        }
        if (waited >= std::chrono::milliseconds(kBusyTimeoutMs)) {
            if (step) {
                step->gaveUp = true;
                endStepNotice();  // gone before the failure is told
            }
            return false;
        }
        if (step && !step->noticeShown && now - since >= kNoticeDelay && g_noticeWaiting) {
            step->noticeShown = true;
            showNotice(g_noticeWaiting);
        }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    return true;
}

int waitBriefly(void* connection, int attempt)
{
    t_waitedForReaders = sqlite3_txn_state(static_cast<sqlite3*>(connection), "main") == SQLITE_TXN_WRITE;
    return waitTurn(attempt) ? 1 : 0;
}

}  // namespace

// Qt's driver and this program use the one system SQLite library, so its handle is this
// library's connection.
void InstallTurnWait(const QSqlDatabase& db)
{
    if (sqlite3* connection = SqliteHandle(db))
        sqlite3_busy_handler(connection, waitBriefly, connection);
}

bool TakeWaitedForReaders()
{
    return std::exchange(t_waitedForReaders, false);
}

bool WaitAnotherTurn(int attempt)
{
    return waitTurn(attempt);
}

WriteStep::WriteStep()
{
    ++t_writeSteps;
}

WriteStep::~WriteStep()
{
    --t_writeSteps;
}

bool WriteStep::active()
{
    return t_writeSteps > 0;
}

bool InsideWait()
{
    return t_insideWait;
}

void SetWaitNotice(std::function<void()> waiting, std::function<void()> done)
{
    g_noticeWaiting = std::move(waiting);
    g_noticeDone = std::move(done);
}

SharedWait::SharedWait(std::function<void()> waiting, bool mayWait, std::chrono::milliseconds budget)
{
    if (t_sharedWait) {
        state_ = t_sharedWait;
        return;
    }
    own_ = std::make_unique<State>();
    own_->waiting = std::move(waiting);
    own_->mayWait = mayWait;
    own_->budget = budget;
    state_ = own_.get();
    t_sharedWait = state_;
}

SharedWait::~SharedWait()
{
    if (own_)
        t_sharedWait = nullptr;
}

bool SharedWait::gaveUp() const
{
    return state_->gaveUp;
}

bool SharedWait::waited() const
{
    return state_->started;
}

}  // namespace kopr::db
