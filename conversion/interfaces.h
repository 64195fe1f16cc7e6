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

/// The file chosen in the browsing lists, and reading it.
class FileSource {
public:
    virtual ~FileSource() = default;
    virtual QString directoryPath() = 0;    ///< the directory list's path
    virtual QString selectedFileName() = 0; ///< the file list's selection, or empty
    /// Reads the whole of `path` into `bytes`, unless it is larger than `maxBytes`.
    virtual ReadStatus readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes) = 0;
};

} // namespace velquor
