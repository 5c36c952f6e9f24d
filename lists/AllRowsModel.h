#pragma once
// All-rows mode ("[全部]") of the record lists: every row the list selects, shown through a view
// that reads rows as they come into sight. The list holds only the keys of its rows (8 bytes a
// row); the shown texts of the rows on screen and around it are read by key, a few hundred at a
// time, and a bounded number of them is kept. A header click orders the keys in SQL on a
// connection of its own on a worker thread, so the window keeps painting meanwhile.
#include "PageReader.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QTreeWidgetItem;

namespace kopr {

struct ListPage;

// How a list reads its rows by key (frmMerchList::keyedRows).
struct KeyedRows {
    // The keys of every row the list selects, in its own order (newest first). GUI thread.
    std::function<bool(QList<qint64>* keys, QString* error)> keys;
    // The rows with these keys as the list's page load hands them on (texts, states, tags), in
    // any order, the key the first text of each; a key whose row is gone gives none. GUI thread.
    std::function<bool(const QList<qint64>& keys, ListPage* page, QString* error)> rows;
    // The keys in the list view's text order of the source columns given (ReadSortedListKeys).
    // Runs on a worker thread on a connection of its own: it must touch nothing of the GUI.
    std::function<bool(const QList<ListSortKey>& order, QList<qint64>* keys, QString* error)> sorted;
    // View columns 0 .. sortable - 1 show source columns of the same index; the ones after (the
    // state column) show one text on every row, so sorting by them moves nothing.
    int sortable = 0;
};

// The keyed reading of a list over a KOPR.mdb table (ListReadingConnection on the GUI thread, a
// connection of the worker's own for the sort). `finish` makes the page the list shows from the
// texts of the source's columns, as the list's page load does (moving SD into the states, say).
KeyedRows KoprKeyedRows(const PageSource& source, int sortable,
                        const std::function<void(ListPage* page)>& finish);

class AllRowsModel : public QAbstractTableModel {
public:
    // Fills a row's item as the page list would hold it, from row `row` of `page`.
    using FillRow = std::function<void(QTreeWidgetItem* item, const ListPage& page, int row)>;

    // `header` gives the column captions and their alignment (the page list's header item).
    AllRowsModel(KeyedRows reader, QList<qint64> keys, const QTreeWidgetItem* header, FillRow fill,
                 QObject* parent = nullptr);
    ~AllRowsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row's item as the page list would hold it, read when it is not kept; nullptr when its
    // row is gone or could not be read. Valid until the model reads rows again.
    QTreeWidgetItem* itemAt(int row) const;
    qint64 keyAt(int row) const { return keys_.value(row); }
    const KeyedRows& reader() const { return reader_; }
    // Puts the rows in the order of `keys` (the same keys, reordered); selected and current rows
    // stay selected and current.
    void reorder(QList<qint64> keys);

    // Rows kept at most, and read at once around a row that is not kept.
    static constexpr int kKeptRows = 3000;
    static constexpr int kReadRows = 100;

private:
    void readAround(int row) const;

    KeyedRows reader_;
    QList<qint64> keys_;
    QStringList headers_;
    QList<QVariant> alignments_;
    FillRow fill_;
    // Rows read, by key (nullptr: the row is gone or its reading failed), oldest first in `read_`.
    mutable QHash<qint64, QTreeWidgetItem*> kept_;
    mutable std::deque<qint64> read_;
};

}  // namespace kopr
