/*
 * Opens connections to a member's store and runs the forms' statements on them. A KOPR store wraps
 * a database connection. A server store owns a Qt SQL connection with a unique name, which its
 * destructor closes and removes. Both kinds are handed out as a shared StorePtr. Reads run through
 * prepared() with positional bindings. Writes run through preparedForWrite, which holds a
 * db::WriteStep and, on SQLite, first settles the owed change counter.
 */
#include "CodeTableStore.h"

#include "Database.h"
#include "modSQL.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kopr::codetables {

const char* const kServerCatalog = "VELDO";

namespace {

// Numbers each server connection, giving names such as codetable-server-0 and codetable-server-1.
// Names never clash while several stores are open.
QAtomicInt g_serverCounter;

// The installed opener. It stays empty until SetServerOpener gives one.
ServerOpener& opener()
{
    static ServerOpener installed;
    return installed;
}

bool openOverOdbc(const QString& name, Store server, const ServerSettings& settings,
                  QString* error)
{
    // The store is not needed here, because the settings already carry the address, login and
    // password.
    Q_UNUSED(server);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    // On failure the named connection stays registered; openServer then drops it.
    if (OpenSqlServerConnection(db, settings.address, settings.login, settings.password,
                                QString::fromUtf8(kServerCatalog)))
        return true;
    if (error)
        *error = db::ErrorText(db.lastError());
    return false;
}

class KoprStore : public StoreConnection {
public:
    explicit KoprStore(db::ConnectionPtr connection) : connection_(std::move(connection)) {}
    QSqlDatabase database() const override { return connection_->database(); }

private:
    db::ConnectionPtr connection_;
};

class ServerStore : public StoreConnection {
public:
    explicit ServerStore(QString name) : name_(std::move(name)) {}
    // The Qt connection is closed and removed when the last StorePtr to this store goes away.
    ~ServerStore() override { drop(name_); }
    QSqlDatabase database() const override { return QSqlDatabase::database(name_, false); }

    static void drop(const QString& name)
    {
        {
            // The inner scope ends this QSqlDatabase copy before removeDatabase, which otherwise
            // warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString name_;
};

StorePtr openServer(Store server, QString* error)
{
    const ServerSettings settings = ReadServerSettings(server);
    const QString name =
        QStringLiteral("codetable-server-%1").arg(g_serverCounter.fetchAndAddRelaxed(1));
    QString failure;
    // An empty installed opener falls back to the ODBC one.
    const ServerOpener& open = opener() ? opener() : ServerOpener(openOverOdbc);
    if (!open(name, server, settings, &failure)) {
        // A failed open still removes the named connection, so it does not linger.
        ServerStore::drop(name);
        // An empty failure text becomes a generic message, and the password is blanked from
        // whatever text is reported.
        if (error)
            *error = outside::WithoutSecret(failure.isEmpty() ? QStringLiteral("无法连接服务器") : failure,
                                   settings.password);
        return nullptr;
    }
    return std::make_shared<ServerStore>(name);
}

}  // namespace

QString ServerSection(Store server)
{
    // Any store other than ServerB reads the A section.
    return server == Store::ServerB ? QStringLiteral("Server_VELDO_B")
                                    : QStringLiteral("Server_VELDO_A");
}

ServerSettings ReadServerSettings(Store server)
{
    // The built-in sa passwords of the two servers are only the defaults of their settings.
    const QString builtIn = server == Store::ServerB ? QStringLiteral("kpw5274931")
                                                     : QStringLiteral("wntrbqea");
    return outside::ReadServerSettings(ServerSection(server), builtIn);
}

void SetServerOpener(ServerOpener opener_)
{
    opener() = std::move(opener_);
}

StorePtr OpenStore(Store store, QString* error)
{
    // Every store other than Kopr is treated as a server.
    if (store != Store::Kopr)
        return openServer(store, error);
    db::ConnectionPtr connection = db::OpenKopr(error);
    if (!connection)
        return nullptr;
    return std::make_shared<KoprStore>(connection);
}

StorePtr OpenSharedStore(Store store, QString* error)
{
    if (store != Store::Kopr)
        return openServer(store, error);
    // The shared connection is replaced first and then wrapped, so this store shares it rather
    // than owning it.
    if (!ReopenSharedConnection(error))
        return nullptr;
    return std::make_shared<KoprStore>(SharedConnection);
}

namespace {
// Prepares and runs sql with its values bound. A failure is told as the statement is (a read that
// waited in vain for another program's lock as a read), within a db::WriteStep as a write.
bool prepared(const QSqlDatabase& db, QSqlQuery& query, const QString& sql, const QVariantList& values,
              QString* error)
{
    bool ok = query.prepare(sql);
    if (ok) {
        // Values are bound by position: values[0] goes to the first placeholder, and so on.
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        ok = query.exec();
    }
    // OnlyReads(sql) decides whether a failure is reported as a read's or a write's.
    if (!ok && error)
        *error = db::StatementErrorText(db, query.lastError(), db::OnlyReads(sql));
    return ok;
}

// prepared() for the steps of a write, a read among them: a failure is told as a write's.
bool preparedForWrite(const QSqlDatabase& db, QSqlQuery& query, const QString& sql,
                      const QVariantList& values, QString* error)
{
    const db::WriteStep writing;
    QString unpaid;
    // On SQLite the owed change counter is settled before the statement runs. If that fails, its
    // text stands in for the statement's error.
    if (db.driverName() == QLatin1String("QSQLITE") &&
        !db::PayOwedChangeCounter(db.databaseName(), &unpaid, db::SqliteHandle(db))) {
        if (error)
            *error = unpaid;
        return false;
    }
    return prepared(db, query, sql, values, error);
}

// The failure of a read that broke off between its rows.
QString readBrokeOff(const QSqlDatabase& db, const QSqlQuery& query)
{
    return db::StatementErrorText(db, query.lastError(), true);
}
}  // namespace

bool ReadRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values, Rows* out,
              QString* error)
{
    QSqlQuery query(db);
    // Forward-only suits the single pass made over the rows.
    query.setForwardOnly(true);
    if (!prepared(db, query, sql, values, error))
        return false;
    const db::Rows read = db::ReadRows(query);
    // A read can break off between rows, so the error is checked after reading, and any rows
    // already read are dropped.
    if (query.lastError().isValid()) {
        if (error)
            *error = readBrokeOff(db, query);
        return false;
    }
    out->columns = read.columns;
    out->rows = read.rows;
    return true;
}

bool ReadColumnTexts(const QSqlDatabase& db, const QString& sql, const QString& column,
                     QStringList* out, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!prepared(db, query, sql, {}, error))
        return false;
    // record() is available after exec, so a missing column is found before any row is read.
    const int index = query.record().indexOf(column);
    if (index < 0) {
        if (error)
            *error = QStringLiteral("列 [%1] 没有找到！").arg(column);
        return false;
    }
    // Texts go straight into *out, so the texts read before a failure stay there.
    while (query.next())
        *out << db::Text(query.value(index));
    if (query.lastError().isValid()) {
        if (error)
            *error = readBrokeOff(db, query);
        return false;
    }
    return true;
}

bool InsertByPosition(const QSqlDatabase& db, const QString& table, const QVariantList& values,
                      QString* error)
{
    // The table's own column order, read at run time: the boxes are written by position.
    QSqlQuery probe(db);
    // WHERE 1 = 0 returns no rows but still gives the table's column record.
    if (!preparedForWrite(db, probe,
                  QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(db::QuoteIdent(table)), {},
                  error))
        return false;
    const QSqlRecord record = probe.record();
    // Ends the probe's statement before the insert runs on the same connection.
    probe = QSqlQuery();
    // The table needs the key column plus one column per value. For example, three values need
    // four columns and use fields 1, 2 and 3.
    if (record.count() < values.size() + 1) {
        if (error)
            *error = QStringLiteral("表 [%1] 的列不够：需要 %2 列，只有 %3 列")
                         .arg(table)
                         .arg(values.size() + 1)
                         .arg(record.count());
        return false;
    }
    QStringList columns;
    for (int i = 1; i <= values.size(); ++i)
        columns << record.fieldName(i);
    QSqlQuery insert(db);
    return preparedForWrite(db, insert, db::InsertStatement(table, columns), values, error);
}

bool Execute(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
             int* rowsAffected, QString* error)
{
    QSqlQuery query(db);
    if (!preparedForWrite(db, query, sql, values, error))
        return false;
    // numRowsAffected gives -1 when the driver cannot tell the count.
    if (rowsAffected)
        *rowsAffected = query.numRowsAffected();
    return true;
}

}  // namespace kopr::codetables
