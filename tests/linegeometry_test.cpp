// The decoded pairs as display lines without a widget: rows as tall as their taller side,
// lines read in pieces as they read whole, estimates where nothing is broken yet, where a view
// can stand and how it moves, and which of the find's places lie on a line.

#include "linegeometry.h"

#include <QFont>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>
#include <random>

namespace velquor::test {
namespace {

constexpr int kQuestion = 0;
constexpr int kAnswer = 1;
constexpr int kWide = 100000; // no line of these texts is wrapped at this width

// A text of `lines` short lines.
QByteArray linesOf(int lines, const char *stem = "line")
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += (i ? "\n" : "") + QByteArray(stem) + QByteArray::number(i);
    return text;
}

class LineGeometryTest : public ::testing::Test {
protected:
    void use(Pairs rows, int questionWidth = kWide, int answerWidth = kWide, bool questionsShown = true)
    {
        pairs = std::move(rows);
        lines.reset();
        lines.setFont(QFont());
        lines.setWidths(questionWidth, answerWidth);
        lines.setQuestionsShown(questionsShown);
    }
    // Four rows of 10, 1, 30 and 1 lines; the first question is 2 lines.
    void useTall()
    {
        use({{linesOf(2), linesOf(10)}, {"b", "one"}, {"c", linesOf(30)}, {"d", "last"}});
        ASSERT_EQ(lines.exactRowLines(0), 10);
        ASSERT_EQ(lines.exactRowLines(2), 30);
    }
    // Three rows, the first of 51 lines estimated at twice as many: each CR LF counts twice.
    void useOverestimated() { use({{"q", QByteArray("\r\n").repeated(50)}, {"next", "row"}, {"last", "row"}}); }

    Pairs pairs;
    LineGeometry lines{pairs};
};

TEST_F(LineGeometryTest, ARowIsAsTallAsItsTallerShownSide)
{
    struct Case {
        int question, answer;
        bool questionsShown;
        qint64 rowLines;
    } const cases[] = {
        {1, 1, true, 1}, {3, 1, true, 3}, {1, 5, true, 5}, {5, 2, false, 2}, {0, 0, true, 1}, {0, 4, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.question << " and " << c.answer << " lines, questions shown "
                                        << c.questionsShown);
        use({{linesOf(c.question), linesOf(c.answer)}, {"x", "y"}}, kWide, kWide, c.questionsShown);
        EXPECT_EQ(lines.exactRowLines(0), c.rowLines);
        lines.breakRow(1);
        lines.refreshTops();
        EXPECT_EQ(lines.tops(), (std::vector<qint64>{0, c.rowLines, c.rowLines + 1}));
        for (const auto &[line, row] : {std::pair<qint64, int>{-1, 0}, {0, 0}, {c.rowLines - 1, 0}, {c.rowLines, 1}, {c.rowLines + 5, 1}})
            EXPECT_EQ(lines.rowOfLine(line), row) << "line " << line;
    }
}

TEST_F(LineGeometryTest, LinesReadInPiecesAndAtRandomAreTheLinesOfTheWholeText)
{
    // Words of every length, one wider than a line, line ends of each kind: more lines than
    // a few marks hold, at widths that wrap them.
    std::mt19937 random(35);
    const QByteArray words[] = {"a", "word", "G\xc3\xa4nsef\xc3\xbc\xc3\x9f" "chen", "  ", "\t", "\n", "\r\n", "\r",
                                QByteArray(120, 'w')};
    QByteArray text;
    while (text.size() < 20000) {
        text += words[random() % std::size(words)];
        if (random() % 3)
            text += ' ';
    }
    for (const int width : {80, 200, 333}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        use({{"q", text}}, width, width);
        const qint64 count = lines.exactRowLines(0);
        ASSERT_GT(count, 300);
        std::vector<QString> whole;
        for (qint64 line = 0; line < count; ++line)
            whole.push_back(lines.lineText(0, kAnswer, line));
        use({{"q", text}}, width, width); // nothing found yet
        std::vector<qint64> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<QString> pieces(order.size());
        for (const qint64 line : order)
            pieces[std::size_t(line)] = lines.lineText(0, kAnswer, line);
        EXPECT_EQ(pieces, whole);
        EXPECT_EQ(lines.exactRowLines(0), count);
    }
}

TEST_F(LineGeometryTest, NothingIsReadOutsideACellsLines)
{
    use({{"q", linesOf(3)}});
    EXPECT_EQ(lines.lineText(0, kAnswer, 2), QStringLiteral("line2"));
    EXPECT_TRUE(lines.lineText(0, kAnswer, 3).isEmpty());
    EXPECT_TRUE(lines.lineText(0, kAnswer, 1000).isEmpty()); // far past the marks
    int called = 0;
    lines.forLines(0, kAnswer, -1, 3, [&](const DisplayLine &, qint64) { ++called; });
    lines.forLines(0, kAnswer, -100, 200, [&](const DisplayLine &, qint64) { ++called; });
    EXPECT_EQ(called, 0);
}

TEST_F(LineGeometryTest, ACellNotBrokenIsEstimatedAndTheTopsFollowWhatIsFound)
{
    // Each CR LF counts twice in the estimate and is one line end: 101 lines taken for 51.
    use({{"q", QByteArray("\r\n").repeated(50)}, {"next", "row"}});
    lines.refreshTops();
    const qint64 estimated = lines.tops()[1];
    EXPECT_GE(estimated, 100);
    lines.breakRow(0);
    lines.refreshTops();
    EXPECT_EQ(lines.tops(), (std::vector<qint64>{0, 51, 52}));

    // A cell broken as far as a line end that closes its text: the empty line after it is
    // still to come.
    use({{"q", "abc\n"}});
    lines.breakTo(0, kAnswer, 1);
    EXPECT_EQ(lines.cellLines(0, kAnswer), 2);
    EXPECT_EQ(lines.exactRowLines(0), 2);

    // Hiding the questions gives the rows the answers' heights.
    use({{linesOf(7), "a"}});
    lines.refreshTops();
    EXPECT_EQ(lines.tops().back(), 7);
    lines.setQuestionsShown(false);
    lines.refreshTops();
    EXPECT_EQ(lines.tops().back(), 1);

    // A new width estimates again what is not broken yet: at half the width, near twice the lines.
    use({{"q", QByteArray("word ").repeated(400)}, {"next", "row"}}, kWide, 400);
    lines.refreshTops();
    const qint64 wide = lines.tops()[1];
    lines.setWidths(kWide, 200);
    lines.refreshTops();
    EXPECT_GT(lines.tops()[1], wide * 3 / 2);

    // At no width at all, a column squeezed shut, each character is a line of its own.
    use({{"q", QByteArray(200, 'w')}}, kWide, 0);
    EXPECT_GE(lines.cellLines(0, kAnswer), 200);
}

TEST_F(LineGeometryTest, ANewWidthFontOrTextBreaksTheLinesAgain)
{
    const QByteArray text = QByteArray("word ").repeated(200);
    use({{"q", text}}, kWide, 100);
    const qint64 narrow = lines.exactRowLines(0);
    EXPECT_FALSE(lines.setWidths(kWide, 100)); // the same widths keep what was found
    EXPECT_TRUE(lines.setWidths(kWide, 400));
    const qint64 wide = lines.exactRowLines(0);
    EXPECT_LT(wide * 3, narrow);
    QFont larger;
    larger.setPointSizeF(larger.pointSizeF() * 2);
    lines.setFont(larger);
    EXPECT_GT(lines.exactRowLines(0), wide * 3 / 2);
    lines.refreshTops();
    pairs[0].answer = "short";
    lines.measureRow(0);
    lines.refreshTops();
    EXPECT_EQ(lines.tops(), (std::vector<qint64>{0, 1}));
    EXPECT_EQ(lines.exactRowLines(0), 1);
}

TEST_F(LineGeometryTest, TheLineOfAByteIsTheLineThatHoldsIt)
{
    use({{"q", "aa\nbb\ncc"}, {"q", linesOf(200)}});
    const QByteArray &deep = pairs[1].answer;
    struct Case {
        int row;
        qsizetype offset;
        qint64 line;
    } const cases[] = {
        {0, 0, 0}, {0, 2, 0}, {0, 3, 1}, {0, 7, 2}, {0, 8, 2}, {0, -5, 0},
        {1, deep.indexOf("line150"), 150}, {1, deep.indexOf("line64"), 64}, {1, deep.indexOf("line63") + 2, 63},
        {1, deep.size(), 199},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lines.lineAtOffset(c.row, kAnswer, c.offset), c.line) << c.row << " at " << c.offset;
}

TEST_F(LineGeometryTest, AViewStandsInsideTheRowsAndEndsWithTheLastLineAtTheBottom)
{
    useTall(); // 42 lines: rows from 0, 10, 11 and 41
    constexpr qint64 inView = 6, page = 5;
    struct Case {
        LinePosition top, settled;
    } const cases[] = {
        {{0, 0}, {0, 0}},   {{0, 9}, {0, 9}},  {{0, 50}, {0, 9}}, // inside its row
        {{-3, 0}, {0, 0}},  {{9, 0}, {2, 26}},                    // inside the rows
        {{2, 20}, {2, 20}}, {{2, 28}, {2, 26}}, {{3, 0}, {2, 26}}, // past the end
    };
    for (const Case &c : cases) {
        const LinePosition settled = lines.settled(c.top, inView, page);
        EXPECT_EQ(settled, c.settled) << "from row " << c.top.row << " line " << c.top.line << ": row " << settled.row
                                      << " line " << settled.line;
    }
    EXPECT_EQ(lines.endAtBottom(3, page), (LinePosition{2, 26}));
    EXPECT_EQ(lines.endAtBottom(1, page), (LinePosition{0, 6}));
    EXPECT_EQ(lines.endAtBottom(0, 12), (LinePosition{0, 0})); // shorter than the page

    // A row estimated taller than it is: its lines in view are found before the top is kept in it.
    useOverestimated();
    EXPECT_EQ(lines.settled({0, 80}, inView, page), (LinePosition{0, 48}));

    use({{"a", "b"}, {"c", "d"}}); // two lines and a page of five: the top is the top
    EXPECT_EQ(lines.settled({1, 0}, inView, page), (LinePosition{0, 0}));
    const LineGeometry unsettled{pairs}; // before any tops are brought up to date: the first line
    EXPECT_EQ(unsettled.lineOf({0, 0}), 0);
    pairs.clear(); // the file closed: no rows, no lines
    lines.reset();
    EXPECT_EQ(lines.settled({2, 3}, inView, page), (LinePosition{0, 0}));
    EXPECT_EQ(lines.tops(), std::vector<qint64>{0});
}

TEST_F(LineGeometryTest, AMoveByLinesCrossesRowsAndStopsAtTheEnds)
{
    useTall();
    struct Case {
        LinePosition from;
        qint64 lines;
        LinePosition to;
    } const cases[] = {
        {{0, 0}, 3, {0, 3}},  {{0, 8}, 3, {2, 0}}, {{2, 0}, -1, {1, 0}},  {{2, 0}, -2, {0, 9}},
        {{1, 0}, 0, {1, 0}},  {{0, 2}, -5, {0, 0}}, {{3, 0}, 100, {3, 100}}, {{2, 29}, 1, {3, 0}},
    };
    for (const Case &c : cases) {
        const LinePosition to = lines.moved(c.from, c.lines);
        EXPECT_EQ(to, c.to) << "row " << c.from.row << " line " << c.from.line << " by " << c.lines << ": row "
                            << to.row << " line " << to.line;
    }
    // A row estimated taller than it is counts its true lines when a move enters it, from below or above.
    for (const Case &c : {Case{{1, 0}, -1, {0, 50}}, Case{{0, 0}, 52, {2, 0}}}) {
        useOverestimated();
        const LinePosition to = lines.moved(c.from, c.lines);
        EXPECT_EQ(to, c.to) << "row " << c.from.row << " by " << c.lines << ": row " << to.row << " line " << to.line;
    }
}

TEST_F(LineGeometryTest, DeepInATallRowItsQuestionIsHeldAtTheTop)
{
    useTall();
    struct Case {
        LinePosition top;
        int row, side;
        qint64 first;
    } const cases[] = {
        {{0, 0}, 0, kQuestion, 0}, {{0, 5}, 0, kQuestion, 0}, {{0, 9}, 0, kQuestion, 1},
        {{0, 5}, 0, kAnswer, 5},   {{0, 5}, 1, kQuestion, 0}, {{1, 0}, 0, kQuestion, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lines.shownFirstLine(c.top, c.row, c.side), c.first)
            << "top " << c.top.row << "/" << c.top.line << ", row " << c.row << " side " << c.side;
    // A question taller than its row, as when the questions are not shown, stays where the row is.
    use({{linesOf(20), linesOf(10)}}, kWide, kWide, false);
    EXPECT_EQ(lines.shownFirstLine({0, 5}, 0, kQuestion), 5);
    // Only the question is held: an answer shorter than its question goes up with the row.
    use({{linesOf(20), linesOf(10)}});
    EXPECT_EQ(lines.shownFirstLine({0, 5}, 0, kAnswer), 5);
}

TEST_F(LineGeometryTest, APlaceIsAtOrAfterTheTopByItsRowAndLine)
{
    useTall();
    const QByteArray &answer = pairs[0].answer;
    struct Case {
        LinePosition top;
        FoundText place;
        bool after;
    } const cases[] = {
        {{0, 0}, {0, kAnswer, 0, 1}, true},
        {{0, 3}, {0, kAnswer, answer.indexOf("line3"), 0}, true},
        {{0, 3}, {0, kAnswer, answer.indexOf("line2") + 2, 0}, false},
        {{0, 5}, {0, kQuestion, 0, 1}, false}, // the question has no line at the top
        {{0, 9}, {1, kQuestion, 0, 1}, true},
        {{2, 0}, {1, kAnswer, 0, 1}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lines.isAtOrAfter(c.top, c.place), c.after)
            << "top " << c.top.row << "/" << c.top.line << ", place in row " << c.place.row << " at " << c.place.begin;
}

TEST_F(LineGeometryTest, TheFindsPlacesOnALineAreThoseThatShareItsBytes)
{
    // The last place ends where the line after it starts, and shares no byte with it.
    use({{"q", "abc def abc\nabc"}, {"r", "abc"}, {"s", "ab\ncd"}});
    const std::vector<FoundText> found = {
        {0, kQuestion, 0, 1}, {0, kAnswer, 0, 3}, {0, kAnswer, 8, 11}, {0, kAnswer, 9, 14},
        {0, kAnswer, 12, 15}, {1, kAnswer, 0, 3}, {2, kAnswer, 0, 3},
    };
    struct Case {
        int row, side;
        qint64 line;
        std::size_t first, last;
    } const cases[] = {
        {0, kQuestion, 0, 0, 1}, {0, kAnswer, 0, 1, 4}, {0, kAnswer, 1, 3, 5}, {1, kAnswer, 0, 5, 6},
        {1, kQuestion, 0, 5, 5}, {2, kAnswer, 0, 6, 7}, {2, kAnswer, 1, 7, 7},
    };
    for (const Case &c : cases) {
        DisplayLine line;
        lines.forLines(c.row, c.side, c.line, 1, [&](const DisplayLine &shown, qint64) { line = shown; });
        const auto [first, last] = LineGeometry::foundOnLine(found, c.row, c.side, line);
        EXPECT_EQ(std::size_t(first - found.data()), c.first) << c.row << "/" << c.side << " line " << c.line;
        EXPECT_EQ(std::size_t(last - found.data()), c.last) << c.row << "/" << c.side << " line " << c.line;
    }
}

} // namespace
} // namespace velquor::test

int main(int argc, char **argv)
{
    // A font is all the lines need: a GUI application on the offscreen platform, no widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
