// The commands on the decoded file: unconverted view, remove, save as, copy, help.

#include "form1.h"

#include "files.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

namespace velquor {
namespace {

const QString kRenameFailed = QStringLiteral("An error occured during renaming");
const QString kRemoveFailed = QStringLiteral("The file could not be removed");
const QString kHelpFile = QStringLiteral("Vqv12.hlp");
constexpr int kRemovePauseMs = 330; // long enough to see the removal picture

// Waits `ms` milliseconds while the window repaints, without taking user input.
void pauseRepainting(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace

void Form1::voiroff_Click()
{
    voiron->show();
    voiroff->hide();
    setColumnsVisible(false);
    cells_->showDisplayText();
    display->show();
    lab7->show();
    File1->setFocus();
    picoff->setEnabled(false);
}

void Form1::voiron_Click()
{
    voiron->hide();
    voiroff->show();
    setColumnsVisible(true);
    display->hide();
    lab7->hide();
    File1->setFocus();
    picoff->setEnabled(true);
}

void Form1::bruleoff_Click()
{
    // The prompt names the file that the columns show, which is the one deleted.
    const QFileInfo decoded(conversion_->FilePath);
    const QString question = QStringLiteral("Erase... ") + decoded.fileName() + QStringLiteral("\n\r") +
                             QStringLiteral("from..... ") + decoded.absolutePath() + QStringLiteral(" ?");
    if (dialogs_.messageBox(question, MessageButtons::YesNo, QStringLiteral("Clean-up your drive ?")) !=
        MessageResult::Yes)
        return;
    if (!QFile::remove(conversion_->FilePath)) {
        dialogs_.messageBox(kRemoveFailed, MessageButtons::Ok, kAppTitle);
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
    // Delivered after this handler returns: selects the next file, which decodes it.
    QCoreApplication::postEvent(File1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    bruleon->hide();
    bruleoff->show();
}

void Form1::Picture4_Click()
{
    Command2_Click(); // the case in force reaches the result text and the clipboard
    Command2->setEnabled(false);
    // The result is that of the file the columns show: it is saved beside that file.
    const QFileInfo decoded(conversion_->FilePath);
    const QString prompt = QStringLiteral("Enter the new name and its extension\r\rExample...\r\r"
                                          "Before converted   =   ") +
                           decoded.fileName() + QStringLiteral("\rAfter converted      =   MyFile.txt");
    const QString answer = dialogs_.inputBox(prompt, QStringLiteral("Save converted file with a new name"));
    if (answer.isEmpty())
        return;
    const QString target = joinPath(decoded.absolutePath(), answer);
    const QString source = conversion_->FilePath;

    // The decoded file goes only once its converted text stands complete in the target, and
    // only while it is still the file that was decoded: one rewritten or replaced since holds
    // contents that nobody has seen. Both files are kept on every failure.
    auto unchanged = [&] { return identityOf(source) == conversion_->FileStamp; };
    const bool inPlace = sameFile(source, target);
    const bool ok = conversion_->FileStamp.isValid() && unchanged() &&
                    replaceFile(target, conversion_->Resu + QByteArrayLiteral("\r\n")) &&
                    (inPlace || (unchanged() && QFile::remove(source)));
    if (!ok)
        dialogs_.messageBox(kRenameFailed, MessageButtons::Ok, kAppTitle);
    File1->setPath(Dir1->path());
}

void Form1::Command2_Click()
{
    clipboard_.clear();
    conversion_->applyCaseToResult();
    clipboard_.setText(QString::fromUtf8(conversion_->Resu));
    Command2->setEnabled(false);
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
