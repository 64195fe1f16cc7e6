#pragma once

#include "conversion.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QTextLayout>
#include <list>
#include <memory>
#include <vector>

namespace velquor {

/// The column names of the decoded view, as its headings read.
inline const QString kQuestionsHeading = QStringLiteral("Questions ?");
inline const QString kAnswersHeading = QStringLiteral("Answers...        ");

/// The decoded pairs as a table: a question and an answer per row, texts kept in UTF-8.
class PairModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Side { QuestionSide = 0, AnswerSide = 1 };

    using QAbstractTableModel::QAbstractTableModel;
    void setPairs(Pairs pairs);
    /// Replaces every text by its upper- or lower-case form (mixed leaves them as they are).
    void applyCase(LetterCase letterCase);
    const QByteArray &cell(int row, int side) const;
    /// Each question (or answer) followed by a line break, as a column of text reads.
    QString columnText(int side) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Pairs rows_;
};

/// The two columns as one view of rows: each row as tall as the taller of its question and
/// answer wrapped at their column's width, so the columns are level by construction.
///
/// Only what is on screen is laid out. A cell is cut into blocks of a few thousand bytes (at
/// its line ends, and at spaces within long lines); a block's height is estimated from its
/// length until it first comes into view, then laid out and corrected. The layouts of the
/// most recently shown blocks are kept for the current width and font.
class PairView : public QTableView {
    Q_OBJECT
public:
    explicit PairView(QWidget *parent = nullptr);
    ~PairView() override;

    PairModel &pairs() { return model_; }
    void setPairs(Pairs pairs);
    void clearPairs();

    /// Where the two boxes lie in the view: the question box from the left edge to
    /// `questionWidth`, the answer box from `answerLeft` to the right edge. A question width of
    /// 0 shows the answers alone over the whole width. `inset` is the frame and margin that
    /// keep the text off each box's edges.
    void setBoxes(int questionWidth, int answerLeft, int inset);

    /// Lays out every block of every row (tests compare it with the rows' real layout).
    void layOutEverything();

    /// Raises copyRows for the selected rows; false when none is selected.
    bool copySelectedRows();

    /// Brings `index` into view, but leaves the view where it is when part of its row is shown
    /// already: a click inside a row taller than the view must not jump to the row's top.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    /// Ctrl+C with rows selected: the selected rows, in order.
    void copyRows(const std::vector<int> &rows);

protected:
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class PairDelegate;
    struct Block {
        qsizetype begin = 0; ///< byte offsets in the cell's text, the line end excluded
        qsizetype end = 0;
        int characters = 0;
        int height = 0;
        bool exact = false;
    };
    struct Cell {
        std::vector<Block> blocks;
        int height = 0; ///< sum of the blocks' heights
    };
    struct Row {
        Cell sides[2];
    };
    // A laid-out block, kept while it is among the most recently shown.
    struct Shown {
        int row, side, block;
        std::unique_ptr<QTextLayout> layout;
        int width = -1; ///< the lines were broken at, or -1 before they are
        int height = 0; ///< of the lines at that width
    };
    /// What a change keeps of the laid-out blocks: their shaped text for new line breaks (a
    /// new width), or nothing (new texts or a new font).
    enum class Layouts { Reflow, Drop };

    void cutBlocks();
    void estimateAll();
    void invalidateLayouts(Layouts layouts = Layouts::Drop);
    int textWidth(int side) const;
    int estimate(const Block &block, int width) const;
    QTextLayout *layoutOf(int row, int side, int block);
    void refreshRowHeight(int row);
    bool sideShown(int side) const;
    /// Lays out the blocks in view; true when a row's height changed.
    bool layOutVisible();
    void paintCell(QPainter &painter, const QRect &rect, int row, int side, bool selected);

    PairModel model_;
    std::vector<Row> rows_;
    std::list<Shown> shown_; // most recent first
    int questionWidth_ = 0;
    int answerLeft_ = 0;
    int inset_ = 0;
    int lineHeight_ = 1;
    qreal averageCharWidth_ = 1;
    int laidOutWidth_[2] = {-1, -1};
};

} // namespace velquor
