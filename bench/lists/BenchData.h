#pragma once
// Big certificate databases for the benches: every column of a table filled with the kind of
// texts clerks type (Chinese names, addresses, descriptions, standards, numbers), about 4 KB a
// row in the 151-column certificate tables. Rows are made by SQL (one INSERT … SELECT over a
// counter, in one transaction), so a million rows take seconds per table, not minutes; a built
// database is kept in the cache folder under a name that carries the table, the row count and
// the generator's version, and is reused by later runs.
//
// Row i (from 1) has ID i; its unique texts (VIN, engine number, certificate numbers, bar code)
// carry i, so UniqueText(column, i) finds exactly that row; its issue dates advance one day every
// kRowsPerDay rows from 2008-01-01 (IssueDate(i)).
#include <QString>
#include <QStringList>

namespace kopr::db {
class Connection;
}

namespace kopr::bench {

inline constexpr int kRowsPerDay = 1000;
// Raised whenever the rows made change, so that cached databases are built anew.
inline constexpr int kGeneratorVersion = 2;

// Where built databases are kept: $KOPR_BENCH_DATA, else "bench-data" beside the bench folder
// of the build.
QString CacheFolder();

// The SQL expression (over the counter column i) that fills column of a certificate table.
QString ValueExpression(const QString& column);
// The text ValueExpression gives column in row i, for the columns that are unique per row
// (empty for the others).
QString UniqueText(const QString& column, qint64 i);
// The issue date of row i, yyyy-MM-dd.
QString IssueDate(qint64 i);

// Fills rows 1..rows of table (every column but ID from ValueExpression) on connection, in one
// transaction. Prints progress on stderr. False with the database's description on stderr.
bool FillTable(kopr::db::Connection& connection, const QString& table, qint64 rows);

// The cached database file for a KOPR.mdb whose table holds rows rows (the rest of the schema
// empty), built when missing. The schema is applied again on every call, so a database built
// before an index was added gains it as an installed database would. Empty on failure.
QString CachedKopr(const QString& table, qint64 rows);

// Average stored size of a row of table, in bytes (the text lengths in UTF-8), over a sample.
double AverageRowBytes(kopr::db::Connection& connection, const QString& table);

// Peak resident memory of this process so far, in MB.
double PeakMemoryMb();
// Resident memory of this process now, in MB.
double ResidentMemoryMb();

}  // namespace kopr::bench
