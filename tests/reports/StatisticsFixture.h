#pragma once

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora::reports::test {

// A small practice written by hand: facility 11111111 with two staff (01, 02) and a staff count of
// 2.00 in its parameters, staff 03 of facility 33333333 that has no parameters row, and procedures in
// use of each statistical group, one private ("999") and one with the coefficients 1/3.
class StatisticsFixture : public ::testing::Test
{
protected:
    static inline const QString kFacility = QStringLiteral("11111111");
    static inline const QString kBareFacility = QStringLiteral("33333333");

    void SetUp() override;

    Database& db() { return t->db(); }
    int addPatient(const QString& rc, const QString& type = QStringLiteral("1"));
    int addReferral(int patient, const QString& diagnosis, const QDate& date, bool fresh = false,
                    bool closed = false, const QString& staff = QStringLiteral("01"),
                    const QString& insurer = QStringLiteral("111"));
    // `when` may carry a time of day.
    int addProcedure(int referral, const QString& code, const QDateTime& when, int count, int minutes,
                     int points, const QString& staff = QStringLiteral("01"));
    int addBatch(const QDate& date);
    void putIntoBatch(int procedure, int batch);
    void run(const QString& sql, const SqlParams& params = {});

    std::optional<velmora::test::TestDatabase> t;
};

} // namespace velmora::reports::test
