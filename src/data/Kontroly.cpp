/*
 * Validates Czech identifiers and bank account numbers as typed, and supplies the small text and
 * date helpers they use. Each check first rejects non-numeric text through toInt64, then left-pads
 * the digits with Pad and compares a weighted digit sum from weightedSum and digitAt against a
 * mod-11 rule. reportFault sets the fault flag and shows the verdict only when asked. CheckDic
 * hands the text to CheckIco or CheckRc by its length, and SplitAccount cuts an account text apart
 * and runs both account checks on the pieces.
 */
#include "data/Kontroly.h"

#include <array>
#include <cstddef>

namespace velmora {

namespace {

// A whole number as typed: an optional sign and decimal digits only, within 64 bits.
std::optional<qint64> toInt64(const QString& text)
{
    // An empty text or a lone sign leaves start equal to the size and is rejected, as is any
    // non-digit after the sign; toLongLong then refuses values beyond 64 bits.
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// A sign left in a padded text weighs as 0.
int digitAt(const QString& text, qsizetype index)
{
    // digitValue gives -1 for a non-digit, which is mapped to 0.
    const int digit = text.at(index).digitValue();
    return digit < 0 ? 0 : digit;
}

template <std::size_t N> int weightedSum(const QString& digits, const std::array<int, N>& weights)
{
    int sum = 0;
    // Stops at the shorter of the weights and the text, so a text longer than the weights adds
    // only its first N digits.
    for (std::size_t i = 0; i < N && qsizetype(i) < digits.size(); ++i)
        sum += weights[i] * digitAt(digits, qsizetype(i));
    return sum;
}

void reportFault(bool showMessages, bool& faulty, const MessageFn& messages, const QString& text)
{
    faulty = true;
    if (showMessages)
        tell(messages, text);
}

} // namespace

void CheckIco(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages)
{
    if (text.isEmpty())
        return;
    const std::optional<qint64> value = toInt64(text);
    if (!value) {
        tell(messages, QStringLiteral("Toto není tvar IČO"));
        return;
    }
    // A value below 1000 returns before any verdict and leaves faulty as the caller set it.
    if (*value < 1000)
        return;
    if (text.size() > 8) {
        tell(messages, QStringLiteral("IČO je maximálně na 8 míst"));
        return;
    }
    // Padding to 8 lets shorter numbers be checked. "1236" becomes "00001236": the sum is 1×4 +
    // 2×3 + 3×2 = 16, 16 % 11 = 5 and (11 − 5) % 10 = 6, which matches the last digit. For
    // "12345679" the sum is 112, the remainder 2 and the check digit 9.
    const QString digits = Pad(QStringLiteral("L"), QStringLiteral("0"), text, 8);
    const int sum = weightedSum(digits, std::array{8, 7, 6, 5, 4, 3, 2});
    if (digitAt(digits, 7) == (11 - sum % 11) % 10)
        faulty = false;
    else
        reportFault(showMessages, faulty, messages, QStringLiteral("Chybné IČO"));
}

namespace {

// Until 1985 a birth number whose first nine digits leave the remainder 10 was given the check digit 0.
// Ten-digit numbers began in 1954, so the years 54 to 85 are those births.
bool oldCheckDigitZero(const QString& rc, qint64 value)
{
    // The year is the first two digits, and value / 10 drops the check digit to leave the first
    // nine digits.
    const int year = QStringView(rc).left(2).toInt();
    return value % 10 == 0 && (value / 10) % 11 == 10 && year >= 54 && year <= 85;
}

} // namespace

void CheckRc(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages)
{
    const QString rc = RemoveSpaces(text);
    if (rc.isEmpty())
        return;
    const std::optional<qint64> value = toInt64(rc);
    if (!value) {
        tell(messages, QStringLiteral("Toto není tvar RČ"));
        return;
    }
    // Nine digits were issued only to people born before 1954.
    const qsizetype length = rc.size();
    // There are three fault cases: a 10-digit number not divisible by 11 unless the old zero rule
    // applies, a 9-digit number with a year of 54 or later, and any length from 5 to 8.
    const bool isFaulty = (length == 10 && *value % 11 != 0 && !oldCheckDigitZero(rc, *value)) ||
                          (length == 9 && QStringView(rc).left(2).toInt() > 53) ||
                          (length >= 5 && length <= 8);
    if (isFaulty)
        reportFault(showMessages, faulty, messages, QStringLiteral("Chybné RČ"));
    else
        faulty = false;
}

void CheckDic(const QString& text, bool /*showMessages*/, bool& faulty, const MessageFn& messages)
{
    // A text without the "CZ" prefix, or with nothing after it, is left unchecked and faulty stays
    // unchanged.
    if (!text.startsWith(QStringLiteral("CZ")) || text.size() < 3)
        return;
    const QString rest = text.mid(2);
    // Up to 8 characters after "CZ" are checked as an IČO and 9 or more as an RČ. Passing false
    // keeps their own "Chybné" verdicts silent, so only "Chybné DIČ" appears.
    if (rest.size() < 9)
        CheckIco(rest, false, faulty, messages);
    else
        CheckRc(rest, false, faulty, messages);
    // Fewer than 6 characters after "CZ" is a fault, whatever the inner check decided.
    if (rest.size() < 6)
        faulty = true;
    if (faulty)
        tell(messages, QStringLiteral("Chybné DIČ"));
}

void CheckAccountPrefix(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages)
{
    if (text.isEmpty())
        return;
    if (!toInt64(text)) {
        tell(messages, QStringLiteral("Toto není tvar předúčtu"));
        return;
    }
    // Padded to 6, "19" becomes "000019": 1×2 + 9×1 = 11, which is divisible by 11, so the prefix
    // is valid.
    const QString digits = Pad(QStringLiteral("L"), QStringLiteral("0"), text, 6);
    if (weightedSum(digits, std::array{10, 5, 8, 4, 2, 1}) % 11 != 0)
        reportFault(showMessages, faulty, messages, QStringLiteral("Chybné předčíslí účtu"));
    else
        faulty = false;
}

void CheckAccountNumber(const QString& text, bool showMessages, bool& faulty, const MessageFn& messages)
{
    if (text.isEmpty())
        return;
    if (!toInt64(text)) {
        tell(messages, QStringLiteral("Toto není tvar účtu"));
        return;
    }
    // Unlike the prefix check, a passing number does not clear faulty; SplitAccount starts that
    // flag at false.
    const QString digits = Pad(QStringLiteral("L"), QStringLiteral("0"), text, 10);
    if (weightedSum(digits, std::array{6, 3, 7, 9, 10, 5, 8, 4, 2, 1}) % 11 != 0)
        reportFault(showMessages, faulty, messages, QStringLiteral("Chybné číslo účtu"));
}

std::optional<AccountParts> SplitAccount(const QString& account, bool showMessages, bool& faulty,
                                         const MessageFn& messages)
{
    const QString trimmed = account.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The shape needs more than 9 characters and a slash fifth from the end, so the last four
    // characters are the bank code.
    if (trimmed.size() <= 9 || trimmed.at(trimmed.size() - 5) != u'/') {
        tell(messages, QStringLiteral("Chybně zadaný tvar účtu"));
        faulty = true;
        return std::nullopt;
    }

    QString accountPart = trimmed.left(trimmed.size() - 5);
    // A hyphen four characters from the end of the part before the slash is deleted, which joins
    // the digits on its two sides into one run.
    if (accountPart.size() >= 4 && accountPart.at(accountPart.size() - 4) == u'-')
        accountPart.remove(accountPart.size() - 4, 1);

    QString prefix;
    QString number;
    // The first remaining hyphen splits prefix from number. Without a hyphen, up to 10 characters
    // are all number, and a longer text gives its last 10 to the number and the rest to the
    // prefix. For "35-1234567890/1234" the prefix is "35", the number "1234567890" and the bank
    // code "1234".
    const qsizetype hyphen = accountPart.indexOf(u'-');
    if (hyphen >= 0) {
        prefix = accountPart.left(hyphen);
        number = accountPart.mid(hyphen + 1);
    } else if (accountPart.size() <= 10) {
        number = accountPart;
    } else {
        number = accountPart.right(10);
        prefix = accountPart.left(accountPart.size() - 10);
    }

    // Separate flags keep a valid prefix, which clears its own flag, from hiding a faulty number.
    // The parts are returned even when one of them is faulty.
    bool prefixFaulty = false;
    bool numberFaulty = false;
    CheckAccountPrefix(prefix, showMessages, prefixFaulty, messages);
    CheckAccountNumber(number, showMessages, numberFaulty, messages);
    faulty = prefixFaulty || numberFaulty;

    // Both parts come back zero-padded: prefix "35" becomes "000035" and an empty prefix becomes
    // "000000".
    return AccountParts{Pad(QStringLiteral("L"), QStringLiteral("0"), prefix.trimmed(), 6),
                        Pad(QStringLiteral("L"), QStringLiteral("0"), number.trimmed(), 10),
                        trimmed.right(4)};
}

int YearsBetween(const QDate& from, const QDate& to)
{
    int years = -2;
    if (from.year() == to.year())
        years = 0;
    if (from > to)
        years = -1;
    // Counts the year difference, less one when the month and day of `from` fall after those of
    // `to`.
    if (from.year() < to.year()) {
        years = to.year() - from.year();
        if (from.month() > to.month() || (from.month() == to.month() && from.day() > to.day()))
            --years;
    }
    return years;
}

QString RemoveSpaces(const QString& text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

QString Pad(const QString& side, const QString& fill, const QString& text, int width)
{
    // missing is clamped to 0, so a text at or over width gets no padding. fill is repeated width
    // + 1 times and cut to missing, so Pad("L", "0", "19", 6) gives "000019".
    const qsizetype missing = qMax<qsizetype>(0, width - text.size());
    const QString padding = fill.repeated(qMax(0, width + 1)).left(missing);
    if (side == QStringLiteral("L"))
        return padding + text;
    if (side == QStringLiteral("P"))
        return text + padding;
    return QStringLiteral("#");
}

} // namespace velmora
