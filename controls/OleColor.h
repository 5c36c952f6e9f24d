#pragma once
// Colour values of the owner-drawn controls: either an RGB value written &HBBGGRR (red in the low
// byte) or a system colour &H800000nn, nn being the system colour index. System colours come from
// a fixed table of the Windows defaults, so a control renders the same on every desktop.
#include <QColor>
#include <QtGlobal>

namespace kopr {

using OleColor = qint32;

constexpr OleColor SysColor(int index) { return OleColor(quint32(0x80000000u) | quint32(index & 0xFF)); }

// System colour indexes used by the controls.
enum SysColorIndex : int {
    kColorMenu = 4,
    kColorWindow = 5,
    kColorWindowText = 8,
    kColorCaptionText = 9,
    kColorButtonFace = 15,
    kColorButtonText = 18,
};

// RGB value of a system colour index (0 for an unknown index).
OleColor SystemColorRgb(int index);

// A negative value is a system colour (its low byte the index) and becomes its RGB value; any other
// value is returned unchanged.
OleColor TranslateColor(OleColor color);

// Two colour values are the same colour when their translations are equal.
inline bool SameColor(OleColor a, OleColor b) { return TranslateColor(a) == TranslateColor(b); }

inline QRgb ToQRgb(OleColor color)
{
    const OleColor c = TranslateColor(color);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline QColor ToQColor(OleColor color) { return QColor(ToQRgb(color)); }
inline OleColor FromQColor(const QColor& color)
{
    return OleColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}
inline OleColor FromQRgb(QRgb rgb) { return OleColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16)); }

// Shifts each channel of an RGB colour by offset (blue by offset * blue \ 192 when dampBlue),
// limits it to 0..255 and optionally inverts it. With avoidExtremes a black or white result flips
// the offset (64 when it is 0), writes it back and repeats.
OleColor ShiftColor(OleColor color, int& offset, bool dampBlue = false, bool avoidExtremes = false,
                    bool invert = false);
inline OleColor Shift(OleColor color, int offset)
{
    return ShiftColor(color, offset, false, false, false);
}
inline OleColor ShiftDamped(OleColor color, int offset)
{
    return ShiftColor(color, offset, true, false, false);
}

}  // namespace kopr
