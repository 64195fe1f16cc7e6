#pragma once

// Listing a directory's entries the way the file list shows them: case-blind by name, with
// hidden entries left out. QtCore only, so the command-line export lists with it too.

#include <QByteArray>
#include <QByteArrayView>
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

/// What the file list and the directory list show of `path`, from one reading of it; with
/// `folders` Entries::Directories, its files and the subdirectories a recursive export enters.
struct FolderListing {
    QStringList files;   ///< as Entries::Listed
    QStringList folders; ///< as `folders`
};
FolderListing listFolder(const QString &path, int *error = nullptr, Entries folders = Entries::Folders);

/// Names as the file system's bytes, one after the other in one buffer: what a job over a
/// folder of a million files lists, with no text made per name.
class NameList {
public:
    qsizetype size() const { return qsizetype(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    QByteArrayView operator[](qsizetype i) const
    {
        const std::uint32_t start = i == 0 ? 0 : ends_[std::size_t(i - 1)];
        return {bytes_.constData() + start, qsizetype(ends_[std::size_t(i)] - start)};
    }
    void append(QByteArrayView name)
    {
        bytes_.append(name.data(), name.size());
        ends_.push_back(std::uint32_t(bytes_.size()));
    }
    void reserve(qsizetype names, qsizetype bytes)
    {
        ends_.reserve(std::size_t(names));
        bytes_.reserve(bytes);
    }

private:
    QByteArray bytes_;
    std::vector<std::uint32_t> ends_; ///< where each name ends in `bytes_`
};

/// What a job over `path` needs of it, from one reading: its files as the file list orders
/// them, as bytes, and, when `folders`, the subdirectories a recursive export enters (not
/// links to them).
struct FolderNames {
    NameList files;
    std::vector<std::uint32_t> listedAt; ///< for each of `files`, its place in the order they were listed
    QStringList folders;
};
/// `listed`, when given, is called with each file's name as it is read from the directory,
/// before the names are sorted.
FolderNames listFolderNames(const QString &path, bool folders, int *error = nullptr,
                            const std::function<void(QByteArrayView name)> &listed = {});

} // namespace velquor
