/*
 * Builds the texts of SQL statements and kept conditions: identifiers are quoted, INSERT and
 * UPDATE are built with bound "?" values, and condition literals are quoted after control
 * characters are refused. It also checks a table's columns against the needed ones.
 */
#include "Quoting.h"

namespace kopr::db {

QString QuoteIdent(const QString& name)
{
    QString inner = name;
    // For example, a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString QuoteIdents(const QStringList& names, const QString& separator)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& name : names)
        quoted << QuoteIdent(name);
    return quoted.join(separator);
}

QString InsertStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuoteIdent(table), QuoteIdents(columns),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

QString UpdateStatement(const QString& table, const QStringList& columns, const QString& keyColumn)
{
    QStringList sets;
    sets.reserve(columns.size());
    for (const QString& column : columns)
        sets << QuoteIdent(column) + QStringLiteral(" = ?");
    // The values are bound in the same order: each column's value in list order, then the key.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(QuoteIdent(table), sets.join(QStringLiteral(", ")), QuoteIdent(keyColumn));
}

bool HasControlCharacter(const QString& text)
{
    // The check runs over UTF-16 units. Surrogate halves lie far above 0x20, so characters outside
    // the BMP pass.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

QString QuoteLiteral(const QString& value, bool* ok)
{
    const bool accepted = !HasControlCharacter(value);
    // ok is optional and is written only when given.
    if (ok)
        *ok = accepted;
    if (!accepted)
        return QString();
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString EqualCondition(const QString& quotedColumn, const QString& value, bool* ok)
{
    bool accepted = false;
    const QString literal = QuoteLiteral(value, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? quotedColumn + QStringLiteral(" = ") + literal : QString();
}

QString ContainsCondition(const QString& quotedColumn, const QString& value, bool* ok)
{
    const bool accepted = !HasControlCharacter(value);
    if (ok)
        *ok = accepted;
    if (!accepted)
        return QString();
    QString escaped = value;
    // The backslash is escaped first, so the backslashes added before %, _ and [ are not doubled
    // again. For example, 50%_x becomes 50\%\_x, and the result is LIKE '%50\%\_x%' ESCAPE '\'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"))
        .replace(QLatin1Char('['), QStringLiteral("\\["));
    // The escaped text adds no control characters, so this QuoteLiteral call is always accepted.
    return quotedColumn + QStringLiteral(" LIKE ") +
           QuoteLiteral(QLatin1Char('%') + escaped + QLatin1Char('%')) + QStringLiteral(" ESCAPE '\\'");
}

QString MissingColumnText(const QString& table, const QString& column)
{
    return QStringLiteral("表 [%1] 没有字段 [%2]！").arg(table, column);
}

bool HasEveryColumn(const QStringList& present, const QString& table, const QStringList& needed,
                    QString* error)
{
    for (const QString& column : needed) {
        // *error is written without a check, so error must not be null. The needed columns are
        // checked in list order, so the first missing one is reported.
        if (!present.contains(column, Qt::CaseInsensitive)) {
            *error = MissingColumnText(table, column);
            return false;
        }
    }
    return true;
}

}  // namespace kopr::db
