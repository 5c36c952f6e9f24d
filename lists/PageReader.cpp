#include "PageReader.h"

#include "Database.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <algorithm>

namespace kopr {
namespace {

const QString kKey = QStringLiteral("\"ID\"");

QString fromPart(const PageSource& source)
{
    QString from = QStringLiteral(" FROM ") + db::QuoteIdent(source.table);
    if (!source.condition.trimmed().isEmpty())
        from += QLatin1Char(' ') + source.condition.trimmed();
    return from;
}

// The anchors kept at most: two a page read, so thousands of page steps.
constexpr size_t kMostAnchors = 4096;

// What the connection reports about changes now: its name, the database's data version (which
// moves when another connection writes) and its own changes; empty without an owner. False with
// *error when it cannot be read (another program's lock held past the wait among them): the read
// then fails, rather than taking it for a change and waiting once more to count.
bool changesSeen(const PageStatement& run, const QString& owner, QString* seen, QString* error)
{
    seen->clear();
    if (owner.isEmpty())
        return true;
    QSqlQuery query;
    if (!run(QStringLiteral("SELECT data_version, total_changes() FROM pragma_data_version"), {}, &query,
             error))
        return false;
    if (query.next())
        *seen = owner + QLatin1Char('|') + query.value(0).toString() + QLatin1Char('|') +
                query.value(1).toString();
    return true;
}

// Whether the connection reports no change since the anchors' count; false with *error set when
// that cannot be read.
bool unchangedSince(const PageStatement& run, const PageAnchors* anchors, bool* unchanged, QString* error)
{
    QString now;
    if (!changesSeen(run, anchors->owner, &now, error))
        return false;
    *unchanged = !now.isEmpty() && now == anchors->since;
    return true;
}

// The anchors were taken for this source and this count (whether still valid is asked apart).
bool anchorsFor(const PageSource& source, qint64 total, const PageAnchors* anchors)
{
    return anchors && source.dialect == PageDialect::Sqlite && !anchors->since.isEmpty() &&
           anchors->table == source.table && anchors->condition == source.condition.trimmed() &&
           anchors->total == total;
}

bool anchorsServe(const PageSource& source, qint64 total, const PageAnchors* anchors)
{
    return source.condition.trimmed().isEmpty() && anchorsFor(source, total, anchors);
}

bool runOnly(const PageStatement& run, const QString& sql)
{
    QSqlQuery query;
    QString ignored;
    return run(sql, {}, &query, &ignored);
}

}  // namespace

PageStatement StatementsOn(db::Connection& connection)
{
    return [&connection](const QString& sql, const QVariantList& values, QSqlQuery* query,
                         QString* error) {
        bool ok = false;
        *query = connection.query(sql, values, &ok);
        if (!ok)
            *error = connection.lastReadError();
        return ok;
    };
}

QString CountStatement(const PageSource& source)
{
    return QStringLiteral("SELECT COUNT(*)") + fromPart(source);
}

QString PageStatementText(const PageSource& source, qint64 total, qint64 pageIndex,
                          qint64 pageSize, QVariantList* values)
{
    values->clear();
    const QString select = QStringLiteral("SELECT ") + db::QuoteIdents(source.columns, QStringLiteral(","));
    if (pageSize == -1)
        return select + fromPart(source) + QStringLiteral(" ORDER BY \"ID\" DESC");
    const qint64 offset = (pageIndex - 1) * pageSize;
    if (pageSize < 1 || pageIndex < 1 || offset >= total)
        return QString();
    const qint64 limit = std::min(pageSize, total - offset);
    const qint64 fromOldest = total - offset - limit;
    const bool backwards = fromOldest < offset;
    // With a condition SQLite would rather walk the whole table in key order than sort the keys
    // its search index finds: "+" takes the key order out of its choice, so it filters through
    // the searched column's narrow index and sorts only what that finds.
    const bool sqlite = source.dialect == PageDialect::Sqlite;
    const QString key = sqlite && !source.condition.trimmed().isEmpty() ? QStringLiteral("+\"ID\"") : kKey;
    QString pick = QStringLiteral("SELECT \"ID\"") + fromPart(source) + QStringLiteral(" ORDER BY ") + key +
                   (backwards ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    const qint64 skip = backwards ? fromOldest : offset;
    if (sqlite) {
        pick += QStringLiteral(" LIMIT ? OFFSET ?");
        *values = {limit, skip};
    } else {
        pick += QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
        *values = {skip, limit};
    }
    return select + QStringLiteral(" FROM ") + db::QuoteIdent(source.table) +
           QStringLiteral(" WHERE \"ID\" IN (") + pick + QStringLiteral(") ORDER BY \"ID\" DESC");
}

bool CountListRows(const PageStatement& run, const PageSource& source, qint64* total,
                   QString* error, PageAnchors* anchors)
{
    const bool anchored = anchors && source.dialect == PageDialect::Sqlite;
    QString before;
    if (anchored && !changesSeen(run, anchors->owner, &before, error))
        return false;
    QSqlQuery query;
    if (!run(CountStatement(source), {}, &query, error))
        return false;
    *total = query.next() ? query.value(0).toLongLong() : 0;
    query = QSqlQuery();
    if (anchors) {
        anchors->since.clear();
        anchors->keyAt.clear();
        QString after;
        if (!before.isEmpty() && !changesSeen(run, anchors->owner, &after, error))
            return false;
        // Nothing changed while counting: the count holds until the connection sees a change.
        if (!before.isEmpty() && after == before) {
            anchors->since = before;
            anchors->table = source.table;
            anchors->condition = source.condition.trimmed();
            anchors->total = *total;
        }
    }
    return true;
}

bool ReadListPage(const PageStatement& run, const PageSource& source, qint64 total,
                  qint64 pageIndex, qint64 pageSize, QList<QStringList>* rows, QString* error,
                  PageAnchors* anchors)
{
    QVariantList values;
    QString sql = PageStatementText(source, total, pageIndex, pageSize, &values);
    if (sql.isEmpty())
        return true;
    bool anchored = pageSize > 0 && anchorsServe(source, total, anchors);
    if (anchored && !unchangedSince(run, anchors, &anchored, error))
        return false;
    const qint64 offset = (pageIndex - 1) * pageSize;
    if (anchored) {
        // The walk from the nearer end, or from the nearest row of a page already read when
        // that is nearer: from a row at or before the page's first, that row and the older ones;
        // from a row at or after the page's last, that row and the newer ones, oldest first.
        const qint64 limit = std::min(pageSize, total - offset);
        const qint64 last = offset + limit - 1;
        qint64 walk = std::min(offset, total - offset - limit);
        qint64 key = 0;
        bool older = true;
        bool fromAnchor = false;
        const auto after = anchors->keyAt.lower_bound(last);
        if (after != anchors->keyAt.end() && after->first - last < walk) {
            walk = after->first - last;
            key = after->second;
            older = false;
            fromAnchor = true;
        }
        auto before = anchors->keyAt.upper_bound(offset);
        if (before != anchors->keyAt.begin()) {
            --before;
            if (offset - before->first < walk) {
                walk = offset - before->first;
                key = before->second;
                older = true;
                fromAnchor = true;
            }
        }
        if (fromAnchor) {
            const QString table = db::QuoteIdent(source.table);
            sql = QStringLiteral("SELECT ") + db::QuoteIdents(source.columns, QStringLiteral(",")) +
                  QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE \"ID\" IN (SELECT \"ID\" FROM ") +
                  table +
                  (older ? QStringLiteral(" WHERE \"ID\" <= ? ORDER BY \"ID\" DESC")
                         : QStringLiteral(" WHERE \"ID\" >= ? ORDER BY \"ID\" ASC")) +
                  QStringLiteral(" LIMIT ? OFFSET ?) ORDER BY \"ID\" DESC");
            values = {key, limit, walk};
        }
    }
    QSqlQuery query;
    if (!run(sql, values, &query, error))
        return false;
    const int count = int(source.columns.size());
    const qsizetype first = rows->size();
    while (query.next())
        *rows << db::RowTexts(query, count);
    if (anchored && rows->size() > first) {
        if (anchors->keyAt.size() > kMostAnchors)
            anchors->keyAt.clear();
        anchors->keyAt[offset] = rows->at(first).value(0).toLongLong();
        anchors->keyAt[offset + (rows->size() - first) - 1] = rows->last().value(0).toLongLong();
    }
    return true;
}

bool ReadCountedPage(const PageStatement& run, const PageSource& source, qint64* total,
                     qint64* pageIndex, qint64 pageSize, QList<QStringList>* rows, QString* error,
                     PageAnchors* anchors)
{
    if (pageSize == -1) {
        const qsizetype first = rows->size();
        if (!ReadListPage(run, source, 0, 1, -1, rows, error))
            return false;
        *total = rows->size() - first;
        return true;
    }
    // One snapshot for the change check, the count and the page: a commit that lands between
    // them waits for the page to be read (best effort: without it each statement reads alone).
    const bool sqlite = source.dialect == PageDialect::Sqlite;
    const bool snapshot = sqlite && runOnly(run, QStringLiteral("BEGIN"));
    auto read = [&] {
        bool counted = *total >= 0 && anchorsFor(source, *total, anchors);
        if (counted && !unchangedSince(run, anchors, &counted, error))
            return false;
        if (!counted && !CountListRows(run, source, total, error, anchors))
            return false;
        const qint64 pages = pageSize > 0 ? (*total + pageSize - 1) / pageSize : 0;
        if (pages == 0)
            *pageIndex = 1;
        else if (*pageIndex > pages)
            *pageIndex = pages;
        return ReadListPage(run, source, *total, *pageIndex, pageSize, rows, error, anchors);
    };
    const bool ok = read();
    // A read transaction left open would keep every other program from writing.
    if (snapshot && !runOnly(run, QStringLiteral("COMMIT")))
        runOnly(run, QStringLiteral("ROLLBACK"));
    return ok;
}

namespace {

// The code point that starts at text[i] (UTF-8; a malformed byte stands for itself).
char32_t codePointAt(const unsigned char* text, int size, int i)
{
    const unsigned char c = text[i];
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= size)
        return c;
    char32_t point = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        point = (point << 6) | (text[i + k] & 0x3F);
    return point;
}

// The first UTF-16 code unit of a code point.
char32_t firstUnit(char32_t point)
{
    return point < 0x10000 ? point : 0xD800 + ((point - 0x10000) >> 10);
}

// The view's order of texts: UTF-16 code units compared as unsigned numbers, the shorter text
// first where one begins the other (QString::compare, case sensitive). The texts come as UTF-8,
// whose byte order is the code points' order; the two differ only where a code point past
// U+FFFF (a surrogate pair in UTF-16) meets one from U+E000 to U+FFFF.
int gridTextOrder(void*, int leftBytes, const void* left, int rightBytes, const void* right)
{
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    const int n = std::min(leftBytes, rightBytes);
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n)
        return leftBytes == rightBytes ? 0 : (leftBytes < rightBytes ? -1 : 1);
    // Back to the start of the character that differs (continuation bytes are 10xxxxxx).
    int start = i;
    while (start > 0 && (a[start] & 0xC0) == 0x80)
        --start;
    const char32_t pa = codePointAt(a, leftBytes, start);
    const char32_t pb = codePointAt(b, rightBytes, start);
    const char32_t ua = firstUnit(pa);
    const char32_t ub = firstUnit(pb);
    if (ua != ub)
        return ua < ub ? -1 : 1;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// The key's order in a statement: with a condition, "+" keeps SQLite filtering through the
// searched column's index and sorting what it finds (as the page pick does).
QString keyOrder(const PageSource& source)
{
    return source.dialect == PageDialect::Sqlite && !source.condition.trimmed().isEmpty()
               ? QStringLiteral("+\"ID\" DESC")
               : QStringLiteral("\"ID\" DESC");
}

bool readKeys(const PageStatement& run, const QString& sql, const QVariantList& values,
              QList<qint64>* keys, QString* error)
{
    QSqlQuery query;
    if (!run(sql, values, &query, error))
        return false;
    while (query.next())
        keys->append(query.value(0).toLongLong());
    return true;
}

}  // namespace

bool ReadListKeys(const PageStatement& run, const PageSource& source, const qint64* after,
                  qint64 limit, QList<qint64>* keys, QString* error)
{
    QString where = fromPart(source);
    QVariantList values;
    if (after) {
        // The kept condition, whatever it joins with OR, stays one term beside the key's bound.
        const QString condition = source.condition.trimmed();
        const QLatin1String keyword("where");
        if (condition.isEmpty()) {
            where += QStringLiteral(" WHERE \"ID\" < ?");
        } else if (condition.startsWith(keyword, Qt::CaseInsensitive)) {
            where = QStringLiteral(" FROM ") + db::QuoteIdent(source.table) + QStringLiteral(" WHERE (") +
                    condition.mid(keyword.size()) + QStringLiteral(") AND \"ID\" < ?");
        } else {
            *error = QStringLiteral("unexpected condition: ") + condition;
            return false;
        }
        values << *after;
    }
    QString sql = QStringLiteral("SELECT \"ID\"") + where + QStringLiteral(" ORDER BY ") + keyOrder(source);
    if (source.dialect == PageDialect::Sqlite)
        sql += QStringLiteral(" LIMIT ?");
    else
        sql += QStringLiteral(" OFFSET 0 ROWS FETCH NEXT ? ROWS ONLY");
    values << limit;
    return readKeys(run, sql, values, keys, error);
}

bool ReadListRowsByKeys(const PageStatement& run, const PageSource& source,
                        const QList<qint64>& keys, QList<QStringList>* rows, QString* error)
{
    if (keys.isEmpty())
        return true;
    if (keys.size() > kMostKeysAtOnce) {
        *error = QStringLiteral("too many keys at once");
        return false;
    }
    QStringList marks;
    QVariantList values;
    for (qint64 key : keys) {
        marks << QStringLiteral("?");
        values << key;
    }
    const QString sql = QStringLiteral("SELECT ") + db::QuoteIdents(source.columns, QStringLiteral(",")) +
                        QStringLiteral(" FROM ") + db::QuoteIdent(source.table) +
                        QStringLiteral(" WHERE \"ID\" IN (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')');
    QSqlQuery query;
    if (!run(sql, values, &query, error))
        return false;
    const int count = int(source.columns.size());
    while (query.next())
        *rows << db::RowTexts(query, count);
    return true;
}

bool UseGridTextOrder(db::Connection& connection, QString* error)
{
    return UseGridTextOrder(connection.database(), error);
}

bool UseGridTextOrder(const QSqlDatabase& database, QString* error)
{
    sqlite3* db = db::SqliteHandle(database);
    if (!db) {
        *error = QStringLiteral("not an SQLite connection");
        return false;
    }
    if (sqlite3_create_collation_v2(db, kGridTextOrder, SQLITE_UTF8, nullptr, gridTextOrder,
                                    nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

QString SortedKeysStatement(const PageSource& source, const QList<ListSortKey>& order)
{
    const bool sqlite = source.dialect == PageDialect::Sqlite;
    QStringList terms;
    for (const ListSortKey& key : order) {
        if (key.column < 0 || key.column >= source.columns.size())
            continue;
        const QString column = db::QuoteIdent(source.columns.at(key.column));
        const QString direction = key.descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
        if (sqlite) {
            terms << QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') COLLATE %2 %3")
                         .arg(column, QString::fromLatin1(kGridTextOrder), direction);
            continue;
        }
        // A binary collation compares nvarchar by UTF-16 code units, as the view does. SQL Server
        // compares texts as if padded with blanks, so "a" and "a " tie there: the length then
        // puts the shorter first, as the view does.
        const QString text = QStringLiteral("COALESCE(CAST(%1 AS NVARCHAR(MAX)), N'')").arg(column);
        terms << QStringLiteral("%1 COLLATE Latin1_General_BIN2 %2").arg(text, direction)
              << QStringLiteral("DATALENGTH(%1) %2").arg(text, direction);
    }
    terms << keyOrder(source);
    return QStringLiteral("SELECT \"ID\"") + fromPart(source) + QStringLiteral(" ORDER BY ") +
           terms.join(QStringLiteral(", "));
}

bool ReadSortedListKeys(const PageStatement& run, const PageSource& source,
                        const QList<ListSortKey>& order, QList<qint64>* keys, QString* error)
{
    keys->clear();
    return readKeys(run, SortedKeysStatement(source, order), {}, keys, error);
}

}  // namespace kopr
