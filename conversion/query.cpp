/*
 * Decides whether decoded pairs satisfy a query. The constructor folds each search text once into
 * a Needle; matches() then tests the needles against the pairs, comparing bytes when needle and
 * text are both ASCII and folding the text through QString otherwise. matchesSimple() takes the
 * folding route throughout. All conditions must hold, but different pairs may satisfy different
 * ones.
 */
#include "query.h"

#include "textcodec.h"

#include <algorithm>
#include <cstring>

namespace velquor {
namespace {

bool isAscii(const char *data, qsizetype size)
{
    return std::all_of(data, data + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QString folded(const QByteArray &text)
{
    return QString::fromUtf8(text).toCaseFolded();
}

// Whether the ASCII `text` holds the folded ASCII `needle`, ignoring letter case.
bool holdsAscii(const QByteArray &text, const QByteArray &needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    // Also keeps `last` below from pointing before the text.
    if (text.size() < n)
        return false;
    const char first = needle[0];
    const char firstUpper = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
    const char *const begin = text.constData();
    const char *const last = begin + text.size() - n; // the last place a match may start
    // For "ab" in "xaAB" the search lands on index 1, fails on the second letter, resumes at 2 and
    // matches there.
    for (const char *at = begin; at <= last; ++at) {
        // Past the places where the first letter is in neither case at once.
        const char *lower = static_cast<const char *>(std::memchr(at, first, std::size_t(last - at + 1)));
        // A first byte that is no letter has one case, so the second search is skipped.
        const char *upper = firstUpper == first
                                ? nullptr
                                : static_cast<const char *>(std::memchr(at, firstUpper, std::size_t(last - at + 1)));
        // The nearer hit; null only when neither case occurs up to `last`.
        at = !lower ? upper : !upper ? lower : std::min(lower, upper);
        if (!at)
            return false;
        qsizetype i = 1;
        while (i < n && lowerAscii(at[i]) == needle[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

} // namespace

Matcher::Needle Matcher::needleOf(const QString &text)
{
    Needle needle;
    needle.folded = text.toCaseFolded();
    const QByteArray utf8 = needle.folded.toUtf8();
    // Tested after folding, so a Kelvin sign (U+212A), which folds to k, still gives an ASCII
    // needle.
    if (isAscii(utf8.constData(), utf8.size()))
        needle.ascii = utf8;
    return needle;
}

Matcher::Matcher(const Query &query)
{
    for (const QString &text : query.anywhere)
        anywhere_.push_back(needleOf(text));
    for (const auto &[question, text] : query.where)
        where_.emplace_back(needleOf(question), needleOf(text));
}

bool Matcher::holds(const QByteArray &text, const Needle &needle)
{
    // An empty `ascii` means an empty needle or a non-ASCII one; `folded` tells them apart. The
    // text must be ASCII too, since other characters can fold to ASCII letters.
    if ((!needle.ascii.isEmpty() || needle.folded.isEmpty()) && isAscii(text.constData(), text.size()))
        return holdsAscii(text, needle.ascii);
    return folded(text).contains(needle.folded);
}

bool Matcher::isQuestion(const QByteArray &text, const Needle &question)
{
    // Sizes are compared first because std::equal takes its length from the text alone.
    if ((!question.ascii.isEmpty() || question.folded.isEmpty()) && isAscii(text.constData(), text.size()))
        return text.size() == question.ascii.size() &&
               std::equal(text.begin(), text.end(), question.ascii.begin(),
                          [](char a, char b) { return lowerAscii(a) == b; });
    return folded(text) == question.folded;
}

// With no pairs every condition fails, while an empty query matches anything.
bool Matcher::matches(const Pairs &pairs) const
{
    for (const Needle &needle : anywhere_)
        if (std::none_of(pairs.begin(), pairs.end(),
                         [&](const Pair &pair) { return holds(pair.question, needle) || holds(pair.answer, needle); }))
            return false;
    for (const auto &asked : where_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                // Question and answer must come from the same pair.
                return isQuestion(pair.question, asked.first) && holds(pair.answer, asked.second);
            }))
            return false;
    return true;
}

bool Matcher::matchesSimple(const Pairs &pairs) const
{
    for (const Needle &needle : anywhere_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                return folded(pair.question).contains(needle.folded) || folded(pair.answer).contains(needle.folded);
            }))
            return false;
    for (const auto &asked : where_)
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair &pair) {
                return folded(pair.question) == asked.first.folded && folded(pair.answer).contains(asked.second.folded);
            }))
            return false;
    return true;
}

} // namespace velquor
