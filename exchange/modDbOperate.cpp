/*
 * Wraps SharedConnection in open, close, execute and query steps, and each step shows its own
 * failure in a box titled 系统. ExecuteStatement and OpenQuery both open the connection first, but
 * only ExecuteStatement closes it again, and only after a successful statement.
 */
#include "modDbOperate.h"

#include "Database.h"
#include "Services.h"

namespace {

const QString kSystemTitle = QStringLiteral("系统");

void systemBox(const QString& text)
{
    kopr::MsgBox(text, kopr::MsgIcon::None, kopr::MsgButtons::Ok, kSystemTitle);
}

}  // namespace

bool OpenSharedConnection()
{
    QString error;
    // ReopenSharedConnection fills error on failure, and the box shows that text.
    if (ReopenSharedConnection(&error))
        return true;
    // The variable still receives the new connection object, closed.
    SharedConnection = std::make_shared<kopr::db::Connection>();
    systemBox(error);
    return false;
}

void CloseSharedConnection()
{
    // A null or already closed connection only gets the box and nothing is closed.
    if (!SharedConnection || !SharedConnection->isOpen()) {
        systemBox(QStringLiteral("对象关闭时，不允许操作。"));
        return;
    }
    SharedConnection->close();
}

void ExecuteStatement(const QString& statement, const QVariantList& values)
{
    // writing lives until this function returns, across the open, the statement and the success
    // box.
    const kopr::db::WriteStep writing;
    if (!OpenSharedConnection())
        return;
    if (!SharedConnection->exec(statement, values)) {
        systemBox(SharedConnection->lastError());
        return;
    }
    CloseSharedConnection();
    kopr::MsgBox(QStringLiteral("操作成功!"), kopr::MsgIcon::None, kopr::MsgButtons::Ok,
                 QStringLiteral("提示"));
}

QSqlQuery OpenQuery(const QString& statement, const QVariantList& values)
{
    // A failed open has already shown its box, so the caller gets an inactive query and no second
    // box.
    if (!OpenSharedConnection())
        return QSqlQuery();
    bool ok = false;
    QSqlQuery query = SharedConnection->query(statement, values, &ok);
    if (!ok) {
        systemBox(SharedConnection->lastError());
        return QSqlQuery();
    }
    return query;
}
