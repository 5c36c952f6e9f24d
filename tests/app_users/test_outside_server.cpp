/*
 * Checks how an outside catalog is reached. Its settings come from a "Server_" section named after
 * the catalog, a catalog file registered for tests opens as SQLite, and with no such file the
 * connection is made as SQL Server. Now, DateDigits and PageFetch return SQL text for each
 * dialect; the tests run it against SQLite and compare the SQL Server form as text. The cleanup
 * slot clears registered catalog files after each test.
 */
#include "OutsideServer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using namespace kopr::outside;

class OutsideServerTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ClearCatalogFilesForTests(); }
    void settingsPerCatalog_data();
    void settingsPerCatalog();
    void sqliteCatalogRunsTheDialect();
    void pageFetchBindsInItsOwnOrder();
    void failureNamesCatalogNeverPassword();
    void missingCatalogFileFails();
};

void OutsideServerTest::settingsPerCatalog_data()
{
    QTest::addColumn<QStringList>("stored");  // Address, Login, Password of Server_VUMA
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("defaults") << QStringList{QString(), QString(), QString()}
                              << QStringList{"127.0.0.1", "sa", QString::fromUtf8(kDefaultServerPassword)};
    QTest::newRow("set") << QStringList{"10.0.0.7", "reader", "p;w"}
                         << QStringList{"10.0.0.7", "reader", "p;w"};
}

// Empty entries are not saved, so the defaults apply. Each key saved in Server_VUMA comes back
// exactly as stored, even a password that contains a semicolon.
void OutsideServerTest::settingsPerCatalog()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    kopr::test::TestEnvironment env(false);
    const char* keys[] = {"Address", "Login", "Password"};
    for (int i = 0; i < 3; ++i)
        if (!stored.at(i).isEmpty())
            SaveAppSetting(QStringLiteral("Server_VUMA"), QLatin1String(keys[i]), stored.at(i));
    const ServerSettings s = SettingsFor(QStringLiteral("VUMA"));
    QCOMPARE((QStringList{s.address, s.login, s.password}), expected);
    // Another catalog keeps its own section: the defaults.
    QCOMPARE(SettingsFor(QStringLiteral("KOPR")).address, QStringLiteral("127.0.0.1"));
}

// The table is built through a plain connection that closes at the end of the block, before the
// catalog opens the same file. DateDigits turns the stored '2024-03-07' into 20240307, and Now
// fills at with the current time, whose first ten characters match today's date.
void OutsideServerTest::sqliteCatalogRunsTheDialect()
{
    kopr::test::TestEnvironment env(false);
    const QString file = env.path(QStringLiteral("vuma.db"));
    {
        kopr::db::Connection c;
        QVERIFY(c.openOrCreate(file));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE t (d TEXT, at TEXT)")));
        QVERIFY(c.exec(QStringLiteral("INSERT INTO t (d) VALUES ('2024-03-07')")));
    }
    SetCatalogFileForTests(QStringLiteral("VUMA"), file);
    OutsideDatabase db(QStringLiteral("VUMA"));
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    QCOMPARE(db.dialect(), Dialect::Sqlite);
    QVERIFY2(db.exec(QStringLiteral("UPDATE t SET at = ") + Now(db.dialect())), qPrintable(db.lastError()));
    bool ok = false;
    QSqlQuery q = db.query(QStringLiteral("SELECT ") + DateDigits(db.dialect(), QStringLiteral("d")) +
                               QStringLiteral(", at FROM t"),
                           {}, &ok);
    QVERIFY2(ok, qPrintable(db.lastError()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("20240307"));
    QCOMPARE(q.value(1).toString().left(10), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The SQL Server forms themselves.
    QCOMPARE(Now(Dialect::SqlServer), QStringLiteral("GetDate()"));
    QCOMPARE(DateDigits(Dialect::SqlServer, QStringLiteral("x")), QStringLiteral("CONVERT(varchar(8), x, 112)"));
}

void OutsideServerTest::pageFetchBindsInItsOwnOrder()
{
    kopr::test::TestEnvironment env(false);
    const QString file = env.path(QStringLiteral("kopr.db"));
    {
        kopr::db::Connection c;
        QVERIFY(c.openOrCreate(file));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE t (n INTEGER, k TEXT)")));
        for (int i = 1; i <= 7; ++i)
            QVERIFY(c.exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i, QStringLiteral("a")}));
    }
    SetCatalogFileForTests(QStringLiteral("KOPR"), file);
    OutsideDatabase db(QStringLiteral("KOPR"));
    QVERIFY(db.open());
    // The statement's own value comes first, the page's after it.
    const PageClause page = PageFetch(db.dialect(), 2, 3);
    bool ok = false;
    QSqlQuery q = db.query(QStringLiteral("SELECT n FROM t WHERE k = ? ORDER BY n") + page.text,
                           QVariantList{QStringLiteral("a")} + page.values, &ok);
    QVERIFY2(ok, qPrintable(db.lastError()));
    QList<int> got;
    while (q.next())
        got << q.value(0).toInt();
    // PageFetch with 2 and 3 skips two rows and takes three, so the ordered rows 1 to 7 yield 3, 4
    // and 5. For SQL Server the same two values are bound to OFFSET and FETCH NEXT.
    QCOMPARE(got, (QList<int>{3, 4, 5}));
    const PageClause server = PageFetch(Dialect::SqlServer, 2, 3);
    QCOMPARE(server.text, QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY"));
    QCOMPARE(server.values, (QVariantList{2, 3}));
}

void OutsideServerTest::failureNamesCatalogNeverPassword()
{
    kopr::test::TestEnvironment env(false);
    quint16 port = 0;
    {
        QTcpServer probe;  // a loopback port that was free a moment ago: nothing answers there
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QString secret = QStringLiteral("Zq9-secret");
    // The address takes the form host,port, which this catalog connects to as SQL Server. The
    // password is a marker, so the error texts can be searched for it.
    SaveAppSetting(QStringLiteral("Server_VUMA"), QStringLiteral("Address"), QStringLiteral("127.0.0.1,%1").arg(port));
    SaveAppSetting(QStringLiteral("Server_VUMA"), QStringLiteral("Password"), secret);
    OutsideDatabase db(QStringLiteral("VUMA"));
    QVERIFY(!db.open());
    QCOMPARE(db.dialect(), Dialect::SqlServer);
    // Both the failed open and the later exec report the catalog name, but neither contains the
    // password.
    QVERIFY(db.lastError().contains(QStringLiteral("VUMA")));
    QVERIFY(!db.lastError().contains(secret));
    QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
    QVERIFY(!db.lastError().contains(secret));
}

// A registered catalog file that does not exist fails to open, and the error names that file.
void OutsideServerTest::missingCatalogFileFails()
{
    kopr::test::TestEnvironment env(false);
    SetCatalogFileForTests(QStringLiteral("VUMA"), env.path(QStringLiteral("none.db")));
    OutsideDatabase db(QStringLiteral("VUMA"));
    QVERIFY(!db.open());
    QVERIFY(db.lastError().contains(QStringLiteral("none.db")));
}

QTEST_MAIN(OutsideServerTest)
#include "test_outside_server.moc"
