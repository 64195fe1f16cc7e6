#include "textsearch.h"

#include "textcodec.h"

#include <QChar>
#include <QtAlgorithms>
#include <QtEndian>
#include <array>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velquor {
namespace {

// The only characters beyond ASCII that fold to ASCII (a test holds Qt's folding to it): the
// Kelvin sign to k and the long s to s. A text without them folds to ASCII only where its own
// bytes are ASCII, one byte for one.
constexpr char kKelvinSign[] = "\xE2\x84\xAA";
constexpr char kLongS[] = "\xC5\xBF";

bool holdsFoldingToAscii(QByteArrayView text)
{
    if (text.isEmpty())
        return false; // an empty view may have no data, which memmem must not be given
    return memmem(text.data(), std::size_t(text.size()), kKelvinSign, 3) ||
           memmem(text.data(), std::size_t(text.size()), kLongS, 2);
}

bool isAsciiText(QByteArrayView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    std::uint64_t any = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; p < end; ++p)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ULL) == 0;
}

// The fold of a character beyond ASCII. Those of two UTF-8 bytes, the accented letters of
// most forms, are looked up in a table made once rather than in Qt's for each.
char32_t foldedOf(char32_t c)
{
    static const auto twoBytes = [] {
        std::array<char16_t, 0x800 - 0x80> table{};
        for (char32_t k = 0x80; k < 0x800; ++k)
            table[k - 0x80] = char16_t(QChar::toCaseFolded(k)); // all in the first plane
        return table;
    }();
    return c >= 0x80 && c < 0x800 ? char32_t(twoBytes[c - 0x80]) : QChar::toCaseFolded(c);
}

// A text folded for a search, in UTF-8, and where each of its bytes came from. A character
// folds mostly to one of the same length in UTF-8; where the length changes (K, the Kelvin
// sign, is three bytes and folds to k, one), an anchor ties the folded offset after it to the
// text's, and between anchors the two advance together. A short text is folded on the stack.
struct FoldedText {
    static constexpr qsizetype kSlack = 16; ///< past the text's end: room for the eight-byte stores
    struct Anchor {
        qsizetype folded, original;
    };
    std::vector<Anchor> anchors;

    explicit FoldedText(QByteArrayView text) { fold(text); }
    FoldedText(const FoldedText &) = delete;
    FoldedText &operator=(const FoldedText &) = delete;

    const char *data() const { return out_; }
    std::size_t size() const { return size_; }

    // The text's offset of the folded offset `at`, a character boundary; `cursor` walks the
    // anchors forward, as matches are met in order.
    qsizetype original(qsizetype at, std::size_t &cursor) const
    {
        while (cursor < anchors.size() && anchors[cursor].folded <= at)
            ++cursor;
        if (cursor == 0)
            return at;
        const Anchor &anchor = anchors[cursor - 1];
        return anchor.original + (at - anchor.folded);
    }

private:
    static std::uint64_t lowerAsciiWord(std::uint64_t word)
    {
        // Each byte is below 0x80: its top bit set below marks a byte from A to Z, which
        // takes 0x20 more.
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        const std::uint64_t aboveZ = word + ones * (0x7F - 'Z');
        const std::uint64_t fromA = word + ones * (0x80 - 'A');
        const std::uint64_t upper = fromA & ~aboveZ & (ones * 0x80);
        return word | (upper >> 2);
    }

    static int encode(char32_t c, char *out)
    {
        if (c < 0x80) {
            out[0] = char(c);
            return 1;
        }
        if (c < 0x800) {
            out[0] = char(0xC0 | (c >> 6));
            out[1] = char(0x80 | (c & 0x3F));
            return 2;
        }
        if (c < 0x10000) {
            out[0] = char(0xE0 | (c >> 12));
            out[1] = char(0x80 | ((c >> 6) & 0x3F));
            out[2] = char(0x80 | (c & 0x3F));
            return 3;
        }
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        return 4;
    }

    // Room for `need` bytes, the `written` ones kept.
    char *room(std::size_t need, qsizetype written)
    {
        if (need <= capacity_)
            return out_;
        const bool onStack = out_ == local_;
        heap_.resize(std::max(need, capacity_ + capacity_ / 2));
        if (onStack)
            std::memcpy(heap_.data(), local_, std::size_t(written));
        out_ = heap_.data();
        capacity_ = heap_.size();
        return out_;
    }

    void fold(QByteArrayView text)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(text.data());
        const qsizetype size = text.size();
        // Room for the rest of the text, as long as it is, and a word's store past it: kept
        // so throughout, since an ASCII byte folds to one byte, and checked before each
        // character that may fold longer.
        char *out = room(std::size_t(size + kSlack), 0);
        qsizetype written = 0;
        qsizetype i = 0;
        while (i < size) {
            // ASCII eight bytes at a time, the usual case.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                word = lowerAsciiWord(word);
                std::memcpy(out + written, &word, 8);
                written += 8;
                i += 8;
            }
            if (i >= size)
                break;
            const unsigned char b = p[i];
            if (b < 0x80) {
                out[written++] = char(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
                ++i;
                continue;
            }
            int length = 0;
            const char32_t c = codePointAt(p + i, p + size, length);
            // A byte that begins no character is kept as it is; so is one that begins an
            // ASCII character written long, which is none: ASCII stays the text's own.
            if (length == 1 || c < 0x80) {
                out[written++] = char(b);
                ++i;
                continue;
            }
            // A folded character takes at most four bytes, one to three more than it had.
            out = room(std::size_t(written + (size - i) + kSlack + 4), written);
            const int foldedLength = encode(foldedOf(c), out + written);
            written += foldedLength;
            i += length;
            if (foldedLength != length)
                anchors.push_back({written, i});
        }
        size_ = std::size_t(written);
    }

    static constexpr std::size_t kLocal = 512;
    char local_[kLocal];
    std::string heap_;
    char *out_ = local_;
    std::size_t capacity_ = kLocal;
    std::size_t size_ = 0;
};

// The byte offsets of UTF-16 code units in a valid UTF-8 text, walked forward.
struct Utf16Walk {
    QByteArrayView text;
    qsizetype byte = 0;
    qsizetype unit = 0;

    qsizetype byteOf(qsizetype target)
    {
        while (unit < target && byte < text.size()) {
            const auto lead = static_cast<unsigned char>(text[byte]);
            byte += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            unit += lead < 0xF0 ? 1 : 2;
        }
        return byte;
    }
};

} // namespace

CaselessNeedle::CaselessNeedle(const QString &text) : folded_(text.toCaseFolded()), utf8_(folded_.toUtf8())
{
    ascii_ = isAsciiText(utf8_);
    foldedInto_ = utf8_.contains('k') || utf8_.contains('s');
    caseBits_.resize(utf8_.size());
    for (qsizetype i = 0; i < utf8_.size(); ++i)
        caseBits_[i] = utf8_[i] >= 'a' && utf8_[i] <= 'z' ? char(0x20) : char(0);
}

// Whether the ASCII needle stands at `text`, its letters in either case.
bool CaselessNeedle::isAsciiAt(const char *text) const
{
    for (qsizetype j = 0; j < utf8_.size(); ++j)
        if (char(text[j] | caseBits_[j]) != utf8_[j])
            return false;
    return true;
}

// Where the ASCII needle next stands in `text`, from `from`, its letters in either case; -1
// when nowhere. Its first byte is looked for eight at a time.
qsizetype CaselessNeedle::findAscii(QByteArrayView text, qsizetype from) const
{
    const char *const t = text.data();
    const qsizetype last = text.size() - utf8_.size(); // the last place it may start
    const char first = utf8_[0];
    if (!caseBits_[0]) {
        while (from <= last) {
            const void *hit = std::memchr(t + from, first, std::size_t(last + 1 - from));
            if (!hit)
                return -1;
            from = static_cast<const char *>(hit) - t;
            if (isAsciiAt(t + from))
                return from;
            ++from;
        }
        return -1;
    }
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t wanted = ones * static_cast<unsigned char>(first);
    while (from <= last) {
        if (last + 1 - from >= 8) {
            // A zero byte where a byte, lowered, is the first letter: the lowest one flagged
            // is always one.
            const std::uint64_t word = qFromLittleEndian<quint64>(t + from) | (ones * 0x20);
            const std::uint64_t x = word ^ wanted;
            const std::uint64_t zero = (x - ones) & ~x & (ones * 0x80);
            if (!zero) {
                from += 8;
                continue;
            }
            from += qCountTrailingZeroBits(zero) / 8;
        } else if (char(t[from] | 0x20) != first) {
            ++from;
            continue;
        }
        if (isAsciiAt(t + from))
            return from;
        ++from;
    }
    return -1;
}

template <typename Found>
void CaselessNeedle::search(QByteArrayView text, Found &&found) const
{
    if (utf8_.isEmpty() || text.isEmpty())
        return;
    const qsizetype length = utf8_.size();
    if (ascii_ && !(foldedInto_ && holdsFoldingToAscii(text))) {
        // Found in the text's own bytes, which are where the folded text's are.
        for (qsizetype from = 0;;) {
            const qsizetype at = findAscii(text, from);
            if (at < 0 || !found(at, at + length))
                return;
            from = at + length;
        }
    }
    if (!ascii_ && isAsciiText(text))
        return; // ASCII folds to ASCII alone
    const FoldedText folded(text);
    const char *const begin = folded.data();
    const std::size_t size = folded.size();
    std::size_t from = 0;
    std::size_t cursor = 0;
    while (from + std::size_t(length) <= size) {
        const void *hit = memmem(begin + from, size - from, utf8_.constData(), std::size_t(length));
        if (!hit)
            return;
        const auto at = std::size_t(static_cast<const char *>(hit) - begin);
        const qsizetype start = folded.original(qsizetype(at), cursor);
        const qsizetype end = folded.original(qsizetype(at) + length, cursor);
        if (!found(start, end))
            return;
        from = at + std::size_t(length);
    }
}

void CaselessNeedle::find(QByteArrayView text, const std::function<bool(qsizetype, qsizetype)> &found) const
{
    search(text, found);
}

bool CaselessNeedle::isIn(QByteArrayView text) const
{
    if (utf8_.isEmpty())
        return true;
    bool held = false;
    search(text, [&held](qsizetype, qsizetype) {
        held = true;
        return false;
    });
    return held;
}

bool CaselessNeedle::isWhole(QByteArrayView text) const
{
    if (ascii_ && !(foldedInto_ && holdsFoldingToAscii(text)))
        return text.size() == utf8_.size() && isAsciiAt(text.data());
    if (!ascii_ && isAsciiText(text))
        return false;
    const FoldedText folded(text);
    return folded.size() == std::size_t(utf8_.size()) && std::memcmp(folded.data(), utf8_.constData(), folded.size()) == 0;
}

void CaselessNeedle::findSimple(QByteArrayView text, const std::function<bool(qsizetype, qsizetype)> &found) const
{
    if (folded_.isEmpty())
        return;
    const QString folded = textOf(text.data(), text.size()).toCaseFolded(); // a U+FEFF at the start kept
    Utf16Walk walk{text};
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = folded.indexOf(folded_, from);
        if (at < 0)
            return;
        const qsizetype start = walk.byteOf(at);
        const qsizetype end = walk.byteOf(at + folded_.size());
        if (!found(start, end))
            return;
        from = at + folded_.size();
    }
}

} // namespace velquor
