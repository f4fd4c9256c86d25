#pragma once

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
class Dataset;
}

namespace velmora::test {

// A small practice written by hand, with known answers for the overview:
//   staff 01 (facility 11111111) and 02 (facility 22222222); doctors 12345678 (specialty 201) and
//   87654321 (301);
//   patients 8001011234 (a man of 40, insurer 111), 8552023456 (a woman of 70, 205), 0071010005 (a woman
//   of 25, contractual insurance, a referral without procedures), 9001015555 (no referral);
//   referrals, by date: 2026-01-05 (man, new, open, diagnosis M5400, next visit 10 March 9:30, staff 01),
//   2026-02-10 (man, doctor 87654321, closed, further diagnosis "M5%1", staff 02), 2026-01-20 (woman of 70,
//   insurer 205, G4400) and 2026-02-15 (woman of 25, M5400, no procedure);
//   procedures, by date: 01-10 (21221, 2 x 30 min x 100 points, regular batch 000101, document 0000011),
//   01-12 (21111, unbilled), 02-12 (21221 by staff 02, corrective batch 000102, document 0000012), 01-25
//   (3 x 21221 of insurer 205, unbilled), 01-26 (a cancelling entry of -100 points);
//   batches 000101 (facility 11111111, regular, invoiced by 000001) and 000102 (22222222, corrective, not
//   invoiced); invoices 000001 (525.00 Kč, unpaid) and 000002 (98.00 Kč, paid, of a batch that is gone).
class OverviewPractice : public ::testing::Test
{
public:
    // The rows of a page as a sorted list of one column's texts (dates as yyyy-MM-dd).
    static QStringList column(Dataset* page, const QString& field);

protected:
    void SetUp() override;
    Database& db() { return t->db(); }

    std::optional<TestDatabase> t;

private:
    QVariant insert(const QString& sql, const SqlParams& params);
};

} // namespace velmora::test
