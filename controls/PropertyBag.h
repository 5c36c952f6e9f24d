#pragma once
// Saved settings of one control instance: named values in writing order. Keys are compared without
// regard to letter case; a missing key reads as the caller's default; a value equal to its write
// default is not written.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace kopr {

class PropertyBag {
public:
    PropertyBag() = default;
    // Builds a bag from key/value pairs, in the order given.
    PropertyBag(std::initializer_list<QPair<QString, QVariant>> values);

    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    QVariant read(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // Stores value unless it equals defaultValue; an invalid defaultValue always stores.
    void write(const QString& key, const QVariant& value, const QVariant& defaultValue = QVariant());
    void remove(const QString& key);
    QStringList keys() const;
    int size() const { return int(values_.size()); }

private:
    int indexOf(const QString& key) const;
    QList<QPair<QString, QVariant>> values_;
};

}  // namespace kopr
