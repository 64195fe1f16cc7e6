#pragma once

#include "conversion.h"
#include "files.h"

#include <QString>
#include <memory>

namespace velquor {

/// The file the columns show: where it was read from, what it was then, and what it gave.
/// Every command that deletes or replaces it first checks that it still holds what FileStamp
/// was taken of, and acts on it through the directory it was read from.
struct DecodedFile {
    QString FilePath;        ///< full path of the file decoded
    QString FileName;        ///< its name in FileDirectory, followed when it is renamed there
    std::shared_ptr<const OpenDirectory> FileDirectory; ///< the directory it was read from, held open
    velquor::FileStamp FileStamp; ///< what the file was when it was read, and a hash of its bytes
    ConversionResult result; ///< what the conversion gave; its result text made when first asked for
    RunSettings settings;    ///< the run settings it was decoded with, which its result text is laid out in
};

} // namespace velquor
