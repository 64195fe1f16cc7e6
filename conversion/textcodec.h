#pragma once

#include "processor.h"

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace velquor {

/// True when `data` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF),
/// by the kernel in force.
bool isValidUtf8(const char *data, std::size_t size);
/// The same answer, a sequence at a time: what the fast check is held to.
bool isValidUtf8Simple(const char *data, std::size_t size);
#ifdef VELQUOR_SSSE3_TARGET
/// The same answer sixteen bytes at a time; only where the processor has SSSE3.
bool isValidUtf8Blocks(const char *data, std::size_t size);
#endif

/// True when the bytes hold no line end (CR or LF) and nothing outside ASCII: then they are
/// already their own joined text. By the kernel in force.
bool isOneAsciiLine(const char *data, std::size_t size);
/// The same answer, a byte at a time: what the fast check is held to.
bool isOneAsciiLineSimple(const char *data, std::size_t size);
#ifdef VELQUOR_SSE2
/// The same answer sixty-four and sixteen bytes at a time.
bool isOneAsciiLineBlocks(const char *data, std::size_t size);
#endif

/// Where, from `from`, the next byte stands that a JSON string escapes (a control character,
/// a quote, a backslash); `size` when there is none. By the kernel in force.
std::size_t nextJsonEscape(const char *data, std::size_t from, std::size_t size);
/// The same, a byte at a time: what the fast search is held to.
std::size_t nextJsonEscapeSimple(const char *data, std::size_t from, std::size_t size);
#ifdef VELQUOR_SSE2
/// The same sixteen bytes at a time.
std::size_t nextJsonEscapeBlocks(const char *data, std::size_t from, std::size_t size);
#endif

/// Where, from `from`, the next byte stands that makes a CSV field quoted (a comma, a quote,
/// a carriage return, a line feed); `size` when there is none. By the kernel in force.
std::size_t nextCsvQuoteCause(const char *data, std::size_t from, std::size_t size);
/// The same, a byte at a time: what the fast search is held to.
std::size_t nextCsvQuoteCauseSimple(const char *data, std::size_t from, std::size_t size);
#ifdef VELQUOR_SSE2
/// The same sixteen bytes at a time.
std::size_t nextCsvQuoteCauseBlocks(const char *data, std::size_t from, std::size_t size);
#endif

/// The code point of the UTF-8 sequence at `p`, before `end`, and its length in bytes; a byte
/// that begins no valid sequence is U+FFFD, one byte long.
inline char32_t codePointAt(const unsigned char *p, const unsigned char *end, int &length)
{
    const unsigned char lead = *p;
    int need = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (lead >= 0xF5)
        need = -1;
    if (need < 0 || end - p <= need) {
        length = 1;
        return 0xFFFD;
    }
    char32_t c = lead & (0x3F >> need);
    for (int i = 1; i <= need; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    length = need + 1;
    return c;
}

/// `cp` appended to `out` in UTF-8.
void appendUtf8(QByteArray &out, char32_t cp);
/// The bytes read as Windows-1252, whatever they are, in UTF-8: for a text whose charset says so.
QByteArray textFromWindows1252(const char *data, std::size_t size);
/// The bytes as UTF-8 text: taken as they are when they are valid UTF-8, otherwise read as
/// Windows-1252, the code page the form-result files of the older tools were written in.
QByteArray textFromBytes(const char *data, std::size_t size);
/// The same for a whole buffer, which is handed back untouched when it is valid UTF-8.
QByteArray textFromBytes(QByteArray bytes);

/// A UTF-8 text as a QString, every character kept: unlike QString::fromUtf8, a U+FEFF at
/// the start stays, since in a decoded field it is data, not a byte-order mark.
QString textOf(const char *utf8, qsizetype size);
QString textOf(const QByteArray &utf8);
/// A QString as UTF-8, every character kept.
QByteArray utf8Of(const QString &text);

/// Characters (code points) in a UTF-8 text.
int characterCount(const QByteArray &utf8);
int characterCount(const char *utf8, std::size_t size);

/// Letter case of a UTF-8 text, with Unicode rules beyond ASCII.
QByteArray upperCase(const QByteArray &utf8);
QByteArray lowerCase(const QByteArray &utf8);

} // namespace velquor
