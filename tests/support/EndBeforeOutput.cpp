// Preloaded into a test process (LD_PRELOAD): every poll that watches pipes beside other
// descriptors (a child's end, a wake-up) sees the pipes first and the others a moment later, as
// a poll does whose processor is paused between the two (a busy virtual machine). A child that
// writes its last bytes and ends in that moment is reported ended while its pipes show nothing
// new to read. A poll of pipes alone, or of no pipe, is left as it is.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <vector>

namespace {

using PpollFunction = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);

PpollFunction realPpoll()
{
    static const auto real = reinterpret_cast<PpollFunction>(dlsym(RTLD_NEXT, "ppoll"));
    return real;
}

bool isPipe(int fd)
{
    struct stat info {};
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// The moment between the look at the pipes and the look at the rest.
constexpr timespec kPause{0, 20 * 1000 * 1000};

}  // namespace

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    std::vector<nfds_t> pipes;
    bool others = false;
    for (nfds_t i = 0; i < count; ++i) {
        if (isPipe(fds[i].fd))
            pipes.push_back(i);
        else if (fds[i].fd >= 0)
            others = true;
    }
    if (pipes.empty() || !others)
        return realPpoll()(fds, count, timeout, mask);
    std::vector<pollfd> watched;
    for (const nfds_t i : pipes)
        watched.push_back(fds[i]);
    const int ready = realPpoll()(watched.data(), watched.size(), timeout, mask);
    if (ready < 0)
        return ready;
    nanosleep(&kPause, nullptr);
    const timespec now{0, 0};
    if (realPpoll()(fds, count, &now, mask) < 0)
        return -1;
    for (size_t k = 0; k < pipes.size(); ++k)
        fds[pipes[k]].revents = watched[k].revents;
    int reported = 0;
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].revents)
            ++reported;
    return reported;
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    timespec timeout{timeoutMs / 1000, long(timeoutMs % 1000) * 1000 * 1000};
    return ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, nullptr);
}
