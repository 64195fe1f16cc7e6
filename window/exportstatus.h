#pragma once

#include "export.h"

#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QToolButton>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

namespace velquor {

/// An export run off the window's thread: exportFiles on a thread of its own, decoding on the
/// folder engine's threads as the command line's export does, within the room its options
/// give. What it reports reaches the window's thread as signals. Cancelled or destroyed, it
/// ends as soon as it can with nothing written; the destructor waits for its thread.
class ExportRun : public QObject {
    Q_OBJECT
public:
    enum class End {
        Written,   ///< the output replaced; some files may have been left out (status 1)
        Cancelled, ///< nothing written, the output as it was
        Failed,    ///< nothing written: the output could not be, or nothing could be read
    };
    struct Outcome {
        End end = End::Failed;
        int status = kExitUsage; ///< what exportFiles returned
        qint64 problems = 0;     ///< lines the export reported: files left out, or why it failed
        QString firstProblem;    ///< the first of them, as the export words it (names unescaped)
        QString lastProblem;     ///< the last: why a failed export gave up, which it says last
    };

    /// Starts exporting at once; the run's own flag takes the place of `options.cancel`.
    explicit ExportRun(ExportOptions options, QObject *parent = nullptr);
    /// Cancels the export and waits for it: nothing it reports arrives after.
    ~ExportRun() override;
    ExportRun(const ExportRun &) = delete;
    ExportRun &operator=(const ExportRun &) = delete;

    /// Asks the export to end with nothing written. Too late once the output is replaced:
    /// the run then ends Written.
    void cancel() { cancel_ = true; }
    /// Until ended() is emitted.
    bool running() const { return running_; }

Q_SIGNALS:
    /// `done` of `total` steps: a file each, twice over for a sorted export (its keys first).
    void progressed(qint64 done, qint64 total);
    /// Once, on the window's thread, when the export has ended.
    void ended(const velquor::ExportRun::Outcome &outcome);

private:
    void run(); // on the run's thread

    ExportOptions options_;
    std::atomic<bool> cancel_{false};
    bool running_ = true; // the window's thread's
    std::thread thread_;  // last: started once the rest is in place
};

/// The status line of Export shown, in the row of "processing file": while an export runs,
/// where to and how far, with Cancel; after it, how it ended. It owns the run, so that
/// closing the window cancels it and leaves nothing written.
class ExportStatus : public QWidget {
    Q_OBJECT
public:
    explicit ExportStatus(QWidget *window);

    QLabel *ExportText;           // "Exporting to a.csv…", then how it ended
    QProgressBar *ExportProgress; // the files exported so far, while it runs
    QToolButton *ExportCancel;    // "Cancel", while it runs

    /// Exports `options` (to `options.output`, which the line names) off the window's thread;
    /// false, nothing started, while another runs.
    bool start(ExportOptions options);
    bool running() const { return run_ && run_->running(); }
    /// Cancels the export under way, if any; ended() follows.
    void cancel();

Q_SIGNALS:
    /// The export ended, the line saying how.
    void ended(const velquor::ExportRun::Outcome &outcome);

private:
    void finish(const ExportRun::Outcome &outcome); // the line says how it ended

    QString shownName_; // the output's name as the line shows it
    std::unique_ptr<ExportRun> run_;
};

} // namespace velquor
