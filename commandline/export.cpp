#include "export.h"

#include "files.h"
#include "listing.h"
#include "textcodec.h"

#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <system_error>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velquor {
namespace {

// Files to export, of one directory: what a thread decodes in one go.
struct Chunk {
    QString directory; ///< where the files are, as the command line named it
    QStringList names;
    QString named;        ///< a file named on the command line, shown as it was named
    QStringList problems; ///< said before the files: a directory that could not be read
};

// What one file gave: its output bytes, or for CSV its column keys and cells.
struct Result {
    bool valid = false;
    QByteArray bytes;                  ///< text or JSON Lines output; for CSV the file field
    std::vector<QByteArray> keys;      ///< CSV: each field's column key
    std::vector<QByteArray> cells;     ///< CSV: each answer as a field
    QByteArray joined;                 ///< CSV: the cells joined by commas
};

// What a chunk gave: the output of its files one after the other, or for CSV each file's
// result; and the files that were not valid, in order.
struct ChunkResult {
    QByteArray bytes;
    std::vector<Result> rows;
    QStringList problems;
    qint64 files = 0;
    qint64 size() const
    {
        qint64 n = bytes.size();
        for (const Result &row : rows) {
            n += row.bytes.size() + row.joined.size();
            for (const QByteArray &cell : row.cells)
                n += cell.size();
        }
        return n;
    }
};

// The files the paths name, a directory at a time: a directory's files as the file list
// shows them, then, when asked, each of its subdirectories in turn. A directory that cannot
// be read is a problem of the chunk that stands in its place.
class JobSource {
public:
    JobSource(const QStringList &paths, bool recursive) : paths_(paths), recursive_(recursive) {}

    // The next files, at most `most` of them; false when there are none left.
    bool next(Chunk &chunk, qsizetype most)
    {
        while (nextName_ >= names_.size()) {
            QString directory;
            if (!directories_.empty()) {
                directory = directories_.front();
                directories_.pop_front();
            } else if (nextPath_ < paths_.size()) {
                const QString path = paths_[nextPath_++];
                if (path == kStandardInputPath || kindOf(path) != FileKind::Directory) {
                    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                    chunk = {slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1)),
                             {path.mid(slash + 1)}, path, {}};
                    return true;
                }
                directory = path;
            } else {
                return false;
            }
            if (const int error = listDirectory(directory)) {
                chunk = {directory, {}, {}, {directory + QStringLiteral(": ") + errorText(error)}};
                return true;
            }
        }
        const qsizetype count = std::min(most, names_.size() - nextName_);
        chunk = {directory_, names_.mid(nextName_, count), {}, {}};
        nextName_ += count;
        return true;
    }

private:
    // Lists `directory`; the error number when it cannot be read, else 0.
    int listDirectory(const QString &directory)
    {
        directory_ = directory;
        nextName_ = 0;
        int error = 0;
        names_ = sortedNames(directory, Entries::Listed, &error);
        if (error)
            return error;
        if (recursive_) {
            const QStringList subdirectories = sortedNames(directory, Entries::Directories, &error);
            if (error)
                return error;
            // Depth first: the subdirectories come before the directories still waiting.
            for (auto it = subdirectories.crbegin(); it != subdirectories.crend(); ++it)
                directories_.push_front(joinPath(directory, *it));
        }
        return 0;
    }

    const QStringList paths_;
    const bool recursive_;
    qsizetype nextPath_ = 0;
    QString directory_;
    QStringList names_;
    qsizetype nextName_ = 0;
    std::deque<QString> directories_;
};

// The output's own file, which no file of the export may be, however it is named; any
// thread that reads it says so here.
struct OutputGuard {
    FileIdentity output;             ///< invalid when the export writes to standard output
    std::atomic<bool> read{false};   ///< a file read was the output
};

// One thread's decoding: each file read, converted by the core, and rendered in the format.
class Decoder {
public:
    Decoder(const ExportOptions &options, bool headers, OutputGuard &guard)
        : options_(options), headers_(headers), guard_(guard)
    {
        settings_.AnswersOnly = options.answersOnly ? kTrue : kFalse;
        settings_.UpperCaseOnly = options.letterCase == LetterCase::Upper ? kTrue : kFalse;
        settings_.LowerCaseOnly = options.letterCase == LetterCase::Lower ? kTrue : kFalse;
        parts_.rawText = false; // no view shows it
        parts_.resultText = options.format == ExportFormat::Text;
        parts_.shownPairs = !parts_.resultText;
    }

    // Decodes every file of `chunk`.
    ChunkResult run(const Chunk &chunk)
    {
        // The thread's own copy: the text shared with other threads is not touched per file.
        const QString directory(chunk.directory.constData(), chunk.directory.size());
        ChunkResult out;
        out.problems = chunk.problems;
        out.files = chunk.names.size();
        for (const QString &name : chunk.names) {
            const QString path = chunk.named.isEmpty() ? joinPath(directory, name) : chunk.named;
            Result result = run(path);
            if (!result.valid)
                out.problems.append(path + QStringLiteral(": ") + kInvalidFileMessage);
            else if (options_.format == ExportFormat::Csv)
                out.rows.push_back(std::move(result));
            else
                out.bytes += result.bytes;
        }
        return out;
    }

private:
    Result run(const QString &path)
    {
        Result result;
        QByteArray bytes;
        FileIdentity identity;
        const ReadStatus read = path == kStandardInputPath ? readStandardInput(kMaxFileBytes, bytes, identity)
                                                           : readRegularFile(path, kMaxFileBytes, bytes, identity);
        if (read != ReadStatus::Ok)
            return result;
        if (identity.isSameFile(guard_.output))
            guard_.read = true;
        ConversionResult converted = convert(bytes, settings_, parts_);
        bytes = QByteArray();
        if (!converted.valid())
            return result;
        result.valid = true;
        if (options_.format == ExportFormat::Text) {
            // Each text after a blank line; the writer drops the first one's. The heading
            // names the file by its own bytes, as a listing in a terminal does.
            result.bytes = headers_ ? "\r\n==> " + nativePath(path) + " <==\r\n" + converted.Resu
                                    : "\r\n" + converted.Resu;
            return result;
        }
        const Pairs &fields = converted.shown;
        const QByteArray file = utf8Of(shownPath(path));
        if (options_.format == ExportFormat::JsonLines) {
            result.bytes = jsonLine(file, fields);
        } else {
            result.bytes = csvCell(file, options_.escapeFormulas);
            // Files of one form ask the same questions: their keys are made once.
            const bool sameQuestions =
                fields.size() == lastQuestions_.size() &&
                std::equal(fields.begin(), fields.end(), lastQuestions_.begin(),
                           [](const Pair &field, const QByteArray &question) { return field.question == question; });
            if (!sameQuestions) {
                lastKeys_ = columnKeys(fields);
                lastQuestions_.clear();
                for (const Pair &field : fields)
                    lastQuestions_.push_back(field.question);
            }
            result.keys = lastKeys_;
            result.cells.reserve(fields.size());
            for (const Pair &field : fields) {
                result.cells.push_back(csvCell(field.answer, options_.escapeFormulas));
                if (result.cells.size() > 1)
                    result.joined += ',';
                result.joined += result.cells.back();
            }
        }
        return result;
    }

    const ExportOptions &options_;
    const bool headers_;
    OutputGuard &guard_;
    RunSettings settings_;
    ConversionParts parts_;
    std::vector<QByteArray> lastQuestions_; ///< CSV: the questions of the file before
    std::vector<QByteArray> lastKeys_;      ///< and their column keys
};

// The output: standard output, every write checked, or a file replaced only once the whole
// export stands in its temporary copy. Written in large pieces.
class Output {
public:
    explicit Output(const QString &path) : path_(path) {}

    bool open()
    {
        if (path_.isEmpty())
            return true;
        file_ = std::make_unique<SaveFile>(path_);
        if (!file_->open()) {
            error_ = file_->errorString();
            return false;
        }
        return true;
    }

    void write(const QByteArray &bytes)
    {
        if (bytes.size() >= kPiece) {
            flush(); // a large piece goes out as it is, not copied into the buffer
            put(bytes);
            return;
        }
        buffer_ += bytes;
        if (buffer_.size() >= kPiece)
            flush();
    }

    /// Writes what is left and closes; false with error() set when any of it failed.
    bool finish()
    {
        flush();
        if (file_) {
            if (!ok_)
                return false;
            if (!file_->commit()) {
                error_ = file_->errorString();
                return false;
            }
            return true;
        }
        return ok_; // the program closes standard output, and checks that too, as it ends
    }

    /// The output as a message names it.
    QString name() const { return path_.isEmpty() ? QStringLiteral("standard output") : path_; }
    QString error() const { return error_; }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    void flush()
    {
        if (buffer_.isEmpty())
            return;
        put(buffer_);
        buffer_.resize(0); // the room stays for the next piece
    }

    void fail(int error)
    {
        if (ok_)
            error_ = errorText(error);
        ok_ = false;
    }

    void put(const QByteArray &bytes)
    {
        if (!ok_)
            return;
        if (file_) {
            if (!file_->write(bytes)) {
                ok_ = false;
                error_ = file_->errorString();
            }
            return;
        }
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
#ifdef Q_OS_UNIX
            const ssize_t n = ::write(1, data, std::size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(n < 0 ? errno : ENOSPC);
#else
            const std::size_t n = std::fwrite(data, 1, std::size_t(left), stdout);
            if (n == 0)
                return fail(errno);
#endif
            data += n;
            left -= qsizetype(n);
        }
    }

    const QString path_;
    std::unique_ptr<SaveFile> file_;
    QByteArray buffer_;
    bool ok_ = true;
    QString error_;
};

// The rows of a CSV export wait in a temporary file until the last file has named its columns.
class CsvSpool {
public:
    bool open() { return spool_.open(); }

    void add(CsvColumns &columns, Result &result)
    {
        const std::vector<int> &numbers = columns.place(result.keys);
        // Most files fill columns that follow one another: their cells stand joined already.
        // Many others fill columns in order with gaps between: the cells go in one by one.
        bool following = !numbers.empty();
        bool ascending = following;
        for (std::size_t i = 1; ascending && i < numbers.size(); ++i) {
            following = following && numbers[i] == numbers[i - 1] + 1;
            ascending = numbers[i] > numbers[i - 1];
        }
        // A record: the columns the row covers and its length, then the row, written in place.
        const qsizetype start = buffer_.size();
        buffer_.append(qsizetype(sizeof(Record)), '\0');
        int width = columns.count();
        if (following) {
            buffer_ += result.bytes;
            buffer_.append(qsizetype(numbers.front() + 1), ',');
            buffer_ += result.joined;
            width = numbers.back() + 1;
        } else if (ascending) {
            buffer_ += result.bytes;
            int column = -1; // the file field's
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                buffer_.append(qsizetype(numbers[i] - column), ',');
                buffer_ += result.cells[i];
                column = numbers[i];
            }
            width = column + 1;
        } else {
            std::vector<std::pair<int, QByteArray>> cells;
            cells.reserve(numbers.size());
            for (std::size_t i = 0; i < numbers.size(); ++i)
                cells.emplace_back(numbers[i], std::move(result.cells[i]));
            const QByteArray row = csvRow(result.bytes, std::move(cells), width);
            buffer_.append(row.constData(), row.size() - 2); // the line end follows the empty cells of later columns
        }
        const Record record = {qint32(width), qint32(buffer_.size() - start - qsizetype(sizeof(Record)))};
        std::memcpy(buffer_.data() + start, &record, sizeof record);
        if (buffer_.size() >= kPiece)
            flush();
    }

    // Writes the header and every row, each with the cells of the columns named after it.
    bool replay(const CsvColumns &columns, Output &output)
    {
        flush();
        if (!ok_ || !spool_.flush() || !spool_.seek(0))
            return false;
        output.write(columns.header());
        // The spool is read and the rows written a piece at a time, not a row at a time.
        QByteArray in;
        qsizetype at = 0; // the next record in `in`
        QByteArray out;
        out.reserve(kPiece + kPiece / 4);
        const qsizetype headerSize = qsizetype(sizeof(Record));
        while (readAhead(in, at, headerSize)) {
            Record record;
            std::memcpy(&record, in.constData() + at, sizeof record);
            if (record.length < 0 || !readAhead(in, at, headerSize + record.length))
                return false;
            out.append(in.constData() + at + headerSize, record.length);
            out.append(qsizetype(columns.count() - record.width), ',');
            out.append("\r\n", 2);
            at += headerSize + record.length;
            if (out.size() >= kPiece) {
                output.write(out);
                out.resize(0);
            }
        }
        output.write(out);
        return at == in.size(); // no record cut short
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    struct Record {
        qint32 width;  ///< the columns the row covers
        qint32 length; ///< the row's bytes, which follow
    };

    // At least `need` bytes of the spool from `at` in `in`, reading a piece or more when they
    // are not; false when the spool ends first.
    bool readAhead(QByteArray &in, qsizetype &at, qsizetype need)
    {
        if (in.size() - at >= need)
            return true;
        in.remove(0, at);
        at = 0;
        const QByteArray more = spool_.read(std::max(need - in.size(), kPiece));
        in += more;
        return in.size() >= need;
    }

    void flush()
    {
        ok_ = ok_ && spool_.write(buffer_) == buffer_.size();
        buffer_.resize(0); // the room stays for the next piece
    }

    QTemporaryFile spool_;
    QByteArray buffer_;
    bool ok_ = true;
};

// Hands the results to the output in the order of the files, whichever thread decoded them.
class Writer {
public:
    Writer(const ExportOptions &options, Output &output, const ExportReport &report, CsvSpool *spool)
        : options_(options), output_(output), report_(report), spool_(spool), columns_(options.escapeFormulas)
    {
    }

    void take(ChunkResult &chunk)
    {
        for (const QString &problem : chunk.problems)
            report_.problem(problem);
        anyInvalid_ = anyInvalid_ || !chunk.problems.isEmpty();
        for (Result &row : chunk.rows)
            spool_->add(columns_, row);
        if (!chunk.bytes.isEmpty()) {
            // Texts are separated by a blank line, which the first one goes without.
            const qsizetype skip = options_.format == ExportFormat::Text && !anyWritten_ ? 2 : 0;
            output_.write(skip ? chunk.bytes.mid(skip) : chunk.bytes);
            anyWritten_ = true;
        }
        files_ += chunk.files;
        if (report_.progress && files_ - lastProgress_ >= 256) {
            lastProgress_ = files_;
            report_.progress(files_);
        }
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
    qint64 lastProgress_ = 0;
    bool anyWritten_ = false;
    bool anyInvalid_ = false;
};

// Chunks of files decoded by a pool of threads and handed back in their order. At most
// `filesAhead` files are on their way, and threads pause while finished output waits beyond
// `bytesAhead`, so memory stays bounded however many files there are.
class ParallelRun {
public:
    ParallelRun(int threads, const ExportOptions &options, bool headers, OutputGuard &guard, Writer &writer)
        : window_(std::max<qint64>(1, options.filesAhead / kChunkFiles)), budget_(options.bytesAhead),
          ring_(std::size_t(window_)), writer_(writer)
    {
        spent_.resize(std::size_t(threads));
        // The system may refuse threads (a limit on processes, no memory for their stacks):
        // then the run goes on with those it has.
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this, &options, headers, &guard, i] {
                    work(options, headers, guard, std::size_t(i));
                });
        } catch (const std::system_error &) {
        }
    }

    /// Threads that were started; with none, the caller decodes on its own thread.
    int threads() const { return int(threads_.size()); }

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

    /// Files of one chunk: few enough that threads share the work evenly, enough that the
    /// writer's part and the locking are small beside the decoding.
    static constexpr qsizetype kChunkFiles = 32;

    void add(Chunk chunk)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (submitted_ - written_ >= window_)
            hand(lock, true);
        queue_.emplace_back(submitted_++, std::move(chunk));
        if (idle_)
            work_.notify_one();
        hand(lock, false);
    }

    void finish()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (written_ < submitted_)
            hand(lock, true);
    }

private:
    struct Slot {
        bool ready = false;
        std::size_t thread = 0; ///< the thread that decoded it, and frees it
        ChunkResult result;
    };

    // Gives the writer the finished chunks at the head, in order; with `wait`, once the head is
    // finished. The writer runs outside the lock.
    void hand(std::unique_lock<std::mutex> &lock, bool wait)
    {
        if (wait) {
            waiting_ = true;
            done_.wait(lock, [this] { return ring_[std::size_t(written_ % window_)].ready; });
            waiting_ = false;
        }
        std::vector<std::pair<std::size_t, ChunkResult>> ready;
        while (written_ < submitted_) {
            Slot &slot = ring_[std::size_t(written_ % window_)];
            if (!slot.ready)
                break;
            pending_ -= slot.result.size();
            ready.emplace_back(slot.thread, std::move(slot.result));
            slot = Slot();
            ++written_;
        }
        if (ready.empty())
            return;
        writtenOut_.notify_all();
        lock.unlock();
        for (auto &entry : ready)
            writer_.take(entry.second);
        lock.lock();
        // Each thread frees what it made: freeing it here would make this thread, which all
        // the others wait for, free every allocation, each under its maker's allocator lock.
        for (auto &entry : ready)
            spent_[entry.first].push_back(std::move(entry.second));
    }

    void work(const ExportOptions &options, bool headers, OutputGuard &guard, std::size_t self)
    {
        useOwnDescriptorTable(); // the files a decoding thread opens are its own alone
        Decoder decoder(options, headers, guard);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            writtenOut_.wait(lock, [this] { return pending_ <= budget_ || closing_; });
            ++idle_;
            work_.wait(lock, [this] { return !queue_.empty() || closing_; });
            --idle_;
            if (queue_.empty())
                return;
            std::pair<qint64, Chunk> mine = std::move(queue_.front());
            queue_.pop_front();
            std::vector<ChunkResult> spent;
            spent.swap(spent_[self]);
            lock.unlock();
            spent.clear();
            ChunkResult result = decoder.run(mine.second);
            mine.second = Chunk(); // the names go on this thread
            lock.lock();
            pending_ += result.size();
            Slot &slot = ring_[std::size_t(mine.first % window_)];
            slot.result = std::move(result);
            slot.thread = self;
            slot.ready = true;
            if (waiting_ && mine.first == written_)
                done_.notify_one();
        }
    }

    const qint64 window_; ///< chunks on their way at most
    const qint64 budget_;
    std::mutex mutex_;
    std::condition_variable work_;       ///< a chunk was queued, or closing
    std::condition_variable done_;       ///< the head's chunk is finished
    std::condition_variable writtenOut_; ///< chunks were written
    std::deque<std::pair<qint64, Chunk>> queue_;
    std::vector<std::vector<ChunkResult>> spent_; ///< written chunks, by the thread that frees them
    std::vector<Slot> ring_;
    qint64 submitted_ = 0;
    qint64 written_ = 0;
    qint64 pending_ = 0; ///< bytes of finished chunks not yet written
    int idle_ = 0;
    bool waiting_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
    Writer &writer_;
};

/// Threads beyond this many per core only wait for one another and for the disk.
constexpr int kThreadsPerCore = 4;

} // namespace

void prepareExportProcess()
{
#if defined(__GLIBC__)
    // Above the largest file, so its buffers come from the heap; trimmed only well beyond
    // what the threads hold at once, so the freed pages are kept for the next buffers.
    mallopt(M_MMAP_THRESHOLD, int(2 * kMaxFileBytes));
    mallopt(M_TRIM_THRESHOLD, int(16 * kMaxFileBytes));
#endif
}

int exportFiles(const ExportOptions &options, const ExportReport &report)
{
    // The output replaces its file at the end: a file to be read would be lost to it.
    OutputGuard guard;
    guard.output = options.output.isEmpty() ? FileIdentity() : identityOf(options.output);
    const QString alsoRead = options.output + QStringLiteral(": is also a file to export");
    for (const QString &path : options.paths) {
        if (path == kStandardInputPath)
            continue;
        if (kindOf(path) == FileKind::Missing) {
            report.problem(path + QStringLiteral(": No such file or directory"));
            return kExitUsage;
        }
        if (identityOf(path).isSameFile(guard.output)) {
            report.problem(alsoRead);
            return kExitUsage;
        }
    }

    Output output(options.output);
    if (!output.open()) {
        report.problem(output.name() + QStringLiteral(": ") + output.error());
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
    // One file named alone is decoded here: threads would only wait for it.
    const bool oneFile = options.paths.size() == 1 && (options.paths.first() == kStandardInputPath ||
                                                       kindOf(options.paths.first()) != FileKind::Directory);
    const int cores = std::max(1, QThread::idealThreadCount());
    const int threads = oneFile ? 1 : std::min(options.threads > 0 ? options.threads : cores, kThreadsPerCore * cores);
    // Several texts are told apart by a heading each; one file's text stands as it is.
    const bool headers = options.format == ExportFormat::Text && !oneFile;
    Chunk chunk;
    std::unique_ptr<ParallelRun> run;
    if (threads > 1) {
        run = std::make_unique<ParallelRun>(threads, options, headers, guard, writer);
        if (run->threads() == 0)
            run.reset();
    }
    // A file read that is the output ends the run: what comes next would be thrown away.
    if (run) {
        while (!guard.read && jobs.next(chunk, ParallelRun::kChunkFiles))
            run->add(std::move(chunk));
        run->finish();
        run.reset();
    } else {
        Decoder decoder(options, headers, guard);
        while (!guard.read && jobs.next(chunk, ParallelRun::kChunkFiles)) {
            ChunkResult result = decoder.run(chunk);
            writer.take(result);
        }
    }
    if (guard.read) {
        report.problem(alsoRead); // and the output, uncommitted, is left as it was
        return kExitUsage;
    }
    if (!writer.finish() || !output.finish()) {
        report.problem(output.name() + QStringLiteral(": ") +
                       (output.error().isEmpty() ? QStringLiteral("the export could not be written") : output.error()));
        return kExitUsage;
    }
    return writer.anyInvalid() ? kExitInvalidFiles : kExitOk;
}

} // namespace velquor
