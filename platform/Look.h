#pragma once
// Units, colours and fonts of the form designs.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>

class QPainter;
class QWidget;

namespace kopr {

// Form designs are in twips; the screen has 15 twips to the pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }
constexpr int Twips(int pixels) { return pixels * kTwipsPerPixel; }
inline QRect TwipRect(int left, int top, int width, int height)
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// A colour given as a whole number: red + 256 * green + 65536 * blue.
inline QColor VbColor(long value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The faces that draw 宋体, 新宋体 and SimSun: the Latin face for the Latin letters and digits
// (l, 1 and I told apart), then the installed Song face for the Chinese characters. The Latin
// face is the installed monospaced serif face kSongLatinSource, made over by
// InstallFontSubstitutions to the Song face's line and half-width letters, its glyphs reshaped
// to read apart at the forms' sizes: as tall as the Song face's Latin letters, descenders inside
// the line, a slashed zero, a narrower 8 and an m whose stems fall on pixel columns.
extern const char* const kSongLatinFace;
extern const char* const kSongLatinPageFace;  // the Latin face of 宋体 on pages (SongTiTwips)
extern const char* const kSongLatinSource;
extern const char* const kSongFace;
// The faces that stand for 宋体, in the order they are tried. The desktop's alias that
// scripts/install-deps.sh installs names an installed serif face with digits as wide as these
// (the made-over faces live in the program only) and kSongFace.
QStringList SongFaces();
// The same for pages painted in twips, whose line is the Song face's outline line.
QStringList SongPageFaces();
// 宋体 (and 新宋体) at the given point size, mapped to the Song face.
QFont SongTi(double pointSize, bool bold = false);
// Registers the substitutions for the designed font names; safe to call more than once.
void InstallFontSubstitutions();

// Fonts for pages painted in twips (one point is 20 twips): the font with a pixel size of 20 per
// point, at `points` or at its own point size.
QFont TwipFont(QFont font, double points);
inline QFont TwipFont(const QFont& font) { return TwipFont(font, font.pointSizeF()); }
// 宋体 for a page painted in twips, drawn unshaped: an unshaped run goes into a PDF with a text
// mapping for every glyph, so the texts read back even where a shaping CJK face stands in. Its
// family stands for SongPageFaces().
QFont SongTiTwips(double points, bool bold = false);

// Draws a text of a page painted in twips (a font of TwipFont's sizes) in `box` as
// QPainter::drawText does, with the painter's font, pen and flags (one line). A bold text is
// bold throughout: a face without a bold of its own (the Song face), which previews draw
// regular at page sizes and the PDF writer barely bolder, is emboldened by stroking its
// outlines; the text stays text in a PDF.
void DrawPageText(QPainter& painter, const QRect& box, int flags, const QString& text);

// Moves a top-level window so that its frame (once shown, the window system's border included)
// lies in the middle of the available area of its screen. A window larger than that area is
// fitted to it first (FitToScreen).
void CenterOnScreen(QWidget* window);

// Where a window frame of the given size goes in an available area (both in pixels): centred
// on it; a frame wider or higher than the area is cut to the area on that side and starts at its
// edge.
QRect PlaceInArea(const QSize& frame, const QRect& available);

// Keeps a top-level window reachable on its screen. A window whose frame the available area
// holds keeps its size, and is moved inside the area where it sticks out of it (or centred when
// `centre`). A larger window is made as large as the area: a fixed-size form keeps its designed
// contents, which then scroll (ContentsOf), so every control can be brought into view; a
// resizable window is resized. Returns true when the window had to be made smaller.
bool FitToScreen(QWidget* window, bool centre = true);
// What holds a window's designed contents: the window itself, or, once FitToScreen made them
// scroll, the canvas in the scroll area that fills the window. Positions on it are the designed
// positions.
QWidget* ContentsOf(QWidget* window);
// Every top-level window shown from now on goes through FitToScreen (without centring: a window
// keeps the place it chose where the screen holds it). Installed once by the program's start.
void InstallWindowFitting();

// A child window of a workspace (an MDI child) larger than the workspace's view: it goes to the
// view's top-left corner and the workspace scrolls over it. Call after the child is shown.
void FitInWorkspace(QWidget* subWindow);

}  // namespace kopr
