// The commands on the decoded file: unconverted view, remove, save as, copy, help.

#include "form1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSaveFile>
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

// Writes `text` to `path` in full, or leaves whatever stood there untouched.
bool writeWhole(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(text) == text.size() && file.commit();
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
    showDisplayText();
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
    const QString question = QStringLiteral("Erase... ") + File1->fileName() + QStringLiteral("\n\r") +
                             QStringLiteral("from..... ") + Dir1->path() + QStringLiteral(" ?");
    if (dialogs_.messageBox(question, MessageButtons::YesNo, QStringLiteral("Clean-up your drive ?")) !=
        MessageResult::Yes)
        return;
    if (!QFile::remove(conversion_.FilePath)) {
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
    const QString prompt = QStringLiteral("Enter the new name and its extension\r\rExample...\r\r"
                                          "Before converted   =   ") +
                           File1->fileName() + QStringLiteral("\rAfter converted      =   MyFile.txt");
    const QString answer = dialogs_.inputBox(prompt, QStringLiteral("Save converted file with a new name"));
    if (answer.isEmpty())
        return;
    const QString target = joinPath(Dir1->path(), answer);
    const QString source = conversion_.FilePath;

    // The decoded file goes only once its converted text stands complete in the target.
    const bool ok = QFileInfo(source).isFile() &&
                    writeWhole(target, conversion_.Resu + QByteArrayLiteral("\r\n")) &&
                    (sameFile(source, target) || QFile::remove(source));
    if (!ok)
        dialogs_.messageBox(kRenameFailed, MessageButtons::Ok, kAppTitle);
    File1->setPath(Dir1->path());
}

void Form1::Command2_Click()
{
    clipboard_.clear();
    conversion_.applyCaseToResult();
    clipboard_.setText(QString::fromUtf8(conversion_.Resu));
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
