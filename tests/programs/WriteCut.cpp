// A process that ends between two writes to one file, as a program killed in the middle of a
// commit ends: preloaded (LD_PRELOAD) into the program, it counts the writes (write, pwrite,
// pwrite64) to every file whose name is KOPR_CUT_FILE (say "KOPR.mdb" or "KOPR.mdb-journal") and
// ends the process with status 86 (_exit: nothing of it runs any more) in place of write number
// KOPR_CUT_AT. Writes before it are made in full, the one it stops and all after it not at all.
// With KOPR_CUT_AT 0 or unset it only counts, and at a normal end prints
// "write-cut: N writes to FILE" on standard error.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCutStatus = 86;

std::atomic<long> g_writes{0};

const char* cutFile()
{
    static const char* name = std::getenv("KOPR_CUT_FILE");
    return name;
}

long cutAt()
{
    static const long at = std::getenv("KOPR_CUT_AT") ? std::atol(std::getenv("KOPR_CUT_AT")) : 0;
    return at;
}

// Whether fd is open on a file of the watched name.
bool watched(int fd)
{
    const char* name = cutFile();
    if (!name || !*name)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base ? base + 1 : path, name) == 0;
}

void count(int fd)
{
    if (!watched(fd))
        return;
    const long n = ++g_writes;
    if (cutAt() > 0 && n == cutAt())
        ::_exit(kCutStatus);
}

template <typename Function>
Function next(const char* symbol)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

__attribute__((destructor)) void tellCount()
{
    if (cutFile() && cutAt() == 0)
        std::fprintf(stderr, "write-cut: %ld writes to %s\n", g_writes.load(), cutFile());
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    count(fd);
    return real(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    count(fd);
    return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    count(fd);
    return real(fd, buffer, size, offset);
}

}  // extern "C"
