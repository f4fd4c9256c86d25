#pragma once

#include "data/Result.h"

#include <QString>

namespace velmora {

// Paper, orientation and margins of a report, written by its layout as
//   <meta name="velmora-page" content="A4;portrait;margins=15">
// Items, separated by ";", in any order: A3, A4, A5 or Letter; portrait or landscape; margins=15
// (all sides, mm) or margins=top,right,bottom,left; pagenumbers=yes|no ("Strana 1 z 2" at the foot).
struct PageSetup
{
    enum class Orientation { Portrait, Landscape };

    QString paper = QStringLiteral("A4");
    Orientation orientation = Orientation::Portrait;
    double marginTop = 15, marginRight = 15, marginBottom = 15, marginLeft = 15; // mm
    bool pageNumbers = true;

    // The setup a layout asks for; defaults when it has no such meta element. The error says what is
    // wrong in plain Czech without naming the report.
    static Result<PageSetup> fromHtml(const QString& html);
    static Result<PageSetup> parse(const QString& content);

    bool operator==(const PageSetup&) const = default;
};

} // namespace velmora
