#pragma once
// A built program started as a clerk starts it, its steps played inside it by the clerk driver
// (ClerkDriver.cpp, preloaded; KOPR_DRIVE). Its lock folder, settings and home are a temporary
// folder of this run alone. The end requests of the desktop and the terminal act in it as in a
// desktop session, also where the test was started with them ignored or blocked.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kopr::test {

// In a child process before it runs its program: it may write no file larger than bytes (as
// with no more room on the disk); a write past that fails instead of ending the process.
void LimitFileSize(qint64 bytes);

class ClerkRun {
public:
    // The program started next may write no file larger than bytes (LimitFileSize).
    void limitFileSize(qint64 bytes) { fileSizeLimit_ = bytes; }
    // Starts `program` with the driver at `driver` playing `steps`; "login" types `password`.
    // Pictures the steps take go into `grabs`. With `user` (a user and group ID) the program runs
    // as that user, its own folder handed to it.
    bool start(const QString& program, const QString& driver, const QString& steps,
               const QString& password, const QString& grabs = QString(), int user = -1);
    // Waits until the driver has said that it takes `step` (then true), reading the output.
    bool waitForStep(const QString& step, int timeoutMs = 60000);
    // Waits for the end, killing the program after timeoutMs, and reads the rest of its output.
    void finish(int timeoutMs = 60000);
    // Everything it printed, both channels, without the offscreen platform's notices of the window
    // calls it ignores.
    QByteArray output() const;
    QProcess& process() { return process_; }
    // Whether the program ended by itself with status 0 (after finish).
    bool endedWell() const
    {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString folder() const { return temp_.path(); }

private:
    QTemporaryDir temp_;
    QProcess process_;
    QByteArray printed_;
    qint64 fileSizeLimit_ = 0;  // none
};

}  // namespace kopr::test
