/*
 * Builds five query and print dialogs from the rows of kDesigns, and keeps at most one live form
 * per row in g_instances. Show creates a missing form: the constructor lays out the tab or the
 * button design, fills the grid's settings and sets both pickers to today. A query stores the
 * pickers' days as the form's DataEnv1 command parameters, runs the command and copies its rows
 * into the grid's model. A print either queries first or reruns the stored days, then previews the
 * form's banded page with those rows. Unload empties the slot, then hides and defers deletion of
 * the form and its MDI sub-window.
 */
#include "DateRangeDialogs.h"

#include "BandedReport.h"
#include "ChildReader.h"
#include "ControlFactory.h"
#include "DataEnv1.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "PrintService.h"
#include "Services.h"
#include "Skin.h"
#include "frmMain.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <iterator>

namespace kopr::exchange {

// Tabs builds the side panel, the tab pages, the title images and an MDI child window; Buttons
// builds the gradient banner and the XP buttons in a top-level window.
enum class Shape { Tabs, Buttons };
// Print with dates: query with the pickers, then print. Print of the last query: run the command
// again on its stored days, then print.
enum class PrintStep { WithPickers, LastQuery };

// design_ keeps a reference to a row of kDesigns, which lives for the whole program, so the
// reference stays valid for every form.
struct DialogDesign {
    const char* name;
    Shape shape;
    const char* caption;  // nullptr: the firm name followed by "作废合格证统计台帐"
    bool skinned;
    const char* queryName;
    const char* queryCaption;
    const char* printName;
    const char* printCaption;
    const char* sideCaption;   // Command1 (tab dialogs)
    const char* sideLabel;     // Label1 (tab dialogs)
    const char* title;         // lblTitle (tab dialogs)
    int command;
    const char* page;
    PrintStep print;
};

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// A row's index is also its slot in g_instances. Rows that share a command share DataEnv1's stored
// days and rows: frmPrint and Form9 use command 3, frmPrintzz and Form8 use command 4.
const DialogDesign kDesigns[] = {
    {"frmPrintzz2", Shape::Tabs, "           登  录", false, "Command2", "合格证查询", "Command3",
     "合格证查询打印检索", "合格证查询", "销售开票", "合格证查询", 2, "DataReport3C",
     PrintStep::LastQuery},
    {"frmPrintzz", Shape::Tabs, "           登  录", false, "Command2", "合格证查询", "Command3",
     "合格证查询打印检索", "合格证查询", "销售开票", "合格证查询", 4, "drPlanStock",
     PrintStep::LastQuery},
    // Its caption of nine blanks gives way to the title text when the skin is laid on.
    {"frmPrint", Shape::Tabs, "         ", true, "Command3", "客车订单检索", "Command2",
     "客车订单查询打印检索", "定单查询", "定单查询", "客车订单查询打印检索", 3, "DataReport3A",
     PrintStep::WithPickers},
    // Form9 prints the rows its grid shows (Command3) on DataReport3A's design.
    {"Form9", Shape::Buttons, nullptr, false, "XPButton1", "选日期查询", "XPButton2", "打印查询",
     nullptr, nullptr, nullptr, 3, "DataReport3A", PrintStep::WithPickers},
    {"Form8", Shape::Buttons, nullptr, false, "XPButton1", "选日期查询", "XPButton2", "打印查询",
     nullptr, nullptr, nullptr, 4, "DataReport3B", PrintStep::WithPickers},
};

// A QPointer reads null once its form is deleted, whether by close (WA_DeleteOnClose) or by
// Unload's deleteLater, so the next Show builds a new form.
QPointer<DateRangeDialog> g_instances[std::size(kDesigns)];

// Exact, case-sensitive match on the design name; -1 for any other name, which Show, Existing and
// Unload treat as no form.
int indexOf(const QString& name)
{
    for (int i = 0; i < int(std::size(kDesigns)); ++i)
        if (u(kDesigns[i].name) == name)
            return i;
    return -1;
}

// Sizes of the two designs, in pixels.
constexpr QSize kTabFormSize(760, 520);
constexpr QSize kButtonFormSize(700, 500);
// Height of the strip that paintEvent draws for unskinned tab dialogs; lblTitle at y 7 and the
// title images at y 8 sit inside it.
constexpr int kTitleHeight = 30;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The side button takes this colour once clicked; load gives it the application's button colour
// first.
const QColor kSideButtonChosen = kopr::VbColor(0xFFC0C0);

// An image control that answers a click (press and release inside it).
class ClickImage : public QLabel {
public:
    ClickImage(QWidget* parent, const QString& name, const QPixmap& picture,
               std::function<void()> click)
        : QLabel(parent), click_(std::move(click))
    {
        setObjectName(name);
        setPixmap(picture);
        // The label takes the picture's size, so the whole picture answers clicks.
        resize(picture.size());
    }

protected:
    // The press is accepted, so it does not reach the parent, and the matching release comes back
    // to this widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the image cancels the click, so the press can be dragged away; an
        // empty function is ignored.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
            click_();
    }

private:
    std::function<void()> click_;
};

QDateEdit* makePicker(QWidget* parent, const QString& name, const QRect& pixels)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(kDateFormat);
    picker->setCalendarPopup(true);
    // With the latest end day, 9998-12-31, the day after, which the run uses as its bound, is
    // 9999-01-01.
    picker->setDateRange(QDate(1753, 1, 1), QDate(9998, 12, 31));
    picker->setGeometry(pixels);
    return picker;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& pixels,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    label->setGeometry(pixels);
    return label;
}

// Null for the button dialogs, which are top-level windows; tab dialogs sit in the QMdiSubWindow
// that ShowChild gives them.
QMdiSubWindow* subWindowOf(const QWidget* form)
{
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

}  // namespace

// The model exists before either build and grid_ after it, since both builds create the grid; load
// runs last, once the pickers exist.
DateRangeDialog::DateRangeDialog(const DialogDesign& design) : design_(design)
{
    setObjectName(u(design.name));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(kopr::SongTi(9));
    // A null caption, as in Form9 and Form8, gives the firm name followed by the ledger title.
    setWindowTitle(design.caption ? u(design.caption)
                                  : kopr::FirmName() + QStringLiteral("作废合格证统计台帐"));
    model_ = new QStandardItemModel(this);
    if (design.shape == Shape::Tabs)
        buildTabDialog();
    else
        buildButtonDialog();
    grid_->setObjectName(QStringLiteral("DataGrid1"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    load();
}

void DateRangeDialog::buildTabDialog()
{
    setFixedSize(kTabFormSize);
    const int w = kTabFormSize.width();

    auto* image1 = new QFrame(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setFrameShape(QFrame::Box);
    image1->setGeometry(28, 40, 130, 440);
    auto* side = new QPushButton(u(design_.sideCaption), this);
    side->setObjectName(QStringLiteral("Command1"));
    side->setGeometry(38, 56, 110, 56);
    connect(side, &QPushButton::clicked, this, [this] { SideButtonClick(); });
    sideButton_ = side;
    makeLabel(this, QStringLiteral("Label1"), u(design_.sideLabel), QRect(38, 120, 110, 20),
              Qt::AlignCenter);

    picker1_ = makePicker(this, QStringLiteral("DTPicker1"), QRect(175, 40, 130, 24));
    picker2_ = makePicker(this, QStringLiteral("DTPicker2"), QRect(320, 40, 130, 24));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->setGeometry(175, 72, 557, 100);
    auto* inbound = new QWidget;
    auto* outbound = new QWidget;
    auto* third = new QWidget;
    auto* fourth = new QWidget;
    tabs_->addTab(inbound, QStringLiteral("入库"));
    tabs_->addTab(outbound, QStringLiteral("出库"));
    tabs_->addTab(third, QStringLiteral("3"));
    tabs_->addTab(fourth, QStringLiteral("4"));
    // The query and print buttons sit on the second page, "出库", so they show only after
    // SideButtonClick; load opens page 0.
    auto* query = new QPushButton(u(design_.queryCaption), outbound);
    query->setObjectName(u(design_.queryName));
    query->setGeometry(16, 18, 170, 32);
    connect(query, &QPushButton::clicked, this, [this] { QueryClick(); });
    auto* print = new QPushButton(u(design_.printCaption), outbound);
    print->setObjectName(u(design_.printName));
    print->setGeometry(206, 18, 210, 32);
    connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
    // Picture boxes of the design that carry no work.
    const struct {
        const char* name;
        QWidget* page;
        QRect place;
    } popups[] = {{"asPopup3", third, QRect(8, 8, 200, 50)},
                  {"asPopup4", fourth, QRect(8, 8, 200, 50)},
                  {"asPopup9", fourth, QRect(216, 8, 200, 50)}};
    // These frames get no handlers; only their names and places are set.
    for (const auto& popup : popups) {
        auto* box = new QFrame(popup.page);
        box->setObjectName(QString::fromLatin1(popup.name));
        box->setGeometry(popup.place);
    }

    grid_ = new QTableView(this);
    grid_->setGeometry(175, 182, 557, 298);

    // Title controls: white bold Arial text on the title bar, the close and minimise images.
    auto* title = new QLabel(u(design_.title), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(9.75);
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titlePalette);
    title->move(35, 7);
    // lblTitle gets no geometry, so it is sized to its text at (35, 7).
    title->adjustSize();
    new ClickImage(this, QStringLiteral("imgTitleClose"), TitleButtonPicture(TitleButton::Close),
                   [this] { CloseClick(); });
    auto* minimize = new ClickImage(this, QStringLiteral("imgTitleMinimize"),
                                    TitleButtonPicture(TitleButton::Minimize), [this] { MinimizeClick(); });
    // With the 760-pixel form, the minimise image goes to x 720 and the help image to x 702; only
    // the unskinned branch moves the close image, to x 738.
    if (design_.skinned) {
        minimize->move(w - 40, 8);
        // The help image of the skinned form does nothing.
        auto* help = new ClickImage(this, QStringLiteral("imgTitleHelp"),
                                    TitleButtonPicture(TitleButton::Help), [] {});
        help->move(w - 58, 8);
        AddSkinImages(this);
    } else {
        // Looked up by name because the close image was not kept in a variable.
        findChild<QWidget*>(QStringLiteral("imgTitleClose"))->move(w - 22, 8);
        minimize->move(w - 40, 8);
    }
}

void DateRangeDialog::buildButtonDialog()
{
    setFixedSize(kButtonFormSize);
    const int w = kButtonFormSize.width();
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("Picture1"));
    banner->setGeometry(0, 0, w, 56);
    // ObjectBoundingMode maps 0..1 onto the banner's width, so the gradient runs left to right
    // across the whole banner at any size.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(18, 56, 132));
    gradient.setColorAt(1, QColor(150, 176, 222));
    QPalette bannerPalette = banner->palette();
    bannerPalette.setBrush(QPalette::Window, QBrush(gradient));
    banner->setPalette(bannerPalette);
    banner->setAutoFillBackground(true);

    makeLabel(this, QStringLiteral("Label1"), QStringLiteral("起始时间"), QRect(30, 72, 64, 20));
    picker1_ = makePicker(this, QStringLiteral("DTPicker1"), QRect(100, 70, 140, 24));
    makeLabel(this, QStringLiteral("Label2"), QStringLiteral("结束时间"), QRect(440, 72, 64, 20));
    picker2_ = makePicker(this, QStringLiteral("DTPicker2"), QRect(510, 70, 140, 24));

    grid_ = new QTableView(this);
    grid_->setGeometry(20, 106, w - 40, 322);

    XPButton* query = kopr::MakeXPButton(this, u(design_.queryName), u(design_.queryCaption),
                                         QRect(kopr::Twips(170), kopr::Twips(442),
                                               kopr::Twips(140), kopr::Twips(36)));
    connect(query, &XPButton::Click, this, [this] { QueryClick(); });
    XPButton* print = kopr::MakeXPButton(this, u(design_.printName), u(design_.printCaption),
                                         QRect(kopr::Twips(390), kopr::Twips(442),
                                               kopr::Twips(140), kopr::Twips(36)));
    connect(print, &XPButton::Click, this, [this] { PrintClick(); });
}

// Only ever called from the constructor. Both pickers start at today, so a first query covers one
// day.
void DateRangeDialog::load()
{
    const QDate today = QDate::currentDate();
    picker1_->setDate(today);
    picker2_->setDate(today);
    if (design_.shape != Shape::Tabs)
        return;
    if (design_.skinned) {
        SkinBorderlessForm(this);
        InstallTitleDrag(this);
    }
    // Page 0 hides the query and print buttons until the side button is clicked.
    tabs_->setCurrentIndex(0);
    QPalette palette = sideButton_->palette();
    palette.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    sideButton_->setPalette(palette);
}

// Unskinned tab dialogs paint a top-to-bottom gradient across the full width under the title
// controls; skinned and button dialogs add nothing.
void DateRangeDialog::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (design_.shape != Shape::Tabs || design_.skinned)
        return;
    // The title strip behind lblTitle and the title images.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, kTitleHeight);
    gradient.setColorAt(0, QColor(104, 148, 222));
    gradient.setColorAt(1, QColor(18, 56, 132));
    painter.fillRect(QRect(0, 0, width(), kTitleHeight), gradient);
}

int DateRangeDialog::command() const
{
    return design_.command;
}

QString DateRangeDialog::pageName() const
{
    return u(design_.page);
}

void DateRangeDialog::SideButtonClick()
{
    tabs_->setCurrentIndex(1);
    QPalette palette = sideButton_->palette();
    palette.setColor(QPalette::Button, kSideButtonChosen);
    sideButton_->setPalette(palette);
}

// clear() also drops the old headers, so the column count and names come from the last run alone;
// a closed command yields an empty grid. Each text becomes one item, and a row shorter than the
// header leaves its last cells empty.
void DateRangeDialog::showRows()
{
    const CommandRows& rows = DataEnv1::Instance().rows(design_.command);
    model_->clear();
    model_->setColumnCount(int(rows.columns.size()));
    model_->setHorizontalHeaderLabels(rows.columns);
    for (const QStringList& row : rows.rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items << new QStandardItem(text);
        model_->appendRow(items);
    }
    grid_->resizeColumnsToContents();
}

bool DateRangeDialog::runCommand()
{
    QString error;
    if (!DataEnv1::Instance().run(design_.command, &error)) {
        // A failure leaves the model untouched, so the grid keeps the rows it showed before.
        if (!kopr::child::IsCancelled(error))  // stopped by the clerk: the grid stays as it was
            kopr::MsgBox(error, kopr::MsgIcon::Critical);
        return false;
    }
    showRows();
    return true;
}

// The recordset is closed before the new days are set, so a failed run leaves it closed and rows()
// empty.
bool DateRangeDialog::runQuery()
{
    DataEnv1& env = DataEnv1::Instance();
    env.close(design_.command);
    env.setParameters(design_.command, picker1_->date(), picker2_->date());
    return runCommand();
}

void DateRangeDialog::QueryClick()
{
    runQuery();
}

// WithPickers (frmPrint, Form9, Form8) queries with the pickers first. LastQuery (frmPrintzz2,
// frmPrintzz) reruns the command on its stored days. Any failure stops before the preview.
void DateRangeDialog::PrintClick()
{
    DataEnv1& env = DataEnv1::Instance();
    const int command = design_.command;
    if (design_.print == PrintStep::WithPickers) {
        if (!runQuery())
            return;
    } else {
        // The stored days may come from another dialog on the same command: frmPrintzz can print
        // days queried in Form8.
        if (!env.hasParameters(command)) {
            kopr::MsgBox(QStringLiteral("请先查询！"), kopr::MsgIcon::Information);
            return;
        }
        env.close(command);
        if (!runCommand())
            return;
    }
    // A name the report side does not know gives null, and the user sees its name.
    BandedReport* page = BandedReport::Page(pageName());
    if (!page) {
        kopr::MsgBox(QStringLiteral("无法打开报表 [%1]").arg(pageName()), kopr::MsgIcon::Critical);
        return;
    }
    // These are the rows of the run just made, the ones the grid now shows.
    page->setRows(env.rows(command));
    QString unbound;
    // When the page cannot bind its fields, unbound receives the description to show and no
    // preview opens.
    if (!page->fieldsBound(&unbound)) {
        kopr::MsgBox(unbound, kopr::MsgIcon::Critical);
        return;
    }
    // The days of the rows printed, set before the page is laid out (a page without these labels
    // takes none).
    page->setLabel(QStringLiteral("Label13"),
                   QStringLiteral("开始时间:") + env.startDay(command).toString(kDateFormat));
    page->setLabel(QStringLiteral("Label14"),
                   QStringLiteral("结束时间:") + env.endDay(command).toString(kDateFormat));
    kopr::Printing().showPreview(*page);
}

void DateRangeDialog::CloseClick()
{
    // objectName is the design name, so closing takes the same path as the registry's unload and
    // empties the slot.
    Unload(objectName());
}

void DateRangeDialog::MinimizeClick()
{
    // A form in the MDI area is minimised through its sub-window; a top-level form minimises
    // itself.
    if (QMdiSubWindow* sub = subWindowOf(this))
        sub->showMinimized();
    else
        showMinimized();
}

// Does not create anything: null for an unknown name or a form that is not loaded.
DateRangeDialog* DateRangeDialog::Existing(const QString& formName)
{
    const int i = indexOf(formName);
    return i < 0 ? nullptr : g_instances[i].data();
}

DateRangeDialog* DateRangeDialog::Show(const QString& formName)
{
    const int i = indexOf(formName);
    if (i < 0)
        return nullptr;
    const DialogDesign& design = kDesigns[i];
    DateRangeDialog* form = g_instances[i].data();
    // An existing form is only shown and brought forward; it is neither rebuilt nor reloaded.
    const bool created = !form;
    if (created) {
        form = new DateRangeDialog(design);
        g_instances[i] = form;
    }
    if (design.shape == Shape::Buttons) {
        form->show();
        // Centred with its frame, which the window system adds once the window is shown.
        if (created)
            kopr::CenterOnScreen(form);
        form->raise();
        form->activateWindow();
        return form;
    }
    // A child window of the main window: a fixed border with a title and no control box, or no
    // border at all for the skinned form, whose child window takes the form's rounded clip.
    const Qt::WindowFlags flags = design.skinned
        ? Qt::SubWindow | Qt::FramelessWindowHint
        : Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    frmMain::Instance()->ShowChild(form, false, flags);
    QMdiSubWindow* sub = subWindowOf(form);
    // The form's mask is copied only when the sub-window adds no border (same size), so the mask's
    // coordinates fit the sub-window, and only once, on creation.
    if (created && design.skinned && sub && sub->size() == form->size())
        sub->setMask(form->mask());
    return form;
}

void DateRangeDialog::Unload(const QString& formName)
{
    const int i = indexOf(formName);
    if (i < 0)
        return;
    DateRangeDialog* form = g_instances[i].data();
    if (!form)
        return;
    // The slot is emptied at once, so a Show before the deferred deletion runs builds a new form
    // instead of returning the dying one.
    g_instances[i] = nullptr;
    form->hide();
    if (QMdiSubWindow* sub = subWindowOf(form)) {
        sub->hide();
        // The sub-window is taken out of the MDI area before it is deleted, so the area stops
        // listing it right away.
        if (QMdiArea* area = sub->mdiArea())
            area->removeSubWindow(sub);
        sub->deleteLater();
    }
    form->deleteLater();
}

QStringList DateRangeDialog::FormNames()
{
    QStringList names;
    // In table order, the order in which the dialogs are registered.
    for (const DialogDesign& design : kDesigns)
        names << u(design.name);
    return names;
}

void RegisterDateRangeDialogs()
{
    // Each name is captured by value, so every registry entry shows and unloads its own form.
    for (const QString& name : DateRangeDialog::FormNames())
        kopr::RegisterForm(name, {[name]() -> QWidget* { return DateRangeDialog::Show(name); },
                                  [name] { DateRangeDialog::Unload(name); }});
}

}  // namespace kopr::exchange
