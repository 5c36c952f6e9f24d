#include "Md5.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace {
// Character positions were counted in a signed 16-bit number; longer texts never had a digest.
constexpr qsizetype kMaxLength = 32767;
}  // namespace

std::optional<QString> Md5Hex(const QString& text)
{
    if (text.size() > kMaxLength)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}
