#include "service/ScriptRunner.h"

#include "data/Database.h"

#include <QFile>
#include <QStringDecoder>

namespace velmora {

ScriptRunner::ScriptRunner(Database& db) : m_db(db) {}

QString ScriptRunner::decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QStringDecoder cp1250("windows-1250");
    return cp1250.isValid() ? cp1250.decode(bytes) : QString::fromLatin1(bytes);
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
        if (m_stop && m_stop())
            break;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        statement += line;
        if (!statement.trimmed().endsWith(QLatin1Char(';'))) {
            statement += QLatin1Char('\n');
            continue;
        }
        if (statement.trimmed().left(6).compare(QLatin1String("insert"), Qt::CaseInsensitive) == 0)
            ++outcome.inserts;
        const QString sql = statement.trimmed();
        statement.clear();
        if (m_progress)
            m_progress(outcome.inserts);
        if (auto r = m_db.exec(sql); !r) {
            outcome.ok = false;
            outcome.message = outcome.inserts > 0
                                  ? QStringLiteral("Chyba v příkazu %1").arg(outcome.inserts)
                                  : QStringLiteral("Chyba v příkazu: %1").arg(r.message());
            return outcome;
        }
    }
    return outcome;
}

} // namespace velmora
