#include "PageReader.h"

#include "Database.h"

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

}  // namespace

PageStatement StatementsOn(db::Connection& connection)
{
    return [&connection](const QString& sql, const QVariantList& values, QSqlQuery* query,
                         QString* error) {
        bool ok = false;
        *query = connection.query(sql, values, &ok);
        if (!ok)
            *error = connection.lastError();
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
                   QString* error)
{
    QSqlQuery query;
    if (!run(CountStatement(source), {}, &query, error))
        return false;
    *total = query.next() ? query.value(0).toLongLong() : 0;
    return true;
}

bool ReadListPage(const PageStatement& run, const PageSource& source, qint64 total,
                  qint64 pageIndex, qint64 pageSize, QList<QStringList>* rows, QString* error)
{
    QVariantList values;
    const QString sql = PageStatementText(source, total, pageIndex, pageSize, &values);
    if (sql.isEmpty())
        return true;
    QSqlQuery query;
    if (!run(sql, values, &query, error))
        return false;
    const int count = int(source.columns.size());
    while (query.next())
        *rows << db::RowTexts(query, count);
    return true;
}

}  // namespace kopr
