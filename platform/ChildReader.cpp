#include "ChildReader.h"

#include "ReaderProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kopr::child {
namespace {

namespace tag = reader::tag;

// More columns than any reader writes (an Access table has at most 255, a sheet 16 384).
constexpr quint32 kMostColumns = 1u << 16;

// A buffer larger than this that holds far less than it can is given back once its long value
// has been taken, so one long value leaves no buffer of its size behind for the rest of the reading.
constexpr qsizetype kKeptBufferBytes = qsizetype(1) << 20;

// Reads the reader's output (layout in ReaderProtocol.h) piece by piece as it arrives: each
// complete row goes to the handler, an incomplete one waits for the rest. Every length is
// checked against what has arrived, so a cut-short or garbled output is refused, never read
// wildly, and no value is decoded before it has arrived whole. The values of a partly received
// row are kept, so each byte is decoded once however many pieces a row arrives in; only the
// unfinished value's bytes are held.
class StreamParser {
public:
    enum class Result { More, Stopped, Bad };

    StreamParser(const RowHandler& onRow, Shape shape) : onRow_(onRow), shape_(shape) {}

    Result feed(const QByteArray& chunk)
    {
        if (result_ != Result::More)
            return result_;
        buffer_.append(chunk);
        for (;;) {
            const qsizetype start = pos_;
            const Step step = next();
            if (step == Step::Short) {
                pos_ = start;
                break;
            }
            if (step == Step::Bad) {
                result_ = Result::Bad;
                break;
            }
            if (step == Step::Stop) {
                result_ = Result::Stopped;
                break;
            }
        }
        buffer_.remove(0, pos_);
        pos_ = 0;
        if (buffer_.capacity() > kKeptBufferBytes && buffer_.size() < buffer_.capacity() / 4)
            buffer_ = QByteArray(buffer_.constData(), buffer_.size());
        return result_;
    }

    // The end mark came and nothing after it.
    bool complete() const { return state_ == State::Ended && buffer_.isEmpty() && result_ == Result::More; }
    const QStringList& columns() const { return columns_; }

private:
    enum class State { Header, Columns, Rows, Values, Ended };
    enum class Step { Ok, Short, Bad, Stop };

    // One item: the header, a column name, a row's mark, one value of a row or the end mark. An
    // item changes nothing until it has arrived whole (Short leaves the state as it was).
    Step next()
    {
        switch (state_) {
        case State::Header: {
            if (left() < qsizetype(reader::kMagicSize))
                return Step::Short;
            if (std::memcmp(at(), reader::kMagic, reader::kMagicSize) != 0)
                return Step::Bad;
            pos_ += qsizetype(reader::kMagicSize);
            quint64 count = 0;
            if (!little(4, &count))
                return Step::Short;
            if (count > kMostColumns || (shape_.columns >= 0 && count > quint64(shape_.columns)))
                return Step::Bad;
            columnCount_ = quint32(count);
            state_ = columnCount_ > 0 ? State::Columns : State::Rows;
            return Step::Ok;
        }
        case State::Columns: {
            QString name;
            const Step step = text(&name);
            if (step != Step::Ok)
                return step;
            columns_ << name;
            if (quint32(columns_.size()) == columnCount_)
                state_ = State::Rows;
            return Step::Ok;
        }
        case State::Rows: {
            if (left() < 1)
                return Step::Short;
            const char kind = *at();
            ++pos_;
            if (kind == tag::kEnd) {
                quint64 count = 0;
                if (!little(8, &count))
                    return Step::Short;
                if (count != rows_)
                    return Step::Bad;
                state_ = State::Ended;
                return Step::Ok;
            }
            // A row past the asked range is refused at its mark, before any of its values.
            if (kind != tag::kRow || (shape_.rows >= 0 && rows_ >= quint64(shape_.rows)))
                return Step::Bad;
            row_.reserve(qsizetype(columnCount_));
            state_ = State::Values;
            return Step::Ok;
        }
        case State::Values: {
            if (quint32(row_.size()) < columnCount_) {
                QVariant value;
                const Step step = this->value(&value);
                if (step != Step::Ok)
                    return step;
                row_ << std::move(value);
            }
            if (quint32(row_.size()) < columnCount_)
                return Step::Ok;
            ++rows_;
            state_ = State::Rows;
            QVariantList row = std::exchange(row_, QVariantList());
            return onRow_(columns_, row) ? Step::Ok : Step::Stop;
        }
        case State::Ended:
            return left() > 0 ? Step::Bad : Step::Short;
        }
        return Step::Bad;
    }

    qsizetype left() const { return buffer_.size() - pos_; }
    const char* at() const { return buffer_.constData() + pos_; }
    bool little(int bytes, quint64* out)
    {
        if (left() < bytes)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(at());
        quint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        pos_ += bytes;
        *out = v;
        return true;
    }
    Step text(QString* out)
    {
        quint64 length = 0;
        if (!little(4, &length) || left() < qsizetype(length))
            return Step::Short;
        *out = QString::fromUtf8(at(), qsizetype(length));
        pos_ += qsizetype(length);
        return Step::Ok;
    }
    Step value(QVariant* out)
    {
        if (left() < 1)
            return Step::Short;
        const char kind = *at();
        ++pos_;
        switch (kind) {
        case tag::kNull:
            *out = QVariant();
            return Step::Ok;
        case tag::kText:
        case tag::kDate: {
            QString s;
            const Step step = text(&s);
            if (step == Step::Ok)
                *out = QVariant(s);
            return step;
        }
        case tag::kWhole: {
            quint64 bits = 0;
            if (!little(8, &bits))
                return Step::Short;
            *out = QVariant(qlonglong(bits));
            return Step::Ok;
        }
        case tag::kFloating: {
            quint64 bits = 0;
            if (!little(8, &bits))
                return Step::Short;
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            *out = QVariant(number);
            return Step::Ok;
        }
        case tag::kFlag: {
            if (left() < 1)
                return Step::Short;
            const char flag = *at();
            ++pos_;
            if (flag != 0 && flag != 1)
                return Step::Bad;
            *out = QVariant(flag == 1);
            return Step::Ok;
        }
        default:
            return Step::Bad;
        }
    }

    const RowHandler& onRow_;
    const Shape shape_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    State state_ = State::Header;
    quint32 columnCount_ = 0;
    QStringList columns_;
    QVariantList row_;  // the values of the row being received
    quint64 rows_ = 0;
    Result result_ = Result::More;
};

// The processor time process `pid` has used, in clock ticks; -1 where the system does not say
// (no /proc).
qint64 ProcessorTicks(qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char line[1024];
    const ssize_t size = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (size <= 0)
        return -1;
    line[size] = '\0';
    // The program's name, in parentheses, may hold spaces: the fields follow its last ')'. Of
    // them, the 12th and 13th count the time used in user and in system mode.
    const char* at = std::strrchr(line, ')');
    if (!at)
        return -1;
    for (int field = 0; field < 12; ++field) {
        at = std::strchr(at + 1, ' ');
        if (!at)
            return -1;
    }
    char* end = nullptr;
    const long long user = std::strtoll(at + 1, &end, 10);
    if (end == at + 1 || *end != ' ')
        return -1;
    const char* systemAt = end + 1;
    const long long system = std::strtoll(systemAt, &end, 10);
    if (end == systemAt)
        return -1;
    return user + system;
}

// GUI-thread waits in progress (touched on the GUI thread only).
int g_guiWaits = 0;

// While a reader works on the GUI thread: the wait cursor, and no mouse, keyboard or close
// request reaches any window (they are dropped, not kept for later).
class GuiWait : public QObject {
public:
    GuiWait()
    {
        ++g_guiWaits;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~GuiWait() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
        --g_guiWaits;
    }

    // Whether this thread is the GUI thread of a GUI application.
    static bool applies()
    {
        QCoreApplication* app = QCoreApplication::instance();
        return qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();  // an accepted close event would still close the window
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// One reading: the process, its output parsed as it arrives and the tail of its error output.
class Session {
public:
    Session(qint64 cap, Shape shape, const RowHandler& onRow) : cap_(cap), parser_(onRow, shape) {}

    Outcome run(const QString& program, const QStringList& arguments, TimeLimit limit,
                const QString& mark)
    {
        Outcome outcome;
        outcome.outputCapBytes = cap_;
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setStandardInputFile(QProcess::nullDevice());
        // Both pipes are drained as data comes, in the event loop or inside the blocking waits.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { drainOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this] { drainError(); });
        const QDeadlineTimer deadline(limit.totalMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                        : QDeadlineTimer(limit.totalMs));
        quietMs_ = limit.quietMs;
        process_.start();
        // Starting is bounded by the total alone: a program that cannot start has no output.
        const int startMs = deadline.isForever() ? -1 : int(qMax<qint64>(deadline.remainingTime(), 0));
        if (!process_.waitForStarted(startMs)) {
            outcome.kind = Outcome::NotStarted;
            return outcome;
        }
        pid_ = process_.processId();
        quiet_.start();
        const Limit ended = GuiWait::applies() ? waitInEventLoop(deadline) : waitBlocking(deadline);
        drainOutput();
        drainError();
        outcome.columns = parser_.columns();
        if (stop_ == Stop::Handler) {
            outcome.kind = Outcome::Done;
            outcome.stopped = true;
            return outcome;
        }
        if (stop_ == Stop::Cap) {
            outcome.kind = Outcome::TooLarge;
            return outcome;
        }
        if (ended != Limit::None) {
            outcome.kind = ended == Limit::Total ? Outcome::TimedOut : Outcome::Stalled;
            return outcome;
        }
        if (process_.exitStatus() == QProcess::CrashExit && stop_ != Stop::Bad) {
            outcome.kind = Outcome::Crashed;
            return outcome;
        }
        outcome.exitCode = stop_ == Stop::Bad ? 0 : process_.exitCode();
        if (outcome.exitCode != 0) {
            outcome.kind = Outcome::Failed;
            // The reader's own last word, skipping what a library printed before it.
            const QList<QByteArray> lines = errorTail_.split('\n');
            const QByteArray prefix = mark.toUtf8();
            for (auto line = lines.crbegin(); line != lines.crend(); ++line)
                if (line->startsWith(prefix)) {
                    outcome.description = QString::fromUtf8(line->mid(prefix.size())).trimmed();
                    break;
                }
            return outcome;
        }
        if (stop_ == Stop::Bad || !parser_.complete()) {
            outcome.kind = Outcome::BadOutput;
            return outcome;
        }
        outcome.kind = Outcome::Done;
        return outcome;
    }

private:
    enum class Stop { None, Handler, Cap, Bad };
    // Which of the time limit's bounds ended the reader.
    enum class Limit { None, Total, Quiet };
    // How often a wait looks whether the reader has gone quiet.
    static constexpr int kQuietCheckMs = 250;

    void end(Stop why)
    {
        stop_ = why;
        process_.kill();
    }

    void drainOutput()
    {
        const QByteArray chunk = process_.readAllStandardOutput();
        if (stop_ != Stop::None || chunk.isEmpty())
            return;
        received_ += chunk.size();
        if (received_ > cap_) {
            end(Stop::Cap);
            return;
        }
        // The reader may have waited on a full pipe while its rows were handled: its quiet
        // spell starts once they have been.
        const StreamParser::Result result = parser_.feed(chunk);
        quiet_.start();
        switch (result) {
        case StreamParser::Result::More:
            break;
        case StreamParser::Result::Stopped:
            end(Stop::Handler);
            break;
        case StreamParser::Result::Bad:
            end(Stop::Bad);
            break;
        }
    }

    void drainError()
    {
        const QByteArray chunk = process_.readAllStandardError();
        if (chunk.isEmpty())
            return;
        quiet_.start();
        errorTail_ += chunk;
        if (errorTail_.size() <= 2 * kErrorTailBytes)
            return;
        qsizetype cut = errorTail_.size() - kErrorTailBytes;
        const qsizetype lineStart = errorTail_.indexOf('\n', cut - 1);
        cut = lineStart < 0 ? cut : lineStart + 1;
        errorTail_.remove(0, cut);
    }

    // Whether the reader has gone the time limit's quiet spell without output or processor time.
    bool quietTooLong()
    {
        if (quietMs_ < 0)
            return false;
        const qint64 ticks = ProcessorTicks(pid_);
        if (ticks != ticks_) {
            ticks_ = ticks;
            quiet_.start();
        }
        return quiet_.hasExpired(quietMs_);
    }

    // Ends the reader for `limit` unless something else ended it first.
    Limit endFor(Limit limit)
    {
        const Limit ended = stop_ == Stop::None ? limit : Limit::None;
        process_.kill();
        return ended;
    }

    Limit waitBlocking(const QDeadlineTimer& deadline)
    {
        Limit ended = Limit::None;
        while (process_.state() != QProcess::NotRunning) {
            if (deadline.hasExpired()) {
                ended = endFor(Limit::Total);
                break;
            }
            if (quietTooLong()) {
                ended = endFor(Limit::Quiet);
                break;
            }
            qint64 step = quietMs_ < 0 ? -1 : kQuietCheckMs;
            if (!deadline.isForever())
                step = step < 0 ? deadline.remainingTime() : qMin(step, deadline.remainingTime());
            process_.waitForFinished(step < 0 ? -1 : int(qMax<qint64>(step, 1)));
        }
        if (process_.state() != QProcess::NotRunning)
            process_.waitForFinished(-1);
        return ended;
    }

    Limit waitInEventLoop(const QDeadlineTimer& deadline)
    {
        const GuiWait wait;
        QEventLoop loop;
        Limit ended = Limit::None;
        QTimer total;
        total.setSingleShot(true);
        QObject::connect(&total, &QTimer::timeout, &loop, [&] { ended = endFor(Limit::Total); });
        QTimer quiet;
        QObject::connect(&quiet, &QTimer::timeout, &loop, [&] {
            if (process_.state() != QProcess::NotRunning && quietTooLong()) {
                quiet.stop();
                ended = endFor(Limit::Quiet);
            }
        });
        QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
        if (process_.state() != QProcess::NotRunning) {
            if (!deadline.isForever())
                total.start(int(qMax<qint64>(deadline.remainingTime(), 0)));
            if (quietMs_ >= 0)
                quiet.start(kQuietCheckMs);
            loop.exec();
        }
        if (process_.state() != QProcess::NotRunning)
            process_.waitForFinished(-1);
        return ended;
    }

    QProcess process_;
    const qint64 cap_;
    StreamParser parser_;
    qint64 received_ = 0;
    QByteArray errorTail_;
    Stop stop_ = Stop::None;
    qint64 pid_ = 0;
    int quietMs_ = -1;
    QElapsedTimer quiet_;  // since the reader last wrote or used processor time
    qint64 ticks_ = -1;    // its processor time when last looked at
};

}  // namespace

bool WaitingOnGuiThread()
{
    return g_guiWaits > 0;
}

QString ProgramNextToExecutable(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void ReaderProgramPath::set(const QString& path)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    override_ = path.toStdString();
}

QString ReaderProgramPath::get() const
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!override_.empty())
            return QString::fromStdString(override_);
    }
    return ProgramNextToExecutable(QString::fromLatin1(name_));
}

bool Fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool FailDamaged(QString* error, const QString& path, const QString& reason)
{
    return Fail(error, QStringLiteral("无法读取文件 [%1]：%2").arg(path, reason));
}

QString FailureReason(const Outcome& outcome, const QString& program, TimeLimit limit)
{
    switch (outcome.kind) {
    case Outcome::Done:
        break;
    case Outcome::NotStarted:
        return QStringLiteral("无法启动读取程序 %1").arg(program);
    case Outcome::TimedOut:
        return QStringLiteral("读取超过 %1 秒仍未完成，文件可能已损坏").arg(limit.totalMs / 1000);
    case Outcome::Stalled:
        return QStringLiteral("读取程序已有 %1 秒毫无进展，已被停止，文件可能已损坏").arg(limit.quietMs / 1000);
    case Outcome::Crashed:
        return QStringLiteral("读取程序异常终止，文件可能已损坏");
    case Outcome::BadOutput:
        return QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏");
    case Outcome::TooLarge:
        return QStringLiteral("读取程序的输出超过 %1 MB 的上限，已被停止，文件可能已损坏")
            .arg((outcome.outputCapBytes + (1 << 20) - 1) >> 20);
    case Outcome::Failed:
        if (!outcome.description.isEmpty())
            return outcome.description;
        return QStringLiteral("读取程序出错（退出码 %1）").arg(outcome.exitCode);
    }
    return QString();
}

Outcome Stream(const QString& program, const QStringList& arguments, TimeLimit limit,
               const QString& mark, qint64 outputCapBytes, const RowHandler& onRow, Shape shape)
{
    Session session(outputCapBytes, shape, onRow);
    return session.run(program, arguments, limit, mark);
}

Outcome Run(const QString& program, const QStringList& arguments, TimeLimit limit,
            const QString& mark, qint64 outputCapBytes, Shape shape)
{
    QList<QVariantList> rows;
    Outcome outcome = Stream(program, arguments, limit, mark, outputCapBytes,
                             [&rows](const QStringList&, QVariantList& row) {
                                 rows << std::move(row);
                                 return true;
                             },
                             shape);
    if (outcome.kind == Outcome::Done)
        outcome.rows = std::move(rows);
    else
        outcome.columns.clear();
    return outcome;
}

}  // namespace kopr::child
