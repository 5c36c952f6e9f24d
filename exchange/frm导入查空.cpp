/*
 * Builds the import review window, fills its grid from one staging table and connects each button
 * to a refresh, delete or submit step. A refresh opens a Kopr connection, copies every field name
 * and every row's texts into StagingGridModel, drops the query and connection, then widens the
 * columns. Selecting a row copies its first two cells into Text1 and Text2, and a delete hands
 * Text1 to the delete step as its key. The one window lives in instance_, which closing or Unload
 * clears before the widget is deleted later.
 */
#include "frm导入查空.h"

#include "Database.h"
#include "Globals.h"
#include "ImportSubmits.h"
#include "Look.h"
#include "RecordDelete.h"
#include "Services.h"
#include "SubmitColumns.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

namespace kopr::exchange {

// The rows of the last refresh, read once into memory; the grid cannot edit them.
class StagingGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Both lists are swapped between the begin and end reset calls, so an attached view drops its
    // old rows and selection and then reads the new ones.
    void reset(QStringList headers, QList<QStringList> rows)
    {
        beginResetModel();
        headers_ = std::move(headers);
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: only the invisible root has rows or columns.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // value() gives an empty text for a column past the row's end, so a row shorter than the
        // headers shows blanks instead of failing.
        return rows_.at(index.row()).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Column names come from the headers list; vertical headers and other roles go to the base
        // class.
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return headers_.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // No ItemIsEditable flag, so the cells stay fixed even without the view's edit triggers.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QStringList headers_;
    QList<QStringList> rows_;
};

}  // namespace kopr::exchange

namespace {

// The same text serves as the table name in SQL, where refresh quotes it with QuoteIdent, and as
// the table a delete works on.
const QString kVehicleStaging = QStringLiteral("公告参数A");
const QString kChassisStaging = QStringLiteral("Korlan特商底盘A");

// Everything that differs between the vehicle and chassis deletes: the table, its key column and
// the two texts given to the delete step.
struct DeleteTexts {
    QString table;
    QString key;
    QString first;
    QString second;
};

// The two deletes' wordings stay as they always were: each names the other's table.
const DeleteTexts& deleteTexts(bool chassis)
{
    // Function-local statics are built on the first call and then kept, so the returned reference
    // outlives deleteRows and its check lambda.
    static const DeleteTexts vehicle{kVehicleStaging, QStringLiteral("Brevik编号"),
                                     QStringLiteral("是否删除表？"),
                                     QStringLiteral("删除Korlan特汽专用表的一条记录，请细心，不可恢复！")};
    static const DeleteTexts chassisTexts{kChassisStaging, QStringLiteral("车型号"),
                                          QStringLiteral("是否删除Korlan特汽专用表？"),
                                          QStringLiteral("删除表的一条记录，请细心，不可恢复！")};
    return chassis ? chassisTexts : vehicle;
}

}  // namespace

// QPointer empties itself when the form is destroyed, so instance_ never points at a deleted
// window.
QPointer<导入查空> 导入查空::instance_;

导入查空* 导入查空::Instance()
{
    // A new form is built on first use and again after a close or Unload has cleared the pointer.
    if (!instance_)
        instance_ = new 导入查空();
    return instance_;
}

导入查空* 导入查空::Existing()
{
    // Builds nothing, so this is null while no form is open.
    return instance_;
}

导入查空* 导入查空::Show()
{
    导入查空* form = Instance();
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void 导入查空::Unload()
{
    if (导入查空* form = instance_) {
        // The pointer is cleared before the deferred delete, so an Instance() call in between
        // builds a new form instead of returning the dying one.
        instance_ = nullptr;
        form->hide();
        form->deleteLater();
    }
}

导入查空::导入查空()
{
    setObjectName(QStringLiteral("导入查空"));
    setWindowTitle(QStringLiteral("导入查空"));
    // Sizes and places are given in twips and converted by Px and TwipRect.
    resize(kopr::Px(15240), kopr::Px(8865));

    model_ = new kopr::exchange::StagingGridModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("dgProList"));
    grid_->setGeometry(kopr::TwipRect(240, 240, 15015, 7815));
    grid_->setFont(kopr::SongTi(9));
    grid_->horizontalHeader()->setFont(kopr::SongTi(9));
    // Each row is as high as the font's line height plus 6 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    // Read-only: an edit in the grid would change staged rows past the delete's rights check.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With whole rows and at most one selected, rowSelected can take the first selected row as the
    // only one.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setModel(model_);
    // Connected after setModel, because setModel replaces the selection model; another setModel
    // would drop this connection.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { rowSelected(); });

    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(kopr::TwipRect(240, 8160, 855, 375));
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(kopr::TwipRect(1200, 8160, 735, 375));

    // The last argument sets visibility: only Command4, Command3 and Command6 are shown, while the
    // other five stay connected but cannot be clicked.
    connect(button("Command4", QStringLiteral("整车刷新"), 3240, 8160, 975, true),
            &QPushButton::clicked, this, [this] { RefreshVehicles(); });
    connect(button("Command3", QStringLiteral("向整车维护表提交数据"), 7200, 8160, 2295, true),
            &QPushButton::clicked, this, [] { kopr::exchange::RunVehicleSubmitStep(); });
    connect(button("Command6", QStringLiteral("整车删除"), 11520, 8160, 1335, true),
            &QPushButton::clicked, this, [this] { DeleteVehicles(); });
    connect(button("Command8", QStringLiteral("整车去空字段"), 13320, 8160, 1455, false),
            &QPushButton::clicked, this, [] { kopr::exchange::FillVehicleColumns(); });
    connect(button("Command1", QStringLiteral("底盘刷新"), 1440, 9000, 1095, false),
            &QPushButton::clicked, this, [this] { RefreshChassis(); });
    connect(button("Command5", QStringLiteral("向底盘维护表提交数据"), 4080, 9000, 2175, false),
            &QPushButton::clicked, this, [] { kopr::exchange::SubmitChassisRows(); });
    connect(button("Command7", QStringLiteral("底盘去空字段"), 7800, 9000, 1335, false),
            &QPushButton::clicked, this, [] { kopr::exchange::FillChassisColumns(); });
    connect(button("Command2", QStringLiteral("底盘删除"), 11880, 9000, 1215, false),
            &QPushButton::clicked, this, [this] { DeleteChassis(); });

    // Centres the window on the primary screen's free area; with no screen it keeps its default
    // place.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QPushButton* 导入查空::button(const char* name, const QString& caption, int left, int top,
                              int width, bool shown)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(kopr::TwipRect(left, top, width, 375));
    b->setVisible(shown);
    return b;
}

void 导入查空::closeEvent(QCloseEvent* event)
{
    // Closed, the screen is released; the next opening starts empty.
    if (instance_ == this)
        instance_ = nullptr;
    // The widget is deleted later, not at once, because it is still inside its own event handler.
    event->accept();
    deleteLater();
}

void 导入查空::RefreshVehicles()
{
    refresh(kVehicleStaging);
}

void 导入查空::RefreshChassis()
{
    refresh(kChassisStaging);
}

void 导入查空::refresh(const QString& table)
{
    QString error;
    // Each refresh gets its own connection; when the open fails it is null and error holds the
    // reason.
    kopr::db::ConnectionPtr connection = kopr::db::OpenKopr(&error);
    bool ok = false;
    QSqlQuery query;
    if (connection)
        query = connection->query(QStringLiteral("SELECT * FROM ") + kopr::db::QuoteIdent(table),
                                  {}, &ok);
    // A failed open and a refused query both end here with one critical box, and the grid keeps
    // its previous rows.
    if (!ok) {
        kopr::MsgBox(connection ? connection->lastError() : error, kopr::MsgIcon::Critical);
        return;
    }
    const QSqlRecord record = query.record();
    QStringList headers;
    for (int c = 0; c < record.count(); ++c)
        headers << record.fieldName(c);
    QList<QStringList> rows;
    while (query.next())
        rows << kopr::db::RowTexts(query, int(headers.size()));
    // The query is released before its connection, and then the connection itself, so no
    // connection stays open behind the grid.
    query = QSqlQuery();
    connection.reset();
    model_->reset(headers, rows);
    // Runs after the reset, so the widths measure the new texts.
    fitColumns();
}

void 导入查空::fitColumns()
{
    // Each column as wide as its name and its texts, so no column name is cut; a long text
    // makes its column no wider than kWidestColumn, unless the name needs more. The header
    // shortens a name that leaves less than 4 pixels of its label free, so a name's column
    // takes 4 pixels more than the header's own measure.
    constexpr int kWidestColumn = 400;
    constexpr int kNameRoom = 4;
    QHeaderView* header = grid_->horizontalHeader();
    // After this call each section is the larger of its name's hint and its widest text. Example:
    // a hint of 30 and texts of 20 give a section of 30, and the loop sets 34. A hint of 60 and
    // texts of 520 give 520, capped to 400, which beats 64.
    grid_->resizeColumnsToContents();
    for (int column = 0; column < header->count(); ++column) {
        const int name = header->sectionSizeHint(column) + kNameRoom;
        const int texts = std::min(header->sectionSize(column), kWidestColumn);
        header->resizeSection(column, std::max(name, texts));
    }
}

void 导入查空::rowSelected()
{
    const QModelIndexList rows = grid_->selectionModel()->selectedRows();
    // A cleared selection leaves both boxes as they were.
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    // Text1 gets column 0, which the delete takes as its key; no method here reads Text2.
    text1_->setText(model_->index(row, 0).data().toString());
    text2_->setText(model_->index(row, 1).data().toString());
}

void 导入查空::DeleteVehicles()
{
    deleteRows(false);
}

void 导入查空::DeleteChassis()
{
    deleteRows(true);
}

void 导入查空::deleteRows(bool chassis)
{
    const DeleteTexts& texts = deleteTexts(chassis);
    // The box's text exactly as typed or selected; an empty box is the empty text, never NULL.
    kopr::RecordDelete step{texts.first, texts.second, texts.table, text1_->text(),
                            QStringLiteral("记录删除成功！")};
    step.key = kopr::RecordDelete::Key::Text;
    step.keyColumn = texts.key;
    // The chassis delete works on SharedConnection and leaves it open; the other on its own.
    step.sharedConnection = chassis;
    // check asks HasColumns whether the table holds the key column, on the connection the delete
    // step passes in; error receives the reason on failure.
    step.check = [&texts](kopr::db::Connection& connection, QString* error) {
        return kopr::exchange::HasColumns(connection, texts.table, {texts.key}, error);
    };
    kopr::DeleteRecordAfterQuestions(step);
}
