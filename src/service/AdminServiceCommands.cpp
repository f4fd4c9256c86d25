/*
 * Two service commands on the program database. reduce deletes data older than a cutoff date, and
 * convert fills chosen groups of tables through Conversion. Both parse their switches with
 * options, which requires every listed name, and open the database only after the arguments pass.
 * In a terminal, reduce prints its step titles on err and convert hands Conversion a Ctrl+C stop
 * request.
 */
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"
#include "service/Conversion.h"
#include "service/DataReduction.h"
#include "service/InterruptFlag.h"

#include <optional>

namespace velmora::AdminServiceCommands {

namespace {

// "--name value" pairs of the given names; a failure names what is wrong.
Result<QHash<QString, QString>> options(const QStringList& arguments, const QStringList& names)
{
    QHash<QString, QString> values;
    // Every switch takes a value. An unknown name, a missing value or a value that is empty after
    // trimming fails, so `--before ' '` counts as missing. A repeated switch keeps its last value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!names.contains(a))
            return Result<QHash<QString, QString>>::failure(QStringLiteral("Neznámý přepínač %1.").arg(a));
        if (i + 1 >= arguments.size())
            return Result<QHash<QString, QString>>::failure(QStringLiteral("Chybí hodnota přepínače %1.").arg(a));
        values.insert(a, arguments[++i].trimmed());
    }
    for (const QString& name : names)
        if (values.value(name).isEmpty())
            return Result<QHash<QString, QString>>::failure(QStringLiteral("Chybí přepínač %1.").arg(name));
    return values;
}

} // namespace

int reduce(AdminContext& c, const QStringList& arguments)
{
    const auto given = options(arguments, {QStringLiteral("--before")});
    if (!given)
        return c.fail(given.message());
    const QDate cutoff = QDate::fromString(given->value(QStringLiteral("--before")), QStringLiteral("yyyy-MM-dd"));
    if (!cutoff.isValid())
        return c.fail(QStringLiteral("Chybné datum %1 (RRRR-MM-DD).").arg(given->value(QStringLiteral("--before"))));
    const QDate today = QDate::currentDate();
    // The age limit is checked before the database is opened. The error names the latest cutoff
    // DataReduction allows for today.
    if (!DataReduction::deletionAllowed(cutoff, today))
        return c.fail(QStringLiteral("Mohou být smazána jen data starší tří let!\nNejpozději lze zadat %1.")
                          .arg(DataReduction::latestCutoff(today).toString(QStringLiteral("yyyy-MM-dd"))));
    Database db;
    if (!c.open(db))
        return 1;
    auto progress = [&c](int, const QString& title) {
        if (c.interactive)
            c.err() << title << Qt::endl;
    };
    const auto done = DataReduction::reduce(db, cutoff, today, progress, c.print());
    if (!done)
        return c.fail(done.message());
    // Steps with an empty table name print nothing.
    for (const DataReduction::Step& step : *done)
        if (!step.table.isEmpty())
            c.out() << step.table << QStringLiteral(": ") << step.rows << Qt::endl;
    return 0;
}

int convert(AdminContext& c, const QStringList& arguments)
{
    const auto given = options(arguments, {QStringLiteral("--tables")});
    if (!given)
        return c.fail(given.message());
    QStringList known;
    // The list of known keys serves only the message for an unknown group.
    for (const Conversion::Item& item : Conversion::items())
        known << QString::fromLatin1(item.key);
    QList<const Conversion::Item*> chosen;
    // Empty items, as in `a,,b`, are skipped. A duplicate key adds the same item twice, but the
    // run loop below converts it once because it walks the item table.
    for (const QString& key : given->value(QStringLiteral("--tables")).split(u',', Qt::SkipEmptyParts)) {
        const Conversion::Item* item = Conversion::item(key.trimmed());
        if (!item)
            return c.fail(QStringLiteral("Neznámá skupina %1. Převést lze: %2.").arg(key, known.join(u',')));
        chosen << item;
    }
    Database db;
    if (!c.open(db))
        return 1;
    const auto used = Conversion::inUse(db);
    if (!used)
        return c.fail(used.message());
    // Once the database holds procedures, only groups marked codeList may be converted. Any other
    // chosen group stops the command before anything runs.
    for (const Conversion::Item* item : std::as_const(chosen))
        if (*used && !item->codeList)
            return c.fail(QStringLiteral("Databáze již obsahuje výkony: převést lze jen PSC, Odbornost, Diagnozy a "
                                         "VykZP."));

    Conversion::Options o;
    o.scriptDir = c.programDir().scriptDir();
    o.adminPassword = c.settings().value(QStringLiteral("DB"), QStringLiteral("AdminPsw"));
    bool failed = false;
    const MessageFn print = c.print();
    // Wraps print so that any error message during the run makes the exit code 1, even when every
    // group finishes.
    o.tell = [&failed, print](MessageKind kind, const QString& text) {
        failed = failed || kind == MessageKind::Error;
        print(kind, text);
    };
    std::optional<InterruptFlag> interrupt;
    if (c.interactive) {
        interrupt.emplace();
        o.stopRequested = [&interrupt] { return interrupt->raised(); };
    }
    // The fixed order, whatever the order asked.
    for (const Conversion::Item& item : Conversion::items()) {
        if (!chosen.contains(&item))
            continue;
        // A failed or stopped group ends the command and the later groups are not run.
        const auto done = Conversion::run(db, item, o);
        if (!done)
            return c.fail(done.message());
        c.out() << item.key << QStringLiteral(": ") << done->inserts << Qt::endl;
        if (done->stopped)
            return c.fail(QStringLiteral("Převod byl zastaven."));
    }
    return failed ? 1 : 0;
}

} // namespace velmora::AdminServiceCommands
