#pragma once
// The widget-free data layer of the code-table forms: a connection to the store a member works
// on (KOPR.mdb or a code-table server), and the few statements the forms run. Values are always
// bound; the column names of an addition come from the table itself.
//
// Code-table servers A and B both hold the catalog VELDO, so each has a settings section of its
// own: "Server_VELDO_A" and "Server_VELDO_B", keys "Address" (default 127.0.0.1), "Login"
// (default sa) and "Password" (default: the server's built-in sa password). The password is
// never logged or shown: a failure description that quotes it has it blanked out.
#include "CodeTableDesign.h"
#include "OutsideServer.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kopr::codetables {

using ServerSettings = outside::ServerSettings;
// The settings section of a server ("Server_VELDO_A", "Server_VELDO_B").
QString ServerSection(Store server);
ServerSettings ReadServerSettings(Store server);
// The catalog both servers hold.
extern const char* const kServerCatalog;

// Adds the Qt SQL connection `name` and opens it on the server; false with the failure's
// description in *error. The program's opener speaks ODBC through FreeTDS; tests replace it.
using ServerOpener = std::function<bool(const QString& name, Store server,
                                        const ServerSettings& settings, QString* error)>;
// An empty opener restores the ODBC one.
void SetServerOpener(ServerOpener opener);

// One open connection to a store; the Qt SQL connection goes with it.
class StoreConnection {
public:
    virtual ~StoreConnection() = default;
    virtual QSqlDatabase database() const = 0;
};
using StorePtr = std::shared_ptr<StoreConnection>;

// A new connection of its own on the store; nullptr with *error on failure.
StorePtr OpenStore(Store store, QString* error);
// For the deletes and refills: on KOPR.mdb SharedConnection is replaced by a new connection and
// used (it stays open afterwards); on a server a connection of its own is opened.
StorePtr OpenSharedStore(Store store, QString* error);

// Rows of a listing, NULL read as an invalid variant.
struct Rows {
    QStringList columns;
    QList<QVariantList> rows;
};
bool ReadRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values, Rows* out,
              QString* error);
// The texts of one column (by name) of every row, in the order read. On a failure part-way the
// texts read so far are in *out and false is returned with *error.
bool ReadColumnTexts(const QSqlDatabase& db, const QString& sql, const QString& column,
                     QStringList* out, QString* error);
// Adds one row whose columns 1..n, in the table's own column order, receive values[0..n-1];
// column 0 (the key) is left to the database.
bool InsertByPosition(const QSqlDatabase& db, const QString& table, const QVariantList& values,
                      QString* error);
// Runs a statement with bound values; *rowsAffected receives the changed row count.
bool Execute(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
             int* rowsAffected, QString* error);

}  // namespace kopr::codetables
