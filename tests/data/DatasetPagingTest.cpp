/*
 * Checks Dataset's ordered paging against the engine's own ORDER BY over 23 patients whose birth
 * dates and insurers repeat or are missing. Each test opens a Dataset with a key field, an order,
 * a small page and a small cache, then either compares the key at every row it visits with the
 * engine's list or counts the statements sent through the round-trip observer.
 */
#include "data/Dataset.h"
#include "data/Database.h"
#include "data/SchemaBuilder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

// Patients whose birth dates and insurers repeat and are sometimes missing, so an order has ties and
// NULLs, which each engine places in its own way.
class DatasetPaging : public ::testing::Test
{
protected:
    // Row i gets RC "80010" plus i in five digits (i=7 gives 8001000007). DatNar is left out when
    // i%5==2 (rows 2, 7, 12, 17, 22), otherwise its day is 1 + 7i mod 4, so days 1 to 4 repeat.
    // The insurer cycles 111, 205, none, 111.
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        const char* insurers[] = {"111", "205", nullptr, "111"};
        for (int i = 0; i < 23; ++i) {
            QVariantMap row = {{QStringLiteral("RC"), QStringLiteral("80010%1").arg(i, 5, 10, QLatin1Char('0'))},
                               {QStringLiteral("Prijmeni"), QStringLiteral("P%1").arg(i)}};
            if (i % 5 != 2)
                row.insert(QStringLiteral("DatNar"), QDate(1980, 1, 1 + (i * 7) % 4));
            if (insurers[i % 4])
                row.insert(QStringLiteral("KodZP"), QLatin1String(insurers[i % 4]));
            const Status s = SchemaBuilder::insertRow(db(), QStringLiteral("Pacienti"), row);
            ASSERT_TRUE(s.ok()) << s.message().toStdString();
        }
    }
    Database& db() { return t.db(); }

    // The keys in the order the engine itself gives them.
    QVariantList ordered(const QString& order)
    {
        QVariantList keys;
        // The statement is wrapped as subquery q, so the order strings use the same q. names as
        // the expected SQL.
        auto q = db().query(QStringLiteral("select q.IDPacienta from (%1) q order by %2").arg(kStatement, order));
        EXPECT_TRUE(q.ok()) << q.message().toStdString();
        while (q && q->next())
            keys << q->value(0).toLongLong();
        return keys;
    }

    // The RC prefix limits the statement to the 23 rows SetUp inserts.
    static inline const QString kStatement =
        QStringLiteral("select IDPacienta, RC, DatNar, KodZP from Pacienti where RC like '8001%'");
    TestDatabase t;
};

QVariant keyAt(Dataset& ds, int row)
{
    // An invalid QVariant when moveTo fails, so a missing row shows as a mismatch instead of the
    // previous row's key.
    return ds.moveTo(row) ? QVariant(ds.value(QStringLiteral("IDPacienta")).toLongLong()) : QVariant();
}

TEST_F(DatasetPaging, EveryWalkThroughThePagesMeetsTheRowsInTheEnginesOrder)
{
    const struct
    {
        std::vector<Dataset::OrderColumn> order;
        const char* sql;
    } orders[] = {
        {{{QStringLiteral("DatNar"), true}, {QStringLiteral("IDPacienta"), true}}, "q.DatNar desc, q.IDPacienta desc"},
        {{{QStringLiteral("DatNar"), false}, {QStringLiteral("IDPacienta"), false}}, "q.DatNar, q.IDPacienta"},
        {{{QStringLiteral("KodZP"), false}, {QStringLiteral("DatNar"), true}, {QStringLiteral("IDPacienta"), false}},
         "q.KodZP, q.DatNar desc, q.IDPacienta"},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.sql);
        const QVariantList expected = ordered(QLatin1String(o.sql));
        ASSERT_EQ(expected.size(), 23);
        // Pages of three rows, at most two kept: every walk reads pages again by seeking or by offset.
        const std::vector<std::vector<int>> walks = {
            [] { std::vector<int> w; for (int i = 0; i < 23; ++i) w.push_back(i); return w; }(),
            [] { std::vector<int> w; for (int i = 22; i >= 0; --i) w.push_back(i); return w; }(),
            {11, 12, 13, 10, 9, 22, 0, 17, 16, 15, 18, 5, 4, 3, 6},
        };
        for (size_t w = 0; w < walks.size(); ++w) {
            SCOPED_TRACE(w);
            Dataset ds(db());
            ASSERT_TRUE(ds.setKeyFields({QStringLiteral("IDPacienta")}).ok());
            ASSERT_TRUE(ds.setOrderedPaging(o.order).ok());
            // Pages of 3 rows with a 6-row cache keep at most two pages.
            ds.setPageSize(3);
            ds.setCacheLimit(6);
            ds.setSql(kStatement);
            // Only the backward walk gets the count in advance; recordCount must be 23 either way.
            if (w == 1)
                ds.setKnownRowCount(23);
            ASSERT_TRUE(ds.open().ok());
            ASSERT_EQ(ds.recordCount(), 23);
            for (int row : walks[w])
                EXPECT_EQ(keyAt(ds, row), expected[row]) << "row " << row;
        }
    }
}

TEST_F(DatasetPaging, OpeningReadsOnePageAndFindsRowsByCountingBeforeThem)
{
    Dataset ds(db());
    ASSERT_TRUE(ds.setKeyFields({QStringLiteral("IDPacienta")}).ok());
    ASSERT_TRUE(ds.setOrderedPaging({{QStringLiteral("RC"), true}, {QStringLiteral("IDPacienta"), true}}).ok());
    ds.setPageSize(5);
    ds.setSql(kStatement);
    QStringList sent;
    // Preparations and set statements are left out, so only statements that read rows or count are
    // recorded.
    db().setRoundTripObserver([&sent](const QString& sql, const SqlParams&) {
        if (!sql.startsWith(QLatin1String("prepare: ")) && !sql.startsWith(QLatin1String("set ")))
            sent << sql;
    });
    ASSERT_TRUE(ds.open().ok());
    // One page (and one row more, to know there is more) and the count.
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(ds.recordCount(), 23);
    EXPECT_EQ(ds.value(QStringLiteral("RC")).toString().trimmed(), QStringLiteral("8001000022"));

    sent.clear();
    // Under RC descending the rows run 22, 21, 20, 19, so the first RC beginning with 800100001 is
    // 8001000019, at recNo 3 counting from 0.
    ASSERT_TRUE(ds.locate(QStringLiteral("RC"), QStringLiteral("800100001")));
    EXPECT_EQ(ds.value(QStringLiteral("RC")).toString().trimmed(), QStringLiteral("8001000019"));
    EXPECT_EQ(ds.recNo(), 3);
    ASSERT_TRUE(ds.locateKey({ds.value(QStringLiteral("IDPacienta"))}));
    EXPECT_EQ(ds.recNo(), 3);
    // Both searches together take at most three statements.
    EXPECT_LE(sent.size(), 3);
    db().setRoundTripObserver({});

    // Read-only, whatever its table.
    EXPECT_FALSE(ds.canModify());
    // An order column carrying SQL text instead of a plain name is refused.
    EXPECT_FALSE(ds.setOrderedPaging({{QStringLiteral("RC desc; drop table Pacienti")}}).ok());
}

} // namespace
