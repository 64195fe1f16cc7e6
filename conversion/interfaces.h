#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace velquor {

/// One row of the decoded view: a question and its answer, UTF-8, in the letter case in force.
struct ShownPair {
    QByteArray question;
    QByteArray answer;
};

/// The window's cells that a decoding run writes. Texts are UTF-8.
class ViewCells {
public:
    virtual ~ViewCells() = default;
    /// The rows of the two columns, in file order; the view keeps each row level itself.
    virtual void setPairs(std::vector<ShownPair> pairs) = 0;
    virtual void setDisplayText(const QByteArray &utf8) = 0;  ///< the unconverted view
    virtual void setProgress(int percent) = 0;                ///< 0 to 100
    virtual void EnableIcon() = 0;                            ///< result commands on
    virtual void DisableIcon() = 0; ///< result commands off, both columns emptied
};

/// Why a file could not be read.
enum class ReadStatus { Ok, CannotOpen, TooLarge };

/// What tells one version of a file on disk from another: a file that was replaced, rewritten
/// or touched since it was read no longer has the identity it was read with.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1; ///< -1: no file
    std::int64_t modifiedNs = 0;

    bool isValid() const { return size >= 0; }
    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};

/// The file chosen in the browsing lists, and reading it.
class FileSource {
public:
    virtual ~FileSource() = default;
    virtual QString directoryPath() = 0;    ///< the directory list's path
    virtual QString selectedFileName() = 0; ///< the file list's selection, or empty
    /// Reads the whole of `path` into `bytes`, unless it is larger than `maxBytes` or is no
    /// regular file; `identity` is that of the file the bytes came from.
    virtual ReadStatus readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                                FileIdentity &identity) = 0;
};

} // namespace velquor
