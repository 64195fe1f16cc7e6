#pragma once

#include "reportlayout.h"

class QPagedPaintDevice;
class QPrinter;

namespace velquor {

/// The printer's page in grid units.
struct ReportGrid {
    int printerWidth = 0; ///< printable width in 1/12 inch columns, less one, rounded
    int linesPerPage = 0; ///< printable height in whole 1/6 inch lines
};
ReportGrid gridOf(const QPrinter &printer);

/// Prints the laid-out pages on `printer`; false when anything failed. A PDF file is written
/// through a temporary file that takes its place only once complete, so a failed print
/// leaves no partial file behind, and a target that is no regular file is refused.
bool printReport(QPrinter &printer, const std::vector<ReportPage> &pages);

} // namespace velquor
