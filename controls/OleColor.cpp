#include "OleColor.h"

namespace kopr {

OleColor SystemColorRgb(int index)
{
    // The "Windows Standard" scheme, written &HBBGGRR.
    static const OleColor table[31] = {
        0xC8D0D4,  // 0 scroll bar
        0xA56E3A,  // 1 desktop
        0x6A240A,  // 2 active title bar
        0x808080,  // 3 inactive title bar
        0xC8D0D4,  // 4 menu bar
        0xFFFFFF,  // 5 window
        0x000000,  // 6 window frame
        0x000000,  // 7 menu text
        0x000000,  // 8 window text
        0xFFFFFF,  // 9 title-bar text
        0xC8D0D4,  // 10 active border
        0xC8D0D4,  // 11 inactive border
        0x808080,  // 12 application workspace
        0x6A240A,  // 13 highlight
        0xFFFFFF,  // 14 highlighted text
        0xC8D0D4,  // 15 button face
        0x808080,  // 16 button shadow
        0x808080,  // 17 grey text
        0x000000,  // 18 button text
        0xC8D0D4,  // 19 inactive title-bar text
        0xFFFFFF,  // 20 button highlight
        0x404040,  // 21 3-D dark shadow
        0xC8D0D4,  // 22 3-D light
        0x000000,  // 23 tooltip text
        0xE1FFFF,  // 24 tooltip back
        0xB5B5B5,  // 25
        0x800000,  // 26 hot-tracked item
        0xF0CAA6,  // 27 active title-bar gradient
        0xC0C0C0,  // 28 inactive title-bar gradient
        0x6A240A,  // 29 menu highlight
        0xC8D0D4,  // 30 menu bar
    };
    if (index < 0 || index > 30)
        return 0;
    return table[index];
}

OleColor TranslateColor(OleColor color)
{
    if (color < 0)
        return SystemColorRgb(color & 0xFF);
    return color;
}

OleColor ShiftColor(OleColor color, int& offset, bool dampBlue, bool avoidExtremes, bool invert)
{
    for (;;) {
        const int red = color & 0xFF;
        const int green = (color >> 8) & 0xFF;
        const int blue = (color >> 16) & 0xFF;
        int ch[3] = {red + offset, green + offset, dampBlue ? blue + (offset * blue) / 192 : blue + offset};
        for (int& c : ch) {
            c = qBound(0, c, 255);
            if (invert)
                c = 255 - c;
        }
        const OleColor result = ch[0] + ch[1] * 256 + ch[2] * 65536;
        if (avoidExtremes && (result == 0 || result == 0xFFFFFF)) {
            offset = offset == 0 ? 64 : -offset;
            continue;
        }
        return result;
    }
}

}  // namespace kopr
