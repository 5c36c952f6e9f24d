// The VIN look-up on a quality-certificate file whose catalog is damaged (libmdb crashed reading
// it): the clerk sees which file could not be read and why, the boxes stay as they were, the
// program lives on.
#include "EditorTestHelpers.h"
#include "MdbMutations.h"

#include <QFile>

using namespace editortest;

class TestAccessFileDamagedVin : public QObject {
    Q_OBJECT
private slots:
    void lookUpReportsTheDamagedFile()
    {
        kopr::test::TestEnvironment env;
        EditorGuard guard;
        const QString path = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qcsample::kCatalogUsageMapRow));
        QVERIFY(file.putChar(char(0x27)));
        file.close();
        Box(16)->setText(QStringLiteral("old16"));
        Line("Text2")->setText(path);
        Line("Text1")->setText(QStringLiteral("LKR"));
        PRESS("Command5");

        QCOMPARE(env.messages.texts(),
                 QStringList{QStringLiteral("无法读取文件 [%1]：表目录已损坏").arg(path)});
        QCOMPARE(env.messages.requests.last().icon, kopr::MsgIcon::Critical);
        QCOMPARE(Box(16)->text(), QStringLiteral("old16"));
        QVERIFY(Editor()->BoxBackColor(16) != kGreen);
    }
};

QTEST_MAIN(TestAccessFileDamagedVin)
#include "test_access_file_damaged_vin.moc"
