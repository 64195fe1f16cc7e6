#pragma once

#include "conversion.h"
#include "files.h"

#include <QString>

namespace velquor {

/// The file the columns show: where it was read from, what it was then, and what it gave.
/// Every command that deletes or replaces it first checks that it is still FileStamp's.
struct DecodedFile {
    QString FilePath;        ///< full path of the file decoded
    FileIdentity FileStamp;  ///< the identity the file had when it was read
    ConversionResult result; ///< what the conversion gave
};

} // namespace velquor
