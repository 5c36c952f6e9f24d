#pragma once
// Reads the text layer of a PDF back with poppler's pdftotext, as a search or a copy would.
#include <QProcess>
#include <QString>
#include <QStringList>

// The text of every page, page breaks as form feeds; layout keeps the printed spacing of a line.
// A null text when pdftotext could not be run or failed (its message in *error).
inline QString PdfText(const QString& path, bool layout = true, QString* error = nullptr)
{
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    arguments << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext %1: %2 %3")
                         .arg(path, process.errorString(), QString::fromLocal8Bit(process.readAllStandardError()));
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}
