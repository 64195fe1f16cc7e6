#include "pairview.h"
#include "translation.h"

#include "textcodec.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velquor {
namespace {

// A cell keeps where every so many of its lines start, to find any line again quickly.
constexpr qint64 kLinesPerMark = 64;
// The find's places, black text on them: yellow (16:1), the current one orange (10:1).
const QColor kFoundColour(255, 230, 90);
const QColor kCurrentFoundColour(255, 150, 50);

} // namespace

// ---- PairModel ----

void PairModel::setPairs(std::vector<Pair> pairs)
{
    beginResetModel();
    rows_ = std::move(pairs);
    endResetModel();
}

void PairModel::applyCase(LetterCase letterCase)
{
    if (letterCase == LetterCase::Mixed || rows_.empty())
        return;
    for (Pair &row : rows_) {
        for (QByteArray *text : {&row.question, &row.answer})
            *text = letterCase == LetterCase::Upper ? upperCase(*text) : lowerCase(*text);
    }
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

const QByteArray &PairModel::cell(int row, int side) const
{
    const Pair &pair = rows_[std::size_t(row)];
    return side == QuestionSide ? pair.question : pair.answer;
}

QString PairModel::columnText(int side) const
{
    QString text;
    for (int row = 0; row < rowCount(); ++row)
        text += textOf(cell(row, side)) + QLatin1Char('\n');
    return text;
}

int PairModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int PairModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PairModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::AccessibleTextRole && accessibleText_) {
        QString shown = accessibleText_(index.row(), index.column());
        if (!shown.isNull())
            return shown;
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return textOf(cell(index.row(), index.column()));
    // A screen reader moving through the answers hears each with the question it answers.
    if (role == Qt::AccessibleDescriptionRole && index.column() == AnswerSide)
        return textOf(cell(index.row(), QuestionSide));
    return {};
}

bool PairModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    Pair &pair = rows_[std::size_t(index.row())];
    (index.column() == QuestionSide ? pair.question : pair.answer) = value.toString().toUtf8();
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant PairModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The rows' headers are never shown, but a screen reader meets one on every row.
    if (orientation == Qt::Vertical)
        return role == Qt::AccessibleTextRole ? QVariant(windowText("Row %1").arg(section + 1)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // Named as the headings read, without the spaces that place the answers' heading.
    return windowText(section == QuestionSide ? kQuestionsHeading : kAnswersHeading).trimmed();
}

Qt::ItemFlags PairModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

// ---- editing a cell ----

class PairDelegate : public QStyledItemDelegate {
public:
    explicit PairDelegate(PairView *view) : QStyledItemDelegate(view), view_(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QPlainTextEdit(parent);
        editor->setFont(view_->font());
        // The editor's lines stand where the cell's lines stood: no frame, no margin.
        editor->setFrameShape(QFrame::NoFrame);
        editor->document()->setDocumentMargin(0);
        // And they wrap where the cell's wrap: at the cell's width, a word too long for a line
        // cut where the line is full; no scroll bar takes any of the width.
        editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setTabChangesFocus(true); // Tab leaves the cell, keeping what was typed
        editor->installEventFilter(const_cast<PairDelegate *>(this));
        return editor;
    }

    // Enter ends the edit keeping what was typed, Shift+Enter types a line break; Escape
    // cancels, as in any cell.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QPlainTextEdit *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                editor->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    void setEditorData(QWidget *widget, const QModelIndex &index) const override
    {
        auto *editor = static_cast<QPlainTextEdit *>(widget);
        editor->setPlainText(index.data(Qt::EditRole).toString());
        // Editing starts where the cell is read: at its first line in view.
        const LinePosition top = view_->firstLineInView();
        if (top.row != index.row() || top.line == 0)
            return;
        const QByteArray &text = view_->model_.cell(index.row(), index.column());
        qsizetype offset = 0;
        view_->forLines(index.row(), index.column(), top.line, 1,
                        [&](const DisplayLine &line, qint64) { offset = line.begin; });
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(int(textOf(text.constData(), offset).size()));
        editor->setTextCursor(cursor);
        QScrollBar *bar = editor->verticalScrollBar();
        bar->setValue(bar->maximum()); // from below, the cursor's line comes into view at the top
        editor->ensureCursorVisible();
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QPlainTextEdit *>(editor)->toPlainText(), Qt::EditRole);
    }
    // The editor covers the part of the cell in view, in whole lines.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QRect place = option.rect.intersected(view_->viewport()->rect());
        place.setWidth(std::min(place.width(), view_->textWidth(index.column())));
        const int lines = std::max(1, place.height() / view_->lineHeight_);
        place.setHeight(lines * view_->lineHeight_);
        editor->setGeometry(place);
    }

private:
    PairView *view_;
};

// ---- PairView ----

PairView::PairView(QWidget *parent) : QTableView(parent)
{
    setModel(&model_);
    setItemDelegate(new PairDelegate(this));
    // A change of letter case moves the text under a selection of it.
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { clearTextSelection(); });
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabKeyNavigation(false); // Tab leaves the view
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setCornerButtonEnabled(false);
    setAutoFillBackground(true); // the margins around the rows take the columns' colour
    changeEvent(nullptr);
    model_.setAccessibleText([this](int row, int side) { return accessibleLines(row, side); });

    // An edited cell, or a change of case, is broken again; nothing else changes.
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (rows_.size() != std::size_t(model_.rowCount()))
                    return;
                forgetShapedLines();
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    measureRow(row);
                topLine_ = std::min(topLine_, std::max<qint64>(0, rowLines(topRow_) - 1));
                topsStale_ = true;
                viewport()->update();
            });
}

PairView::~PairView() = default;

LineBreaker &PairView::breaker()
{
    if (!breaker_)
        breaker_ = std::make_unique<LineBreaker>(font());
    return *breaker_;
}

void PairView::forgetShapedLines()
{
    shownNow_.clear();
    shownBefore_.clear();
}

void PairView::setPairs(std::vector<Pair> pairs)
{
    forgetShapedLines();
    caret_ = anchor_ = TextSpot();
    model_.setPairs(std::move(pairs));
    rows_.assign(std::size_t(model_.rowCount()), RowLines());
    for (int row = 0; row < int(rows_.size()); ++row)
        measureRow(row);
    topRow_ = 0;
    topLine_ = 0;
    topsStale_ = true;
    syncScrollBar();
    viewport()->update();
}

void PairView::clearPairs()
{
    setPairs({});
}

void PairView::setBoxes(int questionWidth, int answerLeft, int inset)
{
    questionWidth_ = questionWidth;
    answerLeft_ = answerLeft;
    inset_ = inset;
    updateGeometries();
    // The columns' places are the boxes'; the table's headers, hidden, hold no widths.
    if (isColumnHidden(PairModel::QuestionSide) != (questionWidth == 0)) {
        setColumnHidden(PairModel::QuestionSide, questionWidth == 0);
        Q_EMIT sidesChanged();
    }
    viewport()->update();
}

bool PairView::sideShown(int side) const
{
    return side == PairModel::AnswerSide || questionWidth_ > 0;
}

int PairView::sideLeft(int side) const
{
    return side == PairModel::AnswerSide && questionWidth_ > 0 ? answerLeft_ : 0;
}

int PairView::textWidth(int side) const
{
    if (side == PairModel::QuestionSide)
        return std::max(1, questionWidth_ - 2 * inset_);
    return std::max(1, viewport()->width() - sideLeft(side));
}

int PairView::pageLines() const
{
    return std::max(1, viewport()->height() / lineHeight_);
}

int PairView::linesInView() const
{
    return std::max(1, (viewport()->height() + lineHeight_ - 1) / lineHeight_);
}

// ---- the lines of the cells ----

void PairView::resetLines(CellLines &cell)
{
    cell.marks.clear();
    cell.found = 0;
    cell.next = 0;
    cell.complete = false;
}

void PairView::measureRow(int row)
{
    for (int side = 0; side < 2; ++side) {
        CellLines &cell = rows_[std::size_t(row)].sides[side];
        resetLines(cell);
        const QByteArray &text = model_.cell(row, side);
        cell.charactersPerByte = text.isEmpty() ? 1.0f : float(characterCount(text)) / float(text.size());
        const auto lineEnds = std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; });
        cell.lineEndsPerByte = text.isEmpty() ? 0.0f : float(lineEnds) / float(text.size());
    }
}

qint64 PairView::cellLines(int row, int side) const
{
    const CellLines &cell = rows_[std::size_t(row)].sides[side];
    if (cell.complete)
        return cell.found;
    // What is left, as lines of average characters with the line ends of the text's average.
    const qsizetype left = model_.cell(row, side).size() - cell.next;
    const double width = std::max(1, laidOutWidth_[side] > 0 ? laidOutWidth_[side] : textWidth(side));
    const auto rest = qint64(std::ceil(double(left) * cell.charactersPerByte * averageCharWidth_ / width +
                                       double(left) * cell.lineEndsPerByte));
    return cell.found + std::max<qint64>(1, rest);
}

qint64 PairView::rowLines(int row) const
{
    qint64 lines = cellLines(row, PairModel::AnswerSide);
    if (sideShown(PairModel::QuestionSide))
        lines = std::max(lines, cellLines(row, PairModel::QuestionSide));
    return std::max<qint64>(1, lines);
}

void PairView::breakTo(int row, int side, qint64 lines)
{
    CellLines &cell = rows_[std::size_t(row)].sides[side];
    if (cell.complete || cell.found >= lines)
        return;
    const QByteArray &text = model_.cell(row, side);
    const qreal width = laidOutWidth_[side];
    while (!cell.complete && cell.found < lines) {
        if (cell.found % kLinesPerMark == 0)
            cell.marks.push_back(cell.next);
        const DisplayLine line = breaker().next(text, cell.next, width);
        ++cell.found;
        cell.next = line.next;
        cell.complete = line.last;
    }
    topsStale_ = true;
}

void PairView::breakRow(int row)
{
    for (int side = 0; side < 2; ++side)
        if (sideShown(side))
            breakTo(row, side, std::numeric_limits<qint64>::max());
}

template<typename F> void PairView::forLines(int row, int side, qint64 first, qint64 count, F f)
{
    if (first < 0 || count <= 0)
        return;
    breakTo(row, side, first + count);
    const CellLines &cell = rows_[std::size_t(row)].sides[side];
    if (first >= cell.found)
        return;
    const QByteArray &text = model_.cell(row, side);
    const qreal width = laidOutWidth_[side];
    qint64 index = first / kLinesPerMark * kLinesPerMark;
    qsizetype at = cell.marks[std::size_t(first / kLinesPerMark)];
    for (; index < first; ++index)
        at = breaker().next(text, at, width).next;
    const qint64 end = std::min(first + count, cell.found);
    for (; index < end; ++index) {
        const DisplayLine line = breaker().next(text, at, width);
        f(line, index);
        at = line.next;
    }
}

qint64 PairView::lineAtOffset(int row, int side, qsizetype offset)
{
    CellLines &cell = rows_[std::size_t(row)].sides[side];
    while (!cell.complete && cell.next <= offset)
        breakTo(row, side, cell.found + kLinesPerMark);
    // The line that starts at or before `offset` and ends after it.
    const auto mark = std::upper_bound(cell.marks.begin(), cell.marks.end(), offset) - cell.marks.begin() - 1;
    qint64 index = std::max<qint64>(0, qint64(mark)) * kLinesPerMark;
    qint64 found = index;
    forLines(row, side, index, kLinesPerMark, [&](const DisplayLine &line, qint64 i) {
        if (line.begin <= offset)
            found = i;
    });
    return found;
}

void PairView::refreshTops()
{
    if (!topsStale_ && tops_.size() == rows_.size() + 1)
        return;
    tops_.resize(rows_.size() + 1);
    qint64 top = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        tops_[row] = top;
        top += rowLines(int(row));
    }
    tops_[rows_.size()] = top;
    topsStale_ = false;
}

QString PairView::lineText(int row, int side, qint64 line)
{
    settle();
    QString text;
    forLines(row, side, line, 1, [&](const DisplayLine &shown, qint64) {
        text = textOf(model_.cell(row, side).constData() + shown.begin, shown.end - shown.begin);
    });
    return text;
}

qint64 PairView::rowLineCount(int row)
{
    settle();
    breakRow(row);
    refreshTops();
    return rowLines(row);
}

LinePosition PairView::firstLineInView()
{
    settle();
    return {topRow_, topLine_};
}

// ---- where the view stands ----

void PairView::reflow()
{
    // The text at the top stays at the top: found again, at the new width, by where it starts
    // in the row's taller side.
    int anchorSide = -1;
    qsizetype offset = 0;
    if (topRow_ < int(rows_.size())) {
        for (int side : {int(PairModel::AnswerSide), int(PairModel::QuestionSide)}) {
            if (anchorSide < 0 && sideShown(side) && laidOutWidth_[side] > 0) {
                forLines(topRow_, side, topLine_, 1, [&](const DisplayLine &line, qint64) {
                    anchorSide = side;
                    offset = line.begin;
                });
            }
        }
    }
    for (int side = 0; side < 2; ++side)
        laidOutWidth_[side] = textWidth(side);
    forgetShapedLines();
    for (RowLines &row : rows_)
        for (CellLines &cell : row.sides)
            resetLines(cell);
    topsStale_ = true;
    topLine_ = anchorSide >= 0 ? lineAtOffset(topRow_, anchorSide, offset) : 0;
}

void PairView::settle()
{
    if (!fontKnown_)
        return;
    if (laidOutWidth_[0] != textWidth(0) || laidOutWidth_[1] != textWidth(1))
        reflow();
    const int rows = int(rows_.size());
    if (rows == 0) {
        topRow_ = 0;
        topLine_ = 0;
        refreshTops();
        syncScrollBar();
        return;
    }
    topRow_ = std::clamp(topRow_, 0, rows - 1);
    // Find the lines in view, and keep the first line inside its row.
    qint64 need = linesInView();
    for (int row = topRow_; row < rows && need > 0; ++row) {
        const qint64 first = row == topRow_ ? topLine_ : 0;
        for (int side = 0; side < 2; ++side)
            if (sideShown(side))
                breakTo(row, side, first + need);
        const qint64 lines = rowLines(row);
        if (row == topRow_ && topLine_ >= lines)
            topLine_ = lines - 1;
        need -= lines - (row == topRow_ ? topLine_ : 0);
    }
    refreshTops();
    // Past the end, the last line goes to the bottom, as far as the rows fill the view.
    if (tops_.back() - topLine() < pageLines() && topLine() > 0)
        showRowEndAtBottom(rows - 1);
    syncScrollBar();
}

void PairView::showRowEndAtBottom(int row)
{
    qint64 need = pageLines();
    for (; row >= 0; --row) {
        breakRow(row);
        const qint64 lines = rowLines(row);
        if (lines >= need) {
            topRow_ = row;
            topLine_ = lines - need;
            refreshTops();
            return;
        }
        need -= lines;
    }
    topRow_ = 0;
    topLine_ = 0;
    refreshTops();
}

void PairView::syncScrollBar()
{
    refreshTops();
    const qint64 total = tops_.empty() ? 0 : tops_.back();
    const qint64 maximum = std::max<qint64>(0, total - pageLines());
    QScrollBar *bar = verticalScrollBar();
    const bool wasSyncing = syncing_;
    syncing_ = true;
    bar->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
    bar->setPageStep(pageLines());
    bar->setSingleStep(1); // the wheel moves by lines
    bar->setValue(int(std::min<qint64>(topLine(), std::numeric_limits<int>::max())));
    syncing_ = wasSyncing;
}

void PairView::setFirstLine(int row, qint64 line)
{
    topRow_ = row;
    topLine_ = std::max<qint64>(0, line);
    settle();
    viewport()->update();
    updateEditorGeometries();
}

void PairView::scrollContentsBy(int, int)
{
    if (syncing_ || rows_.empty())
        return;
    // The scroll bar was moved: by the wheel, a drag, a click or a step.
    QScrollBar *bar = verticalScrollBar();
    refreshTops();
    if (bar->value() >= bar->maximum() && bar->maximum() > 0) {
        showRowEndAtBottom(int(rows_.size()) - 1);
    } else {
        const qint64 line = bar->value();
        const int row = int(std::upper_bound(tops_.begin(), tops_.end() - 1, line) - tops_.begin()) - 1;
        topRow_ = std::max(0, row);
        topLine_ = line - tops_[std::size_t(topRow_)];
    }
    setFirstLine(topRow_, topLine_);
}

void PairView::scrollByLines(qint64 lines)
{
    if (rows_.empty())
        return;
    settle();
    qint64 line = topLine_ + lines;
    int row = topRow_;
    while (line < 0 && row > 0) {
        --row;
        breakRow(row); // entered from below: its true height counts
        line += rowLines(row);
    }
    while (row + 1 < int(rows_.size())) {
        breakTo(row, PairModel::AnswerSide, line + 1);
        if (sideShown(PairModel::QuestionSide))
            breakTo(row, PairModel::QuestionSide, line + 1);
        if (line < rowLines(row))
            break;
        line -= rowLines(row);
        ++row;
    }
    setFirstLine(row, line);
}

// ---- painting ----

const QStaticText &PairView::shapedLine(int row, int side, const DisplayLine &line)
{
    const ShownLine key{row, side, line.begin, line.end};
    if (const auto it = shownNow_.find(key); it != shownNow_.end())
        return it->second;
    if (const auto it = shownBefore_.find(key); it != shownBefore_.end())
        return shownNow_.emplace(key, std::move(it->second)).first->second;
    QString text = textOf(model_.cell(row, side).constData() + line.begin, line.end - line.begin);
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')); // measured as a space
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    return shownNow_.emplace(key, std::move(shaped)).first->second;
}

void PairView::paintEvent(QPaintEvent *)
{
    settle();
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = viewport()->height();
    const QModelIndex current = currentIndex();
    shownBefore_.swap(shownNow_);
    shownNow_.clear();
    int y = 0; // the top of the row's first line in view
    for (int row = topRow_; row < int(rows_.size()) && y < height; ++row) {
        const qint64 first = row == topRow_ ? topLine_ : 0;
        const qint64 lines = std::min<qint64>(rowLines(row) - first, (height - y + lineHeight_ - 1) / lineHeight_);
        const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
        for (int side = 0; side < 2; ++side) {
            if (!sideShown(side))
                continue;
            // Deep in a long answer its question stays in view: the row's top lines held at
            // the top of the column, until the row's end pushes them up.
            const qint64 shownFirst = shownFirstLine(row, side, first);
            const QRect box(sideLeft(side), y, laidOutWidth_[side], int(lines) * lineHeight_);
            if (selected)
                painter.fillRect(box, palette().brush(QPalette::Highlight));
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.setClipRect(box);
            forLines(row, side, shownFirst, lines, [&](const DisplayLine &line, qint64 index) {
                const QPointF at(box.left(), y + (index - shownFirst) * lineHeight_);
                painter.drawStaticText(at, shapedLine(row, side, line));
                if (found_ || caret_.row == row)
                    paintFound(painter, row, side, line, at, box);
            });
            painter.setClipping(false);
            if (hasFocus() && current.row() == row && current.column() == side) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = box;
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            }
        }
        y += int(lines) * lineHeight_;
    }
}

qint64 PairView::shownFirstLine(int row, int side, qint64 first) const
{
    // Deep in a long answer its question stays in view: the row's top lines held at the top
    // of the column, until the row's end pushes them up.
    if (row != topRow_ || side != PairModel::QuestionSide || first == 0)
        return first;
    return std::clamp(cellLines(row, side) - (rowLines(row) - first), qint64(0), first);
}

void PairView::paintSpan(QPainter &painter, int row, int side, const DisplayLine &line, QPointF at, const QRect &box,
                         qsizetype begin, qsizetype end, const QColor &background, const QColor &text)
{
    const QByteArray &cell = model_.cell(row, side);
    begin = std::max(begin, line.begin);
    end = std::min(end, line.end);
    if (begin >= end)
        return;
    const QFontMetricsF metrics(font());
    const qreal left = metrics.horizontalAdvance(textOf(cell.constData() + line.begin, begin - line.begin));
    const qreal width = metrics.horizontalAdvance(textOf(cell.constData() + begin, end - begin));
    const QRectF marked(at.x() + left, at.y(), std::max<qreal>(width, 2), lineHeight_);
    painter.save();
    painter.setClipRect(marked.intersected(box));
    painter.fillRect(marked, background);
    painter.setPen(text);
    painter.drawStaticText(at, shapedLine(row, side, line));
    painter.restore();
}

void PairView::paintFound(QPainter &painter, int row, int side, const DisplayLine &line, QPointF at, const QRect &box)
{
    if (found_) {
        // The places that end past the line's start, up to the first that starts past its
        // end: each a marked background with the line's text drawn again over it, in black.
        const auto first = std::lower_bound(found_->begin(), found_->end(), FoundText{row, side, 0, line.begin + 1},
                                             [](const FoundText &a, const FoundText &b) {
                                                 return std::tie(a.row, a.side, a.end) < std::tie(b.row, b.side, b.end);
                                             });
        for (auto place = first;
             place != found_->end() && place->row == row && place->side == side && place->begin < line.end; ++place) {
            const bool current = currentFound_ >= 0 && &*place == &(*found_)[std::size_t(currentFound_)];
            paintSpan(painter, row, side, line, at, box, place->begin, place->end,
                      current ? kCurrentFoundColour : kFoundColour, Qt::black);
        }
    }
    if (caret_.row == row && caret_.side == side && anchor_.row == row && anchor_.side == side)
        paintSpan(painter, row, side, line, at, box, std::min(anchor_.offset, caret_.offset),
                  std::max(anchor_.offset, caret_.offset), palette().color(QPalette::Highlight),
                  palette().color(QPalette::HighlightedText));
}

PairView::TextSpot PairView::textSpotAt(const QPoint &point)
{
    settle();
    TextSpot spot;
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return spot;
    spot.row = index.row();
    spot.side = index.column();
    refreshTops();
    // The line under the point, as the view shows it, and the character under it.
    const qint64 rowFirst = spot.row == topRow_ ? topLine_ : 0;
    const qint64 rowTopInView = tops_[std::size_t(spot.row)] + rowFirst - topLine();
    const qint64 line = shownFirstLine(spot.row, spot.side, rowFirst) + point.y() / lineHeight_ - rowTopInView;
    const QByteArray &text = model_.cell(spot.row, spot.side);
    spot.offset = text.size();
    forLines(spot.row, spot.side, line, 1, [&](const DisplayLine &shown, qint64) {
        const QFontMetricsF metrics(font());
        qreal x = point.x() - sideLeft(spot.side);
        qsizetype at = shown.begin;
        while (at < shown.end) {
            int length = 1;
            const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
            codePointAt(bytes + at, bytes + shown.end, length);
            const qsizetype next = at + length;
            const qreal advance = metrics.horizontalAdvance(textOf(text.constData() + at, next - at));
            if (x < advance / 2)
                break;
            x -= advance;
            at = next;
        }
        spot.offset = at;
    });
    return spot;
}

void PairView::clearTextSelection()
{
    if (caret_.row < 0)
        return;
    caret_ = anchor_ = TextSpot();
    viewport()->update();
}

QString PairView::selectedText() const
{
    if (caret_.row < 0 || caret_.row != anchor_.row || caret_.side != anchor_.side || caret_.offset == anchor_.offset)
        return {};
    const QByteArray &text = model_.cell(caret_.row, caret_.side);
    const qsizetype begin = std::min(anchor_.offset, caret_.offset);
    return textOf(text.constData() + begin, std::max(anchor_.offset, caret_.offset) - begin);
}

void PairView::mousePressEvent(QMouseEvent *event)
{
    clearTextSelection();
    if (event->button() == Qt::LeftButton) {
        anchor_ = caret_ = textSpotAt(event->position().toPoint());
        selectingText_ = anchor_.row >= 0;
    }
    QTableView::mousePressEvent(event);
}

void PairView::mouseMoveEvent(QMouseEvent *event)
{
    if (!selectingText_ || !(event->buttons() & Qt::LeftButton)) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // Inside the cell pressed, the drag selects its text; into another row, rows again.
    const TextSpot spot = textSpotAt(event->position().toPoint());
    if (spot.row != anchor_.row) {
        selectingText_ = false;
        clearTextSelection();
        QTableView::mouseMoveEvent(event);
        return;
    }
    caret_ = spot.side == anchor_.side ? spot : TextSpot{anchor_.row, anchor_.side,
                                                          spot.side > anchor_.side ? model_.cell(anchor_.row, anchor_.side).size() : 0};
    if (caret_.offset != anchor_.offset)
        selectionModel()->clearSelection(); // the text is what is selected now, not its row
    viewport()->update();
}

void PairView::mouseReleaseEvent(QMouseEvent *event)
{
    selectingText_ = false;
    QTableView::mouseReleaseEvent(event);
}

void PairView::setFound(std::shared_ptr<const std::vector<FoundText>> found, qsizetype current)
{
    found_ = std::move(found);
    currentFound_ = found_ && current < qsizetype(found_->size()) ? current : -1;
    viewport()->update();
}

bool PairView::isAtOrAfterTop(const FoundText &place)
{
    settle();
    if (place.row != topRow_)
        return place.row > topRow_;
    if (topLine_ == 0)
        return true;
    // In the top row: at or past the start of its side's line at the top, if it has one.
    bool below = false;
    forLines(place.row, place.side, topLine_, 1, [&](const DisplayLine &line, qint64) { below = place.begin >= line.begin; });
    return below;
}

void PairView::showFound(const FoundText &place)
{
    if (place.row < 0 || place.row >= int(rows_.size()))
        return;
    settle();
    selectionModel()->setCurrentIndex(model_.index(place.row, place.side),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    const qint64 line = lineAtOffset(place.row, place.side, place.begin);
    refreshTops();
    const qint64 at = tops_[std::size_t(place.row)] + line;
    const qint64 viewTop = topLine();
    if (at < viewTop || at >= viewTop + pageLines())
        setFirstLine(place.row, line - pageLines() / 3);
    viewport()->update();
}

void PairView::updateGeometries()
{
    // The table's own geometry follows its headers, which are hidden and hold no heights: the
    // rows' lines are the view's. The margins are the insets of the boxes.
    QAbstractItemView::updateGeometries();
    setViewportMargins(inset_, inset_, inset_, inset_);
    // The corner button between the headers, which the table itself would hide with them.
    for (QAbstractButton *corner : findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        corner->hide();
}

bool PairView::viewportEvent(QEvent *event)
{
    // A new size, or the scroll bar coming or going, changes the answers' width.
    if (event->type() == QEvent::Resize)
        settle();
    return QTableView::viewportEvent(event);
}

void PairView::changeEvent(QEvent *event)
{
    if (event)
        QTableView::changeEvent(event);
    if (!event || event->type() == QEvent::FontChange) {
        const QFontMetricsF metrics(font());
        lineHeight_ = std::max(1, int(std::ceil(metrics.height())));
        ascent_ = metrics.ascent();
        averageCharWidth_ = std::max<qreal>(1, metrics.averageCharWidth());
        breaker_.reset(); // made again when a line is next broken: none is at the start
        fontKnown_ = true;
        forgetShapedLines();
        laidOutWidth_[0] = laidOutWidth_[1] = -1; // every line is found again
        for (RowLines &row : rows_)
            for (CellLines &cell : row.sides)
                resetLines(cell);
        topLine_ = 0;
        topsStale_ = true;
        viewport()->update();
    }
}

// ---- geometry of the items ----

QRect PairView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || tops_.size() != rows_.size() + 1 ||
        isIndexHidden(index))
        return {};
    const auto clampY = [](qint64 y) { return int(std::clamp<qint64>(y, -(1 << 29), 1 << 29)); };
    const qint64 top = (tops_[std::size_t(index.row())] - topLine()) * lineHeight_;
    const qint64 bottom = (tops_[std::size_t(index.row()) + 1] - topLine()) * lineHeight_;
    const int left = sideLeft(index.column());
    const int right = index.column() == PairModel::QuestionSide ? answerLeft_ : viewport()->width();
    return QRect(QPoint(left, clampY(top)), QPoint(right - 1, clampY(bottom) - 1));
}

QModelIndex PairView::indexAt(const QPoint &point) const
{
    if (rows_.empty() || tops_.size() != rows_.size() + 1 || point.y() < 0)
        return {};
    const qint64 line = topLine() + point.y() / lineHeight_;
    if (line >= tops_.back())
        return {};
    const int row = int(std::upper_bound(tops_.begin(), tops_.end() - 1, line) - tops_.begin()) - 1;
    const int column = sideShown(PairModel::QuestionSide) && point.x() < answerLeft_ ? PairModel::QuestionSide
                                                                                     : PairModel::AnswerSide;
    return model_.index(std::max(0, row), column);
}

void PairView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return;
    settle();
    const int row = index.row();
    const qint64 top = tops_[std::size_t(row)];
    const qint64 bottom = tops_[std::size_t(row) + 1];
    const qint64 viewTop = topLine();
    const qint64 page = pageLines();
    const bool fits = bottom - top <= page;
    const bool inView = fits ? top >= viewTop && bottom <= viewTop + page
                             : top < viewTop + linesInView() && bottom > viewTop;
    switch (hint) {
    case EnsureVisible:
        // A row that fits is shown whole; of a taller one, any part in view will do, so that
        // a click or a key inside it leaves the view where it is.
        if (inView)
            return;
        // The least movement: a row above comes in at the top, a row below at the bottom;
        // a row taller than the view shows the end nearest to where the view was.
        if ((top < viewTop) == fits) {
            setFirstLine(row, 0);
        } else {
            showRowEndAtBottom(row);
            setFirstLine(topRow_, topLine_);
        }
        return;
    case PositionAtTop:
        setFirstLine(row, 0);
        return;
    case PositionAtBottom:
        showRowEndAtBottom(row);
        setFirstLine(topRow_, topLine_);
        return;
    case PositionAtCenter:
        setFirstLine(row, 0);
        scrollByLines(-std::max<qint64>(0, (page - (bottom - top)) / 2));
        return;
    }
}

int PairView::horizontalOffset() const
{
    return 0;
}

int PairView::verticalOffset() const
{
    return int(std::min<qint64>(topLine() * lineHeight_, std::numeric_limits<int>::max() / 2));
}

bool PairView::isIndexHidden(const QModelIndex &index) const
{
    return index.column() == PairModel::QuestionSide && !sideShown(PairModel::QuestionSide);
}

void PairView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (rows_.empty())
        return;
    const QRect r = rect.normalized();
    const auto rowAtY = [&](int y) {
        const QModelIndex at = indexAt(QPoint(std::max(0, r.left()), std::max(0, y)));
        return at.isValid() ? at.row() : int(rows_.size()) - 1;
    };
    const int first = rowAtY(r.top());
    const int last = rowAtY(r.bottom());
    const QItemSelection rows(model_.index(std::min(first, last), 0), model_.index(std::max(first, last), 1));
    selectionModel()->select(rows, command | QItemSelectionModel::Rows);
}

QRegion PairView::visualRegionForSelection(const QItemSelection &) const
{
    return viewport()->rect(); // a few lines to paint again: every one in view
}

QModelIndex PairView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = int(rows_.size());
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = currentColumn();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return model_.index(std::max(0, row - 1), column);
    case MoveDown:
    case MoveNext:
        return model_.index(std::min(rows - 1, row + 1), column);
    case MoveLeft:
        return model_.index(row, sideShown(PairModel::QuestionSide) ? int(PairModel::QuestionSide) : column);
    case MoveRight:
        return model_.index(row, PairModel::AnswerSide);
    case MoveHome:
        return model_.index(0, column);
    case MoveEnd:
        return model_.index(rows - 1, column);
    case MovePageUp:
    case MovePageDown:
        return current;
    }
    return current;
}

// ---- the keyboard ----

int PairView::currentColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && !isIndexHidden(current) ? current.column() : int(PairModel::AnswerSide);
}

void PairView::setCurrentRow(int row)
{
    const QModelIndex current = currentIndex();
    const QModelIndex index = model_.index(row, currentColumn());
    if (index != current)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PairView::lineMoved()
{
    // A screen reader hears the lines now in view of the row being read.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !QAccessible::isActive())
        return;
    if (QAccessibleInterface *view = QAccessible::queryAccessibleInterface(this)) {
        if (QAccessibleTableInterface *table = view->tableInterface()) {
            if (QAccessibleInterface *cell = table->cellAt(current.row(), current.column())) {
                QAccessibleEvent event(cell, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

QString PairView::accessibleLines(int row, int side)
{
    if (rows_.empty() || row < 0 || row >= int(rows_.size()))
        return {};
    settle();
    breakTo(row, side, pageLines() + 1);
    if (cellLines(row, side) <= pageLines())
        return {}; // a page or less: heard whole
    // The lines in view; of a cell out of view, its first page.
    const qint64 top = tops_[std::size_t(row)];
    qint64 first = std::max<qint64>(0, topLine() - top);
    if (top > topLine() + pageLines() || first >= cellLines(row, side))
        first = 0;
    QStringList lines;
    const QByteArray &text = model_.cell(row, side);
    forLines(row, side, first, pageLines(), [&](const DisplayLine &line, qint64) {
        lines << textOf(text.constData() + line.begin, line.end - line.begin);
    });
    return lines.join(QLatin1Char('\n'));
}

bool PairView::copySelectedRows()
{
    const QString text = selectedText();
    if (!text.isEmpty()) {
        Q_EMIT copyText(text);
        return true;
    }
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return false;
    Q_EMIT copyRows(rows);
    return true;
}

void PairView::selectTextByKey(int key)
{
    // Shift with the arrows moves the end of a selection in the current cell a character at a
    // time, and with Home or End to its line's start or end; the first press begins it at the
    // cell's first character in view.
    settle();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : topRow_;
    const int side = currentColumn();
    const QByteArray &text = model_.cell(row, side);
    if (caret_.row != row || caret_.side != side) {
        anchor_ = TextSpot{row, side, 0};
        if (row == topRow_)
            forLines(row, side, shownFirstLine(row, side, topLine_), 1,
                     [&](const DisplayLine &line, qint64) { anchor_.offset = line.begin; });
        caret_ = anchor_;
    }
    const auto lead = [&](qsizetype at) { return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80; };
    qsizetype &at = caret_.offset;
    if (key == Qt::Key_Right && at < text.size()) {
        do
            ++at;
        while (!lead(at));
    } else if (key == Qt::Key_Left && at > 0) {
        do
            --at;
        while (!lead(at)); // a cell is UTF-8: its first byte begins a character
    } else if (key == Qt::Key_Home || key == Qt::Key_End) {
        const qint64 line = lineAtOffset(row, side, at);
        forLines(row, side, line, 1, [&](const DisplayLine &shown, qint64) {
            at = key == Qt::Key_Home ? shown.begin : shown.end;
        });
    }
    if (caret_.offset != anchor_.offset)
        selectionModel()->clearSelection();
    viewport()->update();
}

void PairView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // Without a selection, the window's own copy, if any.
        event->setAccepted(copySelectedRows());
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (!rows_.empty() && state() != EditingState && modifiers == Qt::ShiftModifier &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)) {
        selectTextByKey(key);
        return;
    }
    if (key != Qt::Key_Shift && key != Qt::Key_Control)
        clearTextSelection(); // any other key leaves the text
    if (rows_.empty() || (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) || state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    settle();
    const int rows = int(rows_.size());
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : topRow_;
    const qint64 top = tops_[std::size_t(row)];
    const qint64 bottom = tops_[std::size_t(row) + 1];
    const qint64 viewTop = topLine();
    const qint64 page = pageLines();
    const bool tall = bottom - top > page && top < viewTop + page && bottom > viewTop;
    const bool control = modifiers == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Down:
        if (control)
            break;
        if (tall && viewTop + page < bottom) {
            scrollByLines(1); // inside a row taller than the view, a line at a time
            lineMoved();
            return;
        }
        break;
    case Qt::Key_Up:
        if (control)
            break;
        if (tall && viewTop > top) {
            scrollByLines(-1);
            lineMoved();
            return;
        }
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        const bool down = event->key() == Qt::Key_PageDown;
        scrollByLines(down ? page : -page);
        // The row read at the top of the page becomes the current one, or at the file's
        // ends, the first or last row.
        int next = topRow_;
        if (topLine() == viewTop)
            next = down ? rows - 1 : 0;
        if (!current.isValid() || next != row)
            setCurrentRow(next);
        lineMoved();
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        const int target = control ? (home ? 0 : rows - 1) : row;
        setCurrentRow(target);
        if (!home)
            showRowEndAtBottom(target);
        setFirstLine(home ? target : topRow_, home ? 0 : topLine_);
        lineMoved();
        return;
    }
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

} // namespace velquor
