#pragma once
// What keeps a file from being opened or made, found by looking along its path as this user
// (lstat and access, folder by folder, each link followed as the system follows it): the file or
// folder that is missing, a file standing where a folder should, a folder this user may not enter
// or may not write where something is to be made, a folder standing where the file should, a
// named pipe, device or socket standing where the file should (never opened here), a loop of
// links. Looked for only after an open failed, or before one would be tried where nothing
// stands yet.
#include <QString>
#include <QStringList>

namespace kopr::db {

struct PathObstacle {
    enum Kind {
        None,           // nothing on the path keeps it from being opened (or made)
        MissingFile,    // `at`, the file itself, does not exist
        MissingFolder,  // the folder `at` on its path does not exist
        NotAFolder,     // `at`, on its path as a folder, is a file
        MayNotEnter,    // this user may not enter the folder `at`
        MayNotWrite,    // this user may not write the folder `at`, where `made` is to be made
        Immutable,      // the folder `at`, where `made` is to be made, is immutable (IsImmutable):
                        // no user may make anything in it, root neither
        FolderInPlace,  // a folder stands at `at`, where the file should
        LinkLoop,       // the links from `link` on lead round in a loop
        NotRegular,     // `at`, where the file should be, is a named pipe, a device or a socket
                        // (its type in `type`)
    };
    Kind kind = None;
    QString at;
    QString made;
    unsigned type = 0;  // NotRegular: the file type bits of its mode (S_IFIFO, S_IFCHR, ...)
    // The first link on the way, where the way went through one, and what it points to (as
    // written in it): the cause is then named as behind that link.
    QString link;
    QString target;
};

// What is wanted at the path's end.
enum class PathWant {
    File,          // a file that stands there
    FileOrMade,    // a file, made there where none stands (the folder it goes in must stand)
    FolderOrMade,  // a folder, made there with any folder above it that does not stand
};

// The first thing along `path` (absolute) that keeps what is wanted at its end from being opened
// or made by this user; None where the look finds nothing (the failure then lies elsewhere: the
// file's own permissions, the disk, its contents).
PathObstacle FindPathObstacle(const QString& path, PathWant want);

// Whether the file or folder at path is immutable (chattr +i), as looking finds it: the system
// refuses its write (access W_OK) with EPERM, to every user, root too, and its flags, where they can
// be read, carry the immutable one. Nothing may be written to such a file, nor named, renamed or
// removed in such a folder, until the administrator takes the flag off (chattr -i).
bool IsImmutable(const QString& path);
// The first of paths that IsImmutable finds immutable; empty where none is.
QString FirstImmutable(const QStringList& paths);

// A start's words for an obstacle on the way to the database file at `path` (FindPathObstacle
// with PathWant::File), in the clerk's words; empty for None.
QString PathObstacleText(const QString& path, const PathObstacle& obstacle);

// A journal or log beside the database file at `path` that is no regular file (a folder, a named
// pipe, a device or a socket, or a link to one), which SQLite would open as the journal of a write
// left unfinished (a pipe's open waits for a writer without end): the first found, as FolderInPlace
// or NotRegular with `at` (and `link`) as FindPathObstacle gives them, `made` the journal's or
// log's path; None where none stands or each is a regular file. Nothing is opened.
PathObstacle BesideNotAFile(const QString& path);
// A start's words for it, in the clerk's words; empty for None.
QString BesideNotAFileText(const PathObstacle& obstacle);

}  // namespace kopr::db
