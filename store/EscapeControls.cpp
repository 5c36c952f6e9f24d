#include "EscapeControls.h"

namespace kopr {
namespace {

// Controls, format characters (the direction controls, zero-width spaces and joiners, the
// word joiner, the byte-order mark, the soft hyphen among them) and the line and paragraph
// separators: each either draws as nothing, turns text around or breaks the line.
bool IsHidden(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

}  // namespace

QString EscapeControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t code = text.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        if (IsHidden(code)) {
            const int digits = code < 0x100 ? 2 : code < 0x10000 ? 4 : 8;
            escaped += u'\\';
            escaped += digits == 2 ? u'x' : digits == 4 ? u'u' : u'U';
            escaped += QString::number(uint(code), 16).rightJustified(digits, u'0');
        } else {
            escaped.append(text.constData() + i, units);
        }
        i += units;
    }
    return escaped;
}

}  // namespace kopr
