/*
 * Builds two date-range search forms from one table of designs. Each form lists the rows of its
 * own table whose issue date falls in a picked period and exports them to a workbook. designs()
 * holds each form's twip geometry, captions, source table and columns. The constructor builds the
 * widgets from one design, Search fills the grid, and ExportToExcel writes the grid under Title().
 * Show, Existing and Unload keep at most one open form per design, in a slot found by the design's
 * place in designs(). closeEvent and Unload clear that slot, so the next Show builds a fresh form.
 */
#include "frmSellDcheck.h"

#include "Database.h"
#include "FlexGrid.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "modWrite.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <vector>

namespace kopr::exchange {

// Places and sizes in twips: {left, top, width, height}.
struct Box {
    int left, top, width, height;
    QRect px() const { return kopr::TwipRect(left, top, width, height); }
};

struct SellDcheckDesign {
    const char* name;
    const char* caption;
    int height;
    Box picture1;
    const char* label3;
    Box label3Box;
    Box label1;
    Box picker1;
    Box label2;
    Box picker2;
    Box cmdView;
    Box cmdPrint;
    Box grid;
    bool colouredGrid;  // fixed cells and the area beyond them in the form's colour, blue lines
    const char* table;
    std::vector<const char*> columns;
    bool firmTitle;     // the workbook title starts with the firm name
    const char* title;
};

namespace {

constexpr int kFormWidth = 10410;
constexpr long kBackColor = 0xD9BC8C;   // the forms' blue-grey, as red + 256 green + 65536 blue
constexpr long kGridLineColor = 0xC00000;
// Both designs filter on this column, so each design's table must hold it.
const char* const kIssueDate = "签发日期";

const std::vector<SellDcheckDesign>& designs()
{
    // The place of each entry is its instance slot in instanceOf, whose array has room for two. An
    // entry added here needs a slot there as well.
    static const std::vector<SellDcheckDesign> list = {
        {"frmSellDcheck", "搜  索", 7425, {0, 0, 10455, 495},
         "Excel一致性证书报表", {3360, 600, 6495, 375},
         {120, 1200, 1335, 255}, {1680, 1080, 2055, 375},
         {6480, 1200, 1455, 255}, {8160, 1080, 2055, 375},
         {1200, 1560, 1095, 375}, {8280, 1560, 1095, 375},
         {240, 2040, 9975, 5175}, false,
         "Tavel公告参数B",
         {"ID", "车辆制造企业名称", "Brevik编号", "车型系列名称代号", "车辆识别号", "发动机编号",
          "签发日期"},
         true, "Excel一致性证书报表"},
        {"frmSellDcheck001", "搜  索 ", 7455, {0, 0, 10455, 375},
         "作废一致性证书报表Excel统计表", {3240, 480, 5415, 375},
         {0, 1080, 1335, 255}, {1680, 960, 2055, 375},
         {6600, 1080, 1455, 375}, {8160, 1080, 2055, 375},
         {1200, 1560, 1095, 375}, {7920, 1560, 1095, 375},
         {240, 2040, 9975, 5295}, true,
         "作废证",
         {"ID", "Brevik编号", "车辆制造企业名称", "车型系列名称代号", "车型系列名称代号1",
          "车辆识别号", "发动机编号", "签发日期"},
         false, "作废一致性证书报表"},
    };
    return list;
}

const SellDcheckDesign* designOf(const QString& name)
{
    // Names are compared exactly. The returned pointer points into the static vector and stays
    // valid for the rest of the program.
    for (const SellDcheckDesign& design : designs())
        if (name == QString::fromUtf8(design.name))
            return &design;
    return nullptr;
}

QPointer<SellDcheckForm>& instanceOf(const SellDcheckDesign& design)
{
    static QPointer<SellDcheckForm> instances[2];
    // The pointer difference gives the entry's index, so design must refer to an entry of
    // designs() itself, never to a copy. QPointer nulls itself when its form is destroyed.
    return instances[&design - designs().data()];
}

QLabel* label(QWidget* form, const char* name, const QString& text, const Box& box, double points,
              bool filled)
{
    auto* l = new QLabel(text, form);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(box.px());
    l->setFont(kopr::SongTi(points, true));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (filled) {
        l->setAutoFillBackground(true);
        QPalette palette = l->palette();
        palette.setColor(QPalette::Window, kopr::VbColor(kBackColor));
        l->setPalette(palette);
    }
    return l;
}

QDateEdit* picker(QWidget* form, const char* name, const Box& box)
{
    auto* p = new QDateEdit(QDate::currentDate(), form);
    p->setObjectName(QString::fromUtf8(name));
    p->setGeometry(box.px());
    p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    p->setCalendarPopup(true);
    return p;
}

QPushButton* button(QWidget* form, const char* name, const QString& caption, const Box& box)
{
    auto* b = new QPushButton(caption, form);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(box.px());
    return b;
}

}  // namespace

SellDcheckForm* SellDcheckForm::Show(const QString& name)
{
    const SellDcheckDesign* design = designOf(name);
    if (!design)
        return nullptr;
    QPointer<SellDcheckForm>& instance = instanceOf(*design);
    // A form that has been destroyed leaves a null slot, so it is built anew here; otherwise the
    // existing form is only brought to the front.
    if (!instance)
        instance = new SellDcheckForm(*design);
    instance->show();
    instance->raise();
    instance->activateWindow();
    return instance;
}

SellDcheckForm* SellDcheckForm::Existing(const QString& name)
{
    const SellDcheckDesign* design = designOf(name);
    return design ? instanceOf(*design).data() : nullptr;
}

void SellDcheckForm::Unload(const QString& name)
{
    const SellDcheckDesign* design = designOf(name);
    if (!design)
        return;
    // The slot is cleared before the form goes, so Show and Existing stop seeing it at once.
    // hide() sends no close event, which is why this clearing cannot be left to closeEvent.
    // deleteLater frees the form once control returns to the event loop.
    if (SellDcheckForm* form = instanceOf(*design)) {
        instanceOf(*design) = nullptr;
        form->hide();
        form->deleteLater();
    }
}

SellDcheckForm::SellDcheckForm(const SellDcheckDesign& design)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                           | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      design_(design)
{
    setObjectName(QString::fromUtf8(design.name));
    setWindowTitle(QString::fromUtf8(design.caption));
    setFixedSize(kopr::Px(kFormWidth), kopr::Px(design.height));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kopr::VbColor(kBackColor));
    setPalette(palette);

    // The banner's picture is not part of the program: the box stays plain.
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("Picture1"));
    banner->setGeometry(design.picture1.px());
    banner->setAutoFillBackground(true);
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::Window, bannerPalette.color(QPalette::Button));
    banner->setPalette(bannerPalette);

    label(this, "Label3", QString::fromUtf8(design.label3), design.label3Box, 14.25, true);
    label(this, "Label1", QStringLiteral("开始日期"), design.label1, 12, false)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label(this, "Label2", QStringLiteral("结束时间"), design.label2, 12, true);
    picker1_ = picker(this, "DTPicker1", design.picker1);
    picker2_ = picker(this, "DTPicker2", design.picker2);
    connect(button(this, "cmdView", QStringLiteral("搜  索"), design.cmdView), &QPushButton::clicked,
            this, [this] { Search(); });
    connect(button(this, "cmdPrint", QStringLiteral("导Excel"), design.cmdPrint),
            &QPushButton::clicked, this, [this] { ExportToExcel(); });

    grid_ = new FlexGrid(this);
    view_ = MakeFlexGridView(this, grid_, QStringLiteral("MSFlexGrid1"));
    view_->setGeometry(design.grid.px());
    // Only the design that asks for it gets the back colour behind and around the cells, together
    // with the drawn grid lines.
    if (design.colouredGrid) {
        grid_->SetFixedColor(kopr::VbColor(kBackColor));
        QPalette gridPalette = view_->palette();
        gridPalette.setColor(QPalette::Base, kopr::VbColor(kBackColor));
        view_->setPalette(gridPalette);
        // The style takes its grid line colour from the palette's base; only a style sheet
        // names it.
        view_->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }")
                                 .arg(kopr::VbColor(kGridLineColor).name()));
    }

    // The check connection of the load: opened and let go. A database that cannot be opened
    // is reported by the search, which needs it; so it waits for no other program's lock.
    {
        const kopr::db::SharedWait noWait({}, false);
        QString error;
        kopr::db::OpenKopr(&error).reset();
    }

    kopr::CenterOnScreen(this);
}

QString SellDcheckForm::Title() const
{
    const QString title = QString::fromUtf8(design_.title);
    // Only a design that has firmTitle set puts the firm name in front of its title.
    return design_.firmTitle ? kopr::FirmName() + title : title;
}

void SellDcheckForm::Search()
{
    const QString table = kopr::db::QuoteIdent(QString::fromUtf8(design_.table));
    QStringList columns;
    for (const char* column : design_.columns)
        columns << QString::fromUtf8(column);
    const QString issued = table + QLatin1Char('.') + kopr::db::QuoteIdent(QString::fromUtf8(kIssueDate));
    // Whole days: from the start day up to, not including, the day after the end day, so an
    // issue date carrying a time of day on the end day is listed too. The period's rows are
    // found through the index on the issue date and listed in the table's order (by ID), as a
    // read of the whole table would list them.
    lastStatement_ = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %3 < ? ORDER BY %4")
                         .arg(kopr::db::QuoteIdents(columns), table, issued,
                              table + QLatin1Char('.') + kopr::db::QuoteIdent(QStringLiteral("ID")));
    // Both bounds are bound as text in this one format. A start day later than the end day leaves
    // no row that satisfies both conditions, so the grid comes out empty.
    const QString format = QStringLiteral("yyyy-MM-dd");
    FillGridFromQuery(lastStatement_, *grid_,
                      {picker1_->date().toString(format),
                       picker2_->date().addDays(1).toString(format)});
}

void SellDcheckForm::ExportToExcel()
{
    ExportGridToExcel(*grid_, Title());
}

void SellDcheckForm::closeEvent(QCloseEvent* event)
{
    QPointer<SellDcheckForm>& instance = instanceOf(design_);
    // The slot is cleared only if it still names this form, because Unload may already have
    // cleared it or a newer form may hold it. Clearing it here makes Existing return null before
    // the deferred deletion runs.
    if (instance == this)
        instance = nullptr;
    event->accept();
    deleteLater();
}

void RegisterSellDcheckForms()
{
    for (const SellDcheckDesign& design : designs()) {
        const QString name = QString::fromUtf8(design.name);
        // Each lambda captures its own copy of name, so every registration shows and unloads only
        // its own design.
        kopr::RegisterForm(name, {[name]() -> QWidget* { return SellDcheckForm::Show(name); },
                                  [name] { SellDcheckForm::Unload(name); }});
    }
}

}  // namespace kopr::exchange
