/*
 * Prints the change history of one patient found by birth number. It first prints a heading with
 * surname, first name and number. Then it prints one tab-separated line per recorded change: time,
 * author, station, table with key, action and the changes. The arguments are `--patient` followed
 * by the number.
 */
#include "data/Database.h"
#include "records/ChangeHistory.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <QRegularExpression>

namespace velmora::AdminHistoryCommands {

int history(AdminContext& c, const QStringList& arguments)
{
    if (arguments.first() != QLatin1String("--patient"))
        return c.fail(QStringLiteral("Použití: history --patient RČ"));
    // Slashes are dropped, so `850101/1234` and `8501011234` reach the query as the same digits.
    // Then 9 or 10 digits are required.
    const QString rc = arguments.at(1).trimmed().remove(u'/');
    static const QRegularExpression digits(QStringLiteral("^[0-9]{9,10}$"));
    if (!digits.match(rc).hasMatch())
        return c.fail(QStringLiteral("Rodné číslo %1 nemá 9 nebo 10 číslic.").arg(arguments.at(1)));
    Database db;
    if (!c.open(db))
        return 1;
    auto patient = db.query(QStringLiteral("select IDPacienta, Prijmeni, Jmeno from Pacienti where RC=:rc"),
                            {{QStringLiteral(":rc"), rc}});
    if (!patient)
        return c.fail(patient.message());
    if (!patient->next())
        return c.fail(QStringLiteral("Pacient s rodným číslem %1 není v evidenci.").arg(rc));
    c.out() << QStringLiteral("%1 %2, RČ %3")
                   .arg(patient->value(1).toString().trimmed(), patient->value(2).toString().trimmed(), rc)
            << Qt::endl;
    // Only the first matching row is read, and its ID selects the history entries.
    const auto entries = records::ChangeHistory::ofPatient(db, patient->value(0).toInt());
    if (!entries)
        return c.fail(entries.message());
    for (const records::HistoryEntry& e : *entries)
        c.out() << e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << e.who << '\t' << e.station
                << '\t' << e.table << ' ' << e.key << '\t' << e.actionText() << '\t' << e.changesText() << Qt::endl;
    return 0;
}

} // namespace velmora::AdminHistoryCommands
