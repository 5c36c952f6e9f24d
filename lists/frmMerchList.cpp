#include "frmMerchList.h"

#include "AllRowsModel.h"
#include "ChildReader.h"
#include "ControlFactory.h"
#include "Database.h"
#include "FCombo.h"
#include "FTextBox.h"
#include "FormRegistry.h"
#include "Look.h"
#include "Services.h"
#include "Settings.h"
#include "frmMain.h"
#include "modMain.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThreadPool>
#include <QTreeWidget>

#include <malloc.h>
#include <optional>

namespace kopr {

// The entries of the page combo: none until the first rebuild, then "[全部]" followed by one
// entry per page ("1", "2", ...), or by "[分页]" in all-rows mode. The entries are made when the
// combo asks for them, so a rebuild costs the same for 2 pages as for 20 000.
class PageEntries : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Page entries after "[全部]": 0 while the combo is empty.
    int pageEntries() const { return built_ ? pages_ : 0; }
    // Clears the combo and fills it anew: "[全部]" then `pages` page numbers, or "[分页]".
    void rebuild(qint64 pages, bool allRows)
    {
        beginResetModel();
        built_ = true;
        pages_ = allRows ? 1 : int(pages);
        allRows_ = allRows;
        endResetModel();
    }
    // Empties the combo, as before the first load.
    void clear()
    {
        beginResetModel();
        built_ = false;
        pages_ = 0;
        allRows_ = false;
        endResetModel();
    }
    // A single page's entry 1 reads "[分页]" under "[全部]" and "1" under its page.
    void setSinglePageLabel(bool allRows)
    {
        if (!built_ || pages_ != 1 || allRows_ == allRows)
            return;
        allRows_ = allRows;
        emit dataChanged(index(1), index(1));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !built_ ? 0 : pages_ + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        if (index.row() == 0)
            return QStringLiteral("[全部]");
        if (allRows_)
            return QStringLiteral("[分页]");
        return QString::number(index.row());
    }

private:
    bool built_ = false;
    int pages_ = 0;
    bool allRows_ = false;
};

}  // namespace kopr

namespace {

const QString kMain = QStringLiteral("Main");
const QString kMerchBar = QStringLiteral("MerchBar");

// The image list: 1 a plain row, 3 a row marked by its state.
QIcon drawImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == frmMerchList::kStateImage) {
        painter.setPen(QColor(143, 2, 183).darker(120));
        painter.setBrush(QColor(183, 2, 143));
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawLine(QPointF(8, 5), QPointF(8, 9));
        painter.drawPoint(QPointF(8, 11.5));
    } else {
        painter.setPen(QColor(70, 100, 150));
        painter.setBrush(QColor(235, 242, 252));
        painter.drawRect(QRectF(3.5, 1.5, 9, 13));
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
        painter.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        painter.drawLine(QPointF(5.5, 11.5), QPointF(9, 11.5));
    }
    return QIcon(pixmap);
}

// The first column of a list row: the row's picture one pixel from the left and its text two
// pixels after it, with no further margin, so that whole IDs fit the designed column widths.
class FirstColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        const QString text = opt.text;
        opt.icon = QIcon();
        opt.text.clear();
        opt.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);  // row face

        const bool selected = opt.state & QStyle::State_Selected;
        const QRect cell = option.rect;
        const QSize picture = kopr::kListPictureSize;
        icon.paint(painter,
                   QRect(QPoint(cell.left() + 1, cell.top() + (cell.height() - picture.height()) / 2),
                         picture),
                   Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
        const QRect textRect = kopr::ListFirstColumnTextRect(cell);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

// Paging button pictures: 0 first, 1 previous, 2 next, 3 last.
QPixmap drawArrow(int arrow)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 70, 120));
    const bool left = arrow < 2;
    QPainterPath path;
    if (left) {
        path.moveTo(10, 2);
        path.lineTo(4, 7);
        path.lineTo(10, 12);
    } else {
        path.moveTo(4, 2);
        path.lineTo(10, 7);
        path.lineTo(4, 12);
    }
    path.closeSubpath();
    painter.drawPath(path);
    if (arrow == 0)
        painter.drawRect(QRectF(2, 2, 1.6, 10));
    if (arrow == 3)
        painter.drawRect(QRectF(10.4, 2, 1.6, 10));
    return pixmap;
}

// The title row's close picture: a 13 x 13 pixel cross on a dark square.
QPixmap drawTitleClose()
{
    QPixmap pixmap(13, 13);
    pixmap.fill(kopr::VbColor(0x6A240A));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.6));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(9.5, 9.5));
    painter.drawLine(QPointF(9.5, 3.5), QPointF(3.5, 9.5));
    return pixmap;
}

}  // namespace

frmMerchList::frmMerchList(const kopr::ListDesign& design, QWidget* parent)
    : QWidget(parent), design_(design)
{
    for (int i = 1; i <= 3; ++i)
        images_[i] = drawImage(i);
    setObjectName(design_.name);
    setWindowTitle(design_.caption);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, design_.back.isValid() ? design_.back : kopr::VbColor(0xD9BC8C));
    setPalette(pal);
    resize(kopr::Px(design_.size.width()), kopr::Px(design_.size.height()));

    if (!design_.title.isEmpty()) {
        picTop_ = new QWidget(this);
        picTop_->setObjectName(QStringLiteral("PicTop"));
        picTop_->setGeometry(kopr::TwipRect(0, 0, 9540, 450));
        picTop_->setAutoFillBackground(true);
        QPalette top = picTop_->palette();
        QLinearGradient banner(0, 0, 0, kopr::Px(450));
        banner.setColorAt(0, kopr::VbColor(0xA0A0A0));
        banner.setColorAt(1, kopr::VbColor(0x808080));
        top.setBrush(QPalette::Window, banner);
        picTop_->setPalette(top);
        label1_ = new QLabel(design_.title, picTop_);
        label1_->setObjectName(QStringLiteral("Label1"));
        label1_->setFont(kopr::SongTi(10.5, true));
        label1_->setStyleSheet(QStringLiteral("color: #FF0000; background: transparent;"));
        label1_->move(kopr::Px(360), kopr::Px(120));
        label1_->adjustSize();
        imgIcon_ = new QLabel(picTop_);
        imgIcon_->setObjectName(QStringLiteral("imgIcon"));
        imgIcon_->setGeometry(kopr::TwipRect(5760, 0, 975, 450));
    }

    if (!design_.add.isEmpty())
        cmdAdd_ = kopr::MakeXPButton(this, QStringLiteral("cmdAdd"), QStringLiteral("添加(&A)"),
                                     design_.add);
    if (!design_.edit.isEmpty()) {
        cmdEdit_ = kopr::MakeXPButton(this, QStringLiteral("cmdEdit"), design_.editCaption,
                                      design_.edit);
        connect(cmdEdit_, &QAbstractButton::clicked, this, [this] { editSelected(true); });
    }
    cmdSearch_ = kopr::MakeXPButton(this, QStringLiteral("cmdSearch"), design_.searchCaption,
                                    design_.search.isEmpty() ? QRect(0, 0, 975, 345) : design_.search);
    cmdSearch_->setEnabled(false);
    if (design_.search.isEmpty())
        cmdSearch_->setVisible(false);
    connect(cmdSearch_, &QAbstractButton::clicked, this, [this] {
        ShowRight(true);
        if (!panelInputs_.isEmpty())
            panelInputs_.first()->setFocus(Qt::OtherFocusReason);
    });

    cmdFirst_ = makePageButton(QStringLiteral("cmdFirst"), design_.first, 0);
    cmdPre_ = makePageButton(QStringLiteral("cmdPre"), design_.pre, 1);
    cboPage_ = kopr::MakeFCombo(this, QStringLiteral("cboPage"), design_.page);
    cboPage_->setEnabledText(false);
    pageEntries_ = new kopr::PageEntries(cboPage_);
    cboPage_->setModel(pageEntries_);
    if (auto* view = qobject_cast<QListView*>(cboPage_->view()))
        view->setUniformItemSizes(true);  // the drop-down measures one entry, not 20 000
    connect(cboPage_, &FCombo::Click, this, [this] {
        if (!choosing_)
            pageChoice(cboPage_->ListIndex());
    });
    cmdNext_ = makePageButton(QStringLiteral("cmdNext"), design_.next, 2);
    cmdLast_ = makePageButton(QStringLiteral("cmdLast"), design_.last, 3);
    connect(cmdFirst_, &QAbstractButton::clicked, this, [this] {
        if (!loadWhenNothingShown(false))
            ChoosePage(1);
    });
    connect(cmdPre_, &QAbstractButton::clicked, this, [this] {
        if (!loadWhenNothingShown(false))
            ChoosePage(cboPage_->ListIndex() - 1);
    });
    connect(cmdNext_, &QAbstractButton::clicked, this, [this] {
        if (!loadWhenNothingShown(false))
            ChoosePage(cboPage_->ListIndex() + 1);
    });
    connect(cmdLast_, &QAbstractButton::clicked, this, [this] {
        if (loadWhenNothingShown(true))
            return;
        lastPage_ = true;
        ChoosePage(cboPage_->ListCount() - 1);
        lastPage_ = false;
    });

    if (!design_.text1.isEmpty()) {
        text1_ = new QLineEdit(this);
        text1_->setObjectName(QStringLiteral("Text1"));
        text1_->setGeometry(kopr::TwipRect(design_.text1.x(), design_.text1.y(),
                                           design_.text1.width(), design_.text1.height()));
        text2_ = new QLineEdit(this);
        text2_->setObjectName(QStringLiteral("Text2"));
        text2_->setGeometry(kopr::TwipRect(design_.text2.x(), design_.text2.y(),
                                           design_.text2.width(), design_.text2.height()));
    }
    if (!design_.minimise.isEmpty()) {
        cmdMinimise_ = kopr::MakeXPButton(this, design_.minimiseName, design_.minimiseCaption,
                                          design_.minimise);
        connect(cmdMinimise_, &QAbstractButton::clicked, this, [this] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                sub->showMinimized();
            else
                showMinimized();
        });
    }
    if (!design_.close.isEmpty()) {
        cmdClose_ = kopr::MakeXPButton(this, design_.closeName, design_.closeCaption, design_.close);
        connect(cmdClose_, &QAbstractButton::clicked, this, [this] { unload(); });
    }

    if (!design_.titleClose.isEmpty()) {
        imgTitleClose_ = new QLabel(this);
        imgTitleClose_->setObjectName(QStringLiteral("imgTitleClose"));
        imgTitleClose_->setGeometry(kopr::TwipRect(design_.titleClose.x(), design_.titleClose.y(),
                                                   design_.titleClose.width(),
                                                   design_.titleClose.height()));
        imgTitleClose_->setPixmap(drawTitleClose());
        imgTitleClose_->setCursor(Qt::PointingHandCursor);
        imgTitleClose_->installEventFilter(this);
    }

    list1_ = new QTreeWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->move(kopr::Px(design_.list.x()), kopr::Px(design_.list.y()));
    list1_->setRootIsDecorated(false);
    list1_->setUniformRowHeights(true);
    list1_->setAllColumnsShowFocus(true);
    list1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list1_->setSortingEnabled(false);
    list1_->setIconSize(kopr::kListPictureSize);
    list1_->setItemDelegateForColumn(0, new FirstColumnDelegate(list1_));
    {
        QPalette lp = list1_->palette();
        lp.setColor(QPalette::Base, design_.listBack.isValid() ? design_.listBack
                                                               : kopr::VbColor(0xFFF8F4));
        lp.setColor(QPalette::Text, design_.listFore.isValid() ? design_.listFore : Qt::black);
        list1_->setPalette(lp);
        if (design_.listFontSize > 0)
            list1_->setFont(kopr::SongTi(design_.listFontSize));
    }
    QStringList headers;
    for (const kopr::ListColumn& column : design_.columns)
        headers << column.header;
    list1_->setHeaderLabels(headers);
    for (int i = 0; i < design_.columns.size(); ++i)
        list1_->setColumnWidth(i, design_.columns.at(i).width);
    list1_->header()->setSectionsClickable(true);
    list1_->header()->setStretchLastSection(false);
    connect(list1_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { columnClick(column); });
    connect(list1_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { editSelected(false); });
    list1_->installEventFilter(this);

    picRight_ = new QWidget(this);
    picRight_->setObjectName(QStringLiteral("picRight"));
    picRight_->setGeometry(kopr::TwipRect(design_.panel.x(), design_.panel.y(), 2700, 6705));
    auto* shape1 = new QWidget(picRight_);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setGeometry(kopr::TwipRect(30, 30, 2655, 270));
    shape1->setAutoFillBackground(true);
    QPalette sp = shape1->palette();
    sp.setColor(QPalette::Window, kopr::VbColor(0xD9BC8C));
    shape1->setPalette(sp);
    auto* shLeft = new QWidget(picRight_);
    shLeft->setObjectName(QStringLiteral("ShLeft"));
    shLeft->setGeometry(kopr::TwipRect(0, 360, 2625, 5745));
    shLeft->setStyleSheet(QStringLiteral("#ShLeft { background: white; border: 1px solid #A6A6A6; }"));
    shLeft->setAttribute(Qt::WA_StyledBackground);
    label3_ = new QLabel(design_.panelTitle, picRight_);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label3_->move(kopr::Px(90), kopr::Px(75));
    label3_->adjustSize();
    cmdCloseBar_ = kopr::MakeXButton(picRight_, QStringLiteral("cmdClose"), QStringLiteral("×"),
                                     QRect(2430, 60, 210, 195));
    cmdCloseBar_->setToolTipText(QStringLiteral("关闭"));
    cmdCloseBar_->setBackColor(XButton::OleColor(6956042));
    cmdCloseBar_->setForeColor(XButton::OleColor(0xFFFFFF));
    connect(cmdCloseBar_, &QAbstractButton::clicked, this, [this] { ShowRight(false); });

    if (design_.standardPanel) {
        if (!design_.fieldLabel.isEmpty()) {
            auto* label5 = new QLabel(design_.fieldLabel, picRight_);
            label5->setObjectName(QStringLiteral("Label5"));
            label5->move(kopr::Px(design_.fieldLabelAt.x()), kopr::Px(design_.fieldLabelAt.y()));
            label5->adjustSize();
        }
        combo1_ = new QComboBox(picRight_);
        combo1_->setObjectName(QStringLiteral("Combo1"));
        combo1_->setEditable(true);
        combo1_->addItems(design_.searchFields);
        combo1_->setGeometry(kopr::TwipRect(design_.combo.x(), design_.combo.y(),
                                            design_.combo.width(), design_.combo.height()));
        ftextBox1_ = kopr::MakeFTextBox(picRight_, QStringLiteral("FTextBox1"), design_.value);
        ftextBox1_->setFont(kopr::SongTi(9));
        cmdFind_ = kopr::MakeXPButton(picRight_, QStringLiteral("cmdFind"),
                                      QStringLiteral("搜索(&S)"), design_.find);
        cmdAll_ = kopr::MakeXPButton(picRight_, design_.allName, QStringLiteral("全部"), design_.all);
        connect(cmdFind_, &QAbstractButton::clicked, this, [this] { searchStep(); });
        connect(cmdAll_, &QAbstractButton::clicked, this, [this] { allStep(); });
    }
    for (const kopr::PanelInput& input : design_.panelInputs) {
        if (!input.label.isEmpty()) {
            // The label takes the room left of its input and wraps there when it needs more.
            auto* label = new QLabel(input.label, picRight_);
            label->setObjectName(input.labelName);
            label->setFont(kopr::SongTi(9));
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            const int left = kopr::Px(input.labelAt.x());
            const int room = input.labelAt.x() < input.place.x()
                                 ? kopr::Px(input.place.x()) - left
                                 : picRight_->width() - left;
            label->move(left, kopr::Px(input.labelAt.y()));
            label->resize(room, label->heightForWidth(room));
        }
        if (input.choice) {
            FCombo* combo = kopr::MakeFCombo(picRight_, input.name, input.place);
            combo->setEnabledText(false);
            panelInputs_ << combo;
        } else {
            FTextBox* box = kopr::MakeFTextBox(picRight_, input.name, input.place, false,
                                               input.autoSelAll);
            box->setFont(kopr::SongTi(9));
            if (input.back.isValid())
                box->setBackColor(kopr::FromQColor(input.back));
            if (input.enterSearches) {
                connect(box, &FTextBox::KeyDown, this, [this](int& keyCode, int&) {
                    if (keyCode == 13)
                        panelSearch();
                });
            }
            panelInputs_ << box;
        }
    }
    if (!design_.panelInputs.isEmpty()) {
        cmdFind_ = kopr::MakeXPButton(picRight_, QStringLiteral("cmdFind"),
                                      QStringLiteral("搜索(&S)"), design_.find);
        connect(cmdFind_, &QAbstractButton::clicked, this, [this] { panelSearch(); });
    }
    picRight_->setVisible(design_.panelShown);
    shLeft->lower();
}

frmMerchList::~frmMerchList()
{
    // The keyed view shares the page list's delegates: it goes first.
    delete allView_;
}

XButton* frmMerchList::makePageButton(const QString& name, const QRect& twips, int arrow)
{
    XButton* button = kopr::MakeXButton(this, name, QString(), twips);
    button->setIfDraw(true);
    button->setPicture(drawArrow(arrow));
    return button;
}

void frmMerchList::FormLoad()
{
    // 1. maximised (the host shows it so); 2. the title icon from the main window.
    if (imgIcon_) {
        if (XButton* item = frmMain::Instance()->cmdLeft(1))
            imgIcon_->setPixmap(item->Picture());
    }
    // 3./4. rows a page and the first page.
    rowsPerPage_ = design_.rowsPerPage;
    LoadMerchSQL(QString(), 1, rowsPerPage_);
    // The panel's choices get their items once the first page is shown.
    for (int i = 0; i < design_.panelInputs.size(); ++i) {
        if (auto* combo = qobject_cast<FCombo*>(panelInputs_.at(i)))
            for (const QString& item : design_.panelInputs.at(i).items)
                combo->AddItem(item);
    }
    // 5. the search panel as the user left it.
    if (GetAppSetting(kMain, kMerchBar) == QLatin1String("n")) {
        cmdSearch_->setEnabled(true);
        picRight_->setVisible(false);
    }
    layoutList();
}

void frmMerchList::panelSearch()
{
    bool filled = false;
    bool refused = false;
    for (QWidget* input : std::as_const(panelInputs_)) {
        if (auto* box = qobject_cast<FTextBox*>(input)) {
            const QString text = box->Text().trimmed();
            if (text != box->Text())
                box->setTextValue(text);
            filled = filled || !text.isEmpty();
            refused = refused || kopr::db::HasControlCharacter(text);
        } else if (auto* combo = qobject_cast<FCombo*>(input)) {
            // A list-only choice holds one of its items as they are; the empty item and no
            // choice count as not filled.
            filled = filled || !combo->Text().trimmed().isEmpty();
        }
    }
    if (refused) {
        kopr::MsgBox(kopr::ControlCharacterRefusal(), kopr::MsgIcon::Information);
        panelInputs_.first()->setFocus(Qt::OtherFocusReason);
        return;
    }
    panelInputsTrimmed();
    counted_ = -1;  // the condition changed: the next page counts its rows anew
    if (filled)
        LoadMerchSQL(QString(), 1, rowsPerPage_);
    else if (!design_.emptySearchMessage.isEmpty())
        kopr::MsgBox(design_.emptySearchMessage, kopr::MsgIcon::Information);
    if (!panelInputs_.isEmpty())
        panelInputs_.first()->setFocus(Qt::OtherFocusReason);
}

void frmMerchList::ShowRight(bool visible)
{
    picRight_->setVisible(visible);
    cmdSearch_->setEnabled(!visible);
    SaveAppSetting(kMain, kMerchBar, visible ? QString() : QStringLiteral("n"));
    layoutList();
}

bool frmMerchList::LoadMerchSQL(const QString& sql, qint64 pageIndex, qint64 pageSize)
{
    Q_UNUSED(sql);
    return load(pageIndex, pageSize, true, false);
}

bool frmMerchList::ReloadAsOpened()
{
    rowsPerPage_ = design_.rowsPerPage;
    return load(1, rowsPerPage_, true, true);
}

void frmMerchList::resetAsOpened()
{
    sortColumn_ = 0;
    sortOrder_ = Qt::AscendingOrder;
    cboPage_->Clear();
    {
        const QSignalBlocker block(cboPage_);
        pageEntries_->clear();
        cboPage_->setCurrentIndex(-1);
    }
    if (text1_) {
        text1_->clear();
        text2_->clear();
    }
    if (combo1_) {
        combo1_->setCurrentIndex(design_.searchFields.isEmpty() ? -1 : 0);
        combo1_->setEditText(design_.searchFields.value(0));
        ftextBox1_->setTextValue(QString());
    }
    picRight_->setVisible(design_.panelShown);
    cmdSearch_->setEnabled(false);
    if (GetAppSetting(kMain, kMerchBar) == QLatin1String("n")) {
        cmdSearch_->setEnabled(true);
        picRight_->setVisible(false);
    }
    layoutList();
}

bool frmMerchList::load(qint64 pageIndex, qint64 pageSize, bool recount, bool asOpened)
{
    if (pageSize == 0 || pageSize < -1 || pageIndex < 1)
        return false;
    // Another program's lock stalls the window once at most, however many statements meet it.
    std::optional<kopr::db::SharedWait> wait;
    wait.emplace([this] { showWaiting(); });
    kopr::ListPage page;
    page.total = recount ? -1 : counted_;
    page.pageIndex = lastPage_ && pageSize > 0 ? kopr::kLastPage : pageIndex;
    page.anchors = &anchors_;
    QString error;
    const bool allRows = pageSize == -1;
    // Every row by key where the list can read its rows so: only the count now, the keys and the
    // rows as they come into sight.
    kopr::KeyedRows keyed;
    qint64 keyedTotal = 0;
    const bool byKey = allRows && keyedRows(&keyed, &error) && keyed.count(&keyedTotal, &error);
    if (!error.isEmpty() || (!byKey && !fetchPage(pageIndex, pageSize, &page, &error))) {
        // The status text describes the rows still shown again; none before the first load (not
        // the count of the list shown before this one).
        if (wait->waited() || (shownEntry_ < 0 && !error.isEmpty()))
            SetStatusText(2, statusText_);
        // Over before the box: reads the box's own loop runs (timers) wait on their own.
        wait.reset();
        if (!error.isEmpty()) {
            // A list that shows no page after telling why, or after the clerk stopped its
            // reading, reads page 1 at its next opening.
            if (shownEntry_ < 0)
                kopr::SetLoadFailed(this, true);
            if (!kopr::child::IsCancelled(error))
                kopr::MsgBox(error, kopr::MsgIcon::Critical);
        }
        return false;
    }
    kopr::SetLoadFailed(this, false);
    // The reader may have counted anew: a page past the rows as they stand shows the last one.
    if (page.pageIndex == kopr::kLastPage)
        page.pageIndex = pageIndex;
    const bool moved = page.pageIndex != pageIndex;
    pageIndex = page.pageIndex;
    if (allRows)  // every selected row counted or read: the count as it stands
        page.total = byKey ? keyedTotal : page.rows.size();
    counted_ = page.total;
    if (asOpened)
        resetAsOpened();

    // The rows of the last page are written over rather than cleared and made anew: the list
    // keeps its row count where it can, so neither its scroll bars nor its header change and only
    // the rows are painted again. Nothing stays selected and the list shows its top, as after
    // clearing it.
    list1_->selectionModel()->clear();
    list1_->header()->setSortIndicatorShown(false);
    const qint64 size = allRows ? page.total + 1 : pageSize;
    const qint64 pageCount = page.total / size + (page.total % size ? 1 : 0);

    cmdFirst_->setEnabled(pageIndex > 1);
    cmdPre_->setEnabled(pageIndex > 1);
    cmdNext_->setEnabled(pageIndex < pageCount);
    cmdLast_->setEnabled(pageIndex < pageCount);

    // Disabled, the combo's own Click during the rebuild is ignored by the page choice.
    cboPage_->setEnabled(false);
    if (pageCount != pageEntries_->pageEntries()) {
        cboPage_->Clear();
        {
            const QSignalBlocker block(cboPage_);
            pageEntries_->rebuild(pageCount, allRows);
            cboPage_->setCurrentIndex(-1);
        }
        cboPage_->setListIndex(allRows ? 0 : int(pageIndex));
    } else if (!loadingChoice_ || moved) {
        // Loaded other than by the combo's own choice (a search made on page 3, say): the combo
        // is pointed at the page shown, so that "下一页" goes on from it. A single page's entry
        // 1 reads "[分页]" under "[全部]" and "1" under its page, as a rebuild would write it.
        const int entry = allRows ? 0 : int(pageIndex);
        if (pageCount == 1)
            pageEntries_->setSinglePageLabel(allRows);
        if (entry < cboPage_->count())
            cboPage_->setListIndex(entry);
    }
    cboPage_->setEnabled(true);
    if (const int entry = allRows ? 0 : int(pageIndex);
        entry < cboPage_->count() && cboPage_->ListIndex() != entry) {
        // A page button's choice: the combo moves to the entry (and takes the focus, as a choice
        // in it does) only now that its rows are shown.
        choosing_ = true;
        cboPage_->setListIndex(entry);
        choosing_ = false;
    }
    shownEntry_ = cboPage_->ListIndex();

    const int shown = list1_->topLevelItemCount();
    const int wanted = int(page.rows.size());
    // The rows of "[全部]" take the height of the rows shown now.
    const int rowHeight = !byKey ? 0
                          : shown ? list1_->sizeHintForRow(0)
                          : allView_ ? allView_->verticalHeader()->defaultSectionSize()
                                     : 0;
    for (int r = shown - 1; r >= wanted; --r)
        delete list1_->takeTopLevelItem(r);
    QList<QTreeWidgetItem*> items;
    items.reserve(qMax(0, wanted - shown));
    for (int r = 0; r < wanted; ++r) {
        const bool reused = r < shown;
        QTreeWidgetItem* item = reused ? list1_->topLevelItem(r) : new QTreeWidgetItem;
        fillItem(item, page, r, reused);
        if (!reused)
            items << item;
    }
    list1_->addTopLevelItems(items);
    list1_->scrollToTop();
    if (byKey)
        showAllRows(std::move(keyed), keyedTotal, rowHeight);
    else
        leaveAllRows();

    // "[全部]" whose keys are all read already counts the rows it holds.
    const qint64 held = byKey && allModel_->allKeysRead() ? allModel_->rowCount() : page.total;
    showStatus(byKey ? held : page.total, byKey ? held : page.rows.size());
    if (asOpened) {
        reloadedAsOpened();
        kopr::HostList(this);
        // A new form shown in its child window takes the focus on its first control.
        for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
            if (isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(this) &&
                next->isEnabled()) {
                next->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    return true;
}

void frmMerchList::fillItem(QTreeWidgetItem* item, const kopr::ListPage& page, int r, bool reused)
{
    const QStringList& row = page.rows.at(r);
    const int columns = design_.columns.size();
    item->setText(0, row.value(0));
    item->setData(0, kKeyRole, QStringLiteral("k") + row.value(0));
    item->setIcon(0, images_[kPlainImage]);
    item->setData(0, kImageRole, kPlainImage);
    const int sourced = design_.useState ? columns - 1 : columns;
    for (int c = 1; c < sourced; ++c)
        item->setText(c, row.value(c));
    if (r < page.tags.size())
        item->setData(0, kTagRole, page.tags.at(r));
    else if (reused)
        item->setData(0, kTagRole, QVariant());
    if (design_.useState)
        item->setText(columns - 1, GetMerchState(item, page.states.value(r)));
}

bool frmMerchList::keyedRows(kopr::KeyedRows*, QString* error)
{
    error->clear();
    return false;
}

void frmMerchList::showAllRows(kopr::KeyedRows rows, qint64 total, int rowHeight)
{
    leaveAllRows();
    // A table view: unlike a tree view it keeps nothing for each of a million rows. Made to look
    // and act as the page's list view, and put in its place.
    auto* view = new QTableView(this);
    allModel_ = new kopr::AllRowsModel(
        std::move(rows), total, list1_->headerItem(),
        [this](QTreeWidgetItem* item, const kopr::ListPage& page, int r) { fillItem(item, page, r, false); },
        view);
    // Its later reads (rows coming into sight, slices of keys) say in the status text that they
    // wait, as a page step does; once its keys are read again the status counts the rows it holds.
    allModel_->setWaitNotice([this](bool waiting) {
        if (waiting)
            showWaiting();
        else
            SetStatusText(2, statusText_);
    });
    allModel_->setRowsHeld([this](int rows) { showStatus(rows, rows); });
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->verticalHeader()->hide();
    view->setSelectionMode(list1_->selectionMode());
    view->setSelectionBehavior(list1_->selectionBehavior());
    view->setIconSize(list1_->iconSize());
    view->setPalette(list1_->palette());
    view->setFont(list1_->font());
    view->setItemDelegateForColumn(0, new FirstColumnDelegate(view));
    for (int c = 1; c < design_.columns.size(); ++c)
        if (QAbstractItemDelegate* delegate = list1_->itemDelegateForColumn(c))
            view->setItemDelegateForColumn(c, delegate);
    // Every row as high as the page list's rows, set before the million rows come: each change
    // of it afterwards walks them all.
    QHeaderView* rowsHeader = view->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setMinimumSectionSize(1);
    if (rowHeight > 0)
        rowsHeader->setDefaultSectionSize(rowHeight);
    view->setModel(allModel_);
    if (rowHeight <= 0)
        rowsHeader->setDefaultSectionSize(qMax(1, static_cast<QAbstractItemView*>(view)->sizeHintForRow(0)));
    QHeaderView* header = view->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(list1_->header()->defaultAlignment());
    for (int c = 0; c < design_.columns.size(); ++c)
        view->setColumnWidth(c, list1_->columnWidth(c));
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { columnClick(column); });
    connect(view, &QTableView::doubleClicked, this, [this] { editSelected(false); });
    view->installEventFilter(this);
    view->setGeometry(list1_->geometry());
    const bool focused = list1_->hasFocus();
    list1_->setObjectName(QString());
    view->setObjectName(QStringLiteral("List1"));
    QWidget::setTabOrder(list1_, view);
    list1_->hide();
    view->show();
    if (focused)
        view->setFocus(Qt::OtherFocusReason);
    allView_ = view;
    allOrder_.clear();
}

void frmMerchList::leaveAllRows()
{
    allSelected_.reset();
    if (!allView_)
        return;
    ++allGeneration_;
    for (int c = 0; c < design_.columns.size(); ++c)
        list1_->setColumnWidth(c, allView_->columnWidth(c));
    const bool focused = allView_->hasFocus();
    // The keys and the rows read go with the view; the allocator is then told to hand the freed
    // heap back, which it keeps otherwise (the sort's worker thread has a heap of its own).
    delete allView_;
    allView_ = nullptr;
    allModel_ = nullptr;
    malloc_trim(0);
    allOrder_.clear();
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->show();
    if (focused)
        list1_->setFocus(Qt::OtherFocusReason);
}

namespace {

struct SortOutcome {
    bool ok = false;
    QList<qint64> keys;
    QString error;
};

}  // namespace

void frmMerchList::sortAllRows(int previousColumn, Qt::SortOrder previousOrder)
{
    QHeaderView* header = allView_->horizontalHeader();
    const int arrow = header->sortIndicatorSection();
    const Qt::SortOrder arrowOrder = header->sortIndicatorOrder();
    const bool arrowShown = header->isSortIndicatorShown();
    header->setSortIndicator(sortColumn_, sortOrder_);
    header->setSortIndicatorShown(true);
    // A column of one text on every row: a stable sort by it moves nothing.
    if (sortColumn_ >= allModel_->reader().sortable)
        return;
    // The view's sort is stable: rows alike in the clicked column keep the order the earlier
    // clicks gave them, so those columns follow it in the statement.
    const QList<kopr::ListSortKey> previous = allOrder_;
    allOrder_.removeIf([this](const kopr::ListSortKey& key) { return key.column == sortColumn_; });
    allOrder_.prepend({sortColumn_, sortOrder_ == Qt::DescendingOrder});
    const int generation = ++allGeneration_;
    auto promise = std::make_shared<QPromise<SortOutcome>>();
    auto* watcher = new QFutureWatcher<SortOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [=] {
        watcher->deleteLater();
        if (generation != allGeneration_ || !allModel_)
            return;  // left, or sorted again since
        allView_->viewport()->unsetCursor();
        const SortOutcome outcome = watcher->result();
        if (outcome.ok) {
            allModel_->reorder(outcome.keys);
            return;
        }
        // A sort that fails (another program holding the file past the wait) leaves the rows,
        // the header's arrow and the next click as they were, and says why.
        allOrder_ = previous;
        sortColumn_ = previousColumn;
        sortOrder_ = previousOrder;
        allView_->horizontalHeader()->setSortIndicator(arrow, arrowOrder);
        allView_->horizontalHeader()->setSortIndicatorShown(arrowShown);
        if (!outcome.error.isEmpty())
            kopr::MsgBox(outcome.error, kopr::MsgIcon::Critical);
    });
    watcher->setFuture(promise->future());
    allView_->viewport()->setCursor(Qt::BusyCursor);
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, sorted = allModel_->reader().sorted, order = allOrder_] {
            SortOutcome outcome;
            outcome.ok = sorted(order, &outcome.keys, &outcome.error);
            promise->addResult(std::move(outcome));
            promise->finish();
        });
}

void frmMerchList::editSelected(bool fromButton)
{
    // The button reports that no row is selected; a double-click beside the rows does nothing.
    QTreeWidgetItem* item = selectedItem();
    if (item || fromButton)
        editRow(item, fromButton);
}

QString frmMerchList::GetMerchState(QTreeWidgetItem* item, int sd)
{
    Q_UNUSED(sd);
    if (item) {
        item->setForeground(0, kopr::VbColor(0x8F02B7));
        item->setIcon(0, images_[kStateImage]);
        item->setData(0, kImageRole, kStateImage);
    }
    return QStringLiteral("未审证");
}

void frmMerchList::ChoosePage(int entry)
{
    if (entry < 0 || entry >= cboPage_->count())
        return;
    // The choice loads its page even when the entry is already the selected one.
    pageChoice(entry);
}

void frmMerchList::pageChoice(int entry)
{
    if (!cboPage_->isEnabled() || entry < 0)
        return;
    // A choice in the combo already shows its entry, a page button's moves it once loaded.
    loadingChoice_ = true;
    const bool loaded = entry == 0 ? load(1, -1, false, false) : load(entry, rowsPerPage_, false, false);
    loadingChoice_ = false;
    if (!loaded && shownEntry_ >= 0 && shownEntry_ < cboPage_->count() &&
        cboPage_->ListIndex() != shownEntry_) {
        // The rows shown stay: the combo names their entry again, without loading it.
        choosing_ = true;
        cboPage_->setListIndex(shownEntry_);
        choosing_ = false;
    }
}

void frmMerchList::LoadFirstPageIfNoneShown()
{
    loadWhenNothingShown(false);
}

bool frmMerchList::loadWhenNothingShown(bool last)
{
    if (cboPage_->count() > 0)
        return false;
    lastPage_ = last;
    load(1, rowsPerPage_, true, false);
    lastPage_ = false;
    return true;
}

void frmMerchList::showStatus(qint64 total, qint64 shown)
{
    statusText_ = QStringLiteral("共 %1 条商品记录, 当前页 %2 条.").arg(total).arg(shown);
    SetStatusText(2, statusText_);
}

void frmMerchList::showWaiting()
{
    ShowStatusTextNow(2, kopr::WaitingStatusText());
}

void frmMerchList::columnClick(int column)
{
    const int previousColumn = sortColumn_;
    const Qt::SortOrder previousOrder = sortOrder_;
    if (column == sortColumn_) {
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    }
    if (allView_) {
        sortAllRows(previousColumn, previousOrder);
        return;
    }
    list1_->header()->setSortIndicatorShown(true);
    list1_->sortItems(sortColumn_, sortOrder_);
}

kopr::db::Connection* frmMerchList::listConnection(QString* error)
{
    return ListReadingConnection(error);
}

QTreeWidgetItem* frmMerchList::selectedItem() const
{
    if (allView_) {
        // The current row when it is selected, else the first selected one.
        const QItemSelectionModel* selection = allView_->selectionModel();
        const QModelIndex current = allView_->currentIndex();
        int row = -1;
        if (current.isValid() && selection->isSelected(current))
            row = current.row();
        else if (!selection->selection().isEmpty())
            row = selection->selection().first().top();
        if (row < 0)
            return nullptr;
        // A row gone since the keys were read is handed on by its ID, so its form reports it.
        const QTreeWidgetItem* item = allModel_->itemAt(row);
        const qint64 key = allModel_->keyAt(row);
        if (!item && key < 0)
            return nullptr;
        allSelected_.reset(item ? item->clone() : new QTreeWidgetItem);
        if (!item)
            allSelected_->setText(0, QString::number(key));
        return allSelected_.get();
    }
    QTreeWidgetItem* current = list1_->currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = list1_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool frmMerchList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgTitleClose_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        imgTitleClose_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        unload();
        return true;
    }
    if ((watched == list1_ || (allView_ && watched == allView_)) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_A) {
            if (key->modifiers() == Qt::ControlModifier)
                static_cast<QAbstractItemView*>(watched)->selectAll();
            return true;
        }
        if (key->key() == Qt::Key_Delete)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMerchList::layoutList()
{
    const int w = width();
    const int h = height();
    const bool panel = !picRight_->isHidden();
    list1_->resize(qMax(0, panel ? w - 222 : w - 40), qMax(0, h - 116));
    if (allView_)
        allView_->setGeometry(list1_->geometry());
    picRight_->move(qMax(0, w - 202), picRight_->y());
    picRight_->resize(picRight_->width(), list1_->height() + 5);
    if (picTop_)
        picTop_->resize(qMax(0, w - 16), picTop_->height());
    update();
}

void frmMerchList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutList();
}

void frmMerchList::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kopr::VbColor(0xA6A6A6));
    painter.drawRect(QRect(QPoint(2, 2), QPoint(width() - 14, height() - 29)));
}

namespace kopr {

void HostList(QWidget* form)
{
    frmMain::Instance()->ShowChild(form, true);
}

void ReleaseList(QWidget* form)
{
    if (!form)
        return;
    form->hide();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        sub->hide();
        sub->deleteLater();
        if (QMdiArea* area = sub->mdiArea())
            area->removeSubWindow(sub);
    }
    form->deleteLater();
}

}  // namespace kopr

namespace kopr {

QString ControlCharacterRefusal()
{
    return QStringLiteral("搜索内容不能包含换行、制表符等控制字符！");
}

QRect ListFirstColumnTextRect(const QRect& cell)
{
    const int left = 1 + kListPictureSize.width() + 2;
    return QRect(cell.left() + left, cell.top(), qMax(0, cell.width() - left), cell.height());
}

}  // namespace kopr

namespace kopr {

void UsePanelSearchLayout(ListDesign& d)
{
    d.add = QRect(120, 660, 975, 345);
    d.edit = QRect(1200, 660, 975, 345);
    d.search = QRect(3360, 660, 975, 345);
    d.searchCaption = QStringLiteral("高级(&S)");
    d.first = QRect(4440, 690, 300, 300);
    d.pre = QRect(4800, 690, 300, 300);
    d.page = QRect(5160, 690, 1215, 300);
    d.next = QRect(6480, 690, 300, 300);
    d.last = QRect(6840, 690, 300, 300);
    d.list = QRect(0, 1080, 0, 0);
    d.panel = QRect(5280, 1080, 2700, 6705);
    d.standardPanel = false;
}

PanelInput PanelSearchBox(const char* name, const char* label, int row)
{
    const int top = 600 + row * 450;
    PanelInput input;
    input.name = QString::fromUtf8(name);
    input.label = QString::fromUtf8(label);
    input.labelName = QStringLiteral("lblSearch%1").arg(row + 1);
    input.labelAt = QPoint(90, top + 30);
    input.place = QRect(1320, top, 1260, 300);
    return input;
}

}  // namespace kopr
