#pragma once
// What the chassis forms' steps share: reading a column map off the form's controls, adding
// and updating a row from it (values always bound, names quoted), the row key of txtFields(0),
// the confirmation and the failure box.
#include "ChassisColumnMaps.h"
#include "FormBuilder.h"
#include "EditorFormBase.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstddef>

namespace kopr::db {
class Connection;
}

namespace kopr::chassis {

// Texts are trimmed of their leading and trailing blanks with kopr::TrimBlanks (Globals.h).
// True when text (blanks around it allowed) is a whole number that can be a row key; a sign is
// allowed ("+5" reads as 5), unlike the editors' ParseRecordKey, which takes digits only.
bool ParseRecordKey(const QString& text, qint64* key);
// The key of a step on a row: the text of the box as a whole number; otherwise shows
// "ID [x] 不是有效的记录号！" and returns false.
bool RecordKeyOrRefuse(const QString& text, qint64* key);
// item + " [" + value + "] 没有找到！", as the editors word it.
using editors::NotFoundText;

// Shows a failing step's description in an OK box (no icon, the program's title).
void ReportFailure(const QString& description);
// "你确定此操作吗？" CR LF prompt CR LF, OK/Cancel, exclamation icon, title "提示".
bool Confirm(const QString& prompt);

// The value a map row gives: the control's text (trimmed when the row says so), today's date as
// yyyy-MM-dd, or the fixed text.
QString MappedValue(const ColumnMapRow& row, const forms::FormControls& controls, const QDate& today);

// Adds one row to table: the named columns (quoted here) with their values bound. False with the
// description on failure.
bool InsertRow(db::Connection& connection, const QString& table, const QStringList& columns,
               const QVariantList& values, QString* error);
// Sets the named columns of the row whose ID is key to the values, in one statement. *affected
// receives the number of rows changed.
bool UpdateRow(db::Connection& connection, const QString& table, const QStringList& columns,
               QVariantList values, qint64 key, int* affected, QString* error);

// Adds one row to table with the map's columns. False with the description on failure.
bool InsertMappedRow(db::Connection& connection, const QString& table, const ColumnMapRow* rows,
                     std::size_t count, const forms::FormControls& controls, const QDate& today,
                     QString* error);
// Sets the map's columns of the row whose ID is key, in one statement. *affected receives the
// number of rows changed.
bool UpdateMappedRow(db::Connection& connection, const QString& table, const ColumnMapRow* rows,
                     std::size_t count, const forms::FormControls& controls, qint64 key,
                     int* affected, QString* error);

template <std::size_t N>
bool InsertMappedRow(db::Connection& connection, const QString& table,
                     const std::array<ColumnMapRow, N>& map, const forms::FormControls& controls,
                     const QDate& today, QString* error)
{
    return InsertMappedRow(connection, table, map.data(), N, controls, today, error);
}

template <std::size_t N>
bool UpdateMappedRow(db::Connection& connection, const QString& table,
                     const std::array<ColumnMapRow, N>& map, const forms::FormControls& controls,
                     qint64 key, int* affected, QString* error)
{
    return UpdateMappedRow(connection, table, map.data(), N, controls, key, affected, error);
}

}  // namespace kopr::chassis
