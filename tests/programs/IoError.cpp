// A failing disk under one file: preloaded (LD_PRELOAD) into a program, it makes every open (with
// KOPR_EIO=open) or every read (with KOPR_EIO=read) of a file whose name is KOPR_EIO_FILE (say
// "KOPR.mdb") fail with EIO, as the system's calls fail on a disk that cannot be read. Other files
// are read and opened as ever.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char* what)
{
    static const char* mode = std::getenv("KOPR_EIO");
    return mode && std::strcmp(mode, what) == 0;
}

// Whether the path names a file of the failing name.
bool failingPath(const char* path)
{
    static const char* name = std::getenv("KOPR_EIO_FILE");
    if (!name || !*name || !path)
        return false;
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base ? base + 1 : path, name) == 0;
}

// Whether fd is open on a file of the failing name.
bool failingFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return failingPath(path);
}

template <typename Function>
Function next(const char* symbol)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

// The mode argument of an open that creates.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (failing("open") && failingPath(path)) {
        errno = EIO;
        return -1;
    }
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (failing("open") && failingPath(path)) {
        errno = EIO;
        return -1;
    }
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (failing("open") && failingPath(path)) {
        errno = EIO;
        return -1;
    }
    return real(folder, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (failing("read") && failingFd(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (failing("read") && failingFd(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (failing("read") && failingFd(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size, offset);
}

}  // extern "C"
