/*
 * Test services that keep every request in order and answer from queued scripts, falling back to a
 * fixed answer when the queue is empty.
 */
#include "Recorders.h"

namespace kopr::test {

MsgResult RecordingMessages::show(const MessageRequest& request)
{
    requests << request;
    // The hook runs before an answer is taken, while the box still counts as standing.
    if (shown)
        shown(request);
    if (!answers.isEmpty())
        return answers.dequeue();
    // With no queued answer, the first button wins: OkCancel gives Ok, YesNoCancel Yes,
    // AbortRetryIgnore Abort.
    switch (request.buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    }
    return MsgResult::Ok;
}

QStringList RecordingMessages::texts() const
{
    QStringList result;
    for (const MessageRequest& r : requests)
        result << r.text;
    return result;
}

QString RecordingFileDialogs::choose(const FileRequest& request)
{
    requests << request;
    return answers.isEmpty() ? QString() : answers.dequeue();
}

bool RecordingShell::openDocument(const QString& path)
{
    opened << path;
    return true;
}

bool FailingShell::openDocument(const QString& path)
{
    opened << path;
    return false;
}

bool RecordingShell::startProgram(const QString& program, const QStringList& arguments)
{
    // Kept as one string: "lp" with "-d" and "x" gives "lp -d x"; with no arguments, the program
    // alone.
    started << (arguments.isEmpty() ? program : program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    return true;
}

}  // namespace kopr::test
