#pragma once

// The export's reference: what a plain C++ program that a user could write in an afternoon
// does with a folder of forms. Nothing of Velquor's is used.

#include <string>

namespace velquor::bench {

/// Exports the regular files of `folder` as JSON Lines into `output` on `threads` threads:
/// readdir and a case-blind sort, chunks of 32 handed out by one atomic counter, openat,
/// read and close on each thread, a naive decode, each chunk written in order as it is done,
/// into a temporary that is synced and renamed over `output`, as the export replaces its output.
/// Seconds taken, or a negative number when it failed.
double plainReaderExport(const std::string &folder, int threads, const std::string &output);

} // namespace velquor::bench
