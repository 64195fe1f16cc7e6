#pragma once

// Form-result inputs generated for the benchmarks (none are committed).

#include <QByteArray>
#include <cstdint>

namespace velquor::bench {

/// `fields` fields of about `bytes` in all, each named `name` and its number, whose values
/// `appendCharacter(out, next)` writes a character or an escape at a time from the random
/// numbers `next()` gives.
template <typename AppendCharacter>
QByteArray generatedForm(std::int64_t bytes, int fields, const QByteArray &name, std::uint32_t seed,
                         AppendCharacter appendCharacter)
{
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    QByteArray out;
    out.reserve(qsizetype(bytes + 64));
    const std::int64_t perField = bytes / fields;
    for (int f = 0; f < fields; ++f) {
        if (f)
            out += '&';
        out += name + QByteArray::number(f) + "=";
        const std::int64_t end = out.size() + perField - 24; // room for the last escape
        while (out.size() < end)
            appendCharacter(out, next);
    }
    return out;
}

/// A file of `fields` fields, about `bytes` long, whose values have about 30% of their
/// characters escaped (%XX) and the rest letters, digits and `+`.
inline QByteArray formInput(std::int64_t bytes, int fields)
{
    return generatedForm(bytes, fields, "field_", 12345, [](QByteArray &out, auto &next) {
        static const char hex[] = "0123456789ABCDEF";
        const unsigned r = next() % 100;
        if (r < 30) {
            const unsigned c = 0x21 + next() % 0x5E; // punctuation and letters, escaped
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else if (r < 38) {
            out += '+';
        } else {
            out += char('a' + next() % 26);
        }
    });
}

/// The same shape of file with accented and other non-ASCII text: about a third of the
/// characters are escaped UTF-8 sequences of two or three bytes (é, è, ü, €, 中).
inline QByteArray accentedFormInput(std::int64_t bytes, int fields)
{
    return generatedForm(bytes, fields, "champ_%C3%A9_", 54321, [](QByteArray &out, auto &next) {
        static const char *const letters[] = {"%C3%A9", "%C3%A8", "%C3%BC", "%E2%82%AC", "%E4%B8%AD"};
        const unsigned r = next() % 100;
        if (r < 12)
            out += letters[next() % 5];
        else if (r < 28)
            out += '+';
        else
            out += char('a' + next() % 26);
    });
}

/// A typical submission: about 1 KB in 15 fields.
inline QByteArray typicalInput() { return formInput(1024, 15); }
inline QByteArray typicalAccentedInput() { return accentedFormInput(1024, 15); }

/// The export benchmarks' folder: 100,000 accented forms of about 1 KB, written once, when first asked for.
QString formsFolder();

} // namespace velquor::bench
