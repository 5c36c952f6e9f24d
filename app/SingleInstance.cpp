#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>

#include <memory>
#include <unistd.h>

namespace kopr {
namespace {
std::unique_ptr<QLockFile> g_lock;
}

bool AcquireSingleInstance(const QString& programKey)
{
    if (g_lock)
        return true;
    // One lock per program and user; a lock left by a crashed process is taken over.
    const QString path = QDir::temp().filePath(
        QStringLiteral("%1-%2.lock").arg(programKey).arg(static_cast<qulonglong>(getuid())));
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    g_lock = std::move(lock);
    return true;
}

void ReleaseSingleInstance()
{
    g_lock.reset();
}
}  // namespace kopr
