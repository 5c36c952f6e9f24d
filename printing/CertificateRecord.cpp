/*
 * Holds a query result in memory: FromQuery copies every row of an executed query at once, the
 * constructor indexes the columns by lower-cased name, and value resolves a column through that
 * index against the row at the current position. It throws OperatorError rather than returning a
 * default value.
 */
#include "CertificateRecord.h"

#include "Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kopr::printing {

RecordSet::RecordSet(QStringList columns, QVector<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
    // When two column names differ only in letter case, the later position replaces the earlier
    // one in the index.
    for (int i = 0; i < columns_.size(); ++i)
        index_.insert(columns_.at(i).toLower(), i);
}

std::shared_ptr<RecordSet> RecordSet::FromQuery(QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    QVector<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    return std::make_shared<RecordSet>(columns, rows);
}

bool RecordSet::hasColumn(const QString& column) const
{
    return index_.contains(column.toLower());
}

void RecordSet::addAlias(const QString& name, const QString& actual)
{
    const QString key = name.toLower();
    const auto it = index_.constFind(actual.toLower());
    // An alias never overrides a real column or an earlier alias, and an unknown target adds
    // nothing.
    if (!index_.contains(key) && it != index_.constEnd())
        index_.insert(key, it.value());
}

QVariant RecordSet::value(const QString& column) const
{
    const auto it = index_.constFind(column.toLower());
    if (it == index_.constEnd())
        throw OperatorError{3265, QStringLiteral("在对应所需名称或序数的集合中，未找到项目 [%1]。")
                                      .arg(column)};
    // The column is checked first, so a missing column reports 3265 even past the last row.
    if (atEnd())
        throw OperatorError{999, QStringLiteral("没有发现数据")};
    return rows_.at(position_).at(*it);
}

QString RecordSet::text(const QString& column) const
{
    return kopr::db::Text(value(column));
}

}  // namespace kopr::printing
