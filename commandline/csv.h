#pragma once

// CSV's own pieces, shared by its renderer and its sink: a field and a cell, the key and the
// name of each question's column, and a file's row as it travels from one to the other.
// Pure functions over UTF-8 bytes.

#include "conversion.h"
#include "fieldchoice.h"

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

/// The key of the column `file_bytes`, which a row has when its path is given as its bytes
/// too: no question's key is ever this, and its column always stands first after `file`.
const QByteArray &fileBytesKey();

/// A valid file's row, as the renderer hands it to the sink: its cells with the keys of their
/// columns, or the row laid out already when every column had its place.
struct CsvRow {
    QByteArray file;                   ///< the cells before the columns: the label's, when given, and the file's
    std::vector<QByteArray> keys;      ///< each field's column key, from columnKeys
    std::vector<QByteArray> cells;     ///< each answer as a cell
    QByteArray joined;                 ///< the cells joined by commas, when `joinedMade`
    bool joinedMade = false;           ///< small cells are joined; large ones are not copied again
    QByteArray record;                 ///< the row laid out, when its renderer could place its columns
    int recordWidth = 0;               ///< the columns `record` covers
    int recordColumns = 0;             ///< the columns named when `record` was laid out
    /// The bytes it holds, which count against what the export may hold at once.
    qint64 size() const
    {
        qint64 n = file.size() + joined.size() + record.size();
        for (const QByteArray &cell : cells)
            n += cell.size();
        return n;
    }
};

/// The columns of a CSV export, with the rows kept as cells placed by column: the header is
/// known only once every file is read. Without a choice of questions the columns stand in
/// the order they first appear across the files, and a new one always comes last. With one,
/// each chosen question's column is named before any file is read, in the order chosen, and
/// the further columns of a question asked again (`q_2`, `q_3`, ...) stand right after its
/// others: such a column may come between two named before it, and a row laid out before
/// it came is moved to the places of now (movedPlaces).
class CsvColumns {
public:
    /// `chosen`, when given and not empty, outlives the columns. The header's names are put
    /// in `headerCase`: keys of chosen questions are their decoded text, before any case.
    /// `labeled`: a column `label` stands before `file`.
    explicit CsvColumns(bool escapeFormulas = true, const FieldChoice *chosen = nullptr,
                        LetterCase headerCase = LetterCase::Mixed, bool labeled = false);
    /// The places (0 the first column after `file`) of `keys` (from columnKeys), adding the
    /// new ones. Valid until the next call.
    const std::vector<int> &place(const std::vector<QByteArray> &keys);
    /// The header line: `label` when labeled, `file`, then each column's name.
    QByteArray header() const;
    /// The cells of a row before its first column: the file's, after the label's when labeled.
    int leadingCells() const { return labeled_ ? 2 : 1; }
    /// Each column's name in the order of the header, every one distinct ignoring letter
    /// case and none `file` (nor `label` when labeled): `file_bytes` for its column, and
    /// then its question, for the first time a question is asked in a file;
    /// for the times after it, and for a question whose own name is taken, the first of
    /// QUESTION_2, QUESTION_3, ... that no other column holds; a question without a name is
    /// _1, _2, ...
    std::vector<QByteArray> names() const;
    int count() const { return int(keys_.size()); }
    /// Each column key's place.
    const QHash<QByteArray, int> &numbers() const { return places_; }
    /// For a row laid out when the first `columns` columns were named: the place now of each
    /// of the places it was laid out in; empty when every one is where it was.
    const std::vector<int> &movedPlaces(int columns) const;

private:
    // Where `key` stands among the columns: before every key it sorts before.
    bool before(const QByteArray &a, const QByteArray &b) const;

    bool escapeFormulas_;
    const FieldChoice *chosen_;
    LetterCase headerCase_;
    bool labeled_;
    QHash<QByteArray, int> places_;  ///< each column key's place
    std::vector<QByteArray> keys_;   ///< each column's key, in the order named
    std::vector<int> placeOf_;       ///< each column's place, in the order named
    bool anyMoved_ = false;          ///< a column came before one named earlier
    std::vector<QByteArray> lastKeys_;
    std::vector<int> lastPlaces_;    ///< files of one form repeat their keys: looked up once
    mutable std::vector<std::vector<int>> moved_; ///< movedPlaces by columns, made when asked
    mutable std::vector<bool> movedKnown_;
};

} // namespace velquor
