/*
 * Offers the users for the login window and checks passwords against the Pracov and Param tables.
 * users and check both build the shown text with userText, so check finds the chosen staff member
 * by comparing that text with what the list showed. Each check goes through Passwords::verify, and
 * a right password found stored in clear is replaced by its hash on the spot. actorName and the
 * two setters serve the change history and password changes.
 */
#include "app/Login.h"

#include "app/Passwords.h"
#include "data/Database.h"

namespace velmora::Login {

namespace {

QString userText(const QString& code, const QString& surname, const QString& firstName)
{
    // Fields are joined untrimmed in both users and check, so padded table values still match
    // between the list and the check.
    return code + QLatin1Char(' ') + surname + QLatin1Char(' ') + firstName;
}

} // namespace

Result<QList<User>> users(Database& db, Level level)
{
    if (level == Facility)
        return QList<User>{User{kFacilityItem, {}, {}}};
    auto q = db.query(QStringLiteral("select Kod, Prijmeni, Jmeno, UzP from Pracov order by Kod"));
    if (!q)
        return q.status();
    QList<User> list;
    while (q->next()) {
        const QString rights = q->value(3).toString().trimmed();
        // Rights are trimmed, so a padded "A " still counts as administrator.
        if (level == AdministratorsOnly && rights != QLatin1String("A"))
            continue;
        list << User{userText(q->value(0).toString(), q->value(1).toString(), q->value(2).toString()),
                     q->value(0).toString(), rights};
    }
    return list;
}

Result<Outcome> check(Database& db, Purpose purpose, const QString& chosen, const QString& password)
{
    Outcome outcome;
    if (purpose == ProgramStart) {
        const QString first = QStringLiteral("select IDParam, Heslo from Param order by IDParam");
        auto q = db.query(first);
        if (!q)
            return q.status();
        // The insert does not set Heslo, and a null value reads as empty text, so verify accepts
        // only an empty typed password. If the row still cannot be read, the outcome is not
        // accepted.
        if (!q->next()) {
            if (auto r = db.exec(QStringLiteral("insert into Param (Nazev) values (null)")); !r)
                return r.status();
            q = db.query(first);
            if (!q)
                return q.status();
            if (!q->next())
                return outcome;
        }
        const int id = q->value(0).toInt();
        const QString stored = q->value(1).toString();
        const Passwords::Verdict verdict = Passwords::verify(stored, password);
        if (verdict == Passwords::Verdict::Wrong)
            return outcome;
        if (verdict == Passwords::Verdict::RightButStoredInClear)
            if (Status s = setFacilityPassword(db, id, password); !s)
                return s;
        outcome.accepted = true;
        outcome.chosenStaffCode = 1;
        return outcome;
    }

    auto q = db.query(QStringLiteral("select Kod, UzP, Heslo, Prijmeni, Jmeno from Pracov order by Kod"));
    if (!q)
        return q.status();
    while (q->next()) {
        const QString code = q->value(0).toString();
        // The first row in code order whose shown text equals `chosen` is checked; no match ends
        // in a not-accepted outcome.
        if (userText(code, q->value(3).toString(), q->value(4).toString()) != chosen)
            continue;
        const QString rights = q->value(1).toString().trimmed();
        const Passwords::Verdict verdict = Passwords::verify(q->value(2).toString(), password);
        if (verdict == Passwords::Verdict::Wrong)
            return outcome;
        if (verdict == Passwords::Verdict::RightButStoredInClear)
            if (Status s = setStaffPassword(db, code, password); !s)
                return s;
        // Code "07" gives 7; a code that is not a number gives 0.
        const int number = code.trimmed().toInt();
        switch (purpose) {
        case StaffWork:
            outcome.chosenStaffCode = number;
            outcome.chosenRights = rights;
            break;
        case Administrator:
            // A staff member without "A" is still accepted, but chosenStaffCode stays 0.
            if (rights == QLatin1String("A"))
                outcome.chosenStaffCode = number;
            break;
        case StaffRecords:
            // An administrator with code 7 gives 107; a user with code 7 gives 207.
            outcome.staffWindowTag = (rights == QLatin1String("A") ? 100 : 200) + number;
            break;
        case ProgramStart:
            break;
        }
        outcome.accepted = true;
        return outcome;
    }
    return outcome;
}

QString actorName(Database& db, int staffCode)
{
    // Code 1 becomes "01"; the width is a minimum, so 123 stays "123". A Kod stored in another
    // form is not found, and the padded code alone is returned.
    const QString code = QStringLiteral("%1").arg(staffCode, 2, 10, QLatin1Char('0'));
    auto q = db.query(QStringLiteral("select Prijmeni, Jmeno from Pracov where Kod=:k"), {{QStringLiteral(":k"), code}});
    if (!q || !q->next())
        return code;
    return QStringLiteral("%1 %2 %3").arg(code, q->value(0).toString().trimmed(), q->value(1).toString().trimmed());
}

Status setStaffPassword(Database& db, const QString& staffCode, const QString& password)
{
    const auto hashed = Passwords::hash(password);
    // An empty password hashes to empty text, so the update clears the password.
    if (!hashed)
        return hashed.status();
    return db
        .exec(QStringLiteral("update Pracov set Heslo=:h where Kod=:k"),
              {{QStringLiteral(":h"), *hashed}, {QStringLiteral(":k"), staffCode}})
        .status();
}

Status setFacilityPassword(Database& db, int facilityId, const QString& password)
{
    const auto hashed = Passwords::hash(password);
    if (!hashed)
        return hashed.status();
    return db
        .exec(QStringLiteral("update Param set Heslo=:h where IDParam=:id"),
              {{QStringLiteral(":h"), *hashed}, {QStringLiteral(":id"), facilityId}})
        .status();
}

} // namespace velmora::Login
