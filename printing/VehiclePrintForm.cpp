/*
 * Builds the whole-vehicle print form: a fixed-size white widget laid out in twips, with a barcode
 * picker, a print button, a barcode preview box and a table-driven set of caption and value
 * labels. One instance is kept behind a guarded pointer. Instance creates and loads it on first
 * use, Existing returns it without creating one, and Unload deletes it together with its host
 * window. The print button encodes a barcode into the preview, hides the picker and button, and
 * passes page_ to the printing service. paintForm draws the visible child widgets at their
 * designed places onto a painter that works in twips.
 */
#include "VehiclePrintForm.h"

#include "ControlFactory.h"
#include "Globals.h"
#include "Look.h"
#include "Services.h"

#include <QComboBox>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <map>

using kopr::printing::PictureBox;
using kopr::printing::Symbology;
using kopr::printing::VectorPicture;

namespace {

// Client area of the form in twips. It sets the widget's size (through Px), bounds each label row
// on the right, and clips what paintForm draws.
constexpr int kClientWidth = 12525;
constexpr int kClientHeight = 17415;

// Guarded pointer to the single form. It turns null by itself once the widget is destroyed
// (closing deletes it), so Instance then builds a fresh one.
QPointer<整车打印VOXA> g_instance;

// One label of the designed layout, placed in twips from the form's top-left corner; in the table
// exactly one of name and caption is set.
struct LabelDesign {
    int top;
    int left;
    const char* name;     // value labels; nullptr for fixed captions
    const char* caption;  // fixed captions
};

// Marker caption for the label that shows the program title. build recognises it by comparing
// pointers, not text, so only entries that use this constant get the title.
const char* const kFirm = "@firm";

// Every label of the form, row by row, left to right.
const LabelDesign kLabels[] = {
    {0, 6480, nullptr, "第一部分（车辆总体信息）"},
    {360, 7920, "Label19", nullptr},
    {480, 1560, nullptr, "Brevik"},
    {600, 5520, nullptr, "0.1"},
    {600, 7920, "Label20", nullptr},
    {600, 8040, "Label18", nullptr},
    {840, 5520, nullptr, "C0.1"},
    {840, 6000, nullptr, "车辆制造国："},
    {840, 7920, "Label21", nullptr},
    {1080, 5520, nullptr, "0.2"},
    {1080, 7920, "Label22", nullptr},
    {1320, 7920, "Label23", nullptr},
    {1560, 6000, nullptr, "车辆型号名称/代号："},
    {1560, 7920, "Label24", nullptr},
    {1800, 6000, nullptr, "车辆中文品牌："},
    {1800, 7920, "Label2", nullptr},
    {2040, 6000, nullptr, "车辆英文品牌："},
    {2040, 7920, "Label3", nullptr},
    {2280, 5520, nullptr, "0.21"},
    {2280, 7920, "Label25", nullptr},
    {2520, 5520, nullptr, "0.4"},
    {2520, 7920, "Label26", nullptr},
    {2760, 5520, nullptr, "0.5"},
    {2760, 8760, "Label27", nullptr},
    {3000, 8880, "Label28", nullptr},
    {3240, 5520, nullptr, "0.6"},
    {3240, 7920, "Label29", nullptr},
    {3480, 7920, "Label30", nullptr},
    {3720, 960, nullptr, kFirm},
    {3720, 8160, "Label31", nullptr},
    {3960, 7920, "Label32", nullptr},
    {4200, 8760, "Label33", nullptr},
    {4440, 6000, nullptr, "在CCC认证中所描叙的车辆制造阶段"},
    {4440, 9240, "Label34", nullptr},
    {4680, 6000, nullptr, "底盘"},
    {4680, 7920, "Label35", nullptr},
    {4920, 7920, "Label36", nullptr},
    {5160, 6840, nullptr, "制造商"},
    {5160, 7920, "Label37", nullptr},
    {5400, 5400, nullptr, "KG"},
    {5400, 7920, "Label38", nullptr},
    {5640, 7920, "Label39", nullptr},
    {5880, 6000, nullptr, "阶段2："},
    {5880, 7920, "Label40", nullptr},
    {6120, 6840, nullptr, "CC证书号:"},
    {6120, 7920, "Label41", nullptr},
    {6240, 3240, nullptr, "KG"},
    {6360, 7920, "Label42", nullptr},
    {6600, 1200, nullptr, "KG"},
    {6600, 2040, nullptr, "KG"},
    {6600, 5040, nullptr, "KG"},
    {6600, 5520, nullptr, "在所有方面与本证书第二部分描述的技术参数相符合的不完整车辆："},
    {6840, 720, nullptr, "第二部分（Brevik参数）"},
    {6840, 6000, nullptr, "CC证书号:"},
    {6840, 6720, "Label43", nullptr},
    {6840, 9000, "Label44", nullptr},
    {6960, 5040, nullptr, "KG"},
    {7080, 8040, "Label45", nullptr},
    {7320, 240, nullptr, "以下所示数值和单位是相应CCC认证文件,对于生产一性(COP)试验,这些值必须按照相应标准中所描叙的方法进行核对,并考虑这些标准中的COP值试验的允差。"},
    {7560, 1320, "Label46", nullptr},
    {7560, 2880, nullptr, "车轮数："},
    {7560, 3840, "Label47", nullptr},
    {7560, 6240, nullptr, "离合器（型式）："},
    {7560, 7320, "Label92", nullptr},
    {7560, 8880, nullptr, "变速器（型式）："},
    {7560, 9960, "Label93", nullptr},
    {7680, 120, nullptr, "1"},
    {7680, 5760, nullptr, "29"},
    {7800, 600, nullptr, "驱动轴"},
    {7800, 1320, "Label48", nullptr},
    {7800, 6240, nullptr, "速比："},
    {7800, 6720, "Label94", nullptr},
    {7800, 7320, nullptr, "速比"},
    {7800, 7680, "Label95", nullptr},
    {7800, 8280, nullptr, "速比"},
    {7800, 8640, "Label96", nullptr},
    {7800, 9240, nullptr, "速比"},
    {7800, 9600, "Label97", nullptr},
    {7800, 9960, nullptr, "速比"},
    {7800, 10320, "Label98", nullptr},
    {7800, 10800, nullptr, "速比"},
    {7800, 11160, "Label99", nullptr},
    {7920, 120, nullptr, "2"},
    {7920, 5760, nullptr, "30"},
    {8040, 1320, "Label49", nullptr},
    {8040, 6240, nullptr, "主传动比："},
    {8040, 7200, "Label100", nullptr},
    {8160, 120, nullptr, "3"},
    {8160, 5760, nullptr, "30"},
    {8280, 4560, "Label50", nullptr},
    {8280, 7080, "Label101", nullptr},
    {8280, 7800, nullptr, "车轴"},
    {8280, 8160, "Label102", nullptr},
    {8280, 8880, nullptr, "车轴"},
    {8280, 9360, "Label103", nullptr},
    {8280, 9840, nullptr, "车轴"},
    {8280, 10200, "Label104", nullptr},
    {8280, 10800, nullptr, "车轴"},
    {8280, 11160, "Label105", nullptr},
    {8400, 120, nullptr, "4.2"},
    {8400, 5280, nullptr, "MM"},
    {8520, 1080, "Label51", nullptr},
    {8520, 1800, nullptr, "MM"},
    {8520, 2040, "Label52", nullptr},
    {8520, 2760, nullptr, "MM"},
    {8520, 3120, "Label53", nullptr},
    {8520, 3840, nullptr, "MM"},
    {8520, 5760, nullptr, "33.1"},
    {8580, 9120, "Label106", nullptr},
    {8640, 120, nullptr, "5"},
    {8760, 3000, "Label54", nullptr},
    {8760, 4080, nullptr, "MM"},
    {8760, 5160, nullptr, "KG"},
    {8760, 5760, nullptr, "C6"},
    {8760, 7560, "Label107", nullptr},
    {8880, 120, nullptr, "6.2"},
    {9000, 3240, "Label55", nullptr},
    {9000, 5760, nullptr, "34"},
    {9000, 7560, "Label108", nullptr},
    {9120, 120, nullptr, "6.3"},
    {9240, 3240, "Label56", nullptr},
    {9240, 4080, nullptr, "MM"},
    {9240, 5760, nullptr, "35"},
    {9240, 8040, "Label109", nullptr},
    {9240, 11640, nullptr, "主传动比："},
    {9360, 120, nullptr, "7.2"},
    {9480, 3240, "Label57", nullptr},
    {9480, 4320, nullptr, "MM"},
    {9480, 5760, nullptr, "36"},
    {9480, 8640, "Label110", nullptr},
    {9600, 120, nullptr, "9.1"},
    {9600, 9960, nullptr, "BAR"},
    {9720, 3240, "Label59", nullptr},
    {9720, 4200, nullptr, "MM"},
    {9720, 5760, nullptr, "41"},
    {9720, 6240, nullptr, "车身型式:"},
    {9720, 8760, nullptr, "车身颜色："},
    {9840, 120, nullptr, "9.2"},
    {9960, 3840, "Label60", nullptr},
    {9960, 4920, nullptr, "MM"},
    {9960, 5760, nullptr, "42.1"},
    {9960, 6240, nullptr, "罐容量（仅为罐式车）："},
    {10080, 120, nullptr, "9,3"},
    {10200, 1080, "Label61", nullptr},
    {10200, 3600, "Label62", nullptr},
    {10200, 5760, nullptr, "43.1"},
    {10200, 6240, nullptr, "货箱内部尺寸"},
    {10200, 7440, nullptr, "长度："},
    {10200, 8880, nullptr, "宽度："},
    {10200, 9960, nullptr, "高度："},
    {10320, 120, nullptr, "12.3"},
    {10440, 1320, "Label63", nullptr},
    {10440, 3600, "Label64", nullptr},
    {10440, 5760, nullptr, "43.3"},
    {10440, 6240, nullptr, "起重机的最大力矩能力："},
    {10440, 9960, nullptr, " kNm(起重作业性能"},
    {10560, 120, nullptr, "13.1"},
    {10680, 600, nullptr, "运行状态下带车身的车辆质量："},
    {10680, 2640, "Label65", nullptr},
    {10680, 5760, nullptr, "43.4"},
    {10680, 7680, "Label111", nullptr},
    {10800, 120, nullptr, "13.2"},
    {10920, 600, nullptr, "技术上允许的最大装在质量："},
    {10920, 2760, "Label66", nullptr},
    {10920, 5760, nullptr, "45"},
    {10920, 9360, "Label112", nullptr},
    {11040, 120, nullptr, "14.1"},
    {11160, 2760, "Label67", nullptr},
    {11160, 6240, nullptr, "如装有牵引装置，其认证标志或试制报告编号："},
    {11160, 9960, "Label113", nullptr},
    {11280, 120, nullptr, "14.2"},
    {11400, 600, nullptr, "车轴间的质量分配："},
    {11400, 2160, "Label68", nullptr},
    {11400, 2760, nullptr, "KG"},
    {11400, 3000, "Label69", nullptr},
    {11400, 3720, nullptr, "KG"},
    {11400, 3960, "Label70", nullptr},
    {11400, 4560, nullptr, "KG"},
    {11400, 4800, "Label71", nullptr},
    {11400, 5400, nullptr, "KG"},
    {11400, 6240, nullptr, "最高车速："},
    {11400, 9240, "Label114", nullptr},
    {11520, 120, nullptr, "14.4"},
    {11640, 5760, nullptr, "46.1"},
    {11640, 6240, nullptr, "声级:"},
    {11640, 7200, "Label115", nullptr},
    {11640, 9120, "Label116", nullptr},
    {11640, 10800, nullptr, "特性值："},
    {11760, 120, nullptr, "15"},
    {11880, 600, "Label72", nullptr},
    {11880, 1320, nullptr, "KG"},
    {11880, 1680, "Label73", nullptr},
    {11880, 2400, nullptr, "KG"},
    {11880, 2760, "Label74", nullptr},
    {11880, 3480, nullptr, "KG"},
    {11880, 3720, "Label75", nullptr},
    {11880, 4440, nullptr, "KG"},
    {11880, 6240, nullptr, "定置噪声："},
    {11880, 7080, "Label117", nullptr},
    {11880, 8040, nullptr, "dB（A）"},
    {11880, 8760, nullptr, "在发动机转速："},
    {11880, 10920, nullptr, "min-1下"},
    {12000, 120, nullptr, "17"},
    {12120, 3120, "Label76", nullptr},
    {12120, 6240, nullptr, "加速行驶车外噪声："},
    {12120, 8040, "Label118", nullptr},
    {12120, 9000, nullptr, "dB（A）"},
    {12120, 10080, "Label119", nullptr},
    {12240, 120, nullptr, "17.1"},
    {12360, 3120, "Label77", nullptr},
    {12360, 3960, nullptr, "KG"},
    {12360, 6240, nullptr, "排气排放物："},
    {12360, 7920, "Label120", nullptr},
    {12360, 9480, "Label121", nullptr},
    {12480, 120, nullptr, "17.2"},
    {12600, 1800, "Label78", nullptr},
    {12600, 6240, nullptr, "CCC认证引用的标准号及对应的实施阶段："},
    {12600, 9600, "Label122", nullptr},
    {12720, 120, nullptr, "17.3"},
    {12840, 1800, "Label79", nullptr},
    {12840, 6240, nullptr, "1.试验用液体燃料："},
    {12840, 7920, "Label123", nullptr},
    {12960, 120, nullptr, "17.4"},
    {13080, 1800, "Label80", nullptr},
    {13080, 6240, nullptr, "CO:"},
    {13080, 6600, "Label124", nullptr},
    {13080, 7560, nullptr, " HC:"},
    {13080, 7920, "Label125", nullptr},
    {13080, 8880, nullptr, "NOX:"},
    {13080, 9360, "Label126", nullptr},
    {13080, 10080, nullptr, "HC+ NOX:"},
    {13080, 10800, "Label127", nullptr},
    {13200, 120, nullptr, "18"},
    {13320, 3360, "Label81", nullptr},
    {13320, 4320, nullptr, "KG"},
    {13320, 6240, nullptr, "烟度（吸收系数（m-1）的校正值）："},
    {13320, 9240, "Label128", nullptr},
    {13440, 120, nullptr, "19.1"},
    {13560, 3240, "Label82", nullptr},
    {13560, 6240, nullptr, "微粒物："},
    {13560, 7080, "Label129", nullptr},
    {13560, 11640, nullptr, "THC "},
    {13680, 120, nullptr, "20"},
    {13680, 5280, nullptr, "KG"},
    {13800, 3240, "Label83", nullptr},
    {13800, 5760, nullptr, "48.1"},
    {13800, 6240, nullptr, "2.试验用气体燃料（如适用）："},
    {13800, 8640, "Label130", nullptr},
    {13920, 120, nullptr, "C4"},
    {14040, 1680, "Label84", nullptr},
    {14040, 6240, nullptr, "CO: "},
    {14040, 6600, "Label131", nullptr},
    {14040, 7680, nullptr, "NOX:"},
    {14040, 8160, "Label132", nullptr},
    {14040, 9120, nullptr, "NMHC:"},
    {14040, 9600, "Label133", nullptr},
    {14040, 10440, nullptr, "CH4:"},
    {14040, 10800, "Label134", nullptr},
    {14160, 120, nullptr, "22"},
    {14280, 1680, "Label85", nullptr},
    {14280, 5760, nullptr, "48.2"},
    {14280, 6240, nullptr, "微粒物："},
    {14280, 7080, "Label135", nullptr},
    {14400, 120, nullptr, "22.1"},
    {14520, 1800, "Label86", nullptr},
    {14520, 6240, nullptr, "按照运输危险货物的结构要求的实验报告编号："},
    {14520, 10080, "Label136", nullptr},
    {14640, 120, nullptr, "23"},
    {14760, 1800, "Label87", nullptr},
    {14760, 5760, nullptr, "49"},
    {14760, 6240, nullptr, " 是/级别："},
    {14760, 7200, "Label137", nullptr},
    {14880, 120, nullptr, "24"},
    {15000, 1800, "Label88", nullptr},
    {15000, 5760, nullptr, "50"},
    {15000, 6240, nullptr, "按照运输某些动物的结构要求的实验报告编号："},
    {15000, 10080, "Label138", nullptr},
    {15120, 120, nullptr, "25"},
    {15240, 1800, "Label89", nullptr},
    {15240, 6240, nullptr, "是/级别："},
    {15240, 7080, "Label139", nullptr},
    {15360, 120, nullptr, "26"},
    {15480, 1800, "Label90", nullptr},
    {15480, 6240, nullptr, "专为越野车设计的底盘："},
    {15480, 8520, "Label140", nullptr},
    {15600, 120, nullptr, "27"},
    {15720, 1800, "Label91", nullptr},
    {15720, 6240, nullptr, "备注："},
    {15720, 6840, "Label141", nullptr},
    {15840, 120, nullptr, "28"},
};

// Gives a widget's box in twips relative to form. Its top-left corner is mapped through any
// parents in between, so the picture inside the group box lands at its place on the form. Position
// and size are each converted with kopr::Twips.
QRect TwipsOf(const QWidget* widget, const QWidget* form)
{
    const QPoint topLeft = widget->mapTo(form, QPoint(0, 0));
    return QRect(kopr::Twips(topLeft.x()), kopr::Twips(topLeft.y()), kopr::Twips(widget->width()),
                 kopr::Twips(widget->height()));
}

}  // namespace

// Returns the single form, creating it on the first call or after it was destroyed. load runs only
// on creation, so a form that is already open keeps the text and barcode choice the operator left.
整车打印VOXA* 整车打印VOXA::Instance()
{
    if (!g_instance) {
        g_instance = new 整车打印VOXA;
        g_instance->load();
    }
    return g_instance;
}

// Returns the current form, or null when none exists; never creates one.
整车打印VOXA* 整车打印VOXA::Existing() { return g_instance; }

void 整车打印VOXA::Unload()
{
    // Does nothing when no form exists. After the deletion in either branch the guarded pointer
    // reads null.
    if (!g_instance)
        return;
    // Hosted in a child window of the main window, the child window goes with it.
    if (QWidget* host = g_instance->parentWidget())
        delete host;
    else
        delete g_instance.data();
}

// Sets the form up as a white window at its designed client size, converted from twips to pixels,
// then creates its controls.
整车打印VOXA::整车打印VOXA()
{
    setObjectName(QStringLiteral("整车打印VOXA"));
    setWindowTitle(QStringLiteral("整车打印"));
    // Closing deletes the form, which also clears g_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    resize(kopr::Px(kClientWidth), kopr::Px(kClientHeight));
    build();
}

void 整车打印VOXA::build()
{
    // Runs before any control or font is made, so every font chosen below is created after the
    // substitutions are in place.
    kopr::InstallFontSubstitutions();
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    // Geometry is given in twips and converted to widget coordinates by kopr::TwipRect.
    text1_->setGeometry(kopr::TwipRect(9960, 0, 975, 270));
    // Placeholder text; load replaces it on a new form.
    text1_->setText(QStringLiteral("Text1"));
    button6_ = kopr::MakeXPButton(this, QStringLiteral("XPButton6"), QStringLiteral("打印"),
                                  QRect(11160, 0, 1455, 375));
    // Each click runs XPButton6_Click.
    connect(button6_, &XPButton::clicked, this, [this] { XPButton6_Click(); });
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setGeometry(kopr::TwipRect(4440, 0, 1215, 300));
    // The item order must match kByPosition in XPButton6_Click, which maps the current index to a
    // symbology.
    combo1_->addItems({QStringLiteral("CODE 128"), QStringLiteral("CODE 39"), QStringLiteral("EAN 13"),
                       QStringLiteral("EAN 8")});
    frame1_ = new QGroupBox(QStringLiteral("预览"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    // The frame starts 1440 twips left of the form's edge. paintForm clips its output to the form,
    // so only the part inside the form is drawn.
    frame1_->setGeometry(kopr::TwipRect(-1440, 1800, 5415, 1695));
    picture1_ = new PictureBox(frame1_, QStringLiteral("Picture1"), QRect(120, 120, 795, 1095));

    // Widths run to the next label of the row that shows a text (or the form's right edge):
    // the empty Label18 just right of Label20 would otherwise leave the firm name one character.
    const int count = int(sizeof(kLabels) / sizeof(kLabels[0]));
    // Label18 is the only label treated as always empty: it gets no caption and is ignored as a
    // right-hand neighbour.
    auto alwaysEmpty = [](const LabelDesign& d) { return d.name && qstrcmp(d.name, "Label18") == 0; };
    for (int i = 0; i < count; ++i) {
        const LabelDesign& d = kLabels[i];
        // Example: Label20 (top 600, left 7920) has only Label18 (8040) to its right, which is
        // skipped, so it runs to 12525 and is 4605 twips wide. The caption "0.1" (left 5520) on
        // the same row stops at 7920, giving 2400 twips.
        int right = kClientWidth;
        // Every entry is scanned, so table order does not affect widths; only labels with exactly
        // the same top count as the same row.
        for (int j = 0; j < count; ++j)
            if (kLabels[j].top == d.top && kLabels[j].left > d.left && !alwaysEmpty(kLabels[j]))
                right = qMin(right, kLabels[j].left);
        QString caption;
        QString name;
        // A value label starts out showing its own name; Label18 starts empty.
        if (d.name) {
            name = QString::fromUtf8(d.name);
            caption = alwaysEmpty(d) ? QString() : name;
        } else if (d.caption == kFirm) {
            // The firm label shows kopr::ProgramTitle() instead of a fixed text.
            caption = kopr::ProgramTitle();
        } else {
            caption = QString::fromUtf8(d.caption);
        }
        // By default a label is 255 twips high in 9-point SongTi. The branches below restyle the
        // two part titles, the top title and the firm name, and change the height of three value
        // labels picked by name.
        int height = 255;
        QFont font = kopr::SongTi(9);
        // The !d.name checks keep these styles to fixed captions.
        if (caption == QStringLiteral("第一部分（车辆总体信息）") && !d.name) {
            height = 375;
            font = QFont(QStringLiteral("Arial"));
            font.setPointSizeF(12);
            font.setBold(true);
        } else if (caption == QStringLiteral("Brevik") && !d.name) {
            height = 375;
            font = QFont(QStringLiteral("Arial"));
            font.setPointSizeF(14.25);
            font.setBold(true);
        } else if (d.caption == kFirm) {
            height = 375;
            font = QFont(QStringLiteral("Arial"));
            font.setPointSizeF(14.25);
        } else if (caption == QStringLiteral("第二部分（Brevik参数）") && !d.name) {
            height = 375;
            font = kopr::SongTi(12, true);
        } else if (name == QStringLiteral("Label19") || name == QStringLiteral("Label20")) {
            // Label19 and Label20 are shorter, at 195 twips.
            height = 195;
        } else if (name == QStringLiteral("Label141")) {
            // Label141, beside the remarks caption, gets 495 twips, almost two default heights.
            height = 495;
        }
        auto* label = new QLabel(caption, this);
        // Fixed captions get no object name, so label() can never find them.
        if (!name.isEmpty())
            label->setObjectName(name);
        label->setFont(font);
        // A caption longer than the room before its neighbour runs on under it, as the form's
        // transparent labels do, rather than losing its end.
        QRect place = kopr::TwipRect(d.left, d.top, right - d.left, height);
        // The width is in pixels at this point. horizontalAdvance measures the caption in the
        // label's own font, and one pixel is added to spare.
        place.setWidth(qMax(place.width(), QFontMetrics(font).horizontalAdvance(caption) + 1));
        label->setGeometry(place);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The labels are created after these controls and would stack above them. Raising the controls
    // keeps them on top where labels overlap them; for example, the title row at top 0 runs across
    // the text box and the button.
    text1_->raise();
    button6_->raise();
    combo1_->raise();
}

// Resets the operator inputs; Instance calls this once for each new form.
void 整车打印VOXA::load()
{
    text1_->setText(QStringLiteral("打印 "));
    // If the text were not found, findText would give -1, leaving nothing selected, so
    // XPButton6_Click would skip encoding.
    combo1_->setCurrentIndex(combo1_->findText(QStringLiteral("CODE 128")));
}

// Looks up a label by object name among the direct children of the form's contents widget, and
// returns null if none matches.
QLabel* 整车打印VOXA::label(const QString& name) const
{
    const QWidget* contents = kopr::ContentsOf(const_cast<整车打印VOXA*>(this));
    return contents->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
}

void 整车打印VOXA::XPButton6_Click()
{
    // Indexed by Combo1's current index, in the order its items were added in build.
    static const Symbology kByPosition[] = {Symbology::Code128, Symbology::Code39, Symbology::Ean13,
                                            Symbology::Ean8};
    const int position = combo1_->currentIndex();
    // With an index of -1 (nothing chosen) the barcode step is skipped, but the page is still
    // printed.
    if (position >= 0 && position < 4) {
        // CODE 128 encodes Label19's text; every other symbology encodes the text box.
        const QString text = position == 0 ? label(QStringLiteral("Label19"))->text() : text1_->text();
        VectorPicture picture;
        QString error;
        if (!kopr::printing::EncodeBarcode(kByPosition[position], text, &picture, &error)) {
            // On failure the picker and button stay shown, and the preview keeps its previous
            // drawing.
            kopr::MsgBox(error, kopr::MsgIcon::Warning);
            return;  // nothing is printed
        }
        // The old drawing is cleared before the new one is set.
        picture1_->Cls();
        picture1_->setDrawing(picture);
    }
    // paintForm skips widgets that are not visible, so once these are hidden it leaves the picker
    // and button out of what it draws. Nothing here shows them again.
    combo1_->hide();
    button6_->hide();
    QString error;
    // printPage reports failure through error, which is shown as a critical message.
    if (!kopr::Printing().printPage(page_, &error))
        kopr::MsgBox(error, kopr::MsgIcon::Critical);
}

// Draws each visible descendant of the contents widget according to its kind, at the box TwipsOf
// gives it. Widgets of any other kind are skipped. The painter's state is saved and restored
// around the whole pass.
void 整车打印VOXA::paintForm(QPainter& painter) const
{
    painter.save();
    // Limits all output to the designed client area (12525 by 17415 twips).
    painter.setClipRect(QRect(0, 0, kClientWidth, kClientHeight), Qt::IntersectClip);
    // Shown on a screen too small for it, the form's contents scroll: the page is drawn from
    // their designed places all the same.
    const QWidget* contents = kopr::ContentsOf(const_cast<整车打印VOXA*>(this));
    // findChildren searches recursively, so the picture inside Frame1 is drawn too.
    const QList<QWidget*> children = contents->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        // isVisibleTo is checked against contents, so a hidden widget, or one under a hidden
        // parent, is left out.
        if (!child->isVisibleTo(contents))
            continue;
        const QRect box = TwipsOf(child, contents);
        if (auto* label = qobject_cast<const QLabel*>(child)) {
            // Empty labels such as Label18 draw nothing.
            if (label->text().isEmpty())
                continue;
            painter.save();
            // Each label's text is clipped to its own box, so a caption taller than the label is
            // cut at the bottom instead of running into the row below.
            painter.setClipRect(box, Qt::IntersectClip);
            // kopr::TwipFont converts the widget's font for a painter working in twips.
            painter.setFont(kopr::TwipFont(label->font()));
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, label->text());
            painter.restore();
        } else if (auto* edit = qobject_cast<const QLineEdit*>(child)) {
            // The pen is 15 twips wide, three quarters of a point at 20 twips per point. This
            // branch and the ones below set pen and font without saving state; each sets its own
            // before drawing, and the outer restore resets the painter at the end.
            painter.setPen(QPen(Qt::black, 15));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            painter.setFont(kopr::TwipFont(edit->font()));
            // The text starts 45 twips in from the left border and is centred vertically.
            painter.drawText(box.adjusted(45, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, edit->text());
        } else if (auto* picture = qobject_cast<const PictureBox*>(child)) {
            // The box is filled white before the drawing is fitted into it.
            painter.fillRect(box, Qt::white);
            picture->Image().paintFitted(painter, QRectF(box));
        } else if (auto* frame = qobject_cast<const QGroupBox*>(child)) {
            painter.setPen(QPen(Qt::gray, 15));
            painter.setBrush(Qt::NoBrush);
            // The border starts 120 twips down so that the title crosses its top line; the title
            // is set 120 twips in from the left.
            painter.drawRect(box.adjusted(0, 120, 0, 0));
            painter.setFont(kopr::TwipFont(frame->font()));
            painter.setPen(Qt::black);
            painter.drawText(box.adjusted(120, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, frame->title());
        } else if (auto* combo = qobject_cast<const QComboBox*>(child)) {
            painter.setPen(QPen(Qt::black, 15));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            painter.setFont(kopr::TwipFont(combo->font()));
            // Only the selected item is drawn, as in a closed picker.
            painter.drawText(box.adjusted(45, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, combo->currentText());
        } else if (auto* button = qobject_cast<const XPButton*>(child)) {
            painter.setPen(QPen(Qt::black, 15));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            painter.setFont(kopr::TwipFont(button->font()));
            // The button's caption is centred in its box.
            painter.drawText(box, Qt::AlignCenter, button->Caption());
        }
    }
    painter.restore();
}
