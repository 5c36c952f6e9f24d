// The program's own message box (the real message service): its text is plain text, so that a
// file's or a record's name that looks like markup shows as it is; its controls, format
// characters and line and paragraph separators show as their codes, so that no character is
// hidden, no text turned around and no line broken that the name does not break; a message of
// several lines keeps them; and a long name without break points shows whole, in lines that fit
// the screen the box stands on. The boxes of the workbook export and the import template show a
// folder's path so too.
#include "FlexGrid.h"
#include "Globals.h"
#include "ImportDialog.h"
#include "Services.h"
#include "TestEnvironment.h"
#include "modWrite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// What a box showed, taken while it stood.
struct Seen {
    bool shown = false;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QSize label;
    int lineHeight = 0;
    int leastWidth = 0;    // the label's widest part that cannot be broken (its widest line unwrapped)
    int neededHeight = 0;  // the height its lines take at its width
    QRect frame;
    QRect screenArea;  // the available area of the screen the box stands on
    QImage picture;
};

// Runs `step`, which shows one box, takes what the box shows once it stands and answers it
// with its first button.
Seen SeeBox(const std::function<void()>& step)
{
    Seen seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.shown = true;
            seen.text = label->text();
            seen.format = label->textFormat();
            seen.label = label->size();
            seen.lineHeight = label->fontMetrics().lineSpacing();
            seen.leastWidth = label->minimumSizeHint().width();
            seen.neededHeight = label->heightForWidth(label->width());
        }
        seen.frame = box->frameGeometry();
        seen.screenArea = box->screen()->availableGeometry();
        seen.picture = box->grab().toImage();
        box->buttons().constFirst()->click();
    });
    poll.start();
    step();
    return seen;
}

// Every character of the box's text on its label: no part that cannot be broken wider than the
// label (it would be cut at the label's right edge), every line within its height, and the box
// on its screen.
void VerifyWhole(const Seen& seen)
{
    QVERIFY(seen.shown);
    QCOMPARE(seen.format, Qt::PlainText);
    QVERIFY2(seen.leastWidth <= seen.label.width(),
             qPrintable(QStringLiteral("%1 of %2 px").arg(seen.leastWidth).arg(seen.label.width())));
    QVERIFY2(seen.neededHeight <= seen.label.height(),
             qPrintable(QStringLiteral("%1 of %2 px").arg(seen.neededHeight).arg(seen.label.height())));
    const QRect& f = seen.frame;
    QVERIFY2(seen.screenArea.contains(f),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())));
}

// The text with the line breaks the box put into a long run taken out: the breaks between
// lines that were there before are compared by their number.
QString Unbroken(QString text)
{
    return text.remove(QLatin1Char('\n'));
}

// The box's picture in the gallery, named after the row.
void KeepPicture(const Seen& seen)
{
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QDir gallery(QStringLiteral(KOPR_GALLERY_FOLDER));
    QVERIFY(gallery.mkpath(QStringLiteral(".")));
    QVERIFY(seen.picture.save(gallery.filePath(QStringLiteral("message-box-%1.png").arg(name))));
}

}  // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void textShowsAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lines");  // the lines the box shows
        const QString markup = QStringLiteral("文件 [<b>bold<br>line&amp;<i>ital.xlsx] 没有找到！");
        QTest::newRow("a name that looks like markup") << markup << markup << 1;
        const QString twoLines = QStringLiteral("导入失败！\r\n文件 [清单.xlsx] 没有找到！");
        QTest::newRow("plain, two lines") << twoLines << twoLines << 2;
        // Shown as 发票xslx.jpg] 没有找到！ turned around if the override were kept.
        QTest::newRow("right-to-left override")
            << QStringLiteral("文件 [发票\u202Egpj.xlsx] 没有找到！")
            << QStringLiteral("文件 [发票\\u202egpj.xlsx] 没有找到！") << 1;
        // One file's name, not …/合同.pdf and, on a line of its own, a 附件.mdb.
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("文件 [合同.pdf\u2028附件.mdb\u2029b.mdb] 没有找到！")
            << QStringLiteral("文件 [合同.pdf\\u2028附件.mdb\\u2029b.mdb] 没有找到！") << 1;
        // Drawn as nothing they would read 发票.mdb.mdb.
        QTest::newRow("invisible characters")
            << QStringLiteral("文件 [发票\u200B\u2060\uFEFF\u00AD.mdb.mdb] 没有找到！")
            << QStringLiteral("文件 [发票\\u200b\\u2060\\ufeff\\xad.mdb.mdb] 没有找到！") << 1;
        // A line break of the message is kept, any other control shows as its code.
        QTest::newRow("a tab, a lone carriage return")
            << QStringLiteral("导入失败！\na\tb\rc.xlsx") << QStringLiteral("导入失败！\na\\x09b\\x0dc.xlsx") << 2;
    }
    void textShowsAsItIs()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        const Seen seen = SeeBox([&] { QCOMPARE(kopr::MsgBox(text, kopr::MsgIcon::Critical), kopr::MsgResult::Ok); });
        QCOMPARE(seen.text, shown);
        VerifyWhole(seen);
        // On as many lines as the text has.
        QVERIFY2(seen.label.height() >= lines * seen.lineHeight && seen.label.height() < (lines + 1) * seen.lineHeight,
                 qPrintable(QString::number(seen.label.height())));
    }

    // A name of 250 characters without a break point, in a box on a screen of 800 x 600, 1024 x
    // 768 or 1280 x 800 pixels (where it was cut after about 115 characters): broken into lines
    // that fit the box, the whole name shown, its extension with it.
    void longNameShowsWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QSize>("screenSize");
        const QString latin = QStringLiteral("certificate-") + QStringLiteral("0123456789").repeated(23)
                              + QStringLiteral("copy.mdb");
        // Escaped controls are never broken in their middle.
        QString overridden = QStringLiteral("certificate\u202E") + QStringLiteral("0123456789\u202E").repeated(20)
                             + QStringLiteral("gpj.mdb");
        for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)}) {
            const QByteArray screen = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            QTest::addRow("250 characters, %s", screen.constData()) << latin << latin << size;
            QTest::addRow("overrides, %s", screen.constData())
                << overridden << QString(overridden).replace(QChar(0x202E), QStringLiteral("\\u202e")) << size;
        }
    }
    void longNameShowsWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QSize, screenSize);
        QScreen* screen = kopr::test::ScreenOfSize(screenSize);
        QVERIFY2(screen, "no such screen: run under message-box-screens.json");
        QMainWindow main;
        QVERIFY(kopr::test::ShowActiveOnScreen(main, screen));

        const QString message = QStringLiteral("无法读取文件 [/tmp/%1]：不是可读的 Access 数据库文件");
        const Seen seen = SeeBox([&] { kopr::MsgBox(message.arg(name), kopr::MsgIcon::Critical); });
        KeepPicture(seen);
        QCOMPARE(seen.screenArea, screen->availableGeometry());
        VerifyWhole(seen);
        QCOMPARE(Unbroken(seen.text), message.arg(shown));
        // Broken in lines, each a line of the label: no code cut in two.
        const QStringList lines = seen.text.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 3, qPrintable(seen.text));
        for (const QString& line : lines)
            QVERIFY2(!line.endsWith(QLatin1Char('\\')) && !line.contains(QRegularExpression(QStringLiteral("\\\\u[0-9a-f]{0,3}$"))),
                     qPrintable(line));
    }

    // The workbook export's failure, the workbook written that nothing opened, the missing
    // import template: each names a folder whose name holds a right-to-left override, and
    // shows it as it is, so that the rest of the box does not read backwards.
    void pathBoxesShowThePathAsItIs_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("shown");  // how the box's text starts; %1 the test's folder
        QTest::newRow("export failure")
            << "export failure" << QStringLiteral("导出Excel失败！\n无法创建文件夹 %1导出\\u202exslx.exe/报表");
        QTest::newRow("workbook written")
            << "workbook written" << QStringLiteral("工作簿已写到：\n%1导出\\u202exslx.exe/报表_");
        QTest::newRow("template missing")
            << "template missing" << QStringLiteral("文件 [%1程序\\u202eexe.文件夹/导入模版/Tavel公告参数A.xls] 没有找到！");
    }
    void pathBoxesShowThePathAsItIs()
    {
        QFETCH(QString, step);
        QFETCH(QString, shown);
        kopr::test::TestEnvironment env;
        kopr::SetMessageService(nullptr);  // the real box
        kopr::test::FailingShell shell;
        kopr::SetShellService(&shell);
        const auto restore = qScopeGuard([&env] {
            kopr::SetShellService(&env.shell);
            kopr::exchange::SetExportFolder(QString());
            kopr::SetProgramFolder(env.folder());
        });
        const QString folder = env.path(QStringLiteral("导出\u202Exslx.exe"));
        kopr::exchange::FlexGrid grid;
        grid.Reset(2, {{QStringLiteral("编号"), QStringLiteral("名称")}, {QStringLiteral("1"), QStringLiteral("甲")}});

        Seen seen;
        if (step == QLatin1String("export failure")) {
            // A file where the folder would be: no folder can be made under it.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            kopr::exchange::SetExportFolder(folder + QStringLiteral("/报表"));
            seen = SeeBox([&] { QCOMPARE(ExportGridToExcel(grid, QStringLiteral("报表")), QString()); });
        } else if (step == QLatin1String("workbook written")) {
            kopr::exchange::SetExportFolder(folder);
            seen = SeeBox([&] { QVERIFY(!ExportGridToExcel(grid, QStringLiteral("报表")).isEmpty()); });
            QCOMPARE(shell.opened.size(), 1);
        } else {
            kopr::exchange::ImportDialog* dialog = kopr::exchange::ImportDialog::Show(QStringLiteral("导EXCALL表"));
            QVERIFY(dialog);
            kopr::SetProgramFolder(env.path(QStringLiteral("程序\u202Eexe.文件夹")));
            seen = SeeBox([&] { dialog->ShowImportTemplate(); });
        }
        KeepPicture(seen);
        VerifyWhole(seen);
        QVERIFY2(Unbroken(seen.text).startsWith(Unbroken(shown.arg(env.folder()))), qPrintable(seen.text));
        QVERIFY2(!seen.text.contains(QChar(0x202E)), qPrintable(seen.text));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
