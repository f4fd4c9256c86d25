#pragma once

#include "reports/LimitFormula.h"
#include "reports/Ratio.h"

#include <QDate>

namespace velmora::reports {

struct LimitInput
{
    QString facilityIcz;
    QString insurer;
    QDate referenceFrom;
    QDate referenceTo;
    QDate evaluatedFrom;
    QDate evaluatedTo;
    FormulaType type = FormulaType::UV2022;
    bool educationDocumented = false; // KN4 of the 2022 decrees
};

// What the reference period gives the evaluated one; amounts without the raised point value.
struct ReferenceFigures
{
    std::int64_t patients = 0;        // distinct birth numbers
    std::int64_t averagePatients = 0; // those without an additional diagnosis (VD2 = 0)
    std::int64_t averagePoints = 0;   // their points
    std::int64_t costlyPatients = 0;
    std::int64_t costlyPoints = 0;
    Ratio puroo;              // PUROo in haléře
    Ratio uhrmr;              // UHRMr in haléře
    std::int64_t popRefZ = 0; // POPrefZ
};

// The figures of the decree computation. Amounts are exact fractions of haléře; coefficients in
// hundredths; shares as fractions (0.5 = 1/2).
struct LimitResult
{
    ReferenceFigures reference;
    Ratio puroo; // with the raised point value
    Ratio uhrmr;
    Ratio uhrmh;
    std::int64_t patients = 0; // P
    std::int64_t popZpoZ = 0;
    std::int64_t popZpoMh = 0;
    std::int64_t plusDG = 0;
    Ratio s1;
    Ratio s2;
    Ratio s3;
    int kn1 = 0;
    int kn2 = 0;
    int kn3 = 0;
    int kn4 = 0;
    int constant = 0;
    Ratio factor; // F
    Ratio maxUhr;
    Ratio aktUhr;
    Ratio sharePercent;
    Ratio remainder;
};

} // namespace velmora::reports
