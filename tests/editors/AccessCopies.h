#pragma once
// Copies of the project's Access fixtures, changed byte by byte and written into a test's own
// folder, for the Access-file reader's tests.
#include "TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace accesscopy {

// A change of a copy's bytes (see qcsample in MdbMutations.h for qc-sample.mdb's).
using Edit = std::function<void(QByteArray&)>;

// The bytes of a fixture (a path under tests/fixtures); empty when it cannot be read.
inline QByteArray FixtureBytes(const kopr::test::TestEnvironment& env, const QString& name)
{
    QFile file(env.copyFixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace accesscopy
