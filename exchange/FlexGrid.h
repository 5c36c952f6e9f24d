#pragma once
// A grid of texts addressed by row and column from 0, with one fixed row (row 0) and one fixed
// column (column 0) drawn in the fixed colour, as the report forms show it in a QTableView.
// Resizing keeps the texts of the cells that remain; new cells are empty. A new grid has two rows
// and two columns.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>

class QTableView;

namespace kopr::exchange {

class FlexGrid : public QAbstractTableModel {
public:
    explicit FlexGrid(QObject* parent = nullptr);

    int Rows() const { return int(cells_.size()); }
    int Cols() const { return cols_; }
    void SetRows(int rows);
    void SetCols(int cols);
    // The empty text for a cell outside the grid.
    QString TextMatrix(int row, int col) const;
    // A cell outside the grid is left alone.
    void SetTextMatrix(int row, int col, const QString& text);
    // Replaces the whole content in one step: the rows given, each padded or cut to cols.
    void Reset(int cols, QList<QStringList> rows);

    // Colours of the fixed cells and of the ordinary cells.
    void SetFixedColor(const QColor& color);
    QColor FixedColor() const { return fixed_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<QStringList> cells_;
    int cols_ = 0;
    QColor fixed_;
    QColor cell_;
};

// A read-only view of the grid without header strips: the fixed row and column are cells of
// the grid itself. Its columns start 64 pixels wide; after each Reset they take the width of
// their widest text. The view belongs to parent; the grid is not owned.
QTableView* MakeFlexGridView(QWidget* parent, FlexGrid* grid, const QString& objectName);

}  // namespace kopr::exchange
