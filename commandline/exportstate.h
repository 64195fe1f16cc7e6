#pragma once

// What an export that runs again each day keeps from one run to the next: each file it saw,
// by its path, its identity and a hash of its bytes under a seed of the state's own, so
// that the next run reads only the files whose identity changed and exports only those
// whose bytes did.

#include "files.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace velquor::exporting {

/// A file as a run of the export saw it.
struct StateEntry {
    QString path;
    FileIdentity identity;
    ContentHash contents;
    qsizetype place = -1; ///< the file's line in the last run's state, when it had one
    bool asLast = false;  ///< the same as that line says: the line is written again as it was
};

/// The state file of an incremental export, held by one run at a time from open() to the
/// end of the object. Until commit(), the file keeps what the last run wrote.
class ExportState {
public:
    explicit ExportState(QString path);
    ~ExportState();
    ExportState(const ExportState &) = delete;
    ExportState &operator=(const ExportState &) = delete;

    /// Takes the state for this run, made when there is none, and reads what the last run
    /// wrote when it was a run of the same `signature` (the paths and options). False, with
    /// error() set, when another run holds it or it cannot be read or made.
    bool open(const QByteArray &signature);
    QString error() const { return error_; }
    /// The last run was one of other paths or options than this one's: its files are not
    /// this run's to compare with, and everything is exported again.
    bool otherRun() const { return otherRun_; }

    /// The state file this run holds: no file of the export, and not its output.
    const FileIdentity &identity() const { return identity_; }

    /// The file `path` as the last run saw it; none when it did not. Called on any thread.
    std::optional<StateEntry> last(const QString &path) const;
    /// The hash of `bytes` under the state's seed.
    ContentHash hashOf(const QByteArray &bytes) const;

    /// This run saw the file. Called on one thread, in the order of the files.
    void seen(StateEntry entry);
    /// The files the last run saw and this one did not, in the order it saw them.
    QStringList removed() const;

    /// Replaces the state with this run's, once every byte of it is on disk; false, with
    /// error() set, when it could not be written.
    bool commit();

private:
    QString path_;
    int fd_ = -1; ///< the state file, held locked
    FileIdentity identity_;
    QByteArray signature_;
    std::uint64_t seed_ = 0;
    bool otherRun_ = false;
    QByteArray lastText_; ///< the last run's state as read; its lines are written again when unchanged
    std::vector<StateEntry> lastEntries_;
    std::vector<QByteArrayView> lastLines_; ///< each entry's line in lastText_, its line end included
    QHash<QByteArrayView, qsizetype> lastPlaces_; ///< each path's place, by its base64 in lastText_
    std::vector<StateEntry> now_;
    std::vector<bool> seenLast_;   ///< of the last run's files, those this run saw
    QHash<QString, bool> seenNew_; ///< the files this run saw that the last did not
    QString error_;
};

} // namespace velquor::exporting
