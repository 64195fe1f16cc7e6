// The folder engine alone, with a worker and a sink of the test's own: the order of the
// outcomes whatever the threads, the bound on what is in flight, a sink that stops the job, a
// job cancelled, and paths that cannot be read.

#include "folderjob.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace velquor::engine {
namespace {

// What the test's worker made of a file: its path and its bytes.
struct Read {
    QString path;
    QByteArray bytes;
    bool unread = false;
    qint64 size() const { return bytes.size(); }
};

// Reads each file through the file layer, so that the engine's room is asked for, and, when
// `waits`, waits a little by chance, so that the threads finish out of order.
class ReadingWorker : public Worker<Read> {
public:
    ReadingWorker(std::atomic<int> &worked, unsigned seed, bool waits, std::atomic<int> *read = nullptr)
        : worked_(worked), random_(seed), waits_(waits), read_(read)
    {
    }
    Read work(const FileTask &task, const ReadAdmission &admit) override
    {
        ++worked_;
        Read out;
        out.path = task.path;
        FileIdentity identity;
        out.unread = task.read(1 << 24, out.bytes, identity, admit) != ReadStatus::Ok;
        if (read_ && !out.unread)
            ++*read_;
        if (waits_)
            std::this_thread::sleep_for(std::chrono::microseconds(random_() % 200));
        return out;
    }

private:
    std::atomic<int> &worked_;
    std::mt19937 random_;
    const bool waits_;
    std::atomic<int> *const read_; ///< counts the files read whole, when given
};

// Reads as ReadingWorker does, without waiting, and notes the thread it runs on.
class ThreadNoting : public Worker<Read> {
public:
    ThreadNoting(std::mutex &mutex, std::set<std::thread::id> &seen) : reading_(worked_, 1, false), mutex_(mutex), seen_(seen) {}
    Read work(const FileTask &task, const ReadAdmission &admit) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.insert(std::this_thread::get_id());
        }
        return reading_.work(task, admit);
    }

private:
    std::atomic<int> worked_{0};
    ReadingWorker reading_;
    std::mutex &mutex_;
    std::set<std::thread::id> &seen_;
};

// Keeps what it is given, in order; may be slow, may stop the job, may cancel it.
class KeepingSink : public Sink<Read> {
public:
    bool take(Read &read) override
    {
        taken.append(read.unread ? QStringLiteral("problem ") + read.path + QStringLiteral(": unread")
                                 : read.path + QLatin1Char('=') + QString::fromLatin1(read.bytes.left(16)));
        return counted();
    }
    bool problem(const QString &problem) override
    {
        taken.append(QStringLiteral("problem ") + problem);
        return counted();
    }
    QStringList taken;
    int outcomes = 0;
    bool slow = false;
    int stopAt = 0;   ///< the outcome at which take() returns false
    int cancelAt = 0; ///< the outcome at which the job is cancelled
    std::atomic<bool> cancel{false};

private:
    bool counted()
    {
        ++outcomes;
        if (slow)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (cancelAt > 0 && outcomes == cancelAt)
            cancel.store(true);
        return stopAt <= 0 || outcomes < stopAt;
    }
};

class EngineTest : public ::testing::Test {
protected:
    // A folder of `files` files of `size` bytes each, a third of them in a subfolder.
    void makeFolder(int files, int size)
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        for (int i = 0; i < files; ++i) {
            QFile file(dir.filePath(QStringLiteral("%1f%2.txt").arg(i % 3 ? QString() : QStringLiteral("sub/")).arg(i, 4, 10, QLatin1Char('0'))));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray bytes(size, 'x');
            bytes.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
            file.write(bytes);
        }
    }
    JobEnd run(KeepingSink &sink, JobOptions options, JobStatistics *statistics = nullptr,
               const QStringList &paths = {})
    {
        NamedPaths named(paths.isEmpty() ? QStringList{dir.path()} : paths);
        options.recursive = true;
        if (sink.cancelAt > 0)
            options.cancel = &sink.cancel;
        unsigned seed = 1;
        return runJob(named, options, [&] { return std::make_unique<ReadingWorker>(worked, seed++, workersWait); },
                      sink, statistics);
    }
    QTemporaryDir dir;
    std::atomic<int> worked{0};
    bool workersWait = true; ///< each file's work takes a while, by chance
};

TEST_F(EngineTest, OutcomesComeInTheOrderOfTheFilesWhateverTheThreads)
{
    makeFolder(300, 64);
    KeepingSink alone;
    ASSERT_EQ(run(alone, {}), JobEnd::Done);
    ASSERT_EQ(alone.taken.size(), 300);
    EXPECT_TRUE(alone.taken.first().startsWith(dir.filePath(QStringLiteral("f0001.txt"))));
    EXPECT_TRUE(alone.taken.last().startsWith(dir.filePath(QStringLiteral("sub/"))));
    for (const int threads : {2, 8, 15}) {
        for (const int filesAhead : {64, 16384}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << filesAhead << " files ahead");
            KeepingSink sink;
            JobOptions options;
            options.threads = threads;
            options.room.filesAhead = filesAhead;
            JobStatistics statistics;
            ASSERT_EQ(run(sink, options, &statistics), JobEnd::Done);
            EXPECT_EQ(statistics.threads, threads);
            EXPECT_EQ(sink.taken, alone.taken);
        }
    }
}

TEST_F(EngineTest, ACrewMadeOnceServesJobAfterJobOnItsOwnThreads)
{
    makeFolder(300, 64);
    KeepingSink alone;
    ASSERT_EQ(run(alone, {}), JobEnd::Done);
    Crew crew(4);
    ASSERT_EQ(crew.size(), 4);
    std::mutex mutex;
    std::set<std::thread::id> seen; // every thread a worker ran on, over all the jobs
    for (int job = 0; job < 5; ++job) {
        SCOPED_TRACE(testing::Message() << "job " << job);
        KeepingSink sink;
        sink.cancelAt = job == 2 ? 40 : 0; // a job cancelled half way leaves the crew as it was
        JobOptions options;
        options.threads = 8; // the crew's four, however many are asked for
        options.crew = &crew;
        options.recursive = true;
        options.cancel = &sink.cancel;
        JobStatistics statistics;
        NamedPaths named({dir.path()});
        const JobEnd end = runJob(named, options, [&] {
            return std::make_unique<ThreadNoting>(mutex, seen);
        }, sink, &statistics);
        EXPECT_EQ(statistics.threads, 4);
        if (job == 2) {
            EXPECT_EQ(end, JobEnd::Cancelled);
            continue;
        }
        EXPECT_EQ(end, JobEnd::Done);
        EXPECT_EQ(sink.taken, alone.taken);
    }
    EXPECT_LE(seen.size(), 4u);
}

TEST_F(EngineTest, ASlowSinkHoldsNoMoreInFlightThanItsRoomAndTheNextFile)
{
    makeFolder(120, 512 << 10);
    KeepingSink sink;
    sink.slow = true;
    JobOptions options;
    options.threads = 8;
    options.room.bytesInFlight = 2 << 20;
    JobStatistics statistics;
    ASSERT_EQ(run(sink, options, &statistics), JobEnd::Done);
    EXPECT_EQ(sink.outcomes, 120);
    EXPECT_GT(statistics.peakInFlight, 512 << 10);
    // The room, and the next file's: its bytes and what is made of them, at most three times.
    EXPECT_LE(statistics.peakInFlight, options.room.bytesInFlight + 3 * (512 << 10) + 4096);
}

TEST_F(EngineTest, FilesWorkedOnWhileTheirFolderIsListedComeInOrderWithinTheRoom)
{
    // Enough files in one folder for the listing to hand batches out before it ends, each
    // quickly read, so that the files worked on ahead would soon fill any room.
    makeFolder(4000, 4096);
    workersWait = false;
    KeepingSink alone;
    ASSERT_EQ(run(alone, {}), JobEnd::Done);
    // Roomy, short of bytes, and short of files on their way (four times as many may be
    // worked on ahead: one batch).
    struct Case {
        qint64 room;
        int filesAhead;
    };
    for (const Case c : {Case{qint64(128) << 20, 16384}, Case{qint64(256) << 10, 16384}, Case{qint64(128) << 20, 64}}) {
        SCOPED_TRACE(testing::Message() << c.room << " bytes, " << c.filesAhead << " files");
        const qint64 room = c.room;
        JobOptions options;
        options.threads = 8;
        options.room.listAhead = true;
        options.room.bytesInFlight = room;
        options.room.filesAhead = c.filesAhead;
        JobStatistics statistics;
        QStringList taken;
        // Whether the threads take a batch before the listing ends is the scheduler's choice. On
        // a machine busy with other work nearly half the tries list everything first (1 run of 60
        // failed with five tries at a load of 25); forty make it all but certain, and a try costs
        // only while none has taken a batch.
        for (int attempt = 0; attempt < 40 && statistics.filesListedAhead == 0; ++attempt) {
            KeepingSink sink;
            worked = 0;
            ASSERT_EQ(run(sink, options, &statistics), JobEnd::Done);
            taken = sink.taken;
        }
        EXPECT_GT(statistics.filesListedAhead, 0);
        EXPECT_LE(statistics.filesListedAhead, 2 * 4 * c.filesAhead); // in each of the two folders
        EXPECT_EQ(taken, alone.taken);
        // What was made ahead is what the sink took, not made again; a file refused for want of
        // room ahead is passed to the worker once more, on each thread at most.
        EXPECT_LE(worked.load(), 4000 + options.threads);
        // Room, and a file's for each thread: the next file goes whatever the room, and what a
        // thread made of a small file counts until that thread frees it (its bytes and what is
        // made of them, at most three times).
        EXPECT_LE(statistics.peakInFlight, room + options.threads * (3 * 4096 + 4096));
    }
}

TEST_F(EngineTest, ASinkThatSaysNoOrACancelEndsTheJobSoon)
{
    // A sink that says no at its tenth outcome stops the job there; a cancel at the fifth
    // ends it soon after. Either way most of the files are never worked on.
    makeFolder(300, 64);
    struct Case {
        int stopAt, cancelAt;
        JobEnd end;
    };
    for (const Case &c : {Case{10, 0, JobEnd::Stopped}, Case{0, 5, JobEnd::Cancelled}}) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << int(c.end) << " on " << threads);
            worked = 0;
            KeepingSink sink;
            sink.stopAt = c.stopAt;
            sink.cancelAt = c.cancelAt;
            JobOptions options;
            options.threads = threads;
            options.room.filesAhead = 64;
            EXPECT_EQ(run(sink, options), c.end);
            if (c.stopAt > 0) {
                EXPECT_EQ(sink.outcomes, c.stopAt);
            }
            EXPECT_LT(sink.outcomes, 300);
            EXPECT_LT(worked.load(), 300);
        }
    }
}

TEST_F(EngineTest, FilesNamedOneByOneComeInTheirOrderAmongFoldersAndProblems)
{
    // Files named alone are worked on in runs of many: between them a folder and a path that
    // cannot be read keep their places, however the paths come and whatever the threads.
    makeFolder(600, 64);
    QStringList paths;
    for (int i = 1; i < 600; i += 3) {
        paths.append(dir.filePath(QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
        if (i % 150 == 1)
            paths.append(i % 300 == 1 ? dir.filePath(QStringLiteral("sub")) : dir.filePath(QStringLiteral("gone")));
    }
    QFile list(dir.filePath(QStringLiteral("list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write((paths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    list.close();
    KeepingSink alone;
    {
        NamedPaths named(paths);
        ASSERT_EQ(runJob(named, JobOptions(), [&] { return std::make_unique<ReadingWorker>(worked, 1, false); }, alone),
                  JobEnd::Done);
    }
    ASSERT_EQ(alone.taken.size(), 200 + 2 * 200 + 2); // 200 named, the folder of 200 named twice, two gone
    for (const bool listed : {false, true}) {
        for (const int threads : {2, 8}) {
            SCOPED_TRACE(testing::Message() << (listed ? "listed" : "named") << " on " << threads);
            KeepingSink sink;
            JobOptions options;
            options.threads = threads;
            options.room.filesAhead = 64;
            std::unique_ptr<PathSource> source;
            if (listed) {
                auto fromList = std::make_unique<ListedPaths>(list.fileName(), '\n');
                ASSERT_TRUE(fromList->open());
                source = std::move(fromList);
            } else {
                source = std::make_unique<NamedPaths>(paths);
            }
            unsigned seed = 1;
            ASSERT_EQ(runJob(*source, options, [&] { return std::make_unique<ReadingWorker>(worked, seed++, true); }, sink),
                      JobEnd::Done);
            EXPECT_EQ(sink.taken, alone.taken);
        }
    }
}

TEST_F(EngineTest, ManyPathsThatCannotBeReadComeInOrderOnManyThreads)
{
    // A run a path, each taken by one thread while the others look for the next: the mark
    // of the first run with work left moves under them.
    makeFolder(3, 16);
    QStringList paths;
    QStringList expected;
    for (int i = 0; i < 20000; ++i) {
        const QString gone = dir.filePath(QStringLiteral("gone%1").arg(i));
        paths.append(gone);
        expected.append(QStringLiteral("problem ") + gone + QStringLiteral(": No such file or directory"));
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        KeepingSink sink;
        JobOptions options;
        options.threads = 8;
        NamedPaths named(paths);
        ASSERT_EQ(runJob(named, options, [&] { return std::make_unique<ReadingWorker>(worked, 1, false); }, sink),
                  JobEnd::Done);
        ASSERT_EQ(sink.taken, expected);
    }
}

TEST_F(EngineTest, APathNotYetAtHandIsNotWaitedForWhileAFileIsReady)
{
    // Paths that come as a pipe gives them: the second is asked for only once the first
    // file is handed over, never held back while the run of the first is made.
    makeFolder(3, 16);
    class Trickle : public PathSource {
    public:
        Trickle(QStringList paths, const KeepingSink &sink) : paths_(std::move(paths)), sink_(sink) {}
        bool next(SourcedPath &entry) override
        {
            if (next_ >= paths_.size())
                return false;
            if (next_ > 0 && sink_.outcomes < next_)
                askedEarly = true;
            entry = {paths_[next_++], QString()};
            return true;
        }
        bool single(QString &only) override { return only = paths_.value(0), paths_.size() == 1; }
        bool askedEarly = false;

    private:
        const QStringList paths_;
        const KeepingSink &sink_;
        qsizetype next_ = 0;
    };
    KeepingSink sink;
    Trickle trickle({dir.filePath(QStringLiteral("f0001.txt")), dir.filePath(QStringLiteral("f0002.txt"))}, sink);
    ASSERT_EQ(runJob(trickle, JobOptions(), [&] { return std::make_unique<ReadingWorker>(worked, 1, false); }, sink),
              JobEnd::Done);
    EXPECT_EQ(sink.outcomes, 2);
    EXPECT_FALSE(trickle.askedEarly);
}

TEST_F(EngineTest, OnceASinkSaysNoTheFilesStillOnTheirWayAreNotRead)
{
    // Each file takes a while, so when the sink stops the job every thread is inside a chunk of
    // 32: after that, a thread reads at most the file it was let in for, not the rest.
    makeFolder(3000, 64);
    std::atomic<int> read{0};
    struct Stopping : KeepingSink {
        std::atomic<int> *read = nullptr;
        int readAtStop = -1;
        bool take(Read &made) override
        {
            if (outcomes + 1 == stopAt)
                readAtStop = read->load();
            return KeepingSink::take(made);
        }
    } sink;
    sink.stopAt = 200;
    sink.read = &read;
    JobOptions options;
    options.threads = 8;
    options.recursive = true;
    NamedPaths named({dir.path()});
    unsigned seed = 1;
    ASSERT_EQ(runJob(named, options, [&] { return std::make_unique<ReadingWorker>(worked, seed++, true, &read); }, sink),
              JobEnd::Stopped);
    ASSERT_GE(sink.readAtStop, 0);
    EXPECT_LE(read.load() - sink.readAtStop, 2 * options.threads);
}

TEST_F(EngineTest, FilesNamedOneByOneAreGatheredARunAtATime)
{
    // A long list at hand is not read whole before the first file is worked on: a run of
    // files named one by one holds 256 at most.
    makeFolder(1200, 16);
    struct Counting : NamedPaths {
        using NamedPaths::NamedPaths;
        bool next(SourcedPath &entry) override { return ++asked, NamedPaths::next(entry); }
        int asked = 0;
    };
    QStringList paths;
    for (int i = 1; i < 1200; i += 3)
        paths.append(dir.filePath(QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
    Counting counting(paths);
    struct FirstTake : KeepingSink {
        const Counting *source = nullptr;
        int askedAtFirst = -1;
        bool take(Read &made) override
        {
            if (askedAtFirst < 0)
                askedAtFirst = source->asked;
            return KeepingSink::take(made);
        }
    } sink;
    sink.source = &counting;
    JobOptions options;
    options.threads = 2;
    options.room.filesAhead = 64; // two chunks on their way: the first run is waited for
    ASSERT_EQ(runJob(counting, options, [&] { return std::make_unique<ReadingWorker>(worked, 1, false); }, sink),
              JobEnd::Done);
    EXPECT_EQ(sink.outcomes, 400);
    EXPECT_LE(sink.askedAtFirst, 256);
}

TEST_F(EngineTest, APathThatCannotBeReadIsAProblemInItsPlace)
{
    makeFolder(3, 16);
    const QString gone = dir.filePath(QStringLiteral("gone"));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        KeepingSink sink;
        JobOptions options;
        options.threads = threads;
        ASSERT_EQ(run(sink, options, nullptr, {dir.filePath(QStringLiteral("f0001.txt")), gone, dir.filePath(QStringLiteral("f0002.txt"))}),
                  JobEnd::Done);
        EXPECT_EQ(sink.taken, (QStringList{dir.filePath(QStringLiteral("f0001.txt")) + QStringLiteral("=00000001xxxxxxxx"),
                                           QStringLiteral("problem ") + gone + QStringLiteral(": No such file or directory"),
                                           dir.filePath(QStringLiteral("f0002.txt")) + QStringLiteral("=00000002xxxxxxxx")}));
    }
}

} // namespace
} // namespace velquor::engine
