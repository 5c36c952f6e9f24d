/*
 * Checks the start-up helpers: the single-instance lock, the trailing slash on the program folder,
 * the level gates and reading whole-number settings. Each test that touches settings or messages
 * builds its own TestEnvironment, so both start empty.
 */
#include "Globals.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "StartApplication.h"
#include "TestEnvironment.h"
#include "frmLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

#include <unistd.h>

using namespace kopr;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceEndsSilently();
    void programFolderGetsOneTrailingSlash_data();
    void programFolderGetsOneTrailingSlash();
    void gates_data();
    void gates();
    void wholeNumberSettings_data();
    void wholeNumberSettings();
};

// The lock file sits in the temporary folder, named from the executable's base name and the user
// id. Holding it here looks like another running instance, and StartApplication then returns false
// without showing the login or any message. After unlock it starts, shows the login and sets
// AppPath to the environment folder. ReleaseSingleInstance then frees the lock for later runs.
void StartupTest::secondInstanceEndsSilently()
{
    test::TestEnvironment env;
    const QString key = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QLockFile other(QDir::temp().filePath(
        QStringLiteral("%1-%2.lock").arg(key).arg(static_cast<qulonglong>(getuid()))));
    QVERIFY(other.tryLock(0));  // another running instance holds the lock

    QVERIFY(!StartApplication());
    QVERIFY(!frmLogin::Existing());
    QVERIFY(env.messages.requests.isEmpty());

    other.unlock();
    QVERIFY(StartApplication());
    QVERIFY(frmLogin::Existing());
    QCOMPARE(AppPath, env.folder());
    frmLogin::Unload();
    ReleaseSingleInstance();
}

void StartupTest::programFolderGetsOneTrailingSlash_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/opt/kopr" << "/opt/kopr/";
    QTest::newRow("already ends in slash") << "/opt/kopr/" << "/opt/kopr/";
    QTest::newRow("root") << "/" << "/";
}

// A slash is appended only when the folder does not already end in one, so "/" stays "/".
void StartupTest::programFolderGetsOneTrailingSlash()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(WithTrailingSlash(folder), expected);
}

void StartupTest::gates_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("allowed");
    QTest::addColumn<bool>("admitted");
    const QList<int> admin = {4, 0};
    const QList<int> deleting = {4, 0, 6};
    const QList<int> submit = {8, 0, 6, 4, 28};
    const QList<int> import = {16, 0, 6, 21};
    QTest::newRow("0 in 4,0,6") << 0 << deleting << true;
    QTest::newRow("6 in 4,0,6") << 6 << deleting << true;
    QTest::newRow("5 not in 4,0,6") << 5 << deleting << false;
    QTest::newRow("6 not in 4,0") << 6 << admin << false;
    QTest::newRow("28 in submit set") << 28 << submit << true;
    QTest::newRow("21 in import set") << 21 << import << true;
    QTest::newRow("4 not in import set") << 4 << import << false;
    // An operator without a readable czyqx is in no set.
    QTest::newRow("-1 refused") << -1 << deleting << false;
}

// PassGate takes a braced list of levels, so the switch spells out each list size that gates_data
// uses, from two to five. A refusal raises exactly one critical message with an empty title.
void StartupTest::gates()
{
    QFETCH(int, level);
    QFETCH(QList<int>, allowed);
    QFETCH(bool, admitted);
    test::TestEnvironment env;
    UserLevel = level;
    bool result = false;
    switch (allowed.size()) {
    case 2: result = PassGate({allowed[0], allowed[1]}); break;
    case 3: result = PassGate({allowed[0], allowed[1], allowed[2]}); break;
    case 4: result = PassGate({allowed[0], allowed[1], allowed[2], allowed[3]}); break;
    case 5: result = PassGate({allowed[0], allowed[1], allowed[2], allowed[3], allowed[4]}); break;
    }
    QCOMPARE(result, admitted);
    if (admitted) {
        QVERIFY(env.messages.requests.isEmpty());
    } else {
        QCOMPARE(env.messages.requests.size(), 1);
        QCOMPARE(env.messages.lastText(), QStringLiteral("你不是系统管理员，无法对数据进行操作！        "));
        QCOMPARE(env.messages.requests.last().icon, MsgIcon::Critical);
        QVERIFY(env.messages.requests.last().title.isEmpty());
    }
}

void StartupTest::wholeNumberSettings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "15240" << 15240;
    QTest::newRow("empty") << "" << 77;
    QTest::newRow("not a number") << "abc" << 77;
    QTest::newRow("negative") << "-120" << -120;
}

// An empty row saves nothing, which tests a missing key. A missing or non-numeric value returns
// the default 77, "-120" reads as a negative number, and a missing string setting reads as an
// empty string.
void StartupTest::wholeNumberSettings()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    test::TestEnvironment env;
    if (!stored.isEmpty())
        SaveAppSetting(QStringLiteral("Main"), QStringLiteral("Left"), stored);
    QCOMPARE(GetAppSettingLong(QStringLiteral("Main"), QStringLiteral("Left"), 77), expected);
    QCOMPARE(GetAppSetting(QStringLiteral("Main"), QStringLiteral("Nothing")), QString());
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
