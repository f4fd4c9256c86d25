#pragma once

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora::billing::test {

// A small practice written by hand: facility 11111111 (staff 01, 02) with its contract codes, a second
// facility 33333333 (staff 03), insurers 111 (1.05 Kč per point) and 205 (0.98), and three patients:
// two publicly insured (111, 205) and one with contractual insurance (type 2).
class Practice : public ::testing::Test
{
protected:
    static inline const QString kFacility = QStringLiteral("11111111");
    static inline const QString kOtherFacility = QStringLiteral("33333333");
    static inline const QDate kCutoff = QDate(2026, 3, 31);

    void SetUp() override;

    Database& db() { return t->db(); }
    // A procedure of `patient` (one of the patient ids below) on its referral.
    int addProcedure(int patient, const QDate& date, int count, int points,
                     const QString& staff = QStringLiteral("01"), int porD = 0, int minutes = 30);
    int count(const QString& sql, const SqlParams& params = {});
    QString text(const QString& sql, const SqlParams& params = {});

    std::optional<velmora::test::TestDatabase> t;
    int vzp = 0;      // insurer 111, type 1
    int cpzp = 0;     // insurer 205, type 1
    int contract = 0; // insurer 111, type 2

private:
    int addPatient(const QString& rc, const QString& kodZP, const QString& type);
    QMap<int, int> m_referral;
    QMap<int, QString> m_insurer;
};

} // namespace velmora::billing::test
