/*
 * Parses an answer into a sign and two digit strings in one normal form, then orders numbers by
 * those strings alone. The comparison needs no padding or conversion because parsing has already
 * dropped every digit that carries no value.
 */
#include "decimal.h"

namespace velquor {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<Decimal> Decimal::of(QByteArrayView text)
{
    text = text.trimmed();
    qsizetype at = 0;
    const qsizetype size = text.size();
    Decimal number;
    if (at < size && (text[at] == '+' || text[at] == '-'))
        number.negative_ = text[at++] == '-';
    const qsizetype wholeStart = at;
    while (at < size && isDigit(text[at]))
        ++at;
    const qsizetype wholeLength = at - wholeStart;
    // Refuses `+` and `.5`, which have no whole digits, and `0150`; a lone `0` passes.
    if (wholeLength == 0 || (wholeLength > 1 && text[wholeStart] == '0'))
        return std::nullopt;
    if (text[wholeStart] != '0')
        number.whole_.assign(text.data() + wholeStart, std::size_t(wholeLength));
    if (at < size) {
        if (text[at] != '.')
            return std::nullopt;
        const qsizetype fractionStart = ++at;
        while (at < size && isDigit(text[at]))
            ++at;
        // Refuses `5.` as well as anything left after the fraction, as in `1.2.3`.
        if (at == fractionStart || at < size)
            return std::nullopt;
        qsizetype fractionEnd = at;
        while (fractionEnd > fractionStart && text[fractionEnd - 1] == '0')
            --fractionEnd;
        number.fraction_.assign(text.data() + fractionStart, std::size_t(fractionEnd - fractionStart));
    }
    // Has to follow the stripping: only then is `-0.00` two empty strings, and a sign left on it
    // would sort it below `0`.
    if (number.whole_.empty() && number.fraction_.empty())
        number.negative_ = false;
    return number;
}

int Decimal::compare(const Decimal &other) const
{
    if (negative_ != other.negative_)
        return negative_ ? -1 : 1;
    // Magnitudes: a longer whole part is larger, as none has a leading zero; then digit by
    // digit, the fractions as the digits after the point, none with a trailing zero.
    int magnitude = 0;
    // Length goes first because text order alone would put `9` above `10`.
    if (whole_.size() != other.whole_.size())
        magnitude = whole_.size() < other.whole_.size() ? -1 : 1;
    else if (const int wholes = whole_.compare(other.whole_))
        magnitude = wholes;
    else
        magnitude = fraction_.compare(other.fraction_);
    magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
    // Between negatives the larger magnitude is the lower number: `-2` against `-3` gives -1,
    // turned to 1.
    return negative_ ? -magnitude : magnitude;
}

} // namespace velquor
