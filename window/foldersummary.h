#pragma once

#include "answersummary.h"
#include "conversion.h"
#include "foldertable.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <vector>

namespace velquor {

/// What the summary says of a question whose files may give it several answers.
inline const char *const kSharesMayPass = "A file may give several answers here: the shares may add up to more than 100%";

/// The summary's lines: for each question, in the table's order, a heading saying how many
/// files answered it, the answers most files gave first (the first 20, then how many more),
/// each with its files, its share of the files shown and a bar, and, for a question answered
/// only with numbers, their least, median and greatest value and ten bins.
class FolderSummaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { AnswerColumn = 0, FilesColumn = 1, ShareColumn = 2, BarColumn = 3, Columns = 4 };
    /// What a line is.
    enum class Kind { Question, Note, Answer, More, Numbers, Bin };
    /// The filter term a line stands for (an answer's `question==answer`), as a QString.
    static constexpr int TermRole = Qt::UserRole;
    /// How much of its bar a line fills, 0 to 1; none for a line without a bar.
    static constexpr int BarRole = Qt::UserRole + 1;
    /// The line's Kind, as an int.
    static constexpr int KindRole = Qt::UserRole + 2;
    /// Answers shown of a question before the rest are told as a count.
    static constexpr int kShownAnswers = 20;

    using QAbstractTableModel::QAbstractTableModel;

    /// Shows `summaries` of the questions of `table`, answers in `letterCase`.
    void show(const AnswerTable &table, const std::vector<QuestionSummary> &summaries, LetterCase letterCase);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Line {
        Kind kind = Kind::Answer;
        QString text;
        QString files;
        QString share;
        double bar = -1; // none
        QString term;
    };
    std::vector<Line> lines_;
};

/// Every question of the files the list shows, summed up: the table's rows (read on the
/// window's searches as the table reads them, while the summary shows) counted as the
/// export's --count counts them, following the list as the table does. Enter or a click on an
/// answer asks for the filter that keeps exactly its files.
class FolderSummary : public QTableView {
    Q_OBJECT
public:
    FolderSummary(FolderTable &table, QWidget *parent = nullptr);

    FolderSummaryModel &lines() { return model_; }
    void setLetterCase(LetterCase letterCase);
    /// Whether the summary shows what the table has read (false while a summing up is due).
    bool current() const { return !refresh_.isActive() && !stale_; }

Q_SIGNALS:
    /// Enter or a click on the line of an answer: the filter `term` keeps its files.
    void termChosen(const QString &term);
    /// The summary was made again, of the rows read by then.
    void summed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void changed(); // the table's rows changed: summed up again soon
    void sum();
    void choose(const QModelIndex &index);

    FolderTable &table_;
    FolderSummaryModel model_;
    QTimer refresh_;
    QElapsedTimer lastSum_;
    LetterCase letterCase_ = LetterCase::Mixed;
    bool stale_ = true; // the rows changed while the summary was hidden
};

} // namespace velquor
