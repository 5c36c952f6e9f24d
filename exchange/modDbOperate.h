#pragma once
// Statement procedures on the program-wide SharedConnection (KOPR.mdb in the program folder).
// Each reports its own failure in a box titled "系统" and returns to its caller; none raises a
// failure further. Callers run on the user-interface thread.
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Puts a new connection on KOPR.mdb into SharedConnection. On failure the box names the cause,
// SharedConnection holds the new connection, not open, and false is returned.
bool OpenSharedConnection();
// Closes the connection SharedConnection holds and keeps the closed object there; with nothing
// open the box says so.
void CloseSharedConnection();
// Opens SharedConnection, runs the statement (values bound), closes it and shows "操作成功!"
// titled "提示". A failed opening stops after its one box; a refused statement shows its box,
// never "操作成功!", and leaves the connection open.
void ExecuteStatement(const QString& statement, const QVariantList& values = {});
// Opens SharedConnection and runs the query on it; the result reads through SharedConnection,
// which stays open. After a failure (one box) the result is not active.
QSqlQuery OpenQuery(const QString& statement, const QVariantList& values = {});
