#pragma once

#include <QString>

namespace velmora {

class Database;

// The names shown beside the codes typed as criteria: a patient, doctor or staff member (title, surname,
// first name, cut to 30 characters), a specialty (45), a diagnosis, an insurer's abbreviation, a
// facility. Empty when nothing has the code.
class OverviewNames
{
public:
    static QString of(Database& db, const QString& criterion, const QString& code);
    // What the facility label says with no facility chosen.
    static QString wholePractice();
};

} // namespace velmora
