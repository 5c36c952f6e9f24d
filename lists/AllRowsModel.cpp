#include "AllRowsModel.h"

#include "Database.h"
#include "Services.h"
#include "frmMerchList.h"

#include <QTimer>
#include <QTimerEvent>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>

namespace kopr {

KeyedRows KoprKeyedRows(const PageSource& source, int sortable,
                        const std::function<void(ListPage* page)>& finish)
{
    KeyedRows reader;
    reader.sortable = sortable;
    const QString path = db::KoprPath();
    // Read forward only: the driver then keeps no copy of the keys.
    auto own = std::make_shared<db::Connection>();
    own->setForwardOnly(true);
    auto opened = [own, path](QString* error) {
        if (!own->isOpen() && !own->open(path)) {
            *error = own->lastReadError();
            return false;
        }
        return true;
    };
    reader.count = [source](qint64* total, QString* error) {
        db::Connection* connection = ListReadingConnection(error);
        return connection && CountListRows(StatementsOn(*connection), source, total, error);
    };
    reader.keys = [own, opened, source](const qint64* after, qint64 limit, QList<qint64>* keys,
                                        QString* error) {
        return opened(error) && ReadListKeys(StatementsOn(*own), source, after, limit, keys, error);
    };
    reader.rows = [source, finish](const QList<qint64>& keys, ListPage* page, QString* error) {
        db::Connection* connection = ListReadingConnection(error);
        if (!connection || !ReadListRowsByKeys(StatementsOn(*connection), source, keys, &page->rows, error))
            return false;
        if (finish)
            finish(page);
        return true;
    };
    reader.sorted = [source, path](const QList<ListSortKey>& order, QList<qint64>* keys, QString* error) {
        db::Connection connection;
        connection.setForwardOnly(true);
        if (!connection.open(path)) {
            *error = connection.lastReadError();
            return false;
        }
        return UseGridTextOrder(connection, error) &&
               ReadSortedListKeys(StatementsOn(connection), source, order, keys, error);
    };
    return reader;
}

AllRowsModel::AllRowsModel(KeyedRows reader, qint64 expected, const QTreeWidgetItem* header,
                           FillRow fill, QObject* parent)
    : QAbstractTableModel(parent), reader_(std::move(reader)), fill_(std::move(fill)), expected_(expected)
{
    keys_.reserve(qsizetype(std::max<qint64>(0, expected)));
    for (int c = 0; c < header->columnCount(); ++c) {
        headers_ << header->text(c);
        alignments_ << header->data(c, Qt::TextAlignmentRole);
    }
    readKeys(kKeysInSight);
    rows_ = int(keys_.size());
    // The first slice waits a moment, so the view paints its first rows before it.
    if (!allKeys_)
        idleTimer_ = startTimer(kFirstSliceMs);
}

qint64 AllRowsModel::keyAt(int row) const
{
    return row >= 0 && row < rows_ ? keys_.at(row) : -1;
}

void AllRowsModel::readKeys(qint64 limit)
{
    const qsizetype before = keys_.size();
    QString error;
    const qint64 last = keys_.isEmpty() ? 0 : keys_.last();
    const bool ok = reader_.keys(keys_.isEmpty() ? nullptr : &last, limit, &keys_, &error);
    // A failed reading shows the rows read so far, as a failing page load leaves the rows it
    // added, and is reported as such a load is: the view then holds fewer rows than counted.
    if (!ok || keys_.size() - before < limit)
        allKeys_ = true;
    if (!ok) {
        // Stopped first: the message's own event loop must not read the next slice.
        if (idleTimer_) {
            killTimer(idleTimer_);
            idleTimer_ = 0;
        }
        if (!error.isEmpty())
            MsgBox(error, MsgIcon::Critical);
    }
}

void AllRowsModel::readKeysWaiting(qint64 limit)
{
    bool waited = false;
    {
        const db::SharedWait wait([this] {
            if (waitNotice_)
                waitNotice_(true);
        });
        readKeys(limit);
        waited = wait.waited();
    }
    if (waited && waitNotice_)
        waitNotice_(false);
}

void AllRowsModel::showKeysRead()
{
    const int keys = int(keys_.size());
    if (keys > rows_) {
        beginInsertRows(QModelIndex(), rows_, keys - 1);
        rows_ = keys;
        endInsertRows();
    }
    if (allKeys_ && idleTimer_) {
        killTimer(idleTimer_);
        idleTimer_ = 0;
    }
    // Rows deleted since the count, or keys that could not be read: the view holds fewer.
    if (allKeys_ && rows_ != expected_ && rowsHeld_) {
        expected_ = rows_;
        rowsHeld_(rows_);
    }
}

void AllRowsModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != idleTimer_)
        return QAbstractTableModel::timerEvent(event);
    if (!sliced_) {
        sliced_ = true;
        killTimer(idleTimer_);
        idleTimer_ = startTimer(0);
    }
    readKeysWaiting(kKeysIdle);
    showKeysRead();
}

AllRowsModel::~AllRowsModel()
{
    qDeleteAll(kept_);
}

int AllRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int AllRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant AllRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_)
        return QVariant();
    if (QTreeWidgetItem* item = itemAt(index.row()))
        return item->data(index.column(), role);
    // A row gone since the keys were read shows its ID alone.
    const qint64 key = keyAt(index.row());
    if (index.column() == 0 && role == Qt::DisplayRole && key >= 0)
        return QString::number(key);
    return QVariant();
}

QVariant AllRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return headers_.at(section);
    if (role == Qt::TextAlignmentRole)
        return alignments_.at(section);
    return QVariant();
}

QTreeWidgetItem* AllRowsModel::itemAt(int row) const
{
    if (keyAt(row) < 0)
        return nullptr;
    auto found = kept_.constFind(keys_.at(row));
    if (found == kept_.constEnd() && !readFailed_ && db::InsideWait()) {
        // Painted inside another statement's wait, whose notice is shown: nothing is read now;
        // the rows are painted, and read, again once the step is over.
        readFailed_ = true;
        auto* self = const_cast<AllRowsModel*>(this);
        QTimer::singleShot(0, self, [self] { self->readAgain(); });
        return nullptr;
    }
    if (found == kept_.constEnd() && !readFailed_) {
        readAround(row);
        found = kept_.constFind(keys_.at(row));
    }
    return found == kept_.constEnd() ? nullptr : found.value();
}

void AllRowsModel::readAround(int row) const
{
    bool locked = false;
    QString error;
    if (readBlock(row, false, &locked, &error)) {
        told_ = false;
        return;
    }
    // Painting asks for no row until the retry, so a failed read costs one try, not one for each
    // row painted; the rows are then painted anew and read again.
    readFailed_ = true;
    failedRow_ = row;
    auto* self = const_cast<AllRowsModel*>(this);
    if (locked && !told_)
        QTimer::singleShot(0, self, [self] { self->readWaiting(); });
    else
        QTimer::singleShot(kRetryReadMs, self, [self] { self->readAgain(); });
}

bool AllRowsModel::readBlock(int row, bool mayWait, bool* locked, QString* error) const
{
    // The block holding the row, so that scrolling on reads once per block.
    const int first = row - row % kReadRows;
    const int end = std::min(first + kReadRows, rows_);
    QList<qint64> wanted;
    for (int r = first; r < end; ++r)
        if (!kept_.contains(keys_.at(r)))
            wanted << keys_.at(r);
    ListPage page;
    bool ok = false;
    bool waited = false;
    {
        std::function<void()> notice;
        if (mayWait)
            notice = [this] {
                if (waitNotice_)
                    waitNotice_(true);
            };
        const db::SharedWait wait(std::move(notice), mayWait);
        ok = reader_.rows(wanted, &page, error);
        *locked = wait.gaveUp();
        waited = mayWait && wait.waited();
    }
    if (waited && waitNotice_)
        waitNotice_(false);
    if (!ok)
        return false;
    QHash<qint64, int> at;
    for (int r = 0; r < page.rows.size(); ++r)
        at.insert(page.rows.at(r).value(0).toLongLong(), r);
    // Rows not found are gone: kept as such, so painting does not ask the database again for
    // each of them.
    for (qint64 key : std::as_const(wanted)) {
        QTreeWidgetItem* item = nullptr;
        const auto r = at.constFind(key);
        if (r != at.constEnd()) {
            item = new QTreeWidgetItem;
            fill_(item, page, r.value());
        }
        kept_.insert(key, item);
        read_.push_back(key);
    }
    while (int(read_.size()) > kKeptRows) {
        delete kept_.take(read_.front());
        read_.pop_front();
    }
    return true;
}

void AllRowsModel::readWaiting()
{
    bool locked = false;
    QString error;
    if (failedRow_ >= 0 && failedRow_ < rows_ && !kept_.contains(keys_.at(failedRow_))) {
        if (!readBlock(failedRow_, true, &locked, &error)) {
            if (locked) {
                // Told once; the rows are tried again without waiting until they are read.
                told_ = true;
                MsgBox(error, MsgIcon::Critical);
            }
            QTimer::singleShot(kRetryReadMs, this, [this] { readAgain(); });
            return;
        }
        told_ = false;
    }
    readAgain();
}

void AllRowsModel::readAgain()
{
    readFailed_ = false;
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

namespace {

// The count, sum, sum of squares and exclusive or of keys: alike for the same keys in any order,
// and for no two sets of keys that one list's inserts and deletes make in practice, with no copy
// of a million keys to compare.
std::array<quint64, 4> fingerprint(const QList<qint64>& keys)
{
    std::array<quint64, 4> print{quint64(keys.size()), 0, 0, 0};
    for (qint64 key : keys) {
        const auto k = quint64(key);
        print[1] += k;
        print[2] += k * k;
        print[3] ^= k;
    }
    return print;
}

}  // namespace

void AllRowsModel::reorder(QList<qint64> keys)
{
    // Every key is read first, so the sorted keys can be told from the ones shown.
    while (!allKeys_)
        readKeysWaiting(kKeysIdle);
    showKeysRead();
    if (fingerprint(keys) != fingerprint(keys_)) {
        beginResetModel();
        keys_ = std::move(keys);
        rows_ = int(keys_.size());
        endResetModel();
        if (rowsHeld_)
            rowsHeld_(rows_);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<qint64> keyOf;
    keyOf.reserve(before.size());
    QHash<qint64, int> moved;
    for (const QModelIndex& index : before) {
        keyOf << keys_.value(index.row());
        moved.insert(keyOf.last(), -1);
    }
    keys_ = std::move(keys);
    qsizetype found = 0;
    for (int r = 0; r < keys_.size() && found < moved.size(); ++r) {
        const auto it = moved.find(keys_.at(r));
        if (it != moved.end() && it.value() < 0) {
            it.value() = r;
            ++found;
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int r = moved.value(keyOf.at(i), -1);
        after << (r < 0 ? QModelIndex() : index(r, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (rowsHeld_)
        rowsHeld_(rows_);
}

}  // namespace kopr
