#include "service/DataReduction.h"

#include "data/Database.h"

namespace velmora::DataReduction {

namespace {

const QString kRepeatLater = QStringLiteral("Počkejte cca 1 minutu na dokončení příkazu SQL.\nPak proveďte znovu redukci dat.");

struct Deletion
{
    int step; // as the progress counts it
    const char* title;
    const char* table;
    const char* sql;
};

// Referrals go only when issued before the cut-off: a referral of yesterday still waiting for its
// first procedure stays, as everything dated from the cut-off on does.
const Deletion kDeletions[] = {
    {1, "1. Mazání výkonů", "Vykony",
     "delete from Vykony where exists(select * from Zadanky where Vykony.PKZadanky=Zadanky.IDZadanky "
     "and Zadanky.DatumZad<:cutoff)"},
    {2, "2. Mazání žádanek", "Zadanky",
     "delete from Zadanky where DatumZad<:cutoff and not exists(select * from Vykony "
     "where Vykony.PKZadanky=Zadanky.IDZadanky)"},
    {3, "3. Mazání pacientů", "Pacienti",
     "delete from Pacienti where not exists(select * from Zadanky where Zadanky.PKPacienta=Pacienti.IDPacienta)"},
    {4, "4. Mazání dávek ZP", "DavkyZP", "delete from DavkyZP where Datum<:cutoff"},
    {5, "5. Mazání faktur", "Faktury", "delete from Faktury where DatumVyst<:cutoff"},
    // The change history goes as far back as the data it describes, nothing newer: the deletions just
    // made stay recorded.
    {5, "5. Mazání historie změn", "Historie", "delete from Historie where Cas<:cutoff"},
};

} // namespace

QDate latestCutoff(const QDate& today)
{
    return today.addDays(-kMinimumAgeDays);
}

bool deletionAllowed(const QDate& cutoff, const QDate& today)
{
    return cutoff.isValid() && cutoff <= latestCutoff(today);
}

Status shrink(Database& db)
{
    return db.exec(db.engine() == Engine::SQLite ? QStringLiteral("vacuum") : QStringLiteral("vacuum (analyze)"))
        .status();
}

Result<QList<Step>> reduce(Database& db, const QDate& cutoff, const QDate& today, const Progress& progress,
                           const MessageFn& tellUser)
{
    QList<Step> done;
    const QString shrinkTitle = QStringLiteral("6. Redukce souboru");
    if (!deletionAllowed(cutoff, today)) {
        tell(tellUser, QStringLiteral("Mohou být smazána jen data starší tří let!"), MessageKind::Warning);
        if (progress)
            progress(6, QStringLiteral("Redukce souboru bez mazání dat."));
        if (Status s = shrink(db); !s)
            return Status::failure(kRepeatLater);
        return done;
    }
    for (const Deletion& d : kDeletions) {
        const int number = d.step;
        Step step{QString::fromUtf8(d.title), QString::fromLatin1(d.table)};
        if (progress)
            progress(number, step.title);
        Transaction t(db);
        auto rows = t.status().ok() ? db.exec(QString::fromLatin1(d.sql), {{QStringLiteral(":cutoff"), cutoff}})
                                    : Result<int>(t.status());
        Status committed = rows ? t.commit() : rows.status();
        if (!committed)
            // The first step deletes the most and runs into the statement time-out on a large practice.
            return number == 1 ? Status::failure(kRepeatLater + QStringLiteral("\n") + committed.message()) : committed;
        step.rows = *rows;
        done << step;
    }
    if (progress)
        progress(6, shrinkTitle);
    if (Status s = shrink(db); !s)
        return Status::failure(kRepeatLater + QStringLiteral("\n") + s.message());
    done << Step{shrinkTitle, QString(), 0};
    return done;
}

} // namespace velmora::DataReduction
