// The program's own message box (the real message service): its text is plain text, so that a
// file's or a record's name that looks like markup shows as it is, and a message of several
// lines keeps them.
#include "Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void textShowsAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");  // the lines the box shows
        QTest::newRow("a name that looks like markup")
            << QStringLiteral("文件 [<b>bold<br>line&amp;<i>ital.xlsx] 没有找到！") << 1;
        QTest::newRow("plain, two lines") << QStringLiteral("导入失败！\r\n文件 [清单.xlsx] 没有找到！") << 2;
    }
    void textShowsAsItIs()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QSize labelSize;
        int widest = 0;
        int lineHeight = 0;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                shown = label->text();
                format = label->textFormat();
                labelSize = label->size();
                for (const QString& line : text.split(QStringLiteral("\r\n")))
                    widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
                lineHeight = label->fontMetrics().lineSpacing();
            }
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        QCOMPARE(kopr::MsgBox(text, kopr::MsgIcon::Critical), kopr::MsgResult::Ok);
        QCOMPARE(shown, text);
        QCOMPARE(format, Qt::PlainText);
        // Every character of each line as typed, on as many lines as the text has.
        QVERIFY2(labelSize.width() >= widest, qPrintable(QString::number(labelSize.width())));
        QVERIFY2(labelSize.height() >= lines * lineHeight && labelSize.height() < (lines + 1) * lineHeight,
                 qPrintable(QString::number(labelSize.height())));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
