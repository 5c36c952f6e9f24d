#include "BenchLists.h"

#include "BenchData.h"
#include "CertificateLists.h"
#include "FCombo.h"
#include "FTextBox.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "OutsideServer.h"
#include "PaintWatch.h"
#include "QcFile.h"
#include "TestEnvironment.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace kopr::bench {
namespace {

const QString kOutsideTable = QStringLiteral("VC_VEHICLE081");

// The outside system's table as its server holds it, with its key and an index on the
// certificate number. The key's own narrow index stands in for the server's index on ID, so
// counts and page picks do not walk the wide rows.
const char* const kOutsideCreate =
    "CREATE TABLE IF NOT EXISTS \"VC_VEHICLE081\" (\"ID\" INTEGER PRIMARY KEY, \"ZCHGZBH\" TEXT, "
    "\"WZHGZBH\" TEXT, \"CLZZQYMC\" TEXT, \"CLPP\" TEXT, \"CLMC\" TEXT, \"CLXH\" TEXT, \"CLSBDH\" TEXT, "
    "\"CJH\" TEXT, \"CSYS\" TEXT, \"DPXH\" TEXT, \"DPID\" TEXT, \"DPHGZBH\" TEXT, \"FDJXH\" TEXT, "
    "\"FDJH\" TEXT, \"RLZL\" TEXT, \"PL\" TEXT, \"GL\" TEXT, \"PFBZ\" TEXT, \"WKC\" TEXT, \"WKK\" TEXT, "
    "\"WKG\" TEXT, \"HXNBC\" TEXT, \"HXNBK\" TEXT, \"HXNBG\" TEXT, \"GBTHPS\" TEXT, \"LTS\" TEXT, "
    "\"LTGG\" TEXT, \"QLJ\" TEXT, \"HLJ\" TEXT, \"ZJ\" TEXT, \"ZH\" TEXT, \"ZS\" TEXT, \"ZXXS\" TEXT, "
    "\"ZZL\" TEXT, \"ZBZL\" TEXT, \"EDZZL\" TEXT, \"ZZLLYXS\" TEXT, \"ZQYZZL\" TEXT, "
    "\"BGCAZZDYXZZL\" TEXT, \"JSSZCRS\" TEXT, \"EDZK\" TEXT, \"ZGCS\" TEXT, \"clzzrq\" TEXT, "
    "\"fzrq\" TEXT, \"czrq\" TEXT, \"BZ\" TEXT, \"QYBZ\" TEXT, \"QYQTXX\" TEXT, \"CLLX\" TEXT, "
    "\"CPSCDZ\" TEXT, \"SCBZ\" TEXT)";

const char* const kOutsideKeyIndex =
    "CREATE INDEX IF NOT EXISTS \"VC_VEHICLE081_ID\" ON \"VC_VEHICLE081\" (\"ID\")";

enum class Source { Kopr, Outside, QualityFile };

struct ListKind {
    const char* form;
    const char* table;   // KOPR.mdb's table, VC_VEHICLE081 of the outside catalog, or H_CL
    Source source;
    const char* combo;   // the search's field chooser (Combo1) and the field chosen; nullptr: none
    const char* field;
    const char* box;     // the box the searched text is typed into
    const char* button;  // the search button
    const char* column;  // the column whose unique text is searched
    int sortColumn;      // the view column "[全部]" is sorted by; -1: "[全部]" is not measured
};

const ListKind kKinds[] = {
    {"frmMerch整车输入", "Tavel公告参数", Source::Kopr, "Combo1", "车辆识别号", "FTextBox1", "cmdFind", "车辆识别号", 6},
    {"frmMerch", "Tavel公告参数B", Source::Kopr, "Combo1", "车辆识别号", "FTextBox1", "cmdFind", "车辆识别号", 3},
    {"frmMerch作废", "作废证", Source::Kopr, "Combo1", "车辆识别号", "FTextBox1", "cmdFind", "车辆识别号", 3},
    {"frmMerch导入数据管理", "imputedAAA", Source::Kopr, nullptr, nullptr, "车辆识别号", "cmdFind", "VN码", 1},
    {"frmMerchCCC", "作废一致性证书特商", Source::Kopr, nullptr, nullptr, "txtZCHGZBH", "cmdFind", "合格证编号", 4},
    {"修改打印证A", "VC_VEHICLE081", Source::Outside, nullptr, nullptr, "txtZCHGZBH", "cmdFind", "ZCHGZBH", 1},
    // The list below reads every row of "[全部]" into the list, which takes minutes at a million.
    {"frmMerchEEE", "H_CL", Source::QualityFile, "Combo1", "CLSBDH", "Text3", "XPButton5", "CLSBDH", -1},
};

const ListKind* kindOf(const QString& form)
{
    for (const ListKind& kind : kKinds)
        if (form == QString::fromUtf8(kind.form))
            return &kind;
    return nullptr;
}

QString outsideCache(qint64 rows)
{
    const QString path = QStringLiteral("%1/outside-VC_VEHICLE081-%2-v%3.db")
                             .arg(CacheFolder())
                             .arg(rows)
                             .arg(kGeneratorVersion);
    if (QFile::exists(path)) {
        // A stand-in built before it had the key's index gains it.
        db::Connection built;
        if (!built.open(path) || !built.exec(QString::fromUtf8(kOutsideKeyIndex))) {
            std::fprintf(stderr, "index failed: %s\n", qPrintable(built.lastError()));
            return QString();
        }
        return path;
    }
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        db::Connection build;
        if (!build.openOrCreate(partial) || !build.exec(QString::fromUtf8(kOutsideCreate)) ||
            !build.exec(QStringLiteral("CREATE INDEX \"VC_VEHICLE081_ZCHGZBH\" ON \"VC_VEHICLE081\" (\"ZCHGZBH\")")) ||
            !build.exec(QString::fromUtf8(kOutsideKeyIndex)) ||
            !build.exec(QStringLiteral("PRAGMA journal_mode = OFF")) ||
            !FillTable(build, kOutsideTable, rows)) {
            std::fprintf(stderr, "build failed: %s\n", qPrintable(build.lastError()));
            return QString();
        }
    }
    return QFile::rename(partial, path) ? path : QString();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

PaintWatch* g_watch = nullptr;

// Time from the start of step until a list has painted, in ms; -1 when nothing painted within
// a minute.
double untilPainted(const std::function<void()>& step)
{
    g_watch->painted = false;
    QElapsedTimer timer;
    timer.start();
    step();
    while (!g_watch->painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (timer.elapsed() > 60000)
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

QWidget* current(const QString& form)
{
    return kopr::ShowForm(form);
}

template <typename T>
T* child(QWidget* form, const QString& name)
{
    return form ? form->findChild<T*>(name) : nullptr;
}

int shownRows(QWidget* form)
{
    auto* list = child<QAbstractItemView>(form, QStringLiteral("List1"));
    return list ? list->model()->rowCount() : -1;
}

// Waits for what a step started elsewhere: until done() holds and then the list has painted, in
// ms from `timer`'s start; -1 after a minute.
double untilDoneAndPainted(const QElapsedTimer& timer, const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (timer.elapsed() > 60000)
            return -1;
    }
    g_watch->painted = false;
    while (!g_watch->painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (timer.elapsed() > 60000)
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

struct AllRowsFigures {
    double open = -1, sort = -1, paged = -1;  // ms
    double above = -1, aboveAfter = -1;       // MB above the page's resident memory
};

// "[全部]" from page 1: its opening, a header click, the rows at its end, and "[分页]", each up to
// the painted list; the resident memory above page 1's while the rows are shown (the most seen)
// and after "[分页]".
bool measureAllRows(frmMerchList* form, int sortColumn, qint64 rows, AllRowsFigures* figures)
{
    std::vector<double> open, sort, paged;
    const double pageMemory = ResidentMemoryMb();
    double most = 0;
    double after = 0;
    for (int i = 0; i < kRuns; ++i) {
        open.push_back(untilPainted([form] { form->ChoosePage(0); }));
        auto* view = child<QTableView>(form, QStringLiteral("List1"));
        // The rows join the view as their keys are read, while the event loop runs.
        QElapsedTimer joining;
        joining.start();
        while (view && view->model()->rowCount() < rows && joining.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!view || view->model()->rowCount() != rows) {
            std::fprintf(stderr, "\"[全部]\" shows %d rows\n", view ? view->model()->rowCount() : -1);
            return false;
        }
        most = std::max(most, ResidentMemoryMb());
        QElapsedTimer timer;
        timer.start();
        emit view->horizontalHeader()->sectionClicked(sortColumn);
        // The view shows the wait cursor until the sorted keys are in.
        sort.push_back(untilDoneAndPainted(
            timer, [view] { return !view->viewport()->testAttribute(Qt::WA_SetCursor); }));
        most = std::max(most, ResidentMemoryMb());
        view->scrollToBottom();
        untilPainted([] {});
        most = std::max(most, ResidentMemoryMb());
        paged.push_back(untilPainted([form] { form->ChoosePage(1); }));
        flush();
        after = ResidentMemoryMb();
    }
    for (const std::vector<double>* v : {&open, &sort, &paged})
        if (std::find(v->begin(), v->end(), -1.0) != v->end())
            return false;
    figures->open = median(open);
    figures->sort = median(sort);
    figures->paged = median(paged);
    figures->above = most - pageMemory;
    figures->aboveAfter = after - pageMemory;
    return true;
}

}  // namespace

QStringList ListNames()
{
    QStringList names;
    for (const ListKind& kind : kKinds)
        names << QString::fromUtf8(kind.form);
    return names;
}

int PrepareList(int argc, char** argv, const QString& list, qint64 rows)
{
    QApplication app(argc, argv);
    const ListKind* kind = kindOf(list);
    if (!kind) {
        std::fprintf(stderr, "no such list: %s\n", qPrintable(list));
        return 1;
    }
    const QString table = QString::fromUtf8(kind->table);
    if (kind->source == Source::QualityFile) {
        test::TestEnvironment env(false);
        const QString path = CachedQualityFile(QFileInfo(env.copyFixture(QStringLiteral("qc-sample.mdb"))).path(), rows);
        if (path.isEmpty())
            return 1;
        std::printf("READY %s\n", qPrintable(path));
        return 0;
    }
    const QString path = kind->source == Source::Outside ? outsideCache(rows) : CachedKopr(table, rows);
    if (path.isEmpty())
        return 1;
    db::Connection connection;
    if (!connection.open(path))
        return 1;
    std::fprintf(stderr, "%s: %s, %lld rows of %.0f bytes\n", qPrintable(list), qPrintable(table),
                 static_cast<long long>(rows), AverageRowBytes(connection, table));
    std::printf("READY %s\n", qPrintable(path));
    return 0;
}

int MeasureList(int argc, char** argv, const QString& list, qint64 rows)
{
    QApplication app(argc, argv);
    const ListKind* kind = kindOf(list);
    if (!kind)
        return 1;
    const QString table = QString::fromUtf8(kind->table);
    RegisterListForms();
    test::TestEnvironment env;
    // The program folder's KOPR.mdb is the built database (the outside catalog for 修改打印证A).
    if (kind->source == Source::Outside) {
        kopr::outside::SetCatalogFileForTests(QStringLiteral("KOPR"), outsideCache(rows));
    } else if (kind->source == Source::QualityFile) {
        frmMain::Instance()->SetTextValue(1, CachedQualityFile(QString(), rows));
    } else {
        const QString cached = CachedKopr(table, rows);
        if (cached.isEmpty() || !QFile::remove(db::KoprPath()) || !QFile::link(cached, db::KoprPath())) {
            std::fprintf(stderr, "cannot use the built database\n");
            return 1;
        }
    }
    PaintWatch watch(QStringLiteral("List1"));
    g_watch = &watch;
    app.installEventFilter(&watch);
    frmMain::Instance()->resize(1280, 900);
    frmMain::Instance()->show();
    QCoreApplication::processEvents();

    auto unload = [&list] {
        kopr::UnloadForm(list);
        flush();
    };

    std::vector<double> open;
    for (int i = 0; i < kRuns; ++i) {
        open.push_back(untilPainted([&list] { kopr::ShowForm(list); }));
        unload();
    }

    QWidget* form = current(list);
    QCoreApplication::processEvents();
    auto* first = child<QAbstractButton>(form, QStringLiteral("cmdFirst"));
    auto* last = child<QAbstractButton>(form, QStringLiteral("cmdLast"));
    auto* combo = child<FCombo>(form, QStringLiteral("cboPage"));
    auto* paged = dynamic_cast<frmMerchList*>(form);
    if (!first || !last || !combo || !paged) {
        std::fprintf(stderr, "%s: no page buttons\n", qPrintable(list));
        return 1;
    }
    const qint64 pages = (rows + paged->RowsPerPage() - 1) / paged->RowsPerPage();
    int middleEntry = combo->findText(QString::number(pages / 2));
    if (middleEntry < 0)
        middleEntry = combo->count() / 2;
    std::vector<double> firstPage, middlePage, lastPage;
    for (int i = 0; i < kRuns; ++i) {
        lastPage.push_back(untilPainted([last] { last->click(); }));
        middlePage.push_back(untilPainted([paged, middleEntry] { paged->ChoosePage(middleEntry); }));
        firstPage.push_back(untilPainted([first] { first->click(); }));
    }
    if (shownRows(form) != paged->RowsPerPage()) {
        std::fprintf(stderr, "%s: first page of %d rows\n", qPrintable(list), shownRows(form));
        return 1;
    }
    AllRowsFigures all;
    if (kind->sortColumn >= 0 && !measureAllRows(paged, kind->sortColumn, rows, &all)) {
        std::printf("FAILED: \"[全部]\" did not paint within a minute\n");
        return 1;
    }

    // A search for one row by its unique text, near the middle of the table.
    const QString wanted = UniqueText(QString::fromUtf8(kind->column), rows / 2 + 7);
    std::vector<double> search;
    for (int i = 0; i < kRuns; ++i) {
        form = current(list);
        search.push_back(untilPainted([form, kind, wanted] {
            if (kind->combo)
                child<QComboBox>(form, QString::fromUtf8(kind->combo))->setCurrentText(QString::fromUtf8(kind->field));
            child<FTextBox>(form, QString::fromUtf8(kind->box))->setText(wanted);
            child<QAbstractButton>(form, QString::fromUtf8(kind->button))->click();
        }));
        flush();
    }
    form = current(list);
    if (shownRows(form) != 1 || env.messages.requests.size() != 0) {
        std::fprintf(stderr, "%s: the search shows %d rows, %lld message boxes\n", qPrintable(list),
                     shownRows(form), qint64(env.messages.requests.size()));
        return 1;
    }
    unload();
    frmMain::Unload();
    flush();
    for (const std::vector<double>* v : {&open, &firstPage, &middlePage, &lastPage, &search})
        if (std::find(v->begin(), v->end(), -1.0) != v->end()) {
            std::printf("FAILED: the list did not paint within a minute\n");
            return 1;
        }
    std::printf("RESULT %.2f %.2f %.2f %.2f %.2f %.1f %.2f %.2f %.2f %.1f %.1f\n", median(open),
                median(firstPage), median(middlePage), median(lastPage), median(search), PeakMemoryMb(),
                all.open, all.sort, all.paged, all.above, all.aboveAfter);
    return 0;
}

}  // namespace kopr::bench
