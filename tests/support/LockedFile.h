#pragma once
// What the tests of KOPR.mdb under another program's lock share: the other program, a real
// process (kopr-writepeer, tests/platform/WritePeer.cpp) as Brevik and Tessane are to each other,
// and watches of the window while a step waits.
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

class QLabel;

namespace kopr::test {

// The other program holding a lock on the program folder's KOPR.mdb for a while; ended with this
// object.
class LockHolder {
public:
    enum class Lock {
        Exclusive,  // its exclusive lock, as its commit takes it: no one reads or writes
        WholeFile,  // the whole file to itself (exclusive locking mode)
        Write,      // the write lock of a transaction not yet committed: others read on
        Bulk,       // a write larger than its page cache, not yet committed
        Spilled,    // the same by another SQLite program: part of it already in the file
    };
    // Starts it and waits until it holds the lock (then true); it keeps it holdMs, or with 0
    // until release().
    bool start(Lock lock, int holdMs = 0);
    // Lets a lock held without a time go.
    void release();
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Waits until it has let the lock go; false when it still holds it after timeoutMs.
    bool waitUntilDone(int timeoutMs);
    // Kills it (SIGKILL) where it stands, as a program that ends badly.
    void kill();
    ~LockHolder();

private:
    QProcess process_;
};

// The path of kopr-writepeer.
QString WritePeerProgram();

// The longest time the event loop went without running a timer, from start() on.
class StallWatch {
public:
    void start();
    qint64 longest();

private:
    void tick();
    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Every text a label painted.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label);
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label_;
};

}  // namespace kopr::test
