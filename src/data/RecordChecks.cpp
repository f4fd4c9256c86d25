/*
 * Gives the code-list datasets their start values, their checks before saving and their
 * normalisation, each working on the dataset's current record through the small helpers text,
 * exists and set. attach wires them in: the start functions run on each newRecord signal, the
 * checks and normalisation become before-post hooks, beforeDeletePracov becomes the before-delete
 * hook, and a handler on posted shows the staff warning. The checks look up the codes a record
 * refers to in the dataset's own database. A failure returns its message, and checkZdrPoj also
 * names the control to focus. attach finally sets the Czech texts shown when the server refuses a
 * post or a delete.
 */
#include "data/RecordChecks.h"

#include "data/Dataset.h"
#include "data/PickResult.h"
#include "data/TDmVelmora.h"

namespace velmora::RecordChecks {

namespace {

QString text(Dataset& d, const char* field)
{
    // Every field is read as a string, so a null value comes back empty and a number as its text;
    // callers trim where padding blanks matter.
    return d.value(QString::fromLatin1(field)).toString();
}

bool exists(Dataset& d, const QString& sql, const SqlParams& params)
{
    // A code counts as present only when the query succeeds and yields a non-null value, so a
    // failed query counts as a missing code and the calling check refuses the record.
    auto found = d.database().scalar(sql, params);
    return found && !found->isNull();
}

Status refuseWithFocus(Dataset& d, const QString& message, const char* control)
{
    // The property is set before the failure is returned, so whoever shows the message can read
    // from the dataset which control to focus.
    d.setProperty("focus", QString::fromLatin1(control));
    return Status::failure(message);
}

void set(Dataset& d, const char* field, const QVariant& value)
{
    d.setValue(QString::fromLatin1(field), value);
}

} // namespace

// Odbornost starts empty; checkLekar lets the record be saved only once it holds a code found in
// the Odbornost table.
void startLekar(Dataset& lekari, const QString& pickedIcz)
{
    // A doctor looked for by IČZ and not found starts with that IČZ.
    set(lekari, "ICZ", pickedIcz);
    set(lekari, "Titul", QStringLiteral("MUDr."));
    set(lekari, "Odbornost", QString());
    set(lekari, "Platnost", false);
}

void startPracov(Dataset& pracov)
{
    // The card of a new staff member starts in the desktop's button face (240, 240, 240).
    set(pracov, "Barva", 0xF0F0F0);
    // Every text field of the card starts as an empty string rather than null.
    for (const char* field : {"Titul", "Prijmeni", "Jmeno", "Odbornost", "ICZ", "SmlPrac", "Heslo"})
        set(pracov, field, QString());
}

// KfC and KfJ start at 1 because checkVykU refuses a zero coefficient; minutes and points start at
// 0.
void startVykU(Dataset& vykU)
{
    set(vykU, "Vykon", QString());
    set(vykU, "Odbornost", QString());
    set(vykU, "Minuty", 0);
    set(vykU, "Body", 0);
    set(vykU, "KfC", 1);
    set(vykU, "KfJ", 1);
}

Status checkLekar(Dataset& lekari)
{
    // A specialty missing from Odbornost, or a failed lookup, refuses the save; unlike
    // checkZdrPoj, no control is named for focus.
    if (!exists(lekari, QStringLiteral("select KodOdb from Odbornost where KodOdb=:o"),
                {{QStringLiteral(":o"), text(lekari, "Odbornost")}}))
        return Status::failure(QStringLiteral(" Neexistující odbornost lékaře.\n               Nelze uložit."));
    return {};
}

Status checkZdrPoj(Dataset& zdrPoj)
{
    // Clearing the property first keeps a control named by an earlier failed post from being
    // focused after this post passes or fails for another reason.
    zdrPoj.setProperty("focus", QVariant());
    // The abbreviation is required only while isEditing() reports true.
    if (zdrPoj.isEditing() && text(zdrPoj, "Zkratka").trimmed().isEmpty())
        return refuseWithFocus(zdrPoj, QStringLiteral(" Zkratka ZP musí být vyplněna."), "EdZkratka");
    // Only insurer code 111 needs a district code; both values are trimmed, so a code padded with
    // blanks still matches.
    if (text(zdrPoj, "KodZP").trimmed() == QLatin1String("111") && text(zdrPoj, "KodOkr").trimmed().isEmpty())
        return refuseWithFocus(zdrPoj, QStringLiteral(" Pro VZP musí být vyplněn kód Okres!"), "EdOkres");
    const QString kind = text(zdrPoj, "FaVP").trimmed();
    // Any value other than V or P, blank included, is replaced by V rather than refused;
    // normaliseParam applies the same rule to Param.
    if (kind != QLatin1String("V") && kind != QLatin1String("P"))
        set(zdrPoj, "FaVP", QStringLiteral("V"));
    return {};
}

Status checkPracov(Dataset& pracov)
{
    // Compared after trimming, so padded forms of 00 are refused as well.
    if (text(pracov, "Kod").trimmed() == QLatin1String("00"))
        return Status::failure(QStringLiteral("Číslo pracovníka nesmí být 00."));
    const QString rights = text(pracov, "UzP").trimmed();
    // Rights must be U or A after trimming; anything else, blank included, refuses the save.
    if (rights != QLatin1String("U") && rights != QLatin1String("A"))
        return Status::failure(QStringLiteral(" Chybně vyplněný úživatelský přístup. Nelze uložit."));
    // The staff member's IČZ must equal the SmlZariz of some Param row; the value is compared as
    // stored, untrimmed.
    if (!exists(pracov, QStringLiteral("select SmlZariz from Param where SmlZariz=:icz"),
                {{QStringLiteral(":icz"), text(pracov, "ICZ")}}))
        return Status::failure(QStringLiteral("IČZ pracoviště není v parametrech."));
    return {};
}

Status checkVykU(Dataset& vykU)
{
    // Both queries get the specialty untrimmed; only the 999 test trims it.
    const QString specialty = text(vykU, "Odbornost");
    if (!exists(vykU, QStringLiteral("select KodOdb from OdborP where KodOdb=:o"), {{QStringLiteral(":o"), specialty}}))
        return Status::failure(QStringLiteral(" Nepřípustná odbornost. Nelze uložit."));
    // With specialty 999 the pair is not looked up in VykDist, so any procedure code is accepted
    // with it.
    if (specialty.trimmed() != QLatin1String("999") &&
        !exists(vykU, QStringLiteral("select Vykon from VykDist where Vykon=:v and Odbornost=:o"),
                {{QStringLiteral(":v"), text(vykU, "Vykon")}, {QStringLiteral(":o"), specialty}}))
        return Status::failure(QStringLiteral(" Kombinace Výkon,Odbornost není možná.\n%1Nelze uložit.")
                                   .arg(QString(22, QLatin1Char(' '))));
    // An empty period code is allowed; otherwise only its first character is checked against the
    // accepted set, which includes a space.
    for (const char* field : {"Obd1", "Obd2"}) {
        const QString period = text(vykU, field);
        if (!period.isEmpty() && !QStringLiteral(" DTMCPRZ").contains(period.at(0)))
            return Status::failure(QStringLiteral(" Chybný kód období. Nelze uložit"));
    }
    // A coefficient that is null or not numeric also converts to 0.0 and is refused.
    if (vykU.value(QStringLiteral("KfC")).toDouble() == 0.0 || vykU.value(QStringLiteral("KfJ")).toDouble() == 0.0)
        return Status::failure(QStringLiteral(" Hodnoty koeficientu musí být nenulové"));
    // A blank Vykaz is stored as three spaces, the width of the column.
    if (text(vykU, "Vykaz").trimmed().isEmpty())
        set(vykU, "Vykaz", QStringLiteral("   "));
    return {};
}

Status checkVykZ(Dataset& vykZ)
{
    // Both lookups compare the values untrimmed; the padding built into each message only indents
    // its second line.
    if (!exists(vykZ, QStringLiteral("select KodZP from ZdrPoj where KodZP=:k"),
                {{QStringLiteral(":k"), text(vykZ, "KodZP")}}))
        return Status::failure(QStringLiteral(" Kód ZP není v číselníku.\n%1Nelze uložit.").arg(QString(13, QLatin1Char(' '))));
    if (!exists(vykZ, QStringLiteral("select Vykon from VykDist where Vykon=:v"),
                {{QStringLiteral(":v"), text(vykZ, "Vykon")}}))
        return Status::failure(QStringLiteral(" Výkon není v číselníku.\n%1Nelze uložit.").arg(QString(9, QLatin1Char(' '))));
    return {};
}

Status normaliseParam(Dataset& param)
{
    // The invoice number is trimmed and padded with leading zeros to six characters, so 42 becomes
    // 000042; a longer value stays whole because rightJustified does not truncate by default.
    const QString invoice = text(param, "Faktura").trimmed();
    set(param, "Faktura", invoice.rightJustified(6, QLatin1Char('0')));
    // A zero, null or non-numeric staff count becomes 1.
    if (param.value(QStringLiteral("PocetPrac")).toDouble() == 0.0)
        set(param, "PocetPrac", 1);
    const QString kind = text(param, "FaVP").trimmed();
    if (kind != QLatin1String("V") && kind != QLatin1String("P"))
        set(param, "FaVP", QStringLiteral("V"));
    // Only the layouts 0, 1 and 2 are kept; anything else becomes 0.
    const QString layout = text(param, "TypKarty").trimmed();
    if (layout != QLatin1String("0") && layout != QLatin1String("1") && layout != QLatin1String("2"))
        set(param, "TypKarty", QStringLiteral("0"));
    return {};
}

QString warningAfterPostPracov(Dataset& pracov)
{
    if (!text(pracov, "ICZ").trimmed().isEmpty())
        return {};
    return QStringLiteral(" Pokud není u pracovníka vyplněno IČZ\n nebudou jím provedené výkony v žádné dávce.");
}

Status beforeDeletePracov(Dataset& pracov)
{
    // A failed count query passes its own error on, and the deletion does not happen.
    auto count = pracov.database().scalar(QStringLiteral("select count(Kod) from Pracov"));
    if (!count)
        return count.status();
    // Any count other than 1 lets the deletion go ahead unchanged.
    if (count->toInt() != 1)
        return {};
    // Editing, setting UzP to A and posting run in order, each only if the step before it
    // succeeded; if editing or setting the value fails, the edit is cancelled.
    Status made = pracov.edit();
    if (made)
        made = pracov.setValue(QStringLiteral("UzP"), QStringLiteral("A"));
    if (made)
        made = pracov.post();
    else
        pracov.cancel();
    // With one staff member left the deletion is refused in every case, whether or not the change
    // to administrator was saved.
    return Status::failure(QStringLiteral("Musí zůstat alespoň jeden uživatel"));
}

void attach(TDmVelmora& dm)
{
    // Each connection uses dm as its context object, so it ends when dm is destroyed; the lambdas
    // capture dm by reference and rely on that. A new doctor starts with text 0 of the shared pick
    // result.
    QObject::connect(&dm.QLekari, &Dataset::newRecord, &dm,
                     [&dm] { startLekar(dm.QLekari, PickResult::shared().text(0)); });
    QObject::connect(&dm.QPracov, &Dataset::newRecord, &dm, [&dm] { startPracov(dm.QPracov); });
    QObject::connect(&dm.QVykU, &Dataset::newRecord, &dm, [&dm] { startVykU(dm.QVykU); });
    // Each check is registered as its dataset's before-post hook, so a failed Status stops the
    // post with the check's message.
    dm.QLekari.setBeforePost(checkLekar);
    dm.QZdrPoj.setBeforePost(checkZdrPoj);
    dm.QPracov.setBeforePost(checkPracov);
    dm.QVykU.setBeforePost(checkVykU);
    dm.QVykZ.setBeforePost(checkVykZ);
    dm.QParam.setBeforePost(normaliseParam);
    dm.QPracov.setBeforeDelete(beforeDeletePracov);
    // The warning hangs on posted, so it follows a successful save only and is informational: it
    // never undoes the save.
    QObject::connect(&dm.QPracov, &Dataset::posted, &dm, [&dm] {
        const QString warning = warningAfterPostPracov(dm.QPracov);
        if (!warning.isEmpty())
            dm.QPracov.tell(warning, MessageKind::Information);
    });

    // The server's refusals, in the program's words.
    dm.QLekari.setPostErrorMessage(QStringLiteral("Duplicitní nebo prázdné ICZ Lékaře! (Nelze měnit ICZ pokud je již použité.)"));
    dm.QLekari.setDeleteErrorMessage(QStringLiteral("ICZ Lékaře je použito.\n       Nelze smazat!"));
    dm.QZdrPoj.setPostErrorMessage(QStringLiteral("Duplicitní nebo prázdný Kód ZP!"));
    dm.QZdrPoj.setDeleteErrorMessage(QStringLiteral("Kód ZP je použit.\n   Nelze smazat!"));
    dm.QDiagnozy.setPostErrorMessage(QStringLiteral("Duplcitní neb prázdný Kód diagnózy!"));
    dm.QPracov.setPostErrorMessage(QStringLiteral("Duplcitní nebo prázdný Kód pracovníka!"));
    dm.QVykU.setPostErrorMessage(QStringLiteral("Duplcitní nebo prázdný Výkon!"));
    dm.QVykZ.setPostErrorMessage(QStringLiteral("Duplcitní nebo prázdná Kombinace KódZP,Výkon!"));
    dm.QOdbornost.setPostErrorMessage(QStringLiteral("Duplcitní nebo prázdný Kód odbornosti!"));
    dm.QOdborP.setPostErrorMessage(QStringLiteral("Duplcitní nebo prázdný Kód odbornosti!"));
    dm.QParam.setPostErrorMessage(QStringLiteral("Duplicitní IČZ !"));
}

} // namespace velmora::RecordChecks
