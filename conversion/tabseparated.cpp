#include "tabseparated.h"

namespace velquor {

QString tabSeparatedCell(const QString &cell)
{
    // A quote inside a cell means nothing to a spreadsheet; one that starts it opens a quoted
    // cell, so it is quoted too.
    const bool quoted = cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) ||
                        cell.contains(QLatin1Char('\r')) || cell.startsWith(QLatin1Char('"'));
    if (!quoted)
        return cell;
    QString text = cell;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString tabSeparatedLine(const QStringList &cells)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        line += tabSeparatedCell(cells[i]);
    }
    return line + QLatin1String("\r\n");
}

} // namespace velquor
