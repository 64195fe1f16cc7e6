#pragma once

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <unordered_map>
#include <vector>

namespace velquor {

/// One display line of a UTF-8 text: the bytes [begin, end) are shown, and the text's next
/// line starts at `next` (past the spaces or the line end that close this one).
struct DisplayLine {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool last = false; ///< the text's last line
};

/// Breaks a UTF-8 text into lines no wider than a width, greedily: a line ends at a line end
/// of the text (CR, LF or CR LF), or after the last space that still fits, or, when a word
/// alone is wider than the line, before the character that would overflow it. Spaces at a
/// line's end hang past its edge, as in any text box.
///
/// A line depends on nothing but where it starts, so the lines found from the start of any
/// line are the lines the whole text has there: a long text can be broken in pieces.
class LineBreaker {
public:
    explicit LineBreaker(const QFont &font);

    /// The line of `text` that starts at `from`.
    DisplayLine next(const QByteArray &text, qsizetype from, qreal width);
    /// The advance of one character, as the lines are measured.
    qreal advance(char32_t c);

private:
    QFontMetricsF metrics_;
    std::array<qreal, 128> ascii_{};
    std::vector<float> basic_;                    ///< the rest of the basic plane, measured when first met (< 0 before)
    std::unordered_map<char32_t, qreal> others_;  ///< beyond the basic plane
};

} // namespace velquor
