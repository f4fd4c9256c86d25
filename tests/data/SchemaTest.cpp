#include "data/Database.h"
#include "data/SchemaBuilder.h"
#include "support/TestDatabase.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestDatabase;

TEST(Schema, NewDatabaseHasTemplateRows)
{
    VELMORA_REQUIRE_ENGINE();
    TestDatabase t;
    EXPECT_EQ(t.db().scalar(QStringLiteral("select VerDat from VerDat"))->toInt(), 18);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from TypPoj"))->toInt(), 5);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from ZdrPoj"))->toInt(), 7);
    EXPECT_EQ(t.db().scalar(QStringLiteral("select Nazev from StatDiag where Radek='19'"))->toString(),
              QStringLiteral("Ostatní diagnózy"));
}
