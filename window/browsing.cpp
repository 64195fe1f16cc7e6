// The browsing lists' handlers and the decoding runs they start.

#include "form1.h"

#include "volumes.h"

#include <QGuiApplication>

namespace velquor {
namespace {

const QString kDriveUnavailable = QStringLiteral("Selected drive is unavailable");

// The busy pointer for the length of a run.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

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
    dialogs_.messageBox(kDriveUnavailable, MessageButtons::Ok, kAppTitle);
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

void Form1::Dir1_GotFocus()
{
    // Setting the path lists the directory again, which is the re-read.
    File1->setPath(Dir1->path());
}

void Form1::File1_Click()
{
    PBar1->setValue(0);
    {
        const BusyPointer busy;
        conversion_.clearPairs();
        Question->clear();
        Reponse->clear();
        EnableIcon();
        ReadLines();
    }
    PBar1->setValue(0);
}

void Form1::DisRefresh()
{
    conversion_.clearPairs();
    Question->clear();
    Reponse->clear();
    // Only a run that succeeds makes the result commands usable.
    if (conversion_.ReadLines())
        EnableIcon();
}

} // namespace velquor
