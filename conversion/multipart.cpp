#include "multipart.h"

#include "textcodec.h"

#include <cstring>
#include <optional>
#include <string.h> // memmem

namespace velquor {
namespace {

constexpr int kMaxBoundary = 70;
constexpr int kMaxBlankLinesBefore = 2;

bool isBoundaryChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("'()+_,-./:=? ", c) != nullptr;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

bool sameLetters(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// How the body is framed, as its first boundary line says: the boundary, the line end every
// other line of the framing must use (bare LF bodies exist; a body is never read with both),
// and where the first part's headers begin.
struct Framing {
    QByteArrayView boundary;
    QByteArrayView eol;
    qsizetype headersBegin = 0;
};

std::optional<Framing> framingOf(QByteArrayView body)
{
    qsizetype at = 0;
    for (int blank = 0; blank < kMaxBlankLinesBefore; ++blank) {
        if (body.sliced(at).startsWith("\r\n"))
            at += 2;
        else if (body.sliced(at).startsWith("\n"))
            at += 1;
        else
            break;
    }
    if (!body.sliced(at).startsWith("--"))
        return std::nullopt;
    const qsizetype lineEnd = body.indexOf('\n', at);
    if (lineEnd < 0)
        return std::nullopt;
    Framing f;
    f.eol = lineEnd > at && body[lineEnd - 1] == '\r' ? QByteArrayView("\r\n") : QByteArrayView("\n");
    f.headersBegin = lineEnd + 1;
    QByteArrayView boundary = body.sliced(at + 2, lineEnd + 1 - f.eol.size() - (at + 2));
    while (!boundary.isEmpty() && isBlank(boundary.back()))
        boundary.chop(1);
    if (boundary.isEmpty() || boundary.size() > kMaxBoundary)
        return std::nullopt;
    for (const char c : boundary)
        if (!isBoundaryChar(c))
            return std::nullopt;
    f.boundary = boundary;
    return f;
}

// Where the line that begins at `from` ends (its line end's first byte), looked for before
// `end`; -1 when it does not end there.
qsizetype lineEndOf(QByteArrayView body, qsizetype from, qsizetype end, QByteArrayView eol)
{
    for (qsizetype at = from; at < end;) {
        const auto *nl = static_cast<const char *>(std::memchr(body.data() + at, '\n', std::size_t(end - at)));
        if (!nl)
            return -1;
        const qsizetype n = nl - body.data();
        if (eol.size() == 1)
            return n;
        if (n > from && body[n - 1] == '\r')
            return n - 1;
        at = n + 1;
    }
    return -1;
}

// The header's value when `line` is the header `name`.
std::optional<QByteArrayView> headerValue(QByteArrayView line, QByteArrayView name)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || !sameLetters(trimmed(line.first(colon)), name))
        return std::nullopt;
    return trimmed(line.sliced(colon + 1));
}

// The leading word of a header value, `form-data` in `form-data; name="a"`.
QByteArrayView leadingWord(QByteArrayView value)
{
    const qsizetype semicolon = value.indexOf(';');
    return trimmed(semicolon < 0 ? value : value.first(semicolon));
}

bool isFormDataDisposition(QByteArrayView line)
{
    const auto value = headerValue(line, "Content-Disposition");
    return value && sameLetters(leadingWord(*value), "form-data");
}

// The parameter `name` of a header value (`name="cv"`, `name=cv`), and whether it is there.
// Browsers write a quote in a name as %22, never with a backslash, so a quoted value ends at
// the next quote and a backslash in it is a byte like any other (`C:\Users\me\f.txt`); what
// follows the closing quote up to the next `;` is no part of it.
std::optional<QByteArrayView> parameter(QByteArrayView value, QByteArrayView name)
{
    qsizetype at = value.indexOf(';');
    while (at >= 0 && at < value.size()) {
        ++at; // past the ';'
        while (at < value.size() && isBlank(value[at]))
            ++at;
        qsizetype nameEnd = at;
        while (nameEnd < value.size() && value[nameEnd] != '=' && value[nameEnd] != ';')
            ++nameEnd;
        const bool wanted = sameLetters(trimmed(value.sliced(at, nameEnd - at)), name);
        if (nameEnd == value.size() || value[nameEnd] == ';') {
            at = nameEnd;
            continue;
        }
        qsizetype v = nameEnd + 1;
        while (v < value.size() && isBlank(value[v]))
            ++v;
        QByteArrayView found;
        qsizetype next;
        if (v < value.size() && value[v] == '"') {
            const qsizetype close = value.indexOf('"', v + 1);
            found = value.sliced(v + 1, (close < 0 ? value.size() : close) - (v + 1));
            next = close < 0 ? -1 : value.indexOf(';', close + 1);
        } else {
            next = value.indexOf(';', v);
            found = trimmed(value.sliced(v, (next < 0 ? value.size() : next) - v));
        }
        if (wanted)
            return found;
        at = next;
    }
    return std::nullopt;
}

int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A name or file name as browsers escape them: %22, %0D and %0A, and nothing else, so that a
// file called `50%off.pdf` keeps its name.
QByteArray unescapedName(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            const int hi = hexValue(raw[i + 1]), lo = hexValue(raw[i + 2]);
            const int byte = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            if (byte == '"' || byte == '\r' || byte == '\n') {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(raw[i]);
    }
    return out;
}

// Every %XX of an RFC 5987 value decoded.
QByteArray percentDecoded(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const int hi = raw[i] == '%' && i + 2 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int lo = hi < 0 ? -1 : hexValue(raw[i + 2]);
        if (lo >= 0) {
            out.append(char(hi * 16 + lo));
            i += 2;
        } else {
            out.append(raw[i]);
        }
    }
    return out;
}

// Bytes as text by the UTF-8 / Windows-1252 rule. An empty view may have no data at all, which
// the rule's byte copies must not be handed.
QByteArray textOfBytes(QByteArrayView bytes)
{
    return bytes.isEmpty() ? QByteArray() : textFromBytes(bytes.data(), std::size_t(bytes.size()));
}

// Bytes as text in a declared charset. Browsers send iso-8859-1 and us-ascii for what is
// Windows-1252 (the Encoding standard makes them one), so all three read so. UTF-8, and any
// charset not named here, read by the rule the rest of the core uses: UTF-8 when they are,
// else Windows-1252.
QByteArray textIn(QByteArrayView bytes, QByteArrayView charset)
{
    static constexpr const char *kWindows1252[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1",
                                                   "iso8859-1", "latin1", "l1", "us-ascii", "ascii"};
    for (const char *name : kWindows1252)
        if (sameLetters(charset, name))
            return bytes.isEmpty() ? QByteArray() : textFromWindows1252(bytes.data(), std::size_t(bytes.size()));
    return textOfBytes(bytes);
}

// A part as its headers give it, before any text is read: the bytes are decoded once the
// whole body is known, since a `_charset_` field anywhere in it names the form's charset.
struct RawPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray extendedFileName, extendedCharset; // from filename*=charset''…
    bool hasExtendedFileName = false;
    QByteArrayView type, charset, transferEncoding;
    qsizetype bodyBegin = 0, bodyEnd = 0;
    bool incomplete = false;
};

void readDisposition(QByteArrayView value, RawPart &part)
{
    if (const auto name = parameter(value, "name"))
        part.name = unescapedName(*name);
    if (const auto fileName = parameter(value, "filename"))
        part.fileName = unescapedName(*fileName);
    // filename*=charset'language'percent-encoded: the one way to give a name in any charset
    // exactly, so it wins over the plain one.
    if (const auto extended = parameter(value, "filename*")) {
        const qsizetype q1 = extended->indexOf('\''), q2 = q1 < 0 ? -1 : extended->indexOf('\'', q1 + 1);
        if (q2 >= 0) {
            part.hasExtendedFileName = true;
            part.extendedCharset = extended->first(q1).toByteArray();
            part.extendedFileName = percentDecoded(extended->sliced(q2 + 1));
        }
    }
}

// Reads one line of headers into `part`; the first of each header counts.
void readHeaderLine(QByteArrayView line, RawPart &part, bool &hasDisposition)
{
    if (const auto value = headerValue(line, "Content-Disposition")) {
        if (!hasDisposition)
            readDisposition(*value, part);
        hasDisposition = true;
    } else if (const auto value = headerValue(line, "Content-Type")) {
        if (part.type.isNull()) {
            part.type = leadingWord(*value);
            if (const auto charset = parameter(*value, "charset"))
                part.charset = *charset;
        }
    } else if (const auto value = headerValue(line, "Content-Transfer-Encoding")) {
        if (part.transferEncoding.isNull())
            part.transferEncoding = *value;
    }
}

// What follows a match of the delimiter at `at`.
enum class After { Part, Close, Cut, Nothing };

After afterDelimiter(QByteArrayView body, qsizetype at, QByteArrayView eol, qsizetype &next)
{
    if (body.sliced(at).startsWith("--"))
        return After::Close;
    if (at + 1 == body.size() && body[at] == '-')
        return After::Cut;
    while (at < body.size() && isBlank(body[at]))
        ++at;
    if (body.sliced(at).startsWith(eol)) {
        next = at + eol.size();
        return After::Part;
    }
    if (at == body.size() || (at + 1 == body.size() && body[at] == '\r' && eol.size() == 2))
        return After::Cut;
    return After::Nothing;
}

// The next delimiter from `from`: where it begins and what follows it. glibc's memmem is
// linear and fast; a match that is not followed as a delimiter must be (`--XyZ` inside
// `--XyZW`) is skipped, and since the boundary holds no line end, matches lie a delimiter apart.
qsizetype nextDelimiter(QByteArrayView body, qsizetype from, QByteArrayView delimiter, QByteArrayView eol,
                        After &after, qsizetype &next)
{
    while (from < body.size()) {
        const void *found = memmem(body.data() + from, std::size_t(body.size() - from), delimiter.data(),
                                   std::size_t(delimiter.size()));
        if (!found)
            return -1;
        const qsizetype at = static_cast<const char *>(found) - body.data();
        after = afterDelimiter(body, at + delimiter.size(), eol, next);
        if (after != After::Nothing)
            return at;
        from = at + 1;
    }
    return -1;
}

QByteArray withThousands(qint64 n)
{
    QByteArray digits = QByteArray::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ',');
    return digits;
}

MultipartField fieldOf(const RawPart &raw, QByteArrayView body, QByteArrayView formCharset)
{
    MultipartField f;
    f.name = textIn(raw.name, formCharset);
    f.bodyBegin = raw.bodyBegin;
    f.bodyEnd = raw.bodyEnd;
    const QByteArrayView bytes = body.sliced(raw.bodyBegin, raw.bodyEnd - raw.bodyBegin);
    if (raw.fileName || raw.hasExtendedFileName) {
        f.isFile = true;
        f.fileName = raw.hasExtendedFileName ? textIn(raw.extendedFileName, raw.extendedCharset)
                                             : textIn(*raw.fileName, formCharset);
        f.type = textOfBytes(raw.type);
        f.size = bytes.size();
        if (f.fileName.isEmpty() && f.size == 0)
            f.text = "(no file chosen)";
        else
            f.text = f.fileName + " (" + (f.type.isEmpty() ? QByteArray() : f.type + ", ") + byteCountText(f.size) + ")";
    } else {
        f.text = textIn(bytes, raw.charset.isEmpty() ? formCharset : raw.charset);
    }
    // 7bit, 8bit and binary say the bytes are as they stand; anything else is an encoding
    // that is named and left alone, since a decoded form never holds one.
    const QByteArrayView encoding = raw.transferEncoding;
    if (!encoding.isEmpty() && !sameLetters(encoding, "7bit") && !sameLetters(encoding, "8bit") &&
        !sameLetters(encoding, "binary"))
        f.note += " (" + textOfBytes(encoding) + ", not decoded)";
    if (raw.incomplete)
        f.note += " (incomplete)";
    return f;
}

MultipartBody refused(const char *why)
{
    MultipartBody b;
    b.refusal = why;
    return b;
}

} // namespace

QByteArray byteCountText(qint64 bytes)
{
    return withThousands(bytes) + (bytes == 1 ? " byte" : " bytes");
}

bool looksMultipart(QByteArrayView body)
{
    const std::optional<Framing> f = framingOf(body);
    if (!f)
        return false;
    for (qsizetype at = f->headersBegin; at < body.size();) {
        const qsizetype end = lineEndOf(body, at, body.size(), f->eol);
        const QByteArrayView line = body.sliced(at, (end < 0 ? body.size() : end) - at);
        if (line.isEmpty())
            return false;
        if (isFormDataDisposition(line))
            return true;
        if (end < 0)
            return false;
        at = end + f->eol.size();
    }
    return false;
}

MultipartBody readMultipart(QByteArrayView body)
{
    if (!looksMultipart(body))
        return refused("not a multipart body");
    const Framing framing = *framingOf(body);
    const QByteArray delimiter = framing.eol.toByteArray() + "--" + framing.boundary.toByteArray();
    std::vector<RawPart> parts;
    QByteArrayView formCharset;
    qsizetype at = framing.headersBegin;
    bool closed = false;
    while (!closed) {
        if (at == body.size())
            break; // cut short right after a delimiter line
        if (parts.size() == std::size_t(kMaxMultipartParts))
            return refused("more than 100,000 parts");
        RawPart part;
        bool hasDisposition = false, cut = false;
        for (int lines = 0;; ++lines) {
            const qsizetype window = std::min(body.size() - at, kMaxPartHeaderLineBytes + framing.eol.size());
            const qsizetype end = lineEndOf(body, at, at + window, framing.eol);
            if (end < 0 && at + window < body.size())
                return refused("a header line longer than 8 KiB");
            const QByteArrayView line = body.sliced(at, (end < 0 ? body.size() : end) - at);
            if (end >= 0 && line.isEmpty()) {
                at = end + framing.eol.size();
                break;
            }
            if (lines == kMaxPartHeaderLines)
                return refused("more than 64 header lines in a part");
            readHeaderLine(line, part, hasDisposition);
            if (end < 0) {
                cut = true;
                at = body.size();
                break;
            }
            at = end + framing.eol.size();
        }
        if (!hasDisposition) {
            if (!cut)
                return refused("a part without Content-Disposition");
            break;
        }
        if (cut) {
            part.bodyBegin = part.bodyEnd = body.size();
            parts.push_back(std::move(part));
            break;
        }
        // The line end of the blank line after the headers is also the delimiter's own, when
        // the body is empty and the delimiter follows at once.
        After after = After::Nothing;
        qsizetype next = 0;
        const qsizetype d = nextDelimiter(body, at - framing.eol.size(), delimiter, framing.eol, after, next);
        part.bodyBegin = at;
        part.bodyEnd = d < 0 ? body.size() : std::max(d, at);
        if (part.name == "_charset_" && !part.fileName && formCharset.isEmpty())
            formCharset = trimmed(body.sliced(part.bodyBegin, part.bodyEnd - part.bodyBegin));
        parts.push_back(std::move(part));
        if (d < 0 || after == After::Cut)
            break;
        closed = after == After::Close;
        at = next;
    }
    if (!closed && !parts.empty())
        parts.back().incomplete = true;
    MultipartBody out;
    out.fields.reserve(parts.size());
    for (const RawPart &part : parts)
        out.fields.push_back(fieldOf(part, body, formCharset));
    return out;
}

} // namespace velquor
