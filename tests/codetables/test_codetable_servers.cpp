// The members on code-table servers A and B: their settings, the same statements run on SQLite
// files standing in for the servers, 轮距 refilling from KOPR.mdb, and a server that does not
// answer (a closed loopback port) reported without its password ever reaching a log or a box.
#include "CodeTableTestHelpers.h"
#include "Settings.h"

#include <QTcpServer>

using namespace kopr::codetables;
using namespace codetabletest;

namespace {
QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_log << text;
}
}  // namespace

class TestCodeTableServers : public QObject {
    Q_OBJECT
private slots:
    void settingsPerServer_data()
    {
        QTest::addColumn<int>("server");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("password");
        QTest::newRow("A") << int(Store::ServerA) << "Server_VELDO_A" << "wntrbqea";
        QTest::newRow("B") << int(Store::ServerB) << "Server_VELDO_B" << "kpw5274931";
    }
    void settingsPerServer()
    {
        QFETCH(int, server);
        QFETCH(QString, section);
        QFETCH(QString, password);
        kopr::test::TestEnvironment env;
        const Store s = Store(server);
        QCOMPARE(ServerSection(s), section);
        ServerSettings settings = ReadServerSettings(s);
        QCOMPARE(settings.address, QStringLiteral("127.0.0.1"));
        QCOMPARE(settings.login, QStringLiteral("sa"));
        QCOMPARE(settings.password, password);
        SaveAppSetting(section, QStringLiteral("Address"), QStringLiteral("10.0.0.7"));
        SaveAppSetting(section, QStringLiteral("Password"), QStringLiteral("changed"));
        settings = ReadServerSettings(s);
        QCOMPARE(settings.address, QStringLiteral("10.0.0.7"));
        QCOMPARE(settings.password, QStringLiteral("changed"));
        // The other server keeps its own section.
        const Store other = s == Store::ServerA ? Store::ServerB : Store::ServerA;
        QCOMPARE(ReadServerSettings(other).address, QStringLiteral("127.0.0.1"));
    }

    // 变速器型式底盘 and 车轮数底盘 work on server A: listing, finding, adding, deleting and their
    // refill all go there; KOPR.mdb's tables of the same names stay untouched.
    void serverAMembers_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("list");
        QTest::newRow("变速器型式底盘") << "变速器型式底盘" << "变速器型式" << "Combo6";
        QTest::newRow("车轮数底盘") << "车轮数底盘" << "车轮数" << "Combo22";
    }
    void serverAMembers()
    {
        QFETCH(QString, form);
        QFETCH(QString, table);
        QFETCH(QString, list);
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ServerStandIn servers(env.folder());
        ListSink sink({{list, {QStringLiteral("loaded")}}});
        Insert(env.db().database(), table, {"M", "local"});
        Insert(servers.db(0), table, {"M", "a1"});
        Insert(servers.db(0), table, {"N'1", "a2"});

        PRESS_ON(form, "Command1");
        QCOMPARE(Form(form)->dgProList()->rowCount(), 2);
        Box(form, 1)->setText(QStringLiteral("N'1"));
        PRESS_ON(form, "Command2");
        QCOMPARE(Form(form)->dgProList()->rowCount(), 1);
        QCOMPARE(Form(form)->dgProList()->item(0, 2)->text(), QStringLiteral("a2"));

        Box(form, 2)->setText(QStringLiteral(" a3 "));
        PRESS_ON(form, "Command3");
        QCOMPARE(Texts(TableRows(servers.db(0), table)), (QStringList{"a1", "a2", "a3"}));
        QCOMPARE(sink.lists.value(list), (QStringList{"loaded", "a1", "a2", "a3"}));

        Box(form, 3)->setText(TableRows(servers.db(0), table).first().first().toString());
        PRESS_ON(form, "Command4");
        QCOMPARE(Texts(TableRows(servers.db(0), table)), (QStringList{"a2", "a3"}));
        QCOMPARE(env.messages.lastText(), QStringLiteral("%1记录删除成功！").arg(table));
        QCOMPARE(Texts(TableRows(env.db().database(), table)), QStringList{"local"});
        QVERIFY(servers.seen.contains(QStringLiteral("127.0.0.1|sa")));
    }

    // 轮距 writes server B and appends the track widths of KOPR.mdb.
    void trackWidthRefillsFromKopr()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ServerStandIn servers(env.folder());
        ListSink sink;
        Insert(env.db().database(), QStringLiteral("轮距"), {"M", "1800"});
        Box(QStringLiteral("轮距"), 1)->setText(QStringLiteral("M"));
        Box(QStringLiteral("轮距"), 2)->setText(QStringLiteral("2040"));
        PRESS_ON("轮距", "Command3");
        QCOMPARE(Texts(TableRows(servers.db(1), QStringLiteral("轮距"))), QStringList{"2040"});
        QCOMPARE(Texts(TableRows(env.db().database(), QStringLiteral("轮距"))), QStringList{"1800"});
        QCOMPARE(sink.lists.value(QStringLiteral("Combo23")), QStringList{"1800"});
        QCOMPARE(env.messages.texts().last(), QStringLiteral("Korlan实业(Pelvo)车辆有限公司轮距表维护成功"));
    }

    // Server A at a closed loopback port, through the real ODBC path: each step reports the
    // failed connection once, no success follows, nothing is appended, and the password shows
    // up in no box and no log line.
    void unreachableServer()
    {
        kopr::test::TestEnvironment env;
        FormsGuard guard;
        ListSink sink;
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const QString secret = QStringLiteral("Pw-never-shown-42");
        SaveAppSetting(QStringLiteral("Server_VELDO_A"), QStringLiteral("Address"),
                       QStringLiteral("127.0.0.1,%1").arg(port));
        SaveAppSetting(QStringLiteral("Server_VELDO_A"), QStringLiteral("Password"), secret);
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const QString form = QStringLiteral("变速器型式底盘");
        PRESS_ON(form, "Command3");
        const QStringList afterAdd = env.messages.texts();
        env.messages.answer(kopr::MsgResult::No);
        env.messages.answer(kopr::MsgResult::Ok);
        PRESS_ON(form, "Command4");
        PRESS_ON(form, "Command1");
        qInstallMessageHandler(previous);

        QCOMPARE(afterAdd.size(), 2);
        QVERIFY(!afterAdd.last().trimmed().isEmpty());
        QVERIFY(!afterAdd.last().contains(QStringLiteral("成功")));
        QCOMPARE(sink.calls, 0);
        // 删除 answered No then OK still opens the connection, and reports its failure.
        QCOMPARE(env.messages.requests.size(), 6);
        for (const kopr::MessageRequest& r : env.messages.requests)
            QVERIFY2(!r.text.contains(secret), qPrintable(r.text));
        for (const QString& line : g_log)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }

private:
    static QStringList Texts(const QList<QVariantList>& rows)
    {
        QStringList texts;
        for (const QVariantList& row : rows)
            texts << row.value(2).toString();
        return texts;
    }
};

QTEST_MAIN(TestCodeTableServers)
#include "test_codetable_servers.moc"
