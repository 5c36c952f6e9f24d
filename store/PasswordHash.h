#pragma once
// Operator passwords are kept as libsodium Argon2id strings, never in a readable form.
#include <QString>

namespace kopr {

// The Argon2id string of a password (UTF-8 bytes); an empty text if hashing failed.
QString HashPassword(const QString& password);
// Whether the typed password matches a stored value. The stored value is trimmed first; a stored
// value that holds nothing matches the empty password only.
bool PasswordMatches(const QString& storedValue, const QString& typed);
// A new random password for the first operator.
QString GeneratePassword(int length = 12);

}  // namespace kopr
