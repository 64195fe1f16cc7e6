#include "folderfilter.h"
#include "decorative.h"
#include "translation.h"

#include <QAccessible>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QThread>

namespace velquor {

struct FolderFilter::Running {
    quint64 id = 0;     // what its reports name it by
    int generation = 0; // of the text it searches for
    FolderSearches::Cancel cancel;
};

FolderFilter::FolderFilter(FileList &files, QWidget *window)
    : QWidget(window), files_(files), searches_(std::make_unique<FolderSearches>(FolderSearches::windowThreads()))
{
    setObjectName(QStringLiteral("FolderFilter"));
    // Before anything else tells a screen reader of it: the bar only while it shows.
    showOnlyShownChildrenToScreenReaders(this, QAccessible::Grouping);
    setAccessibleName(windowText("Filter the files"));
    FilterText = new QLineEdit(this);
    FilterText->setObjectName(QStringLiteral("FilterText"));
    FilterText->setPlaceholderText(windowText("Filter by what the files say"));
    FilterText->setAccessibleName(windowText("Filter the files by what they say"));
    FilterText->setToolTip(windowText(
        "Shows only the files whose questions or answers, decoded, hold this text, ignoring letter case.\n"
        "question=text also shows the files in which that question's answer holds the text."));
    FilterText->installEventFilter(this);
    FilterProgress = new QProgressBar(this);
    FilterProgress->setObjectName(QStringLiteral("FilterProgress"));
    FilterProgress->setTextVisible(false);
    FilterProgress->setAccessibleName(windowText("Filtering the files"));
    FilterProgress->hide();

    filterCommand = new QAction(windowText("Filter the files"), window);
    filterCommand->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    filterCommand->setShortcutContext(Qt::WindowShortcut);
    window->addAction(filterCommand);
    connect(filterCommand, &QAction::triggered, this, [this] {
        FilterText->setFocus(Qt::ShortcutFocusReason);
        FilterText->selectAll();
    });
    connect(FilterText, &QLineEdit::textChanged, this, &FolderFilter::start);
    connect(&files_, &FileList::listed, this, &FolderFilter::listed);
    // Whatever changed the list (a match found, a file removed or arrived), the count follows.
    QAbstractItemModel *const shown = files_.model();
    connect(shown, &QAbstractItemModel::modelReset, this, &FolderFilter::told);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &FolderFilter::told);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, &FolderFilter::told);
    connect(shown, &QAbstractItemModel::layoutChanged, this, &FolderFilter::told);
}

FolderFilter::~FolderFilter() = default; // the searches cancelled, their threads waited for

void FolderFilter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int bar = std::max(2, height() / 6); // as thin as the design draws it under the field
    FilterText->setGeometry(0, 0, width(), height() - bar);
    FilterProgress->setGeometry(0, height() - bar, width(), bar);
}

void FolderFilter::setThreads(int threads)
{
    // What the searches before report is no longer looked for; the text is searched afresh.
    running_.clear();
    searches_ = std::make_unique<FolderSearches>(threads);
    FilterProgress->hide();
    if (!text_.isEmpty())
        start();
}

bool FolderFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FilterText && event->type() == QEvent::Resize)
        placeCount();
    if (watched == FilterText && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !FilterText->text().isEmpty()) {
        FilterText->clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FolderFilter::start()
{
    for (auto &running : running_)
        *running->cancel = true; // each ends on the searches' thread; its last report lets it go
    ++generation_;
    text_ = FilterText->text();
    folder_ = files_.path();
    tested_ = 0;
    expected_ = 0;
    if (text_.isEmpty()) {
        files_.showAll();
        FilterProgress->hide();
        told();
        searches_->giveBack(); // what the searches found is let go
        return;
    }
    files_.showOnly({});
    search({});
}

void FolderFilter::listed(const QString &path, const QStringList &arrivals)
{
    if (text_.isEmpty())
        return;
    if (path != folder_) {
        start(); // another folder: searched afresh for the same text
        return;
    }
    // Searched at once, beside a search of the whole folder that may have listed them too.
    search(arrivals);
}

void FolderFilter::search(const QStringList &names)
{
    auto running = std::make_unique<Running>();
    const quint64 id = running->id = ++searchesStarted_;
    running->generation = generation_;
    expected_ += names.isEmpty() ? files_.listedNames().size() : names.size(); // the whole folder, or the files that came
    FilterProgress->setRange(0, int(std::max<qint64>(1, expected_)));
    FilterProgress->setValue(int(std::min(tested_, expected_)));
    FilterProgress->show();
    // Reports come on the search's thread and are taken on the window's.
    running->cancel = searches_->start(folder_, names, text_, [this, id](FolderSearches::Progress progress) {
        QMetaObject::invokeMethod(
            this, [this, id, progress = std::move(progress)]() mutable { take(id, std::move(progress)); },
            Qt::QueuedConnection);
    });
    running_.push_back(std::move(running));
    told(); // grey from the first key
}

bool FolderFilter::searching() const
{
    return std::any_of(running_.begin(), running_.end(),
                       [this](const auto &running) { return running->generation == generation_; });
}

void FolderFilter::take(quint64 id, FolderSearches::Progress progress)
{
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [id](const auto &running) { return running->id == id; });
    if (it == running_.end())
        return;
    const bool current = (*it)->generation == generation_; // not cancelled by a later keystroke
    if (current) {
        tested_ += progress.tested;
        files_.alsoShow(progress.matched); // a file found twice is shown once
        FilterProgress->setValue(int(std::min(tested_, expected_)));
    }
    if (!progress.done)
        return;
    running_.erase(it);
    if (current && !searching()) {
        FilterProgress->hide();
        told(); // no longer grey
        Q_EMIT searched();
    }
}

void FolderFilter::told()
{
    // The files the list shows, of those of the folder: on screen, grey while the search
    // goes on, and for a screen reader in the field's description and the list's.
    const QLocale locale;
    const QString said = text_.isEmpty() ? QString()
                                         : windowText("%1 of %2 files")
                                               .arg(locale.toString(files_.fileNames().size()),
                                                    locale.toString(files_.listedNames().size()));
    FilterText->setAccessibleDescription(said);
    files_.setAccessibleDescription(said);
    // There only while there is a count: a screen reader meets no hidden or empty label.
    if (said.isEmpty()) {
        delete FilterCount;
        FilterCount = nullptr;
        placeCount();
        return;
    }
    if (!FilterCount) {
        // Inside the field at its right end, so that no control moves.
        FilterCount = new QLabel(FilterText);
        FilterCount->setObjectName(QStringLiteral("FilterCount"));
        FilterCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FilterCount->setAttribute(Qt::WA_TransparentForMouseEvents); // a click reaches the field
        FilterCount->show();
    }
    FilterCount->setText(said);
    QPalette palette = FilterCount->palette();
    palette.setColor(QPalette::WindowText, FilterText->palette().color(searching() ? QPalette::PlaceholderText
                                                                                   : QPalette::Text));
    FilterCount->setPalette(palette);
    placeCount();
}

void FolderFilter::placeCount()
{
    const int right = 4; // from the field's edge, as its frame and its text keep
    if (!FilterCount) {
        FilterText->setTextMargins(0, 0, 0, 0);
        return;
    }
    const int width = FilterCount->sizeHint().width();
    FilterCount->setGeometry(FilterText->width() - width - right, 0, width, FilterText->height());
    FilterText->setTextMargins(0, 0, width + right, 0);
}

} // namespace velquor
