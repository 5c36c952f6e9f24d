/*
 * Keeps a grid of texts as a list of rows, each row holding exactly cols_ strings; row 0 and
 * column 0 count as fixed cells with their own background. Every setter brackets its change with
 * the model's insert, remove, reset or dataChanged signals, so attached views stay current.
 * MakeFlexGridView builds a header-less, read-only view over a grid and refits the column widths
 * after each Reset.
 */
#include "FlexGrid.h"

#include <QHeaderView>
#include <QPalette>
#include <QTableView>

#include <algorithm>

namespace kopr::exchange {

namespace {

// The grid's designed look: rows one text line high, columns of 64 pixels until a fill.
constexpr int kColumnWidth = 64;

}  // namespace

// A new grid has two rows and two columns of empty texts; fixed cells take the palette's button
// colour and the others white.
FlexGrid::FlexGrid(QObject* parent)
    : QAbstractTableModel(parent),
      fixed_(QPalette().color(QPalette::Button)),
      cell_(Qt::white)
{
    cols_ = 2;
    cells_ = {QStringList(2), QStringList(2)};
}

void FlexGrid::SetRows(int rows)
{
    // Negative counts are treated as zero.
    rows = std::max(rows, 0);
    const int now = Rows();
    if (rows == now)
        return;
    if (rows > now) {
        beginInsertRows({}, now, rows - 1);
        // Every new row gets cols_ empty texts, so TextMatrix can index any column.
        while (cells_.size() < rows)
            cells_.append(QStringList(cols_));
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, now - 1);
        cells_.resize(rows);
        endRemoveRows();
    }
}

void FlexGrid::SetCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols == cols_)
        return;
    if (cols > cols_)
        beginInsertColumns({}, cols_, cols - 1);
    else
        beginRemoveColumns({}, cols, cols_ - 1);
    // Taken before cols_ changes, so the end call matches the begin call chosen above it.
    const bool growing = cols > cols_;
    for (QStringList& row : cells_)
        row.resize(cols);
    cols_ = cols;
    if (growing)
        endInsertColumns();
    else
        endRemoveColumns();
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    // Reads out of range give the empty text, and SetTextMatrix ignores writes out of range.
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_)
        return QString();
    return cells_.at(row).at(col);
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= cols_)
        return;
    cells_[row][col] = text;
    const QModelIndex at = index(row, col);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

// Each row is padded or cut to cols: with cols 3, a row of 5 texts keeps its first 3 and a row of
// 1 gains 2 empty ones.
void FlexGrid::Reset(int cols, QList<QStringList> rows)
{
    beginResetModel();
    cols_ = std::max(cols, 0);
    for (QStringList& row : rows)
        row.resize(cols_);
    cells_ = std::move(rows);
    endResetModel();
}

void FlexGrid::SetFixedColor(const QColor& color)
{
    fixed_ = color;
    // Only the background role is refreshed, and nothing is sent for an empty grid.
    if (Rows() > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(Rows() - 1, cols_ - 1), {Qt::BackgroundRole});
}

int FlexGrid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Rows();
}

int FlexGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cols_;
}

QVariant FlexGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Example: cell (0, 3) and cell (5, 0) are fixed; cell (1, 1) takes cell_.
    const bool fixed = index.row() == 0 || index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return TextMatrix(index.row(), index.column());
    case Qt::BackgroundRole:
        return fixed ? fixed_ : cell_;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags FlexGrid::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QTableView* MakeFlexGridView(QWidget* parent, FlexGrid* grid, const QString& objectName)
{
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(grid);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    // A row is one text line high plus 4 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    // A fill replaces the whole content: each column then takes the width of its widest text,
    // the column names of row 0 included, so no name or value is cut short.
    QObject::connect(grid, &QAbstractItemModel::modelReset, view,
                     [view] { view->resizeColumnsToContents(); });
    return view;
}

}  // namespace kopr::exchange
