#pragma once

#include "data/Database.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::reports {

// The formula types of the yearly decrees: UV the payment decree, KV the compensation decree.
enum class FormulaType
{
    UV2022,
    KV2022,
    UV2021,
    KV2021,
    UV2020,
    KV2020,
    UV2019
};

// Which diagnoses a set holds: three-character groups, ranges compared as text (bounds included) and
// single codes.
struct DiagnosisSet
{
    QStringList groups;
    std::vector<std::pair<QString, QString>> ranges;
    QStringList singles;

    bool isEmpty() const { return groups.isEmpty() && ranges.empty() && singles.isEmpty(); }
};

// One decree's parameters. Coefficients and the constant are in hundredths, the point value and its
// raise in haléře per point, so the whole computation stays in whole numbers.
struct LimitFormula
{
    FormulaType type;
    QString text;        // "2022 UV"
    QString description; // "Výpočet dle Úhradové vyhlášky MZ pro rok 2022"
    int pointValue = 0;  // haléře per point
    bool compensation = false;
    int kn1 = 0;             // when s1 < 0.5
    int kn2 = 0;             // when s2 > 0.14
    int kn3 = 0;             // when s3 > 0.05
    bool kn4Allowed = false; // 0.02 when further education is documented
    int raise = 0;           // added to the point value when s3 > 0.05
    int higherRaise = 0;     // when s3 > 0.07 (0: none)
    int constant = 0;        // c
    DiagnosisSet selected;   // VD1
    DiagnosisSet additional; // VD2
    DiagnosisSet excluded;   // VD3

    static const LimitFormula& of(FormulaType type);
    // The formula named by the text of the box (also the typed "2022 KV"); nothing for another text.
    static std::optional<FormulaType> parse(const QString& text);
    // The texts the box lists, in order.
    static QStringList listed();

    // The description of every formula, newest first, and of the table's columns, for the window.
    static QString descriptionText();

    // SQL that is 1 when any of `codes` (expressions giving a referral's diagnoses, trimmed and never
    // null) lies in `set`, else 0; binds its values into `params` under names starting with `prefix`.
    static QString flagSql(const DiagnosisSet& set, const QString& prefix, SqlParams& params,
                           const QStringList& codes);
};

} // namespace velmora::reports
