#pragma once
// MD5 digest of a password text, as the user manager stores it.
#include <QString>

#include <optional>

// The MD5 digest (RFC 1321) of the text's single-byte character codes, as 32 upper-case
// hexadecimal digits. Only ASCII characters have a single-byte code here: a text holding any
// other character, or longer than 32767 characters, is refused with std::nullopt.
std::optional<QString> Md5Hex(const QString& text);
