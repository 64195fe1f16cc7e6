#pragma once

// Which formats the export writes, and the pieces of CSV and JSON Lines: a field and a cell,
// the columns' keys and names, a string and a line of JSON. Pure functions over UTF-8 bytes;
// the renderers and sinks that use them live with their formats.

#include "conversion.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace velquor {

enum class ExportFormat {
    Text,
    Csv,
    JsonLines,
    Names, ///< each kept file's path, as grep -l gives it
};

/// `text` as one CSV field: quoted, with its quotes doubled, when it holds a comma, a quote,
/// a carriage return or a line feed; as it is otherwise.
QByteArray csvField(const QByteArray &text);

/// Whether a spreadsheet opening `text` as a cell would run it as a formula: it begins with
/// `=`, `+`, `-`, `@`, a tab or a carriage return, and is not a number (`-5` is one).
bool runsAsFormula(const QByteArray &text);
/// `text` as one CSV field, after a `'` when `escapeFormulas` and it would run as a formula:
/// form answers are anyone's words, and a spreadsheet must show them, not run them.
QByteArray csvCell(const QByteArray &text, bool escapeFormulas);

/// `text` as a JSON string, quotes included. The text is UTF-8 and stays so; quotes,
/// backslashes and control characters are escaped.
QByteArray jsonString(const QByteArray &text);


/// One JSON Lines record: `{"file": ..., "fields": [[question, answer], ...]}` and a line
/// feed. `file` is UTF-8.
QByteArray jsonLine(const QByteArray &file, const Pairs &fields);

/// The key of each question's column: the question, and how many times it came before in the
/// same file, so that a question asked twice fills a second column.
std::vector<QByteArray> columnKeys(const Pairs &fields);

/// The columns of a CSV export in order of first appearance across the files, with the rows
/// kept as cells placed by column number: the header is known only once every file is read.
class CsvColumns {
public:
    explicit CsvColumns(bool escapeFormulas = true) : escapeFormulas_(escapeFormulas) {}
    /// The column numbers of `keys` (from columnKeys), adding the new ones at the end. Valid
    /// until the next call.
    const std::vector<int> &place(const std::vector<QByteArray> &keys);
    /// The header line: `file`, then each column's name.
    QByteArray header() const;
    /// Each column's name, every one distinct ignoring letter case and none `file`: its
    /// question, for the first time a question is asked in a file; for the times after it,
    /// and for a question whose own name is taken, the first of QUESTION_2, QUESTION_3, ...
    /// that no other column holds; a question without a name is _1, _2, ...
    std::vector<QByteArray> names() const;
    int count() const { return int(keys_.size()); }
    /// Each column key's number.
    const QHash<QByteArray, int> &numbers() const { return numbers_; }

private:
    bool escapeFormulas_;
    QHash<QByteArray, int> numbers_;
    std::vector<QByteArray> keys_; ///< each column's key, from columnKeys
    std::vector<QByteArray> lastKeys_;
    std::vector<int> lastNumbers_; ///< files of one form repeat their keys: looked up once
};

} // namespace velquor
