// The chassis entry form as a clerk opens it.
#include "ChassisEntryTestHelpers.h"

class TestChassisEntryForm : public QObject {
    Q_OBJECT
private slots:
    void opens()
    {
        kopr::test::TestEnvironment env;
        entrytest::FormGuard guard;
        QVERIFY(entrytest::Form());
    }
};

QTEST_MAIN(TestChassisEntryForm)
#include "test_chassis_entry_form.moc"
