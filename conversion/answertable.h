#pragma once

// The answers of many files as one table: a row per file, a column per question in the order
// the questions first appear, and the order such a table sorts in. What the window's table
// shows and what an export sorted as that table would write read the same rows. QtCore only.

#include "conversion.h"
#include "decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QCollator;
class QCollatorSortKey;

namespace velquor {

/// What a cell holds. Kinds are added here, never a second store beside the table's.
enum class CellKind : std::uint8_t {
    Answer,  ///< the file answers the question (the answer may be empty)
    Missing, ///< the file has no such question
    Invalid, ///< the file is no form result: it answers nothing
};

/// A cell as the table keeps it: its kind and its text, UTF-8, decoded as the file gave it.
/// A question asked more than once in a file (a checkbox group) is one cell, its answers
/// joined by line feeds; `first` is the first of them.
struct Cell {
    CellKind kind = CellKind::Missing;
    QByteArrayView text;  ///< every answer, one per line
    QByteArrayView first; ///< the first answer, what the cell sorts by
    int answers = 0;      ///< how many answers the cell joins
    const int *lengths = nullptr; ///< of each answer a cell of more than one joins
};

/// Calls `each` with each answer of `cell`, whole: an answer of a group may itself hold a line
/// feed, so the joined text is split by the lengths kept, never at its line feeds.
template <typename Each>
void forEachAnswer(const Cell &cell, Each &&each)
{
    if (cell.kind != CellKind::Answer)
        return;
    if (cell.answers <= 1 || !cell.lengths) {
        each(cell.text);
        return;
    }
    qsizetype at = 0;
    for (int i = 0; i < cell.answers; ++i) {
        each(cell.text.sliced(at, cell.lengths[i]));
        at += cell.lengths[i] + 1;
    }
}

/// The rows of many files, every cell's text kept in one arena of UTF-8 bytes with an entry of
/// offsets per cell, not a string or an object each: a folder of a hundred thousand forms is a
/// few allocations, not millions. Rows are only added; a table of another folder is another.
class AnswerTable {
public:
    /// Adds the row of a valid file: each pair's answer in the column of its question, a
    /// question new to the table making a column after the others. Questions are told apart
    /// as their decoded bytes, so `Name` and `name` are two. Returns the row.
    int addFile(const QString &name, std::int64_t modifiedNs, const Pairs &pairs);
    /// Adds the row of a file that is no form result, or could not be read.
    int addInvalidFile(const QString &name, std::int64_t modifiedNs);

    int rowCount() const { return int(rows_.size()); }
    int questionCount() const { return int(questions_.size()); }
    /// The question of column `question`, decoded.
    const QByteArray &question(int question) const { return questions_[std::size_t(question)]; }
    const QString &name(int row) const { return rows_[std::size_t(row)].name; }
    std::int64_t modifiedNs(int row) const { return rows_[std::size_t(row)].modifiedNs; }
    bool isInvalid(int row) const { return rows_[std::size_t(row)].invalid; }
    /// Lines of the row's tallest cell: one, or a checkbox group's lines, one per answer.
    int lines(int row) const { return rows_[std::size_t(row)].lines; }
    /// The cell of `row` in column `question`.
    Cell cell(int row, int question) const;
    /// Bytes the table holds for its cells: the arena and the entries.
    qint64 cellBytes() const;

    /// What a sort goes by: the file's name, its modification time, or a question's answers.
    enum class By { Name, Modified, Question };
    /// `rows` (row numbers, in the order to keep among equals) sorted by `by` (for a
    /// question, column `question`). Answers that are numbers (Decimal's rule, the whole
    /// first answer trimmed) sort by value before the other answers, which sort by
    /// `collator`; descending reverses both. Empty answers, and after them the files that lack
    /// the question (invalid files among them), come last in either direction, in the order
    /// of `rows`, as every run of equal keys stays.
    std::vector<int> sorted(std::vector<int> rows, By by, int question, bool descending,
                            const QCollator &collator) const;

private:
    struct Entry {
        qsizetype offset = 0; ///< of the cell's text in the arena
        int length = 0;
        int firstLength = 0; ///< of its first answer
        int question = 0;
        int answers = 0;
    };
    struct Row {
        QString name;
        std::int64_t modifiedNs = 0;
        int firstEntry = 0; ///< its entries, in the order of their questions
        int entries = 0;
        int lines = 1;
        bool invalid = false;
    };
    int columnOf(const QByteArray &question);

    QByteArray arena_;
    std::vector<Entry> entries_;
    std::vector<Row> rows_;
    std::vector<QByteArray> questions_;
    QHash<QByteArray, int> columns_; ///< each question's column
    // A group's answer lengths, kept beside the entries so that a cell of one answer (nearly
    // every cell) costs nothing more.
    std::vector<int> groupLengths_;
    QHash<int, int> groupLengthsAt_; ///< entry -> its first length in groupLengths_
};

/// The keys of one sort of a table's rows (by a column, in either direction), made once and
/// kept: rows added to the table are keyed alone, and a row goes to its place by its key's
/// rank, so that rows arriving in a sorted table take their places without every key being
/// made again, and the other direction is the same keys read backwards. Its order is
/// AnswerTable::sorted()'s, equal keys in the order of the rows given.
class SortKeys {
public:
    /// Keys of `table`'s rows by `by` (for a question, column `question`), text collated by
    /// `collator`. The table must outlive the keys and is only ever added to while they live.
    SortKeys(const AnswerTable &table, AnswerTable::By by, int question, const QCollator &collator);
    ~SortKeys();
    SortKeys(const SortKeys &) = delete;
    SortKeys &operator=(const SortKeys &) = delete;

    AnswerTable::By by() const { return by_; }
    int question() const { return question_; }

    /// `rows` (in the order to keep among equal keys) sorted, as AnswerTable::sorted() sorts
    /// them. Rows added to the table since the keys were last made are keyed first.
    std::vector<int> sorted(const std::vector<int> &rows, bool descending);
    /// The same, from `before`, the order given last: when it holds only rows of `rows`, and
    /// sorted in the order of `rows` still, the rows it lacks are merged into it, which costs
    /// a sort of the arrivals alone; otherwise the whole is sorted again (from kept keys).
    std::vector<int> sorted(const std::vector<int> &rows, const std::vector<int> &before, bool descending);

private:
    template <typename Value> struct Ranked;
    void update(); // keys for the rows added since
    std::uint64_t place(int row, std::uint32_t at, bool descending) const;

    const AnswerTable &table_;
    const AnswerTable::By by_;
    const int question_;
    std::unique_ptr<QCollator> collator_;
    std::vector<std::uint8_t> class_; ///< of each row keyed
    std::vector<int> value_;          ///< each row's value among those of its class
    std::unique_ptr<Ranked<QCollatorSortKey>> texts_;
    std::unique_ptr<Ranked<Decimal>> numbers_;
    std::unique_ptr<Ranked<std::int64_t>> times_;
};

/// The locale whose rules sort text, as a POSIX program finds it: the first of `LC_ALL`,
/// `LC_COLLATE` and `LANG` that is set and not empty; C when none is, or one names C or POSIX.
QLocale collationLocale();

} // namespace velquor
