#pragma once

#include "data/Result.h"

#include <QDate>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace velmora {

// The criteria of one overview window: its own selection row, named after the columns of `Vyber`. Each
// window keeps its own, so a window sees exactly the criteria it confirmed whatever other windows or
// workstations select meanwhile.
class OverviewCriteria
{
public:
    enum class Kind
    {
        Text,
        Number,
        Date,
        Flag
    };
    struct Definition
    {
        QString name;
        Kind kind;
        int width = 0;        // texts: the column's width
        bool padZeros = false; // a shorter code of digits is padded on the left with "0"
    };

    // Every criterion, in the order the page queries apply them.
    static const std::vector<Definition>& definitions();
    static const Definition* definition(const QString& name);

    // What a new window starts with: no criterion, summary thresholds 1 referral and 0 points.
    static OverviewCriteria initial();
    // "Name=value" lines (dates as yyyy-mm-dd or dd.mm.yyyy, flags as 1/0 or A/N); "#" starts a comment.
    static Result<OverviewCriteria> parse(const QString& text);

    // Sets a criterion from what the user typed; a value that is not of the criterion's kind is refused,
    // naming the criterion as `shownAs` (the window's caption) or, without it, by its name.
    Status set(const QString& name, const QVariant& value, const QString& shownAs = {});
    QVariant value(const QString& name) const { return m_values.value(name); }
    // The trimmed text of a text criterion.
    QString text(const QString& name) const;
    std::optional<int> number(const QString& name) const;
    QDate date(const QString& name) const;
    bool flag(const QString& name) const;
    // A criterion counts when its value, trimmed of blanks, is not empty.
    bool given(const QString& name) const;

    // The criteria as a confirmed selection uses them: age bounds completed (a lone "from" goes up to 999,
    // a lone "to" starts at 0, negative ages are 0), a lone date stands for that day, codes of digits
    // padded, sex and the yes/no flags in capitals (a sex other than M or Z dropped). Birth numbers with
    // other characters than digits and ranges upside down are refused.
    Result<OverviewCriteria> normalised() const;

    bool operator==(const OverviewCriteria& other) const { return m_values == other.m_values; }

private:
    QVariantMap m_values;
};

} // namespace velmora
