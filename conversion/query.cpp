/*
 * Splits a search term at its first operator, turns it into a condition, and tests conditions and
 * free texts against a file's question and answer pairs. A term passes through termOf and then
 * Condition::of, which parses the number of a comparison, before a Matcher built from the query
 * prepares its needles. Both matching methods share the static helper that judges one answer and
 * differ in how they compare text. FilterMatcher joins two such matchers, one for the literal text
 * and one for the term it may spell.
 */
#include "query.h"

#include "textcodec.h"

#include <algorithm>
#include <type_traits>

namespace velquor {
namespace {

// Every character kept: a U+FEFF at the start of a question is data, as the byte search has it.
QString folded(const QByteArray &text)
{
    return textOf(text).toCaseFolded();
}

// The one rule of the split, for a text and for bytes alike.
template <typename Text>
std::optional<Term<Text>> splitTerm(const Text &asked)
{
    using Char = std::conditional_t<std::is_same_v<Text, QString>, QChar, char>;
    const auto isOperator = [](Char c) { return c == Char('=') || c == Char('<') || c == Char('>'); };
    const auto end = std::find_if(asked.begin(), asked.end(), isOperator);
    // The `!` counts only when no operator occurs anywhere: `!a=b` is a Holds term whose question
    // is `!a`.
    if (end == asked.end()) {
        if (asked.startsWith(Char('!')))
            return Term<Text>{Asks::Lacks, asked.mid(1), Text()};
        return std::nullopt;
    }
    // Only the first operator splits, so `a=b<c` asks question `a` for the text `b<c`. For `a==b`,
    // at is 1 and length becomes 2, so the text starts at index 3. There is no `>=` operator:
    // `a>=5` is Above with the text `=5`.
    const qsizetype at = end - asked.begin();
    Term<Text> term{Asks::Holds, asked.left(at), Text()};
    qsizetype length = 1;
    if (*end == Char('<')) {
        term.asks = Asks::Below;
    } else if (*end == Char('>')) {
        term.asks = Asks::Above;
    } else if (at + 1 < asked.size() && asked[at + 1] == Char('=')) {
        term.asks = Asks::Is;
        length = 2;
    }
    term.text = asked.mid(at + length);
    return term;
}

} // namespace

std::optional<Term<QString>> termOf(const QString &asked)
{
    return splitTerm(asked);
}

std::optional<Term<QByteArray>> termOf(const QByteArray &asked)
{
    return splitTerm(asked);
}

std::optional<Condition> Condition::of(Term<QString> term)
{
    std::optional<Decimal> number;
    if (term.asks == Asks::Above || term.asks == Asks::Below) {
        // The same reader parses the answers in Matcher::answers, so both sides of a comparison
        // follow one rule.
        number = Decimal::of(term.text.toUtf8());
        if (!number)
            return std::nullopt;
    }
    return Condition(std::move(term), std::move(number));
}

Matcher::Matcher(const Query &query)
{
    for (const QString &text : query.anywhere)
        anywhere_.emplace_back(text);
    for (const Condition &condition : query.where) {
        const Term<QString> &term = condition.term();
        where_.push_back({term.asks, Needle(term.question), Needle(term.text), condition.number()});
    }
}

bool Matcher::answers(const Asked &asked, const QByteArray &answer, bool simple)
{
    switch (asked.asks) {
    case Asks::Holds:
        return simple ? folded(answer).contains(asked.text.folded()) : asked.text.isIn(answer);
    case Asks::Is:
        return simple ? folded(answer) == asked.text.folded() : asked.text.isWhole(answer);
    case Asks::Above:
    case Asks::Below: {
        const std::optional<Decimal> number = Decimal::of(answer);
        // An answer that is no number satisfies neither comparison. Dereferencing asked.number
        // relies on Condition::of having refused Above and Below terms without one.
        return number && (asked.asks == Asks::Above ? *number > *asked.number : *number < *asked.number);
    }
    case Asks::Lacks:
        break;
    }
    return true; // any pair of the question: what !QUESTION asks there be none of
}

bool Matcher::matches(const Pairs &pairs) const
{
    // Each text may be found in a different pair. An empty query matches every file, even one
    // without pairs.
    for (const Needle &needle : anywhere_)
        if (std::none_of(pairs.begin(), pairs.end(),
                         [&](const Pair &pair) { return needle.isIn(pair.question) || needle.isIn(pair.answer); }))
            return false;
    for (const Asked &asked : where_) {
        const bool answered = std::any_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
            return asked.question.isWhole(pair.question) && answers(asked, pair.answer, false);
        });
        // For Lacks, answered means the question is present, which fails the file; for the other
        // kinds, failing to find an answer does. With no pairs, only Lacks terms hold.
        if (answered == (asked.asks == Asks::Lacks))
            return false;
    }
    return true;
}

bool Matcher::matchesSimple(const Pairs &pairs) const
{
    for (const Needle &needle : anywhere_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                return folded(pair.question).contains(needle.folded()) || folded(pair.answer).contains(needle.folded());
            }))
            return false;
    for (const Asked &asked : where_) {
        const bool answered = std::any_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
            return folded(pair.question) == asked.question.folded() && answers(asked, pair.answer, true);
        });
        if (answered == (asked.asks == Asks::Lacks))
            return false;
    }
    return true;
}

FilterMatcher::FilterMatcher(const QString &text) : anywhere_(Query{{text}, {}})
{
    // where_ stays empty when the text is no term or compares with something that is no number,
    // and matches then rests on anywhere_ alone.
    if (const auto term = termOf(text))
        if (auto condition = Condition::of(*term))
            where_.emplace(Query{{}, {std::move(*condition)}});
}

bool FilterMatcher::matches(const Pairs &pairs) const
{
    return anywhere_.matches(pairs) || (where_ && where_->matches(pairs));
}

} // namespace velquor
