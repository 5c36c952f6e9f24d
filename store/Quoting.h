#pragma once
// The statements' quoting: identifiers between double quotes, the INSERT and UPDATE statements
// built from column lists (their values always bound), and the conditions the lists keep as text,
// whose literals are quoted here and nowhere else.
#include <QString>
#include <QStringList>

namespace kopr::db {

// An identifier between double quotes, inner quotes doubled.
QString QuoteIdent(const QString& name);
// Each name through QuoteIdent, joined by separator.
QString QuoteIdents(const QStringList& names, const QString& separator = QStringLiteral(", "));
// INSERT INTO table (columns) VALUES (?, ...): one bound value per column, names quoted.
QString InsertStatement(const QString& table, const QStringList& columns);
// UPDATE table SET column = ?, ... WHERE keyColumn = ?: the column values, then the key, bound.
QString UpdateStatement(const QString& table, const QStringList& columns, const QString& keyColumn);
// True when text holds a control character (below U+0020, or DEL): a NUL would end a statement
// early, a line break or tab hide in a one-line field. Conditions kept as text never hold one.
bool HasControlCharacter(const QString& text);
// A text literal between single quotes, inner quotes doubled: only for conditions that are kept
// as text (the lists' filter fields); statements bind their values instead. A value holding a
// control character is refused, never spliced: the result is then empty and *ok false (a
// statement built from it fails).
QString QuoteLiteral(const QString& value, bool* ok = nullptr);
// A kept condition that finds `value` anywhere in the (quoted) column: LIKE with a quoted
// pattern whose own %, _ and [ (a character class on SQL Server) stand for themselves through
// the escape character \. Ends without a joining word. Empty with *ok false for a value holding
// a control character.
QString ContainsCondition(const QString& quotedColumn, const QString& value, bool* ok = nullptr);
// A kept condition that the (quoted) column equals `value`, quoted as a literal. Ends without a
// joining word. Empty with *ok false for a value holding a control character.
QString EqualCondition(const QString& quotedColumn, const QString& value, bool* ok = nullptr);
// The refusal for a column a table lacks: "表 [table] 没有字段 [column]！".
QString MissingColumnText(const QString& table, const QString& column);
// True when every needed column is among the present ones (compared without regard to case);
// otherwise false with MissingColumnText of the first one missing in *error.
bool HasEveryColumn(const QStringList& present, const QString& table, const QStringList& needed,
                    QString* error);

}  // namespace kopr::db
