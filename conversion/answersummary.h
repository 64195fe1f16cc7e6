#pragma once

// A summary of many files, a question at a time: how many answered it, the count of each of
// its answers (AnswerTally's rule, the one of the export's counts) and, for a question
// answered only with numbers, how those numbers spread. What a window's summary shows, read
// from the rows of an AnswerTable. QtCore only.

#include "answercount.h"
#include "answertable.h"

#include <QByteArray>
#include <array>
#include <optional>
#include <vector>

namespace velquor {

/// How the numbers a question was answered with spread: each file's answer counted once, as
/// the counts count it.
struct NumberSpread {
    static constexpr int kBins = 10;
    QByteArray least;    ///< the smallest, as the answers spell it
    QByteArray median;   ///< the middle one; of an even number, the lower of the two middle ones
    QByteArray greatest; ///< the largest
    /// The values in each tenth of [least, greatest], the greatest in the last; all of them in
    /// the first when least and greatest are one number.
    std::array<qint64, kBins> bins{};
    /// Where each tenth starts, and where the last ends: least + i * (greatest - least) / 10.
    std::array<double, kBins + 1> edges{};
};

/// The spread of `counts`' answers when every one of them is a number (Decimal's rule) and
/// there is one at least; the empty and the missing answer do not count. Nothing otherwise.
std::optional<NumberSpread> numberSpread(const std::vector<AnswerCount> &counts);

/// One question summed up over the files.
struct QuestionSummary {
    int question = 0;     ///< its column in the table
    qint64 files = 0;     ///< the files counted: what each share is of
    qint64 answered = 0;  ///< the files whose answer to it is not empty
    bool severalAnswers = false; ///< a file gave more than one answer: the shares may pass 1
    std::vector<AnswerCount> counts; ///< most files first, a tie in the order first met
    std::optional<NumberSpread> numbers;
};

/// Every question of `table`, in its column order, summed up over `rows` (in the order the
/// files are met, which breaks ties). A file that is no form result answers nothing and is
/// not counted, as an export does not count it.
std::vector<QuestionSummary> summarize(const AnswerTable &table, const std::vector<int> &rows);

} // namespace velquor
