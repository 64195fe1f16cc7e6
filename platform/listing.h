#pragma once

// Listing a directory's entries the way the file list shows them: case-blind by name, with
// hidden entries left out. QtCore only, so the command-line export lists with it too.

#include <QString>
#include <QStringList>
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

/// For a caller that starts on a directory's files while it is still being read: `seen` is
/// handed the names, a batch at a time, in the order the directory gives them; `readOrder`
/// then holds, for each name as sorted, its place in that order.
struct ListingWatch {
    std::function<void(const QStringList &names)> seen;
    std::vector<qsizetype> readOrder;
};

/// The names of the entries of `path` that are not hidden and are of the kind asked, sorted
/// without regard to letter case; empty when the directory cannot be read, and then
/// `error`, when given, is set to the system's error number (0 otherwise).
QStringList sortedNames(const QString &path, Entries kind = Entries::Listed, int *error = nullptr,
                        ListingWatch *watch = nullptr);

/// What the file list and the directory list show of `path`, from one reading of it; with
/// `folders` Entries::Directories, its files and the subdirectories a recursive export enters.
struct FolderListing {
    QStringList files;   ///< as Entries::Listed
    QStringList folders; ///< as `folders`
};
/// `watch`, when given, watches the files.
FolderListing listFolder(const QString &path, int *error = nullptr, Entries folders = Entries::Folders,
                         ListingWatch *watch = nullptr);

} // namespace velquor
