#pragma once
// For the libraries the process tests preload into a program: whether a path, or what an open
// descriptor is open on, names a file of a given name (the last part of its path; nothing names
// an empty or missing name), and the mode an open's caller gave.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

#include <unistd.h>

namespace kopr::test::preload {

inline bool Named(const char* path, const char* name)
{
    if (!name || !*name || !path)
        return false;
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base ? base + 1 : path, name) == 0;
}

inline bool OpenOnNamed(int fd, const char* name)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return Named(path, name);
}

}  // namespace kopr::test::preload

// In an open(path, flags, ...) of a preloaded library: `mode`, its third argument where the open
// may create the file, else 0.
#define KOPR_PRELOAD_MODE(flags)                                                                   \
    mode_t mode = 0;                                                                               \
    if (((flags) & (O_CREAT | O_TMPFILE)) != 0) {                                                  \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        mode = mode_t(va_arg(arguments, int));                                                     \
        va_end(arguments);                                                                         \
    }
