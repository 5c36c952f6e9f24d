#include "Look.h"

#include <QStringList>

namespace kopr {

const char* const kSongFace = "AR PL UMing CN";

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // 宋体 is drawn with a Song (Ming) face of its own metrics (a 9 pt line of 12 pixels), so the
    // designed sizes hold; the CJK faces with a taller line only stand in when it is missing.
    const QStringList song = {QString::fromUtf8(kSongFace), QStringLiteral("Noto Serif CJK SC")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("新宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QStringLiteral("Noto Sans CJK SC")});
    // Chinese text in an Arial control falls back to 宋体, as it does on a Chinese desktop; the
    // fallback is named so the simplified-Chinese face is taken, never the Japanese one.
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"),
                                                         QString::fromUtf8(kSongFace),
                                                         QStringLiteral("DejaVu Sans")});
    // Controls that keep the desktop's face (message boxes, menus) take the simplified-Chinese
    // face as well.
    QFont::insertSubstitutions(QStringLiteral("Sans Serif"), {QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans"), {QStringLiteral("Noto Sans CJK SC")});
}

QFont SongTi(double pointSize, bool bold)
{
    InstallFontSubstitutions();
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

}  // namespace kopr
