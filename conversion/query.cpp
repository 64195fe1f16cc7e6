#include "query.h"

#include <algorithm>
#include <type_traits>

namespace velquor {
namespace {

QString folded(const QByteArray &text)
{
    return QString::fromUtf8(text).toCaseFolded();
}

// The one rule of the split, for a text and for bytes alike.
template <typename Text>
std::optional<QuestionText<Text>> splitAtEquals(const Text &asked)
{
    constexpr char kEquals = '=';
    qsizetype equals;
    if constexpr (std::is_same_v<Text, QString>)
        equals = asked.indexOf(QLatin1Char(kEquals));
    else
        equals = asked.indexOf(kEquals);
    if (equals < 0)
        return std::nullopt;
    return QuestionText<Text>{asked.left(equals), asked.mid(equals + 1)};
}

} // namespace

std::optional<QuestionText<QString>> questionAndText(const QString &asked)
{
    return splitAtEquals(asked);
}

std::optional<QuestionText<QByteArray>> questionAndText(const QByteArray &asked)
{
    return splitAtEquals(asked);
}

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
    if (const auto asked = questionAndText(text))
        where_.emplace(Query{{}, {{asked->question, asked->text}}});
}

bool FilterMatcher::matches(const Pairs &pairs) const
{
    return anywhere_.matches(pairs) || (where_ && where_->matches(pairs));
}

} // namespace velquor
