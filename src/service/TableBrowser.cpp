#include "service/TableBrowser.h"

#include "data/Dataset.h"
#include "service/ScriptRunner.h"

namespace velmora::TableBrowser {

Result<QString> statementOf(const QString& typed)
{
    QString text = ScriptRunner::withoutComments(typed);
    // Each closing ';' is dropped with the blanks before it, so "a from t;;" goes to "a from t;"
    // and then to "a from t".
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        return Result<QString>::failure(QStringLiteral("Není zadán příkaz SQL."));
    QChar quote;
    // A ';' counts only outside quotes, and only the quote that opened a literal closes it; 'x;y'
    // passes and "a from t; delete" is refused.
    for (const QChar c : std::as_const(text)) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            return Result<QString>::failure(QStringLiteral("Zadat lze jen jeden příkaz select."));
        }
    }
    return QStringLiteral("select ") + text;
}

Status open(Dataset& result, const QString& typed)
{
    result.close();
    auto sql = statementOf(typed);
    if (!sql)
        return sql.status();
    Database& db = result.database();
    if (db.transactionDepth() > 0)
        return Status::failure(QStringLiteral("Během rozpracované změny dat nelze prohlížet tabulky."));
    result.setSql(*sql);
    if (db.engine() == Engine::SQLite) {
        // The connection refuses every write until the pragma is lifted again.
        if (auto r = db.exec(QStringLiteral("pragma query_only=1")); !r)
            return r.status();
        const Status opened = result.open();
        const auto lifted = db.exec(QStringLiteral("pragma query_only=0"));
        if (!opened) {
            result.close();
            return opened;
        }
        return lifted.status();
    }
    // On other engines, the read-only setting applies to the transaction begun here.
    if (Status s = db.begin(); !s)
        return s;
    Status opened;
    if (auto r = db.exec(QStringLiteral("set transaction read only")); !r)
        opened = r.status();
    else
        opened = result.open();
    // Nothing to keep: the rows are read and the transaction could not have changed anything.
    db.rollback();
    // A refused setting or a failed open leaves result closed.
    if (!opened)
        result.close();
    return opened;
}

} // namespace velmora::TableBrowser
