/*
 * Finds the name shown beside a code typed as an overview criterion. of() picks the criterion's
 * entry in kLookups and runs its query with the trimmed code bound to :code. It joins the
 * non-empty columns of the first row with blanks and cuts the result to the entry's width. For the
 * facility criterion ICZ, an empty or unknown code gives wholePractice(). For any other criterion,
 * and for an unlisted one, the result is empty.
 */
#include "reports/overview/OverviewNames.h"

#include "data/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace velmora {

namespace {

// One table row: a criterion, the query that names its code, and the width the name is cut to.
struct Lookup
{
    const char* criterion;
    const char* sql; // one bound :code; its columns joined by blanks
    int width;       // 0: not cut
};

// The first entry whose criterion matches is used; ICZOL and ICZGL share one query.
const Lookup kLookups[] = {
    {"RCPac", "select Prijmeni, Jmeno, Titul from Pacienti where RC=:code", 30},
    {"ICZOL", "select Titul, Prijmeni, Jmeno from Lekari where ICZ=:code", 30},
    {"ICZGL", "select Titul, Prijmeni, Jmeno from Lekari where ICZ=:code", 30},
    {"OdbOL", "select Nazev from Odbornost where KodOdb=:code", 45},
    {"Diag", "select Nazev from Diagnozy where KodDiag=:code", 0},
    {"KodZP", "select Zkratka from ZdrPoj where KodZP=:code", 0},
    {"RhP", "select Titul, Prijmeni, Jmeno from Pracov where Kod=:code", 30},
    {"ICZ", "select Nazev, DodNaz from Param where SmlZariz=:code", 0},
};

} // namespace

QString OverviewNames::wholePractice()
{
    return QStringLiteral("Celé rehabilitační středisko");
}

QString OverviewNames::of(Database& db, const QString& criterion, const QString& code)
{
    const bool facility = criterion == QLatin1String("ICZ");
    const QString typed = code.trimmed();
    if (typed.isEmpty())
        return facility ? wholePractice() : QString();
    for (const Lookup& l : kLookups) {
        if (criterion != QLatin1String(l.criterion))
            continue;
        auto q = db.query(QString::fromLatin1(l.sql), {{QStringLiteral(":code"), typed}});
        // A failed query counts as a code with no match; only the first row is read.
        if (!q || !q->next())
            return facility ? wholePractice() : QString();
        QStringList parts;
        for (int i = 0; i < q->record().count(); ++i)
            if (const QString part = q->value(i).toString().trimmed(); !part.isEmpty())
                parts << part;
        const QString name = parts.join(QLatin1Char(' '));
        // Empty parts such as a missing title are skipped, so the name has no doubled or leading
        // blanks before the cut.
        return l.width > 0 ? name.left(l.width) : name;
    }
    return {};
}

} // namespace velmora
