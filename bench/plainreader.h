#pragma once

// The export's references: what a plain C++ program that a user could write in an afternoon
// does with a folder of forms, and the floor this machine sets under any such program. Nothing
// of Velquor's is used.

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace velquor::bench {

/// Exports the regular files of `folder` as JSON Lines into `output` on `threads` threads:
/// readdir and a case-blind sort, chunks of 32 handed out by one atomic counter, openat,
/// read and close on each thread, a naive decode, each chunk written in order as it is done,
/// into a temporary that is synced and renamed over `output`, as the export replaces its output.
/// Seconds taken, or a negative number when it failed.
double plainReaderExport(const std::string &folder, int threads, const std::string &output);

/// The parts of the machine's floor for an export of a folder, in seconds.
struct PlainFloor {
    double listing = -1; ///< the folder listed and sorted on one thread
    double reading = -1; ///< meanwhile, every file read and decoded to JSON Lines on the threads
    double writing = -1; ///< then those lines written, synced and renamed over the output
    /// No program can list, read and write the folder faster: the listing and the reading
    /// overlap at best, the writing follows them. Negative when a part failed.
    double seconds() const
    {
        return listing < 0 || reading < 0 || writing < 0 ? -1 : std::max(listing, reading) + writing;
    }
};

/// The floor of an export of `folder` on `threads` threads: the folder listed and sorted on
/// one thread while `threads` others, each with a descriptor table of its own (so that no
/// open or close waits on another thread's), read and decode its files from a listing made
/// before; nothing is written until both are done. A plain reader's threads share one table,
/// which is what a user would write and where it falls behind this floor.
PlainFloor plainReaderFloor(const std::string &folder, int threads, const std::string &output);

/// Finds the regular files of `folder` whose decoded questions or answers hold `needle`
/// (ASCII, lower case), ignoring ASCII letter case, on `threads` threads: listed, sorted and
/// read as plainReaderExport reads them, each field decoded naively, lower-cased and searched.
/// Seconds taken, or a negative number when it failed; `found` gets the names in order.
double plainReaderFilter(const std::string &folder, int threads, const std::string &needle,
                         std::vector<std::string> &found);

/// What `--export names --match TEXT` does, written plainly: the regular files of `folder`,
/// listed, sorted and read as plainReaderExport reads them, each field decoded naively and
/// kept when its question or answer, as UTF-8, holds `text` by
/// QString::contains(text, Qt::CaseInsensitive). Seconds taken, or a negative number when it
/// failed; `found` gets the names in order.
double plainReaderMatch(const std::string &folder, int threads, const QString &text, std::vector<std::string> &found);

/// What `--export names --where QUESTION=TEXT` does, written plainly: as plainReaderMatch, the
/// files kept where a field's question is `question` by QString::compare(question,
/// Qt::CaseInsensitive) and its answer holds `text` by QString::contains(text, Qt::CaseInsensitive).
double plainReaderWhere(const std::string &folder, int threads, const QString &question, const QString &text,
                        std::vector<std::string> &found);

} // namespace velquor::bench
