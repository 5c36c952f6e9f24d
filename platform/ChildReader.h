#pragma once
// Runs one of the program's small reader programs (tools/kopr-mdbread, tools/kopr-sheetread) as a
// child process and takes its rows from the pipe as they arrive. A reader library that crashes or
// hangs on a damaged file ends the child, never the program. The output layout is described in
// platform/ReaderProtocol.h; both readers write it.
//
// While a reader works on the GUI thread the windows keep painting and timers keep running, with
// the wait cursor shown; mouse and keyboard input and requests to close a window are dropped
// until it ends, so nothing the clerk does can start a second reading or close the window whose
// handler waits. A reading that lasts (kProgressDelayMs) shows the progress window
// frmReadProgress over the window the clerk works in and within its screen: the file's name as
// plain text, its controls escaped (EscapeControls; a long one shortened in its middle, the whole
// name its tooltip, in lines that fit the screen), the rows received and, where
// the reader says so, the pages read of all, and 取消 (cmdCancel). 取消, Esc or the window's own
// close box end the reader at once (Cancelled), and so does the main window's close box, which
// then closes the main window once the reading is over; the progress window takes its input.
// Elsewhere (worker threads) the wait simply blocks.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <string>

namespace kopr::child {

struct Outcome {
    enum Kind {
        Done,        // exit status 0 and a complete output, parsed into columns and rows
        NotStarted,  // the reader program could not be started
        TimedOut,    // ended after the time limit's total
        Stalled,     // ended after the time limit's quiet spell: no output, no processor time
        Crashed,     // ended by a signal
        OutOfProcessorTime,  // ended by the processor-time limit it runs under (SIGXCPU)
        Failed,      // a status other than 0: see exitCode and description
        BadOutput,   // status 0 but the output is cut short or malformed
        TooLarge,    // ended when its output passed the cap given to Run or Stream, or the
                     // lower bound the reader itself said (ReaderProtocol.h)
        Cancelled,   // ended by the clerk (the progress window, the main window's close box)
    };
    Kind kind = Failed;
    int exitCode = 0;
    QString description;  // the reader's own last word on standard error, if any
    QStringList columns;
    QList<QVariantList> rows;  // Run only; Stream hands them to its handler
    bool stopped = false;      // Done because the row handler ended the reading early
    qint64 outputCapBytes = 0;  // the cap in force at the end
};

// How long a reading on the GUI thread goes on before its progress window shows, in milliseconds.
constexpr int kProgressDelayMs = 1000;

// How much of a reader's standard error is kept, from its end (whole lines).
constexpr qsizetype kErrorTailBytes = 64 * 1024;
// An output cap for a reading whose output cannot be bounded from what it asks for.
constexpr qint64 kDefaultOutputCapBytes = qint64(512) << 20;

// What a reading asked for, when its caller knows: the most rows and columns its output may
// hold (a sheet's range). A row past `rows`, or a header naming more than `columns` columns, is
// malformed output and ends the reader at once (BadOutput). -1 bounds nothing beyond the layout
// itself (no row holds more values than the header names columns) and the output cap.
struct Shape {
    qint64 rows = -1;
    qint64 columns = -1;
};

// How long a reading may go on, in milliseconds; -1 bounds nothing. totalMs: the whole reading.
// quietMs: a spell in which the reader writes nothing (standard output or error) and uses no
// processor time (where the system tells it, as Linux does), so that a reader that stalls (on a
// file that no longer answers, stopped) is ended, while one that works, however long, is not.
struct TimeLimit {
    int totalMs = -1;
    int quietMs = -1;
};

// Runs `program` with `arguments` (never through a shell, no other process) and waits within
// `limit` (TimedOut, Stalled). `mark` is the prefix of the reader's description lines ("kopr-mdbread: "). A
// reader whose standard output passes outputCapBytes, or the bound it said itself if lower, is
// ended (TooLarge), as is one that writes beyond `shape` (BadOutput); of its standard error only
// the last lines (kErrorTailBytes) are kept. `file` is the file the progress window names. Every
// row is gathered into the outcome.
Outcome Run(const QString& program, const QStringList& arguments, TimeLimit limit,
            const QString& mark, qint64 outputCapBytes = kDefaultOutputCapBytes, Shape shape = {},
            const QString& file = QString());

// Called with each row as soon as it has arrived whole, the table's columns first; the handler
// may move the row's values away. Returning false ends the reading at once: the reader is
// ended and the outcome is Done with `stopped` set. Rows handed before a failure are the
// caller's to drop: only a Done outcome vouches for them.
using RowHandler = std::function<bool(const QStringList& columns, QVariantList& row)>;

// Run that holds no rows: each goes to onRow as it arrives. outcome.columns names the columns
// also when no row came.
Outcome Stream(const QString& program, const QStringList& arguments, TimeLimit limit,
               const QString& mark, qint64 outputCapBytes, const RowHandler& onRow,
               Shape shape = {}, const QString& file = QString());

// Whether a reading is being waited for on the GUI thread: its event loop then runs inside a
// form's step, and whatever would unload that form (ending the program) waits until it is over.
bool WaitingOnGuiThread();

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

// Puts message, its controls and invisible characters escaped (EscapeControls in ShownText.h),
// into *error (when given) and returns false.
bool Fail(QString* error, const QString& message);
// What a reading the clerk stopped (Cancelled) leaves in its caller's error; the caller shows no
// message for it, and keeps its form as it was.
QString CancelledText();
bool IsCancelled(const QString& error);
// A damaged file: "无法读取文件 [path]：" and reason, so the clerk learns which file, then why.
bool FailDamaged(QString* error, const QString& path, const QString& reason);
// Why a reading that did not end Done failed, for FailDamaged: the reader's own description for
// a Failed status its caller does not name, else a fixed text: for OutOfProcessorTime the limit's
// own ("读取用尽了处理器时间上限…"), never a crash's. `program` and `limit` are those
// given to Run.
QString FailureReason(const Outcome& outcome, const QString& program, TimeLimit limit);

}  // namespace kopr::child
