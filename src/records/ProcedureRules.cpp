#include "records/ProcedureRules.h"

#include "data/Kontroly.h"
#include "records/RecordStore.h"

namespace velmora::records::ProcedureRules {

namespace {

const QString kNoDate = QStringLiteral(" Není vyplněno datum provedení výkonu.");
const QString kNotBorn = QStringLiteral(" Vždyť se ještě ani nenarodil.");
const QString kBeforeReferral =
    QStringLiteral(" Datum provedení výkonu je nižší než datum vystavení žádanky.");
const QString kTooFarAhead = QStringLiteral(" Datum provedení výkonu je více než měsíc dopředu.");
const QString kOutOfRange = QStringLiteral("Datum provedení výkonu je mimo rozsah.");
const QString kBadStaff = QStringLiteral(" Chybný kód pracovníka.");
const QString kNotInUse = QStringLiteral(" Výkon není zařazen do užívání.");
const QString kForbidden = QStringLiteral(" Zakázaný výkon pro ZP");
const QString kBadCount = QStringLiteral(" Počet výkonů musí být větší než nula.");
const QString kClosedReferral = QStringLiteral("Žádanka je již ukončena nebo uzavřena.\n"
                                               "Pokud chcete přidat další výkon,\n"
                                               "nesmí být tyto údaje na žádance vyplněny.");
const QString kNoReferral = QStringLiteral("Pacient nemá žádnou žádanku.\nVýkon lze zapsat jen na žádanku.");
const QString kReferralFull =
    QStringLiteral("Na žádance je již %1 výkonů.\nDalší výkon zapište na novou žádanku.").arg(kMaxPoradi);
const QString kClosedNoChange = QStringLiteral("Žádanka již byla uzavřena.\nNelze provádět změny.");

const QStringList kLtvExercise = {QStringLiteral("21211"), QStringLiteral("21213"), QStringLiteral("21215"),
                                  QStringLiteral("21217")};
const QStringList k0955 = {QStringLiteral("09555"), QStringLiteral("09556"), QStringLiteral("09557")};

// A row of the procedures in use (VykUziv).
struct InUse
{
    bool found = false;
    QString odbornost;
    int minuty = 0, body = 0;
    int max1 = 0, poc1 = 0, max2 = 0, poc2 = 0;
    QString obd1, obd2, vykaz;
};

// The procedure in use from the first ten columns of a row: Odbornost, Minuty, Body, Max1, Poc1, Obd1,
// Max2, Poc2, Obd2, Vykaz.
InUse inUseOf(const QSqlQuery& q)
{
    InUse u;
    u.found = true;
    u.odbornost = q.value(0).toString().trimmed();
    u.minuty = q.value(1).toInt();
    u.body = q.value(2).toInt();
    u.max1 = q.value(3).toInt();
    u.poc1 = q.value(4).toInt();
    u.obd1 = q.value(5).toString().trimmed();
    u.max2 = q.value(6).toInt();
    u.poc2 = q.value(7).toInt();
    u.obd2 = q.value(8).toString().trimmed();
    u.vykaz = q.value(9).toString().trimmed();
    return u;
}

Result<InUse> readInUse(Database& db, const QString& code)
{
    auto q =
        db.query(QStringLiteral("select Odbornost, Minuty, Body, Max1, Poc1, Obd1, Max2, Poc2, Obd2, Vykaz "
                                "from VykUziv where Vykon=:v"),
                 {{QStringLiteral(":v"), code}});
    if (!q)
        return q.status();
    if (!q->next())
        return InUse();
    return inUseOf(*q);
}

bool editing(const ProcedureEntry& e)
{
    return e.mode == EntryMode::Edit;
}
bool entering(const ProcedureEntry& e)
{
    return e.mode != EntryMode::Browse;
}

// Date arithmetic stays within what both engines store as a date (a lifetime period reaches far).
QDate clamp(const QDate& d)
{
    static const QDate lo(1000, 1, 1), hi(9999, 12, 31);
    return d < lo ? lo : (d > hi ? hi : d);
}

SqlParams dayParams(const Procedure& p)
{
    return {{QStringLiteral(":from"), p.datum},
            {QStringLiteral(":to"), clamp(p.datum.addDays(1))},
            {QStringLiteral(":self"), p.id}};
}

// Checks 1 and 2: private procedures only for private payers and only they.
Check privateRule(const Referral& referral, const InUse& u)
{
    const int zp = referral.kodZP.trimmed().toInt();
    const bool privateProcedure = u.odbornost == kPrivateSpecialty;
    if (privateProcedure && zp < kPrivateInsurerFrom)
        return Check::fail(QStringLiteral(" Soukromé výkony jen pro kód ZP od %1 (Poukaz na vyšetření).")
                               .arg(kPrivateInsurerFrom),
                           Control::VykVykon);
    if (!privateProcedure && zp >= kPrivateInsurerFrom)
        return Check::fail(QStringLiteral(" Pro kód ZP od %1 pouze soukromé výkony (Poukaz na vyšetření).")
                               .arg(kPrivateInsurerFrom),
                           Control::VykVykon);
    return Check::pass();
}

// Check 11: which "0955" code an age allows.
Check ageRule(const Patient& patient, const Procedure& p)
{
    if (!p.vykon.startsWith(QLatin1String("0955")))
        return Check::pass();
    if (!patient.datNar.isValid())
        return Check::fail(QStringLiteral(" Pro výkony 0955? je třeba vyplnit datum narození pacienta."),
                           Control::VykVykon);
    const int age = YearsBetween(patient.datNar, p.datum);
    if (age < 0)
        return Check::pass();
    QString allowed, years = QStringLiteral("roků");
    if (age <= 1) {
        allowed = QStringLiteral("09555");
        years = QStringLiteral("roku");
    } else if (age <= 5) {
        allowed = QStringLiteral("09555");
    } else if (age <= 11) {
        allowed = QStringLiteral("09556");
    } else if (age <= 17) {
        allowed = QStringLiteral("09557");
    } else {
        return Check::fail(QStringLiteral(" Pro věk%1roků nelze tento výkon použít").arg(age),
                           Control::VykVykon);
    }
    if (p.vykon == allowed)
        return Check::pass();
    return Check::fail(QStringLiteral(" Pro věk%1%2 je vyhrazen jen výkon %3").arg(age).arg(years, allowed),
                       Control::VykVykon);
}

// The codes whose use on the procedure's day excludes this one (checks 12 and 13): the exercise codes
// and the "0955" codes exclude each other; none for other codes.
const QStringList& excludedSameDay(const Procedure& p)
{
    static const QStringList none;
    if (p.vykon.startsWith(QLatin1String("0955")))
        return kLtvExercise;
    return kLtvExercise.contains(p.vykon) ? k0955 : none;
}

struct Limit
{
    int max, days, flag;
};

// The frequency limits of the code that count (a period of days and a maximum above 0).
std::vector<Limit> limitsOf(const InUse& u)
{
    std::vector<Limit> limits;
    const struct
    {
        int max, count;
        QString letter;
        int flag;
    } declared[] = {{u.max1, u.poc1, u.obd1, FirstPeriod}, {u.max2, u.poc2, u.obd2, SecondPeriod}};
    for (const auto& l : declared)
        if (const int days = periodDays(l.count, l.letter); days > 0 && l.max > 0)
            limits.push_back({l.max, days, l.flag});
    return limits;
}

// The sums the same-day and frequency rules compare, every one in one statement. Each leaves the
// procedure's own stored row out.
struct Sums
{
    int sameDay = 0;                          // the excluded codes on the day, every patient
    std::vector<std::pair<int, int>> periods; // per limit: the window ending and the one beginning on the day
    int ltv = 0;                              // the LTV group beside 21215 (see frequency())
    bool poradiTaken = false;                 // a new procedure's order number is another's
};

// `numbering` also asks whether the procedure's order number is taken: read here, after the save's lock,
// it sees a procedure another workstation saved on the referral while this save waited.
Result<Sums> readSums(Database& db, const Procedure& p, const InUse& u, bool sameDay, bool frequency,
                      bool numbering = false)
{
    QStringList parts;
    SqlParams params = dayParams(p);
    params.insert(QStringLiteral(":pac"), p.patientId);
    params.insert(QStringLiteral(":v"), p.vykon);
    const QString day = QStringLiteral("Datum>=:from and Datum<:to and IDVykonu<>:self");
    const QStringList& excluded = sameDay ? excludedSameDay(p) : QStringList();
    if (!excluded.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < excluded.size(); ++i) {
            marks << QStringLiteral(":c%1").arg(i);
            params.insert(marks.last(), excluded[i]);
        }
        parts << QStringLiteral("(select sum(Pocet) from Vykony where Vykon in (%1) and %2)")
                     .arg(marks.join(QLatin1Char(',')), day);
    }
    const std::vector<Limit> limits = (frequency && u.found && p.datum.isValid()) ? limitsOf(u) : std::vector<Limit>{};
    for (size_t i = 0; i < limits.size(); ++i) {
        // The applications in the two windows of `days` days that end and begin on the procedure's date.
        const QDate d = p.datum;
        const QString from = QStringLiteral(":from%1").arg(i), to = QStringLiteral(":to%1").arg(i);
        params.insert(from, clamp(d.addDays(-(limits[i].days - 1))));
        params.insert(to, clamp(d.addDays(limits[i].days)));
        const QString where = QStringLiteral("from Vykony where PKPacienta=:pac and Vykon=:v and Datum>=%1 and "
                                             "Datum<%2 and IDVykonu<>:self")
                                  .arg(from, to);
        parts << QStringLiteral("(select sum(Pocet) %1 and Datum<:to)").arg(where)
              << QStringLiteral("(select sum(Pocet) %1 and Datum>=:from)").arg(where);
    }
    const bool ltv = frequency && u.found && p.datum.isValid() && u.vykaz == QLatin1String("LTV");
    if (ltv)
        parts << (p.vykon != QLatin1String("21215")
                      ? QStringLiteral("(select sum(Pocet) from Vykony where PKPacienta=:pac and Vykon='21215' and %1)")
                            .arg(day)
                      : QStringLiteral("(select sum(v.Pocet) from Vykony v join VykUziv u on u.Vykon=v.Vykon where "
                                       "v.PKPacienta=:pac and u.Vykaz='LTV' and v.Datum>=:from and v.Datum<:to "
                                       "and v.IDVykonu<>:self)"));
    if (numbering) {
        parts << QStringLiteral("(select count(*) from Vykony where PKZadanky=:z and Poradi=:por and IDVykonu<>:self)");
        params.insert(QStringLiteral(":z"), p.referralId);
        params.insert(QStringLiteral(":por"), p.poradi);
    }
    Sums sums;
    if (parts.isEmpty())
        return sums;
    auto q = db.query(QStringLiteral("select ") + parts.join(QStringLiteral(", ")), params);
    if (!q)
        return q.status();
    if (!q->next())
        return sums;
    int column = 0;
    if (!excluded.isEmpty())
        sums.sameDay = q->value(column++).toInt();
    for (size_t i = 0; i < limits.size(); ++i, column += 2)
        sums.periods.emplace_back(q->value(column).toInt(), q->value(column + 1).toInt());
    if (ltv)
        sums.ltv = q->value(column++).toInt();
    if (numbering)
        sums.poradiTaken = q->value(column).toInt() > 0;
    return sums;
}

// Checks 12 and 13 on the sum of the excluded codes.
Check sameDayRule(const Procedure& p, const Sums& sums)
{
    if (sums.sameDay <= 0)
        return Check::pass();
    if (p.vykon.startsWith(QLatin1String("0955")))
        return Check::fail(QStringLiteral(" Pro tento den byl již použit některý z výkonů 21211, 21213, 21215, "
                                          "21217 a nelze tak použít 0955?"),
                           Control::VykVykon);
    return Check::fail(QStringLiteral(" Pro tento den byl již použit některý z výkonů 0955_ a nelze tak již "
                                      "použít výkon ") +
                           p.vykon,
                       Control::VykVykon);
}

// The frequency result ("Chyba") from the sums. The stored row of an edited procedure is left out of
// every sum and its new count added once, so neither an unchanged save nor a changed code or date
// counts it twice or not at all.
int frequency(const Procedure& p, const InUse& u, const Sums& sums)
{
    if (!u.found || !p.datum.isValid())
        return Passed;
    int chyba = Passed;
    const std::vector<Limit> limits = limitsOf(u);
    for (size_t i = 0; i < limits.size() && i < sums.periods.size(); ++i)
        if (std::max(sums.periods[i].first, sums.periods[i].second) + p.pocet > limits[i].max)
            chyba += limits[i].flag;
    int ltv = 0;
    if (u.vykaz == QLatin1String("LTV"))
        ltv = p.vykon != QLatin1String("21215") ? (sums.ltv > 0 ? 2 : 0) : sums.ltv + p.pocet;
    if (ltv > 1 && chyba == Passed)
        chyba = LtvWith21215;
    return chyba;
}

Check frequencyRule(const Procedure& p, const InUse& u, const Sums& sums)
{
    const int chyba = frequency(p, u, sums);
    return chyba > 0 ? Check::fail(frequencyMessage(chyba), Control::VykPocet) : Check::pass();
}

// What the checks read besides the patient, the referral and the sums: the code in use, whether the
// What the checks read besides the patient, the referral and the sums: the code in use, whether the
// staff code exists, whether the insurer forbids the code and the referral's insurer; one statement,
// which in a save also locks the patient's and the referral's rows: saves of one patient's procedures
// queue behind each other, so two workstations cannot both pass a frequency limit with the sums read
// before either wrote (the sums are read by the next statement, which sees what the other committed;
// the codes of the same-day rule lock more, see below). A save that is not given the patient and the
// referral reads them in the same statement, as stored under the lock.
struct Facts
{
    InUse inUse;
    bool staffKnown = false;
    bool forbidden = false;
    QString referralInsurer; // as stored; empty without the referral
    std::optional<Patient> patient;
    std::optional<Referral> referral;
};

enum class Read
{
    Plain,      // the facts alone
    Locked,     // and the patient's row locked
    WithOwners, // locked, with the patient and the referral
};

Result<Facts> readFacts(Database& db, const Procedure& p, Read read)
{
    const QString columns = QStringLiteral(
        "select u.Odbornost, u.Minuty, u.Body, u.Max1, u.Poc1, u.Obd1, u.Max2, u.Poc2, u.Obd2, u.Vykaz, "
        "(select count(*) from Pracov where Kod=:k), "
        "(select count(*) from VykZakaz where KodZP=:zp and Vykon=:code), ");
    constexpr int kOwnersFrom = 13;
    SqlParams params{{QStringLiteral(":k"), p.rhPrac},  {QStringLiteral(":zp"), p.kodZP},
                     {QStringLiteral(":code"), p.vykon}, {QStringLiteral(":v"), p.vykon},
                     {QStringLiteral(":z"), p.referralId}};
    Result<QSqlQuery> q = Status::failure(QString());
    if (read != Read::Plain) {
        params.insert(QStringLiteral(":pac"), p.patientId);
        // The same-day rule of the exercise and the age codes counts every patient's procedures, which the
        // patient's lock does not hold back: a save of one of these codes also takes the rows of both
        // groups in the procedures in use (in their order, with the patient), so two workstations saving
        // 09556 and 21211 for different patients on one day cannot both pass it.
        const bool sameDayGroup = !excludedSameDay(p).isEmpty() && !db.dialect().lockRowsOf(QStringLiteral("p")).isEmpty();
        if (sameDayGroup) {
            const QStringList group = kLtvExercise + k0955;
            for (qsizetype i = 0; i < group.size(); ++i)
                params.insert(QStringLiteral(":g%1").arg(i), group[i]);
        }
        // The referral's row too: a change of its insurer, which moves its procedures along, waits for
        // this save or comes before it, so a new procedure never keeps the insurer the referral had.
        // The referral's insurer is read from its locked row, which is the row as committed when the lock
        // was granted (the statement's subqueries still see the rows as they were when it began).
        QString from = QStringLiteral("r.KodZP");
        if (read == Read::WithOwners)
            from += QStringLiteral(", ") + patientColumns(QStringLiteral("p")) + QStringLiteral(", ") +
                    referralColumns(QStringLiteral("r"));
        from += QStringLiteral(" from Pacienti p join Zadanky r on r.IDZadanky=:z left join VykUziv u on u.Vykon=:v ");
        q = db.query(columns + from +
                         (sameDayGroup ? QStringLiteral("join VykUziv g on g.Vykon in (:g0, :g1, :g2, :g3, :g4, :g5, :g6) "
                                                        "where p.IDPacienta=:pac order by g.Vykon") +
                                             db.dialect().lockRowsOf(QStringLiteral("p, r, g"))
                                       : QStringLiteral("where p.IDPacienta=:pac") +
                                             db.dialect().lockRowsOf(QStringLiteral("p, r"))),
                     params);
        if (q && !q->next()) {
            // No such patient or referral: nothing to lock.
            auto plain = readFacts(db, p, Read::Plain);
            if (!plain || read != Read::WithOwners)
                return plain;
            return Status::failure(plain->referralInsurer.isEmpty() ? QStringLiteral("Žádanka nebyla nalezena.")
                                                                    : QStringLiteral("Pacient nebyl nalezen."));
        }
    } else {
        q = db.query(columns + QStringLiteral("(select KodZP from Zadanky where IDZadanky=:z) "
                                              "from (select 1 as one) p left join VykUziv u on u.Vykon=:v"),
                     params);
        if (q && !q->next())
            return Status::failure(QStringLiteral("Údaje výkonu nelze načíst."));
    }
    if (!q)
        return q.status();
    Facts f;
    if (!q->value(0).isNull())
        f.inUse = inUseOf(*q);
    f.staffKnown = q->value(10).toInt() > 0;
    f.forbidden = q->value(11).toInt() > 0;
    f.referralInsurer = q->value(12).toString().trimmed();
    if (read == Read::WithOwners) {
        f.patient = patientAt(*q, kOwnersFrom);
        f.referral = referralAt(*q, kOwnersFrom + kPatientColumnCount);
    }
    return f;
}

// Every check before a procedure is written, in order, on what was read. `poradiTaken`, when given,
// receives whether the order number of a new procedure is taken.
Result<Check> checkFacts(Database& db, ProcedureEntry& e, const Patient& patient, const Referral& referral,
                         const QDate& today, const Facts& f, bool* poradiTaken = nullptr)
{
    Procedure& p = e.row;
    const InUse& u = f.inUse;
    p.jMinuty = u.minuty;
    p.jBody = u.body;

    if (Check c = privateRule(referral, u); !c.passed())
        return c;
    if (!p.datum.isValid())
        return Check::fail(kNoDate, Control::VykDatum);
    if (patient.datNar.isValid() && patient.datNar > p.datum)
        return Check::fail(kNotBorn, Control::VykDatum);
    if (referral.datumZad.isValid() && referral.datumZad > p.datum)
        return Check::fail(kBeforeReferral, Control::VykDatum);
    if (p.datum > today.addDays(kMaxDaysAhead))
        return Check::fail(kTooFarAhead, Control::VykDatum);
    if (!f.staffKnown)
        return Check::fail(kBadStaff, Control::VykPrac);
    if (!u.found)
        return Check::fail(kNotInUse, Control::VykVykon);
    if (f.forbidden)
        return Check::fail(kForbidden, Control::VykVykon);
    if (p.pocet < 1)
        return Check::fail(kBadCount, Control::VykPocet);
    if (Check c = ageRule(patient, p); !c.passed())
        return c;
    auto sums = readSums(db, p, u, true, true, poradiTaken != nullptr);
    if (!sums)
        return sums.status();
    if (poradiTaken)
        *poradiTaken = sums->poradiTaken;
    if (Check c = sameDayRule(p, *sums); !c.passed())
        return c;
    return frequencyRule(p, u, *sums);
}

} // namespace

QString frequencyMessage(int chyba)
{
    switch (chyba) {
    case FirstPeriod:
        return QStringLiteral(" Příliš mnoho aplikací výkonu v 1. období");
    case SecondPeriod:
        return QStringLiteral(" Příliš mnoho aplikací výkonu v 2. období");
    case BothPeriods:
        return QStringLiteral(" Příliš mnoho aplikací výkonu v období");
    case LtvWith21215:
        return QStringLiteral(" Další výkony LTV nelze v jeden den kombinovat s výkonem 21215");
    default:
        return {};
    }
}

int periodDays(int count, const QString& letter)
{
    int days = count == 0 ? 1 : 0;
    static const QList<QPair<QString, int>> lengths = {
        {QStringLiteral("D"), 1},     {QStringLiteral("T"), 7},   {QStringLiteral("M"), 28},
        {QStringLiteral("C"), 94},    {QStringLiteral("P"), 190}, {QStringLiteral("R"), 380},
        {QStringLiteral("Z"), 50000},
    };
    for (const auto& [l, perPeriod] : lengths)
        if (letter == l)
            days = perPeriod * count;
    return days;
}

Result<int> nextPoradi(Database& db, int referralId)
{
    auto top = db.scalar(QStringLiteral("select max(Poradi) from Vykony where PKZadanky=:z"),
                         {{QStringLiteral(":z"), referralId}});
    if (!top)
        return top.status();
    return top->toString().trimmed().toInt() + 1;
}

Result<NewProcedure> start(Database& db, const std::optional<Referral>& referral,
                           const std::optional<Procedure>& previous, const QString& staff, const QDate& today)
{
    NewProcedure n;
    if (!referral || referral->id == 0) {
        n.refusal = Check::fail(kNoReferral, {}, true);
        return n;
    }
    if (referral->isEndedOrClosed()) {
        n.refusal = Check::fail(kClosedReferral, {}, true);
        return n;
    }
    auto poradi = nextPoradi(db, referral->id);
    if (!poradi)
        return poradi.status();
    if (*poradi > kMaxPoradi) {
        n.refusal = Check::fail(kReferralFull, {}, true);
        return n;
    }
    Procedure& p = n.row;
    p.poradi = Pad(QStringLiteral("L"), QStringLiteral("0"), QString::number(*poradi), 3);
    p.patientId = referral->patientId;
    p.referralId = referral->id;
    p.kodZP = referral->kodZP;
    p.datum = today;
    p.rhPrac = staff;
    if (previous) {
        p.vykon = previous->vykon;
        p.pocet = previous->pocet;
        n.vKoment = previous->koment;
    }
    return n;
}

Check leaveDatum(const ProcedureEntry& e, const Patient& patient, const Referral& referral,
                 const QDate& today, const MessageFn& tellUser)
{
    if (!entering(e))
        return Check::pass();
    const QDate d = e.row.datum;
    if (!d.isValid())
        return Check::fail(kNoDate, Control::VykDatum);
    if (patient.datNar.isValid() && d < patient.datNar)
        return Check::fail(kNotBorn, Control::VykDatum);
    if (referral.datumZad.isValid() && d < referral.datumZad)
        return Check::fail(kBeforeReferral, Control::VykDatum);
    if (d > today.addDays(kMaxDaysAhead))
        return Check::fail(kTooFarAhead, Control::VykDatum);
    if (d < QDate(1990, 1, 1) || d > QDate(2099, 12, 31))
        tell(tellUser, kOutOfRange, MessageKind::Warning);
    return Check::pass();
}

Status warnReferralLimits(Database& db, const ProcedureEntry& e, const Referral& referral,
                          const ReferralLimits& limits, const MessageFn& tellUser)
{
    const Procedure& p = e.row;
    if (!entering(e) || (editing(e) && p.datum == e.storedDatum) || !p.datum.isValid() ||
        !referral.datumZad.isValid())
        return {};
    auto earlier = db.scalar(QStringLiteral("select count(*) from Vykony where PKZadanky=:z and IDVykonu<>:self "
                                            "and Datum<:day"),
                             {{QStringLiteral(":z"), referral.id}, {QStringLiteral(":self"), p.id},
                              {QStringLiteral(":day"), p.datum}});
    if (!earlier)
        return earlier.status();
    if (const QString w = limits.procedureWarning(referral.datumZad, p.datum, earlier->toInt() == 0); !w.isEmpty())
        tell(tellUser, w, MessageKind::Warning);
    return {};
}

Result<Check> leaveStaff(Database& db, const QString& staff)
{
    auto n = db.scalar(QStringLiteral("select count(*) from Pracov where Kod=:k"),
                       {{QStringLiteral(":k"), staff}});
    if (!n)
        return n.status();
    return n->toInt() > 0 ? Check::pass() : Check::fail(kBadStaff, Control::VykPrac);
}

Result<Check> leaveVykon(Database& db, const ProcedureEntry& e, const Patient& patient,
                         const Referral& referral)
{
    auto f = readFacts(db, e.row, Read::Plain);
    if (!f)
        return f.status();
    const InUse& u = f->inUse;
    if (!u.found && editing(e))
        return Check::fail(kNotInUse, Control::VykVykon);
    if (Check c = privateRule(referral, u); !c.passed())
        return c;
    if (!entering(e))
        return Check::pass();
    if (editing(e) && f->forbidden)
        return Check::fail(kForbidden, Control::VykVykon);
    if (Check c = ageRule(patient, e.row); !c.passed())
        return c;
    auto sums = readSums(db, e.row, u, true, editing(e));
    if (!sums)
        return sums.status();
    if (Check c = sameDayRule(e.row, *sums); !c.passed())
        return c;
    if (editing(e))
        return frequencyRule(e.row, u, *sums);
    return Check::pass();
}

Result<Check> leavePocet(Database& db, const ProcedureEntry& e)
{
    if (!entering(e))
        return Check::pass();
    if (e.row.pocet <= 0)
        return Check::fail(kBadCount, Control::VykPocet);
    auto chyba = kontrObdVyk(db, e);
    if (!chyba)
        return chyba.status();
    Check c = *chyba > 0 ? Check::fail(frequencyMessage(*chyba), Control::VykPocet) : Check::pass();
    c.focus.clear(); // a warning here leaves the focus where the user moves it
    return c;
}

Result<int> kontrObdVyk(Database& db, const ProcedureEntry& e)
{
    auto u = readInUse(db, e.row.vykon);
    if (!u)
        return u.status();
    auto sums = readSums(db, e.row, *u, false, true);
    if (!sums)
        return sums.status();
    return frequency(e.row, *u, *sums);
}

Result<Check> checkBeforeSave(Database& db, ProcedureEntry& e, const Patient& patient,
                              const Referral& referral, const QDate& today)
{
    auto f = readFacts(db, e.row, Read::Plain);
    if (!f)
        return f.status();
    return checkFacts(db, e, patient, referral, today, *f);
}

namespace {

// The checks of a procedure about to be written, in the write's transaction, against the given patient
// and referral or, without them, those stored. `e.row` receives a new order number when its own was
// taken meanwhile, and the minutes and points of its code.
Result<Check> checkWrite(Database& db, ProcedureEntry& e, const Patient* patient, const Referral* referral,
                         const QDate& today, bool moving)
{
    // A batch move changes procedures of closed referrals too.
    const auto closed = [&](const Referral& r) -> std::optional<Check> {
        if (!moving && e.mode == EntryMode::Insert && r.isEndedOrClosed())
            return Check::fail(kClosedReferral, {}, true);
        if (!moving && e.mode == EntryMode::Edit && r.uzavrena)
            return Check::fail(kClosedNoChange, {}, true);
        return std::nullopt;
    };
    if (referral)
        if (auto c = closed(*referral))
            return *c;
    auto f = readFacts(db, e.row, patient && referral ? Read::Locked : Read::WithOwners);
    if (!f)
        return f.status();
    if (!patient)
        patient = &*f->patient;
    if (!referral) {
        referral = &*f->referral;
        if (auto c = closed(*referral))
            return *c;
    }
    // A new procedure bills its referral's insurer as it stands now, not as it was when the entry began.
    if (e.mode == EntryMode::Insert && !f->referralInsurer.isEmpty() && f->referralInsurer != e.row.kodZP) {
        e.row.kodZP = f->referralInsurer;
        auto forbidden = readFacts(db, e.row, Read::Plain); // the insurer's forbidden codes; the rows stay locked
        if (!forbidden)
            return forbidden.status();
        f->forbidden = forbidden->forbidden;
    }
    bool poradiTaken = false;
    auto c = checkFacts(db, e, *patient, *referral, today, *f, e.mode == EntryMode::Insert ? &poradiTaken : nullptr);
    if (!c || !c->passed() || !poradiTaken)
        return c;
    // The number shown when the insert began was taken meanwhile on another workstation.
    auto next = nextPoradi(db, e.row.referralId);
    if (!next)
        return next.status();
    if (*next > kMaxPoradi)
        return Check::fail(kReferralFull, {}, true);
    e.row.poradi = Pad(QStringLiteral("L"), QStringLiteral("0"), QString::number(*next), 3);
    return c;
}

// Only a batch move changes the batch columns of a stored procedure.
bool batchMove(const Dataset& v)
{
    if (v.state() != Dataset::State::Edit)
        return false;
    for (const QString& column : batchColumns())
        if (v.value(column).toString().trimmed() != v.storedValue(column).toString().trimmed())
            return true;
    return false;
}

} // namespace

namespace {

Status checkStoredRow(Dataset& v, const Patient* patient, const Referral* referral, const QDate& today)
{
    ProcedureEntry e;
    e.mode = v.state() == Dataset::State::Insert ? EntryMode::Insert : EntryMode::Edit;
    e.row = procedureOf(v);
    e.storedVykon = v.storedValue(QStringLiteral("Vykon")).toString().trimmed();
    e.storedPocet = v.storedValue(QStringLiteral("Pocet")).toInt();
    auto c = checkWrite(v.database(), e, patient, referral, today, batchMove(v));
    if (!c)
        return c.status();
    if (!c->passed())
        return refusal(v, *c);
    return assignProcedure(v, e.row, false);
}

} // namespace

Status checkRow(Dataset& v, const Patient& patient, const Referral& referral, const QDate& today)
{
    return checkStoredRow(v, &patient, &referral, today);
}

Status beforePost(Dataset& v, const QDate& today)
{
    // The patient and the referral come with the statement that locks the patient's row.
    return checkStoredRow(v, nullptr, nullptr, today);
}

Status afterWrite(Dataset& v)
{
    if (v.value(QStringLiteral("Poradi")).toString().trimmed() != QLatin1String("001"))
        return {};
    auto z = editReferral(v.database(), v.value(QStringLiteral("PKZadanky")).toInt());
    if (!z)
        return z.status();
    Referral start = referralOf(**z);
    start.zacatekReh = dateOf(v.value(QStringLiteral("Datum")));
    if (Status s = assignReferral(**z, start); !s)
        return s;
    return (*z)->post();
}

Result<Saved> save(Database& db, ProcedureEntry& e, const Patient& patient, const Referral& referral,
                   const QDate& today)
{
    Saved s;
    Status w = writeProcedure(
        db, e.row,
        [&](Dataset& v) -> Status {
            Status c = checkRow(v, patient, referral, today);
            if (!c && v.property("focus").isValid())
                s.refusal = verdictOf(v, c);
            return c;
        },
        afterWrite);
    if (!s.refusal.passed())
        return s;
    if (!w)
        return w;
    s.id = e.row.id;
    s.startDateSet = e.row.poradi == QLatin1String("001");
    s.ageAtProcedure = patient.datNar.isValid() ? YearsBetween(patient.datNar, e.row.datum) : -1;
    e.mode = EntryMode::Edit;
    e.storedDatum = e.row.datum;
    e.storedVykon = e.row.vykon;
    e.storedPocet = e.row.pocet;
    return s;
}

} // namespace velmora::records::ProcedureRules
