#pragma once

// The files an export reads, found from the paths it is given, in the order they are
// written.

#include "conversion.h"
#include "export.h"
#include "files.h"
#include "listing.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>

namespace velquor::exporting {

// Files to export, of one directory: what a thread decodes in one go.
struct Chunk {
    QString directory; ///< where the files are, as the command line named it
    QStringList names;
    QString named;        ///< a file named on the command line, shown as it was named
    QStringList problems; ///< said before the files: a directory that could not be read
};

// The files the paths name, a directory at a time: a directory's files as the file list
// shows them, then, when asked, each of its subdirectories in turn. A directory that cannot
// be read is a problem of the chunk that stands in its place.
class JobSource {
public:
    JobSource(const QStringList &paths, bool recursive) : paths_(paths), recursive_(recursive) {}

    // The next files, at most `most` of them; false when there are none left.
    bool next(Chunk &chunk, qsizetype most)
    {
        while (nextName_ >= names_.size()) {
            QString directory;
            if (!directories_.empty()) {
                directory = directories_.front();
                directories_.pop_front();
            } else if (nextPath_ < paths_.size()) {
                const QString path = paths_[nextPath_++];
                if (path == kStandardInputPath || kindOf(path) != FileKind::Directory) {
                    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                    chunk = {slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1)),
                             {path.mid(slash + 1)}, path, {}};
                    return true;
                }
                directory = path;
            } else {
                return false;
            }
            if (const int error = listDirectory(directory)) {
                chunk = {directory, {}, {}, {directory + QStringLiteral(": ") + errorText(error)}};
                return true;
            }
        }
        const qsizetype count = std::min(most, names_.size() - nextName_);
        chunk = {directory_, names_.mid(nextName_, count), {}, {}};
        nextName_ += count;
        return true;
    }

private:
    // Lists `directory`; the error number when it cannot be read, else 0.
    int listDirectory(const QString &directory)
    {
        directory_ = directory;
        nextName_ = 0;
        int error = 0;
        names_ = sortedNames(directory, Entries::Listed, &error);
        if (error)
            return error;
        if (recursive_) {
            const QStringList subdirectories = sortedNames(directory, Entries::Directories, &error);
            if (error)
                return error;
            // Depth first: the subdirectories come before the directories still waiting.
            for (auto it = subdirectories.crbegin(); it != subdirectories.crend(); ++it)
                directories_.push_front(joinPath(directory, *it));
        }
        return 0;
    }

    const QStringList paths_;
    const bool recursive_;
    qsizetype nextPath_ = 0;
    QString directory_;
    QStringList names_;
    qsizetype nextName_ = 0;
    std::deque<QString> directories_;
};

} // namespace velquor::exporting
