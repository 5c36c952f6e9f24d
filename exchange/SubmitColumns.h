#pragma once
// The column lists of the import road: the two staging tables of the review screen, in sheet
// order, and the columns the submits fill with "-". Each list is written once, here; the schema's
// staging tables hold exactly these columns in this order (a test compares them), and the
// submits build their statements from them.
#include <QString>
#include <QStringList>

namespace kopr::db {
class Connection;
}

namespace kopr::exchange {

// 公告参数A, and the 143 columns the vehicle submit copies into Tavel公告参数 by name.
const QStringList& VehicleStagingColumns();
// The 144 columns of Tavel公告参数 the vehicle fill sets to "-" where they hold no value. One
// statement fills them all; its condition names them in this order, which the schema's index of
// rows still to fill (Tavel公告参数_未填) repeats term for term, so SQLite can use it.
const QStringList& VehicleFillColumns();
// Korlan特商底盘A, and the 138 columns the chassis submit copies into Korlan特商底盘 by name
// (Korlan特商底盘 holds its key ID and these).
const QStringList& ChassisStagingColumns();
// The 134 columns of Korlan特商底盘 the chassis fill sets to "-"; 技术员, the two stage dates and
// 车轴组技术上允许的最大质量 are left as they are.
const QStringList& ChassisFillColumns();

// True when table holds every column. Otherwise false with "表 [table] 没有字段 [column]！" for
// the first one missing, or the database's description when the table itself is missing. A
// statement must not name a missing column: SQLite would read a quoted name it cannot resolve as
// a text value.
bool HasColumns(kopr::db::Connection& connection, const QString& table, const QStringList& columns,
                QString* error);

// INSERT INTO target (columns) SELECT columns FROM source, every name quoted.
QString CopyStatement(const QString& target, const QString& source, const QStringList& columns);
// The "-" fill of the listed columns, in one pass over the table: each column set to
// COALESCE(column, ?) in the rows where any of them is NULL; the caller binds "-" once per column.
QString FillAllStatement(const QString& table, const QStringList& columns);

}  // namespace kopr::exchange
