// bench_childreader: how long the program's side of a sheet reading takes (kopr::workbook::
// ReadSheet on the GUI thread: the child reader's output taken from the pipe and parsed into
// rows) and how much memory the program holds meanwhile, with stand-in readers that write the
// output layout (platform/ReaderProtocol.h) as fast as the pipe takes it:
//   long texts   3 000 rows x 100 columns asked; every cell a text of 32 767 Chinese characters
//                (what a small .xlsx whose cells all name one such shared string gives), rows
//                without end, so the output cap ends the reading
//   past range   3 000 rows x 143 columns asked; rows of 143 short texts without end
//   3000 rows    3 000 rows x 143 columns asked and given, each cell a short text: an ordinary
//                import's reading
// Prints per case how the reading ended, its time in milliseconds and the program's peak
// resident memory during it above what it held before (MB). Target: no case holds the GUI thread
// more than a few seconds, and memory stays near what the kept rows need (3 000 x 143 short
// texts: a few tens of MB). The exit status is 0 whether or not they are met.
//
//   bench_childreader [case...]        (default: every case)
#include "Workbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>

namespace {

void little(QByteArray& out, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

QByteArray header(int columns)
{
    QByteArray out("KMR1");
    little(out, quint64(columns), 4);
    for (int i = 0; i < columns; ++i)
        little(out, 0, 4);
    return out;
}

QByteArray row(int columns, const QByteArray& text)
{
    QByteArray out(1, 'R');
    for (int i = 0; i < columns; ++i) {
        out.append('S');
        little(out, quint64(text.size()), 4);
        out.append(text);
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program's resident memory: now, and the peak since the last reset.
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Case {
    const char* name;
    int lastRow;
    int columns;
    QByteArray text;  // each cell's text
    int rows;         // rows written before the end mark; -1 = rows without end
};

void run(const QTemporaryDir& dir, const Case& c)
{
    const QString head = dir.filePath(QStringLiteral("head.bin"));
    const QString body = dir.filePath(QStringLiteral("body.bin"));
    const QString script = dir.filePath(QStringLiteral("reader.sh"));
    const QByteArray oneRow = row(c.columns, c.text);
    QByteArray bodyBytes;
    QString commands;
    if (c.rows < 0) {
        // Enough rows per cat that starting it costs nothing beside the parsing.
        while (bodyBytes.size() < (1 << 20))
            bodyBytes += oneRow;
        commands = QStringLiteral("while :; do cat '%1' || exit 0; done\n").arg(body);
    } else {
        for (int i = 0; i < c.rows; ++i)
            bodyBytes += oneRow;
        bodyBytes += 'E';
        little(bodyBytes, quint64(c.rows), 8);
        commands = QStringLiteral("exec cat '%1'\n").arg(body);
    }
    if (!writeFile(head, header(c.columns)) || !writeFile(body, bodyBytes)
        || !writeFile(script, QStringLiteral("#!/bin/sh\ncat '%1'\n%2").arg(head, commands).toUtf8())
        || !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::printf("%-12s cannot write the stand-in reader\n", c.name);
        return;
    }
    kopr::workbook::SetReaderProgram(script);

    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QList<QVariantList> rows;
    QString error;
    const bool ok = kopr::workbook::ReadSheet(script, QStringLiteral("Sheet1"), c.lastRow, c.columns,
                                              &rows, &error);
    const qint64 ms = timer.elapsed();
    const qint64 peak = statusKb("VmHWM:");
    const QString ending = ok ? QStringLiteral("%1 rows").arg(rows.size()) : error.section(QStringLiteral("："), 1);
    std::printf("%-12s %8lld ms %8.1f MB  %s\n", c.name, qlonglong(ms), double(peak - before) / 1024.0,
                ending.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QByteArray longText = QString(32767, QChar(0x4E2D)).toUtf8();  // 中
    const Case cases[] = {
        {"long-texts", 3000, 100, longText, -1},
        {"past-range", 3000, 143, QByteArrayLiteral("ABC-12"), -1},
        {"3000-rows", 3000, 143, QByteArrayLiteral("ABC-12"), 3000},
    };
    const QStringList asked = app.arguments().mid(1);
    std::printf("%-12s %11s %11s  %s\n", "case", "time", "peak", "outcome");
    for (const Case& c : cases)
        if (asked.isEmpty() || asked.contains(QString::fromLatin1(c.name)))
            run(dir, c);
    return 0;
}
