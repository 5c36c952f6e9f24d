#pragma once
// Reading one worksheet of a workbook a clerk supplies (.xls, .xlsx, .ods), cells by position.
// The workbook is read in the child process kopr-sheetread (tools/kopr-sheetread.cpp, through
// platform/ChildReader.h), so that a damaged file that makes the reader crash or hang costs a
// message, never the program. The reader is told the range and keeps nothing outside it; a
// reader that writes rows or columns outside it is ended at once as a damaged file's.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kopr::workbook {

// Reads rows 1 to lastRow (fewer when the sheet ends earlier: the last row is the last one holding
// a value in the range) and columns 1 to columns of the sheet named sheetName (compared without
// regard to ASCII case). rows[i] is sheet row i + 1 and holds `columns` values: a QString, or a
// null QVariant for an empty cell. Texts are read as stored (shared, inline, a formula's text
// result; an empty text is ""), an error as its text ("#DIV/0!"), numbers as VB's CStr writes
// them (NumberText), date cells as "yyyy-MM-dd" (with " HH:mm:ss" when they carry a time of
// day), a time of day alone as "HH:mm:ss", a duration ([h]:mm:ss) as its number of days, yes/no
// as "True"/"False", alike in the three formats.
// On failure returns false, leaves *rows empty and puts a description into *error:
// "文件 [path] 没有找到！", "工作表 [name] 没有找到！", "无法读取文件 [path]：单元格无法读取（…）"
// for a cell in the range that cannot be read (never a guessed value), or for a damaged or
// oversized file "无法读取文件 [path]：" and the reason; child::CancelledText() for a reading the
// clerk stopped in its progress window (platform/ChildReader.h).
bool ReadSheet(const QString& path, const QString& sheetName, int lastRow, int columns,
               QList<QVariantList>* rows, QString* error);

// A number as VB's CStr writes it: up to 15 significant digits, no trailing zeros, exponent
// form "1E+15" / "1E-05" outside 1E-05 <= |x| < 1E+15.
QString NumberText(double value);

// How long one reading may take before the reader is ended, in milliseconds.
constexpr int kReaderTimeLimitMs = 60000;
// The most a reading may ask for: Excel's largest sheet.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// The reader program: by default kopr-sheetread next to the running executable; tests and
// benches name the built one; an empty path restores the default.
void SetReaderProgram(const QString& path);
QString ReaderProgram();

}  // namespace kopr::workbook
