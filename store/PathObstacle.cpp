/*
 * Walks a path part by part from "/" as this user, with access and lstat, following each link by
 * putting its target's parts ahead of the parts still left. It reports the first obstacle to
 * opening or making what is wanted at the end, and turns obstacles into the messages a start
 * shows. FindPathObstacle carries the walk. IsImmutable tells an immutable folder apart from a
 * permission refusal. BesideNotAFile runs the same walk on the journal and log beside the database
 * file.
 */
#include "PathObstacle.h"

#include "EscapeControls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kopr::db {

namespace {
// As many links as the system follows on one path before it calls them a loop.
constexpr int kMostLinks = 40;

// The walk's queue holds Steps. The fromLink flag decides whether a missing folder counts as one
// kopr-setup would make.
struct Step {
    QString name;
    bool fromLink = false;  // a part of a link's target, not of what came after the link
};

// cleanPath folds "." and ".." lexically, so "/a/../b" gives the single step "b".
QList<Step> stepsOf(const QString& path, bool fromLink)
{
    QList<Step> steps;
    for (const QString& name : QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        steps.append({name, fromLink});
    return steps;
}

QString joined(const QString& folder, const QString& name)
{
    // Only "/" ends in a slash, so this keeps "/" + "srv" from becoming "//srv".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool allowed(const QString& path, int mode)
{
    // Only EACCES counts as refused. Any other failure, such as ENOENT or EPERM, counts as allowed
    // and is left to the later checks.
    return ::access(QFile::encodeName(path).constData(), mode) == 0 || errno != EACCES;
}
}  // namespace

bool IsImmutable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // The system refuses a write of an immutable file or folder with EPERM, before any permission
    // counts (a read-only mount refuses it with EROFS, permissions with EACCES).
    if (::access(name.constData(), W_OK) == 0 || errno != EPERM)
        return false;
    // O_NONBLOCK keeps this open from stalling on a named pipe with no writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;  // the flags cannot be read: EPERM alone tells it
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    // When the flags cannot be read, the EPERM from access is taken as the answer.
    return !read || (flags & FS_IMMUTABLE_FL) != 0;
}

QString FirstImmutable(const QStringList& paths)
{
    for (const QString& path : paths)
        if (IsImmutable(path))
            return path;
    return QString();
}

PathObstacle FindPathObstacle(const QString& path, PathWant want)
{
    PathObstacle found;
    QList<Step> left = stepsOf(path, false);
    // The folder reached so far: a real one, every link before it followed.
    QString folder = QStringLiteral("/");
    int links = 0;
    while (!left.isEmpty()) {
        const Step step = left.takeFirst();
        const bool last = left.isEmpty();
        const QString next = joined(folder, step.name);
        // Entering the folder is checked before the lstat, because the lstat would otherwise fail
        // with EACCES and be treated as an unexplained failure.
        if (!allowed(folder, X_OK)) {
            found.kind = PathObstacle::MayNotEnter;
            found.at = folder;
            return found;
        }
        struct stat info {};
        if (::lstat(QFile::encodeName(next).constData(), &info) != 0) {
            if (errno != ENOENT)
                return {};  // the disk's or the system's: not told here
            // What kopr-setup makes where it is missing: the file (also where a link names it),
            // the program folder and the folders above it (not where a link names them).
            const bool made = last ? want == PathWant::FileOrMade || (want == PathWant::FolderOrMade && !step.fromLink)
                                   : want == PathWant::FolderOrMade && !step.fromLink;
            if (!made) {
                // A FileOrMade path never gets here at its last step, since that step is made, so
                // MissingFile arises only for File.
                found.kind = last && want != PathWant::FolderOrMade ? PathObstacle::MissingFile
                                                                    : PathObstacle::MissingFolder;
                found.at = next;
                return found;
            }
            // IsImmutable must come first: allowed treats EPERM as allowed, so an immutable folder
            // would pass the write check.
            const bool immutable = IsImmutable(folder);
            if (immutable || !allowed(folder, W_OK | X_OK)) {
                found.kind = immutable ? PathObstacle::Immutable : PathObstacle::MayNotWrite;
                found.at = folder;
                found.made = next;
                return found;
            }
            // Once a missing part is to be made, everything after it is to be made too, so the
            // walk ends there with None.
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            // Qt gives the target as an absolute path, so the walk restarts at "/" with the
            // target's steps ahead of the steps still left.
            const QString target = QFile::symLinkTarget(next);
            if (target.isEmpty())
                return {};
            // Only the first link on the way is recorded. The messages name the cause as lying
            // behind it.
            if (found.link.isEmpty()) {
                found.link = next;
                found.target = target;
            }
            // The count runs over the whole walk, so a 41st link ends it as a loop, reported at
            // the first link.
            if (++links > kMostLinks) {
                found.kind = PathObstacle::LinkLoop;
                found.at = found.link;
                return found;
            }
            left = stepsOf(target, true) + left;
            folder = QStringLiteral("/");
            continue;
        }
        const bool isFolder = S_ISDIR(info.st_mode);
        // The end checks run in order: a folder, then a special file, then a file where a folder
        // is needed.
        if (last && want != PathWant::FolderOrMade && isFolder) {
            found.kind = PathObstacle::FolderInPlace;
            found.at = next;
            return found;
        }
        if (last && want != PathWant::FolderOrMade && !isFolder && !S_ISREG(info.st_mode)) {
            found.kind = PathObstacle::NotRegular;
            found.at = next;
            found.type = unsigned(info.st_mode & S_IFMT);
            return found;
        }
        if (!isFolder && (!last || want == PathWant::FolderOrMade)) {
            found.kind = PathObstacle::NotAFolder;
            found.at = next;
            return found;
        }
        // The step names a folder, so the walk goes on from inside it.
        folder = next;
    }
    return {};
}

namespace {
// What stands where a regular file should, in the clerk's words.
QString typeName(const PathObstacle& obstacle)
{
    if (obstacle.kind == PathObstacle::FolderInPlace)
        return QStringLiteral("文件夹");
    return obstacle.type == S_IFIFO    ? QStringLiteral("命名管道")
           : obstacle.type == S_IFCHR  ? QStringLiteral("字符设备")
           : obstacle.type == S_IFBLK  ? QStringLiteral("块设备")
           : obstacle.type == S_IFSOCK ? QStringLiteral("套接字")
                                       : QStringLiteral("特殊文件");
}
}  // namespace

QString PathObstacleText(const QString& path, const PathObstacle& obstacle)
{
    // Both paths go through EscapeControls before they are put into the text.
    const QString file = EscapeControls(path);
    const QString at = EscapeControls(obstacle.at);
    // The cause, behind the link where the way went through one: the file itself is "它".
    const QString link = obstacle.link.isEmpty() || obstacle.kind == PathObstacle::LinkLoop
                             ? QString()
                             : QStringLiteral("%1是指向 %2 的链接，而")
                                   .arg(obstacle.link == path ? QStringLiteral("它")
                                                              : EscapeControls(obstacle.link) + QLatin1Char(' '),
                                        EscapeControls(obstacle.target));
    switch (obstacle.kind) {
    case PathObstacle::None:
    case PathObstacle::MayNotWrite:  // nothing is made at a start
    case PathObstacle::Immutable:
        break;
    case PathObstacle::MissingFile:
        if (link.isEmpty())
            return QStringLiteral("找不到数据库文件 %1").arg(file);
        return QStringLiteral("找不到数据库文件 %1：%2 %3 不存在。").arg(file, link, at);
    case PathObstacle::MissingFolder:
        return QStringLiteral("找不到数据库文件 %1：%2文件夹 %3 不存在。").arg(file, link, at);
    case PathObstacle::NotAFolder:
        return QStringLiteral("找不到数据库文件 %1：%2路径上的 %3 是一个文件，不是文件夹。").arg(file, link, at);
    case PathObstacle::MayNotEnter:
        return QStringLiteral("无法打开数据库文件 %1：%2当前用户无权进入文件夹 %3。请管理员给当前用户进入该文件夹的权限。")
            .arg(file, link, at);
    case PathObstacle::FolderInPlace:
        return QStringLiteral("无法打开数据库文件 %1：%2是一个文件夹，不是数据库文件。"
                              "请管理员把这个文件夹移到别处，再放回数据库文件。")
            .arg(file, link.isEmpty() ? QStringLiteral("它") : link + QLatin1Char(' ') + at + QLatin1Char(' '));
    case PathObstacle::LinkLoop:
        return QStringLiteral("无法打开数据库文件 %1：从 %2 起的链接互相指向，绕成了一个圈，指不到任何文件。").arg(file, at);
    case PathObstacle::NotRegular: {
        const QString what = typeName(obstacle);
        return QStringLiteral("无法打开数据库文件 %1：%2是一个%3，不是普通文件，不是数据库文件。"
                              "请管理员把它移到别处，再放回数据库文件。")
            .arg(file, link.isEmpty() ? QStringLiteral("它") : link + QLatin1Char(' ') + at + QLatin1Char(' '), what);
    }
    }
    // This is reached only for None, MayNotWrite and Immutable.
    return QString();
}

PathObstacle BesideNotAFile(const QString& path)
{
    // The journal and the log are checked in that order, and the first one found is returned.
    for (const QString& beside : {path + QStringLiteral("-journal"), path + QStringLiteral("-wal")}) {
        const QFileInfo info(beside);
        // QFileInfo follows links: a link to a regular file is passed over, and so is a dangling
        // link, since it does not exist.
        if (!info.exists() || info.isFile())
            continue;
        // The walk needs an absolute path. Obstacles other than the two kinds below are passed
        // over, and the loop goes on to the next name.
        PathObstacle obstacle = FindPathObstacle(QFileInfo(beside).absoluteFilePath(), PathWant::File);
        if (obstacle.kind == PathObstacle::FolderInPlace || obstacle.kind == PathObstacle::NotRegular) {
            obstacle.made = beside;
            return obstacle;
        }
    }
    return {};
}

QString BesideNotAFileText(const PathObstacle& obstacle)
{
    if (obstacle.kind == PathObstacle::None)
        return QString();
    // Only the file name of `made` appears, since the message already places it beside KOPR.mdb.
    const QString name = EscapeControls(QFileInfo(obstacle.made).fileName());
    const QString it = obstacle.link.isEmpty()
                           ? QStringLiteral("它是一个%1").arg(typeName(obstacle))
                           : QStringLiteral("它是指向 %1 的链接，而 %2 是一个%3")
                                 .arg(EscapeControls(obstacle.target), EscapeControls(obstacle.at), typeName(obstacle));
    return QStringLiteral("KOPR.mdb 旁的 %1 不是普通文件：%2。数据库会把它当作未完成写入的日志，无法打开 KOPR.mdb。"
                          "请管理员把它移到别处。")
        .arg(name, it);
}

}  // namespace kopr::db
