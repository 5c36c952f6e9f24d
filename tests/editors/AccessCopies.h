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

// The fixture as `edit` leaves it, written as damaged.mdb into the test's folder: its path, or
// empty when the fixture cannot be read or the copy written. *changed: whether a byte changed.
inline QString WriteEditedCopy(const kopr::test::TestEnvironment& env, const QString& fixture, const Edit& edit,
                               bool* changed)
{
    const QByteArray whole = FixtureBytes(env, fixture);
    if (whole.isEmpty())
        return QString();
    QByteArray edited = whole;
    edit(edited);
    *changed = edited != whole;
    const QString path = env.path(QStringLiteral("damaged.mdb"));
    return WriteFile(path, edited) ? path : QString();
}

}  // namespace accesscopy
