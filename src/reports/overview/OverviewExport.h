#pragma once

#include "reports/overview/OverviewPages.h"
#include "reports/overview/OverviewStatement.h"

#include <optional>

namespace velmora {

// A page of the overview written to a spreadsheet: the Czech column titles in the first row, then every
// row of the page's statement read again from the server one by one (a page of a million procedures is
// never held in memory). XLSX cells keep their kinds: dates as dates, amounts as numbers shown with two
// decimals. CSV is written for Czech spreadsheets: UTF-8 with a byte-order mark, ";" between values,
// dates as dd.mm.yyyy and amounts with a decimal comma. The file appears only when complete.
class OverviewExport
{
public:
    enum class Format
    {
        Xlsx,
        Csv
    };

    // By the file's extension (".xlsx", ".csv"); empty for anything else.
    static std::optional<Format> formatOf(const QString& path);

    // Returns the number of rows written.
    static Result<qint64> write(Database& db, const OverviewStatement& statement,
                                const std::vector<OverviewColumn>& columns, const QString& sheetTitle,
                                Format format, const QString& path);
};

} // namespace velmora
