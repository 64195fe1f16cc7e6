#pragma once

#include "reportlayout.h"

#include <memory>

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

/// One report printed a part at a time, each part starting a page: the reports of many files
/// as one print job, laid out one after the other so that no more than one is held. A PDF
/// file is put in place whole by finish(); cancel(), or an end without finish(), prints
/// nothing on a printer that can take it back and leaves no file.
class ReportPrinting {
public:
    explicit ReportPrinting(QPrinter &printer);
    ~ReportPrinting();
    ReportPrinting(const ReportPrinting &) = delete;
    ReportPrinting &operator=(const ReportPrinting &) = delete;

    /// Paints `pages` after those added before; false, and nothing more painted, once
    /// anything failed.
    bool add(const std::vector<ReportPage> &pages);
    /// Ends the job; false when anything failed.
    bool finish();
    /// Ends the job printing nothing.
    void cancel();

private:
    struct Job;
    std::unique_ptr<Job> job_;
};

} // namespace velquor
