#pragma once
#include <QString>

namespace kopr {
// Takes the program's single-instance lock, held until the process ends. False when another
// running process of the same program already holds it.
bool AcquireSingleInstance(const QString& programKey);
// Releases the lock taken by this process (tests).
void ReleaseSingleInstance();
}  // namespace kopr
