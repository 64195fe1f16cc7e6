#pragma once

#include "conversion.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace velquor {

/// Colours of the report, by the numbers the printer knows them by.
enum class ReportColour { Black = 0, DarkBlue = 1, DarkRed = 4 };

/// A text placed on the printer's grid: columns of 1/12 inch, lines of 1/6 inch.
struct TextRun {
    double column;
    int line;
    double points;
    bool bold;
    ReportColour colour;
    QString text;
};

/// A ruled line on the same grid.
struct RuleLine {
    double column1, line1, column2, line2;
    ReportColour colour;
};

struct ReportPage {
    std::vector<TextRun> texts;
    std::vector<RuleLine> rules;
};

/// What the report shows and the size of the paper it goes on.
struct ReportInput {
    Pairs pairs;            ///< the decoded file's fields, in file order
    int answerColumn = 0;   ///< where the answers start
    QString fileName;
    QString directory;
    int printerWidth = 0;   ///< printable width in columns, less one
    int linesPerPage = 0;   ///< printable height in lines
};

inline const QString kReportTitle = QStringLiteral("Velquor version 1.2");

/// Lays the report out page by page: the boxed title, the file's name and directory, the
/// heading line, then each question with its answer broken into pieces near 50 characters.
std::vector<ReportPage> layoutReport(const ReportInput &input);

/// The pieces an answer is printed in, in order; together they hold every character.
QStringList answerPieces(const QString &answer);

} // namespace velquor
