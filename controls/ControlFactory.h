#pragma once
// The one place where forms create their owner-drawn controls: name, caption, designed place
// (twips) and the look the form design gives them.
#include "FCombo.h"
#include "FTextBox.h"
#include "XButton.h"
#include "XPButton.h"

#include <QRect>

namespace kopr {

enum class ButtonLook {
    Dialog,             // command button on the system button face (back style 2)
    NavigationVisible,  // main window's visible navigation buttons (back style 3, white face)
    NavigationHidden,   // main window's hidden navigation buttons (back style 2)
};

// left, top, width, height in twips.
XPButton* MakeXPButton(QWidget* parent, const QString& objectName, const QString& caption,
                       const QRect& twips, ButtonLook look = ButtonLook::Dialog);
XButton* MakeXButton(QWidget* parent, const QString& objectName, const QString& caption,
                     const QRect& twips);
FTextBox* MakeFTextBox(QWidget* parent, const QString& objectName, const QRect& twips,
                       bool password = false, bool autoSelAll = true);
FCombo* MakeFCombo(QWidget* parent, const QString& objectName, const QRect& twips);

}  // namespace kopr
