#pragma once

// The paths an export is given, one at a time: those named on the command line, or those a
// list file holds, read as the stream it may be (a pipe, standard input, a list that never
// ends) in bounded memory.

#include "files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <deque>

namespace velquor::engine {

/// One entry of the paths: a path, or in its place the problem of an entry that is none.
struct SourcedPath {
    QString path;
    QString problem;
};

class PathSource {
public:
    virtual ~PathSource() = default;
    /// The next entry; false at the end.
    virtual bool next(SourcedPath &entry) = 0;
    /// Whether the paths are exactly one path, then `only` (reading ahead as far as it takes
    /// to know).
    virtual bool single(QString &only) = 0;
    /// Whether next() would answer at once, without waiting for more of its input: a job
    /// gathers such paths into one run, never waiting for a path while files wait for it.
    virtual bool atHand() const { return false; }
};

/// The paths named on the command line.
class NamedPaths : public PathSource {
public:
    explicit NamedPaths(const QStringList &paths) : paths_(paths) {}
    bool next(SourcedPath &entry) override;
    bool atHand() const override { return true; }
    bool single(QString &only) override
    {
        only = paths_.value(0);
        return paths_.size() == 1;
    }

private:
    const QStringList paths_;
    qsizetype next_ = 0;
};

/// The paths of a list, each ended by `separator` (the last one may go without): read a piece
/// at a time, however long the list is, each name bounded by the longest path the system
/// opens. An empty line is skipped; an empty name of a NUL-separated list, a name too long,
/// and standard input named in a list read from it are problems, named by their place in the
/// list as LIST:N.
class ListedPaths : public PathSource {
public:
    ListedPaths(const QString &list, char separator) : list_(list), separator_(separator) {}
    ~ListedPaths() override;
    ListedPaths(const ListedPaths &) = delete;
    ListedPaths &operator=(const ListedPaths &) = delete;

    /// Opens the list; false, with error() set, when it cannot be.
    bool open();
    /// The list's own file, when it is a regular file.
    FileIdentity identity() const { return identity_; }
    bool next(SourcedPath &entry) override;
    bool single(QString &only) override;
    bool atHand() const override;
    /// Why the list could not be read to its end, once it could not; empty while it could.
    QString error() const { return error_; }

private:
    bool readEntry(SourcedPath &entry);
    bool fill();

    const QString list_;
    const char separator_;
    int fd_ = -1;
#ifndef Q_OS_UNIX
    QFile file_; ///< where the system has no descriptors to read
#endif
    FileIdentity identity_;
    QByteArray buffer_;
    qsizetype at_ = 0; ///< of `buffer_`, where the entry not yet read starts
    bool ended_ = false;
    bool skipping_ = false; ///< past the bound inside a name too long
    qint64 number_ = 0;     ///< of the entry read last, from 1
    std::deque<SourcedPath> ahead_;
    QString error_;
    bool errorTold_ = false;
};

} // namespace velquor::engine
