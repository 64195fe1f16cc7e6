#include "linegeometry.h"

#include "textcodec.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace velquor {

LineGeometry::LineGeometry(const Pairs &pairs) : pairs_(pairs) {}

LineGeometry::~LineGeometry() = default;

const QByteArray &LineGeometry::text(int row, int side) const
{
    const Pair &pair = pairs_[std::size_t(row)];
    return side == 0 ? pair.question : pair.answer;
}

const LineGeometry::CellLines &LineGeometry::linesOf(int row, int side) const
{
    static const CellLines none;
    const std::int32_t at = shapes_[std::size_t(row)].lines[side];
    return at < 0 ? none : lines_[std::size_t(at)];
}

LineGeometry::CellLines &LineGeometry::keptLines(int row, int side)
{
    std::int32_t &at = shapes_[std::size_t(row)].lines[side];
    if (at < 0) {
        at = std::int32_t(lines_.size());
        lines_.emplace_back();
    }
    return lines_[std::size_t(at)];
}

LineBreaker &LineGeometry::breaker()
{
    if (!breaker_)
        breaker_ = std::make_unique<LineBreaker>(font_);
    return *breaker_;
}

void LineGeometry::reset()
{
    lines_.clear();
    shapes_.assign(pairs_.size(), RowShape());
    shapes_.shrink_to_fit(); // a table of fewer rows gives back what the one before took
    for (int row = 0; row < int(shapes_.size()); ++row)
        measureRow(row);
    topsStale_ = true; // and with no rows at all
}

void LineGeometry::measureRow(int row)
{
    RowShape &shape = shapes_[std::size_t(row)];
    for (int side = 0; side < 2; ++side) {
        if (shape.lines[side] >= 0)
            lines_[std::size_t(shape.lines[side])] = CellLines();
        const QByteArray &cellText = text(row, side);
        shape.charactersPerByte[side] = cellText.isEmpty() ? 1.0f : float(characterCount(cellText)) / float(cellText.size());
        const auto lineEnds = std::count_if(cellText.begin(), cellText.end(), [](char c) { return c == '\n' || c == '\r'; });
        shape.lineEndsPerByte[side] = cellText.isEmpty() ? 0.0f : float(lineEnds) / float(cellText.size());
    }
    topsStale_ = true;
}

void LineGeometry::forgetLines()
{
    lines_.clear();
    for (RowShape &shape : shapes_)
        shape.lines[0] = shape.lines[1] = -1;
    topsStale_ = true;
}

void LineGeometry::setFont(const QFont &font)
{
    font_ = font;
    averageCharWidth_ = std::max<qreal>(1, QFontMetricsF(font).averageCharWidth());
    breaker_.reset(); // made again when a line is next broken: none is at the start
    forgetLines();
}

bool LineGeometry::setWidths(int questionWidth, int answerWidth)
{
    if (width_[0] == questionWidth && width_[1] == answerWidth)
        return false;
    width_[0] = questionWidth;
    width_[1] = answerWidth;
    forgetLines();
    return true;
}

void LineGeometry::setQuestionsShown(bool shown)
{
    if (shown != questionsShown_)
        topsStale_ = true;
    questionsShown_ = shown;
}

qint64 LineGeometry::cellLines(int row, int side) const
{
    const CellLines &cell = linesOf(row, side);
    if (cell.complete)
        return cell.found;
    // What is left, as lines of average characters with the line ends of the text's average;
    // a cell not yet ended has a line more at least.
    const qsizetype left = text(row, side).size() - cell.next;
    const double lineWidth = std::max(1, width_[side]);
    const RowShape &shape = shapes_[std::size_t(row)];
    const auto rest = qint64(std::ceil(double(left) * shape.charactersPerByte[side] * averageCharWidth_ / lineWidth +
                                       double(left) * shape.lineEndsPerByte[side]));
    return cell.found + std::max<qint64>(1, rest);
}

qint64 LineGeometry::rowLines(int row) const
{
    // Every cell has a line at least, the empty one too.
    qint64 lines = cellLines(row, 1);
    if (sideShown(0))
        lines = std::max(lines, cellLines(row, 0));
    return lines;
}

void LineGeometry::breakTo(int row, int side, qint64 lines)
{
    if (linesOf(row, side).complete || linesOf(row, side).found >= lines)
        return; // nothing to find: a cell is kept only once it is broken
    CellLines &cell = keptLines(row, side);
    const qint64 before = cell.found;
    const QByteArray &cellText = text(row, side);
    const qreal lineWidth = width_[side];
    while (!cell.complete && cell.found < lines) {
        if (cell.found % kLinesPerMark == 0)
            cell.marks.push_back(cell.next);
        const DisplayLine line = breaker().next(cellText, cell.next, lineWidth);
        ++cell.found;
        cell.next = line.next;
        cell.complete = line.last;
    }
    if (cell.found != before)
        topsStale_ = true; // a height known now where it was estimated
}

void LineGeometry::breakRow(int row)
{
    for (int side = 0; side < 2; ++side)
        if (sideShown(side))
            breakTo(row, side, std::numeric_limits<qint64>::max());
}

qint64 LineGeometry::exactRowLines(int row)
{
    breakRow(row);
    return rowLines(row);
}

QString LineGeometry::lineText(int row, int side, qint64 line)
{
    QString shownText;
    forLines(row, side, line, 1, [&](const DisplayLine &shown, qint64) {
        shownText = textOf(text(row, side).constData() + shown.begin, shown.end - shown.begin);
    });
    return shownText;
}

qint64 LineGeometry::lineAtOffset(int row, int side, qsizetype offset)
{
    CellLines &cell = keptLines(row, side);
    while (!cell.complete && cell.next <= offset)
        breakTo(row, side, cell.found + kLinesPerMark);
    // The line that starts at or before `offset` and ends after it; an offset before the text
    // is on its first line.
    const auto mark = std::upper_bound(cell.marks.begin(), cell.marks.end(), offset) - cell.marks.begin() - 1;
    const qint64 index = std::max<qint64>(0, qint64(mark)) * kLinesPerMark;
    qint64 found = index;
    forLines(row, side, index, kLinesPerMark, [&](const DisplayLine &line, qint64 i) {
        if (line.begin <= offset)
            found = i;
    });
    return found;
}

void LineGeometry::refreshTops()
{
    if (!topsStale_)
        return; // reset() makes them stale with every new count of rows
    tops_.resize(shapes_.size() + 1);
    qint64 top = 0;
    for (std::size_t row = 0; row < shapes_.size(); ++row) {
        tops_[row] = top;
        top += rowLines(int(row));
    }
    tops_[shapes_.size()] = top;
    topsStale_ = false;
}

int LineGeometry::rowOfLine(qint64 line) const
{
    const int row = int(std::upper_bound(tops_.begin(), tops_.end() - 1, line) - tops_.begin()) - 1;
    return std::max(0, row);
}

LinePosition LineGeometry::settled(LinePosition top, qint64 inView, qint64 page)
{
    const int rows = rowCount();
    if (rows == 0) {
        refreshTops();
        return {};
    }
    top.row = std::clamp(top.row, 0, rows - 1);
    // Find the lines in view, and keep the first line inside its row.
    qint64 need = inView;
    for (int row = top.row; row < rows && need > 0; ++row) {
        const qint64 first = row == top.row ? top.line : 0;
        for (int side = 0; side < 2; ++side)
            if (sideShown(side))
                breakTo(row, side, first + need);
        const qint64 lines = rowLines(row);
        if (row == top.row && top.line >= lines)
            top.line = lines - 1;
        need -= lines - (row == top.row ? top.line : 0);
    }
    refreshTops();
    // Past the end, the last line goes to the bottom, as far as the rows fill the view.
    if (tops_.back() - lineOf(top) < page)
        top = endAtBottom(rows - 1, page);
    return top;
}

LinePosition LineGeometry::endAtBottom(int row, qint64 page)
{
    qint64 need = page;
    for (; row >= 0; --row) {
        breakRow(row);
        const qint64 lines = rowLines(row);
        if (lines >= need) {
            refreshTops();
            return {row, lines - need};
        }
        need -= lines;
    }
    refreshTops();
    return {};
}

LinePosition LineGeometry::moved(LinePosition from, qint64 lines)
{
    qint64 line = from.line + lines;
    int row = from.row;
    while (line < 0 && row > 0) {
        --row;
        breakRow(row); // entered from below: its true height counts
        line += rowLines(row);
    }
    while (row + 1 < rowCount()) {
        for (int side = 1; side >= 0; --side)
            if (sideShown(side))
                breakTo(row, side, line + 1);
        if (line < rowLines(row))
            break;
        line -= rowLines(row);
        ++row;
    }
    return {row, std::max<qint64>(0, line)};
}

qint64 LineGeometry::shownFirstLine(const LinePosition &top, int row, int side) const
{
    // Deep in a long answer its question stays in view: the row's top lines held at the top
    // of the column, until the row's end pushes them up.
    const qint64 first = row == top.row ? top.line : 0;
    if (side != 0 || first == 0)
        return first;
    return std::clamp(cellLines(row, side) - (rowLines(row) - first), qint64(0), first);
}

bool LineGeometry::isAtOrAfter(const LinePosition &top, const FoundText &place)
{
    if (place.row != top.row)
        return place.row > top.row;
    // In the top row: at or past the start of its side's line at the top, if it has one.
    bool below = false;
    forLines(place.row, place.side, top.line, 1, [&](const DisplayLine &line, qint64) { below = place.begin >= line.begin; });
    return below;
}

std::pair<const FoundText *, const FoundText *>
LineGeometry::foundOnLine(const std::vector<FoundText> &found, int row, int side, const DisplayLine &line)
{
    // The places that end past the line's start, up to the first that starts past its end.
    const auto first = std::lower_bound(found.begin(), found.end(), FoundText{row, side, 0, line.begin + 1},
                                        [](const FoundText &a, const FoundText &b) {
                                            return std::tie(a.row, a.side, a.end) < std::tie(b.row, b.side, b.end);
                                        });
    auto last = first;
    while (last != found.end() && last->row == row && last->side == side && last->begin < line.end)
        ++last;
    const FoundText *base = found.data();
    return {base + (first - found.begin()), base + (last - found.begin())};
}

} // namespace velquor
