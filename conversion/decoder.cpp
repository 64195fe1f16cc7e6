#include "decoder.h"

#include "processor.h"

#include <array>
#include <cstring>

#ifdef VELQUOR_SSE2
#include <emmintrin.h>
#endif
#ifdef VELQUOR_SSSE3_TARGET
#include <tmmintrin.h>
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace velquor {
namespace {

// Separators sort last, so one comparison tells them from the characters that are data.
enum CharClass : unsigned char { Ordinary, Plus, Percent, Equals, Ampersand };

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

// What an unescaped character decodes to: itself, or a space for `+`.
constexpr std::array<unsigned char, 256> makePlain()
{
    std::array<unsigned char, 256> t{};
    for (std::size_t c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c);
    t['+'] = ' ';
    return t;
}
constexpr auto kPlain = makePlain();

// A block is sixteen characters, and an escape in its last place reads two digits past it:
// the vectorised loops run while this many bytes are left.
constexpr std::ptrdiff_t kBlockReadAhead = 18;

inline int ctz(unsigned v)
{
#if defined(_MSC_VER)
    unsigned long index;
    _BitScanForward(&index, v);
    return int(index);
#else
    return __builtin_ctz(v);
#endif
}

} // namespace

void DecodedItems::clear()
{
    bytes.clear();
    separators.clear();
}

namespace {

#ifdef VELQUOR_SSE2
// Each byte's value as a hexadecimal digit (0 where it is none), and 0xFF where it is one.
inline void hexDigits(__m128i v, __m128i &value, __m128i &isDigit)
{
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    // Unsigned `x <= n`, as `min(x, n) == x`.
    const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    value = _mm_or_si128(_mm_and_si128(isDecimal, digit),
                         _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    isDigit = _mm_or_si128(isDecimal, isLetter);
}

// For an escape at each of the sixteen places from `p`: the byte it decodes to, and a bit set
// when its two digits are hexadecimal and it is no carriage return. Reads p[0] to p[17].
struct EscapeBlock {
    __m128i values;
    unsigned plain;
};

inline EscapeBlock escapeBlock(const unsigned char *p)
{
    __m128i high, highIsDigit, low, lowIsDigit;
    hexDigits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1)), high, highIsDigit);
    hexDigits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2)), low, lowIsDigit);
    // Each value is below 16, so shifting the 16-bit lanes moves no bit into the next byte.
    const __m128i values = _mm_or_si128(_mm_slli_epi16(high, 4), low);
    const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(values, _mm_set1_epi8('\r')),
                                           _mm_and_si128(highIsDigit, lowIsDigit));
    return {values, unsigned(_mm_movemask_epi8(plain))};
}
#endif

#ifdef VELQUOR_SSSE3_TARGET
// For each set of eight bytes to keep, their places in order: the shuffle that packs them.
struct PackTable {
    unsigned char places[256][8];
    unsigned char counts[256]; ///< bytes kept (a table: the popcount instruction may be missing)
};

constexpr PackTable makePackTable()
{
    PackTable t{};
    for (unsigned keep = 0; keep < 256; ++keep) {
        unsigned n = 0;
        for (unsigned place = 0; place < 8; ++place)
            if (keep & (1u << place))
                t.places[keep][n++] = static_cast<unsigned char>(place);
        t.counts[keep] = static_cast<unsigned char>(n);
        for (; n < 8; ++n)
            t.places[keep][n] = 0x80; // a zero byte, written past the kept ones and overwritten
    }
    return t;
}
constexpr PackTable kPack = makePackTable();

// Decodes blocks of sixteen characters, each up to its first separator, while they hold only
// plain escapes, each block with a fixed run of steps: the escapes' digits are dropped and the
// bytes left are packed by two shuffles. Stops at a separator, which step() takes, at a block
// with another escape, which it leaves alone, and kBlockReadAhead bytes before `end`. An
// escape that begins in a block's last two places is left for the next block. The stores
// reach at most 16 bytes past the output position, which never passes the read position, so
// they end before the input's size.
__attribute__((target("ssse3"))) const unsigned char *
shuffleBlocks(const unsigned char *p, const unsigned char *end, char *&outRef, std::int64_t &count)
{
    char *out = outRef;
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i plus = _mm_set1_epi8('+');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i highHalf = _mm_set1_epi8(8);
    while (end - p >= kBlockReadAhead) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned separators =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, ampersand))));
        const __m128i isPercent = _mm_cmpeq_epi8(v, percent);
        const unsigned escapes = unsigned(_mm_movemask_epi8(isPercent));
        // A `%` among an escape's digits makes that escape bad, which the plain test tells.
        const unsigned digits = ((escapes << 1) | (escapes << 2)) & 0xFFFFu;
        // An escape in place 14 or 15 has a digit in the next block: the block ends before it,
        // and before its first separator, which step() takes. (An escape whose digits hold the
        // separator is no plain one.)
        const unsigned cut = escapes & 0xC000u;
        const unsigned length = unsigned(ctz(cut | separators | 0x10000u));
        if (length == 0)
            break;
        const unsigned inBlock = (1u << length) - 1u;
        __m128i bytes = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, plus), space),
                                     _mm_andnot_si128(_mm_cmpeq_epi8(v, plus), v));
        if (escapes & inBlock) {
            const EscapeBlock block = escapeBlock(p);
            if (escapes & inBlock & ~block.plain)
                break;
            bytes = _mm_or_si128(_mm_and_si128(isPercent, block.values), _mm_andnot_si128(isPercent, bytes));
        }
        const unsigned keep = ~digits & inBlock;
        const unsigned low = keep & 0xFFu;
        const unsigned high = keep >> 8;
        const __m128i lowPlaces = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kPack.places[low]));
        const __m128i highPlaces = _mm_add_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kPack.places[high])), highHalf);
        const unsigned lowCount = kPack.counts[low];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(bytes, lowPlaces));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + lowCount), _mm_shuffle_epi8(bytes, highPlaces));
        const unsigned kept = lowCount + kPack.counts[high];
        out += kept;
        count += kept;
        p += length;
    }
    outRef = out;
    return p;
}
#endif

// The decoding loop's state. One iteration reads one character, or one escape.
class FormDecoder {
public:
    // A block store begins at most at the read position within its block (decoding never
    // lengthens) and blocks start at least kBlockReadAhead (18) bytes before the end: so it
    // ends at most 16 + 15 - 18 = 13 bytes past the input's size.
    static constexpr std::size_t kOutputSlack = 16;

    FormDecoder(const char *data, std::size_t size, DecodedItems &items)
        : p_(reinterpret_cast<const unsigned char *>(data)), end_(p_ + size), items_(items)
    {
        items.clear();
        // Decoding never lengthens the text, but the vectorised loop stores whole blocks: the
        // slack takes the part of the last block that lies past the decoded end.
        // Not zero-filled: every byte that stays is written first.
        items.bytes = QByteArray(qsizetype(size + kOutputSlack), Qt::Uninitialized);
        out_ = outBegin_ = items.bytes.data();
    }

    DecodeResult run(DecodePath path)
    {
        DecodeStatus status = DecodeStatus::Ok;
        // The 30th-character test can only fail while no field has begun.
        while (p_ < end_ && status == DecodeStatus::Ok && fields_ == 0 && count_ < 30)
            status = step();
        if (status == DecodeStatus::Ok && path != DecodePath::ByteByByte)
            status = bulk(path == DecodePath::Shuffles);
        while (p_ < end_ && status == DecodeStatus::Ok)
            status = step();
        items_.bytes.resize(qsizetype(out_ - outBegin_));
        return {status, count_, fields_};
    }

private:
    // Where the fast loops stand. Kept in locals, not members: stores through `out` may alias
    // any member, which would make the compiler reload them all on every character.
    struct Cursor {
        const unsigned char *p;
        char *out;
        std::int64_t count;
    };

    // The common case without branches that depend on the data: an ordinary character,
    // `+` or a plain escape. Separators and escaped carriage returns go through step().
    DecodeStatus bulk([[maybe_unused]] bool mayShuffle)
    {
        Cursor at{p_, out_, count_};
        DecodeStatus status = DecodeStatus::Ok;
#ifdef VELQUOR_SSE2
        while (status == DecodeStatus::Ok && end_ - at.p >= kBlockReadAhead) {
#ifdef VELQUOR_SSSE3_TARGET
            if (mayShuffle) {
                at.p = shuffleBlocks(at.p, end_, at.out, at.count);
                if (end_ - at.p < kBlockReadAhead)
                    break;
            }
#endif
            status = sixteen(at);
        }
#endif
        if (status == DecodeStatus::Ok)
            status = tail(at);
        p_ = at.p;
        out_ = at.out;
        count_ = at.count;
        return status;
    }

    // One character the slow way, through the members.
    DecodeStatus stepAt(Cursor &at)
    {
        p_ = at.p;
        out_ = at.out;
        count_ = at.count;
        const DecodeStatus result = step();
        at = {p_, out_, count_};
        return result;
    }

#ifdef VELQUOR_SSE2
    // Sixteen characters, or as many as come before an escape step() must take, decoded at
    // once when they hold no separator: the positions of the escapes come from a bit mask,
    // so no branch depends on each character's kind. At least kBlockReadAhead bytes are left.
    DecodeStatus sixteen(Cursor &at)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at.p));
        const __m128i separators =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
        if (const unsigned found = unsigned(_mm_movemask_epi8(separators))) {
            // A separator: the characters up to it and itself go one at a time.
            const unsigned char *const separator = at.p + ctz(found);
            DecodeStatus status = DecodeStatus::Ok;
            while (at.p <= separator && status == DecodeStatus::Ok)
                status = stepAt(at);
            return status;
        }
        alignas(16) unsigned char plain[32] = {}; // the upper half pads the last copy
        alignas(16) unsigned char decoded[16];
        const __m128i isPlus = _mm_cmpeq_epi8(v, _mm_set1_epi8('+'));
        _mm_store_si128(reinterpret_cast<__m128i *>(plain),
                        _mm_or_si128(_mm_and_si128(isPlus, _mm_set1_epi8(' ')), _mm_andnot_si128(isPlus, v)));
        unsigned escapes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('%'))));
        // What an escape at each place would decode to, and whether it is a plain one,
        // worked out for all sixteen places at once from the two bytes after each.
        const EscapeBlock block = escapeBlock(at.p);
        _mm_store_si128(reinterpret_cast<__m128i *>(decoded), block.values);
        unsigned pos = 0;
        while (escapes) {
            const unsigned place = unsigned(ctz(escapes));
            escapes &= escapes - 1;
            // No `%` stands among the digits of an escape decoded here: its digits were
            // hexadecimal, so `place` is never short of `pos`.
            std::memcpy(at.out, plain + pos, 16);
            at.out += place - pos;
            at.count += place - pos;
            if (!((block.plain >> place) & 1u)) {
                // This escape and what follows are left to step().
                at.p += place;
                return stepAt(at);
            }
            *at.out++ = char(decoded[place]);
            ++at.count;
            pos = place + 3;
        }
        if (pos < 16) {
            std::memcpy(at.out, plain + pos, 16);
            at.out += 16 - pos;
            at.count += 16 - pos;
            pos = 16;
        }
        at.p += pos;
        return DecodeStatus::Ok;
    }
#endif

    // The characters the blocks leave, one or one escape at a time, while three bytes are
    // left to read; step() takes the last two.
    DecodeStatus tail(Cursor &at)
    {
        while (end_ - at.p >= 3) {
            const unsigned c = at.p[0];
            const unsigned isEscape = c == '%';
            const unsigned hi = kHex[at.p[1]];
            const unsigned lo = kHex[at.p[2]];
            const unsigned hex = (hi << 4) | lo;
            // Masks rather than conditionals: whether a character is escaped is as random as
            // the text, and a mispredicted branch costs more than computing both values.
            const unsigned mask = 0u - isEscape;
            const unsigned value = (hex & mask) | (kPlain[c] & ~mask);
            const unsigned rareEscape = unsigned((hi | lo) > 0xF) | unsigned(hex == '\r');
            const unsigned rare = (rareEscape & isEscape) | unsigned(kClass[c] >= Equals);
            if (rare) {
                const DecodeStatus status = stepAt(at);
                if (status != DecodeStatus::Ok)
                    return status;
                continue;
            }
            ++at.count;
            *at.out++ = char(value);
            at.p += 1 + 2 * isEscape;
        }
        return DecodeStatus::Ok;
    }

    DecodeStatus step()
    {
        ++count_;
        const unsigned char c = *p_++;
        switch (kClass[c]) {
        case Ordinary:
        case Plus:
            // A file that has not begun a field by its 30th character is no form result.
            if (c != '+' && count_ == 30 && fields_ == 0)
                return DecodeStatus::NoFieldInFirst30;
            *out_++ = char(kPlain[c]);
            return DecodeStatus::Ok;
        case Equals:
            if (inValue_) {
                *out_++ = '=';
            } else {
                ++fields_;
                inValue_ = true;
                separator('=');
            }
            return DecodeStatus::Ok;
        case Ampersand:
            if (inValue_) {
                inValue_ = false;
                separator('&');
            } else {
                if (count_ == 30 && fields_ == 0)
                    return DecodeStatus::NoFieldInFirst30;
                *out_++ = '&';
            }
            return DecodeStatus::Ok;
        default: // Percent
            break;
        }
        if (end_ - p_ < 2)
            return DecodeStatus::CutEscape;
        const unsigned hi = kHex[p_[0]];
        const unsigned lo = kHex[p_[1]];
        if ((hi | lo) > 0xF)
            return DecodeStatus::BadEscape;
        p_ += 2;
        const auto decoded = char((hi << 4) | lo);
        if (decoded == '\r') {
            // An escaped CR LF pair is one space; a CR alone is a space too.
            if (end_ - p_ >= 3 && p_[0] == '%' && p_[1] == '0' && (p_[2] == 'A' || p_[2] == 'a'))
                p_ += 3;
            *out_++ = ' ';
        } else {
            *out_++ = decoded;
        }
        return DecodeStatus::Ok;
    }

    void separator(char c)
    {
        if (items_.separators.size() < kRecordedSeparators)
            items_.separators.push_back(std::size_t(out_ - outBegin_));
        *out_++ = c;
    }

    const unsigned char *p_;
    const unsigned char *const end_;
    DecodedItems &items_;
    char *outBegin_ = nullptr;
    char *out_ = nullptr;
    bool inValue_ = false; // a literal `=` has ended this field's name
    std::int64_t count_ = 0;
    int fields_ = 0;
};

} // namespace

DecodeResult decodeForm(const char *data, std::size_t size, DecodedItems &items, DecodePath path)
{
    return FormDecoder(data, size, items).run(path);
}

QByteArray joinLines(const QByteArray &text)
{
    const char *const data = text.constData();
    const std::size_t size = std::size_t(text.size());
    // Form bodies are mostly one line: then the text is shared, not copied.
    if (!std::memchr(data, '\n', size) && !std::memchr(data, '\r', size))
        return text;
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
