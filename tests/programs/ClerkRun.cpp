/*
 * Runs a built program as a child process with the driver library preloaded, then reads its merged
 * output. start roots home, temp, config and runtime folders in temp_ and passes steps, password
 * and grab folder through environment variables. It can also cap the child's file size and switch
 * it to another user. waitForStep collects output into printed_ until a given driver line appears.
 * finish waits for the program to end or kills it, and output returns printed_ minus lines
 * starting "This plugin does not support".
 */
#include "ClerkRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kopr::test {

// Sets both soft and hard limits. Ignoring SIGXFSZ makes a write past the limit fail instead of
// ending the process.
void LimitFileSize(qint64 bytes)
{
    const struct rlimit limit {rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool ClerkRun::start(const QString& program, const QString& driver, const QString& steps,
                     const QString& password, const QString& grabs, int user)
{
    if (!temp_.isValid())
        return false;
    // user is used as both uid and gid. temp_ is handed to it first so the child can still write
    // there after switching.
    if (user >= 0) {
        const QByteArray path = QFile::encodeName(temp_.path());
        if (::chown(path.constData(), uid_t(user), gid_t(user)) != 0)
            return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp_.path());
    env.insert(QStringLiteral("HOME"), temp_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp_.path());
    env.insert(QStringLiteral("LD_PRELOAD"), driver);
    env.insert(QStringLiteral("KOPR_DRIVE"), steps);
    env.insert(QStringLiteral("KOPR_DRIVE_PASSWORD"), password);
    env.insert(QStringLiteral("KOPR_DRIVE_GRABS"), grabs);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec. fileSizeLimit_ is copied into the lambda.
    process_.setChildProcessModifier([user, limit = fileSizeLimit_] {
        if (limit > 0)
            LimitFileSize(limit);
        for (const int s : {SIGTERM, SIGHUP, SIGINT})
            std::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Groups are cleared and the gid set before setuid, since the process can no longer change
        // them afterwards. Any failure exits with 71.
        if (user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(user)) != 0 ||
                          ::setuid(uid_t(user)) != 0))
            ::_exit(71);
    });
    process_.start(program, {});
    return process_.waitForStarted();
}

bool ClerkRun::waitForStep(const QString& step, int timeoutMs)
{
    const QByteArray line = "driver: " + step.toUtf8() + '\n';
    QDeadlineTimer deadline(timeoutMs);
    // The line is matched with its newline, so "login" does not match "driver: loginexit".
    while (!printed_.contains(line) && process_.state() == QProcess::Running && !deadline.hasExpired()) {
        process_.waitForReadyRead(200);
        printed_ += process_.readAll();
    }
    return printed_.contains(line);
}

void ClerkRun::finish(int timeoutMs)
{
    if (!process_.waitForFinished(timeoutMs))
        process_.kill();
    // The second wait reaps a killed child before the rest of its output is read.
    process_.waitForFinished();
    printed_ += process_.readAll();
}

QByteArray ClerkRun::output() const
{
    QStringList lines = QString::fromUtf8(printed_).split(QLatin1Char('\n'));
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("This plugin does not support")); });
    return lines.join(QLatin1Char('\n')).toUtf8();
}

}  // namespace kopr::test
