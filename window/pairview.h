#pragma once

#include "conversion.h"
#include "linegeometry.h"

#include <QAbstractTableModel>
#include <QStaticText>
#include <QTableView>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <vector>

namespace velquor {

/// The column names of the decoded view, as its headings read.
inline const char *const kQuestionsHeading = "Questions ?";
inline const char *const kAnswersHeading = "Answers...        ";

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
    /// Every pair, in the order of the rows.
    const Pairs &rows() const { return rows_; }
    /// Each question (or answer) followed by a line break, as a column of text reads.
    QString columnText(int side) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// What a screen reader is given for a cell in place of its whole text, when the view
    /// shows only part of it; a null string gives the whole text.
    void setAccessibleText(std::function<QString(int row, int side)> text) { accessibleText_ = std::move(text); }

private:
    Pairs rows_;
    std::function<QString(int row, int side)> accessibleText_;
};

/// The two columns as one view of rows: each row as tall as the taller of its question and
/// answer wrapped at their column's width, so the columns are level by construction.
///
/// The view's unit is the display line. It scrolls, pages and jumps through the lines of all
/// rows, whatever their size: a row of one answer of 16 MiB is read line by line like any
/// other. Which lines there are, and where each row starts among them, is the LineGeometry's;
/// the view keeps where it stands, paints, takes the keys and the mouse, selects and speaks to
/// a screen reader. The scroll range is exact wherever lines are known, and its end is the
/// last row's last line, laid out from the end.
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

    /// The first line in view.
    LinePosition firstLineInView();
    /// Whole lines the view shows at once.
    int pageLines() const;
    /// Width the cells of a side are broken at.
    int textWidth(int side) const;

    // ---- the face the find bar sees ----
    // ColumnFind searches the texts of pairs() itself and knows the view by these four calls
    // alone (with the sidesChanged signal, and the focus it gives back as to any widget): which
    // sides are searched, how the places it found are marked, where it starts, and how it goes
    // to one. Nothing else of the view is the find's to call, so the view's geometry, painting
    // and selection can change without the find.

    /// Whether the view shows the questions or answers: the answers always, the questions
    /// unless it shows the answers alone.
    bool sideShown(int side) const;
    /// Highlights the places of `found`, in the order of their rows, sides and bytes, and
    /// `current` distinctly; null highlights none.
    void setFound(std::shared_ptr<const std::vector<FoundText>> found, qsizetype current);
    /// Whether `place` starts at or below the top of the view.
    bool isAtOrAfterTop(const FoundText &place);
    /// Makes the row of `place` the current, selected row and brings the line of `place` into
    /// view, a few lines below the top when it has to move.
    void showFound(const FoundText &place);

    // ---- the rest: selection and copying ----

    /// The text selected inside one cell, by a drag or Shift with the arrows; empty when none.
    QString selectedText() const;
    /// Raises copyText for the selected text, or, when none is, copyRows for the selected rows;
    /// false when neither is selected.
    bool copySelectedRows();

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    /// Brings `index` into view, with the least movement; a row taller than the view that is
    /// partly in view already leaves the view where it is, so that a click inside it does not
    /// jump.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    /// Ctrl+C with rows selected: the selected rows, in order.
    void copyRows(const std::vector<int> &rows);
    /// Ctrl+C with part of a cell's text selected: that text.
    void copyText(const QString &text);
    /// The questions came into view or went out of it.
    void sidesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

private:
    friend class PairDelegate;

    int sideLeft(int side) const;
    /// Paints the found places and the selected text of one line over its text, whose line
    /// starts at `at`.
    void paintFound(QPainter &painter, int row, int side, const DisplayLine &line, QPointF at, const QRect &box);
    /// Paints the bytes [begin, end) of `line` on `background`, their text in `text`.
    void paintSpan(QPainter &painter, int row, int side, const DisplayLine &line, QPointF at, const QRect &box,
                   qsizetype begin, qsizetype end, const QColor &background, const QColor &text);
    // A place between two characters of a cell's text.
    struct TextSpot {
        int row = -1;
        int side = 0;
        qsizetype offset = 0;
    };
    /// The place in the text nearest to `point` of the viewport.
    TextSpot textSpotAt(const QPoint &point);
    void clearTextSelection();
    void selectTextByKey(int key);
    qint64 topLine() const { return geometry_.lineOf({topRow_, topLine_}); }
    int linesInView() const; ///< whole and partly shown lines
    /// Makes the view consistent before it is painted or read: new widths, lines in view
    /// found, the first line kept inside the rows, the scroll bar in step.
    void settle();
    void reflow();
    void syncScrollBar();
    /// Puts the last line of `row` at the bottom of the view (or the first row at the top,
    /// when the rows up to it are shorter than the view).
    void showRowEndAtBottom(int row);
    void scrollByLines(qint64 lines);
    void setFirstLine(int row, qint64 line);
    void lineMoved();
    void setCurrentRow(int row);
    /// The current index's column, or the answers' when it has none shown.
    int currentColumn() const;
    /// A line in view, shaped once while it stays in view.
    const QStaticText &shapedLine(int row, int side, const DisplayLine &line);
    void forgetShapedLines();
    /// What a screen reader hears of a cell longer than a page: its lines in view, or, out of
    /// view, its first page; a null string for a cell of a page or less, heard whole.
    QString accessibleLines(int row, int side);

    PairModel model_;
    LineGeometry geometry_{model_.rows()}; ///< the lines of model_'s rows
    int topRow_ = 0;           ///< the first line in view is line topLine_ of row topRow_
    qint64 topLine_ = 0;
    bool syncing_ = false;     ///< the view moves the scroll bar itself
    int questionWidth_ = 0;
    int answerLeft_ = 0;
    int inset_ = 0;
    int lineHeight_ = 1;
    qreal ascent_ = 0;
    bool fontKnown_ = false;               ///< the font's measures are taken
    // The shaped lines of the last paint and of this one: what stays in view is not shaped again.
    struct ShownLine {
        int row, side;
        qsizetype begin, end;
        bool operator<(const ShownLine &o) const
        {
            return std::tie(row, side, begin, end) < std::tie(o.row, o.side, o.begin, o.end);
        }
    };
    std::map<ShownLine, QStaticText> shownNow_;
    std::map<ShownLine, QStaticText> shownBefore_;
    std::shared_ptr<const std::vector<FoundText>> found_;
    qsizetype currentFound_ = -1;
    TextSpot anchor_, caret_;    ///< the selected text runs between them, in one cell
    bool selectingText_ = false; ///< a drag that selects text is under way
};

} // namespace velquor
