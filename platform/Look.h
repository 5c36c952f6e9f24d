#pragma once
// Units, colours and fonts of the form designs.
#include <QColor>
#include <QFont>
#include <QRect>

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

// The installed face that draws 宋体 and 新宋体: a Song face with Song metrics.
extern const char* const kSongFace;
// 宋体 (and 新宋体) at the given point size, mapped to the Song face.
QFont SongTi(double pointSize, bool bold = false);
// Registers the substitutions for the designed font names; safe to call more than once.
void InstallFontSubstitutions();

}  // namespace kopr
