#pragma once

#include "data/Result.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora {

class Database;

// Fills a new program database with a fictional practice for demonstrations and benchmarks: two
// facilities with their staff, referring doctors, code lists, patients with referrals and procedures
// over some years, the months before the last two billed in batches with invoices. The same options
// give the same practice on either engine. Rows go in by bulk writes, a transaction for the code lists,
// patients and referrals and one per month of procedures; the batches and invoices are made by the
// billing core as a user would make them.
class DemoPractice
{
public:
    struct Options
    {
        int patients = 1000;
        int years = 3;
        quint64 seed = 1;
        // The last day with procedures; the practice's history ends here and its last two months stay
        // unbilled.
        QDate today = QDate::currentDate();
    };

    struct Summary
    {
        int patients = 0;
        int referrals = 0;
        int procedures = 0;
        int doctors = 0;
        int batches = 0;
        int invoices = 0;
    };

    using ProgressFn = std::function<void(const QString&)>;

    DemoPractice(Database& db, Options options, ProgressFn progress = {});
    ~DemoPractice();
    DemoPractice(const DemoPractice&) = delete;
    DemoPractice& operator=(const DemoPractice&) = delete;

    // Refuses a database that already holds patients, facilities or staff.
    Result<Summary> create();

    static QString notEmptyMessage();

private:
    struct Plan;
    Status checkEmpty();
    Status writeCodeLists();
    Status writePeople();
    Status writeMonth(int month, Summary& summary);
    Status billMonth(const QDate& cutoff, int facility, const QStringList& payers, Summary& summary);
    void report(const QString& text) const;

    Database& m_db;
    Options m_options;
    ProgressFn m_progress;
    std::unique_ptr<Plan> m_plan;
    int m_analyzedProcedures = 0; // rows of Vykony when PostgreSQL last gathered statistics
};

} // namespace velmora
