#include "reportlayout.h"

#include "textcodec.h"

#include <algorithm>

namespace velquor {
namespace {

constexpr int kPieceWidth = 50;  // a piece's length before the search for its break
constexpr int kBreakReach = 20;  // how far past that a space is looked for
constexpr int kQuestionColumn = 10;
constexpr int kValueColumn = 30; // of the file name and the directory
constexpr int kFirstBodyLine = 4;
constexpr double kTitlePoints = 14;
constexpr double kBodyPoints = 8;

const QString kQuestionsHeading = QStringLiteral("Questions ???");
const QString kAnswersHeading = QStringLiteral("Answers...");

// Positions count from 1; a position past the end holds no character, so never a space.
bool isSpaceAt(const QString &text, int position)
{
    return position >= 1 && position <= text.size() && text[position - 1] == QLatin1Char(' ');
}

// The k in 1..20 for which `position(k)` is a space, or 0.
template <typename Position>
int findBreak(const QString &text, Position position)
{
    for (int k = 1; k <= kBreakReach; ++k)
        if (isSpaceAt(text, position(k)))
            return k;
    return 0;
}

// Places lines one under the other, going on at the top of a new page, under the heading,
// when the page is full.
class PageWriter {
public:
    PageWriter(const ReportInput &input) : input_(input), pages_(1) {}

    ReportPage &page() { return pages_.back(); }
    int line() const { return line_; }
    void setLine(int line) { line_ = line; }

    void text(double column, const QString &text, double points = kBodyPoints,
              ReportColour colour = ReportColour::Black)
    {
        page().texts.push_back({column, line_, points, true, colour, text});
    }
    void heading()
    {
        text(kQuestionColumn, kQuestionsHeading, kBodyPoints, ReportColour::DarkBlue);
        text(input_.answerColumn, kAnswersHeading, kBodyPoints, ReportColour::DarkBlue);
    }
    /// Moves to the next line, on a new page when this one is full.
    void newLine()
    {
        ++line_;
        if (input_.linesPerPage > 0 && line_ >= input_.linesPerPage) {
            pages_.emplace_back();
            line_ = 0;
            heading();
            line_ = 3; // the heading and two empty lines, as on the first page
        }
    }
    std::vector<ReportPage> take() { return std::move(pages_); }

private:
    const ReportInput &input_;
    std::vector<ReportPage> pages_;
    int line_ = 0;
};

} // namespace

QStringList answerPieces(const QString &answer)
{
    if (answer.size() / kPieceWidth == 0)
        return {answer};
    QStringList pieces;
    // The first piece ends before a space at 51..70; the next one begins with that space.
    int k = findBreak(answer, [](int k) { return kPieceWidth + k; });
    int length = k ? kPieceWidth - 1 + k : kPieceWidth + kBreakReach;
    pieces << answer.left(length);
    int start = length + 1; // 1-based position of the next piece
    // Each later piece ends before a space at 50..69 of its own and begins after it; a piece
    // with no space in reach is broken at 70, and the rest goes whole.
    while (start <= answer.size()) {
        k = findBreak(answer, [start](int k) { return start + kPieceWidth - 1 + k; });
        length = k ? kPieceWidth - 1 + k : kPieceWidth + kBreakReach;
        pieces << answer.mid(start - 1, length);
        start += k ? length + 1 : length;
    }
    return pieces;
}

std::vector<ReportPage> layoutReport(const ReportInput &input)
{
    PageWriter out(input);
    const int width = input.printerWidth;

    // The title in its box.
    out.setLine(1);
    out.text((width - kReportTitle.size()) / 2.0, kReportTitle, kTitlePoints);
    const double w = width;
    out.page().rules = {{4, 0, w, 0, ReportColour::DarkRed},
                        {4, 0, 4, 3, ReportColour::DarkRed},
                        {w, 0, w, 3, ReportColour::DarkRed},
                        {4, 3, w, 3, ReportColour::DarkRed}};

    out.setLine(kFirstBodyLine);
    out.text(kQuestionColumn, QStringLiteral("Filename"));
    out.text(kValueColumn, input.fileName);
    out.newLine();
    out.text(kQuestionColumn, QStringLiteral("Directory"));
    out.text(kValueColumn, input.directory);
    out.newLine();
    out.newLine();
    out.newLine();
    out.heading();
    out.newLine();
    out.newLine();
    out.newLine();

    for (const Pair &pair : input.pairs) {
        const QString question = textOf(pair.question);
        out.text(kQuestionColumn, question);
        // A question that reaches the answer column leaves it the line below.
        if (kQuestionColumn + question.size() >= input.answerColumn)
            out.newLine();
        for (const QString &piece : answerPieces(textOf(pair.answer))) {
            out.text(input.answerColumn, piece);
            out.newLine();
        }
    }
    return out.take();
}

} // namespace velquor
