/*
 * Holds the helpers the chassis steps share: parsing a row key, the confirmation and failure
 * boxes, and reading a column map's values off the form's controls. InsertRow and UpdateRow build
 * one statement each, with quoted names and one bound placeholder per value. The mapped variants
 * walk the map in order, so a column's position in the map sets both its name's position and its
 * value's.
 */
#include "ChassisSteps.h"

#include "Database.h"
#include "Globals.h"
#include "Services.h"

#include <QStringList>

namespace kopr::chassis {

namespace {

// Confirm puts a line break before and after the prompt.
const QString kCrLf = QStringLiteral("\r\n");
const QString kHint = QStringLiteral("提示");

}  // namespace

bool ParseRecordKey(const QString& text, qint64* key)
{
    bool ok = false;
    // toLongLong takes a sign and rejects anything else: " +12 " gives 12, while "", "1.5" or a
    // number too large for qint64 leave ok false.
    const qint64 value = TrimBlanks(text).toLongLong(&ok);
    // key may be null, which only checks the text.
    if (ok && key)
        *key = value;
    return ok;
}

bool RecordKeyOrRefuse(const QString& text, qint64* key)
{
    if (ParseRecordKey(text, key))
        return true;
    // The box shows the text as it was given, blanks included.
    MsgBox(QStringLiteral("ID [") + text + QStringLiteral("] 不是有效的记录号！"));
    return false;
}

void ReportFailure(const QString& description)
{
    MsgBox(description);
}

bool Confirm(const QString& prompt)
{
    // Only the OK button counts as consent; any other result returns false.
    return MsgBox(QStringLiteral("你确定此操作吗？") + kCrLf + prompt + kCrLf, MsgIcon::Warning,
                  MsgButtons::OkCancel, kHint) == MsgResult::Ok;
}

QString MappedValue(const ColumnMapRow& row, const forms::FormControls& controls, const QDate& today)
{
    switch (row.source) {
    case ValueSource::Control: {
        const QString text = controls.text(QString::fromUtf8(row.value));
        return row.trimmed ? TrimBlanks(text) : text;
    }
    case ValueSource::Today:
        return today.toString(QStringLiteral("yyyy-MM-dd"));
    case ValueSource::Literal:
        return QString::fromUtf8(row.value);
    }
    // Reached only for a source value outside the three cases; it yields a null text.
    return QString();
}

bool InsertRow(db::Connection& connection, const QString& table, const QStringList& columns,
               const QVariantList& values, QString* error)
{
    QStringList names;
    QStringList marks;
    for (const QString& column : columns) {
        // One "?" per column, so values must hold exactly as many items as columns, in the same
        // order.
        names << db::QuoteIdent(column);
        marks << QStringLiteral("?");
    }
    // For columns A and B of table T this gives INSERT INTO T (A,B) VALUES (?,?) with the names
    // quoted.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(db::QuoteIdent(table), names.join(QLatin1Char(',')),
                                 marks.join(QLatin1Char(',')));
    if (connection.exec(sql, values))
        return true;
    // error may be null, in which case the failure is only returned.
    if (error)
        *error = connection.lastError();
    return false;
}

bool UpdateRow(db::Connection& connection, const QString& table, const QStringList& columns,
               QVariantList values, qint64 key, int* affected, QString* error)
{
    QStringList sets;
    for (const QString& column : columns)
        sets << db::QuoteIdent(column) + QStringLiteral(" = ?");
    // The key is appended last so it binds the WHERE placeholder after all SET values; values
    // arrive by copy, so the caller's list is untouched.
    values << key;
    // For columns A and B and key 7 this gives UPDATE T SET A = ?,B = ? WHERE "ID" = ?, bound to
    // a, b, 7.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"ID\" = ?")
                            .arg(db::QuoteIdent(table), sets.join(QLatin1Char(',')));
    if (connection.exec(sql, values, affected))
        return true;
    if (error)
        *error = connection.lastError();
    return false;
}

bool InsertMappedRow(db::Connection& connection, const QString& table, const ColumnMapRow* rows,
                     std::size_t count, const forms::FormControls& controls, const QDate& today,
                     QString* error)
{
    QStringList columns;
    QVariantList values;
    for (std::size_t i = 0; i < count; ++i) {
        columns << QString::fromUtf8(rows[i].column);
        values << MappedValue(rows[i], controls, today);
    }
    return InsertRow(connection, table, columns, values, error);
}

bool UpdateMappedRow(db::Connection& connection, const QString& table, const ColumnMapRow* rows,
                     std::size_t count, const forms::FormControls& controls, qint64 key,
                     int* affected, QString* error)
{
    QStringList columns;
    QVariantList values;
    for (std::size_t i = 0; i < count; ++i) {
        columns << QString::fromUtf8(rows[i].column);
        // The update takes no date parameter, so Today rows read the current date as each row is
        // mapped.
        values << MappedValue(rows[i], controls, QDate::currentDate());
    }
    return UpdateRow(connection, table, columns, values, key, affected, error);
}

}  // namespace kopr::chassis
