#pragma once

// Reading and writing files the careful way: only regular files are read or replaced, a read
// never blocks on a device or a pipe, and a replacement lands whole or not at all.

#include "interfaces.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace velquor {

/// Reads the whole of `path` (links followed) when it is a regular file of at most `maxBytes`.
/// The file is opened without blocking and checked after opening, so a device, a pipe or a
/// file swapped in between is refused; `identity` is that of the file that was read.
ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity);

/// The identity of the file `path` names now, links followed; invalid when there is none.
FileIdentity identityOf(const QString &path);

/// Whether `path` names something other than a regular file (through links): a directory, a
/// device, a pipe. False when nothing stands there, since writing would create a file.
bool isSpecialFile(const QString &path);

/// Gives the calling thread a descriptor table of its own, where the system allows it. Every
/// open and close takes its table's lock, so threads that each open thousands of files would
/// otherwise queue on the one lock of the process. Only for a thread that closes every file
/// it opens and hands no descriptor to another.
void useOwnDescriptorTable();

/// Writes `contents` to `path` through a temporary file that takes its place only once it is
/// complete; a link is followed to its target. Refuses targets that are no regular files.
bool replaceFile(const QString &path, const QByteArray &contents);

} // namespace velquor
