#pragma once
// All-rows mode ("[全部]") of the record lists: every row the list selects, shown through a view
// that reads rows as they come into sight. The list holds only the keys of its rows (8 bytes a
// row), read newest first a slice at a time: the first screens' at once, the rest in slices while
// the event loop runs, each slice's rows joining the view as it is read. The shown texts of the rows on screen and around them are read by key,
// a hundred at a time, and a bounded number of them is kept. A header click orders the keys in
// SQL on a connection of its own on a worker thread, so the window keeps painting meanwhile.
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
    // The number of rows the list selects. GUI thread.
    std::function<bool(qint64* total, QString* error)> count;
    // Appends the keys of at most `limit` rows the list selects, in its own order (newest first):
    // its first rows, or with `after` the ones after that key. GUI thread.
    std::function<bool(const qint64* after, qint64 limit, QList<qint64>* keys, QString* error)> keys;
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

// The keyed reading of a list over a KOPR.mdb table: the count and the keys on a connection of
// the reading's own (let go with it, and its cache with it), the rows by key on
// ListReadingConnection, the sort on a connection of the worker's own. `finish` makes the page the list shows from the
// texts of the source's columns, as the list's page load does (moving SD into the states, say).
KeyedRows KoprKeyedRows(const PageSource& source, int sortable,
                        const std::function<void(ListPage* page)>& finish);

class AllRowsModel : public QAbstractTableModel {
public:
    // Fills a row's item as the page list would hold it, from row `row` of `page`.
    using FillRow = std::function<void(QTreeWidgetItem* item, const ListPage& page, int row)>;

    // `expected`: the rows counted (room is made for their keys); `header` gives the column
    // captions and their alignment (the page list's header item).
    AllRowsModel(KeyedRows reader, qint64 expected, const QTreeWidgetItem* header, FillRow fill,
                 QObject* parent = nullptr);
    ~AllRowsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row's item as the page list would hold it, read when it is not kept; nullptr when its
    // row is gone or could not be read. Valid until the model reads rows again.
    QTreeWidgetItem* itemAt(int row) const;
    // The row's key; -1 for no row.
    qint64 keyAt(int row) const;
    // Whether every key is read (the view shows every row).
    bool allKeysRead() const { return allKeys_; }
    const KeyedRows& reader() const { return reader_; }
    // Puts the rows in the order of `keys`; selected and current rows stay selected and current.
    // When the keys are not the ones shown (rows added or deleted since they were read), the
    // rows are shown anew. Then tells the rows held (setRowsHeld).
    void reorder(QList<qint64> keys);

    // Called as a read of this model begins to wait for another program's lock (true), and as
    // that wait is over (false): the window says meanwhile that it waits.
    void setWaitNotice(std::function<void(bool waiting)> notice) { waitNotice_ = std::move(notice); }
    // Called with the number of rows held once the keys are read again (a sort), and once every
    // key is read when that number differs from the count the model was made with.
    void setRowsHeld(std::function<void(int rows)> held) { rowsHeld_ = std::move(held); }

    // Rows kept at most, and read at once around a row that is not kept.
    static constexpr int kKeptRows = 3000;
    static constexpr int kReadRows = 100;
    // Keys read at first, and in each later slice.
    static constexpr int kKeysInSight = 1000;
    static constexpr int kKeysIdle = 10000;
    static constexpr int kFirstSliceMs = 10;
    // How long after a failed read of rows the rows not kept are asked for again; meanwhile they
    // show their ID alone. Painting waits for no lock: a read of rows in sight that meets
    // another program's lock is made again at once outside the paint, waiting once (the busy
    // time at most); when that gives up too, the clerk is told once and the rows are tried
    // again every kRetryReadMs without waiting, until they are read.
    static constexpr int kRetryReadMs = 1000;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void readAround(int row) const;
    // Reads and keeps the block of rows holding `row`; *locked: it met another program's lock.
    bool readBlock(int row, bool mayWait, bool* locked, QString* error) const;
    // The read of rows in sight that met a lock while painting, made again with one wait.
    void readWaiting();
    // Lets painting ask for rows again, and paints them.
    void readAgain();
    // readKeys with one wait at most, told in the status text.
    void readKeysWaiting(qint64 limit);
    void readKeys(qint64 limit);
    // Shows the rows whose keys are read.
    void showKeysRead();

    KeyedRows reader_;
    QList<qint64> keys_;
    bool allKeys_ = false;  // every key read (or their reading failed)
    int rows_ = 0;          // rows shown
    int idleTimer_ = 0;
    bool sliced_ = false;  // the first slice is read
    QStringList headers_;
    QList<QVariant> alignments_;
    FillRow fill_;
    // Rows read, by key (nullptr: the row is gone), oldest first in `read_`.
    mutable QHash<qint64, QTreeWidgetItem*> kept_;
    mutable std::deque<qint64> read_;
    // The last read of rows failed: none is asked for again until the retry timer has run.
    mutable bool readFailed_ = false;
    mutable int failedRow_ = -1;  // the row whose read failed
    mutable bool told_ = false;   // the clerk was told that rows could not be read; none read since
    qint64 expected_ = 0;
    std::function<void(bool)> waitNotice_;
    std::function<void(int)> rowsHeld_;
};

}  // namespace kopr
