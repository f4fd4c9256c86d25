/*
 * Turns a typed document number into its procedures and moves them out of their insurer batch.
 * find normalises the number with documentNumber, picks one referral from the rows under that
 * number, and loads that referral, its patient and the display names. listStatement and listParams
 * then list the same rows for that referral. move takes the Document that find produced, asks the
 * user, and releases every procedure through BatchMoves inside one transaction, reporting either a
 * refusal or the count moved.
 */
#include "records/DocumentCorrection.h"

#include "records/RecordStore.h"

#include <QSqlRecord>

namespace velmora::records::DocumentCorrection {

namespace {

const QString kConflict = QStringLiteral("Kofliktní situace stavu položky.\nNelze pokračovat!");

// Joins the first three columns (title, surname, first name) with single blanks and skips empty or
// blank ones, so a missing title leaves no leading space.
QString joinedName(const QSqlQuery& q)
{
    QStringList parts;
    for (int i = 0; i < 3; ++i)
        if (const QString part = q.value(i).toString().trimmed(); !part.isEmpty())
            parts << part;
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString documentNumber(const QString& typed)
{
    const QString digits = typed.trimmed();
    // Seven digits at most, which is the padded width: "1001" passes and becomes "0001001", while
    // "12345678" is refused.
    if (digits.isEmpty() || digits.size() > 7)
        return {};
    // isDigit alone also accepts non-ASCII digits, so the code-point test keeps only 0-9, which
    // toInt can read.
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > 127)
            return {};
    // An all-zero number such as "000" is refused here.
    if (digits.toInt() <= 0)
        return {};
    return digits.rightJustified(7, QLatin1Char('0'));
}

QString countText(int rows)
{
    if (rows == 0)
        return QStringLiteral("0 záznamů");
    if (rows == 1)
        return QStringLiteral("1 záznam");
    if (rows <= 4)
        return QStringLiteral("%1 záznamy").arg(rows);
    return QStringLiteral("%1 záznamů").arg(rows);
}

Result<Document> find(Database& db, const QString& number)
{
    Document doc;
    doc.number = documentNumber(number);
    // An unusable number returns a Document with no procedures, which isEmpty reports, without
    // querying the database.
    if (doc.number.isEmpty())
        return doc;
    auto all = db.query(QStringLiteral("select PKZadanky, PKPacienta from Vykony where Doklad=:d "
                                       "order by Datum, Poradi"),
                        {{QStringLiteral(":d"), doc.number}});
    if (!all)
        return all.status();
    int referralId = 0;
    int patientId = 0;
    while (all->next()) {
        referralId = all->value(0).toInt();
        patientId = all->value(1).toInt();
    }
    // No row under the number: the Document carries the normalised number but no procedures.
    if (referralId == 0)
        return doc;
    // The same number may come from batches of other years: the last row found decides the referral.
    auto ids = db.query(QStringLiteral("select IDVykonu from Vykony where Doklad=:d and PKZadanky=:z "
                                       "order by Datum, Poradi"),
                        {{QStringLiteral(":d"), doc.number}, {QStringLiteral(":z"), referralId}});
    if (!ids)
        return ids.status();
    while (ids->next())
        doc.procedureIds << ids->value(0).toInt();
    auto referral = loadReferral(db, referralId);
    if (!referral)
        return referral.status();
    doc.referral = *referral;
    auto patient = loadPatient(db, patientId);
    if (!patient)
        return patient.status();
    doc.patient = *patient;
    // A failed or empty name lookup leaves the name empty instead of failing find.
    if (auto q = db.query(QStringLiteral("select Titul, Prijmeni, Jmeno from Pacienti where IDPacienta=:id"),
                          {{QStringLiteral(":id"), patientId}});
        q && q->next())
        doc.patientName = joinedName(*q);
    if (auto q = db.query(QStringLiteral("select Titul, Prijmeni, Jmeno, Odbornost from Lekari where ICZ=:icz"),
                          {{QStringLiteral(":icz"), doc.referral.lekarICZ}});
        q && q->next()) {
        doc.doctorName = joinedName(*q);
        doc.doctorSpecialty = q->value(3).toString().trimmed();
    }
    return doc;
}

QString listStatement()
{
    // The batch kind and insurance type come from correlated subqueries on DavkyZP, so a procedure
    // with no matching batch row is still listed, with both empty. Body is count times unit
    // points.
    return QStringLiteral(
        "select v.IDVykonu, v.Davka, (select d.Druh from DavkyZP d where d.IDDavky=v.PKDavky) as TypD, "
        "v.PorD, v.Doklad, v.KodZP, v.Datum, v.Poradi, v.Vykon, v.Pocet, v.Pocet*v.JBody as Body, "
        "(select d.TypPoj from DavkyZP d where d.IDDavky=v.PKDavky) as TypPoj "
        "from Vykony v where v.Doklad=:doklad and v.PKZadanky=:zadanka order by v.Datum, v.Poradi");
}

SqlParams listParams(const Document& document)
{
    // An empty document lists nothing: no stored number is "-".
    return {{QStringLiteral(":doklad"), document.isEmpty() ? QStringLiteral("-") : document.number},
            {QStringLiteral(":zadanka"), document.referral.id}};
}

Result<Moved> move(Database& db, BatchMoves::Kind kind, const Document& document, const QString& staff,
                   const QDateTime& now, const AskFn& ask, const MessageFn& tellUser)
{
    Moved m;
    if (document.isEmpty())
        return m;
    const bool corrective = kind == BatchMoves::Kind::Corrective;
    // Only the first procedure's PorD is checked; a value below 1 refuses the whole move before
    // the user is asked.
    auto first = loadProcedure(db, document.procedureIds.first());
    if (!first)
        return first.status();
    if (first->porD < 1) {
        m.refusal = kConflict;
        return m;
    }
    const Question q{
        corrective ? QStringLiteral("Převod do opravné dávky !") : QStringLiteral("Převod do běžné dávky !"),
        corrective ? QStringLiteral("Výkony budou vyřazeny z původní dávky.\nPo opravě budou zařazeny do "
                                    "OPRAVNÉ dávky.")
                   : QStringLiteral("Výkony budou vyřazeny z původní dávky.\nPo opravě budou zařazeny do "
                                    "BĚŽNÉ dávky."),
        false, true};
    // A missing callback counts as a No: nothing is moved and asked is false.
    if (!ask || !ask(q)) {
        m.asked = false;
        return m;
    }
    // The whole document or nothing: an insurer's returned document is never left half in its batch.
    Transaction t(db);
    if (!t.status().ok())
        return t.status();
    // A failed read or release returns before commit, so no procedure of the document keeps a
    // change.
    for (const int id : document.procedureIds) {
        auto row = editProcedure(db, id);
        if (!row)
            return row.status();
        auto released = BatchMoves::release(kind, **row, document.patient, document.referral, staff, now);
        if (!released)
            return released.status();
        if (!released->done) {
            m.refusal = released->refusal.message;
            m.count = 0; // rolled back with the rest
            return m;
        }
        ++m.count;
    }
    if (Status c = t.commit(); !c)
        return c;
    // The user is told only after the commit has succeeded.
    tell(tellUser, corrective ? QStringLiteral("Výkony budou zařazeny do příští opravné dávky.")
                              : QStringLiteral("Výkony budou zařazeny do příští běžné dávky."));
    return m;
}

} // namespace velmora::records::DocumentCorrection
