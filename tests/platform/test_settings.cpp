// Settings whose store cannot be written are reported once per run, with the failure's reason.
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace kopr;
using namespace kopr::test;

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void writtenSettingsReadBack();
    void unwritableStoreReportedOnce_data();
    void unwritableStoreReportedOnce();
};

void SettingsTest::writtenSettingsReadBack()
{
    TestEnvironment env(false);
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("450"));
    QCOMPARE(GetAppSetting(QStringLiteral("Main"), QStringLiteral("Left")), QStringLiteral("450"));
    QCOMPARE(GetAppSettingLong(QStringLiteral("Main"), QStringLiteral("Left"), 7), 450);
    QVERIFY(env.messages.requests.isEmpty());
}

void SettingsTest::unwritableStoreReportedOnce_data()
{
    QTest::addColumn<QString>("blocker");   // what stands in the store's way
    QTest::addColumn<QString>("reason");    // part of the description the clerk reads
    QTest::newRow("a folder in the file's place") << "folder" << "directory";
    QTest::newRow("a file in the folder's place") << "file-as-folder" << "directory";
    QTest::newRow("read-only file") << "read-only" << "denied";
}

void SettingsTest::unwritableStoreReportedOnce()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    TestEnvironment env(false);
    QString store = env.path(QStringLiteral("store.ini"));
    if (blocker == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(store));
    } else if (blocker == QLatin1String("file-as-folder")) {
        QFile plain(env.path(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        store = env.path(QStringLiteral("plain/store.ini"));
    } else {
        if (geteuid() == 0)
            QSKIP("the superuser writes read-only files");
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
        QVERIFY(QFile::setPermissions(env.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    SetSettingsFileForTests(store);
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("450"));
    SaveAppSetting(QStringLiteral("Main"), QStringLiteral("Top"), QStringLiteral("300"));
    QFile::setPermissions(env.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    QCOMPARE(env.messages.requests.size(), 1);
    const QString text = env.messages.lastText();
    QVERIFY2(text.startsWith(QStringLiteral("无法保存设置 [") + store + QStringLiteral("]：")),
             qPrintable(text));
    QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
}

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
