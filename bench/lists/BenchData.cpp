/*
 * Generates benchmark certificate databases by building, for each column, an SQL expression over a
 * counter i and inserting every row with one recursive INSERT … SELECT. The expression for a
 * column is picked by matching its name against keyword lists, and the first match wins. FillTable
 * runs that statement in slices inside one transaction. CachedKopr builds the file under a ".part"
 * name, renames it into the cache folder, and reapplies the schema on each call. UniqueText and
 * IssueDate recompute in C++ what the SQL gave row i, so benches can look up a known row; the
 * memory figures are read from /proc/self/status.
 */
#include "BenchData.h"

#include "Database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace kopr::bench {
namespace {

// Builds "(CASE step % n WHEN 0 THEN … END)", cycling through values as step advances; e.g. three
// values with i = 7 give 7 % 3 = 1, the second value. step is spliced in verbatim, so callers pass
// a parenthesised expression. A repeated value is picked more often.
QString pool(std::initializer_list<const char*> values, const char* step = "i")
{
    QString sql = QStringLiteral("(CASE ") + QString::fromLatin1(step) + QStringLiteral(" % ") +
                  QString::number(values.size());
    int n = 0;
    for (const char* v : values)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(n++).arg(db::QuoteLiteral(QString::fromUtf8(v)));
    return sql + QStringLiteral(" END)");
}

// Case-insensitive substring match, so one keyword covers every column name that contains it.
bool any(const QString& column, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (column.contains(QString::fromUtf8(part), Qt::CaseInsensitive))
            return true;
    return false;
}

// Exact case-insensitive match, for short names such as "BZ" or "SD" that would match many other
// columns as substrings.
bool oneOf(const QString& column, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (column.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The unique columns: name, printf pattern over i.
struct Unique {
    const char* column;
    const char* pattern;
};
const Unique kUnique[] = {
    {"车辆识别号", "LKR%014d"},  {"VN码", "LKR%014d"},      {"CLSBDH", "LKR%014d"},
    {"底盘号", "LKRD%013d"},     {"发动机编号", "1610A%08d"}, {"发动机号", "1610A%08d"},
    {"FDJH", "1610A%08d"},       {"合格证编号", "WDK%013d"},  {"ZCHGZBH", "WDK%013d"},
    {"WZHGZBH", "WZ%014d"},      {"条形码", "69%011d"},       {"Brevik编号", "BRV%010d"},
    {"底盘合格证编号", "DPHG%010d"}, {"原合格证序号", "YX%012d"}, {"合格证编号1", "WDKA%012d"},
    {"底盘ID", "DP%08d"},        {"DPID", "DP%08d"},          {"DPHGZBH", "DPHG%010d"},
    {"CJH", "CJ%06d"},           {"回收ID", "HS%08d"},        {"批号", "PH%06d"},
};

// Returns a pointer into the static table, valid for the whole run, or null when no name matches
// exactly.
const Unique* uniqueOf(const QString& column)
{
    for (const Unique& u : kUnique)
        if (column.compare(QString::fromUtf8(u.column), Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

QString dateExpression()
{
    // Uses integer division, since i is an integer, so it keeps to IssueDate: rows 1..1000 get
    // 2008-01-01 and row 1001 gets 2008-01-02.
    return QStringLiteral("date('2008-01-01', '+' || ((i - 1) / %1) || ' days')").arg(kRowsPerDay);
}

}  // namespace

QString CacheFolder()
{
    const QString set = qEnvironmentVariable("KOPR_BENCH_DATA");
    const QString folder =
        set.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data") : set;
    // The folder is created before its path is returned, so callers can write into it at once.
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

QString ValueExpression(const QString& column)
{
    // SQLite's printf gets the same pattern that UniqueText hands to asprintf, so both give row i
    // the same text.
    if (const Unique* u = uniqueOf(column))
        return QStringLiteral("printf('%1', i)").arg(QString::fromLatin1(u->pattern));
    // One row in seven, those with i divisible by 7, gets '0'.
    if (oneOf(column, {"SD"}))
        return QStringLiteral("(CASE WHEN i % 7 = 0 THEN '0' ELSE '1' END)");
    if (any(column, {"位置"}))
        return pool({"位于驾驶室右侧B柱下方的车架纵梁上", "车架右纵梁前端外侧，距前端300mm处",
                     "发动机缸体左侧后端，飞轮壳上方", "驾驶室内右侧车门立柱下部",
                     "第二轴后方可提升，位于车架中部"});
    // Checked before the manufacturer keywords, so a column named for a manufacturer's name and
    // address gets the longer address text.
    if (any(column, {"名称和地址", "地址", "CPSCDZ"}))
        return pool({"北方专用汽车有限公司，河北省保定市高新技术产业开发区创业路369号",
                     "潍柴动力股份有限公司，山东省潍坊市高新技术产业开发区福寿东街197号甲",
                     "中国重型汽车集团有限公司，山东省济南市历下区燕子山西路58号",
                     "东风汽车有限公司，湖北省武汉市经济技术开发区东风大道特1号"}) +
               QStringLiteral(" || '（生产厂区' || (i % 9 + 1) || '号车间，邮政编码071051，电话0312-3175000）'");
    if (any(column, {"日期", "时间", "rq"}))
        return dateExpression();
    if (any(column, {"制造商", "企业名称", "制造企业", "CLZZQYMC", "改装厂", "经销商", "QYBZ"}))
        return pool({"北方专用汽车有限公司", "潍柴动力股份有限公司", "中国重型汽车集团有限公司",
                     "东风汽车有限公司", "广西玉柴机器股份有限公司", "一汽解放汽车有限公司无锡柴油机厂"});
    if (any(column, {"品牌", "CLPP"}))
        return pool({"北方牌", "BEIFANG", "东风牌", "DONGFENG", "豪沃牌"});
    if (any(column, {"签名", "姓名", "操作员", "检查员", "技术员"}))
        return pool({"张建国", "李红梅", "王志强", "刘德华", "陈晓东", "赵丽娟", "孙国庆"});
    // Two pools stepped by i and by i / 3, plus a batch number i / 500, so the joined notes repeat
    // far less often than either pool. For example, i = 4 gives the second text of each pool and
    // batch 0.
    if (any(column, {"说明", "备注", "其它", "QYQTXX"}) || oneOf(column, {"BZ"}))
        return pool({"行车制动：双回路气压制动，前盘后鼓；驻车制动：弹簧储能式断气制动，作用于中、后轮；"
                     "辅助制动：发动机排气制动，带ABS防抱死系统。",
                     "本车型为厢式运输车，货厢为全封闭式，侧开门两扇，后开门两扇，选装侧防护和后防护装置，"
                     "防护材料为Q235，连接方式为螺栓连接。",
                     "选装驾驶室导流罩及顶部空调，发动机与底盘一一对应，ABS系统型号：4S/4M，"
                     "生产企业：瑞立集团瑞安汽车零部件有限公司。"}) +
               QStringLiteral(" || ") +
               pool({"前轴为工字梁非独立悬架，后轴为钢板弹簧非独立悬架，配装横向稳定杆；整车外廓尺寸以实车为准。",
                     "车厢内部尺寸：长6200mm，宽2300mm，高2200mm；轴荷分配满载时前轴6500kg，后轴9500kg。",
                     "本车型为多阶段制成车辆，最终阶段制造商对车身、车厢及其附件负责，底盘部分由基本车辆制造商负责。"},
                    "(i / 3)") +
               QStringLiteral(" || '批次' || (i / 500)");
    if (any(column, {"标准", "实施阶段", "PFBZ", "排放物"}))
        return pool({"GB 17691-2005 国Ⅲ，GB 3847-2005", "GB 1495-2002 第二阶段，GB 16170-1996",
                     "GB 17691-2005 国Ⅳ，GB 3847-2005，HJ 438-2008", "GB 20891-2007 第二阶段"});
    if (any(column, {"证书", "CCC", "试验报告", "实验报告", "认证标志"}))
        return pool({"2010011101412345", "2009011101356789", "2011011101498765"}) +
               QStringLiteral(" || '（版本号' || (i % 3 + 1) || '）'");
    if (any(column, {"型号", "代号", "CLXH", "DPXH", "FDJXH", "车型", "配置"}))
        return QStringLiteral("'KR5' || (160 + i % 40 * 10) || ") +
               pool({"XXYP62K1L4A1E", "CCYP1K2L5T3E", "ZLJZZ4K2", "GJBDFH1"}, "(i / 40)");
    if (any(column, {"产品名称", "车辆名称", "CLMC", "单元名称", "PZMC"}))
        return pool({"厢式运输车", "仓栅式运输车", "自卸汽车", "冷藏车", "混凝土搅拌运输车", "半挂牵引车"});
    if (any(column, {"类别", "类型", "CLLX", "分类", "业务", "级别"}))
        return pool({"N2 中型货车", "N3 重型货车", "O4 重型挂车", "N1 轻型货车"});
    if (any(column, {"颜色", "CSYS"}))
        return pool({"白", "蓝白", "红", "黄", "银灰", "绿"});
    if (any(column, {"燃料", "RLZL"}))
        return pool({"柴油", "柴油", "天然气", "汽油"});
    if (any(column, {"轮胎规格", "LTGG"}))
        return pool({"9.00R20 16PR", "11.00R20 18PR", "295/80R22.5 18PR", "7.50R16LT 14PR"});
    if (any(column, {"型式", "形式", "方式", "工作原理", "喷射", "排列", "悬挂", "ZXXS", "结构"}))
        return pool({"四冲程、水冷、直列、增压中冷", "干式单片、膜片弹簧离合器", "机械式，9挡手动变速器",
                     "方向盘，液压动力助力转向", "直接喷射", "6缸直列", "两门，平头单排驾驶室"});
    // "国" is contained in many names, so it is tested only after the more specific keywords.
    if (any(column, {"国"}))
        return pool({"中国", "中国", "中华人民共和国"});
    // Measures: lengths, masses, angles, ratios, counts.
    // Measures: lengths, masses, angles, ratios, counts; clerks often give two or three values
    // (per axle, empty and laden, min and max).
    const QString number = QStringLiteral("CAST(%1 + (i * 37 + %2) % 900 AS TEXT)")
                               .arg(1000 + int(qHash(column) % 9000))
                               .arg(int(qHash(column) % 97));
    // The same expression is repeated, so the parts of one row are equal: even rows get three of
    // them, odd rows two.
    return number + QStringLiteral(" || '/' || ") + number +
           QStringLiteral(" || (CASE i % 2 WHEN 0 THEN '/' || ") + number + QStringLiteral(" ELSE '' END)");
}

QString UniqueText(const QString& column, qint64 i)
{
    const Unique* u = uniqueOf(column);
    if (!u)
        return QString();
    // Pattern and argument match the SQL printf of ValueExpression.
    return QString::asprintf(u->pattern, int(i));
}

QString IssueDate(qint64 i)
{
    return QDate(2008, 1, 1).addDays((i - 1) / kRowsPerDay).toString(QStringLiteral("yyyy-MM-dd"));
}

bool FillTable(kopr::db::Connection& connection, const QString& table, qint64 rows)
{
    QStringList names, values;
    for (const QString& column : connection.columns(table)) {
        // ID is skipped because the statement fills it from the counter itself.
        if (column.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0)
            continue;
        names << db::QuoteIdent(column);
        values << ValueExpression(column);
    }
    // The two placeholders bind each slice's first and last i, so one prepared text serves every
    // slice.
    const QString statement =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO %1 (\"ID\", %2) SELECT i, %3 FROM n")
            .arg(db::QuoteIdent(table), names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    QElapsedTimer timer;
    timer.start();
    if (!connection.begin())
        return false;
    // In slices, to show progress; one transaction for all.
    constexpr qint64 kSlice = 100000;
    // With 250000 rows the slices are 1..100000, 100001..200000 and 200001..250000. With zero rows
    // the loop never runs and an empty transaction is committed.
    for (qint64 from = 1; from <= rows; from += kSlice) {
        const qint64 to = std::min(rows, from + kSlice - 1);
        if (!connection.exec(statement, {from, to})) {
            std::fprintf(stderr, "fill %s: %s\n", qPrintable(table), qPrintable(connection.lastError()));
            // Rolling back discards the slices already inserted too, since all of them share the
            // transaction.
            connection.rollback();
            return false;
        }
        std::fprintf(stderr, "  %s: %lld of %lld rows, %.0f s\n", qPrintable(table),
                     static_cast<long long>(to), static_cast<long long>(rows),
                     double(timer.elapsed()) / 1000);
    }
    return connection.commit();
}

QString CachedKopr(const QString& table, qint64 rows)
{
    // The generator version is part of the name, so raising it leaves older files unused rather
    // than reused.
    const QString path = QStringLiteral("%1/kopr-%2-%3-v%4.db")
                             .arg(CacheFolder(), table)
                             .arg(rows)
                             .arg(kGeneratorVersion);
    QString error;
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "building %s (%lld rows) in %s\n", qPrintable(table),
                     static_cast<long long>(rows), qPrintable(path));
        // Building under a separate name and renaming only after success means an interrupted
        // build never leaves a file at path that a later run would take as complete.
        const QString partial = path + QStringLiteral(".part");
        QFile::remove(partial);
        {
            // The inner scope closes the connection before the file is renamed.
            db::Connection build;
            if (!build.openOrCreate(partial) || !db::ApplySchema(build, &error) ||
                !build.exec(QStringLiteral("PRAGMA journal_mode = OFF")) ||
                !FillTable(build, table, rows)) {
                std::fprintf(stderr, "build failed: %s %s\n", qPrintable(build.lastError()),
                             qPrintable(error));
                // The partial file stays until the next build removes it.
                return QString();
            }
        }
        if (!QFile::rename(partial, path))
            return QString();
    }
    db::Connection existing;
    // Reapplying the schema lets a file built before a schema change gain the new objects.
    if (!existing.open(path) || !db::ApplySchema(existing, &error)) {
        std::fprintf(stderr, "schema: %s %s\n", qPrintable(existing.lastError()), qPrintable(error));
        return QString();
    }
    return path;
}

double AverageRowBytes(kopr::db::Connection& connection, const QString& table)
{
    QStringList lengths;
    for (const QString& column : connection.columns(table))
        lengths << QStringLiteral("COALESCE(length(CAST(%1 AS BLOB)), 0)").arg(db::QuoteIdent(column));
    return connection
        .scalar(QStringLiteral("SELECT AVG(%1) FROM (SELECT * FROM %2 LIMIT 2000)")
                    .arg(lengths.join(QStringLiteral(" + ")), db::QuoteIdent(table)))
        .toDouble();
}

namespace {

// A line "Name:   1234 kB" of /proc/self/status, in MB.
double statusMb(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Yields 0 where the file cannot be read, as off Linux, and also when the line is missing.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

}  // namespace

double PeakMemoryMb()
{
    // VmHWM is the high-water mark of resident memory.
    return statusMb("VmHWM:");
}

double ResidentMemoryMb()
{
    // VmRSS is the resident size at the moment of the read.
    return statusMb("VmRSS:");
}

}  // namespace kopr::bench
