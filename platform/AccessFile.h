#pragma once
// Reading outside Access files (.mdb written by other programs, such as the quality-certificate
// file with its table H_CL). The file is read directly from its path with libmdb; no connection
// string is ever built from the path, so a path cannot smuggle options into a driver.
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
// and puts a description naming the file or table into *error.
bool ReadTable(const QString& filePath, const QString& table, Table* out, QString* error);

}  // namespace kopr::access
