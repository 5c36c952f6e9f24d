/*
 * Opens and runs statements on outside catalogs through db::Connection. Each catalog is reached
 * through a named SQL Server ODBC connection, or through an SQLite file when a test has mapped the
 * catalog to one. ReadServerSettings and SettingsFor fill in the server settings from the
 * application settings, with defaults. The dialect helpers produce the few expressions that differ
 * between the two engines. Every failure message passes through WithoutSecret before it is stored,
 * so lastError never carries the password.
 */
#include "OutsideServer.h"

#include "Settings.h"
#include "ShownText.h"
#include "modSQL.h"

#include <QAtomicInt>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <string>

namespace kopr::outside {

const char* const kDefaultServerPassword = "";

namespace {

// Gives each OutsideDatabase its own Qt connection name. fetchAndAddRelaxed returns the previous
// value, so the names run kopr-outside-0, kopr-outside-1 and so on.
QAtomicInt g_counter;
// Kept as UTF-8 in plain strings: nothing of Qt's in a static.
std::mutex g_filesMutex;
// Keys are catalog names in upper case, so "vuma" and "VUMA" map to the same file. Every access
// holds g_filesMutex.
std::map<std::string, std::string> g_catalogFiles;

// An empty result means no test file is set for the catalog, and open then takes the server path.
QString catalogFile(const QString& catalog)
{
    const std::lock_guard<std::mutex> lock(g_filesMutex);
    const auto found = g_catalogFiles.find(catalog.toUpper().toStdString());
    return found == g_catalogFiles.end() ? QString() : QString::fromStdString(found->second);
}

// An empty stored value counts as unset, so a setting cannot be made empty to override the
// fallback.
QString setting(const QString& section, const QString& key, const QString& fallback)
{
    const QString value = GetAppSetting(section, key);
    return value.isEmpty() ? fallback : value;
}

}  // namespace

ServerSettings ReadServerSettings(const QString& section, const QString& defaultPassword)
{
    ServerSettings s;
    s.address = setting(section, QStringLiteral("Address"), QStringLiteral("127.0.0.1"));
    s.login = setting(section, QStringLiteral("Login"), QStringLiteral("sa"));
    s.password = setting(section, QStringLiteral("Password"), defaultPassword);
    return s;
}

ServerSettings SettingsFor(const QString& catalog)
{
    return ReadServerSettings(QStringLiteral("Server_") + catalog,
                              QString::fromUtf8(kDefaultServerPassword));
}

// The empty check matters because replacing an empty string would insert the mask between every
// character of the text.
QString WithoutSecret(QString text, const QString& secret)
{
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("******"));
    return text;
}

QString Now(Dialect dialect)
{
    return dialect == Dialect::SqlServer ? QStringLiteral("GetDate()")
                                         : QStringLiteral("datetime('now','localtime')");
}

QString DateDigits(Dialect dialect, const QString& expression)
{
    if (dialect == Dialect::SqlServer)
        return QStringLiteral("CONVERT(varchar(8), ") + expression + QStringLiteral(", 112)");
    return QStringLiteral("strftime('%Y%m%d', ") + expression + QLatin1Char(')');
}

// Values follow the order of the placeholders. With offset 20 and count 10, SQL Server binds {20,
// 10} and SQLite binds {10, 20}.
PageClause PageFetch(Dialect dialect, int offset, int count)
{
    if (dialect == Dialect::SqlServer)
        return {QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY"), {offset, count}};
    return {QStringLiteral(" LIMIT ? OFFSET ?"), {count, offset}};
}

OutsideDatabase::OutsideDatabase(const QString& catalog)
    : catalog_(catalog),
      name_(QStringLiteral("kopr-outside-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    // Set before any statement, so every query made through this connection is forward-only.
    connection_.setForwardOnly(true);
}

OutsideDatabase::~OutsideDatabase() = default;

bool OutsideDatabase::fail(const QString& reason)
{
    lastError_ = WithoutSecret(reason, password_);
    return false;
}

bool OutsideDatabase::failClosed()
{
    // Reuses the failure that open left behind, so a statement on a closed connection still
    // reports why opening failed.
    return fail(lastError_.isEmpty() ? QStringLiteral("数据库连接未打开") : lastError_);
}

bool OutsideDatabase::open()
{
    // Reopening drops any earlier connection first. dialect_ is set before the file check, so it
    // reflects the attempted engine even when opening fails.
    connection_.close();
    const QString file = catalogFile(catalog_);
    if (!file.isEmpty()) {
        dialect_ = Dialect::Sqlite;
        if (!QFileInfo(file).isFile())
            return fail(QStringLiteral("无法连接数据库 [%1]：找不到文件 %2").arg(catalog_, EscapeControls(file)));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        db.open();  // adopt() reports a failure and owns the connection either way
        if (!connection_.adopt(name_))
            return fail(QStringLiteral("无法连接数据库 [%1]：").arg(catalog_) +
                        connection_.lastError());
        lastError_.clear();
        return true;
    }
    dialect_ = Dialect::SqlServer;
    const ServerSettings s = SettingsFor(catalog_);
    // Kept only on the server path, so that later driver errors can be scrubbed of the password.
    password_ = s.password;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    OpenSqlServerConnection(db, s.address, s.login, s.password, catalog_);  // as above
    if (!connection_.adopt(name_))
        return fail(QStringLiteral("无法连接数据库 [%1]（服务器 %2）：").arg(catalog_, s.address) +
                    connection_.lastError());
    lastError_.clear();
    return true;
}

bool OutsideDatabase::isOpen() const
{
    return connection_.isOpen();
}

// The statements run on the connection; a closed one keeps this object's own open failure.
bool OutsideDatabase::exec(const QString& sql, const QVariantList& values, int* rowsAffected)
{
    if (!isOpen())
        return failClosed();
    // fail always returns false, so the expression is false after recording the connection's
    // error.
    return connection_.exec(sql, values, rowsAffected) || fail(connection_.lastError());
}

QSqlQuery OutsideDatabase::query(const QString& sql, const QVariantList& values, bool* ok)
{
    *ok = false;
    if (!isOpen()) {
        failClosed();
        return QSqlQuery();
    }
    QSqlQuery q = connection_.query(sql, values, ok);
    if (!*ok)
        fail(connection_.lastError());
    return q;
}

bool OutsideDatabase::begin()
{
    // On a closed connection begin, commit and rollback return false without touching lastError,
    // unlike exec and query.
    return isOpen() && (connection_.begin() || fail(connection_.lastError()));
}

bool OutsideDatabase::commit()
{
    return isOpen() && (connection_.commit() || fail(connection_.lastError()));
}

bool OutsideDatabase::rollback()
{
    return isOpen() && (connection_.rollback() || fail(connection_.lastError()));
}

void SetCatalogFileForTests(const QString& catalog, const QString& path)
{
    const std::lock_guard<std::mutex> lock(g_filesMutex);
    const std::string key = catalog.toUpper().toStdString();
    // An empty path removes the mapping, so the catalog goes back to its server settings.
    if (path.isEmpty())
        g_catalogFiles.erase(key);
    else
        g_catalogFiles[key] = path.toStdString();
}

void ClearCatalogFilesForTests()
{
    const std::lock_guard<std::mutex> lock(g_filesMutex);
    g_catalogFiles.clear();
}

}  // namespace kopr::outside
