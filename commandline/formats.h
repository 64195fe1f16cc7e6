#pragma once

// Which formats the export writes, and the pieces of JSON Lines: a string and a line of
// JSON. Pure functions over UTF-8 bytes; CSV has a room of its own (csv.h), and each format's
// renderer and sink live with their format.

#include "conversion.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

namespace velquor {

enum class ExportFormat {
    Text,
    Csv,
    JsonLines,
    Names, ///< each kept file's path, as grep -l gives it
};

/// `text` as a JSON string, quotes included. The text is UTF-8 and stays so; quotes,
/// backslashes and control characters are escaped.
QByteArray jsonString(const QByteArray &text);

/// The bytes `path` names a file by, in base64 (RFC 4648, padded), when they are no UTF-8 or
/// when `always`; none otherwise. A path shown as UTF-8 writes each stray byte as `\xHH`,
/// which a name may hold as it is: only these bytes tell two such names apart.
std::optional<QByteArray> fileBytesOf(const QString &path, bool always);

/// What a record is of: where it was read, when labelled, and the file.
struct RecordName {
    std::optional<QByteArray> label;     ///< UTF-8
    QByteArray file;                     ///< UTF-8, as shownPath gives it
    std::optional<QByteArray> fileBytes; ///< from fileBytesOf
};

/// One JSON Lines record: `{"file": ..., "fields": [[question, answer], ...]}` and a line
/// feed, with `"label"` first and `"file_bytes"` after `"file"` when `name` holds them. All
/// is UTF-8; an answer of the null kind is null. A body with file parts adds
/// `"files": [{"field": ..., "filename": ..., "type": ..., "size": N}, ...]`, each with
/// `"saved": PATH` where `saved` holds a path (UTF-8) for it.
QByteArray jsonLine(const RecordName &name, const Pairs &fields, const std::vector<FilePart> &files = {},
                    const QByteArrayList &saved = {});

/// The JSON Lines record of a file that an export kept from run to run saw last time and not
/// now: `{"file": ..., "removed": true}` and a line feed, its name as jsonLine gives it.
QByteArray jsonRemovedLine(const RecordName &name);

} // namespace velquor
