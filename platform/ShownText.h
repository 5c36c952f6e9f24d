#pragma once
// Outside text (a file's name or path, a user's name, a reader's description) as the clerk is
// shown it: in a label, a tooltip, a message box, a status label or a list.
#include <QString>
#include <QStringList>

class QFontMetrics;

namespace kopr {

// The text with every character of the Unicode categories Cc, Cf, Zl and Zp (controls, format
// characters, the direction controls and invisible ones among them, and the line and paragraph
// separators) written as its code: \xNN below U+0100, \uNNNN up to U+FFFF, \UNNNNNNNN beyond
// (lower-case hexadecimal digits). A name so shown has no character hidden, no text turned
// around, no false extension and no false line break; the text escaped again stays as it is.
QString EscapeControls(const QString& text);

// `text` broken into lines no wider than widthPx pixels in `metrics` (a lone character wider
// than that makes a line of its own), so that a long name without a break point is shown whole.
// Lines break between characters as the clerk sees them, never inside a code EscapeControls
// wrote; the lines joined give the text back.
QStringList FitToWidth(const QString& text, const QFontMetrics& metrics, int widthPx);

}  // namespace kopr
