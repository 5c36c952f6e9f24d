// bench_exchange: how long the sheet import of 导EXCALL表 takes (StageSheet: the child reader reads
// the sheet 公告参数A, then one transaction empties the staging table 公告参数A and inserts every
// row) for a sheet of vehicles with all 143 columns filled as a clerk's parameter sheet fills
// them, once as .xls and once as .xlsx. The row range is widened from the form's 2..2000 to cover
// every row. Each run starts from an empty staging table. Median of several runs, in milliseconds.
//
// For the first size it also times a bare library read in this process (freexl for .xls,
// liborcus into its document model for .xlsx) followed by the same inserts, and prints the ratio
// of the import to it (target at most 1.5); for each size it prints the reader's peak memory
// (the child's maximum resident size, read alone on the same file). Targets: the import under
// 1 000 ms for 3 000 rows, the reader's memory flat and well under 100 MB. The exit status is 0
// whether or not they are met.
//
//   bench_exchange [rows...]        (default: 3000 30000)
#include "Database.h"
#include "ImportDialog.h"
#include "SubmitColumns.h"
#include "TestEnvironment.h"
#include "Workbook.h"
#include "WorkbookWriter.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include <freexl.h>
#include <ixion/address.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr double kTargetMs = 1000.0;
constexpr double kTargetRatio = 1.5;
constexpr int kColumns = 143;

using CellFn = QVariant (*)(const QString& column, int row);

QVariant text(const char* s)
{
    return QString::fromUtf8(s);
}

// The number a column name ends with (速比7 -> 7), 0 when none.
int trailingNumber(const QString& column)
{
    int start = int(column.size());
    while (start > 0 && column.at(start - 1).isDigit())
        --start;
    return column.mid(start).toInt();
}

// What a clerk's sheet holds in each column of 公告参数A for an 8×4 dump truck: Chinese names and
// addresses, model codes, a VIN, engine number, colour and barcode of its own per vehicle, dates
// as date cells, most measures as number cells and some as the text a sheet keeps them in
// ("2040/1860", a text-formatted "1430").
struct ColumnKind {
    const char* key;
    bool exact;  // false: the column name contains key (the first such rule applies)
    CellFn cell;
};

const ColumnKind kKinds[] = {
    // One value per vehicle.
    {"Brevik编号", true, [](const QString&, int r) -> QVariant { return QStringLiteral("BV%1").arg(230001 + r); }},
    {"车辆识别号", true,
     [](const QString&, int r) -> QVariant { return QStringLiteral("LKRP66K2XP1%1").arg(100001 + r, 6, 10, QLatin1Char('0')); }},
    {"发动机编号", true,
     [](const QString&, int r) -> QVariant { return QStringLiteral("1623F%1").arg(12001 + r, 6, 10, QLatin1Char('0')); }},
    {"条形码", true,
     [](const QString&, int r) -> QVariant { return QStringLiteral("KR2023%1").arg(r + 1, 8, 10, QLatin1Char('0')); }},
    {"车辆型号配置", true,
     [](const QString&, int r) -> QVariant {
         const char* const models[] = {"KR3310ZLJP66K24T4A1E", "KR3310ZLJP66K24T4A2E", "KR3310ZLJP66K24T4A3E"};
         return text(models[r % 3]);
     }},
    {"车身颜色", true,
     [](const QString&, int r) -> QVariant {
         const char* const colours[] = {"红色", "白色", "黄色", "蓝色"};
         return text(colours[r % 4]);
     }},
    {"日期", false, [](const QString&, int r) -> QVariant { return QDate(2023, 3, 1).addDays(r % 400); }},

    // Names, places and codes.
    {"车辆识别号在底盘上的位置", true, [](const QString&, int) { return text("右前纵梁外侧"); }},
    {"发动机编号在发动机上的位置", true, [](const QString&, int) { return text("缸体左后侧凸台"); }},
    {"法定名牌的位置", true, [](const QString&, int) { return text("驾驶室右侧B柱下方"); }},
    {"可伸缩轴的位置", true, [](const QString&, int) { return text("无"); }},
    {"可装载轴的位置", true, [](const QString&, int) { return text("第4轴"); }},
    {"单元代号", true, [](const QString&, int) { return text("KR3310ZLJ-01"); }},
    {"版本号", true, [](const QString&, int) { return text("03"); }},
    {"CCC证书号须包含版本号", true, [](const QString&, int) { return text("2021011101412345/03"); }},
    {"阶段2制造商", true, [](const QString&, int) { return text("北方专用汽车有限公司"); }},
    {"发动机制造商", true, [](const QString&, int) { return text("潍柴动力股份有限公司"); }},
    {"发动机型号", true, [](const QString&, int) { return text("WP10.336E53"); }},
    {"发动机工作原理", true, [](const QString&, int) { return text("四冲程，水冷，增压中冷"); }},
    {"直接喷射", true, [](const QString&, int) { return text("是"); }},
    {"汽缸数和排列", true, [](const QString&, int) { return text("6缸直列"); }},
    {"燃料种类", true, [](const QString&, int) { return text("柴油"); }},
    {"燃料种类消耗量", true, [](const QString&, int) { return text("柴油"); }},
    {"离合器型式", true, [](const QString&, int) { return text("单片干式膜片弹簧离合器"); }},
    {"变速器型式", true, [](const QString&, int) { return text("机械式，12挡"); }},
    {"驱动轴", true, [](const QString&, int) { return text("第3、4轴"); }},
    {"驱动轴是否装空气悬挂或等效装置", true, [](const QString&, int) { return text("否"); }},
    {"轮胎规格", true, [](const QString&, int) { return text("12.00R20 18PR"); }},
    {"钢板弹簧片数", true, [](const QString&, int) { return text("10/10/12/12"); }},
    {"辅助转向方式", true, [](const QString&, int) { return text("液压助力"); }},
    {"制动装置简要说明", true, [](const QString&, int) { return text("气压制动，鼓式制动器，带ABS"); }},
    {"车身型式", true, [](const QString&, int) { return text("自卸式"); }},
    {"车门数量和结构", true, [](const QString&, int) { return text("2门，铰链式"); }},
    {"座椅数量和位置不包括驾驶员的", true, [](const QString&, int) { return text("2个，前排"); }},
    {"排气排放物CCC认证引用的标准号及对应的实施阶段", true, [](const QString&, int) { return text("GB 17691-2018 国Ⅵ"); }},
    {"级别", true, [](const QString&, int) { return text("国Ⅵ"); }},
    {"级别1", true, [](const QString&, int) { return text("N3"); }},
    {"备注", true, [](const QString&, int) { return text("加装侧后防护装置"); }},
    {"合格证类型", true, [](const QString&, int) { return text("整车"); }},
    {"SD", true, [](const QString&, int) { return text("01"); }},
    {"产品名称", true, [](const QString&, int) { return text("自卸汽车"); }},
    {"单元名称", true, [](const QString&, int) { return text("自卸汽车"); }},
    {"轮距", true, [](const QString&, int) { return text("2040/1860"); }},
    {"牵引座前置距最大和最小", true, [](const QString&, int) { return text("500/650"); }},
    {"前悬", true, [](const QString&, int) { return text("1430"); }},
    {"后悬", true, [](const QString&, int) { return text("1850"); }},

    // Measures as number cells.
    {"车轴数", true, [](const QString&, int) { return QVariant(4.0); }},
    {"车轮数", true, [](const QString&, int) { return QVariant(12.0); }},
    {"轮胎数", true, [](const QString&, int) { return QVariant(12.0); }},
    {"轮距1", true, [](const QString&, int) { return QVariant(1860.0); }},
    {"轴距1", true, [](const QString&, int) { return QVariant(1800.0); }},
    {"轴距2", true, [](const QString&, int) { return QVariant(3900.0); }},
    {"轴距3", true, [](const QString&, int) { return QVariant(1350.0); }},
    {"外形尺寸C", true, [](const QString&, int) { return QVariant(9950.0); }},
    {"外形尺寸K", true, [](const QString&, int) { return QVariant(2550.0); }},
    {"外形尺寸G", true, [](const QString&, int) { return QVariant(3450.0); }},
    {"货厢内部尺寸C", true, [](const QString&, int) { return QVariant(6500.0); }},
    {"货厢内部尺寸K", true, [](const QString&, int) { return QVariant(2300.0); }},
    {"货厢内部尺寸G", true, [](const QString&, int) { return QVariant(1500.0); }},
    {"装载区域长度", true, [](const QString&, int) { return QVariant(6500.0); }},
    {"车辆在地面上的投影面积", true, [](const QString&, int) { return QVariant(25.37); }},
    {"载质量利用系数", true, [](const QString&, int) { return QVariant(0.99); }},
    {"烟度吸收系数的校正值", true, [](const QString&, int) { return QVariant(0.15); }},
    {"接近角", true, [](const QString&, int) { return QVariant(22.0); }},
    {"离去角", true, [](const QString&, int) { return QVariant(16.0); }},
    {"运行状态下带车身的车辆质量", true, [](const QString&, int) { return QVariant(15400.0); }},
    {"技术上允许的最大装载质量", true, [](const QString&, int) { return QVariant(31000.0); }},
    {"挂车的最大质量制动下", true, [](const QString&, int) { return QVariant(18000.0); }},
    {"最大组合质量", true, [](const QString&, int) { return QVariant(49000.0); }},
    {"排量", true, [](const QString&, int) { return QVariant(9726.0); }},
    {"最大净功率", true, [](const QString&, int) { return QVariant(247.0); }},
    {"倒档", true, [](const QString&, int) { return QVariant(11.56); }},
    {"主传动比", true, [](const QString&, int) { return QVariant(4.8); }},
    {"罐容量仅为罐式车", true, [](const QString&, int) { return QVariant(18.5); }},
    {"起重机的最大力矩能力", true, [](const QString&, int) { return QVariant(12.5); }},
    {"站位数", true, [](const QString&, int) { return QVariant(0.0); }},
    {"最高车速", true, [](const QString&, int) { return QVariant(85.0); }},
    {"定置噪声", true, [](const QString&, int) { return QVariant(89.0); }},
    {"在发动机转速", true, [](const QString&, int) { return QVariant(1650.0); }},
    {"加速行驶车外噪声", true, [](const QString&, int) { return QVariant(84.0); }},
    {"CO", true, [](const QString&, int) { return QVariant(1.5); }},
    {"HC", true, [](const QString&, int) { return QVariant(0.13); }},
    {"NOX", true, [](const QString&, int) { return QVariant(0.4); }},
    {"HCNOX", true, [](const QString&, int) { return QVariant(0.53); }},
    {"排气排放微粒物", true, [](const QString&, int) { return QVariant(0.01); }},
    {"CO2", true, [](const QString&, int) { return QVariant(982.0); }},
    {"排放量", true, [](const QString&, int) { return QVariant(982.0); }},
    {"市区", true, [](const QString&, int) { return QVariant(35.2); }},
    {"市郊", true, [](const QString&, int) { return QVariant(28.6); }},
    {"综合", true, [](const QString&, int) { return QVariant(31.4); }},
    {"支承转盘的导程", true, [](const QString&, int) { return QVariant(450.0); }},
    {"挂车连接点处最大垂直负荷", true, [](const QString&, int) { return QVariant(1000.0); }},
    {"车顶最大允许载荷", true, [](const QString&, int) { return QVariant(100.0); }},
    {"挂车制动系统供气管内压力", true, [](const QString&, int) { return QVariant(0.8); }},

    // Families of columns.
    {"速比", false,
     [](const QString& column, int) -> QVariant {
         const double ratios[] = {12.10, 9.41, 7.31, 5.71, 4.46, 3.48, 2.71, 2.11, 1.64, 1.28};
         return ratios[std::clamp(trailingNumber(column), 1, 10) - 1];
     }},
    {"车轴间的分配", false,  // 质量在1车轴间的分配 .. 4
     [](const QString& column, int) -> QVariant { return trailingNumber(column.left(4)) <= 2 ? 3600.0 : 4100.0; }},
    {"最大牵引质量", false,
     [](const QString& column, int) -> QVariant {
         if (column.endsWith(QStringLiteral("非制动下")))
             return 750.0;
         if (column.endsWith(QStringLiteral("半挂车")))
             return 25000.0;
         return column.endsWith(QStringLiteral("中心轴式挂车")) ? 12000.0 : 18000.0;
     }},
    {"技术上允许的最大质量", false,  // per axle 1..4
     [](const QString& column, int) -> QVariant { return trailingNumber(column) <= 2 ? 6500.0 : 9000.0; }},
    {"车轴", false, [](const QString&, int) { return text("12.00R20"); }},  // 车轴1..3: the tyres
    {"距离", false, [](const QString&, int) { return QVariant(1200.0); }},
    {"报告编号", false, [](const QString&, int) { return text("GB 32087-2015 / 2019-0123"); }},
    {"标准号", false, [](const QString&, int) { return text("GB 1495-2002 第Ⅱ阶段"); }},
    {"名称和地址", false, [](const QString&, int) { return text("北方专用汽车有限公司，山东省济南市历城区工业北路88号"); }},
    {"企业名称", false, [](const QString&, int) { return text("北方专用汽车有限公司"); }},
    {"制造商", false, [](const QString&, int) { return text("中国第一汽车集团有限公司"); }},
    {"制造国", false, [](const QString&, int) { return text("中国"); }},
    {"底盘型号", false, [](const QString&, int) { return text("CA3310P66K24T4E6"); }},
    {"名称代号", false, [](const QString&, int) { return text("KR3310ZLJ"); }},
    {"中文品牌", false, [](const QString&, int) { return text("北专牌"); }},
    {"英文品牌", false, [](const QString&, int) { return text("BEIZHUAN"); }},
    {"类别", false, [](const QString&, int) { return text("N3"); }},
    {"CCC证书号", false, [](const QString&, int) { return text("2021011101412345"); }},
    {"签名", false, [](const QString&, int) { return text("王建国"); }},
};

// The rule for column, exact names before parts of names; nullptr when none covers it.
CellFn cellFor(const QString& column)
{
    for (const ColumnKind& kind : kKinds)
        if (kind.exact && column == QString::fromUtf8(kind.key))
            return kind.cell;
    for (const ColumnKind& kind : kKinds)
        if (!kind.exact && column.contains(QString::fromUtf8(kind.key)))
            return kind.cell;
    return nullptr;
}

// The sheet 公告参数A: a caption row with the column names, then one row per vehicle.
bool buildSheet(int rows, kopr::test::SheetData* sheet)
{
    const QStringList& columns = kopr::exchange::VehicleStagingColumns();
    std::vector<CellFn> cells;
    for (const QString& column : columns) {
        cells.push_back(cellFor(column));
        if (!cells.back()) {
            std::fprintf(stderr, "no value for column %s\n", qPrintable(column));
            return false;
        }
    }
    sheet->name = QStringLiteral("公告参数A");
    sheet->rows.clear();
    sheet->rows.reserve(rows + 1);
    QVariantList caption;
    for (const QString& column : columns)
        caption << column;
    sheet->rows << caption;
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            row << cells[size_t(c)](columns.at(c), r);
        sheet->rows << row;
    }
    return true;
}

// True when the staging table holds rows rows and none of them has an empty column.
bool checkStaged(kopr::test::TestEnvironment& env, int rows)
{
    QStringList anyNull;
    for (const QString& column : kopr::exchange::VehicleStagingColumns())
        anyNull << kopr::db::QuoteIdent(column) + QStringLiteral(" IS NULL");
    const qint64 staged = env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"公告参数A\"")).toLongLong();
    const qint64 incomplete =
        env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"公告参数A\" WHERE ") + anyNull.join(QStringLiteral(" OR ")))
            .toLongLong();
    const QString lastVin =
        env.db().scalar(QStringLiteral("SELECT \"车辆识别号\" FROM \"公告参数A\" WHERE \"Brevik编号\" = ?"),
                        {QStringLiteral("BV%1").arg(230000 + rows)}).toString();
    if (staged != rows || incomplete != 0 || lastVin.size() != 17) {
        std::fprintf(stderr, "unexpected staging: %lld rows, %lld with an empty column, last VIN \"%s\"\n",
                     staged, incomplete, qPrintable(lastVin));
        return false;
    }
    return true;
}

// A cell as the program stores it, from a value read in this process.
QVariant stored(const QVariant& v)
{
    if (v.isNull())
        return v;
    if (v.typeId() == QMetaType::Double)
        return kopr::workbook::NumberText(v.toDouble());
    return v.toString();
}

// The bare .xls read: freexl's cells, rows 1..lastRow, the first `columns` columns.
bool bareXls(const QString& path, int lastRow, QList<QVariantList>* rows)
{
    const void* handle = nullptr;
    const QByteArray file = path.toUtf8();
    if (freexl_open(file.constData(), &handle) != FREEXL_OK)
        return false;
    freexl_select_active_worksheet(handle, 0);
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    freexl_worksheet_dimensions(handle, &rowCount, &columnCount);
    for (unsigned int r = 0; r < rowCount && int(r) < lastRow; ++r) {
        QVariantList row;
        row.reserve(kColumns);
        for (unsigned short c = 0; c < columnCount && c < kColumns; ++c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(handle, r, c, &v);
            switch (v.type) {
            case FREEXL_CELL_INT: row << stored(double(v.value.int_value)); break;
            case FREEXL_CELL_DOUBLE: row << stored(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: row << QString::fromUtf8(v.value.text_value); break;
            default: row << QVariant(); break;
            }
        }
        *rows << row;
    }
    freexl_close(handle);
    return true;
}

// The bare .xlsx read: liborcus into its document model, then the cells by position.
bool bareXlsx(const QString& path, int lastRow, QList<QVariantList>* rows)
{
    using namespace orcus::spreadsheet;
    document doc{range_size_t{1048576, 16384}};
    import_factory factory(doc);
    orcus::orcus_xlsx loader(&factory);
    loader.read_file(path.toStdString());
    if (doc.get_sheet_count() == 0)
        return false;
    const sheet* found = doc.get_sheet(0);
    const ixion::abs_range_t used = found->get_data_range();
    const ixion::model_context& model = doc.get_model_context();
    for (int r = 0; r <= used.last.row && r < lastRow; ++r) {
        QVariantList row;
        row.reserve(kColumns);
        for (int c = 0; c <= used.last.column && c < kColumns; ++c) {
            const ixion::abs_address_t at(0, r, c);
            switch (model.get_celltype(at)) {
            case ixion::celltype_t::string: row << QString::fromStdString(std::string(model.get_string_value(at))); break;
            case ixion::celltype_t::numeric: row << stored(model.get_numeric_value(at)); break;
            default: row << QVariant(); break;
            }
        }
        *rows << row;
    }
    return true;
}

// The same inserts StageSheet makes, rows 2..: one transaction, empty first.
bool insertRows(kopr::test::TestEnvironment& env, const QList<QVariantList>& rows)
{
    const QStringList columns = env.db().columns(QStringLiteral("公告参数A"));
    QList<QVariantList> staged;
    for (int r = 1; r < rows.size(); ++r) {
        QVariantList values = rows.at(r);
        while (values.size() < columns.size())
            values << QVariant();
        staged << values;
    }
    kopr::db::Connection& c = env.db();
    return c.transaction([&] {
        return c.exec(QStringLiteral("DELETE FROM \"公告参数A\"")) &&
               c.execEach(kopr::db::InsertStatement(QStringLiteral("公告参数A"), columns), staged);
    });
}

// The peak resident size of a running process, in kB (VmHWM), or -1 once it is gone.
long highWater(pid_t pid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/status", int(pid));
    FILE* f = std::fopen(name, "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// The reader alone on path (output thrown away): its peak resident size in MB and its time in
// ms. The peak is sampled from /proc every millisecond while it runs (the child's ru_maxrss
// would also count this process's memory from before the reader's exec); it only grows, so the
// last sample is the peak to within the last millisecond.
bool readerAlone(const QString& path, int lastRow, double* peakMb, double* ms)
{
    const QByteArray program = QByteArrayLiteral(KOPR_SHEETREAD_PROGRAM);
    const QByteArray file = path.toUtf8();
    const QByteArray sheet = QStringLiteral("公告参数A").toUtf8();
    const QByteArray rowsArg = QByteArray::number(lastRow);
    const QByteArray columnsArg = QByteArray::number(kColumns);
    char* args[] = {const_cast<char*>(program.constData()), const_cast<char*>(file.constData()),
                    const_cast<char*>(sheet.constData()), const_cast<char*>(rowsArg.constData()),
                    const_cast<char*>(columnsArg.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    long peakKb = 0;
    int status = 0;
    for (;;) {
        // Sampled only once the reader runs its own program (its name in /proc is the reader's).
        const long kb = highWater(pid);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return false;
        char comm[64] = {};
        char name[64];
        std::snprintf(name, sizeof name, "/proc/%d/comm", int(pid));
        if (FILE* f = std::fopen(name, "r")) {
            if (std::fgets(comm, sizeof comm, f) && std::strncmp(comm, "kopr-sheetread", 14) == 0)
                peakKb = std::max(peakKb, kb);
            std::fclose(f);
        }
        usleep(1000);
    }
    *ms = double(timer.nsecsElapsed()) / 1e6;
    *peakMb = double(peakKb) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {3000, 30000};
    kopr::workbook::SetReaderProgram(QStringLiteral(KOPR_SHEETREAD_PROGRAM));

    for (size_t size = 0; size < sizes.size(); ++size) {
        const int rows = sizes[size];
        const bool compare = size == 0;
        kopr::test::SheetData sheet;
        if (!buildSheet(rows, &sheet))
            return 1;
        for (const char* format : {"xls", "xlsx"}) {
            kopr::test::TestEnvironment env;
            const QString path = env.path(QStringLiteral("公告参数A.") + QLatin1String(format));
            QString error;
            if (!kopr::test::WriteWorkbook(path, {sheet}, &error)) {
                std::fprintf(stderr, "%s: workbook not written: %s\n", format, qPrintable(error));
                return 1;
            }
            const int runs = rows > 10000 ? 3 : kRuns;
            std::vector<double> times;
            int added = 0;
            for (int run = 0; run < runs; ++run) {
                env.db().exec(QStringLiteral("DELETE FROM \"公告参数A\""));
                QElapsedTimer timer;
                timer.start();
                // Row 1 holds the captions; the range reaches the last vehicle.
                const bool ok = kopr::exchange::StageSheet(path, QStringLiteral("公告参数A"), 2, rows + 1, &added, &error);
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
                if (!ok || added != rows || !checkStaged(env, rows)) {
                    std::fprintf(stderr, "%s: import failed (%d rows staged): %s\n", format, added, qPrintable(error));
                    return 1;
                }
            }
            // The reader alone, to tell its share and its memory.
            std::vector<double> readerTimes;
            double peakMb = 0;
            for (int run = 0; run < runs; ++run) {
                double mb = 0, ms = 0;
                if (!readerAlone(path, rows + 1, &mb, &ms)) {
                    std::fprintf(stderr, "%s: the reader failed on its own\n", format);
                    return 1;
                }
                readerTimes.push_back(ms);
                peakMb = std::max(peakMb, mb);
            }
            const double importMs = median(times);
            std::printf("%-4s %6d rows: import %.1f ms (median of %d, %.1f..%.1f), reader alone %.1f ms "
                        "(time sampled), reader peak %.1f MB%s\n",
                        format, added, importMs, runs, *std::min_element(times.begin(), times.end()),
                        *std::max_element(times.begin(), times.end()), median(readerTimes), peakMb,
                        rows == 3000 ? (importMs < kTargetMs ? ", target 1000 ms met" : ", target 1000 ms NOT met") : "");
            if (!compare)
                continue;
            std::vector<double> bareTimes;
            for (int run = 0; run < runs; ++run) {
                QList<QVariantList> read;
                QElapsedTimer timer;
                timer.start();
                const bool ok = QLatin1String(format) == QLatin1String("xls") ? bareXls(path, rows + 1, &read)
                                                                               : bareXlsx(path, rows + 1, &read);
                if (!ok || !insertRows(env, read)) {
                    std::fprintf(stderr, "%s: the bare read failed\n", format);
                    return 1;
                }
                bareTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            const double bareMs = median(bareTimes);
            std::printf("%-4s %6d rows: bare %s read + the same inserts %.1f ms; import / bare = %.2f (target <= %.1f %s)\n",
                        format, rows, QLatin1String(format) == QLatin1String("xls") ? "freexl" : "liborcus", bareMs,
                        importMs / bareMs, kTargetRatio, importMs / bareMs <= kTargetRatio ? "met" : "NOT met");
        }
    }
    return 0;
}
