/*
 * Builds, once, the control rows of a three-column entry form. kCells gives each captioned control
 * its column, whether it continues the previous line, and an optional width; MakeRows turns these
 * into twip rectangles by measuring each caption in SongTi(9). The controls with fixed places,
 * namely headings, buttons and the boxes kept out of view, are appended unchanged after the flowed
 * cells. ChassisEntryDesign keeps the result in a function-local static, so the captions are
 * measured only at the first call.
 */
#include "ChassisEntryDesign.h"

#include "Look.h"

#include <QFontMetrics>

namespace kopr::chassis {
namespace {

using K = ControlKind;

// Three columns of captioned controls; each cell stands on a new line of its column unless it
// continues the line of the cell before it. A box without a width runs to its column's end.
struct Cell {
    const char* control;
    ControlKind kind;
    // Takes room before the box on its line; an empty caption takes none.
    const char* caption;
    int column;     // 0 left, 1 middle, 2 right
    bool sameLine;  // continues the line of the previous cell
    int width;      // twips; 0: to the end of the column
};

// The left edges of the three columns in twips; a box without a width ends at the matching right
// edge in kColumnRight.
constexpr int kColumnLeft[3] = {60, 4920, 9900};
// For example, a box without a width in the middle column whose left edge is at 6000 gets width
// 9780 - 6000 = 3780.
constexpr int kColumnRight[3] = {4800, 9780, 14655};
// Line n of a column has its top at 480 + 315 * n. For example, the third left-column line
// (txtFields(2)) is at 480 + 2 * 315 = 1110.
constexpr int kFirstLineTop = 480;
constexpr int kLinePitch = 315;
// Boxes are 300 high on a 315 pitch, which leaves 15 twips between lines.
constexpr int kBoxHeight = 300;
// The horizontal space after a cell before the next cell on the same line.
constexpr int kGap = 75;

// Order matters. A sameLine cell takes its x from the cell listed just before it, so a cell that
// continues a line must directly follow that line's previous cell in this list. Each column counts
// its own lines, so a column's first cell always starts a new line.
const Cell kCells[] = {
    // Left: the general part of the certificate.
    {"txtFields(0)", K::Text, "ID:", 0, false, 1200},
    {"txtFields(1)", K::Text, "合格证编号:", 0, false, 0},
    {"txtFields(2)", K::Text, "Brevik编号:", 0, false, 1100},
    {"Text5(0)", K::Text, "Brevik编号:", 0, true, 0},
    {"Text5(1)", K::Text, "Brevik编号:", 0, false, 1100},
    {"Text5(2)", K::Text, "Brevik编号:", 0, true, 0},
    {"Text5(3)", K::Text, "Brevik编号:", 0, false, 1100},
    {"Text5(4)", K::Text, "Brevik编号:", 0, true, 0},
    {"Combo10", K::Combo, "车辆型号配置", 0, false, 0},
    {"txtFields(3)", K::Text, "车辆生产厂名称:", 0, false, 0},
    {"txtFields(4)", K::Text, "车辆制造国:", 0, false, 0},
    {"txtFields(5)", K::Text, "车型系列代号名称:", 0, false, 0},
    {"txtFields(6)", K::Text, "单元代号:", 0, false, 0},
    {"txtFields(8)", K::Text, "车型代号:", 0, false, 0},
    {"txtFields(7)", K::Text, "车型名称:", 0, false, 0},
    {"txtFields(9)", K::Text, "车辆中文品牌:", 0, false, 0},
    {"txtFields(10)", K::Text, "车辆英文品牌:", 0, false, 0},
    {"txtFields(11)", K::Text, "车辆类别:", 0, false, 0},
    {"txtFields(12)", K::Text, "本阶段制造商的名称", 0, false, 0},
    {"txtFields(13)", K::Text, "本阶段制造商的地址:", 0, false, 0},
    {"txtFields(15)", K::Text, "法定铭牌的位置:", 0, false, 0},
    {"combo12", K::Combo, "车辆识别号:", 0, false, 1500},
    {"txtLast", K::Text, "车辆识别号:", 0, true, 0},
    {"txtFields(17)", K::Text, "识别号在底盘的位置:", 0, false, 0},
    {"txtFields(18)", K::Text, "发动机编号:", 0, false, 0},
    {"txtFields(19)", K::Text, "发动机编号在发动机位置:", 0, false, 0},
    {"combo7", K::Combo, "底盘型号:", 0, false, 0},
    {"txtFields(21)", K::Text, "底盘类别:", 0, false, 0},
    {"Combo1", K::Combo, "制造商:", 0, false, 0},
    {"txtFields(23)", K::Text, "CCC证书号:", 0, false, 0},
    {"Text7", K::Text, "签发日期1:", 0, false, 1200},
    {"DTPicker1", K::Picker, "签发日期1:", 0, true, 0},
    {"Combo2", K::Combo, "阶段2制造商:", 0, false, 0},
    {"txtFields(26)", K::Text, "阶段2CCC证书", 0, false, 0},
    {"DTPicker2", K::Picker, "阶段2签发日期:", 0, false, 1800},
    {"txtFields(28)", K::Text, "CCC证书号须包含版本号:", 0, false, 0},
    {"DTPicker3", K::Picker, "证书签发日期:", 0, false, 1800},
    {"Combo4", K::Combo, "Brevik主管签名:", 0, false, 0},
    {"Text2", K::Text, "条形码", 0, false, 2400},
    {"txtFields(87)", K::Text, "", 0, true, 0},

    // Middle: axles, dimensions, masses, trailers, engine and transmission.
    {"Combo24", K::Combo, "车轴数:", 1, false, 1200},
    {"Combo22", K::Combo, "车轮数", 1, true, 0},
    {"Text6", K::Text, "驱动轴位置", 1, false, 0},
    {"Combo9", K::Combo, "牵引半挂车车辆的支撑转盘的导程最大和最小:", 1, false, 0},
    {"Combo23", K::Combo, "轮距:", 1, false, 1500},
    {"Combo17", K::Combo, "转向轴个数", 1, true, 0},
    {"txtFields(34)", K::Text, "牵引座前置距（最大和最小）:", 1, false, 0},
    {"Combo18", K::Combo, "轴距:", 1, false, 1800},
    {"Combo19", K::Combo, "轴距1:", 1, true, 0},
    {"Combo20", K::Combo, "轴距2:", 1, false, 1800},
    {"Combo16", K::Combo, "轴距2:", 1, true, 0},
    {"txtFields(52)", K::Text, "多阶段制成车辆的最大允许长度:", 1, false, 0},
    {"txtFields(40)", K::Text, "车辆前端与牵引装置中心之间的距离", 1, false, 0},
    {"txtFields(54)", K::Text, "多阶段制成车辆的最大允许宽度:", 1, false, 0},
    {"txtFields(55)", K::Text, "重心高度:", 1, false, 1200},
    {"txtFields(14)", K::Text, "额定总质量:", 1, true, 0},
    {"txtFields(56)", K::Text, "多阶段制成车辆重心的最大允许高度:", 1, false, 0},
    {"txtFields(57)", K::Text, "多阶段制成车辆重心的最小允许高度:", 1, false, 0},
    {"txtFields(58)", K::Text, "净底盘质量:", 1, false, 0},
    {"txtFields(59)", K::Text, "多阶段制成车辆最小允许质量:", 1, false, 0},
    {"txtFields(60)", K::Text, "此质量在车轴间的分布:", 1, false, 900},
    {"txtFields(61)", K::Text, "kg小1:", 1, true, 0},
    {"txtFields(62)", K::Text, "kg小2:", 1, false, 900},
    {"txtFields(63)", K::Text, "kg小3:", 1, true, 900},
    {"txtFields(64)", K::Text, "kg小4:", 1, true, 0},
    {"Text1(1)", K::Text, "技术上允许的最大装载质量：", 1, false, 0},
    {"txtFields(66)", K::Text, "此质量在车轴间的分配:", 1, false, 900},
    {"txtFields(67)", K::Text, "kg:", 1, true, 0},
    {"txtFields(68)", K::Text, "kg:", 1, false, 1050},
    {"txtFields(69)", K::Text, "kg:", 1, true, 1050},
    {"txtFields(70)", K::Text, "kg:", 1, true, 0},
    {"txtFields(71)", K::Text, "各车轴车轴组技术上允许的最大质量:", 1, false, 0},
    {"txtFields(72)", K::Text, "kg1:", 1, false, 600},
    {"txtFields(73)", K::Text, "kg1:", 1, true, 600},
    {"txtFields(74)", K::Text, "kg3:", 1, true, 600},
    {"txtFields(75)", K::Text, "kg4:", 1, true, 0},
    {"txtFields(76)", K::Text, "可伸缩轴的位置:", 1, false, 900},
    {"txtFields(16)", K::Text, "可装载轴的位置", 1, true, 0},
    {"txtFields(77)", K::Text, "下列车辆技术上允许的最大牵引质量:", 1, false, 0},
    {"txtFields(78)", K::Text, "牵引杆式挂车:", 1, false, 1200},
    {"txtFields(79)", K::Text, "半挂车:", 1, true, 0},
    {"txtFields(80)", K::Text, "中心轴式挂车:", 1, false, 0},
    {"txtFields(81)", K::Text, "挂车技术上允许的最大质量:", 1, false, 0},
    {"txtFields(84)", K::Text, "最大组合质量:", 1, false, 0},
    {"txtFields(85)", K::Text, "牵引车连接点处的最大垂直负荷:", 1, false, 0},
    {"Combo3", K::Combo, "发动机制造商:", 1, false, 0},
    {"Combo21", K::Combo, "发动机型号:", 1, false, 1200},
    {"txtFields(88)", K::Text, "发动机工作原理:", 1, true, 0},
    {"Combo14", K::Combo, "直接喷射:", 1, false, 900},
    {"Combo11", K::Combo, "气缸数和排列:", 1, true, 0},
    {"txtFields(92)", K::Text, "排量:", 1, false, 1500},
    {"txtFields(91)", K::Text, "燃料种类:", 1, true, 0},
    {"Combo5", K::Combo, "离合器型式:", 1, false, 1200},
    {"Combo6", K::Combo, "变速器型式:", 1, true, 0},
    {"txtFields(93)", K::Text, "最大净功率1:", 1, false, 0},
    {"txtFields(94)", K::Text, "车轴组技术上允许的最大质量:", 1, false, 0},

    // Right: gear ratios, tyres, suspension, steering, brakes, doors and seats, coupling,
    // noise, emissions and remarks.
    {"Combo13", K::Combo, "速比:", 2, false, 1500},
    {"txtFields(98)", K::Text, "速比1:", 2, true, 0},
    {"txtFields(99)", K::Text, "速比2:", 2, false, 1500},
    {"txtFields(100)", K::Text, "速比:", 2, true, 0},
    {"txtFields(101)", K::Text, "速比4:", 2, false, 1500},
    {"txtFields(102)", K::Text, "速比5:", 2, true, 0},
    {"Text1(9)", K::Text, "速比1:", 2, false, 750},
    {"Text1(14)", K::Text, "速比1:", 2, true, 750},
    {"Text1(15)", K::Text, "速比1:", 2, true, 0},
    {"Text1(17)", K::Text, "速比1:", 2, false, 750},
    {"Text1(21)", K::Text, "速比1:", 2, true, 750},
    {"Text1(38)", K::Text, "速比1:", 2, true, 0},
    {"Text1(39)", K::Text, "速比1:", 2, false, 750},
    {"Text1(41)", K::Text, "速比1:", 2, true, 750},
    {"Text1(42)", K::Text, "速比1:", 2, true, 0},
    {"Text1(43)", K::Text, "速比1:", 2, false, 750},
    {"Text1(45)", K::Text, "倒档", 2, true, 750},
    {"Text1(0)", K::Text, "主传动比", 2, true, 0},
    {"Combo27", K::Combo, "车轴", 2, false, 1800},
    {"Combo28", K::Combo, "车轴", 2, true, 0},
    {"Combo29", K::Combo, "车轴", 2, false, 1800},
    {"Combo30", K::Combo, "车轴", 2, true, 0},
    {"Combo15", K::Combo, "驱动轴是否装空气悬挂或等效装置", 2, false, 0},
    {"Text1(7)", K::Text, "钢板弹簧片数", 2, false, 900},
    {"Text1(8)", K::Text, "转向助力型式", 2, true, 0},
    {"Combo8", K::Combo, "制动装置简要说明", 2, false, 0},
    {"Text1(10)", K::Text, "挂车制动系统供气管内压力", 2, false, 0},
    {"Text1(18)", K::Text, "车门数量和结构", 2, false, 0},
    {"Text1(19)", K::Text, "座椅数量和位置", 2, false, 0},
    {"Text1(20)", K::Text, "如装有牵引装置，其认证标志或试制报告编号", 2, false, 0},
    {"Text1(16)", K::Text, "可以安装的牵引装置的型式和级别", 2, false, 0},
    {"Text1(11)", K::Text, "特性值", 2, false, 1650},
    {"Text1(12)", K::Text, "特性值", 2, true, 0},
    {"Text1(3)", K::Text, "特性值", 2, false, 1650},
    {"Text1(4)", K::Text, "特性值", 2, true, 0},
    {"Text1(22)", K::Text, "声级定置噪声", 2, false, 900},
    {"Text1(25)", K::Text, "在发动机转速", 2, true, 0},
    {"Text1(23)", K::Text, "CCC认证引用的标准号及对应的实施阶段", 2, false, 0},
    {"Text1(24)", K::Text, "", 2, false, 1200},
    {"Text1(26)", K::Text, "加速行驶车外噪声", 2, true, 0},
    {"Text1(28)", K::Text, "CCC认证引用的标准号及对应的实施阶段", 2, false, 0},
    {"Text1(44)", K::Text, "微粒物", 2, false, 900},
    {"Text1(29)", K::Text, "CO", 2, true, 900},
    {"Text1(30)", K::Text, "HC", 2, true, 0},
    {"Text1(31)", K::Text, "NOX", 2, false, 1200},
    {"Text1(32)", K::Text, "HC+ NOX", 2, true, 0},
    {"Text1(33)", K::Text, "烟度吸收系数m-1的校正值", 2, false, 0},
    {"Text1(2)", K::Text, "排气排放物试验用液体燃料", 2, false, 0},
    {"Text1(34)", K::Text, "CO", 2, false, 900},
    {"Text1(35)", K::Text, "HC2", 2, true, 900},
    {"Text1(36)", K::Text, "NO2", 2, true, 0},
    {"txtFields(43)", K::Text, "微粒物", 2, false, 750},
    {"Text1(6)", K::Text, "THC", 2, true, 750},
    {"Text1(37)", K::Text, "HC+ NOX2", 2, true, 0},
    {"Combo25", K::Combo, "按照运输危险货物的结构要求的实验报告编号", 2, false, 0},
    {"Combo26", K::Combo, "按照运输某些动物的结构要求的实验报告编号", 2, false, 0},
    {"Text1(13)", K::Text, "专为越野车设计的底盘", 2, false, 0},
    {"Text1(40)", K::Text, "备注", 2, false, 0},
};

// Controls with a place of their own: headings, buttons, and the boxes the design keeps hidden
// or outside the window.
const ControlRow kPlaced[] = {
    {"Label37", K::Label, "第一部分（车辆总体信息）", {360, 60, 3600, 360}},
    {"Label40", K::Label, "第二部分（车辆总体信息）", {6000, 60, 3600, 360}},
    {"XPButton16", K::Button, "数据导入", {3300, 480, 1500, 300}},
    {"XPButton1", K::Button, "增加新一致性证书", {120, 12480, 2280, 420}},
    {"XPButton2", K::Button, "增加维护一致性证书", {2460, 12480, 2340, 420}},
    {"XPButton3", K::Button, "修改", {120, 12960, 2280, 420}},
    {"XPButton4", K::Button, "删除", {2460, 12960, 2340, 420}},
    {"XPButton5", K::Button, "气缸数和排列", {4920, 12180, 2370, 390}},
    {"XPButton6", K::Button, "车身形式", {7350, 12180, 2370, 390}},
    {"XPButton7", K::Button, "制造装置说明", {9780, 12180, 2370, 390}},
    {"XPButton8", K::Button, "驱动轴", {12210, 12180, 2370, 390}},
    {"XPButton9", K::Button, "主管签名", {4920, 12630, 2370, 390}},
    {"XPButton10", K::Button, "离合器型式", {7350, 12630, 2370, 390}},
    {"XPButton11", K::Button, "变速器型式", {9780, 12630, 2370, 390}},
    {"XPButton12", K::Button, "导数据", {12210, 12630, 2370, 390}},
    {"XPButton15", K::Button, "速比", {4920, 13080, 2370, 390}},
    {"XPButton13", K::Button, "关闭      ", {12210, 13080, 2370, 390}},
    {"txtFirt", K::Text, "", {0, 0, 1200, 300}, false},
    {"txtResult", K::Text, "", {0, 0, 1200, 300}, false},
    {"Text3", K::Text, "", {0, 0, 1200, 300}, false},
    {"Text4", K::Text, "", {0, 0, 1200, 300}, false},
    {"Text1(27)", K::Text, "", {0, 0, 1200, 300}, false},
    {"txtFields(31)", K::Text, "", {0, 0, 1200, 300}, false},
    {"Text1(5)", K::Text, "", {0, 0, 1200, 300}, false},
};

int CaptionTwips(const QFontMetrics& metrics, const char* caption)
{
    // An empty caption adds nothing, so its box starts exactly at the line's current x.
    if (!*caption)
        return 0;
    // The builder's caption: the text's advance plus 4 pixels, and 2 pixels before the box.
    return (metrics.horizontalAdvance(QString::fromUtf8(caption)) + 8) * kTwipsPerPixel;
}

std::vector<ControlRow> MakeRows()
{
    // Every caption is measured in SongTi(9), so changing that font moves every box that follows a
    // caption.
    const QFontMetrics metrics(SongTi(9));
    std::vector<ControlRow> rows;
    int line[3] = {-1, -1, -1};
    // One x serves all columns. It is reset to the column's left edge at each new line and carried
    // from cell to cell along a line.
    int x = 0;
    for (const Cell& cell : kCells) {
        const int c = cell.column;
        if (!cell.sameLine) {
            ++line[c];
            x = kColumnLeft[c];
        }
        // The box starts after its caption. For example, txtFields(0) starts at 60 plus the twips
        // of "ID:".
        const int left = x + CaptionTwips(metrics, cell.caption);
        // A fixed width is used as given. Width 0 fills the rest of the column; for example, a box
        // at left 1500 in the left column gets 4800 - 1500 = 3300.
        const int width = cell.width > 0 ? cell.width : kColumnRight[c] - left;
        rows.push_back({cell.control, cell.kind, cell.caption,
                        {left, kFirstLineTop + line[c] * kLinePitch, width, kBoxHeight}});
        // The next cell on this line starts kGap after this box. For example, Text5(0) follows
        // txtFields(2), which has width 1100 and starts at left L, so Text5(0) begins at L + 1175
        // plus its caption.
        x = left + width + kGap;
    }
    // The fixed rows come after all the flowed ones and keep their own rectangles.
    for (const ControlRow& row : kPlaced)
        rows.push_back(row);
    return rows;
}

}  // namespace

const std::vector<ControlRow>& ChassisEntryDesign()
{
    // Built once at the first call and shared after that. Because it measures fonts, the first
    // call must come after the Qt GUI application exists.
    static const std::vector<ControlRow> rows = MakeRows();
    return rows;
}

}  // namespace kopr::chassis
