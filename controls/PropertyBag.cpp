/*
 * Keeps one control's saved settings as key/value pairs in writing order, found by the linear,
 * case-insensitive search in indexOf that read, write, remove and contains share.
 */
#include "PropertyBag.h"

namespace kopr {

PropertyBag::PropertyBag(std::initializer_list<QPair<QString, QVariant>> values)
{
    for (const auto& v : values)
        write(v.first, v.second);
}

int PropertyBag::indexOf(const QString& key) const
{
    for (int i = 0; i < values_.size(); ++i)
        if (values_.at(i).first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyBag::read(const QString& key, const QVariant& defaultValue) const
{
    const int i = indexOf(key);
    return i < 0 ? defaultValue : values_.at(i).second;
}

void PropertyBag::write(const QString& key, const QVariant& value, const QVariant& defaultValue)
{
    const int i = indexOf(key);
    // A value equal to a valid default removes any stored entry instead of storing it, so reading
    // with the same default returns it. An existing key keeps its place and first spelling.
    if (defaultValue.isValid() && value == defaultValue) {
        if (i >= 0)
            values_.removeAt(i);
        return;
    }
    if (i >= 0)
        values_[i].second = value;
    else
        values_.append({key, value});
}

void PropertyBag::remove(const QString& key)
{
    const int i = indexOf(key);
    if (i >= 0)
        values_.removeAt(i);
}

QStringList PropertyBag::keys() const
{
    QStringList out;
    for (const auto& v : values_)
        out << v.first;
    return out;
}

}  // namespace kopr
