/*
 * Breaks a text into lines no wider than a pixel width. It steps through the text in unbreakable
 * pieces: a code that CodeLengthAt recognizes (a backslash, then x, u or U, then 2, 4 or 8
 * lowercase hex digits) is one piece, and anything else is a grapheme cluster. FitToWidth starts a
 * new line whenever adding the next piece would make the current line too wide.
 */
#include "ShownText.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

namespace kopr {
namespace {

bool IsCodeDigit(QChar c)
{
    // Only lowercase a–f count, so a backslash followed by x4F is not taken for a code.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// The length of the code EscapeControls writes that starts at `at`, 0 if none does.
qsizetype CodeLengthAt(const QString& text, qsizetype at)
{
    if (at + 1 >= text.size() || text.at(at) != u'\\')
        return 0;
    const QChar form = text.at(at + 1);
    const qsizetype digits = form == u'x' ? 2 : form == u'u' ? 4 : form == u'U' ? 8 : 0;
    if (digits == 0 || at + 2 + digits > text.size())
        return 0;
    for (qsizetype i = at + 2; i < at + 2 + digits; ++i)
        if (!IsCodeDigit(text.at(i)))
            return 0;
    return 2 + digits;
}

}  // namespace

QStringList FitToWidth(const QString& text, const QFontMetrics& metrics, int widthPx)
{
    QStringList lines;
    QString line;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0; from < text.size();) {
        // For example, a backslash, x and 1f at from give to = from + 4, so the code moves as a
        // single piece.
        qsizetype to = from + CodeLengthAt(text, from);
        if (to == from) {
            characters.setPosition(from);
            to = characters.toNextBoundary();
            if (to < 0)
                to = text.size();
            // A character never runs into the code after it.
            for (qsizetype at = from + 1; at < to; ++at)
                if (CodeLengthAt(text, at) > 0) {
                    to = at;
                    break;
                }
        }
        const QString piece = text.mid(from, to - from);
        from = to;
        // The line must not be empty before it is closed, so a piece wider than widthPx stays on a
        // line of its own rather than leaving an empty line.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > widthPx) {
            lines << line;
            line.clear();
        }
        line += piece;
    }
    // The last line is always appended, so an empty text gives one empty line.
    lines << line;
    return lines;
}

}  // namespace kopr
