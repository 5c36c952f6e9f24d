/*
 * Hashes and checks operator passwords with libsodium's crypto_pwhash string format, and draws
 * random passwords from its generator. Each entry point first calls ready(), and gives an empty
 * text or false when the library could not be initialised.
 */
#include "PasswordHash.h"

#include <sodium.h>

namespace kopr {
namespace {
bool ready()
{
    // The function-local static runs sodium_init once, on the first call from any of the three
    // functions; its result is cached, so a failed start is not tried again.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}  // namespace

QString HashPassword(const QString& password)
{
    if (!ready())
        return QString();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    // The encoded string is NUL-terminated ASCII, so fromLatin1 reads it up to that NUL unchanged.
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString& storedValue, const QString& typed)
{
    const QString stored = storedValue.trimmed();
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!ready())
        return false;
    // The stored string is ASCII, so toLatin1 keeps it byte for byte; verify reads the algorithm
    // and limits from the string itself.
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

QString GeneratePassword(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString password;
    if (!ready())
        return password;
    // sizeof counts the closing NUL, so n is 56 and randombytes_uniform gives an unbiased index
    // from 0 to 55; a length of 0 or less gives an empty password.
    const uint32_t n = sizeof(alphabet) - 1;
    for (int i = 0; i < length; ++i)
        password += QLatin1Char(alphabet[randombytes_uniform(n)]);
    return password;
}

}  // namespace kopr
