#pragma once
// The skin of a form without a system border: a title bar and a frame drawn by image controls
// found on the form by name, a window clipped to a rounded rectangle, and a move by the title.
// Every position and size is in pixels.
//
// The skin's image controls (QLabel, named as below) carry pictures the program draws itself:
//   imgTitleLeft, imgTitleMain, imgTitleRight     title bar (19 x 30; the middle one stretches)
//   imgWindowLeft, imgWindowRight, imgWindowBottom edges (19 x 30, stretched)
//   imgWindowBottomLeft, imgWindowBottomRight     lower corners (19 x 30)
//   imgTitleClose                                 close image (13 x 13)
// plus the title text lblTitle. A form without a window icon has no Imageicon control.
#include <QPixmap>
#include <QPoint>

class QLabel;
class QWidget;

namespace kopr::exchange {

// The title-bar button pictures (13 x 13) of the skin and of the dialogs with a drawn title:
// white glyphs on a red close and blue minimise and help buttons.
enum class TitleButton { Close, Minimize, Help };
QPixmap TitleButtonPicture(TitleButton button);

// The back colour of a skinned form: RGB(207, 207, 207).
extern const unsigned int kSkinBackColor;

// Adds the skin's image controls with their pictures to the form (its design; they are placed by
// SkinBorderlessForm), below every control the form has; an image the form already has (such as
// a close image that answers clicks) is kept.
void AddSkinImages(QWidget* form);

// Lays the skin out on the form at its present size W x H: back colour, the window caption taken
// from lblTitle, then lblTitle (7, 35), Imageicon (3, 10), imgTitleLeft (0, 0), imgTitleRight
// (0, W - 19), imgTitleMain (0, 19, width W - 19), imgWindowLeft (30, 0, height H - 60),
// imgWindowBottomLeft (H - 30, 0), imgWindowBottom (H - 30, 19, width W - 38),
// imgWindowBottomRight (H - 30, W - 19), imgWindowRight (30, W - 19, height H - 60) and
// imgTitleClose (8, W - 22) as (top, left, size). A control the form lacks is passed over. Ends
// with ApplyRoundedRegion.
void SkinBorderlessForm(QWidget* form);

// Clips the form to the rounded rectangle (0, 0)-(W, H) of its present size with a 24 x 24
// corner ellipse. The clip is computed once: a later resize keeps it.
void ApplyRoundedRegion(QWidget* form);

// Moves the form's window with the mouse from a press at globalPress until the button is
// released: a top-level window through the window system's own move where it offers one,
// otherwise (and always for a child window of an MDI area, which moves inside that area) by
// following the mouse-move events.
void DragFormByTitle(QWidget* form, const QPoint& globalPress);

// A press of any mouse button on imgTitleLeft, imgTitleMain, imgTitleRight or lblTitle calls
// DragFormByTitle.
void InstallTitleDrag(QWidget* form);

}  // namespace kopr::exchange
