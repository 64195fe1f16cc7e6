#include "reportprinter.h"

#include <QPainter>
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

bool paintReport(QPrinter &printer, const std::vector<ReportPage> &pages)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double column = printer.resolution() / kColumnsPerInch;
    const double line = printer.resolution() / kLinesPerInch;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0 && !printer.newPage())
            break; // what was printed goes to the printer
        for (const RuleLine &rule : pages[p].rules) {
            painter.setPen(QPen(colourOf(rule.colour), printer.resolution() / 100.0));
            painter.drawLine(QPointF(rule.column1 * column, rule.line1 * line),
                             QPointF(rule.column2 * column, rule.line2 * line));
        }
        for (const TextRun &run : pages[p].texts) {
            const QFont font = reportFont(run.points, run.bold);
            painter.setFont(font);
            painter.setPen(colourOf(run.colour));
            const double ascent = QFontMetricsF(font, &printer).ascent();
            painter.drawText(QPointF(run.column * column, run.line * line + ascent), run.text);
        }
    }
    return painter.end();
}

} // namespace velquor
