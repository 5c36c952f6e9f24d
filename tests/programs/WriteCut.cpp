// A process that ends between two writes to one file, as a program killed in the middle of a
// commit ends: preloaded (LD_PRELOAD) into the program, it counts the writes (write, pwrite,
// pwrite64, and fflush of a stream, where what stdio keeps of it reaches the file) to every file
// whose name is KOPR_CUT_FILE (say "KOPR.mdb", "KOPR.mdb-journal" or a file standard output goes
// into) and
// ends the process with status 86 (_exit: nothing of it runs any more) in place of write number
// KOPR_CUT_AT. Writes before it are made in full, the one it stops and all after it not at all.
// With KOPR_CUT_UNLINK=1 a deletion (unlink) of such a file counts as a write too: a commit
// ends by deleting its journal, so the process ends there with the commit's pages in the file
// and its journal still beside it. With KOPR_CUT_OPEN=1 an open of such a file that may create it
// counts as well: the process ends before the file is there. With KOPR_CUT_AT 0 or unset it only counts, and at a normal
// end prints "write-cut: N writes to FILE" on standard error.
#include "PreloadNames.h"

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

// Whether the path names a file of the watched name.
bool watchedPath(const char* path)
{
    return kopr::test::preload::Named(path, cutFile());
}

// Whether fd is open on a file of the watched name.
bool watched(int fd)
{
    return kopr::test::preload::OpenOnNamed(fd, cutFile());
}

void countOne()
{
    const long n = ++g_writes;
    if (cutAt() > 0 && n == cutAt())
        ::_exit(kCutStatus);
}

void count(int fd)
{
    if (watched(fd))
        countOne();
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

int fflush(FILE* stream)
{
    static const auto real = next<int (*)(FILE*)>("fflush");
    if (stream)
        count(fileno(stream));
    return real(stream);
}

namespace {
// An open of path that may create it, counted where KOPR_CUT_OPEN=1.
void countOpen(const char* path, int flags)
{
    static const bool counted = std::getenv("KOPR_CUT_OPEN") && std::strcmp(std::getenv("KOPR_CUT_OPEN"), "1") == 0;
    if (counted && (flags & O_CREAT) != 0 && watchedPath(path))
        countOne();
}
}  // namespace

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    KOPR_PRELOAD_MODE(flags)
    countOpen(path, flags);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    KOPR_PRELOAD_MODE(flags)
    countOpen(path, flags);
    return real(path, flags, mode);
}

int unlink(const char* path)
{
    static const auto real = next<int (*)(const char*)>("unlink");
    static const bool counted = std::getenv("KOPR_CUT_UNLINK") && std::strcmp(std::getenv("KOPR_CUT_UNLINK"), "1") == 0;
    if (counted && watchedPath(path))
        countOne();
    return real(path);
}

}  // extern "C"
