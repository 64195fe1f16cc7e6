// The attachment command: the file part of the columns' current row, saved as a file of its
// own in a folder the user chooses.

#include "form1.h"
#include "commandwords.h"
#include "translation.h"

#include "files.h"

#include <QItemSelectionModel>

namespace velquor {
namespace {

const char *const kAttachmentFolder = "Choose the folder to save the attachment in";
const char *const kAttachmentSaved = "The attachment was saved as";
const char *const kAttachmentFailed = "The attachment could not be saved";
const char *const kAttachmentChanged = "The file has changed since it was decoded, so the attachment was not saved";

} // namespace

void Form1::createAttachmentCommand()
{
    // On the columns' own menu: it acts on the row under it, which a right click makes current.
    attachmentCommand = new QAction(windowText(commandwords::kSaveAttachment), Columns);
    Columns->setContextMenuPolicy(Qt::ActionsContextMenu);
    Columns->addAction(attachmentCommand);
    connect(attachmentCommand, &QAction::triggered, this, &Form1::SaveAttachment_Click);
    connect(Columns->selectionModel(), &QItemSelectionModel::currentChanged, this, &Form1::updateCommands);
}

const FilePart *Form1::currentFilePart() const
{
    const int row = Columns->currentIndex().row();
    for (const FilePart &part : decoded_.result.files)
        if (part.pair == row && (!part.fileName.isEmpty() || part.end > part.begin))
            return &part; // a field where no file was chosen has nothing to save
    return nullptr;
}

void Form1::SaveAttachment_Click()
{
    const FilePart *const part = currentFilePart();
    if (!part || !decoded_.FileDirectory)
        return;
    const QString folder = dialogs_.chooseFolder(decoded_.FileDirectory->path(), windowText(kAttachmentFolder));
    if (folder.isEmpty())
        return; // cancelled: nothing written, nothing said
    // The part's bytes are where the decoded file held them, so they are read again from the
    // file, and saved only while it holds the very bytes that were decoded.
    QByteArray bytes;
    FileIdentity identity;
    const bool same = decoded_.FileDirectory->read(decoded_.FileName, kMaxFileBytes, bytes, identity) == ReadStatus::Ok &&
                      hashOf(bytes) == decoded_.FileStamp.contents && part->end <= bytes.size();
    if (!same) {
        dialogs_.messageBox(windowText(kAttachmentChanged), MessageButtons::Ok, kAppTitle);
        return;
    }
    const QString name = QString::fromUtf8(safeFileName(part->fileName));
    const OpenDirectory target(folder);
    int error = 0;
    const QString written =
        target.isOpen() ? target.createExclusive(name, bytes.constData() + part->begin, part->end - part->begin, &error)
                        : QString();
    if (written.isEmpty()) {
        dialogs_.messageBox(windowText(kAttachmentFailed) + QStringLiteral("\n\r") + shownPath(joinPath(folder, name)) +
                                QStringLiteral(": ") + errorText(error ? error : ENOENT),
                            MessageButtons::Ok, kAppTitle);
        return;
    }
    dialogs_.messageBox(windowText(kAttachmentSaved) + QStringLiteral("\n\r") + shownPath(joinPath(folder, written)),
                        MessageButtons::Ok, kAppTitle);
}

} // namespace velquor
