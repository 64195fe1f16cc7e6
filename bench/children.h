#pragma once

// Measurements that need a fresh process: the benchmark starts this program again with a flag.

namespace velquor::bench {

inline constexpr const char *kPeakChildFlag = "--peak-memory-child";
inline constexpr const char *kShownChildFlag = "--start-and-quit";

/// One 16 MiB run of the core; prints its peak memory above the baseline in KiB.
int peakMemoryChild();
/// Starts the window, waits until it is shown, and ends.
int startAndQuit(int argc, char **argv);

} // namespace velquor::bench
