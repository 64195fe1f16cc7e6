#include "columnfind.h"
#include "translation.h"

#include "textsearch.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>

namespace velquor {
namespace {

constexpr qint64 kFindAtOnceBytes = 1 << 20; // found within a frame as each key is typed
constexpr int kPauseMs = 150;                // past that, after the typing pauses this long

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
    // long answer, where finding takes longer than a frame, they are found once the typing
    // pauses: the field shows each key at once, and a burst of keys costs one search.
    findLater_.setSingleShot(true);
    connect(&findLater_, &QTimer::timeout, this, &ColumnFind::find);
    connect(FindText, &QLineEdit::textChanged, this, [this] {
        qint64 shown = 0;
        const PairModel &model = columns_.pairs();
        for (int row = 0; row < model.rowCount() && shown <= kFindAtOnceBytes; ++row)
            shown += model.cell(row, PairModel::QuestionSide).size() + model.cell(row, PairModel::AnswerSide).size();
        if (shown <= kFindAtOnceBytes) {
            findLater_.stop();
            find();
        } else {
            findLater_.start(kPauseMs);
        }
    });

    // The places follow what the columns show: another file, letter case or layout.
    PairModel &model = columns_.pairs();
    const auto again = [this] {
        if (isVisible())
            find();
    };
    connect(&model, &PairModel::modelReset, this, again);
    connect(&model, &PairModel::dataChanged, this, again);
    connect(&columns_, &PairView::sidesChanged, this, again);
}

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
        find();
}

void ColumnFind::close()
{
    findLater_.stop();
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

void ColumnFind::find()
{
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

void ColumnFind::go(int step)
{
    if (findLater_.isActive()) { // the places of what was just typed, first
        findLater_.stop();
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
    const qsizetype count = foundCount();
    QString said;
    if (current_ >= 0) {
        columns_.showFound((*found_)[std::size_t(current_)]);
        said = windowText("%1 of %2").arg(current_ + 1).arg(count);
    } else if (!FindText->text().isEmpty()) {
        said = windowText("No match");
    }
    columns_.setFound(found_, current_);
    FindCount->setText(said);
    // Heard from the field itself, where the focus stays while one types.
    FindText->setAccessibleDescription(said);
}

} // namespace velquor
