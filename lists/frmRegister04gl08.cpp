#include "frmRegister04gl08.h"

#include "ControlFactory.h"
#include "Look.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

QPointer<frmRegister04gl08> frmRegister04gl08::instance_;

namespace {

constexpr int kRowHeight = 25;
constexpr int kCaptionWidth = 190;
constexpr int kBoxesWidth = 240;
constexpr int kColumnWidth = kCaptionWidth + kBoxesWidth + 20;

// One line of the certificate: the item's caption and its boxes, left to right. The boxes
// share the line's width after the caption.
struct Line {
    const char* caption;
    QList<int> boxes;
    int captionWidth = kCaptionWidth;
};

// Left column and right column of the certificate's items (pixels).
const QList<Line> kLeft = {
    // A short caption, so that each of the three boxes holds a whole 16-character number.
    {"1.合格证编号", {1, 45, 52}, 80},
    {"37.发证日期", {44}},
    {"单位名称", {51}},
    {"3.配置及特性", {2}},
    {"4.车辆品牌/车辆名称", {3}},
    {"车辆名称", {4}},
    {"5.车辆型号", {5}},
    {"6.识别代号VIN/车架号", {6, 7}},
    {"7.车身颜色", {8}},
    {"8.底盘型号/底盘ID", {9, 10}},
    {"9.底盘合格证编号", {11}},
    {"10.发动机型号", {12}},
    {"11.发动机号", {13}},
    {"12.燃料种类", {14}},
    {"13.排量和功率 ", {15, 16}},
    {"14.排放标准", {17}},
    {"15.外廓尺寸(长x宽x高)(mm)", {18, 19, 20}},
    {"16.内部尺寸(长x宽x高)(mm)", {21, 22, 23}},
    {"17.钢板弹簧片数(片)", {24}},
    {"18.轮胎数", {25}},
    {"19.轮胎规格", {26}},
    {"20.轮距(前/后)(mm)", {27, 28}},
};
const QList<Line> kRight = {
    {"21.轴距(mm)", {29}},
    {"22.轴荷(kg)", {30}},
    {"23.轴数", {31}},
    {"24.转向形式", {32}},
    {"25.总质量(kg)", {33}},
    {"26.整备质量(kg)", {34}},
    {"27额定载质量", {35}},
    {"28.载质量利用系数", {36}},
    {"29.准牵引总质量(kg)", {37}},
    {"30.半挂车鞍座最大总质量(kg)", {38}},
    {"31.驾驶室准乘人数(人)", {39}},
    {"32.额定载客数", {40}},
    {"33.最高车速(km/h)", {41}},
    {"34.制动方式(前/后)", {}},
    {"35.单位名称转向轴个数", {56, 57}},
    {"36.制造日期", {43}},
    {"38。操作日期", {59, 53}},
    {"油耗/纯电动", {54, 58, 55}},
    {"备注", {46}},
    {".车辆类型", {49}},
    {"车辆制造企业其它信息", {48}},
};

}  // namespace

frmRegister04gl08* frmRegister04gl08::Instance()
{
    if (!instance_)
        instance_ = new frmRegister04gl08();
    return instance_;
}

frmRegister04gl08* frmRegister04gl08::Existing()
{
    return instance_;
}

frmRegister04gl08* frmRegister04gl08::Show()
{
    frmRegister04gl08* form = Instance();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void frmRegister04gl08::Unload()
{
    if (frmRegister04gl08* form = instance_) {
        instance_ = nullptr;
        form->hide();
        form->deleteLater();
    }
}

QLineEdit* frmRegister04gl08::Text(int n) const
{
    return n >= 1 && n <= 63 ? text_[n] : nullptr;
}

QLineEdit* frmRegister04gl08::box(int n, int x, int y, int width)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Text%1").arg(n));
    edit->setGeometry(x, y, width, kRowHeight - 4);
    text_[n] = edit;
    return edit;
}

frmRegister04gl08::frmRegister04gl08()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmRegister04gl08"));
    setWindowTitle(QStringLiteral("合格证新信息管理"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kopr::VbColor(0xC0C0C0));
    setPalette(pal);
    setFont(kopr::SongTi(9));

    auto place = [this](const QList<Line>& lines, int left, int top) {
        int y = top;
        for (const Line& line : lines) {
            auto* caption = new QLabel(QString::fromUtf8(line.caption), this);
            caption->setGeometry(left, y, line.captionWidth, kRowHeight - 4);
            const int count = int(line.boxes.size());
            if (count > 0) {
                const int room = kCaptionWidth + kBoxesWidth - line.captionWidth;
                const int width = (room - 4 * (count - 1)) / count;
                for (int i = 0; i < count; ++i)
                    box(line.boxes.at(i), left + line.captionWidth + i * (width + 4), y, width);
            }
            y += kRowHeight;
        }
        return y;
    };
    const int top = 12;
    const int leftEnd = place(kLeft, 12, top);
    const int rightEnd = place(kRight, 12 + kColumnWidth, top);

    // Dates beside the manufacture and issue dates.
    auto* picker1 = new QDateEdit(QDate::currentDate(), this);
    picker1->setObjectName(QStringLiteral("DTPicker1"));
    picker1->setCalendarPopup(true);
    text_[43]->resize(text_[43]->width() - 116, text_[43]->height());
    picker1->setGeometry(text_[43]->geometry().right() + 6, text_[43]->y(), 110, kRowHeight - 4);
    auto* picker2 = new QDateEdit(QDate::currentDate(), this);
    picker2->setObjectName(QStringLiteral("DTPicker2"));
    picker2->setCalendarPopup(true);
    text_[44]->resize(text_[44]->width() - 116, text_[44]->height());
    picker2->setGeometry(text_[44]->geometry().right() + 6, text_[44]->y(), 110, kRowHeight - 4);

    int y = std::max(leftEnd, rightEnd) + 6;
    auto* maker = new QLabel(QStringLiteral("车辆制造企业信息："), this);
    maker->setGeometry(12, y, kCaptionWidth, kRowHeight - 4);
    y += kRowHeight;
    auto* address = new QLabel(QStringLiteral("产品生产地址："), this);
    address->setGeometry(12, y, kCaptionWidth, kRowHeight - 4);
    box(50, 12 + kCaptionWidth, y, kColumnWidth + kBoxesWidth);
    y += kRowHeight;
    auto* before = new QLabel(QStringLiteral("本产品经过检验，符合"), this);
    before->setGeometry(12, y, kCaptionWidth, kRowHeight - 4);
    box(47, 12 + kCaptionWidth, y, kBoxesWidth + 100);
    auto* after = new QLabel(QStringLiteral("的要求，准予出厂，特此证明。"), this);
    after->setGeometry(12 + kCaptionWidth + kBoxesWidth + 106, y, 260, kRowHeight - 4);
    y += kRowHeight + 6;

    const char* const announce[] = {"公告号", "批次", "纸张号", "生效日期"};
    for (int i = 0; i < 4; ++i) {
        const int x = 12 + i * 215;
        auto* caption = new QLabel(QString::fromUtf8(announce[i]), this);
        caption->setGeometry(x, y, 60, kRowHeight - 4);
        box(60 + i, x + 62, y, 140);
    }
    y += kRowHeight + 6;

    box(42, 12, y, 80);  // the row's ID, without caption
    kopr::MakeXPButton(this, QStringLiteral("XPButton1"), QStringLiteral("增加合格证"),
                       QRect(kopr::Twips(300), kopr::Twips(y), 1455, 375));
    kopr::MakeXPButton(this, QStringLiteral("XPButton2"), QStringLiteral("修改"),
                       QRect(kopr::Twips(440), kopr::Twips(y), 1095, 375));
    kopr::MakeXPButton(this, QStringLiteral("XPButton3"), QStringLiteral("打印合格证"),
                       QRect(kopr::Twips(540), kopr::Twips(y), 1455, 375));
    y += 25 + 12;

    setFixedSize(12 + 2 * kColumnWidth, y);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
