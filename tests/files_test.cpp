// The file layer as the window, the export and the settings use it: paths kept as bytes,
// what is read, what is replaced and what is removed.

#include "files.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <cstring>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor {
namespace {

// Reads at most 1 MiB. Any failure gives "<unread>", so a missing file never compares equal to an
// empty one or to expected contents.
QByteArray contentsOf(const QString &path)
{
    QByteArray bytes;
    FileIdentity identity;
    return readRegularFile(path, 1 << 20, bytes, identity) == ReadStatus::Ok ? bytes : QByteArray("<unread>");
}

TEST(Paths, KeepEveryByteOfANameThatIsNoUtf8)
{
    // Valid UTF-8 reads as its characters; anything else comes back byte for byte.
    EXPECT_EQ(pathFromNative(QByteArray("caf\xC3\xA9")), QString::fromUtf8("café"));
    // A leading byte order mark is part of the name and must survive; many decoders drop it, and
    // the path would then name another file.
    EXPECT_EQ(pathFromNative(QByteArray("\xEF\xBB\xBFx")), QString(QChar(0xFEFF)) + QLatin1Char('x'));
    std::mt19937 random(3);
    // The bytes can meet as valid sequences, such as C3 A9 or E2 82 AC, and as broken ones: stray
    // continuations, cut sequences, surrogates from ED A0, and C0, F5 and FF, which no UTF-8 text
    // contains. The seed is constant, so each run tries the same names.
    const unsigned char pieces[] = {'a', '/', 0x80, 0xBF, 0xC0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0xF0, 0x9F, 0xF5, 0xFF};
    for (int i = 0; i < 5000; ++i) {
        QByteArray name;
        for (int n = int(random() % 12); n > 0; --n)
            name += char(pieces[random() % sizeof pieces]);
        ASSERT_EQ(nativePath(pathFromNative(name)), name) << name.toHex().toStdString();
    }
    // E9 opens a three-byte sequence, but a full stop follows it, so it stands alone and is shown
    // as an escape. This form is for display; opening the file needs the path itself.
    EXPECT_EQ(shownPath(pathFromNative(QByteArray("caf\xE9.txt"))), QStringLiteral("caf\\xE9.txt"));
    EXPECT_EQ(shownPath(QStringLiteral("plain.txt")), QStringLiteral("plain.txt"));
}

TEST(Paths, InARootHaveNoDoubledSeparator)
{
    // A root already ends with its separator, so none is added to it. A plain folder gets one.
    EXPECT_EQ(joinPath(QStringLiteral("/"), QStringLiteral("f.txt")), QStringLiteral("/f.txt"));
    EXPECT_EQ(joinPath(QStringLiteral("C:\\"), QStringLiteral("f.txt")), QStringLiteral("C:\\f.txt"));
    EXPECT_EQ(joinPath(QStringLiteral("/data/forms"), QStringLiteral("f.txt")), QStringLiteral("/data/forms/f.txt"));
}

class FilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString at(const QString &name) const { return dir.filePath(name); }
    // Writes through replaceFile, which puts a new file in place of the old one. Tests that need
    // the same file changed in place use overwrite instead.
    void write(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(replaceFile(path, bytes)); }
};

TEST_F(FilesTest, ReadsRegularFilesAndLinksToThemOnly)
{
    write(at(QStringLiteral("a.txt")), "q=1");
    ASSERT_TRUE(QFile::link(at(QStringLiteral("a.txt")), at(QStringLiteral("link"))));
    ASSERT_EQ(::mkfifo(nativePath(at(QStringLiteral("pipe"))).constData(), 0600), 0);
    const std::vector<std::pair<QString, ReadStatus>> cases = {
        {at(QStringLiteral("a.txt")), ReadStatus::Ok},
        {at(QStringLiteral("link")), ReadStatus::Ok},
        {at(QStringLiteral("pipe")), ReadStatus::NotRegular}, // opened without waiting for a writer
        {QStringLiteral("/dev/zero"), ReadStatus::NotRegular},
        {dir.path(), ReadStatus::NotRegular},
        {at(QStringLiteral("missing")), ReadStatus::CannotOpen},
    };
    for (const auto &[path, status] : cases) {
        QByteArray bytes;
        FileIdentity identity;
        EXPECT_EQ(readRegularFile(path, 1024, bytes, identity), status) << path.toStdString();
        // The identity is filled in only by a successful read, so a caller cannot mistake a
        // refused file for a known one.
        EXPECT_EQ(identity.isValid(), status == ReadStatus::Ok);
    }
    QByteArray bytes;
    FileIdentity identity;
    EXPECT_EQ(readRegularFile(at(QStringLiteral("a.txt")), 2, bytes, identity), ReadStatus::TooLarge);
    // The limit is inclusive: the three bytes of "q=1" are refused with a limit of 2 and accepted
    // with a limit of 3.
    EXPECT_EQ(readRegularFile(at(QStringLiteral("a.txt")), 3, bytes, identity), ReadStatus::Ok);
    EXPECT_EQ(bytes, "q=1");
    // An identity taken through the link is that of the file it points to.
    EXPECT_TRUE(identity.isSameFile(identityOf(at(QStringLiteral("link")))));
}

// Writes `bytes` to `path` as another program would, with no temporary and no sync.
void overwrite(const QString &path, const QByteArray &bytes)
{
    // Truncating keeps the file itself and changes only its contents, unlike a replacement, which
    // brings a new file under the name.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets the modification time of `path` to `from`'s, as `touch -r` and `rsync -t` do.
void copyTime(const QString &from, const QString &path)
{
    struct stat st {};
    ASSERT_EQ(::stat(nativePath(from).constData(), &st), 0);
    // Both times are copied with their nanoseconds. The status change time cannot be set this way:
    // the system moves it to the present, which leaves a trace even when size and modification
    // time match again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0), 0);
}

TEST_F(FilesTest, RemovesOnlyWhatStillHoldsTheBytesThatWereRead)
{
    const QString path = at(QStringLiteral("a.txt"));
    const QString saved = at(QStringLiteral("time"));
    struct Case {
        const char *name;
        std::function<void()> change;
        RemoveOutcome outcome;
    };
    // Status alone decides nothing here. A rename or a touch may alter it while the bytes stay
    // "q=1", and the file is still removed; "q=2" has the same size and may carry the old time,
    // yet it is kept. Only a file that is gone counts as a failure.
    const std::vector<Case> cases = {
        {"unchanged", [] {}, RemoveOutcome::Removed},
        {"renamed away and back", [&] {
             ASSERT_EQ(::rename(nativePath(path).constData(), nativePath(at(QStringLiteral("b"))).constData()), 0);
             ASSERT_EQ(::rename(nativePath(at(QStringLiteral("b"))).constData(), nativePath(path).constData()), 0);
         }, RemoveOutcome::Removed},
        {"touched to its own time", [&] { copyTime(saved, path); }, RemoveOutcome::Removed},
        {"rewritten, size and time put back", [&] {
             overwrite(path, "q=2");
             copyTime(saved, path);
         }, RemoveOutcome::Changed},
        {"replaced by a file of the same size", [&] { write(path, "q=2"); }, RemoveOutcome::Changed},
        {"grown", [&] { overwrite(path, "q=1&r=2"); }, RemoveOutcome::Changed},
        {"gone", [&] { QFile::remove(path); }, RemoveOutcome::Failed},
    };
    const OpenDirectory directory(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        overwrite(path, "q=1");
        overwrite(saved, "");
        // Keeps the time from before the change, so that a case can put it back afterwards.
        copyTime(path, saved);
        QByteArray bytes;
        FileStamp stamp;
        ASSERT_EQ(directory.read(QStringLiteral("a.txt"), 1024, bytes, stamp), ReadStatus::Ok);
        c.change();
        // Read after the change and before the removal, so the check below shows that a refused
        // removal left these very bytes in place.
        const QByteArray now = contentsOf(path);
        EXPECT_EQ(directory.remove(QStringLiteral("a.txt"), stamp), c.outcome);
        // The file remains only when it was found changed. It is absent after a removal, and also
        // in the failed case, where it was gone beforehand.
        EXPECT_EQ(QFile::exists(path), c.outcome == RemoveOutcome::Changed);
        if (c.outcome == RemoveOutcome::Changed) {
            EXPECT_EQ(contentsOf(path), now);
        }
        // Nothing moved aside is left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".velquor")),
                  QStringList());
        QFile::remove(path);
    }
}

TEST_F(FilesTest, RemoveNeverTakesAFileRenamedOverTheOneChecked)
{
    // Another program renames its own file over the decoded one while it is removed: whenever
    // it lands, what it put there is never what is deleted.
    const OpenDirectory directory(dir.path());
    const QString path = at(QStringLiteral("a.txt"));
    const QByteArray theirs = nativePath(at(QStringLiteral("theirs")));
    std::mt19937 random(7);
    int lost = 0, removed = 0;
    for (int i = 0; i < 10000; ++i) {
        overwrite(path, "q=1");
        QByteArray bytes;
        FileStamp stamp;
        ASSERT_EQ(directory.read(QStringLiteral("a.txt"), 1024, bytes, stamp), ReadStatus::Ok);
        overwrite(at(QStringLiteral("theirs")), "q=2");
        const auto renameTheirs = [&] { ::rename(theirs.constData(), nativePath(path).constData()); };
        // One time in ten their rename lands before the removal, and one in ten after it,
        // whatever the load of the machine; the others race, each side waiting a while of its
        // own after the start, so that the rename may also land in the middle.
        if (i % 10 == 0) {
            renameTheirs();
            EXPECT_EQ(directory.remove(QStringLiteral("a.txt"), stamp), RemoveOutcome::Changed);
        } else if (i % 10 == 1) {
            const RemoveOutcome outcome = directory.remove(QStringLiteral("a.txt"), stamp);
            EXPECT_EQ(outcome, RemoveOutcome::Removed);
            removed += outcome == RemoveOutcome::Removed;
            renameTheirs();
        } else {
            std::atomic<bool> go{false};
            const unsigned delay = random() % 4000, ours = random() % 4000;
            std::atomic<bool> ready{false};
            std::thread racer([&] {
                ready = true;
                while (!go.load())
                    ;
                for (volatile unsigned spin = 0; spin < delay; ++spin)
                    ;
                renameTheirs();
            });
            while (!ready.load()) // a thread takes longer to start than a removal to run
                ;
            go = true;
            for (volatile unsigned spin = 0; spin < ours; ++spin)
                ;
            removed += directory.remove(QStringLiteral("a.txt"), stamp) == RemoveOutcome::Removed;
            racer.join();
        }
        lost += contentsOf(path) != "q=2";
        QFile::remove(path);
    }
    EXPECT_EQ(lost, 0);
    EXPECT_GT(removed, 0);
    EXPECT_LT(removed, 10000);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The other side of a race, on a thread of its own that serves round after round: each round
// it waits until the moment it is given, then plays its part.
class Racer {
public:
    using Clock = std::chrono::steady_clock;
    explicit Racer(std::function<void()> part) : part_(std::move(part)), thread_([this] { serve(); }) {}
    ~Racer()
    {
        round_ = -1;
        thread_.join();
    }
    /// Starts a round in which the part is played at `when`.
    void start(Clock::time_point when)
    {
        when_ = when;
        ++started_;
        round_.store(started_, std::memory_order_release);
    }
    /// Waits for the round's part to be played.
    void finish() const
    {
        while (done_.load(std::memory_order_acquire) != started_)
            ;
    }
    static void waitUntil(Clock::time_point when)
    {
        while (Clock::now() < when)
            ;
    }

private:
    void serve()
    {
        for (int seen = 0;;) {
            int round;
            while ((round = round_.load(std::memory_order_acquire)) == seen)
                ;
            if (round < 0)
                return;
            seen = round;
            waitUntil(when_);
            part_();
            done_.store(round, std::memory_order_release);
        }
    }
    std::function<void()> part_;
    Clock::time_point when_;
    int started_ = 0;
    std::atomic<int> round_{0};
    std::atomic<int> done_{0};
    std::thread thread_;
};

TEST_F(FilesTest, RemoveNeverTakesBytesWrittenWhileItRemoves)
{
    // Another program writes the decoded file while it is removed, with the same size and its
    // modification time put back, through a descriptor it opens at a moment of its own or one
    // it held open from before. Whenever its write began while the file still had a name, the
    // file stays, under its name, with its bytes; a write that began once the file was gone
    // went to a file already deleted, as it would after any removal.
    const OpenDirectory directory(dir.path());
    const QByteArray path = nativePath(at(QStringLiteral("a.txt")));
    struct Case {
        const char *name;
        bool heldOpen; ///< opened before the removal starts, else when it writes
    };
    for (const Case &c : {Case{"rewritten in place, size and time put back", false},
                          Case{"held open across the rename, written at a moment of its own", true}}) {
        SCOPED_TRACE(c.name);
        int held = -1;
        FileStamp stamp;
        bool wrote = false, named = false;
        Racer racer([&] {
            wrote = named = false;
            const int fd = c.heldOpen ? std::exchange(held, -1) : ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return; // gone before it could be opened
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            named = st.st_nlink > 0;
            wrote = ::pwrite(fd, "q=2", 3, 0) == 3;
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {time_t(stamp.identity.modifiedNs / 1000000000),
                                               long(stamp.identity.modifiedNs % 1000000000)}};
            EXPECT_EQ(::futimens(fd, times), 0);
            ::close(fd);
        });
        const auto remove = [&] { return directory.remove(QStringLiteral("a.txt"), stamp); };
        const auto prepare = [&] {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "q=1", 3), 3);
            ::close(fd);
            QByteArray bytes;
            ASSERT_EQ(directory.read(QStringLiteral("a.txt"), 1024, bytes, stamp), ReadStatus::Ok);
            if (c.heldOpen)
                held = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        };
        // How long a removal takes here, which is the span the writes are spread over.
        std::vector<Racer::Clock::duration> spans;
        for (int i = 0; i < 50; ++i) {
            prepare();
            ::close(std::exchange(held, -1));
            const auto began = Racer::Clock::now();
            remove();
            spans.push_back(Racer::Clock::now() - began);
        }
        std::nth_element(spans.begin(), spans.begin() + 25, spans.end());
        const auto span = spans[25];
        std::mt19937 random(11);
        int lost = 0, damaged = 0, removed = 0, kept = 0;
        for (int i = 0; i < 10000; ++i) {
            prepare();
            RemoveOutcome outcome;
            // One round in ten the write lands before the removal and one in ten after it,
            // whatever the load of the machine; in the others each side starts at a moment
            // of its own within twice the time a removal takes.
            if (i % 10 == 0) {
                racer.start(Racer::Clock::now());
                racer.finish();
                outcome = remove();
            } else if (i % 10 == 1) {
                outcome = remove();
                racer.start(Racer::Clock::now());
                racer.finish();
            } else {
                const auto now = Racer::Clock::now() + std::chrono::microseconds(2);
                const auto ours = now + span * (random() % 1000) / 1000;
                racer.start(now + 2 * span * (random() % 1000) / 1000);
                Racer::waitUntil(ours);
                outcome = remove();
                racer.finish();
            }
            struct stat st {};
            if (::lstat(path.constData(), &st) == 0) {
                ++kept;
                damaged += outcome != RemoveOutcome::Changed || contentsOf(at(QStringLiteral("a.txt"))) != (wrote ? "q=2" : "q=1");
                ::unlink(path.constData());
            } else {
                ++removed;
                damaged += outcome != RemoveOutcome::Removed;
                lost += wrote && named;
            }
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(damaged, 0);
        EXPECT_GT(kept, 0);
        // A file held open for writing may be kept whenever it races; one written and closed
        // before the removal looks at it is removed when the write comes too late.
        if (!c.heldOpen) {
            EXPECT_GT(removed, 0);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST_F(FilesTest, AWriterOpeningTheFileWhileItIsRemovedEndsNothing)
{
    // Another program opens the file to write at any moment of its removal, under its own
    // name or the one it was moved aside to: the removal goes on or keeps the file, and the
    // process that removes it lives (the lease it takes is broken by such an open).
    const OpenDirectory directory(dir.path());
    const QByteArray folder = nativePath(dir.path());
    std::atomic<bool> done{false};
    std::thread opener([&] {
        while (!done) {
            DIR *listing = ::opendir(folder.constData());
            if (!listing)
                continue;
            while (const dirent *entry = ::readdir(listing)) {
                if (entry->d_name[0] == '.' && entry->d_name[1] == '.')
                    continue;
                const QByteArray name = folder + '/' + entry->d_name;
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            ::closedir(listing);
        }
    });
    int removed = 0;
    for (int i = 0; i < 3000; ++i) {
        overwrite(at(QStringLiteral("a.txt")), "q=1");
        QByteArray bytes;
        FileStamp stamp;
        ASSERT_EQ(directory.read(QStringLiteral("a.txt"), 1024, bytes, stamp), ReadStatus::Ok);
        const RemoveOutcome outcome = directory.remove(QStringLiteral("a.txt"), stamp);
        ASSERT_NE(outcome, RemoveOutcome::Failed);
        EXPECT_EQ(QFile::exists(at(QStringLiteral("a.txt"))), outcome == RemoveOutcome::Changed);
        removed += outcome == RemoveOutcome::Removed;
    }
    done = true;
    opener.join();
    EXPECT_GT(removed, 0);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".velquor*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(FilesTest, AFileKeptWhileAnotherTookItsNameStaysInSight)
{
    // The file is kept (a writer holds it open), but while it was aside another program put a
    // file of its own under its name: neither is lost, and nothing is left hidden.
    const OpenDirectory directory(dir.path());
    const QByteArray path = nativePath(at(QStringLiteral("a.txt")));
    overwrite(at(QStringLiteral("other.txt")), "q=other");
    const QByteArray other = nativePath(at(QStringLiteral("other.txt")));
    std::atomic<bool> done{false};
    const QByteArray folder = nativePath(dir.path());
    std::thread taker([&] {
        // Whenever a file is aside, its name is taken at once.
        while (!done) {
            DIR *listing = ::opendir(folder.constData());
            if (!listing)
                continue;
            while (const dirent *entry = ::readdir(listing))
                if (std::strncmp(entry->d_name, ".velquor-removing-", 18) == 0 && ::link(other.constData(), path.constData()) != 0)
                    break;
            ::closedir(listing);
        }
    });
    int keptBeside = 0;
    for (int i = 0; i < 300; ++i) {
        ::unlink(path.constData());
        QDir(dir.path()).remove(QStringLiteral("a.txt.kept"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            continue; // the taker was first
        ASSERT_EQ(::write(fd, "q=1", 3), 3);
        QByteArray bytes;
        FileStamp stamp;
        if (directory.read(QStringLiteral("a.txt"), 1024, bytes, stamp) != ReadStatus::Ok || bytes != "q=1") {
            ::close(fd);
            continue;
        }
        const RemoveOutcome outcome = directory.remove(QStringLiteral("a.txt"), stamp);
        ::close(fd);
        struct stat held {};
        const bool here = ::lstat(path.constData(), &held) == 0 && contentsOf(at(QStringLiteral("a.txt"))) == "q=1";
        const bool beside = QFile::exists(at(QStringLiteral("a.txt.kept")));
        EXPECT_NE(outcome, RemoveOutcome::Removed) << "round " << i; // it was open for writing
        EXPECT_TRUE(here || beside) << "round " << i;
        keptBeside += beside;
        ASSERT_EQ(QDir(dir.path()).entryList({QStringLiteral(".velquor*")}, QDir::Files | QDir::Hidden), QStringList())
            << "round " << i;
    }
    done = true;
    taker.join();
    EXPECT_EQ(contentsOf(at(QStringLiteral("other.txt"))), "q=other");
    if (keptBeside == 0)
        GTEST_SKIP() << "the name was never taken while the file was aside";
}

TEST_F(FilesTest, RemoveActsInTheDirectoryReadEvenWhenItsPathIsSwappedForALink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shown")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    overwrite(at(QStringLiteral("shown/a.txt")), "q=1");
    // Both files hold the same bytes, so comparing contents could not tell them apart. Only the
    // directory that was opened decides which one goes.
    overwrite(at(QStringLiteral("other/a.txt")), "q=1");
    const OpenDirectory directory(at(QStringLiteral("shown")));
    QByteArray bytes;
    FileStamp stamp;
    ASSERT_EQ(directory.read(QStringLiteral("a.txt"), 1024, bytes, stamp), ReadStatus::Ok);
    ASSERT_EQ(::rename(nativePath(at(QStringLiteral("shown"))).constData(), nativePath(at(QStringLiteral("moved"))).constData()), 0);
    // The old path now leads to the other folder, while the open directory is still the one that
    // was moved.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("other")), at(QStringLiteral("shown"))));
    EXPECT_FALSE(directory.isAt(at(QStringLiteral("shown"))));
    EXPECT_TRUE(directory.isAt(at(QStringLiteral("moved"))));
    EXPECT_EQ(directory.remove(QStringLiteral("a.txt"), stamp), RemoveOutcome::Removed);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("moved/a.txt"))));
    EXPECT_EQ(contentsOf(at(QStringLiteral("other/a.txt"))), "q=1");
}

TEST_F(FilesTest, ASignalThatEndsTheProcessLeavesNoTemporary)
{
    // A process writing a replacement is ended by a signal: the target stays as it was, and no
    // temporary is left, named (where the system has no unnamed files) or not.
    struct Case {
        bool named;
        int signal;
    };
    // SIGKILL is tried only with unnamed temporaries. No handler can run for it, so a named one
    // would be left behind, while the system itself frees an unnamed one when the process ends.
    const std::vector<Case> cases = {{true, SIGINT}, {true, SIGTERM}, {true, SIGHUP},
                                     {false, SIGINT}, {false, SIGTERM}, {false, SIGHUP}, {false, SIGKILL}};
    const QString target = at(QStringLiteral("out.csv"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.named ? "named, " : "unnamed, ") + strsignal(c.signal));
        overwrite(target, "old");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Chosen in the child, after the fork, so neither the mode nor the signal handlers
            // reach the test process.
            useTemporaries(c.named ? Temporaries::Named : Temporaries::Unnamed);
            removeTemporariesOnSignals();
            SaveFile file(target);
            // The file is written but never committed, so the signal arrives while the temporary
            // holds a full megabyte.
            const bool written = file.open() && file.write(QByteArray(1 << 20, 'x'));
            // Tells the parent that the data is written. Without this the signal could come before
            // there is any temporary to clean up.
            if (::write(ready[1], written ? "y" : "n", 1) != 1)
                ::_exit(1);
            // The child must not return into the test framework, which would run the remaining
            // tests a second time. It waits here until the signal ends it.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char written = 0;
        // The parent has closed its own writing end, so a child that dies early makes this read
        // return 0 and fail, where it would otherwise wait for ever.
        ASSERT_EQ(::read(ready[0], &written, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(written, 'y');
        // A named temporary stands until the signal; an unnamed one is nowhere to be seen.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.named ? 2 : 1);
        ASSERT_EQ(::kill(child, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The process has to end by the signal itself and not by a normal exit after the clean-up,
        // so that whoever started it can see why it ended.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
        EXPECT_EQ(contentsOf(target), "old");
    }
}

TEST_F(FilesTest, ASignalDuringARemovalLeavesTheFileUnderItsName)
{
    // A process removing file after file is ended by a signal at a moment of its own: the
    // file it had moved aside to be checked is back under its name, or gone, never left
    // under the hidden name.
    const QString path = at(QStringLiteral("a.txt"));
    std::mt19937 random(5);
    int keptAt = 0;
    for (int i = 0; i < 100; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            removeTemporariesOnSignals();
            const OpenDirectory directory(dir.path());
            // A file large enough that checking it takes a while.
            const QByteArray contents(1 << 20, 'q');
            for (bool told = false;; told = true) {
                overwrite(path, contents);
                QByteArray bytes;
                FileStamp stamp;
                if (directory.read(QStringLiteral("a.txt"), 2 << 20, bytes, stamp) != ReadStatus::Ok ||
                    directory.remove(QStringLiteral("a.txt"), stamp) != RemoveOutcome::Removed)
                    ::_exit(1);
                if (!told && ::write(ready[1], "y", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        char went = 0;
        ASSERT_EQ(::read(ready[0], &went, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("a.txt")}) << left.join(' ').toStdString();
        keptAt += !left.isEmpty();
        QFile::remove(path);
    }
    EXPECT_GT(keptAt, 0);
}

TEST_F(FilesTest, AReplacementThroughALinkSwappedToADeviceNeverReplacesTheDevice)
{
    // Another user's link, flipped between a file of theirs and a device while a file is
    // saved through it: the save goes to the file, or is refused, and the device stays.
    const QByteArray device = nativePath(at(QStringLiteral("device")));
    if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    overwrite(at(QStringLiteral("real.txt")), "q=1");
    const QByteArray link = nativePath(at(QStringLiteral("out.txt")));
    const QByteArray flipping = nativePath(at(QStringLiteral("out.new")));
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (int i = 0; !done; ++i) {
            ::unlink(flipping.constData());
            if (::symlink(i % 2 ? "device" : "real.txt", flipping.constData()) != 0)
                continue;
            ::rename(flipping.constData(), link.constData());
        }
    });
    int saved = 0;
    for (int i = 0; i < 3000; ++i) {
        SaveFile file(at(QStringLiteral("out.txt")));
        saved += file.open() && file.write(QByteArray("q=2")) && file.commit();
        struct stat st {};
        ASSERT_EQ(::lstat(device.constData(), &st), 0);
        ASSERT_TRUE(S_ISCHR(st.st_mode)) << "round " << i;
    }
    done = true;
    flipper.join();
    EXPECT_GT(saved, 0);
    EXPECT_EQ(contentsOf(at(QStringLiteral("real.txt"))), "q=2");
}

TEST_F(FilesTest, ReplacesWholeThroughLinksKeepingPermissionsAndNoTemporary)
{
    for (const Temporaries kind : {Temporaries::Unnamed, Temporaries::Named, Temporaries::NeverLinkable}) {
        SCOPED_TRACE(int(kind));
        useTemporaries(kind);
        const QString real = at(QStringLiteral("real.txt"));
        write(real, "old");
        // A replacement is a new file, so the old permissions have to be carried over to it; 0640
        // is set here to make a default such as 0644 stand out.
        ASSERT_EQ(::chmod(nativePath(real).constData(), 0640), 0);
        ASSERT_TRUE(QFile::link(real, at(QStringLiteral("link"))));
        write(at(QStringLiteral("link")), "new");
        EXPECT_EQ(contentsOf(real), "new");
        // The new contents went to the file behind the link. Had the link itself been replaced,
        // real.txt would still hold "old" and the link would be a plain file.
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("link"))).isSymLink());
        struct stat st {};
        ASSERT_EQ(::stat(nativePath(real).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        // A new file gets the permissions the creation mask leaves, as any program's.
        const mode_t mask = ::umask(027);
        write(at(QStringLiteral("new.txt")), "new");
        ::umask(mask);
        ASSERT_EQ(::stat(nativePath(at(QStringLiteral("new.txt"))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        QFile::remove(at(QStringLiteral("new.txt")));

        // Refused targets, and a save that is never committed, leave things as they were.
        EXPECT_FALSE(replaceFile(dir.path(), "x"));
        EXPECT_FALSE(replaceFile(QStringLiteral("/dev/null"), "x"));
        {
            // The block ends without a commit, so the destructor has to drop the partial data and
            // its temporary.
            SaveFile unfinished(real);
            ASSERT_TRUE(unfinished.open());
            ASSERT_TRUE(unfinished.write("partial"));
        }
        EXPECT_EQ(contentsOf(real), "new");
        // The listing includes hidden and system entries, so a leftover temporary would show up
        // under any name.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{QStringLiteral("link"), QStringLiteral("real.txt")}));
        // A link to nothing stays a link: a file written through it would take its place.
        ASSERT_TRUE(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("dangling"))));
        EXPECT_FALSE(replaceFile(at(QStringLiteral("dangling")), "x"));
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("dangling"))).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("nowhere"))));
        // Clears the names for the next kind, as links cannot be made over existing ones. Removing
        // a link leaves its target alone.
        for (const char *name : {"link", "dangling", "real.txt"})
            QFile::remove(at(QString::fromLatin1(name)));
    }
    // The kind is set for the whole process, so the usual one is restored for the tests that run
    // later.
    useTemporaries(Temporaries::Unnamed);
}

} // namespace
} // namespace velquor
