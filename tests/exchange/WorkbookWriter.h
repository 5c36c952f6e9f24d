#pragma once
// Writes small workbooks for the exchange tests and benches: .xlsx with libxlsxwriter, .xls and
// .ods through write_workbook.py. A cell is a null QVariant (left empty), a QString, a double or
// a QDate.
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

}  // namespace kopr::test
