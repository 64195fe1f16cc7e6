#include "export.h"

#include "files.h"
#include "listing.h"
#include "textcodec.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velquor {
namespace {

// One file to export: where the decoding reads it, and the name the output gives it.
struct Job {
    QString directory;
    QString name;
    QString shown; ///< the path as the command line named it
};

// What one file gave: its output bytes, or for CSV its column keys and cells.
struct Result {
    bool valid = false;
    QString shown;
    QByteArray bytes;                  ///< text or JSON Lines output; for CSV the file field
    std::vector<QByteArray> keys;      ///< CSV: each field's column key
    std::vector<QByteArray> cells;     ///< CSV: each answer as a field
    qint64 size() const
    {
        qint64 n = bytes.size();
        for (const QByteArray &cell : cells)
            n += cell.size();
        return n;
    }
};

// The files the paths name, a directory at a time: a directory's regular files in the file
// list's order, then, when asked, each of its subdirectories in turn.
class JobSource {
public:
    JobSource(const QStringList &paths, bool recursive) : paths_(paths), recursive_(recursive) {}

    bool next(Job &job)
    {
        while (files_.empty()) {
            if (!directories_.empty()) {
                const QString directory = directories_.front();
                directories_.pop_front();
                listDirectory(directory);
            } else if (nextPath_ < paths_.size()) {
                const QString path = paths_[nextPath_++];
                if (QFileInfo(path).isDir()) {
                    listDirectory(path);
                } else {
                    const QFileInfo file(path);
                    files_.push_back({file.path(), file.fileName(), path});
                }
            } else {
                return false;
            }
        }
        job = std::move(files_.front());
        files_.pop_front();
        return true;
    }

private:
    void listDirectory(const QString &directory)
    {
        for (const QString &name : sortedNames(directory, Entries::RegularFiles))
            files_.push_back({directory, name, joinPath(directory, name)});
        if (recursive_) {
            const QStringList subdirectories = sortedNames(directory, Entries::Directories);
            // Depth first: the subdirectories come before the directories still waiting.
            for (auto it = subdirectories.crbegin(); it != subdirectories.crend(); ++it)
                directories_.push_front(joinPath(directory, *it));
        }
    }

    const QStringList paths_;
    const bool recursive_;
    qsizetype nextPath_ = 0;
    std::deque<Job> files_;
    std::deque<QString> directories_;
};

// The window's view and dialogs, as a run without a window has them: nothing is shown.
class NoView : public ViewCells {
public:
    void setPairs(std::vector<ShownPair>) override {}
    void setDisplayText(const QByteArray &) override {}
    void setProgress(int) override {}
    void EnableIcon() override {}
    void DisableIcon() override {}
};

class NoDialogs : public Dialogs {
public:
    MessageResult messageBox(const QString &, MessageButtons, const QString &) override
    {
        return MessageResult::Ok; // the caller reports the invalid file itself
    }
    QString inputBox(const QString &, const QString &) override { return {}; }
    std::optional<ColourValue> chooseColour(ColourValue) override { return std::nullopt; }
    bool choosePrinter(QPrinter &) override { return false; }
    void showHelp(const QString &) override {}
};

// The one file a decoding run reads, named by the job at hand.
class JobFile : public FileSource {
public:
    QString directory;
    QString name;
    QString directoryPath() override { return directory; }
    QString selectedFileName() override { return name; }
    ReadStatus readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                        FileIdentity &identity) override
    {
        return readRegularFile(path, maxBytes, bytes, identity);
    }
};

QByteArray inCase(const QByteArray &text, LetterCase letterCase)
{
    switch (letterCase) {
    case LetterCase::Upper:
        return upperCase(text);
    case LetterCase::Lower:
        return lowerCase(text);
    case LetterCase::Mixed:
        break;
    }
    return text;
}

// One thread's decoding: its own conversion, as the window's, run once per file.
class Decoder {
public:
    Decoder(const ExportOptions &options, bool headers)
        : options_(options), headers_(headers), conversion_(view_, file_, dialogs_)
    {
        conversion_.AnswersOnly = options.answersOnly ? kTrue : kFalse;
        conversion_.UpperCaseOnly = options.letterCase == LetterCase::Upper ? kTrue : kFalse;
        conversion_.LowerCaseOnly = options.letterCase == LetterCase::Lower ? kTrue : kFalse;
    }

    Result run(const Job &job)
    {
        Result result;
        result.shown = job.shown;
        file_.directory = job.directory;
        file_.name = job.name;
        conversion_.clearPairs();
        if (!conversion_.ReadLines())
            return result;
        result.valid = true;
        if (options_.format == ExportFormat::Text) {
            conversion_.applyCaseToResult();
            result.bytes = headers_ ? "==> " + job.shown.toUtf8() + " <==\r\n" + conversion_.Resu
                                    : conversion_.Resu;
            return result;
        }
        FieldList fields;
        fields.reserve(std::size_t(conversion_.shownPairs()));
        for (int i = 0; i < conversion_.shownPairs(); ++i)
            fields.emplace_back(inCase(conversion_.Questions[std::size_t(i)], options_.letterCase),
                                inCase(conversion_.Answers[std::size_t(i)], options_.letterCase));
        if (options_.format == ExportFormat::JsonLines) {
            result.bytes = jsonLine(job.shown, fields);
        } else {
            result.bytes = csvField(job.shown.toUtf8());
            result.keys = columnKeys(fields);
            result.cells.reserve(fields.size());
            for (const auto &field : fields)
                result.cells.push_back(csvField(field.second));
        }
        return result;
    }

private:
    const ExportOptions &options_;
    const bool headers_;
    NoView view_;
    NoDialogs dialogs_;
    JobFile file_;
    Conversion conversion_;
};

// The output: standard output, or a file replaced only once the whole export stands in its
// temporary copy. Written in large pieces.
class Output {
public:
    explicit Output(const QString &path) : path_(path) {}

    bool open()
    {
        if (path_.isEmpty())
            return stdout_.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
        if (isSpecialFile(path_))
            return false;
        file_ = std::make_unique<QSaveFile>(path_);
        return file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    void write(const QByteArray &bytes)
    {
        buffer_ += bytes;
        if (buffer_.size() >= kPiece)
            flush();
    }

    bool finish()
    {
        flush();
        if (!file_)
            return ok_;
        if (!ok_) {
            file_->cancelWriting();
            return false;
        }
        return file_->commit();
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    void flush()
    {
        if (buffer_.isEmpty())
            return;
        QIODevice &device = file_ ? static_cast<QIODevice &>(*file_) : stdout_;
        ok_ = ok_ && device.write(buffer_) == buffer_.size();
        buffer_.clear();
    }

    const QString path_;
    QFile stdout_;
    std::unique_ptr<QSaveFile> file_;
    QByteArray buffer_;
    bool ok_ = true;
};

// The rows of a CSV export wait in a temporary file until the last file has named its columns.
class CsvSpool {
public:
    bool open() { return spool_.open(); }

    void add(CsvColumns &columns, Result &result)
    {
        const std::vector<int> numbers = columns.place(result.keys);
        std::vector<std::pair<int, QByteArray>> cells;
        cells.reserve(numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            cells.emplace_back(numbers[i], std::move(result.cells[i]));
        QByteArray row = csvRow(result.bytes, std::move(cells), columns.count());
        row.chop(2); // the line end follows the empty cells of later columns
        QDataStream stream(&spool_);
        stream << qint32(columns.count()) << row;
        ok_ = ok_ && stream.status() == QDataStream::Ok;
    }

    // Writes the header and every row, each with the cells of the columns named after it.
    bool replay(const CsvColumns &columns, Output &output)
    {
        if (!ok_ || !spool_.flush() || !spool_.seek(0))
            return false;
        output.write(columns.header());
        QDataStream stream(&spool_);
        while (!stream.atEnd()) {
            qint32 width = 0;
            QByteArray row;
            stream >> width >> row;
            if (stream.status() != QDataStream::Ok)
                return false;
            row.append(qsizetype(columns.count() - width), ',');
            row += "\r\n";
            output.write(row);
        }
        return true;
    }

private:
    QTemporaryFile spool_;
    bool ok_ = true;
};

// Hands the results to the output in the order of the files, whichever thread decoded them.
class Writer {
public:
    Writer(const ExportOptions &options, Output &output, const ExportReport &report, CsvSpool *spool)
        : options_(options), output_(output), report_(report), spool_(spool)
    {
    }

    void take(Result &result)
    {
        ++files_;
        if (!result.valid) {
            anyInvalid_ = true;
            report_.problem(result.shown + QStringLiteral(": ") + kInvalidFileMessage);
        } else if (spool_) {
            spool_->add(columns_, result);
        } else {
            if (options_.format == ExportFormat::Text && written_++ > 0)
                output_.write(QByteArrayLiteral("\r\n")); // a blank line between files
            output_.write(result.bytes);
        }
        if (report_.progress && files_ % 256 == 0)
            report_.progress(files_);
    }

    bool finish()
    {
        if (report_.progress)
            report_.progress(files_);
        return !spool_ || spool_->replay(columns_, output_);
    }

    bool anyInvalid() const { return anyInvalid_; }

private:
    const ExportOptions &options_;
    Output &output_;
    const ExportReport &report_;
    CsvSpool *const spool_;
    CsvColumns columns_;
    qint64 files_ = 0;
    qint64 written_ = 0;
    bool anyInvalid_ = false;
};

// Files decoded by a pool of threads and handed back in their order. At most `filesAhead`
// files are on their way, and threads pause while finished output waits beyond `bytesAhead`,
// so memory stays bounded however many files there are.
class ParallelRun {
public:
    ParallelRun(int threads, const ExportOptions &options, bool headers, Writer &writer)
        : window_(std::max(1, options.filesAhead)), budget_(options.bytesAhead),
          ring_(std::size_t(window_)), writer_(writer)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, &options, headers] { work(options, headers); });
    }

    ~ParallelRun()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        work_.notify_all();
        writtenOut_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    void add(Job job)
    {
        batch_.push_back(std::move(job));
        if (batch_.size() >= kBatch)
            submit();
    }

    void finish()
    {
        submit();
        std::unique_lock<std::mutex> lock(mutex_);
        while (written_ < submitted_)
            hand(lock, true);
    }

private:
    static constexpr std::size_t kBatch = 64; ///< jobs queued under one lock
    static constexpr std::size_t kClaim = 8;  ///< jobs a thread takes under one lock

    struct Slot {
        bool ready = false;
        Result result;
    };

    void submit()
    {
        if (batch_.empty())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        for (Job &job : batch_) {
            while (submitted_ - written_ >= window_) {
                if (idle_)
                    work_.notify_all(); // the jobs queued so far, the head among them
                hand(lock, true);
            }
            queue_.emplace_back(submitted_++, std::move(job));
        }
        batch_.clear();
        if (idle_)
            work_.notify_all();
        hand(lock, false);
    }

    // Gives the writer the finished results at the head, in order; with `wait`, once the head
    // is finished. The writer runs outside the lock.
    void hand(std::unique_lock<std::mutex> &lock, bool wait)
    {
        if (wait) {
            waiting_ = true;
            done_.wait(lock, [this] { return ring_[std::size_t(written_ % window_)].ready; });
            waiting_ = false;
        }
        std::vector<Result> ready;
        while (written_ < submitted_) {
            Slot &slot = ring_[std::size_t(written_ % window_)];
            if (!slot.ready)
                break;
            pending_ -= slot.result.size();
            ready.push_back(std::move(slot.result));
            slot = Slot();
            ++written_;
        }
        if (ready.empty())
            return;
        writtenOut_.notify_all();
        lock.unlock();
        for (Result &result : ready)
            writer_.take(result);
        lock.lock();
    }

    void work(const ExportOptions &options, bool headers)
    {
        Decoder decoder(options, headers);
        std::vector<std::pair<qint64, Job>> mine;
        std::vector<Result> results;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            writtenOut_.wait(lock, [this] { return pending_ <= budget_ || closing_; });
            ++idle_;
            work_.wait(lock, [this] { return !queue_.empty() || closing_; });
            --idle_;
            if (queue_.empty())
                return;
            for (std::size_t i = 0; i < kClaim && !queue_.empty(); ++i) {
                mine.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            lock.unlock();
            for (const auto &entry : mine)
                results.push_back(decoder.run(entry.second));
            lock.lock();
            for (std::size_t i = 0; i < mine.size(); ++i) {
                pending_ += results[i].size();
                Slot &slot = ring_[std::size_t(mine[i].first % window_)];
                slot.result = std::move(results[i]);
                slot.ready = true;
            }
            mine.clear();
            results.clear();
            if (waiting_ && ring_[std::size_t(written_ % window_)].ready)
                done_.notify_one();
        }
    }

    const qint64 window_;
    const qint64 budget_;
    std::mutex mutex_;
    std::condition_variable work_;   ///< jobs queued, or closing
    std::condition_variable done_;   ///< the head's result is finished
    std::condition_variable writtenOut_; ///< results were written
    std::deque<std::pair<qint64, Job>> queue_;
    std::vector<Slot> ring_;
    qint64 submitted_ = 0;
    qint64 written_ = 0;
    qint64 pending_ = 0; ///< bytes of finished results not yet written
    int idle_ = 0;
    bool waiting_ = false;
    bool closing_ = false;
    std::vector<Job> batch_;
    std::vector<std::thread> threads_;
    Writer &writer_;
};

} // namespace

int exportFiles(const ExportOptions &options, const ExportReport &report)
{
    for (const QString &path : options.paths) {
        if (!QFileInfo::exists(path)) {
            report.problem(path + QStringLiteral(": No such file or directory"));
            return kExitUsage;
        }
    }
    // Several texts are told apart by a heading each; one file's text stands as it is.
    const bool headers = options.format == ExportFormat::Text &&
                         !(options.paths.size() == 1 && !QFileInfo(options.paths.first()).isDir());

    Output output(options.output);
    if (!output.open()) {
        report.problem(options.output + QStringLiteral(": cannot be written"));
        return kExitUsage;
    }
    std::unique_ptr<CsvSpool> spool;
    if (options.format == ExportFormat::Csv) {
        spool = std::make_unique<CsvSpool>();
        if (!spool->open()) {
            report.problem(QStringLiteral("no room for a temporary file"));
            return kExitUsage;
        }
    }
    Writer writer(options, output, report, spool.get());
    JobSource jobs(options.paths, options.recursive);
    const int threads = options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
    Job job;
    if (threads == 1) {
        Decoder decoder(options, headers);
        while (jobs.next(job)) {
            Result result = decoder.run(job);
            writer.take(result);
        }
    } else {
        ParallelRun run(threads, options, headers, writer);
        while (jobs.next(job))
            run.add(std::move(job));
        run.finish();
    }
    const bool written = writer.finish() && output.finish();
    if (!written) {
        report.problem((options.output.isEmpty() ? QStringLiteral("standard output") : options.output) +
                       QStringLiteral(": the export could not be written"));
        return kExitUsage;
    }
    return writer.anyInvalid() ? kExitInvalidFiles : kExitOk;
}

} // namespace velquor
