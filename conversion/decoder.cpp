#include "decoder.h"

#include <array>
#include <cstring>

namespace velquor {
namespace {

enum CharClass : unsigned char { Ordinary, Equals, Percent, Plus, Ampersand };

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> t{};
    t['='] = Equals;
    t['%'] = Percent;
    t['+'] = Plus;
    t['&'] = Ampersand;
    return t;
}
constexpr auto kClass = makeClasses();

// Value of a hexadecimal digit, or 0xFF.
constexpr std::array<unsigned char, 256> makeHex()
{
    std::array<unsigned char, 256> t{};
    for (auto &v : t)
        v = 0xFF;
    for (int c = '0'; c <= '9'; ++c)
        t[std::size_t(c)] = static_cast<unsigned char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        t[std::size_t(c)] = static_cast<unsigned char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        t[std::size_t(c)] = static_cast<unsigned char>(c - 'A' + 10);
    return t;
}
constexpr auto kHex = makeHex();

} // namespace

void DecodedItems::clear()
{
    bytes.clear();
    separators.clear();
}

DecodeResult decodeForm(const char *data, std::size_t size, DecodedItems &items)
{
    items.clear();
    items.bytes.resize(size); // decoding never lengthens the text
    DecodeResult result;

    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *const end = p + size;
    char *const outBegin = items.bytes.data();
    char *out = outBegin;
    bool inValue = false; // a literal `=` has ended this field's name
    std::int64_t count = 0;
    int fields = 0;

    auto separator = [&](char c) {
        if (items.separators.size() < kRecordedSeparators)
            items.separators.push_back(std::size_t(out - outBegin));
        *out++ = c;
    };

    while (p < end) {
        ++count;
        const unsigned char c = *p++;
        switch (kClass[c]) {
        case Ordinary:
            // A file that has not begun a field by its 30th character is no form result.
            if (count == 30 && fields == 0) {
                result.status = DecodeStatus::NoFieldInFirst30;
                goto done;
            }
            *out++ = char(c);
            break;
        case Equals:
            if (inValue) {
                *out++ = '=';
            } else {
                ++fields;
                inValue = true;
                separator('=');
            }
            break;
        case Ampersand:
            if (inValue) {
                inValue = false;
                separator('&');
            } else {
                if (count == 30 && fields == 0) {
                    result.status = DecodeStatus::NoFieldInFirst30;
                    goto done;
                }
                *out++ = '&';
            }
            break;
        case Plus:
            *out++ = ' ';
            break;
        case Percent: {
            if (end - p < 2) {
                result.status = DecodeStatus::CutEscape;
                goto done;
            }
            const unsigned hi = kHex[p[0]];
            const unsigned lo = kHex[p[1]];
            if ((hi | lo) > 0xF) {
                result.status = DecodeStatus::BadEscape;
                goto done;
            }
            p += 2;
            const auto decoded = char((hi << 4) | lo);
            if (decoded == '\r') {
                // An escaped CR LF pair is one space; a CR alone is a space too.
                if (end - p >= 3 && p[0] == '%' && p[1] == '0' && (p[2] == 'A' || p[2] == 'a'))
                    p += 3;
                *out++ = ' ';
            } else {
                *out++ = decoded;
            }
            break;
        }
        }
    }
done:
    items.bytes.resize(std::size_t(out - outBegin));
    result.charCount = count;
    result.fieldCount = fields;
    return result;
}

QByteArray joinLines(const char *data, std::size_t size)
{
    QByteArray out;
    out.reserve(qsizetype(size));
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        out.append(p, qsizetype(q - p));
        p = q;
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
    }
    return out;
}

} // namespace velquor
