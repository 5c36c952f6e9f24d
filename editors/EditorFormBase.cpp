/*
 * Builds the shared window of the record editors from a Design and the field map, and holds the
 * steps the concrete editors share. The window has 160 boxes, three editable combos, an optional
 * date picker, captions, a cargo-box preset grid and the side-panel buttons. BindRow fills the
 * boxes, combos and grid from one table row and its presets. The add and update steps read the
 * boxes back through the column-source tables and write them through a connection opened for that
 * step, while the delete steps go through the reopened shared connection. The grid shows either
 * the bound presets or, after 刷新, a separately owned side recordset; selectGridRow and the move
 * steps keep that recordset's position in step with the grid's current row. An application-wide
 * event filter turns each key press in the window into one HandleKey call.
 */
#include "EditorFormBase.h"

#include "Database.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "Look.h"
#include "Services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>

namespace kopr::editors {
namespace {

// Kept for the whole program, not per editor: SetListSeriesCode writes it and ListSeriesCode reads
// it back.
QString g_listSeriesCode;

const QString kAskText = QStringLiteral("你确定此操作吗？");
const QString kCrLf = QStringLiteral("\r\n");
const QString kHint = QStringLiteral("提示");
// Background given to the boxes that CopyCargoBoxRow has just filled from a preset.
const QColor kGreen(0, 255, 0);

// Puts the fixed question, the phrase and two line breaks into one warning box; only OK counts as
// yes, so Cancel or closing the box gives false.
bool Confirm(const QString& phrase)
{
    return MsgBox(kAskText + kCrLf + phrase + kCrLf, MsgIcon::Warning, MsgButtons::OkCancel, kHint)
           == MsgResult::Ok;
}

// Column lookup ignores case and returns the first match, or -1 when no name matches.
int ColumnIndex(const QStringList& columns, const QString& column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reads every row of a query into a SideRecordset.
bool ReadRows(db::Connection& connection, const QString& sql, const QVariantList& values,
              SideRecordset* out, QString* error)
{
    // On failure *out is left untouched, so a caller's earlier rows survive a failed read.
    bool ok = false;
    QSqlQuery query = connection.query(sql, values, &ok);
    if (!ok) {
        if (error)
            *error = connection.lastError();
        return false;
    }
    const db::Rows read = db::ReadRows(query);
    SideRecordset rows;
    rows.columns = read.columns;
    rows.rows = read.rows;
    *out = rows;
    return true;
}

// Every preset column in physical order for the one model bound to the placeholder, ordered by ID,
// so the grid rows keep their insertion order.
QString CargoBoxSelect()
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
        .arg(db::QuoteIdents(CargoBoxTableColumns()), db::QuoteIdent(QStringLiteral("大箱")),
             db::QuoteIdent(QStringLiteral("车辆型号")), db::QuoteIdent(QStringLiteral("ID")));
}

// Sets the Base role, which fills the edit area of a line edit; autofill makes the widget paint
// that colour itself.
void SetBackColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<QVariant> SideRecordset::value(int row, const QString& column) const
{
    // Gives nullopt both for an unknown column name and for a row outside 0..count-1, so a caller
    // cannot mistake a missing column for an empty value.
    const int c = ColumnIndex(columns, column);
    if (c < 0 || row < 0 || row >= count())
        return std::nullopt;
    return rows.at(row).value(c);
}

std::optional<QVariant> SideRecordset::value(const QString& column) const
{
    // Reads at the recordset's current position, so a position before the first row or after the
    // last gives nullopt.
    return value(position, column);
}

void ReportFailure(const QString& description)
{
    // An empty description, for example an empty lastError, still produces a message, the generic
    // failure text.
    MsgBox(description.isEmpty() ? QStringLiteral("操作失败") : description, MsgIcon::Critical);
}

QString NotFoundText(const QString& item, const QString& value)
{
    // For example item "ID" and value "42" give "ID [42] 没有找到！".
    return item + QStringLiteral(" [") + value + QStringLiteral("] 没有找到！");
}

void SetListSeriesCode(const QString& code) { g_listSeriesCode = code; }
QString ListSeriesCode() { return g_listSeriesCode; }

// Accepts only plain decimal digits after trimming, so "-3", "+3", "4.0" and "" are refused. The
// limit of 18 digits keeps every accepted text below the qint64 maximum, which has 19 digits. For
// example "  42 " gives 42.
bool ParseRecordKey(const QString& text, qint64* key)
{
    const QString trimmed = TrimBlanks(text);
    if (trimmed.isEmpty() || trimmed.size() > 18)
        return false;
    for (const QChar ch : trimmed)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return false;
    // key may be null; the text is still checked, so the call can serve as a test alone.
    if (key)
        *key = value;
    return true;
}

// ---------------------------------------------------------------------------------------------

EditorFormBase::EditorFormBase(const Design& design, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // The form is deleted when it closes, so callers must not keep a pointer to it past its close.
    setAttribute(Qt::WA_DeleteOnClose);
    build(design);
    // Watching the whole application lets key presses sent to any child of this window reach
    // eventFilter; the destructor removes the filter again.
    qApp->installEventFilter(this);
}

EditorFormBase::~EditorFormBase()
{
    // qApp may already be gone when the last forms are destroyed at shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
}

QRect EditorFormBase::boxPlaceTwips(int index) const
{
    const EditorField& f = EditorFieldMap()[size_t(index)];
    // Box 0 is 255 twips high and every other box 285, as the field map states.
    return QRect(f.left, f.top, f.width, index == 0 ? 255 : 285);
}

QString EditorFormBase::boxCaption(int index) const
{
    return QString::fromUtf8(EditorFieldMap()[size_t(index)].caption);
}

void EditorFormBase::build(const Design& design)
{
    setObjectName(design.objectName);
    setWindowTitle(design.caption);
    // The client size is designed in twips and converted to pixels; the window cannot be resized.
    setFixedSize(Px(design.clientTwips.width()), Px(design.clientTwips.height()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, design.background);
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(SongTi(9));

    auto* label1 = new QLabel(this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(TwipRect(design.panelTwips.x(), design.panelTwips.y(),
                                 design.panelTwips.width(), design.panelTwips.height()));
    // An invalid panel colour leaves Label1 transparent over the form background.
    if (design.panelColor.isValid()) {
        QPalette p = label1->palette();
        p.setColor(QPalette::Window, design.panelColor);
        label1->setPalette(p);
        label1->setAutoFillBackground(true);
    }

    // Captions: one label per distinct caption of a row; a box that shares the caption of an
    // earlier box on the same row (or of the date picker) gets none of its own.
    struct Placed {
        QString caption;
        int top;
    };
    QList<Placed> placed;
    // Labels are numbered lblLabels(0), lblLabels(1), … in the order they are created, and skipped
    // captions take no number.
    int labelIndex = 0;
    // A caption already placed with the same text at the same top in twips is not placed again, so
    // boxes that share a row and a caption share one label.
    auto addCaption = [&](const QString& caption, const QRect& beside, bool below) {
        for (const Placed& p : placed)
            if (p.caption == caption && p.top == beside.y())
                return;
        placed.append({caption, beside.y()});
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("lblLabels(%1)").arg(labelIndex++));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label ends 30 twips left of its box and is at most 1920 twips wide. A box at left
        // 1500 gets width 1440 and x 30; a box at left 3000 gets width 1920 and x 1050.
        const int width = qMin(1920, qMax(0, beside.x() - 60));
        label->setGeometry(TwipRect(beside.x() - width - 30, beside.y(), width, beside.height()));
        // Captions of boxes placed under the client area are created but hidden, like their boxes.
        label->setVisible(!below);
        // Lowered so that a label overlapping a box never covers it.
        label->lower();
    };

    const auto& combosMap = EditorCombos();
    // The picker's place in twips; its caption is placed against this rectangle too.
    const QRect pickerPlace(4680, 780, 1575, 255);
    if (design.datePicker) {
        picker_ = new QDateEdit(this);
        picker_->setObjectName(QStringLiteral("DTPicker1"));
        picker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker_->setCalendarPopup(true);
        picker_->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
        // A fixed start date; HandleKey replaces it with today's date on the first key press in
        // the window.
        picker_->setDate(QDate(2010, 3, 3));
        picker_->setGeometry(
            TwipRect(pickerPlace.x(), pickerPlace.y(), pickerPlace.width(), pickerPlace.height()));
    }
    for (const ComboField& c : combosMap) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("Combo%1").arg(c.number));
        combo->setEditable(true);
        // Text typed into a combo never becomes a new list item; the combos only carry text.
        combo->setInsertPolicy(QComboBox::NoInsert);
        const QRect place(c.left, c.top, c.width, 300);
        combo->setGeometry(TwipRect(place.x(), place.y(), place.width(), place.height()));
        // combos_ is indexed by number minus one, so Combo(1) is 排量.
        combos_[size_t(c.number - 1)] = combo;
    }

    // The boxes, in one loop over the field map.
    for (int i = 0; i < kEditorBoxCount; ++i) {
        const EditorField& f = EditorFieldMap()[size_t(i)];
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(i));
        // A design may move a box; an empty rectangle, including when no boxPlace is given, keeps
        // the field map's place.
        QRect place = design.boxPlace ? design.boxPlace(i) : QRect();
        if (place.isEmpty())
            place = boxPlaceTwips(i);
        box->setGeometry(TwipRect(place.x(), place.y(), place.width(), place.height()));
        box->setVisible(!f.belowView);
        boxes_[size_t(i)] = box;
        // Box 153 gets no caption from the map; Label2 stands beside it.
        if (i == 153)
            continue;  // captioned by Label2
        // "签发日期:" stands before the date picker and box 30: its caption takes box 30's turn.
        if (i == 30 && picker_)
            addCaption(QStringLiteral("签发日期:"), pickerPlace, false);
        QString caption = design.boxCaption ? design.boxCaption(i) : QString();
        if (caption.isEmpty())
            caption = boxCaption(i);
        addCaption(caption, place, f.belowView);
    }
    // Combo captions come after every box caption, so a combo that shares text and top with a box
    // shares that box's label.
    for (const ComboField& c : combosMap)
        addCaption(QString::fromUtf8(c.caption), QRect(c.left, c.top, c.width, 300), false);

    label2_ = new QLabel(QStringLiteral("倒挡"), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setWordWrap(true);  // one character a line: the caption is narrower than two
    label2_->setGeometry(TwipRect(design.label2Twips.x(), design.label2Twips.y(),
                                  design.label2Twips.width(), design.label2Twips.height()));
    label2_->lower();
    // Label1 is lowered last, so the panel lies under Label2 and under every other control.
    label1->lower();

    // The cargo-box grid with its designed columns.
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("dgProList"));
    grid_->setGeometry(TwipRect(design.gridTwips.x(), design.gridTwips.y(),
                                design.gridTwips.width(), design.gridTwips.height()));
    grid_->setColumnCount(int(CargoBoxGridColumns().size()));
    QStringList headers;
    for (const GridColumn& c : CargoBoxGridColumns())
        headers << QString::fromUtf8(c.caption);
    grid_->setHorizontalHeaderLabels(headers);
    // The grid is read-only and selects one whole row at a time; its rows are only ever changed
    // through showGridRows.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    // A click both moves the side recordset's position, when the grid shows it, and copies that
    // preset into the boxes.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
        selectGridRow(row);
        CopyCargoBoxRow();
    });

    auto button = [this](const char* name, const QString& caption, const QRect& twips) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));
        return b;
    };
    connect(button("Command1", QStringLiteral("数据维护"), design.command1Twips),
            &QPushButton::clicked, this, &EditorFormBase::AddCargoBoxPreset);
    connect(button("Command7", QStringLiteral("修改"), design.command7Twips),
            &QPushButton::clicked, this, &EditorFormBase::OpenCargoBoxForm);
    connect(button("Command2", QStringLiteral("刷新"), design.command2Twips),
            &QPushButton::clicked, this, &EditorFormBase::ShowCargoBoxPresets);
    // The displacement and engine maker buttons have fixed places; only the cargo-box buttons take
    // theirs from the design.
    connect(button("Command3", QStringLiteral("维护"), QRect(8040, 1140, 495, 255)),
            &QPushButton::clicked, this, &EditorFormBase::AddDisplacementEntry);
    connect(button("Command4", QStringLiteral("删除"), QRect(8640, 1140, 615, 285)),
            &QPushButton::clicked, this, &EditorFormBase::DeleteDisplacementEntry);
    connect(button("Command9", QStringLiteral("维护"), QRect(5160, 8520, 495, 255)),
            &QPushButton::clicked, this, &EditorFormBase::AddEngineMakerEntry);
    connect(button("Command8", QStringLiteral("删除"), QRect(5160, 8760, 495, 285)),
            &QPushButton::clicked, this, &EditorFormBase::DeleteEngineMakerEntry);
}

// ---------------------------------------------------------------------------------------------

QLineEdit* EditorFormBase::txtFields(int index) const
{
    // Out-of-range indexes give null, and every box helper below then reads "" or does nothing.
    return index >= 0 && index < kEditorBoxCount ? boxes_[size_t(index)] : nullptr;
}

QComboBox* EditorFormBase::Combo(int number) const
{
    return number >= 1 && number <= 3 ? combos_[size_t(number - 1)] : nullptr;
}

QString EditorFormBase::BoxText(int index) const
{
    QLineEdit* box = txtFields(index);
    return box ? box->text() : QString();
}

void EditorFormBase::SetBoxText(int index, const QString& text)
{
    if (QLineEdit* box = txtFields(index)) {
        box->setText(text);
        // Without this a long value would show its end after setText.
        box->setCursorPosition(0);  // a long value shows its beginning, not its end
    }
}

QString EditorFormBase::ComboText(int number) const
{
    QComboBox* combo = Combo(number);
    return combo ? combo->currentText() : QString();
}

void EditorFormBase::SetComboText(int number, const QString& text)
{
    if (QComboBox* combo = Combo(number)) {
        combo->setEditText(text);
        if (QLineEdit* edit = combo->lineEdit())
            edit->setCursorPosition(0);
    }
}

QColor EditorFormBase::BoxBackColor(int index) const
{
    QLineEdit* box = txtFields(index);
    // An index without a box gives an invalid QColor.
    return box ? box->palette().color(QPalette::Base) : QColor();
}

QColor EditorFormBase::ComboBackColor(int number) const
{
    QComboBox* combo = Combo(number);
    return combo ? combo->palette().color(QPalette::Base) : QColor();
}

void EditorFormBase::markBox(int index, const QColor& color)
{
    if (QLineEdit* box = txtFields(index))
        SetBackColor(box, color);
}

void EditorFormBase::markCombo(int number, const QColor& color)
{
    if (QComboBox* combo = Combo(number)) {
        SetBackColor(combo, color);
        if (combo->lineEdit())
            SetBackColor(combo->lineEdit(), color);
    }
}

// The form is centred on the primary screen only on its first show; later shows keep the place the
// user left it at.
void EditorFormBase::ShowEditor()
{
    if (!shownOnce_) {
        shownOnce_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Binding

bool EditorFormBase::BindRow(const QString& table, qint64 id, QString* error)
{
    // Every read happens before any control changes, so a failed or missing row leaves the form
    // exactly as it was.
    QString err;
    db::ConnectionPtr connection = db::OpenKopr(&err);
    if (!connection) {
        if (error)
            *error = err;
        return false;
    }
    SideRecordset record;
    if (!ReadRows(*connection,
                  QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                      .arg(db::QuoteIdent(table), db::QuoteIdent(QStringLiteral("ID"))),
                  {id}, &record, error))
        return false;
    if (record.rows.isEmpty()) {
        if (error)
            *error = NotFoundText(QStringLiteral("ID"), QString::number(id));
        return false;
    }
    // The row's own series code selects the presets; a row without that column yields an empty
    // QVariant here.
    const QString series =
        db::Text(record.value(0, QStringLiteral("车型系列名称代号")).value_or(QVariant()));
    SideRecordset presets;
    if (!ReadRows(*connection, CargoBoxSelect(), {series}, &presets, error))
        return false;

    boundRows_ = presets;
    // The grid goes back to the bound presets; a side recordset loaded earlier is kept but no
    // longer shown.
    gridShowsSide_ = false;
    showGridRows(boundRows_);
    // Boxes whose column the row lacks receive the text of an empty QVariant.
    for (int i = 0; i < kEditorBoxCount; ++i)
        SetBoxText(i, db::Text(record.value(0, FieldColumn(i)).value_or(QVariant())));
    for (const ComboField& c : EditorCombos())
        SetComboText(c.number,
                     db::Text(record.value(0, QString::fromUtf8(c.column)).value_or(QVariant())));
    return true;
}

const SideRecordset& EditorFormBase::GridRows() const
{
    // The side recordset is used only while the grid shows it and it exists; otherwise the bound
    // presets are.
    return gridShowsSide_ && side_ ? *side_ : boundRows_;
}

void EditorFormBase::showGridRows(const SideRecordset& rows)
{
    grid_->clearContents();
    grid_->setRowCount(rows.count());
    const auto& designed = CargoBoxGridColumns();
    for (int c = 0; c < int(designed.size()); ++c) {
        // Designed columns are found by name, ignoring case; a column missing from the rows leaves
        // blank cells rather than failing.
        const int source = ColumnIndex(rows.columns, QString::fromUtf8(designed[size_t(c)].column));
        for (int r = 0; r < rows.count(); ++r) {
            const QString text = source < 0 ? QString() : db::Text(rows.rows.at(r).value(source));
            grid_->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    // The current row follows the recordset's position only when that position is on a row.
    if (rows.count() > 0 && !rows.bof() && !rows.eof())
        grid_->setCurrentCell(rows.position, 0);
}

void EditorFormBase::selectGridRow(int row)
{
    if (row >= 0 && row < grid_->rowCount())
        grid_->setCurrentCell(row, qMax(0, grid_->currentColumn()));
    // Only the side recordset has its position moved; the bound presets are shown without one.
    if (gridShowsSide_ && side_ && row >= 0 && row < side_->count())
        side_->position = row;
}

// ---------------------------------------------------------------------------------------------
// Shared steps of the concrete editors

QString EditorFormBase::cargoBoxModel() const
{
    return BoxText(kSeriesCodeBox);
}

QString EditorFormBase::issueDateText() const
{
    // With a picker the issue date is its date as yyyy-MM-dd; without one it is box 30's text as
    // typed.
    if (picker_)
        return picker_->date().toString(QStringLiteral("yyyy-MM-dd"));
    return BoxText(30);
}

QString EditorFormBase::sourceText(const ValueSource& source) const
{
    switch (source.kind) {
    case ValueSource::Box:
        return BoxText(source.number);
    case ValueSource::Combo:
        return ComboText(source.number);
    case ValueSource::IssueDate:
        return issueDateText();
    case ValueSource::Fixed:
        return QString::fromUtf8(source.fixed);
    }
    // Reached only for a kind value outside the four listed, which gives empty text.
    return QString();
}

bool EditorFormBase::insertIssueRow(const QString& table, QString* error) const
{
    // The guard lives until the function returns, covering the whole write.
    const db::WriteStep writing;
    QStringList columns;
    QVariantList values;
    for (const ColumnSource& c : IssueColumns()) {
        columns << QString::fromUtf8(c.column);
        // Every value is trimmed before it is stored, in the order of IssueColumns.
        values << TrimBlanks(sourceText(c.source));
    }
    db::ConnectionPtr connection = db::OpenKopr(error);
    if (!connection)
        return false;
    if (!connection->insertRow(table, columns, values)) {
        if (error)
            *error = connection->lastError();
        return false;
    }
    return true;
}

bool EditorFormBase::AskDeleteTwice(bool* firstYes)
{
    // Both questions are always asked, whatever the first answer. The result is the second answer,
    // and the first only comes back through firstYes: No then OK returns true with firstYes false.
    const MsgResult first =
        MsgBox(QStringLiteral("是否删除维护数据表？"), MsgIcon::Information, MsgButtons::YesNo, kHint);
    const MsgResult second =
        MsgBox(kAskText + kCrLf + QStringLiteral("删除维护数据表的一条记录，请细心，不可恢复！") + kCrLf,
               MsgIcon::Warning, MsgButtons::OkCancel, kHint);
    if (firstYes)
        *firstYes = first == MsgResult::Yes;
    return second == MsgResult::Ok;
}

bool EditorFormBase::RecordKeyOrRefuse(qint64* key) const
{
    if (ParseRecordKey(BoxText(0), key))
        return true;
    // The box's untrimmed text is echoed in the refusal.
    MsgBox(QStringLiteral("ID [") + BoxText(0) + QStringLiteral("] 不是有效的记录号！"),
           MsgIcon::Critical);
    return false;
}

void EditorFormBase::addIssueRowAfterAsking(const QString& table, const QString& prompt,
                                            const QString& success)
{
    // Cancel ends the step before any connection is opened.
    if (!Confirm(prompt))
        return;
    QString error;
    if (!insertIssueRow(table, &error)) {
        ReportFailure(error);
        return;
    }
    MsgBox(success, MsgIcon::Information);
}

void EditorFormBase::updateRecordColumns(const QString& table, const QString& success)
{
    qint64 key = 0;
    if (!RecordKeyOrRefuse(&key))
        return;
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection) {
        ReportFailure(error);
        return;
    }
    db::Connection& c = *connection;
    const QString quotedTable = db::QuoteIdent(table);
    const QString idColumn = db::QuoteIdent(QStringLiteral("ID"));
    bool missing = false;
    // The count and all 141 column updates run in one transaction, and a false return from the
    // lambda makes it report failure.
    const bool done = c.transaction([&] {
        bool ok = false;
        const QVariant found = c.scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(quotedTable, idColumn), {key},
            &ok);
        if (!ok)
            return false;
        // A missing row is flagged separately so it is reported as not found rather than as a
        // database failure.
        if (found.toLongLong() == 0) {
            missing = true;
            return false;
        }
        // The 141 update columns and their sources: values as typed, box 1 into 条形码 only.
        for (const ColumnSource& column : ParameterUpdateColumns()) {
            // One UPDATE per column, with values as typed (not trimmed, unlike the add step). The
            // first failing column stops the loop.
            if (!c.updateRow(table, {QString::fromUtf8(column.column)}, {sourceText(column.source)},
                             QStringLiteral("ID"), key))
                return false;
        }
        return true;
    });
    // Checked before done, because a missing row also leaves done false. For example key 42 gives
    // "ID [42] 没有找到！".
    if (missing) {
        MsgBox(NotFoundText(QStringLiteral("ID"), QString::number(key)));
        return;
    }
    if (!done) {
        ReportFailure(c.lastError());
        return;
    }
    MsgBox(success, MsgIcon::Information);
}

// The shared connection is reopened whenever the second answer is OK, but the result is true only
// when the first answer was Yes as well.
bool EditorFormBase::confirmDeleteAndReopen()
{
    bool firstYes = false;
    if (!AskDeleteTwice(&firstYes))
        return false;
    const db::WriteStep writing;
    QString error;
    if (!ReopenSharedConnection(&error)) {
        ReportFailure(error);
        return false;
    }
    return firstYes;
}

void EditorFormBase::deleteRecord(const QString& table)
{
    if (!confirmDeleteAndReopen())
        return;
    qint64 key = 0;
    if (!RecordKeyOrRefuse(&key))
        return;
    deleteMatchingRows(table, QStringLiteral("ID"), key);
}

void EditorFormBase::deleteMatchingRows(const QString& table, const QString& column,
                                        const QVariant& key)
{
    int affected = 0;
    // Goes through the shared connection reopened by confirmDeleteAndReopen and removes every row
    // whose column equals key.
    if (!SharedConnection->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                    .arg(db::QuoteIdent(table), db::QuoteIdent(column)),
                                {key}, &affected)) {
        ReportFailure(SharedConnection->lastError());
        return;
    }
    // Zero affected rows means nothing matched and shows the not-found text with the key's string
    // form.
    if (affected == 0) {
        MsgBox(NotFoundText(column, key.toString()));
        return;
    }
    MsgBox(QStringLiteral("一条维护数据记录删除成功！"));
}

// ---------------------------------------------------------------------------------------------
// Side panel

void EditorFormBase::AddCargoBoxPreset()
{
    if (!Confirm(QStringLiteral("货箱尺寸及其他项目维护表")))
        return;
    QStringList columns{QStringLiteral("车辆型号")};
    // The preset is keyed by the trimmed series code of box 5, followed by the 13 paired columns
    // in copy order.
    QStringList values{TrimBlanks(BoxText(kSeriesCodeBox))};
    for (const CargoBoxPair& p : CargoBoxPairs()) {
        columns << QString::fromUtf8(p.column);
        values << TrimBlanks(BoxText(p.box));
    }
    addSideEntry(QStringLiteral("大箱"), columns, values,
                 QStringLiteral("货箱尺寸及其他项目维护表维护成功"));
}

void EditorFormBase::AddDisplacementEntry()
{
    if (!Confirm(QStringLiteral("维护排量维护表")))
        return;
    addSideEntry(QStringLiteral("排量"),
                 {QStringLiteral("车辆型号名称代号"), QStringLiteral("排量")},
                 {TrimBlanks(BoxText(kSeriesCodeBox)), TrimBlanks(ComboText(1))},
                 QStringLiteral("排量项目维护表维护成功"));
}

void EditorFormBase::AddEngineMakerEntry()
{
    if (!Confirm(QStringLiteral("维护发动机制造商表")))
        return;
    addSideEntry(QStringLiteral("发动机制造商"),
                 {QStringLiteral("车辆型号名称代号"), QStringLiteral("发动机型号"),
                  QStringLiteral("发动机制造商")},
                 {TrimBlanks(BoxText(kSeriesCodeBox)), TrimBlanks(ComboText(3)),
                  TrimBlanks(ComboText(2))},
                 QStringLiteral("发动机制造商项目维护表维护成功"));
}

void EditorFormBase::addSideEntry(const QString& table, const QStringList& columns,
                                  const QStringList& values, const QString& success)
{
    // Each side entry is written through its own connection, opened for this step only.
    const db::WriteStep writing;
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection) {
        ReportFailure(error);
        return;
    }
    QVariantList bound;
    // Values are bound in column order; columns and values must have the same length, since
    // values.at(i) is read for every column.
    for (int i = 0; i < columns.size(); ++i)
        bound << values.at(i);
    if (!connection->insertRow(table, columns, bound)) {
        ReportFailure(connection->lastError());
        return;
    }
    MsgBox(success);
}

void EditorFormBase::DeleteDisplacementEntry()
{
    deleteSideEntry(QStringLiteral("排量"), QStringLiteral("排量"), ComboText(1));
}

void EditorFormBase::DeleteEngineMakerEntry()
{
    deleteSideEntry(QStringLiteral("发动机制造商"), QStringLiteral("发动机型号"), ComboText(3));
}

void EditorFormBase::deleteSideEntry(const QString& table, const QString& column,
                                     const QString& value)
{
    // The step stops here unless PassGate allows it, before either question is asked.
    if (!PassGate({4, 0, 6}))
        return;
    if (!confirmDeleteAndReopen())
        return;
    // Stored values are trimmed, so the combo's text is trimmed to find them again.
    deleteMatchingRows(table, column, TrimBlanks(value));
}

void EditorFormBase::ShowCargoBoxPresets()
{
    QString error;
    db::ConnectionPtr connection = db::OpenKopr(&error);
    if (!connection) {
        ReportFailure(error);
        return;
    }
    // The new rows replace side_ only after a successful read, so a failed 刷新 keeps the earlier
    // side recordset.
    auto rows = std::make_unique<SideRecordset>();
    // Presets are stored with the model trimmed, so the model is trimmed to find them again.
    if (!ReadRows(*connection, CargoBoxSelect(), {TrimBlanks(cargoBoxModel())}, rows.get(),
                  &error)) {
        ReportFailure(error);
        return;
    }
    side_ = std::move(rows);
    // From now on the grid, the arrow keys and clicks work on these rows.
    gridShowsSide_ = true;
    showGridRows(*side_);
}

void EditorFormBase::OpenCargoBoxForm()
{
    // The full preset form is opened by its registered name; this form is not changed.
    ShowForm(QStringLiteral("大箱"));
}

void EditorFormBase::CopyCargoBoxRow()
{
    const SideRecordset& rows = GridRows();
    // The grid's current row picks the preset, whichever recordset the grid shows.
    const int row = grid_->currentRow();
    if (row < 0 || row >= rows.count())
        return;
    // Every value is read by its column name before any box changes, so a missing column
    // leaves the boxes as they were.
    QStringList texts;
    for (const CargoBoxPair& p : CargoBoxPairs()) {
        const QString column = QString::fromUtf8(p.column);
        const std::optional<QVariant> value = rows.value(row, column);
        if (!value) {
            ReportFailure(NotFoundText(QStringLiteral("列"), column));
            return;
        }
        texts << db::Text(*value);
    }
    for (size_t i = 0; i < CargoBoxPairs().size(); ++i)
        SetBoxText(CargoBoxPairs()[i].box, texts.at(int(i)));
    // Marking happens only after all 13 boxes are filled, and the green stays until something else
    // recolours the box.
    for (const CargoBoxPair& p : CargoBoxPairs())
        markBox(p.box, kGreen);
}

// ---------------------------------------------------------------------------------------------
// Keys and the side recordset

bool EditorFormBase::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are looked at, and the filter always returns false, so every event still
    // reaches its control.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys for other windows are ignored, because the filter sees the whole application's events.
    if (!widget || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A key the focused control ignores travels on to its parents as the same event: the
    // handler runs only for its first receiver.
    const bool travelling = event == lastKeyEvent_ && lastKeyReceiver_
                            && widget != lastKeyReceiver_ && widget->isAncestorOf(lastKeyReceiver_)
                            && key->key() == lastKey_ && key->modifiers() == lastModifiers_;
    // The last event, its receiver and its key are remembered so the next call can tell a
    // propagated copy from a new press.
    lastKeyEvent_ = event;
    lastKeyReceiver_ = widget;
    lastKey_ = key->key();
    lastModifiers_ = key->modifiers();
    if (!travelling)
        HandleKey(key->key(), key->modifiers());
    return false;
}

void EditorFormBase::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt are compared; other modifier flags do not change the choice.
    const Qt::KeyboardModifiers shift =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Ctrl must be the only one of the three: Ctrl+Up goes to the first row, while Ctrl+Shift+Up
    // steps back one row.
    const bool ctrlAlone = shift == Qt::ControlModifier;
    // Before the first "刷新", and after one that found no preset, there is nothing to move: the
    // key only reaches the focused control.
    if (!side_ || side_->count() == 0)
        key = 0;
    switch (key) {
    case Qt::Key_End:
        moveLast();
        break;
    case Qt::Key_Home:
        moveFirst();
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        ctrlAlone ? moveFirst() : movePrevious();
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        ctrlAlone ? moveLast() : moveNext();
        break;
    default:
        break;
    }
    // Any key press in the window, ordinary typing included, resets the picker to today.
    if (picker_)
        picker_->setDate(QDate::currentDate());
}

void EditorFormBase::moveFirst()
{
    if (!side_)
        return;
    // With no rows the position is left as it is.
    if (side_->count() > 0)
        side_->position = 0;
    if (gridShowsSide_ && side_->count() > 0)
        grid_->setCurrentCell(side_->position, qMax(0, grid_->currentColumn()));
}

void EditorFormBase::moveLast()
{
    if (!side_)
        return;
    if (side_->count() > 0)
        side_->position = side_->count() - 1;
    if (gridShowsSide_ && side_->count() > 0)
        grid_->setCurrentCell(side_->position, qMax(0, grid_->currentColumn()));
}

void EditorFormBase::moveNext()
{
    if (!side_)
        return;
    // A step that lands past the last row beeps and returns to the last row, so the position
    // always stays on a row while there are rows.
    if (!side_->eof())
        ++side_->position;
    if (side_->position >= side_->count() && side_->count() > 0) {
        Beeps().beep();
        side_->position = side_->count() - 1;
    }
    if (gridShowsSide_ && side_->count() > 0)
        grid_->setCurrentCell(side_->position, qMax(0, grid_->currentColumn()));
}

void EditorFormBase::movePrevious()
{
    if (!side_)
        return;
    // Same as moveNext but toward the first row: stepping before row 0 beeps and returns to 0.
    if (!side_->bof())
        --side_->position;
    if (side_->position < 0 && side_->count() > 0) {
        Beeps().beep();
        side_->position = 0;
    }
    // The grid follows the position only while it shows the side recordset; otherwise only the
    // recordset moves.
    if (gridShowsSide_ && side_->count() > 0)
        grid_->setCurrentCell(side_->position, qMax(0, grid_->currentColumn()));
}

void EditorFormBase::closeEvent(QCloseEvent* event)
{
    // Every override cursor still pushed is popped, so a cursor set during a step is not left
    // behind once the form closes.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QWidget::closeEvent(event);
}

}  // namespace kopr::editors
