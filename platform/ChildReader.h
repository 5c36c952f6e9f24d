#pragma once
// Runs one of the program's small reader programs (tools/kopr-mdbread, tools/kopr-sheetread) as a
// child process and takes its rows from the pipe. A reader library that crashes or hangs on a
// damaged file ends the child, never the program. The output layout is described in
// tools/ReaderOutput.h; both readers write it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <mutex>
#include <string>

namespace kopr::child {

struct Outcome {
    enum Kind {
        Done,        // exit status 0 and a complete output, parsed into columns and rows
        NotStarted,  // the reader program could not be started
        TimedOut,    // ended after the time limit
        Crashed,     // ended by a signal
        Failed,      // a status other than 0: see exitCode and description
        BadOutput,   // status 0 but the output is cut short or malformed
    };
    Kind kind = Failed;
    int exitCode = 0;
    QString description;  // the reader's own last word on standard error, if any
    QStringList columns;
    QList<QVariantList> rows;
};

// Runs `program` with `arguments` (never through a shell) and waits at most timeLimitMs.
// `mark` is the prefix of the reader's description lines ("kopr-mdbread: ").
Outcome Run(const QString& program, const QStringList& arguments, int timeLimitMs,
            const QString& mark);

// The reader program of that name in the running executable's folder (where Brevik and Tessane
// find it).
QString ProgramNextToExecutable(const QString& name);

// The reader program a file kind starts: `name` in the running executable's folder unless tests
// or benches named another one (an empty path restores the default). Safe from several threads;
// holds nothing of Qt's, so it may be a static.
class ReaderProgramPath {
public:
    explicit ReaderProgramPath(const char* name) : name_(name) {}
    void set(const QString& path);
    QString get() const;

private:
    const char* name_;
    mutable std::mutex mutex_;
    std::string override_;  // UTF-8
};

// Puts message into *error (when given) and returns false.
bool Fail(QString* error, const QString& message);
// A damaged file: "无法读取文件 [path]：" and reason, so the clerk learns which file, then why.
bool FailDamaged(QString* error, const QString& path, const QString& reason);
// Why a reading that did not end Done failed, for FailDamaged: the reader's own description for
// a Failed status its caller does not name, else a fixed text. `program` and `timeLimitMs` are
// those given to Run.
QString FailureReason(const Outcome& outcome, const QString& program, int timeLimitMs);

}  // namespace kopr::child
