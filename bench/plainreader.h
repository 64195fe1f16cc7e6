#pragma once

// The export's reference: what a plain C++ program that a user could write in an afternoon
// does with a folder of forms. Nothing of Velquor's is used.

#include <string>
#include <vector>

namespace velquor::bench {

/// Exports the regular files of `folder` as JSON Lines into `output` on `threads` threads:
/// readdir and a case-blind sort, chunks of 32 handed out by one atomic counter, openat,
/// read and close on each thread, a naive decode, each chunk written in order as it is done,
/// into a temporary that is synced and renamed over `output`, as the export replaces its output.
/// Seconds taken, or a negative number when it failed.
double plainReaderExport(const std::string &folder, int threads, const std::string &output);

/// Finds the regular files of `folder` whose decoded questions or answers hold `needle`
/// (ASCII, lower case), ignoring ASCII letter case, on `threads` threads: listed, sorted and
/// read as plainReaderExport reads them, each field decoded naively, lower-cased and searched.
/// Seconds taken, or a negative number when it failed; `found` gets the names in order.
double plainReaderFilter(const std::string &folder, int threads, const std::string &needle,
                         std::vector<std::string> &found);

} // namespace velquor::bench
