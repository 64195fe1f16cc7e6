/*
 * Cuts the file parts out of a form's bytes and writes them one by one into a folder for that
 * form, going on after a part that fails. Every part gets an entry in paths before anything is
 * tried, so the index of a part is also the index of its path. Failures go to problems, while a
 * field with no file adds nothing there.
 */
#include "attachments.h"

#include "textcodec.h"

#include <algorithm>
#include <optional>

namespace velquor::exporting {

SavedParts saveFileParts(const OpenDirectory &directory, const QString &path, const QByteArray &bytes,
                         const std::vector<FilePart> &files)
{
    SavedParts saved;
    const QByteArray native = nativePath(path);
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps the whole name.
    const QString form = path == kStandardInputPath
                             ? QStringLiteral("standard-input")
                             : QString::fromUtf8(safeFileName(QByteArrayView(native).sliced(native.lastIndexOf('/') + 1)));
    std::optional<OpenDirectory> folder; // made at the first part there is to save
    int folderError = 0;
    for (const FilePart &part : files) {
        saved.paths.append(QByteArray());
        if (part.fileName.isEmpty() && part.end == part.begin)
            continue; // "(no file chosen)"
        const QString name = QString::fromUtf8(safeFileName(part.fileName));
        if (!folder)
            folder.emplace(directory.subdirectory(form, &folderError));
        int error = folderError;
        // The part's bytes lie in the file's; a body cut short can leave them past its end.
        const qsizetype begin = std::clamp<qsizetype>(part.begin, 0, bytes.size());
        // With 100 bytes, a part from 90 to 120 is saved as 10 bytes, and one starting at 110 as
        // none.
        const qsizetype end = std::clamp<qsizetype>(part.end, begin, bytes.size());
        const QString written =
            folder->isOpen() ? folder->createExclusive(name, bytes.constData() + begin, end - begin, &error) : QString();
        if (written.isEmpty()) {
            saved.problems.append(joinPath(folder->path(), name) + QStringLiteral(": ") + errorText(error));
            continue;
        }
        saved.paths.back() = utf8Of(shownPath(joinPath(folder->path(), written)));
    }
    return saved;
}

} // namespace velquor::exporting
