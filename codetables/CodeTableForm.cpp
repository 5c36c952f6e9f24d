/*
 * Builds and runs one dialog per code-table member. The static functions keep a name-to-form map,
 * create a form on first request, and show it modeless or modal. The constructor lays out the
 * grid, boxes and buttons from the member's layout in twips. The buttons run a listing, a search,
 * an addition and a deletion through the store layer, and each call opens its own store connection
 * for its length. A grid click copies a row back into the boxes.
 */
#include "CodeTableForm.h"

#include "CodeTableStore.h"
#include "Database.h"
#include "EditorFormBase.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "Services.h"

#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace kopr::codetables {
namespace {

// The title of the add and delete questions.
const QString kHint = QStringLiteral("提示");

// Forms keyed by member name. A QPointer turns null when its form is deleted, so a closed form
// needs no removal here.
QHash<QString, QPointer<CodeTableForm>>& instances()
{
    static QHash<QString, QPointer<CodeTableForm>> map;
    return map;
}

// The headings of the cargo-box boxes, blanks placed to stand above their boxes.
const char* const kCargoBoxHeadings =
    "WC          WK     WG     NC     NK      NG    前悬     后悬   接近角 离去角   运行质量   "
    "载质量利用系数";

// Converts a designed rectangle in twips to the pixel rectangle that TwipRect gives.
QRect place(const QRect& twips)
{
    return TwipRect(twips.x(), twips.y(), twips.width(), twips.height());
}

}  // namespace

// Returns the live form for name or builds a new one. insert overwrites a null entry left by a
// closed form. An unknown name gives nullptr and stores nothing.
CodeTableForm* CodeTableForm::Instance(const QString& name)
{
    if (CodeTableForm* form = Existing(name))
        return form;
    const CodeTableMember* member = FindMember(name);
    if (!member)
        return nullptr;
    auto* form = new CodeTableForm(*member);
    instances().insert(name, form);
    return form;
}

CodeTableForm* CodeTableForm::Existing(const QString& name)
{
    return instances().value(name).data();
}

// take() removes the entry first, so a later Instance builds a fresh form even before this one is
// freed. Delete-on-close is turned off so that close() does not free the form at once; deleteLater
// frees it once control is back in the event loop.
void CodeTableForm::Unload(const QString& name)
{
    CodeTableForm* form = instances().take(name).data();
    if (!form)
        return;
    // Freed once the event that asked for the unload has been delivered.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->close();
    form->deleteLater();
}

CodeTableForm* CodeTableForm::ShowModeless(const QString& name)
{
    CodeTableForm* form = Instance(name);
    if (!form)
        return nullptr;
    // Only the first modeless show positions the form, so later shows keep wherever the user moved
    // it.
    if (!form->shownOnce_) {
        form->shownOnce_ = true;
        form->adjustPosition(nullptr);
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void CodeTableForm::ShowModal(const QString& name)
{
    CodeTableForm* form = Instance(name);
    if (!form)
        return;
    // Marked as shown, so a later modeless show does not move it again.
    form->shownOnce_ = true;
    // A window already shown modeless is shown again, so that it becomes modal.
    form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->exec();  // releases the form when the user closes it
}

CodeTableForm::CodeTableForm(const CodeTableMember& member)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      member_(member)
{
    // Closing the window frees the form, which makes its map entry null, so the next Instance
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

void CodeTableForm::build()
{
    const Layout layout = member_.layout;
    setObjectName(QString::fromUtf8(member_.form));
    setWindowTitle(QString::fromUtf8(member_.caption));
    const QSize client = LayoutClientTwips(layout);
    // The client size is fixed in pixels from the layout's twips, so the designed box places fit
    // exactly.
    setFixedSize(Px(client.width()), Px(client.height()));
    QPalette palette = this->palette();
    // CargoBox forms get a window colour of their own; every other layout shares the second
    // colour.
    palette.setColor(QPalette::Window,
                     layout == Layout::CargoBox ? QColor(215, 230, 255) : QColor(154, 210, 248));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(SongTi(9));

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("dgProList"));
    grid_->setGeometry(place(LayoutGridTwips(layout)));
    grid_->setFont(SongTi(9));
    grid_->horizontalHeader()->setFont(SongTi(9));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    // Only the clicked row matters; the column argument is dropped.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { CopyGridRow(row); });

    if (layout == Layout::CargoBox) {
        auto label = [this](const char* name, const QString& text, const QRect& twips) {
            auto* l = new QLabel(text, this);
            l->setObjectName(QString::fromLatin1(name));
            l->setGeometry(place(twips));
            return l;
        };
        label("Label1", QStringLiteral("车辆型号"), QRect(720, 6360, 855, 255));
        // The headings are a single label whose blanks set each heading above its box.
        label("Label2", QString::fromUtf8(kCargoBoxHeadings), QRect(1920, 6360, 9375, 255));
    }

    for (const BoxPlace& b : LayoutBoxes(layout)) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text%1").arg(b.number));
        box->setGeometry(place(b.twips));
        // Boxes are keyed by their layout number, so Text(n) finds box n and gives nullptr for
        // numbers the layout lacks.
        boxes_.insert(b.number, box);
    }

    auto button = [this](const char* name, const QString& caption, const QRect& twips) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place(twips));
        b->setAutoDefault(false);  // Enter in a box presses no button
        return b;
    };
    QPushButton* find = button("Command2", QStringLiteral("车辆型号查找"), QRect(480, 7080, 1335, 375));
    QPushButton* add = button("Command3", QStringLiteral("增加"), QRect(2160, 7080, 855, 375));
    QPushButton* refresh = button("Command1", QStringLiteral("刷新"), QRect(3360, 7080, 1095, 375));
    QPushButton* remove = button("Command4", QStringLiteral("删除"), QRect(4800, 7080, 975, 375));
    connect(refresh, &QPushButton::clicked, this, &CodeTableForm::Refresh);
    connect(find, &QPushButton::clicked, this, &CodeTableForm::FindModel);
    connect(add, &QPushButton::clicked, this, &CodeTableForm::AddRow);
    connect(remove, &QPushButton::clicked, this, &CodeTableForm::DeleteRow);

    // Tab runs from the grid through the buttons, with the first three boxes between them, then
    // through Text4 to Text14, skipping numbers the layout lacks. Each setTabOrder call links one
    // widget to the next.
    QList<QWidget*> order = {grid_, refresh, Text(1), find, Text(2), add, Text(3), remove};
    for (int n = 4; n <= 14; ++n)
        if (QLineEdit* box = Text(n))
            order << box;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// ignore() passes the key on to the parent instead of letting QDialog handle it. QDialog would
// otherwise reject on Esc and press the default button on Enter.
void CodeTableForm::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close the form (it has no cancel button); Enter presses no button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CodeTableForm::showRows(const QStringList& columns, const QList<QVariantList>& rows)
{
    // clear() removes headers and items alike, so each listing starts from an empty grid sized to
    // the new result.
    grid_->clear();
    grid_->setColumnCount(int(columns.size()));
    grid_->setHorizontalHeaderLabels(columns);
    grid_->setRowCount(int(rows.size()));
    // value(c) gives an invalid variant for a cell when its row has fewer values than there are
    // columns.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            grid_->setItem(r, c, new QTableWidgetItem(db::Text(rows.at(r).value(c))));
    grid_->resizeColumnsToContents();
}

// The store pointer lives until return, so a server connection opened here is dropped after the
// rows are shown. A failure in opening or reading returns false with *error and leaves the grid as
// it was.
bool CodeTableForm::list(const QString& sql, const QVariantList& values, QString* error)
{
    StorePtr store = OpenStore(member_.store, error);
    if (!store)
        return false;
    Rows rows;
    if (!ReadRows(store->database(), sql, values, &rows, error))
        return false;
    showRows(rows.columns, rows.rows);
    return true;
}

void CodeTableForm::Refresh()
{
    QString error;
    // Lists the whole table with no bound values. A failure leaves the previous listing in place.
    if (!list(ListStatement(member_), {}, &error))
        MsgBox(error, MsgIcon::Critical);
}

void CodeTableForm::FindModel()
{
    // The model is compared as typed: not trimmed (an empty box finds the empty models).
    QString typed = Text(1)->text();
    // A null QString is replaced by an empty one, so the bound value is an empty text rather than
    // a null.
    if (typed.isNull())
        typed = QStringLiteral("");
    QString error;
    if (!list(FindStatement(member_), {typed}, &error))
        MsgBox(QString::fromUtf8(kFindFailedText) + error, MsgIcon::Critical);
}

void CodeTableForm::AddRow()
{
    const CodeTableTexts texts = TextsOf(member_);
    if (MsgBox(texts.addQuestion, MsgIcon::Warning, MsgButtons::OkCancel, kHint) != MsgResult::Ok)
        return;
    QVariantList values;
    // Only boxes with a position above 0 are written. Their texts are collected in LayoutBoxes
    // order, and InsertByPosition gives the k-th value to the table's column k. With positions 1,
    // 2 and 3 the boxes fill columns 1 to 3, and column 0 is left to the database.
    for (const BoxPlace& b : LayoutBoxes(member_.layout))
        if (b.position > 0)
            values << StoredText(Text(b.number)->text());
    QString error;
    {
        // The inner scope ends the write step and the store before the success message. No
        // connection is held while a message box waits.
        const db::WriteStep writing;
        StorePtr store = OpenStore(member_.store, &error);
        if (!store || !InsertByPosition(store->database(), QString::fromUtf8(member_.table), values,
                                        &error)) {
            // A refused addition is told, and nothing follows it.
            MsgBox(error, MsgIcon::Critical);
            return;
        }
    }
    MsgBox(texts.addSuccess);
    // A refill happens only for a member with a refill list, and only when the chassis entry form
    // has a list sink registered.
    if (!member_.refillList || !HasFormListSink(QString::fromUtf8(kChassisEntryForm)))
        return;
    // A refill that fails runs once more from its start; the second failure is reported.
    if (refill(&error) || refill(&error))
        return;
    MsgBox(error, MsgIcon::Critical);
}

bool CodeTableForm::refill(QString* error)
{
    // On KOPR this replaces SharedConnection before reading.
    StorePtr store = OpenSharedStore(member_.refillFrom, error);
    if (!store)
        return false;
    QStringList items;
    const bool ok = ReadColumnTexts(store->database(), RefillStatement(member_),
                                    QString::fromUtf8(member_.table), &items, error);
    // What was read before a failure is appended all the same.
    if (!items.isEmpty())
        AppendToFormList(QString::fromUtf8(kChassisEntryForm),
                         QString::fromUtf8(member_.refillList), items);
    return ok;
}

void CodeTableForm::DeleteRow()
{
    // A refusal by the gate ends the delete before either question is asked.
    if (!PassGate({4, 0, 6}))
        return;
    const CodeTableTexts texts = TextsOf(member_);
    // Both questions are always asked, and only an Ok to the second lets the delete go on.
    const MsgResult first =
        MsgBox(texts.deleteQuestion, MsgIcon::Information, MsgButtons::YesNo, kHint);
    const MsgResult second =
        MsgBox(texts.deleteConfirm, MsgIcon::Warning, MsgButtons::OkCancel, kHint);
    if (second != MsgResult::Ok)
        return;
    const db::WriteStep writing;
    QString error;
    // The store is opened before the first answer is checked, so a No to the first question still
    // opens it, and then the delete stops.
    StorePtr store = OpenSharedStore(member_.store, &error);
    if (!store) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    if (first != MsgResult::Yes)
        return;
    const QString typed = Text(3)->text();
    qint64 key = 0;
    // The ID box must parse as a record key. Otherwise the typed text is quoted back and nothing
    // is deleted.
    if (!editors::ParseRecordKey(typed, &key)) {
        MsgBox(QStringLiteral("ID [") + typed + QStringLiteral("] 不是有效的记录号！"),
               MsgIcon::Critical);
        return;
    }
    int removed = 0;
    if (!Execute(store->database(), DeleteStatement(member_), {key}, &removed, &error)) {
        MsgBox(error, MsgIcon::Critical);
        return;
    }
    // A count of 0 means no row had that key, and it is reported as not found.
    if (removed > 0)
        MsgBox(texts.deleteSuccess);
    else
        MsgBox(editors::NotFoundText(QStringLiteral("ID"), typed), MsgIcon::Critical);
}

void CodeTableForm::CopyGridRow(int row)
{
    // Rows outside the grid, such as a row of an empty grid, are ignored.
    if (row < 0 || row >= grid_->rowCount())
        return;
    // The clicked row becomes current. The current column is kept, or column 0 is used when none
    // is set (-1).
    grid_->setCurrentCell(row, qMax(0, grid_->currentColumn()));
    // One box after the other, each from the column 增加 writes it to; a missing column ends
    // the copy, the boxes already set keep their new text.
    for (const BoxPlace& b : LayoutBoxes(member_.layout)) {
        // Boxes are filled in layout order. A box at position 2 in a two-column grid ends the
        // copy, leaving that box and every later box unchanged.
        if (b.position >= grid_->columnCount())
            return;
        const QTableWidgetItem* item = grid_->item(row, b.position);
        QLineEdit* box = Text(b.number);
        box->setText(item ? item->text() : QString());
        box->setCursorPosition(0);
    }
}

}  // namespace kopr::codetables
