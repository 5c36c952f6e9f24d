// A failing disk under one file: preloaded (LD_PRELOAD) into a program, it makes every open (with
// KOPR_EIO=open) or every read (with KOPR_EIO=read) of a file whose name is KOPR_EIO_FILE (say
// "KOPR.mdb") fail with EIO, as the system's calls fail on a disk that cannot be read; with
// KOPR_EIO_AFTER=N the first N reads of it read. Other files are read and opened as ever. With
// KOPR_EIO=count nothing fails: the bytes read from such files are counted, and at a normal end
// "io-error: N bytes read from FILE" is printed on standard error.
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

// Whether a read of fd fails (errno EIO): every one, or every one after the first KOPR_EIO_AFTER.
bool readFails(int fd)
{
    if (!failing("read") || !kopr::test::preload::OpenOnNamed(fd, failingName()))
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
    return readFails(fd) ? -1 : counted(fd, real(fd, buffer, size));
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return readFails(fd) ? -1 : counted(fd, real(fd, buffer, size, offset));
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return readFails(fd) ? -1 : counted(fd, real(fd, buffer, size, offset));
}

}  // extern "C"
