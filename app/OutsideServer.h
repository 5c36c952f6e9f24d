#pragma once
// Outside SQL Server catalogs (VUMA, KOPR, VELDO ...) that a few screens read or write. Each
// catalog has its own settings section "Server_" + catalog with the keys Address (default
// "127.0.0.1"), Login (default "sa") and Password (default kDefaultServerPassword). The password
// is never logged, shown or put into a description: a failure names the catalog and the address.
//
// Tests (and a deployment without a server) hand a catalog an SQLite file instead
// (SetCatalogFileForTests); the same statements then run on it, with the few SQL Server forms a
// screen needs written through the dialect helpers below.
#include "Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace kopr::outside {

// The login's password when its setting is empty: the outside servers were set up without one
// given to this program, so the setting must carry it.
extern const char* const kDefaultServerPassword;

struct ServerSettings {
    QString address;
    QString login;
    QString password;
};
// The settings of one section: Address, Login and Password, each with its default when empty.
ServerSettings ReadServerSettings(const QString& section, const QString& defaultPassword);
// The settings of one catalog, defaults filled in.
ServerSettings SettingsFor(const QString& catalog);
// A description with the password (a driver may echo its connection string) blanked out.
QString WithoutSecret(QString text, const QString& secret);

enum class Dialect { SqlServer, Sqlite };

// The database's current date and time: GetDate() on SQL Server, the local time as
// "yyyy-MM-dd HH:mm:ss" on SQLite.
QString Now(Dialect dialect);
// An expression's date as the eight digits yyyymmdd: CONVERT(varchar(8), x, 112) on SQL Server.
// On SQLite x must hold a date text ("yyyy-MM-dd ..." ).
QString DateDigits(Dialect dialect, const QString& expression);
// The clause that fetches one page, to be put after the statement's ORDER BY, with its values
// (bound after the statement's own, in this order).
struct PageClause {
    QString text;
    QVariantList values;
};
PageClause PageFetch(Dialect dialect, int offset, int count);

// One connection of a step's own on an outside catalog; closed and released with the object.
class OutsideDatabase {
public:
    explicit OutsideDatabase(const QString& catalog);
    ~OutsideDatabase();
    OutsideDatabase(const OutsideDatabase&) = delete;
    OutsideDatabase& operator=(const OutsideDatabase&) = delete;

    // Opens the catalog; false with lastError() naming the catalog, its address and the reason.
    bool open();
    bool isOpen() const;
    Dialect dialect() const { return dialect_; }
    QString catalog() const { return catalog_; }
    QString lastError() const { return lastError_; }
    QSqlDatabase database() const { return connection_.database(); }

    bool exec(const QString& sql, const QVariantList& values = {}, int* rowsAffected = nullptr);
    // The result is positioned before its first row.
    QSqlQuery query(const QString& sql, const QVariantList& values, bool* ok);
    bool begin();
    bool commit();
    bool rollback();

private:
    bool fail(const QString& reason);
    bool failClosed();
    QString catalog_;
    QString name_;
    QString lastError_;
    QString password_;  // only to keep it out of descriptions
    Dialect dialect_ = Dialect::SqlServer;
    db::Connection connection_;  // runs the statements on the Qt SQL connection name_
};

// Tests: the catalog is this SQLite file from now on; an empty path restores the server.
void SetCatalogFileForTests(const QString& catalog, const QString& path);
// Drops every catalog file set for tests.
void ClearCatalogFilesForTests();

}  // namespace kopr::outside
