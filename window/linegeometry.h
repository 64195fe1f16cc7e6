#pragma once

// The geometry of the decoded pairs as display lines, apart from any widget: which lines each
// cell breaks into at its column's width, where each row's first line lies among the lines of
// all rows, how tall a cell not yet broken is taken to be, and which of the find's places lie
// on a line. The view asks it and paints; its tests need a font, not a window.

#include "conversion.h"
#include "linebreaker.h"

#include <QFont>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace velquor {

/// A place in the columns: the bytes [begin, end) of a row's question or answer.
struct FoundText {
    int row = 0;
    int side = 0;
    qsizetype begin = 0;
    qsizetype end = 0;
};

/// Where the view stands: a row, and a display line within it.
struct LinePosition {
    int row = 0;
    qint64 line = 0;
    bool operator==(const LinePosition &other) const { return row == other.row && line == other.line; }
};

/// The rows of a list of pairs as display lines: each row as tall as the taller of its
/// question and answer wrapped at their column's width (the answer alone while the questions
/// are hidden). Side 0 is the question, side 1 the answer.
///
/// A cell's lines are found from its top on demand, as far as they have been asked for, with
/// a mark every few dozen lines to start from again; beyond what has been broken, a cell's
/// height is estimated from its length, so a row of one answer of 16 MiB costs nothing until
/// its lines are read.
class LineGeometry {
public:
    /// Reads the texts of `pairs`, which outlives it; reset() follows any change to their count.
    explicit LineGeometry(const Pairs &pairs);
    ~LineGeometry();
    LineGeometry(const LineGeometry &) = delete;
    LineGeometry &operator=(const LineGeometry &) = delete;

    /// The pairs were replaced: every row is measured again, no line is known.
    void reset();
    /// The texts of `row` changed: its lines are found again.
    void measureRow(int row);
    int rowCount() const { return int(shapes_.size()); }

    /// The font the lines are measured in; every line is found again.
    void setFont(const QFont &font);
    /// The widths the questions and the answers are broken at; when either changes, every line
    /// is found again. False when both stay as they were.
    bool setWidths(int questionWidth, int answerWidth);
    /// Width a side is broken at; 0 before any is set.
    int width(int side) const { return width_[side]; }
    /// Whether the questions count in a row's height.
    void setQuestionsShown(bool shown);
    bool sideShown(int side) const { return side == 1 || questionsShown_; }

    /// Lines of a cell: exact when all are found, estimated beyond what is.
    qint64 cellLines(int row, int side) const;
    /// Lines of a row: its taller shown side's.
    qint64 rowLines(int row) const;
    /// Finds a cell's lines from its top until `lines` are known (or all are).
    void breakTo(int row, int side, qint64 lines);
    /// Finds every line of the row's shown sides.
    void breakRow(int row);
    /// Lines of `row`, every line of it found.
    qint64 exactRowLines(int row);
    /// Calls f(line, index) for the cell's lines [first, first + count) that exist; none for a
    /// range that starts before the first line.
    template<typename F> void forLines(int row, int side, qint64 first, qint64 count, F f);
    /// The text of a display line of a cell (empty past its last line).
    QString lineText(int row, int side, qint64 line);
    /// The line of a cell that holds the byte at `offset` (its last line for the text's end).
    qint64 lineAtOffset(int row, int side, qsizetype offset);

    /// Brings the first line of each row, over all rows and then all lines, up to date.
    void refreshTops();
    /// The first lines as last brought up to date: a row more than there are rows, or none.
    const std::vector<qint64> &tops() const { return tops_; }
    /// A position as a line over all rows, by the tops last brought up to date.
    qint64 lineOf(const LinePosition &at) const
    {
        return tops_.empty() ? 0 : tops_[std::size_t(at.row)] + at.line;
    }
    /// The row that holds a line over all rows (the last row's for a line past the end).
    int rowOfLine(qint64 line) const;

    /// `top` made a place the view can stand at, `inView` lines shown from it and `page` whole
    /// ones: inside the rows, each row's first line inside the row, the lines in view found,
    /// and past the end the last line at the bottom as far as the rows fill the page.
    LinePosition settled(LinePosition top, qint64 inView, qint64 page);
    /// Where the view stands for the last line of `row` to be at the bottom of a page (or the
    /// first row at the top, when the rows up to it are shorter than a page).
    LinePosition endAtBottom(int row, qint64 page);
    /// `from` moved by `lines` (up when negative), a row entered from below measured whole;
    /// never above the first line, nor past the last row (settled() keeps it inside that).
    LinePosition moved(LinePosition from, qint64 lines);
    /// The first line of a side of `row` that the view shows with `top` at its top: deep in a
    /// long answer, the top row's question is held at the top of its column until the row's
    /// end pushes it up.
    qint64 shownFirstLine(const LinePosition &top, int row, int side) const;
    /// Whether `place` starts at or below `top`.
    bool isAtOrAfter(const LinePosition &top, const FoundText &place);
    /// Of `found`, ordered by row, side and bytes, the places that share bytes with `line` of
    /// that cell.
    static std::pair<const FoundText *, const FoundText *>
    foundOnLine(const std::vector<FoundText> &found, int row, int side, const DisplayLine &line);

private:
    // The lines of one cell found so far, at the width its side is broken at.
    // Kept only for the cells broken so far, the few in view and about it: a row of 100,000
    // keeps its shapes alone, a fifth of what its lines would take.
    struct CellLines {
        std::vector<qsizetype> marks; ///< marks[k]: where line k * kLinesPerMark starts
        qint64 found = 0;             ///< lines found from the top
        qsizetype next = 0;           ///< where line `found` starts
        bool complete = false;        ///< every line found
    };
    // What a cell's height is estimated from, beyond the lines found.
    struct RowShape {
        float charactersPerByte[2] = {1, 1}; ///< of each side's text
        float lineEndsPerByte[2] = {0, 0};
        std::int32_t lines[2] = {-1, -1}; ///< each side's place in lines_, or none yet
    };
    static constexpr qint64 kLinesPerMark = 64;

    const QByteArray &text(int row, int side) const;
    /// The lines found of a cell: none, for a cell not yet broken.
    const CellLines &linesOf(int row, int side) const;
    /// The same, kept to be broken further.
    CellLines &keptLines(int row, int side);
    void forgetLines();
    /// The line breaker of the font in force, made when it is first needed.
    LineBreaker &breaker();

    const Pairs &pairs_;
    std::vector<RowShape> shapes_;
    std::deque<CellLines> lines_; ///< a deque: a cell's lines stay where they are as others are kept
    std::vector<qint64> tops_; ///< first line of each row over all rows, then all lines
    bool topsStale_ = true;
    int width_[2] = {0, 0};
    bool questionsShown_ = true;
    QFont font_;
    qreal averageCharWidth_ = 1;
    std::unique_ptr<LineBreaker> breaker_; ///< of font_; see breaker()
};

template<typename F> void LineGeometry::forLines(int row, int side, qint64 first, qint64 count, F f)
{
    if (first < 0)
        return;
    breakTo(row, side, first + count);
    const CellLines &cell = linesOf(row, side);
    if (first >= cell.found)
        return;
    const QByteArray &cellText = text(row, side);
    const qreal lineWidth = width_[side];
    qint64 index = first / kLinesPerMark * kLinesPerMark;
    qsizetype at = cell.marks[std::size_t(first / kLinesPerMark)];
    for (; index < first; ++index)
        at = breaker().next(cellText, at, lineWidth).next;
    const qint64 end = std::min(first + count, cell.found);
    for (; index < end; ++index) {
        const DisplayLine line = breaker().next(cellText, at, lineWidth);
        f(line, index);
        at = line.next;
    }
}

} // namespace velquor
