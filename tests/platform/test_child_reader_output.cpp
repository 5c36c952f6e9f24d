// What the program makes of a child reader's output (platform/ChildReader.cpp), through the sheet
// and Access-file readings, with stand-in readers that write prepared output: a row or column
// beyond what was asked, or a value beyond the header's columns, ends the reader at once as
// malformed output (never only at the output cap), and rows read exactly however the pipe cuts
// them into pieces.
#include "AccessFile.h"
#include "ChildReader.h"
#include "ReaderProtocol.h"
#include "ShownText.h"
#include "TestEnvironment.h"
#include "Workbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>

namespace {

namespace tag = kopr::reader::tag;

// A reader's output, written as platform/ReaderProtocol.h lays it out.
class Output {
public:
    Output& header(int columns)
    {
        bytes_.append(kopr::reader::kMagic, qsizetype(kopr::reader::kMagicSize));
        little(quint64(columns), 4);
        for (int i = 0; i < columns; ++i)
            string(QByteArray(1, char('A' + i % 26)));
        return *this;
    }
    Output& row()
    {
        bytes_.append(tag::kRow);
        return *this;
    }
    Output& null()
    {
        bytes_.append(tag::kNull);
        return *this;
    }
    Output& text(const QByteArray& utf8, char kind = tag::kText)
    {
        bytes_.append(kind);
        string(utf8);
        return *this;
    }
    Output& whole(qint64 v)
    {
        bytes_.append(tag::kWhole);
        little(quint64(v), 8);
        return *this;
    }
    Output& floating(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        bytes_.append(tag::kFloating);
        little(bits, 8);
        return *this;
    }
    Output& flag(bool v)
    {
        bytes_.append(tag::kFlag);
        bytes_.append(char(v ? 1 : 0));
        return *this;
    }
    Output& end(int rows)
    {
        bytes_.append(tag::kEnd);
        little(quint64(rows), 8);
        return *this;
    }
    // `count` rows of `columns` short texts.
    Output& rows(int count, int columns)
    {
        for (int r = 0; r < count; ++r) {
            row();
            for (int c = 0; c < columns; ++c)
                text(QByteArray::number(r + 1) + char('a' + c));
        }
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

private:
    void little(quint64 v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.append(char((v >> (8 * i)) & 0xff));
    }
    void string(const QByteArray& s)
    {
        little(quint64(s.size()), 4);
        bytes_.append(s);
    }

    QByteArray bytes_;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// How a stand-in reader writes its output.
enum class Writes {
    Once,     // head and body as the pipe takes them, then exit status 0
    Forever,  // head, then body over and over until it is ended
    Pieces,   // head and body a few bytes at a time, each piece by a process of its own
};

// Writes a stand-in reader that ignores its arguments and writes head and body; returns its path.
QString standIn(const kopr::test::TestEnvironment& env, const QByteArray& head, const QByteArray& body,
                Writes writes, int pieceBytes = 0)
{
    const QString headPath = env.path(QStringLiteral("head.bin"));
    const QString bodyPath = env.path(QStringLiteral("body.bin"));
    const QString allPath = env.path(QStringLiteral("all.bin"));
    const QString program = env.path(QStringLiteral("stand-in-reader.sh"));
    QString commands;
    switch (writes) {
    case Writes::Once:
        commands = QStringLiteral("cat '%1' '%2'\n").arg(headPath, bodyPath);
        break;
    case Writes::Forever:
        commands = QStringLiteral("cat '%1'\nwhile :; do cat '%2' || exit 0; done\n").arg(headPath, bodyPath);
        break;
    case Writes::Pieces:
        commands = QStringLiteral("size=$(wc -c < '%1'); i=0\n"
                                  "while [ $((i * %2)) -lt $size ]; do\n"
                                  "  dd if='%1' bs=%2 skip=$i count=1 status=none; i=$((i + 1))\n"
                                  "done\n")
                       .arg(allPath)
                       .arg(pieceBytes);
        break;
    }
    if (!writeFile(headPath, head) || !writeFile(bodyPath, body) || !writeFile(allPath, head + body)
        || !writeFile(program, QStringLiteral("#!/bin/sh\n%1").arg(commands).toUtf8())
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return program;
}

// A stand-in reader that runs `commands` (sh), in which %1, %2 and %3 name files holding head,
// row and end; returns its path.
QString scriptedStandIn(const kopr::test::TestEnvironment& env, const QByteArray& head, const QByteArray& row,
                        const QByteArray& end, const QString& commands)
{
    const QString headPath = env.path(QStringLiteral("head.bin"));
    const QString rowPath = env.path(QStringLiteral("row.bin"));
    const QString endPath = env.path(QStringLiteral("end.bin"));
    const QString program = env.path(QStringLiteral("scripted-reader.sh"));
    if (!writeFile(headPath, head) || !writeFile(rowPath, row) || !writeFile(endPath, end)
        || !writeFile(program, QStringLiteral("#!/bin/sh\n%1\n").arg(commands.arg(headPath, rowPath, endPath)).toUtf8())
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return program;
}

// Streams H_CL of `file` with the reader set: how many rows were handed on before the reading
// failed, -1 when it did not fail.
qint64 RowsHandedBeforeFailing(const QString& file, QString* error)
{
    qint64 handed = 0;
    const bool read = kopr::access::StreamTable(file, QStringLiteral("H_CL"), nullptr,
                                                [&](const QStringList&, QVariantList&) {
                                                    ++handed;
                                                    return true;
                                                },
                                                nullptr, error);
    return read ? -1 : handed;
}

const QString kMalformed = QStringLiteral("读取程序的输出不完整或格式有误，文件可能已损坏");

QVariantList values(std::initializer_list<QVariant> list)
{
    return QVariantList(list);
}

}  // namespace

class TestChildReaderOutput : public QObject {
    Q_OBJECT
private slots:
    // A sheet reading asks for rows 1 to lastRow and `columns` columns. Stand-ins that write
    // forever would, unchecked, run to the output cap (a different message) holding every row.
    void sheetOutputStaysInTheAskedRange_data()
    {
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<int>("rows");  // rows read; -1 = refused as malformed output
        QTest::newRow("the asked rows") << 3 << 2 << Output().header(2).bytes()
                                        << Output().rows(3, 2).end(3).bytes() << false << 3;
        QTest::newRow("fewer rows than asked") << 3 << 2 << Output().header(2).bytes()
                                               << Output().rows(1, 2).end(1).bytes() << false << 1;
        QTest::newRow("a row past the last row, then the end")
            << 3 << 2 << Output().header(2).bytes() << Output().rows(4, 2).end(4).bytes() << false << -1;
        QTest::newRow("rows without end") << 3 << 2 << Output().header(2).bytes()
                                          << Output().rows(1000, 2).bytes() << true << -1;
        QTest::newRow("a row when none was asked") << 0 << 2 << Output().header(2).bytes()
                                                   << Output().rows(1, 2).end(1).bytes() << false << -1;
        QTest::newRow("more columns than asked") << 3 << 2 << Output().header(3).bytes()
                                                 << Output().rows(1, 3).end(1).bytes() << false << -1;
        QTest::newRow("a value more than the columns, without end")
            << 3 << 2 << Output().header(2).bytes() << Output().row().text("x").text("y").text("z").bytes()
            << true << -1;
    }
    void sheetOutputStaysInTheAskedRange()
    {
        QFETCH(int, lastRow);
        QFETCH(int, columns);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(bool, endless);
        QFETCH(int, rows);
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::workbook::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::workbook::SetReaderProgram(real); });
        const QString program = standIn(env, head, body, endless ? Writes::Forever : Writes::Once);
        QVERIFY(!program.isEmpty());
        kopr::workbook::SetReaderProgram(program);
        const QString file = env.path(QStringLiteral("sheet.xlsx"));
        QVERIFY(writeFile(file, "PK"));

        QList<QVariantList> read;
        QString error;
        const bool ok = kopr::workbook::ReadSheet(file, QStringLiteral("Sheet1"), lastRow, columns, &read,
                                                  &error);
        if (rows < 0) {
            QVERIFY(!ok);
            QCOMPARE(error, QStringLiteral("无法读取文件 [%1]：").arg(file) + kMalformed);
            QVERIFY(read.isEmpty());
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(read.size(), rows);
        QCOMPARE(read.last(), values({QString::number(rows) + u'a', QString::number(rows) + u'b'}));
    }

    // An Access-file reading has no row range: there a value beyond the header's columns ends
    // the reader at once, after the rows before it were handed on.
    void accessValueBeyondTheColumnsEndsTheReader()
    {
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString program =
            standIn(env, Output().header(2).bytes(), Output().row().whole(1).null().null().bytes(),
                    Writes::Forever);
        QVERIFY(!program.isEmpty());
        kopr::access::SetReaderProgram(program);
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));

        QString error;
        QCOMPARE(RowsHandedBeforeFailing(file, &error), 1);
        QCOMPARE(error, QStringLiteral("无法读取文件 [%1]：").arg(file) + kMalformed);
    }

    // The bound a reader says for its output (standard error, ReaderProtocol.h) ends it once its
    // output passes it, and can only lower the program's own cap, never raise it.
    void saidBoundOnlyLowersTheCap_data()
    {
        QTest::addColumn<qint64>("said");
        QTest::addColumn<bool>("lowers");
        QTest::newRow("below the cap") << qint64(6000) << true;
        QTest::newRow("above the cap") << (qint64(1) << 40) << false;
    }
    void saidBoundOnlyLowersTheCap()
    {
        QFETCH(qint64, said);
        QFETCH(bool, lowers);
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QByteArray row = Output().row().text("0123456789").bytes();
        // Rows a few thousand at a time, so that the cap of a few MB is reached in a moment.
        const QString program = scriptedStandIn(
            env, Output().header(1).bytes(), row.repeated(4096), QByteArray(),
            QStringLiteral("echo '@bound ") + QString::number(said)
                + QStringLiteral("' >&2\ncat '%1'\nwhile :; do cat '%2' || exit 0; done"));
        QVERIFY(!program.isEmpty());
        kopr::access::SetReaderProgram(program);
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));

        QString error;
        const qint64 handed = RowsHandedBeforeFailing(file, &error);
        const qint64 cap = lowers ? said : kopr::access::OutputCap(QFileInfo(file).size());
        QCOMPARE(error, QStringLiteral("无法读取文件 [%1]：读取程序的输出超过 %2 MB 的上限，已被停止，文件可能已损坏")
                            .arg(file)
                            .arg((cap + (1 << 20) - 1) >> 20));
        // Ended once it passed the cap, what the pipe held then aside.
        QVERIFY2(handed * row.size() <= cap && handed * row.size() > cap - (qint64(1) << 20) - row.size(),
                 qPrintable(QString::number(handed)));
    }

    // A reader's description reaches the clerk's message with its control characters written out.
    void controlCharactersOfADescriptionAreEscaped()
    {
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString program = scriptedStandIn(
            env, QByteArray(), QByteArray(), QByteArray(),
            QStringLiteral("printf 'kopr-mdbread: column A\\037B\\177C holds no date\\n' >&2\nexit %1")
                .arg(kopr::reader::kBadRows));
        QVERIFY(!program.isEmpty());
        kopr::access::SetReaderProgram(program);
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));
        kopr::access::Table table;
        QString error;
        QVERIFY(!kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error));
        QCOMPARE(error, QStringLiteral("无法读取文件 [%1]：表 H_CL 的数据已损坏（column A\\x1fB\\x7fC holds no date）").arg(file));
    }

    // Controls, format characters (direction controls, invisible ones) and the line and
    // paragraph separators are written out as their codes, by size: \xNN, \uNNNN, \UNNNNNNNN.
    // Other characters, right-to-left letters and spaces among them, stay as they are.
    void controlsAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("C0 and C1 controls")
            << QStringLiteral("a\tb\u001Fc\u007Fd\u0085e") << QStringLiteral("a\\x09b\\x1fc\\x7fd\\x85e");
        const char16_t directions[] = {0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C,
                                       0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
        for (const char16_t u : directions) {
            const QString hex = QString::number(unsigned(u), 16).rightJustified(4, QLatin1Char('0'));
            QTest::addRow("U+%s", qPrintable(hex.toUpper()))
                << QStringLiteral("发票") + QChar(u) + QStringLiteral("gpj.mdb")
                << QStringLiteral("发票\\u") + hex + QStringLiteral("gpj.mdb");
        }
        // Drawn as a line break: one name would read as two files.
        QTest::newRow("U+2028 line separator")
            << QStringLiteral("合同.pdf\u2028附件.mdb") << QStringLiteral("合同.pdf\\u2028附件.mdb");
        QTest::newRow("U+2029 paragraph separator")
            << QStringLiteral("合同.pdf\u2029附件.mdb") << QStringLiteral("合同.pdf\\u2029附件.mdb");
        // Drawn as nothing: 发票 + these + .mdb.mdb would read 发票.mdb.mdb.
        QTest::newRow("U+200B zero-width space")
            << QStringLiteral("发票\u200B.mdb.mdb") << QStringLiteral("发票\\u200b.mdb.mdb");
        QTest::newRow("U+2060 word joiner")
            << QStringLiteral("发票\u2060.mdb.mdb") << QStringLiteral("发票\\u2060.mdb.mdb");
        QTest::newRow("U+FEFF byte-order mark")
            << QStringLiteral("发票\uFEFF.mdb.mdb") << QStringLiteral("发票\\ufeff.mdb.mdb");
        QTest::newRow("all three")
            << QStringLiteral("发票\u200B\u2060\uFEFF.mdb.mdb") << QStringLiteral("发票\\u200b\\u2060\\ufeff.mdb.mdb");
        // A format character below U+0100 takes the short form, as the controls do.
        QTest::newRow("U+00AD soft hyphen")
            << QStringLiteral("发票\u00AD.mdb") << QStringLiteral("发票\\xad.mdb");
        // Joiners draw as nothing between letters that do not join.
        QTest::newRow("joiners") << QStringLiteral("a\u200Db\u200Cc") << QStringLiteral("a\\u200db\\u200cc");
        // Beyond U+FFFF (a surrogate pair): the long form, the pair as one character.
        QTest::newRow("U+E0001 language tag")
            << QStringLiteral("发票") + QString::fromUcs4(U"\U000E0001") + QStringLiteral(".mdb")
            << QStringLiteral("发票\\U000e0001.mdb");
        QTest::newRow("a letter beyond U+FFFF") << QString::fromUcs4(U"\U00020000.mdb") << QString::fromUcs4(U"\U00020000.mdb");
        QTest::newRow("right-to-left letters and spaces")
            << QStringLiteral("\u05D0\u0627 a\u00A0b\u3000中文.mdb") << QStringLiteral("\u05D0\u0627 a\u00A0b\u3000中文.mdb");
        QTest::newRow("markup") << QStringLiteral("<b>x</b>&amp;") << QStringLiteral("<b>x</b>&amp;");
        // Escaping an escaped text changes nothing.
        QTest::newRow("escaped before") << QStringLiteral("发票\\u202egpj\\x09.mdb") << QStringLiteral("发票\\u202egpj\\x09.mdb");
    }
    void controlsAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(kopr::EscapeControls(text), escaped);
    }

    // A name broken into lines for a tooltip or a box, at every width from one pixel to its own:
    // the lines give the name back, none is wider than the width unless it holds a single
    // character or code, and no code is cut in two.
    void linesFitWithoutCuttingACode_data()
    {
        QTest::addColumn<QString>("text");  // as EscapeControls writes it
        QTest::newRow("overrides")
            << kopr::EscapeControls(QStringLiteral("certificate\u202E0123456789\u202Egpj.mdb"));
        QTest::newRow("Chinese, separators, soft hyphen")
            << kopr::EscapeControls(QStringLiteral("合同\u2028附件\u00AD发票\uFEFF.mdb"));
        QTest::newRow("beyond U+FFFF")
            << kopr::EscapeControls(QStringLiteral("发票") + QString::fromUcs4(U"\U000E0001x\U00020000") + QStringLiteral(".mdb"));
        // The mark would join the code's last digit as one character.
        QTest::newRow("a combining mark after a code") << kopr::EscapeControls(QStringLiteral("e\u202E\u0301x.mdb"));
        // A letter that joins the character after it (U+0D4E, a prepended one) would join the
        // code's backslash.
        QTest::newRow("a prepended letter before a code") << kopr::EscapeControls(QStringLiteral("\u0D4E\u202Ex.mdb"));
    }
    void linesFitWithoutCuttingACode()
    {
        QFETCH(QString, text);
        const QFontMetrics metrics(QGuiApplication::font());
        static const QRegularExpression code(QStringLiteral("\\\\(x[0-9a-f]{2}|u[0-9a-f]{4}|U[0-9a-f]{8})"));
        QList<std::pair<qsizetype, qsizetype>> codes;
        for (auto found = code.globalMatch(text); found.hasNext();) {
            const QRegularExpressionMatch match = found.next();
            codes << std::pair(match.capturedStart(), match.capturedEnd());
        }
        QVERIFY(!codes.isEmpty());
        for (int width = 1; width <= metrics.horizontalAdvance(text); ++width) {
            const QStringList lines = kopr::FitToWidth(text, metrics, width);
            QCOMPARE(lines.join(QString()), text);
            qsizetype end = 0;
            for (const QString& line : lines) {
                const bool single = line.size() == 1 || (line.size() == 2 && line.at(0).isHighSurrogate())
                                    || code.match(line).capturedLength() == line.size();
                QVERIFY2(metrics.horizontalAdvance(line) <= width || single,
                         qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(line)));
                end += line.size();
                for (const auto& [start, stop] : codes)
                    QVERIFY2(end <= start || end >= stop, qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(line)));
            }
        }
    }

    // A file of an odd name that cannot be read is named in the clerk's message as it is: its
    // direction controls, separators and invisible characters written out, so that the name and
    // extension shown are the file's.
    void aFileNameInAMessageIsEscaped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup") << QStringLiteral("<b>bold<br>line&amp;<i>ital.mdb")
                                << QStringLiteral("<b>bold<br>line&amp;<i>ital.mdb");
        QTest::newRow("right-to-left override")
            << QStringLiteral("发票\u202Egpj.mdb") << QStringLiteral("发票\\u202egpj.mdb");
        QTest::newRow("isolates") << QStringLiteral("a\u2067xyz\u2069.mdb")
                                  << QStringLiteral("a\\u2067xyz\\u2069.mdb");
        // One file, not …/合同.pdf and, on a line of its own, a 附件.mdb.
        QTest::newRow("line separator") << QStringLiteral("合同.pdf\u2028附件.mdb")
                                        << QStringLiteral("合同.pdf\\u2028附件.mdb");
        QTest::newRow("invisible characters") << QStringLiteral("发票\u200B\u2060\uFEFF.mdb.mdb")
                                              << QStringLiteral("发票\\u200b\\u2060\\ufeff.mdb.mdb");
    }
    void aFileNameInAMessageIsEscaped()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        kopr::test::TestEnvironment env(false);
        const QString file = env.path(name);
        QVERIFY(QFile::copy(env.copyFixture(QStringLiteral("qc-sample.mdb")), file));
        kopr::access::Table table;
        QString error;
        QVERIFY(!kopr::access::ReadTable(file, QStringLiteral("NOPE"), &table, &error));
        QCOMPARE(error, QStringLiteral("数据库 %1 中没有表 NOPE").arg(env.path(shown)));
    }

    // A reading is ended when its reader stalls, never for the time it takes: a reader that
    // goes longer than the quiet spell without output but works meanwhile, or writes now and
    // then, reads whole; one that neither writes nor works is ended soon after the spell.
    void onlyAStalledReaderIsEnded_data()
    {
        QTest::addColumn<QString>("commands");  // %1 head, %2 a row, %3 the end of `rows` rows
        QTest::addColumn<int>("rows");          // -1: ended as stalled
        QTest::newRow("stalls after a row") << QStringLiteral("cat '%1' '%2'\nexec sleep 60") << -1;
        // Three to four seconds of processor work in the reader's own process, then its rows.
        QTest::newRow("works silently, then writes")
            << QStringLiteral("exec bash -c 'end=$((SECONDS + 4)); while [ $SECONDS -lt $end ]; do :; done; "
                              "cat \"$0\" \"$1\" \"$1\" \"$2\"' '%1' '%2' '%3'")
            << 2;
        QTest::newRow("writes a row now and then") << QStringLiteral("cat '%1'\nfor i in 1 2 3 4 5; do sleep 0.6; "
                                                                     "cat '%2'; done\ncat '%3'")
                                                   << 5;
    }
    void onlyAStalledReaderIsEnded()
    {
        QFETCH(QString, commands);
        QFETCH(int, rows);
        kopr::test::TestEnvironment env(false);
        const QString program = scriptedStandIn(env, Output().header(2).bytes(), Output().rows(1, 2).bytes(),
                                                Output().end(qMax(rows, 0)).bytes(), commands);
        QVERIFY(!program.isEmpty());
        constexpr int kQuietMs = 1000;
        const kopr::child::TimeLimit limit{-1, kQuietMs};

        QElapsedTimer clock;
        clock.start();
        const kopr::child::Outcome outcome =
            kopr::child::Run(program, {}, limit, QStringLiteral("scripted-reader: "));
        const qint64 ms = clock.elapsed();
        if (rows < 0) {
            QCOMPARE(outcome.kind, kopr::child::Outcome::Stalled);
            QCOMPARE(kopr::child::FailureReason(outcome, program, limit),
                     QStringLiteral("读取程序已有 1 秒毫无进展，已被停止，文件可能已损坏"));
            QVERIFY2(ms < 30000, qPrintable(QStringLiteral("%1 ms").arg(ms)));  // not the 60 s of its sleep
            return;
        }
        QCOMPARE(outcome.kind, kopr::child::Outcome::Done);
        QCOMPARE(outcome.rows.size(), rows);
        QVERIFY2(ms > 2 * kQuietMs, qPrintable(QStringLiteral("%1 ms: no quiet spell to outlast").arg(ms)));
    }

    // Whatever pieces the output arrives in (cut inside tags, lengths and UTF-8 characters, or
    // a long text spread over many reads of the pipe), every value reads exactly.
    void rowsReadExactlyFromPieces_data()
    {
        QTest::addColumn<int>("pieceBytes");  // 0 = as the pipe takes it
        QTest::addColumn<int>("longText");    // characters of the long text in the second row
        QTest::newRow("at once") << 0 << 3;
        QTest::newRow("one byte at a time") << 1 << 3;
        QTest::newRow("five bytes at a time") << 5 << 3;
        // 600 KB of UTF-8: many reads of the pipe.
        QTest::newRow("a long text") << 0 << 200000;
    }
    void rowsReadExactlyFromPieces()
    {
        QFETCH(int, pieceBytes);
        QFETCH(int, longText);
        const QString chinese = QString(longText, QChar(0x8F66));  // 车
        const QByteArray body = Output()
                                    .row()
                                    .null()
                                    .text("")
                                    .text("LKR 运输车")
                                    .text("2024-01-31 10:00:00", tag::kDate)
                                    .whole(-5)
                                    .floating(1.5)
                                    .flag(true)
                                    .row()
                                    .text(chinese.toUtf8())
                                    .null()
                                    .text("x")
                                    .null()
                                    .whole(Q_INT64_C(1) << 40)
                                    .floating(-0.25)
                                    .flag(false)
                                    .end(2)
                                    .bytes();
        kopr::test::TestEnvironment env(false);
        const QString real = kopr::access::ReaderProgram();
        const auto restore = qScopeGuard([real] { kopr::access::SetReaderProgram(real); });
        const QString program = standIn(env, Output().header(7).bytes(), body,
                                        pieceBytes > 0 ? Writes::Pieces : Writes::Once, pieceBytes);
        QVERIFY(!program.isEmpty());
        kopr::access::SetReaderProgram(program);
        const QString file = env.copyFixture(QStringLiteral("qc-sample.mdb"));

        kopr::access::Table table;
        QString error;
        QVERIFY2(kopr::access::ReadTable(file, QStringLiteral("H_CL"), &table, &error), qPrintable(error));
        QCOMPARE(table.columns, QStringList({"A", "B", "C", "D", "E", "F", "G"}));
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows.at(0), values({QVariant(), QString(""), QStringLiteral("LKR 运输车"),
                                           QStringLiteral("2024-01-31 10:00:00"), qlonglong(-5), 1.5, true}));
        QCOMPARE(table.rows.at(1), values({chinese, QVariant(), QStringLiteral("x"), QVariant(),
                                           qlonglong(1) << 40, -0.25, false}));
    }
};

QTEST_MAIN(TestChildReaderOutput)
#include "test_child_reader_output.moc"
