#pragma once
// For the libraries the process tests preload into a program: whether a path, or what an open
// descriptor is open on, names a file of a given name (the last part of its path). Nothing names
// an empty or missing name.
#include <cstdio>
#include <cstring>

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
