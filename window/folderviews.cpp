// The views beside the lists: the switch between them in the headings' row, the table of
// every file made when first asked for, and a row of the table opened in One file.

#include "form1.h"
#include "translation.h"

#include "decorative.h"

#include <QActionGroup>
#include <QHBoxLayout>

namespace velquor {

void Form1::createViewSwitch()
{
    // "One file" and "All files" at the right end of the headings' row, where the find field
    // opens over them: nothing of the design moves. Each is a command with its keys.
    ViewSwitch = new QWidget(this);
    ViewSwitch->setObjectName(QStringLiteral("ViewSwitch"));
    showOnlyShownChildrenToScreenReaders(ViewSwitch, QAccessible::Grouping);
    ViewSwitch->setAccessibleName(windowText("View of the folder"));
    auto *layout = new QHBoxLayout(ViewSwitch);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *views = new QActionGroup(this);
    struct ViewEntry {
        QAction *Form1::*action;
        QToolButton *Form1::*button;
        const char *name;
        const char *text;
        const char *description;
        QKeySequence keys;
        FolderView view;
    };
    const ViewEntry entries[] = {
        {&Form1::oneFileCommand, &Form1::OneFileButton, "OneFileButton", "One file",
         "The decoded file's questions and answers, Ctrl+1", QKeySequence(Qt::CTRL | Qt::Key_1), FolderView::OneFile},
        {&Form1::allFilesCommand, &Form1::AllFilesButton, "AllFilesButton", "All files",
         "Every file the list shows, a row each, Ctrl+2", QKeySequence(Qt::CTRL | Qt::Key_2), FolderView::AllFiles},
    };
    for (const ViewEntry &entry : entries) {
        auto *action = new QAction(windowText(entry.text), views);
        action->setCheckable(true);
        action->setShortcut(entry.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(windowText(entry.description));
        addAction(action);
        const FolderView view = entry.view;
        connect(action, &QAction::triggered, this, [this, view] { showFolderView(view); });
        auto *button = new QToolButton(ViewSwitch);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setAccessibleDescription(windowText(entry.description));
        layout->addWidget(button);
        this->*entry.action = action;
        this->*entry.button = button;
    }
    oneFileCommand->setChecked(true);
    const QRect row = Find1->geometry();
    const QSize size = ViewSwitch->sizeHint();
    ViewSwitch->setGeometry(row.right() + 1 - size.width(), row.top() + (row.height() - size.height()) / 2,
                            size.width(), size.height());
    Find1->raise(); // opened, the find field covers the switch; Ctrl+1 and Ctrl+2 still switch
}

void Form1::createTable()
{
    // Made the first time "All files" is asked for: a window that never shows it spends
    // nothing on it. It reads on the filter's searches, in turn with them.
    Table1 = new FolderTable(*File1, [this]() -> FolderSearches & { return Filter1->searches(); }, this);
    Table1->setAccessibleName(windowText("All files"));
    Table1->setLetterCase(runSettings_.letterCase);
    QPalette palette = Table1->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    Table1->setPalette(palette);
    connect(Table1, &FolderTable::fileChosen, this, &Form1::Table1_FileChosen);
    Find2 = new TableFind(*Table1, this);
    growth_.redesign(Find2, growth_.design(Find1), {1, 0, 0, 0});
    Find2->raise();
    setTabOrder(AllFilesButton, Find2->FindText);
    setTabOrder(Find2->FindText, Table1);
    Table1->follow();
}

void Form1::showFolderView(FolderView view)
{
    if (view == FolderView::AllFiles && !Table1)
        createTable();
    QWidget *const hidden = view == FolderView::OneFile ? static_cast<QWidget *>(Table1) : Columns;
    const bool focusLeaves = hidden && hidden->hasFocus();
    view_ = view;
    (view == FolderView::OneFile ? oneFileCommand : allFilesCommand)->setChecked(true);
    setColumnsVisible(columnsShown_);
    updateCommands();
    // The keys go on to the view shown, not nowhere.
    if (focusLeaves && columnsShown_)
        (view == FolderView::OneFile ? static_cast<QWidget *>(Columns) : Table1)->setFocus(Qt::OtherFocusReason);
}

void Form1::Table1_FileChosen(const QString &name)
{
    const int row = int(File1->fileNames().indexOf(name));
    if (row < 0)
        return; // gone from the list since
    showFolderView(FolderView::OneFile);
    if (File1->fileName() == name)
        File1_Click(); // selected already: decoded afresh, as a click on it would
    else
        File1->selectRow(row); // the click that decodes it
}

} // namespace velquor
