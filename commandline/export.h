#pragma once

// The headless export: whole folders of form-result files decoded on every core, by the same
// conversion the window runs, and written as one stream of text, CSV, JSON Lines or the
// names of the files kept.

#include "conversion.h"
#include "fieldchoice.h"
#include "folderjob.h"
#include "formats.h"
#include "query.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace velquor {


struct ExportOptions {
    ExportFormat format = ExportFormat::Text;
    QString output;                         ///< the file to replace, or empty for standard output
    /// A device or a named pipe given as `output` is written as the stream it is. Off, it is
    /// refused as any output that is no regular file is: no open or write can then wait for
    /// a reader for ever, which a caller that must be able to cancel cannot have.
    bool streamOutput = true;
    bool answersOnly = false;               ///< text: the layout of answers only
    LetterCase letterCase = LetterCase::Mixed;
    bool recursive = false;                 ///< directories' subdirectories too
    QStringList paths;                      ///< files and directories, in the order given; - for standard input
    QString list;                           ///< or else the file that lists them, - for standard input
    char listSeparator = '\n';              ///< what ends each path in `list`
    bool escapeFormulas = true;             ///< CSV: a cell a spreadsheet would run is written after a '
    FieldChoice fields;                     ///< the questions written, in their order; all when empty
    bool repeatedLines = false;             ///< CSV: a question asked again is one cell, an answer a line
    Query query;                            ///< only the files that say all it asks are kept
    /// The questions whose answers are counted, in the order asked, each named whole as the
    /// file's bytes spell it; none: the files are written, not counted.
    QByteArrayList counted;
    /// The question whose answers order the files, named whole as the file's bytes spell it;
    /// empty: the files in the order given and listed.
    QByteArray sortQuestion;
    bool sortDescending = false;
    bool nullSeparated = false;             ///< names: each ended by a NUL, not a line end
    /// Where the files were read, as the argument's bytes: every record says it. None: no
    /// label, which is not the empty one.
    std::optional<QByteArray> label;
    /// CSV and JSON Lines: every path given as its bytes too, not only one that is no UTF-8.
    bool fileBytes = false;
    /// Only the files modified after this time (nanoseconds since the epoch) are exported.
    std::optional<std::int64_t> newerThanNs;
    /// The state file kept from one run to the next, when only the files added or changed since
    /// the last run are exported; empty when every file is.
    QString since;
    /// What the state's run is: its paths and options, which the next run must share.
    QByteArray sinceSignature;
    /// The existing directory the kept files' file parts are saved in; none when empty.
    QString attachments;
    int threads = 0;                        ///< decoding threads; 0: one per core
    /// Once set, the export ends as soon as it can with nothing written (an existing output
    /// and the state left as they were), and exportFiles returns kExportCancelled.
    const std::atomic<bool> *cancel = nullptr;
    /// How far decoding may run ahead of writing: the bytes in flight are those read, decoded,
    /// rendered or waiting to be written. Files are not decoded while their folder is listed
    /// (listAhead off): where the output is most of the work, its writing sets the pace and
    /// cannot begin before the names are sorted; where it is little (names), the outcomes held
    /// ahead lift the peak of a folder of a million small files past what its names need.
    engine::JobRoom room;
    qint64 spoolHeldInMemory = qint64(32) << 20; ///< CSV rows waiting for their header in memory before the scratch file
};

/// Exit codes of the program when it exports or reads its command line.
enum ExitCode { kExitOk = 0, kExitInvalidFiles = 1, kExitUsage = 2 };
/// What exportFiles returns once its options' `cancel` ended it: no exit code, since only a
/// caller that cancels meets it.
constexpr int kExportCancelled = -1;

/// What an export held at most, for the benchmarks and the tests of its bounds.
struct ExportStatistics {
    qint64 peakInFlight = 0; ///< bytes read, decoded, rendered or waiting to be written at once
    qint64 peakWaiting = 0;  ///< bytes of output held in memory at once after that, before they are written
};

/// Where the export reports to: each invalid file, and the progress line.
struct ExportReport {
    std::function<void(const QString &line)> problem; ///< one line, without its line end
    std::function<void(qint64 files)> progress;       ///< files written so far
    ExportStatistics *statistics = nullptr;           ///< filled in at the end, when given
};

/// Sets the process's allocator up for an export: buffers as large as a file stay in the heap
/// when freed, so the next file's (or the next stage's) buffers reuse their pages instead of
/// mapping fresh ones and faulting on every page. Call once, before the export, in a process
/// that does nothing else.
void prepareExportProcess();

/// Exports `options.paths`, or those `options.list` holds, keeping the files its query asks
/// for. A file that is not valid, or a path or file that cannot be read, is reported (an
/// invalid file but in names) and skipped. Without a query: kExitOk, or kExitInvalidFiles
/// when any was. With one, grep's: kExitOk when a file was kept, kExitInvalidFiles when none
/// was, kExitUsage when a path or file could not be read. kExitUsage, with an existing output
/// left as it was and nothing written, when nothing given could be read, the list or the
/// output cannot be opened or written, or the output is a file the export reads.
/// kExportCancelled, with nothing written, once `options.cancel` is set before the output is
/// replaced.
int exportFiles(const ExportOptions &options, const ExportReport &report);

} // namespace velquor
