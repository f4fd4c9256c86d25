/*
 * Hashes and checks passwords with libsodium's Argon2id. hash and verify both make sure the
 * library was initialised, and verify chooses its comparison by the form of the stored value.
 */
#include "app/Passwords.h"

#include <sodium.h>

namespace velmora::Passwords {

namespace {

bool initialised()
{
    // A function-local static: sodium_init runs once, and its result, good or bad, is kept for
    // later calls.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

Result<QString> hash(const QString& password)
{
    if (password.isEmpty())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    // The library writes a NUL-terminated ASCII string holding algorithm, parameters, salt and
    // hash.
    char out[crypto_pwhash_STRBYTES];
    if (!initialised() ||
        crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return Result<QString>::failure(
            QStringLiteral("Heslo nelze zašifrovat (nedostatek paměti?). Nové heslo nebylo uloženo, platí dosavadní."));
    return QString::fromLatin1(out);
}

Verdict verify(const QString& stored, const QString& typed)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? Verdict::Right : Verdict::Wrong;
    if (!isHash(stored))
        return stored == typed ? Verdict::RightButStoredInClear : Verdict::Wrong;
    // Without the library no hash can be checked, so the password is refused.
    if (!initialised())
        return Verdict::Wrong;
    const QByteArray hashText = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0
               ? Verdict::Right
               : Verdict::Wrong;
}

} // namespace velmora::Passwords
