#include "WorkbookWriter.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace kopr::test {
namespace {

bool writeXlsx(const QString& path, const QList<SheetData>& sheets, QString* error)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return (*error = QStringLiteral("workbook_new failed")), false;
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (const SheetData& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book, name.constData());
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QVariantList& row = sheet.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                const QVariant& v = row.at(c);
                if (v.isNull())
                    continue;
                if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                } else if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, date);
                } else {
                    const QByteArray text = v.toString().toUtf8();
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.constData(), nullptr);
                }
            }
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        return (*error = QStringLiteral("workbook_close failed")), false;
    return true;
}

bool writeWithScript(const QString& path, const QList<SheetData>& sheets, QString* error)
{
    QJsonArray list;
    for (const SheetData& sheet : sheets) {
        QJsonArray rows;
        for (const QVariantList& row : sheet.rows) {
            QJsonArray cells;
            for (const QVariant& v : row) {
                if (v.isNull())
                    cells.append(QJsonValue());
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                    cells.append(QJsonObject{{QStringLiteral("n"), v.toDouble()}});
                else if (v.typeId() == QMetaType::QDate)
                    cells.append(QJsonObject{{QStringLiteral("d"), v.toDate().toString(Qt::ISODate)}});
                else
                    cells.append(QJsonObject{{QStringLiteral("s"), v.toString()}});
            }
            rows.append(cells);
        }
        list.append(QJsonObject{{QStringLiteral("name"), sheet.name}, {QStringLiteral("rows"), rows}});
    }
    QTemporaryFile description;
    if (!description.open())
        return (*error = description.errorString()), false;
    description.write(QJsonDocument(QJsonObject{{QStringLiteral("sheets"), list}}).toJson(QJsonDocument::Compact));
    description.flush();
    QProcess python;
    python.start(QStringLiteral(KOPR_PYTHON),
                 {QStringLiteral(KOPR_WRITE_WORKBOOK), description.fileName(), path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool WriteWorkbook(const QString& path, const QList<SheetData>& sheets, QString* error)
{
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return writeXlsx(path, sheets, error);
    return writeWithScript(path, sheets, error);
}

}  // namespace kopr::test
