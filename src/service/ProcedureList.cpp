/*
 * Turns a procedure-list script into rows and replaces the VykDist table with them, either from a
 * local file or from a download. The text goes first through tokenize, which yields tokens tagged
 * with their line, and then through ScriptParser, which accepts only insert statements into
 * VykDist and checks every value by its column; nothing is written unless the whole script parses.
 * loadProcedureRows then deletes the table's rows and refills it in one transaction.
 * ProcedureListUpdate chains asynchronous steps through callbacks: findServer picks the first
 * server that answers and the caller stores it in m_server, then fetch downloads a file from it,
 * keeps the text in the Vyber row and hands it on.
 */
#include "service/ProcedureList.h"

#include "app/Settings.h"
#include "data/Database.h"
#include "data/SqlValue.h"
#include "data/UtInternet.h"
#include "service/ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

#include <array>
#include <limits>
#include <optional>

namespace velmora {

namespace {

// ---- tokens -------------------------------------------------------------------------------------

struct Token
{
    // Null is the word null in any case. Punct covers only ( ) , ; and the dot, and every other
    // single character becomes Other.
    enum Kind { Word, String, Number, Null, Punct, Other } kind = Other;
    QString text; // the word, the string's value, the number as written, the punctuation character
    // Line where the token starts, counted from 1; a string spanning several lines keeps the line
    // it opened on.
    int line = 0;
};

// The names are in the order of the Column enum, which indexes this array; the parser compares
// them without regard to case.
constexpr std::array<const char*, 6> kColumns{"Vykon", "Minuty", "Body", "Odbornost", "PlatOd", "Popis"};
enum Column { Vykon, Minuty, Body, Odbornost, PlatOd, Popis };

// Every parse error carries its line number in front, so the user can find the statement in the
// file.
QString lineFailure(int line, const QString& detail)
{
    return QStringLiteral("Řádek %1: %2").arg(line).arg(detail);
}

// A word can't start with a digit, $, # or @, so a leading digit goes to the number branch, while
// these characters are allowed inside a word.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@'; }

// Scans the text once, keeping a line counter that every branch stepping over a newline must bump,
// including the block comment and string branches. It fails only on an unclosed block comment,
// string or bracketed name, or on a number glued to letters.
Result<QList<Token>> tokenize(const QString& text)
{
    QList<Token> tokens;
    int line = 1;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Reads ahead without running off the end: past the text it gives a null QChar, which matches
    // none of the tests below.
    auto peek = [&](qsizetype k) { return i + k < n ? text[i + k] : QChar(); };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace() || c == QChar(0xFEFF)) {
            ++i;
        } else if (c == u'-' && peek(1) == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && peek(1) == u'*') {
            // The opening line is kept so that an unclosed comment is reported where it starts,
            // not at the end of the file.
            const int start = line;
            i += 2;
            while (i < n && !(text[i] == u'*' && peek(1) == u'/')) {
                if (text[i] == u'\n')
                    ++line;
                ++i;
            }
            if (i >= n)
                return Result<QList<Token>>::failure(lineFailure(start, QStringLiteral("neukončená poznámka /*")));
            i += 2;
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && peek(1) == u'\'')) {
            Token t{Token::String, {}, line};
            i += (c == u'\'') ? 1 : 2;
            for (;;) {
                if (i >= n)
                    return Result<QList<Token>>::failure(lineFailure(t.line, QStringLiteral("neukončený text v apostrofech")));
                if (text[i] == u'\'') {
                    // Two apostrophes inside a string stand for one, as in SQL: 'it''s' gives
                    // it's.
                    if (peek(1) == u'\'') {
                        t.text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == u'\n')
                    ++line;
                // Carriage returns are dropped, so a string spanning lines in a file with CRLF
                // line ends holds only line feeds.
                if (text[i] != u'\r')
                    t.text += text[i];
                ++i;
            }
            tokens << t;
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && peek(1).isDigit())) {
            Token t{Token::Number, {}, line};
            t.text += c;
            ++i;
            // Any mix of digits and dots is taken, so 1.2.3 is one token; value() refuses a second
            // dot where Minuty or Body need a whole number.
            while (i < n && (text[i].isDigit() || text[i] == u'.'))
                t.text += text[i++];
            // "12abc" is no number: the glued rest is garbage, not a next token.
            if (i < n && isWordPart(text[i]))
                return Result<QList<Token>>::failure(lineFailure(line, QStringLiteral("chybné číslo %1…").arg(t.text)));
            tokens << t;
        } else if (isWordStart(c)) {
            Token t{Token::Word, {}, line};
            while (i < n && isWordPart(text[i]))
                t.text += text[i++];
            // NULL in any case becomes a Null token, so value() can tell it from a name.
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                t.kind = Token::Null;
            tokens << t;
        } else if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            Token t{Token::Word, {}, line};
            ++i;
            while (i < n && text[i] != close && text[i] != u'\n')
                t.text += text[i++];
            if (i >= n || text[i] != close)
                return Result<QList<Token>>::failure(lineFailure(line, QStringLiteral("neukončený název %1").arg(c)));
            ++i;
            tokens << t;
        } else if (c == u'(' || c == u')' || c == u',' || c == u';' || c == u'.') {
            tokens << Token{Token::Punct, QString(c), line};
            ++i;
        } else {
            // Any other character, such as = or *, becomes an Other token, so the parser can quote
            // it in its message.
            tokens << Token{Token::Other, QString(c), line};
            ++i;
        }
    }
    return tokens;
}

// ---- statements ---------------------------------------------------------------------------------

class ScriptParser
{
public:
    // The raw lines are kept so that a message can quote the offending statement; token line
    // numbers index them from 1.
    ScriptParser(const QString& text, QList<Token> tokens)
        : m_lines(text.split(u'\n')), m_tokens(std::move(tokens))
    {
    }

    // Reads statements until the tokens run out and skips stray semicolons. The first bad
    // statement ends the parse with its message. A script without a single row is refused, so
    // loadProcedureListFile and loadScript stop before loadProcedureRows can empty the table.
    Result<ProcedureScript> parse()
    {
        ProcedureScript script;
        while (m_pos < m_tokens.size()) {
            if (isPunct(current(), u';')) { // an empty statement
                ++m_pos;
                continue;
            }
            if (Status s = statement(script.rows); !s)
                return s;
        }
        if (script.rows.isEmpty())
            return Result<ProcedureScript>::failure(QStringLiteral("Soubor neobsahuje žádný výkon."));
        return script;
    }

private:
    static bool isWord(const Token& t, const char* word)
    {
        return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    static bool isPunct(const Token& t, QChar c) { return t.kind == Token::Punct && t.text == QString(c); }

    const Token& current() const
    {
        static const Token end{Token::Other, {}, 0};
        return m_pos < m_tokens.size() ? m_tokens[m_pos] : end;
    }
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    int line() const { return atEnd() ? (m_tokens.isEmpty() ? 1 : m_tokens.back().line) : current().line; }

    Status fail(const QString& detail) const { return Status::failure(lineFailure(line(), detail)); }
    // Tells a statement cut off at the end of the script apart from one holding a wrong token,
    // which it quotes.
    Status expected(const QString& what) const
    {
        if (atEnd())
            return fail(QStringLiteral("příkaz končí uprostřed, chybí %1").arg(what));
        return fail(QStringLiteral("místo „%1“ má být %2").arg(current().text, what));
    }

    // Quotes a source line, trimmed and cut to 60 characters with an ellipsis, for the message
    // about a statement that isn't an insert.
    QString sourceLine(int line) const
    {
        QString text = line >= 1 && line <= m_lines.size() ? m_lines[line - 1].trimmed() : QString();
        return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
    }

    // Accepts insert [into] [dbo.|public.]VykDist [(columns)] values (…)[, (…)…][;] and appends
    // one row per value tuple, each tagged with the statement's first line. Any other statement
    // fails with its line number and a quote of that line.
    Status statement(QList<ProcedureRow>& rows)
    {
        const int start = current().line;
        if (!isWord(current(), "insert"))
            return Status::failure(lineFailure(
                start, QStringLiteral("povolené jsou jen příkazy „insert into VykDist … values (…)“, ne: %1")
                           .arg(sourceLine(start))));
        ++m_pos;
        if (isWord(current(), "into"))
            ++m_pos;

        // [dbo.]VykDist
        if (current().kind == Token::Word && m_pos + 1 < m_tokens.size() && isPunct(m_tokens[m_pos + 1], u'.')) {
            if (!isWord(current(), "dbo") && !isWord(current(), "public"))
                return fail(QStringLiteral("vkládat lze jen do tabulky VykDist, ne do %1").arg(current().text));
            m_pos += 2;
        }
        // At the end of the script the message says the table is missing; otherwise it names the
        // wrong table.
        if (!isWord(current(), "VykDist"))
            return atEnd() ? expected(QStringLiteral("tabulka VykDist"))
                           : fail(QStringLiteral("vkládat lze jen do tabulky VykDist, ne do %1").arg(current().text));
        ++m_pos;

        // Column indexes in the order written; they tell which column each value of a tuple
        // belongs to.
        QList<int> columns;
        if (isPunct(current(), u'(')) {
            ++m_pos;
            for (;;) {
                if (current().kind != Token::Word)
                    return expected(QStringLiteral("název sloupce"));
                int found = -1;
                // A name matches case-insensitively. A name outside kColumns, or one given twice,
                // is an error.
                for (int c = 0; c < int(kColumns.size()); ++c)
                    if (isWord(current(), kColumns[c]))
                        found = c;
                if (found < 0)
                    return fail(QStringLiteral("tabulka VykDist nemá sloupec %1").arg(current().text));
                if (columns.contains(found))
                    return fail(QStringLiteral("sloupec %1 je uveden dvakrát").arg(current().text));
                columns << found;
                ++m_pos;
                if (isPunct(current(), u',')) {
                    ++m_pos;
                    continue;
                }
                if (isPunct(current(), u')')) {
                    ++m_pos;
                    break;
                }
                return expected(QStringLiteral("„,“ nebo „)“"));
            }
        } else {
            // Without a column list, the values must follow the kColumns order and all six must be
            // given.
            for (int c = 0; c < int(kColumns.size()); ++c)
                columns << c;
        }
        // Vykon is the only column that must be given; the others keep the typed nulls set up for
        // each tuple.
        if (!columns.contains(Vykon))
            return fail(QStringLiteral("chybí sloupec Vykon"));

        if (!isWord(current(), "values"))
            return expected(QStringLiteral("values"));
        ++m_pos;

        for (;;) {
            // Each tuple starts from null variants of each column's type, so a column left out or
            // given as NULL still carries its type when it is bound in loadProcedureRows.
            ProcedureRow row;
            row.line = start;
            row.minuty = QVariant(QMetaType::fromType<int>());
            row.body = QVariant(QMetaType::fromType<int>());
            row.odbornost = QVariant(QMetaType::fromType<QString>());
            row.platOd = QVariant(QMetaType::fromType<QDate>());
            row.popis = QVariant(QMetaType::fromType<QString>());
            if (!isPunct(current(), u'('))
                return expected(QStringLiteral("„(“"));
            ++m_pos;
            // k counts the values of the tuple. Too many values fail at once and too few fail at
            // the ). Example: with columns (Vykon, Body), the values ('09513', 30, 5) fail on the
            // third value, since k = 2 reaches the column count.
            for (qsizetype k = 0;; ++k) {
                if (k >= columns.size())
                    return fail(QStringLiteral("více hodnot než sloupců (%1)").arg(columns.size()));
                if (Status s = value(columns[k], row); !s)
                    return s;
                // value() leaves m_pos on the value it read; this steps past it.
                ++m_pos;
                if (isPunct(current(), u',')) {
                    ++m_pos;
                    continue;
                }
                if (!isPunct(current(), u')'))
                    return expected(QStringLiteral("„,“ nebo „)“"));
                if (k + 1 != columns.size())
                    return fail(QStringLiteral("méně hodnot (%1) než sloupců (%2)").arg(k + 1).arg(columns.size()));
                ++m_pos;
                break;
            }
            rows << row;
            // A comma after ) starts another tuple of the same statement, so values ('A', …),
            // ('B', …) gives two rows.
            if (!isPunct(current(), u','))
                break;
            ++m_pos;
        }

        // This is the line of the statement's last token, or of its semicolon. m_pos is at least 1
        // here because a ) has just been consumed.
        int endLine = m_tokens[m_pos - 1].line;
        if (isPunct(current(), u';')) {
            endLine = current().line;
            ++m_pos;
        }
        // One statement per line: whatever follows on the same line would be a statement of its own.
        if (!atEnd() && current().line == endLine)
            return fail(QStringLiteral("za příkazem na témže řádku následuje další text: %1").arg(current().text));
        return {};
    }

    // Checks one value and stores it in the row's field for its column, leaving m_pos on the
    // value. Only strings, numbers and NULL are values: a word, an opening parenthesis or an Other
    // token gets a message quoting it, and other punctuation reports what was expected.
    Status value(int column, ProcedureRow& row)
    {
        const Token& t = current();
        const QString name = QString::fromLatin1(kColumns[column]);
        if (t.kind != Token::String && t.kind != Token::Number && t.kind != Token::Null)
            return t.kind == Token::Word || t.kind == Token::Other || isPunct(t, u'(')
                       ? fail(QStringLiteral("hodnota sloupce %1 musí být text, číslo nebo NULL, ne „%2“")
                                  .arg(name, t.text))
                       : expected(QStringLiteral("hodnota sloupce %1").arg(name));
        const bool null = t.kind == Token::Null;
        switch (column) {
        case Vykon: {
            if (null)
                return fail(QStringLiteral("kód výkonu nesmí být NULL"));
            // A number token is kept as written, so 09513 keeps its leading zero. Trailing spaces
            // are dropped, but leading spaces stay and count toward the five characters.
            QString code = t.text;
            while (code.endsWith(u' '))
                code.chop(1);
            if (code.isEmpty() || code.size() > 5)
                return fail(QStringLiteral("kód výkonu „%1“ musí mít 1 až 5 znaků").arg(t.text));
            row.vykon = code;
            return {};
        }
        case Minuty:
        case Body: {
            if (null)
                return {};
            // A whole number, also when written "30.00" or '30'.
            QString digits = t.text.trimmed();
            // Any fraction must be zeros only: 30.00 becomes 30, while 30.5 and 1.2.3 are refused.
            if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
                const QString fraction = digits.mid(dot + 1);
                if (fraction.contains(u'.') || QString(fraction).remove(u'0').size() > 0)
                    return fail(QStringLiteral("hodnota sloupce %1 není celé číslo: %2").arg(name, t.text));
                digits.truncate(dot);
            }
            // Parsing as 64 bits and then checking the int range refuses values that don't fit:
            // 3000000000 is refused rather than wrapped.
            bool ok = false;
            const qlonglong number = digits.toLongLong(&ok);
            if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                return fail(QStringLiteral("hodnota sloupce %1 není celé číslo: %2").arg(name, t.text));
            (column == Minuty ? row.minuty : row.body) = int(number);
            return {};
        }
        case Odbornost: {
            if (null)
                return {};
            // Trailing spaces are dropped first, so 'ABC ' passes as ABC. An empty string passes
            // this check.
            QString code = t.text;
            while (code.endsWith(u' '))
                code.chop(1);
            if (code.size() > 3)
                return fail(QStringLiteral("odbornost „%1“ má víc než 3 znaky").arg(t.text));
            row.odbornost = code;
            return {};
        }
        case PlatOd: {
            if (null)
                return {};
            // A date must come as a string, so a bare number such as 20260331 is refused, while
            // the same digits in apostrophes parse through the yyyyMMdd form.
            const QDate date = t.kind == Token::String ? parseDate(t.text.trimmed()) : QDate();
            if (!date.isValid())
                return fail(QStringLiteral("„%1“ není datum (rrrr-mm-dd)").arg(t.text));
            row.platOd = date;
            return {};
        }
        default: // Popis
            if (null)
                return {};
            // Unlike the other columns, Popis refuses a number.
            if (t.kind != Token::String)
                return fail(QStringLiteral("popis musí být text v apostrofech"));
            row.popis = t.text;
            return {};
        }
    }

    // Tries the yyyy-MM-dd, yyyyMMdd and d.M.yyyy forms in turn, then a date followed by a time at
    // position 10, whose time is dropped. Anything else gives an invalid date. Example: 31.3.2026
    // matches the third form.
    static QDate parseDate(const QString& text)
    {
        for (const char* format : {"yyyy-MM-dd", "yyyyMMdd", "d.M.yyyy"}) {
            const QDate d = QDate::fromString(text, QLatin1String(format));
            if (d.isValid())
                return d;
        }
        // "2026-03-31 00:00:00" or "2026-03-31T00:00:00": the list is valid from a day, not an hour.
        if (text.size() > 10 && (text[10] == u' ' || text[10] == u'T')) {
            // Position 10 is set to T so that both spellings parse as an ISO date-time.
            const QDateTime dt = QDateTime::fromString(QString(text).replace(10, 1, u'T'), Qt::ISODate);
            if (dt.isValid())
                return dt.date();
        }
        return {};
    }

    QStringList m_lines;
    QList<Token> m_tokens;
    qsizetype m_pos = 0;
};

// When ok is given, it reports whether the file opened, so the caller can tell an unopened file
// from an empty one; both give an empty string. The bytes are decoded by ScriptRunner::decode.
QString readText(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? ScriptRunner::decode(file.readAll()) : QString();
}

} // namespace

// Parsing starts only if tokenizing succeeds, and the first error of either stage comes back with
// its line.
Result<ProcedureScript> parseProcedureScript(const QString& text)
{
    auto tokens = tokenize(text);
    if (!tokens)
        return tokens.status();
    return ScriptParser(text, std::move(*tokens)).parse();
}

// Replaces the whole list: it deletes every VykDist row and inserts the given ones in one
// transaction, then returns how many rows it inserted. A failed insert returns before the commit,
// with the script line of its row in front of the database's message.
Result<int> loadProcedureRows(Database& db, const QList<ProcedureRow>& rows)
{
    Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    // Two loads at once run one after the other: each deletes what the other committed.
    if (const QString lock = db.dialect().lockTableExclusive(QStringLiteral("VykDist")); !lock.isEmpty())
        if (auto r = db.exec(lock); !r)
            return r.status();
    // Because everything is deleted first, any code of the old list that the new rows lack is gone
    // afterwards.
    if (auto r = db.exec(QStringLiteral("delete from VykDist")); !r)
        return r.status();
    const QString insert = QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) "
                                          "values (:vykon, :minuty, :body, :odbornost, :platOd, :popis)");
    for (const ProcedureRow& row : rows) {
        const SqlParams params{{QStringLiteral(":vykon"), row.vykon},
                               {QStringLiteral(":minuty"), row.minuty},
                               {QStringLiteral(":body"), row.body},
                               {QStringLiteral(":odbornost"), row.odbornost},
                               {QStringLiteral(":platOd"), row.platOd},
                               {QStringLiteral(":popis"), row.popis}};
        if (auto r = db.exec(insert, params); !r)
            return Result<int>::failure(lineFailure(row.line, r.message()));
    }
    if (Status s = transaction.commit(); !s)
        return s;
    return int(rows.size());
}

// Loading starts only after the whole file has parsed, so a file that can't be opened or parsed
// never reaches the table.
Result<int> loadProcedureListFile(Database& db, const QString& file)
{
    bool ok = false;
    const QString text = readText(file, &ok);
    if (!ok)
        return Result<int>::failure(QStringLiteral("Soubor %1 nelze otevřít.").arg(file));
    const auto script = parseProcedureScript(text);
    if (!script)
        return script.status();
    return loadProcedureRows(db, script->rows);
}

// ---- the download -------------------------------------------------------------------------------

ProcedureListUpdate::ProcedureListUpdate(Database& db, Options options, MessageFn tell, AskFn ask, QObject* parent)
    : QObject(parent), m_db(db), m_options(std::move(options)), m_tell(std::move(tell)), m_ask(std::move(ask)),
      m_network(new QNetworkAccessManager(this))
{
}

QList<QUrl> ProcedureListUpdate::serversFromSettings(const Settings& settings)
{
    const QString value = settings.value(QStringLiteral("Connect"), QStringLiteral("DownloadServer")).trimmed();
    if (value.isEmpty())
        return {};
    const bool bare = !value.contains(QLatin1String("://"));
    const QUrl url(bare ? QStringLiteral("https://") + value : value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    if (!bare)
        return {url};
    QUrl plain = url;
    plain.setScheme(QStringLiteral("http"));
    return {url, plain};
}

// Reads ten characters from offset 13 of the announcement as dd.MM.yyyy. Any other layout gives an
// invalid date, which checkAfterLogin takes as no news.
QDate ProcedureListUpdate::announcedDate(const QString& announcement)
{
    return QDate::fromString(announcement.mid(13, 10).trimmed(), QStringLiteral("dd.MM.yyyy"));
}

// Ten characters from offset 2 of the script; they go unparsed into the question put to the user.
QString ProcedureListUpdate::scriptDateText(const QString& script)
{
    return script.mid(2, 10);
}

void ProcedureListUpdate::storeInBuffer(const QString& text)
{
    // The selection row keeps the last downloaded file; a missing row only loses that copy.
    m_db.exec(QStringLiteral("update Vyber set AText=:text"), {{QStringLiteral(":text"), text}});
}

// Tries the servers in order, one connection check at a time, and calls done with the first that
// answers, or with an empty URL once the list is used up. The next attempt starts inside the
// callback, so each one waits for the previous one.
void ProcedureListUpdate::findServer(qsizetype index, std::function<void(const QUrl&)> done)
{
    if (index >= m_options.servers.size())
        return done(QUrl());
    const QUrl candidate = m_options.servers[index];
    // index, candidate and done are captured by value because the callback runs after this call
    // has returned.
    InternetConnected(*m_network, candidate, m_options.connectTimeoutMs, [this, index, candidate, done](bool answered) {
        if (answered)
            return done(candidate);
        findServer(index + 1, done);
    });
}

// Downloads path, taken relative to m_server, into fileName in the options folder, reads the file
// back, keeps its text in the Vyber row and passes the text to done. A failed download passes its
// status instead, so m_server must be set before this call.
void ProcedureListUpdate::fetch(const QString& path, const QString& fileName, TextFn done)
{
    QDir().mkpath(m_options.folder);
    const QString target = QDir(m_options.folder).filePath(fileName);
    QUrl url = m_server;
    QString base = url.path();
    // Trailing slashes are dropped so that the join gives a single slash: a base of /lists/
    // becomes /lists, and a path /x then gives /lists/x.
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    // Any query or fragment in the setting is cleared, so it never reaches the request.
    url.setQuery(QString());
    url.setFragment(QString());
    DownloadFile(*m_network, url, target, m_options.downloadTimeoutMs, m_options.maxBytes,
                 [this, target, done](const Status& downloaded) {
                     if (!downloaded)
                         return done(downloaded);
                     // No ok flag is passed here, so a file that can't be read back passes on an
                     // empty text.
                     const QString text = readText(target);
                     storeInBuffer(text);
                     done(text);
                 });
}

// Answers true only when a server answers, the announcement has a valid date, the table's newest
// PlatOd is a valid date older than the announced one, and the user agrees. Every other case,
// including an empty table with no PlatOd, answers false without a message.
void ProcedureListUpdate::checkAfterLogin(std::function<void(bool)> done)
{
    findServer(0, [this, done](const QUrl& server) {
        if (server.isEmpty())
            return done(false);
        m_server = server;
        fetch(announcementPath(), QStringLiteral("VYK_ZP.TXT"), [this, done](const Result<QString>& text) {
            const QDate announced = text ? announcedDate(*text) : QDate();
            if (!announced.isValid())
                return done(false);
            // All rows of one list carry its date; the newest one stands for the list.
            const auto held = m_db.scalar(QStringLiteral("select max(PlatOd) from VykDist"));
            const QDate current = held ? dateOf(*held) : QDate();
            if (!current.isValid() || announced <= current)
                return done(false);
            done(m_ask && m_ask(QStringLiteral("Velmora - Kontrola z internetu"),
                                QStringLiteral("Je k dispozici nový číselník výkonů ZP.\nPlatnost od %1 !\n"
                                               "Chcete jej stáhnout z internetu ?")
                                    .arg(announced.toString(QStringLiteral("dd.MM.yyyy")))));
        });
    });
}

// With no servers configured it warns and ends at once with NoServer. Otherwise busy stays on from
// the server search until the download ends, and loadScript turns it on again only around the
// write. Each outcome is told to the user and passed to done.
void ProcedureListUpdate::download(std::function<void(const DownloadResult&)> done, std::function<void(bool)> busy)
{
    const auto setBusy = [busy](bool on) {
        if (busy)
            busy(on);
    };
    if (m_options.servers.isEmpty()) {
        tell(m_tell, QStringLiteral("Server se seznamem výkonů ZP není nastaven (Velmora.INI, [Connect] DownloadServer)."),
             MessageKind::Warning);
        return done(DownloadResult{Outcome::NoServer, 0});
    }
    setBusy(true);
    findServer(0, [this, done, busy, setBusy](const QUrl& server) {
        if (server.isEmpty()) {
            setBusy(false);
            tell(m_tell, QStringLiteral("Nemáte připojení k internetu."));
            return done(DownloadResult{Outcome::NotConnected, 0});
        }
        m_server = server;
        fetch(scriptPath(), QStringLiteral("VYK_ZP.SQL"), [this, done, busy, setBusy](const Result<QString>& text) {
            setBusy(false);
            if (!text) {
                tell(m_tell, QStringLiteral("Chyba při stahování souboru výkonů ZP\n%1").arg(text.message()),
                     MessageKind::Error);
                return done(DownloadResult{Outcome::DownloadFailed, 0});
            }
            loadScript(*text, done, busy);
        });
    });
}

// Parses first, then asks, then writes. A script that doesn't parse ends with Refused, and a
// missing ask callback or a no ends with Declined. Only a confirmed, valid script reaches
// loadProcedureRows, and Loaded carries the number of rows written.
void ProcedureListUpdate::loadScript(const QString& text, const std::function<void(const DownloadResult&)>& done,
                                     const std::function<void(bool)>& busy)
{
    // The file is checked before anyone is asked: a refused file never touches the list.
    const auto script = parseProcedureScript(text);
    if (!script) {
        tell(m_tell,
             QStringLiteral("Stažený soubor výkonů ZP není platný číselník, stávající číselník zůstává beze změny.\n%1")
                 .arg(script.message()),
             MessageKind::Error);
        return done(DownloadResult{Outcome::Refused, 0});
    }
    // Without an ask callback the answer counts as no, so the list is never overwritten without a
    // question.
    if (!m_ask || !m_ask(QStringLiteral("Velmora - Číselník z internetu"),
                         QStringLiteral("Číselník výkonů ZP platný od %1\nChcete stávající číselník přepsat ?")
                             .arg(scriptDateText(text))))
        return done(DownloadResult{Outcome::Declined, 0});

    if (busy)
        busy(true);
    const auto loaded = loadProcedureRows(m_db, script->rows);
    if (busy)
        busy(false);
    if (!loaded) {
        tell(m_tell,
             QStringLiteral("Číselník výkonů ZP se nepodařilo uložit, stávající číselník zůstává beze změny.\n%1")
                 .arg(loaded.message()),
             MessageKind::Error);
        return done(DownloadResult{Outcome::LoadFailed, 0});
    }
    tell(m_tell, QStringLiteral("Stažení číselníku výkonů ZP proběhlo úspěšně.\n\n"
                                "Aktualizaci bodů Užívaných výkonů proveďte až po zapsání\n"
                                "posledního provedeného výkonu v předešlém období.\n"
                                "(tlačítka Kontrola bodů->Aktualizace bodů->Zobrazit vše)"));
    done(DownloadResult{Outcome::Loaded, *loaded});
}

} // namespace velmora
