/*
 * Reads a script file, decodes it, gathers its lines into statements that end with ";" at the end
 * of a line, and runs each statement in turn through the database. Before a statement runs,
 * withoutComments decides whether there is anything to send, "insert" statements are counted, and
 * the progress callback is called. The stop callback is asked only when a new statement is about
 * to begin. When the caller already holds a transaction, execAlone wraps each statement in a
 * nested one, so a failure takes back only that statement.
 */
#include "service/ScriptRunner.h"

#include "data/Database.h"

#include <QFile>
#include <QStringDecoder>

namespace velmora {

ScriptRunner::ScriptRunner(Database& db) : m_db(db) {}

QString ScriptRunner::decode(const QByteArray& bytes)
{
    // Stateless decoding sets hasError on the first invalid sequence instead of carrying partial
    // bytes, so any invalid byte sends the whole file to CP1250. The byte-order mark is removed
    // only on the UTF-8 path. When the platform has no CP1250 codec, Latin-1 is used, which cannot
    // fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QStringDecoder cp1250("windows-1250");
    return cp1250.isValid() ? cp1250.decode(bytes) : QString::fromLatin1(bytes);
}

QString ScriptRunner::withoutComments(const QString& statement)
{
    QString kept;
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = statement[i];
        const QChar next = i + 1 < n ? statement[i + 1] : QChar();
        // A quote with no partner copies everything up to the end, so a stray apostrophe keeps the
        // rest of the statement as it stands. A doubled '' works as two quoted runs one after the
        // other.
        if (c == u'\'' || c == u'"') {
            // Quoted text may hold "--" or "/*" of its own.
            const qsizetype close = statement.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            kept += QStringView(statement).mid(i, end - i);
            i = end - 1;
        } else if (c == u'-' && next == u'-') {
            const qsizetype eol = statement.indexOf(u'\n', i);
            if (eol < 0)
                break;
            // Setting i to eol minus one lets the loop's increment land on the newline, which is
            // then kept, so the following line does not join the code before the comment. A "--"
            // with no newline after it ends the scan.
            i = eol - 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = statement.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                break;
            kept += u' ';
            i = close + 1;
        } else {
            kept += c;
        }
    }
    return kept.trimmed();
}

Result<int> ScriptRunner::execAlone(const QString& sql)
{
    // Inside the caller's transaction a failing statement takes back only itself (PostgreSQL would refuse
    // every statement after it), so the statements before it stay as they would without a transaction.
    Transaction statement(m_db);
    if (!statement.status())
        return statement.status();
    // The nested transaction's own failure is passed on as it is. The exec result reaches the
    // caller only after the nested commit succeeds.
    auto r = m_db.exec(sql);
    if (!r)
        return r;
    if (Status s = statement.commit(); !s)
        return s;
    return r;
}

ScriptRunner::Outcome ScriptRunner::run(const QString& fileName)
{
    Outcome outcome;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.ok = false;
        outcome.message = QStringLiteral("Soubor %1 nelze otevřít.").arg(fileName);
        return outcome;
    }
    const QStringList lines = decode(file.readAll()).split(QLatin1Char('\n'));
    QString statement;
    for (QString line : lines) {
        // Asking only when no statement is collected and the line is not blank keeps a stop from
        // splitting a statement that spans several lines. Text after the last ";" that never ends
        // a line is not executed.
        if (statement.isEmpty() && !line.trimmed().isEmpty() && m_stop && m_stop()) {
            outcome.stopped = true;
            break;
        }
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        statement += line;
        // The ";" has to end the trimmed line. With "values (1);  -- note" the line goes on
        // collecting into the next one.
        if (!statement.trimmed().endsWith(QLatin1Char(';'))) {
            statement += QLatin1Char('\n');
            continue;
        }
        const QString sql = statement.trimmed();
        statement.clear();
        // "-- PSČ pro Prahu;" ends with ";" yet says nothing to the server.
        const QString code = withoutComments(sql);
        if (code.isEmpty() || code == QLatin1String(";"))
            continue;
        // The count goes up before execution, so a failing insert carries its own number. If the
        // fifth insert fails, the message reads "Chyba v příkazu 5" and then the reason on a
        // second line.
        if (code.left(6).compare(QLatin1String("insert"), Qt::CaseInsensitive) == 0)
            ++outcome.inserts;
        if (m_progress)
            m_progress(outcome.inserts);
        if (auto r = m_db.transactionDepth() > 0 ? execAlone(sql) : m_db.exec(sql); !r) {
            outcome.ok = false;
            outcome.message = outcome.inserts > 0
                                  ? QStringLiteral("Chyba v příkazu %1\n%2").arg(outcome.inserts).arg(r.message())
                                  : QStringLiteral("Chyba v příkazu: %1").arg(r.message());
            return outcome;
        }
    }
    return outcome;
}

} // namespace velmora
