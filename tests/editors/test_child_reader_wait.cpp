// While a child reader works on the GUI thread the windows keep painting and timers keep
// running under the wait cursor, and nothing the clerk does with mouse, keyboard or close box
// reaches a window until the reading has ended. The reader here is a stand-in that sleeps
// before it runs the real one.
#include "AccessFile.h"
#include "ChildReader.h"
#include "EndProgram.h"
#include "TestEnvironment.h"
#include "Workbook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <signal.h>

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

// Makes the Access-file reader a stand-in that waits until the file `gate` stands and then runs
// the real one: the test lets the reading go on once it has seen the progress window.
bool useGatedReader(const kopr::test::TestEnvironment& env, const QString& real, const QString& gate)
{
    const QString program = env.path(QStringLiteral("gated-reader.sh"));
    const QString commands = QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done\nexec '%2' \"$@\"\n");
    if (!kopr::test::WriteScript(program, commands.arg(gate, real)))
        return false;
    kopr::access::SetReaderProgram(program);
    return true;
}

// The lines a rich-text tooltip shows.
QStringList TipLines(const QString& tip)
{
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().split(QLatin1Char('\n'));
}

// The tooltip label QToolTip shows, if one stands.
QWidget* ShownTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

// A stand-in reader that writes its process ID into `pidFile`, a header and two rows of one
// column, says it has read 3 of 10 pages, and then works without end.
QString EndlessReader(const kopr::test::TestEnvironment& env, const QString& pidFile)
{
    const QString rows = env.path(QStringLiteral("two-rows.bin"));
    QFile output(rows);
    if (!output.open(QIODevice::WriteOnly))
        return QString();
    output.write(QByteArray("KMR1\x01\0\0\0\x01\0\0\0A", 13) + "RNRN");
    output.close();
    const QString program = env.path(QStringLiteral("endless-reader.sh"));
    const QString commands = QStringLiteral("echo $$ > '%1'\ncat '%2'\necho '@pages 3 10' >&2\nwhile :; do :; done\n");
    return kopr::test::WriteScript(program, commands.arg(pidFile, rows)) ? program : QString();
}

// Whether the process of that ID is gone (ended and reaped).
bool Gone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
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
        QList<bool> progressShown;  // whether the progress window stood at that tick
        bool closed = false;
        int paintsBefore = -1;
        QTimer timer;
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            shapes << (cursor ? int(cursor->shape()) : -1);
            progressShown << (kopr::test::ReadProgressWindow() != nullptr);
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
        // The wait cursor; once the progress window stands, the busy one, as 取消 can be pressed.
        for (int i = 0; i < shapes.size(); ++i)
            QCOMPARE(shapes.at(i), int(progressShown.at(i) ? Qt::BusyCursor : Qt::WaitCursor));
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

    // A reading that lasts shows the progress window: the file's name, the rows received and
    // the pages read; 取消, Esc, its close box or the main window's close box end the reader at
    // once, and the reading gives the text its callers keep quiet about. The main window's close
    // box closes it once the reading is over.
    void progressWindowStopsAReading_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("workbook");
        for (const bool workbook : {false, true}) {
            const char* kind = workbook ? "workbook" : "Access file";
            for (const char* how : {"取消", "Esc", "its close box", "the main window's close box"})
                QTest::addRow("%s, %s", kind, how) << QString::fromUtf8(how) << workbook;
        }
    }
    void progressWindowStopsAReading()
    {
        QFETCH(QString, how);
        QFETCH(bool, workbook);
        kopr::test::TestEnvironment env(false);
        const QString pidFile = env.path(QStringLiteral("reader.pid"));
        const QString program = EndlessReader(env, pidFile);
        QVERIFY(!program.isEmpty());
        const QString accessReader = kopr::access::ReaderProgram();
        const QString sheetReader = kopr::workbook::ReaderProgram();
        const auto restore = qScopeGuard([&] {
            kopr::access::SetReaderProgram(accessReader);
            kopr::workbook::SetReaderProgram(sheetReader);
        });
        kopr::access::SetReaderProgram(program);
        kopr::workbook::SetReaderProgram(program);
        // The stand-in reads nothing of it: a workbook need only be a file.
        QString file;
        if (workbook) {
            file = env.path(QStringLiteral("清单.xlsx"));
            QFile sheet(file);
            QVERIFY(sheet.open(QIODevice::WriteOnly));
        } else {
            file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        }

        QMainWindow main;
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QString label;
        QString cancelCaption;
        bool acted = false;
        int ticksAfter = 0;
        bool stillReading = false;  // the action did not end the reading: 取消 pressed to end it
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog* window = kopr::test::ReadProgressWindow();
            if (acted && window && ++ticksAfter == 500) {
                stillReading = true;
                QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            }
            // As the clerk sees it: the progress window active.
            if (acted || !window || !window->isActiveWindow())
                return;
            acted = true;
            auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            cancelCaption = cancel ? cancel->text() : QString();
            label = window->labelText();
            if (how == QStringLiteral("取消"))
                QTest::mouseClick(cancel, Qt::LeftButton);
            else if (how == QStringLiteral("Esc"))
                QTest::keyClick(window, Qt::Key_Escape);
            else if (how == QStringLiteral("its close box"))
                window->windowHandle()->close();
            else
                main.windowHandle()->close();
        });
        poll.start();
        QString error;
        bool read = true;
        if (workbook) {
            QList<QVariantList> rows;
            read = kopr::workbook::ReadSheet(file, QStringLiteral("Sheet1"), 10, 1, &rows, &error);
            QVERIFY(rows.isEmpty());
        } else {
            kopr::access::Table table;
            read = kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error);
            QVERIFY(table.rows.isEmpty());
        }
        poll.stop();

        QVERIFY(acted);
        QVERIFY(!stillReading);
        QVERIFY(!read);
        QVERIFY(kopr::child::IsCancelled(error));
        QVERIFY2(label.contains(QFileInfo(file).fileName()), qPrintable(label));
        QVERIFY2(label.contains(QStringLiteral("已收到 2 行，已读 3 / 10 页")), qPrintable(label));
        QCOMPARE(cancelCaption, QStringLiteral("取消"));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QVERIFY(Gone(pid.readAll().trimmed().toLongLong()));
        QVERIFY(!kopr::test::ReadProgressWindow());
        QVERIFY(!QGuiApplication::overrideCursor());
        // Closed only by the main window's own close box, once the reading is over.
        if (how == QStringLiteral("the main window's close box"))
            QTRY_VERIFY(!main.isVisible());
        else
            QVERIFY(main.isVisible());
    }

    // However long the file's name and wherever the window the clerk works in stands, the
    // progress window stays small and within the screen, over that window, with 取消 in it: the
    // name shortened in its middle, its start and extension shown, the whole name its tooltip.
    // A picture of each is left in the gallery.
    void progressWindowFitsTheScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("corner");  // the main window at the screen's lower right corner
        QTest::addColumn<QString>("picture");
        // 14 + 56 + 5 Chinese characters.
        const QString chinese = QStringLiteral("二〇二六年十二月合格证数据库") +
                                QStringLiteral("备份副本").repeated(14) + QStringLiteral("最终定稿版.mdb");
        const QString latin = QStringLiteral("quality-certificates-") +
                              QStringLiteral("backup-copy-").repeated(12) + QStringLiteral("final.mdb");
        for (const bool corner : {false, true}) {
            const char* where = corner ? "at the lower right corner" : "in the middle";
            QTest::addRow("75 Chinese characters, main window %s", where)
                << chinese << corner << QStringLiteral("chinese-name%1").arg(corner ? "-corner" : "");
            QTest::addRow("a long Latin name, main window %s", where)
                << latin << corner << QStringLiteral("latin-name%1").arg(corner ? "-corner" : "");
        }
    }
    void progressWindowFitsTheScreen()
    {
        QFETCH(QString, name);
        QFETCH(bool, corner);
        QFETCH(QString, picture);
        kopr::test::TestEnvironment env(false);
        const QString pidFile = env.path(QStringLiteral("reader.pid"));
        const QString program = EndlessReader(env, pidFile);
        QVERIFY(!program.isEmpty());
        const QString accessReader = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([&] { kopr::access::SetReaderProgram(accessReader); });
        kopr::access::SetReaderProgram(program);
        const QString file = env.path(name);
        QVERIFY(QFile::copy(env.copyFixture(QStringLiteral("qc-sample.mdb")), file));

        QMainWindow main;
        main.resize(400, 300);
        const QRect area = main.screen()->availableGeometry();
        if (corner)
            main.move(area.bottomRight() - QPoint(150, 100));
        else
            main.move(area.center() - QPoint(200, 150));
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        QRect frame;
        int leastWidth = 0;
        QRect screen;
        QRect cancelPlace;
        QString label;
        QString tip;
        QImage grabbed;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog* window = kopr::test::ReadProgressWindow();
            if (!frame.isNull() || !window || !window->isActiveWindow())
                return;
            frame = window->frameGeometry();
            leastWidth = window->minimumWidth();
            screen = window->screen()->availableGeometry();
            auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            cancelPlace = QRect(cancel->mapToGlobal(QPoint(0, 0)), cancel->size());
            label = window->labelText();
            tip = window->toolTip();
            grabbed = window->grab().toImage();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll.start();
        kopr::access::Table table;
        QString error;
        const bool read = kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error);
        poll.stop();

        QVERIFY(!frame.isNull());
        const QDir gallery(QStringLiteral(KOPR_GALLERY_FOLDER));
        QVERIFY(gallery.mkpath(QStringLiteral(".")));
        QVERIFY(grabbed.save(gallery.filePath(QStringLiteral("frmReadProgress-%1.png").arg(picture))));
        // 取消 still ends the reading.
        QVERIFY(!read);
        QVERIFY(kopr::child::IsCancelled(error));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QVERIFY(Gone(pid.readAll().trimmed().toLongLong()));

        const QString place = QStringLiteral("%1,%2 %3x%4")
                                  .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        QVERIFY2(screen.contains(frame), qPrintable(place));
        QVERIFY(frame.contains(cancelPlace));
        QVERIFY(frame.intersects(main.frameGeometry()));
        if (!corner)
            QVERIFY((frame.center() - main.frameGeometry().center()).manhattanLength() <= 2);
        // Small: at most a tenth wider than its least width.
        QVERIFY2(frame.width() <= leastWidth * 11 / 10, qPrintable(QString::number(frame.width())));
        QVERIFY2(Qt::mightBeRichText(tip), qPrintable(tip));
        QCOMPARE(TipLines(tip).join(QString()), name);
        const QString shown = label.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(shown.startsWith(QStringLiteral("正在读取文件 ") + name.left(4)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral(".mdb")), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    }

    // A file's name is shown as it is, on a screen of 800 x 600 or 1280 x 800 pixels: the label
    // as plain text, never markup, its direction controls, separators and invisible characters
    // escaped so that the name and extension shown are the file's and the line of rows received
    // stays on its own line; the tooltip the whole name, escaped for the tooltip's markup, in
    // lines that fit the screen. The file is read.
    void progressWindowShowsTheNameAsItIs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");  // the name as label and tooltip show it
        QTest::addColumn<QSize>("screenSize");
        const QString markup = QStringLiteral("<b>bold<br>line&amp;<i>ital.mdb");
        // Shown as 发票bdm.jpg, and the next line turned around, if the override were kept.
        const QString overridden = QStringLiteral("发票\u202Egpj.mdb");
        // 250 characters without a space: one tooltip line of about 1 500 pixels unless broken.
        const QString longName = QStringLiteral("certificate-") + QStringLiteral("0123456789").repeated(23)
                                 + QStringLiteral("copy.mdb");
        for (const QSize size : {QSize(800, 600), QSize(1280, 800)}) {
            const QByteArray screen = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            QTest::addRow("markup, %s", screen.constData()) << markup << markup << size;
            QTest::addRow("right-to-left override, %s", screen.constData())
                << overridden << QStringLiteral("发票\\u202egpj.mdb") << size;
            QTest::addRow("250 characters, %s", screen.constData()) << longName << longName << size;
            // Drawn as a line break, the label would show two names and the tooltip four lines.
            QTest::addRow("line separator, %s", screen.constData())
                << QStringLiteral("合同.pdf\u2028附件.mdb") << QStringLiteral("合同.pdf\\u2028附件.mdb") << size;
            // Drawn as nothing, they would read 发票.mdb.mdb.
            QTest::addRow("invisible characters, %s", screen.constData())
                << QStringLiteral("发票\u200B\u2060\uFEFF.mdb.mdb") << QStringLiteral("发票\\u200b\\u2060\\ufeff.mdb.mdb")
                << size;
        }
    }
    void progressWindowShowsTheNameAsItIs()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QSize, screenSize);
        QScreen* screen = kopr::test::ScreenOfSize(screenSize);
        QVERIFY2(screen, "no such screen: run under read-progress-screens.json");
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString gate = env.path(QStringLiteral("go"));
        QVERIFY(useGatedReader(env, real, gate));
        const QString file = env.path(name);
        {
            QFile probe(file);
            if (!probe.open(QIODevice::WriteOnly))
                QSKIP("this file system takes no file of that name");
            probe.close();
            QVERIFY(probe.remove());
        }
        QVERIFY(QFile::copy(env.copyFixture(QStringLiteral("qc-sample.mdb")), file));

        QMainWindow main;
        QVERIFY(kopr::test::ShowActiveOnScreen(main, screen));

        QScreen* windowScreen = nullptr;
        QImage windowPicture;
        QString label;
        Qt::TextFormat format = Qt::AutoText;
        QString tip;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog* window = kopr::test::ReadProgressWindow();
            if (windowScreen || !window || !window->isActiveWindow())
                return;
            windowScreen = window->screen();
            label = window->labelText();
            if (auto* labelWidget = window->findChild<QLabel*>())
                format = labelWidget->textFormat();
            tip = window->toolTip();
            windowPicture = window->grab().toImage();
            QFile go(gate);
            QVERIFY(go.open(QIODevice::WriteOnly));
        });
        poll.start();
        kopr::access::Table table;
        QString error;
        const bool read = kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error);
        poll.stop();

        QVERIFY2(read, qPrintable(error));
        QCOMPARE(table.rows.size(), 4);
        QVERIFY(windowScreen);
        QCOMPARE(windowScreen, screen);

        // The label: plain text, the name's characters, the rows received on a line of their own.
        QCOMPARE(format, Qt::PlainText);
        const QStringList lines = label.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("已收到 ")), qPrintable(label));
        const QString prefix = QStringLiteral("正在读取文件 ");
        QVERIFY2(lines.at(0).startsWith(prefix), qPrintable(label));
        const QString nameShown = lines.at(0).mid(prefix.size());
        if (nameShown != shown) {
            // Shortened in its middle: the name's start and its end, the extension with it.
            const QStringList ends = nameShown.split(QChar(0x2026));
            QCOMPARE(ends.size(), 2);
            QVERIFY2(shown.startsWith(ends.at(0)) && ends.at(0).size() >= 4, qPrintable(nameShown));
            QVERIFY2(shown.endsWith(ends.at(1)) && ends.at(1).endsWith(QStringLiteral(".mdb")),
                     qPrintable(nameShown));
        }

        // The tooltip: the whole name as the label shows it, each line within the screen.
        QVERIFY2(Qt::mightBeRichText(tip), qPrintable(tip));
        const QStringList tipLines = TipLines(tip);
        QCOMPARE(tipLines.join(QString()), shown);
        const QFontMetrics metrics(QToolTip::font());
        const int width = screen->availableGeometry().width();
        for (const QString& line : tipLines)
            QVERIFY2(metrics.horizontalAdvance(line) < width, qPrintable(line));
        // As QToolTip shows it: whole on the screen, its last line (the extension) too.
        QToolTip::showText(screen->availableGeometry().center(), tip, &main);
        QWidget* shownTip = ShownTip();
        QVERIFY(shownTip);
        const QRect tipFrame = shownTip->frameGeometry();
        const QSize tipWants = shownTip->sizeHint();
        // Pictures of the window and its tooltip are left in the gallery.
        const QString picture = QString::fromLatin1(QTest::currentDataTag())
                                    .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QDir gallery(QStringLiteral(KOPR_GALLERY_FOLDER));
        QVERIFY(gallery.mkpath(QStringLiteral(".")));
        QVERIFY(windowPicture.save(gallery.filePath(QStringLiteral("frmReadProgress-name-%1.png").arg(picture))));
        QVERIFY(shownTip->grab().save(gallery.filePath(QStringLiteral("frmReadProgress-tip-%1.png").arg(picture))));
        QToolTip::hideText();
        QVERIFY2(screen->geometry().contains(tipFrame),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(tipFrame.x()).arg(tipFrame.y())
                                .arg(tipFrame.width()).arg(tipFrame.height())));
        QVERIFY2(tipFrame.width() >= tipWants.width(), qPrintable(QString::number(tipWants.width())));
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
