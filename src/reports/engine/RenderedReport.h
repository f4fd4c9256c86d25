#pragma once

#include "reports/engine/PageSetup.h"

#include <QString>

namespace velmora {

// A report ready for paper or PDF: the filled-in HTML and the page it wants.
struct RenderedReport
{
    QString name;
    QString html;
    PageSetup page;
};

} // namespace velmora
