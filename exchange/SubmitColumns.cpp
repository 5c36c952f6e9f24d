/*
 * Holds the column lists that the import submits work from, and builds the SQL they run over those
 * lists. The staging lists are written out in full. Each fill list is derived from its staging
 * list through without(), so a name added to a staging list also reaches its fill list unless it
 * is named in that exclusion set. HasColumns is the check to run on a table before a statement
 * from CopyStatement or FillAllStatement names those columns there. Every list is a function-local
 * static built on its first call, and each later call returns that same object.
 */
#include "SubmitColumns.h"

#include "Database.h"

namespace kopr::exchange {
namespace {
// list without the columns of kept, in list order.
QStringList without(const QStringList& list, const QStringList& kept)
{
    // Each column of list is tested with a linear contains() on kept, so the cost is the size of
    // list times the size of kept. A name repeated in list is tested and kept once per occurrence.
    // With an empty kept the result is a copy of list. A name in kept that list lacks has no
    // effect.
    QStringList rest;
    for (const QString& column : list)
        if (!kept.contains(column))
            rest << column;
    return rest;
}
}  // namespace

const QStringList& VehicleStagingColumns()
{
    // A name added, removed or moved here changes the staging table that the schema must hold in
    // the same order. It also changes the vehicle fill list that is derived from this list below.
    // Names are used exactly as written, quoted, so spelling must match the table's own column
    // names.
    static const QStringList columns = {
        QStringLiteral("Brevik编号"), QStringLiteral("车辆制造企业名称"), QStringLiteral("车辆制造国"),
        QStringLiteral("车辆型号配置"), QStringLiteral("车型系列名称代号"), QStringLiteral("车型系列名称代号1"),
        QStringLiteral("单元代号"), QStringLiteral("单元名称"), QStringLiteral("车辆型号名称代号"),
        QStringLiteral("产品名称"), QStringLiteral("车辆中文品牌"), QStringLiteral("车辆英文品牌"),
        QStringLiteral("车辆类别"), QStringLiteral("基本车辆制造商的名称和地址"), QStringLiteral("最终制造阶段制造商的名称和地址"),
        QStringLiteral("法定名牌的位置"), QStringLiteral("车辆识别号"), QStringLiteral("车辆识别号在底盘上的位置"),
        QStringLiteral("发动机编号"), QStringLiteral("发动机编号在发动机上的位置"), QStringLiteral("阶段一底盘型号"),
        QStringLiteral("阶段1底盘类别"), QStringLiteral("阶段1底盘制造商"), QStringLiteral("阶段1底盘CCC证书号"),
        QStringLiteral("阶段1底盘签发日期"), QStringLiteral("阶段2制造商"), QStringLiteral("阶段2CCC证书号"),
        QStringLiteral("阶段2签发日期"), QStringLiteral("CCC证书号须包含版本号"), QStringLiteral("版本号"),
        QStringLiteral("签发日期"), QStringLiteral("车辆一致性主管签名"), QStringLiteral("车轴数"),
        QStringLiteral("车轮数"), QStringLiteral("驱动轴"), QStringLiteral("支承转盘的导程"),
        QStringLiteral("牵引座前置距最大和最小"), QStringLiteral("轮距"), QStringLiteral("轮距1"),
        QStringLiteral("轴距1"), QStringLiteral("轴距2"), QStringLiteral("轴距3"),
        QStringLiteral("外形尺寸C"), QStringLiteral("车辆前端与牵引装置中心之间的距离"), QStringLiteral("装载区域长度"),
        QStringLiteral("外形尺寸K"), QStringLiteral("外形尺寸G"), QStringLiteral("车辆在地面上的投影面积"),
        QStringLiteral("载质量利用系数"), QStringLiteral("前悬"), QStringLiteral("后悬"),
        QStringLiteral("接近角"), QStringLiteral("离去角"), QStringLiteral("运行状态下带车身的车辆质量"),
        QStringLiteral("技术上允许的最大装载质量"), QStringLiteral("质量在1车轴间的分配"), QStringLiteral("质量在2车轴间的分配"),
        QStringLiteral("质量在3车轴间的分配"), QStringLiteral("质量在4车轴间的分配"),
        QStringLiteral("车轴车轴组技术上允许的最大质量1"), QStringLiteral("车轴车轴组技术上允许的最大质量2"),
        QStringLiteral("车轴车轴组技术上允许的最大质量3"), QStringLiteral("车轴车轴组技术上允许的最大质量4"),
        QStringLiteral("车顶最大允许载荷"), QStringLiteral("挂车的最大质量制动下"), QStringLiteral("可伸缩轴的位置"),
        QStringLiteral("可装载轴的位置"), QStringLiteral("车辆技术上允许的最大牵引质量kg牵引杆式挂车"),
        QStringLiteral("车辆技术上允许的最大牵引质量kg半挂车"), QStringLiteral("车辆技术上允许的最大牵引质量kg中心轴式挂车"),
        QStringLiteral("车辆技术上允许的最大牵引质量kg挂车技术上允许的最大质量非制动下"), QStringLiteral("最大组合质量"),
        QStringLiteral("挂车连接点处最大垂直负荷"), QStringLiteral("发动机制造商"), QStringLiteral("发动机工作原理"),
        QStringLiteral("发动机型号"), QStringLiteral("直接喷射"), QStringLiteral("汽缸数和排列"),
        QStringLiteral("排量"), QStringLiteral("燃料种类"), QStringLiteral("货厢内部尺寸C"),
        QStringLiteral("货厢内部尺寸K"), QStringLiteral("货厢内部尺寸G"), QStringLiteral("最大净功率"),
        QStringLiteral("离合器型式"), QStringLiteral("变速器型式"), QStringLiteral("速比1"),
        QStringLiteral("速比2"), QStringLiteral("速比3"), QStringLiteral("速比4"), QStringLiteral("速比5"),
        QStringLiteral("速比6"), QStringLiteral("速比7"), QStringLiteral("速比8"), QStringLiteral("速比9"),
        QStringLiteral("速比10"), QStringLiteral("倒档"), QStringLiteral("主传动比"),
        QStringLiteral("轮胎数"), QStringLiteral("轮胎规格"), QStringLiteral("车轴1"),
        QStringLiteral("车轴2"), QStringLiteral("车轴3"), QStringLiteral("驱动轴是否装空气悬挂或等效装置"),
        QStringLiteral("钢板弹簧片数"), QStringLiteral("辅助转向方式"), QStringLiteral("制动装置简要说明"),
        QStringLiteral("挂车制动系统供气管内压力"), QStringLiteral("车身型式"), QStringLiteral("车身颜色"),
        QStringLiteral("罐容量仅为罐式车"), QStringLiteral("起重机的最大力矩能力"), QStringLiteral("车门数量和结构"),
        QStringLiteral("座椅数量和位置不包括驾驶员的"), QStringLiteral("站位数"),
        QStringLiteral("如装有牵引装置其认证标志或试验报告编号"), QStringLiteral("最高车速"),
        QStringLiteral("CCC认证引用的标准号及对应的实施阶段"), QStringLiteral("定置噪声"), QStringLiteral("在发动机转速"),
        QStringLiteral("加速行驶车外噪声"), QStringLiteral("CCC认证引用的标准号及对应的实施阶段2"),
        QStringLiteral("排气排放物CCC认证引用的标准号及对应的实施阶段"), QStringLiteral("CO"), QStringLiteral("HC"),
        QStringLiteral("NOX"), QStringLiteral("HCNOX"), QStringLiteral("烟度吸收系数的校正值"),
        QStringLiteral("排气排放微粒物"), QStringLiteral("按照运输危险货物的结构要求的实验报告编号"),
        QStringLiteral("按照运输某些动物的结构要求的实验报告编号"), QStringLiteral("级别"), QStringLiteral("级别1"),
        QStringLiteral("备注"), QStringLiteral("合格证类型"), QStringLiteral("SD"), QStringLiteral("条形码"),
        QStringLiteral("CO2"), QStringLiteral("排放量"), QStringLiteral("燃料种类消耗量"),
        QStringLiteral("市区"), QStringLiteral("市郊"), QStringLiteral("综合")};
    // The reference stays valid for the rest of the program, because it points at the
    // function-local static.
    return columns;
}

const QStringList& VehicleFillColumns()
{
    // The staged columns less the six that keep their copied value (or NULL), plus seven columns
    // of Tavel公告参数 the copy does not write.
    static const QStringList columns =
        without(VehicleStagingColumns(),
                {QStringLiteral("钢板弹簧片数"), QStringLiteral("罐容量仅为罐式车"),
                 QStringLiteral("起重机的最大力矩能力"), QStringLiteral("合格证类型"),
                 QStringLiteral("SD"), QStringLiteral("条形码")}) +
        QStringList{QStringLiteral("排气微粒物"), QStringLiteral("CO1"), QStringLiteral("NOX1"),
                    QStringLiteral("NMHC"), QStringLiteral("THC"), QStringLiteral("CH4"),
                    QStringLiteral("CCC认证引用的标准号")};
    return columns;
}

const QStringList& ChassisStagingColumns()
{
    // Several names repeat names in the vehicle list, but they belong to a different table. Any
    // edit here must be matched by the chassis staging table and by Korlan特商底盘.
    static const QStringList columns = {
        QStringLiteral("车型号"), QStringLiteral("技术员"), QStringLiteral("工厂代码"),
        QStringLiteral("系列号"), QStringLiteral("公告车型号"), QStringLiteral("配置代码序列号"),
        QStringLiteral("版本号"), QStringLiteral("车辆生产厂名称"), QStringLiteral("车辆制造国"),
        QStringLiteral("车型系列代号"), QStringLiteral("单元代号"), QStringLiteral("车型代号"),
        QStringLiteral("车型名称"), QStringLiteral("车辆中文品牌"), QStringLiteral("车辆英文品牌"),
        QStringLiteral("车辆类别"), QStringLiteral("本制造阶段的制造商名称"), QStringLiteral("本制造阶段的制造商地址"),
        QStringLiteral("法定名牌的位置"), QStringLiteral("车辆识别号"), QStringLiteral("车辆识别号在底盘上的位置"),
        QStringLiteral("发动机编号"), QStringLiteral("发动机编号在发动机上的位置"), QStringLiteral("阶段一底盘型号"),
        QStringLiteral("阶段1底盘类别"), QStringLiteral("阶段1底盘制造商"), QStringLiteral("阶段1底盘CCC证书号"),
        QStringLiteral("阶段1底盘签发日期"), QStringLiteral("阶段2制造商"), QStringLiteral("阶段2CCC证书号"),
        QStringLiteral("阶段2签发日期"), QStringLiteral("CCC证书号须包含版本号"), QStringLiteral("车轴数"),
        QStringLiteral("车轮数"), QStringLiteral("驱动轴位置"), QStringLiteral("转向轴个数"),
        QStringLiteral("轮距"), QStringLiteral("牵引座前置距最大和最小"), QStringLiteral("轴距1"),
        QStringLiteral("轴距2"), QStringLiteral("轴距3"), QStringLiteral("轴距4"),
        QStringLiteral("多阶段制成车辆的最大允许长度"), QStringLiteral("车辆前端与牵引装置中心之间的距离"),
        QStringLiteral("多阶段制成车辆的最大允许宽度"), QStringLiteral("重心高度"),
        QStringLiteral("多阶段制成车辆重心的最大允许高度"), QStringLiteral("多阶段制成车辆重心的最小允许高度"),
        QStringLiteral("净底盘质量"), QStringLiteral("多阶段制成车辆最小允许质量"), QStringLiteral("此质量在车1轴间的分布"),
        QStringLiteral("此质量在车2轴间的分布"), QStringLiteral("此质量在车3轴间的分布"),
        QStringLiteral("此质量在车4轴间的分布"), QStringLiteral("额定总质量"), QStringLiteral("此质量在1车轴间的分配"),
        QStringLiteral("质量在2车轴间的分配"), QStringLiteral("质量在3车轴间的分配"), QStringLiteral("质量在4车轴间的分配"),
        QStringLiteral("车轴车轴组技术上允许的最大质量1"), QStringLiteral("车轴车轴组技术上允许的最大质量2"),
        QStringLiteral("车轴车轴组技术上允许的最大质量3"), QStringLiteral("车轴车轴组技术上允许的最大质量4"),
        QStringLiteral("车轴组技术上允许的最大质量"), QStringLiteral("可伸缩轴的位置"), QStringLiteral("可装载轴的位置"),
        QStringLiteral("车辆技术上允许的最大牵引质量kg牵引杆式挂车"), QStringLiteral("车辆技术上允许的最大牵引质量kg半挂车"),
        QStringLiteral("车辆技术上允许的最大牵引质量kg中心轴式挂车"),
        QStringLiteral("车辆技术上允许的最大牵引质量kg挂车技术上允许的最大质量非制动下"), QStringLiteral("最大组合质量"),
        QStringLiteral("牵引车连接点处的最大垂直负荷"), QStringLiteral("发动机制造商"), QStringLiteral("发动机型号"),
        QStringLiteral("发动机工作原理"), QStringLiteral("直接喷射"), QStringLiteral("汽缸数和排列"),
        QStringLiteral("排量"), QStringLiteral("燃料种类"), QStringLiteral("最大净功率"),
        QStringLiteral("离合器型式"), QStringLiteral("变速器型式"), QStringLiteral("速比1"),
        QStringLiteral("速比2"), QStringLiteral("速比3"), QStringLiteral("速比4"), QStringLiteral("速比5"),
        QStringLiteral("速比6"), QStringLiteral("速比7"), QStringLiteral("速比8"), QStringLiteral("速比9"),
        QStringLiteral("速比10"), QStringLiteral("速比11"), QStringLiteral("速比12"),
        QStringLiteral("速比13"), QStringLiteral("速比14"), QStringLiteral("速比15"),
        QStringLiteral("速比16"), QStringLiteral("倒档"), QStringLiteral("主传动比"),
        QStringLiteral("轮胎规格车轴1"), QStringLiteral("轮胎规格车轴2"), QStringLiteral("轮胎规格车轴3"),
        QStringLiteral("轮胎规格车轴4"), QStringLiteral("驱动轴是否装空气悬挂或等效装置"), QStringLiteral("钢板弹簧片数"),
        QStringLiteral("转向助力型式"), QStringLiteral("制动装置简要说明"), QStringLiteral("挂车制动系统供气管内压力bar"),
        QStringLiteral("车门数量和结构"), QStringLiteral("座位数包括驾驶员座"),
        QStringLiteral("如装有牵引装置其认证标志或试制报告编号"), QStringLiteral("可以安装的牵引装置的型式和级别"),
        QStringLiteral("特性值D"), QStringLiteral("特性值V"), QStringLiteral("特性值S"),
        QStringLiteral("特性值U"), QStringLiteral("声级CCC认证引用的标准号及对应的实施阶段"), QStringLiteral("声级定置噪声"),
        QStringLiteral("声级在发动机转速"), QStringLiteral("加速行驶车外噪声"),
        QStringLiteral("CCC认证引用的标准号及对应的实施阶段"), QStringLiteral("排气排放物试验用液体燃料CO"),
        QStringLiteral("HC"), QStringLiteral("NOX"), QStringLiteral("HC+ NOX"),
        QStringLiteral("排气排放物试验用液体燃料烟度吸收系数m-1的校正值"), QStringLiteral("微粒物"), QStringLiteral("CO1"),
        QStringLiteral("NOX2"), QStringLiteral("NMHC3"), QStringLiteral("THC4"),
        QStringLiteral("CH45"), QStringLiteral("微粒物1"), QStringLiteral("按照运输危险货物的结构要求的实验报告编号"),
        QStringLiteral("按照运输某些动物的结构要求的实验报告编号"), QStringLiteral("专为越野车设计的底盘"), QStringLiteral("备注")};
    return columns;
}

const QStringList& ChassisFillColumns()
{
    // Nothing is appended, unlike the vehicle fill: the chassis fill touches only staged columns,
    // less the four that are left as they are. A name in the exclusion set that the staging list
    // lacks would be passed over silently by without().
    static const QStringList columns =
        without(ChassisStagingColumns(),
                {QStringLiteral("技术员"), QStringLiteral("阶段1底盘签发日期"),
                 QStringLiteral("阶段2签发日期"), QStringLiteral("车轴组技术上允许的最大质量")});
    return columns;
}

bool HasColumns(kopr::db::Connection& connection, const QString& table, const QStringList& columns,
                QString* error)
{
    // error must not be null, because every failure path below writes through it. The read flag
    // separates a failed fetch of the column list from a successful fetch that found nothing.
    bool read = false;
    const QStringList present = connection.columns(table, &read);
    if (!read) {
        *error = connection.lastError();
        return false;
    }
    // An empty list can mean that the table is missing or that it truly has no columns, and a
    // COUNT(*) on it tells the two apart. If the query runs, the table exists and the no-columns
    // message is given. Otherwise the database's own description of the failure is passed on.
    if (present.isEmpty()) {
        bool ok = false;
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + kopr::db::QuoteIdent(table), {}, &ok);
        *error = ok ? QStringLiteral("表 [%1] 没有字段！").arg(table) : connection.lastError();
        return false;
    }
    // From here the table is known to have columns, and HasEveryColumn reports the first listed
    // name that it lacks.
    return kopr::db::HasEveryColumn(present, table, columns, error);
}

QString CopyStatement(const QString& target, const QString& source, const QStringList& columns)
{
    // One quoted list fills both the insert list and the select list, so values pair by position
    // and both tables must hold every name. For columns {A, B}, target T and source S the result
    // is INSERT INTO T (A, B) SELECT A, B FROM S, with each name quoted by QuoteIdent.
    const QString list = kopr::db::QuoteIdents(columns);
    // The multi-argument arg() substitutes %1, %2 (twice) and %3 in one pass and does not rescan
    // the inserted text. A name containing a percent sign therefore cannot be taken for a marker.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
        .arg(kopr::db::QuoteIdent(target), list, kopr::db::QuoteIdent(source));
}

QString FillAllStatement(const QString& table, const QStringList& columns)
{
    QStringList sets, nulls;
    // The list needs at least one column, since it supplies every SET term and every WHERE term.
    // Each column adds exactly one placeholder, in list order, so the caller binds "-" as many
    // times as there are columns.
    for (const QString& column : columns) {
        const QString name = kopr::db::QuoteIdent(column);
        // The single-argument arg() replaces every %1, so the column is named on both sides of the
        // assignment.
        sets << QStringLiteral("%1 = COALESCE(%1, ?)").arg(name);
        nulls << name + QStringLiteral(" IS NULL");
    }
    // For columns {a, b} the result is UPDATE t SET a = COALESCE(a, ?), b = COALESCE(b, ?) WHERE a
    // IS NULL OR b IS NULL. In a row where a holds x and b is NULL, a stays x and b becomes "-".
    // Rows with no NULL in any listed column are not touched at all.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(kopr::db::QuoteIdent(table), sets.join(QStringLiteral(", ")), nulls.join(QStringLiteral(" OR ")));
}

}  // namespace kopr::exchange
