#include "Workbook.h"

#include "ChildReader.h"

#include <QFileInfo>

#include <cmath>
#include <mutex>
#include <string>

namespace kopr::workbook {
namespace {

// Exit statuses of kopr-sheetread (tools/kopr-sheetread.cpp).
enum ReaderStatus {
    kNotWorkbook = 3,
    kNoSheet = 5,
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

bool failDamaged(QString* error, const QString& path, const QString& reason)
{
    return fail(error, QStringLiteral("无法读取文件 [%1]：%2").arg(path, reason));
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
    return child::ProgramNextToExecutable(QStringLiteral("kopr-sheetread"));
}

bool ReadSheet(const QString& path, const QString& sheetName, int lastRow, QList<QVariantList>* rows,
               QString* error)
{
    if (rows)
        rows->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return fail(error, QStringLiteral("文件 [%1] 没有找到！").arg(path));
    if (!info.isReadable())
        return fail(error, QStringLiteral("无法读取文件 [%1]：没有读取权限").arg(path));

    const QString program = ReaderProgram();
    child::Outcome outcome =
        child::Run(program, {info.absoluteFilePath(), sheetName, QString::number(qMax(lastRow, 0))},
                   kReaderTimeLimitMs, QStringLiteral("kopr-sheetread: "));
    switch (outcome.kind) {
    case child::Outcome::Done:
        break;
    case child::Outcome::NotStarted:
        return failDamaged(error, path, QStringLiteral("无法启动读取程序 %1").arg(program));
    case child::Outcome::TimedOut:
        return failDamaged(error, path,
                           QStringLiteral("读取超过 %1 秒仍未完成，文件可能已损坏")
                               .arg(kReaderTimeLimitMs / 1000));
    case child::Outcome::Crashed:
        return failDamaged(error, path, QStringLiteral("读取程序异常终止，文件可能已损坏"));
    case child::Outcome::BadOutput:
        return failDamaged(error, path,
                           QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏"));
    case child::Outcome::Failed:
        if (outcome.exitCode == kNoSheet)
            return fail(error, QStringLiteral("工作表 [%1] 没有找到！").arg(sheetName));
        if (outcome.exitCode == kNotWorkbook)
            return failDamaged(error, path,
                               QStringLiteral("不是可读的工作簿（.xls、.xlsx、.ods），文件可能已损坏"));
        return failDamaged(error, path,
                           outcome.description.isEmpty()
                               ? QStringLiteral("读取程序出错（退出码 %1）").arg(outcome.exitCode)
                               : outcome.description);
    }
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
