// bench_vinlookup [ROWS] [--file FILE]: the editor's VIN look-up over a large quality-certificate
// file, against a read with libmdb inside this process that stops at the match.
//
// The file is grown from tests/fixtures/qc-sample.mdb by grow-qc-mdb.py (next to this source) to
// ROWS rows of H_CL (default 200 000; rounded up to 4 + a multiple of 4) and kept in the temporary
// folder for the next run; --file names one made before. The VIN looked up is the last one of
// the table, so every way reads the whole table.
//
// Each way runs in a process of its own (this program started again with --way), three times:
//   lookup     the look-up as the editor runs it (kopr::access::FindFirstContaining)
//   whole      every row of H_CL read through kopr::access::ReadTable, then searched
//   inprocess  libmdb in this process, reading rows up to the match with every column bound
//   inprocess1 the same with only CLSBDH bound (as the reader looks for a key)
// Printed per way: the median time in milliseconds, its ratio to the in-process read, the peak
// memory this process added while reading, and the reader process's peak memory (both in MB).
#include "AccessFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <glib.h>
#include <mdbtools.h>

namespace {

// Resident memory of this process in kB: "VmRSS" now, "VmHWM" its peak since the last reset.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak resident memory back to the present one (Linux 4.0 on).
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

bool contains(const char* text, const QByteArray& lowerNeedle)
{
    const QByteArray lower = QByteArray(text).toLower();
    return lower.contains(lowerNeedle);
}

// libmdb in this process: rows of H_CL up to the first whose CLSBDH holds vin (ASCII case),
// with every column bound (as the reader reads a whole table) or only CLSBDH.
bool inProcess(const QString& path, const QString& vin, bool onlyKey, QString* found)
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        return false;
    bool ok = false;
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        char name[] = "H_CL";
        if (MdbTableDef* table = mdb_read_table_by_name(mdb, name, MDB_TABLE)) {
            if (mdb_read_columns(table)) {
                const size_t bindSize = mdb->bind_size ? mdb->bind_size : MDB_BIND_SIZE;
                std::vector<std::vector<char>> buffers(table->num_cols,
                                                       std::vector<char>(bindSize + 1, '\0'));
                std::vector<int> lengths(table->num_cols, 0);
                int vinColumn = -1;
                for (unsigned int i = 0; i < table->num_cols; ++i) {
                    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
                    const bool key = g_ascii_strcasecmp(column->name, "CLSBDH") == 0;
                    if (key)
                        vinColumn = int(i);
                    if (key || !onlyKey)
                        mdb_bind_column(table, int(i) + 1, buffers[i].data(), &lengths[i]);
                }
                const QByteArray needle = vin.toUtf8().toLower();
                mdb_rewind_table(table);
                while (vinColumn >= 0 && mdb_fetch_row(table)) {
                    if (contains(buffers[size_t(vinColumn)].data(), needle)) {
                        *found = QString::fromUtf8(buffers[size_t(vinColumn)].data());
                        ok = true;
                        break;
                    }
                }
            }
            mdb_free_tabledef(table);
        }
    }
    mdb_close(mdb);
    return ok;
}

// Every row through the reader, then the first whose CLSBDH holds vin.
bool whole(const QString& path, const QString& vin, QString* found, QString* error)
{
    kopr::access::Table table;
    if (!kopr::access::ReadTable(path, QStringLiteral("H_CL"), &table, error))
        return false;
    const int column = table.columns.indexOf(QStringLiteral("CLSBDH"));
    for (const QVariantList& row : std::as_const(table.rows)) {
        const QVariant value = row.value(column);
        if (!value.isNull() && value.toString().contains(vin, Qt::CaseInsensitive)) {
            *found = value.toString();
            return true;
        }
    }
    return false;
}

// One look-up in this process: "RESULT ms addedMB readerMB found".
int measure(const QString& way, const QString& path, const QString& vin)
{
    kopr::access::SetReaderProgram(QStringLiteral(KOPR_MDBREAD_PROGRAM));
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak memory (/proc/self/clear_refs)\n");
        return 1;
    }
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer clock;
    clock.start();
    QString found;
    QString error;
    bool ok = false;
    if (way == QStringLiteral("inprocess") || way == QStringLiteral("inprocess1"))
        ok = inProcess(path, vin, way == QStringLiteral("inprocess1"), &found);
    else if (way == QStringLiteral("whole"))
        ok = whole(path, vin, &found, &error);
    else {
        kopr::access::FoundRow match;
        ok = kopr::access::FindFirstContaining(path, QStringLiteral("H_CL"), QStringLiteral("CLSBDH"),
                                               vin, &match, &error)
            && match.found;
        const int column = int(match.columns.indexOf(QStringLiteral("CLSBDH")));
        found = match.row.value(column).toString();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const qint64 peak = statusKb("VmHWM");
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    if (!ok) {
        std::fprintf(stderr, "%s: %s not found %s\n", qPrintable(way), qPrintable(vin),
                     qPrintable(error));
        return 1;
    }
    std::printf("RESULT %.1f %.1f %.1f %s\n", ms, double(peak - before) / 1024.0,
                double(children.ru_maxrss) / 1024.0, qPrintable(found));
    return 0;
}

struct Figures {
    double ms = 0, added = 0, reader = 0;
    bool ok = false;
};

Figures runWay(const QString& way, const QString& path, const QString& vin)
{
    std::vector<double> times;
    Figures f;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--way"), way, path, vin});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0)
            return f;
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.value(0) != "RESULT" || parts.size() < 5)
            return f;
        times.push_back(parts.at(1).toDouble());
        f.added = std::max(f.added, parts.at(2).toDouble());
        f.reader = std::max(f.reader, parts.at(3).toDouble());
    }
    std::sort(times.begin(), times.end());
    f.ms = times[times.size() / 2];
    f.ok = true;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--way") && args.size() == 4)
        return measure(args.at(1), args.at(2), args.at(3));

    QString file;
    const int fileAt = int(args.indexOf(QStringLiteral("--file")));
    if (fileAt >= 0) {
        file = args.value(fileAt + 1);
        args.remove(fileAt, std::min<qsizetype>(2, args.size() - fileAt));
    }
    bool rowsOk = true;
    const qint64 wanted = args.isEmpty() ? 200000 : args.first().toLongLong(&rowsOk);
    if (!rowsOk || wanted < 8) {
        std::fprintf(stderr, "usage: bench_vinlookup [ROWS] [--file FILE]\n");
        return 2;
    }
    const qint64 copies = (wanted - 4 + 3) / 4;
    const qint64 rows = 4 + 4 * copies;
    if (file.isEmpty()) {
        file = QDir::temp().filePath(QStringLiteral("kopr-vinlookup-%1.mdb").arg(rows));
        if (!QFileInfo::exists(file)) {
            std::printf("making %s ...\n", qPrintable(file));
            std::fflush(stdout);
            const int status = QProcess::execute(
                QStringLiteral("python3"),
                {QStringLiteral(KOPR_GROW_SCRIPT), QStringLiteral(KOPR_FIXTURES_DIR "/qc-sample.mdb"),
                 file, QString::number(copies)});
            if (status != 0) {
                QFile::remove(file);
                std::fprintf(stderr, "grow-qc-mdb.py failed (%d)\n", status);
                return 1;
            }
        }
    }
    const QString vin = QStringLiteral("LKR%1").arg(100 + (copies - 1) * 4 + 3, 14, 10, QLatin1Char('0'));
    std::printf("H_CL: %lld rows, %.0f MB, looking up %s (the last row)\n", rows,
                double(QFileInfo(file).size()) / 1048576.0, qPrintable(vin));

    const Figures base = runWay(QStringLiteral("inprocess"), file, vin);
    if (!base.ok) {
        std::fprintf(stderr, "the in-process read failed\n");
        return 1;
    }
    std::printf("%-10s %10s %7s %12s %12s\n", "way", "ms", "ratio", "added MB", "reader MB");
    for (const char* way : {"inprocess", "inprocess1", "lookup", "whole"}) {
        const Figures f = std::strcmp(way, "inprocess") == 0
            ? base
            : runWay(QString::fromLatin1(way), file, vin);
        if (!f.ok) {
            std::printf("%-10s failed\n", way);
            continue;
        }
        std::printf("%-10s %10.1f %7.2f %12.1f %12.1f\n", way, f.ms, f.ms / base.ms, f.added,
                    f.reader);
    }
    std::printf("goal: lookup adds < 50 MB and takes <= 1.5 x inprocess\n");

    // What one reading costs beyond libmdb's work: the look-up on the four-row sample file.
    kopr::access::SetReaderProgram(QStringLiteral(KOPR_MDBREAD_PROGRAM));
    std::vector<double> starts;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer clock;
        clock.start();
        kopr::access::FoundRow match;
        QString error;
        if (!kopr::access::FindFirstContaining(QStringLiteral(KOPR_FIXTURES_DIR "/qc-sample.mdb"),
                                               QStringLiteral("H_CL"), QStringLiteral("CLSBDH"),
                                               QStringLiteral("00004"), &match, &error)
            || !match.found) {
            std::fprintf(stderr, "the look-up on the sample failed: %s\n", qPrintable(error));
            return 1;
        }
        starts.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(starts.begin(), starts.end());
    std::printf("one look-up on the 4-row sample (reader start included): median %.1f ms\n",
                starts[starts.size() / 2]);
    return 0;
}
