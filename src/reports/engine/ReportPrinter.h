#pragma once

#include "data/Result.h"
#include "reports/engine/RenderedReport.h"

#include <memory>

class QPrinter;
class QWidget;

namespace velmora {

// Puts a filled-in report on paper, in the print preview or into a PDF; all three lay out the same HTML
// on the pages its layout asks for, with "Strana 1 z 2" at the foot unless the layout turns it off.
// The printer starts with the layout's page setup and keeps what the user sets in its dialogs for as
// long as this object lives.
class ReportPrinter
{
public:
    explicit ReportPrinter(RenderedReport report);
    ~ReportPrinter();
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    const RenderedReport& report() const { return m_report; }
    QPrinter& printer() { return *m_printer; }

    // Two-sided printing, as the facility parameter asks for it; the user may change it in the dialogs,
    // duplex() tells how the printer is set now.
    void setDuplex(bool twoSided);
    bool duplex() const;

    void preview(QWidget* parent = nullptr);
    // True when printed, false when the user cancelled the printer dialog.
    Result<bool> print(QWidget* parent = nullptr);
    Status savePdf(const QString& path) const;

    // Lays the report out on the pages `printer` is set to and paints them all.
    Status paint(QPrinter& printer) const;

private:
    void applyPage(QPrinter& printer) const;

    RenderedReport m_report;
    std::unique_ptr<QPrinter> m_printer;
    bool m_duplex = false;
};

} // namespace velmora
