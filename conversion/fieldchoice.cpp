#include "fieldchoice.h"

#include <algorithm>
#include <numeric>

namespace velquor {

FieldChoice::FieldChoice(const std::vector<QByteArray> &questions)
{
    for (const QByteArray &question : questions) {
        if (places_.contains(question))
            continue;
        places_.insert(question, int(questions_.size()));
        questions_.push_back(question);
    }
}

std::vector<int> FieldChoice::rowsOf(const Pairs &pairs) const
{
    std::vector<int> rows;
    std::vector<int> places;
    for (std::size_t row = 0; row < pairs.size(); ++row) {
        const int place = placeOf(pairs[row].question);
        if (place < 0)
            continue;
        rows.push_back(int(row));
        places.push_back(place);
    }
    // Stable, so one question's answers keep the order of the file.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    std::vector<int> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order)
        sorted.push_back(rows[i]);
    return sorted;
}

std::vector<QuestionAnswers> answersByQuestion(const Pairs &pairs)
{
    // A form has at most a hundred fields, and most questions once: a look along the few
    // found so far costs less than a table of them.
    std::vector<QuestionAnswers> grouped;
    for (const Pair &pair : pairs) {
        auto found = std::find_if(grouped.begin(), grouped.end(),
                                  [&](const QuestionAnswers &group) { return group.question == pair.question; });
        if (found == grouped.end())
            found = grouped.insert(grouped.end(), QuestionAnswers{pair.question, {}});
        found->answers.push_back(pair.answer);
    }
    return grouped;
}

QByteArray answerLines(const std::vector<QByteArray> &answers)
{
    QByteArray text;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += answers[i];
    }
    return text;
}

} // namespace velquor
