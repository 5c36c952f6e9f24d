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

bool ReadSheet(const QString& path, const QString& sheetName, int lastRow, QList<QVariantList>* rows,
               QString* error)
{
    if (rows)
        rows->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Fail(error, QStringLiteral("文件 [%1] 没有找到！").arg(path));
    if (!info.isReadable())
        return Fail(error, QStringLiteral("无法读取文件 [%1]：没有读取权限").arg(path));

    const QString program = ReaderProgram();
    child::Outcome outcome =
        child::Run(program, {info.absoluteFilePath(), sheetName, QString::number(qMax(lastRow, 0))},
                   kReaderTimeLimitMs, QStringLiteral("kopr-sheetread: "));
    if (outcome.kind == child::Outcome::Failed && outcome.exitCode == reader::kNoSheet)
        return Fail(error, QStringLiteral("工作表 [%1] 没有找到！").arg(sheetName));
    if (outcome.kind == child::Outcome::Failed && outcome.exitCode == reader::kNotWorkbook)
        return FailDamaged(error, path,
                           QStringLiteral("不是可读的工作簿（.xls、.xlsx、.ods），文件可能已损坏"));
    if (outcome.kind != child::Outcome::Done)
        return FailDamaged(error, path, child::FailureReason(outcome, program, kReaderTimeLimitMs));
    if (rows) {
        rows->reserve(outcome.rows.size());
        for (const QVariantList& raw : std::as_const(outcome.rows)) {
            QVariantList row;
            row.reserve(raw.size());
            for (const QVariant& value : raw)
                row << cellValue(value);
            *rows << row;
        }
    }
    return true;
}

}  // namespace kopr::workbook
