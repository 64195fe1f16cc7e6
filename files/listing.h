#pragma once

// Listing a directory's entries the way the file list shows them: case-blind by name, with
// hidden entries left out. QtCore only, so the command-line export lists with it too.

#include <QString>
#include <QStringList>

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

/// What the file list and the directory list show of `path`, from one reading of it; with
/// `folders` Entries::Directories, its files and the subdirectories a recursive export enters.
struct FolderListing {
    QStringList files;   ///< as Entries::Listed
    QStringList folders; ///< as `folders`
};
FolderListing listFolder(const QString &path, int *error = nullptr, Entries folders = Entries::Folders);

} // namespace velquor
