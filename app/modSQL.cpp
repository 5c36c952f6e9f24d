#include "modSQL.h"

#include "Globals.h"
#include "Services.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStringDecoder>

QString SqlServer;
QString SqlUser;
QString SqlPassword;
QString SqlDatabase;

namespace {

QString settingsFilePath()
{
    return AppPath + QStringLiteral("Files/sql.inf");
}

// Files written by this program are UTF-8; older ones were written in the Chinese code page.
QString decodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb18030("GB18030");
    if (gb18030.isValid())
        return gb18030.decode(bytes);
    return QString::fromLatin1(bytes);
}

void clearSettings()
{
    SqlServer.clear();
    SqlUser.clear();
    SqlPassword.clear();
    SqlDatabase.clear();
}

// An ODBC attribute value between braces, so that ";" or "=" inside it cannot start another
// attribute; a "}" inside is doubled.
QString braced(const QString& value)
{
    QString inner = value;
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

}  // namespace

void LoadSqlServerSettings()
{
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        clearSettings();
        return;
    }
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);

    const QString line = decodeLine(bytes).trimmed();
    if (line.isEmpty())
        return;
    const QStringList fields = line.split(QStringLiteral("||"));
    if (fields.size() < 4) {
        clearSettings();
        return;
    }
    SqlServer = fields.at(0);
    SqlUser = fields.at(1);
    SqlPassword = fields.at(2);
    SqlDatabase = fields.at(3);
}

void SaveSqlServerSettings(const QString& server, const QString& user, const QString& password,
                           const QString& database)
{
    const QString line = server + QStringLiteral("||") + user + QStringLiteral("||") + password +
                         QStringLiteral("||") + database + QStringLiteral("\r\n");
    // Written whole or not at all: a failed write keeps the former file.
    QSaveFile file(settingsFilePath());
    bool ok = file.open(QIODevice::WriteOnly);
    // It holds a server password: readable by its owner only, from the first byte written.
    if (ok)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ok) {
        file.write(line.toUtf8());
        ok = file.commit();
    }
    if (!ok)
        kopr::MsgBox(QStringLiteral("保存 SQL 服务器信息失败！"), kopr::MsgIcon::Critical);
}

QString SqlServerConnectionString(const QString& server, const QString& user,
                                  const QString& password, const QString& database)
{
    QString driver = GetAppSetting(QStringLiteral("Main"), QStringLiteral("SqlOdbcDriver"));
    if (driver.isEmpty())
        driver = QStringLiteral("FreeTDS");
    QString text = QStringLiteral("DRIVER=") + braced(driver) + QStringLiteral(";SERVER=") +
                   braced(server) + QStringLiteral(";UID=") + braced(user) +
                   QStringLiteral(";PWD=") + braced(password);
    if (!database.isEmpty())
        text += QStringLiteral(";DATABASE=") + braced(database);
    // A fixed protocol version (servers answer with the one they speak): with automatic version
    // probing the driver retries without any time limit after the first attempt times out.
    return text + QStringLiteral(";TDS_Version=7.4;");
}

bool OpenSqlServerConnection(QSqlDatabase& db, const QString& server, const QString& user,
                             const QString& password, const QString& database)
{
    db.setDatabaseName(SqlServerConnectionString(server, user, password, database));
    // A server that does not answer must not hold the window for long.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
    return db.open();
}
