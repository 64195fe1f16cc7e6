#include "answersummary.h"

#include "decimal.h"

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
    std::stable_sort(values.begin(), values.end(), [](const Value &a, const Value &b) { return a.number < b.number; });

    NumberSpread spread;
    spread.least = *values.front().text;
    spread.greatest = *values.back().text;
    // The lower middle: an answer someone gave, exact, where an average of two would be neither.
    const qint64 middle = (total - 1) / 2;
    qint64 seen = 0;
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
    FileAnswers file; // one, its room used again for every cell
    for (const int row : rows) {
        if (table.isInvalid(row))
            continue;
        for (int q = 0; q < questions; ++q) {
            file.clear();
            const Cell cell = table.cell(row, q);
            forEachAnswer(cell, [&file](QByteArrayView answer) { file.add(answer); });
            if (file.answers.size() + (file.empty ? 1 : 0) > 1)
                several[std::size_t(q)] = 1;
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
