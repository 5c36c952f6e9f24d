#include "AccessFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <mutex>
#include <string>

namespace kopr::access {
namespace {

// Exit statuses of kopr-mdbread (tools/kopr-mdbread.cpp).
enum ReaderStatus {
    kNotAccess = 3,
    kNoCatalog = 4,
    kNoTable = 5,
    kNoColumns = 6,
};

// Kept as UTF-8 in a plain string: nothing of Qt's in a static.
std::mutex programMutex;
std::string programOverride;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// A damaged file: the clerk learns which file, then why.
bool failDamaged(QString* error, const QString& filePath, const QString& reason)
{
    return fail(error, QStringLiteral("无法读取文件 [%1]：%2").arg(filePath, reason));
}

// The reader's own last word ("kopr-mdbread: ..."), skipping what libmdb printed before it.
QString readerDescription(const QByteArray& standardError)
{
    static const char kMark[] = "kopr-mdbread: ";
    const QList<QByteArray> lines = standardError.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(kMark))
            return QString::fromUtf8(line->mid(qsizetype(std::strlen(kMark)))).trimmed();
    return QString();
}

// Reads the reader's output (layout in tools/kopr-mdbread.cpp); every length is checked against
// what is left, so a cut-short or garbled output gives false, never a wild read.
class OutputParser {
public:
    explicit OutputParser(const QByteArray& data) : data_(data) {}

    bool parse(Table* table)
    {
        if (!take(4) || std::memcmp(data_.constData(), "KMR1", 4) != 0)
            return false;
        quint32 columnCount = 0;
        if (!u32(&columnCount) || columnCount > quint64(left()) / 4)
            return false;
        for (quint32 i = 0; i < columnCount; ++i) {
            QString name;
            if (!text(&name))
                return false;
            table->columns << name;
        }
        quint64 rows = 0;
        for (;;) {
            char tag = 0;
            if (!byte(&tag))
                return false;
            if (tag == 'E') {
                quint64 count = 0;
                return u64(&count) && count == rows && left() == 0;
            }
            if (tag != 'R' || left() < qsizetype(columnCount))
                return false;
            QVariantList row;
            row.reserve(qsizetype(columnCount));
            for (quint32 i = 0; i < columnCount; ++i) {
                QVariant value;
                if (!this->value(&value))
                    return false;
                row << value;
            }
            table->rows << row;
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
        char tag = 0;
        if (!byte(&tag))
            return false;
        switch (tag) {
        case 'N':
            *out = QVariant();
            return true;
        case 'S':
        case 'T': {
            QString s;
            if (!text(&s))
                return false;
            *out = QVariant(s);
            return true;
        }
        case 'I': {
            quint64 bits = 0;
            if (!u64(&bits))
                return false;
            *out = QVariant(qlonglong(bits));
            return true;
        }
        case 'D': {
            quint64 bits = 0;
            if (!u64(&bits))
                return false;
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            *out = QVariant(number);
            return true;
        }
        case 'B': {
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

void SetReaderProgram(const QString& path)
{
    const std::lock_guard<std::mutex> lock(programMutex);
    programOverride = path.toStdString();
}

QString ReaderProgram()
{
    {
        const std::lock_guard<std::mutex> lock(programMutex);
        if (!programOverride.empty())
            return QString::fromStdString(programOverride);
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kopr-mdbread"));
}

bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error)
{
    if (out) {
        out->columns.clear();
        out->rows.clear();
    }
    if (filePath.isEmpty())
        return fail(error, QStringLiteral("没有指定数据库文件"));
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return fail(error, QStringLiteral("找不到数据库文件 %1").arg(filePath));
    if (!info.isReadable())
        return fail(error, QStringLiteral("无法读取数据库文件 %1").arg(filePath));

    const QString program = ReaderProgram();
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({info.absoluteFilePath(), table});
    reader.setStandardInputFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(kReaderTimeLimitMs);
    reader.start();
    if (!reader.waitForStarted(int(deadline.remainingTime())))
        return failDamaged(error, filePath, QStringLiteral("无法启动读取程序 %1").arg(program));
    // Both pipes are drained while waiting, so a large table never stalls the reader.
    if (!reader.waitForFinished(int(deadline.remainingTime()))
        && reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(-1);
        return failDamaged(error, filePath,
                           QStringLiteral("读取超过 %1 秒仍未完成，文件可能已损坏")
                               .arg(kReaderTimeLimitMs / 1000));
    }
    if (reader.exitStatus() == QProcess::CrashExit)
        return failDamaged(error, filePath, QStringLiteral("读取程序异常终止，文件可能已损坏"));

    switch (reader.exitCode()) {
    case 0:
        break;
    case kNotAccess:
        return fail(error, QStringLiteral("%1 不是可读的 Access 数据库文件").arg(filePath));
    case kNoCatalog:
        return failDamaged(error, filePath, QStringLiteral("表目录已损坏"));
    case kNoTable:
        return fail(error, QStringLiteral("数据库 %1 中没有表 %2").arg(filePath, table));
    case kNoColumns:
        return failDamaged(error, filePath, QStringLiteral("表 %1 的列定义已损坏").arg(table));
    default: {
        QString reason = readerDescription(reader.readAllStandardError());
        if (reason.isEmpty())
            reason = QStringLiteral("读取程序出错（退出码 %1）").arg(reader.exitCode());
        return failDamaged(error, filePath, reason);
    }
    }

    const QByteArray output = reader.readAllStandardOutput();
    Table result;
    if (!OutputParser(output).parse(&result))
        return failDamaged(error, filePath,
                           QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏"));
    if (out)
        *out = std::move(result);
    return true;
}

}  // namespace kopr::access
