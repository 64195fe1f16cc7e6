#include "textsearch.h"

#include "textcodec.h"

#include <QChar>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velquor {
namespace {

// A text folded for a search, in UTF-8, and where each of its bytes came from. A character
// folds mostly to one of the same length in UTF-8; where the length changes (K, the Kelvin
// sign, is three bytes and folds to k, one), an anchor ties the folded offset after it to the
// text's, and between anchors the two advance together.
struct FoldedText {
    static constexpr qsizetype kSlack = 16; ///< past the text's end: room for the eight-byte stores
    std::string bytes;
    struct Anchor {
        qsizetype folded, original;
    };
    std::vector<Anchor> anchors;

    explicit FoldedText(QByteArrayView text) { fold(text); }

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

    void fold(QByteArrayView text)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(text.data());
        const qsizetype size = text.size();
        // Room for the rest of the text, as long as it is, and a word's store past it: kept
        // so throughout, since an ASCII byte folds to one byte, and checked before each
        // character that may fold longer.
        bytes.resize(std::size_t(size) + kSlack);
        char *out = bytes.data();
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
            if (length == 1) { // a byte that begins no character: kept as it is
                out[written++] = char(b);
                ++i;
                continue;
            }
            // A folded character takes at most four bytes, one to three more than it had.
            const auto need = std::size_t(written + (size - i) + kSlack + 4);
            if (need > bytes.size()) {
                bytes.resize(std::max(need, bytes.size() + bytes.size() / 2));
                out = bytes.data();
            }
            const int foldedLength = encode(QChar::toCaseFolded(c), out + written);
            written += foldedLength;
            i += length;
            if (foldedLength != length)
                anchors.push_back({written, i});
        }
        bytes.resize(std::size_t(written));
    }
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

CaselessNeedle::CaselessNeedle(const QString &text) : folded_(text.toCaseFolded()), utf8_(folded_.toUtf8()) {}

void CaselessNeedle::find(QByteArrayView text, const std::function<bool(qsizetype, qsizetype)> &found) const
{
    if (utf8_.isEmpty() || text.isEmpty())
        return;
    const FoldedText folded(text);
    const char *const begin = folded.bytes.data();
    const std::size_t size = folded.bytes.size();
    const auto length = std::size_t(utf8_.size());
    std::size_t from = 0;
    std::size_t cursor = 0;
    while (from + length <= size) {
        const void *hit = memmem(begin + from, size - from, utf8_.constData(), length);
        if (!hit)
            return;
        const auto at = std::size_t(static_cast<const char *>(hit) - begin);
        const qsizetype start = folded.original(qsizetype(at), cursor);
        const qsizetype end = folded.original(qsizetype(at + length), cursor);
        if (!found(start, end))
            return;
        from = at + length;
    }
}

bool CaselessNeedle::isIn(QByteArrayView text) const
{
    if (utf8_.isEmpty())
        return true;
    bool held = false;
    find(text, [&held](qsizetype, qsizetype) {
        held = true;
        return false;
    });
    return held;
}

bool CaselessNeedle::isWhole(QByteArrayView text) const
{
    const FoldedText folded(text);
    return folded.bytes.size() == std::size_t(utf8_.size()) &&
           std::memcmp(folded.bytes.data(), utf8_.constData(), folded.bytes.size()) == 0;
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
