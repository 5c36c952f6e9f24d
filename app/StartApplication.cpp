#include "StartApplication.h"

#include "Database.h"
#include "EndProgram.h"
#include "Globals.h"
#include "Look.h"
#include "PathObstacle.h"
#include "Services.h"
#include "ShownText.h"
#include "SingleInstance.h"
#include "frmLogin.h"
#include "frmMain.h"
#include "modMain.h"
#include "modSQL.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include <sys/prctl.h>
#include <unistd.h>

namespace {
// How long an end request waits for the message boxes and dialogs it answers to go.
constexpr int kEndRetryMs = 50;
constexpr int kEndAttempts = 100;
// How often a counter the start could not give is tried again, and how long each try waits for
// its turn: long enough to get in between the commits of another program writing row after row,
// short enough that the windows stay usable while another program holds the file on.
constexpr int kCounterRetryMs = 1000;
constexpr std::chrono::milliseconds kCounterTurnWait(250);

// Gives KOPR.mdb the counter the start owes it, waiting its turn.
void payOwedCounter()
{
    const kopr::db::SharedWait turn({}, true, kCounterTurnWait);
    kopr::db::PayOwedChangeCounter(kopr::db::KoprPath());
}

// Ends the program as the clerk does, from the event loop. An open message box, dialog or
// pop-up menu is first answered with its way out, as Esc answers it, so that the step waiting on
// it goes on and returns (a question so answered changes nothing); then the main window is
// closed as its close box closes it, which runs its unloading steps and ends the program, or,
// at the login, the program ends as 退出(&X) ends it.
void endAsTheClerkDoes(int attempt)
{
    QWidget* waiting = QApplication::activePopupWidget();
    if (!waiting)
        waiting = QApplication::activeModalWidget();
    if (waiting && attempt < kEndAttempts) {
        if (auto* dialog = qobject_cast<QDialog*>(waiting))
            dialog->done(QDialog::Rejected);
        else
            waiting->close();
        QTimer::singleShot(kEndRetryMs, QCoreApplication::instance(),
                           [attempt] { endAsTheClerkDoes(attempt + 1); });
        return;
    }
    frmMain* main = frmMain::Existing();
    if (main && main->isVisible())
        main->close();
    else
        kopr::EndProgram();
}

// What became of a journal or log beside KOPR.mdb, in the administrator's words.
QStringList settledText(const kopr::db::JournalCheck& journal, bool done)
{
    static const kopr::db::SettledWords words{
        QStringLiteral("KOPR.mdb 旁的 %1 不是为这个 KOPR.mdb 写下的（程序异常结束后换过该文件），"
                       "没有用到它，已改名为 %2 保存%3。"),
        QStringLiteral("KOPR.mdb 旁的 %1 是新建数据库时第一次写入的日志（写入开始时没有任何数据页），"
                       "用它会把 KOPR.mdb 清空，所以没有用到它，已改名为 %2 保存；KOPR.mdb 保持原样。"),
        QStringLiteral("，它的 KOPR.mdb-shm 改名为 %1"),
        QStringLiteral("KOPR.mdb 旁的 KOPR.mdb-wal 是为它写下的，已把其中保存的提交写入 KOPR.mdb。"),
        QStringLiteral("KOPR.mdb 旁的 KOPR.mdb-journal 是为它写下的，已用它撤销了程序异常结束时未完成的写入。"),
        QStringLiteral("KOPR.mdb 保持放入时的样子。"),
        QStringLiteral("如仍要原来的文件，请关闭两个程序，放回原来的 KOPR.mdb，把 %1 改回 %2，再运行 kopr-setup。"),
        QStringLiteral("KOPR.mdb 旁的 KOPR.mdb-journal 用上后 KOPR.mdb 完好，已用它撤销了程序异常结束时未完成的写入。"),
        QStringLiteral("KOPR.mdb 旁的 KOPR.mdb-journal 不含第 1 页，无法判断它是为哪个文件写下的；用上后 KOPR.mdb 完好，"
                       "已把其中保存的页写回 KOPR.mdb。"),
    };
    return kopr::db::SettledText(journal, done, words);
}

// A size for the administrator: in MB, or in KB below one MB.
QString sizeText(qint64 bytes)
{
    return bytes < (1 << 20) ? QStringLiteral("%1 KB").arg((bytes + 1023) / 1024)
                             : QStringLiteral("%1 MB").arg(QString::number(double(bytes) / (1 << 20), 'f', 1));
}

// How the log names a journal or log taken in: written for the file where its bytes place it
// there, otherwise taken in since the file is sound with it (without page 1 nothing tells whose
// it is).
const char* whoseText(const kopr::db::JournalCheck& journal, const QString& own)
{
    if (journal.withoutPageOne.contains(own))
        return "holds no page 1, so nothing can tell whose it is; it was taken in, since KOPR.mdb is sound with it,";
    if (journal.triedIn.contains(own))
        return "was taken in, since KOPR.mdb is sound with it,";
    return "was written for KOPR.mdb and was taken in";
}

// Tells the administrator about a journal (or log) beside KOPR.mdb that was not written for it,
// one that stands without KOPR.mdb, one that mends neither it nor leaves it sound, or one that
// could not be tried; false when the program must end, since any connection it opened would take
// that journal in (or delete it).
bool tellJournal(const kopr::db::JournalCheck& journal)
{
    using kopr::db::JournalCheck;
    const QString name = QFileInfo(journal.keptAs).fileName();  // the journal's, set aside or standing
    const QString beside = QFileInfo(journal.standing).fileName();
    QString text;
    switch (journal.outcome) {
    case JournalCheck::Nothing: {
        // The clerk goes on as before (a failed open is told by the first read); the log keeps
        // what the start took in, and what it found as it looked.
        const QByteArray failed = journal.openFailure.isEmpty()
                                      ? QByteArray()
                                      : "; then opening KOPR.mdb failed: " + journal.openFailure.toUtf8();
        for (const QString& own : journal.takenIn)
            qInfo("%s %s as the program opened it%s", qUtf8Printable(QFileInfo(own).fileName()), whoseText(journal, own),
                  failed.constData());
        for (const QString& own : journal.stillStanding) {
            const QString folder = QFileInfo(kopr::db::KoprPath()).absolutePath();
            const bool mayWriteBoth = ::access(QFile::encodeName(kopr::db::KoprPath()).constData(), W_OK) == 0 &&
                                      ::access(QFile::encodeName(own).constData(), W_OK) == 0;
            // An immutable file, journal or folder (chattr +i) refuses every user, root too.
            const QString immutable = kopr::db::ImmutableBeside(kopr::db::KoprPath());
            const QByteArray what =
                // SQLite played it back (the file changed) and could not delete it: only the folder
                // keeps it there.
                journal.fileChanged && immutable == folder
                    ? QByteArray("was played back into it, and still stands beside it: the program folder is "
                                 "immutable (chattr +i), and no user may delete it from there")
                : journal.fileChanged && ::access(QFile::encodeName(folder).constData(), W_OK) != 0
                    ? QByteArray("was played back into it, and still stands beside it: this user may not delete it "
                                 "from the program folder")
                : journal.fileChanged
                    ? "was played back into it, and still stands beside it" + failed
                : !mayWriteBoth && kopr::db::OnReadOnlyFileSystem(kopr::db::KoprPath())
                    ? QByteArray("still stands beside it: the file system that holds the program folder is mounted "
                                 "read-only, and no user could take it in")
                : !mayWriteBoth && !immutable.isEmpty()
                    ? "still stands beside it: " + QFileInfo(immutable).fileName().toUtf8() +
                          " is immutable (chattr +i), and no user could take it in"
                : !mayWriteBoth ? QByteArray("still stands beside it: this user may not write both it and KOPR.mdb, "
                                             "and could not take it in")
                : journal.openFailure.isEmpty()
                    ? QByteArray("still stands beside it, not taken in")
                    : "still stands beside it, not taken in: opening KOPR.mdb failed before SQLite took it in (" +
                          journal.openFailure.toUtf8() + ")";
            qInfo("%s %s %s", qUtf8Printable(QFileInfo(own).fileName()),
                  journal.withoutPageOne.contains(own) ? "(it holds no page 1: nothing can tell whose it is; KOPR.mdb "
                                                         "is sound with it)"
                  : journal.triedIn.contains(own)      ? "(KOPR.mdb is sound with it)"
                                                       : "was written for KOPR.mdb and",
                  what.constData());
        }
        return true;
    }
    case JournalCheck::SetAside:
        break;
    case JournalCheck::CannotSetAside: {
        // The system's own words go to the log: the box says what they mean.
        qWarning("%s cannot be set aside: %s", qUtf8Printable(beside), qUtf8Printable(journal.error));
        // The journal of a new database's first write is named as such (a log's outcome tells of
        // the journal before it in `creation`). A file system mounted read-only refuses every user.
        const bool readOnlyDisk = kopr::db::OnReadOnlyFileSystem(kopr::db::KoprPath());
        // An immutable KOPR.mdb (chattr +i) refuses its open for writing to every user, root too,
        // and a journal is set aside only under the lock that takes; an immutable folder refuses
        // the rename, and so does an immutable journal.
        const QString folder = QFileInfo(kopr::db::KoprPath()).absolutePath();
        const QString immutable =
            readOnlyDisk ? QString() : kopr::db::FirstImmutable({kopr::db::KoprPath(), folder, journal.standing});
        text = ((journal.creation && beside.endsWith(QLatin1String("-journal"))
                     ? QStringLiteral("KOPR.mdb 旁的 %1 是新建数据库时第一次写入的日志（写入开始时没有任何数据页），"
                                      "用它会把 KOPR.mdb 清空，")
                     : QStringLiteral("KOPR.mdb 旁的 %1 不是为这个 KOPR.mdb 写下的（程序异常结束后换过该文件），")) +
                QStringLiteral("但%2把它改名放到一边，程序不能打开 KOPR.mdb，将退出。%3"))
                   .arg(beside,
                        readOnlyDisk ? QStringLiteral("程序文件夹所在的磁盘（文件系统）是只读挂载的，任何用户都不能")
                        : immutable == kopr::db::KoprPath()
                            ? QStringLiteral(" KOPR.mdb 被设为不可更改（immutable 标记），任何用户（包括 root）都不能为写入"
                                             "打开它，而不锁住它就不能")
                        : immutable == folder
                            ? QStringLiteral("程序文件夹 %1 被设为不可更改（immutable 标记），任何用户（包括 root）都不能在其中")
                                  .arg(kopr::EscapeControls(folder))
                        : !immutable.isEmpty()
                            ? QStringLiteral(" %1 被设为不可更改（immutable 标记），任何用户（包括 root）都不能").arg(beside)
                        : journal.denied ? QStringLiteral("当前用户无权在程序文件夹中")
                                         : QStringLiteral("程序文件夹中无法"),
                        readOnlyDisk ? QStringLiteral("请管理员把它挂载为可写，再启动程序或运行 kopr-setup。")
                        : !immutable.isEmpty()
                            ? QStringLiteral("请管理员用 chattr -i 去掉这个标记，再启动程序或运行 kopr-setup。")
                            : QStringLiteral("请关闭两个程序，由能写入程序文件夹的用户运行 kopr-setup。"));
        break;
    }
    case JournalCheck::Damaged:
        if (!journal.cutShort)
            qWarning("KOPR.mdb is damaged: %s", qUtf8Printable(journal.error));
        text = (journal.cutShort ? kopr::db::CutShortText(kopr::db::KoprPath(), *journal.cutShort)
                                 : QStringLiteral("数据库文件 %1 已损坏，请放回它的备份。")
                                       .arg(kopr::EscapeControls(kopr::db::KoprPath()))) +
               QStringLiteral("它旁边的 %1 也不能修复它，已原样保留；程序没有改动任何文件，将退出。").arg(beside);
        break;
    case JournalCheck::CannotTry:
        // The system's own words go to the log: the box says what they mean.
        if (!journal.unreadable.isEmpty()) {
            const QString unreadable = QFileInfo(journal.unreadable).fileName();
            qWarning("%s could not be tried on a copy: a read of %s failed: disk I/O error (%s)", qUtf8Printable(beside),
                     qUtf8Printable(unreadable), qUtf8Printable(journal.error));
            text = QStringLiteral("KOPR.mdb 旁有 %1，需要先在副本上试用它，但复制时").arg(beside) +
                   kopr::db::DiskFailureText(unreadable, true) + QStringLiteral("程序没有改动任何文件，将退出。");
            break;
        }
        qWarning("%s could not be tried on a copy: %s", qUtf8Printable(beside), qUtf8Printable(journal.error));
        text = journal.noRoom
                   ? QStringLiteral("KOPR.mdb 旁有 %1，但无法先在副本上试用它：临时文件夹和程序文件夹中都没有足够的"
                                    "空间做出并检查它和 KOPR.mdb 的副本（共约 %2）。程序没有改动任何文件，将退出。"
                                    "请腾出空间后再启动程序或运行 kopr-setup。")
                         .arg(beside, sizeText(journal.copyBytes))
                   : QStringLiteral("KOPR.mdb 旁有 %1，但无法先在副本上试用它：临时文件夹和程序文件夹中都无法做出并"
                                    "检查它和 KOPR.mdb 的副本（共约 %2）。程序没有改动任何文件，将退出。"
                                    "请管理员检查这两个文件夹（能否写入、磁盘是否正常）后再启动程序或运行 kopr-setup。")
                         .arg(beside, sizeText(journal.copyBytes));
        break;
    case JournalCheck::WithoutFile:
        text = QStringLiteral("程序文件夹中有 %1，却没有它所属的 KOPR.mdb（该文件被移走或删除了），"
                              "程序没有新建或改动任何文件，将退出。请把原来的 KOPR.mdb 放回 %1 旁边，"
                              "再启动程序或运行 kopr-setup；如要新建一个空的数据库，"
                              "请先把 %1 移到别处，再运行 kopr-setup。")
                   .arg(name);
        break;
    }
    const bool goesOn = journal.outcome == JournalCheck::SetAside;
    // A journal set aside before the log is told in the same box.
    QString told = settledText(journal, goesOn).join(QString());
    if (!text.isEmpty())
        told += (told.isEmpty() ? QString() : QStringLiteral("\n")) + text;
    kopr::MsgBox(told, goesOn ? kopr::MsgIcon::Warning : kopr::MsgIcon::Critical);
    return goesOn;
}
}  // namespace

bool StartApplication()
{
    // The program holds typed and stored passwords: no core file of it is written, and other
    // processes of the same user cannot read its memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!kopr::AcquireSingleInstance(program.isEmpty() ? QStringLiteral("Brevik") : program))
        return false;
    AppPath = kopr::ProgramFolder();
    // A KOPR.mdb an earlier version left in write-ahead-log mode goes back to its rollback
    // journal here, unless the other program has it open; first a journal beside it that was
    // written for another file is set aside, before any connection would take it in, and one that
    // stands without its file keeps the program from starting.
    // A KOPR.mdb whose making kopr-setup did not complete (what a first kopr-setup cut off left:
    // its mark, an empty file, the journal of its first write) is kopr-setup's to make or complete:
    // nothing reads or writes it (nor what stands beside it), and the start says so and ends.
    // So is one beside a journal or log that is no regular file (a pipe's open would wait without
    // end).
    QString making = kopr::db::KoprMakingText();
    if (making.isEmpty())
        making = kopr::db::BesideNotAFileText(kopr::db::BesideNotAFile(kopr::db::KoprPath()));
    const kopr::db::JournalCheck journal = making.isEmpty() ? kopr::db::SettleKoprJournal() : kopr::db::JournalCheck();
    kopr::InstallWaitNotice();
    LoadSqlServerSettings();
    kopr::InstallFontSubstitutions();
    // Every window stays on the screen; one larger than it scrolls its contents.
    kopr::InstallWindowFitting();
    kopr::EndOnSignals([] { endAsTheClerkDoes(0); });
    if (!making.isEmpty()) {
        kopr::MsgBox(making + QStringLiteral("程序没有改动任何文件，将退出。"), kopr::MsgIcon::Critical);
        kopr::ReleaseSingleInstance();
        return false;
    }
    if (!tellJournal(journal)) {
        kopr::ReleaseSingleInstance();
        return false;
    }
    // A counter the start could not give (another program held the file, or this user could not
    // write it yet) is given as soon as the file is alone, and a write of this program waits for
    // it.
    if (kopr::db::ChangeCounterOwed()) {
        auto* retry = new QTimer(QCoreApplication::instance());
        QObject::connect(retry, &QTimer::timeout, retry, [retry] {
            payOwedCounter();
            if (!kopr::db::ChangeCounterOwed())
                retry->deleteLater();
        });
        retry->start(kCounterRetryMs);
    }
    frmLogin::Instance()->show();
    return true;
}

void EndApplication()
{
    // Windows first, so that every connection a form holds is closed with it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && !window->parentWidget())
            delete window.data();
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    ReleaseProgramConnections();
    payOwedCounter();
    kopr::ReleaseSingleInstance();
}
