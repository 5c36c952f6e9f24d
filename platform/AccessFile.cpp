/*
 * Reads tables of outside Access files by running a separate reader program and turning its
 * outcome into the clerk's messages. readRows checks the path, builds the reader's arguments (the
 * absolute file path and the table, plus the match kind, column and value when there is a filter),
 * sizes the output cap from the file's size, then either collects every row or streams rows to a
 * handler. ReadTable, StreamTable and FindFirstContaining all go through it. The reader's program
 * path is state shared by every reading and can be changed with SetReaderProgram.
 */
#include "AccessFile.h"

#include "ChildReader.h"
#include "ReaderProtocol.h"

#include <QFileInfo>

namespace kopr::access {
namespace {

// Shared by all readings: a path set here applies to every later one.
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

qint64 OutputCap(qint64 fileSize)
{
    // A row takes at least 4 bytes of its page; each of at most 255 columns writes 2 bytes when
    // the row stores none of it; what the rows and long values store, 15 times over at most.
    const qint64 size = qMax<qint64>(fileSize, 0);
    // Example: a 4096-byte file gives 1024 × 511 = 523264, plus 15 × 4096 = 61440, plus 1 MiB
    // (1048576), for a cap of 1633280 bytes. A negative size counts as 0, which leaves only the 1
    // MiB margin.
    return size / 4 * (1 + 2 * 255) + 15 * size + (qint64(1) << 20);
}

namespace {

// Checks the path, runs the reader (every row, or those of the filter) and turns its failures
// into the clerk's messages.
bool readRows(const QString& filePath, const QString& table, const KeyFilter* filter,
              const child::RowHandler* onRow, child::Outcome* outcome, QString* error)
{
    if (filePath.isEmpty())
        return Fail(error, QStringLiteral("没有指定数据库文件"));
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return Fail(error, QStringLiteral("找不到数据库文件 %1").arg(filePath));
    if (!info.isReadable())
        return Fail(error, QStringLiteral("无法读取数据库文件 %1").arg(filePath));

    const QString program = ReaderProgram();
    QStringList arguments{info.absoluteFilePath(), table};
    if (filter)
        arguments << QString::fromLatin1(filter->match == KeyFilter::Contains ? reader::kMatchContains
                                                                              : reader::kMatchEquals)
                  << filter->column << filter->value;
    const QString mark = QStringLiteral("kopr-mdbread: ");
    const qint64 cap = OutputCap(info.size());
    const child::TimeLimit limit{-1, kReaderQuietLimitMs};
    *outcome = onRow ? child::Stream(program, arguments, limit, mark, cap, *onRow, {}, filePath)
                     : child::Run(program, arguments, limit, mark, cap, {}, filePath);
    if (outcome->kind == child::Outcome::Cancelled)
        return Fail(error, child::CancelledText());
    // Exit codes the reader is known to use get their own messages here. Any other failure code
    // falls through to the generic reason below.
    if (outcome->kind == child::Outcome::Failed) {
        switch (outcome->exitCode) {
        case reader::kNotAccess:
            return Fail(error, QStringLiteral("%1 不是可读的 Access 数据库文件").arg(filePath));
        case reader::kNoCatalog:
            return FailDamaged(error, filePath, QStringLiteral("表目录已损坏"));
        case reader::kNoTable:
            return Fail(error, QStringLiteral("数据库 %1 中没有表 %2").arg(filePath, table));
        case reader::kCutShort:
            return FailDamaged(error, filePath,
                               QStringLiteral("文件不完整，已被截断（%1）").arg(outcome->description));
        case reader::kEncrypted:
            return Fail(error, QStringLiteral("数据库 %1 已用密码加密，无法读取（%2）。请在 Access 中打开它，"
                                              "另存一份不带密码的副本，再选择这份副本")
                                   .arg(filePath, outcome->description));
        case reader::kNoColumns:
            return FailDamaged(error, filePath, QStringLiteral("表 %1 的列定义已损坏").arg(table));
        case reader::kBadRows:
            return FailDamaged(error, filePath,
                               QStringLiteral("表 %1 的数据已损坏（%2）").arg(table, outcome->description));
        default:
            break;
        }
    }
    // Any outcome that is neither Done nor one of the failures handled above is reported as a
    // damaged file, with the reason FailureReason builds from the outcome and the limits.
    if (outcome->kind != child::Outcome::Done)
        return FailDamaged(error, filePath,
                           child::FailureReason(*outcome, program, limit));
    return true;
}

}  // namespace

bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error)
{
    // The table is emptied first so that a failure leaves it empty. A null out still reads and
    // checks the file.
    if (out) {
        out->columns.clear();
        out->rows.clear();
    }
    child::Outcome outcome;
    if (!readRows(filePath, table, nullptr, nullptr, &outcome, error))
        return false;
    if (out) {
        out->columns = std::move(outcome.columns);
        out->rows = std::move(outcome.rows);
    }
    return true;
}

bool StreamTable(const QString& filePath, const QString& table, const KeyFilter* filter,
                 const child::RowHandler& onRow, QStringList* columns, QString* error)
{
    // Cleared first, so a failure leaves no column names behind.
    if (columns)
        columns->clear();
    child::Outcome outcome;
    if (!readRows(filePath, table, filter, &onRow, &outcome, error))
        return false;
    if (columns)
        *columns = std::move(outcome.columns);
    return true;
}

bool FindFirstContaining(const QString& filePath, const QString& table, const QString& column,
                         const QString& text, FoundRow* out, QString* error)
{
    *out = FoundRow();
    const KeyFilter filter{column, text, KeyFilter::Contains};
    // -2 means the column has not been looked up yet and -1 means the table lacks it. The lookup
    // runs once, on the first row handed over, and takes the first name that matches without
    // regard to case.
    int at = -2;  // the column's position, looked up with the first row
    FoundRow found;
    const bool ok = StreamTable(
        filePath, table, &filter,
        [&](const QStringList& columns, QVariantList& row) {
            if (at == -2) {
                at = -1;
                for (int i = 0; i < columns.size() && at < 0; ++i)
                    if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                        at = i;
            }
            // The reader may let extra rows through, so each row is tested again here. Returning
            // false stops the reading at the first match, and returning true goes on to the next
            // row.
            const QVariant value = row.value(at);
            if (at < 0 || value.isNull() || !value.toString().contains(text, Qt::CaseInsensitive))
                return true;
            found.row = std::move(row);
            found.found = true;
            return false;
        },
        &found.columns, error);
    // On failure *out stays the empty FoundRow it was reset to at the start.
    if (!ok)
        return false;
    *out = std::move(found);
    return true;
}

}  // namespace kopr::access
