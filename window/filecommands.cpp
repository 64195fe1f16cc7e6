// The commands on the decoded file: unconverted view, remove, save as, copy, help.

#include "form1.h"
#include "translation.h"

#include "files.h"
#include "foldertable.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace velquor {
namespace {

const char *const kRenameFailed = "An error occured during renaming";
const char *const kRemoveFailed = "The file could not be removed";
const char *const kRemoveChanged = "The file has changed since it was decoded, so it was not removed";
const char *const kUnconvertedChanged = "The file has changed since it was decoded, so its text is not shown";
const QString kHelpFile = QStringLiteral("Vqv12.hlp");
constexpr int kRemovePauseMs = 330; // long enough to see the removal picture

// Waits `ms` milliseconds while the window repaints, without taking user input.
void pauseRepainting(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void Form1::voiroff_Click()
{
    // Nothing holds the unconverted text while its view is hidden: it is read again from the
    // file, and shown only while the file holds the very bytes that were decoded.
    if (!cells_->hasDisplayText()) {
        QByteArray bytes;
        FileIdentity identity;
        const bool same = decoded_.FileDirectory &&
                          decoded_.FileDirectory->read(decoded_.FileName, kMaxFileBytes, bytes, identity) == ReadStatus::Ok &&
                          hashOf(bytes) == decoded_.FileStamp.contents;
        if (!same) {
            dialogs_.messageBox(windowText(kUnconvertedChanged), MessageButtons::Ok, kAppTitle);
            return;
        }
        cells_->setDisplayText(unconvertedText(bytes, decoded_.result));
    }
    voiron->show();
    voiroff->hide();
    setColumnsVisible(false);
    // The caption says how the body was written, as it was told apart before it was read.
    switch (decoded_.result.kind) {
    case BodyKind::Url:
        lab7->setText(windowText("This is the URL before it was converted with Velquor !"));
        break;
    case BodyKind::QueryString:
        lab7->setText(windowText("This is the query string before it was converted !"));
        break;
    case BodyKind::Json:
        lab7->setText(windowText("This is the JSON object before it was converted !"));
        break;
    case BodyKind::Multipart:
        lab7->setText(windowText("This is the multipart body before it was converted !"));
        break;
    case BodyKind::UrlEncoded:
        lab7->setText(windowText("This is the file before it was converted with Velquor !"));
        break;
    }
    cells_->showDisplayText();
    display->show();
    lab7->show();
    File1->setFocus();
    unconvertedShown_ = true;
    updateCommands();
}

void Form1::voiron_Click()
{
    voiron->hide();
    voiroff->show();
    setColumnsVisible(true);
    display->hide();
    lab7->hide();
    File1->setFocus();
    unconvertedShown_ = false;
    updateCommands();
}

void Form1::bruleoff_Click()
{
    // The prompt names the file that the columns show, which is the one deleted.
    const QFileInfo decoded(decoded_.FilePath);
    const QString question = windowText("Erase... ") + shownPath(decoded.fileName()) + QStringLiteral("\n\r") +
                             windowText("from..... ") + shownPath(decoded.absolutePath()) + QStringLiteral(" ?");
    if (dialogs_.messageBox(question, MessageButtons::YesNo, windowText("Clean-up your drive ?")) !=
        MessageResult::Yes)
        return;
    // The file to go on with: the one after the removed file in the list, or the one before
    // it when it was the last.
    const QStringList names = File1->fileNames();
    const qsizetype removed = File1->path() == decoded.absolutePath() ? names.indexOf(decoded.fileName()) : -1;
    const QString next = removed < 0                   ? QString()
                         : removed + 1 < names.size() ? names[removed + 1]
                         : removed > 0                ? names[removed - 1]
                                                      : QString();
    // Only the contents the columns show are removed: a file rewritten or replaced since it
    // was decoded is kept.
    switch (decoded_.FileDirectory ? decoded_.FileDirectory->remove(decoded_.FileName, decoded_.FileStamp)
                                   : RemoveOutcome::Failed) {
    case RemoveOutcome::Removed:
        break;
    case RemoveOutcome::Changed:
        dialogs_.messageBox(windowText(kRemoveChanged), MessageButtons::Ok, kAppTitle);
        return;
    case RemoveOutcome::Failed:
        dialogs_.messageBox(windowText(kRemoveFailed), MessageButtons::Ok, kAppTitle);
        return;
    }
    bruleon->show();
    bruleoff->hide();
    pauseRepainting(kRemovePauseMs);

    // The directory list's focus handler lists the files again; it runs here even when the
    // window is not the active one and no focus event comes.
    Dir1->setFocus();
    if (!Dir1->hasFocus())
        Dir1_GotFocus();
    File1->setFocus();
    DisableIcon();
    // After this handler returns, as a key pressed in the list would: selects the next file,
    // which decodes it.
    QTimer::singleShot(0, File1, [this, next] {
        const int row = int(File1->fileNames().indexOf(next));
        if (!next.isEmpty() && row >= 0)
            File1->selectRow(row);
    });
    bruleon->hide();
    bruleoff->show();
}

void Form1::Table1_Remove()
{
    FolderTableModel &model = Table1->rows();
    const std::vector<int> rows = Table1->selectedRows();
    const QString folder = File1->path();
    if (rows.empty() || folder.isEmpty())
        return;
    // One question for them all, the count where one file's question has its name.
    const QLocale locale;
    const QString what = rows.size() == 1 ? shownPath(model.fileName(rows[0]))
                                          : windowText("%1 files").arg(locale.toString(qulonglong(rows.size())));
    const QString question = windowText("Erase... ") + what + QStringLiteral("\n\r") + windowText("from..... ") +
                             shownPath(folder) + QStringLiteral(" ?");
    if (dialogs_.messageBox(question, MessageButtons::YesNo, windowText("Clean-up your drive ?")) != MessageResult::Yes)
        return;

    // Each file only while it holds the bytes the table read: one rewritten or replaced since
    // holds contents nobody has seen in it, and is kept.
    const OpenDirectory directory(folder);
    std::vector<char> gone(std::size_t(model.rowCount()), 0);
    QStringList kept;
    QStringList failed;
    QStringList removedNames;
    int removed = 0;
    bruleon->show();
    bruleoff->hide();
    for (const int row : rows) {
        const QString name = model.fileName(row);
        const FileStamp stamp = model.stamp(row);
        switch (directory.isOpen() && stamp.isValid() ? directory.remove(name, stamp) : RemoveOutcome::Failed) {
        case RemoveOutcome::Removed:
            gone[std::size_t(row)] = 1;
            removedNames << name;
            ++removed;
            break;
        case RemoveOutcome::Changed:
            kept << shownPath(name);
            break;
        case RemoveOutcome::Failed:
            failed << shownPath(name);
            break;
        }
    }
    // The row to go on with: the one after the last removed, or else the nearest before it.
    QString next;
    for (int row = rows.back() + 1; next.isEmpty() && row < model.rowCount(); ++row)
        next = model.fileName(row);
    for (int row = rows.back(); next.isEmpty() && row >= 0; --row) {
        if (!gone[std::size_t(row)])
            next = model.fileName(row);
    }
    Table1->forget(removedNames);
    pauseRepainting(kRemovePauseMs);

    // The list again, as after one file's removal; the table follows it.
    Dir1->setFocus();
    if (!Dir1->hasFocus())
        Dir1_GotFocus();
    bruleon->hide();
    bruleoff->show();
    Table1->setFocus();
    for (int row = 0; !next.isEmpty() && row < model.rowCount(); ++row) {
        if (model.fileName(row) == next) {
            Table1->selectionModel()->setCurrentIndex(model.index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
            Table1->scrollTo(model.index(row, 0));
            break;
        }
    }
    QStringList outcome{windowText("%1 removed").arg(locale.toString(removed))};
    if (!kept.isEmpty())
        outcome << windowText("%1 kept because it changed since it was read: %2")
                       .arg(locale.toString(qulonglong(kept.size())), kept.join(QStringLiteral(", ")));
    if (!failed.isEmpty())
        outcome << windowText("%1 could not be removed: %2")
                       .arg(locale.toString(qulonglong(failed.size())), failed.join(QStringLiteral(", ")));
    dialogs_.messageBox(outcome.join(QStringLiteral("; ")), MessageButtons::Ok, kAppTitle);
}

void Form1::Picture4_Click()
{
    Command2_Click(); // the case in force reaches the result text and the clipboard
    // The result is that of the file the columns show: it is saved beside that file.
    const QFileInfo decoded(decoded_.FilePath);
    const QString prompt = windowText("Enter the new name and its extension\r\rExample...\r\r"
                                      "Before converted   =   ") +
                           shownPath(decoded.fileName()) + windowText("\rAfter converted      =   MyFile.txt");
    const QString answer = dialogs_.inputBox(prompt, windowText("Save converted file with a new name"));
    if (answer.isEmpty())
        return;
    const QString target = joinPath(decoded.absolutePath(), answer);
    const FileStamp stamp = decoded_.FileStamp;
    const std::shared_ptr<const OpenDirectory> directory = decoded_.FileDirectory;

    // The decoded file goes only once its converted text stands complete in the target, and
    // only while it still holds what was decoded: one rewritten or replaced since holds
    // contents that nobody has seen. The target is written beside it only while the
    // directory's path still names the directory it was read from. Both files are kept on
    // every failure.
    const bool inPlace = identityOf(target).isSameFile(stamp.identity);
    const bool ok = directory && directory->isAt(decoded.absolutePath()) &&
                    directory->holds(decoded_.FileName, stamp) &&
                    replaceFile(target, resultText() + QByteArrayLiteral("\r\n")) &&
                    (inPlace || directory->remove(decoded_.FileName, stamp) == RemoveOutcome::Removed);
    if (!ok) {
        dialogs_.messageBox(windowText(kRenameFailed), MessageButtons::Ok, kAppTitle);
    } else {
        // The decoded bytes are gone, or the file now holds the converted text: nothing is left
        // to view raw, remove or save again. What the columns hold still prints and copies.
        resultUsable_ = false;
        updateCommands();
    }
    File1->setPath(Dir1->path());
}

void Form1::Command2_Click()
{
    clipboard_.clear();
    // The case chosen since the file was decoded reaches the result, as Save as writes it.
    decoded_.result.Resu = inCase(resultText(), runSettings_.letterCase);
    clipboard_.setText(textOf(decoded_.result.Resu));
    copyOffered_ = false;
    updateCommands();
}

void Form1::Picture2_Click()
{
    dialogs_.showHelp(kHelpFile);
}

void Form1::Command1_Click()
{
    close(); // stores the settings
    QCoreApplication::quit();
}

} // namespace velquor
