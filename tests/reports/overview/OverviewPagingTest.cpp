#include "OverviewFixture.h"

#include "data/Dataset.h"
#include "reports/overview/OverviewEngine.h"

#include <QSqlRecord>

using namespace velmora;
using velmora::test::OverviewPractice;

namespace {

class OverviewPaging : public OverviewPractice
{
protected:
    // The statements sent, without the driver's preparations and time-out settings.
    void record()
    {
        db().setRoundTripObserver([this](const QString& sql, const SqlParams& params) {
            if (!sql.startsWith(QLatin1String("prepare: ")) && !sql.startsWith(QLatin1String("deallocate: ")) &&
                !sql.startsWith(QLatin1String("set ")))
                sent.append({sql, params});
        });
    }
    void TearDown() override
    {
        if (t)
            db().setRoundTripObserver({});
    }
    QList<std::pair<QString, SqlParams>> sent;
};

TEST_F(OverviewPaging, APageOfManyRowsOpensWithItsFirstRowsOnlyAndReadsTheOthersAsShown)
{
    // Every procedure 125 times more: 630 procedures, 504 of them on the procedures page (the cancelling
    // entries are left out without a procedure code).
    ASSERT_TRUE(db().exec(QStringLiteral(
                              "insert into Vykony (PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, JMinuty, "
                              "JBody, RHPrac, PKDavky, PorD, Davka, Doklad) select a.PKPacienta, a.PKZadanky, a.KodZP, "
                              "a.Poradi, a.Datum, a.Vykon, a.Pocet, a.JMinuty, a.JBody, a.RHPrac, a.PKDavky, a.PorD, "
                              "a.Davka, a.Doklad from Vykony a, Vykony b, Vykony c, Vykony d"))
                        .ok());
    OverviewEngine engine(db(), true);
    record();
    ASSERT_TRUE(engine.confirm(OverviewCriteria::initial()).ok());

    // One statement counts and sums every page; each page then reads its first rows, no more than a page.
    ASSERT_EQ(sent.size(), 6);
    EXPECT_TRUE(sent[0].first.contains(QStringLiteral("cross join")));
    for (qsizetype i = 1; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i].first.toStdString());
        EXPECT_TRUE(sent[i].first.contains(QStringLiteral(" limit :vm_rows")));
        EXPECT_LE(sent[i].second.value(QStringLiteral(":vm_rows")).toInt(), 100);
        EXPECT_FALSE(sent[i].first.contains(QStringLiteral("offset")));
        EXPECT_FALSE(sent[i].first.contains(QStringLiteral("group by"))); // the summary waits
    }
    EXPECT_TRUE(engine.summaryWaiting());

    Dataset* procedures = engine.page(OverviewPage::Procedures);
    ASSERT_EQ(engine.totals().procedureRows, 504);
    EXPECT_EQ(procedures->recordCount(), 504);
    EXPECT_FALSE(engine.summaryWaiting()); // the totals asked for it

    // The last row, a row in the middle and the page after it: one page read each.
    for (int row : {503, 250, 350}) {
        SCOPED_TRACE(row);
        sent.clear();
        ASSERT_TRUE(procedures->moveTo(row));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_LE(sent[0].second.value(QStringLiteral(":vm_rows")).toInt(), 100);
    }
    db().setRoundTripObserver({});

    // Walked row by row, the page holds the rows of its statement in the statement's own order.
    QVariantList expected;
    const auto statement = engine.statement(OverviewPage::Procedures);
    auto q = db().query(statement->text(), statement->params);
    ASSERT_TRUE(q.ok()) << q.message().toStdString();
    while (q->next())
        expected << q->value(q->record().indexOf(QStringLiteral("IDVykonu")) >= 0 ? q->record().indexOf(QStringLiteral("IDVykonu"))
                                                                                   : q->record().indexOf(QStringLiteral("idvykonu")))
                        .toLongLong();
    QVariantList walked;
    for (bool more = procedures->first(); more; more = procedures->next())
        walked << procedures->value(QStringLiteral("IDVykonu")).toLongLong();
    EXPECT_EQ(walked, expected);
}

} // namespace
