#pragma once
// Writes small workbooks for the exchange tests and benches: .xlsx with libxlsxwriter, .xls and
// .ods through write_workbook.py. A cell is a null QVariant (left empty), a QString, a double or
// a QDate.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

namespace kopr::test {

struct SheetData {
    QString name;
    QList<QVariantList> rows;
};

// False with *error when the workbook could not be written.
bool WriteWorkbook(const QString& path, const QList<SheetData>& sheets, QString* error);

// Runs write_workbook.py on a description as it reads it ({"sheets": [...], "date1904": ...},
// cells in its own forms, such as formulas with kept results): .xls and .ods.
bool WriteDescribed(const QString& path, const QJsonObject& description, QString* error);

// One member of a zip archive written by WriteZip: `data` deflated, or when `deflated` is given,
// those raw deflate bytes stored as they are with `size` as the directory's inflated size
// (which may lie, as a hostile file's does).
struct ZipMember {
    QString name;
    QByteArray data;
    QByteArray deflated = {};
    quint64 size = 0;
};
// Writes a zip archive (the container of .xlsx and .ods) with zlib; false when it cannot.
bool WriteZip(const QString& path, const QList<ZipMember>& members);

}  // namespace kopr::test
