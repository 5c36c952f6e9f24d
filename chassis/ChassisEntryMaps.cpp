/*
 * Static maps that pair controls of the chassis entry form with database columns for each of its
 * steps, plus the certificate number boxes, the code lists it loads and its side buttons. The
 * addition and update maps both come from kRecordColumns, so they share its column order. The
 * addition keeps every row, and the update keeps only those marked updated. Each accessor builds
 * its vector on its first call and returns the same object after that. Order matters throughout:
 * the steps build their column and value lists in parallel in map order, and ImportColumns order
 * gives the SELECT column index.
 */
#include "ChassisEntryMaps.h"

namespace kopr::chassis {
namespace {

using V = EntryValue;

// A chassis-record column: the control feeding it and whether the update rewrites it. The
// addition stores every column with a control (trimmed) plus 技术员 "".
struct RecordColumn {
    // Object name of the control. An empty string marks a column with no control, stored by the
    // addition as an empty string.
    const char* control;
    const char* column;
    // False for 技术员 and the two date pickers, so an update leaves those columns as stored.
    bool updated;
};

// Korlan特商底盘 in its column order, less ID and 车轴组技术上允许的最大质量 (no step sets it).
const RecordColumn kRecordColumns[] = {
    {"Combo10", "车型号", true},
    {"", "技术员", false},
    {"txtFields(2)", "工厂代码", true},
    {"Text5(0)", "系列号", true},
    {"Text5(1)", "公告车型号", true},
    {"Text5(2)", "配置代码序列号", true},
    {"Text5(3)", "版本号", true},
    {"txtFields(3)", "车辆生产厂名称", true},
    {"txtFields(4)", "车辆制造国", true},
    {"txtFields(5)", "车型系列代号", true},
    {"txtFields(6)", "单元代号", true},
    {"txtFields(8)", "车型代号", true},
    {"txtFields(7)", "车型名称", true},
    {"txtFields(9)", "车辆中文品牌", true},
    {"txtFields(10)", "车辆英文品牌", true},
    {"txtFields(11)", "车辆类别", true},
    {"txtFields(12)", "本制造阶段的制造商名称", true},
    {"txtFields(13)", "本制造阶段的制造商地址", true},
    {"txtFields(15)", "法定名牌的位置", true},
    {"combo12", "车辆识别号", true},
    {"txtFields(17)", "车辆识别号在底盘上的位置", true},
    {"txtFields(18)", "发动机编号", true},
    {"txtFields(19)", "发动机编号在发动机上的位置", true},
    {"combo7", "阶段一底盘型号", true},
    {"txtFields(21)", "阶段1底盘类别", true},
    {"Combo1", "阶段1底盘制造商", true},
    {"txtFields(23)", "阶段1底盘CCC证书号", true},
    {"DTPicker1", "阶段1底盘签发日期", false},
    {"Combo2", "阶段2制造商", true},
    {"txtFields(26)", "阶段2CCC证书号", true},
    {"DTPicker2", "阶段2签发日期", false},
    {"txtFields(28)", "CCC证书号须包含版本号", true},
    {"Combo24", "车轴数", true},
    {"Combo22", "车轮数", true},
    {"Text6", "驱动轴位置", true},
    {"Combo17", "转向轴个数", true},
    {"Combo23", "轮距", true},
    {"txtFields(34)", "牵引座前置距最大和最小", true},
    {"Combo18", "轴距1", true},
    {"Combo19", "轴距2", true},
    {"Combo20", "轴距3", true},
    {"Combo16", "轴距4", true},
    {"txtFields(52)", "多阶段制成车辆的最大允许长度", true},
    {"txtFields(40)", "车辆前端与牵引装置中心之间的距离", true},
    {"txtFields(54)", "多阶段制成车辆的最大允许宽度", true},
    {"txtFields(55)", "重心高度", true},
    {"txtFields(56)", "多阶段制成车辆重心的最大允许高度", true},
    {"txtFields(57)", "多阶段制成车辆重心的最小允许高度", true},
    {"txtFields(58)", "净底盘质量", true},
    {"txtFields(59)", "多阶段制成车辆最小允许质量", true},
    {"txtFields(60)", "此质量在车1轴间的分布", true},
    {"txtFields(61)", "此质量在车2轴间的分布", true},
    {"txtFields(62)", "此质量在车3轴间的分布", true},
    {"txtFields(63)", "此质量在车4轴间的分布", true},
    {"txtFields(14)", "额定总质量", true},
    {"txtFields(66)", "此质量在1车轴间的分配", true},
    {"txtFields(67)", "质量在2车轴间的分配", true},
    {"txtFields(68)", "质量在3车轴间的分配", true},
    {"txtFields(69)", "质量在4车轴间的分配", true},
    {"txtFields(71)", "车轴车轴组技术上允许的最大质量1", true},
    {"txtFields(72)", "车轴车轴组技术上允许的最大质量2", true},
    {"txtFields(73)", "车轴车轴组技术上允许的最大质量3", true},
    {"txtFields(74)", "车轴车轴组技术上允许的最大质量4", true},
    {"txtFields(76)", "可伸缩轴的位置", true},
    {"txtFields(16)", "可装载轴的位置", true},
    {"txtFields(78)", "车辆技术上允许的最大牵引质量kg牵引杆式挂车", true},
    {"txtFields(79)", "车辆技术上允许的最大牵引质量kg半挂车", true},
    {"txtFields(80)", "车辆技术上允许的最大牵引质量kg中心轴式挂车", true},
    {"txtFields(81)", "车辆技术上允许的最大牵引质量kg挂车技术上允许的最大质量非制动下", true},
    {"txtFields(84)", "最大组合质量", true},
    {"txtFields(85)", "牵引车连接点处的最大垂直负荷", true},
    {"Combo3", "发动机制造商", true},
    {"Combo21", "发动机型号", true},
    {"txtFields(88)", "发动机工作原理", true},
    {"Combo14", "直接喷射", true},
    {"Combo11", "汽缸数和排列", true},
    {"txtFields(92)", "排量", true},
    {"txtFields(91)", "燃料种类", true},
    {"txtFields(93)", "最大净功率", true},
    {"Combo5", "离合器型式", true},
    {"Combo6", "变速器型式", true},
    {"Combo13", "速比1", true},
    {"txtFields(98)", "速比2", true},
    {"txtFields(99)", "速比3", true},
    {"txtFields(100)", "速比4", true},
    {"txtFields(101)", "速比5", true},
    {"txtFields(102)", "速比6", true},
    {"Text1(9)", "速比7", true},
    {"Text1(14)", "速比8", true},
    {"Text1(15)", "速比9", true},
    {"Text1(17)", "速比10", true},
    {"Text1(21)", "速比11", true},
    {"Text1(38)", "速比12", true},
    {"Text1(39)", "速比13", true},
    {"Text1(41)", "速比14", true},
    {"Text1(42)", "速比15", true},
    {"Text1(43)", "速比16", true},
    {"Text1(45)", "倒档", true},
    {"Text1(0)", "主传动比", true},
    {"Combo27", "轮胎规格车轴1", true},
    {"Combo28", "轮胎规格车轴2", true},
    {"Combo29", "轮胎规格车轴3", true},
    {"Combo30", "轮胎规格车轴4", true},
    {"Combo15", "驱动轴是否装空气悬挂或等效装置", true},
    {"Text1(7)", "钢板弹簧片数", true},
    {"Text1(8)", "转向助力型式", true},
    {"Combo8", "制动装置简要说明", true},
    {"Text1(10)", "挂车制动系统供气管内压力bar", true},
    {"Text1(18)", "车门数量和结构", true},
    {"Text1(19)", "座位数包括驾驶员座", true},
    {"Text1(20)", "如装有牵引装置其认证标志或试制报告编号", true},
    // The box captioned with this column, as the issue stores it; the yes/no Combo15 already
    // has its own column above.
    {"Text1(16)", "可以安装的牵引装置的型式和级别", true},
    {"Text1(11)", "特性值D", true},
    {"Text1(12)", "特性值V", true},
    {"Text1(3)", "特性值S", true},
    {"Text1(4)", "特性值U", true},
    {"Text1(23)", "声级CCC认证引用的标准号及对应的实施阶段", true},
    {"Text1(22)", "声级定置噪声", true},
    {"Text1(25)", "声级在发动机转速", true},
    {"Text1(26)", "加速行驶车外噪声", true},
    {"Text1(28)", "CCC认证引用的标准号及对应的实施阶段", true},
    {"Text1(29)", "排气排放物试验用液体燃料CO", true},
    {"Text1(30)", "HC", true},
    {"Text1(31)", "NOX", true},
    {"Text1(32)", "HC+ NOX", true},
    {"Text1(33)", "排气排放物试验用液体燃料烟度吸收系数m-1的校正值", true},
    {"Text1(44)", "微粒物", true},
    {"Text1(34)", "CO1", true},
    {"Text1(35)", "NOX2", true},
    {"Text1(36)", "NMHC3", true},
    {"Text1(6)", "THC4", true},
    {"Text1(37)", "CH45", true},
    {"txtFields(43)", "微粒物1", true},
    {"Combo25", "按照运输危险货物的结构要求的实验报告编号", true},
    {"Combo26", "按照运输某些动物的结构要求的实验报告编号", true},
    {"Text1(13)", "专为越野车设计的底盘", true},
    {"Text1(40)", "备注", true},
};

}  // namespace

// Columns of the certificate insert in the order they are inserted. Two columns take the joined
// certificate number, and 版本号 is stored empty. The final two take today's date and the fixed kind
// 底盘. Date pickers are stored as their trimmed display text.
const std::vector<EntryColumn>& IssueColumns()
{
    // Initialized once, on the first call, and shared by every later call.
    static const std::vector<EntryColumn> columns = {
        {"txtFields(1)", "合格证编号", V::Trimmed},
        {"", "Brevik编号", V::CertificateNumber},
        {"Combo10", "车辆型号配置", V::Trimmed},
        {"", "条形码", V::CertificateNumber},
        {"txtFields(3)", "车辆制造企业名称", V::Trimmed},
        {"txtFields(4)", "车辆制造国", V::Trimmed},
        {"txtFields(5)", "车型系列名称代号", V::Trimmed},
        {"txtFields(8)", "车辆型号名称代号", V::Trimmed},
        {"txtFields(7)", "车辆型号名称代号1", V::Trimmed},
        {"txtFields(6)", "单元名称代号", V::Trimmed},
        {"txtFields(9)", "车辆中文品牌Z", V::Trimmed},
        {"txtFields(10)", "车辆英文品牌Z", V::Trimmed},
        {"txtFields(11)", "车辆类别", V::Trimmed},
        {"txtFields(12)", "本阶段制造商的名称", V::Trimmed},
        {"txtFields(13)", "本阶段制造商的地址", V::Trimmed},
        {"txtFields(15)", "法定铭牌的位置", V::Trimmed},
        {"combo12", "车辆识别号", V::Trimmed},
        {"txtFields(17)", "车辆识别号在底盘的位置", V::Trimmed},
        {"txtFields(18)", "发动机编号", V::Trimmed},
        {"txtFields(19)", "发动机编号在发动机上的位置", V::Trimmed},
        {"combo7", "底盘型号", V::Trimmed},
        {"txtFields(21)", "底盘类别", V::Trimmed},
        {"Combo1", "制造商", V::Trimmed},
        {"txtFields(23)", "CCC证书号", V::Trimmed},
        {"DTPicker1", "签发日期1", V::Trimmed},
        {"Combo2", "阶段2制造商", V::Trimmed},
        {"txtFields(26)", "阶段2CCC证书", V::Trimmed},
        {"DTPicker2", "阶段2签发日期", V::Trimmed},
        {"Combo4", "Brevik主管签名", V::Trimmed},
        {"DTPicker3", "Brevik签发日期", V::Trimmed},
        {"txtFields(28)", "GSCCC证书号", V::Trimmed},
        {"", "版本号", V::EmptyText},
        {"Combo24", "车轴数", V::Trimmed},
        {"Combo22", "车轮数", V::Trimmed},
        {"Text6", "驱动轴", V::Trimmed},
        {"Combo17", "转向轴个数", V::Trimmed},
        {"txtFields(34)", "牵引座前置距", V::Trimmed},
        {"Combo23", "轮距", V::Trimmed},
        {"Combo18", "轴距", V::Trimmed},
        {"Combo19", "轴距1", V::Trimmed},
        {"Combo20", "轴距2", V::Trimmed},
        {"Combo16", "轴距3", V::Trimmed},
        {"txtFields(52)", "多阶段制成车辆的最大允许长度", V::Trimmed},
        {"txtFields(40)", "车辆前端与牵引装置中心之间的距离", V::Trimmed},
        {"txtFields(54)", "多阶段制成车辆的最大允许宽度", V::Trimmed},
        {"txtFields(55)", "重心高度", V::Trimmed},
        {"txtFields(56)", "多阶段制成车辆重心的最大允许高度", V::Trimmed},
        {"txtFields(57)", "多阶段制成车辆重心的最小允许高度", V::Trimmed},
        {"txtFields(58)", "裸底盘质量", V::Trimmed},
        {"txtFields(59)", "多阶段制成车辆最小允许质量", V::Trimmed},
        {"txtFields(60)", "kg小1", V::Trimmed},
        {"txtFields(61)", "kg小2", V::Trimmed},
        {"txtFields(62)", "kg小3", V::Trimmed},
        {"txtFields(63)", "kg小4", V::Trimmed},
        {"txtFields(14)", "额定总质量", V::Trimmed},
        {"txtFields(66)", "kg大1", V::Trimmed},
        {"txtFields(67)", "kg大2", V::Trimmed},
        {"txtFields(68)", "kg大3", V::Trimmed},
        {"txtFields(69)", "kg大4", V::Trimmed},
        {"txtFields(71)", "kg1", V::Trimmed},
        {"txtFields(72)", "kg2", V::Trimmed},
        {"txtFields(73)", "kg3", V::Trimmed},
        {"txtFields(74)", "kg4", V::Trimmed},
        {"txtFields(94)", "各车轴车轴组技术上允许的最大质量", V::Trimmed},
        {"txtFields(76)", "可伸缩轴或可装载轴的位置", V::Trimmed},
        {"txtFields(16)", "可承载车轴的位置", V::Trimmed},
        {"txtFields(78)", "牵引杆式挂车", V::Trimmed},
        {"txtFields(79)", "半挂车", V::Trimmed},
        {"txtFields(80)", "中心轴式挂车", V::Trimmed},
        {"txtFields(81)", "挂车的最大质量制动下", V::Trimmed},
        {"txtFields(84)", "最大组合质量", V::Trimmed},
        {"txtFields(85)", "牵引车连接点处的最大垂直负荷", V::Trimmed},
        {"Combo3", "发动机制造商", V::Trimmed},
        {"Combo21", "发动机型号", V::Trimmed},
        {"txtFields(88)", "发动机工作原理", V::Trimmed},
        {"Combo14", "直接喷射", V::Trimmed},
        {"Combo11", "气缸数和排列", V::Trimmed},
        {"txtFields(92)", "排量", V::Trimmed},
        {"txtFields(91)", "燃料种类", V::Trimmed},
        {"txtFields(93)", "最大净功率1", V::Trimmed},
        {"Combo5", "离合器型式", V::Trimmed},
        {"Combo6", "变速器型式", V::Trimmed},
        {"Combo13", "速比", V::Trimmed},
        {"txtFields(98)", "速比1", V::Trimmed},
        {"txtFields(99)", "速比2", V::Trimmed},
        {"txtFields(100)", "速比3", V::Trimmed},
        {"txtFields(101)", "速比4", V::Trimmed},
        {"txtFields(102)", "速比5", V::Trimmed},
        {"Text1(9)", "速比6", V::Trimmed},
        {"Text1(14)", "速比7", V::Trimmed},
        {"Text1(15)", "速比8", V::Trimmed},
        {"Text1(17)", "速比9", V::Trimmed},
        {"Text1(21)", "速比10", V::Trimmed},
        {"Text1(38)", "速比11", V::Trimmed},
        {"Text1(39)", "速比12", V::Trimmed},
        {"Text1(41)", "速比13", V::Trimmed},
        {"Text1(42)", "速比14", V::Trimmed},
        {"Text1(43)", "速比15", V::Trimmed},
        {"Text1(45)", "倒档", V::Trimmed},
        {"Text1(0)", "主传动比", V::Trimmed},
        {"Combo27", "车轴1", V::Trimmed},
        {"Combo28", "车轴2", V::Trimmed},
        {"Combo29", "车轴3", V::Trimmed},
        {"Combo30", "车轴4", V::Trimmed},
        {"Combo15", "驱动轴是否装空气悬挂或等效装置", V::Trimmed},
        {"Text1(7)", "钢板弹簧片数", V::Trimmed},
        {"Text1(8)", "辅助转向方式", V::Trimmed},
        {"Combo8", "制动装置简要说明", V::Trimmed},
        {"Text1(10)", "挂车制动系统供气管内压力", V::Trimmed},
        {"Text1(18)", "车门数量和结构", V::Trimmed},
        {"Text1(19)", "座位数包括驾驶员座", V::Trimmed},
        {"Text1(20)", "如装有牵引装置其认证标志或试制报告编号", V::Trimmed},
        {"Text1(16)", "可以安装的牵引装置的型式和级别", V::Trimmed},
        {"Text1(11)", "特性值D", V::Trimmed},
        {"Text1(12)", "特性值V", V::Trimmed},
        {"Text1(3)", "特性值S", V::Trimmed},
        {"Text1(4)", "特性值U", V::Trimmed},
        {"Text1(22)", "定置噪声", V::Trimmed},
        {"Text1(25)", "在发动机转速", V::Trimmed},
        {"Text1(23)", "CCC认证引用的标准号及对应的实施阶段", V::Trimmed},
        {"Text1(26)", "加速行驶车外噪声", V::Trimmed},
        {"Text1(28)", "CCC认证引用的标准号及对应的实施阶段2", V::Trimmed},
        {"Text1(29)", "CO", V::Trimmed},
        {"Text1(30)", "HC", V::Trimmed},
        {"Text1(31)", "NO", V::Trimmed},
        {"Text1(32)", "HC+ NOX", V::Trimmed},
        {"Text1(33)", "烟度吸收系数m-1的校正值", V::Trimmed},
        {"Text1(44)", "微粒物", V::Trimmed},
        {"Text1(34)", "CO1", V::Trimmed},
        {"Text1(35)", "HC2", V::Trimmed},
        {"Text1(36)", "HC+ NOX2", V::Trimmed},
        {"Text1(6)", "CH4", V::Trimmed},
        {"Text1(37)", "CH45", V::Trimmed},
        {"txtFields(43)", "微粒物2", V::Trimmed},
        {"Combo25", "按照运输危险货物的结构要求的实验报告编号", V::Trimmed},
        {"Combo26", "按照运输某些动物的结构要求的实验报告编号", V::Trimmed},
        {"Text1(13)", "专为越野车设计的底盘", V::Trimmed},
        {"Text1(40)", "备注", V::Trimmed},
        {"", "发证时间", V::Today},
        {"", "合格证类型", V::ChassisKind},
    };
    return columns;
}

// One entry per kRecordColumns row, in the same order, so the addition writes every listed column.
const std::vector<EntryColumn>& RecordAddColumns()
{
    // An immediately invoked lambda, so the derived vector is built only once.
    static const std::vector<EntryColumn> columns = [] {
        std::vector<EntryColumn> out;
        for (const RecordColumn& c : kRecordColumns)
            out.push_back({c.control, c.column, *c.control ? V::Trimmed : V::EmptyText});
        return out;
    }();
    return columns;
}

const std::vector<EntryColumn>& RecordUpdateColumns()
{
    // Built once, like the addition map.
    static const std::vector<EntryColumn> columns = [] {
        std::vector<EntryColumn> out;
        for (const RecordColumn& c : kRecordColumns)
            if (c.updated)
                out.push_back({c.control, c.column, V::AsTyped});
        return out;
    }();
    return columns;
}

// Each entry is a column of the import table followed by the box it fills. Entries are applied in
// order, so a box listed twice would keep the later value.
const std::vector<ImportColumn>& ImportColumns()
{
    // 轮胎数 of the row has no box on the form and is not read.
    static const std::vector<ImportColumn> columns = {
        {"底盘型号", "combo7"},     {"车辆型号", "txtFields(5)"}, {"车辆型号", "txtFields(7)"},
        {"车辆类型", "txtFields(11)"}, {"车辆名称", "txtFields(8)"}, {"VN码", "combo12"},
        {"发动机型号", "Combo21"},  {"排量", "txtFields(92)"},    {"后轮距", "Combo23"},
        {"燃料种类", "txtFields(91)"}, {"轴数", "Combo24"},       {"弹簧片数", "Text1(7)"},
        {"轮胎规格", "Combo27"},    {"发动机号", "txtFields(18)"},
    };
    // Its order sets the SELECT column order that ImportCertificate indexes by position.
    return columns;
}

const std::vector<const char*>& CertificateNumberBoxes()
{
    // Joined in this order: txtFields(1), then txtFields(2), then Text5(0) to Text5(3).
    static const std::vector<const char*> boxes = {"txtFields(1)", "txtFields(2)", "Text5(0)",
                                                   "Text5(1)",     "Text5(2)",     "Text5(3)"};
    return boxes;
}

// Each entry names a list box, then a table and a column (the same text here), and whether the
// read is filtered by vehicle model. Combo1, Combo2 and Combo3 are all read from the same source.
const std::vector<LoadedList>& LoadedLists()
{
    // Order matters little to the result, since ReadLists replaces each list only after every
    // query has succeeded.
    static const std::vector<LoadedList> lists = {
        {"Combo1", "发动机制造商", "发动机制造商", false},
        {"Combo2", "发动机制造商", "发动机制造商", false},
        {"Combo3", "发动机制造商", "发动机制造商", false},
        {"Combo4", "主管签名", "主管签名", false},
        {"Combo5", "离合器型式", "离合器型式", true},
        {"Combo11", "气缸数和排列", "气缸数和排列", true},
        {"combo7", "底盘型号", "底盘型号", true},
        {"Combo8", "制造装置说明", "制造装置说明", true},
        {"Combo9", "驱动轴", "驱动轴", true},
        {"combo12", "车辆识别号", "车辆识别号", true},
        {"Combo13", "速比", "速比", false},
        {"Combo6", "变速器型式", "变速器型式", false},
    };
    return lists;
}

const std::vector<SideButton>& SideButtons()
{
    // Each entry gives a button, the form it opens and whether that form opens modally; only
    // XPButton15 opens its form without blocking.
    static const std::vector<SideButton> buttons = {
        {"XPButton5", "气缸数和排列底盘", true}, {"XPButton6", "车身形式底盘", true},
        {"XPButton8", "驱动轴底盘", true},       {"XPButton10", "离合器型式底盘", true},
        {"XPButton11", "变速器型式底盘", true},  {"XPButton15", "速比底盘", false},
    };
    return buttons;
}

}  // namespace kopr::chassis
