#pragma once

// Listing a directory's entries the way the file list shows them: case-blind by name, with
// hidden entries left out. QtCore only, so the command-line export lists with it too.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace velquor {

/// Which entries a listing keeps.
enum class Entries {
    Listed,       ///< what the file list shows: regular files and links to anything but a directory
    RegularFiles, ///< regular files, links followed
    Directories,  ///< directories themselves, not links to them
    Folders,      ///< directories and links to them: what the directory list shows
};

/// The names of the entries of `path` that are not hidden and are of the kind asked, sorted
/// without regard to letter case; empty when the directory cannot be read, and then
/// `error`, when given, is set to the system's error number (0 otherwise).
QStringList sortedNames(const QString &path, Entries kind = Entries::Listed, int *error = nullptr);

/// A directory read as sortedNames reads it, handed on while it is read: `batch` gets the
/// names of the entries of `kind` a few hundred at a time, in the directory's order, so that
/// work on them can begin before the reading ends. Numbered from 0 in the order handed out,
/// the names are given back in `order` as sortedNames sorts them. With an error, nothing is
/// given back (some batches may have been handed out).
struct StreamedNames {
    std::vector<std::uint32_t> order;
    QStringList subdirectories; ///< when asked for: as Entries::Directories, sorted
};
StreamedNames streamNames(const QString &path, Entries kind, bool withSubdirectories,
                          const std::function<void(QStringList names)> &batch, int *error = nullptr);

/// What the file list and the directory list show of `path`, from one reading of it.
struct FolderListing {
    QStringList files;   ///< as Entries::Listed
    QStringList folders; ///< as Entries::Folders
};
FolderListing listFolder(const QString &path, int *error = nullptr);

} // namespace velquor
