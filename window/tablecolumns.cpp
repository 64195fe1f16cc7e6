#include "tablecolumns.h"
#include "translation.h"

#include "files.h"
#include "foldertable.h"
#include "lists.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>

namespace velquor {

TableColumns::TableColumns(FolderTable &table, QString layoutFile)
    : QObject(&table), table_(table), file_(std::move(layoutFile))
{
    QHeaderView *const header = table_.horizontalHeader();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &TableColumns::openMenu);
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!applying_)
            keep();
    });
    // The header forgets its sections' places when the rows start again (another folder, or a
    // filter that shows fewer), and a question read late is a column added at the end: each
    // time, the kept layout is laid on again.
    QAbstractItemModel *const model = table_.model();
    connect(model, &QAbstractItemModel::modelReset, this, &TableColumns::apply);
    connect(model, &QAbstractItemModel::columnsInserted, this, &TableColumns::apply);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &TableColumns::apply);
    apply();
}

QString TableColumns::defaultLayoutFile()
{
    // A relative XDG_STATE_HOME is ignored, as for every XDG directory: it would move with the
    // folder the window was started from.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velquor/columns");
}

QByteArray TableColumns::keyOf(int column) const
{
    if (column == FolderTableModel::NameColumn)
        return ColumnLayout::nameKey();
    if (column == FolderTableModel::ModifiedColumn)
        return ColumnLayout::modifiedKey();
    const int question = column - FolderTableModel::FirstQuestionColumn;
    const AnswerTable &answers = table_.rows().table();
    // The place an empty table keeps for an invalid file's text is no question's.
    return question < answers.questionCount() ? ColumnLayout::questionKey(answers.question(question)) : QByteArray();
}

ColumnLayouts TableColumns::readLayouts() const
{
    QByteArray bytes;
    FileIdentity identity;
    // Missing, too large, not a regular file: no layouts, and the table as it comes.
    if (readRegularFile(file_, ColumnLayouts::kMaxBytes, bytes, identity) != ReadStatus::Ok)
        return {};
    return ColumnLayouts::parse(bytes);
}

void TableColumns::apply()
{
    if (table_.folder() != folder_) {
        folder_ = table_.folder();
        const ColumnLayouts layouts = readLayouts();
        const ColumnLayout *const kept = folder_.isEmpty() ? nullptr : layouts.find(nativePath(folder_));
        kept_ = kept ? *kept : ColumnLayout();
    }
    QHeaderView *const header = table_.horizontalHeader();
    const int columns = header->count();
    std::vector<QByteArray> keys;
    keys.reserve(std::size_t(columns));
    for (int column = 0; column < columns; ++column)
        keys.push_back(keyOf(column));
    std::vector<char> hidden;
    const std::vector<int> order = kept_.order(keys, hidden);
    applying_ = true;
    for (int place = 0; place < columns; ++place) {
        const int column = order[std::size_t(place)];
        if (header->visualIndex(column) != place)
            header->moveSection(header->visualIndex(column), place);
    }
    for (int column = 0; column < columns; ++column) {
        // A row always shows its file's name, whatever a hand-edited file says.
        const bool hide = hidden[std::size_t(column)] && column != FolderTableModel::NameColumn;
        if (header->isSectionHidden(column) != hide)
            header->setSectionHidden(column, hide);
    }
    applying_ = false;
}

void TableColumns::keep()
{
    if (folder_.isEmpty())
        return;
    QHeaderView *const header = table_.horizontalHeader();
    ColumnLayout now;
    for (int place = 0; place < header->count(); ++place) {
        const int column = header->logicalIndex(place);
        QByteArray key = keyOf(column);
        if (!key.isEmpty())
            now.columns.push_back({std::move(key), header->isSectionHidden(column)});
    }
    kept_ = kept_.mergedWith(now);
    // Read again before it is written: another window may have kept another folder since.
    ColumnLayouts layouts = readLayouts();
    layouts.put(nativePath(folder_), kept_);
    // Not kept is not fatal: the columns stay as chosen for this run.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    SaveFile out(file_);
    if (out.open() && out.write(layouts.serialized()))
        out.commit();
}

void TableColumns::openMenu(const QPoint &at)
{
    QHeaderView *const header = table_.horizontalHeader();
    if (menu_)
        menu_->close();
    auto *menu = new QMenu(&table_);
    menu->setObjectName(QStringLiteral("ColumnsMenu"));
    menu->setAccessibleName(windowText("Columns shown"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The columns in the order they show, each checked while shown.
    for (int place = 0; place < header->count(); ++place) {
        const int column = header->logicalIndex(place);
        if (keyOf(column).isEmpty())
            continue;
        QAction *const action = menu->addAction(table_.model()->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        action->setEnabled(column != FolderTableModel::NameColumn); // a row is known by its file
        connect(action, &QAction::toggled, this, [this, header, column](bool shown) {
            header->setSectionHidden(column, !shown);
            keep();
        });
    }
    menu_ = menu;
    menu->popup(header->viewport()->mapToGlobal(at));
}

TableCount::TableCount(FolderTable &table, FileList &files, QWidget *parent)
    : QLabel(parent), table_(table), files_(files)
{
    setObjectName(QStringLiteral("TableCount"));
    QAbstractItemModel *const rows = table_.model();
    connect(rows, &QAbstractItemModel::modelReset, this, &TableCount::update);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &TableCount::update);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TableCount::update);
    QAbstractItemModel *const listed = files_.model();
    connect(listed, &QAbstractItemModel::modelReset, this, &TableCount::update);
    connect(listed, &QAbstractItemModel::rowsInserted, this, &TableCount::update);
    connect(listed, &QAbstractItemModel::rowsRemoved, this, &TableCount::update);
    update();
}

void TableCount::update()
{
    const QLocale locale;
    setText(windowText("%1 of %2 files")
                .arg(locale.toString(table_.model()->rowCount()), locale.toString(files_.listedNames().size())));
}

} // namespace velquor
