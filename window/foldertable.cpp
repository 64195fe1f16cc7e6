#include "foldertable.h"
#include "translation.h"

#include "decorative.h"
#include "files.h"
#include "tabseparated.h"

#include <QCollator>
#include <QColor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLocale>
#include <algorithm>
#include <iterator>
#include <mutex>

namespace velquor {
namespace {

// The window's disabled text: an invalid file's row reads as greyed as a disabled control.
const QColor kGreyedText(0x5F, 0x5F, 0x5F);

// `text` cut to at most `bytes`, at the start of a character.
QByteArrayView cutAt(QByteArrayView text, qsizetype bytes)
{
    if (text.size() <= bytes)
        return text;
    qsizetype end = bytes;
    while (end > 0 && (quint8(text[end]) & 0xC0) == 0x80)
        --end;
    return text.first(end);
}

} // namespace

// ---- the model ----

void FolderTableModel::clear()
{
    beginResetModel();
    keys_.reset(); // before the table they key
    table_ = AnswerTable();
    rowOf_.clear();
    stamps_.clear();
    shown_.clear();
    listed_.clear();
    questionColumns_ = 0;
    endResetModel();
}

void FolderTableModel::add(std::vector<FolderSearches::Row> rows)
{
    for (FolderSearches::Row &row : rows) {
        if (rowOf_.contains(row.name))
            continue;
        const int added = row.valid ? table_.addFile(row.name, row.modifiedNs, row.pairs)
                                    : table_.addInvalidFile(row.name, row.modifiedNs);
        rowOf_.insert(row.name, added);
        if (stamps_.size() <= std::size_t(added))
            stamps_.resize(std::size_t(added) + 1);
        stamps_[std::size_t(added)] = row.stamp;
    }
    // The questions new to the table, as columns after the others; the first takes the place
    // an empty table keeps for an invalid file's text.
    const int questions = table_.questionCount();
    if (questions <= questionColumns_)
        return;
    const int shownBefore = std::max(1, questionColumns_);
    const bool placeTaken = questionColumns_ == 0;
    if (questions > shownBefore) {
        beginInsertColumns({}, FirstQuestionColumn + shownBefore, FirstQuestionColumn + questions - 1);
        questionColumns_ = questions;
        endInsertColumns();
    } else {
        questionColumns_ = questions;
    }
    if (placeTaken)
        Q_EMIT headerDataChanged(Qt::Horizontal, FirstQuestionColumn, FirstQuestionColumn);
}

void FolderTableModel::show(const QStringList &listed)
{
    listed_ = listed;
    std::vector<int> rows;
    rows.reserve(std::size_t(listed.size()));
    for (const QString &name : listed) {
        const auto found = rowOf_.constFind(name);
        if (found != rowOf_.constEnd())
            rows.push_back(*found);
    }
    reorder(sortedRows(std::move(rows)));
}

std::vector<int> FolderTableModel::sortedRows(std::vector<int> rows)
{
    if (sortColumn_ < 0)
        return rows;
    const AnswerTable::By by = sortColumn_ == NameColumn       ? AnswerTable::By::Name
                               : sortColumn_ == ModifiedColumn ? AnswerTable::By::Modified
                                                               : AnswerTable::By::Question;
    const int question = by == AnswerTable::By::Question ? sortColumn_ - FirstQuestionColumn : 0;
    if (!keys_ || keys_->by() != by || keys_->question() != question) {
        QCollator collator(collationLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        keys_ = std::make_unique<SortKeys>(table_, by, question, collator);
    }
    // The rows shown are sorted already: those that came are merged in, the keys of the rest
    // kept from the last time.
    return keys_->sorted(rows, shown_, sortOrder_ == Qt::DescendingOrder);
}

void FolderTableModel::sortBy(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    if (column < 0)
        keys_.reset(); // the list's order needs no keys
    show(listed_);
}

void FolderTableModel::reorder(std::vector<int> rows)
{
    if (rows == shown_)
        return;
    std::vector<char> inNew(std::size_t(table_.rowCount()), 0);
    for (const int row : rows)
        inNew[std::size_t(row)] = 1;
    std::vector<char> inOld(std::size_t(table_.rowCount()), 0);
    for (const int row : shown_)
        inOld[std::size_t(row)] = 1;
    // Rows that go: the views start again (the table keeps its current file itself).
    if (std::any_of(shown_.begin(), shown_.end(), [&](int row) { return !inNew[std::size_t(row)]; })) {
        beginResetModel();
        shown_ = std::move(rows);
        endResetModel();
        return;
    }
    // Rows that come are added at the end, and then every row moved to its place at once:
    // the selection and the current row follow their files.
    std::vector<int> added;
    for (const int row : rows) {
        if (!inOld[std::size_t(row)])
            added.push_back(row);
    }
    if (!added.empty()) {
        beginInsertRows({}, int(shown_.size()), int(shown_.size() + added.size()) - 1);
        shown_.insert(shown_.end(), added.begin(), added.end());
        endInsertRows();
    }
    if (rows == shown_)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> placeOf(std::size_t(table_.rowCount()), -1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        placeOf[std::size_t(rows[i])] = int(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(index.isValid() ? createIndex(placeOf[std::size_t(shown_[std::size_t(index.row())])], index.column())
                                     : QModelIndex());
    shown_ = std::move(rows);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FolderTableModel::setLetterCase(LetterCase letterCase)
{
    if (letterCase == letterCase_)
        return;
    letterCase_ = letterCase;
    if (!shown_.empty())
        Q_EMIT dataChanged(index(0, FirstQuestionColumn), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, FirstQuestionColumn, columnCount() - 1);
}

std::vector<int> FolderTableModel::listedRows() const
{
    std::vector<int> rows;
    rows.reserve(std::size_t(listed_.size()));
    for (const QString &name : listed_) {
        const auto found = rowOf_.constFind(name);
        if (found != rowOf_.constEnd())
            rows.push_back(*found);
    }
    return rows;
}

QString FolderTableModel::fileName(int row) const
{
    return row >= 0 && row < rowCount() ? table_.name(shown_[std::size_t(row)]) : QString();
}

FileStamp FolderTableModel::stamp(int row) const
{
    return row >= 0 && row < rowCount() ? stamps_[std::size_t(shown_[std::size_t(row)])] : FileStamp();
}

int FolderTableModel::lines(int row) const
{
    return table_.lines(shown_[std::size_t(row)]);
}

bool FolderTableModel::rowHolds(int row, const CaselessNeedle &needle) const
{
    const int r = shown_[std::size_t(row)];
    if (needle.isIn(shownPath(table_.name(r)).toUtf8()))
        return true;
    for (int q = 0; q < table_.questionCount(); ++q) {
        const Cell cell = table_.cell(r, q);
        if (cell.kind == CellKind::Answer && needle.isIn(cell.text))
            return true;
    }
    return false;
}

QString FolderTableModel::wholeText(int row, int column) const
{
    if (column == NameColumn || column == ModifiedColumn || table_.isInvalid(shown_[std::size_t(row)]))
        return data(index(row, column), Qt::DisplayRole).toString();
    const Cell cell = table_.cell(shown_[std::size_t(row)], column - FirstQuestionColumn);
    return cell.kind == CellKind::Answer ? QString::fromUtf8(inCase(cell.text.toByteArray(), letterCase_)) : QString();
}

int FolderTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int FolderTableModel::columnCount(const QModelIndex &parent) const
{
    // One question's column even before any question is known: an invalid file says so there.
    return parent.isValid() ? 0 : FirstQuestionColumn + std::max(1, questionColumns_);
}

QString FolderTableModel::shownText(const Cell &cell) const
{
    // The first line of an answer; a checkbox group's cell shows a line for each answer.
    const QByteArrayView text = cell.text;
    QByteArray shown;
    const bool oneAnswer = cell.answers == 1;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        if (oneAnswer && line.indexOf('\r') >= 0)
            line = line.first(line.indexOf('\r'));
        else if (line.endsWith('\r'))
            line.chop(1);
        if (start > 0)
            shown.append('\n');
        shown.append(cutAt(line, kShownLineBytes));
        if (oneAnswer)
            break;
        start = end + 1;
    }
    return QString::fromUtf8(inCase(shown, letterCase_));
}

QVariant FolderTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = shown_[std::size_t(index.row())];
    const int column = index.column();
    const bool invalid = table_.isInvalid(row);
    if (role == Qt::ForegroundRole)
        return invalid ? QVariant(kGreyedText) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignLeft | Qt::AlignTop); // a checkbox group's first answer level with the others
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    if (column == NameColumn)
        return shownPath(table_.name(row));
    if (column == ModifiedColumn) {
        const std::int64_t ns = table_.modifiedNs(row);
        if (ns == 0)
            return role == Qt::AccessibleTextRole ? windowText(kNoAnswer) : QString();
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ns / 1000000), QLocale::ShortFormat);
    }
    if (invalid)
        return column == FirstQuestionColumn ? QVariant(windowText(kInvalidFile)) : QVariant();
    const Cell cell = table_.cell(row, column - FirstQuestionColumn);
    if (cell.kind != CellKind::Answer)
        return role == Qt::AccessibleTextRole ? QVariant(windowText(kNoAnswer)) : QVariant();
    if (role == Qt::ToolTipRole) {
        const QByteArrayView shown = cutAt(cell.text, kToolTipBytes);
        QString tip = QString::fromUtf8(inCase(shown.toByteArray(), letterCase_));
        if (shown.size() < cell.text.size())
            tip += QChar(0x2026); // …: the rest in One file
        return tip;
    }
    if (role == Qt::AccessibleTextRole && cell.text.isEmpty())
        return windowText(kEmptyAnswer);
    return shownText(cell);
}

QVariant FolderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    // A row is its file's: a screen reader names it so (the table shows no row headings).
    if (orientation == Qt::Vertical)
        return section >= 0 && section < rowCount() ? QVariant(shownPath(fileName(section))) : QVariant();
    if (section == NameColumn)
        return windowText(kFileHeading);
    if (section == ModifiedColumn)
        return windowText(kModifiedHeading);
    const int question = section - FirstQuestionColumn;
    if (question < 0 || question >= questionColumns_)
        return {};
    return QString::fromUtf8(inCase(table_.question(question), letterCase_));
}

Qt::ItemFlags FolderTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- the view and its reading ----

// Where the reports of a reading go: the table while it is there. The searches' thread asks
// under the lock, and the table's end clears it under the lock, so that nothing is posted to
// a table that is gone. The rows wait here until the table takes them, all that came at
// once: however often a reading reports, the table shows them again as often as it can, not
// once a report, which would fall behind a folder of a million files.
struct FolderTable::Inbox {
    std::mutex mutex;
    FolderTable *table = nullptr;
    quint64 reading = 0; ///< the reading whose rows are taken; those of another are dropped
    std::vector<FolderSearches::Row> rows;
    bool done = false;
    bool posted = false; ///< the table is asked to take them
};

FolderTable::FolderTable(FileList &files, std::function<FolderSearches &()> searches, QWidget *parent)
    : QTableView(parent), files_(files), searches_(std::move(searches))
{
    setObjectName(QStringLiteral("Table1"));
    hideTableCornerFromScreenReaders(this); // before anything asks a screen reader's view of it
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false); // Tab leaves the table, as it leaves the window's other lists
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
    QHeaderView *const headings = horizontalHeader();
    headings->setSectionsClickable(true);
    headings->setSortIndicatorShown(true);
    headings->setSortIndicator(-1, Qt::AscendingOrder); // the list's order until a heading is clicked
    headings->setHighlightSections(false);
    headings->setDefaultSectionSize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 18);
    // The header turns its indicator as a click asks (another column ascending, the same one
    // the other way); the rows follow the indicator.
    connect(headings, &QHeaderView::sortIndicatorChanged, this, &FolderTable::sortChanged);
    // The header takes a second click soon after the first as a double click and turns
    // nothing: it is the click that reverses the sort all the same.
    connect(headings, &QHeaderView::sectionDoubleClicked, this, [headings](int section) {
        if (section < 0)
            return;
        const bool ascending = headings->sortIndicatorSection() == section &&
                               headings->sortIndicatorOrder() == Qt::AscendingOrder;
        headings->setSortIndicator(section, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { Q_EMIT fileChosen(model_.fileName(index.row())); });

    // The current file stays current when the rows start again (a filter that shows fewer).
    auto current = std::make_shared<QString>();
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, current] { *current = model_.fileName(currentIndex().row()); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this, current] {
        for (int row = 0; !current->isEmpty() && row < model_.rowCount(); ++row) {
            if (model_.fileName(row) == *current) {
                selectionModel()->setCurrentIndex(model_.index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
        fitRows();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &FolderTable::fitRows);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &FolderTable::fitRows);

    // Whatever changed the list (a filter's finds, a file that came or went), the table follows.
    QAbstractItemModel *const listed = files_.model();
    connect(listed, &QAbstractItemModel::modelReset, this, &FolderTable::follow);
    connect(listed, &QAbstractItemModel::layoutChanged, this, &FolderTable::follow);
    connect(listed, &QAbstractItemModel::rowsInserted, this, &FolderTable::follow);
    connect(listed, &QAbstractItemModel::rowsRemoved, this, &FolderTable::follow);
    inbox_ = std::make_shared<Inbox>();
    inbox_->table = this;
}

FolderTable::~FolderTable()
{
    if (cancel_)
        *cancel_ = true;
    std::lock_guard<std::mutex> lock(inbox_->mutex);
    inbox_->table = nullptr;
}

void FolderTable::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    follow(); // what the list came to show while the table was hidden
}

void FolderTable::follow()
{
    // Hidden, the table reads nothing: browsing folders in One file costs no reading of each.
    if (!isVisible() && !readingHidden_)
        return;
    if (files_.path() != folder_) {
        // Another folder: what was read of the last one goes, its reading with it.
        if (cancel_)
            *cancel_ = true;
        ++readingId_; // what it reported, and will, is dropped
        {
            std::lock_guard<std::mutex> lock(inbox_->mutex);
            inbox_->rows.clear();
            inbox_->reading = 0; // the cancelled reading's last rows are not kept waiting
            inbox_->done = false;
        }
        reading_ = false;
        asked_.clear();
        folder_ = files_.path(); // before the rows start again: what follows them asks whose they are
        model_.clear();
    }
    model_.show(files_.fileNames());
    read();
}

void FolderTable::forget(const QStringList &names)
{
    for (const QString &name : names) {
        model_.forget(name);
        asked_.remove(name);
    }
}

void FolderTable::setReadingHidden(bool reading)
{
    readingHidden_ = reading;
    follow();
}

void FolderTable::read()
{
    if (reading_ || folder_.isEmpty())
        return;
    const QStringList shown = files_.fileNames();
    QStringList names;
    for (const QString &name : shown) {
        if (!asked_.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        return;
    // The whole folder unread and shown: listed by the engine as it reads, which is faster
    // than naming each file.
    const bool whole = asked_.isEmpty() && names.size() == files_.listedNames().size();
    for (const QString &name : names)
        asked_.insert(name);
    reading_ = true;
    const quint64 id = ++readingId_;
    std::shared_ptr<Inbox> inbox = inbox_;
    {
        std::lock_guard<std::mutex> lock(inbox->mutex);
        inbox->reading = id;
        inbox->rows.clear();
        inbox->done = false;
    }
    cancel_ = searches_().startRows(folder_, whole ? QStringList() : names, [inbox, id](FolderSearches::Rows rows) {
        std::lock_guard<std::mutex> lock(inbox->mutex);
        FolderTable *const table = inbox->table;
        if (!table || inbox->reading != id)
            return;
        if (inbox->rows.empty())
            inbox->rows = std::move(rows.rows);
        else
            std::move(rows.rows.begin(), rows.rows.end(), std::back_inserter(inbox->rows));
        inbox->done = inbox->done || rows.done;
        if (!inbox->posted) {
            inbox->posted = true;
            QMetaObject::invokeMethod(table, [table] { table->take(); }, Qt::QueuedConnection);
        }
    });
}

void FolderTable::take()
{
    std::vector<FolderSearches::Row> rows;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        inbox_->posted = false;
        if (inbox_->reading != readingId_)
            return;
        rows.swap(inbox_->rows);
        done = inbox_->done;
        inbox_->done = false;
    }
    if (rows.empty() && !done)
        return;
    for (FolderSearches::Row &row : rows) {
        // The name as the list holds it: the table keeps no copy of its own.
        const auto asked = asked_.constFind(row.name);
        if (asked != asked_.constEnd())
            row.name = *asked;
    }
    model_.add(std::move(rows));
    model_.show(files_.fileNames());
    if (!done)
        return;
    reading_ = false;
    // Cancelled, and not by the table (which moves on to another reading first): the window's
    // searches were made anew. What was not read is read on them.
    // Every file asked and read is in the rows, so those asked and not read are known without a
    // set of their own, which a folder of a million files would make large.
    if (*cancel_)
        asked_.removeIf([this](const QString &name) { return !model_.has(name); });
    read();
    if (!reading_)
        Q_EMIT filled();
}

void FolderTable::sortChanged(int column, Qt::SortOrder order)
{
    model_.sortBy(column, order);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void FolderTable::fitRows()
{
    const int rows = model_.rowCount();
    QHeaderView *const header = verticalHeader();
    for (const int row : tallRows_) {
        if (row < rows)
            header->resizeSection(row, header->defaultSectionSize());
    }
    tallRows_.clear();
    const int line = fontMetrics().lineSpacing();
    for (int row = 0; row < rows; ++row) {
        const int lines = model_.lines(row);
        if (lines > 1) {
            header->resizeSection(row, header->defaultSectionSize() + (lines - 1) * line);
            tallRows_.push_back(row);
        }
    }
}

std::vector<int> FolderTable::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString FolderTable::selectedRowsText() const
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return {};
    const std::vector<int> columns = shownColumns();
    QStringList cells;
    for (const int column : columns)
        cells << model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    QString text = tabSeparatedLine(cells);
    for (const int row : rows) {
        cells.clear();
        for (const int column : columns)
            cells << model_.wholeText(row, column);
        text += tabSeparatedLine(cells);
    }
    return text;
}

std::vector<int> FolderTable::shownColumns() const
{
    const QHeaderView *const headings = horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < headings->count(); ++visual) {
        const int column = headings->logicalIndex(visual);
        if (!headings->isSectionHidden(column))
            columns.push_back(column);
    }
    return columns;
}

QStringList FolderTable::shownFiles() const
{
    QStringList names;
    for (int row = 0; row < model_.rowCount(); ++row)
        names << model_.fileName(row);
    return names;
}

std::vector<QByteArray> FolderTable::shownQuestions() const
{
    std::vector<QByteArray> questions;
    for (const int column : shownColumns()) {
        const int question = column - FolderTableModel::FirstQuestionColumn;
        if (question >= 0 && question < model_.table().questionCount())
            questions.push_back(model_.table().question(question));
    }
    return questions;
}

std::pair<QByteArray, bool> FolderTable::sortQuestion() const
{
    const int question = model_.sortColumn() - FolderTableModel::FirstQuestionColumn;
    if (model_.sortColumn() < 0 || question < 0 || question >= model_.table().questionCount())
        return {};
    return {model_.table().question(question), horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder};
}

void FolderTable::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The rows, not the current cell alone as a list view copies it.
        const QString text = selectedRowsText();
        if (!text.isEmpty())
            Q_EMIT copyText(text);
        event->setAccepted(!text.isEmpty());
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT fileChosen(model_.fileName(currentIndex().row()));
        return;
    }
    QTableView::keyPressEvent(event);
}

bool FolderTable::findRow(const CaselessNeedle &needle, bool after)
{
    const int rows = model_.rowCount();
    if (rows == 0 || needle.isEmpty())
        return false;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int from = after ? current + 1 : std::max(0, current);
    for (int i = 0; i < rows; ++i) {
        const int row = (from + i) % rows;
        if (model_.rowHolds(row, needle)) {
            const QModelIndex index = model_.index(row, currentIndex().isValid() ? currentIndex().column() : 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
            return true;
        }
    }
    return false;
}

// ---- find in the table ----

TableFind::TableFind(FolderTable &table, QWidget *window) : QWidget(window), table_(table)
{
    setObjectName(QStringLiteral("TableFind"));
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("TableFindText"));
    FindText->setPlaceholderText(windowText("Find in the table"));
    FindText->setAccessibleName(windowText("Find in the table"));
    FindText->installEventFilter(this);
    FindState = new QLabel(this);
    FindState->setObjectName(QStringLiteral("TableFindState"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FindText, 1);
    layout->addWidget(FindState);
    hide();

    const auto command = [window](const QString &text, const QKeySequence &keys) {
        auto *action = new QAction(text, window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false); // the columns' find has these keys until the table shows
        window->addAction(action);
        return action;
    };
    findCommand = command(windowText("Find"), QKeySequence::Find);
    nextCommand = command(windowText("Find next"), QKeySequence(Qt::Key_F3));
    connect(findCommand, &QAction::triggered, this, &TableFind::open);
    connect(nextCommand, &QAction::triggered, this, [this] { isVisible() ? find(true) : open(); });
    connect(FindText, &QLineEdit::textChanged, this, [this] { find(false); });
}

void TableFind::setAvailable(bool available)
{
    findCommand->setEnabled(available);
    nextCommand->setEnabled(available);
    if (!available && isVisible())
        close();
}

void TableFind::open()
{
    show();
    raise();
    FindText->setFocus(Qt::ShortcutFocusReason);
    FindText->selectAll();
}

void TableFind::close()
{
    const bool hadFocus = FindText->hasFocus();
    hide();
    if (hadFocus)
        table_.setFocus(Qt::OtherFocusReason);
}

void TableFind::find(bool after)
{
    const QString text = FindText->text();
    const bool found = text.isEmpty() || table_.findRow(CaselessNeedle(text), after);
    FindState->setText(found ? QString() : windowText("No row holds it"));
}

bool TableFind::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FindText && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velquor
