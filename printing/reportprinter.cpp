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
    return {qRound(page.width() * kColumnsPerInch - 1), int(page.height() * kLinesPerInch)};
}

namespace {

// Paints the pages on `device`, whose resolution is `dpi`.
bool paintReport(QPagedPaintDevice &device, int dpi, const std::vector<ReportPage> &pages)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double column = dpi / kColumnsPerInch;
    const double line = dpi / kLinesPerInch;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        for (const RuleLine &rule : pages[p].rules) {
            painter.setPen(QPen(colourOf(rule.colour), dpi / 100.0));
            painter.drawLine(QPointF(rule.column1 * column, rule.line1 * line),
                             QPointF(rule.column2 * column, rule.line2 * line));
        }
        for (const TextRun &run : pages[p].texts) {
            const QFont font = reportFont(run.points, run.bold);
            painter.setFont(font);
            painter.setPen(colourOf(run.colour));
            const double ascent = QFontMetricsF(font, &device).ascent();
            painter.drawText(QPointF(run.column * column, run.line * line + ascent), run.text);
        }
    }
    return painter.end();
}

// The PDF that the printer would write, made in memory and then put in place whole by
// replaceFile: a writer on a file reports no failed or short write, and would leave a cut
// file on a full disk.
bool printToPdfFile(const QPrinter &printer, const std::vector<ReportPage> &pages)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        if (!paintReport(writer, printer.resolution(), pages))
            return false;
    }
    return replaceFile(printer.outputFileName(), pdf.data());
}

} // namespace

bool printReport(QPrinter &printer, const std::vector<ReportPage> &pages)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return printToPdfFile(printer, pages);
    return paintReport(printer, printer.resolution(), pages) && printer.printerState() != QPrinter::Error;
}

} // namespace velquor
