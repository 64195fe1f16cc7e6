// The views beside the lists: the switch between them in the headings' row, the table of
// every file and the summary made when first asked for, a row of the table opened in One
// file, and an answer of the summary made the filter.

#include "form1.h"
#include "translation.h"

#include "decorative.h"
#include "export.h"
#include "files.h"
#include "tablecolumns.h"

#include <QActionGroup>
#include <QHBoxLayout>

namespace velquor {

void Form1::createViewSwitch()
{
    // "One file", "All files" and "Summary" at the right end of the headings' row, where the find field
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
        {&Form1::summaryCommand, &Form1::SummaryButton, "SummaryButton", "Summary",
         "Each question's answers counted over the files the list shows, Ctrl+3", QKeySequence(Qt::CTRL | Qt::Key_3),
         FolderView::Summary},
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
    Find1->raise(); // opened, the find field covers the switch; Ctrl+1, Ctrl+2 and Ctrl+3 still switch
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
    connect(Table1, &FolderTable::copyText, this, &Form1::copyTableRows);
    exportShownCommand = new QAction(windowText("Export shown…"), this);
    exportShownCommand->setObjectName(QStringLiteral("ExportShown"));
    exportShownCommand->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportShownCommand->setShortcutContext(Qt::WindowShortcut);
    addAction(exportShownCommand);
    Table1->addAction(exportShownCommand);
    Table1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(exportShownCommand, &QAction::triggered, this, &Form1::ExportShown_Click);
    // Rows selected anew can be copied again, as a new decoding can.
    connect(Table1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        tableCopyOffered_ = Table1->selectionModel()->hasSelection();
        updateCommands();
    });
    Find2 = new TableFind(*Table1, this);
    growth_.redesign(Find2, growth_.design(Find1), {1, 0, 0, 0});
    Find2->raise();
    setTabOrder(SummaryButton, Find2->FindText);
    setTabOrder(Find2->FindText, Table1);
    new TableColumns(*Table1, TableColumns::defaultLayoutFile());
    // The count where the columns' headings stand in One file, clear of the view switch.
    Count1 = new TableCount(*Table1, *File1, this);
    QRect count = growth_.design(Find1);
    count.setRight(count.right() - ViewSwitch->width() - 6);
    growth_.redesign(Count1, count, {0, 1, 0, 0});
    Count1->setVisible(columnsShown_ && view_ == FolderView::AllFiles);
    Table1->follow();
}

void Form1::createSummary()
{
    // Made the first time "Summary" is asked for, on the table's rows: the table reads for it
    // while it shows, hidden itself.
    if (!Table1)
        createTable();
    Summary1 = new FolderSummary(*Table1, this);
    Summary1->setAccessibleName(windowText("Summary"));
    Summary1->setLetterCase(runSettings_.letterCase);
    QPalette palette = Summary1->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    Summary1->setPalette(palette);
    connect(Summary1, &FolderSummary::termChosen, this, &Form1::Summary1_TermChosen);
    setTabOrder(Table1, Summary1);
}

QWidget *Form1::folderViewWidget(FolderView view) const
{
    switch (view) {
    case FolderView::AllFiles:
        return Table1;
    case FolderView::Summary:
        return Summary1;
    default:
        return Columns;
    }
}

void Form1::showFolderView(FolderView view)
{
    if (view == FolderView::AllFiles && !Table1)
        createTable();
    if (view == FolderView::Summary && !Summary1)
        createSummary();
    QWidget *const hidden = folderViewWidget(view_);
    const bool focusLeaves = hidden && hidden != folderViewWidget(view) && hidden->hasFocus();
    view_ = view;
    QAction *const commands[] = {oneFileCommand, allFilesCommand, summaryCommand};
    commands[int(view)]->setChecked(true);
    if (Table1)
        Table1->setReadingHidden(view == FolderView::Summary);
    setColumnsVisible(columnsShown_);
    updateCommands();
    // The keys go on to the view shown, not nowhere.
    if (focusLeaves && columnsShown_)
        folderViewWidget(view)->setFocus(Qt::OtherFocusReason);
}

void Form1::Summary1_TermChosen(const QString &term)
{
    Filter1->FilterText->setText(term); // the list, the table and the summary follow the filter
}

void Form1::ExportShown_Click()
{
    if (Export1 && Export1->running())
        return; // one at a time: the command is off, and Cancel ends the one under way
    const QStringList names = Table1->shownFiles();
    if (names.isEmpty())
        return; // an export of no paths would read them from standard input
    const QStringList filters{windowText("CSV (*.csv)"), windowText("JSON Lines (*.jsonl)")};
    const WindowDialogs::SaveChoice choice = dialogs_.chooseSaveFile(File1->path(), filters, windowText("Export shown"));
    if (choice.path.isEmpty())
        return;
    // What the command line writes for the same files, columns, order and case: the export's
    // own code, so that the two cannot part.
    ExportOptions options;
    options.format = choice.filter == 1 ? ExportFormat::JsonLines : ExportFormat::Csv;
    options.output = choice.path;
    options.letterCase = runSettings_.letterCase;
    options.repeatedLines = true;
    options.fields = FieldChoice(Table1->shownQuestions());
    const auto [question, descending] = Table1->sortQuestion();
    options.sortQuestion = question;
    options.sortDescending = descending;
    for (const QString &name : names)
        options.paths << joinPath(File1->path(), name);
    // Off the window's thread, on as many threads and in as much room as the window's
    // searches; a pipe or a device, which could keep the window from closing, is refused.
    options.threads = FolderSearches::windowThreads();
    options.room.bytesInFlight = FolderSearches::kWindowBytesInFlight;
    options.streamOutput = false;
    if (!Export1)
        createExportStatus();
    Export1->start(std::move(options));
    updateCommands();
}

void Form1::createExportStatus()
{
    // Made with the first export, in the row of "processing file", right of its label.
    Export1 = new ExportStatus(this);
    QRect line = growth_.design(Label6);
    line.setLeft(line.right() + 9);
    line.setRight(growth_.design(PBar1).right());
    growth_.redesign(Export1, line, {0, 1, 1, 0});
    connect(Export1, &ExportStatus::ended, this, [this](const ExportRun::Outcome &outcome) {
        updateCommands();
        if (outcome.end == ExportRun::End::Failed)
            dialogs_.messageBox(windowText("The rows could not be exported") +
                                    (outcome.lastProblem.isEmpty() ? QString()
                                                                   : QStringLiteral("\n") + shownOnTerminal(outcome.lastProblem)),
                                MessageButtons::Ok, kAppTitle);
    });
}

void Form1::copyTableRows(const QString &text)
{
    if (!text.isEmpty())
        clipboard_.setText(text);
    tableCopyOffered_ = false; // copied, until other rows are selected
    updateCommands();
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
