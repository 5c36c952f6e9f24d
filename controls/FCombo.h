#pragma once
// FCombo: the flat combo box.
#include <QComboBox>

class FCombo : public QComboBox {
    Q_OBJECT
public:
    explicit FCombo(QWidget* parent = nullptr);
    void Clear() { clear(); }
    void AddItem(const QString& item) { addItem(item); }
    int ListIndex() const { return currentIndex(); }
    // A position outside the list is ignored.
    void setListIndex(int index);
    QString Text() const { return currentText(); }
    // False: the chosen entry shows as a label and cannot be typed over.
    void setEnabledText(bool on) { setEditable(on); }
};
