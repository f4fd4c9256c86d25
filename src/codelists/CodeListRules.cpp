/*
 * Holds the code-list rules that need no window: SQL builders returning a Query or a caption,
 * checks run when a grid column is left, the transfer of a distributed pick into VykUziv, bulk
 * point updates, and staff and facility queries. Checks read the current record of the dataset
 * they are given and look up code tables through its Database with bound parameters. An empty
 * std::optional means the column passed. Functions returning Status or Result pass database
 * failures back to the caller; the pick-list readers instead return an empty list.
 */
#include "codelists/CodeListRules.h"

#include "data/Dataset.h"
#include "data/Kontroly.h"
#include "data/PickResult.h"

namespace velmora::CodeListRules {

namespace {

// A null value gives an empty string through QVariant::toString.
QString text(Dataset& d, const QString& field)
{
    return d.value(field).toString();
}

// True only when the query succeeds and gives a non-null value. A failed query therefore counts as
// "not found", and the checks built on it report a ColumnFault.
bool found(Database& db, const QString& sql, const SqlParams& params)
{
    auto row = db.scalar(sql, params);
    return row && !row->isNull();
}

// Shown when Obd1 or Obd2 starts with a character outside the set accepted in leavingInUseColumn.
const QString kPeriodHelp =
    QStringLiteral(" D-Den   T-Týden   M-Měsíc   C-Čtvrtletí   P-Pololetí   R-Rok   Z-Za život");

} // namespace

const char* const kAllInUse = "select * from VykUziv order by Vykon";

const char* const kMissingFromDistributed =
    "select * from VykUziv\n"
    "where (not exists(select * from VykDist\n"
    "                  where (VykDist.Vykon=VykUziv.Vykon) and\n"
    "                        (VykDist.Odbornost=VykUziv.Odbornost)))\n"
    "       and Odbornost<>'999'\n"
    "order by Vykon";

// Only the procedures in use are selected: the grid edits them, and the distributed columns of the
// same names would hide them.
const char* const kDifferingFromDistributed =
    "select * from VykUziv\n"
    "where exists(select * from VykDist\n"
    "             where (VykUziv.Vykon=VykDist.Vykon) and\n"
    "                   (VykUziv.Odbornost<>'999') and\n"
    "                   ((VykUziv.Body<>VykDist.Body) or\n"
    "                    (VykUziv.Odbornost<>VykDist.Odbornost)))\n"
    "order by Vykon";

// Each backslash, "%" and "_" gets a backslash in front, and the result is wrapped in "%". For
// example, typed `5%_a\` becomes `%5\%\_a\\%`. The pattern only works with a LIKE that names
// backslash as its escape, as diagnosesByName does.
QString containsPattern(const QString& typed)
{
    QString escaped;
    for (const QChar c : typed) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The dialect supplies the case-insensitive LIKE operator. The typed text reaches the database
// only through the bound :name parameter, never through the SQL text.
Query diagnosesByName(const SqlDialect& dialect, const QString& typed)
{
    return {QStringLiteral("select * from Diagnozy where Nazev %1 :name escape '\\'\norder by KodDiag")
                .arg(dialect.likeIgnoringCase()),
            {{QStringLiteral(":name"), containsPattern(typed)}}};
}

// Examples: insurer 0 or below gives every row; 111 or 899 gives the rows with specialty other
// than "999"; 900 and above gives only the "999" rows.
InUseList proceduresInUse(int insurer)
{
    if (insurer <= 0)
        return {QString::fromLatin1(kAllInUse), QStringLiteral("Výkony užívané")};
    if (insurer < 900)
        return {QStringLiteral("select * from VykUziv where Odbornost<>'999' order by Vykon"),
                QStringLiteral("Výkony užívané pro ZP")};
    return {QStringLiteral("select * from VykUziv where Odbornost='999' order by Vykon"),
            QStringLiteral("Výkony užívané privátně")};
}

// warnOnly is set, so a trimmed IČZ shorter than 8 characters raises a message box while the value
// stays and the cursor moves on. Eight or more characters pass without any further check.
std::optional<ColumnFault> leavingDoctorColumn(Dataset& lekari, const QString& column)
{
    if (column == QLatin1String("ICZ") && text(lekari, column).trimmed().size() < 8)
        return ColumnFault{QStringLiteral("ICZ lékaře by mělo být na 8 číslic.\n! Zkontrolujte !"), {}, true};
    return std::nullopt;
}

// The checks depend only on which column was left, and for Odbornost their order matters.
std::optional<ColumnFault> leavingInUseColumn(Dataset& vykU, const QString& column)
{
    Database& db = vykU.database();
    if (column == QLatin1String("Odbornost")) {
        const QString specialty = text(vykU, column);
        // A non-private specialty must pair with the row's Vykon in VykDist. On failure the cursor
        // goes to Vykon rather than back to Odbornost. A specialty passing this check, and "999",
        // still have to be in OdborP.
        if (specialty.trimmed() != QLatin1String("999") &&
            !found(db, QStringLiteral("select Vykon from VykDist where Vykon=:v and Odbornost=:o"),
                   {{QStringLiteral(":v"), text(vykU, QStringLiteral("Vykon"))}, {QStringLiteral(":o"), specialty}}))
            return ColumnFault{QStringLiteral(" Kombinace Výkon.Odbornost není možná."), QStringLiteral("Vykon")};
        if (!found(db, QStringLiteral("select KodOdb from OdborP where KodOdb=:o"), {{QStringLiteral(":o"), specialty}}))
            return ColumnFault{QStringLiteral(" Nepřípustná odbornost pracovníka"), {}};
    } else if (column == QLatin1String("Obd1") || column == QLatin1String("Obd2")) {
        const QString period = text(vykU, column);
        // An empty period passes. Otherwise only the first character counts: "T" passes and "X"
        // fails, and a leading space also passes.
        if (!period.isEmpty() && !QStringLiteral(" DTMCPRZ").contains(period.at(0)))
            return ColumnFault{kPeriodHelp, {}};
    } else if (column == QLatin1String("KfC") || column == QLatin1String("KfJ")) {
        // A null or non-numeric value converts to 0.0 and is refused like an explicit zero.
        if (vykU.value(column).toDouble() == 0.0)
            return ColumnFault{QStringLiteral(" Hodnota musí být nenulová"), {}};
    }
    return std::nullopt;
}

// KodZP must exist in ZdrPoj. Vykon must exist in VykDist under any specialty.
std::optional<ColumnFault> leavingForbiddenColumn(Dataset& vykZ, const QString& column)
{
    Database& db = vykZ.database();
    if (column == QLatin1String("KodZP") &&
        !found(db, QStringLiteral("select KodZP from ZdrPoj where KodZP=:k"), {{QStringLiteral(":k"), text(vykZ, column)}}))
        return ColumnFault{QStringLiteral(" Kód ZP není v číselníku."), {}};
    if (column == QLatin1String("Vykon") &&
        !found(db, QStringLiteral("select Vykon from VykDist where Vykon=:v"), {{QStringLiteral(":v"), text(vykZ, column)}}))
        return ColumnFault{QStringLiteral(" Výkon není v číselníku."), {}};
    return std::nullopt;
}

// UzP is compared after trimming and with case kept, so " a" is refused while " A " passes.
std::optional<ColumnFault> leavingStaffColumn(Dataset& pracov, const QString& column)
{
    if (column == QLatin1String("Odbornost") &&
        !found(pracov.database(), QStringLiteral("select KodOdb from OdborP where KodOdb=:o"),
               {{QStringLiteral(":o"), text(pracov, column)}}))
        return ColumnFault{QStringLiteral(" Nepřípustná odbornost pracovníka"), {}};
    if (column == QLatin1String("UzP")) {
        const QString rights = text(pracov, column).trimmed();
        if (rights != QLatin1String("U") && rights != QLatin1String("A"))
            return ColumnFault{QStringLiteral(" Nepřípustný kód přístupového práva pracovníka"), {}};
    }
    return std::nullopt;
}

// The pick's texts 0 to 4 are read as code, specialty, description, minutes and points. Outside
// insert, the row must be in edit with the same trimmed Vykon, or nothing is written and a failure
// returns. Writing stops at the first failing setValue. Empty or "0" minutes leave Minuty as it
// was, and empty points leave Body, but "0" points are written. A non-numeric text is written as 0
// by toInt.
Status takeDistributedPick(Dataset& vykU, const PickResult& pick)
{
    const QString code = pick.text(0).trimmed();
    const bool sameRow = vykU.state() == Dataset::State::Edit && text(vykU, QStringLiteral("Vykon")).trimmed() == code;
    if (vykU.state() != Dataset::State::Insert && !sameRow)
        return Status::failure(QStringLiteral("Nutno přejít do režimu oprav.\nNelze přepsat !"));
    Status s = vykU.setValue(QStringLiteral("Vykon"), code);
    if (s)
        s = vykU.setValue(QStringLiteral("Odbornost"), pick.text(1));
    if (s)
        s = vykU.setValue(QStringLiteral("Popis"), pick.text(2));
    const QString minutes = pick.text(3).trimmed();
    if (s && !minutes.isEmpty() && minutes != QLatin1String("0"))
        s = vykU.setValue(QStringLiteral("Minuty"), minutes.toInt());
    const QString points = pick.text(4).trimmed();
    if (s && !points.isEmpty())
        s = vykU.setValue(QStringLiteral("Body"), points.toInt());
    return s;
}

// The exists clause limits the update to public rows that have a matching procedure and specialty
// in VykDist. Rows without a match keep their values instead of receiving null from the
// subqueries.
Result<int> updatePointsFromDistributed(Database& db)
{
    // max(): a distributed list read twice must not make the subquery return two rows.
    return db.exec(QStringLiteral(
        "update VykUziv set\n"
        " Body=(select max(Body) from VykDist where VykDist.Vykon=VykUziv.Vykon and VykDist.Odbornost=VykUziv.Odbornost),\n"
        " Minuty=(select max(Minuty) from VykDist where VykDist.Vykon=VykUziv.Vykon and VykDist.Odbornost=VykUziv.Odbornost)\n"
        "where Odbornost<>'999' and\n"
        " exists(select * from VykDist where VykDist.Vykon=VykUziv.Vykon and VykDist.Odbornost=VykUziv.Odbornost)"));
}

// VykUziv is matched by Vykon alone, so a procedure in use under several specialties gives its
// largest points and minutes. Only rows with PorD=0 and an insurer code not starting with "9" are
// touched.
Result<int> updateUnbilledProcedures(Database& db, const QDate& validFrom)
{
    // Procedures no longer in use keep their values rather than losing them.
    return db.exec(QStringLiteral(
                       "update Vykony set\n"
                       " JBody=(select max(Body) from VykUziv where VykUziv.Vykon=Vykony.Vykon),\n"
                       " JMinuty=(select max(Minuty) from VykUziv where VykUziv.Vykon=Vykony.Vykon)\n"
                       "where PorD=0 and KodZP not like '9%' and Datum>=:from and\n"
                       " exists(select * from VykUziv where VykUziv.Vykon=Vykony.Vykon)"),
                   {{QStringLiteral(":from"), validFrom}});
}

// An empty VykDist gives a null max and so an invalid QDate. When the driver returns text, only
// its first ten characters are parsed as an ISO date, which drops any time part. Other types go
// through QDateTime.
QDate distributedValidFrom(Database& db)
{
    auto date = db.scalar(QStringLiteral("select max(PlatOd) from VykDist"));
    if (!date || date->isNull())
        return {};
    const QVariant v = *date;
    return v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                            : v.toDateTime().date();
}

// A non-blank specialty overrides the view. All then lists every distributed row of that
// specialty, and any other view lists only the in-use rows of it. A blank specialty picks the
// statement by view alone, and those statements carry no parameters.
DistributedQuery distributedView(DistributedView view, const QString& specialty)
{
    const SqlParams bySpecialty{{QStringLiteral(":odb"), specialty}};
    if (!specialty.trimmed().isEmpty()) {
        if (view != DistributedView::All)
            return {{QStringLiteral("select VykDist.* from VykDist,VykUziv where (VykDist.Vykon=VykUziv.Vykon) and "
                                    "(VykDist.Odbornost=:odb) order by VykDist.Vykon"),
                     bySpecialty},
                    QStringLiteral("Výkony užívané vybrané odbornosti")};
        return {{QStringLiteral("select * from VykDist where (VykDist.Odbornost=:odb) order by Vykon"), bySpecialty},
                QStringLiteral("Výkony distribuované ZP vybrané odbornosti")};
    }
    switch (view) {
    case DistributedView::InUse:
        return {{QStringLiteral("select VykDist.* from VykDist,VykUziv where (VykDist.Vykon=VykUziv.Vykon) and "
                                "(VykDist.Odbornost<>'999') order by VykDist.Vykon"),
                 {}},
                QStringLiteral("Užívané výkony distribuované ZP")};
    case DistributedView::Permitted:
        return {{QStringLiteral("select VykDist.* from VykDist,OdborP where (VykDist.Odbornost=OdborP.KodOdb) and "
                                "(VykDist.Odbornost<>'999') order by VykDist.Vykon"),
                 {}},
                QStringLiteral("Povolené výkony distribuované ZP")};
    case DistributedView::All:
        break;
    }
    return {{QStringLiteral("select * from VykDist order by Vykon"), {}}, QStringLiteral("Výkony distribuované ZP")};
}

// A user tag such as 207 gives owner code 7, bound as "07", and selects only that staff row.
// Administrator tags and 0 list every row ordered by Kod.
Query staffList(int tag)
{
    if (isUserTag(tag))
        return {QStringLiteral("select * from Pracov where (Kod=:kod)"),
                {{QStringLiteral(":kod"), QString::number(ownerCode(tag)).rightJustified(2, QLatin1Char('0'))}}};
    return {QStringLiteral("select * from Pracov order by Kod"), {}};
}

// Refuses only when there is no administrator while staff exist, so the empty list of a new
// database passes. Query failures return their own status.
Status administratorRemains(Database& db)
{
    auto admins = db.scalar(QStringLiteral("select count(*) from Pracov where UzP='A'"));
    if (!admins)
        return admins.status();
    auto empty = noStaffYet(db);
    if (!empty)
        return empty.status();
    if (admins->toInt() == 0 && !*empty)
        return Status::failure(QStringLiteral("Alespoň jeden pracovník musí mít práva administrátora"));
    return {};
}

Result<bool> noStaffYet(Database& db)
{
    auto staff = db.scalar(QStringLiteral("select count(*) from Pracov"));
    if (!staff)
        return staff.status();
    return staff->toInt() == 0;
}

// The left join keeps permitted codes that have no row in Odbornost; their line is just the code
// and a space. A failed query gives an empty list.
QStringList permittedSpecialtyLines(Database& db)
{
    QStringList lines;
    auto q = db.query(QStringLiteral("select OdborP.KodOdb, Odbornost.Nazev from OdborP left join Odbornost "
                                     "on Odbornost.KodOdb=OdborP.KodOdb order by OdborP.KodOdb"));
    if (q)
        while (q->next())
            lines << q->value(0).toString() + QLatin1Char(' ') + q->value(1).toString().trimmed();
    return lines;
}

// One untrimmed code per Param row, in IDParam order. A failed query gives an empty list.
QStringList facilityCodes(Database& db)
{
    QStringList codes;
    auto q = db.query(QStringLiteral("select SmlZariz from Param order by IDParam"));
    if (q)
        while (q->next())
            codes << q->value(0).toString();
    return codes;
}

// recNo is zero-based: recNo 0 with count 3 shows "1/3".
QString parametersCaption(int recNo, int count, bool inserting)
{
    if (inserting)
        return QStringLiteral("Parametry nového pracoviště");
    return QStringLiteral("Parametry pracoviště     %1/%2").arg(recNo + 1).arg(count);
}

// Only the first row by IDParam is looked at. No rows gives false, and a blank code also gives
// false.
Result<bool> firstFacilityFilled(Database& db)
{
    auto first = db.query(QStringLiteral("select SmlZariz from Param order by IDParam"));
    if (!first)
        return first.status();
    return first->next() && !first->value(0).toString().trimmed().isEmpty();
}

// Only the flag that SplitAccount sets is used; the parts it splits are not kept here.
QString accountFault(const QString& account, const MessageFn& messages)
{
    bool faulty = false;
    SplitAccount(account, true, faulty, messages);
    return faulty ? QStringLiteral(" Chybný bankovní účet") : QString();
}

// The comparison is exact after trimming, and the trimmed value is returned. With allowed
// {"A","N"}, " A " gives "A", while "a" gives the fallback.
QString oneOf(const QString& value, const QStringList& allowed, const QString& fallback)
{
    return allowed.contains(value.trimmed()) ? value.trimmed() : fallback;
}

} // namespace velmora::CodeListRules
