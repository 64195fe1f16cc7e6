/*
 * Turns the rows of a folder table into a read-only list of lines, grouped by question, and keeps
 * it in step with the table. A change in the table's rows marks the view stale and, while it is
 * visible, sets a single-shot timer; when that fires, the listed rows are counted again and the
 * line model is rebuilt in one reset. Lines are stored as finished, localized strings, so data()
 * only picks among them, and a new letter case needs a whole new summing up. An answer's line may
 * carry a filter term, which a click or Enter sends out through termChosen.
 */
#include "foldersummary.h"
#include "translation.h"

#include "decorative.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

namespace velquor {
namespace {

// While files are still being read, the summary is made again at most this often: a folder
// arriving in a thousand reports is summed up a few times, not a thousand.
constexpr int kReadingRefreshMs = 250;

// For 1 of 26 files, (2000 + 26) / 52 gives 38 tenths, so 3.8%. Adding `whole` before dividing by
// twice `whole` is what rounds the half up. A whole of 0 gives 0.0% instead of a division by zero.
QString percent(qint64 part, qint64 whole)
{
    // In tenths of a per cent, rounded half up once, in whole numbers: the export's four
    // places rounded again would make 3.846% 3.9%.
    const qint64 tenths = whole > 0 ? (part * 2000 + whole) / (2 * whole) : 0;
    return QLocale().toString(double(tenths) / 10, 'f', 1) + QLatin1Char('%');
}

// Six significant digits keep a bin's edge short: a third is shown as 0.333333. Only the edges go
// through here; the least, median and greatest values are shown in the text they arrive with.
QString numberText(double value)
{
    return QLocale().toString(value, 'g', 6);
}

// The bar: a share of the column's width, in the selection's colour.
class BarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class goes first, since it draws the cell's background and would cover the bar.
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant bar = index.data(FolderSummaryModel::BarRole);
        // No value means a line without a bar. A bar of 0 is valid and gets here too, but fills no
        // width.
        if (!bar.isValid())
            return;
        const QRect room = option.rect.adjusted(2, 3, -2, -3);
        // Adding 0.5 rounds to the nearest pixel: a column 100 wide leaves room for 96, and a
        // share of 0.3 fills 29 of them (28.8 + 0.5, cut). The clamp keeps the bar inside its
        // cell.
        const int width = int(room.width() * std::clamp(bar.toDouble(), 0.0, 1.0) + 0.5);
        painter->fillRect(QRect(room.left(), room.top(), width, room.height()), option.palette.color(QPalette::Highlight));
    }
};

} // namespace

// ---- the lines ----

void FolderSummaryModel::show(const AnswerTable &table, const std::vector<QuestionSummary> &summaries,
                              LetterCase letterCase)
{
    // The lines change only between the begin and end of the reset, so that no view asks for a row
    // of a half-built list. The reset also drops the views' current index, which
    // FolderSummary::sum() puts back.
    beginResetModel();
    lines_.clear();
    const QLocale locale;
    for (const QuestionSummary &summary : summaries) {
        const QByteArray &question = table.question(summary.question);
        const QString shownQuestion = QString::fromUtf8(inCase(question, letterCase));
        lines_.push_back({Kind::Question,
                          windowText("%1: %2 of %3 files answered")
                              .arg(shownQuestion, locale.toString(summary.answered), locale.toString(summary.files)),
                          {}, {}, -1, {}});
        if (summary.severalAnswers)
            lines_.push_back({Kind::Note, windowText(kSharesMayPass), {}, {}, -1, {}});
        // A question holding an operator can be named by no term: its answers choose nothing.
        const QString termQuestion = QString::fromUtf8(question);
        // A leading `!` is ruled out as well because the term for files without an answer starts
        // with one. Lines of a question that cannot be named are still shown, with an empty term.
        const bool nameable = !termQuestion.isEmpty() && !termQuestion.contains(QLatin1Char('=')) &&
                              !termQuestion.contains(QLatin1Char('<')) && !termQuestion.contains(QLatin1Char('>')) &&
                              !termQuestion.startsWith(QLatin1Char('!'));
        int shown = 0;
        for (const AnswerCount &count : summary.counts) {
            if (shown == kShownAnswers)
                break;
            ++shown;
            Line line;
            line.kind = Kind::Answer;
            line.files = locale.toString(count.files);
            line.share = percent(count.files, summary.files);
            // An answer's bar has the same base as its share: all the files of the summary. The
            // bins below use another one.
            line.bar = summary.files > 0 ? double(count.files) / double(summary.files) : 0;
            switch (count.kind) {
            case AnswerCount::Kind::Answer:
                line.text = QString::fromUtf8(inCase(count.text, letterCase));
                // The term takes question and answer as the table and the counts hold them, not in
                // the letter case shown. `question==` with nothing after it stands for the empty
                // answer, and `!question` for no answer.
                if (nameable)
                    line.term = termQuestion + QStringLiteral("==") + QString::fromUtf8(count.text);
                break;
            case AnswerCount::Kind::Empty:
                line.text = windowText(kEmptyAnswer);
                if (nameable)
                    line.term = termQuestion + QStringLiteral("==");
                break;
            case AnswerCount::Kind::NoAnswer:
                line.text = windowText(kNoAnswer);
                if (nameable)
                    line.term = QLatin1Char('!') + termQuestion;
                break;
            }
            lines_.push_back(std::move(line));
        }
        // With 23 different answers, 20 get a line and this leaves 3 for the line after them; with
        // 20 or fewer there is no such line.
        const qsizetype more = qsizetype(summary.counts.size()) - shown;
        if (more > 0)
            lines_.push_back({Kind::More, windowText("%1 more").arg(locale.toString(qint64(more))), {}, {}, -1, {}});
        if (const std::optional<NumberSpread> &numbers = summary.numbers) {
            lines_.push_back({Kind::Numbers,
                              windowText("Least %1, median %2, greatest %3")
                                  .arg(QString::fromUtf8(numbers->least), QString::fromUtf8(numbers->median),
                                       QString::fromUtf8(numbers->greatest)),
                              {}, {}, -1, {}});
            // The bins' bars are shares of the files counted in the bins, not of all files, so
            // that the shape stays readable when few files gave a number.
            qint64 inBins = 0;
            for (const qint64 files : numbers->bins)
                inBins += files;
            // Bin i runs from edge i to edge i + 1, so `edges` must hold one entry more than there
            // are bins. With 40 files, 10 of them in bins, a bin of 5 shows a share of 12.5% and a
            // bar half full.
            for (int bin = 0; bin < NumberSpread::kBins; ++bin) {
                const qint64 files = numbers->bins[std::size_t(bin)];
                lines_.push_back({Kind::Bin,
                                  windowText("%1 to %2").arg(numberText(numbers->edges[std::size_t(bin)]),
                                                             numberText(numbers->edges[std::size_t(bin) + 1])),
                                  locale.toString(files), percent(files, summary.files),
                                  inBins > 0 ? double(files) / double(inBins) : 0, {}});
            }
        }
    }
    endResetModel();
}

int FolderSummaryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

int FolderSummaryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

// The term and the kind belong to the line and are the same in each column, while the bar is given
// in its own column alone. An absent term or bar comes back as an invalid QVariant, which callers
// test for.
QVariant FolderSummaryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Line &line = lines_[std::size_t(index.row())];
    switch (role) {
    case TermRole:
        return line.term.isEmpty() ? QVariant() : QVariant(line.term);
    case KindRole:
        return int(line.kind);
    case BarRole:
        return index.column() == BarColumn && line.bar >= 0 ? QVariant(line.bar) : QVariant();
    case Qt::FontRole:
        if (line.kind == Kind::Question) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == FilesColumn || index.column() == ShareColumn
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // These three roles share the text chosen by column below; the tooltip thus gives the full
    // text of a cell too narrow for it.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case AnswerColumn:
        return line.text;
    case FilesColumn:
        return line.files;
    case ShareColumn:
        return line.share;
    default:
        // The bar is the share drawn: a screen reader hears the share.
        return role == Qt::AccessibleTextRole ? QVariant(line.share) : QVariant();
    }
}

QVariant FolderSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < rowCount() ? QVariant(lines_[std::size_t(section)].text) : QVariant();
    switch (section) {
    case AnswerColumn:
        return windowText("Answer");
    case FilesColumn:
        return windowText("Files");
    case ShareColumn:
        return windowText("Share");
    case BarColumn:
        // The heading over the bars is left blank on screen, but a tooltip or a screen reader
        // still gets a name for the column.
        return role == Qt::DisplayRole ? QVariant() : QVariant(windowText("Share as a bar"));
    default:
        return {};
    }
}

Qt::ItemFlags FolderSummaryModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- the view ----

FolderSummary::FolderSummary(FolderTable &table, QWidget *parent) : QTableView(parent), table_(table)
{
    setObjectName(QStringLiteral("Summary1"));
    hideTableCornerFromScreenReaders(this);
    // The headings have no sections until the model is set, so this must come before the resizing
    // below.
    setModel(&model_);
    // The view does not take ownership of a column's delegate; having the view as its parent is
    // what gets it deleted.
    setItemDelegateForColumn(FolderSummaryModel::BarColumn, new BarDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 4);
    QHeaderView *const headings = horizontalHeader();
    headings->setHighlightSections(false);
    const int x = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    headings->resizeSection(FolderSummaryModel::AnswerColumn, x * 36);
    headings->resizeSection(FolderSummaryModel::FilesColumn, x * 10);
    headings->resizeSection(FolderSummaryModel::ShareColumn, x * 9);
    headings->setStretchLastSection(true);
    connect(this, &QAbstractItemView::clicked, this, &FolderSummary::choose);

    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, &FolderSummary::sum);
    // The table's rows are the summary's: whatever changes them changes it.
    QAbstractItemModel *const rows = &table_.rows();
    connect(rows, &QAbstractItemModel::modelReset, this, &FolderSummary::changed);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &FolderSummary::changed);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &FolderSummary::changed);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &FolderSummary::changed);
    // The rows' own signals can arrive while the table is still reading and set a wait. This one
    // comes when the reading has ended, so changed() runs again and can cut that wait short.
    connect(&table_, &FolderTable::filled, this, &FolderSummary::changed);
}

void FolderSummary::setLetterCase(LetterCase letterCase)
{
    if (letterCase == letterCase_)
        return;
    letterCase_ = letterCase;
    changed();
}

void FolderSummary::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // The widget already counts as visible during its show event, so changed() gets past its own
    // check and sets the timer.
    if (stale_)
        changed();
}

// Many signals end in one sum(): a timer due soon enough is left to run, and one due later is
// brought forward. Even a delay of 0 waits for the event loop, so the several signals of a single
// change are summed up once.
void FolderSummary::changed()
{
    stale_ = true;
    if (!isVisible())
        return;
    // While the table reads, a sum made 100 ms ago gives a delay of 150 ms. One made 250 ms ago or
    // more, or none yet (the clock is then not valid), gives 0.
    const bool recent = lastSum_.isValid() && lastSum_.elapsed() < kReadingRefreshMs;
    const int delay = table_.reading() && recent ? kReadingRefreshMs - int(lastSum_.elapsed()) : 0;
    // The last rows in are summed up at once, not after a wait the reading asked for.
    if (!refresh_.isActive() || refresh_.remainingTime() > delay)
        refresh_.start(delay);
}

void FolderSummary::sum()
{
    stale_ = false;
    // Read before show(), whose reset clears it. If row 30 was current and only 12 lines remain,
    // row 11 becomes current.
    const int currentRow = currentIndex().row();
    const FolderTableModel &rows = table_.rows();
    // listedRows() follows the file list, not the table's sorting, and leaves out listed files
    // that have no row yet, so a sum made during a reading covers just the files read so far.
    model_.show(rows.table(), summarize(rows.table(), rows.listedRows()), letterCase_);
    // Started after the work, so that the pause runs from the end of one sum and a slow one still
    // leaves the window time before the next.
    lastSum_.start();
    // The keys go on from the line they were on.
    if (currentRow >= 0 && model_.rowCount() > 0)
        selectionModel()->setCurrentIndex(model_.index(std::min(currentRow, model_.rowCount() - 1), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Sent last: the timer has stopped and stale_ is off, so a receiver finds current() true and
    // the new lines in place.
    Q_EMIT summed();
}

// Reads the term from column 0, so a click in any column of the row counts. Headings, notes, bins
// and an invalid index have no term, and nothing is sent for them.
void FolderSummary::choose(const QModelIndex &index)
{
    const QVariant term = index.isValid() ? model_.data(model_.index(index.row(), 0), FolderSummaryModel::TermRole) : QVariant();
    if (term.isValid())
        Q_EMIT termChosen(term.toString());
}

// Enter ends here even on a line without a term: it is neither given to the base class nor passed
// on to the parent widget.
void FolderSummary::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace velquor
