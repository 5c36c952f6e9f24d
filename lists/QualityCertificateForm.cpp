/*
 * Builds a certificate window from two static tables: the item lines of kLeft and kRight, and one
 * FormDesign per design in kForms. The constructor takes the design's settings and its bit, then
 * places the lines carrying that bit from top to bottom, left column first. Each box is kept in
 * text_ and each picker in pickers_ under its number, so Text and Picker can find them later. The
 * maker's lines, the optional announcement row, box 42 and the buttons follow below both columns.
 * The window's fixed size comes from where the last row ends unless the design gives one. runModal
 * runs a nested event loop, and hideEvent and the destructor quit it.
 */
#include "QualityCertificateForm.h"

#include "ControlFactory.h"
#include "Look.h"

#include <QDateEdit>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// The designs a line or a form belongs to.
enum : unsigned {
    // One bit per design, so a Line's designs can name several designs at once; kAll marks a line
    // shared by all three.
    k08 = 1u << 0,
    kAA = 1u << 1,
    k05 = 1u << 2,
    kAll = k08 | kAA | k05,
};

// Gives the design's bit. It is 0 for a value outside the enum, which no line's designs can match,
// so place would lay out no item line.
unsigned maskOf(CertificateDesign design)
{
    switch (design) {
    case CertificateDesign::Register04gl08: return k08;
    case CertificateDesign::Register04glAA: return kAA;
    case CertificateDesign::Register05gl: return k05;
    }
    return 0;
}

// One line of the certificate: the item's caption and its boxes, left to right. Boxes without a
// width of their own share what the line leaves after the caption, the boxes with a width and
// the date picker.
struct Line {
    // Bits of maskOf OR-ed together; place skips the line, and gives it no row, when the form's
    // bit is not among them.
    unsigned designs;
    const char* caption;  // empty: no caption
    // The TextN numbers of the line's boxes, each below 64 because text_ has 64 entries.
    QList<int> boxes;
    int captionWidth = 0;     // 0: the design's
    // The picker's number is 1..3 to match pickers_ and Picker; it takes kPickerWidth plus
    // kPickerGap out of the line's room.
    int picker = 0;           // DTPickerN at the line's right end; 0: none
    // Matched to boxes by index; value(i) gives 0 past the end, so only the leading boxes need a
    // width here.
    QList<int> widths = {};   // widths of the first boxes; missing or 0: shared
    const char* labelName = "";
};

// Left column of the certificate's items.
const QList<Line> kLeft = {
    // A short caption, so that each of the three boxes holds a whole 16-character number.
    {k08 | kAA, "1.合格证编号", {1, 45, 52}, 80},
    {k05, "1.合格证编号", {1, 45}, 80},
    {k08 | kAA, "37.发证日期", {44}, 0, 2},
    {k05, "2.发证日期", {44}, 0, 3},
    {kAll, "单位名称", {51}},
    {kAll, "3.配置及特性", {2}},
    {kAll, "4.车辆品牌/车辆名称", {3}},
    {kAll, "车辆名称", {4}},
    {kAll, "5.车辆型号", {5}},
    {kAll, "6.识别代号VIN/车架号", {6, 7}},
    {kAll, "7.车身颜色", {8}},
    {kAll, "8.底盘型号/底盘ID", {9, 10}},
    {kAll, "9.底盘合格证编号", {11}},
    {kAll, "10.发动机型号", {12}},
    {kAll, "11.发动机号", {13}},
    {kAll, "12.燃料种类", {14}},
    {kAll, "13.排量和功率 ", {15, 16}},
    {kAll, "14.排放标准", {17}},
    {kAll, "15.外廓尺寸(长x宽x高)(mm)", {18, 19, 20}},
    {kAll, "16.内部尺寸(长x宽x高)(mm)", {21, 22, 23}},
    {kAll, "17.钢板弹簧片数(片)", {24}},
    {kAll, "18.轮胎数", {25}},
    {kAll, "19.轮胎规格", {26}},
    {kAll, "20.轮距(前/后)(mm)", {27, 28}},
};

// Right column of the certificate's items.
const QList<Line> kRight = {
    {kAll, "21.轴距(mm)", {29}},
    {kAll, "22.轴荷(kg)", {30}},
    {kAll, "23.轴数", {31}},
    {kAll, "24.转向形式", {32}},
    {kAll, "25.总质量(kg)", {33}},
    {kAll, "26.整备质量(kg)", {34}},
    {k08 | kAA, "27额定载质量", {35}},
    {k05, "27额定载质量", {35}, 0, 0, {}, "Label1"},
    {kAll, "28.载质量利用系数", {36}},
    {kAll, "29.准牵引总质量(kg)", {37}},
    {kAll, "30.半挂车鞍座最大总质量(kg)", {38}},
    {kAll, "31.驾驶室准乘人数(人)", {39}},
    {kAll, "32.额定载客数", {40}},
    {kAll, "33.最高车速(km/h)", {41}},
    {kAll, "34.制动方式(前/后)", {}},
    {k08 | kAA, "35.单位名称转向轴个数", {56, 57}},
    {k05, "35.制动操作方式(前/后)", {}},
    {k08, "36.制造日期", {43}, 0, 1},
    {kAA | k05, "36.车辆制造日期", {43}, 0, 1},
    {k05, "", {}, 0, 2},  // the third date, under the two others
    {k08, "38。操作日期", {59, 53}},
    // The operation date holds a date and time: its box takes what the short one leaves.
    {kAA, "38。操作日期", {59, 53}, 0, 3, {36}},
    {k08 | kAA, "油耗/纯电动", {54, 58, 55}},
    {kAll, "备注", {46}},
    {k08 | kAA, ".车辆类型", {49}},
    {k05, "④.车辆类型", {49}},
    {kAll, "车辆制造企业其它信息", {48}},
};

// left is in pixels and converted with Twips; the width is in twips already, so both button kinds
// get one rectangle in twips.
struct ButtonDesign {
    const char* name;
    const char* caption;
    int left;        // pixels from the panel's left
    int widthTwips;  // 375 twips high
    bool ownerDrawn;
};

// All pixel sizes except clientSize, which the Register04glAA entry builds with Px from twips.
struct FormDesign {
    CertificateDesign design;
    const char* objectName;
    const char* caption;
    long backColour;    // the window around the panel
    long panelColour;
    int panelMargin;    // the window's colour shows this wide around the panel
    // When this is empty, the constructor sizes the window from the content plus panelMargin on
    // every side.
    QSize clientSize;   // pixels; empty: what the layout needs
    int rowHeight;
    int captionWidth;
    int boxesWidth;
    int columnGap;
    // The Register05gl entry has 0, so that form has no announcement row and no boxes 60..63.
    int announceStep;      // the announcement row's pitch; 0: no such row
    int announceBoxWidth;
    // A colour other than -1 is applied to the text of every box not listed in plainBoxes.
    long boxTextColour;    // -1: the default
    QList<int> plainBoxes;  // boxes left in the default colour
    QList<ButtonDesign> buttons;
};

// One entry per design, which designOf looks up.
const QList<FormDesign> kForms = {
    {CertificateDesign::Register04gl08, "frmRegister04gl08", "合格证新信息管理", 0xC0C0C0, 0xC0C0C0,
     0, QSize(), 25, 190, 240, 20, 215, 140, -1, {},
     {{"XPButton1", "增加合格证", 300, 1455, true},
      {"XPButton2", "修改", 440, 1095, true},
      {"XPButton3", "打印合格证", 540, 1455, true}}},
    // 12615 x 10845 twips; the filled boxes write red, the boxes the list leaves alone do not.
    {CertificateDesign::Register04glAA, "frmRegister04glAA", "合格证新信息管理", 0xD9BC8C, 0xE6FDFC,
     8, QSize(kopr::Px(12615), kopr::Px(10845)), 24, 176, 216, 14, 203, 130, 0x0000FF,
     {2, 52, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
     {{"XPButton1", "新增合格证", 130, 1455, true},
      {"XPButton2", "修改合格证", 242, 1455, true},
      {"XPButton3", "打印全合格证", 354, 1635, true},
      {"XPButton4", "添加校验码", 478, 1455, true},
      {"XPButton5", "二维条码", 590, 1275, true}}},
    {CertificateDesign::Register05gl, "frmRegister05gl", "作废合格证管理", 0xE6FDFC, 0xE6FDFC,
     0, QSize(), 25, 190, 240, 20, 0, 0, -1, {},
     {{"Command2", "修改作废合格证", 300, 1935, false}}},
};

// A linear search. A design missing from kForms falls back to the first entry, the grey
// Register04gl08 form.
const FormDesign& designOf(CertificateDesign design)
{
    for (const FormDesign& form : kForms)
        if (form.design == design)
            return form;
    return kForms.first();
}

// Pixels around the panel's content: the columns start this far from the left and top, and it is
// added below the button row.
constexpr int kMargin = 12;
constexpr int kPickerWidth = 110;
constexpr int kPickerGap = 6;
constexpr int kBoxGap = 4;

// Without autofill, a child widget does not paint its palette's Window colour, and the parent's
// background would show through.
void colourBackground(QWidget* widget, long colour)
{
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, kopr::VbColor(colour));
    widget->setPalette(pal);
}

}  // namespace

// The layout is fully computed from the tables. Nothing is read from data here, and every picker
// starts at today's date.
QualityCertificateForm::QualityCertificateForm(CertificateDesign which)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    const FormDesign& design = designOf(which);
    const unsigned mask = maskOf(which);
    setObjectName(QString::fromUtf8(design.objectName));
    setWindowTitle(QString::fromUtf8(design.caption));
    colourBackground(this, design.backColour);
    setFont(kopr::SongTi(9));

    auto* panel = new QWidget(this);
    colourBackground(panel, design.panelColour);
    const int rh = design.rowHeight;
    // The right column starts this far right of the left one. For Register04gl08 that is 190 + 240
    // + 20 = 450 pixels.
    const int columnWidth = design.captionWidth + design.boxesWidth + design.columnGap;

    // Captions and boxes are rh - 4 high, which leaves 4 pixels between rows.
    auto label = [&](const QString& text, int x, int y, int width) {
        auto* caption = new QLabel(text, panel);
        caption->setGeometry(x, y, width, rh - 4);
        return caption;
    };
    // Besides creating the box, this records it in text_[n]; Text and BoxNumbers rely on that
    // record.
    auto box = [&](int n, int x, int y, int width) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("Text%1").arg(n));
        edit->setGeometry(x, y, width, rh - 4);
        if (design.boxTextColour >= 0 && !design.plainBoxes.contains(n)) {
            QPalette pal = edit->palette();
            pal.setColor(QPalette::Text, kopr::VbColor(design.boxTextColour));
            edit->setPalette(pal);
        }
        text_[n] = edit;
        return edit;
    };
    auto picker = [&](int n, int x, int y) {
        auto* date = new QDateEdit(QDate::currentDate(), panel);
        date->setObjectName(QStringLiteral("DTPicker%1").arg(n));
        // The program's one date form, whatever the machine's regional settings.
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        date->setGeometry(x, y, kPickerWidth, rh - 4);
        pickers_[n] = date;
    };

    // Lays out one column and returns the y just below its last placed line.
    auto place = [&](const QList<Line>& lines, int left, int top) {
        int y = top;
        for (const Line& line : lines) {
            if (!(line.designs & mask))
                continue;
            const int captionWidth = line.captionWidth > 0 ? line.captionWidth : design.captionWidth;
            if (*line.caption) {
                QLabel* caption = label(QString::fromUtf8(line.caption), left, y, captionWidth);
                caption->setObjectName(QString::fromUtf8(line.labelName));
            }
            // The room for boxes is counted from this line's own caption end, so a short caption
            // widens the boxes. Register04gl08's first line: 190 + 240 - 80 = 350.
            int room = design.captionWidth + design.boxesWidth - captionWidth;
            if (line.picker)
                room -= kPickerWidth + kPickerGap;
            const int count = int(line.boxes.size());
            int x = left + captionWidth;
            if (count > 0) {
                int shared = count;
                // Gaps go between boxes only. Continuing the example, 350 - 2 × 4 = 342 is shared
                // by three boxes, 114 pixels each.
                int free = room - kBoxGap * (count - 1);
                for (int i = 0; i < count; ++i) {
                    if (line.widths.value(i) > 0) {
                        free -= line.widths.value(i);
                        --shared;
                    }
                }
                // Integer division: any remainder is left unused at the line's end. Take the
                // Register04glAA date line: 392 - 116 = 276 of room, minus 4 for the gap, minus
                // box 59's width of 36, leaves 236 for box 53.
                const int sharedWidth = shared > 0 ? free / shared : 0;
                for (int i = 0; i < count; ++i) {
                    const int width = line.widths.value(i) > 0 ? line.widths.value(i) : sharedWidth;
                    box(line.boxes.at(i), x, y, width);
                    x += width + kBoxGap;
                }
                // Undoes the gap added after the last box, so x is the right edge of the boxes.
                x -= kBoxGap;
            } else {
                // A line without boxes moves x by the whole room, so its picker lines up with the
                // pickers of lines that have boxes.
                x += room;
            }
            if (line.picker)
                picker(line.picker, x + kPickerGap - 1, y);
            // Every placed line advances by one row, including lines with no boxes, such as item
            // 34.
            y += rh;
        }
        return y;
    };
    const int left = kMargin;
    const int leftEnd = place(kLeft, left, kMargin);
    const int rightEnd = place(kRight, left + columnWidth, kMargin);

    // The maker's lines under both columns.
    int y = std::max(leftEnd, rightEnd) + 6;
    label(QStringLiteral("车辆制造企业信息："), left, y, design.captionWidth);
    y += rh;
    label(QStringLiteral("产品生产地址："), left, y, design.captionWidth);
    // This width ends box 50 where the right column's boxes end, so it spans both columns.
    box(50, left + design.captionWidth, y, columnWidth + design.boxesWidth);
    y += rh;
    label(QStringLiteral("本产品经过检验，符合"), left, y, design.captionWidth);
    // The closing caption starts 6 pixels after this box, which is boxesWidth + 100 wide.
    box(47, left + design.captionWidth, y, design.boxesWidth + 100);
    label(QStringLiteral("的要求，准予出厂，特此证明。"),
          left + design.captionWidth + design.boxesWidth + 106, y, 260);
    y += rh + 6;

    // Boxes 60..63 sit one announceStep apart, each 62 pixels after its caption.
    if (design.announceStep > 0) {
        const char* const announce[] = {"公告号", "批次", "纸张号", "生效日期"};
        for (int i = 0; i < 4; ++i) {
            const int x = left + i * design.announceStep;
            label(QString::fromUtf8(announce[i]), x, y, 60);
            box(60 + i, x + 62, y, design.announceBoxWidth);
        }
        y += rh + 6;
    }

    box(42, left, y, 80);  // the row's ID, without caption
    for (const ButtonDesign& button : design.buttons) {
        const QString name = QString::fromUtf8(button.name);
        const QString caption = QString::fromUtf8(button.caption);
        // Button x and row y are pixels turned into twips; the height is the fixed 375 twips.
        const QRect twips(kopr::Twips(button.left), kopr::Twips(y), button.widthTwips, 375);
        if (button.ownerDrawn) {
            kopr::MakeXPButton(panel, name, caption, twips);
        } else {
            auto* push = new QPushButton(caption, panel);
            push->setObjectName(name);
            push->setGeometry(kopr::TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));
        }
    }
    // Leaves 25 pixels for the button row and then the bottom margin.
    y += 25 + kMargin;

    const QSize content(left + 2 * columnWidth, y);
    // Register04glAA uses its fixed size whatever the content needs; panelMargin is the strip of
    // window colour around the panel.
    const QSize client = design.clientSize.isEmpty()
        ? content + QSize(2 * design.panelMargin, 2 * design.panelMargin)
        : design.clientSize;
    panel->setGeometry(design.panelMargin, design.panelMargin, client.width() - 2 * design.panelMargin,
                       client.height() - 2 * design.panelMargin);
    setFixedSize(client);
    kopr::CenterOnScreen(this);
}

// If the form is destroyed during runModal, this ends that loop; the QPointer there becomes null,
// so runModal touches no member afterward.
QualityCertificateForm::~QualityCertificateForm()
{
    if (modalLoop_)
        modalLoop_->quit();
}

// Numbers outside 1..63 and boxes this design lacks both give nullptr, because text_ starts all
// null.
QLineEdit* QualityCertificateForm::Text(int n) const
{
    return n >= 1 && n <= 63 ? text_[n] : nullptr;
}

QDateEdit* QualityCertificateForm::Picker(int n) const
{
    return n >= 1 && n <= 3 ? pickers_[n] : nullptr;
}

// findChild with an empty name would match any button, so an empty name is refused first.
QAbstractButton* QualityCertificateForm::Button(const QString& name) const
{
    return name.isEmpty() ? nullptr : findChild<QAbstractButton*>(name);
}

// Ascending because the scan runs upward over text_.
QList<int> QualityCertificateForm::BoxNumbers() const
{
    QList<int> numbers;
    for (int n = 1; n <= 63; ++n)
        if (text_[n])
            numbers << n;
    return numbers;
}

// Modality set while the window is visible does not take effect until it is shown again, hence the
// hide before.
void QualityCertificateForm::runModal()
{
    // Modality is set while the window is hidden; it applies from the next show.
    hide();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop is published before show, so a hide or deletion during exec can quit it.
    modalLoop_ = &loop;
    show();
    raise();
    activateWindow();
    // exec may return after the form was deleted, so members are reset only if it still exists.
    QPointer<QualityCertificateForm> alive(this);
    loop.exec(QEventLoop::DialogExec);
    if (alive) {
        modalLoop_ = nullptr;
        setWindowModality(Qt::NonModal);
    }
}

// Any hide, including a SingleQualityForm Unload, ends a running runModal.
void QualityCertificateForm::hideEvent(QHideEvent* event)
{
    if (modalLoop_)
        modalLoop_->quit();
    QWidget::hideEvent(event);
}
