#pragma once
// Outside text (a file's name or path, a user's name, a reader's description) as the clerk is
// shown it: in a label, a tooltip, a message box, a status label or a list.
#include "EscapeControls.h"

#include <QString>
#include <QStringList>

class QFontMetrics;

namespace kopr {

// `text` broken into lines no wider than widthPx pixels in `metrics` (a lone character wider
// than that makes a line of its own), so that a long name without a break point is shown whole.
// Lines break between characters as the clerk sees them, never inside a code EscapeControls
// wrote; the lines joined give the text back.
QStringList FitToWidth(const QString& text, const QFontMetrics& metrics, int widthPx);

}  // namespace kopr
