// Settings whose store cannot be written are reported once per run, with the failure's reason;
// the store's file is readable by its owner only.
#include "Settings.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kopr;
using namespace kopr::test;

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void writtenSettingsReadBack();
    void unwritableStoreReportedOnce_data();
    void unwritableStoreReportedOnce();
    void storeReadableByOwnerOnly_data();
    void storeReadableByOwnerOnly();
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
    // In the clerk's words; the system's own go to the log.
    QTest::newRow("a folder in the file's place") << "folder" << "它的位置上是一个文件夹";
    QTest::newRow("a file in the folder's place") << "file-as-folder" << "它所在的文件夹的位置上是一个文件";
    QTest::newRow("read-only file") << "read-only" << "当前用户无权写入它或它所在的文件夹";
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
    QCOMPARE(text, QStringLiteral("无法保存设置 [") + store + QStringLiteral("]：") + reason);
}

void SettingsTest::storeReadableByOwnerOnly_data()
{
    QTest::addColumn<QString>("before");  // the store's file before the first save
    QTest::newRow("no file yet, in a folder not made yet") << "none";
    QTest::newRow("an older file readable by everyone") << "open";
    QTest::newRow("an older file writable by its group") << "group";
}

// The store may hold the outside servers' passwords: after a save its file (the new copy the
// store puts in the old one's place) is readable and writable by its owner alone.
void SettingsTest::storeReadableByOwnerOnly()
{
    QFETCH(QString, before);
    TestEnvironment env(false);
    const QString store = env.path(QStringLiteral("config/Plenwick/Plenwick.conf"));
    if (before != QLatin1String("none")) {
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("config/Plenwick"))));
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Server_KOPR]\nAddress=10.0.0.5\n");
        file.close();
        const QFileDevice::Permissions loose =
            before == QLatin1String("open")
                ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther
                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::WriteGroup;
        QVERIFY(file.setPermissions(loose));
    }
    SetSettingsFileForTests(store);
    SaveAppSetting(QStringLiteral("Server_KOPR"), QStringLiteral("Password"), QStringLiteral("s3cret"));
    QVERIFY(env.messages.requests.isEmpty());
    QCOMPARE(GetAppSetting(QStringLiteral("Server_KOPR"), QStringLiteral("Password")), QStringLiteral("s3cret"));
    if (before != QLatin1String("none"))
        QCOMPARE(GetAppSetting(QStringLiteral("Server_KOPR"), QStringLiteral("Address")), QStringLiteral("10.0.0.5"));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(store).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    // No copy of the store is left beside it.
    QCOMPARE(QDir(env.path(QStringLiteral("config/Plenwick"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Plenwick.conf")});
}

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
