// Two parts of the folder engine on their own: the room a job's files take in memory, whose
// one admission step must hold against threads that look at once, and the working ahead of a
// directory's files while it is listed, driven by hand on one thread so that every batch,
// bound and hand-back is seen.

#include "listingahead.h"
#include "room.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace velquor::engine::detail {
namespace {

TEST(ByteRoomTest, TakesRoomOnlyWhileWhatIsInFlightStaysWithinTheLimit)
{
    struct Case {
        qint64 held, cost, limit;
        bool taken;
    };
    for (const Case c : {Case{0, 10, 10, true}, Case{5, 5, 10, true}, Case{5, 6, 10, false}, Case{0, 0, 0, true},
                         Case{20, 1, 10, false}, Case{20, 0, 10, false}}) {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.cost << " of " << c.limit);
        ByteRoom room;
        room.count(c.held);
        EXPECT_EQ(room.tryTake(c.cost, c.limit), c.taken);
        EXPECT_EQ(room.inFlight(), c.held + (c.taken ? c.cost : 0));
        EXPECT_EQ(room.peak(), room.inFlight());
    }
}

TEST(ByteRoomTest, ThreadsTakingAtOnceNeverTakeMoreThanTheLimit)
{
    // Three takes fit in the limit, a fourth would not: however the threads meet, no more
    // than three are ever held at once.
    ByteRoom room;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&room] {
            for (int i = 0; i < 50000; ++i)
                if (room.tryTake(3, 10))
                    room.count(-3);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(room.inFlight(), 0);
    EXPECT_GT(room.peak(), 0);
    EXPECT_LE(room.peak(), 9);
}

// What the test's worker made of a file: its name and its bytes, told to `seen` when handed over.
class Noted final : public Carried {
public:
    Noted(QStringList &seen, QString text, qint64 bytes) : seen_(seen), text_(std::move(text)), bytes_(bytes) {}
    qint64 size() const override { return bytes_; }
    bool handOver() override
    {
        seen_.append(text_);
        return true;
    }

private:
    QStringList &seen_;
    const QString text_;
    const qint64 bytes_;
};

class NotingWorker final : public CarryingWorker {
public:
    explicit NotingWorker(QStringList &seen) : seen_(seen) {}
    std::unique_ptr<Carried> work(const FileTask &task, const ReadAdmission &admit) override
    {
        ++worked;
        QByteArray bytes;
        FileIdentity identity;
        const bool read = task.read(1 << 20, bytes, identity, admit) == ReadStatus::Ok;
        return std::make_unique<Noted>(seen_, task.path.section(QLatin1Char('/'), -1) + QLatin1Char('=') +
                                                   (read ? QString::fromLatin1(bytes) : QStringLiteral("unread")),
                                       bytes.size());
    }
    int worked = 0;

private:
    QStringList &seen_;
};

// A folder of `files` files of eight bytes, listed in the reverse of their sorted order.
class ListingAheadTest : public ::testing::Test {
protected:
    void makeFolder(int files)
    {
        for (int i = 0; i < files; ++i) {
            QFile file(dir.filePath(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0'))));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(i).rightJustified(8, '0'));
        }
        this->files = files;
    }
    QByteArray name(int sorted) const { return QStringLiteral("f%1").arg(sorted, 4, 10, QLatin1Char('0')).toLatin1(); }

    // Lists the folder to `ahead`, backwards, works on every batch that waits on this thread,
    // and ends the listing; what each sorted file gave that was made ahead is handed over.
    std::shared_ptr<ListedAhead> list(ListingAhead &ahead, bool failed)
    {
        ahead.begin(dir.path());
        for (int i = files - 1; i >= 0; --i)
            ahead.listed(name(i));
        while (ahead.waiting())
            EXPECT_TRUE(ahead.workNext(worker, directory));
        EXPECT_FALSE(ahead.workNext(worker, directory));
        std::shared_ptr<ListedAhead> listed = ahead.end(failed);
        if (listed) {
            for (int i = 0; i < files; ++i)
                listed->listedAt.push_back(std::uint32_t(files - 1 - i));
            for (int i = 0; i < files; ++i)
                if (Made outcome = listed->take(i))
                    outcome->handOver();
        }
        return listed;
    }

    QTemporaryDir dir;
    int files = 0;
    QStringList seen;
    NotingWorker worker{seen};
    OpenDirectory directory;
    ByteRoom room;
    std::atomic<bool> closing{false};
    int wakes = 0;
};

TEST_F(ListingAheadTest, WorksOnWholeBatchesWithinItsCapAndItsRoom)
{
    makeFolder(600);
    const qint64 cost = ByteRoom::costOf(8);
    struct Case {
        const char *what;
        qint64 budget;
        qint64 cap;
        int made; ///< files made ahead: the last of them, in the listing's order
        int wakes;
    };
    // 600 files give two whole batches of 256; the 88 left are worked on in turn. A file made
    // counts its bytes; one about to be read, what it may hold (`cost`).
    for (const Case c : {Case{"roomy", qint64(1) << 30, 1 << 20, 512, 2}, Case{"a batch's cap", qint64(1) << 30, 256, 256, 1},
                         Case{"room for 300 files", 300 * 8 + cost - 1, 1 << 20, 300, 2}}) {
        SCOPED_TRACE(c.what);
        seen.clear();
        worker.worked = 0;
        ByteRoom here;
        ListingAhead ahead(here, c.budget, c.cap, [&] { ++wakes; }, closing);
        wakes = 0;
        const std::shared_ptr<ListedAhead> listed = list(ahead, false);
        ASSERT_TRUE(listed);
        EXPECT_EQ(ahead.made(), c.made);
        EXPECT_EQ(wakes, c.wakes);
        // Each sorted file's own outcome: the listing ran backwards, so those made are the last.
        QStringList expected;
        for (int i = files - c.made; i < files; ++i)
            expected.append(QString::fromLatin1(name(i)) + QLatin1Char('=') + QString::fromLatin1(QByteArray::number(i).rightJustified(8, '0')));
        EXPECT_EQ(seen, expected);
        // What was made is counted in the room, until the sink takes it.
        EXPECT_EQ(here.inFlight(), c.made * 8);
        EXPECT_LE(here.peak(), c.budget);
        // A file refused for want of room is asked for once, and not made.
        EXPECT_EQ(worker.worked, c.made + (c.made % 256 ? 1 : 0));
    }
}

TEST_F(ListingAheadTest, NothingIsWorkedOnOnceTheJobClosesOrFromAListingThatFailed)
{
    makeFolder(600);
    {
        SCOPED_TRACE("closing");
        closing = true;
        ListingAhead ahead(room, qint64(1) << 30, 1 << 20, [&] { ++wakes; }, closing);
        ASSERT_TRUE(list(ahead, false));
        EXPECT_EQ(ahead.made(), 0);
        EXPECT_EQ(worker.worked, 0);
        closing = false;
    }
    {
        SCOPED_TRACE("failed");
        ListingAhead ahead(room, qint64(1) << 30, 1 << 20, [&] { ++wakes; }, closing);
        EXPECT_FALSE(list(ahead, true));
        EXPECT_EQ(ahead.made(), 512);
        EXPECT_TRUE(seen.isEmpty());
        EXPECT_EQ(room.inFlight(), 0); // what was made is let go, and its room given back
        EXPECT_GT(room.peak(), 0);
    }
}

} // namespace
} // namespace velquor::engine::detail
