#pragma once

// Form-result inputs generated for the benchmarks (none are committed).

#include <QByteArray>
#include <cstdint>

namespace velquor::bench {

/// A file of `fields` fields, about `bytes` long, whose values have about 30% of their
/// characters escaped (%XX) and the rest letters, digits and `+`.
inline QByteArray formInput(std::int64_t bytes, int fields)
{
    static const char hex[] = "0123456789ABCDEF";
    std::uint32_t seed = 12345;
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
        out += "field_" + QByteArray::number(f) + "=";
        const std::int64_t end = out.size() + perField - 16;
        while (out.size() < end) {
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
        }
    }
    return out;
}

/// A typical submission: about 1 KB in 15 fields.
inline QByteArray typicalInput() { return formInput(1024, 15); }

} // namespace velquor::bench
