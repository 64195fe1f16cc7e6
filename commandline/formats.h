#pragma once

// Which formats the export writes, and the pieces of JSON Lines: a string and a line of
// JSON. Pure functions over UTF-8 bytes; CSV has a room of its own (csv.h), and each format's
// renderer and sink live with their format.

#include "conversion.h"

#include <QByteArray>
#include <QByteArrayList>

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

/// One JSON Lines record: `{"file": ..., "fields": [[question, answer], ...]}` and a line
/// feed. `file` is UTF-8; an answer of the null kind is null. A body with file parts adds
/// `"files": [{"field": ..., "filename": ..., "type": ..., "size": N}, ...]`, each with
/// `"saved": PATH` where `saved` holds a path (UTF-8) for it.
QByteArray jsonLine(const QByteArray &file, const Pairs &fields, const std::vector<FilePart> &files = {},
                    const QByteArrayList &saved = {});

} // namespace velquor
