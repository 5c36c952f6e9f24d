#include "Look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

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

QFont TwipFont(QFont font, double points)
{
    font.setPixelSize(qMax(1, qRound(points * 20)));
    return font;
}

QFont SongTiTwips(double points, bool bold)
{
    QFont font = TwipFont(SongTi(points, bold), points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void CenterOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window->move(window->pos() + screen->availableGeometry().center()
                     - window->frameGeometry().center());
}

}  // namespace kopr
