// The built programs, started as a clerk starts them and ended each way a clerk can, and by the
// end requests of the desktop and the terminal (SIGTERM, SIGHUP, SIGINT): every run must end with
// exit status 0 and leave no lock file behind, and a settings file it wrote is readable by its
// owner only. The steps are played inside the program by the clerk driver (ClerkDriver.cpp,
// preloaded). The forms a clerk opens are also pictured as the running program draws them
// (build/gallery/programs/<program>/).
#include "ClerkRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

class TestPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ending_data();
    void ending();
    void formsOpened_data();
    void formsOpened();
    void endRequests_data();
    void endRequests();
    void notDumpable();
    void readingStopped_data();
    void readingStopped();

private:
    // What a run left behind.
    struct Outcome {
        QByteArray output;  // the program's output, the driver's lines among it
        QStringList settingsKeys;  // the keys of the settings file it wrote, as section/key
    };
    // Runs the program with the driver's steps; pictures go into grabs when it is given. With a
    // signal, it is sent from outside once the driver has taken its last step.
    void run(const QString& steps, const QString& grabs = QString(), int signal = 0,
             Outcome* outcome = nullptr);

    QTemporaryDir folder_;
    QString program_;
    QString password_;
};

void TestPrograms::initTestCase()
{
    QVERIFY(folder_.isValid());
    const QString name = qEnvironmentVariable("KOPR_PROGRAM");
    QVERIFY2(!name.isEmpty(), "KOPR_PROGRAM names the program under test");
    // The program keeps KOPR.mdb in its own folder: run a copy in a folder of the test's own.
    program_ = folder_.filePath(name);
    QVERIFY(QFile::copy(QStringLiteral(KOPR_PROGRAMS_DIR "/") + name, program_));
    QVERIFY(QFile::setPermissions(program_, QFile::permissions(program_) | QFile::ExeOwner));

    QProcess setup;
    setup.start(QStringLiteral(KOPR_SETUP), {folder_.path()});
    QVERIFY(setup.waitForFinished(60000));
    QCOMPARE(setup.exitCode(), 0);
    const QString printed = QString::fromUtf8(setup.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Password \\(shown only now\\): (\\S+)")).match(printed);
    QVERIFY2(m.hasMatch(), qPrintable(printed));
    password_ = m.captured(1);
}

void TestPrograms::ending_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("login window 退出(&X)") << "loginexit";
    QTest::newRow("menu 退出, Yes") << "login;menu:文件(&F)/退出;answer:Yes";
    QTest::newRow("menu 退出, No, then close box") << "login;menu:文件(&F)/退出;answer:No;closebox";
    QTest::newRow("close box") << "login;closebox";
    // Back to the login through the menu with the mouse: the menu that asked is still in its
    // own mouse handling when the main window goes.
    QTest::newRow("menu 返回登陆界面, log in again, menu 退出")
        << "login;menu:文件(&F)/返回登陆界面(&R);login;menu:文件(&F)/退出;answer:Yes";
    QTest::newRow("Ctrl+R back to the login, 退出(&X)") << "login;key:Ctrl+R;loginexit";
    QTest::newRow("back to the login twice, close box")
        << "login;menu:文件(&F)/返回登陆界面(&R);login;key:Ctrl+R;login;closebox";
}

void TestPrograms::ending()
{
    QFETCH(QString, steps);
    run(steps);
}

void TestPrograms::formsOpened_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("forms");
    QTest::newRow("period reports from the navigation bar, menu 退出")
        << "login;click:XPButton6;grab:frmSellDcheck;click:XPButton5;grab:frmSellDcheck001;"
           "menu:文件(&F)/退出;answer:Yes"
        << QStringList{"frmSellDcheck", "frmSellDcheck001"};
    // No menu or button opens these: they are shown by name, as a caller would. The outside
    // server is not there: the list says so once and stays empty.
    const QStringList byName{"frmPrintzz2", "frmPrintzz", "frmPrint",        "Form9",
                             "Form8",       "frmRegister05gl"};
    QString steps = QStringLiteral("login;");
    for (const QString& form : byName)
        steps += QStringLiteral("open:%1;grab:%1;").arg(form);
    steps += QStringLiteral("open:修改打印证A;answer:Ok;grab:修改打印证A;closebox");
    QTest::newRow("forms shown by name, close box") << steps << (byName + QStringList{"修改打印证A"});
}

void TestPrograms::formsOpened()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, forms);
    QTemporaryDir grabs;
    QVERIFY(grabs.isValid());
    run(steps, grabs.path());
    if (QTest::currentTestFailed())
        return;
    const QString gallery = QStringLiteral(KOPR_GALLERY_DIR "/") + qEnvironmentVariable("KOPR_PROGRAM");
    QVERIFY(QDir().mkpath(gallery));
    for (const QString& form : forms) {
        const QString file = form + QStringLiteral(".png");
        const QImage picture(grabs.filePath(file));
        QVERIFY2(!picture.isNull(), qPrintable(file));
        // A drawn form, not an empty window: more than one colour.
        const QImage small = picture.scaled(64, 64);
        bool varied = false;
        for (int y = 0; y < small.height() && !varied; ++y)
            for (int x = 0; x < small.width() && !varied; ++x)
                varied = small.pixel(x, y) != small.pixel(0, 0);
        QVERIFY2(varied, qPrintable(file));
        QFile::remove(gallery + QLatin1Char('/') + file);
        QVERIFY(QFile::copy(grabs.filePath(file), gallery + QLatin1Char('/') + file));
    }
}

void TestPrograms::endRequests_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("loggedIn");  // the main window was up: its unloading steps ran
    // A list, an editor and a report open in the main window.
    const QString working = QStringLiteral(
        "login;click:XPButton10;seen:frmMerch;open:frmTavel公告参数;seen:frmTavel公告参数;"
        "click:XPButton6;seen:frmSellDcheck");
    const struct {
        const char* name;
        int number;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& sig : signals_) {
        QTest::addRow("%s, list, editor and report open", sig.name) << working << sig.number << true;
        QTest::addRow("%s at the login window", sig.name) << "seen:frmLogin" << sig.number << false;
        // The question stays unanswered: the request answers it with its way out.
        QTest::addRow("%s while the main window asks 退出", sig.name)
            << working + QStringLiteral(";menu:文件(&F)/退出;modal") << sig.number << true;
    }
}

// The desktop's logout, a closed terminal and Ctrl+C end the program as its close box does:
// the main window's unloading steps run (its place is saved), status 0, no lock left.
void TestPrograms::endRequests()
{
    QFETCH(QString, steps);
    QFETCH(int, signal);
    QFETCH(bool, loggedIn);
    Outcome outcome;
    run(steps, QString(), signal, &outcome);
    if (QTest::currentTestFailed() || !loggedIn)
        return;
    const QString keys = outcome.settingsKeys.join(QLatin1Char(' '));
    QVERIFY2(outcome.settingsKeys.contains(QStringLiteral("Main/Left")), qPrintable(keys));
    QVERIFY2(outcome.settingsKeys.contains(QStringLiteral("Main/Top")), qPrintable(keys));
}

// The program keeps typed and stored passwords in its memory: it writes no core file and other
// processes cannot read it. The driver, loaded before it, still plays its steps.
void TestPrograms::notDumpable()
{
    Outcome outcome;
    run(QStringLiteral("login;dumpable;closebox"), QString(), 0, &outcome);
    QVERIFY2(outcome.output.contains("driver: dumpable=0"), outcome.output.constData());
}

void TestPrograms::readingStopped_data()
{
    QTest::addColumn<bool>("closeBox");  // the main window's close box, not 取消
    QTest::newRow("取消") << false;
    QTest::newRow("the main window's close box") << true;
}

// The VIN look-up reads the quality-certificate file with a stand-in reader that works without
// end: its progress window shows, and 取消 ends the reader with no message (the editor as it
// was), or the main window's close box ends the reader and the program, with status 0.
void TestPrograms::readingStopped()
{
    QFETCH(bool, closeBox);
    const QString reader = folder_.filePath(QStringLiteral("endless-reader.sh"));
    QFile script(reader);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho $$ > \"$HOME/reader.pid\"\nwhile :; do :; done\n");
    script.close();
    QVERIFY(QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString file = folder_.filePath(QStringLiteral("合格证.mdb"));
    QFile qc(file);
    QVERIFY(qc.open(QIODevice::WriteOnly));
    qc.close();

    QString steps = QStringLiteral("login;open:frmTavel公告参数;reader:%1;set:frmTavel公告参数/Text2=%2;"
                                   "set:frmTavel公告参数/Text1=LKR;click:Command5;seen:frmReadProgress;")
                        .arg(reader, file);
    steps += closeBox ? QStringLiteral("closebox") : QStringLiteral("click:cmdCancel;nobox;await:checked;closebox");
    QTemporaryDir grabs;
    QVERIFY(grabs.isValid());
    if (!closeBox)
        steps.replace(QStringLiteral("seen:frmReadProgress;"), QStringLiteral("grab:frmReadProgress;"));
    kopr::test::ClerkRun run;
    QVERIFY(run.start(program_, QStringLiteral(KOPR_CLERK_DRIVER), steps, password_, grabs.path()));
    const auto readerPid = [&run] {
        QFile pid(run.folder() + QStringLiteral("/reader.pid"));
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
    };
    if (!closeBox) {
        // The reader is gone while the program stays.
        QVERIFY2(run.waitForStep(QStringLiteral("no box")), run.output().constData());
        const qint64 pid = readerPid();
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        QCOMPARE(run.process().state(), QProcess::Running);
        QFile checked(run.folder() + QStringLiteral("/checked"));
        QVERIFY(checked.open(QIODevice::WriteOnly));
        checked.close();
    }
    run.finish();
    QVERIFY2(run.endedWell(), run.output().constData());
    const qint64 pid = readerPid();
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    if (!closeBox) {
        const QString gallery = QStringLiteral(KOPR_GALLERY_DIR "/") + qEnvironmentVariable("KOPR_PROGRAM");
        QVERIFY(QDir().mkpath(gallery));
        QFile::remove(gallery + QStringLiteral("/frmReadProgress.png"));
        QVERIFY(QFile::copy(grabs.filePath(QStringLiteral("frmReadProgress.png")),
                            gallery + QStringLiteral("/frmReadProgress.png")));
    }
}

void TestPrograms::run(const QString& steps, const QString& grabs, int signal, Outcome* outcome)
{
    kopr::test::ClerkRun run;
    QVERIFY(run.start(program_, QStringLiteral(KOPR_CLERK_DRIVER), steps, password_, grabs));
    if (signal != 0) {
        // The driver names each step as it takes it; the last one's work is done a moment later.
        QVERIFY2(run.waitForStep(steps.section(QLatin1Char(';'), -1)), run.output().constData());
        QTest::qWait(300);
        QVERIFY(::kill(pid_t(run.process().processId()), signal) == 0);
    }
    run.finish();
    const QByteArray output = run.output();
    QVERIFY2(run.process().exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(run.process().exitCode() == 0, output.constData());
    const QStringList locks = QDir(run.folder()).entryList({QStringLiteral("*.lock")}, QDir::Files);
    QVERIFY2(locks.isEmpty(), qPrintable(locks.join(QLatin1Char(' '))));
    // Its data closed: KOPR.mdb alone, no journal left beside it.
    const QStringList beside = QDir(folder_.path()).entryList({QStringLiteral("KOPR.mdb-*")}, QDir::Files);
    QVERIFY2(beside.isEmpty(), qPrintable(beside.join(QLatin1Char(' '))));
    // The settings may hold the outside servers' passwords.
    const QString settings = run.folder() + QStringLiteral("/config/Plenwick/Plenwick.conf");
    struct stat info = {};
    if (::stat(QFile::encodeName(settings).constData(), &info) == 0) {
        QVERIFY2((info.st_mode & 07777) == 0600, qPrintable(QString::number(info.st_mode & 07777, 8)));
        if (outcome)
            outcome->settingsKeys = QSettings(settings, QSettings::IniFormat).allKeys();
    }
    if (outcome)
        outcome->output = output;
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
