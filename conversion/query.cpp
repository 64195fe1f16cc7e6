#include "query.h"

#include <algorithm>

namespace velquor {
namespace {

QString folded(const QByteArray &text)
{
    return QString::fromUtf8(text).toCaseFolded();
}

} // namespace

Matcher::Matcher(const Query &query)
{
    for (const QString &text : query.anywhere)
        anywhere_.emplace_back(text);
    for (const auto &[question, text] : query.where)
        where_.emplace_back(Needle(question), Needle(text));
}

bool Matcher::matches(const Pairs &pairs) const
{
    for (const Needle &needle : anywhere_)
        if (std::none_of(pairs.begin(), pairs.end(),
                         [&](const Pair &pair) { return needle.isIn(pair.question) || needle.isIn(pair.answer); }))
            return false;
    for (const auto &asked : where_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                return asked.first.isWhole(pair.question) && asked.second.isIn(pair.answer);
            }))
            return false;
    return true;
}

bool Matcher::matchesSimple(const Pairs &pairs) const
{
    for (const Needle &needle : anywhere_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                return folded(pair.question).contains(needle.folded()) || folded(pair.answer).contains(needle.folded());
            }))
            return false;
    for (const auto &asked : where_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                return folded(pair.question) == asked.first.folded() && folded(pair.answer).contains(asked.second.folded());
            }))
            return false;
    return true;
}

FilterMatcher::FilterMatcher(const QString &text) : anywhere_(Query{{text}, {}})
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0)
        where_.emplace(Query{{}, {{text.left(equals), text.mid(equals + 1)}}});
}

bool FilterMatcher::matches(const Pairs &pairs) const
{
    return anywhere_.matches(pairs) || (where_ && where_->matches(pairs));
}

} // namespace velquor
