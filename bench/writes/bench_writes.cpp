// bench_writes [SECONDS]: two programs on one database file, each committing one-row writes in a
// loop for SECONDS (default 30), started together: first each write a statement of its own, then
// each in a transaction of its own. Printed per program: the writes made and the writes that
// failed after the whole wait for the other's write, then the last failure's text. Each round
// uses a new KOPR.mdb with the real schema in a temporary program folder.
#include "Database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool round(int seconds, bool inTransaction)
{
    QTemporaryDir dir;
    {
        kopr::db::Connection setup;
        QString error;
        if (!setup.openOrCreate(dir.filePath(QStringLiteral("KOPR.mdb"))) ||
            !kopr::db::ApplySchema(setup, &error)) {
            std::fprintf(stderr, "database: %s %s\n", qPrintable(setup.lastError()), qPrintable(error));
            return false;
        }
    }
    std::vector<std::unique_ptr<QProcess>> peers;
    for (const char* name : {"A", "B"}) {
        auto peer = std::make_unique<QProcess>();
        peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("write"), dir.path(), QString::fromLatin1(name),
                              QStringLiteral("0"), QString::number(seconds * 1000)};
        if (inTransaction)
            arguments << QStringLiteral("transaction");
        peer->start(QStringLiteral(KOPR_WRITEPEER_PROGRAM), arguments);
        if (!peer->waitForStarted() || !peer->waitForReadyRead(10000) ||
            peer->readLine().trimmed() != "ready") {
            std::fprintf(stderr, "peer %s did not start\n", name);
            return false;
        }
        peers.push_back(std::move(peer));
    }
    // Written through at once: each wait below serves only its own process.
    for (auto& peer : peers) {
        peer->write("go\n");
        peer->waitForBytesWritten();
    }
    std::printf("two programs, one-row writes %s for %d s each:\n",
                inTransaction ? "each in a transaction" : "each a statement", seconds);
    int index = 0;
    for (auto& peer : peers) {
        peer->waitForFinished(seconds * 1000 + 60000);
        const QByteArray printed = peer->readAll();
        const QList<QByteArray> lines = printed.mid(printed.indexOf("written ")).split('\n');
        std::printf("  %c: %s", "AB"[index++], lines.value(0).constData());
        if (!lines.value(1).trimmed().isEmpty())
            std::printf("  (last failure: %s)", lines.value(1).constData());
        std::printf("\n");
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    return round(seconds, false) && round(seconds, true) ? 0 : 1;
}
