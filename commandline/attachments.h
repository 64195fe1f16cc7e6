#pragma once

// The file parts of the forms an export keeps, saved as files of their own: each form's in a
// folder named after the form file, each part under its own name made safe, nothing replaced.

#include "conversion.h"
#include "files.h"

#include <QByteArrayList>
#include <QStringList>
#include <vector>

namespace velquor::exporting {

/// What saving a form's file parts gave.
struct SavedParts {
    QByteArrayList paths; ///< for each file part, the path written, shown as UTF-8; empty when none was
    QStringList problems; ///< a line for each part that could not be written
};

/// Saves the file parts `files` of the form read from `path`, whose bytes are `bytes`, to
/// `directory`/FORM/NAME: FORM the form file's name and NAME the part's file name, each made
/// safe; FORM is made when it is missing. A field where no file was chosen has nothing to save.
SavedParts saveFileParts(const OpenDirectory &directory, const QString &path, const QByteArray &bytes,
                         const std::vector<FilePart> &files);

} // namespace velquor::exporting
