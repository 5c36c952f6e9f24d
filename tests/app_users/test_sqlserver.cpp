/*
 * Tests the SQL server settings end to end. LoadSqlServerSettings reads Files/sql.inf into the
 * globals SqlServer, SqlUser, SqlPassword and SqlDatabase, and SaveSqlServerSettings writes them
 * back as one line. SqlServerConnectionString turns the four values into a driver string, and the
 * frmServer dialog checks its boxes before it connects or saves. Each test builds a fresh
 * TestEnvironment, usually creates the Files folder itself, and checks the message requests the
 * environment records instead of real message boxes. presetSettings seeds known values, so a case
 * can tell "left alone" from "cleared".
 */
#include "ControlFactory.h"
#include "Globals.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "frmServer.h"
#include "modSQL.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

using kopr::MsgIcon;

namespace {
// If the open fails, QVERIFY marks the test failed and returns from this helper only, so the
// calling test keeps running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unreadable file gives an empty array, so a comparison against expected bytes fails
// instead of crashing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Distinct non-empty values, so a row can tell that the loader kept the settings (old-*) from a
// loader that reset them to empty.
void presetSettings()
{
    SqlServer = QStringLiteral("old-server");
    SqlUser = QStringLiteral("old-user");
    SqlPassword = QStringLiteral("old-pw");
    SqlDatabase = QStringLiteral("old-db");
}

// The order matches the field order in sql.inf and in every expected list below.
QStringList settings()
{
    return {SqlServer, SqlUser, SqlPassword, SqlDatabase};
}

// Produces legacy GB18030 bytes, so the loader is shown to accept them as well as UTF-8.
QByteArray gb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}
}  // namespace

class SqlServerTest : public QObject {
    Q_OBJECT
private slots:
    void loadSettings_data();
    void loadSettings();
    void saveThenLoad_data();
    void saveThenLoad();
    void saveWithoutFilesFolderReports();
    void connectionStringKeepsValuesInside_data();
    void connectionStringKeepsValuesInside();
    void serverDialogRequiresBoxes_data();
    void serverDialogRequiresBoxes();
    void serverDialogReportsFailedConnection();
    void serverDialogCancelChangesNothing();
};

// The rows fix the loader's rules. Four or more fields load the first four. Fewer than four
// fields, or a missing file, reset all four to empty. An empty file or a blank first line keeps
// the preset values.
void SqlServerTest::loadSettings_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QStringList old{QStringLiteral("old-server"), QStringLiteral("old-user"),
                          QStringLiteral("old-pw"), QStringLiteral("old-db")};
    const QStringList empty{QString(), QString(), QString(), QString()};
    QTest::newRow("four fields") << true << QByteArray("srv||sa||pw||KOPR\r\n")
                                 << QStringList{"srv", "sa", "pw", "KOPR"};
    // A fifth field is ignored; only the first four count.
    QTest::newRow("five fields") << true << QByteArray("srv||sa||pw||KOPR||extra")
                                 << QStringList{"srv", "sa", "pw", "KOPR"};
    // Too few fields do not keep the old values: all four become empty.
    QTest::newRow("three fields") << true << QByteArray("srv||sa||pw\n") << empty;
    QTest::newRow("missing file") << false << QByteArray() << empty;
    // A blank first line is no line at all: the settings stay, even with a second line.
    QTest::newRow("blank first line") << true << QByteArray("   \r\nsrv||sa||pw||KOPR\r\n") << old;
    QTest::newRow("empty file") << true << QByteArray() << old;
    QTest::newRow("only the first line, trimmed")
        << true << QByteArray("  10.0.0.5||sa||||KOPR  \r\nother||x||y||z\r\n")
        << QStringList{"10.0.0.5", "sa", "", "KOPR"};
    QTest::newRow("utf-8") << true << QStringLiteral("服务器||用户||密码||数据库\n").toUtf8()
                           << QStringList{"服务器", "用户", "密码", "数据库"};
    // The same text as the utf-8 row, encoded in GB18030 with CRLF, must decode to the same four
    // strings.
    QTest::newRow("gb18030") << true << gb18030(QStringLiteral("服务器||用户||密码||数据库\r\n"))
                             << QStringList{"服务器", "用户", "密码", "数据库"};
}

// The file is written only when the row says it exists. No row, whatever the input, may raise a
// message.
void SqlServerTest::loadSettings()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    kopr::test::TestEnvironment env(false);
    QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("Files")));
    if (exists)
        writeFile(env.path(QStringLiteral("Files/sql.inf")), bytes);
    // The preset runs after the file is written and before the load, so the "old" rows prove the
    // loader left the globals untouched.
    presetSettings();
    LoadSqlServerSettings();
    QCOMPARE(settings(), expected);
    QVERIFY(env.messages.requests.isEmpty());
}

// Each expected line joins the fields with "||", ends in CRLF and is UTF-8. An empty password
// therefore leaves four bars in a row.
void SqlServerTest::saveThenLoad_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << QStringList{"srv", "sa", "pw", "KOPR"}
                           << QByteArray("srv||sa||pw||KOPR\r\n");
    QTest::newRow("empty password") << QStringList{"srv", "sa", "", "KOPR"}
                                    << QByteArray("srv||sa||||KOPR\r\n");
    QTest::newRow("chinese, written as utf-8")
        << QStringList{"服务器", "用户", "密;码", "数据库"}
        << QStringLiteral("服务器||用户||密;码||数据库\r\n").toUtf8();
}

void SqlServerTest::saveThenLoad()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, line);
    kopr::test::TestEnvironment env(false);
    QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("Files")));
    const QString path = env.path(QStringLiteral("Files/sql.inf"));
    // The prior content is longer and has two lines. If the save overwrote in place instead of
    // truncating, the leftover tail would show in the comparison.
    writeFile(path, QByteArray("a much longer line that must be replaced||x||y||z\r\nsecond\r\n"));
    SaveSqlServerSettings(values.at(0), values.at(1), values.at(2), values.at(3));
    QCOMPARE(readFile(path), line);
    // It holds the server password: its owner alone may read it, though the old file was 0644.
    struct stat info {};
    // stat takes the native encoded path; masking with 0777 drops the file-type bits before the
    // mode is compared.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    // Presetting before the reload proves the values came back from the file, including the
    // semicolon in the password.
    presetSettings();
    LoadSqlServerSettings();
    QCOMPARE(settings(), values);
    QVERIFY(env.messages.requests.isEmpty());
}

// No Files folder is made here, so the save must fail with a single critical message that has no
// title, and it must create no file.
void SqlServerTest::saveWithoutFilesFolderReports()
{
    kopr::test::TestEnvironment env(false);
    SaveSqlServerSettings(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"),
                          QStringLiteral("KOPR"));
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("保存 SQL 服务器信息失败！")});
    QCOMPARE(env.messages.requests.first().icon, MsgIcon::Critical);
    QVERIFY(env.messages.requests.first().title.isEmpty());
    QVERIFY(!QFile::exists(env.path(QStringLiteral("Files/sql.inf"))));
}

// Each value is wrapped in braces. An empty database leaves the DATABASE attribute out entirely,
// and TDS_Version always ends the string.
void SqlServerTest::connectionStringKeepsValuesInside_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringList{"srv", "sa", "pw", "KOPR"}
                           << QStringLiteral("DRIVER={FreeTDS};SERVER={srv};UID={sa};PWD={pw};DATABASE={KOPR};TDS_Version=7.4;");
    QTest::newRow("no database") << QStringList{"srv", "sa", "pw", ""}
                                 << QStringLiteral("DRIVER={FreeTDS};SERVER={srv};UID={sa};PWD={pw};TDS_Version=7.4;");
    // A ";" cannot start a new attribute inside braces; a "}" is doubled so it cannot end them.
    QTest::newRow("semicolon and brace")
        << QStringList{"srv", "sa", "x};DATABASE={master", "a;b"}
        << QStringLiteral("DRIVER={FreeTDS};SERVER={srv};UID={sa};PWD={x}};DATABASE={master};DATABASE={a;b};TDS_Version=7.4;");
}

void SqlServerTest::connectionStringKeepsValuesInside()
{
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    kopr::test::TestEnvironment env(false);
    QCOMPARE(SqlServerConnectionString(values.at(0), values.at(1), values.at(2), values.at(3)),
             expected);
}

// Only the first missing required box is reported, checked in the order server, user, database,
// and focus moves to that box.
void SqlServerTest::serverDialogRequiresBoxes_data()
{
    QTest::addColumn<QStringList>("boxes");  // server, user, password, database
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("all empty") << QStringList{"", "", "", ""}
                               << QStringLiteral("必须填写 SQL 服务器名称或 IP 地址。") << "txtServer";
    QTest::newRow("no user") << QStringList{"srv", "", "pw", "KOPR"}
                             << QStringLiteral("必须填写 SQL 服务器的用户名。") << "txtUser";
    QTest::newRow("no database") << QStringList{"srv", "sa", "pw", ""}
                                 << QStringLiteral("必须填写数据库的名称。") << "txtDB";
}

// After a refusal the dialog stays open, the lbCT label stays hidden and nothing is saved. Unload
// runs so the next row does not start with this row's dialog.
void SqlServerTest::serverDialogRequiresBoxes()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    kopr::test::TestEnvironment env(false);
    QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("Files")));
    frmServer* form = frmServer::Instance();
    form->show();
    // Focus is only tracked for the active window, so the focusWidget comparison below needs the
    // dialog active first.
    QVERIFY(QTest::qWaitForWindowActive(form));
    const char* names[] = {"txtServer", "txtUser", "txtPW", "txtDB"};
    for (int i = 0; i < 4; ++i)
        form->findChild<FTextBox*>(QLatin1String(names[i]))->setText(boxes.at(i));
    form->findChild<XPButton*>(QStringLiteral("cmdOK"))->click();

    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(env.messages.requests.first().icon, MsgIcon::Information);
    QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>(focus));
    QVERIFY(form->isVisible());
    QVERIFY(!form->findChild<QLabel*>(QStringLiteral("lbCT"))->isVisible());
    QVERIFY(!QFile::exists(env.path(QStringLiteral("Files/sql.inf"))));
    frmServer::Unload();
}

void SqlServerTest::serverDialogReportsFailedConnection()
{
    kopr::test::TestEnvironment env(false);
    QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("Files")));
    // A loopback port that was free a moment ago: nothing answers there.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    // Leaving the block destroyed the probe and closed its port, so the connection attempt below
    // finds nothing listening.
    frmServer* form = frmServer::Instance();
    form->show();
    // The port is appended after a comma, in "host,port" form.
    const QString server = QStringLiteral("127.0.0.1,%1").arg(port);
    const QStringList typed{server, QStringLiteral("sa"), QStringLiteral("pw;x"), QStringLiteral("KOPR")};
    const char* names[] = {"txtServer", "txtUser", "txtPW", "txtDB"};
    for (int i = 0; i < 4; ++i)
        form->findChild<FTextBox*>(QLatin1String(names[i]))->setText(typed.at(i));
    form->findChild<XPButton*>(QStringLiteral("cmdOK"))->click();

    // The driver's error text varies, so only its presence is checked: exactly one critical
    // message, non-empty, and without the success word 成功.
    QCOMPARE(env.messages.requests.size(), 1);
    const kopr::MessageRequest& shown = env.messages.requests.first();
    QCOMPARE(shown.icon, MsgIcon::Critical);
    QVERIFY(!shown.text.trimmed().isEmpty());
    QVERIFY(!shown.text.contains(QStringLiteral("成功")));
    QVERIFY(form->isVisible());
    QVERIFY(!form->findChild<QLabel*>(QStringLiteral("lbCT"))->isVisible());
    // Every typed value survives the failure so it can be corrected, and no settings file appears.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(form->findChild<FTextBox*>(QLatin1String(names[i]))->text(), typed.at(i));
    QVERIFY(!QFile::exists(env.path(QStringLiteral("Files/sql.inf"))));
    frmServer::Unload();
}

// Settings are loaded from a file first. The dialog is then edited and closed with cmdExit, and
// the file, the global and the message log must all be unchanged.
void SqlServerTest::serverDialogCancelChangesNothing()
{
    kopr::test::TestEnvironment env(false);
    QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("Files")));
    const QString path = env.path(QStringLiteral("Files/sql.inf"));
    writeFile(path, QByteArray("srv||sa||pw||KOPR\r\n"));
    LoadSqlServerSettings();

    // A QPointer turns null when the form is deleted, so its destruction can be checked without a
    // dangling pointer.
    QPointer<frmServer> form = frmServer::Instance();
    // The dialog opens empty; it does not show the current settings.
    for (const char* name : {"txtServer", "txtUser", "txtPW", "txtDB"})
        QVERIFY(form->findChild<FTextBox*>(QLatin1String(name))->text().isEmpty());
    form->show();
    form->findChild<FTextBox*>(QStringLiteral("txtServer"))->setText(QStringLiteral("other"));
    form->findChild<XPButton*>(QStringLiteral("cmdExit"))->click();
    // The exit only queues the deletion; flushing DeferredDelete events makes it happen before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
    QVERIFY(!frmServer::Existing());
    QCOMPARE(readFile(path), QByteArray("srv||sa||pw||KOPR\r\n"));
    QCOMPARE(SqlServer, QStringLiteral("srv"));
    QVERIFY(env.messages.requests.isEmpty());
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(SqlServerTest)
#include "test_sqlserver.moc"
