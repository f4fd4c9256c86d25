#pragma once

#include "data/Result.h"

#include <QString>

namespace velmora {

// Passwords are stored as Argon2id hash strings, never as typed.
namespace Passwords {

// An empty password stays empty: it means "no password set". A password that cannot be hashed (the
// library fails, memory runs out) is a failure, never an empty text that would store "no password".
Result<QString> hash(const QString& password);
bool isHash(const QString& stored);

enum class Verdict { Wrong, Right, RightButStoredInClear };
// A stored value that is not a hash (converted or upgraded data) is compared as it stands; the caller
// then replaces it by its hash.
Verdict verify(const QString& stored, const QString& typed);

} // namespace Passwords
} // namespace velmora
