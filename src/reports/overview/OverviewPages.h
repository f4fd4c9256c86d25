#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

enum class OverviewPage
{
    Patients,
    Referrals,
    Procedures,
    Batches,
    Invoices,
    Summary
};

// How a column's values are shown and exported.
enum class ColumnKind
{
    Text,
    Integer,
    Date,
    DateTime,
    Amount, // Kč with two decimals
    Flag    // "A" / "N"
};

struct OverviewColumn
{
    QString field;
    QString title;
    ColumnKind kind = ColumnKind::Text;
};

// The pages of the overview and the columns each shows. Users without full access never see the
// financial columns (points on the procedures and summary pages); the batches and invoices pages are
// theirs not at all.
class OverviewPages
{
public:
    static const std::vector<OverviewPage>& all();
    // "Pacienti", "Žádanky", ... as the page tabs read.
    static QString title(OverviewPage page);
    // The title, or the title without diacritics, in any letter case.
    static std::optional<OverviewPage> named(const QString& name);
    static std::vector<OverviewColumn> columns(OverviewPage page, bool fullAccess);
    static bool isFinancial(OverviewPage page);
    // The key each row of the page is fetched by; empty for the summary (read whole).
    static QString keyField(OverviewPage page);
};

} // namespace velmora
