/*
 * Turns the overview criteria into SQL for each page of the overview. Each page comes back as an
 * OverviewStatement with its select list, body lines, order and bound parameters. Every query
 * starts from "where 1=1", so each condition helper can append an "and ..." line through Lines,
 * which also names and stores every parameter. The shared helpers (patient, doctor, diagnosis,
 * next visit, closed, date range) write the same conditions for several pages. The procedures and
 * referrals statements are built twice, once with the conditions on the joined tables for the rows
 * and once as subqueries for the count, and the two forms must bind identical parameters.
 */
#include "reports/overview/OverviewQueries.h"

#include "data/PrefixSearch.h"
#include "data/SqlDialect.h"

namespace velmora {

namespace {

// fullName is the SQL expression for the patient's name, aliased CeleJmeno; Pracov.ICZ comes out
// as VICZ so it cannot clash with the referral's own columns.
QStringList referralColumns(const QString& fullName)
{
    return {QStringLiteral("Zadanky.IDZadanky"), QStringLiteral("Zadanky.DatumZad"), QStringLiteral("Zadanky.RC"),
            fullName + QStringLiteral(" as CeleJmeno"), QStringLiteral("Zadanky.LekarICZ"),
            QStringLiteral("Lekari.Odbornost"), QStringLiteral("Zadanky.GarantICZ"), QStringLiteral("Zadanky.Novy"),
            QStringLiteral("Zadanky.KodZP"), QStringLiteral("Zadanky.DiagZakl"), QStringLiteral("Zadanky.Diag1"),
            QStringLiteral("Zadanky.Diag2"), QStringLiteral("Zadanky.Diag3"), QStringLiteral("Zadanky.PristiReh"),
            QStringLiteral("Zadanky.KodPrac"), QStringLiteral("Zadanky.Uzavrena"), QStringLiteral("Zadanky.UzavTisk"),
            QStringLiteral("Pracov.ICZ as VICZ")};
}

// Left joins keep a referral whose patient, doctor or staff code finds no row; the columns from
// those tables then come out null.
QStringList referralTables()
{
    return {QStringLiteral("from Zadanky"),
            QStringLiteral("left join Pacienti on Pacienti.IDPacienta=Zadanky.PKPacienta"),
            QStringLiteral("left join Lekari on Lekari.ICZ=Zadanky.LekarICZ"),
            QStringLiteral("left join Pracov on Pracov.Kod=Zadanky.KodPrac")};
}

// `insuranceType` is an SQL expression placed as TypPoj: the batch's column when DavkyZP is
// joined, a literal when it is not.
QStringList invoiceColumns(const QString& insuranceType)
{
    return {QStringLiteral("Faktury.IDFaktury"), QStringLiteral("Faktury.CisFa"), QStringLiteral("Faktury.Davka"),
            insuranceType + QStringLiteral(" as TypPoj"), QStringLiteral("Faktury.ICZ"), QStringLiteral("Faktury.KodZP"),
            QStringLiteral("Faktury.ZkratZP"), QStringLiteral("Faktury.DatumVyst"), QStringLiteral("Faktury.DatumOdes"),
            QStringLiteral("Faktury.DatumSplat"), QStringLiteral("Faktury.CelkBody"), QStringLiteral("Faktury.HodBodu"),
            QStringLiteral("Faktury.Celkem"), QStringLiteral("Faktury.Uhrada")};
}

} // namespace

// The condition lines of one statement; values become numbered parameters. Each page names its own
// (":pv1", ":pz1", ...), so the counts of all pages can run as one statement.
class OverviewQueries::Lines
{
public:
    // `sets`: the subqueries are written; without, their conditions stand on the joined tables (the same
    // values in the same order, so both forms bind the same parameters).
    Lines(OverviewStatement& statement, const char* prefix, bool sets = true)
        : m_s(statement), m_prefix(QString::fromLatin1(prefix)), m_sets(sets)
    {
    }

    // The counter is incremented first, so the first name is ":p" + prefix + "1", e.g. ":pv1".
    // Names depend only on call order, so the two forms of a statement get the same names only if
    // they call bind in the same order.
    QString bind(const QVariant& value)
    {
        const QString name = QStringLiteral(":p%1%2").arg(m_prefix).arg(++m_count);
        m_s.params.insert(name, value);
        return name;
    }
    // Body lines get a two-space indent; add() only appends, so callers must call it in the order
    // the SQL is to be read.
    void add(const QString& line) { m_s.body << QStringLiteral("  ") + line; }
    // A subquery whose lines follow; closeSubquery() ends it, or takes it back when no line followed.
    void openSubquery(const QString& head)
    {
        // Without sets the head is never written, and the following conditions land directly in
        // the outer where clause.
        if (!m_sets)
            return;
        add(head);
        // The body size right after the head marks where an empty subquery would end; only one
        // mark is kept, so subqueries cannot be nested.
        m_opened = m_s.body.size();
    }
    void closeSubquery()
    {
        if (!m_sets)
            return;
        // Nothing was added since the head, so the head is taken back instead of leaving an "in
        // (select ... where 1=1)" that adds no condition.
        if (m_s.body.size() == m_opened)
            m_s.body.removeLast();
        else
            add(QStringLiteral(")"));
    }
    void equals(const QString& column, const QVariant& value)
    {
        add(QStringLiteral("and %1=%2").arg(column, bind(value)));
    }
    QString like(const QString& column, const QString& value)
    {
        // Returns the fragment without adding it, so callers can join it with "and", "or" or
        // parentheses themselves.
        return QStringLiteral("%1 like %2 escape '\\'").arg(column, bind(likePrefix(value)));
    }

private:
    OverviewStatement& m_s;
    QString m_prefix;
    int m_count = 0;
    qsizetype m_opened = 0;
    bool m_sets;
};

OverviewQueries::OverviewQueries(const SqlDialect& dialect, OverviewCriteria criteria)
    : m_dialect(dialect), m_c(std::move(criteria))
{
}

// Example: "a_b" becomes "a\_b%", matching values that start with the literal "a_b"; an empty
// value gives "%", which matches any non-null value.
QString OverviewQueries::likePrefix(const QString& value)
{
    QString escaped;
    for (const QChar ch : value) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped + QLatin1Char('%');
}

QString OverviewQueries::fullName(const QString& table) const
{
    // Surname, first name and title joined by spaces; nulls become empty and rtrim drops trailing
    // spaces, so surname "A", first name "B" and no title give "A B".
    return QStringLiteral("rtrim(coalesce(%1.Prijmeni,'')||' '||coalesce(%1.Jmeno,'')||' '||coalesce(%1.Titul,''))")
        .arg(table);
}

// Whole years as the practice has always counted them: days since birth divided by 365.
QString OverviewQueries::age() const
{
    // The day difference and today come from the dialect; only the division by 365 is fixed here.
    return QStringLiteral("(%1)/365").arg(m_dialect.dateDiffDays(QStringLiteral("Pacienti.DatNar"), m_dialect.today()));
}

void OverviewQueries::patientConditions(Lines& l) const
{
    if (m_c.given(QStringLiteral("RCPac"))) {
        const QString prefix = m_c.text(QStringLiteral("RCPac"));
        // The like condition is always written; each range from PrefixSearch then adds a lower
        // bound and, when its `to` is not empty, an exclusive upper bound.
        l.add(QStringLiteral("and ") + l.like(QStringLiteral("Pacienti.RC"), prefix));
        // The birth numbers beginning with the digits lie in one range of the column's index: the server
        // seeks there instead of testing every patient.
        for (const PrefixSearch::Range& r : PrefixSearch::ranges(prefix, false)) {
            l.add(QStringLiteral("and Pacienti.RC>=%1").arg(l.bind(r.from)));
            if (!r.to.isEmpty())
                l.add(QStringLiteral("and Pacienti.RC<%1").arg(l.bind(r.to)));
        }
    }
    // Both ages are needed; with only one of them given, no age condition is added.
    if (m_c.given(QStringLiteral("VekOd")) && m_c.given(QStringLiteral("VekDo"))) {
        // The ages as a range of birth dates: the age expression (days since birth / 365, rounded towards
        // zero) is between the two exactly when the days are from 365*VekOd (-364 for 0: a birth date up
        // to a year ahead counts 0) to 365*VekDo+364. A plain range the servers can estimate, where the
        // expression looked to them like a handful of patients.
        const int from = *m_c.number(QStringLiteral("VekOd"));
        const int to = *m_c.number(QStringLiteral("VekDo"));
        const QDate today = QDate::currentDate();
        // Example: VekOd 2 and VekDo 5 bind DatNar >= today-2189 and DatNar < today-729, that is
        // 730 to 2189 days since birth, ages 2 to 5 under the /365 rule.
        l.add(QStringLiteral("and Pacienti.DatNar>=%1 and Pacienti.DatNar<%2")
                  .arg(l.bind(today.addDays(-(365LL * to + 364))),
                       l.bind(today.addDays(-(from == 0 ? -364 : 365LL * from) + 1))));
    }
    // Sex is filtered here, so every page that uses the patient conditions gets it too.
    sex(l);
}

// The patient's conditions (with the insurance type) for the rows of the page; in the counts as a set of
// patients, so the server tests each patient once, not once for every row of theirs.
void OverviewQueries::patientSubquery(Lines& l, PatientKey key) const
{
    // The key picks the outer column the patient set is matched against: Vykony.PKPacienta on the
    // procedures page, Zadanky.PKPacienta on the referrals page.
    l.openSubquery(key == PatientKey::Procedure
                       ? QStringLiteral("and Vykony.PKPacienta in (select Pacienti.IDPacienta from Pacienti where 1=1")
                       : QStringLiteral("and Zadanky.PKPacienta in (select Pacienti.IDPacienta from Pacienti where 1=1"));
    patientConditions(l);
    // TypPoj is added here rather than in patientConditions, because patients() and
    // selectedPatients() write it themselves.
    if (m_c.given(QStringLiteral("TypPoj")))
        l.equals(QStringLiteral("Pacienti.TypPoj"), m_c.text(QStringLiteral("TypPoj")));
    l.closeSubquery();
}

// The month part of a birth number tells the sex: 01-12 (21-32) men, 51-62 (71-82) women.
void OverviewQueries::sex(Lines& l) const
{
    const QString sex = m_c.text(QStringLiteral("Pohlavi"));
    // Characters three and four of the birth number, as substr counts from 1; any value of Pohlavi
    // other than "M" or "Z" adds no condition.
    const QString month = QStringLiteral("substr(Pacienti.RC,3,2)");
    if (sex == QLatin1String("M"))
        l.add(QStringLiteral("and ((%1 between '01' and '12') or (%1 between '21' and '32'))").arg(month));
    else if (sex == QLatin1String("Z"))
        l.add(QStringLiteral("and ((%1 between '51' and '62') or (%1 between '71' and '82'))").arg(month));
}

void OverviewQueries::doctorConditions(Lines& l) const
{
    // Lekari.Odbornost is referenced only when OdbOL is given, which is why the referral
    // subqueries join Lekari only in that case.
    if (m_c.given(QStringLiteral("ICZOL")))
        l.equals(QStringLiteral("Zadanky.LekarICZ"), m_c.text(QStringLiteral("ICZOL")));
    if (m_c.given(QStringLiteral("OdbOL")))
        l.equals(QStringLiteral("Lekari.Odbornost"), m_c.text(QStringLiteral("OdbOL")));
    if (m_c.given(QStringLiteral("ICZGL")))
        l.equals(QStringLiteral("Zadanky.GarantICZ"), m_c.text(QStringLiteral("ICZGL")));
}

void OverviewQueries::diagnosis(Lines& l) const
{
    if (!m_c.given(QStringLiteral("Diag")))
        return;
    const QString d = m_c.text(QStringLiteral("Diag"));
    // The four like fragments share one pair of parentheses so the "or" stays inside this
    // condition; the same prefix is bound four times, as four parameters.
    l.add(QStringLiteral("and (") + l.like(QStringLiteral("Zadanky.DiagZakl"), d));
    l.add(QStringLiteral("or ") + l.like(QStringLiteral("Zadanky.Diag1"), d));
    l.add(QStringLiteral("or ") + l.like(QStringLiteral("Zadanky.Diag2"), d));
    l.add(QStringLiteral("or ") + l.like(QStringLiteral("Zadanky.Diag3"), d) + QLatin1Char(')'));
}

// The whole day of the next visit, whatever its time.
void OverviewQueries::nextVisit(Lines& l) const
{
    if (!hasNextVisitDay())
        return;
    // Half-open range from the day to the next day: a visit at 23:59 still counts, one at midnight
    // of the next day does not.
    const QDate day = m_c.date(QStringLiteral("DatPokr"));
    l.add(QStringLiteral("and Zadanky.PristiReh>=%1 and Zadanky.PristiReh<%2").arg(l.bind(day), l.bind(day.addDays(1))));
}

void OverviewQueries::closed(Lines& l) const
{
    // Only "A" and "N" filter; an empty or any other value keeps closed and open referrals alike.
    const QString closed = m_c.text(QStringLiteral("ZadUz"));
    if (closed == QLatin1String("A"))
        l.add(QStringLiteral("and Zadanky.Uzavrena=1"));
    else if (closed == QLatin1String("N"))
        l.add(QStringLiteral("and Zadanky.Uzavrena=0"));
}

// From the first day to the end of the last, so a stored time of day never drops a row.
void OverviewQueries::dateRange(Lines& l, const QString& column) const
{
    // Both ends are needed; with one of them missing, no date condition is added.
    if (!m_c.given(QStringLiteral("DatOd")) || !m_c.given(QStringLiteral("DatDo")))
        return;
    l.add(QStringLiteral("and %1>=%2 and %1<%3")
              .arg(column, l.bind(m_c.date(QStringLiteral("DatOd"))),
                   l.bind(m_c.date(QStringLiteral("DatDo")).addDays(1))));
}

QStringList OverviewQueries::patientColumns() const
{
    // PacKlic joins surname, first name and birth number without separators and serves as the sort
    // key, with IDPacienta breaking ties.
    return {QStringLiteral("Pacienti.IDPacienta"), fullName(QStringLiteral("Pacienti")) + QStringLiteral(" as CeleJmeno"),
            QStringLiteral("(coalesce(Pacienti.Prijmeni,'')||coalesce(Pacienti.Jmeno,'')||coalesce(Pacienti.RC,'')) as PacKlic"),
            QStringLiteral("Pacienti.RC"), QStringLiteral("Pacienti.KodZP"), QStringLiteral("Pacienti.TypPoj"),
            QStringLiteral("Pacienti.DatNar"), age() + QStringLiteral(" as Vek"), QStringLiteral("Pacienti.Telefon")};
}

OverviewStatement OverviewQueries::patients() const
{
    OverviewStatement s;
    s.select = patientColumns();
    s.body = {QStringLiteral("from Pacienti"), QStringLiteral("where 1=1")};
    Lines l(s, "a");
    patientConditions(l);
    if (m_c.given(QStringLiteral("KodZP")))
        l.equals(QStringLiteral("Pacienti.KodZP"), m_c.text(QStringLiteral("KodZP")));
    if (m_c.given(QStringLiteral("TypPoj")))
        l.equals(QStringLiteral("Pacienti.TypPoj"), m_c.text(QStringLiteral("TypPoj")));
    // Both exists clauses are always written, so a patient with no referral or no procedure is
    // never listed here, even without any criteria.
    l.add(m_c.given(QStringLiteral("OdbOL"))
              ? QStringLiteral("and exists (select 1 from Zadanky join Lekari on Lekari.ICZ=Zadanky.LekarICZ")
              : QStringLiteral("and exists (select 1 from Zadanky"));
    l.add(QStringLiteral("where Zadanky.PKPacienta=Pacienti.IDPacienta"));
    doctorConditions(l);
    diagnosis(l);
    nextVisit(l);
    closed(l);
    l.add(QStringLiteral(")"));
    l.add(QStringLiteral("and exists (select 1 from Vykony where Vykony.PKPacienta=Pacienti.IDPacienta"));
    // Only procedure criteria go into this second exists; the referral criteria above stay in the
    // first.
    if (m_c.given(QStringLiteral("Vykon")))
        l.equals(QStringLiteral("Vykony.Vykon"), m_c.text(QStringLiteral("Vykon")));
    if (m_c.given(QStringLiteral("Doklad")))
        l.equals(QStringLiteral("Vykony.Doklad"), m_c.text(QStringLiteral("Doklad")));
    dateRange(l, QStringLiteral("Vykony.Datum"));
    if (m_c.given(QStringLiteral("RhP")))
        l.equals(QStringLiteral("Vykony.RHPrac"), m_c.text(QStringLiteral("RhP")));
    l.add(QStringLiteral(")"));
    s.orderBy({{QStringLiteral("PacKlic"), QStringLiteral("PacKlic")},
               {QStringLiteral("Pacienti.IDPacienta"), QStringLiteral("IDPacienta")}});
    return s;
}

// The counts test the patient's and the referral's conditions as sets (each patient and referral tested
// once, and SQLite would otherwise test them once per procedure, the left joins kept in written order). The
// page keeps them on its joins: there the servers walk the procedures in the page's order and stop at the
// first rows, where a set makes SQLite fetch all its procedures and sort them.
OverviewStatement OverviewQueries::procedures() const
{
    // Built twice from the same criteria; the assertion checks that both forms bound the same
    // names and values, since the page's parameters serve the count body taken from the sets form.
    OverviewStatement page = procedures(false);
    OverviewStatement sets = procedures(true);
    Q_ASSERT(sets.params == page.params);
    page.countBody = sets.countBody;
    return page;
}

OverviewStatement OverviewQueries::procedures(bool sets) const
{
    OverviewStatement s;
    // VTypD folds every PorD above 1 into 9, the same grouping the Druh value "9" selects below.
    s.select = {QStringLiteral("Vykony.IDVykonu"), QStringLiteral("Vykony.PKZadanky"), QStringLiteral("Vykony.Datum"),
                QStringLiteral("Pacienti.RC"), QStringLiteral("Zadanky.DatumZad"), QStringLiteral("Vykony.KodZP"),
                QStringLiteral("Vykony.Poradi"), QStringLiteral("Vykony.Vykon"), QStringLiteral("Vykony.Pocet"),
                QStringLiteral("(Vykony.Pocet*Vykony.JMinuty) as Minuty"),
                QStringLiteral("(Vykony.Pocet*Vykony.JBody) as Body"), QStringLiteral("Vykony.RHPrac"),
                QStringLiteral("Vykony.Davka"), QStringLiteral("Vykony.PorD"), QStringLiteral("Vykony.Doklad"),
                QStringLiteral("Pracov.ICZ as VICZ"),
                QStringLiteral("(case when Vykony.PorD>1 then 9 else Vykony.PorD end) as VTypD")};
    s.body = {QStringLiteral("from Vykony"),
              QStringLiteral("left join Pacienti on Pacienti.IDPacienta=Vykony.PKPacienta"),
              QStringLiteral("left join Zadanky on Zadanky.IDZadanky=Vykony.PKZadanky"),
              QStringLiteral("left join Lekari on Lekari.ICZ=Zadanky.LekarICZ"),
              QStringLiteral("left join Pracov on Pracov.Kod=Vykony.RHPrac"), QStringLiteral("where 1=1")};
    Lines l(s, "v", sets);
    // ICZ is read from Pracov, which is joined through the procedure's staff code RHPrac.
    if (m_c.given(QStringLiteral("ICZ")))
        l.equals(QStringLiteral("Pracov.ICZ"), m_c.text(QStringLiteral("ICZ")));
    patientSubquery(l, PatientKey::Procedure);
    // The referral's conditions likewise as a set of referrals (the joined columns stay for the page).
    l.openSubquery(m_c.given(QStringLiteral("OdbOL"))
                       ? QStringLiteral("and Vykony.PKZadanky in (select Zadanky.IDZadanky from Zadanky "
                                        "join Lekari on Lekari.ICZ=Zadanky.LekarICZ where 1=1")
                       : QStringLiteral("and Vykony.PKZadanky in (select Zadanky.IDZadanky from Zadanky where 1=1"));
    // With sets off, these referral conditions read the joined Zadanky and Lekari columns, which
    // is why the body left-joins both tables.
    doctorConditions(l);
    diagnosis(l);
    if (m_c.flag(QStringLiteral("Novy")))
        l.add(QStringLiteral("and Zadanky.Novy=1"));
    nextVisit(l);
    closed(l);
    l.closeSubquery();
    if (m_c.given(QStringLiteral("KodZP")))
        l.equals(QStringLiteral("Vykony.KodZP"), m_c.text(QStringLiteral("KodZP")));
    if (m_c.given(QStringLiteral("Davka")))
        l.equals(QStringLiteral("Vykony.Davka"), m_c.text(QStringLiteral("Davka")));
    if (m_c.given(QStringLiteral("Vykon")))
        l.equals(QStringLiteral("Vykony.Vykon"), m_c.text(QStringLiteral("Vykon")));
    if (m_c.given(QStringLiteral("Doklad")))
        l.equals(QStringLiteral("Vykony.Doklad"), m_c.text(QStringLiteral("Doklad")));
    dateRange(l, QStringLiteral("Vykony.Datum"));
    const QString kind = m_c.text(QStringLiteral("Druh"));
    // Druh "0" and "1" match PorD exactly, "9" matches every PorD above 1, and any other value
    // leaves the kind unfiltered.
    if (kind == QLatin1String("0") || kind == QLatin1String("1"))
        l.equals(QStringLiteral("Vykony.PorD"), kind.toInt());
    else if (kind == QLatin1String("9"))
        l.add(QStringLiteral("and Vykony.PorD>1"));
    if (m_c.given(QStringLiteral("RhP")))
        l.equals(QStringLiteral("Vykony.RHPrac"), m_c.text(QStringLiteral("RhP")));
    // Cancelling entries (negative points) only when asked for by their procedure code.
    if (!m_c.given(QStringLiteral("Vykon")))
        l.add(QStringLiteral("and (Vykony.Pocet*Vykony.JBody)>=0"));
    // IDVykonu breaks ties between procedures of the same date.
    s.orderBy({{QStringLiteral("Vykony.Datum"), QStringLiteral("Datum"), true},
               {QStringLiteral("Vykony.IDVykonu"), QStringLiteral("IDVykonu"), true}});
    s.slimCount();
    return s;
}

OverviewStatement OverviewQueries::referrals(const QVariant& chainReferral) const
{
    // The same two-form build as procedures(): the rows keep the joined form, and the count body
    // comes from the subquery form.
    OverviewStatement page = referrals(chainReferral, false);
    OverviewStatement sets = referrals(chainReferral, true);
    Q_ASSERT(sets.params == page.params);
    page.countBody = sets.countBody;
    return page;
}

OverviewStatement OverviewQueries::referrals(const QVariant& chainReferral, bool sets) const
{
    OverviewStatement s;
    s.select = referralColumns(fullName(QStringLiteral("Pacienti")));
    s.body = referralTables() << QStringLiteral("where 1=1");
    Lines l(s, "z", sets);
    // Unlike procedures(), the doctor conditions stay on the Lekari join of referralTables() and
    // never go into a subquery.
    patientSubquery(l, PatientKey::Referral);
    doctorConditions(l);
    // Bound as given, null included; "=" against a null parameter is never true in SQL.
    if (hasDocumentChain())
        l.equals(QStringLiteral("Zadanky.IDZadanky"), chainReferral);
    diagnosis(l);
    if (m_c.flag(QStringLiteral("Novy")))
        l.add(QStringLiteral("and Zadanky.Novy=1"));
    if (m_c.given(QStringLiteral("KodZP")))
        l.equals(QStringLiteral("Zadanky.KodZP"), m_c.text(QStringLiteral("KodZP")));
    dateRange(l, QStringLiteral("Zadanky.DatumZad"));
    nextVisit(l);
    closed(l);
    if (m_c.given(QStringLiteral("RhP")))
        l.equals(QStringLiteral("Zadanky.KodPrac"), m_c.text(QStringLiteral("RhP")));
    s.slimCount();
    // With a next-visit day chosen, the page runs by visit time, then staff code, the order in
    // which the visits printout reads its rows.
    if (hasNextVisitDay())
        s.orderBy({{QStringLiteral("Zadanky.PristiReh"), QStringLiteral("PristiReh")},
                   {QStringLiteral("Zadanky.KodPrac"), QStringLiteral("KodPrac")},
                   {QStringLiteral("Zadanky.IDZadanky"), QStringLiteral("IDZadanky")}});
    else
        s.orderBy({{QStringLiteral("Zadanky.DatumZad"), QStringLiteral("DatumZad"), true},
                   {QStringLiteral("Zadanky.IDZadanky"), QStringLiteral("IDZadanky"), true}});
    return s;
}

OverviewStatement OverviewQueries::batches(const QVariant& chainBatch) const
{
    OverviewStatement s;
    s.select = {QStringLiteral("IDDavky"), QStringLiteral("Davka"), QStringLiteral("ICZ"), QStringLiteral("Druh"),
                QStringLiteral("Datum"), QStringLiteral("KodZP"), QStringLiteral("TypPoj"), QStringLiteral("Vykony"),
                QStringLiteral("Minuty"), QStringLiteral("Body"), QStringLiteral("HodBodu"),
                QStringLiteral("(Body*HodBodu) as HodKc"), QStringLiteral("Faktura"), QStringLiteral("CisFa")};
    s.body = {QStringLiteral("from DavkyZP"), QStringLiteral("where 1=1")};
    Lines l(s, "d");
    if (m_c.given(QStringLiteral("ICZ")))
        l.equals(QStringLiteral("ICZ"), m_c.text(QStringLiteral("ICZ")));
    // With a document number, the chain batch and any given Davka both apply, as two separate "="
    // lines.
    if (hasDocumentChain())
        l.equals(QStringLiteral("Davka"), chainBatch);
    if (m_c.given(QStringLiteral("KodZP")))
        l.equals(QStringLiteral("KodZP"), m_c.text(QStringLiteral("KodZP")));
    if (m_c.given(QStringLiteral("TypPoj")))
        l.equals(QStringLiteral("TypPoj"), m_c.text(QStringLiteral("TypPoj")));
    if (m_c.given(QStringLiteral("Davka")))
        l.equals(QStringLiteral("Davka"), m_c.text(QStringLiteral("Davka")));
    dateRange(l, QStringLiteral("Datum"));
    if (m_c.given(QStringLiteral("Druh")))
        l.equals(QStringLiteral("Druh"), m_c.text(QStringLiteral("Druh")));
    // As with closed referrals, only "A" and "N" filter on Faktura.
    const QString invoiced = m_c.text(QStringLiteral("Faktura"));
    if (invoiced == QLatin1String("A"))
        l.add(QStringLiteral("and Faktura=1"));
    else if (invoiced == QLatin1String("N"))
        l.add(QStringLiteral("and Faktura=0"));
    s.orderBy({{QStringLiteral("Davka"), QStringLiteral("Davka"), true},
               {QStringLiteral("IDDavky"), QStringLiteral("IDDavky"), true}});
    return s;
}

OverviewStatement OverviewQueries::invoices(const QVariant& chainInvoice) const
{
    OverviewStatement s;
    s.select = invoiceColumns(QStringLiteral("DavkyZP.TypPoj"));
    // An inner join: invoices whose batch is missing are left out here and listed by
    // invoicesWithoutBatch() instead.
    s.body = {QStringLiteral("from Faktury"), QStringLiteral("join DavkyZP on DavkyZP.Davka=Faktury.Davka"),
              QStringLiteral("where 1=1")};
    Lines l(s, "f");
    if (m_c.given(QStringLiteral("ICZ")))
        l.equals(QStringLiteral("Faktury.ICZ"), m_c.text(QStringLiteral("ICZ")));
    if (hasDocumentChain())
        l.equals(QStringLiteral("Faktury.CisFa"), chainInvoice);
    if (m_c.given(QStringLiteral("KodZP")))
        l.equals(QStringLiteral("Faktury.KodZP"), m_c.text(QStringLiteral("KodZP")));
    if (m_c.given(QStringLiteral("Davka")))
        l.equals(QStringLiteral("Faktury.Davka"), m_c.text(QStringLiteral("Davka")));
    if (m_c.given(QStringLiteral("TypPoj")))
        l.equals(QStringLiteral("DavkyZP.TypPoj"), m_c.text(QStringLiteral("TypPoj")));
    dateRange(l, QStringLiteral("Faktury.DatumVyst"));
    // Due on or before the Splatnost day, whatever the stored time: the bound is the next day,
    // exclusive.
    if (m_c.given(QStringLiteral("Splatnost")))
        l.add(QStringLiteral("and Faktury.DatumSplat<%1").arg(l.bind(m_c.date(QStringLiteral("Splatnost")).addDays(1))));
    const QString paid = m_c.text(QStringLiteral("Uhrazeno"));
    if (paid == QLatin1String("A"))
        l.add(QStringLiteral("and Faktury.Uhrada=1"));
    else if (paid == QLatin1String("N"))
        l.add(QStringLiteral("and Faktury.Uhrada=0"));
    s.orderBy({{QStringLiteral("Faktury.DatumVyst"), QStringLiteral("DatumVyst"), true},
               {QStringLiteral("Faktury.IDFaktury"), QStringLiteral("IDFaktury"), true}});
    return s;
}

OverviewStatement OverviewQueries::summary(SummaryOrder order) const
{
    // The points are summed per referral first, so each referral is one row and counting them needs no
    // "distinct" over the procedures.
    OverviewStatement s;
    // CeleJmeno here trims surname and first name separately and has no title, unlike fullName().
    s.select = {QStringLiteral("Pacienti.RC as RC"),
                QStringLiteral("rtrim(coalesce(Pacienti.Prijmeni,''))||' '||rtrim(coalesce(Pacienti.Jmeno,'')) as CeleJmeno"),
                QStringLiteral("Pacienti.KodZP"), QStringLiteral("count(*) as Pocet"), QStringLiteral("sum(r.Body) as Body")};
    // The derived table r holds one row per referral with its summed points; the inner join leaves
    // referrals without procedures out of both the count and the sum.
    s.body = {QStringLiteral("from Pacienti"),
              QStringLiteral("join Zadanky on Zadanky.PKPacienta=Pacienti.IDPacienta"),
              QStringLiteral("join (select Vykony.PKZadanky, sum(Vykony.Pocet*Vykony.JBody) as Body from Vykony "
                             "group by Vykony.PKZadanky) r on r.PKZadanky=Zadanky.IDZadanky"),
              QStringLiteral("where 1=1")};
    Lines l(s, "s");
    if (m_c.given(QStringLiteral("KodZP")))
        l.equals(QStringLiteral("Zadanky.KodZP"), m_c.text(QStringLiteral("KodZP")));
    dateRange(l, QStringLiteral("Zadanky.DatumZad"));
    s.body << QStringLiteral("group by Pacienti.RC, Pacienti.Prijmeni, Pacienti.Jmeno, Pacienti.KodZP");
    // Written straight to the body after the group by, and the next add() continues this having
    // clause; an add() placed before these lines would land in the where clause instead.
    s.body << QStringLiteral("having count(*)>%1").arg(l.bind(m_c.number(QStringLiteral("Pocet")).value_or(0)));
    // Example: Pocet 3 and Body 1000 list a patient with four referrals worth 1200 points in
    // total, but not one with three; unset thresholds of 0 keep every patient with positive
    // points.
    l.add(QStringLiteral("and sum(r.Body)>%1").arg(l.bind(m_c.number(QStringLiteral("Body")).value_or(0))));
    // All four orders fall back to RC, so equal counts, points or names are broken by birth
    // number.
    switch (order) {
    case SummaryOrder::ByCount: s.order = QStringLiteral("order by Pocet desc, Body desc, RC"); break;
    case SummaryOrder::ByPoints: s.order = QStringLiteral("order by Body desc, Pocet desc, RC"); break;
    case SummaryOrder::ByBirthNumber: s.order = QStringLiteral("order by RC"); break;
    case SummaryOrder::ByName: s.order = QStringLiteral("order by CeleJmeno, RC"); break;
    }
    return s;
}

OverviewStatement OverviewQueries::selectedPatients() const
{
    OverviewStatement s;
    // Only the ID is selected, for use as a set; the conditions match those of patientSubquery(),
    // bound under prefix "p".
    s.select = {QStringLiteral("Pacienti.IDPacienta")};
    s.body = {QStringLiteral("from Pacienti"), QStringLiteral("where 1=1")};
    Lines l(s, "p");
    patientConditions(l);
    if (m_c.given(QStringLiteral("TypPoj")))
        l.equals(QStringLiteral("Pacienti.TypPoj"), m_c.text(QStringLiteral("TypPoj")));
    return s;
}

OverviewStatement OverviewQueries::patientsWithoutReferrals() const
{
    OverviewStatement s;
    // No Lines object is made, so this statement binds no parameters and no criterion reaches it.
    s.select = patientColumns();
    s.body = {QStringLiteral("from Pacienti"),
              QStringLiteral("where not exists (select 1 from Zadanky where Zadanky.PKPacienta=Pacienti.IDPacienta)")};
    s.orderBy({{QStringLiteral("PacKlic"), QStringLiteral("PacKlic")},
               {QStringLiteral("Pacienti.IDPacienta"), QStringLiteral("IDPacienta")}});
    return s;
}

OverviewStatement OverviewQueries::referralsWithoutProcedures() const
{
    OverviewStatement s;
    s.select = referralColumns(fullName(QStringLiteral("Pacienti")));
    s.body = referralTables()
             << QStringLiteral("where not exists (select 1 from Vykony where Vykony.PKZadanky=Zadanky.IDZadanky)");
    s.orderBy({{QStringLiteral("CeleJmeno"), QStringLiteral("CeleJmeno")},
               {QStringLiteral("Zadanky.IDZadanky"), QStringLiteral("IDZadanky")}});
    s.slimCount();
    return s;
}

OverviewStatement OverviewQueries::invoicesWithoutBatch() const
{
    OverviewStatement s;
    // TypPoj is the literal '0', since there is no batch to read it from.
    s.select = invoiceColumns(QStringLiteral("'0'"));
    s.body = {QStringLiteral("from Faktury"),
              QStringLiteral("where not exists (select 1 from DavkyZP where DavkyZP.Davka=Faktury.Davka)")};
    s.orderBy({{QStringLiteral("Faktury.IDFaktury"), QStringLiteral("IDFaktury")}});
    return s;
}

} // namespace velmora
