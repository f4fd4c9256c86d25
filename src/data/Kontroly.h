#pragma once

#include "data/Messages.h"

#include <QDate>
#include <QString>

#include <optional>

namespace velmora {

// Checks of Czech identifiers as the user types them. Each check reports through `faulty`
// (false = valid) and sets it only on the paths that decide validity; on every other path the
// caller's value stays, so callers clear it before the call. `showMessages` only governs the
// "Chybné ..." verdicts: the "Toto není tvar ..." texts always reach `messages`.

// IČO: 8 digits, the last a weighted mod-11 check digit. Values below 1000 are not checked.
void CheckIco(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages);

// RČ (birth number), blanks ignored: 10 digits divisible by 11 (or, for births up to 1985, first nine
// digits leaving remainder 10 and the check digit 0), or 9 digits for years up to 53.
void CheckRc(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages);

// DIČ: only "CZ…" is checked, the rest as an IČO or an RČ by its length. "Chybné DIČ" always shows;
// `showMessages` is accepted for a uniform call shape and has no effect.
void CheckDic(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages);

// Bank account prefix ("předčíslí"), up to 6 digits, weights 10 5 8 4 2 1 mod 11.
void CheckAccountPrefix(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages);

// Bank account number, up to 10 digits, weights 6 3 7 9 10 5 8 4 2 1 mod 11. A valid number leaves
// `faulty` as it was; only a fault sets it.
void CheckAccountNumber(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages);

struct AccountParts
{
    QString prefix;   // 6 characters, zero-padded
    QString number;   // 10 characters, zero-padded
    QString bankCode; // last 4 characters of the account text
};

// Splits "[prefix-]number/bank" and checks prefix and number. Returns nothing for an empty text
// (faulty untouched) and for a text of the wrong shape (faulty set, "Chybně zadaný tvar účtu" shown).
std::optional<AccountParts> SplitAccount(const QString& account, bool showMessages, bool& faulty,
                                         const MessageFn& messages);

// Completed years from `from` (birth) to `to`; −1 when `from` is later than `to`.
int YearsBetween(const QDate& from, const QDate& to);

// Deletes every space character.
QString RemoveSpaces(const QString& text);

// Pads `text` to `width` with `fill` repeated: side "L" on the left, "P" on the right. A text at
// least `width` long comes back unchanged (never cut); any other side gives "#".
QString Pad(const QString& side, const QString& fill, const QString& text, int width);

} // namespace velmora
