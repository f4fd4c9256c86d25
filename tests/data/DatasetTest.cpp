/*
 * Exercises Dataset, the editable row set read by a SELECT statement, against a test database: the
 * Browse, Edit and Insert states with post, cancel and remove, hooks that refuse writes, server
 * errors turned into configured messages, optimistic checks against a second connection, paging
 * with a bounded cache, master and detail, lookups, prefix search and tables with no key. Helpers
 * insert rows through SchemaBuilder and collect the messages a dataset shows. The FieldFormat
 * tests cover Field's formatting and date parsing and EditMask, and need no database.
 */
#include "data/Dataset.h"
#include "data/Database.h"
#include "data/PickResult.h"
#include "data/SchemaBuilder.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

QString str(const char* utf8)
{
    // Literals with Czech letters are UTF-8 in the source, so they are read as such.
    return QString::fromUtf8(utf8);
}

// Every patient gets insurer 111 and the same birth date; only the birth number, surname and first
// name vary.
void addPatient(Database& db, const QString& rc, const QString& surname,
                const QString& name = QStringLiteral("Jan"))
{
    const Status s = SchemaBuilder::insertRow(db, QStringLiteral("Pacienti"),
                                              {{QStringLiteral("RC"), rc},
                                               {QStringLiteral("Prijmeni"), surname},
                                               {QStringLiteral("Jmeno"), name},
                                               {QStringLiteral("KodZP"), QStringLiteral("111")},
                                               {QStringLiteral("DatNar"), QDate(1980, 3, 14)}});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
}

void addStaff(Database& db, const QString& code, const QString& surname)
{
    const Status s = SchemaBuilder::insertRow(db, QStringLiteral("Pracov"),
                                              {{QStringLiteral("Kod"), code},
                                               {QStringLiteral("Prijmeni"), surname},
                                               {QStringLiteral("UzP"), QStringLiteral("U")}});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
}

// Returns an invalid QVariant when the query fails, after recording the failure.
QVariant scalar(Database& db, const QString& sql, const SqlParams& params = {})
{
    auto r = db.scalar(sql, params);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? *r : QVariant();
}

// Messages a dataset shows, as the user would see them.
struct Shown
{
    QStringList texts;
    MessageFn fn()
    {
        // The lambda captures this, so the Shown object must live as long as the dataset may call
        // it.
        return [this](MessageKind, const QString& text) { texts << text; };
    }
};

class DatasetTest : public ::testing::Test
{
protected:
    void SetUp() override { VELMORA_REQUIRE_ENGINE(); }
    TestDatabase t;
    Database& db() { return t.db(); }
};

} // namespace

TEST_F(DatasetTest, EditInsertPostCancelAndDeleteWriteOnlyWhenAsked)
{
    addStaff(db(), QStringLiteral("01"), QStringLiteral("NOVÁK"));
    Dataset staff(db(), QStringLiteral("select * from Pracov order by Kod"));
    ASSERT_TRUE(staff.setUpdateTable(QStringLiteral("Pracov")).ok());
    // Kod is declared to be left-padded with zeros to two characters, so a typed 7 is stored as
    // 07.
    staff.declare(QStringLiteral("Kod")).padLeftZeros(2);
    ASSERT_TRUE(staff.open().ok());
    EXPECT_EQ(staff.state(), Dataset::State::Browse);
    EXPECT_EQ(staff.recordCount(), 1);

    // Browse never edits by itself.
    EXPECT_FALSE(staff.setValue(QStringLiteral("Prijmeni"), QStringLiteral("X")).ok());
    EXPECT_EQ(staff.value(QStringLiteral("Prijmeni")).toString(), str("NOVÁK"));

    ASSERT_TRUE(staff.edit().ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Prijmeni"), QStringLiteral("DVOŘÁK")).ok());
    // oldValue still holds what was read while the new value waits to be posted.
    EXPECT_EQ(staff.field(QStringLiteral("Prijmeni"))->oldValue().toString(), str("NOVÁK"));
    staff.cancel();
    EXPECT_EQ(staff.state(), Dataset::State::Browse);
    EXPECT_EQ(staff.value(QStringLiteral("Prijmeni")).toString(), str("NOVÁK"));

    ASSERT_TRUE(staff.edit().ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Prijmeni"), str("DVOŘÁK")).ok());
    ASSERT_TRUE(staff.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pracov where Kod='01'")).toString(),
              str("DVOŘÁK"));

    QSignalSpy newRecord(&staff, &Dataset::newRecord);
    QObject::connect(&staff, &Dataset::newRecord, &staff,
                     [&staff] { staff.setValue(QStringLiteral("UzP"), QStringLiteral("U")); });
    ASSERT_TRUE(staff.insert().ok());
    EXPECT_EQ(newRecord.count(), 1);
    // recNo counts from 0, so the new row follows the only existing one.
    EXPECT_EQ(staff.recNo(), 1);
    // The declared padding turns the typed 7 into 07, which the later query finds.
    ASSERT_TRUE(staff.field(QStringLiteral("Kod"))->setText(QStringLiteral("7")).ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Prijmeni"), str("ČERNÝ")).ok());
    ASSERT_TRUE(staff.post().ok());
    EXPECT_EQ(staff.recordCount(), 2);
    EXPECT_EQ(scalar(db(), QStringLiteral("select UzP from Pracov where Kod='07'")).toString(),
              QStringLiteral("U"));

    // The hook refuses the delete of staff member 01 and allows any other.
    staff.setBeforeDelete([](Dataset& d) {
        return d.value(QStringLiteral("Kod")).toString() == QLatin1String("01")
                   ? Status::failure(QStringLiteral("Musí zůstat alespoň jeden uživatel"))
                   : Status();
    });
    ASSERT_TRUE(staff.first());
    EXPECT_FALSE(staff.remove().ok());
    ASSERT_TRUE(staff.last());
    ASSERT_TRUE(staff.remove().ok());
    EXPECT_EQ(staff.recordCount(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pracov")).toInt(), 1);
}

TEST_F(DatasetTest, FailedBeforePostShowsItsMessageAndKeepsTheRowInEditing)
{
    addStaff(db(), QStringLiteral("01"), QStringLiteral("NOVÁK"));
    Dataset staff(db(), QStringLiteral("select * from Pracov"));
    staff.setUpdateTable(QStringLiteral("Pracov"));
    // The message is shown when the post's transaction has ended: another workstation can write
    // while the user reads it.
    auto other = t.openAnother();
    QStringList shown;
    bool othersWrote = false;
    // The handler writes through another connection; othersWrote becomes true only if that write
    // succeeds while the message is shown.
    staff.setMessageFn([&](MessageKind, const QString& text) {
        shown << text;
        othersWrote = other->exec(QStringLiteral("update Pracov set Jmeno='Jan'")).ok();
    });
    staff.setBeforePost([](Dataset& d) {
        if (d.value(QStringLiteral("Kod")).toString() == QLatin1String("00"))
            return Status::failure(QStringLiteral("Číslo pracovníka nesmí být 00."));
        return Status();
    });
    ASSERT_TRUE(staff.open().ok());
    ASSERT_TRUE(staff.edit().ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Kod"), QStringLiteral("00")).ok());
    EXPECT_FALSE(staff.post().ok());
    EXPECT_EQ(staff.state(), Dataset::State::Edit);
    EXPECT_EQ(staff.value(QStringLiteral("Kod")).toString(), QStringLiteral("00"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Číslo pracovníka nesmí být 00.")});
    EXPECT_TRUE(othersWrote);
    // Nothing was written: the stored Kod is still 01.
    EXPECT_EQ(scalar(db(), QStringLiteral("select Kod from Pracov")).toString(), QStringLiteral("01"));
    // Moving away posts first; a refused post keeps the cursor on the row.
    EXPECT_FALSE(staff.next());
    EXPECT_EQ(staff.state(), Dataset::State::Edit);
}

TEST_F(DatasetTest, ServerRefusalsBecomeTheDatasetsCzechMessage)
{
    addPatient(db(), QStringLiteral("8001011234"), QStringLiteral("NOVÁK"));
    // The referral points at patient 1, so deleting that patient breaks a foreign key.
    ASSERT_TRUE(SchemaBuilder::insertRow(
                    db(), QStringLiteral("Zadanky"),
                    {{QStringLiteral("PKPacienta"), 1}, {QStringLiteral("KodZP"), QStringLiteral("111")}})
                    .ok());
    Dataset patients(db(), QStringLiteral("select * from Pacienti"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    Shown shown;
    patients.setMessageFn(shown.fn());
    patients.setDeleteErrorMessage(str("Pacient má žádanky.\n   Nelze smazat!"));
    QSignalSpy postFailed(&patients, &Dataset::postFailed);
    ASSERT_TRUE(patients.open().ok());

    // A second patient with the same birth number: the default message, never the server's words.
    ASSERT_TRUE(patients.insert().ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("RC"), QStringLiteral("8001011234")).ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("Prijmeni"), QStringLiteral("DUPLICITNÍ")).ok());
    EXPECT_FALSE(patients.post().ok());
    EXPECT_EQ(patients.state(), Dataset::State::Insert);
    EXPECT_EQ(patients.value(QStringLiteral("Prijmeni")).toString(), str("DUPLICITNÍ"));
    ASSERT_EQ(postFailed.count(), 1);
    // The WriteError arrives as a QVariant in the signal's first argument. A duplicate key is not
    // an optimistic conflict, so conflict is false.
    const auto error = postFailed.at(0).at(0).value<Dataset::WriteError>();
    EXPECT_EQ(error.kind, SqlErrorKind::DuplicateKey);
    EXPECT_FALSE(error.conflict);
    EXPECT_EQ(shown.texts.value(0), str("Záznam s tímto klíčem již existuje."));

    // A message configured for the dataset replaces the default.
    patients.setPostErrorMessage(SqlErrorKind::DuplicateKey,
                                 str("Pacient s tímto rodným číslem je již v evidenci!?"));
    // Posting the same row again fails again, now with the message set for DuplicateKey.
    EXPECT_FALSE(patients.post().ok());
    EXPECT_EQ(shown.texts.value(1), str("Pacient s tímto rodným číslem je již v evidenci!?"));
    patients.cancel();

    // The referral keeps the patient: the delete is refused with the configured text.
    ASSERT_TRUE(patients.first());
    // The foreign-key refusal shows the text set by setDeleteErrorMessage, and the row stays in
    // the dataset.
    EXPECT_FALSE(patients.remove().ok());
    EXPECT_EQ(shown.texts.value(2), str("Pacient má žádanky.\n   Nelze smazat!"));
    EXPECT_EQ(patients.recordCount(), 1);
}

TEST_F(DatasetTest, ChangeMadeByAnotherWorkstationIsDetected)
{
    addPatient(db(), QStringLiteral("8001011234"), QStringLiteral("NOVÁK"));
    auto other = t.openAnother();
    Dataset patients(db(), QStringLiteral("select * from Pacienti"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    Shown shown;
    patients.setMessageFn(shown.fn());
    ASSERT_TRUE(patients.open().ok());

    struct Case
    {
        const char* otherColumn;
        const char* otherValue;
        bool conflict;
    };
    // Only the columns this workstation changes, and the guarded ones, must still hold what it read.
    ASSERT_TRUE(patients.setGuardedColumns({QStringLiteral("Telefon")}).ok());
    // Prijmeni is changed here and Telefon is guarded, so another's change to either is a
    // conflict. Misto is neither, so its change must not stop the post.
    const Case cases[] = {{"Prijmeni", "SVOBODA", true}, {"Telefon", "777 123 456", true}, {"Misto", "Brno", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherColumn);
        shown.texts.clear();
        // Refreshed at the start of each case, so the values the other connection wrote in the
        // previous case are what this edit starts from.
        ASSERT_TRUE(patients.refresh().ok());
        ASSERT_TRUE(patients.edit().ok());
        ASSERT_TRUE(
            other
                ->exec(QStringLiteral("update Pacienti set %1=:v").arg(QString::fromLatin1(c.otherColumn)),
                       {{QStringLiteral(":v"), str(c.otherValue)}})
                .ok());
        ASSERT_TRUE(patients.setValue(QStringLiteral("Prijmeni"), QStringLiteral("KUČERA")).ok());
        ASSERT_TRUE(patients.setValue(QStringLiteral("DatNar"), QStringLiteral("2.4.1981")).ok());
        const Status posted = patients.post();
        EXPECT_EQ(posted.ok(), !c.conflict);
        if (c.conflict) {
            EXPECT_EQ(patients.state(), Dataset::State::Edit);
            // On a conflict the dataset stays in Edit, shows its own message and writes nothing,
            // so the other connection's surname stays.
            EXPECT_EQ(shown.texts,
                      QStringList{str("Záznam mezitím změnil jiný uživatel. Načtěte data znovu (Refresh).")});
            EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pacienti")).toString(),
                      QStringLiteral("SVOBODA"));
            patients.cancel();
        } else {
            EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pacienti")).toString(),
                      str("KUČERA"));
            // Misto keeps the other connection's value, so the update wrote only the columns
            // changed here.
            EXPECT_EQ(scalar(db(), QStringLiteral("select Misto from Pacienti")).toString(),
                      QStringLiteral("Brno"));
            // The typed date text was parsed day first.
            EXPECT_EQ(patients.field(QStringLiteral("DatNar"))->asDate(), QDate(1981, 4, 2));
        }
    }

    // A row deleted elsewhere cannot be deleted again.
    ASSERT_TRUE(other->exec(QStringLiteral("delete from Pacienti")).ok());
    // The row is gone, so the delete fails and the dataset still lists one row.
    EXPECT_FALSE(patients.remove().ok());
    EXPECT_EQ(patients.recordCount(), 1);
}

TEST_F(DatasetTest, AfterWriteRunsInThePostsTransactionAndItsRefusalUndoesTheWrite)
{
    Dataset staff(db(), QStringLiteral("select * from Pracov order by Kod"));
    ASSERT_TRUE(staff.setUpdateTable(QStringLiteral("Pracov")).ok());
    Shown shown;
    staff.setMessageFn(shown.fn());
    ASSERT_TRUE(staff.open().ok());
    bool refuse = true;
    // Runs after the row is written, inside the post's transaction, so the count inside the hook
    // sees the new row.
    staff.setAfterWrite([&](Dataset&) {
        // The row is written by now, in the transaction of the post.
        EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pracov where Kod='07'")).toInt(), 1);
        return refuse ? Status::failure(QStringLiteral("Nelze uložit.")) : Status();
    });
    ASSERT_TRUE(staff.insert().ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Kod"), QStringLiteral("07")).ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Prijmeni"), str("ČERNÝ")).ok());
    EXPECT_FALSE(staff.post().ok());
    EXPECT_EQ(shown.texts, QStringList{QStringLiteral("Nelze uložit.")});
    EXPECT_EQ(staff.state(), Dataset::State::Insert);
    EXPECT_EQ(staff.value(QStringLiteral("Prijmeni")).toString(), str("ČERNÝ"));
    // The refusal rolled the insert back: nothing is stored, while the dataset stays in Insert
    // with the typed values.
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pracov")).toInt(), 0);

    refuse = false;
    ASSERT_TRUE(staff.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pracov")).toInt(), 1);

    // A row changed by another statement is read again where it stands.
    ASSERT_TRUE(db().exec(QStringLiteral("update Pracov set Prijmeni='BÍLÝ'")).ok());
    // refreshRow rereads only the current row, picking up the change made by the other statement.
    ASSERT_TRUE(staff.refreshRow().ok());
    EXPECT_EQ(staff.value(QStringLiteral("Prijmeni")).toString(), str("BÍLÝ"));
}

TEST_F(DatasetTest, DatesSurviveTheRoundTripAndTheOptimisticCheck)
{
    addPatient(db(), QStringLiteral("8001011234"), QStringLiteral("NOVÁK"));
    Dataset patients(db(), QStringLiteral("select * from Pacienti"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    ASSERT_TRUE(patients.open().ok());
    EXPECT_EQ(patients.field(QStringLiteral("DatNar"))->asDate(), QDate(1980, 3, 14));
    EXPECT_EQ(patients.field(QStringLiteral("DatNar"))->displayText(), QStringLiteral("14.03.1980"));
    // "0" clears the date, as the TypedDates cases show, so the loop goes from a date to no date
    // and back to a date, posting and rereading each time.
    for (const QString& typed :
         {QStringLiteral("5.1.2024"), QStringLiteral("0"), QStringLiteral("07.11.1975")}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(patients.edit().ok());
        ASSERT_TRUE(patients.field(QStringLiteral("DatNar"))->setText(typed).ok());
        ASSERT_TRUE(patients.post().ok());
        ASSERT_TRUE(patients.refresh().ok());
    }
    EXPECT_EQ(patients.field(QStringLiteral("DatNar"))->asDate(), QDate(1975, 11, 7));
    // The parameter is written in each engine's stored form: a bare date for SQLite, a date with
    // midnight for PostgreSQL.
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Pacienti where DatNar=:d"),
                     {{QStringLiteral(":d"), db().engine() == Engine::SQLite
                                                 ? QVariant(QStringLiteral("1975-11-07"))
                                                 : QVariant(QStringLiteral("1975-11-07 00:00:00"))}})
                  .toInt(),
              1);
}

TEST_F(DatasetTest, DeclaredNormalisationPadsCodesAsTheyAreTyped)
{
    ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Param"),
                                         {{QStringLiteral("Nazev"), QStringLiteral("Rehabilitace")}})
                    .ok());
    struct Case
    {
        const char* table;
        const char* column;
        int width;
        QVariant typed;
        const char* stored;
    };
    const Case cases[] = {
        {"Pracov", "Kod", 2, QStringLiteral("7"), "07"},
        {"Pracov", "Kod", 2, QStringLiteral("3 "), "03"},
        {"VykUziv", "Vykon", 5, QStringLiteral("2121"), "02121"},
        {"Param", "Faktura", 6, QVariant(42), "000042"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(
            (table + QLatin1Char('.') + column + QLatin1Char(' ') + c.typed.toString()).toStdString());
        Dataset d(db(), QStringLiteral("select * from ") + table);
        d.setUpdateTable(table);
        d.declare(column).padLeftZeros(c.width);
        ASSERT_TRUE(d.open().ok());
        // Param has the single row inserted above, so that case edits it; the others insert a new
        // row.
        const Status started = table == QLatin1String("Param") ? d.edit() : d.insert();
        ASSERT_TRUE(started.ok());
        // String cases go through setText as typed text; the integer case goes through setValue.
        const Status typed = c.typed.typeId() == QMetaType::QString
                                 ? d.field(column)->setText(c.typed.toString())
                                 : d.field(column)->setValue(c.typed);
        ASSERT_TRUE(typed.ok()) << typed.message().toStdString();
        // The padding is applied at once when the value is set and still holds after the post.
        EXPECT_EQ(d.field(column)->asString(), QString::fromLatin1(c.stored));
        ASSERT_TRUE(d.post().ok());
        EXPECT_EQ(d.field(column)->asString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from %1 where %2=:v").arg(table, column),
                         {{QStringLiteral(":v"), QString::fromLatin1(c.stored)}})
                      .toInt(),
                  1);
        if (table != QLatin1String("Param")) {
            // The inserted row is deleted, so the next Pracov case starts from an empty table.
            ASSERT_TRUE(d.remove().ok());
        }
    }
}

TEST_F(DatasetTest, FixedWidthCodesArePaddedToTheirWidth)
{
    Dataset patients(db(), QStringLiteral("select * from Pacienti"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    ASSERT_TRUE(patients.open().ok());
    ASSERT_TRUE(patients.insert().ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("RC"), QStringLiteral("0012")).ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("KodZP"), QStringLiteral("11")).ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("PSC"), QString()).ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("Prijmeni"), QStringLiteral("NOVÁK ")).ok());
    ASSERT_TRUE(patients.post().ok());

    {
        auto q = db().query(QStringLiteral("select RC, KodZP, PSC, Prijmeni from Pacienti"));
        ASSERT_TRUE(q.ok());
        ASSERT_TRUE(q->next());
        // char columns are blank-padded to their width: RC "0012" becomes 10 characters, KodZP
        // "11" becomes 3, and an empty PSC becomes 5 blanks.
        EXPECT_EQ(q->value(0).toString(), QStringLiteral("0012      "));
        EXPECT_EQ(q->value(1).toString(), QStringLiteral("11 "));
        EXPECT_EQ(q->value(2).toString(), QStringLiteral("     "));
        EXPECT_EQ(q->value(3).toString(), str("NOVÁK ")); // varchar keeps what was given
        while (q->next()) {
        }
    }

    // Read back exactly; the display drops the padding.
    ASSERT_TRUE(patients.refresh().ok());
    // The dataset keeps the stored blank, and only the displayed text drops it.
    EXPECT_EQ(patients.value(QStringLiteral("KodZP")).toString(), QStringLiteral("11 "));
    EXPECT_EQ(patients.field(QStringLiteral("KodZP"))->displayText(), QStringLiteral("11"));
    // A padded code in the row identifies it for the optimistic check.
    ASSERT_TRUE(patients.edit().ok());
    // The row was read with KodZP "11 ", and the post must still find it by that padded value.
    ASSERT_TRUE(patients.setValue(QStringLiteral("KodZP"), QStringLiteral("111")).ok());
    ASSERT_TRUE(patients.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select KodZP from Pacienti")).toString(), QStringLiteral("111"));
}

TEST_F(DatasetTest, RowsBeyondTheFirstPageAreFetchedOnDemandInOrder)
{
    ASSERT_TRUE(db().begin().ok());
    // 250 patients in one transaction. Surnames repeat every 37 (P00 to P36), so the order relies
    // on IDPacienta to break ties.
    for (int i = 0; i < 250; ++i)
        addPatient(db(), QString::number(7000000000LL + i),
                   QStringLiteral("P%1").arg(i % 37, 2, 10, QLatin1Char('0')), QStringLiteral("J%1").arg(i));
    ASSERT_TRUE(db().commit().ok());
    const QString order = QStringLiteral(" order by Prijmeni desc, IDPacienta");
    QStringList expected;
    {
        auto q = db().query(QStringLiteral("select Jmeno from Pacienti") + order);
        ASSERT_TRUE(q.ok());
        while (q->next())
            expected << q->value(0).toString();
    }

    Dataset patients(db(), QStringLiteral("select * from Pacienti") + order);
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    // Pages of 10 with a 20-row cache: reading all 250 rows forces earlier pages out and back in.
    patients.setPageSize(10);
    patients.setCacheLimit(20);
    int calculations = 0;
    patients.addCalculated(QStringLiteral("VCeleJmeno"), Schema::Type::Varchar, 25,
                           [&calculations](const Record& r) {
                               ++calculations;
                               return QVariant(r.trimmed(QStringLiteral("Prijmeni")) + QLatin1Char(' ') +
                                               r.trimmed(QStringLiteral("Jmeno")));
                           });
    ASSERT_TRUE(patients.open().ok());
    // Opening read only the first page, yet the count is the full 250.
    EXPECT_FALSE(patients.isFullyFetchedAtOpen());
    ASSERT_EQ(patients.recordCount(), 250);

    ASSERT_TRUE(patients.last());
    EXPECT_EQ(patients.value(QStringLiteral("Jmeno")).toString(), expected.last());
    const Field* name = patients.field(QStringLiteral("Jmeno"));
    // displayText(row, field) reads any row without moving the cursor and must match the engine's
    // order row by row.
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(patients.displayText(i, name), expected[i]) << "row " << i;
    ASSERT_TRUE(patients.moveTo(3)); // long since pushed out of the cache
    EXPECT_EQ(patients.value(QStringLiteral("Jmeno")).toString(), expected[3]);

    // A calculated value is worked out once per row read, however often it is shown.
    const Field* full = patients.field(QStringLiteral("VCeleJmeno"));
    calculations = 0;
    for (int repaint = 0; repaint < 5; ++repaint)
        for (int i = 0; i < 10; ++i)
            patients.displayText(i, full);
    // Five repaints of 10 rows show 50 values but run the calculation only 10 times.
    EXPECT_EQ(calculations, 10);

    // Editing a row far from the start writes that row.
    ASSERT_TRUE(patients.moveTo(200));
    ASSERT_TRUE(patients.edit().ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("Misto"), str("Plzeň")).ok());
    // The calculated full name is the row's surname and first name, here for row 200.
    EXPECT_EQ(patients.field(QStringLiteral("VCeleJmeno"))->asString(),
              patients.value(QStringLiteral("Prijmeni")).toString().trimmed() + QLatin1Char(' ') +
                  expected[200]);
    ASSERT_TRUE(patients.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select Jmeno from Pacienti where Misto=:m"),
                     {{QStringLiteral(":m"), str("Plzeň")}})
                  .toString(),
              expected[200]);

    // Refresh stays on the same patient.
    ASSERT_TRUE(patients.moveTo(123));
    const QVariantList key = patients.currentKey();
    ASSERT_TRUE(patients.refresh().ok());
    EXPECT_EQ(patients.recNo(), 123);
    EXPECT_EQ(patients.currentKey(), key);

    // Another statement (a window re-sorting) keeps the patient under the cursor.
    ASSERT_TRUE(patients.requery(QStringLiteral("select * from Pacienti order by IDPacienta desc")).ok());
    EXPECT_EQ(patients.currentKey(), key);
    // After sorting by IDPacienta descending, id 250 is row 0 and id 1 is row 249, so row = 250 -
    // id.
    EXPECT_EQ(patients.recNo(), 250 - key.first().toInt());
}

TEST_F(DatasetTest, DetailReopensWithTheMastersKey)
{
    addPatient(db(), QStringLiteral("8001011234"), QStringLiteral("NOVÁK"));
    addPatient(db(), QStringLiteral("8101011234"), QStringLiteral("SVOBODA"));
    for (int patient : {1, 1, 2})
        ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("Zadanky"),
                                             {{QStringLiteral("PKPacienta"), patient},
                                              {QStringLiteral("KodZP"), QStringLiteral("111")},
                                              {QStringLiteral("DatumZad"), QDate(2024, 1, patient)}})
                        .ok());
    Dataset patients(db(), QStringLiteral("select * from Pacienti order by Prijmeni,Jmeno"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    Dataset referrals(
        db(),
        QStringLiteral(
            "select * from Zadanky where PKPacienta=:IDPacienta order by DatumZad desc, IDZadanky desc"));
    referrals.setUpdateTable(QStringLiteral("Zadanky"));
    // The master's IDPacienta fills the :IDPacienta parameter, and the detail reopens whenever the
    // master row changes.
    referrals.setMaster(&patients, {{QStringLiteral("IDPacienta"), QStringLiteral("IDPacienta")}});
    QObject::connect(&referrals, &Dataset::newRecord, &referrals, [&] {
        referrals.setValue(QStringLiteral("PKPacienta"), patients.value(QStringLiteral("IDPacienta")));
        referrals.setValue(QStringLiteral("KodZP"), QStringLiteral("111"));
    });

    // Patients are ordered by surname, so patient 1 comes first with its two referrals.
    ASSERT_TRUE(patients.open().ok());
    EXPECT_TRUE(referrals.isActive());
    EXPECT_EQ(referrals.recordCount(), 2);
    ASSERT_TRUE(patients.next());
    EXPECT_EQ(referrals.recordCount(), 1);
    EXPECT_EQ(referrals.value(QStringLiteral("PKPacienta")).toInt(), 2);

    // A pending referral is saved before the master moves away.
    ASSERT_TRUE(referrals.insert().ok());
    ASSERT_TRUE(patients.first());
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from Zadanky where PKPacienta=2")).toInt(), 2);
    EXPECT_EQ(referrals.recordCount(), 2);

    // A new patient has no referrals; after saving, the detail follows the new key.
    ASSERT_TRUE(patients.insert().ok());
    // A master row not yet posted has no key, so the detail is empty.
    EXPECT_EQ(referrals.recordCount(), 0);
    ASSERT_TRUE(patients.setValue(QStringLiteral("RC"), QStringLiteral("0001")).ok());
    ASSERT_TRUE(patients.post().ok());
    ASSERT_TRUE(referrals.insert().ok());
    ASSERT_TRUE(referrals.post().ok());
    // The newRecord handler filled PKPacienta from the master's new key, and the stored row
    // carries it.
    EXPECT_EQ(scalar(db(), QStringLiteral("select PKPacienta from Zadanky where IDZadanky=:id"),
                     {{QStringLiteral(":id"), referrals.value(QStringLiteral("IDZadanky"))}})
                  .toLongLong(),
              patients.value(QStringLiteral("IDPacienta")).toLongLong());

    patients.close();
    // Closing the master closes the detail too.
    EXPECT_FALSE(referrals.isActive());
}

namespace {

// Patients in the card's order; the names mix case, accents and the letter CH (after H). Inserted out
// of order, so that the first name and the key decide between equal surnames.
void addSearchPatients(Database& db)
{
    const char* names[][2] = {
        {"NOVÁK", "Zdeněk"}, {"NOVÁK", "Adam"},  {"Novák", "Eva"},     {"nováková", "Jana"},  {"NOVOTNÝ", "Petr"},
        {"NOVA", "Iva"},     {"Nová", "Olga"},   {"ČERNÝ", "Jan"},      {"Černá", "Marie"},    {"CIBULKA", "Jan"},
        {"CHALUPA", "Jan"},  {"Chládek", "Jiří"}, {"cHyba", "Ota"},     {"HRUBÝ", "Jan"},      {"Hájek", "Jan"},
        {"KUČERA", "Jan"},   {"ŘÍHA", "Jan"},    {"ruml", "Jan"},       {"ŽÁK", "Jan"},        {"žemlička", "Jan"},
        {"ZELENÝ", "Jan"},   {"OCHOTNÝ", "Jan"}, {"50%", "Jan"},        {"A_B", "Jan"},        {"NOVÁK", "Adam"}};
    int i = 0;
    for (const auto& [surname, name] : names)
        addPatient(db, QString::number(8000000000LL + i++), str(surname), str(name));
}

// Ordered by surname, first name and key, so every row has one place even for duplicate names.
const char* const kSearchStatement = "select * from Pacienti order by Prijmeni, Jmeno, IDPacienta";

} // namespace

TEST_F(DatasetTest, LocateFindsTheFirstRowBeginningWithThePrefixInAnyCase)
{
    addSearchPatients(db());
    // The reference: every row in the list's order, tested one by one.
    Dataset whole(db(), str(kSearchStatement));
    ASSERT_TRUE(whole.open().ok());
    ASSERT_TRUE(whole.isFullyFetchedAtOpen());
    // Returns the IDPacienta of the first row in the list's order whose field starts with the
    // prefix ignoring case, or -1 if none does.
    auto reference = [&whole](const QString& prefix, const QString& field = QStringLiteral("Prijmeni")) {
        for (int i = 0; i < whole.recordCount(); ++i)
            if (whole.record(i).string(field).startsWith(prefix, Qt::CaseInsensitive))
                return whole.record(i).integer(QStringLiteral("IDPacienta"));
        return qint64(-1);
    };
    const char* prefixes[] = {"n",  "N",   "nov",   "NOVÁ", "nová", "nova", "Nová",     "novák", "č",  "Č",
                              "c",  "C",   "ch",    "CH",   "Ch",   "cH",   "chy",      "h",     "H",  "há",
                              "kuč", "KUČ", "ř",    "Ř",    "r",    "ž",    "Ž",        "z",     "oc", "OC",
                              "x",  "ČERNÝ", "%",   "_",    "50%",  "a_",   "novákova", "Ž\xc3\xa1k"};
    Dataset patients(db(), str(kSearchStatement));
    ASSERT_TRUE(patients.setUpdateTable(QStringLiteral("Pacienti")).ok());
    ASSERT_TRUE(patients.open().ok());
    // The same statement with an update table is not read whole, so its search goes to the
    // database.
    ASSERT_FALSE(patients.isFullyFetchedAtOpen());
    for (const char* p : prefixes) {
        const QString prefix = str(p);
        SCOPED_TRACE(p);
        const qint64 expected = reference(prefix);
        // Starting from the last row: a hit must move the cursor, a miss must leave it on the row
        // it was on.
        ASSERT_TRUE(patients.last());
        const qint64 before = patients.value(QStringLiteral("IDPacienta")).toLongLong();
        EXPECT_EQ(patients.locate(QStringLiteral("Prijmeni"), prefix), expected >= 0);
        EXPECT_EQ(patients.value(QStringLiteral("IDPacienta")).toLongLong(), expected >= 0 ? expected : before);
        // The rows in memory give the same answer.
        ASSERT_TRUE(whole.last());
        EXPECT_EQ(whole.locate(QStringLiteral("Prijmeni"), prefix), expected >= 0);
    }
    // Birth numbers: digits seek too, letters still find nothing.
    EXPECT_TRUE(patients.locate(QStringLiteral("RC"), QStringLiteral("800000001")));
    EXPECT_EQ(patients.value(QStringLiteral("IDPacienta")).toLongLong(),
              reference(QStringLiteral("800000001"), QStringLiteral("RC")));
    // No birth number begins with 9.
    EXPECT_FALSE(patients.locate(QStringLiteral("RC"), QStringLiteral("9")));
    // An exact value match, 8000000015, is the patient inserted at index 15.
    EXPECT_TRUE(patients.locateValue(QStringLiteral("RC"), QStringLiteral("8000000015")));
    EXPECT_EQ(patients.value(QStringLiteral("Prijmeni")).toString(), str("KUČERA"));
}

TEST_F(DatasetTest, LocateSeeksInTheIndexInOneStatement)
{
    addSearchPatients(db());
    Dataset patients(db(), str(kSearchStatement));
    ASSERT_TRUE(patients.setUpdateTable(QStringLiteral("Pacienti")).ok());
    patients.setPageSize(5);
    ASSERT_TRUE(patients.open().ok());
    QList<std::pair<QString, SqlParams>> sent;
    // A statement's first preparation on the connection is left out: it happens once per connection.
    db().setRoundTripObserver([&sent](const QString& sql, const SqlParams& params) {
        if (!sql.startsWith(QLatin1String("prepare: ")))
            sent.append({sql, params});
    });
    const bool pg = db().engine() == Engine::PostgreSQL;
    if (pg) {
        // Within a transaction its own scans are counted; the planner must take an index whenever the
        // condition lets it, however small the table.
        ASSERT_TRUE(db().begin().ok());
        ASSERT_TRUE(db().exec(QStringLiteral("set local enable_seqscan = off")).ok());
    }
    // Counts the sequential scans of pacienti made within the current transaction.
    auto seqScans = [this] {
        auto n = db().scalar(QStringLiteral("select seq_scan from pg_stat_xact_user_tables where relname='pacienti'"));
        EXPECT_TRUE(n.ok());
        return n.ok() ? n->toLongLong() : -1;
    };
    const qint64 scansBefore = pg ? seqScans() : 0;
    // Every keystroke, the first after opening as the next, sends one search and at most the page of
    // the row it found.
    for (const char* prefix : {"ž", "c", "ch"}) {
        SCOPED_TRACE(prefix);
        sent.clear();
        ASSERT_TRUE(patients.locate(QStringLiteral("Prijmeni"), str(prefix)));
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_LE(sent.size(), 2);
        // Each search reads only the first matching row with limit 1.
        EXPECT_TRUE(sent.first().first.contains(QStringLiteral("limit 1")));
        // The plan is examined only on SQLite; PostgreSQL is checked by the scan count at the end.
        if (pg)
            continue;
        // SQLite's EXPLAIN QUERY PLAN puts the plan text in column 3 of each row.
        auto plan = db().query(QStringLiteral("explain query plan ") + sent.first().first, sent.first().second);
        ASSERT_TRUE(plan.ok()) << plan.message().toStdString();
        QStringList lines;
        while (plan->next())
            lines << plan->value(3).toString();
        const QString text = lines.join(QLatin1Char('\n'));
        EXPECT_FALSE(text.contains(QStringLiteral("SCAN Pacienti"))) << text.toStdString();
        // The prefix must become a range on Prijmeni that the index can seek, not a scan of the
        // table.
        EXPECT_TRUE(text.contains(QStringLiteral("SEARCH Pacienti USING")) &&
                    text.contains(QStringLiteral("(Prijmeni>? AND Prijmeni<?)")))
            << text.toStdString();
    }
    db().setRoundTripObserver({});
    if (pg) {
        EXPECT_EQ(seqScans(), scansBefore);
        // The rollback also ends the transaction-local planner setting.
        ASSERT_TRUE(db().rollback().ok());
    }
}

TEST_F(DatasetTest, TablesWithoutAKeyAreWrittenByTheirReadValues)
{
    // Two identical rows, 11000 Praha, and one other. The table has no key, so a row is found by
    // the values read.
    for (const char* psc : {"11000", "11000", "60200"})
        ASSERT_TRUE(SchemaBuilder::insertRow(db(), QStringLiteral("PSC"),
                                             {{QStringLiteral("PSC"), QString::fromLatin1(psc)},
                                              {QStringLiteral("Misto"), QStringLiteral("Praha")}})
                        .ok());
    Dataset codes(db(), QStringLiteral("select * from PSC order by PSC"));
    codes.setUpdateTable(QStringLiteral("PSC"));
    ASSERT_TRUE(codes.open().ok());
    EXPECT_TRUE(codes.isFullyFetchedAtOpen());
    ASSERT_EQ(codes.recordCount(), 3);

    // Two equal rows: the change touches exactly one of them.
    ASSERT_TRUE(codes.edit().ok());
    ASSERT_TRUE(codes.setValue(QStringLiteral("Misto"), QStringLiteral("Praha 1")).ok());
    ASSERT_TRUE(codes.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from PSC where Misto='Praha 1'")).toInt(), 1);

    ASSERT_TRUE(codes.last());
    auto other = t.openAnother();
    ASSERT_TRUE(other->exec(QStringLiteral("update PSC set Misto='Brno' where PSC='60200'")).ok());
    ASSERT_TRUE(codes.edit().ok());
    ASSERT_TRUE(codes.setValue(QStringLiteral("Misto"), str("Brno-střed")).ok());
    // The other connection changed Misto of row 60200, so the values read no longer match and the
    // post fails.
    EXPECT_FALSE(codes.post().ok());
    codes.cancel();
    // After a refresh the values match again and the delete goes through.
    ASSERT_TRUE(codes.refresh().ok());
    ASSERT_TRUE(codes.last());
    ASSERT_TRUE(codes.remove().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from PSC")).toInt(), 2);

    ASSERT_TRUE(codes.insert().ok());
    ASSERT_TRUE(codes.setValue(QStringLiteral("PSC"), QStringLiteral("73801")).ok());
    ASSERT_TRUE(codes.setValue(QStringLiteral("Misto"), QStringLiteral("Praha")).ok());
    ASSERT_TRUE(codes.post().ok());
    EXPECT_EQ(codes.recordCount(), 3);
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from PSC where PSC='73801'")).toInt(), 1);

    // An emptied text is stored as NULL; the row is found by it at the next write.
    ASSERT_TRUE(codes.edit().ok());
    ASSERT_TRUE(codes.setValue(QStringLiteral("Misto"), QString()).ok());
    ASSERT_TRUE(codes.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from PSC where PSC='73801' and Misto is null")).toInt(), 1);
    ASSERT_TRUE(codes.edit().ok());
    ASSERT_TRUE(codes.setValue(QStringLiteral("Misto"), QStringLiteral("Opava")).ok());
    // The emptied Misto is NULL, so the next post must match it with "is null"; an equality test
    // with NULL matches no row.
    EXPECT_TRUE(codes.post().ok()) << "not taken for a change by another workstation";
    EXPECT_EQ(scalar(db(), QStringLiteral("select count(*) from PSC where PSC='73801' and Misto='Opava'")).toInt(), 1);
}

TEST_F(DatasetTest, LookupFieldsFollowTheirSourceDataset)
{
    addPatient(db(), QStringLiteral("8001011234"), QStringLiteral("NOVÁK"));
    Dataset insurers(db(), QStringLiteral("select * from ZdrPoj order by KodZP"));
    insurers.setUpdateTable(QStringLiteral("ZdrPoj"));
    Dataset patients(db(), QStringLiteral("select * from Pacienti"));
    patients.setUpdateTable(QStringLiteral("Pacienti"));
    // VZkrZP shows Zkratka of the insurers row whose KodZP equals this patient's KodZP.
    patients.addLookup(QStringLiteral("VZkrZP"), QStringLiteral("KodZP"), &insurers, QStringLiteral("KodZP"),
                       QStringLiteral("Zkratka"));
    ASSERT_TRUE(insurers.open().ok());
    ASSERT_TRUE(patients.open().ok());
    EXPECT_EQ(patients.field(QStringLiteral("VZkrZP"))->asString(), str("VZP ČR"));

    ASSERT_TRUE(patients.edit().ok());
    ASSERT_TRUE(patients.setValue(QStringLiteral("KodZP"), QStringLiteral("201")).ok());
    // The lookup follows a changed KodZP at once, before any post.
    EXPECT_EQ(patients.field(QStringLiteral("VZkrZP"))->asString(), QStringLiteral("VoZP"));
    patients.cancel();

    ASSERT_TRUE(insurers.locateValue(QStringLiteral("KodZP"), QStringLiteral("111")));
    ASSERT_TRUE(insurers.edit().ok());
    ASSERT_TRUE(insurers.setValue(QStringLiteral("Zkratka"), QStringLiteral("VZP")).ok());
    ASSERT_TRUE(insurers.post().ok());
    // A change posted in the insurers dataset shows up in the patients' lookup.
    EXPECT_EQ(patients.field(QStringLiteral("VZkrZP"))->asString(), QStringLiteral("VZP"));
}

TEST_F(DatasetTest, PickResultReachesTheAskingFieldOnlyWhileEditing)
{
    Dataset doctors(db(), QStringLiteral("select * from Lekari"));
    doctors.setUpdateTable(QStringLiteral("Lekari"));
    ASSERT_TRUE(doctors.open().ok());
    ASSERT_TRUE(doctors.insert().ok());
    Field* specialty = doctors.field(QStringLiteral("Odbornost"));
    Field* title = doctors.field(QStringLiteral("Titul"));
    PickResult pick;

    // ask names the field that is waiting; set holds the picked values until they are delivered.
    pick.ask(specialty);
    pick.set({QStringLiteral("902")});
    EXPECT_FALSE(pick.deliver(title)); // another field of the window did not ask
    EXPECT_TRUE(pick.deliver(specialty));
    EXPECT_EQ(specialty->asString(), QStringLiteral("902"));
    // A delivery empties the pick and ends the request.
    EXPECT_TRUE(pick.isEmpty());
    EXPECT_EQ(pick.asking(), nullptr);

    // Esc in the picker: the field keeps its value.
    pick.ask(specialty);
    pick.set({QStringLiteral("999")});
    pick.clear();
    EXPECT_FALSE(pick.deliver(specialty));
    EXPECT_EQ(specialty->asString(), QStringLiteral("902"));

    // Not editing: nothing is written, and the request is over.
    doctors.cancel();
    pick.ask(specialty);
    pick.set({QStringLiteral("001")});
    // The dataset is no longer editing, so nothing is written, and the request ends all the same.
    EXPECT_FALSE(pick.deliver(specialty));
    EXPECT_EQ(pick.asking(), nullptr);
}

TEST(FieldFormat, DisplayFormatsOfTheCodeLists)
{
    struct Case
    {
        Schema::Type type;
        const char* format;
        QVariant value;
        const char* shown;
    };
    const Case cases[] = {
        {Schema::Type::Decimal, "0.00", 12.5, "12,50"},
        {Schema::Type::Decimal, "0.00", -0.004, "0,00"},
        {Schema::Type::Decimal, "#,##0.00", -1234.5, "-1 234,50"},
        {Schema::Type::Int, "## ### ##0", 1234567, "1 234 567"},
        {Schema::Type::Int, "## ### ##0", 0, "0"},
        {Schema::Type::Int, "##0", 42, "42"},
        {Schema::Type::Int, "", QVariant(), ""},
        {Schema::Type::Bit, "A;N", true, "A"},
        {Schema::Type::Bit, "A;N", false, "N"},
        {Schema::Type::DateTime, "dd.mm.yyyy", QDateTime(QDate(2024, 1, 5), QTime(14, 30)), "05.01.2024"},
        {Schema::Type::DateTime, "dd.mm.yyyy  hh:mm", QDateTime(QDate(2024, 1, 5), QTime(14, 30)),
         "05.01.2024  14:30"},
        {Schema::Type::Char, "", QStringLiteral("07 "), "07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Field::formatValue(c.value, c.type, QString::fromLatin1(c.format)),
                  QString::fromUtf8(c.shown))
            << c.format << " " << c.value.toString().toStdString();
    }
}

TEST(FieldFormat, TypedDates)
{
    struct Case
    {
        const char* typed;
        QDateTime expected; // invalid: no date
        bool ok;
    };
    const Case cases[] = {
        {"5.1.2024", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), true},
        {" 5. 1.2024", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), true},
        {"05/01/2024 14:30", QDateTime(QDate(2024, 1, 5), QTime(14, 30)), true},
        {"05012024", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), true},
        {"2024-01-05", QDateTime(QDate(2024, 1, 5), QTime(0, 0)), true},
        {"0", QDateTime(), true},
        {"", QDateTime(), true},
        {"  .  .    ", QDateTime(), true},
        {"30.12.1899", QDateTime(), true},
        {"31.2.2024", QDateTime(), false},
        {"abc", QDateTime(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Result<QVariant> r = Field::parseDate(QString::fromLatin1(c.typed));
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r->toDateTime(), c.expected);
        }
    }
}

TEST(FieldFormat, EditMasks)
{
    struct Case
    {
        const char* mask;
        const char* shown; // as the edit shows it
        const char* stored;
        const char* qtMask;
    };
    const Case cases[] = {
        {"999 99;0; ", "110 00", "11000", "000 00; "},
        {"99;1; ", "3 ", "3", "00; "},
        {"000000/0000;0;_", "123456/7890", "1234567890", "999999/9999;_"},
        {"000000/0000;1;_", "123456/78__", "123456/78", "999999/9999;_"},
        {">l9999;0; ", "M5412", "M5412", ">x0000; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const EditMask mask{QString::fromLatin1(c.mask)};
        EXPECT_EQ(mask.content(QString::fromLatin1(c.shown)), QString::fromLatin1(c.stored));
        EXPECT_EQ(mask.qtInputMask(), QString::fromLatin1(c.qtMask));
    }
    const EditMask name(QStringLiteral(">l<llllllllllllll;0; "));
    // ">" makes the next letter upper case and "<" the rest lower case, so "jAROSLAV" becomes
    // "Jaroslav".
    EXPECT_EQ(name.applyCase(str("jAROSLAV")), QStringLiteral("Jaroslav"));
    // Letters with trailing blanks fill the mask; a digit where a letter is required is refused.
    EXPECT_TRUE(name.accepts(str("Čeněk          ")));
    EXPECT_FALSE(name.accepts(QStringLiteral("Jan2")));
    EXPECT_FALSE(EditMask(QStringLiteral("999 99;0; ")).accepts(QStringLiteral("1a0 00")));
}

TEST_F(DatasetTest, ListReadWholeOpensInOneStatementAndKeepsWritingByKey)
{
    addStaff(db(), QStringLiteral("01"), QStringLiteral("NOVÁK"));
    addStaff(db(), QStringLiteral("02"), QStringLiteral("DVOŘÁK"));
    addStaff(db(), QStringLiteral("05"), QStringLiteral("ČERNÝ"));
    // Kod descending, so the rows come as 05, 02, 01.
    Dataset staff(db(), QStringLiteral("select * from Pracov where UzP=:u order by Kod desc"));
    ASSERT_TRUE(staff.setUpdateTable(QStringLiteral("Pracov")).ok());
    staff.setParam(QStringLiteral("u"), QStringLiteral("U"));
    // setReadWhole makes opening read every row in a single statement.
    staff.setReadWhole(true);
    scalar(db(), QStringLiteral("select count(*) from Pracov")); // the connection's own set-up is not counted
    QStringList sent;
    db().setRoundTripObserver([&sent](const QString& sql, const SqlParams&) {
        if (!sql.startsWith(QLatin1String("prepare: ")))
            sent << sql;
    });
    ASSERT_TRUE(staff.open().ok());
    // Opening sends one statement, with no separate count.
    EXPECT_EQ(sent.size(), 1) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(staff.recordCount(), 3);
    EXPECT_EQ(staff.value(QStringLiteral("Kod")).toString(), QStringLiteral("05"));

    // Its rows are found among those read, and every row is there to paint.
    sent.clear();
    ASSERT_TRUE(staff.locateValue(QStringLiteral("Kod"), QStringLiteral("01")));
    // Kod 01 is the third row, recNo 2, found without sending anything.
    EXPECT_EQ(staff.recNo(), 2);
    EXPECT_EQ(staff.record(0).trimmed(QStringLiteral("Prijmeni")), str("ČERNÝ"));
    EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('\n')).toStdString();

    // An update still finds its row by the key and by what was read.
    ASSERT_TRUE(staff.edit().ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Prijmeni"), str("NOVÁKOVÁ")).ok());
    ASSERT_TRUE(staff.post().ok());
    EXPECT_EQ(scalar(db(), QStringLiteral("select Prijmeni from Pracov where Kod='01'")).toString(), str("NOVÁKOVÁ"));

    // A new row is appended; placed where the order puts it, it stays current and the others keep their order.
    QSignalSpy reset(&staff, &Dataset::rowsReset);
    ASSERT_TRUE(staff.insert().ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("Kod"), QStringLiteral("03")).ok());
    ASSERT_TRUE(staff.setValue(QStringLiteral("UzP"), QStringLiteral("U")).ok());
    ASSERT_TRUE(staff.post().ok());
    // The posted row is appended after the three read, at recNo 3.
    ASSERT_EQ(staff.recNo(), 3);
    sent.clear();
    reset.clear();
    // Moves the current row to index 1 without any statement and emits rowsReset once; the row
    // stays current.
    ASSERT_TRUE(staff.placeCurrent(1));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(staff.recNo(), 1);
    EXPECT_EQ(staff.value(QStringLiteral("Kod")).toString(), QStringLiteral("03"));
    QStringList codes;
    for (int i = 0; i < staff.recordCount(); ++i)
        codes << staff.record(i).trimmed(QStringLiteral("Kod"));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("05"), QStringLiteral("03"), QStringLiteral("02"), QStringLiteral("01")}));
    // Index 4 is past the four rows, so it is refused.
    EXPECT_FALSE(staff.placeCurrent(4));
    ASSERT_TRUE(staff.edit().ok());
    EXPECT_FALSE(staff.placeCurrent(0)) << "only while browsing";
    staff.cancel();
    db().setRoundTripObserver({});

    // A refresh reads it whole again, with another workstation's row.
    addStaff(db(), QStringLiteral("09"), QStringLiteral("MALÝ"));
    // The refresh reads every row again, including the one added elsewhere, and stays on 03.
    ASSERT_TRUE(staff.refresh().ok());
    EXPECT_EQ(staff.recordCount(), 5);
    EXPECT_EQ(staff.value(QStringLiteral("Kod")).toString(), QStringLiteral("03"));
}
