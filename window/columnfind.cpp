#include "columnfind.h"
#include "translation.h"

#include "textsearch.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace velquor {
namespace {

constexpr qint64 kFindAtOnceBytes = 1 << 20; // found on the window's thread within a frame, as each key is typed

} // namespace

ColumnFind::ColumnFind(PairView &columns, QWidget *window) : QWidget(window), columns_(columns)
{
    setObjectName(QStringLiteral("ColumnFind"));
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    FindText->setPlaceholderText(windowText("Find in the columns"));
    FindText->setAccessibleName(windowText("Find in the columns"));
    FindText->installEventFilter(this);
    FindCount = new QLabel(this);
    FindCount->setObjectName(QStringLiteral("FindCount"));
    FindCount->setMinimumWidth(
        FindCount->fontMetrics().horizontalAdvance(windowText("%1 of %2").arg(QStringLiteral("00000"), QStringLiteral("00000"))));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FindText, 1);
    layout->addWidget(FindCount);
    hide();

    // The window's shortcuts: the field's own keys (Delete, Ctrl+C, …) stay the field's.
    const auto command = [window](const QString &text, const QList<QKeySequence> &keys) {
        auto *action = new QAction(text, window);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        return action;
    };
    findCommand = command(windowText("Find"), {QKeySequence::Find});
    nextCommand = command(windowText("Find next"), {QKeySequence(Qt::Key_F3)});
    previousCommand = command(windowText("Find previous"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    connect(findCommand, &QAction::triggered, this, &ColumnFind::open);
    connect(nextCommand, &QAction::triggered, this, [this] { isVisible() ? go(1) : open(); });
    connect(previousCommand, &QAction::triggered, this, [this] { isVisible() ? go(-1) : open(); });
    // Over a few pages of text the places are found at once, as each key is typed. Over a
    // long answer, where finding takes longer than a frame, they are found on a thread of
    // their own: the field shows each key at once, and each key cancels the search before it.
    searches_ = std::make_unique<ColumnSearch>([this](ColumnSearch::Report report) {
        QMetaObject::invokeMethod(
            this, [this, report = std::move(report)]() mutable { take(std::move(report)); }, Qt::QueuedConnection);
    });
    connect(FindText, &QLineEdit::textChanged, this, &ColumnFind::search);

    // The places follow what the columns show: another file, letter case or layout.
    PairModel &model = columns_.pairs();
    const auto changed = [this] {
        shown_.reset(); // a search under way goes on reading the rows it was given
        if (isVisible())
            search();
    };
    connect(&model, &PairModel::modelReset, this, changed);
    connect(&model, &PairModel::dataChanged, this, changed);
    connect(&columns_, &PairView::sidesChanged, this, [this] {
        if (isVisible())
            search();
    });
}

ColumnFind::~ColumnFind() = default; // the searches cancelled and their thread waited for, first

void ColumnFind::setAvailable(bool available)
{
    for (QAction *action : {findCommand, nextCommand, previousCommand})
        action->setEnabled(available);
    if (!available && isVisible())
        close();
}

void ColumnFind::open()
{
    const bool wasOpen = isVisible();
    QWidget::show();
    raise();
    FindText->setFocus(Qt::ShortcutFocusReason);
    FindText->selectAll();
    if (!wasOpen)
        search();
}

void ColumnFind::close()
{
    searches_->cancel();
    searching_ = 0;
    const bool hadFocus = FindText->hasFocus();
    hide();
    columns_.setFound(nullptr, -1);
    found_.reset();
    current_ = -1;
    if (hadFocus)
        columns_.setFocus(Qt::OtherFocusReason);
}

bool ColumnFind::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FindText && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            go(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ColumnFind::search()
{
    qint64 shown = 0;
    const PairModel &model = columns_.pairs();
    for (int row = 0; row < model.rowCount() && shown <= kFindAtOnceBytes; ++row)
        shown += model.cell(row, PairModel::QuestionSide).size() + model.cell(row, PairModel::AnswerSide).size();
    if (shown <= kFindAtOnceBytes || FindText->text().isEmpty()) {
        find();
        return;
    }
    // The search reads rows of its own, shared by the searches until the columns change.
    if (!shown_)
        shown_ = std::make_shared<const Pairs>(model.rows());
    searching_ = searches_->start(FindText->text(), {shown_, columns_.sideShown(PairModel::QuestionSide),
                                                     columns_.sideShown(PairModel::AnswerSide)});
    // What was found before is let go at once: its places are not those of this text, or not
    // in these texts.
    found_ = std::make_shared<std::vector<FoundText>>();
    current_ = -1;
    showCurrent();
}

void ColumnFind::find()
{
    if (searching_) {
        searches_->cancel();
        searching_ = 0;
    }
    const CaselessNeedle needle(FindText->text());
    auto found = std::make_shared<std::vector<FoundText>>();
    const PairModel &model = columns_.pairs();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (const int side : {int(PairModel::QuestionSide), int(PairModel::AnswerSide)}) {
            if (!columns_.sideShown(side))
                continue;
            needle.find(model.cell(row, side), [&](qsizetype begin, qsizetype end) {
                found->push_back({row, side, begin, end});
                return true;
            });
        }
    }
    found_ = std::move(found);
    current_ = found_->empty() ? -1 : 0;
    for (qsizetype i = 0; i < qsizetype(found_->size()); ++i) {
        if (columns_.isAtOrAfterTop((*found_)[std::size_t(i)])) {
            current_ = i;
            break;
        }
    }
    showCurrent();
}

void ColumnFind::take(ColumnSearch::Report report)
{
    if (report.search != searching_)
        return; // for an earlier text, or in what the columns showed before
    const auto first = qsizetype(found_->size());
    found_->insert(found_->end(), report.places.begin(), report.places.end());
    // The places come in order: the first at or below the top of the view is the current one
    // as soon as it comes, and stays it.
    const bool hadCurrent = current_ >= 0;
    for (qsizetype i = first; current_ < 0 && i < qsizetype(found_->size()); ++i) {
        if (columns_.isAtOrAfterTop((*found_)[std::size_t(i)]))
            current_ = i;
    }
    if (report.done) {
        searching_ = 0;
        if (current_ < 0 && !found_->empty())
            current_ = 0; // none below the top: round to the first
    }
    if (current_ >= 0 && !hadCurrent)
        columns_.showFound((*found_)[std::size_t(current_)]);
    columns_.setFound(found_, current_);
    showCount();
}

void ColumnFind::go(int step)
{
    if (searching_) { // the places of what was just typed, now
        find();
        return;
    }
    if (!found_ || found_->empty())
        return;
    const auto count = qsizetype(found_->size());
    current_ = ((current_ < 0 ? 0 : current_ + step) % count + count) % count;
    showCurrent();
}

void ColumnFind::showCurrent()
{
    if (current_ >= 0)
        columns_.showFound((*found_)[std::size_t(current_)]);
    columns_.setFound(found_, current_);
    showCount();
}

void ColumnFind::showCount()
{
    QString said;
    if (current_ >= 0)
        said = windowText("%1 of %2").arg(current_ + 1).arg(foundCount());
    else if (!searching_ && !FindText->text().isEmpty())
        said = windowText("No match");
    FindCount->setText(said);
    // Grey while the count still rises, as the filter's count is.
    if (greyCount_ != bool(searching_)) {
        greyCount_ = searching_ != 0;
        QPalette palette; // nothing of its own: the label's as it would be
        if (greyCount_)
            palette.setColor(QPalette::WindowText, FindText->palette().color(QPalette::PlaceholderText));
        FindCount->setPalette(palette);
    }
    // Heard from the field itself, where the focus stays while one types.
    FindText->setAccessibleDescription(said);
}

} // namespace velquor
