/*
 * Writes workbooks and zip archives for the tests. WriteWorkbook sends an .xlsx path to
 * libxlsxwriter. Any other path goes through a JSON description that WriteDescribed hands to a
 * Python script, whose exit code and standard error decide success. WriteZip lays out local
 * headers, a central directory and its end record by hand. It deflates each member with zlib, or
 * stores bytes a test deflated itself. Each writer reports failure through its return value; the
 * workbook writers also put a text in *error.
 */
#include "WorkbookWriter.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zlib.h>

namespace kopr::test {
namespace {

// Cells are written by QVariant type: Int or Double as numbers, QDate as a date under one shared
// yyyy-mm-dd format, and anything else as its toString() text. A null cell is not written, so it
// stays empty, and a text such as "00123" keeps its zeros. Row and column indexes start at 0, so
// rows.at(0) is sheet row 1 and row.at(1) is column B.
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
    // libxlsxwriter writes the file only on close, so a failure there is the one error this
    // function reports after the workbook was made.
    if (workbook_close(book) != LXW_NO_ERROR)
        return (*error = QStringLiteral("workbook_close failed")), false;
    return true;
}

bool writeWithScript(const QString& path, const QList<SheetData>& sheets, QString* error)
{
    // Each cell becomes JSON null, {"n": number}, {"d": ISO date} or {"s": text}, by the same type
    // split writeXlsx uses. For example QDate(2024, 3, 7) becomes {"d": "2024-03-07"} and 123.0
    // becomes {"n": 123}.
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
    return WriteDescribed(path, QJsonObject{{QStringLiteral("sheets"), list}}, error);
}

}  // namespace

bool WriteDescribed(const QString& path, const QJsonObject& json, QString* error)
{
    // The description lives in a temporary file that is removed when this function returns, which
    // is after the script has finished with it.
    QTemporaryFile description;
    if (!description.open())
        return (*error = description.errorString()), false;
    description.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
    // flush() puts the JSON on disk before the script opens the file by its name; the file itself
    // stays open here.
    description.flush();
    QProcess python;
    python.start(QStringLiteral(KOPR_PYTHON),
                 {QStringLiteral(KOPR_WRITE_WORKBOOK), description.fileName(), path});
    // Fails when the script runs past 60 seconds, crashes or exits with a nonzero code. The error
    // text then joins the script's standard error with QProcess's own error string.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return false;
    }
    return true;
}

namespace {

// Appends the low `bytes` bytes of v, least significant first. For example v = 0x0102 with 2 bytes
// appends 0x02 then 0x01.
void le(QByteArray* out, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->append(char((v >> (8 * i)) & 0xff));
}

QByteArray deflateRaw(const QByteArray& data)
{
    z_stream z{};
    // Negative window bits make raw deflate data with no zlib header or checksum, the form a zip
    // member holds.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so that one Z_FINISH call holds the whole output; total_out
    // then trims it to what was written.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

}  // namespace

bool WriteZip(const QString& path, const QList<ZipMember>& members)
{
    QByteArray file, directory;
    for (const ZipMember& m : members) {
        const QByteArray name = m.name.toUtf8();
        // A member given pre-deflated bytes is stored as they are, with its own `size` and a CRC
        // of 0. Otherwise `data` is deflated here, and its length and CRC-32 are computed from it.
        const bool raw = !m.deflated.isEmpty();
        const QByteArray body = raw ? m.deflated : deflateRaw(m.data);
        const quint64 size = raw ? m.size : quint64(m.data.size());
        const quint32 crc = raw ? 0 : quint32(crc32(0, reinterpret_cast<const Bytef*>(m.data.constData()), uInt(m.data.size())));
        // Where this member's local header starts; the central directory entry points back to it.
        const quint64 offset = quint64(file.size());
        // Local file header: signature, version 20, flags 0, method 8 (deflate), a zero time and
        // date, then the CRC, deflated and inflated sizes, name length and an empty extra field.
        // The name and the body follow.
        le(&file, 0x04034b50, 4);
        le(&file, 20, 2), le(&file, 0, 2), le(&file, 8, 2), le(&file, 0, 4);
        le(&file, crc, 4), le(&file, quint64(body.size()), 4), le(&file, size, 4);
        le(&file, quint64(name.size()), 2), le(&file, 0, 2);
        file += name;
        file += body;
        // The central directory entry repeats these fields. It adds the version that made it,
        // comment length, disk, attributes and the local header's offset. It is collected apart so
        // the whole directory can follow the last member.
        le(&directory, 0x02014b50, 4);
        le(&directory, 20, 2), le(&directory, 20, 2), le(&directory, 0, 2), le(&directory, 8, 2), le(&directory, 0, 4);
        le(&directory, crc, 4), le(&directory, quint64(body.size()), 4), le(&directory, size, 4);
        le(&directory, quint64(name.size()), 2), le(&directory, 0, 2), le(&directory, 0, 2);
        le(&directory, 0, 2), le(&directory, 0, 2), le(&directory, 0, 4), le(&directory, offset, 4);
        directory += name;
    }
    // The end record counts the members twice (on this disk and in all) and gives the directory's
    // size and offset, with no comment.
    const quint64 directoryOffset = quint64(file.size());
    file += directory;
    le(&file, 0x06054b50, 4);
    le(&file, 0, 2), le(&file, 0, 2);
    le(&file, quint64(members.size()), 2), le(&file, quint64(members.size()), 2);
    le(&file, quint64(directory.size()), 4), le(&file, directoryOffset, 4), le(&file, 0, 2);
    QFile out(path);
    // True only when the file opened and every byte was written.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

bool WriteWorkbook(const QString& path, const QList<SheetData>& sheets, QString* error)
{
    // Only an .xlsx extension, in any letter case, goes to libxlsxwriter; .xls, .ods and every
    // other name go through the script.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return writeXlsx(path, sheets, error);
    return writeWithScript(path, sheets, error);
}

}  // namespace kopr::test
