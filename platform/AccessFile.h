#pragma once
// Reading outside Access files (.mdb written by other programs, such as the quality-certificate
// file with its table H_CL). The file is read from its path with libmdb, in the child process
// kopr-mdbread (tools/kopr-mdbread.cpp), so that a damaged file that makes libmdb crash or hang
// costs a message, never the program. No connection string is ever built from the path, and the
// path reaches the reader as one argument, never through a shell.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kopr::access {

struct Table {
    QStringList columns;       // column names in the table's order
    QList<QVariantList> rows;  // every row, one value per column, in the file's order
};

// Reads every row of `table` (its name compared without regard to case) from the Access file
// at `filePath`. Text and memo columns give QString (converted from the file's Unicode, or from
// the Chinese code page for old Jet 3 files), whole numbers qlonglong, floating numbers double,
// yes/no bool, dates their text "yyyy-MM-dd HH:mm:ss"; a NULL column gives a null QVariant
// (QVariant().isNull() is true), never an empty text.
// On failure (missing file, not an Access file, no such table) returns false, leaves *out empty
// and puts a description naming the file or table into *error. A damaged file (the reader
// crashes, runs past kReaderTimeLimitMs, or its output is cut short or malformed) gives
// "无法读取文件 [filePath]：" followed by the reason. Blocks until the reader ends; safe to call
// from several threads at once.
bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error);

// How long one reading may take before the reader is ended, in milliseconds.
constexpr int kReaderTimeLimitMs = 30000;

// The reader program ReadTable starts: by default kopr-mdbread in the running executable's
// folder (build/programs next to Brevik and Tessane). Tests and benches, whose executables live
// elsewhere, name the built one; an empty path restores the default.
void SetReaderProgram(const QString& path);
QString ReaderProgram();

}  // namespace kopr::access
