/*
 * Loads tables from SQL script files, one conversion item at a time, each item being a fixed
 * sequence of steps. items() fixes the items and their order, item() finds one by key, and run()
 * carries out one item's steps in list order inside a single transaction, committing only after
 * the last step. The steps empty tables, switch a named foreign key off or on, run a script file,
 * or insert the default administrator. inUse() reports whether Vykony already holds procedures.
 */
#include "service/Conversion.h"

#include "app/Passwords.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "service/ScriptRunner.h"

#include <QDir>

namespace velmora::Conversion {

namespace {

using K = Step::Kind;

} // namespace

// The list is a function-local static, built once on first call, so the returned reference and any
// pointer into it stay valid for the whole program. Within an item, a relation switched off is
// switched on again in the item's last steps, after the tables it links are emptied and reloaded;
// Pacienti and Zadanky empty Vykony before their own tables, so dependent rows go first.
const std::vector<Item>& items()
{
    // Only four items (PSC, Odbornost, Diagnozy, VykZP) are marked as code lists; captions keep
    // their padding spaces as written.
    static const std::vector<Item> all = {
        {"Param", "Parametry prac.", 0, false, {{K::Script, "ParamUp"}}},
        {"PSC", "PSČ", 0, true, {{K::Empty, "PSC"}, {K::Script, "PSC"}}},
        {"Texty", "Texty", 0, false, {{K::Empty, "TextKom"}, {K::Script, "TextyKom"}}},
        {"Odbornost", "Odbornost", 0, true, {{K::Empty, "Odbornost"}, {K::Script, "Odborno"}}},
        {"Diagnozy", "Diagnózy", 0, true, {{K::Empty, "Diagnozy"}, {K::Script, "Diagnozy"}}},
        {"ZdrPoj",
         "Zdr.pojišťovny",
         0,
         false,
         {{K::RelationOff, "ZadZP"},
          {K::RelationOff, "VykZP"},
          {K::Empty, "ZdrPoj"},
          {K::Script, "ZdrPoj"},
          {K::RelationOn, "ZadZP"},
          {K::RelationOn, "VykZP"}}},
        {"VykZP", "Výkony ZP (distribuce)", 0, true, {{K::Empty, "VykDist"}, {K::Script, "DrVykZP"}}},
        {"VykOmez", "Výkony omezení", 0, false, {{K::Empty, "VykZakaz"}, {K::Script, "VykZakaz"}}},
        {"VykUziv", "Výkony užívané", 0, false, {{K::Empty, "VykUziv"}, {K::Script, "DruhVyk"}}},
        {"DavkyZP", "Dávky ZP 1.1!", 1, false, {{K::Empty, "DavkyZP"}, {K::Script, "DavkyZP"}}},
        {"Faktury",
         "Faktury     1.2!",
         1,
         false,
         {{K::Empty, "Faktury"}, {K::Script, "Faktury"}, {K::Script, "DavFakUp"}}},
        {"Lekari",
         "Lékaři",
         2,
         false,
         {{K::RelationOff, "ZadLekar"}, {K::Empty, "Lekari"}, {K::Script, "Lekari"}, {K::RelationOn, "ZadLekar"}}},
        {"Pracovnici",
         "Pracovníci",
         2,
         false,
         {{K::Empty, "Pracov"}, {K::Script, "Pracov"}, {K::DefaultAdmin, "Pracov"}}},
        {"Pacienti",
         "Pacienti    2.1!   ",
         2,
         false,
         {{K::Empty, "Vykony"}, {K::Empty, "Zadanky"}, {K::Empty, "Pacienti"}, {K::Script, "Pacienti"}}},
        {"Zadanky",
         "Žádanky  2.2.!",
         2,
         false,
         {{K::Empty, "Vykony"},
          {K::RelationOff, "PKIDZadPac"},
          {K::RelationOff, "ZadZP"},
          {K::Empty, "Zadanky"},
          {K::Script, "Zadanky"},
          {K::Script, "ZadPacUp"},
          {K::RelationOn, "PKIDZadPac"},
          {K::RelationOn, "ZadZP"}}},
        {"Vykony",
         "Výkony    2.3.!",
         2,
         false,
         {{K::Empty, "Vykony"},
          {K::RelationOff, "PKIDVykZad"},
          {K::RelationOff, "VykZP"},
          {K::Script, "Vykony"},
          {K::Script, "VykZadUp"},
          {K::Script, "VykDavUp"},
          {K::RelationOn, "PKIDVykZad"},
          {K::RelationOn, "VykZP"}}},
    };
    return all;
}

// A linear search with a case-insensitive comparison, so "psc" finds the PSC item; an unknown key
// gives nullptr.
const Item* item(const QString& key)
{
    for (const Item& i : items())
        if (key.compare(QLatin1String(i.key), Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

Result<bool> inUse(Database& db)
{
    // Only rows with IDVykonu of 1 or more count; a failing query is passed on as its status
    // instead of a boolean.
    auto any = db.scalar(QStringLiteral("select count(*) from Vykony where IDVykonu>=1"));
    if (!any)
        return any.status();
    // True as soon as one such row exists.
    return any->toInt() > 0;
}

Result<QString> createDefaultAdministrator(Database& db, const QString& password)
{
    // The password is hashed before the insert, so a hashing failure leaves Pracov untouched.
    auto hashed = Passwords::hash(password);
    if (!hashed)
        return hashed.status();
    // -16777201: the button-face colour as the desktop stores system colours.
    auto r = db.exec(QStringLiteral("insert into Pracov (Kod, Titul, Prijmeni, Jmeno, Odbornost, SmlPrac, Barva, "
                                    "Heslo, UzP) values ('99', '', 'Administrátor', '', '918', '', -16777201, "
                                    ":heslo, 'A')"),
                     {{QStringLiteral(":heslo"), *hashed}});
    if (!r)
        return r.status();
    // The returned text repeats the password in plain form for the user.
    return QStringLiteral("Byl založen pracovník 99 Administrátor s právem správce a heslem %1.\n"
                          "Heslo si po přihlášení změňte.")
        .arg(password);
}

Result<ItemOutcome> run(Database& db, const Item& item, const Options& options)
{
    ItemOutcome outcome;
    // Only the item's first script sets outcome.inserts: Faktury runs Faktury and then DavFakUp,
    // and reports the inserts of Faktury alone.
    bool firstScript = true;
    // The group is one transaction: a conversion that stops half-way (the program killed, the computer
    // off) leaves its tables as they were and its relations in force, never half loaded. A failing
    // deletion or relation switch rolls it all back; a failing script keeps what ran before it.
    Transaction group(db);
    if (!group.status())
        return group.status();
    for (const Step& step : item.steps) {
        const QString name = QString::fromLatin1(step.name);
        switch (step.kind) {
        case K::Empty: {
            // The table names come from the fixed list above.
            if (auto r = db.exec(QStringLiteral("delete from ") + name); !r)
                return r.status();
            break;
        }
        case K::RelationOff:
        case K::RelationOn: {
            // An unknown relation name fails the item before any SQL for that step runs.
            const Schema::ForeignKey* fk = Schema::foreignKey(name);
            if (!fk)
                return Status::failure(QStringLiteral("Neznámá vazba %1.").arg(name));
            const QStringList sql = step.kind == K::RelationOff ? db.dialect().dropForeignKey(*fk)
                                                                : db.dialect().addForeignKey(*fk, false);
            if (Status s = db.execAll(sql); !s)
                return s;
            break;
        }
        case K::Script: {
            // Once a stop is requested, this and every later script are skipped, while deletions
            // and relation switches still run.
            if (options.stopRequested && options.stopRequested()) {
                outcome.stopped = true;
                break;
            }
            // Each script gets its own runner; callbacks are handed on only when set.
            ScriptRunner runner(db);
            if (options.progress)
                runner.setProgress(options.progress);
            if (options.stopRequested)
                runner.setStopRequested(options.stopRequested);
            const ScriptRunner::Outcome script =
                runner.run(QDir(options.scriptDir).filePath(name + QStringLiteral(".SQL")));
            if (firstScript)
                outcome.inserts = script.inserts;
            firstScript = false;
            // Stopped stays true once any script reports it.
            outcome.stopped = outcome.stopped || script.stopped;
            // A failing script is only told; the loop goes on with the item's next step.
            if (!script.ok)
                tell(options.tell, script.message, MessageKind::Error);
            break;
        }
        case K::DefaultAdmin: {
            // Skipped after a stop, so an interrupted staff load never gets an administrator
            // added.
            if (outcome.stopped)
                break;
            auto staff = db.scalar(QStringLiteral("select count(*) from Pracov"));
            if (!staff)
                return staff.status();
            // An administrator is inserted only when Pracov is still empty after the staff script.
            if (staff->toInt() > 0)
                break;
            auto created = createDefaultAdministrator(db, options.adminPassword);
            if (!created)
                return created.status();
            tell(options.tell, *created);
            break;
        }
        }
    }
    // A failing commit is returned as the item's result.
    if (Status s = group.commit(); !s)
        return s;
    return outcome;
}

} // namespace velmora::Conversion
