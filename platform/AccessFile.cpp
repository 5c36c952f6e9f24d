#include "AccessFile.h"

#include "ChildReader.h"
#include "ReaderProtocol.h"

#include <QFileInfo>

namespace kopr::access {
namespace {

child::ReaderProgramPath programPath("kopr-mdbread");

using child::Fail;
using child::FailDamaged;

}  // namespace

void SetReaderProgram(const QString& path)
{
    programPath.set(path);
}

QString ReaderProgram()
{
    return programPath.get();
}

bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error)
{
    if (out) {
        out->columns.clear();
        out->rows.clear();
    }
    if (filePath.isEmpty())
        return Fail(error, QStringLiteral("没有指定数据库文件"));
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return Fail(error, QStringLiteral("找不到数据库文件 %1").arg(filePath));
    if (!info.isReadable())
        return Fail(error, QStringLiteral("无法读取数据库文件 %1").arg(filePath));

    const QString program = ReaderProgram();
    child::Outcome outcome = child::Run(program, {info.absoluteFilePath(), table},
                                        kReaderTimeLimitMs, QStringLiteral("kopr-mdbread: "));
    if (outcome.kind == child::Outcome::Failed) {
        switch (outcome.exitCode) {
        case reader::kNotAccess:
            return Fail(error, QStringLiteral("%1 不是可读的 Access 数据库文件").arg(filePath));
        case reader::kNoCatalog:
            return FailDamaged(error, filePath, QStringLiteral("表目录已损坏"));
        case reader::kNoTable:
            return Fail(error, QStringLiteral("数据库 %1 中没有表 %2").arg(filePath, table));
        case reader::kNoColumns:
            return FailDamaged(error, filePath, QStringLiteral("表 %1 的列定义已损坏").arg(table));
        default:
            break;
        }
    }
    if (outcome.kind != child::Outcome::Done)
        return FailDamaged(error, filePath,
                           child::FailureReason(outcome, program, kReaderTimeLimitMs));

    Table result;
    result.columns = std::move(outcome.columns);
    result.rows = std::move(outcome.rows);
    if (out)
        *out = std::move(result);
    return true;
}

}  // namespace kopr::access
