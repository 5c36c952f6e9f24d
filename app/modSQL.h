#pragma once
// SQL Server settings (Files/sql.inf) and connections.
#include <QString>

class QSqlDatabase;

extern QString SqlServer;
extern QString SqlUser;
extern QString SqlPassword;
extern QString SqlDatabase;

// Reads AppPath + "Files/sql.inf" into the four settings.
void LoadSqlServerSettings();
// Writes AppPath + "Files/sql.inf"; shows "保存 SQL 服务器信息失败！" when it cannot.
void SaveSqlServerSettings(const QString& server, const QString& user, const QString& password,
                           const QString& database);

// The ODBC connection string for a SQL Server through FreeTDS (the driver name can be changed with
// the setting "SqlOdbcDriver" in section "Main"). Every value stands between braces, so a ";"
// typed into a box cannot add an attribute.
QString SqlServerConnectionString(const QString& server, const QString& user,
                                  const QString& password, const QString& database);
// Opens db, an ODBC ("QODBC") connection, on the server; database is left out when empty.
// False on failure, with the description in db.lastError().
bool OpenSqlServerConnection(QSqlDatabase& db, const QString& server, const QString& user,
                             const QString& password, const QString& database);
