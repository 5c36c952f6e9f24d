#pragma once
// The record list form: one page of rows of one table in a list view, newest first, with a page
// combo and four paging buttons, text sort within the page, a collapsible search panel and an
// edit button that opens the selected row's form. Under "[全部]" a list that reads its rows by
// key (keyedRows) shows them through a view over AllRowsModel in place of the page's list view:
// that view then is the widget named List1 (the page's one is hidden, emptied and unnamed), reads
// only the rows in sight and sorts every row in SQL. Every list of the program is an instance of
// it; an instance supplies its design (ListDesign), the page reader and its edit, search and
// reopen steps.
#include "PageReader.h"

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>

class FCombo;
class FTextBox;
class XButton;
class XPButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace kopr {

namespace db {
class Connection;
}

class AllRowsModel;
class PageEntries;
struct KeyedRows;

// One input of a search panel built from data (ListDesign::panelInputs), with its label at its
// left. Places are in twips within the panel.
struct PanelInput {
    QString name;       // objectName of the input
    QString label;      // the label's text; empty: no label
    QString labelName;  // objectName of the label; may be empty
    QPoint labelAt;
    QRect place;
    bool choice = false;      // a list-only flat combo box instead of a framed text box
    bool autoSelAll = false;  // a text box selects its whole text on entry
    QColor back;              // invalid: the text box's own colour
    QStringList items;        // a choice's items, added after the first load
    bool enterSearches = false;  // Enter in the text box runs the panel's search
};

struct ListColumn {
    QString header;
    int width = 0;  // pixels
};

// One page as the list shows it: each row holds the item text (the ID) followed by the texts of
// the sub-items (NULL already read as ""). `states` holds SD per row in lists with a status
// column; `tags` the item tag per row where the instance keeps one. `total` is the number of
// rows the list's condition selects; a page step hands the reader the count of the last load in
// it, -1 when the reader must count; the reader counts anew when the rows may have changed since
// (ReadCountedPage). `pageIndex` holds the page asked for (kLastPage: "尾页", the last page of
// the count); a reader that counts leaves there the page it read. One that does not leaves it,
// having read the page of the chosen entry.
struct ListPage {
    qint64 total = 0;
    qint64 pageIndex = 1;
    PageAnchors* anchors = nullptr;  // the list's own, for a reader on a kept connection
    QList<QStringList> rows;
    QList<int> states;
    QStringList tags;
};

// Where an instance differs from the template. Rectangles are in twips; an empty rectangle
// leaves the control out.
struct ListDesign {
    QString name;     // the form's objectName
    QString caption;  // window caption
    QString title;    // title-bar text; empty: no title bar
    int rowsPerPage = 50;
    QSize size{12360, 8850};
    QList<ListColumn> columns;  // item text first, then sub-items 1..7
    bool useState = false;      // last column filled by GetMerchState
    QColor back;
    QColor listBack;
    QColor listFore;
    double listFontSize = 0;  // 0: the default font

    QRect add, edit, search, first, pre, page, next, last, text1, text2, minimise, close, list;
    QString editCaption = QStringLiteral("修改(&E)");
    QString minimiseName = QStringLiteral("cmdDel");
    QString minimiseCaption = QStringLiteral("最小化");
    QString closeName = QStringLiteral("XPButton1");
    QString closeCaption = QStringLiteral("关闭");

    // Search panel (picRight). standardPanel false: the instance fills it itself.
    QRect panel;
    bool standardPanel = true;
    bool panelShown = true;  // as designed, before the MerchBar setting is applied
    QString panelTitle = QStringLiteral("合格证配置搜索");
    QString fieldLabel;  // Label5 above the field combo; empty: none
    QRect fieldLabelAt, combo, value, find, all;
    QString allName = QStringLiteral("XPButton2");
    QStringList searchFields;

    // A search panel of inputs (used when not empty, in place of the field combo and "全部"):
    // its search trims every input and writes it back; an input then holding a control
    // character refuses the search (ControlCharacterRefusal; condition and rows stay); when at
    // least one is filled it loads page 1, else it shows emptySearchMessage (information icon)
    // when there is one; then the focus goes to the first input. In a wholeTable list the
    // inputs narrow nothing: the list shows its whole table.
    QList<PanelInput> panelInputs;
    QString emptySearchMessage;
    // The list reads its whole table and keeps no filter on the main window.
    bool wholeTable = false;
    QString searchCaption = QStringLiteral("查询(&S)");
    // imgTitleClose: a small picture on the button row whose click unloads the form; empty: none.
    QRect titleClose;
};

// The refusal every list's search shows (information icon) for a value holding a control
// character (db::HasControlCharacter); nothing is searched then.
QString ControlCharacterRefusal();

// The button row and the search panel of the lists whose condition stays in the form: add, edit
// and "高级(&S)" buttons, the page buttons and combo, the list at the left and a panel of framed
// search boxes (not the standard one) at the right.
void UsePanelSearchLayout(ListDesign& design);
// A framed search box of such a panel, row 0 at the top, with its label at its left (UTF-8
// texts).
PanelInput PanelSearchBox(const char* name, const char* label, int row);

}  // namespace kopr

class frmMerchList : public QWidget {
    Q_OBJECT
public:
    ~frmMerchList() override;

    // The list template interface.
    // Shows or hides the search panel, enables "查询" for the opposite, stores MerchBar.
    void ShowRight(bool visible);
    // Loads page pageIndex (from 1) with pageSize rows a page, or every row on one page when
    // pageSize is -1; rebuilds the page combo, the paging buttons and the status text. The page
    // combo then shows the loaded page (or "[全部]"), also when the load was not its own choice.
    // Its reads wait for another program's lock once at most in all (db::SharedWait), the status
    // text saying meanwhile that the window waits (kopr::WaitingStatusText).
    // The lists read their filter from their holder and do not use sql. The rows are counted
    // anew (a reload); the page choice and the paging buttons reuse the count of the last load
    // while the database shows no change since it, else count anew, so the page, the combo and
    // the status text always match the rows as they stand; "尾页" then shows the last page of
    // the new count, and a page that no longer exists shows the last one. On failure the error is
    // reported once, the list keeps what it showed (the status text describes it again after a
    // wait, and is emptied when the list shows nothing yet) and false is returned.
    bool LoadMerchSQL(const QString& sql, qint64 pageIndex, qint64 pageSize);
    // Colours and marks one row of a status list; the text is "未审证" whatever SD holds.
    QString GetMerchState(QTreeWidgetItem* item, int sd);

    // Loads the page of entry `entry` of the page combo as a user's choice does (ignored out of
    // range); the combo shows the entry once its rows are shown, and stays on the rows still
    // shown when they cannot be read.
    void ChoosePage(int entry);
    int RowsPerPage() const { return rowsPerPage_; }
    const kopr::ListDesign& Design() const { return design_; }

    // The load steps; the single-instance helper runs them once after construction.
    void FormLoad();
    // Loads page 1 into a list that shows no page yet (its first load failed, SetLoadFailed), as
    // its opening does, keeping the search texts; a list that shows a page is left as it is.
    void LoadFirstPageIfNoneShown();

    // Icon indexes of the image list, kept on each item under Qt::UserRole + 2.
    static constexpr int kPlainImage = 1;
    static constexpr int kStateImage = 3;
    static constexpr int kKeyRole = Qt::UserRole;      // "k" + ID
    static constexpr int kTagRole = Qt::UserRole + 1;  // instance's tag
    static constexpr int kImageRole = Qt::UserRole + 2;

protected:
    explicit frmMerchList(const kopr::ListDesign& design, QWidget* parent = nullptr);

    // Reads one page (pageSize -1: every row). page->total holds on entry the count of the last
    // load, or -1 when the rows must be counted now; the reader leaves there the count the page
    // was read against (ReadCountedPage counts anew when the rows changed since), and in
    // page->pageIndex the page it read. Must not touch the form. A failure with an empty *error is not reported (the
    // list just keeps what it shows).
    virtual bool fetchPage(qint64 pageIndex, qint64 pageSize, kopr::ListPage* page,
                           QString* error) = 0;
    // How "[全部]" reads the rows by key (AllRowsModel.h), with the list's condition as it stands.
    // False with an empty *error: the list cannot, and "[全部]" reads every row into the page's
    // list view (fetchPage with -1); false with *error set: reported, the list keeps what it shows.
    virtual bool keyedRows(kopr::KeyedRows* rows, QString* error);
    // Opens the row's form; fromButton false when started by a double-click.
    virtual void editRow(QTreeWidgetItem* item, bool fromButton) = 0;
    // Unloads the form and shows it again (the load steps run anew).
    virtual void reopen() = 0;
    // Unloads the form ("关闭").
    virtual void unload() = 0;
    // Search-panel buttons of the standard panel.
    virtual void searchStep() {}
    virtual void allStep() {}
    // The search of a panel of inputs (ListDesign::panelInputs).
    void panelSearch();
    // Called by panelSearch once every input holds its trimmed text, before page 1 is loaded or
    // the empty search is refused: an instance that keeps its condition composes it here.
    virtual void panelInputsTrimmed() {}
    // Shows page 1 of the rows as a new opening of the form would, without building the form
    // anew: the rows counted anew, the page combo rebuilt, the sort order, Text1, Text2 and the
    // standard panel's field and value as designed, the panel as the MerchBar setting has it,
    // the window maximised in front with the focus on its first control. On failure the error
    // is reported once, the form keeps all it showed and false is returned.
    bool ReloadAsOpened();
    // Called by ReloadAsOpened once the form shows its new rows, where the unloading of the old
    // form would have done more (the instance's own state that its closing clears).
    virtual void reloadedAsOpened() {}

    // The connection a list's loads read through (ListReadingConnection): kept between loads and
    // opens, so a page step neither reads the database's catalogue anew nor the index pages the
    // count has just read. Nullptr with the open failure in *error.
    kopr::db::Connection* listConnection(QString* error);

    QTreeWidgetItem* selectedItem() const;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    kopr::ListDesign design_;
    int rowsPerPage_ = 50;
    QWidget* picTop_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* imgIcon_ = nullptr;
    XPButton* cmdAdd_ = nullptr;
    XPButton* cmdEdit_ = nullptr;
    XPButton* cmdSearch_ = nullptr;
    XButton* cmdFirst_ = nullptr;
    XButton* cmdPre_ = nullptr;
    FCombo* cboPage_ = nullptr;
    XButton* cmdNext_ = nullptr;
    XButton* cmdLast_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    XPButton* cmdMinimise_ = nullptr;
    XPButton* cmdClose_ = nullptr;
    QTreeWidget* list1_ = nullptr;
    QWidget* picRight_ = nullptr;
    QLabel* label3_ = nullptr;
    XButton* cmdCloseBar_ = nullptr;
    QComboBox* combo1_ = nullptr;
    FTextBox* ftextBox1_ = nullptr;
    XPButton* cmdFind_ = nullptr;
    XPButton* cmdAll_ = nullptr;
    QList<QWidget*> panelInputs_;  // FTextBox or FCombo, in the design's order
    QLabel* imgTitleClose_ = nullptr;

private:
    // The loader behind LoadMerchSQL, the page choice and ReloadAsOpened.
    bool load(qint64 pageIndex, qint64 pageSize, bool recount, bool asOpened);
    // Fills a list item from row r of a page (key, texts, picture, tag and state).
    void fillItem(QTreeWidgetItem* item, const kopr::ListPage& page, int r, bool reused);
    // All-rows mode by key: shows the keyed view in place of the page's list view, and back.
    // total: the rows counted; rowHeight: the height of a row (pixels), 0 to take the first row's.
    void showAllRows(kopr::KeyedRows rows, qint64 total, int rowHeight);
    void leaveAllRows();
    // Sorts the all-rows view by sortColumn_/sortOrder_ on a worker thread; a sort that fails
    // goes back to previousColumn/previousOrder and says why.
    void sortAllRows(int previousColumn, Qt::SortOrder previousOrder);
    void editSelected(bool fromButton);
    void resetAsOpened();
    void pageChoice(int entry);
    // The page buttons of a list that shows no page yet (its first load failed): the first page,
    // or with `last` the last one, counted anew. False when the list shows a page.
    bool loadWhenNothingShown(bool last);
    // Sets the status text for rows counted and rows shown, and keeps it as the list's own.
    void showStatus(qint64 total, qint64 shown);
    void showWaiting();
    void columnClick(int column);
    void layoutList();
    XButton* makePageButton(const QString& name, const QRect& twips, int arrow);

    kopr::PageEntries* pageEntries_ = nullptr;  // the page combo's entries
    kopr::PageAnchors anchors_;  // where the pages read since the last count lie
    qint64 counted_ = -1;    // the count of the last open, search or reload; -1 none yet
    bool choosing_ = false;  // ChoosePage is moving the combo itself
    bool loadingChoice_ = false;  // the page combo's own choice is being loaded
    bool lastPage_ = false;  // "尾页" is choosing: the last page of the rows as they stand
    int shownEntry_ = -1;    // the combo entry of the rows shown; -1 before the first load
    QString statusText_;     // the status text describing the rows shown
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QTableView* allView_ = nullptr;          // the keyed view of "[全部]"; nullptr otherwise
    kopr::AllRowsModel* allModel_ = nullptr;  // its model (owned by the view)
    QList<kopr::ListSortKey> allOrder_;      // its header sorts, the latest first
    int allGeneration_ = 0;  // moves on with each sort and each leaving: older sorts are dropped
    mutable std::unique_ptr<QTreeWidgetItem> allSelected_;  // the row handed to editRow
    QIcon images_[4];
};

namespace kopr {

// The row pictures of the lists, in pixels.
inline constexpr QSize kListPictureSize{16, 16};
// Where the first column of a list row draws its text within the cell (pixels): after the
// picture, to the cell's right edge.
QRect ListFirstColumnTextRect(const QRect& cell);

// Hosts a list in the main window (maximised child) or brings it to the front.
void HostList(QWidget* form);
// Hides the form and releases it (and its child-window frame) once control returns to the loop.
void ReleaseList(QWidget* form);

// The single instance of a list form class: created and loaded when first named.
template <class Form>
class ListInstance {
public:
    static Form* Instance()
    {
        if (!slot()) {
            Form* form = new Form();
            slot() = form;
            form->FormLoad();
        }
        return slot();
    }
    static Form* Existing() { return slot(); }
    static QWidget* Show()
    {
        Form* form = Instance();
        HostList(form);
        return form;
    }
    static void Unload()
    {
        if (Form* form = slot()) {
            slot() = nullptr;
            ReleaseList(form);
        }
    }

private:
    static QPointer<Form>& slot()
    {
        static QPointer<Form> instance;
        return instance;
    }
};

}  // namespace kopr
