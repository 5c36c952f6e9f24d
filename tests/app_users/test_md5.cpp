/*
 * Checks Md5Hex, which returns a digest of 32 uppercase hex digits, or no value when it refuses
 * the text. Known digests cover short and long texts, and a sweep covers every length from 0 to
 * 200. The refusal cases are non-ASCII characters and texts longer than 32767 characters.
 */
#include "Md5.h"

#include <QTest>

class Md5Test : public QObject {
    Q_OBJECT
private slots:
    void rfc1321Suite_data();
    void rfc1321Suite();
    void everyLengthUpTo200();
    void refusals_data();
    void refusals();
};

void Md5Test::rfc1321Suite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QString() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("a") << QStringLiteral("a") << QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
    QTest::newRow("message digest") << QStringLiteral("message digest")
                                    << QStringLiteral("F96B697D7CB7938D525A2F31AAF161D0");
    QTest::newRow("alphabet") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                              << QStringLiteral("C3FCD3D76192E4007DFB496CCA67E13B");
    QTest::newRow("alphanumeric")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QStringLiteral("D174AB98D277D9F5A5611C2C9F419D9F");
    QTest::newRow("eight times 1234567890")
        << QStringLiteral("1234567890").repeated(8) << QStringLiteral("57EDF4A22BE3C955AC49DA2E2107B67A");
    // Control characters and DEL are ASCII too and keep their codes.
    QTest::newRow("DEL NUL SOH") << QString::fromLatin1("\x7f\x00\x01", 3)
                                 << QStringLiteral("5C06FB75702A1423F440CD79C2C99A23");
    // 32767 characters is the longest text accepted; refusals checks that 32768 is rejected.
    QTest::newRow("longest accepted") << QString(32767, QLatin1Char('a'))
                                      << QStringLiteral("F92977CA3046643F0E26DBCF945EC7DF");
}

void Md5Test::rfc1321Suite()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    const std::optional<QString> result = Md5Hex(text);
    QVERIFY(result);
    QCOMPARE(*result, digest);
}

// Every length across the 64-byte block and padding boundaries. The digests of the 201 texts,
// one per line, are digested once more by an independent MD5 program; the test compares that one
// value.
void Md5Test::everyLengthUpTo200()
{
    QStringList digests;
    for (int n = 0; n <= 200; ++n) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QChar(33 + (i * 31 + n * 7) % 94);
        const std::optional<QString> digest = Md5Hex(text);
        QVERIFY2(digest, qPrintable(QString::number(n)));
        QCOMPARE(digest->size(), 32);
        QCOMPARE(*digest, digest->toUpper());
        digests << *digest;
    }
    // Joins the 201 digests with newlines and digests that text, so the single expected value
    // covers every length.
    const std::optional<QString> overall = Md5Hex(digests.join(QLatin1Char('\n')));
    QVERIFY(overall);
    QCOMPARE(*overall, QStringLiteral("74A75343B45D7EC61BA5F0DB038920B4"));
}

void Md5Test::refusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese character") << QStringLiteral("密码");
    QTest::newRow("Chinese after ASCII") << QStringLiteral("abc王");
    // Latin-1 letters have a single byte in Latin-1, but not in the Chinese code page.
    QTest::newRow("accented letter") << QStringLiteral("café");
    QTest::newRow("full-width digit") << QStringLiteral("１２３");
    QTest::newRow("one character too long") << QString(32768, QLatin1Char('a'));
}

void Md5Test::refusals()
{
    QFETCH(QString, text);
    // A refusal is an empty optional, not an empty string.
    QVERIFY(!Md5Hex(text));
}

QTEST_GUILESS_MAIN(Md5Test)
#include "test_md5.moc"
