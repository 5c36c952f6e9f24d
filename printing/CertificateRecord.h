#pragma once
// The rows an operator reads: the result of one look-up, held in memory, with a current row.
// Columns are found by name without regard to letter case; asking for a column the result does
// not have raises an OperatorError instead of yielding a value.
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class QSqlQuery;

namespace kopr::printing {

// An error of an operator step: its number and the description shown to the user.
// Numbers used: 100 not found, 999 no data to fill, 91 no result at all, 3265 missing column,
// 13 a range bound that is no whole number, 1001 barcode drawing, 1002 printing,
// 3001 database failure.
struct OperatorError {
    int number = 0;
    QString description;
};

class RecordSet {
public:
    RecordSet() = default;
    RecordSet(QStringList columns, QVector<QVariantList> rows);
    // Reads every row of an executed query.
    static std::shared_ptr<RecordSet> FromQuery(QSqlQuery& query);

    bool atEnd() const { return position_ >= rows_.size(); }
    void moveNext() { ++position_; }
    int rowCount() const { return int(rows_.size()); }
    const QStringList& columns() const { return columns_; }
    bool hasColumn(const QString& column) const;
    // Lets `name` read the column `actual` where the result has no column `name` of its own
    // (a table that spells a column otherwise than the text tables).
    void addAlias(const QString& name, const QString& actual);
    // The current row's value of a column; throws OperatorError 3265 when there is no such
    // column and 999 when there is no current row.
    QVariant value(const QString& column) const;
    // The value as text; NULL reads as the empty text.
    QString text(const QString& column) const;

private:
    QStringList columns_;
    QHash<QString, int> index_;  // lower-case name -> position
    QVector<QVariantList> rows_;
    int position_ = 0;
};

}  // namespace kopr::printing
