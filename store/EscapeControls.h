#pragma once
// Outside text (a file's name or path, a user's name, a reader's description) with nothing in it
// hidden, as every message that names it writes it.
#include <QString>

namespace kopr {

// The text with every character of the Unicode categories Cc, Cf, Zl and Zp (controls, format
// characters, the direction controls and invisible ones among them, and the line and paragraph
// separators) written as its code: \xNN below U+0100, \uNNNN up to U+FFFF, \UNNNNNNNN beyond
// (lower-case hexadecimal digits). A name so shown has no character hidden, no text turned
// around, no false extension and no false line break; the text escaped again stays as it is.
QString EscapeControls(const QString& text);

}  // namespace kopr
