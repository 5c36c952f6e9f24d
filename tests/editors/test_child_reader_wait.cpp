// While a child reader works on the GUI thread the windows keep painting and timers keep
// running under the wait cursor, and nothing the clerk does with mouse, keyboard or close box
// reaches a window until the reading has ended. The reader here is a stand-in that sleeps
// before it runs the real one.
#include "AccessFile.h"
#include "ChildReader.h"
#include "EndProgram.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Makes the Access-file reader a stand-in that sleeps a second before it runs the real one.
bool useSlowReader(const kopr::test::TestEnvironment& env, const QString& real)
{
    const QString program = env.path(QStringLiteral("slow-reader.sh"));
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(QStringLiteral("#!/bin/sh\nsleep 1\nexec '%1' \"$@\"\n").arg(real).toUtf8());
    script.close();
    if (!QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    kopr::access::SetReaderProgram(program);
    return true;
}

}  // namespace

class TestChildReaderWait : public QObject {
    Q_OBJECT
private slots:
    void windowsPaintUnderTheWaitCursorWhileAReaderWorks()
    {
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        QVERIFY(useSlowReader(env, real));

        PaintCounter window;
        window.resize(200, 100);
        auto* button = new QPushButton(QStringLiteral("VIN"), &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);

        int ticks = 0;
        QList<int> shapes;  // the override cursor's shape at each tick, -1 for none
        bool closed = false;
        int paintsBefore = -1;
        QTimer timer;
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            shapes << (cursor ? int(cursor->shape()) : -1);
            if (paintsBefore < 0)
                paintsBefore = window.paints;
            window.update();
            // What a clerk might do meanwhile: click, type, close the window.
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
            closed = closed || window.close();
        });
        timer.start();
        kopr::access::Table table;
        QString error;
        const bool ok = kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error);
        timer.stop();

        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(table.rows.size(), 4);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        for (int shape : shapes)
            QCOMPARE(shape, int(Qt::WaitCursor));
        QVERIFY2(window.paints > paintsBefore, "no paint event during the reading");
        QCOMPARE(clicks, 0);
        QVERIFY(!closed);
        QVERIFY(window.isVisible());
        // Afterwards the cursor is the window's own again and input reaches it.
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // A logout (SIGTERM) during a reading ends the program once the reading is over, never
    // inside it, where it would unload the form whose step waits.
    void anEndRequestWaitsForTheReading()
    {
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        QVERIFY(useSlowReader(env, real));

        int ends = 0;
        bool endedWhileReading = false;
        bool reading = false;
        kopr::EndOnSignals([&] {
            ++ends;
            endedWhileReading = endedWhileReading || reading || kopr::child::WaitingOnGuiThread();
        });
        QTimer::singleShot(100, this, [] { std::raise(SIGTERM); });
        kopr::access::Table table;
        QString error;
        reading = true;
        const bool ok = kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error);
        reading = false;
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(ends, 0);
        QTRY_COMPARE(ends, 1);
        QVERIFY(!endedWhileReading);
    }

    // Off the GUI thread the wait blocks that thread only: no cursor, no event loop.
    void workerThreadReadsWithoutTheCursor()
    {
        kopr::test::TestEnvironment env(false);
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        bool ok = false;
        int rows = 0;
        QThread* worker = QThread::create([&] {
            kopr::access::Table table;
            QString error;
            ok = kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error);
            rows = int(table.rows.size());
        });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        QVERIFY(ok);
        QCOMPARE(rows, 4);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestChildReaderWait)
#include "test_child_reader_wait.moc"
