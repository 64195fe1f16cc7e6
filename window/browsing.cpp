// The browsing lists' handlers and the decoding runs they start.

#include "form1.h"
#include "translation.h"

#include "busypointer.h"
#include "files.h"
#include "volumes.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace velquor {
namespace {

const char *const kDriveUnavailable = "Selected drive is unavailable";

} // namespace

void Form1::Drive1_Change()
{
    const QString root = Drive1->drive();
    const auto last = currentDirectory_.find(root);
    const bool readable = Drive1->volumeSource().isReadable(root);
    // The directory last shown on the volume, or its root when that one has gone.
    if (readable && ((last != currentDirectory_.end() && Dir1->setPath(last->second)) ||
                     Dir1->setPath(root))) {
        DisableIcon();
        return;
    }
    if (driveFallback_)
        return; // the system volume itself cannot be read: the outer call reports it
    driveFallback_ = true;
    Drive1->setDrive(systemRootPath());
    driveFallback_ = false;
    dialogs_.messageBox(windowText(kDriveUnavailable), MessageButtons::Ok, kAppTitle);
}

void Form1::Dir1_Change()
{
    File1->setPath(Dir1->path());
    currentDirectory_[volumeRootOf(Drive1->volumes(), Dir1->path())] = Dir1->path();
}

void Form1::Dir1_Click()
{
    DisableIcon();
}

void Form1::showNearestDirectory()
{
    QString up = Dir1->path();
    while (!isListableDirectory(up) && !QDir(up).isRoot())
        up = QFileInfo(QDir::cleanPath(up)).absolutePath();
    if (!Dir1->setPath(up)) // whose change handler lists the files
        File1->clearList();
}

void Form1::Dir1_GotFocus()
{
    // A directory deleted while it was shown gives way to its nearest ancestor still there.
    if (!isListableDirectory(Dir1->path())) {
        showNearestDirectory();
        return;
    }
    // Setting the path lists the directory again, which is the re-read.
    File1->setPath(Dir1->path());
}

void Form1::File1_SelectedFileLeft(const QStringList &arrivals)
{
    // Renamed in its folder, the decoded file is still the one the columns show: it is
    // followed under its new name. Otherwise its columns stay to be read, and the commands,
    // which could act on nothing, are off.
    const QFileInfo decoded(decoded_.FilePath);
    if (decoded_.FileStamp.isValid() && decoded.absolutePath() == File1->path()) {
        for (const QString &name : arrivals) {
            const QString path = joinPath(File1->path(), name);
            if (identityOf(path) == decoded_.FileStamp.identity) {
                decoded_.FilePath = path;
                decoded_.FileName = name;
                File1->selectQuietly(name);
                return;
            }
        }
    }
    setResultCommandsEnabled(false);
}

void Form1::File1_DirectoryGone()
{
    // Deleted or moved away: the lists go to the nearest directory still there, and the
    // columns of a decoded file stay with the commands off.
    setResultCommandsEnabled(false);
    showNearestDirectory();
}

void Form1::File1_Click()
{
    PBar1->setValue(0);
    {
        const BusyPointer busy;
        DisRefresh();
    }
    PBar1->setValue(0);
}

namespace {

// The one local file a drag carries, or nothing.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return {};
    const QString path = mime->urls().first().toLocalFile();
    return kindOf(path) == FileKind::Regular ? path : QString();
}

} // namespace

void Form1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (!path.isEmpty() && openDroppedFile(path))
        event->acceptProposedAction();
}

bool Form1::openDroppedFile(const QString &path)
{
    const QFileInfo file(path);
    const QString directory = file.absolutePath();
    Drive1->setDrive(directory);
    if (!showDirectory(directory))
        return false;
    const int row = int(File1->fileNames().indexOf(file.fileName()));
    if (row < 0)
        return false; // a hidden file, which the list does not show
    File1->selectRow(row); // the click that decodes it
    return true;
}

bool Form1::openFolder(const QString &path)
{
    const QString directory = QFileInfo(path).absoluteFilePath();
    Drive1->setDrive(directory);
    return showDirectory(directory);
}

void Form1::DisRefresh()
{
    clearDecodedView();
    // Only a run that succeeds makes the result commands usable; one that fails has turned
    // them off.
    if (ReadLines())
        EnableIcon();
}

void Form1::clearDecodedView()
{
    decoded_ = DecodedFile();
    Columns->clearPairs();
}

} // namespace velquor
