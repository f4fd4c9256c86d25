#pragma once

#include <QColor>
#include <QString>

namespace velmora::records {

// How a card is opened: whose it is, its layout and colour, and where it starts.
struct CardOptions
{
    QString staffCode;                    // "03"
    QString layout = QStringLiteral("1"); // "0" Původní, "1" Klasik, "2" Zoom
    QColor colour = QColor(0xF0, 0xF0, 0xF0);
    QString rights = QStringLiteral("U");
    QString programDir;
    int locatePatientId = 0;
    int locateReferralId = 0;
    int locateProcedureId = 0;
};

} // namespace velmora::records
