/*
 * The program's main window, a single instance built by Instance(). build() lays out a top strip
 * of hidden text boxes that other screens read and write through Text, TextValue and SetTextValue.
 * It also adds a left navigation bar whose buttons open registered forms through kopr::ShowForm or
 * call the window's own handlers, an MDI workspace where ShowChild places forms, and a status
 * strip with two texts and a size grip. load() restores the stored geometry and bar visibility
 * from the Main settings section, and resize, state and close events write them back. A close by
 * the clerk ends the program; a close through Unload or the back-to-login menu leaves it running.
 */
#include "frmMain.h"

#include "ControlFactory.h"
#include "Database.h"
#include "Edition.h"
#include "EndProgram.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "Services.h"
#include "Settings.h"
#include "frmLogin.h"
#include "frmMMXG.h"
#include "modMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using kopr::MsgBox;
using kopr::MsgButtons;
using kopr::MsgIcon;
using kopr::Px;
using kopr::VbColor;

namespace {
// Cleared when the window is deleted. onBackToLogin nulls it at once, so a later Instance() builds
// a new window while the old one waits to be freed.
QPointer<frmMain> g_instance;

const QString kMain = QStringLiteral("Main");
const QColor kNavigationBack(255, 255, 255);

// Design size and the smallest size the window may take, in twips.
constexpr int kDesignWidth = 15240;
constexpr int kDesignHeight = 9990;
constexpr int kMinWidth = 9900;
constexpr int kMinHeight = 8370;

// A plain child widget that paints its whole area in `back`; used for the strips, the bars and the
// client area.
QWidget* pane(QWidget* parent, const QString& name, const QColor& back)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, back);
    w->setPalette(pal);
    return w;
}

QFrame* frameShape(QWidget* parent, const QString& name, const QColor& border)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    // The selector names this frame alone, so the border does not spread to widgets placed inside
    // it.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; }").arg(name, border.name()));
    return f;
}

// The size grip at the right end of the status bar: dragging it sizes the window.
// The size grip's picture (12 x 12 pixels, 180 twips): three diagonal ridges in the corner, each
// a light line over two shadow lines, as the classic status-bar grip is drawn.
QPixmap gripPicture()
{
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int ridge = 0; ridge < 3; ++ridge) {
        // Ridges start 4 pixels apart along the bottom edge, at 0, 4 and 8, and each line runs to
        // the matching point on the right edge: ridge 1 goes from (4, 11) to (11, 4).
        const int at = 4 * ridge;
        painter.setPen(Qt::white);
        painter.drawLine(at, 11, 11, at);
        painter.setPen(VbColor(0x808080));
        painter.drawLine(at + 1, 11, 11, at + 1);
        painter.drawLine(at + 2, 11, 11, at + 2);
    }
    return picture;
}

class SizeGrip : public QLabel {
public:
    explicit SizeGrip(QWidget* parent) : QLabel(parent) { setPixmap(gripPicture()); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the left button starts a drag, and only when the window already has a native
        // window; the sizing itself is left to the window system, from the bottom-right corner.
        if (event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    }
};

// A navigation button of the bar: name, caption, top and height in twips, visible, form shown.
struct NavigationButton {
    const char* name;
    const char* caption;
    int top;
    int height;
    bool visible;
    const char* form;  // registered form name; empty: handled by the window itself or nothing
};

// Buttons with a form open it through onNavigation. XPButton11, XPButton13 and XPButton4 get their
// own handlers in build(), and XPButton8 gets none, so clicking it does nothing. The entries
// marked not visible are created hidden.
const NavigationButton kNavigation[] = {
    {"XPButton17", "整车输入", 360, 615, true, "frmMerch整车输入"},
    {"XPButton10", "整车修改打印", 1200, 615, true, "frmMerch"},
    {"XPButton1", "整车导EXCALL表", 2040, 615, true, "导EXCALL表"},
    {"XPButton7", "导入管理", 2880, 615, true, "导入查空"},
    {"XPButton11", "用户管理", 3720, 615, true, ""},
    {"XPButton9", "作废一致性证书管理", 4560, 735, true, "frmMerch作废"},
    {"XPButton14", "选合格证数据库", 5520, 615, true, "导EXCALL表AA"},
    {"XPButton6", "一致性证书EXCEL一", 6360, 615, true, "frmSellDcheck"},
    {"XPButton13", "2010合格证", 7200, 615, true, ""},
    {"XPButton5", "作废一致性证书EXCEL", 8160, 735, true, "frmSellDcheck001"},
    {"XPButton2", "底盘导EXCALL表", 9120, 615, false, "导EXCALL表AA"},
    {"XPButton8", "合格证导EXCALL表", 9240, 615, false, ""},
    {"XPButton4", "外交交流", 9240, 375, false, ""},
    {"XPButton3", "合格证数据", 0, 375, false, "frmMerch导入数据管理"},
    {"XPButton12", "底盘输入", 0, 375, false, "底盘输入"},
    {"XPButton18", "底盘修改打印", -120, 375, false, "底盘修改打印"},
};

struct HiddenItem {
    int index;
    const char* caption;
    QStyle::StandardPixmap picture;
};
// Hidden side items, kept in cmdLeft_ and reached by their item index through hiddenSlot;
// cmdLeft_Click highlights them and opens a form for items 2 and 6.
const HiddenItem kHiddenItems[] = {
    {1, "合格证输入", QStyle::SP_FileDialogDetailedView},
    {2, "合格证配置", QStyle::SP_FileDialogContentsView},
    {6, "用户管理", QStyle::SP_DirHomeIcon},
};

int hiddenSlot(int index)
{
    // Maps an item index to its slot in cmdLeft_: 1 gives 0, 2 gives 1 and 6 gives 2. Any other
    // index gives -1, which cmdLeft() and cmdLeft_Click check; build() passes only the three
    // listed indices.
    return index == 1 ? 0 : index == 2 ? 1 : index == 6 ? 2 : -1;
}
}  // namespace

frmMain* frmMain::Instance()
{
    // load() runs once, right after construction, so the stored geometry and the rights check are
    // in place before anyone shows the window.
    if (!g_instance) {
        g_instance = new frmMain;
        g_instance->load();
    }
    return g_instance;
}

frmMain* frmMain::Existing()
{
    return g_instance;
}

void frmMain::Unload()
{
    if (g_instance) {
        // Marked as a close by the program first, so that closeEvent does not end the whole
        // program.
        g_instance->closedByProgram_ = true;
        g_instance->close();
        delete g_instance;
    }
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kopr::ProgramTitle() + QStringLiteral("一致性证书管理系统"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(kopr::SongTi(9));
    build();
}

void frmMain::build()
{
    auto* central = pane(this, QStringLiteral("frmMainClient"), QColor(222, 221, 203));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    picTB_ = pane(central, QStringLiteral("picTB"), QColor(210, 244, 251));
    picTB_->setFixedHeight(Px(375));
    // Text2 starts with a where clause that is true for every row; the other boxes start empty.
    const QString designTexts[6] = {QString(), QStringLiteral("where H_CL.ID = H_CL.ID"), QString(),
                                    QString(), QString(), QString()};
    // The earlier edition keeps only the certificate file's path and the last search clause;
    // it has no operator field and no list filters (Text3 to Text6).
    const int textCount = kopr::IsTessane() ? 2 : 6;
    for (int i = 0; i < textCount; ++i) {
        text_[i] = new QLineEdit(designTexts[i], picTB_);
        text_[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        text_[i]->setVisible(false);
    }
    outer->addWidget(picTB_);
    auto* xpMenu1 = pane(central, QStringLiteral("XPMenu1"), QColor(113, 183, 240));
    xpMenu1->setFixedHeight(1);
    outer->addWidget(xpMenu1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    outer->addLayout(middle, 1);

    picLeft_ = pane(central, QStringLiteral("picLeft"), kNavigationBack);
    picLeft_->setFixedWidth(Px(1560));
    middle->addWidget(picLeft_);
    shLeft_ = frameShape(picLeft_, QStringLiteral("ShLeft"), QColor(166, 166, 166));
    // The height of 100 is only a start: resizeEvent sets it to the bar's height less 23 pixels.
    shLeft_->setGeometry(0, 0, Px(1470), 100);
    auto* shape1 = pane(picLeft_, QStringLiteral("Shape1"), QColor(140, 188, 217));
    shape1->setGeometry(Px(30), 0, Px(1485), Px(270));
    auto* label1 = new QLabel(QStringLiteral("导航栏"), picLeft_);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setStyleSheet(QStringLiteral("color: white;"));
    label1->setGeometry(Px(90), Px(30), Px(900), Px(225));
    auto* cmdClose = kopr::MakeXButton(picLeft_, QStringLiteral("cmdClose"), QStringLiteral("×"),
                                       QRect(1260, 15, 240, 240));
    cmdClose->setToolTip(QStringLiteral("关闭"));
    cmdClose->setBackColor(VbColor(16744576));
    QPalette closePalette = cmdClose->palette();
    closePalette.setColor(QPalette::ButtonText, VbColor(16777215));
    cmdClose->setPalette(closePalette);
    connect(cmdClose, &QAbstractButton::clicked, this, &frmMain::onCloseGuide);

    for (const NavigationButton& b : kNavigation) {
        const QString name = QString::fromUtf8(b.name);
        XPButton* button = kopr::MakeXPButton(
            picLeft_, name, QString::fromUtf8(b.caption), QRect(120, b.top, 1215, b.height),
            b.visible ? kopr::ButtonLook::NavigationVisible : kopr::ButtonLook::NavigationHidden);
        button->setVisible(b.visible);
        // The two buttons of the quality-certificate and import screens carry pictures.
        if (name == QLatin1String("XPButton7"))
            button->setPicture(style()->standardPixmap(QStyle::SP_ArrowDown));
        else if (name == QLatin1String("XPButton14"))
            button->setPicture(style()->standardPixmap(QStyle::SP_DriveHDIcon));
        const QString form = QString::fromUtf8(b.form);
        // The form name is copied into the lambda, so each button keeps its own name once the
        // loop's temporaries are gone.
        if (!form.isEmpty())
            connect(button, &QAbstractButton::clicked, this, [this, form] { onNavigation(form); });
        else if (name == QLatin1String("XPButton11"))
            connect(button, &QAbstractButton::clicked, this, &frmMain::onUserManager);
        else if (name == QLatin1String("XPButton13"))
            connect(button, &QAbstractButton::clicked, this, &frmMain::on2010);
        else if (name == QLatin1String("XPButton4"))
            connect(button, &QAbstractButton::clicked, this, &frmMain::onExternalExchange);
    }
    for (const HiddenItem& item : kHiddenItems) {
        XButton* button = kopr::MakeXButton(picLeft_, QStringLiteral("cmdLeft(%1)").arg(item.index),
                                            QString::fromUtf8(item.caption), QRect(120, 0, 1215, 375));
        button->setPicture(style()->standardPixmap(item.picture));
        button->setBackColor(kNavigationBack);
        button->setVisible(false);
        const int index = item.index;
        connect(button, &QAbstractButton::clicked, this, [this, index] { cmdLeft_Click(index); });
        cmdLeft_[hiddenSlot(index)] = button;
    }

    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MdiClient"));
    mdi_->setBackground(QColor(222, 221, 203));
    middle->addWidget(mdi_, 1);

    picSB_ = pane(central, QStringLiteral("picSB"), QColor(222, 221, 203));
    picSB_->setFixedHeight(Px(300));
    outer->addWidget(picSB_);
    auto* shb1 = frameShape(picSB_, QStringLiteral("Shb1"), QColor(166, 166, 166));
    shb1->setGeometry(1, 1, Px(3015), Px(270));
    shb2_ = frameShape(picSB_, QStringLiteral("Shb2"), QColor(166, 166, 166));
    shb2_->setGeometry(Px(3015) + 4, 1, Px(6885), Px(270));
    auto* image2 = new QLabel(picSB_);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(style()->standardPixmap(QStyle::SP_ComputerIcon).scaled(14, 14));
    image2->setGeometry(4, 3, 14, 14);
    auto* image1 = new QLabel(picSB_);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(style()->standardPixmap(QStyle::SP_MessageBoxInformation).scaled(14, 14));
    image1->setGeometry(Px(3015) + 8, 3, 14, 14);
    // LBSB(1) starts just right of the computer icon, at x 22; LBSB(2) starts right of the second
    // frame's icon, 26 pixels past that frame's left edge.
    for (int i = 0; i < 2; ++i) {
        lbsb_[i] = new QLabel(picSB_);
        lbsb_[i]->setObjectName(QStringLiteral("LBSB(%1)").arg(i + 1));
        lbsb_[i]->move(i == 0 ? 22 : Px(3015) + 26, 3);
        // Plain text: a name in a status text (a user's, a file's) never taken for markup.
        lbsb_[i]->setTextFormat(Qt::PlainText);
    }
    lbsb_[0]->setText(QStringLiteral("欢迎使用本系统"));
    // Sized to its text, since no layout sizes the label.
    lbsb_[0]->adjustSize();
    auto* grip = new SizeGrip(picSB_);
    grip->setObjectName(QStringLiteral("imgLB"));
    grip->setCursor(Qt::SizeFDiagCursor);
    grip->setFixedSize(Px(180), Px(180));
    imgLB_ = grip;

    setCentralWidget(central);

    QMenuBar* bar = menuBar();
    QMenu* mnuFile = bar->addMenu(QStringLiteral("文件(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction* mnuLogin = mnuFile->addAction(QStringLiteral("返回登陆界面(&R)"));
    mnuLogin->setObjectName(QStringLiteral("mnuLogin"));
    mnuLogin->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(mnuLogin, &QAction::triggered, this, &frmMain::onBackToLogin);
    QAction* exitAction = mnuFile->addAction(QStringLiteral("退出"));
    exitAction->setObjectName(QStringLiteral("M退出"));
    connect(exitAction, &QAction::triggered, this, &frmMain::onExit);
    // An action placed on the menu bar itself, so one click opens the form with no menu dropping
    // down.
    QAction* check = bar->addAction(QStringLiteral("核对打印一致性证书"));
    check->setObjectName(QStringLiteral("M核对打印一致性证书"));
    connect(check, &QAction::triggered, this, [] { kopr::ShowForm(QStringLiteral("frmTavel公告参数")); });
    QMenu* tools = bar->addMenu(QStringLiteral("应用工具"));
    tools->setObjectName(QStringLiteral("M应用工具"));
    QAction* counter = tools->addAction(QStringLiteral("计数器"));
    counter->setObjectName(QStringLiteral("M计数器"));
    // The earlier edition has no help menu.
    if (!kopr::IsTessane()) {
        QAction* help = bar->addAction(QStringLiteral("帮  助"));
        help->setObjectName(QStringLiteral("M帮助"));
        connect(help, &QAction::triggered, this, &frmMain::onHelp);
    }
}

void frmMain::load()
{
    setMinimumSize(Px(kMinWidth), Px(kMinHeight));
    // An empty Left setting means no geometry has been stored yet. The window then takes its
    // design size, centred on the whole screen rather than the free work area: a 1920 x 1080
    // screen and a 1000 x 650 window put it at 460, 215.
    if (GetAppSetting(kMain, QStringLiteral("Left")).isEmpty()) {
        resize(Px(kDesignWidth), Px(kDesignHeight));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move((area.width() - width()) / 2, (area.height() - height()) / 2);
        }
    } else {
        // Stored values are in twips and are turned back into pixels here. A missing Width or
        // Height reads as 0, and the minimum size set above keeps the window from shrinking below
        // it.
        move(Px(GetAppSettingLong(kMain, QStringLiteral("Left"), 0)),
             Px(GetAppSettingLong(kMain, QStringLiteral("Top"), 0)));
        resize(Px(GetAppSettingLong(kMain, QStringLiteral("Width"), 0)),
               Px(GetAppSettingLong(kMain, QStringLiteral("Height"), 0)));
        // Only state 2 is restored; a window saved while minimized (state 1) opens at its normal
        // size.
        if (GetAppSettingLong(kMain, QStringLiteral("WindowState"), 0) == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    // Set only after the stored geometry is in place. resizeEvent and changeEvent save settings
    // only while this is true, so the restore itself writes nothing back.
    loaded_ = true;
    // Each bar stays visible unless its setting is exactly "n".
    if (GetAppSetting(kMain, QStringLiteral("Guide")) == QLatin1String("n"))
        picLeft_->setVisible(false);
    if (GetAppSetting(kMain, QStringLiteral("ToolBar")) == QLatin1String("n"))
        picTB_->setVisible(false);
    if (GetAppSetting(kMain, QStringLiteral("StateBar")) == QLatin1String("n"))
        picSB_->setVisible(false);
    // The hidden user-management item is enabled only above level 2. A level that could not be
    // read comes in as -1 and leaves it disabled.
    cmdLeft(6)->setEnabled(UserLevel > 2);
    layoutStatusBar();
}

QLineEdit* frmMain::Text(int n) const
{
    // Boxes are numbered 1 to 6, as in their object names. Any other n gives null, which TextValue
    // turns into an empty string and SetTextValue ignores.
    return n >= 1 && n <= 6 ? text_[n - 1] : nullptr;
}

QString frmMain::TextValue(int n) const
{
    QLineEdit* box = Text(n);
    return box ? box->text() : QString();
}

void frmMain::SetTextValue(int n, const QString& value)
{
    if (QLineEdit* box = Text(n))
        box->setText(value);
}

QLabel* frmMain::LBSB(int index) const
{
    // The status texts are numbered 1 and 2; any other index gives null.
    return index == 1 || index == 2 ? lbsb_[index - 1] : nullptr;
}

XButton* frmMain::cmdLeft(int index) const
{
    const int slot = hiddenSlot(index);
    return slot < 0 ? nullptr : cmdLeft_[slot];
}

void frmMain::ShowChild(QWidget* form, bool maximized, Qt::WindowFlags flags)
{
    QMdiSubWindow* sub = nullptr;
    // The last child window that wraps this form is reused, so showing a form again activates it
    // instead of adding a second frame.
    for (QMdiSubWindow* existing : mdi_->subWindowList())
        if (existing->widget() == form)
            sub = existing;
    const bool added = !sub;
    // Read before the form goes into a child window, since showing that window may change the
    // form's size.
    const QSize designed = form->size();
    if (!sub) {
        // Without a control box: no system menu and no minimize, maximize or close buttons
        // (the form closes through its own button). Removing only some hints would bring back
        // the standard set.
        if (maximized && !flags)
            flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        sub = mdi_->addSubWindow(form, flags);
        // Closing the child window deletes it together with the form inside it.
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (maximized) {
        sub->showMaximized();
    } else {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        // The form has no layout to ask: its child window takes the form's designed size.
        if (added)
            sub->resize(designed + (sub->size() - form->size()));
        // Larger than the workspace, it starts at the top-left and the workspace scrolls.
        kopr::FitInWorkspace(sub);
    }
    mdi_->setActiveSubWindow(sub);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutStatusBar();
    if (shLeft_)
        shLeft_->resize(shLeft_->width(), qMax(0, picLeft_->height() - 23));
    if (loaded_)
        saveSize();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && loaded_) {
        saveSize();
        layoutStatusBar();
    }
}

void frmMain::saveSize()
{
    // 1 means minimized, 2 maximized and 0 normal, as load() reads them back. Only a normal window
    // stores its size, so the size to return to survives a maximize.
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    SaveAppSetting(kMain, QStringLiteral("WindowState"), QString::number(state));
    if (state == 0)
        saveNormalSize(size());
}

void frmMain::saveNormalSize(const QSize& size)
{
    SaveAppSetting(kMain, QStringLiteral("Width"), QString::number(kopr::Twips(size.width())));
    SaveAppSetting(kMain, QStringLiteral("Height"), QString::number(kopr::Twips(size.height())));
}

void frmMain::savePosition()
{
    // A minimized window saves no position.
    if (isMinimized())
        return;
    QPoint position = pos();
    if (isMaximized()) {
        // Maximized, the window stands at the screen's corner: keep the place and size it
        // returns to, so the next start opens there and not at 0, 0.
        const QRect normal = normalGeometry();
        if (!normal.isValid())
            return;
        // The normal geometry leaves the frame out; the saved position includes it, as pos().
        position = normal.topLeft() + (pos() - geometry().topLeft());
        saveNormalSize(normal.size());
    }
    // A negative coordinate, as on a screen left of or above the primary one, is not stored, and
    // the previous value stays.
    if (position.x() >= 0)
        SaveAppSetting(kMain, QStringLiteral("Left"), QString::number(kopr::Twips(position.x())));
    if (position.y() >= 0)
        SaveAppSetting(kMain, QStringLiteral("Top"), QString::number(kopr::Twips(position.y())));
}

void frmMain::layoutStatusBar()
{
    if (!shb2_)
        return;
    const int w = width();
    const bool maximized = isMaximized();
    // The second status frame ends 230 pixels short of the right edge, or 210 when maximized: a
    // normal window 1000 pixels wide gives a width of 770.
    shb2_->resize(qMax(0, w - (maximized ? 210 : 230)), shb2_->height());
    imgLB_->setVisible(!maximized);
    // Hidden when maximized, since such a window is not sized by dragging. Otherwise it sits 20
    // pixels from the right edge, flush with the strip's bottom.
    imgLB_->move(w - 20, picSB_->height() - imgLB_->height());
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The unloading steps run only on the first close event; a later close finds them already
    // done.
    if (!unloading_) {
        unloading_ = true;
        savePosition();
        CloseGlobalConnection();
        mdi_->closeAllSubWindows();
    }
    event->accept();
    // The clerk closed the window itself (its close box): the program ends with it, also while
    // windows of its own (reports, dialogs, the user manager) are still open. A close the
    // program asks for (back to the login, Unload) leaves the program running.
    if (!closedByProgram_)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { kopr::EndProgram(); });
}

void frmMain::onNavigation(const QString& formName)
{
    kopr::ShowForm(formName);
}

void frmMain::onUserManager()
{
    // Nothing opens unless kopr::PassGate admits the current operator with these arguments.
    if (!kopr::PassGate({4, 0}))
        return;
    // An already open dialog is reused and raised, and SetOperator names Text3's operator again.
    frmMMXG* form = frmMMXG::Instance();
    form->show();
    form->raise();
    // The earlier edition leaves the operator box empty; its change acts on CurrentUserName.
    if (!kopr::IsTessane())
        form->SetOperator(TextValue(3));
}

void frmMain::on2010()
{
    QString error;
    kopr::db::ConnectionPtr db = kopr::db::OpenKopr(&error);
    if (!db) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    bool ok = false;
    const QVariant path = db->scalar(QStringLiteral("SELECT \"路径\" FROM \"路径\" WHERE \"ID\" = 1"), {}, &ok);
    if (!ok) {
        MsgBox(db->lastError(), MsgIcon::Critical);
        return;
    }
    // Trimmed, so a stored value made only of blanks counts as no path.
    const QString file = kopr::db::Text(path).trimmed();
    if (file.isEmpty()) {
        // No stored path: the list would have nothing to open.
        MsgBox(QStringLiteral("还没有选择合格证数据库，请先点\"选合格证数据库\"选择！"), MsgIcon::Information);
        return;
    }
    // Text1 carries the file to frmMerchEEE, which is shown only after the box is set.
    SetTextValue(1, file);
    kopr::ShowForm(QStringLiteral("frmMerchEEE"));
}

void frmMain::onExternalExchange()
{
    const QString program = kopr::ProgramFolder() + QStringLiteral("Glemora");
    // A missing or non-executable program is passed over without a message.
    if (QFileInfo(program).isExecutable())
        kopr::Shell().startProgram(program, {});
}

void frmMain::onBackToLogin()
{
    // Chosen from the menu, this runs inside the menu's own mouse handling: the window runs its
    // unloading steps now and is freed once that event has been delivered.
    frmMain* window = g_instance;
    // Nulled before the close, so that Instance() builds a new main window after the next login;
    // closedByProgram_ keeps closeEvent from ending the program.
    g_instance = nullptr;
    window->closedByProgram_ = true;
    window->close();
    window->deleteLater();
    // The login window is built again, and its operators read again, if it was freed after the
    // last login.
    frmLogin::Instance()->show();
}

void frmMain::onExit()
{
    // Only Yes ends the program; No leaves everything as it was.
    if (MsgBox(QStringLiteral("请确认是否退出系统?"), MsgIcon::Question, MsgButtons::YesNo) ==
        kopr::MsgResult::Yes)
        kopr::EndProgram();
}

void frmMain::onHelp()
{
    const QString help = kopr::ProgramFolder() + QStringLiteral("帮助文件.chm");
    // Without the help file, nothing happens.
    if (QFileInfo(help).isFile())
        kopr::Shell().openDocument(help);
}

void frmMain::onCloseGuide()
{
    picLeft_->setVisible(false);
    // Stored as "n" so that load() keeps the bar hidden at the next start; nothing here shows it
    // again.
    SaveAppSetting(kMain, QStringLiteral("Guide"), QStringLiteral("n"));
}

void frmMain::cmdLeft_Click(int index)
{
    // Indices other than 1, 2 and 6 are ignored.
    if (hiddenSlot(index) < 0)
        return;
    // A selectedItem_ of 0 means nothing is selected yet. The previous item loses its highlight
    // and its form is unloaded: frmMerch for 1 or 2, frmUser for 6. Clicking the selected item
    // again therefore unloads its form and opens it anew.
    if (selectedItem_ != 0) {
        XButton* previous = cmdLeft(selectedItem_);
        previous->setIfDraw(false);
        previous->setBackColor(kNavigationBack);
        if (selectedItem_ == 1 || selectedItem_ == 2)
            kopr::UnloadForm(QStringLiteral("frmMerch"));
        else if (selectedItem_ == 6)
            kopr::UnloadForm(QStringLiteral("frmUser"));
    }
    selectedItem_ = index;
    XButton* item = cmdLeft(index);
    item->setIfDraw(true);
    item->setBackColor(VbColor(14210516));
    // Choosing item 6, for instance, sets status text 1 to 现在位置：用户管理.
    SetStatusText(1, QStringLiteral("现在位置：") + item->caption());
    // Item 1 only takes the highlight and the status text; it opens no form.
    if (index == 2)
        kopr::ShowForm(QStringLiteral("frmMerch"));
    else if (index == 6)
        kopr::ShowForm(QStringLiteral("frmUser"));
}
