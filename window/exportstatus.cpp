#include "exportstatus.h"

#include "files.h"
#include "looks.h"
#include "translation.h"

#include <QHBoxLayout>
#include <QLocale>
#include <algorithm>

namespace velquor {

ExportRun::ExportRun(ExportOptions options, QObject *parent) : QObject(parent), options_(std::move(options))
{
    options_.cancel = &cancel_;
    thread_ = std::thread([this] { run(); });
}

ExportRun::~ExportRun()
{
    cancel_ = true;
    thread_.join();
    // What it posted and the window has not taken yet goes with the object.
}

void ExportRun::run()
{
    // A sorted export reads every file for its keys, then writes them: two steps a file.
    const qint64 files = options_.paths.size();
    const qint64 total = options_.sortQuestion.isEmpty() ? files : 2 * files;
    qint64 base = 0;
    qint64 last = 0;
    Outcome outcome;
    ExportReport report;
    report.problem = [&outcome](const QString &line) {
        if (outcome.problems++ == 0)
            outcome.firstProblem = line; // the rest are counted: a folder of invalid files holds no list of them
        outcome.lastProblem = line;
    };
    report.progress = [&](qint64 done) {
        if (done < last)
            base = files; // the counting began again: the sorted export's second pass
        last = done;
        const qint64 at = std::min(total, base + done);
        QMetaObject::invokeMethod(this, [this, at, total] { Q_EMIT progressed(at, total); }, Qt::QueuedConnection);
    };
    outcome.status = exportFiles(options_, report);
    outcome.end = outcome.status == kExportCancelled ? End::Cancelled
                  : outcome.status == kExitUsage      ? End::Failed
                                                      : End::Written;
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            running_ = false;
            Q_EMIT ended(outcome);
        },
        Qt::QueuedConnection);
}

ExportStatus::ExportStatus(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("ExportStatus"));
    setAccessibleName(windowText("Export shown"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    ExportText = new QLabel(this);
    ExportText->setObjectName(QStringLiteral("ExportText"));
    ExportText->setFont(sansFont(9.75));
    ExportText->setTextFormat(Qt::PlainText); // a file's name is no markup
    ExportProgress = new QProgressBar(this);
    ExportProgress->setObjectName(QStringLiteral("ExportProgress"));
    ExportProgress->setTextVisible(false);
    ExportProgress->setAccessibleName(windowText("Exporting the rows shown"));
    ExportProgress->setFixedWidth(120);
    ExportCancel = new QToolButton(this);
    ExportCancel->setObjectName(QStringLiteral("ExportCancel"));
    ExportCancel->setText(windowText("Cancel"));
    ExportCancel->setAccessibleName(windowText("Cancel the export"));
    ExportCancel->setToolTip(windowText("Cancel the export"));
    layout->addWidget(ExportText, 1);
    layout->addWidget(ExportProgress);
    layout->addWidget(ExportCancel);
    connect(ExportCancel, &QToolButton::clicked, this, &ExportStatus::cancel);
    hide();
}

bool ExportStatus::start(ExportOptions options)
{
    if (running())
        return false;
    const QString &path = options.output;
    shownName_ = shownOnTerminal(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    ExportText->setText(windowText("Exporting to %1…").arg(shownName_));
    ExportText->setToolTip(shownOnTerminal(path));
    ExportProgress->setRange(0, 0); // busy until the first files are counted
    ExportProgress->show();
    ExportCancel->show();
    ExportCancel->setEnabled(true);
    show();
    run_.reset(); // the last run, ended, and anything it posted
    run_ = std::make_unique<ExportRun>(std::move(options));
    connect(run_.get(), &ExportRun::progressed, this, [this](qint64 done, qint64 total) {
        // A bar counts in int: a million files fit, and the share is what shows.
        const int scale = total > (qint64(1) << 30) ? 1024 : 1;
        ExportProgress->setRange(0, int(total / scale));
        ExportProgress->setValue(int(done / scale));
    });
    connect(run_.get(), &ExportRun::ended, this, &ExportStatus::finish);
    return true;
}

void ExportStatus::cancel()
{
    if (!running())
        return;
    run_->cancel();
    ExportCancel->setEnabled(false); // once: the export ends as soon as it can
}

void ExportStatus::finish(const ExportRun::Outcome &outcome)
{
    ExportProgress->hide();
    ExportCancel->hide();
    switch (outcome.end) {
    case ExportRun::End::Written:
        ExportText->setText(outcome.problems == 0
                                ? windowText("Exported to %1").arg(shownName_)
                                : windowText("Exported to %1; %2 left out: %3")
                                      .arg(shownName_, QLocale().toString(outcome.problems),
                                           shownOnTerminal(outcome.firstProblem)));
        break;
    case ExportRun::End::Cancelled:
        ExportText->setText(windowText("Export cancelled: %1 left as it was").arg(shownName_));
        break;
    case ExportRun::End::Failed:
        ExportText->setText(windowText("The rows could not be exported"));
        break;
    }
    Q_EMIT ended(outcome);
}

} // namespace velquor
