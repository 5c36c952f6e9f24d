#pragma once
// The one page reader of the record lists. A list names its table, the columns it shows and its
// kept condition; the reader counts the rows the condition selects and reads one page of them,
// newest key first, without COUNT or OFFSET over whole rows:
// - a page's keys are picked first by a sub-select that reads only a narrow index (the key's own
//   index with no condition, else the index of the searched column, which holds the key too);
//   then only those rows are read, by key;
// - a page in the back half is counted from the oldest row, so the last pages cost as little as
//   the first ones;
// - the count is taken by the list once per open, search or reload and handed back for each page.
// Statements run through a caller's runner, so KOPR.mdb and an outside catalog (SQL Server, or
// its SQLite stand-in) share the reader.
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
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

// Where a list's pages already read lie among the rows of its last count, so that a page next to
// one of them (the page before or after, the same page again) is picked from there rather than
// walked to from an end of the table: kept by the list between its loads, on a KOPR.mdb
// connection kept between them too. Used for a source without a condition; valid while that
// connection reports no change to the database since the count (its data version and its own
// changes), else the pages are walked to as without it.
struct PageAnchors {
    QString owner;  // the connection's name; set by the caller before each use
    QString since;  // owner, data version and own changes at the count; empty: nothing valid
    QString table;
    qint64 total = -1;
    std::map<qint64, qint64> keyAt;  // position from the newest row (from 0) -> its ID
};

// A runner on a KOPR.mdb connection (SQLite); the connection must outlive the runner.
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
// The keys of every selected row in the view's text order of the columns, the first column the
// most significant (NULL as the empty text, numbers as their decimal text); rows alike in them
// keep the list's own order, newest first. SQLite only, on a connection with UseGridTextOrder.
bool ReadSortedListKeys(const PageStatement& run, const PageSource& source,
                        const QList<ListSortKey>& order, QList<qint64>* keys, QString* error);
QString SortedKeysStatement(const PageSource& source, const QList<ListSortKey>& order);

// The statements the reader sends (for tests of their query plans): the count, and the page
// with its bound values.
QString CountStatement(const PageSource& source);
QString PageStatementText(const PageSource& source, qint64 total, qint64 pageIndex,
                          qint64 pageSize, QVariantList* values);

}  // namespace kopr
