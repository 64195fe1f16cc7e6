#pragma once

// multipart/form-data bodies as a server saves them: what any form with a file field posts.
// Bytes in, the parts out; nothing here knows how a part is shown beyond its own text.

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace velquor {

/// Past any of these a body is refused, not read: a body of a million empty parts or of parts
/// with thousands of headers costs a reader far more than its size says.
inline constexpr int kMaxMultipartParts = 100000;
inline constexpr int kMaxPartHeaderLines = 64;
inline constexpr qsizetype kMaxPartHeaderLineBytes = 8 * 1024;

/// Whether `body` is multipart: after at most two blank lines, a line that is `--` and 1 to 70
/// characters of RFC 2046's boundary alphabet, optionally followed by spaces or tabs, and the
/// headers that follow it hold `Content-Disposition: form-data`. Any other text before that
/// line makes it something else.
bool looksMultipart(QByteArrayView body);

/// One part of a body, in the body's order. Every text is UTF-8.
struct MultipartField {
    QByteArray name;
    /// A text part's value; a file part's shown text, `cv.pdf (application/pdf, 10 bytes)`,
    /// or "(no file chosen)" for an empty file field.
    QByteArray text;
    bool isFile = false;
    QByteArray fileName, type; ///< a file part's; empty when the part gives none
    qint64 size = 0;           ///< a file part's bytes, as they stand in the body
    qsizetype bodyBegin = 0, bodyEnd = 0; ///< where the part's bytes lie in the body
    /// Marks that belong after the text wherever it is shown, each beginning with a space:
    /// " (base64, not decoded)", " (incomplete)".
    QByteArray note;

    bool operator==(const MultipartField &o) const
    {
        return name == o.name && text == o.text && isFile == o.isFile && fileName == o.fileName &&
               type == o.type && size == o.size && bodyBegin == o.bodyBegin && bodyEnd == o.bodyEnd &&
               note == o.note;
    }
};

/// A body read: its fields, or why it is refused (then there are none).
struct MultipartBody {
    std::vector<MultipartField> fields;
    QByteArray refusal; ///< empty when the body was read; else the reason, "more than 100,000 parts"
};

/// Reads `body` in one pass, in time linear in its size; a body that does not look multipart
/// is refused. A body cut short keeps the parts it holds, the last marked " (incomplete)".
MultipartBody readMultipart(QByteArrayView body);

/// "1 byte", "16,777,216 bytes": a size as a file part's text gives it.
QByteArray byteCountText(qint64 bytes);

} // namespace velquor
