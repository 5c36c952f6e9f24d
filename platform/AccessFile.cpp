#include "AccessFile.h"

#include "ChildReader.h"

#include <QFileInfo>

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
    return child::ProgramNextToExecutable(QStringLiteral("kopr-mdbread"));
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
    child::Outcome outcome = child::Run(program, {info.absoluteFilePath(), table},
                                        kReaderTimeLimitMs, QStringLiteral("kopr-mdbread: "));
    switch (outcome.kind) {
    case child::Outcome::Done:
        break;
    case child::Outcome::NotStarted:
        return failDamaged(error, filePath, QStringLiteral("无法启动读取程序 %1").arg(program));
    case child::Outcome::TimedOut:
        return failDamaged(error, filePath,
                           QStringLiteral("读取超过 %1 秒仍未完成，文件可能已损坏")
                               .arg(kReaderTimeLimitMs / 1000));
    case child::Outcome::Crashed:
        return failDamaged(error, filePath, QStringLiteral("读取程序异常终止，文件可能已损坏"));
    case child::Outcome::BadOutput:
        return failDamaged(error, filePath,
                           QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏"));
    case child::Outcome::Failed:
        switch (outcome.exitCode) {
        case kNotAccess:
            return fail(error, QStringLiteral("%1 不是可读的 Access 数据库文件").arg(filePath));
        case kNoCatalog:
            return failDamaged(error, filePath, QStringLiteral("表目录已损坏"));
        case kNoTable:
            return fail(error, QStringLiteral("数据库 %1 中没有表 %2").arg(filePath, table));
        case kNoColumns:
            return failDamaged(error, filePath, QStringLiteral("表 %1 的列定义已损坏").arg(table));
        default: {
            QString reason = outcome.description;
            if (reason.isEmpty())
                reason = QStringLiteral("读取程序出错（退出码 %1）").arg(outcome.exitCode);
            return failDamaged(error, filePath, reason);
        }
        }
    }

    Table result;
    result.columns = std::move(outcome.columns);
    result.rows = std::move(outcome.rows);
    if (out)
        *out = std::move(result);
    return true;
}

}  // namespace kopr::access
