#include "FCombo.h"

FCombo::FCombo(QWidget* parent) : QComboBox(parent) {}

void FCombo::setListIndex(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}
