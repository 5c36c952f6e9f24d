// The built programs, started as a clerk starts them and ended each way a clerk can: every run
// must end with exit status 0 and leave no lock file behind. The steps are played inside the
// program by the clerk driver (ClerkDriver.cpp, preloaded). The forms a clerk opens are also
// pictured as the running program draws them (build/gallery/programs/<program>/).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ending_data();
    void ending();
    void formsOpened_data();
    void formsOpened();

private:
    // Runs the program with the driver's steps; pictures go into grabs when it is given.
    void run(const QString& steps, const QString& grabs = QString());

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

void TestPrograms::run(const QString& steps, const QString& grabs)
{
    QTemporaryDir temp;  // the program's lock folder and settings of this run alone
    QVERIFY(temp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("HOME"), temp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp.path());
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOPR_CLERK_DRIVER));
    env.insert(QStringLiteral("KOPR_DRIVE"), steps);
    env.insert(QStringLiteral("KOPR_DRIVE_PASSWORD"), password_);
    env.insert(QStringLiteral("KOPR_DRIVE_GRABS"), grabs);

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program_, {});
    QVERIFY(run.waitForStarted());
    if (!run.waitForFinished(60000))
        run.kill();
    QStringList lines = QString::fromUtf8(run.readAll()).split(QLatin1Char('\n'));
    // The offscreen platform says so for every fade step and window call it ignores.
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("This plugin does not support")); });
    const QByteArray output = lines.join(QLatin1Char('\n')).toUtf8();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(run.exitCode() == 0, output.constData());
    const QStringList locks = QDir(temp.path()).entryList({QStringLiteral("*.lock")}, QDir::Files);
    QVERIFY2(locks.isEmpty(), qPrintable(locks.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
