#pragma once

// CSV's own pieces, shared by its renderer and its sink: a field and a cell, the key and the
// name of each question's column, and a file's row as it travels from one to the other.
// Pure functions over UTF-8 bytes.

#include "conversion.h"

#include <QByteArray>
#include <QHash>
#include <vector>

namespace velquor {

/// `text` as one CSV field: quoted, with its quotes doubled, when it holds a comma, a quote,
/// a carriage return or a line feed; as it is otherwise.
QByteArray csvField(const QByteArray &text);

/// Whether a spreadsheet opening `text` as a cell would run it as a formula: it begins with
/// `=`, `+`, `-`, `@`, a tab or a carriage return, and is not a number (`-5` is one).
bool runsAsFormula(const QByteArray &text);
/// `text` as one CSV field, after a `'` when `escapeFormulas` and it would run as a formula:
/// form answers are anyone's words, and a spreadsheet must show them, not run them.
QByteArray csvCell(const QByteArray &text, bool escapeFormulas);

/// The key of each question's column: the question, and how many times it came before in the
/// same file, so that a question asked twice fills a second column.
std::vector<QByteArray> columnKeys(const Pairs &fields);

/// A valid file's row, as the renderer hands it to the sink: its cells with the keys of their
/// columns, or the row laid out already when every column had its number.
struct CsvRow {
    QByteArray file;                   ///< the file field, as a cell
    std::vector<QByteArray> keys;      ///< each field's column key, from columnKeys
    std::vector<QByteArray> cells;     ///< each answer as a cell
    QByteArray joined;                 ///< the cells joined by commas, when `joinedMade`
    bool joinedMade = false;           ///< small cells are joined; large ones are not copied again
    QByteArray record;                 ///< the row laid out, when its renderer could place its columns
    int recordWidth = 0;               ///< the columns `record` covers
    /// The bytes it holds, which count against what the export may hold at once.
    qint64 size() const
    {
        qint64 n = file.size() + joined.size() + record.size();
        for (const QByteArray &cell : cells)
            n += cell.size();
        return n;
    }
};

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
