#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace velquor {

/// The window's cells that a decoding run writes. Texts are UTF-8.
class ViewCells {
public:
    virtual ~ViewCells() = default;
    virtual void setQuestionText(const QByteArray &utf8) = 0; ///< the question column
    virtual void setAnswerText(const QByteArray &utf8) = 0;   ///< the answer column
    virtual void setDisplayText(const QByteArray &utf8) = 0;  ///< the unconverted view
    virtual void setProgress(int percent) = 0;                ///< 0 to 100
    virtual void EnableIcon() = 0;                            ///< result commands on
    virtual void DisableIcon() = 0; ///< result commands off, both columns emptied
};

/// The two columns the composition levels against each other.
enum class Column { Question, Answer };

/// How the window's text boxes lay out text.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    /// Visual lines `utf8` takes when wrapped in `column` at its current font and width
    /// (at least 1, also for the empty text).
    virtual int lineCount(const QByteArray &utf8, Column column) = 0;
    /// Width in pixels of `utf8` drawn on one line in the window's font.
    virtual int textWidth(const QByteArray &utf8) = 0;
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
