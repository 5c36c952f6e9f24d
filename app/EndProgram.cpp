#include "EndProgram.h"

#include "ChildReader.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kopr {
namespace {
int g_calls = 0;
// The pipe from the signal handler to the event loop: [0] read there, [1] written by the handler.
int g_endPipe[2] = {-1, -1};

// Runs in whichever thread the system picks, between any two instructions: only a write of
// one byte, which cannot block and leaves errno as it was.
extern "C" void onEndSignal(int signalNumber)
{
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

// A request that arrives while a reader is waited for on the GUI thread (its event loop runs
// inside a form's step) is carried out once that reading is over, so that no form is unloaded
// under the step that waits.
void endOnceNoReaderWaits(const std::function<void()>& end)
{
    if (child::WaitingOnGuiThread()) {
        QTimer::singleShot(50, QCoreApplication::instance(),
                           [end] { endOnceNoReaderWaits(end); });
        return;
    }
    end();
}
}  // namespace

void EndProgram()
{
    ++g_calls;
    QCoreApplication::exit(0);
}

int EndProgramCalls()
{
    return g_calls;
}

void EndOnSignals(std::function<void()> end)
{
    if (g_endPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_endPipe[0] = g_endPipe[1] = -1;
        return;
    }
    // Owned by the application object: it goes with it, and with it the reading of requests.
    auto* notifier =
        new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, end = std::move(end)] {
                         char bytes[64];
                         while (::read(g_endPipe[0], bytes, sizeof bytes) > 0) {
                         }
                         // The first request ends the program; later ones find it ending.
                         notifier->setEnabled(false);
                         endOnceNoReaderWaits(end);
                     });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal the program was started to ignore (nohup, a background job) stays ignored.
        struct sigaction former = {};
        if (sigaction(signalNumber, nullptr, &former) == 0 && former.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
}
}  // namespace kopr
