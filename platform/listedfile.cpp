/*
 * Passes each read straight to readRegularFile, whose size limit and refusals therefore apply
 * unchanged.
 */
#include "listedfile.h"

#include "files.h"

namespace velquor {

ReadStatus ListedFile::readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                                FileIdentity &identity)
{
    return readRegularFile(path, maxBytes, bytes, identity);
}

} // namespace velquor
