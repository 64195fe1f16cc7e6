#pragma once

// Measurements that need a fresh process: the benchmark starts this program again with a flag.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace velquor::bench {

inline constexpr const char *kPeakChildFlag = "--peak-memory-child";
inline constexpr const char *kShownChildFlag = "--start-and-quit";
/// The settings file the started window reads, written by the benchmark before the start.
inline constexpr const char *kStartSettingsVariable = "VELQUOR_BENCH_START_SETTINGS";
inline constexpr const char *kWindowPeakChildFlag = "--window-peak-memory-child";
/// The fields of the window's 16 MiB file, when not 100; and, set, the memory held after the
/// click instead of its peak.
inline constexpr const char *kWindowFieldsVariable = "VELQUOR_BENCH_FIELDS";
inline constexpr const char *kWindowMemoryAfterVariable = "VELQUOR_BENCH_MEMORY_AFTER";
inline constexpr const char *kExportPeakChildFlag = "--export-peak-memory-child";
inline constexpr const char *kFilterMemoryChildFlag = "--filter-memory-child";
inline constexpr const char *kScreenEchoChildFlag = "--screen-echo-child";
/// Which field the screen's echo child types into: "find" or "filter".
inline constexpr const char *kScreenEchoFieldVariable = "VELQUOR_BENCH_ECHO_FIELD";

/// One 16 MiB run of the core; prints its peak memory above the baseline in KiB.
int peakMemoryChild();
/// Starts the window as the program does, its settings read from kStartSettingsVariable's
/// file, waits until it is shown, and ends.
int startAndQuit(int argc, char **argv);
/// Shows the window, clicks a 16 MiB file; prints the peak memory above the size before the
/// click, in KiB.
int windowPeakMemoryChild(int argc, char **argv);

/// A window on the folder the parent names in its environment, its filter changed 200 times;
/// prints its memory in KiB: before, after the searches, after the filter is emptied, the peak.
int filterMemoryChild(int argc, char **argv);

/// On the X server of DISPLAY, a window with the filter field (on the forms' folder) or the
/// find field (over one answer of 16 MiB) focused, as kScreenEchoFieldVariable says; types
/// into it as a keyboard does and prints, a line a key, the milliseconds from the key to its
/// character on the screen.
int screenEchoChild(int argc, char **argv);

/// Exports the folder the parent names in its environment; prints the peak RSS in KiB.
int exportPeakChild();

inline constexpr const char *kMillionTableChildFlag = "--million-table-child";
/// A window on the folder of a million files the parent names in its environment, its table
/// read and sorted; prints its memory in KiB (before the table, with every row, the peak by
/// then, sorted, the peak) and its times in milliseconds (every row, the sorts by a number,
/// a text and the name, and the name's reversed).
int millionTableChild(int argc, char **argv);

#ifdef __linux__
/// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1.
long statusKiB(const char *field);
/// Runs this program again with `flag`: the peak in KiB that it prints, or -1 when it failed.
long childPeakKiB(const char *flag);
/// Runs this program again with `flag` and reports the peak it prints beside `fileBytes`.
void measureChildPeak(benchmark::State &state, const char *flag, std::int64_t fileBytes);
#endif

} // namespace velquor::bench
