#include "columnsearch.h"

#include <QElapsedTimer>
#include <algorithm>

namespace velquor {
bool findInSlices(const CaselessNeedle &needle, QByteArrayView text, qsizetype sliceBytes,
                  const std::function<void(qsizetype, qsizetype)> &found, const std::function<bool()> &goOn)
{
    const auto all = [&](qsizetype begin, qsizetype end) {
        found(begin, end);
        return true;
    };
    sliceBytes = std::max<qsizetype>(1, sliceBytes);
    if (text.size() <= sliceBytes) {
        needle.find(text, all);
        return true;
    }
    // Each character folds alone, so a slice folds as that part of the whole text does, but
    // where it is cut. A place takes at most four bytes of the text for each byte of the folded
    // needle (no character folds to less than a quarter of its length): a slice searched this
    // far past its end finds whole every place that begins in it, and the cut at its end
    // touches none. The bytes of a character cut at a slice's start begin no place.
    const qsizetype reach = 4 * needle.folded().toUtf8().size();
    const qsizetype size = text.size();
    qsizetype from = 0;
    while (from < size) {
        const qsizetype sliceEnd = std::min(size, from + sliceBytes);
        const qsizetype searchedTo = std::min(size, sliceEnd + reach);
        qsizetype resume = sliceEnd; // past the last place, as the whole text's search goes on
        needle.find(text.sliced(from, searchedTo - from), [&](qsizetype begin, qsizetype end) {
            if (from + begin >= sliceEnd)
                return false; // the next slice's, found again from there
            found(from + begin, from + end);
            resume = std::max(resume, from + end);
            return true;
        });
        from = resume;
        if (from < size && !goOn())
            return false;
    }
    return true;
}

ColumnSearch::ColumnSearch(Reporter reporter) : reporter_(std::move(reporter)) {}

ColumnSearch::~ColumnSearch()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        if (running_)
            *running_ = true;
        for (Job &job : waiting_)
            *job.cancel = true;
    }
    queued_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

quint64 ColumnSearch::start(const QString &text, Subject subject)
{
    Job job;
    job.id = ++started_;
    job.text = text;
    job.subject = std::move(subject);
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_)
            *running_ = true;
        for (Job &before : waiting_)
            *before.cancel = true;
        waiting_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread([this] { serve(); });
    }
    queued_.notify_all();
    return started_;
}

void ColumnSearch::cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        *running_ = true;
    for (Job &job : waiting_)
        *job.cancel = true;
}

void ColumnSearch::serve()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
            if (waiting_.empty())
                return; // closing, and every search told
            job = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = job.cancel;
        }
        run(job);
        std::lock_guard<std::mutex> lock(mutex_);
        running_.reset();
    }
}

void ColumnSearch::run(const Job &job)
{
    Report report;
    report.search = job.id;
    QElapsedTimer sinceReport;
    sinceReport.start();
    bool told = false;
    // Between slices and texts: whether to go on, and what was found so far told, the first
    // place at once and then now and then, so that a long search shows its count rising.
    const auto goOn = [&] {
        if (*job.cancel)
            return false;
        if (!report.places.empty() && (!told || sinceReport.hasExpired(kReportMs))) {
            told = true;
            reporter_(std::move(report));
            report = Report();
            report.search = job.id;
            sinceReport.restart();
        }
        return true;
    };
    bool complete = !*job.cancel;
    const CaselessNeedle needle(complete ? job.text : QString());
    static const Pairs none;
    const Pairs &rows = job.subject.rows ? *job.subject.rows : none;
    for (std::size_t row = 0; complete && !needle.isEmpty() && row < rows.size(); ++row) {
        const struct {
            int side; // as the model numbers its columns
            bool shown;
            const QByteArray &text;
        } sides[] = {{0, job.subject.questions, rows[row].question}, {1, job.subject.answers, rows[row].answer}};
        for (const auto &side : sides) {
            if (!side.shown)
                continue;
            complete = findInSlices(
                           needle, side.text, kSliceBytes,
                           [&](qsizetype begin, qsizetype end) {
                               report.places.push_back({int(row), side.side, begin, end});
                           },
                           goOn) &&
                       goOn();
            if (!complete)
                break;
        }
    }
    report.done = true;
    report.cancelled = !complete;
    reporter_(std::move(report));
}

} // namespace velquor
