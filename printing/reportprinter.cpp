/*
 * Paints laid-out pages as one job, either straight on the printer or into a PDF held in memory.
 * The device is opened by the first add(), or by finish() when nothing was added. After a failure
 * add() paints no more; finish() or cancel() then ends the job, and destruction without either
 * cancels it.
 */
#include "reportprinter.h"

#include "files.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace velquor {
namespace {

constexpr double kColumnsPerInch = 12;
constexpr double kLinesPerInch = 6;

QColor colourOf(ReportColour colour)
{
    switch (colour) {
    case ReportColour::DarkBlue:
        return QColor(0, 0, 128);
    case ReportColour::DarkRed:
        return QColor(128, 0, 0);
    case ReportColour::Black:
        break;
    }
    return Qt::black;
}

QFont reportFont(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping); // no ligatures: every letter is its own glyph
    return font;
}

} // namespace

ReportGrid gridOf(const QPrinter &printer)
{
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Inch);
    // The height is cut down so that a partial line does not count: 8 by 10.9 inches gives 95
    // columns and 65 lines.
    return {qRound(page.width() * kColumnsPerInch - 1), int(page.height() * kLinesPerInch)};
}

namespace {

// Paints `page` on `device`, whose resolution is `dpi`.
void paintPage(QPainter &painter, QPagedPaintDevice &device, int dpi, const ReportPage &page)
{
    const double column = dpi / kColumnsPerInch;
    const double line = dpi / kLinesPerInch;
    for (const RuleLine &rule : page.rules) {
        painter.setPen(QPen(colourOf(rule.colour), dpi / 100.0));
        painter.drawLine(QPointF(rule.column1 * column, rule.line1 * line), QPointF(rule.column2 * column, rule.line2 * line));
    }
    for (const TextRun &run : page.texts) {
        const QFont font = reportFont(run.points, run.bold);
        painter.setFont(font);
        painter.setPen(colourOf(run.colour));
        // drawText() places the baseline, while a run's line is the top of its text, so the ascent
        // is added. It is measured for the device, to match its resolution.
        const double ascent = QFontMetricsF(font, &device).ascent();
        painter.drawText(QPointF(run.column * column, run.line * line + ascent), run.text);
    }
}

} // namespace

// The device painted on: the printer, or for a PDF file a writer into memory, whose bytes
// replaceFile puts in place whole (a writer on a file reports no failed or short write, and
// would leave a cut file on a full disk).
struct ReportPrinting::Job {
    QPrinter &printer;
    // Members are destroyed in reverse order: the painter goes before the writer it paints on, and
    // the writer before the buffer it writes to.
    QBuffer pdf;
    std::unique_ptr<QPdfWriter> writer;
    QPagedPaintDevice *device = nullptr;
    QPainter painter;
    bool started = false;
    bool pagesPainted = false;
    bool failed = false;
    bool ended = false;

    explicit Job(QPrinter &p) : printer(p) {}
    bool toPdfFile() const { return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty(); }
    bool start()
    {
        started = true;
        if (toPdfFile()) {
            pdf.open(QIODevice::WriteOnly);
            writer = std::make_unique<QPdfWriter>(&pdf);
            writer->setPageLayout(printer.pageLayout());
            // paintPage() scales by the printer's resolution whichever device is used, so the
            // writer must share it or the grid would come out at the wrong size.
            writer->setResolution(printer.resolution());
            writer->setTitle(printer.docName());
            writer->setCreator(printer.creator());
            device = writer.get();
        } else {
            device = &printer;
        }
        return painter.begin(device);
    }
};

ReportPrinting::ReportPrinting(QPrinter &printer) : job_(std::make_unique<Job>(printer)) {}

ReportPrinting::~ReportPrinting()
{
    if (!job_->ended)
        cancel();
}

bool ReportPrinting::add(const std::vector<ReportPage> &pages)
{
    Job &job = *job_;
    if (job.failed || job.ended)
        return false;
    if (!job.started && !job.start()) {
        job.failed = true;
        return false;
    }
    for (const ReportPage &page : pages) {
        // Opening the device already gives the first page. The flag outlasts the call, so a later
        // part also starts on a new page.
        if (job.pagesPainted && !job.device->newPage()) {
            job.failed = true;
            return false;
        }
        paintPage(job.painter, *job.device, job.printer.resolution(), page);
        job.pagesPainted = true;
    }
    return true;
}

bool ReportPrinting::finish()
{
    Job &job = *job_;
    if (job.ended)
        return false;
    if (!job.started && !job.start())
        job.failed = true;
    job.ended = true;
    // The failure flag is tested last so that an active painter is ended even after a failed page;
    // it must let go of the writer before that is destroyed below.
    const bool painted = job.painter.isActive() && job.painter.end() && !job.failed;
    if (job.writer) {
        job.writer.reset(); // the PDF's last bytes
        // The target file is touched only when all the painting succeeded.
        return painted && replaceFile(job.printer.outputFileName(), job.pdf.data());
    }
    return painted && job.printer.printerState() != QPrinter::Error;
}

void ReportPrinting::cancel()
{
    Job &job = *job_;
    if (job.ended)
        return;
    job.ended = true;
    // Aborted while the painter is still active, because ending it first would complete the job.
    if (!job.writer && job.started)
        job.printer.abort(); // what the spooler has of the job goes
    if (job.painter.isActive())
        job.painter.end();
    job.writer.reset(); // the PDF in memory, never put in place
}

bool printReport(QPrinter &printer, const std::vector<ReportPage> &pages)
{
    ReportPrinting printing(printer);
    // When add() fails, finish() is skipped and the destructor cancels the job.
    return printing.add(pages) && printing.finish();
}

} // namespace velquor
