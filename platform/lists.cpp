#include "lists.h"

#include "conversion.h"
#include "files.h"
#include "listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBoundaryFinder>
#include <QApplication>
#include <algorithm>

namespace velquor {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 10;

// Indents each entry, picture and name, by its depth below the root.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + kIndentPixels * index.data(kDepthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + kIndentPixels * index.data(kDepthRole).toInt(), size.height()};
    }
};

QString cleanDirectory(const QString &path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (clean.isEmpty())
        return {};
    if (QFileInfo(clean).isRoot() && !clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

// `path` cleaned, when it is a directory that can be listed; otherwise empty.
QString listableDirectory(const QString &path)
{
    const QString clean = cleanDirectory(path);
    return isListableDirectory(clean) ? clean : QString();
}

// The directory above the clean directory `path`, or empty at a root. Worked out on the
// text alone, so a name that is no UTF-8 keeps its bytes.
QString parentDirectory(const QString &path)
{
    if (QFileInfo(path).isRoot())
        return {};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return cleanDirectory(slash == 0 ? QStringLiteral("/") : path.left(slash));
}

// The last name of the clean directory `path`.
QString lastName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// ---- DriveList ----

namespace {

// A drop-down list is named on some systems by the entry it shows: "/" for the drive list.
// This one is named as its label reads, and the entry it shows is its value.
class DriveListAccessible : public QAccessibleWidget {
public:
    explicit DriveListAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override
    {
        const auto *list = static_cast<const QComboBox *>(widget());
        switch (t) {
        case QAccessible::Name:
            return list->accessibleName();
        case QAccessible::Value:
            return list->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction())
            static_cast<QComboBox *>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Asked for the most derived class first, before Qt's own factory meets a QComboBox.
QAccessibleInterface *driveListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(DriveList::staticMetaObject.className()) && object->isWidgetType())
        return new DriveListAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

DriveList::DriveList(VolumeSource &volumes, QWidget *parent) : QComboBox(parent), volumes_(volumes)
{
    static const bool accessible = (QAccessible::installFactory(driveListFactory), true);
    (void)accessible;
    refreshVolumes();
    connect(this, &QComboBox::activated, this, [this] { Q_EMIT driveChanged(); });
}

void DriveList::showPopup()
{
    refreshVolumes(); // volumes come and go while the window is open
    QComboBox::showPopup();
}

void DriveList::refreshVolumes()
{
    const QString shown = drive();
    const QSignalBlocker blocker(this);
    list_ = volumes_.volumes();
    clear();
    for (const Volume &v : list_) {
        const QString native = QDir::toNativeSeparators(v.root);
        addItem(v.label.isEmpty() ? native : QStringLiteral("%1 [%2]").arg(native, v.label), v.root);
    }
    const int at = findData(shown);
    setCurrentIndex(at >= 0 ? at : 0);
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString &path)
{
    const QString root = volumeRootOf(list_, path);
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(std::max(0, findData(root)));
    }
    Q_EMIT driveChanged();
}

// ---- DirectoryList ----

DirectoryList::DirectoryList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QListWidget::itemClicked, this, [this] { Q_EMIT clicked(); });
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryList::open);
}

bool DirectoryList::setPath(const QString &path)
{
    const QString target = listableDirectory(path);
    if (target.isEmpty())
        return false;
    // Directories and links to them; links to devices and pipes are no place to go.
    fill(target, sortedNames(target, Entries::Folders));
    path_ = target;
    Q_EMIT pathChanged();
    return true;
}

void DirectoryList::showSubdirectories(const QString &path, const QStringList &subdirectories)
{
    if (path != path_ || subdirectories == subdirectories_)
        return;
    const QString current = currentItem() ? currentItem()->data(kPathRole).toString() : QString();
    const QSignalBlocker blocker(this);
    fill(path_, subdirectories);
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(kPathRole).toString() == current)
            setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

QIcon folderIcon(bool open)
{
    // Drawn, not looked up: the style's pictures come through the icon theme's search, a
    // millisecond at the window's start.
    // Sixteen pixels on the list, as sharp as the screen's pixels allow.
    QIcon icon;
    for (const qreal ratio : {qreal(1), QGuiApplication::primaryScreen() ? qGuiApp->devicePixelRatio() : qreal(1)}) {
        const int side = qRound(16 * ratio);
        QPixmap picture(side, side);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor outline(26, 95, 180);
        painter.setPen(QPen(outline, 1.0));
        QLinearGradient fill(0, 4, 0, 14);
        fill.setColorAt(0, QColor(98, 160, 234));
        fill.setColorAt(1, QColor(53, 132, 228));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1); // the tab
        painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
        if (open) { // the open folder's paper
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(2.5, 5.5, 11, 2));
        }
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

void DirectoryList::fill(const QString &target, const QStringList &subdirectories)
{
    // The ancestors, from the root down to the path itself.
    QStringList chain;
    for (QString up = target; !up.isEmpty(); up = parentDirectory(up))
        chain.prepend(up);

    if (openIcon_.isNull()) {
        openIcon_ = folderIcon(true);
        closedIcon_ = folderIcon(false);
    }
    clear();
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString &ancestor = chain[depth];
        const QString name = depth == 0 ? QDir::toNativeSeparators(ancestor) : lastName(ancestor);
        auto *item = new QListWidgetItem(openIcon_, shownPath(name), this);
        item->setData(kPathRole, ancestor);
        item->setData(kDepthRole, depth);
    }
    for (const QString &sub : subdirectories) {
        auto *item = new QListWidgetItem(closedIcon_, shownPath(sub), this);
        item->setData(kPathRole, joinPath(target, sub));
        item->setData(kDepthRole, int(chain.size()));
    }
    setCurrentRow(int(chain.size()) - 1, QItemSelectionModel::NoUpdate);
    subdirectories_ = subdirectories;
}

void DirectoryList::open(QListWidgetItem *item)
{
    if (item)
        setPath(item->data(kPathRole).toString());
}

void DirectoryList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open(currentItem());
        return;
    }
    // Moving to another entry with the keys is a click on it, as it is with the mouse.
    const QListWidgetItem *const before = currentItem();
    QListWidget::keyPressEvent(event);
    if (currentItem() != before)
        Q_EMIT clicked();
}

void DirectoryList::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    Q_EMIT gotFocus();
}

// ---- FileList ----

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
constexpr int kKeptStart = 4; // characters a shortened name keeps before the ellipsis

qsizetype commonStart(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

// Rows as wide as the list's viewport, each name drawn shortened where it is too wide.
class FileNameDelegate : public QStyledItemDelegate {
public:
    explicit FileNameDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A list of rows gives each row the width of the viewport or of the widest row,
        // whichever is more: rows of no width of their own stay within the viewport even
        // once a scroll bar has narrowed it.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(1);
        return size;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        shown.text = drawnText(shown, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
    }
    /// The text drawn for `index` in a row of `option`; `option` is filled in as for painting.
    QString drawnText(QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        initStyleOption(&option, index);
        const QStyle *style = view_->style();
        // The style draws the text this far inside its rectangle on either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view_).width() - 2 * margin;
        const auto neighbour = [&index](int step) {
            const QModelIndex beside = index.siblingAtRow(index.row() + step);
            return beside.isValid() ? beside.data(Qt::DisplayRole).toString() : QString();
        };
        return shortenedName(option.text, neighbour(-1), neighbour(1), width, option.fontMetrics);
    }

private:
    QAbstractItemView *view_;
};

QString shortenedName(const QString &name, const QString &above, const QString &below, int width,
                      const QFontMetrics &metrics)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    // Cuts fall between whole characters: a pair of surrogates or a letter and its accents
    // stays together.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const auto boundaryAtOrBefore = [&graphemes](qsizetype position) {
        graphemes.setPosition(position);
        return graphemes.isAtBoundary() ? position : graphemes.toPreviousBoundary();
    };
    graphemes.toStart();
    qsizetype kept = 0;
    for (int i = 0; i < kKeptStart && kept >= 0 && kept < name.size(); ++i)
        kept = graphemes.toNextBoundary();
    // Where it differs from both neighbours; a name that its neighbour goes on from keeps its
    // last character.
    qsizetype differs = std::max(commonStart(name, above), commonStart(name, below));
    differs = boundaryAtOrBefore(std::min(differs, name.size() - 1));
    // A number is read whole: 0019 beside 0018 shows as 0019, not as a 9 that 0009 shows too.
    if (name[differs].isDigit())
        while (differs > 0 && name[differs - 1].isDigit())
            --differs;
    if (kept < 0 || differs <= kept)
        return metrics.elidedText(name, Qt::ElideRight, width); // it differs within its start
    const QString head = name.left(kept) + kEllipsis;
    const int room = width - metrics.horizontalAdvance(head);
    if (room <= 0)
        return metrics.elidedText(name, Qt::ElideRight, width);
    const QString tail = name.mid(differs);
    return head + (metrics.horizontalAdvance(tail) <= room ? tail : metrics.elidedText(tail, Qt::ElideRight, room));
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole of a name elided in the list; a screen reader hears the name once
        return shownPath(QStringListModel::data(index, Qt::EditRole).toString());
    default:
        return QStringListModel::data(index, role);
    }
}

FileList::FileList(QWidget *parent) : QListView(parent)
{
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // lets a list of 100,000 files lay out at once
    // A name too long for the list is drawn shortened where it says least (shortenedName).
    // Each item is as wide as the list, never wider, so the list never scrolls sideways.
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    delegate_ = new FileNameDelegate(this);
    setItemDelegate(delegate_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                if (!selected.isEmpty() && !following_)
                    Q_EMIT clicked();
            });
    // Changes are gathered: the first starts the wait, those during it ride along.
    followTimer_.setSingleShot(true);
    followTimer_.setInterval(kFollowMs);
    // The directory's parent is watched too: the system reports a directory moved away only
    // to its parent. A change there matters only when it took the directory.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &changed) {
        if (changed != path_ && isListableDirectory(path_))
            return;
        if (!followTimer_.isActive())
            followTimer_.start();
    });
    connect(&followTimer_, &QTimer::timeout, this, &FileList::follow);
}

void FileList::follow()
{
    ++followed_;
    const QString selected = fileName();
    const bool gone = listableDirectory(path_).isEmpty();
    // One reading gives the files, and the subdirectories the directory list shows.
    const FolderListing listing = gone ? FolderListing() : listFolder(path_);
    const QStringList &names = listing.files;
    const QStringList before = listed_;
    if (!gone)
        Q_EMIT followed(path_, listing.folders);
    if (gone) {
        Q_EMIT directoryGone(); // which moves the lists elsewhere, or empties this one
        if (path_.isEmpty() || !listableDirectory(path_).isEmpty())
            return;
    }
    if (names == before)
        return;
    takeListing(names);
    const QStringList shown = keptOf(names);
    if (shown != model_.stringList()) {
        following_ = true;
        const QModelIndex current = currentIndex();
        const int top = indexAt(QPoint(0, 0)).row();
        model_.setStringList(shown);
        const int row = selected.isEmpty() ? -1 : int(shown.indexOf(selected));
        if (row >= 0)
            selectionModel()->setCurrentIndex(model_.index(row, 0), QItemSelectionModel::ClearAndSelect);
        else if (current.isValid())
            selectionModel()->setCurrentIndex(model_.index(std::min(current.row(), int(shown.size()) - 1), 0),
                                              QItemSelectionModel::NoUpdate);
        if (top >= 0)
            scrollTo(model_.index(std::min(top, int(shown.size()) - 1), 0), QAbstractItemView::PositionAtTop);
        following_ = false;
    }
    // Gone from the folder, not only from the shown files.
    if (!selected.isEmpty() && !names.contains(selected)) {
        const QSet<QString> known(before.begin(), before.end());
        QStringList arrivals;
        for (const QString &name : names)
            if (!known.contains(name))
                arrivals.append(name);
        Q_EMIT selectedFileLeft(arrivals);
    }
}

void FileList::takeListing(const QStringList &names)
{
    const bool samePath = listedPath_ == path_;
    QStringList arrivals;
    if (kept_ && samePath && names != listed_) {
        const QSet<QString> before(listed_.begin(), listed_.end());
        for (const QString &name : names)
            if (!before.contains(name))
                arrivals.append(name);
    } else if (kept_ && !samePath) {
        arrivals = names;
    }
    listed_ = names;
    listedPath_ = path_;
    if (kept_ && (!samePath || !arrivals.isEmpty()))
        Q_EMIT listed(path_, arrivals);
}

QStringList FileList::keptOf(const QStringList &names) const
{
    if (!kept_)
        return names;
    QStringList shown;
    for (const QString &name : names)
        if (kept_->contains(name))
            shown.append(name);
    return shown;
}

void FileList::showQuietly(const QStringList &shown)
{
    if (shown == model_.stringList())
        return;
    const QString selected = fileName();
    following_ = true;
    model_.setStringList(shown);
    const int row = selected.isEmpty() ? -1 : int(shown.indexOf(selected));
    if (row >= 0)
        selectionModel()->setCurrentIndex(model_.index(row, 0), QItemSelectionModel::ClearAndSelect);
    following_ = false;
}

void FileList::showOnly(QSet<QString> kept)
{
    kept_ = std::move(kept);
    showQuietly(keptOf(listed_));
}

void FileList::alsoShow(const QStringList &found)
{
    if (!kept_ || found.isEmpty())
        return;
    for (const QString &name : found)
        kept_->insert(name);
    showQuietly(keptOf(listed_));
}

void FileList::showAll()
{
    kept_.reset();
    showQuietly(listed_);
}

void FileList::selectQuietly(const QString &name)
{
    const int row = int(model_.stringList().indexOf(name));
    if (row < 0)
        return;
    following_ = true;
    selectionModel()->setCurrentIndex(model_.index(row, 0), QItemSelectionModel::ClearAndSelect);
    following_ = false;
}

bool FileList::setPath(const QString &path)
{
    const QString target = listableDirectory(path);
    if (target.isEmpty()) {
        clearList(); // no stale names of a directory that has gone
        return false;
    }
    path_ = target;
    return refresh();
}

bool FileList::refresh()
{
    followTimer_.stop();
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    if (listableDirectory(path_).isEmpty()) {
        listed_.clear();
        listedPath_.clear();
        model_.setStringList({});
        return false;
    }
    watcher_.addPath(path_);
    const QString parent = QFileInfo(path_).absolutePath();
    if (parent != path_ && !QFileInfo(path_).isRoot())
        watcher_.addPath(parent);
    takeListing(sortedNames(path_));
    model_.setStringList(keptOf(listed_));
    return true;
}

void FileList::clearList()
{
    followTimer_.stop();
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    path_.clear();
    listed_.clear();
    listedPath_.clear();
    model_.setStringList({});
}

void FileList::stopFollowing()
{
    followTimer_.stop();
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
}

QString FileList::drawnText(int row) const
{
    const QModelIndex index = model_.index(row, 0);
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate_->drawnText(option, index);
}

QString FileList::fileName() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : selected.first().data(Qt::EditRole).toString();
}

void FileList::selectRow(int row)
{
    const QModelIndex index = model_.index(row, 0);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    // With nothing selected, Down selects the first file, as in a classic file list.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
        !selectionModel()->hasSelection()) {
        selectRow(0);
        return;
    }
    QListView::keyPressEvent(event);
}

void FileList::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // The view makes the first row current when it gains the focus; nothing is chosen yet.
    if (!selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

} // namespace velquor
