#include "textcodec.h"

#include "kernels.h"
#include "processor.h"

#include <QStringDecoder>

#include <QString>
#include <QUtf8StringView>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef VELQUOR_SSSE3_TARGET
#include <tmmintrin.h>
#endif
#ifdef VELQUOR_SSE2
#include <emmintrin.h>
#endif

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

bool hasNonAscii(const QByteArray &utf8)
{
    return !isAscii(utf8.constData(), std::size_t(utf8.size()));
}

} // namespace

#ifdef VELQUOR_SSSE3_TARGET
namespace {

// UTF-8 checked sixteen bytes at a time. Every error shows in a pair of neighbouring bytes: the
// high and low half of the first and the high half of the second pick, from three tables, the
// kinds of error that pair makes; the expected continuations of three- and four-byte
// sequences are then told from stray ones by the bytes two and three back.
enum : std::uint8_t {
    TooShort = 1,          // a lead byte not followed by a continuation
    TooLong = 2,           // a continuation after an ASCII byte
    Overlong3 = 4,         // E0 80..9F
    TooLarge = 8,          // F4 90..BF, F5..FF 90..BF
    Surrogate = 16,        // ED A0..BF
    Overlong2 = 32,        // C0 or C1 as a lead
    TooLargeOrOverlong4 = 64, // F0 80..8F, F5..FF 80..8F
    TwoContinuations = 128,   // an error unless a three- or four-byte sequence expects it
};

constexpr std::array<std::uint8_t, 16> byFirstHigh()
{
    std::array<std::uint8_t, 16> t{};
    for (int h = 0; h < 16; ++h)
        t[std::size_t(h)] = std::uint8_t(h < 8 ? TooLong : h < 0xC ? TwoContinuations
                                          : h == 0xC ? TooShort | Overlong2
                                          : h == 0xD ? TooShort
                                          : h == 0xE ? TooShort | Overlong3 | Surrogate
                                                     : TooShort | TooLarge | TooLargeOrOverlong4);
    return t;
}

constexpr std::array<std::uint8_t, 16> byFirstLow()
{
    std::array<std::uint8_t, 16> t{};
    for (int l = 0; l < 16; ++l)
        t[std::size_t(l)] = std::uint8_t(TooShort | TooLong | TwoContinuations |
                                          (l <= 1 ? Overlong2 : 0) | (l == 0 ? Overlong3 : 0) |
                                          (l == 0xD ? Surrogate : 0) | (l >= 4 ? TooLarge : 0) |
                                          (l == 0 || l >= 5 ? TooLargeOrOverlong4 : 0));
    return t;
}

constexpr std::array<std::uint8_t, 16> bySecondHigh()
{
    std::array<std::uint8_t, 16> t{};
    for (int h = 0; h < 16; ++h) {
        const bool continuation = h >= 8 && h <= 0xB;
        t[std::size_t(h)] = std::uint8_t((continuation ? TooLong | TwoContinuations | Overlong2 : TooShort) |
                                          (h == 8 || h == 9 ? Overlong3 : 0) |
                                          (h == 0xA || h == 0xB ? Surrogate : 0) |
                                          (h >= 9 && h <= 0xB ? TooLarge : 0) |
                                          (h == 8 ? TooLargeOrOverlong4 : 0));
    }
    return t;
}

constexpr auto kFirstHigh = byFirstHigh();
constexpr auto kFirstLow = byFirstLow();
constexpr auto kSecondHigh = bySecondHigh();

// The error bits of the sixteen bytes `current`, which follow `previous`.
__attribute__((target("ssse3"))) inline __m128i blockErrors(__m128i current, __m128i previous)
{
    const __m128i firstHigh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstHigh.data()));
    const __m128i firstLow = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstLow.data()));
    const __m128i secondHigh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kSecondHigh.data()));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i prev1 = _mm_alignr_epi8(current, previous, 15);
    const __m128i prev2 = _mm_alignr_epi8(current, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(current, previous, 13);
    const __m128i kinds = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(firstHigh, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                      _mm_shuffle_epi8(firstLow, _mm_and_si128(prev1, nibble))),
        _mm_shuffle_epi8(secondHigh, _mm_and_si128(_mm_srli_epi16(current, 4), nibble)));
    // 0x80 where the byte two back is at least E0 or the byte three back at least F0.
    const __m128i expected = _mm_and_si128(
        _mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80))),
                     _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80)))),
        _mm_set1_epi8(char(0x80)));
    return _mm_xor_si128(kinds, expected);
}

} // namespace

__attribute__((target("ssse3"))) bool isValidUtf8Blocks(const char *data, std::size_t size)
{
    const auto *const p = reinterpret_cast<const unsigned char *>(data);
    __m128i previous = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
    bool previousAscii = true;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const bool ascii = _mm_movemask_epi8(current) == 0;
        // ASCII after ASCII holds no error; the last ASCII block checked stands in as the one
        // before, as only its last three bytes count and they are ASCII too.
        if (ascii && previousAscii)
            continue;
        error = _mm_or_si128(error, blockErrors(current, previous));
        previous = current;
        previousAscii = ascii;
    }
    // The rest, followed by at least one zero (fewer than 16 bytes remain): a sequence cut
    // short by the end meets that zero and is an error.
    alignas(16) unsigned char tail[16] = {};
    std::memcpy(tail, p + i, size - i);
    error = _mm_or_si128(error, blockErrors(_mm_load_si128(reinterpret_cast<const __m128i *>(tail)), previous));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}
#endif

bool isValidUtf8(const char *data, std::size_t size)
{
    return kernels().validUtf8(data, size);
}

bool isValidUtf8Simple(const char *data, std::size_t size)
{
    // Qt's check refuses overlong forms, surrogates and code points past U+10FFFF.
    return QUtf8StringView(data, qsizetype(size)).isValidUtf8();
}

bool isOneAsciiLine(const char *data, std::size_t size)
{
    return kernels().oneAsciiLine(data, size);
}

#ifdef VELQUOR_SSE2
bool isOneAsciiLineBlocks(const char *data, std::size_t size)
{
    std::size_t i = 0;
    // Sixty-four bytes a round: a byte outside ASCII sets its high bit, and a line end sets
    // every bit of its byte in the comparison, so one movemask of all of it answers both.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    auto marks = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        return _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    };
    for (; i + 64 <= size; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(marks(i), marks(i + 16)),
                                         _mm_or_si128(marks(i + 32), marks(i + 48)));
        if (_mm_movemask_epi8(any))
            return false;
    }
    for (; i + 16 <= size; i += 16)
        if (_mm_movemask_epi8(marks(i)))
            return false;
    return isOneAsciiLineSimple(data + i, size - i);
}
#endif

std::size_t nextJsonEscapeSimple(const char *data, std::size_t from, std::size_t size)
{
    for (std::size_t i = from; i < size; ++i) {
        const auto u = static_cast<unsigned char>(data[i]);
        if (u < 0x20 || u == '"' || u == '\\')
            return i;
    }
    return size;
}

#ifdef VELQUOR_SSE2
namespace {

// Where, from `from`, the first byte stands that `marks` sets in its block of sixteen; past
// the last whole block, `simple` looks at the rest.
template <typename Marks>
std::size_t firstMarked(const char *data, std::size_t from, std::size_t size, Marks marks,
                        std::size_t (*simple)(const char *, std::size_t, std::size_t))
{
    std::size_t i = from;
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        if (const int mask = _mm_movemask_epi8(marks(v)))
            return i + std::size_t(__builtin_ctz(unsigned(mask)));
    }
    return simple(data, i, size);
}

} // namespace

std::size_t nextJsonEscapeBlocks(const char *data, std::size_t from, std::size_t size)
{
    // A control character is at most 0x1F, so max(byte, 0x1F) is 0x1F.
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    return firstMarked(
        data, from, size,
        [&](__m128i v) {
            return _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, control), control),
                                _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        },
        nextJsonEscapeSimple);
}
#endif

std::size_t nextJsonEscape(const char *data, std::size_t from, std::size_t size)
{
    return kernels().nextJsonEscape(data, from, size);
}

std::size_t nextCsvQuoteCauseSimple(const char *data, std::size_t from, std::size_t size)
{
    for (std::size_t i = from; i < size; ++i) {
        const char c = data[i];
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return i;
    }
    return size;
}

#ifdef VELQUOR_SSE2
std::size_t nextCsvQuoteCauseBlocks(const char *data, std::size_t from, std::size_t size)
{
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    return firstMarked(
        data, from, size,
        [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        },
        nextCsvQuoteCauseSimple);
}
#endif

std::size_t nextCsvQuoteCause(const char *data, std::size_t from, std::size_t size)
{
    return kernels().nextCsvQuoteCause(data, from, size);
}

bool isOneAsciiLineSimple(const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80 || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

QByteArray textFromWindows1252(const char *data, std::size_t size)
{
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

QByteArray textFromBytes(const char *data, std::size_t size)
{
    return isValidUtf8(data, size) ? QByteArray(data, qsizetype(size)) : textFromWindows1252(data, size);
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

QString textOf(const char *utf8, qsizetype size)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(utf8, size));
}

QString textOf(const QByteArray &utf8)
{
    return textOf(utf8.constData(), utf8.size());
}

QByteArray utf8Of(const QString &text)
{
    return text.toUtf8(); // the encoder writes no byte-order mark of its own
}

QByteArray upperCase(const QByteArray &utf8)
{
    if (hasNonAscii(utf8))
        return utf8Of(textOf(utf8).toUpper());
    QByteArray out = utf8;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

QByteArray lowerCase(const QByteArray &utf8)
{
    if (hasNonAscii(utf8))
        return utf8Of(textOf(utf8).toLower());
    QByteArray out = utf8;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace velquor
