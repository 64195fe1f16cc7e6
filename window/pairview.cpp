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

// The converted text replaces the bytes in the rows, so a later call works on the converted text
// and `Mixed` brings nothing back.
void PairModel::applyCase(LetterCase letterCase)
{
    // Without rows the range announced below would end at row -1, which is no valid index.
    if (letterCase == LetterCase::Mixed || rows_.empty())
        return;
    for (Pair &row : rows_) {
        for (QByteArray *text : {&row.question, &row.answer})
            *text = letterCase == LetterCase::Upper ? upperCase(*text) : lowerCase(*text);
    }
    // One signal for the whole table: the view measures every row again in a single pass.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

// The reference points into the stored rows, so it must not be kept across `setPairs`, `setData`
// or `applyCase`. The row is not checked here; callers pass one below `rowCount()`.
const QByteArray &PairModel::cell(int row, int side) const
{
    const Pair &pair = rows_[std::size_t(row)];
    return side == QuestionSide ? pair.question : pair.answer;
}

// Each cell is followed by a line feed, the last one too, so a column of three one-line cells
// gives three line feeds.
QString PairModel::columnText(int side) const
{
    QString text;
    for (int row = 0; row < rowCount(); ++row)
        text += textOf(cell(row, side)) + QLatin1Char('\n');
    return text;
}

// A table has no rows under a cell: with a valid parent the count must be 0, or the model would
// read as a tree.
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
    // The view may answer with just the lines of a long cell that are in view. A null string means
    // it has nothing to cut, and the whole text is given below.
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
    // The signal after the change makes the view measure and break this row again, so the bytes
    // must be in place before it is sent.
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
        view_->geometry_.forLines(index.row(), index.column(), top.line, 1,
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
    geometry_.setQuestionsShown(sideShown(PairModel::QuestionSide)); // none until setBoxes gives them a width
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
                if (geometry_.rowCount() != model_.rowCount())
                    return;
                forgetShapedLines();
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    geometry_.measureRow(row);
                topLine_ = std::min(topLine_, std::max<qint64>(0, geometry_.rowLines(topRow_) - 1));
                viewport()->update();
            });
}

PairView::~PairView() = default;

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
    geometry_.reset();
    // Estimated at the widths of now until the view is next laid out.
    geometry_.setWidths(textWidth(PairModel::QuestionSide), textWidth(PairModel::AnswerSide));
    topRow_ = 0;
    topLine_ = 0;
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
    geometry_.setQuestionsShown(questionWidth > 0);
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

// Positions are in viewport coordinates. The questions start at 0, and so do the answers when they
// are alone.
int PairView::sideLeft(int side) const
{
    return side == PairModel::AnswerSide && questionWidth_ > 0 ? answerLeft_ : 0;
}

// The viewport's margins have already taken the inset from the answers, but the question box's
// width is that of its frame, so both insets come off here: a box of 300 with an inset of 4 leaves
// 292. The result is never below 1, as it is used as a divisor.
int PairView::textWidth(int side) const
{
    if (side == PairModel::QuestionSide)
        return std::max(1, questionWidth_ - 2 * inset_);
    return std::max(1, viewport()->width() - sideLeft(side));
}

// Whole lines only, the measure for paging and for the scroll bar's range. In 100 pixels at a line
// height of 16 this gives 6.
int PairView::pageLines() const
{
    return std::max(1, viewport()->height() / lineHeight_);
}

// Counts a line cut off at the bottom as well: 7 where `pageLines` gives 6. It says how many lines
// must be found before painting.
int PairView::linesInView() const
{
    return std::max(1, (viewport()->height() + lineHeight_ - 1) / lineHeight_);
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
    if (topRow_ < geometry_.rowCount()) {
        for (int side : {int(PairModel::AnswerSide), int(PairModel::QuestionSide)}) {
            if (anchorSide < 0 && sideShown(side) && geometry_.width(side) > 0) {
                geometry_.forLines(topRow_, side, topLine_, 1, [&](const DisplayLine &line, qint64) {
                    anchorSide = side;
                    offset = line.begin;
                });
            }
        }
    }
    geometry_.setWidths(textWidth(PairModel::QuestionSide), textWidth(PairModel::AnswerSide));
    forgetShapedLines();
    topLine_ = anchorSide >= 0 ? geometry_.lineAtOffset(topRow_, anchorSide, offset) : 0;
}

void PairView::settle()
{
    if (!fontKnown_)
        return;
    if (geometry_.width(0) != textWidth(0) || geometry_.width(1) != textWidth(1))
        reflow();
    const LinePosition top = geometry_.settled({topRow_, topLine_}, linesInView(), pageLines());
    topRow_ = top.row;
    topLine_ = top.line;
    syncScrollBar();
}

void PairView::showRowEndAtBottom(int row)
{
    const LinePosition top = geometry_.endAtBottom(row, pageLines());
    topRow_ = top.row;
    topLine_ = top.line;
}

void PairView::syncScrollBar()
{
    geometry_.refreshTops();
    const qint64 total = geometry_.tops().empty() ? 0 : geometry_.tops().back();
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

// The way to move the view: a negative line becomes 0, and `settle` brings a row or line past the
// end back into range. An open editor is moved along with its cell.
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
    if (syncing_ || geometry_.rowCount() == 0)
        return;
    // The scroll bar was moved: by the wheel, a drag, a click or a step.
    QScrollBar *bar = verticalScrollBar();
    geometry_.refreshTops();
    if (bar->value() >= bar->maximum() && bar->maximum() > 0) {
        showRowEndAtBottom(geometry_.rowCount() - 1);
    } else {
        const qint64 line = bar->value();
        topRow_ = geometry_.rowOfLine(line);
        topLine_ = line - geometry_.tops()[std::size_t(topRow_)];
    }
    setFirstLine(topRow_, topLine_);
}

void PairView::scrollByLines(qint64 lines)
{
    if (geometry_.rowCount() == 0)
        return;
    settle();
    const LinePosition to = geometry_.moved({topRow_, topLine_}, lines);
    setFirstLine(to.row, to.line);
}

// ---- painting ----

const QStaticText &PairView::shapedLine(int row, int side, const DisplayLine &line)
{
    // Shaping text is costly, so a line is looked for among those of this paint, then moved over
    // from the paint before, and shaped only if neither has it.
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
    for (int row = topRow_; row < geometry_.rowCount() && y < height; ++row) {
        const qint64 first = row == topRow_ ? topLine_ : 0;
        const qint64 lines = std::min<qint64>(geometry_.rowLines(row) - first, (height - y + lineHeight_ - 1) / lineHeight_);
        const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
        for (int side = 0; side < 2; ++side) {
            if (!sideShown(side))
                continue;
            // Deep in a long answer its question stays in view: the row's top lines held at
            // the top of the column, until the row's end pushes them up.
            const qint64 shownFirst = geometry_.shownFirstLine({topRow_, topLine_}, row, side);
            const QRect box(sideLeft(side), y, geometry_.width(side), int(lines) * lineHeight_);
            if (selected)
                painter.fillRect(box, palette().brush(QPalette::Highlight));
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.setClipRect(box);
            geometry_.forLines(row, side, shownFirst, lines, [&](const DisplayLine &line, qint64 index) {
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
        // Each place on the line: a marked background with the line's text drawn again over
        // it, in black.
        const auto [first, last] = LineGeometry::foundOnLine(*found_, row, side, line);
        for (const FoundText *place = first; place != last; ++place) {
            const bool current = currentFound_ >= 0 && place == &(*found_)[std::size_t(currentFound_)];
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
    geometry_.refreshTops();
    // The line under the point, as the view shows it, and the character under it.
    const qint64 rowFirst = spot.row == topRow_ ? topLine_ : 0;
    const qint64 rowTopInView = geometry_.tops()[std::size_t(spot.row)] + rowFirst - topLine();
    const qint64 line = geometry_.shownFirstLine({topRow_, topLine_}, spot.row, spot.side) + point.y() / lineHeight_ - rowTopInView;
    const QByteArray &text = model_.cell(spot.row, spot.side);
    spot.offset = text.size();
    geometry_.forLines(spot.row, spot.side, line, 1, [&](const DisplayLine &shown, qint64) {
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
    return geometry_.isAtOrAfter({topRow_, topLine_}, place);
}

void PairView::showFound(const FoundText &place)
{
    if (place.row < 0 || place.row >= geometry_.rowCount())
        return;
    settle();
    selectionModel()->setCurrentIndex(model_.index(place.row, place.side),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    const qint64 line = geometry_.lineAtOffset(place.row, place.side, place.begin);
    geometry_.refreshTops();
    const qint64 at = geometry_.tops()[std::size_t(place.row)] + line;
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
        geometry_.setFont(font()); // every line is found again
        fontKnown_ = true;
        forgetShapedLines();
        topLine_ = 0;
        viewport()->update();
    }
}

// ---- geometry of the items ----

QRect PairView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= geometry_.rowCount() || geometry_.tops().size() != std::size_t(geometry_.rowCount()) + 1 ||
        isIndexHidden(index))
        return {};
    const auto clampY = [](qint64 y) { return int(std::clamp<qint64>(y, -(1 << 29), 1 << 29)); };
    const qint64 top = (geometry_.tops()[std::size_t(index.row())] - topLine()) * lineHeight_;
    const qint64 bottom = (geometry_.tops()[std::size_t(index.row()) + 1] - topLine()) * lineHeight_;
    const int left = sideLeft(index.column());
    const int right = index.column() == PairModel::QuestionSide ? answerLeft_ : viewport()->width();
    return QRect(QPoint(left, clampY(top)), QPoint(right - 1, clampY(bottom) - 1));
}

QModelIndex PairView::indexAt(const QPoint &point) const
{
    if (geometry_.rowCount() == 0 || geometry_.tops().size() != std::size_t(geometry_.rowCount()) + 1 || point.y() < 0)
        return {};
    const qint64 line = topLine() + point.y() / lineHeight_;
    if (line >= geometry_.tops().back())
        return {};
    const int row = geometry_.rowOfLine(line);
    const int column = sideShown(PairModel::QuestionSide) && point.x() < answerLeft_ ? PairModel::QuestionSide
                                                                                     : PairModel::AnswerSide;
    return model_.index(row, column);
}

void PairView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= geometry_.rowCount())
        return;
    settle();
    const int row = index.row();
    const qint64 top = geometry_.tops()[std::size_t(row)];
    const qint64 bottom = geometry_.tops()[std::size_t(row) + 1];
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
    if (geometry_.rowCount() == 0)
        return;
    const QRect r = rect.normalized();
    const auto rowAtY = [&](int y) {
        const QModelIndex at = indexAt(QPoint(std::max(0, r.left()), std::max(0, y)));
        return at.isValid() ? at.row() : geometry_.rowCount() - 1;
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
    const int rows = geometry_.rowCount();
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
    // The answers are the fallback because they are shown in every layout.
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
                // The cell's text is reported as changed, so that a reader asks for it again and
                // the model answers through `accessibleLines` with the lines now in view.
                QAccessibleEvent event(cell, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

QString PairView::accessibleLines(int row, int side)
{
    if (geometry_.rowCount() == 0 || row < 0 || row >= geometry_.rowCount())
        return {};
    settle();
    geometry_.breakTo(row, side, pageLines() + 1);
    if (geometry_.cellLines(row, side) <= pageLines())
        return {}; // a page or less: heard whole
    // The lines in view; of a cell out of view, its first page.
    const qint64 top = geometry_.tops()[std::size_t(row)];
    qint64 first = std::max<qint64>(0, topLine() - top);
    if (top > topLine() + pageLines() || first >= geometry_.cellLines(row, side))
        first = 0;
    QStringList lines;
    const QByteArray &text = model_.cell(row, side);
    geometry_.forLines(row, side, first, pageLines(), [&](const DisplayLine &line, qint64) {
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
            geometry_.forLines(row, side, geometry_.shownFirstLine({topRow_, topLine_}, row, side), 1,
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
        const qint64 line = geometry_.lineAtOffset(row, side, at);
        geometry_.forLines(row, side, line, 1, [&](const DisplayLine &shown, qint64) {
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
    if (geometry_.rowCount() > 0 && state() != EditingState && modifiers == Qt::ShiftModifier &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)) {
        selectTextByKey(key);
        return;
    }
    if (key != Qt::Key_Shift && key != Qt::Key_Control)
        clearTextSelection(); // any other key leaves the text
    if (geometry_.rowCount() == 0 || (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) || state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    settle();
    const int rows = geometry_.rowCount();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : topRow_;
    const qint64 top = geometry_.tops()[std::size_t(row)];
    const qint64 bottom = geometry_.tops()[std::size_t(row) + 1];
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
