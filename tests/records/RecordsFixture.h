#pragma once

#include "records/RecordStore.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora::records::test {

// A small practice: the template insurers with 111 limited to 1000 Kč a year and 205 forbidding 21001,
// the private payer 900, one
// doctor, one diagnosis, staff 01 and 02, and the procedures in use with their limits:
//   21111  once a day            21113  twice a week         21001  no limits
//   21115  once a day and twice a week (two periods)
//   09555/09556/09557  age codes 21211/21213/21215/21217, 21221  exercise group LTV
//   21219  exercise group LTV, once a day                      99999  private
class Practice : public ::testing::Test
{
protected:
    static const QDate kToday;

    void SetUp() override;

    Database& db() { return t->db(); }
    int addPatient(const QString& rc, const QDate& born, const QString& kodZP = QStringLiteral("111"));
    Referral addReferral(int patientId, const QString& kodZP = QStringLiteral("111"),
                         const QDate& issued = QDate(2026, 1, 2));
    // A stored procedure, written directly; returns its id.
    int addProcedure(const Referral& r, const QString& code, const QDate& date, int count = 1, int porD = 0,
                     const QString& davka = QStringLiteral("000000"), int pkDavky = 0,
                     const QString& doklad = QStringLiteral("0000000"));
    // A new procedure as the card starts it, with the code, date and count typed in.
    ProcedureEntry newEntry(const Referral& r, const QString& code, const QDate& date, int count = 1);
    // An existing procedure opened for editing.
    ProcedureEntry editEntry(int id);
    Patient patient(int id);
    int count(const QString& sql, const SqlParams& params = {});

    std::optional<velmora::test::TestDatabase> t;
    int adult = 0; // born 1980
    Referral adultReferral;
};

} // namespace velmora::records::test
