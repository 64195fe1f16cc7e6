#include "textcodec.h"

#include <QString>
#include <QUtf8StringView>
#include <cstdint>
#include <cstring>

namespace velquor {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes map to the
// C1 controls of the same value, as Windows itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isAscii(const char *data, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) & 0x80)
            return false;
    return true;
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

bool hasNonAscii(const QByteArray &utf8)
{
    return !isAscii(utf8.constData(), std::size_t(utf8.size()));
}

} // namespace

bool isValidUtf8(const char *data, std::size_t size)
{
    // Qt's check skips ASCII in vector-wide steps and measures faster than a loop of our own
    // on accented text; it refuses overlong forms, surrogates and code points past U+10FFFF.
    return QUtf8StringView(data, qsizetype(size)).isValidUtf8();
}

QByteArray textFromBytes(const char *data, std::size_t size)
{
    if (isValidUtf8(data, size))
        return QByteArray(data, qsizetype(size));
    QByteArray out;
    out.reserve(qsizetype(size + size / 2));
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80 && c <= 0x9F)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

QByteArray textFromBytes(QByteArray bytes)
{
    if (isValidUtf8(bytes.constData(), std::size_t(bytes.size())))
        return bytes;
    return textFromBytes(bytes.constData(), std::size_t(bytes.size()));
}

int characterCount(const QByteArray &utf8)
{
    return characterCount(utf8.constData(), std::size_t(utf8.size()));
}

int characterCount(const char *data, std::size_t size)
{
    // Every byte but a continuation byte (10xxxxxx) starts a character. The continuation
    // bytes of eight at a time are summed in the word's own bytes, which hold up to 255 each.
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    std::size_t continuations = 0;
    std::size_t i = 0;
    while (i + 8 <= size) {
        std::uint64_t lanes = 0;
        for (int n = 0; n < 255 && i + 8 <= size; ++n, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            lanes += (word & ~(word << 1) & kHigh) >> 7;
        }
        const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
        continuations += std::size_t((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; i < size; ++i)
        continuations += (static_cast<unsigned char>(data[i]) & 0xC0) == 0x80;
    return int(size - continuations);
}

QByteArray upperCase(const QByteArray &utf8)
{
    if (hasNonAscii(utf8))
        return QString::fromUtf8(utf8).toUpper().toUtf8();
    QByteArray out = utf8;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

QByteArray lowerCase(const QByteArray &utf8)
{
    if (hasNonAscii(utf8))
        return QString::fromUtf8(utf8).toLower().toUtf8();
    QByteArray out = utf8;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace velquor
