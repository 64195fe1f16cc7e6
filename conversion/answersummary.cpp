/*
 * Sums up each question of an AnswerTable over chosen rows. summarize() walks the rows, turns each
 * cell into a FileAnswers and adds it to that question's AnswerTally; when all rows are in, it
 * reads the counts and hands them to numberSpread(), which gives least, median, greatest and ten
 * bins, or nothing if an answer is not a number. The spread works on the counts, weighted by their
 * files, not on the cells.
 */
#include "answersummary.h"

#include "decimal.h"

#include <QHash>

#include <algorithm>

namespace velquor {

std::optional<NumberSpread> numberSpread(const std::vector<AnswerCount> &counts)
{
    struct Value {
        Decimal number;
        const QByteArray *text;
        qint64 files;
    };
    std::vector<Value> values;
    qint64 total = 0;
    for (const AnswerCount &count : counts) {
        if (count.kind != AnswerCount::Kind::Answer)
            continue;
        std::optional<Decimal> number = Decimal::of(count.text);
        if (!number)
            return std::nullopt;
        values.push_back({std::move(*number), &count.text, count.files});
        total += count.files;
    }
    if (values.empty())
        return std::nullopt;
    // Numbers that compare equal keep the order of the counts, so of their spellings `least` takes
    // the first and `greatest` the last.
    std::stable_sort(values.begin(), values.end(), [](const Value &a, const Value &b) { return a.number < b.number; });

    NumberSpread spread;
    spread.least = *values.front().text;
    spread.greatest = *values.back().text;
    // The lower middle: an answer someone gave, exact, where an average of two would be neither.
    const qint64 middle = (total - 1) / 2;
    qint64 seen = 0;
    // With `3` from two files and `7` from two, total is 4 and middle 1: after `3`, seen is 2, so
    // the median is 3.
    for (const Value &value : values) {
        seen += value.files;
        if (seen > middle) {
            spread.median = *value.text;
            break;
        }
    }
    const double low = spread.least.trimmed().toDouble();
    const double high = spread.greatest.trimmed().toDouble();
    const double width = (high - low) / NumberSpread::kBins;
    for (int i = 0; i <= NumberSpread::kBins; ++i)
        spread.edges[std::size_t(i)] = i == NumberSpread::kBins ? high : low + i * width;
    for (const Value &value : values) {
        int bin = 0;
        // A width of zero leaves the value in bin 0 and is not divided by. From 0 to 100 the width
        // is 10: 35 falls in bin 3, and 100 would fall in bin 10, which the clamp brings back to
        // 9.
        if (width > 0) {
            const double at = (value.text->trimmed().toDouble() - low) / width;
            bin = std::clamp(int(at), 0, NumberSpread::kBins - 1);
        }
        spread.bins[std::size_t(bin)] += value.files;
    }
    return spread;
}

std::vector<QuestionSummary> summarize(const AnswerTable &table, const std::vector<int> &rows)
{
    const int questions = table.questionCount();
    std::vector<AnswerTally> tallies{std::size_t(questions)};
    std::vector<char> several(std::size_t(questions), char(0));
    // Each spelling of a question folded once: the files of a folder repeat their answers, and
    // the folding, kept beside the spelling, is shared by every file that gives it.
    std::vector<QHash<QByteArray, QByteArray>> foldings{std::size_t(questions)};
    FileAnswers file; // one, its room used again for every cell
    for (const int row : rows) {
        if (table.isInvalid(row))
            continue;
        for (int q = 0; q < questions; ++q) {
            file.clear();
            const Cell cell = table.cell(row, q);
            QHash<QByteArray, QByteArray> &folding = foldings[std::size_t(q)];
            forEachAnswer(cell, [&](QByteArrayView answer) {
                // Looked up without a copy of the bytes; kept, the spelling is copied once.
                const auto known = folding.constFind(QByteArray::fromRawData(answer.data(), answer.size()));
                if (known != folding.cend()) {
                    file.add(known.key(), known.value());
                    return;
                }
                // An owned copy is needed before the insert: the key looked up above only borrows
                // the table's bytes.
                const QByteArray spelling = answer.toByteArray();
                const QByteArray folded = foldedAnswer(spelling);
                folding.insert(spelling, folded);
                file.add(spelling, folded);
            });
            // Distinct answers after folding: `Yes` and `yes` make one, `Yes` and an empty answer
            // two.
            if (file.answers.size() + (file.empty ? 1 : 0) > 1)
                several[std::size_t(q)] = 1;
            // Added even when the cell gave no answer: the file then counts as NoAnswer, and every
            // question is counted over the same files.
            tallies[std::size_t(q)].add(file);
        }
    }
    std::vector<QuestionSummary> summaries{std::size_t(questions)};
    for (int q = 0; q < questions; ++q) {
        QuestionSummary &summary = summaries[std::size_t(q)];
        const AnswerTally &tally = tallies[std::size_t(q)];
        summary.question = q;
        summary.files = tally.files();
        summary.answered = tally.answered();
        summary.severalAnswers = several[std::size_t(q)] != 0;
        summary.counts = tally.counts();
        summary.numbers = numberSpread(summary.counts);
    }
    return summaries;
}

} // namespace velquor
