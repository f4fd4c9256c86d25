/*
 * Registers extensions on a Qt SQLite connection through its native handle: the CZECH collation,
 * Unicode upper(), lower() and like(), the session functions the history triggers call, and a
 * deadline check. Nothing is registered unless the driver hands out a sqlite3* handle, and the
 * install functions return false in that case or when SQLite refuses a registration. Text crosses
 * into and out of SQLite as UTF-16, whose byte counts are halved into character counts. SQLite
 * keeps the pointers given to install and installSession and reads them on later calls.
 */
#include "data/SqliteExtensions.h"

#include <QCollator>
#include <QSqlDriver>
#include <QString>

#include <sqlite3.h>

namespace velmora::SqliteExtensions {

namespace {

// Null when the connection's driver is not the SQLite one, which is recognised by the type name of
// its handle.
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

int compareCzech(void* context, int leftBytes, const void* left, int rightBytes, const void* right)
{
    const auto* collator = static_cast<const QCollator*>(context);
    // The collation is registered as SQLITE_UTF16_ALIGNED, so SQLite passes native UTF-16 with
    // byte lengths, and half the bytes gives the character count.
    const QStringView a(static_cast<const char16_t*>(left), leftBytes / 2);
    const QStringView b(static_cast<const char16_t*>(right), rightBytes / 2);
    const int order = collator->compare(a, b);
    // Different texts never compare equal, so that the collation stays a total order for indexes.
    return order != 0 ? order : a.compare(b, Qt::CaseSensitive);
}

// SQLite calls this when the collation is replaced or the connection closes, freeing the collator
// that install() allocated.
void destroyCollator(void* context)
{
    delete static_cast<QCollator*>(context);
}

QString argumentText(sqlite3_value* value)
{
    const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(value));
    // A null pointer, returned for SQL NULL, becomes an empty QString.
    return data ? QString::fromUtf16(data, sqlite3_value_bytes16(value) / 2) : QString();
}

void resultText(sqlite3_context* context, const QString& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, since the QString may be a temporary that is
    // gone on return.
    sqlite3_result_text16(context, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

void upperFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    resultText(context, argumentText(args[0]).toUpper());
}

void lowerFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    resultText(context, argumentText(args[0]).toLower());
}

// like(pattern, text [, escape]) as SQLite calls it for "text LIKE pattern [ESCAPE e]".
void likeFunction(sqlite3_context* context, int argc, sqlite3_value** args)
{
    // SQLite passes the pattern first, then the text. A NULL in either gives NULL, as with the
    // built-in LIKE.
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    QChar escape;
    if (argc == 3) {
        const QString e = argumentText(args[2]);
        // Exactly one character is accepted: ESCAPE '!' works, while ESCAPE '' or '!!' is an
        // error.
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.at(0);
    }
    sqlite3_result_int(context, likeMatch(argumentText(args[0]), argumentText(args[1]), escape) ? 1 : 0);
}

int progressHandler(void* context)
{
    const auto* deadline = static_cast<const QDeadlineTimer*>(context);
    // A non-zero return makes SQLite interrupt the running statement, which classify() reports as
    // Timeout.
    return deadline->hasExpired() ? 1 : 0;
}

bool sameLetter(QChar a, QChar b)
{
    // Letters match when they are equal or equal after case folding, for example 'Č' and 'č'.
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

// Example: pattern 'a%c' against text 'abxc'. 'a' matches; '%' records starP 2 and starT 1; 'c'
// fails on 'b' and on 'x', so t restarts at 2 and then 3; 'c' matches and the pattern is used up,
// giving true.
bool likeMatch(QStringView pattern, QStringView text, QChar escape)
{
    // Greedy matching with one backtrack point for the last "%", linear in practice.
    qsizetype p = 0, t = 0, starP = -1, starT = -1;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern[p];
            // The escape makes the next pattern character literal, so '!%' matches only '%'. An
            // escape at the very end of the pattern is compared as an ordinary character.
            if (!escape.isNull() && pc == escape && p + 1 < pattern.size()) {
                if (sameLetter(pattern[p + 1], text[t])) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == QLatin1Char('%')) {
                starP = ++p;
                starT = t;
                continue;
            } else if (pc == QLatin1Char('_') || sameLetter(pc, text[t])) {
                ++p;
                ++t;
                continue;
            }
        }
        // A mismatch fails when no '%' came before it. Otherwise that '%' absorbs one more text
        // character and matching resumes just after it.
        if (starP < 0)
            return false;
        p = starP;
        t = ++starT;
    }
    // Trailing '%' match the empty rest of the text, so 'ab%' matches 'ab'.
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

void sessionText(sqlite3_context* context, int, sqlite3_value**)
{
    // The QString that installSession registered is read on every call, so a change to it shows in
    // later calls without registering again.
    const auto* text = static_cast<const QString*>(sqlite3_user_data(context));
    sqlite3_result_text16(context, text->utf16(), int(text->size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

bool installSession(const QSqlDatabase& db, const QString* actor, const QString* station)
{
    sqlite3* handle = handleOf(db);
    if (!handle)
        return false;
    // Not deterministic: the value changes when another staff member logs in.
    return sqlite3_create_function(handle, "velmora_kdo", 0, SQLITE_UTF16, const_cast<QString*>(actor),
                                   sessionText, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(handle, "velmora_stanice", 0, SQLITE_UTF16, const_cast<QString*>(station),
                                   sessionText, nullptr, nullptr) == SQLITE_OK;
}

bool install(const QSqlDatabase& db, const QDeadlineTimer* deadline)
{
    sqlite3* handle = handleOf(db);
    if (!handle)
        return false;
    // Ownership of the collator passes to SQLite, which frees it through destroyCollator.
    auto* collator = new QCollator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Case-sensitive, so upper and lower case sort apart. Together with the tie-break in
    // compareCzech this keeps one total order.
    collator->setCaseSensitivity(Qt::CaseSensitive);
    bool ok = sqlite3_create_collation_v2(handle, "CZECH", SQLITE_UTF16_ALIGNED, collator, compareCzech,
                                          destroyCollator) == SQLITE_OK;
    // SQLITE_DETERMINISTIC lets SQLite use these functions wherever it requires one result per
    // input.
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    ok = ok && sqlite3_create_function(handle, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(handle, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr) == SQLITE_OK;
    // like is registered for two and three arguments, replacing SQLite's LIKE both without and
    // with ESCAPE.
    ok = ok && sqlite3_create_function(handle, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_create_function(handle, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr) == SQLITE_OK;
    // The handler runs about every 10000 virtual machine steps and checks the deadline each time.
    // SQLite keeps the deadline pointer, so the timer must stay alive as long as the connection.
    sqlite3_progress_handler(handle, 10000, progressHandler, const_cast<QDeadlineTimer*>(deadline));
    return ok;
}

} // namespace velmora::SqliteExtensions
