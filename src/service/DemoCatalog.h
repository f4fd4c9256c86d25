#pragma once

#include <span>

namespace velmora::DemoCatalog {

// The fixed material a generated demonstration practice is made of: Czech names, towns with their
// postal codes, streets, diagnoses of a rehabilitation practice, specialties, insurers' point values and
// the procedure list. Everything is fictional except the public code lists it imitates.

// A surname as "Novák" (the female form made by the usual rule) or "Hájek|Hájková" where it is not.
std::span<const char* const> surnames();
std::span<const char* const> maleFirstNames();
std::span<const char* const> femaleFirstNames();
std::span<const char* const> streets();

struct Town
{
    const char* postalCode;
    const char* name;
};
std::span<const Town> towns();

struct Diagnosis
{
    const char* code;
    const char* name; // at most 25 characters, the width of the code list
};
std::span<const Diagnosis> diagnoses();

struct Specialty
{
    const char* code;
    const char* name;
    int doctorShare; // how many of every hundred referring doctors have it
};
std::span<const Specialty> specialties();

struct Insurer
{
    const char* code;
    int patientShare; // per thousand patients
    const char* pointValue;
    const char* district; // null: none
    const char* abbreviation; // only for the payers that the new database does not have
    const char* name;
    const char* street;
    const char* postalCode;
    const char* town;
};
// The seven public insurers of a new database first, then private payers (codes from 900).
std::span<const Insurer> insurers();

enum class CodeKind
{
    Assessment,       // kinesiological examination
    Exercise,         // therapeutic exercise (reported as LTV)
    PhysicalTherapy,  // physical therapy and soft techniques
    Private           // paid by private payers only
};

struct ProcedureCode
{
    const char* code;
    const char* description;
    CodeKind kind;
    int minutes;
    int points;
    // Frequency limits as the procedure list keeps them: at most max applications in count periods.
    int max1, count1;
    const char* period1;
    int max2, count2;
    const char* period2;
    const char* group; // statistics group (Vykaz), 3 characters
};
std::span<const ProcedureCode> procedureCodes();

} // namespace velmora::DemoCatalog
