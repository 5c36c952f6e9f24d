/*
 * Builds and runs the voided-certificate editor dialog 作废一至性证书: its controls come from a data
 * table laid out on a five-column grid, its combos are filled from lookup tables when the form
 * loads, and its buttons update or delete the row whose ID is in txtFields(0). kSaveMap pairs each
 * saved control with its column, and FillMap returns the same pairs behind the ID and 合格证编号 boxes.
 * One form is kept in instance_: Instance creates and loads it on demand, ShowModal runs it modal,
 * and ending the dialog in any way releases it, so the next use loads it afresh. Save writes
 * through GlobalConnection, Delete through the shared delete step.
 */
#include "VoidedChassisList.h"

#include "ControlFactory.h"
#include "Database.h"
#include "Globals.h"
#include "Look.h"
#include "RecordDelete.h"
#include "Services.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlRecord>

#include <vector>

namespace kopr::voided {

// Statement order of "修改一致性证书". Every value is stored as typed.
const ColumnMapRow kSaveMap[kSaveColumnCount] = {
    {"txtFields(2)", "Brevik编号", false},
    {"txtFields(3)", "车辆制造企业名称", false},
    {"txtFields(4)", "车辆制造国", false},
    {"txtFields(5)", "车型系列名称代号", false},
    {"txtFields(6)", "单元名称代号", false},
    {"txtFields(7)", "车辆型号名称代号", false},
    {"txtFields(8)", "产品名称", false},
    {"txtFields(9)", "车辆中文品牌Z", false},
    {"txtFields(10)", "车辆英文品牌Z", false},
    {"txtFields(11)", "车辆类别", false},
    {"txtFields(12)", "基本车辆制造商名称和地址", false},
    {"txtFields(14)", "最终制造阶段制造商的名称和地址Z", false},
    {"Text3", "签发日期1", false},
    {"Text4", "阶段2签发日期", false},
    {"Text5", "Brevik签发日期", false},
    {"txtFields(15)", "法定铭牌的位置", false},
    {"txtFields(16)", "车辆识别号", false},
    {"txtFields(17)", "车辆识别号在底盘的位置", false},
    {"txtFields(18)", "发动机编号", false},
    {"txtFields(19)", "发动机编号在发动机上的位置", false},
    {"txtFields(20)", "底盘型号", false},
    {"txtFields(21)", "底盘类别", false},
    {"Combo1", "制造商", false},
    {"Combo2", "阶段2制造商", false},
    {"txtFields(23)", "CCC证书号", false},
    {"Combo4", "Brevik主管签名", false},
    {"txtFields(26)", "阶段2CCC证书", false},
    {"txtFields(28)", "GSCCC证书号", false},
    {"Combo9", "驱动轴", false},
    {"txtFields(31)", "车轴数", false},
    {"txtFields(33)", "轮距", false},
    {"txtFields(35)", "支撑转盘的导程对于可调整的支撑转盘其最大和最小量Z", false},
    {"txtFields(36)", "轴距", false},
    {"txtFields(37)", "轴距1", false},
    {"txtFields(38)", "轴距2", false},
    {"txtFields(39)", "长度Z", false},
    {"txtFields(40)", "车辆前端与牵引装置中心之间的距离Z", false},
    {"txtFields(41)", "装载区域长度Z", false},
    {"txtFields(42)", "宽度Z", false},
    {"txtFields(43)", "高度Z", false},
    {"txtFields(44)", "车辆在地面上的投影面积仅对N2和N3Z", false},
    {"txtFields(45)", "前悬Z", false},
    {"txtFields(46)", "后悬Z", false},
    {"txtFields(47)", "接近角Z", false},
    {"txtFields(48)", "离去角Z", false},
    {"txtFields(49)", "运行状态下带车身的车辆质量Z", false},
    {"txtFields(50)", "技术上允许的最大装在质量Z", false},
    {"txtFields(51)", "载质量利用系数Z", false},
    {"txtFields(65)", "技术上允许的最大装载质量", false},
    {"txtFields(66)", "此质量在车轴间的分配", false},
    {"txtFields(67)", "kg大1", false},
    {"txtFields(68)", "kg大2", false},
    {"txtFields(69)", "kg大3", false},
    {"txtFields(70)", "kg大4", false},
    {"txtFields(71)", "各车轴车轴组技术上允许的最大质量", false},
    {"txtFields(72)", "kg1", false},
    {"txtFields(73)", "kg2", false},
    {"txtFields(74)", "kg3", false},
    {"txtFields(75)", "kg4", false},
    {"txtFields(76)", "可伸缩轴或可装载轴的位置", false},
    {"txtFields(77)", "下列车辆技术上允许的最大牵引质量", false},
    {"txtFields(78)", "牵引杆式挂车", false},
    {"txtFields(79)", "半挂车", false},
    {"txtFields(80)", "中心轴式挂车", false},
    {"txtFields(81)", "挂车技术上允许的最大质量", false},
    {"txtFields(82)", "技术上允许的最大组合装载质量Z", false},
    {"txtFields(83)", "机动车连接点上技术上允许的最大质量Z", false},
    {"Combo3", "发动机制造商", false},
    {"Combo11", "气缸数和排列", false},
    {"txtFields(87)", "发动机型号", false},
    {"txtFields(88)", "发动机工作原理", false},
    {"txtFields(89)", "直接喷射", false},
    {"Text1(21)", "最高车速Z", false},
    {"txtFields(91)", "燃料种类", false},
    {"txtFields(92)", "排量", false},
    {"txtFields(93)", "最大净功率1", false},
    {"txtFields(94)", "最大净功率2", false},
    {"Combo5", "离合器型式", false},
    {"Combo6", "变速器型式", false},
    {"Text1(0)", "主传动比", false},
    {"Text1(9)", "轮胎规格", false},
    {"Text1(2)", "车轴1", false},
    {"Text1(3)", "车轴2", false},
    {"Text1(4)", "车轴3", false},
    {"Text1(11)", "车轴4", false},
    {"Text1(6)", "驱动轴是否装空气悬挂或等效装置", false},
    {"Text1(7)", "钢板弹簧片数", false},
    {"Text1(8)", "辅助转向方式", false},
    {"Text1(10)", "挂车制动系统供气管内压力", false},
    {"Combo8", "制动装置简要说明", false},
    {"Text1(13)", "罐容量仅为罐式车Z", false},
    {"combo7", "车身型式Z", false},
    {"Text1(12)", "车身颜色Z", false},
    {"Text1(14)", "内长度Z", false},
    {"Text1(15)", "内宽度Z", false},
    {"Text1(16)", "内高度Z", false},
    {"Text1(17)", "起重机的最大力矩能力Z", false},
    {"Text1(18)", "车门数量和结构", false},
    {"Text1(20)", "如装有牵引装置其认证标志或试制报告编号", false},
    {"Text1(22)", "声级", false},
    {"Text1(23)", "CCC认证引用的标准号及对应的实施阶段", false},
    {"Text1(24)", "定置噪声", false},
    {"Text1(25)", "在发动机转速", false},
    {"Text1(26)", "加速行驶车外噪声", false},
    {"Text1(27)", "排气排放物", false},
    {"Text1(28)", "CCC认证引用的标准号及对应的实施阶段2", false},
    {"Text1(29)", "CO", false},
    {"Text1(30)", "HC", false},
    {"Text1(31)", "NO", false},
    {"Text1(32)", "HC+ NOX", false},
    {"Text1(33)", "烟度吸收系数m-1的校正值", false},
    {"Text1(34)", "CO1", false},
    {"Text1(35)", "HC2", false},
    {"Text1(36)", "NO2", false},
    {"Text1(37)", "HC+ NOX2", false},
    {"Text1(38)", "按照运输危险货物的结构要求的实验报告编号", false},
    {"Text1(39)", "按照运输某些动物的结构要求的实验报告编号", false},
    {"Text1(40)", "备注", false},
    {"txtFields(97)", "速比", false},
    {"txtFields(98)", "速比1", false},
    {"txtFields(99)", "速比2", false},
    {"txtFields(100)", "速比3", false},
    {"txtFields(101)", "速比4", false},
    {"txtFields(102)", "速比5", false},
};

// The result has kSaveColumnCount + 2 rows: ID from txtFields(0) and 合格证编号 from txtFields(1)
// first, then every kSaveMap row in its order. Save uses kSaveMap alone, so these two columns are
// never written and ID serves only as its key.
QList<ColumnMapRow> FillMap()
{
    // The two leading rows keep their place ahead of the save columns, so index n + 2 here is
    // index n of kSaveMap.
    QList<ColumnMapRow> rows{{"txtFields(0)", "ID", false}, {"txtFields(1)", "合格证编号", false}};
    for (const ColumnMapRow& row : kSaveMap)
        rows << row;
    return rows;
}

}  // namespace kopr::voided

namespace {

using kopr::forms::ControlKind;
using kopr::forms::ControlRow;

// The editor's design as data: one cell of a grid (column, row) per control; the form builder
// makes them from the rows GridRows() works out.
using Kind = ControlKind;
// One control of the design: kind decides what the builder makes, and column and row name the grid
// cell that cellBox and cellLabel turn into pixels.
struct FormRow {
    const char* control;  // objectName, UTF-8
    Kind kind;
    const char* caption;  // the label left of a box, or a button's caption; "" for none
    int column;
    int row;
};

// The editor's controls in tab order: the txtFields boxes, the combos, the three issue dates
// (picker, then the box whose text is saved) and the Text1 boxes of the right-hand area.
const FormRow kFormRows[] = {
    {"txtFields(0)", Kind::Text, "ID:", 0, 0},
    {"txtFields(1)", Kind::Text, "合格证编号:", 0, 1},
    {"txtFields(2)", Kind::Text, "Brevik编号:", 0, 2},
    {"txtFields(3)", Kind::Text, "车辆制造企业名称:", 0, 3},
    {"txtFields(4)", Kind::Text, "车辆制造国:", 0, 4},
    {"txtFields(5)", Kind::Text, "车型系列名称代号:", 0, 5},
    {"txtFields(6)", Kind::Text, "单元名称代号:", 0, 6},
    {"txtFields(7)", Kind::Text, "车辆型号名称代号:", 0, 7},
    {"txtFields(8)", Kind::Text, "产品名称:", 0, 8},
    {"txtFields(9)", Kind::Text, "车辆中文品牌Z:", 0, 9},
    {"txtFields(10)", Kind::Text, "车辆英文品牌Z:", 0, 10},
    {"txtFields(11)", Kind::Text, "车辆类别:", 0, 11},
    {"txtFields(12)", Kind::Text, "基本车辆制造商名称和地址:", 0, 12},
    {"txtFields(14)", Kind::Text, "最终制造阶段制造商的名称和地址Z:", 0, 13},
    {"txtFields(15)", Kind::Text, "法定铭牌的位置:", 0, 14},
    {"txtFields(16)", Kind::Text, "车辆识别号:", 0, 15},
    {"txtFields(17)", Kind::Text, "识别号在底盘的位置:", 0, 16},
    {"txtFields(18)", Kind::Text, "发动机编号:", 0, 17},
    {"txtFields(19)", Kind::Text, "发动机编号在发动机上的位置:", 0, 18},
    {"txtFields(20)", Kind::Text, "底盘型号:", 0, 19},
    {"txtFields(21)", Kind::Text, "底盘类别:", 0, 20},
    {"txtFields(23)", Kind::Text, "CCC证书号:", 0, 21},
    {"txtFields(26)", Kind::Text, "阶段2CCC证书:", 0, 22},
    {"txtFields(28)", Kind::Text, "公司CCC证书号:", 0, 23},
    {"txtFields(31)", Kind::Text, "车轴数:", 0, 24},
    {"txtFields(33)", Kind::Text, "轮距:", 0, 25},
    {"txtFields(35)", Kind::Text, "支撑转盘的导程对于可调整的支撑转盘其最大和最小量Z:", 0, 26},
    {"txtFields(36)", Kind::Text, "轴距:", 1, 0},
    {"txtFields(37)", Kind::Text, "轴距1:", 1, 1},
    {"txtFields(38)", Kind::Text, "轴距2:", 1, 2},
    {"txtFields(39)", Kind::Text, "长度Z:", 1, 3},
    {"txtFields(40)", Kind::Text, "车辆前端与牵引装置中心之间的距离Z:", 1, 4},
    {"txtFields(41)", Kind::Text, "装载区域长度Z:", 1, 5},
    {"txtFields(42)", Kind::Text, "宽度Z:", 1, 6},
    {"txtFields(43)", Kind::Text, "高度Z:", 1, 7},
    {"txtFields(44)", Kind::Text, "车辆在地面上的投影面积仅对N2和N3Z:", 1, 8},
    {"txtFields(45)", Kind::Text, "前悬Z:", 1, 9},
    {"txtFields(46)", Kind::Text, "后悬Z:", 1, 10},
    {"txtFields(47)", Kind::Text, "接近角Z:", 1, 11},
    {"txtFields(48)", Kind::Text, "离去角Z:", 1, 12},
    {"txtFields(49)", Kind::Text, "运行状态下带车身的车辆质量Z:", 1, 13},
    {"txtFields(50)", Kind::Text, "技术上允许的最大装在质量Z:", 1, 14},
    {"txtFields(51)", Kind::Text, "载质量利用系数Z:", 1, 15},
    {"txtFields(65)", Kind::Text, "技术上允许的最大装载质量:", 1, 16},
    {"txtFields(66)", Kind::Text, "此质量在车轴间的分配:", 1, 17},
    {"txtFields(67)", Kind::Text, "kg大1:", 1, 18},
    {"txtFields(68)", Kind::Text, "kg大2:", 1, 19},
    {"txtFields(69)", Kind::Text, "kg大3:", 1, 20},
    {"txtFields(70)", Kind::Text, "kg大4:", 1, 21},
    {"txtFields(71)", Kind::Text, "各车轴车轴组技术上允许的最大质量:", 1, 22},
    {"txtFields(72)", Kind::Text, "kg1:", 1, 23},
    {"txtFields(73)", Kind::Text, "kg2:", 1, 24},
    {"txtFields(74)", Kind::Text, "kg3:", 1, 25},
    {"txtFields(75)", Kind::Text, "kg4:", 1, 26},
    {"txtFields(76)", Kind::Text, "可伸缩轴或可装载轴的位置:", 2, 0},
    {"txtFields(77)", Kind::Text, "下列车辆技术上允许的最大牵引质量:", 2, 1},
    {"txtFields(78)", Kind::Text, "牵引杆式挂车:", 2, 2},
    {"txtFields(79)", Kind::Text, "半挂车:", 2, 3},
    {"txtFields(80)", Kind::Text, "中心轴式挂车:", 2, 4},
    {"txtFields(81)", Kind::Text, "挂车技术上允许的最大质量:", 2, 5},
    {"txtFields(82)", Kind::Text, "技术上允许的最大组合装载质量Z:", 2, 6},
    {"txtFields(83)", Kind::Text, "机动车连接点上技术上允许的最大质量Z:", 2, 7},
    {"txtFields(87)", Kind::Text, "发动机型号:", 2, 8},
    {"txtFields(88)", Kind::Text, "发动机工作原理:", 2, 9},
    {"txtFields(89)", Kind::Text, "直接喷射:", 2, 10},
    {"txtFields(91)", Kind::Text, "燃料种类:", 2, 11},
    {"txtFields(92)", Kind::Text, "排量:", 2, 12},
    {"txtFields(93)", Kind::Text, "最大净功率1:", 2, 13},
    {"txtFields(94)", Kind::Text, "最大净功率2:", 2, 14},
    {"txtFields(97)", Kind::Text, "速比:", 2, 15},
    {"txtFields(98)", Kind::Text, "速比1:", 2, 16},
    {"txtFields(99)", Kind::Text, "速比2:", 2, 17},
    {"txtFields(100)", Kind::Text, "速比3:", 2, 18},
    {"txtFields(101)", Kind::Text, "速比4:", 2, 19},
    {"txtFields(102)", Kind::Text, "速比5:", 2, 20},
    {"Combo1", Kind::Combo, "制造商:", 2, 21},
    {"Combo2", Kind::Combo, "阶段2制造商:", 2, 22},
    {"Combo3", Kind::Combo, "发动机制造商:", 2, 23},
    {"Combo4", Kind::Combo, "Brevik主管签名:", 2, 24},
    {"Combo5", Kind::Combo, "离合器型式:", 2, 25},
    {"Combo6", Kind::Combo, "变速器型式:", 2, 26},
    {"combo7", Kind::Combo, "车身型式Z:", 3, 0},
    {"Combo8", Kind::Combo, "制动装置简要说明:", 3, 1},
    {"Combo9", Kind::Combo, "驱动轴:", 3, 2},
    {"Combo11", Kind::Combo, "气缸数和排列:", 3, 3},
    {"DTPicker1", Kind::Picker, "签发日期1:", 3, 4},
    {"Text3", Kind::Text, "", 3, 5},
    {"DTPicker2", Kind::Picker, "阶段2签发日期:", 3, 6},
    {"Text4", Kind::Text, "", 3, 7},
    {"DTPicker3", Kind::Picker, "证书签发日期:", 3, 8},
    {"Text5", Kind::Text, "", 3, 9},
    {"Text1(0)", Kind::Text, "主传动比:", 3, 10},
    {"Text1(2)", Kind::Text, "车轴1:", 3, 11},
    {"Text1(3)", Kind::Text, "车轴2:", 3, 12},
    {"Text1(4)", Kind::Text, "车轴3:", 3, 13},
    {"Text1(6)", Kind::Text, "驱动轴是否装空气悬挂或等效装置:", 3, 14},
    {"Text1(7)", Kind::Text, "钢板弹簧片数:", 3, 15},
    {"Text1(8)", Kind::Text, "辅助转向方式:", 3, 16},
    {"Text1(9)", Kind::Text, "轮胎规格:", 3, 17},
    {"Text1(10)", Kind::Text, "挂车制动系统供气管内压力:", 3, 18},
    {"Text1(11)", Kind::Text, "车轴4:", 3, 19},
    {"Text1(12)", Kind::Text, "车身颜色Z:", 3, 20},
    {"Text1(13)", Kind::Text, "罐容量仅为罐式车Z:", 3, 21},
    {"Text1(14)", Kind::Text, "内长度Z:", 3, 22},
    {"Text1(15)", Kind::Text, "内宽度Z:", 3, 23},
    {"Text1(16)", Kind::Text, "内高度Z:", 3, 24},
    {"Text1(17)", Kind::Text, "起重机的最大力矩能力Z:", 3, 25},
    {"Text1(18)", Kind::Text, "车门数量和结构:", 3, 26},
    {"Text1(20)", Kind::Text, "如装有牵引装置其认证标志或试制报告编号:", 4, 0},
    {"Text1(21)", Kind::Text, "最高车速Z:", 4, 1},
    {"Text1(22)", Kind::Text, "声级:", 4, 2},
    {"Text1(23)", Kind::Text, "CCC认证引用的标准号及对应的实施阶段:", 4, 3},
    {"Text1(24)", Kind::Text, "定置噪声:", 4, 4},
    {"Text1(25)", Kind::Text, "在发动机转速:", 4, 5},
    {"Text1(26)", Kind::Text, "加速行驶车外噪声:", 4, 6},
    {"Text1(27)", Kind::Text, "排气排放物:", 4, 7},
    {"Text1(28)", Kind::Text, "CCC认证引用的标准号及对应的实施阶段2:", 4, 8},
    {"Text1(29)", Kind::Text, "CO:", 4, 9},
    {"Text1(30)", Kind::Text, "HC:", 4, 10},
    {"Text1(31)", Kind::Text, "NO:", 4, 11},
    {"Text1(32)", Kind::Text, "HC+ NOX:", 4, 12},
    {"Text1(33)", Kind::Text, "烟度吸收系数m-1的校正值:", 4, 13},
    {"Text1(34)", Kind::Text, "CO1:", 4, 14},
    {"Text1(35)", Kind::Text, "HC2:", 4, 15},
    {"Text1(36)", Kind::Text, "NO2:", 4, 16},
    {"Text1(37)", Kind::Text, "HC+ NOX2:", 4, 17},
    {"Text1(38)", Kind::Text, "按照运输危险货物的结构要求的实验报告编号:", 4, 18},
    {"Text1(39)", Kind::Text, "按照运输某些动物的结构要求的实验报告编号:", 4, 19},
    {"Text1(40)", Kind::Text, "备注:", 4, 20},
};

const FormRow kButtons[] = {
    {"XPButton3", Kind::Button, "修改一致性证书", 0, 0},
    {"XPButton5", Kind::Button, "删除", 1, 0},
    {"XPButton2", Kind::Button, "关闭", 2, 0},
};

// Grid of the form, in pixels.
constexpr int kMargin = 10;
constexpr int kLabelWidth = 176;  // two lines of 14 characters at 宋体 9 pt
constexpr int kBoxWidth = 124;
// Each cell is a label, a box and a 14-pixel gap: 176 + 124 + 14 = 314 pixels across.
constexpr int kCellWidth = kLabelWidth + kBoxWidth + 14;
constexpr int kRowHeight = 32;
// A 22-pixel box sits centred in its 32-pixel row, (32 - 22) / 2 = 5 pixels below the row's top.
constexpr int kBoxHeight = 22;
constexpr int kColumns = 5;
// Columns 0 to 3 of kFormRows fill rows 0 to 26 and column 4 stops at row 20, so kRows must cover
// the tallest column and kColumns every column used.
constexpr int kRows = 27;

// Twips of a place in pixels.
kopr::forms::ControlPlace Place(const QRect& pixels)
{
    return {kopr::Twips(pixels.left()), kopr::Twips(pixels.top()), kopr::Twips(pixels.width()),
            kopr::Twips(pixels.height())};
}

// The box part of a cell, 124 x 22 pixels, to the right of the label part.
QRect cellBox(int column, int row)
{
    // The box starts 4 pixels right of the label area. For column 1, row 2: left = 10 + 314 + 176
    // + 4 = 504 and top = 10 + 64 + 5 = 79.
    const int left = kMargin + column * kCellWidth + kLabelWidth + 4;
    const int top = kMargin + row * kRowHeight + (kRowHeight - kBoxHeight) / 2;
    return QRect(left, top, kBoxWidth, kBoxHeight);
}

// The label part fills the cell's left 176 pixels for the whole row height; column 1, row 2 gives
// (324, 74) at 176 x 32, so label and box share one band.
QRect cellLabel(int column, int row)
{
    return QRect(kMargin + column * kCellWidth, kMargin + row * kRowHeight, kLabelWidth,
                 kRowHeight);
}

// Buttons start 8 pixels below the last grid row: 10 + 27 * 32 + 8 = 882.
constexpr int kButtonsTop = kMargin + kRows * kRowHeight + 8;
// 5 * 314 + 2 * 10 = 1590 pixels wide.
constexpr int kFormWidth = kColumns * kCellWidth + 2 * kMargin;
// 882 + 25 for the button height + 10 = 917 pixels high; the constructor fixes the dialog at 1590
// x 917.
constexpr int kFormHeight = kButtonsTop + 25 + kMargin;

// The builder's rows: each box in its cell with its caption in the cell's label part (red for
// the date pickers), then the buttons, 1455 x 375 twips (97 x 25 pixels), centred under the grid.
const std::vector<ControlRow>& GridRows()
{
    // Built once, on the first call, and kept for the process, so every form built later gets the
    // same rows; rows.data() stays valid because the vector is never changed afterwards.
    static const std::vector<ControlRow> rows = [] {
        std::vector<ControlRow> made;
        for (const FormRow& cell : kFormRows) {
            // The box goes in the cell's box part and its caption in captionPlace. Text3, Text4
            // and Text5 have an empty caption, so each sits as a bare box under the labelled
            // picker above it.
            ControlRow row{cell.control, cell.kind, cell.caption,
                           Place(cellBox(cell.column, cell.row))};
            row.captionPlace = Place(cellLabel(cell.column, cell.row));
            row.redCaption = cell.kind == Kind::Picker;
            made.push_back(row);
        }
        for (const FormRow& button : kButtons) {
            // The three buttons start 160 pixels left of the form's middle and step 110 pixels,
            // each 97 wide: with a 1590-pixel form the lefts are 635, 745 and 855.
            const int left = kFormWidth / 2 - 160 + button.column * 110;
            made.push_back({button.control, Kind::Button, button.caption,
                            {kopr::Twips(left), kopr::Twips(kButtonsTop), 1455, 375}});
        }
        return made;
    }();
    return rows;
}

// A column a statement names by quoted name must exist, or SQLite reads the name as text.
bool columnIndex(const QSqlQuery& query, const QString& table, const QString& column, int* index,
                 QString* error)
{
    *index = query.record().indexOf(column);
    // indexOf gives -1 for an absent name, which becomes the missing-column description rather
    // than a list of wrong texts.
    if (*index >= 0)
        return true;
    *error = kopr::db::MissingColumnText(table, column);
    return false;
}

}  // namespace

// A QPointer, so it reads null once the form has been deleted, whether through Unload, release or
// any other deletion.
QPointer<作废一至性证书> 作废一至性证书::instance_;

作废一至性证书* 作废一至性证书::Instance(QString* error)
{
    // A form is created and loaded only when none is alive; one whose load fails is deleted at
    // once and never stored, so the next call tries again from scratch.
    if (!instance_) {
        auto* form = new 作废一至性证书();
        QString why;
        if (!form->load(&why)) {
            delete form;
            // error may be null, and the reason is then dropped; either way the caller gets null.
            if (error)
                *error = why;
            return nullptr;
        }
        instance_ = form;
    }
    return instance_;
}

// Returns the live form, or null, without creating or loading one.
作废一至性证书* 作废一至性证书::Existing()
{
    return instance_;
}

void 作废一至性证书::ShowModal()
{
    QString error;
    作废一至性证书* form = Instance(&error);
    if (!form) {
        kopr::MsgBox(error, kopr::MsgIcon::Critical);
        return;
    }
    // A change of modality takes effect on a visible window only after it is shown again, so the
    // form is hidden before it is made application-modal and exec shows it once more.
    form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->exec();  // the form releases itself when it is closed
}

void 作废一至性证书::Unload()
{
    // instance_ is cleared before the form goes, so Existing returns null at once and a later
    // release finds nothing of its own to clear; deleteLater leaves the deletion to the event
    // loop, so the object outlives the current call.
    if (作废一至性证书* form = instance_) {
        instance_ = nullptr;
        form->hide();
        form->deleteLater();
    }
}

// The flags give a fixed-size dialog with a title, a system menu and a close button, and no resize
// or maximise.
作废一至性证书::作废一至性证书()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("作废一至性证书"));
    setWindowTitle(QStringLiteral("作废一至性证书"));
    setFont(kopr::SongTi(9));
    const std::vector<ControlRow>& rows = GridRows();
    // BuildForm makes every control of GridRows on this dialog; the rest of the class reaches them
    // through controls_ by objectName.
    controls_ = kopr::forms::BuildForm(this, rows.data(), rows.size());
    // Connects a button's clicked signal by objectName; the names passed below are the three of
    // kButtons.
    const auto onClick = [this](const char* name, auto step) {
        connect(static_cast<QAbstractButton*>(controls_.button(QString::fromUtf8(name))),
                &QAbstractButton::clicked, this, step);
    };
    onClick("XPButton3", [this] { Save(); });
    onClick("XPButton5", [this] { Delete(); });
    onClick("XPButton2", [this] { close(); });

    // The size is fixed once the controls exist, and CenterOnScreen then places the dialog by that
    // size.
    setFixedSize(kFormWidth, kFormHeight);
    kopr::CenterOnScreen(this);
}

QWidget* 作废一至性证书::Control(const QString& name) const
{
    return controls_.widget(name);
}

QString 作废一至性证书::Value(const QString& name) const
{
    // Buttons have no value here (the builder's text of a button is its caption).
    if (controls_.button(name))
        return QString();
    return controls_.text(name);
}

// Buttons are skipped, so a fill that names a button cannot overwrite its caption.
void 作废一至性证书::SetValue(const QString& name, const QString& value)
{
    if (!controls_.button(name))
        controls_.setText(name, value);
}

// Opens a kopr connection for this one read, runs sql with values bound, and appends the text of
// column from each row to items. items is appended to, not cleared; any failure returns before
// anything is appended, with *error set.
bool 作废一至性证书::readList(const QString& sql, const QVariantList& values, const QString& table,
                             const QString& column, QStringList* items, QString* error)
{
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(error);
    if (!connection)
        return false;
    bool ok = false;
    // ok false means the statement failed; the connection's last error becomes the reason.
    QSqlQuery query = connection->query(sql, values, &ok);
    if (!ok) {
        *error = connection->lastError();
        return false;
    }
    int index = -1;
    if (!columnIndex(query, table, column, &index, error))
        return false;
    // db::Text turns each value into an item, one per row, in the order the query returns the
    // rows.
    while (query.next())
        items->append(kopr::db::Text(query.value(index)));
    return true;
}

// Every picker starts at today's date. The combos are filled for the model code of the frmMerchCCC
// form when one exists, and for an empty QString otherwise; a failed read makes Instance discard
// the form.
bool 作废一至性证书::load(QString* error)
{
    const QDate today = QDate::currentDate();
    for (const char* name : {"DTPicker1", "DTPicker2", "DTPicker3"})
        controls_.picker(QString::fromUtf8(name))->setDate(today);
    return ReadLists(frmMerchCCC::Existing() ? frmMerchCCC::Existing()->ModelCode() : QString(),
                     error);
}

bool 作废一至性证书::ReadLists(const QString& model, QString* error)
{
    struct List {
        const char* table;  // and its column of the same name
        bool byModel;
        bool emptyLast;  // an empty item after the read ones, and the first one chosen
        QStringList combos;
    };
    // Combo1, Combo2 and Combo3 share the one 发动机制造商 list; the last three tables are narrowed to
    // the model, the first two are read whole.
    static const List kLists[] = {
        {"发动机制造商", false, true,
         {QStringLiteral("Combo1"), QStringLiteral("Combo2"), QStringLiteral("Combo3")}},
        {"主管签名", false, false, {QStringLiteral("Combo4")}},
        {"气缸数和排列", true, false, {QStringLiteral("Combo11")}},
        {"制造装置说明", true, false, {QStringLiteral("Combo8")}},
        {"驱动轴", true, false, {QStringLiteral("Combo9")}}};
    // All are read before any changes; the model code is a bound value.
    QList<QStringList> read;
    for (const List& list : kLists) {
        // read keeps the lists in kLists order, so read[i] belongs to kLists[i] in the filling
        // loop below.
        const QString table = QString::fromUtf8(list.table);
        QString sql = QStringLiteral("SELECT * FROM ") + kopr::db::QuoteIdent(table);
        QVariantList values;
        if (list.byModel) {
            sql += QStringLiteral(" WHERE \"车辆型号\" = ?");
            values << model;
        }
        QStringList items;
        // Each table and its column share a name, so table is passed as both.
        if (!readList(sql, values, table, table, &items, error))
            return false;
        read << items;
    }
    for (int i = 0; i < read.size(); ++i) {
        for (const QString& name : kLists[i].combos) {
            QComboBox* combo = controls_.combo(name);
            // Clearing first makes a new read replace a previous model's items instead of adding
            // to them.
            combo->clear();
            combo->addItems(read.at(i));
            // With emptyLast the combo ends with an empty item and shows its first item: the first
            // row read, or the empty item itself when the table had no rows.
            if (kLists[i].emptyLast) {
                combo->addItem(QString());
                combo->setCurrentIndex(0);
            } else {
                // Otherwise no item is chosen, and the combo shows empty text until the clerk
                // picks one.
                combo->setCurrentIndex(-1);
            }
        }
    }
    return true;
}

// Reads the ID box, trimmed, as a whole number: " 42 " gives 42. An empty box or "4a" shows the
// invalid-ID box and returns false, with *id left at the 0 that toLongLong gives on failure.
bool 作废一至性证书::key(qint64* id)
{
    const QString text = Value(QStringLiteral("txtFields(0)"));
    bool isNumber = false;
    *id = text.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        kopr::MsgBox(QStringLiteral("ID [%1] 不是有效的记录号！").arg(text),
                     kopr::MsgIcon::Information);
    return isNumber;
}

// Saves only after key accepts the ID box; columns and values are built in kSaveMap order, so the
// n-th value goes to the n-th column.
void 作废一至性证书::Save()
{
    qint64 id = 0;
    if (!key(&id))
        return;
    QStringList columns;
    QVariantList values;
    for (const kopr::voided::ColumnMapRow& row : kopr::voided::kSaveMap) {
        columns << QString::fromUtf8(row.column);
        const QString text = Value(QString::fromUtf8(row.control));
        values << (row.trimmed ? text.trimmed() : text);
    }
    const kopr::db::WriteStep writing;
    kopr::db::Connection& connection = GlobalConnection();
    int changed = 0;
    // Updates the row whose ID equals id through GlobalConnection; changed receives the number of
    // rows touched.
    if (!connection.updateRow(kopr::voided::kTable, columns, values, QStringLiteral("ID"), id,
                              &changed)) {
        kopr::MsgBox(connection.lastError(), kopr::MsgIcon::Critical);
        return;
    }
    // Zero rows changed means no row has this ID; the message shows the parsed number, so a box
    // holding " 042" appears as 42.
    if (changed == 0) {
        kopr::MsgBox(QStringLiteral("ID [%1] 没有找到！").arg(id), kopr::MsgIcon::Information);
        return;
    }
    kopr::MsgBox(QStringLiteral("一致性证书特商修改成功"));
}

// The raw ID box text goes to the delete step, which checks it as a number only after both
// questions and the reconnect.
void 作废一至性证书::Delete()
{
    kopr::DeleteRecordAfterQuestions({QStringLiteral("是否删除维护数据表？"),
                                      QStringLiteral("删除维护数据表的一条记录，请细心，不可恢复！"),
                                      kopr::voided::kTable, Value(QStringLiteral("txtFields(0)")),
                                      QStringLiteral("一条维护数据记录删除成功！")});
}

// Clears instance_ only while it still points here, so a form released after Unload, or after a
// newer form was stored, leaves that other form registered; deleteLater then frees this one.
void 作废一至性证书::release()
{
    if (instance_ == this)
        instance_ = nullptr;
    deleteLater();
}

void 作废一至性证书::done(int result)
{
    // Esc ends the dialog through reject(), which delivers no close event: ended either way, the
    // form is released, and the next edit step loads it anew for its row's model.
    QDialog::done(result);
    release();
}

void 作废一至性证书::closeEvent(QCloseEvent* event)
{
    // Accepting lets the window close. QDialog's own close handling then runs and can end the
    // dialog through reject and done, so release may run twice; the second call finds instance_
    // already cleared.
    event->accept();
    QDialog::closeEvent(event);
    release();
}
