// A failing disk under one file: preloaded (LD_PRELOAD) into a program, it makes every open (with
// KOPR_EIO=open), every read (with KOPR_EIO=read), every write (KOPR_EIO=write) or every sync
// (KOPR_EIO=sync: fsync, fdatasync) of a file whose name is KOPR_EIO_FILE (say "KOPR.mdb") fail
// with EIO, as the system's calls fail on a disk that cannot be read or written; with
// KOPR_EIO_AFTER=N the first N reads (writes, syncs) of it go through. Other files are read,
// written and opened as ever. With KOPR_EIO=count nothing fails: the bytes read from such files
// are counted, and at a normal end "io-error: N bytes read from FILE" is printed on standard error.
#include "PreloadNames.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long long> g_bytesRead{0};

struct CountPrinted {
    ~CountPrinted()
    {
        if (const char* mode = std::getenv("KOPR_EIO"); mode && std::strcmp(mode, "count") == 0)
            std::fprintf(stderr, "io-error: %lld bytes read from %s\n", g_bytesRead.load(),
                         std::getenv("KOPR_EIO_FILE") ? std::getenv("KOPR_EIO_FILE") : "");
    }
} g_countPrinted;

bool failing(const char* what)
{
    static const char* mode = std::getenv("KOPR_EIO");
    return mode && std::strcmp(mode, what) == 0;
}

const char* failingName()
{
    static const char* name = std::getenv("KOPR_EIO_FILE");
    return name;
}

// Whether an open of path fails (errno EIO).
bool openFails(const char* path)
{
    if (!failing("open") || !kopr::test::preload::Named(path, failingName()))
        return false;
    errno = EIO;
    return true;
}

// Whether a call (`what`: "read", "write" or "sync") on fd fails (errno EIO): every one, or every
// one after the first KOPR_EIO_AFTER.
bool fails(const char* what, int fd)
{
    if (!failing(what) || !kopr::test::preload::OpenOnNamed(fd, failingName()))
        return false;
    static std::atomic<long> readsLeft{std::getenv("KOPR_EIO_AFTER") ? std::atol(std::getenv("KOPR_EIO_AFTER")) : 0};
    if (readsLeft.fetch_sub(1) > 0)
        return false;
    errno = EIO;
    return true;
}

// The bytes a read of fd got, counted where they came from such a file.
ssize_t counted(int fd, ssize_t got)
{
    if (got > 0 && failing("count") && kopr::test::preload::OpenOnNamed(fd, failingName()))
        g_bytesRead += got;
    return got;
}

template <typename Function>
Function next(const char* symbol)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    KOPR_PRELOAD_MODE(flags)
    return openFails(path) ? -1 : real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    KOPR_PRELOAD_MODE(flags)
    return openFails(path) ? -1 : real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    KOPR_PRELOAD_MODE(flags)
    return openFails(path) ? -1 : real(folder, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return fails("read", fd) ? -1 : counted(fd, real(fd, buffer, size));
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return fails("read", fd) ? -1 : counted(fd, real(fd, buffer, size, offset));
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return fails("read", fd) ? -1 : counted(fd, real(fd, buffer, size, offset));
}

ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return fails("write", fd) ? -1 : real(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return fails("write", fd) ? -1 : real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return fails("write", fd) ? -1 : real(fd, buffer, size, offset);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return fails("sync", fd) ? -1 : real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return fails("sync", fd) ? -1 : real(fd);
}

}  // extern "C"
