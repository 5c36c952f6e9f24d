#include "Workbook.h"

#include "ChildReader.h"
#include "ReaderProtocol.h"

#include <QFileInfo>

#include <cmath>

namespace kopr::workbook {
namespace {

child::ReaderProgramPath programPath("kopr-sheetread");

using child::Fail;
using child::FailDamaged;

// The reader's output for the asked range is bounded by what was asked: per row its mark and per
// cell a tag and a value of at most kCellBytes on average, plus the header and room for one cell
// of the longest text a cell holds (32 767 UTF-16 units as UTF-8). A reader that writes more is
// ended, so a workbook whose cells all hold maximal texts cannot fill the program's memory.
constexpr qint64 kCellBytes = 256;
constexpr qint64 kLongestCellBytes = 32767 * 3 + 5;

qint64 outputCap(int lastRow, int columns)
{
    const qint64 header = 4 + 4 + 4 * qint64(columns) + 9;
    return header + qint64(lastRow) * (1 + qint64(columns) * kCellBytes) + kLongestCellBytes;
}

QVariant cellValue(const QVariant& raw)
{
    if (raw.isNull())
        return QVariant();
    switch (raw.typeId()) {
    case QMetaType::LongLong:
        return QString::number(raw.toLongLong());
    case QMetaType::Double:
        return NumberText(raw.toDouble());
    case QMetaType::Bool:
        return raw.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return raw.toString();
    }
}

}  // namespace

QString NumberText(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    // Qt writes "1e+15" and "1.5e-06"; VB writes "1E+15" and "1.5E-06".
    text[e] = QLatin1Char('E');
    return text;
}

void SetReaderProgram(const QString& path)
{
    programPath.set(path);
}

QString ReaderProgram()
{
    return programPath.get();
}

bool ReadSheet(const QString& path, const QString& sheetName, int lastRow, int columns,
               QList<QVariantList>* rows, QString* error)
{
    if (rows)
        rows->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Fail(error, QStringLiteral("文件 [%1] 没有找到！").arg(path));
    if (!info.isReadable())
        return Fail(error, QStringLiteral("无法读取文件 [%1]：没有读取权限").arg(path));

    const QString program = ReaderProgram();
    lastRow = qBound(0, lastRow, kMaxRows);
    columns = qBound(0, columns, kMaxColumns);
    // Each row is turned into cell texts as it arrives, so the raw values are never held beside
    // them; the reader writes at most the asked rows and columns, and one that writes more is
    // ended at once.
    QList<QVariantList> read;
    const child::TimeLimit limit{kReaderTimeLimitMs, -1};
    child::Outcome outcome = child::Stream(
        program, {info.absoluteFilePath(), sheetName, QString::number(lastRow), QString::number(columns)},
        limit, QStringLiteral("kopr-sheetread: "), outputCap(lastRow, columns),
        [&read](const QStringList&, QVariantList& raw) {
            for (QVariant& value : raw)
                value = cellValue(value);
            read << std::move(raw);
            return true;
        },
        child::Shape{lastRow, columns}, path);
    if (outcome.kind == child::Outcome::Cancelled)
        return Fail(error, child::CancelledText());
    const bool failed = outcome.kind == child::Outcome::Failed;
    if (failed && outcome.exitCode == reader::kNoSheet)
        return Fail(error, QStringLiteral("工作表 [%1] 没有找到！").arg(sheetName));
    if (failed && outcome.exitCode == reader::kBadCell)
        return FailDamaged(error, path, QStringLiteral("单元格无法读取（%1）").arg(outcome.description));
    if (failed && outcome.exitCode == reader::kNotWorkbook) {
        QString reason = QStringLiteral("不是可读的工作簿（.xls、.xlsx、.ods），文件可能已损坏");
        if (!outcome.description.isEmpty())
            reason += QStringLiteral("（%1）").arg(outcome.description);
        return FailDamaged(error, path, reason);
    }
    if (outcome.kind != child::Outcome::Done)
        return FailDamaged(error, path, child::FailureReason(outcome, program, limit));
    if (rows)
        *rows = std::move(read);
    return true;
}

}  // namespace kopr::workbook
