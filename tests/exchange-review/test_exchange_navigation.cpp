// The main window's items of the import road, wired as the programs wire them: "导入管理" shows
// the review screen, the hidden "合格证数据" the imported quality-certificate list.
#include "FormRegistry.h"
#include "ImportedCertificateList.h"
#include "TestEnvironment.h"
#include "Wiring.h"
#include "XPButton.h"
#include "frmMain.h"
#include "frm导入查空.h"

#include <QCoreApplication>
#include <QTest>

using namespace kopr::test;

class ExchangeNavigationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WireSubsystems(); }
    void items_data();
    void items();
};

void ExchangeNavigationTest::items_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("form");
    QTest::newRow("导入管理") << QStringLiteral("XPButton7") << QStringLiteral("导入查空");
    QTest::newRow("合格证数据 (hidden)") << QStringLiteral("XPButton3") << QStringLiteral("frmMerch导入数据管理");
}

void ExchangeNavigationTest::items()
{
    QFETCH(QString, item);
    QFETCH(QString, form);
    TestEnvironment env;
    // The list's columns, for a schema that does not carry the imported table yet.
    KOPR_EXEC(env, QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"imputedAAA\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"合格证编号\" TEXT, \"底盘号\" TEXT, \"底盘ID\" TEXT, \"发动机号\" TEXT, \"车辆型号\" TEXT, "
        "\"车辆类型\" TEXT, \"发动机型号\" TEXT, \"VN码\" TEXT, \"发证日期\" TEXT)"));
    QVERIFY(kopr::IsFormRegistered(form));
    frmMain* main = frmMain::Instance();
    auto* button = main->findChild<XPButton*>(item);
    QVERIFY(button);
    button->click();
    QWidget* shown = nullptr;
    for (QWidget* w : main->findChildren<QWidget*>(form))
        shown = w;
    if (!shown)
        shown = 导入查空::Existing();
    QVERIFY(shown);
    QCOMPARE(shown->objectName(), form);
    QVERIFY(!shown->isHidden());
    // A second press brings the same instance forward.
    button->click();
    if (form == QStringLiteral("导入查空"))
        QCOMPARE(导入查空::Existing(), shown);
    else
        QCOMPARE(frmMerch导入数据管理::Existing(), shown);
    QVERIFY(env.messages.requests.isEmpty());
    kopr::UnloadForm(form);
    frmMain::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(ExchangeNavigationTest)
#include "test_exchange_navigation.moc"
