/*
 * Runs the other program as a child process and watches the window while a step waits. LockHolder
 * passes the peer "hold", the program folder, the hold time and a lock word, then signals or kills
 * it. StallWatch measures the gaps between beats of a 10 ms timer, and PaintedTexts keeps a
 * label's text at each paint.
 */
#include "LockedFile.h"

#include "Globals.h"

#include <QEvent>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace kopr::test {

QString WritePeerProgram()
{
    return QStringLiteral(KOPR_WRITEPEER_PROGRAM);
}

bool LockHolder::start(Lock lock, int holdMs)
{
    QStringList arguments{QStringLiteral("hold"), kopr::ProgramFolder(), QString::number(holdMs)};
    // Lock::Exclusive adds no word, so the peer then gets three arguments only.
    if (lock == Lock::WholeFile)
        arguments << QStringLiteral("whole");
    else if (lock == Lock::Write)
        arguments << QStringLiteral("write");
    else if (lock == Lock::Bulk)
        arguments << QStringLiteral("bulk");
    else if (lock == Lock::Spilled)
        arguments << QStringLiteral("spilled");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(WritePeerProgram(), arguments);
    // True only when a first line arrives within 10 s and reads "held" once trimmed; the peer's
    // error output goes to the test's own, so it cannot come first.
    return process_.waitForStarted() && process_.waitForReadyRead(10000) &&
           process_.readLine().trimmed() == "held";
}

void LockHolder::release()
{
    process_.write("\n");
    process_.waitForBytesWritten();
}

bool LockHolder::waitUntilDone(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !running(); }, timeoutMs);
}

void LockHolder::kill()
{
    process_.kill();
    process_.waitForFinished();
}

LockHolder::~LockHolder()
{
    kill();
}

void StallWatch::start()
{
    clock_.start();
    last_ = 0;
    longest_ = 0;
    QObject::connect(&beat_, &QTimer::timeout, [this] { tick(); });
    beat_.start(10);
}

qint64 StallWatch::longest()
{
    tick();
    return longest_;
}

void StallWatch::tick()
{
    const qint64 now = clock_.elapsed();
    // A tick at 100 ms followed by one at 700 ms makes longest at least 600; longest() ticks
    // itself, so a stall still under way when it is asked also counts.
    longest_ = std::max(longest_, now - last_);
    last_ = now;
}

PaintedTexts::PaintedTexts(QLabel* label) : label_(label)
{
    label->installEventFilter(this);
}

bool PaintedTexts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_ && event->type() == QEvent::Paint)
        texts << label_->text();
    // Returning false lets the paint still reach the label.
    return false;
}

}  // namespace kopr::test
