/*
 * Supplies Tessane's layouts for three list forms by filling a ListDesign for each and registering
 * that filler under Edition::Tessane and the form's name. certificateVariant serves two forms and
 * parameterVariant one. Each filler switches the list to whole-table reading with its own panel
 * and clears the default search fields and field label. It then sets the button row's places in
 * twips and builds the panel's inputs.
 */
#include "TessaneLists.h"

#include "ListVariants.h"
#include "Look.h"
#include "frmMerchList.h"

namespace kopr::editions {

namespace {

// Both certificate lists: the button row and the panel of seven framed boxes and the
// printed-state choice. Places in twips.
void certificateVariant(ListDesign& d)
{
    // These settings, with the cleared fieldLabel below, replace the standard search panel with
    // the inputs listed further down.
    d.wholeTable = true;
    d.standardPanel = false;
    d.searchFields.clear();
    d.searchCaption = QStringLiteral("高级(&S)");

    // The four buttons start at 240 and step 1080 twips apart (240, 1320, 2400, 3480), each 975
    // wide; the paging arrows sit 30 lower at 690 and are 300 square.
    d.add = QRect(240, 660, 975, 345);
    d.edit = QRect(1320, 660, 975, 345);
    d.minimise = QRect(2400, 660, 975, 345);
    d.search = QRect(3480, 660, 975, 345);
    d.first = QRect(4560, 690, 300, 300);
    d.pre = QRect(4920, 690, 300, 300);
    d.page = QRect(5280, 690, 1215, 300);
    d.next = QRect(6600, 690, 300, 300);
    d.last = QRect(6960, 690, 300, 300);
    d.text1 = QRect(7440, 720, 1095, 270);
    d.text2 = QRect(8640, 720, 1095, 270);
    d.close = QRect(10920, 600, 855, 375);

    d.panelTitle = QStringLiteral("合格证配置搜索");
    d.fieldLabel.clear();
    // The helper fills only name, label and places, leaving other PanelInput fields at their
    // defaults; callers change the returned copy (autoSelAll, back, choice) before it goes into
    // panelInputs.
    auto box = [](const char* name, const char* label, QPoint labelAt, QRect place) {
        PanelInput input;
        input.name = QString::fromUtf8(name);
        input.label = QString::fromUtf8(label);
        input.labelAt = labelAt;
        input.place = place;
        return input;
    };
    PanelInput number = box("txtZCHGZBH", "证书编号:", {0, 600}, {960, 480, 1695, 300});
    number.autoSelAll = true;
    PanelInput model = box("车辆型号名称代号", "车型:", {150, 1080}, {960, 960, 1695, 300});
    model.autoSelAll = true;
    PanelInput from = box("发证时间", "发证开始时间", {120, 3240}, {960, 3240, 1695, 300});
    from.back = VbColor(0xC0E0FF);
    PanelInput to = box("发证时间1", "发证结束时间", {120, 3840}, {960, 3840, 1695, 300});
    to.back = VbColor(0xC0C0FF);
    PanelInput state = box("打证状态1", "打证状态", {120, 4440}, {960, 4320, 1575, 300});
    state.choice = true;
    // The first item is an empty QString, so the choice offers a blank entry ahead of the two
    // printed states.
    state.items = {QString(), QStringLiteral("未打证"), QStringLiteral("已打证")};
    // The list order follows the boxes' tops from top to bottom: 480, 960, 1560, 2040, 2640, 3240,
    // 3840, 4320.
    d.panelInputs = {number,
                     model,
                     box("车辆型号配置", "车辆型号配置", {120, 1560}, {960, 1560, 1695, 300}),
                     box("车辆识别号", "车辆识别号", {0, 2160}, {960, 2040, 1695, 300}),
                     box("发动机编号", "发动机编号", {120, 2640}, {960, 2640, 1695, 300}),
                     from,
                     to,
                     state};
    d.find = QRect(840, 4920, 1095, 345);
}

// The announcement-parameter list: one framed box, and a button row with a close picture in
// place of the close button.
void parameterVariant(ListDesign& d)
{
    // Unlike the certificate variant, this one also sets the message shown for an empty search.
    d.wholeTable = true;
    d.standardPanel = false;
    d.searchFields.clear();
    d.searchCaption = QStringLiteral("高级(&S)");
    d.emptySearchMessage = QStringLiteral("请指定条件!");

    // add keeps whatever the design already had; the edit button here carries the add caption
    // instead.
    d.edit = QRect(360, 480, 1575, 345);
    d.editCaption = QStringLiteral("添加(&A)");
    d.minimise = QRect(2160, 480, 1215, 375);
    d.minimiseName = QStringLiteral("XPButton1");
    d.minimiseCaption = QStringLiteral("最小化");
    d.search = QRect(3480, 480, 975, 345);
    d.first = QRect(4560, 450, 300, 300);
    d.pre = QRect(4920, 450, 300, 300);
    d.page = QRect(5280, 450, 1215, 300);
    d.next = QRect(6600, 450, 300, 300);
    d.last = QRect(6960, 450, 300, 300);
    d.text1 = QRect(7440, 480, 975, 270);
    d.text2 = QRect(8520, 480, 975, 270);
    // An empty rectangle for close, with titleClose set, puts a 195-twip-square close picture in
    // place of the close button.
    d.close = QRect();
    d.titleClose = QRect(10320, 480, 195, 195);

    d.panelTitle = QStringLiteral("车辆型号名称代号配置搜索");
    d.fieldLabel.clear();
    // Built field by field rather than with a helper, because it also names its label Label5 and
    // lets Enter start the search.
    PanelInput model;
    model.name = QStringLiteral("txt车辆型号");
    model.label = QStringLiteral("车辆型号名称代号");
    model.labelName = QStringLiteral("Label5");
    model.labelAt = QPoint(720, 720);
    model.place = QRect(480, 1200, 1695, 300);
    model.autoSelAll = true;
    model.enterSearches = true;
    d.panelInputs = {model};
    d.find = QRect(840, 3360, 1095, 345);
}

}  // namespace

void RegisterTessaneLists()
{
    RegisterListVariant(Edition::Tessane, QStringLiteral("frmMerch整车输入"), &parameterVariant);
    // The same filler serves both certificate forms, so they get identical layouts.
    RegisterListVariant(Edition::Tessane, QStringLiteral("frmMerch"), &certificateVariant);
    RegisterListVariant(Edition::Tessane, QStringLiteral("frmMerch作废"), &certificateVariant);
}

}  // namespace kopr::editions
