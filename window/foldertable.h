#pragma once

#include "answertable.h"
#include "conversion.h"
#include "foldersearch.h"
#include "lists.h"
#include "textsearch.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velquor {

/// The headings of the table's first two columns, for a translation to find.
inline const char *const kFileHeading = "File";
inline const char *const kModifiedHeading = "Modified";
/// What a screen reader hears for a cell without an answer, and for an empty one.
inline const char *const kNoAnswer = "(no answer)";
inline const char *const kEmptyAnswer = "(empty)";

/// The files a file list shows as a table: a row per file read, in the list's order or sorted
/// by a column, its name, its time and then a column per question (AnswerTable's). Cells show
/// each answer's first line in the letter case in force, their whole text in the tool tip.
/// An invalid file is a greyed row saying so. Rows are kept, and never read twice, while the
/// folder stays the same: a filter that shows fewer files and then more shows them at once.
class FolderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Columns before the questions'.
    enum { NameColumn = 0, ModifiedColumn = 1, FirstQuestionColumn = 2 };
    /// Bytes of a line a cell shows; its tool tip gives the rest.
    static constexpr qsizetype kShownLineBytes = 1024;
    /// Bytes of an answer its tool tip shows: a longer one (up to 16 MiB) is read in One file,
    /// where it is laid out line by line, not in a tool tip laid out whole.
    static constexpr qsizetype kToolTipBytes = 8192;

    using QAbstractTableModel::QAbstractTableModel;

    /// Forgets every row: another folder.
    void clear();
    /// Takes the rows of files read; names already read are kept as they were.
    void add(std::vector<FolderSearches::Row> rows);
    /// Whether the file `name` has been read.
    bool has(const QString &name) const { return rowOf_.contains(name); }
    /// Forgets what was read of the file `name`: it is gone, and a file that takes its name
    /// is another. Its row stays in the arena, unshown.
    void forget(const QString &name) { rowOf_.remove(name); }
    /// Shows the files of `listed` that have been read, in its order or, while sorted, sorted
    /// from it. The current row and the selection stay on their files where those are shown.
    void show(const QStringList &listed);
    /// Sorts by `column`; equal keys keep the list's order. -1: the list's order.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    void setLetterCase(LetterCase letterCase);

    /// The rows read of the files the list shows, in the list's order whatever the sort.
    std::vector<int> listedRows() const;
    /// The file of row `row`.
    QString fileName(int row) const;
    /// What was read of row `row`'s file: it is removed only while it holds that.
    FileStamp stamp(int row) const;
    /// Lines of the tallest cell of row `row`: a checkbox group's cell has a line an answer.
    int lines(int row) const;
    /// Whether a cell of row `row` holds `needle` (its name, or any of its answers whole).
    bool rowHolds(int row, const CaselessNeedle &needle) const;
    /// The whole text of a cell, as a copy gives it: the name and time as shown, an answer
    /// uncut in the letter case in force, a checkbox group's answers one per line.
    QString wholeText(int row, int column) const;
    const AnswerTable &table() const { return table_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void reorder(std::vector<int> rows); // the rows shown, to `rows`, persistent indexes following
    std::vector<int> sortedRows(std::vector<int> rows);
    QString shownText(const Cell &cell) const; // the first lines, in the case in force

    AnswerTable table_;
    std::unique_ptr<SortKeys> keys_; ///< of the sort in force, kept while the rows grow
    QHash<QString, int> rowOf_; ///< each file read, by name
    std::vector<FileStamp> stamps_; ///< of each table row's file, as read
    std::vector<int> shown_;    ///< table rows, in the order shown
    QStringList listed_;        ///< the list's order, as last shown
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    LetterCase letterCase_ = LetterCase::Mixed;
    int questionColumns_ = 0; ///< questions the model has told its views of
};

/// The table of the files a file list shows, read on the window's folder searches (the same
/// thread, crew and room as the filter's, in turn with its searches), following the list: a
/// filter or a file arriving changes its rows as they change the list's. A click on a heading
/// sorts by that column, again to reverse. Enter or a double click asks for a row's file.
class FolderTable : public QTableView {
    Q_OBJECT
public:
    /// `searches` gives the window's searches when a reading starts (they may be made anew).
    FolderTable(FileList &files, std::function<FolderSearches &()> searches, QWidget *parent = nullptr);
    ~FolderTable() override;

    FolderTableModel &rows() { return model_; }
    /// The folder whose files the rows are; empty before the table first shows.
    const QString &folder() const { return folder_; }
    /// Reads what the list shows that is not read yet, and shows it; while the table is
    /// hidden, nothing, until it shows.
    void follow();
    /// Whether files are being read.
    bool reading() const { return reading_; }
    /// Whether the table reads, and follows the list, while it is hidden: for a view that
    /// shows what it reads in another way.
    void setReadingHidden(bool reading);
    /// Forgets the files `names`, removed: one that comes again under the name is read anew.
    void forget(const QStringList &names);
    void setLetterCase(LetterCase letterCase) { model_.setLetterCase(letterCase); }
    /// Makes the next row from the current one (after it when `after`, round from the last to
    /// the first) holding `needle` current; false when no row holds it.
    bool findRow(const CaselessNeedle &needle, bool after);
    /// The selected rows, in the order shown, as tab-separated text under a line of the
    /// headings of the columns shown; empty when no row is selected.
    QString selectedRowsText() const;
    /// The rows selected, in the order shown.
    std::vector<int> selectedRows() const;
    /// The files of the rows, in the order shown.
    QStringList shownFiles() const;
    /// The questions of the question columns shown, in their order on screen.
    std::vector<QByteArray> shownQuestions() const;
    /// The question the rows are sorted by, and whether from the last; empty when they are
    /// in the list's order or sorted by name or time.
    std::pair<QByteArray, bool> sortQuestion() const;

Q_SIGNALS:
    /// Ctrl+C in the table with rows selected: `text` for the clipboard.
    void copyText(const QString &text);
    /// Enter or a double click on the row of the file `name`.
    void fileChosen(const QString &name);
    /// A reading ended, with every file the list shows read.
    void filled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void read();
    void take(); // the rows that came, all at once
    void sortChanged(int column, Qt::SortOrder order);
    void fitRows(); // a row as tall as its tallest cell's lines
    std::vector<int> shownColumns() const; // as they stand on screen: dragged, without those hidden

    FolderTableModel model_;
    FileList &files_;
    std::function<FolderSearches &()> searches_;
    QString folder_;
    QSet<QString> asked_;   ///< names read, or being read, in folder_
    FolderSearches::Cancel cancel_;
    quint64 readingId_ = 0;
    bool reading_ = false;
    bool readingHidden_ = false;
    std::vector<int> tallRows_; ///< rows made taller than one line
    struct Inbox;
    std::shared_ptr<Inbox> inbox_;
};

/// Find in the table: a field where the columns' find stands, Ctrl+F while the table shows.
/// Typing makes the first row from the current one that holds the text current; Enter or F3
/// the next, round from the last to the first; Escape closes it, the focus back in the table.
class TableFind : public QWidget {
    Q_OBJECT
public:
    TableFind(FolderTable &table, QWidget *window);

    QLineEdit *FindText;  // what to find
    QLabel *FindState;    // that no row holds it
    QAction *findCommand; // Ctrl+F: opens the field
    QAction *nextCommand; // F3, and Enter in the field

    /// Whether the field can be opened: only while the table shows.
    void setAvailable(bool available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();
    void find(bool after);

    FolderTable &table_;
};

} // namespace velquor
