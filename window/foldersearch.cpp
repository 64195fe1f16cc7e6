#include "foldersearch.h"

#include "conversion.h"
#include "files.h"

#include <QThread>
#include <algorithm>

namespace velquor {
namespace {

constexpr qint64 kReportMs = 40; // between reports: the list is shown again at most this often

// What a file gave the search: its name when it matched.
struct Searched {
    QString matched; ///< empty when the file did not match, or could not be read
    qint64 size() const { return 0; }
};

class SearchWorker : public engine::Worker<Searched> {
public:
    explicit SearchWorker(const QString &text) : matcher_(text) {}

    Searched work(const engine::FileTask &task, const ReadAdmission &admit) override
    {
        QByteArray bytes;
        FileIdentity identity;
        if (task.read(kMaxFileBytes, bytes, identity, admit) != ReadStatus::Ok)
            return {};
        const ConversionResult converted = convert(std::move(bytes), RunSettings(), ConversionParts{false, false, false});
        if (!converted.valid() || !matcher_.matches(converted.pairs))
            return {};
        return {task.path.mid(task.path.lastIndexOf(QLatin1Char('/')) + 1)};
    }

private:
    const FilterMatcher matcher_;
};

// Gathers what the files gave and reports it a batch at a time.
class SearchSink : public engine::Sink<Searched> {
public:
    explicit SearchSink(const FolderSearch::Report &report) : report_(report) { sinceReport_.start(); }

    bool take(Searched &made) override
    {
        ++progress_.tested;
        if (!made.matched.isEmpty()) {
            progress_.matched.append(made.matched);
            found_ = true;
        }
        // The first match at once; after it, a few frames apart.
        if ((found_ && !reportedMatch_) || sinceReport_.hasExpired(kReportMs)) {
            reportedMatch_ = reportedMatch_ || found_;
            flush(false);
        }
        return true;
    }

    // A folder that cannot be listed, or is gone, holds nothing to show: the list says so.
    bool problem(const QString &) override { return true; }

    void flush(bool done)
    {
        progress_.done = done;
        report_(std::move(progress_));
        progress_ = FolderSearch::Progress();
        sinceReport_.restart();
    }

private:
    const FolderSearch::Report &report_;
    FolderSearch::Progress progress_;
    QElapsedTimer sinceReport_;
    bool found_ = false;
    bool reportedMatch_ = false;
};

} // namespace

void FolderSearch::run(const QString &folder, const QStringList &names, const QString &text, int threads,
                       const std::atomic<bool> *cancel, const Report &report)
{
    QStringList paths;
    if (names.isEmpty()) {
        paths.append(folder);
    } else {
        paths.reserve(names.size());
        for (const QString &name : names)
            paths.append(joinPath(folder, name));
    }
    engine::NamedPaths source(paths);
    engine::JobOptions options;
    options.threads = threads;
    options.cancel = cancel;
    options.listAhead = true; // the sink only keeps names: the listing is a third of the search
    SearchSink sink(report);
    engine::runJob(source, options, [&text] { return std::make_unique<SearchWorker>(text); }, sink);
    sink.flush(true);
}

FolderSearch::FolderSearch(const QString &folder, const QStringList &names, const QString &text, int threads,
                           Report report)
    : thread_([this, folder, names, text, threads, report = std::move(report)] {
          run(folder, names, text, threads, &cancel_, report);
      })
{
}

FolderSearch::~FolderSearch()
{
    cancel_ = true;
    thread_.join();
}

int FolderSearch::windowThreads()
{
    return std::max(1, QThread::idealThreadCount() - 1);
}

} // namespace velquor
