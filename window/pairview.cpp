#include "pairview.h"

#include "textcodec.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velquor {
namespace {

// Blocks are cut near this many bytes: a few screens of text, laid out in well under a
// millisecond, and few enough that a 16 MiB cell is a few thousand of them.
constexpr qsizetype kBlockBytes = 4096;
// Layouts kept for blocks that have been shown: a few screens' worth.
constexpr std::size_t kKeptLayouts = 64;

// The first CR or LF in [p, end), or end.
const char *nextLineEnd(const char *p, const char *end)
{
    const auto n = std::size_t(end - p);
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', n));
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', cr ? std::size_t(cr - p) : n));
    return lf ? lf : cr ? cr : end;
}

// Where a line longer than a block is cut: after the last space of its second half, or else
// at the last character boundary before the limit.
const char *cutPoint(const char *p, const char *lineEnd)
{
    const char *const limit = p + kBlockBytes;
    for (const char *q = limit; q > p + kBlockBytes / 2; --q)
        if (q[-1] == ' ')
            return q;
    const char *q = limit;
    while (q > p + 1 && (static_cast<unsigned char>(*q) & 0xC0) == 0x80)
        --q;
    return q < lineEnd ? q : lineEnd;
}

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
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // Named as the headings read, without the spaces that place the answers' heading.
    return (section == QuestionSide ? kQuestionsHeading : kAnswersHeading).trimmed();
}

Qt::ItemFlags PairModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

// ---- painting and editing a cell ----

class PairDelegate : public QStyledItemDelegate {
public:
    explicit PairDelegate(PairView *view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        view_->paintCell(*painter, option.rect, index.row(), index.column(),
                         option.state & QStyle::State_Selected);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.initFrom(view_);
            focus.rect = option.rect.intersected(view_->viewport()->rect());
            if (index.column() == PairModel::QuestionSide)
                focus.rect.setWidth(view_->textWidth(PairModel::QuestionSide));
            view_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view_);
        }
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QPlainTextEdit(parent);
        editor->setFont(view_->font());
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
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QPlainTextEdit *>(editor)->setPlainText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QPlainTextEdit *>(editor)->toPlainText(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QRect place = option.rect.intersected(view_->viewport()->rect());
        if (index.column() == PairModel::QuestionSide)
            place.setWidth(view_->textWidth(PairModel::QuestionSide));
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
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMaximumSectionSize(std::numeric_limits<int>::max() / 4);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabKeyNavigation(false); // Tab leaves the view
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setCornerButtonEnabled(false);
    setAutoFillBackground(true); // the margins around the rows take the columns' colour
    verticalScrollBar()->setSingleStep(16);
    changeEvent(nullptr);

    // An edited cell, or a change of case, is cut and measured again; nothing else changes.
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (rows_.size() != std::size_t(model_.rowCount()))
                    return;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    shown_.remove_if([row](const Shown &s) { return s.row == row; });
                    rows_[std::size_t(row)] = {};
                }
                cutBlocks();
                estimateAll();
                viewport()->update();
            });
}

PairView::~PairView() = default;

void PairView::setPairs(std::vector<Pair> pairs)
{
    shown_.clear();
    rows_.clear();
    model_.setPairs(std::move(pairs));
    rows_.resize(std::size_t(model_.rowCount()));
    cutBlocks();
    invalidateLayouts();
    verticalScrollBar()->setValue(0);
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
    setColumnHidden(PairModel::QuestionSide, questionWidth == 0);
    if (questionWidth > 0)
        setColumnWidth(PairModel::QuestionSide, answerLeft);
    viewport()->update();
}

bool PairView::sideShown(int side) const
{
    return side == PairModel::AnswerSide || questionWidth_ > 0;
}

int PairView::textWidth(int side) const
{
    if (side == PairModel::QuestionSide)
        return std::max(1, questionWidth_ - 2 * inset_);
    return std::max(1, viewport()->width() - (questionWidth_ > 0 ? answerLeft_ : 0));
}

void PairView::cutBlocks()
{
    // Rows that have blocks keep them; new or edited rows are cut.
    for (int row = 0; row < model_.rowCount(); ++row) {
        for (int side = 0; side < 2; ++side) {
            Cell &cell = rows_[std::size_t(row)].sides[side];
            if (!cell.blocks.empty())
                continue;
            const QByteArray &text = model_.cell(row, side);
            const char *const begin = text.constData();
            const char *const end = begin + text.size();
            const char *p = begin;
            // Every line end begins a line, so a text has one more line than line ends.
            for (;;) {
                const char *const lineEnd = nextLineEnd(p, end);
                do {
                    const char *const cut = lineEnd - p > kBlockBytes ? cutPoint(p, lineEnd) : lineEnd;
                    Block block;
                    block.begin = p - begin;
                    block.end = cut - begin;
                    block.characters = characterCount(p, std::size_t(cut - p));
                    cell.blocks.push_back(block);
                    p = cut;
                } while (p < lineEnd);
                if (lineEnd == end)
                    break;
                p = lineEnd + ((*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') ? 2 : 1);
            }
        }
    }
}

int PairView::estimate(const Block &block, int width) const
{
    const qreal lines = std::ceil(block.characters * averageCharWidth_ / width);
    return std::max(1, int(lines)) * lineHeight_;
}

void PairView::invalidateLayouts(Layouts layouts)
{
    if (layouts == Layouts::Drop)
        shown_.clear();
    for (Row &r : rows_)
        for (Cell &cell : r.sides)
            for (Block &block : cell.blocks)
                block.exact = false;
    for (int side = 0; side < 2; ++side)
        laidOutWidth_[side] = textWidth(side);
    estimateAll();
}

void PairView::estimateAll()
{
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        for (int side = 0; side < 2; ++side) {
            Cell &cell = rows_[row].sides[side];
            cell.height = 0;
            for (Block &block : cell.blocks) {
                if (!block.exact)
                    block.height = estimate(block, laidOutWidth_[side]);
                cell.height += block.height;
            }
        }
        refreshRowHeight(int(row));
    }
}

void PairView::refreshRowHeight(int row)
{
    const Row &r = rows_[std::size_t(row)];
    int height = sideShown(PairModel::QuestionSide) ? r.sides[PairModel::QuestionSide].height : 0;
    height = std::max({height, r.sides[PairModel::AnswerSide].height, lineHeight_});
    if (rowHeight(row) != height)
        setRowHeight(row, height);
}

QTextLayout *PairView::layoutOf(int row, int side, int block)
{
    auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown &s) {
        return s.row == row && s.side == side && s.block == block;
    });
    Cell &cell = rows_[std::size_t(row)].sides[side];
    Block &b = cell.blocks[std::size_t(block)];
    if (it != shown_.end()) {
        shown_.splice(shown_.begin(), shown_, it);
    } else {
        const QByteArray &text = model_.cell(row, side);
        auto layout = std::make_unique<QTextLayout>(
            textOf(text.constData() + b.begin, b.end - b.begin), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        shown_.push_front({row, side, block, std::move(layout)});
        if (shown_.size() > kKeptLayouts)
            shown_.pop_back();
    }
    Shown &shown = shown_.front();
    // At a new width the lines are broken again; the text keeps its shaping, which is most
    // of the cost of laying it out.
    const int width = laidOutWidth_[side];
    if (shown.width != width) {
        qreal y = 0;
        shown.layout->beginLayout();
        for (QTextLine line = shown.layout->createLine(); line.isValid(); line = shown.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        shown.layout->endLayout();
        shown.width = width;
        shown.height = std::max(lineHeight_, int(std::ceil(y)));
    }
    if (!b.exact) {
        cell.height += shown.height - b.height;
        b.height = shown.height;
        b.exact = true;
    }
    return shown.layout.get();
}

bool PairView::layOutVisible()
{
    bool changed = false;
    if (laidOutWidth_[0] != textWidth(0) || laidOutWidth_[1] != textWidth(1)) {
        invalidateLayouts(Layouts::Reflow); // a new width: every line break is stale
        changed = true;
    }
    const int visibleHeight = viewport()->height();
    int shiftAbove = 0; // height gained by blocks that begin above the top of the view
    const int first = std::max(0, rowAt(0));
    for (int row = first; row < int(rows_.size()); ++row) {
        const int rowTop = rowViewportPosition(row);
        if (rowTop >= visibleHeight)
            break;
        for (int side = 0; side < 2; ++side) {
            if (!sideShown(side))
                continue;
            Cell &cell = rows_[std::size_t(row)].sides[side];
            int y = rowTop;
            for (std::size_t b = 0; b < cell.blocks.size() && y < visibleHeight; ++b) {
                Block &block = cell.blocks[b];
                if (!block.exact && y + block.height > 0) {
                    const int before = block.height;
                    layoutOf(row, side, int(b));
                    if (y < 0)
                        shiftAbove += block.height - before;
                }
                y += block.height;
            }
        }
        const int before = rowHeight(row);
        refreshRowHeight(row);
        changed = changed || rowHeight(row) != before;
    }
    if (changed) {
        updateGeometries();
        if (shiftAbove != 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + shiftAbove);
    }
    return changed;
}

void PairView::layOutEverything()
{
    layOutVisible(); // takes up a new width first
    for (int row = 0; row < int(rows_.size()); ++row) {
        for (int side = 0; side < 2; ++side) {
            for (std::size_t b = 0; b < rows_[std::size_t(row)].sides[side].blocks.size(); ++b)
                if (!rows_[std::size_t(row)].sides[side].blocks[b].exact)
                    layoutOf(row, side, int(b));
        }
        refreshRowHeight(row);
    }
    updateGeometries();
}

void PairView::paintCell(QPainter &painter, const QRect &rect, int row, int side, bool selected)
{
    if (row >= int(rows_.size()) || !sideShown(side))
        return;
    QRect text = rect;
    text.setWidth(laidOutWidth_[side]);
    if (selected)
        painter.fillRect(text.intersected(viewport()->rect()), palette().brush(QPalette::Highlight));
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(font());
    const int visibleHeight = viewport()->height();
    // Of a block partly in view, only the lines in view are drawn.
    const QRectF inView(text.left(), 0, text.width(), visibleHeight);
    Cell &cell = rows_[std::size_t(row)].sides[side];
    int y = rect.top();
    for (std::size_t b = 0; b < cell.blocks.size() && y < visibleHeight; ++b) {
        const int height = cell.blocks[b].height;
        if (y + height > 0 && cell.blocks[b].exact)
            layoutOf(row, side, int(b))->draw(&painter, QPointF(text.left(), y), {}, inView);
        y += height;
    }
}

void PairView::updateGeometries()
{
    QTableView::updateGeometries();
    // The table sets its viewport's margins for its headers, which are hidden: the margins
    // are the insets of the boxes instead.
    setViewportMargins(inset_, inset_, inset_, inset_);
}

void PairView::paintEvent(QPaintEvent *event)
{
    layOutVisible();
    QTableView::paintEvent(event);
}

bool PairView::viewportEvent(QEvent *event)
{
    // A new size, or the scroll bar coming or going, changes the answers' width.
    if (event->type() == QEvent::Resize)
        viewport()->update();
    return QTableView::viewportEvent(event);
}

void PairView::changeEvent(QEvent *event)
{
    if (event)
        QTableView::changeEvent(event);
    if (!event || event->type() == QEvent::FontChange) {
        const QFontMetricsF metrics(font());
        lineHeight_ = std::max(1, int(std::ceil(metrics.height())));
        averageCharWidth_ = std::max<qreal>(1, metrics.averageCharWidth());
        invalidateLayouts();
    }
}

void PairView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.isValid() && hint == EnsureVisible) {
        const int top = rowViewportPosition(index.row());
        const int bottom = top + rowHeight(index.row());
        if (bottom > 0 && top < viewport()->height())
            return; // partly in view already: a click or a key inside it stays where it is
    }
    QTableView::scrollTo(index, hint);
}

bool PairView::copySelectedRows()
{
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

void PairView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // Without a selection, the window's own copy, if any.
        event->setAccepted(copySelectedRows());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace velquor
