#include "ChildReader.h"

#include "ReaderProtocol.h"
#include "ShownText.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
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
    quint64 rows() const { return rows_; }

    // Where the output stopped being read, for the warning about a malformed or cut-short one:
    // the item awaited and the first bytes not taken.
    QByteArray where() const
    {
        static const char* const items[] = {"header", "column names", "row mark", "row values", "end"};
        const QByteArray item = items[int(state_)];
        return item + " (" + QByteArray::number(columns_.size()) + " of "
               + QByteArray::number(columnCount_) + " columns, " + QByteArray::number(rows_)
               + " rows, value " + QByteArray::number(row_.size()) + "), "
               + QByteArray::number(buffer_.size()) + " bytes not taken: "
               + buffer_.left(32).toHex(' ');
    }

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

// A file's name as a tooltip: rich text (a tooltip takes any text that looks like markup for
// markup), the name escaped for it, its spaces kept, and broken into lines no wider than
// widthPx in `font` (FitToWidth), so that a long name's end and extension stay on the screen.
QString NameToolTip(const QString& name, const QFont& font, int widthPx)
{
    QStringList lines = FitToWidth(EscapeControls(name), QFontMetrics(font), widthPx);
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(lines.join(QStringLiteral("<br>")));
}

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

// How far a reading has come, as its progress window shows it.
struct Progress {
    quint64 rows = 0;
    qint64 pagesDone = -1;  // -1 while the reader has not said
    qint64 pagesAll = -1;
};

class GuiWait;
// GUI-thread waits in progress, the innermost last (touched on the GUI thread only).
QList<GuiWait*> g_guiWaits;
// The main window whose close box was pressed during a reading: closed once no reading is waited for.
QPointer<QWidget> g_closeAfterReading;

// The top-level widget an event's receiver belongs to: a widget's window, the widget of a window
// the system handles, or the window of the widget an object (a shortcut) belongs to.
QWidget* windowOf(QObject* receiver)
{
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
        return nullptr;
    }
    for (QObject* at = receiver; at; at = at->parent())
        if (auto* widget = qobject_cast<QWidget*>(at))
            return widget->window();
    return nullptr;
}

// While a reader works on the GUI thread: the wait cursor, and no mouse, keyboard or close
// request reaches any window (they are dropped, not kept for later) but the progress window,
// shown once the reading has lasted kProgressDelayMs. 取消, Esc and its close box cancel the
// reading; so does the main window's close box, which closes it once no reading is waited for.
class GuiWait : public QObject {
public:
    GuiWait(const QString& file, std::function<void()> cancel, std::function<Progress()> progress)
        : file_(file), cancel_(std::move(cancel)), progress_(std::move(progress))
    {
        g_guiWaits.append(this);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::instance()->installEventFilter(this);
        delay_.setSingleShot(true);
        QObject::connect(&delay_, &QTimer::timeout, this, [this] { showProgress(); });
        delay_.start(kProgressDelayMs);
        QObject::connect(&refresh_, &QTimer::timeout, this, [this] { showHowFar(); });
    }
    ~GuiWait() override
    {
        delete window_;
        QCoreApplication::instance()->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
        g_guiWaits.removeOne(this);
        if (g_guiWaits.isEmpty() && g_closeAfterReading) {
            QPointer<QWidget> main = g_closeAfterReading;
            g_closeAfterReading.clear();
            QTimer::singleShot(0, main, [main] {
                if (main)
                    main->close();
            });
        }
    }

    void cancel() { cancel_(); }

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
        case QEvent::Close: {
            QWidget* window = windowOf(watched);
            if (window_ && window == window_)
                return false;  // its close box cancels
            if (qobject_cast<QMainWindow*>(window) && window->isWindow()) {
                g_closeAfterReading = window;
                for (GuiWait* wait : std::as_const(g_guiWaits))
                    wait->cancel();
            }
            event->ignore();  // an accepted close event would still close the window
            return true;
        }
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
            return !(window_ && windowOf(watched) == window_);
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    void showProgress()
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        // Over the window the clerk works in; a modal one's child, so that its modality does not
        // hold the progress window's input back.
        QWidget* over = QApplication::activeModalWidget();
        if (!over)
            over = QApplication::activeWindow();
        auto* window = new QProgressDialog(over);
        window->setObjectName(QStringLiteral("frmReadProgress"));
        window->setWindowTitle(QStringLiteral("读取文件"));
        window->setAutoClose(false);
        window->setAutoReset(false);
        window->setMinimumDuration(0);
        window->setMinimumWidth(360);
        // Its own button, renamed: a button set in its place would leave two Esc shortcuts,
        // and neither would work.
        window->setCancelButtonText(QStringLiteral("取消"));
        if (auto* cancelButton = window->findChild<QPushButton*>())
            cancelButton->setObjectName(QStringLiteral("cmdCancel"));
        // 取消 and the close box say canceled, Esc rejects.
        QObject::connect(window, &QProgressDialog::canceled, this, [this] { cancel(); });
        QObject::connect(window, &QDialog::rejected, this, [this] { cancel(); });
        // The name is shown as it is: its characters never taken for markup, its controls
        // escaped. A long name is shortened in its middle, so that the window stays small; its
        // start and its extension show, the whole name is its tooltip.
        if (auto* label = window->findChild<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        const QString name = QFileInfo(file_).fileName();
        shownName_ = window->fontMetrics().elidedText(EscapeControls(name), Qt::ElideMiddle, kNameWidthPx);
        window_ = window;
        showHowFar();
        window->show();
        window->raise();
        window->activateWindow();
        // Shown, the window stands on its screen: the tooltip's lines are made to fit that one.
        window->setToolTip(NameToolTip(name, QToolTip::font(),
                                       window->screen()->availableGeometry().width() - kTipSparePx));
        // The arrow with the hourglass: the program works, and 取消 can be pressed.
        QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
        refresh_.start(kRefreshMs);
    }

    void showHowFar()
    {
        if (!window_)
            return;
        const Progress now = progress_();
        QString text = QStringLiteral("正在读取文件 %1\n已收到 %2 行").arg(shownName_).arg(now.rows);
        if (now.pagesAll > 0)
            text += QStringLiteral("，已读 %1 / %2 页").arg(now.pagesDone).arg(now.pagesAll);
        // The text first: a value shows the window, which is placed for the size it has then.
        window_->setLabelText(text);
        if (now.pagesAll > 0) {
            window_->setRange(0, int(qMin<qint64>(now.pagesAll, INT_MAX)));
            window_->setValue(int(qMin(now.pagesDone, now.pagesAll)));
        } else {
            window_->setRange(0, 0);  // busy: how far it is cannot be told
        }
        if (window_->isVisible())
            keepWithinScreen();
    }

    // The window, grown to the right by a longer text, moved back within its screen's
    // available area.
    void keepWithinScreen()
    {
        const QRect area = window_->screen()->availableGeometry();
        const QRect frame = window_->frameGeometry();
        const QPoint at(qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width())),
                        qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height())));
        if (at != frame.topLeft())
            window_->move(at);
    }

    static constexpr int kRefreshMs = 200;
    // The widest the file's name is shown, in pixels.
    static constexpr int kNameWidthPx = 240;
    // What a tooltip takes beside its text (margins, frame), and a little more, in pixels.
    static constexpr int kTipSparePx = 24;
    QString file_;
    QString shownName_;  // the file's name as the window shows it
    std::function<void()> cancel_;
    std::function<Progress()> progress_;
    QTimer delay_;
    QTimer refresh_;
    QPointer<QProgressDialog> window_;
};

// One reading: the process, its output parsed as it arrives and the tail of its error output.
class Session {
public:
    Session(qint64 cap, Shape shape, const RowHandler& onRow, const QString& file)
        : cap_(cap), parser_(onRow, shape), file_(file)
    {
    }

    Outcome run(const QString& program, const QStringList& arguments, TimeLimit limit,
                const QString& mark)
    {
        Outcome outcome;
        outcome.outputCapBytes = cap_;
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setStandardInputFile(QProcess::nullDevice());
        // The reader writes into this session's own pipes, read here until they end. QProcess's
        // blocking wait closes its pipes unread when a poll reports the reader's end but not its
        // last bytes (a processor paused in the middle of the poll), and those bytes are lost.
        int outPipe[2] = {-1, -1};
        int errPipe[2] = {-1, -1};
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
            for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
                if (fd >= 0)
                    ::close(fd);
            outcome.kind = Outcome::NotStarted;
            return outcome;
        }
        out_.fd = outPipe[0];
        err_.fd = errPipe[0];
        for (const int fd : {out_.fd, err_.fd})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        // In the child, between fork and exec: only calls safe there.
        process_.setChildProcessModifier([out = outPipe[1], err = errPipe[1]] {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
        });
        const QDeadlineTimer deadline(limit.totalMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                        : QDeadlineTimer(limit.totalMs));
        quietMs_ = limit.quietMs;
        process_.start();
        // The child holds its own ends now: the pipes end when it (and whatever it started) has
        // closed them.
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        // Starting is bounded by the total alone: a program that cannot start has no output.
        const int startMs = deadline.isForever() ? -1 : int(qMax<qint64>(deadline.remainingTime(), 0));
        if (!process_.waitForStarted(startMs)) {
            outcome.kind = Outcome::NotStarted;
            return outcome;
        }
        pid_ = process_.processId();
        quiet_.start();
        const Limit ended = GuiWait::applies() ? waitInEventLoop(deadline) : waitBlocking(deadline);
        // The reader has ended, so all it wrote stands in the pipes; at most their capacity, so
        // that a process it started and left writing cannot hold the reading.
        pumpAfterTheEnd(out_);
        pumpAfterTheEnd(err_);
        outcome.columns = parser_.columns();
        outcome.outputCapBytes = cap_;
        if (stop_ == Stop::Cancelled) {
            outcome.kind = Outcome::Cancelled;
            return outcome;
        }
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
            // QProcess gives the signal that ended the reader as its exit code. The system sends
            // SIGXCPU when the reader passes the processor time it set itself (its SIGKILL, a
            // second later, only to a reader that outlives that).
            outcome.kind = process_.exitCode() == SIGXCPU ? Outcome::OutOfProcessorTime : Outcome::Crashed;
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
            // The clerk sees only that the output was wrong; the log says where.
            qWarning("%s: %s output after %lld bytes, at the %s; the reader %s, status %d",
                     qPrintable(program), stop_ == Stop::Bad ? "malformed" : "cut-short",
                     static_cast<long long>(received_), parser_.where().constData(),
                     stop_ == Stop::Bad ? "ended by this program"
                     : process_.exitStatus() == QProcess::CrashExit ? "crashed" : "exited",
                     process_.exitCode());
            return outcome;
        }
        outcome.kind = Outcome::Done;
        return outcome;
    }

private:
    enum class Stop { None, Handler, Cap, Bad, Cancelled };
    // Which of the time limit's bounds ended the reader.
    enum class Limit { None, Total, Quiet };
    // How often a wait looks whether the reader has gone quiet.
    static constexpr int kQuietCheckMs = 250;
    // How often the blocking wait looks whether the reader has ended while its pipes stay open
    // (held by a process it started).
    static constexpr int kEndCheckMs = 100;
    // The most bytes taken from a pipe at a time before the limits are looked at again.
    static constexpr qint64 kPumpBytes = qint64(1) << 20;

    // One of the reader's pipes: the read end, which does not block, what takes its bytes, and
    // whether it has ended.
    struct Pipe {
        explicit Pipe(void (Session::*take)(const QByteArray&)) : take(take) {}
        Pipe(const Pipe&) = delete;
        Pipe& operator=(const Pipe&) = delete;
        ~Pipe()
        {
            if (fd >= 0)
                ::close(fd);
        }
        void (Session::*const take)(const QByteArray&);
        int fd = -1;
        bool ended = false;
    };

    // Takes what stands in the pipe, at most `most` bytes, and hands it on; the pipe ends at end
    // of file or on an error other than "nothing now".
    void pump(Pipe& pipe, qint64 most)
    {
        if (readBuffer_.isEmpty())
            readBuffer_.resize(64 * 1024);
        qint64 taken = 0;
        while (pipe.fd >= 0 && !pipe.ended && taken < most) {
            const ssize_t got = ::read(pipe.fd, readBuffer_.data(),
                                       size_t(qMin<qint64>(readBuffer_.size(), most - taken)));
            if (got > 0) {
                taken += got;
                (this->*pipe.take)(QByteArray(readBuffer_.constData(), qsizetype(got)));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            pipe.ended = true;
        }
    }

    // Once the reader has ended: what it left in the pipe, which cannot pass the pipe's capacity.
    void pumpAfterTheEnd(Pipe& pipe)
    {
        if (pipe.fd < 0)
            return;
        const int capacity = ::fcntl(pipe.fd, F_GETPIPE_SZ);
        pump(pipe, capacity > 0 ? capacity : 64 * 1024);
    }

    void end(Stop why)
    {
        stop_ = why;
        process_.kill();
    }

    void takeOutput(const QByteArray& chunk)
    {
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

    void takeError(const QByteArray& chunk)
    {
        if (chunk.isEmpty())
            return;
        quiet_.start();
        readSaidLines(chunk);
        errorTail_ += chunk;
        if (errorTail_.size() <= 2 * kErrorTailBytes)
            return;
        qsizetype cut = errorTail_.size() - kErrorTailBytes;
        const qsizetype lineStart = errorTail_.indexOf('\n', cut - 1);
        cut = lineStart < 0 ? cut : lineStart + 1;
        errorTail_.remove(0, cut);
    }

    // Acts on the lines of the reader's standard error that say its bound and how far it is
    // (ReaderProtocol.h), each once it has arrived whole. A longer line is none of them.
    void readSaidLines(const QByteArray& chunk)
    {
        qsizetype from = 0;
        while (from < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', from);
            const qsizetype end = newline < 0 ? chunk.size() : newline;
            if (!lineTooLong_) {
                line_.append(chunk.constData() + from, end - from);
                if (line_.size() > kLongestSaidLine) {
                    lineTooLong_ = true;
                    line_.clear();
                }
            }
            if (newline < 0)
                break;
            if (!lineTooLong_)
                saidLine(line_);
            line_.clear();
            lineTooLong_ = false;
            from = newline + 1;
        }
    }

    void saidLine(const QByteArray& line)
    {
        if (line.startsWith(reader::kBoundLine)) {
            bool ok = false;
            const qint64 bound = line.mid(qsizetype(sizeof reader::kBoundLine - 1)).toLongLong(&ok);
            if (ok && bound >= 0 && bound < cap_) {
                cap_ = bound;
                if (received_ > cap_ && stop_ == Stop::None)
                    end(Stop::Cap);
            }
        } else if (line.startsWith(reader::kPagesLine)) {
            const QList<QByteArray> numbers = line.mid(qsizetype(sizeof reader::kPagesLine - 1)).split(' ');
            bool doneOk = false;
            bool allOk = false;
            const qint64 done = numbers.value(0).toLongLong(&doneOk);
            const qint64 all = numbers.value(1).toLongLong(&allOk);
            if (numbers.size() == 2 && doneOk && allOk && done >= 0 && all >= 0) {
                progress_.pagesDone = done;
                progress_.pagesAll = all;
            }
        }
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
        while (process_.state() != QProcess::NotRunning && stop_ == Stop::None) {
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
            if (out_.ended && err_.ended) {
                // Both pipes closed: the reader is ending.
                process_.waitForFinished(step < 0 ? -1 : int(qMax<qint64>(step, 1)));
                continue;
            }
            pollfd fds[2] = {{out_.ended ? -1 : out_.fd, POLLIN, 0}, {err_.ended ? -1 : err_.fd, POLLIN, 0}};
            const int wait = int(step < 0 ? kEndCheckMs : qBound(qint64(1), step, qint64(kEndCheckMs)));
            if (::poll(fds, 2, wait) > 0) {
                if (fds[0].revents)
                    pump(out_, kPumpBytes);
                if (fds[1].revents)
                    pump(err_, kPumpBytes);
            }
            process_.waitForFinished(0);  // takes in the reader's end, if it has come
        }
        // Ended here, by the handler or for its output: it goes at once.
        if (process_.state() != QProcess::NotRunning)
            process_.waitForFinished(-1);
        return ended;
    }

    Limit waitInEventLoop(const QDeadlineTimer& deadline)
    {
        const GuiWait wait(
            file_,
            [this] {
                if (stop_ == Stop::None) {
                    stop_ = Stop::Cancelled;
                    process_.kill();
                }
            },
            [this] {
                progress_.rows = parser_.rows();
                return progress_;
            });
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
        QSocketNotifier outNotifier(qintptr(out_.fd), QSocketNotifier::Read);
        QSocketNotifier errNotifier(qintptr(err_.fd), QSocketNotifier::Read);
        for (auto [notifier, pipe] : {std::pair{&outNotifier, &out_}, std::pair{&errNotifier, &err_}})
            QObject::connect(notifier, &QSocketNotifier::activated, &loop, [this, notifier = notifier, pipe = pipe] {
                pump(*pipe, kPumpBytes);
                if (pipe->ended)
                    notifier->setEnabled(false);
            });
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

    // The longest line of standard error read for what it says.
    static constexpr qsizetype kLongestSaidLine = 256;

    QProcess process_;
    Pipe out_{&Session::takeOutput};  // the reader's standard output
    Pipe err_{&Session::takeError};   // its standard error
    QByteArray readBuffer_;
    qint64 cap_;  // the cap given, or the reader's own bound when lower
    StreamParser parser_;
    const QString file_;
    Progress progress_;
    QByteArray line_;  // the line of standard error under way
    bool lineTooLong_ = false;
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
    return !g_guiWaits.isEmpty();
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
        *error = EscapeControls(message);
    return false;
}

QString CancelledText()
{
    return QStringLiteral("已取消读取");
}

bool IsCancelled(const QString& error)
{
    return error == CancelledText();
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
    case Outcome::OutOfProcessorTime:
        return QStringLiteral("读取用尽了处理器时间上限，已被停止，文件可能已损坏");
    case Outcome::BadOutput:
        return QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏");
    case Outcome::TooLarge:
        return QStringLiteral("读取程序的输出超过 %1 MB 的上限，已被停止，文件可能已损坏")
            .arg((outcome.outputCapBytes + (1 << 20) - 1) >> 20);
    case Outcome::Cancelled:
        return CancelledText();
    case Outcome::Failed:
        if (!outcome.description.isEmpty())
            return outcome.description;
        return QStringLiteral("读取程序出错（退出码 %1）").arg(outcome.exitCode);
    }
    return QString();
}

Outcome Stream(const QString& program, const QStringList& arguments, TimeLimit limit,
               const QString& mark, qint64 outputCapBytes, const RowHandler& onRow, Shape shape,
               const QString& file)
{
    Session session(outputCapBytes, shape, onRow, file);
    return session.run(program, arguments, limit, mark);
}

Outcome Run(const QString& program, const QStringList& arguments, TimeLimit limit,
            const QString& mark, qint64 outputCapBytes, Shape shape, const QString& file)
{
    QList<QVariantList> rows;
    Outcome outcome = Stream(program, arguments, limit, mark, outputCapBytes,
                             [&rows](const QStringList&, QVariantList& row) {
                                 rows << std::move(row);
                                 return true;
                             },
                             shape, file);
    if (outcome.kind == Outcome::Done)
        outcome.rows = std::move(rows);
    else
        outcome.columns.clear();
    return outcome;
}

}  // namespace kopr::child
