// Every date picker of the program, on every form as a clerk opens it, shows its date as
// yyyy-MM-dd whatever the machine's regional settings: the forms are opened under the C locale
// and under US English, whose own short forms ("13 Dec 2026", "12/13/26") must not show.
#include "Edition.h"
#include "FormRegistry.h"
#include "TestEnvironment.h"
#include "Wiring.h"
#include "frmMain.h"

#include <QDateTimeEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using kopr::test::TestEnvironment;

namespace {

// The row name that stands for the main window; it is read through frmMain::Instance() rather than
// ShowForm, and is not unloaded after its row.
const QString kMainWindow = QStringLiteral("frmMain");

void flushDeletes()
{
    // Runs pending deleteLater() deletions at once, so an unloaded form is really gone before the
    // next form or main window is made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TestFormDates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        kopr::SetEdition(kopr::Edition::Brevik);
        WireSubsystems();
    }
    void cleanupTestCase()
    {
        for (const QString& name : kopr::RegisteredFormNames())
            kopr::UnloadForm(name);
        frmMain::Unload();
        flushDeletes();
        // Puts back the system locale, so whatever runs after the tests no longer sees the last
        // row's locale.
        QLocale::setDefault(QLocale::system());
        env_.reset();
    }

    void pickersShowIsoDates_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        const QStringList names = kopr::RegisteredFormNames();
        // Stops the test from passing on an empty or short registry, where almost no forms would
        // be checked.
        QVERIFY(names.size() >= 10);
        const QList<QLocale> locales = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)};
        for (const QLocale& locale : locales) {
            QTest::newRow(qPrintable(locale.name() + QLatin1Char(' ') + kMainWindow)) << locale << kMainWindow;
            for (const QString& name : names)
                QTest::newRow(qPrintable(locale.name() + QLatin1Char(' ') + name)) << locale << name;
        }
    }
    void pickersShowIsoDates()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        // Rows come grouped by locale, so the main window is rebuilt twice: for the first C row,
        // when mainShown_ is still false, and for the first en_US row, when QLocale() no longer
        // equals the row's locale.
        if (!mainShown_ || QLocale() != locale) {
            // The main window is made afresh under each locale, as the forms are.
            QLocale::setDefault(locale);
            frmMain::Unload();
            flushDeletes();
            frmMain::Instance()->resize(1200, 900);
            frmMain::Instance()->show();
            QVERIFY(QTest::qWaitForWindowExposed(frmMain::Instance()));
            mainShown_ = true;
        }
        QWidget* form = name == kMainWindow ? frmMain::Instance() : kopr::ShowForm(name);
        QVERIFY2(form, qPrintable(name));
        // Lets posted events run, so the pickers have finished setting up before their texts are
        // read.
        QCoreApplication::processEvents();

        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        QStringList wrong;
        for (const QDateTimeEdit* picker : form->findChildren<QDateTimeEdit*>()) {
            const QString shown = picker->text();
            // Besides the shape, the text must equal the picker's own date in ISO form, so a
            // shape-correct text with day and month swapped still fails.
            if (!iso.match(shown).hasMatch() || shown != picker->date().toString(Qt::ISODate))
                wrong << QStringLiteral("%1 shows \"%2\" (format \"%3\")")
                             .arg(picker->objectName(), shown, picker->displayFormat());
        }
        // The form is unloaded before the check, because a failing QVERIFY2 returns from the test
        // and would leave the form open for the next row.
        if (name != kMainWindow)
            kopr::UnloadForm(name);
        flushDeletes();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

private:
    std::unique_ptr<TestEnvironment> env_;
    bool mainShown_ = false;
};

QTEST_MAIN(TestFormDates)
#include "test_form_dates.moc"
