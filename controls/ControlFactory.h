#pragma once
// The one place where forms create their owner-drawn controls: name, caption, designed place
// (twips) and the look the form design gives them. Every control gets the design font 宋体 9 pt.
#include "FCombo.h"
#include "FTextBox.h"
#include "XButton.h"
#include "XPButton.h"

#include <QRect>

namespace kopr {

enum class ButtonLook {
    Dialog,             // command button on the system button face (back style 2)
    NavigationVisible,  // main window's visible navigation buttons (back style 3, white face,
                        // hover face the title-bar text colour, hover colours locked)
    NavigationHidden,   // main window's hidden navigation buttons (back style 2)
};

enum class XButtonLook {
    Automatic,   // a caption "×" gives CloseList, any other caption Navigation
    Navigation,  // navigation items and record-navigation buttons: flat dark-blue border on hover
    CloseMain,   // the main window's close cross (face &HFF8080)
    CloseList,   // the record lists' close cross (face &H6A240A)
};

// left, top, width, height in twips.
XPButton* MakeXPButton(QWidget* parent, const QString& objectName, const QString& caption,
                       const QRect& twips, ButtonLook look = ButtonLook::Dialog);
XButton* MakeXButton(QWidget* parent, const QString& objectName, const QString& caption,
                     const QRect& twips, XButtonLook look = XButtonLook::Automatic);
// A password box shows "*" for each character; autoSelAll selects the whole text on focus.
FTextBox* MakeFTextBox(QWidget* parent, const QString& objectName, const QRect& twips,
                       bool password = false, bool autoSelAll = true);
// A list-only flat combo box with nothing chosen.
FCombo* MakeFCombo(QWidget* parent, const QString& objectName, const QRect& twips);

// The saved settings each look stands for.
PropertyBag XPButtonDesign(const QString& caption, ButtonLook look);
PropertyBag XButtonDesign(const QString& caption, XButtonLook look);

}  // namespace kopr
