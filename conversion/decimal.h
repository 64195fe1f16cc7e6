#pragma once

// Which answers are numbers, and how numbers compare: the one rule of the filter's and
// --where's `>` and `<`, and of whatever sorts or sums answers as numbers.

#include <QByteArrayView>
#include <optional>
#include <string>

namespace velquor {

/// An answer that is a number: the whole answer, trimmed of ASCII white space, is
/// `[+-]?DIGITS[.DIGITS]` with no zero leading another digit, so `0150` (a postcode, an
/// account) stays text while `0`, `0.5` and `-12.50` are numbers. Nothing else is: no
/// exponent, no thousands separator, no `.5` or `5.`. The digits are kept as they are, so
/// numbers of any length compare exactly, where doubles would round `2^53 + 1` to its
/// neighbour; `-0`, `+0` and `0.000` are one number, and so are `1.5` and `1.50`.
class Decimal {
public:
    /// The number `text` is by the rule above, or nothing when it is text.
    static std::optional<Decimal> of(QByteArrayView text);

    /// Below, at or above zero as this number is below, equal to or above `other`.
    int compare(const Decimal &other) const;

    friend bool operator==(const Decimal &a, const Decimal &b) { return a.compare(b) == 0; }
    friend bool operator!=(const Decimal &a, const Decimal &b) { return a.compare(b) != 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return a.compare(b) < 0; }
    friend bool operator>(const Decimal &a, const Decimal &b) { return a.compare(b) > 0; }
    friend bool operator<=(const Decimal &a, const Decimal &b) { return a.compare(b) <= 0; }
    friend bool operator>=(const Decimal &a, const Decimal &b) { return a.compare(b) >= 0; }

private:
    Decimal() = default; // only of() makes one, so every Decimal is a number by the rule

    // Kept so that equal numbers are equal members: zero is never negative, the whole part
    // has no leading zero (zero's is empty) and the fraction no trailing one.
    bool negative_ = false;
    std::string whole_;
    std::string fraction_;
};

} // namespace velquor
