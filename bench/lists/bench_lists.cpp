// bench_lists: how long the list of issued certificates (frmMerch over Tavel公告参数B) takes to
// open and to move to its last page, for 10 000, 100 000 and 1 000 000 rows (or the counts given
// on the command line). Each figure is the median of several runs, in milliseconds.
//
//   bench_lists [rows...]
#include "CertificateLists.h"
#include "FCombo.h"
#include "FormRegistry.h"
#include "ListForms.h"
#include "TestEnvironment.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double timeMs(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Certificate rows with the columns a list shows and a few more, as issued rows carry them.
bool fill(kopr::test::TestEnvironment& env, qint64 rows)
{
    kopr::db::Connection& db = env.db();
    if (!db.begin())
        return false;
    const bool ok = db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO \"Tavel公告参数B\" (\"ID\", \"Brevik编号\", \"条形码\", \"车辆制造企业名称\", "
        "\"车型系列名称代号\", \"车辆型号名称代号\", \"产品名称\", \"车辆识别号\", \"发动机编号\", "
        "\"车身颜色\", \"排量\", \"发动机型号\", \"发动机制造商\", \"合格证类型\", \"SD\") "
        "SELECT i, printf('KR%010d', i), printf('KR%010d', i), '北方专用汽车有限公司', "
        "'KR5160XXY' || (i % 40), 'KR5160XXY' || (i % 40) || 'A', '厢式运输车', "
        "printf('LKR1234567%07d', i), printf('E%08d', i), '白', '6700', 'WP7.240E51', "
        "'潍柴动力股份有限公司', '整车', '0' FROM n"), {rows});
    if (!ok) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(db.lastError()));
        db.rollback();
        return false;
    }
    return db.commit();
}

struct Result {
    qint64 rows;
    double open, last, middle, search;
};

bool measure(qint64 rows, Result* result)
{
    kopr::test::TestEnvironment env;
    if (!fill(env, rows))
        return false;
    frmMain::Instance()->resize(1280, 900);
    frmMain::Instance()->show();
    result->rows = rows;

    std::vector<double> open;
    for (int i = 0; i < kRuns; ++i) {
        open.push_back(timeMs([] { kopr::ShowForm(QStringLiteral("frmMerch")); }));
        frmMerch::Unload();
        flush();
    }
    result->open = median(open);

    frmMerch* list = static_cast<frmMerch*>(kopr::ShowForm(QStringLiteral("frmMerch")));
    auto* last = list->findChild<QAbstractButton*>(QStringLiteral("cmdLast"));
    auto* first = list->findChild<QAbstractButton*>(QStringLiteral("cmdFirst"));
    auto* combo = list->findChild<FCombo*>(QStringLiteral("cboPage"));
    std::vector<double> lastPage, middlePage;
    for (int i = 0; i < kRuns; ++i) {
        lastPage.push_back(timeMs([last] { last->click(); }));
        first->click();
        const int middle = combo->count() / 2;
        middlePage.push_back(timeMs([list, middle] { list->ChoosePage(middle); }));
        first->click();
    }
    result->last = median(lastPage);
    result->middle = median(middlePage);
    const int shown = list->findChild<QTreeWidget*>(QStringLiteral("List1"))->topLevelItemCount();
    if (shown != 50) {
        std::fprintf(stderr, "unexpected page of %d rows\n", shown);
        return false;
    }

    // A search on an offered field: the list is unloaded and opened again with the condition.
    std::vector<double> search;
    for (int i = 0; i < kRuns; ++i) {
        frmMerch* current = frmMerch::Existing();
        frmMain::Instance()->SetTextValue(5, kopr::EqualCondition(QStringLiteral("车辆识别号"),
                                                                 QStringLiteral("LKR12345670000007")));
        search.push_back(timeMs([] {
            frmMerch::Unload();
            kopr::ShowForm(QStringLiteral("frmMerch"));
        }));
        Q_UNUSED(current);
        flush();
    }
    result->search = median(search);

    frmMerch::Unload();
    frmMain::Unload();
    flush();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterListForms();

    std::vector<qint64> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(QByteArray(argv[i]).toLongLong());
    if (counts.empty())
        counts = {10000, 100000, 1000000};

    std::printf("%10s %12s %12s %12s %12s   (ms, median of %d)\n", "rows", "open", "last page",
                "middle page", "search", kRuns);
    for (qint64 rows : counts) {
        Result r{};
        if (!measure(rows, &r))
            return 1;
        std::printf("%10lld %12.2f %12.2f %12.2f %12.2f\n", static_cast<long long>(r.rows), r.open,
                    r.last, r.middle, r.search);
        std::fflush(stdout);
    }
    return 0;
}
