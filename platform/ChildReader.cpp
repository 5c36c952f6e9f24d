#include "ChildReader.h"

#include "ReaderProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <cstring>

namespace kopr::child {
namespace {

namespace tag = reader::tag;

// Reads the reader's output (layout in ReaderProtocol.h); every length is checked against
// what is left, so a cut-short or garbled output gives false, never a wild read.
class OutputParser {
public:
    explicit OutputParser(const QByteArray& data) : data_(data) {}

    bool parse(QStringList* columns, QList<QVariantList>* rowsOut)
    {
        if (!take(qsizetype(reader::kMagicSize))
            || std::memcmp(data_.constData(), reader::kMagic, reader::kMagicSize) != 0)
            return false;
        quint32 columnCount = 0;
        if (!u32(&columnCount) || columnCount > quint64(left()) / 4)
            return false;
        for (quint32 i = 0; i < columnCount; ++i) {
            QString name;
            if (!text(&name))
                return false;
            *columns << name;
        }
        quint64 rows = 0;
        for (;;) {
            char kind = 0;
            if (!byte(&kind))
                return false;
            if (kind == tag::kEnd) {
                quint64 count = 0;
                return u64(&count) && count == rows && left() == 0;
            }
            if (kind != tag::kRow || left() < qsizetype(columnCount))
                return false;
            QVariantList row;
            row.reserve(qsizetype(columnCount));
            for (quint32 i = 0; i < columnCount; ++i) {
                QVariant value;
                if (!this->value(&value))
                    return false;
                row << value;
            }
            *rowsOut << row;
            ++rows;
        }
    }

private:
    qsizetype left() const { return data_.size() - pos_; }
    bool take(qsizetype size)
    {
        if (size < 0 || size > left())
            return false;
        pos_ += size;
        return true;
    }
    const uchar* at(qsizetype back) const
    {
        return reinterpret_cast<const uchar*>(data_.constData()) + pos_ - back;
    }
    bool byte(char* out)
    {
        if (!take(1))
            return false;
        *out = char(*at(1));
        return true;
    }
    bool little(int bytes, quint64* out)
    {
        if (!take(bytes))
            return false;
        const uchar* p = at(bytes);
        quint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        *out = v;
        return true;
    }
    bool u32(quint32* out)
    {
        quint64 v = 0;
        if (!little(4, &v))
            return false;
        *out = quint32(v);
        return true;
    }
    bool u64(quint64* out) { return little(8, out); }
    bool text(QString* out)
    {
        quint32 length = 0;
        if (!u32(&length) || !take(qsizetype(length)))
            return false;
        *out = QString::fromUtf8(reinterpret_cast<const char*>(at(qsizetype(length))),
                                 qsizetype(length));
        return true;
    }
    bool value(QVariant* out)
    {
        char kind = 0;
        if (!byte(&kind))
            return false;
        switch (kind) {
        case tag::kNull:
            *out = QVariant();
            return true;
        case tag::kText:
        case tag::kDate: {
            QString s;
            if (!text(&s))
                return false;
            *out = QVariant(s);
            return true;
        }
        case tag::kWhole: {
            quint64 bits = 0;
            if (!u64(&bits))
                return false;
            *out = QVariant(qlonglong(bits));
            return true;
        }
        case tag::kFloating: {
            quint64 bits = 0;
            if (!u64(&bits))
                return false;
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            *out = QVariant(number);
            return true;
        }
        case tag::kFlag: {
            char flag = 0;
            if (!byte(&flag) || (flag != 0 && flag != 1))
                return false;
            *out = QVariant(flag == 1);
            return true;
        }
        default:
            return false;
        }
    }

    const QByteArray& data_;
    qsizetype pos_ = 0;
};

}  // namespace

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

QString FailureReason(const Outcome& outcome, const QString& program, int timeLimitMs)
{
    switch (outcome.kind) {
    case Outcome::Done:
        break;
    case Outcome::NotStarted:
        return QStringLiteral("无法启动读取程序 %1").arg(program);
    case Outcome::TimedOut:
        return QStringLiteral("读取超过 %1 秒仍未完成，文件可能已损坏").arg(timeLimitMs / 1000);
    case Outcome::Crashed:
        return QStringLiteral("读取程序异常终止，文件可能已损坏");
    case Outcome::BadOutput:
        return QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏");
    case Outcome::Failed:
        if (!outcome.description.isEmpty())
            return outcome.description;
        return QStringLiteral("读取程序出错（退出码 %1）").arg(outcome.exitCode);
    }
    return QString();
}

Outcome Run(const QString& program, const QStringList& arguments, int timeLimitMs,
            const QString& mark)
{
    Outcome outcome;
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments(arguments);
    reader.setStandardInputFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeLimitMs);
    reader.start();
    if (!reader.waitForStarted(int(deadline.remainingTime()))) {
        outcome.kind = Outcome::NotStarted;
        return outcome;
    }
    // Both pipes are drained while waiting, so a large output never stalls the reader.
    if (!reader.waitForFinished(int(deadline.remainingTime()))
        && reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(-1);
        outcome.kind = Outcome::TimedOut;
        return outcome;
    }
    if (reader.exitStatus() == QProcess::CrashExit) {
        outcome.kind = Outcome::Crashed;
        return outcome;
    }
    outcome.exitCode = reader.exitCode();
    if (outcome.exitCode != 0) {
        outcome.kind = Outcome::Failed;
        // The reader's own last word, skipping what a library printed before it.
        const QList<QByteArray> lines = reader.readAllStandardError().split('\n');
        const QByteArray prefix = mark.toUtf8();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->startsWith(prefix)) {
                outcome.description = QString::fromUtf8(line->mid(prefix.size())).trimmed();
                break;
            }
        return outcome;
    }
    const QByteArray output = reader.readAllStandardOutput();
    if (!OutputParser(output).parse(&outcome.columns, &outcome.rows)) {
        outcome.columns.clear();
        outcome.rows.clear();
        outcome.kind = Outcome::BadOutput;
        return outcome;
    }
    outcome.kind = Outcome::Done;
    return outcome;
}

}  // namespace kopr::child
