#pragma once

#include "reportlayout.h"

class QPrinter;

namespace velquor {

/// The printer's page in grid units.
struct ReportGrid {
    int printerWidth = 0; ///< printable width in 1/12 inch columns, less one, rounded
    int linesPerPage = 0; ///< printable height in whole 1/6 inch lines
};
ReportGrid gridOf(const QPrinter &printer);

/// Paints the laid-out pages on `printer`; false when the printer could not be used.
bool paintReport(QPrinter &printer, const std::vector<ReportPage> &pages);

} // namespace velquor
