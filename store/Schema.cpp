#include "Database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace kopr::db {
namespace {

QString schemaText()
{
    QFile file(QStringLiteral(":/kopr/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Splits the schema into statements: comments dropped, a statement ends with ";" at line end.
QStringList statements(const QString& text)
{
    QStringList result;
    QString current;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("--")))
            continue;
        current += rawLine + QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
    return result;
}

// For CREATE TABLE statements: the table name and its column definitions, one per line.
bool tableDefinition(const QString& statement, QString* table, QStringList* columnLines)
{
    static const QRegularExpression head(
        QStringLiteral("^CREATE TABLE IF NOT EXISTS \"([^\"]+)\"\\s*\\("));
    const QRegularExpressionMatch m = head.match(statement);
    if (!m.hasMatch())
        return false;
    *table = m.captured(1);
    const QStringList lines = statement.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('"')))
            *columnLines << line;
    }
    return true;
}

// A program that ended badly before its write reached the file leaves a journal SQLite never
// plays back (one that holds a cut write it plays back, and removes, as the file is first read).
// It is removed only while this connection holds the whole file, so that it belongs to no write
// under way; with another program on the file it stays until a later setup or start.
void removeStaleJournal(Connection& connection)
{
    const QString journal = connection.filePath() + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal) || !connection.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return;
    QFile::remove(journal);
    connection.exec(QStringLiteral("COMMIT"));
}

}  // namespace

bool UseRollbackJournal(Connection& connection)
{
    bool ok = false;
    const QString mode = connection.scalar(QStringLiteral("PRAGMA journal_mode"), {}, &ok).toString();
    if (!ok)
        return false;
    // SQLite leaves the log only on the file's one connection: with another program on the file
    // this fails at once, and waiting would not help while that program runs.
    const SharedWait noWait({}, false);
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        removeStaleJournal(connection);
        return true;
    }
    const QString now =
        connection.scalar(QStringLiteral("PRAGMA journal_mode = DELETE"), {}, &ok).toString();
    return ok && now.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
}

bool ApplySchema(Connection& connection, QString* error)
{
    const QString text = schemaText();
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("schema resource missing");
        return false;
    }
    // Best effort: a file another program keeps in write-ahead-log mode works as it is.
    if (connection.filePath() != QLatin1String(":memory:"))
        UseRollbackJournal(connection);
    for (const QString& statement : statements(text)) {
        if (!connection.exec(statement)) {
            if (error)
                *error = connection.lastError();
            return false;
        }
        QString table;
        QStringList columnLines;
        if (!tableDefinition(statement, &table, &columnLines))
            continue;
        // A table whose columns cannot be read (a disk that fails) is not upgraded blind.
        bool read = false;
        const QStringList existing = connection.columns(table, &read);
        if (!read) {
            if (error)
                *error = connection.lastError();
            return false;
        }
        for (const QString& line : columnLines) {
            const QString column = line.section(QLatin1Char('"'), 1, 1);
            if (existing.contains(column, Qt::CaseInsensitive))
                continue;
            QString definition = line;
            definition.remove(QStringLiteral(" PRIMARY KEY AUTOINCREMENT"));
            definition.remove(QStringLiteral(" UNIQUE"));
            if (!connection.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                     .arg(QuoteIdent(table), definition))) {
                if (error)
                    *error = connection.lastError();
                return false;
            }
        }
    }
    return true;
}

JournalCheck SettleKoprJournal()
{
    const QString path = KoprPath();
    JournalCheck journal = SetAsideForeignJournal(path);
    if (journal.outcome != JournalCheck::Nothing && journal.outcome != JournalCheck::SetAside)
        return journal;  // any connection would take it in, or delete it
    const SharedWait noWait({}, false);
    bool opened = false;
    const QByteArray before = FileStamp(path);
    {
        Connection connection;
        opened = connection.open(path);
        if (opened)
            UseRollbackJournal(connection);
        else
            journal.openFailure = connection.lastDatabaseError();
    }
    journal.fileChanged = FileStamp(path) != before;
    // SQLite takes a journal in and then deletes it: one this user may not delete stays, and so
    // does one a failed read kept SQLite from taking in. (A log taken in stays while another
    // program has the file open in write-ahead-log mode.)
    for (const QString& own : std::as_const(journal.takenIn))
        if (own.endsWith(QLatin1String("-journal")) && QFileInfo(own).size() > 0)
            journal.stillStanding << own;
    for (const QString& standing : std::as_const(journal.stillStanding))
        journal.takenIn.removeAll(standing);
    // The file gets a counter of its own, new at each start, once no other program holds it: a
    // copy of another installation's file leaves that one's behind before it takes a write here.
    // Where another program holds it now, or this user may not write it yet, the program gives it
    // before its first write: one the program cannot open (damaged, cut short) is left as it is.
    OweChangeCounter(!opened || GiveOwnChangeCounter(path, CounterRenewal::Always) != CounterGiven::Given);
    return journal;
}

}  // namespace kopr::db
