#pragma once
// The one page reader of the record lists. A list names its table, the columns it shows and its
// kept condition; the reader counts the rows the condition selects and reads one page of them,
// newest key first, without COUNT or OFFSET over whole rows:
// - a page's keys are picked first by a sub-select that reads only a narrow index (the key's own
//   index with no condition, else the index of the searched column, which holds the key too);
//   then only those rows are read, by key;
// - a page in the back half is counted from the oldest row, so the last pages cost as little as
//   the first ones;
// - the count is taken at each open, search or reload and handed back for each page step; a
//   step counts anew when the database has changed since (ReadCountedPage).
// Statements run through a caller's runner, so KOPR.mdb and an outside catalog (SQL Server, or
// its SQLite stand-in) share the reader.
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <limits>
#include <map>

namespace kopr::db {
class Connection;
}

namespace kopr {

enum class PageDialect { Sqlite, SqlServer };

// Where a list's rows come from.
struct PageSource {
    QString table;        // unquoted; its key column is "ID"
    QStringList columns;  // unquoted, read in this order; the key first
    // A kept condition ("WHERE ..." in any case, blanks allowed before it) or empty for every
    // row. It must select through an indexed column (or a "contains" term over one) to be fast;
    // a term that every row meets belongs left out, so the count can use the key's index.
    QString condition;
    PageDialect dialect = PageDialect::Sqlite;
};

// Runs one statement with bound values; true with the query positioned before its first row,
// false with *error set.
using PageStatement =
    std::function<bool(const QString& sql, const QVariantList& values, QSqlQuery* query, QString* error)>;

// What a list's last count was taken against, and where its pages already read lie among the
// rows of that count, so that a page next to one of them (the page before or after, the same
// page again) is picked from there rather than walked to from an end of the table: kept by the
// list between its loads, on a KOPR.mdb connection kept between them too. Valid while that
// connection reports no change to the database since the count: its data version (which moves
// when any other connection commits, of this program or of another) and its own changes. The
// kept positions serve a source without a condition only.
struct PageAnchors {
    QString owner;  // the connection's name; set by the caller before each use
    QString since;  // owner, data version and own changes at the count; empty: nothing valid
    QString table;
    QString condition;  // the source's condition at the count, trimmed
    qint64 total = -1;
    std::map<qint64, qint64> keyAt;  // position from the newest row (from 0) -> its ID
};

// A runner on a KOPR.mdb connection (SQLite); the connection must outlive the runner. Its
// failures are told as reads (a lock held past the wait: Connection::lastReadError).
PageStatement StatementsOn(db::Connection& connection);

// The number of rows the condition selects.
// With anchors (SQLite only), the count becomes the one they are valid for.
bool CountListRows(const PageStatement& run, const PageSource& source, qint64* total,
                   QString* error, PageAnchors* anchors = nullptr);

// Page pageIndex (from 1) of pageSize rows, newest key first, each row the texts of the source's
// columns (NULL as ""); `total` is the count of the last open, search or reload. pageSize -1:
// every selected row, with no count needed. A page past `total` is empty.
bool ReadListPage(const PageStatement& run, const PageSource& source, qint64 total,
                  qint64 pageIndex, qint64 pageSize, QList<QStringList>* rows, QString* error,
                  PageAnchors* anchors = nullptr);

// As ReadCountedPage's *pageIndex: the last page of the count.
inline constexpr qint64 kLastPage = std::numeric_limits<qint64>::max();

// Page *pageIndex (from 1) of pageSize rows as ReadListPage reads it, against a count that holds
// for it. *total is the count of the last read (-1: none); it is taken anew unless the anchors
// show it was taken on this connection for this source with no change to the database seen
// since, so a page step after a write by this program (on any of its connections) or by another
// program counts again, and one without reads no count. Without anchors (an outside catalog,
// whose connection is not kept) every step counts. On SQLite the count and the page are read in
// one read transaction, so that they agree. A page past the count's last page reads the last
// one (a table that lost rows since the last step), and *pageIndex then says which page was
// read; with no rows it is 1. pageSize -1: every selected row, *total their number.
bool ReadCountedPage(const PageStatement& run, const PageSource& source, qint64* total,
                     qint64* pageIndex, qint64 pageSize, QList<QStringList>* rows, QString* error,
                     PageAnchors* anchors = nullptr);

// All rows by key, for a list that shows every row at once but reads only the rows in sight: the
// keys of every selected row, then the shown rows of a few keys at a time.

// Appends to *keys the keys of at most `limit` rows the condition selects, newest first: the
// newest ones, or with `after` the ones older than that key. Read from the key's narrow index.
bool ReadListKeys(const PageStatement& run, const PageSource& source, const qint64* after,
                  qint64 limit, QList<qint64>* keys, QString* error);
// The rows with these keys (at most kMostKeysAtOnce), each the texts of the source's columns
// (NULL as ""), in no particular order; a key whose row is gone gives none.
inline constexpr int kMostKeysAtOnce = 500;
bool ReadListRowsByKeys(const PageStatement& run, const PageSource& source,
                        const QList<qint64>& keys, QList<QStringList>* rows, QString* error);

// One column of a list's text sort: the source column's index and the direction.
struct ListSortKey {
    int column = 0;
    bool descending = false;
};
// Registers on a KOPR.mdb connection the collation kGridTextOrder, which orders texts as the list
// view does (UTF-16 code units, case sensitive), so SQLite sorts rows as the view would.
inline constexpr char kGridTextOrder[] = "kopr_grid_text";
bool UseGridTextOrder(db::Connection& connection, QString* error);
// The same on any SQLite connection (an outside catalog's stand-in); false on another driver.
bool UseGridTextOrder(const QSqlDatabase& database, QString* error);
// The keys of every selected row in the view's text order of the columns, the first column the
// most significant (NULL as the empty text, numbers as their decimal text); rows alike in them
// keep the list's own order, newest first. On SQLite the connection needs UseGridTextOrder; SQL
// Server orders the texts as nvarchar in the binary collation Latin1_General_BIN2.
bool ReadSortedListKeys(const PageStatement& run, const PageSource& source,
                        const QList<ListSortKey>& order, QList<qint64>* keys, QString* error);
QString SortedKeysStatement(const PageSource& source, const QList<ListSortKey>& order);

// The statements the reader sends (for tests of their query plans): the count, and the page
// with its bound values.
QString CountStatement(const PageSource& source);
QString PageStatementText(const PageSource& source, qint64 total, qint64 pageIndex,
                          qint64 pageSize, QVariantList* values);

}  // namespace kopr
