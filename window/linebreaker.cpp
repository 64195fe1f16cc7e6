/*
 * Measures characters in one font and cuts UTF-8 text into display lines in a single forward scan.
 * ASCII widths are taken up front, others when first met and then kept. A caller walks a text by
 * passing each line's `next` as the following `from` until `last` is set.
 */
#include "linebreaker.h"

#include "textcodec.h"

#include <QString>

namespace velquor {
namespace {

bool isSpace(unsigned char byte)
{
    return byte == ' ' || byte == '\t';
}

} // namespace

LineBreaker::LineBreaker(const QFont &font) : metrics_(font), basic_(0x10000, -1.0f)
{
    // A tab counts as one space, so its width does not depend on its column.
    for (int c = 0; c < 128; ++c)
        ascii_[std::size_t(c)] = metrics_.horizontalAdvance(QChar(c == '\t' ? ' ' : c));
}

qreal LineBreaker::advance(char32_t c)
{
    if (c < 128)
        return ascii_[c];
    if (c < 0x10000) {
        float &known = basic_[c];
        if (known < 0)
            known = float(metrics_.horizontalAdvance(QChar(char16_t(c))));
        return known;
    }
    auto it = others_.find(c);
    if (it == others_.end())
        it = others_.emplace(c, metrics_.horizontalAdvance(QString::fromUcs4(&c, 1))).first;
    return it->second;
}

DisplayLine LineBreaker::next(const QByteArray &text, qsizetype from, qreal width)
{
    const auto *const s = reinterpret_cast<const unsigned char *>(text.constData());
    const qsizetype size = text.size();
    qsizetype p = from;
    qreal used = 0;
    qsizetype wordStart = -1; // where the next line starts if this one ends at its last spaces
    qsizetype spacesStart = -1;
    while (p < size) {
        const unsigned char byte = s[p];
        int length = 1;
        qreal a;
        if (byte < 0x80) {
            if (byte <= ' ') { // the few bytes that end a line or may end one
                if (byte == '\n' || byte == '\r') {
                    const qsizetype after = p + (byte == '\r' && p + 1 < size && s[p + 1] == '\n' ? 2 : 1);
                    return {from, p, after, false};
                }
                if (isSpace(byte)) {
                    spacesStart = p;
                    for (; p < size && isSpace(s[p]); ++p)
                        used += ascii_[s[p]];
                    wordStart = p;
                    continue;
                }
            }
            a = ascii_[byte];
        } else {
            const char32_t c = codePointAt(s + p, s + size, length);
            a = c < 0x10000 && basic_[c] >= 0 ? qreal(basic_[c]) : advance(c);
        }
        // Without `p > from`, a character wider than the line would give an empty line that never
        // advances.
        if (used + a > width && p > from) {
            // With width 5 and advances of 1, "ab  cd" overflows at "d": bytes [0, 2) are shown
            // and the next line starts at 4.
            if (wordStart > from)
                return {from, spacesStart, wordStart, false};
            return {from, p, p, false}; // a word wider than the line is cut where it is full
        }
        used += a;
        p += length;
    }
    // After a final line end, `from` equals the size and this gives an empty last line.
    return {from, size, size, true};
}

} // namespace velquor
