// Reading the outside quality-certificate file (a real Access file) with the platform reader.
#include "AccessFile.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QtTest>

using kopr::access::ReadTable;
using kopr::access::Table;

class TestAccessFile : public QObject {
    Q_OBJECT
private:
    static QVariant value(const Table& t, int row, const QString& column)
    {
        const int c = t.columns.indexOf(column);
        return c < 0 ? QVariant(QStringLiteral("<no column>")) : t.rows.at(row).at(c);
    }

private slots:
    void readsEveryRowWithChineseTextAndNulls()
    {
        kopr::test::TestEnvironment env;
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        Table t;
        QString error;
        QVERIFY2(ReadTable(file, QStringLiteral("H_CL"), &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 4);
        QCOMPARE(t.columns.size(), 55);
        QCOMPARE(t.columns.first(), QStringLiteral("ID"));
        for (const QVariantList& row : t.rows)
            QCOMPARE(row.size(), t.columns.size());

        QCOMPARE(value(t, 0, QStringLiteral("ID")).toLongLong(), 1);
        QCOMPARE(value(t, 0, QStringLiteral("CLSBDH")).toString(), QStringLiteral("LKR12345678900001"));
        QCOMPARE(value(t, 1, QStringLiteral("CLMC")).toString(), QStringLiteral("仓栅式运输车"));
        QCOMPARE(value(t, 3, QStringLiteral("CLSBDH")).toString(), QStringLiteral("lkr99999999900004"));
        QCOMPARE(value(t, 3, QStringLiteral("CLMC")).toString(), QStringLiteral("O'Neil特种车"));
        // Row 3 has no ZBZL: a null value, not an empty text; the other rows hold one.
        QVERIFY(value(t, 2, QStringLiteral("ZBZL")).isNull());
        QVERIFY(!value(t, 0, QStringLiteral("ZBZL")).isNull());
        QCOMPARE(value(t, 2, QStringLiteral("CLXH")).toString(), QStringLiteral("KR5160XXY"));
    }

    void table_name_ignores_case()
    {
        kopr::test::TestEnvironment env;
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        Table t;
        QString error;
        QVERIFY2(ReadTable(file, QStringLiteral("h_cl"), &t, &error), qPrintable(error));
        QCOMPARE(t.rows.size(), 4);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");  // relative to the program folder; "" = no path
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("inError");
        QTest::newRow("no path") << "" << "H_CL" << "";
        QTest::newRow("missing file") << "absent.mdb" << "H_CL" << "absent.mdb";
        QTest::newRow("not an Access file") << "plain.mdb" << "H_CL" << "plain.mdb";
        QTest::newRow("no such table") << "qc-sample.mdb" << "H_CLX" << "H_CLX";
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, inError);
        kopr::test::TestEnvironment env;
        env.copyFixture(QStringLiteral("qc-sample.mdb"));
        QFile plain(env.path(QStringLiteral("plain.mdb")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(QByteArray(8192, 'x'));
        plain.close();

        Table t;
        t.columns << QStringLiteral("stale");
        QString error;
        QVERIFY(!ReadTable(file.isEmpty() ? QString() : env.path(file), table, &t, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(inError), qPrintable(error));
        QVERIFY(t.columns.isEmpty());
        QVERIFY(t.rows.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccessFile)
#include "test_access_file.moc"
