// Bad input and a changing file system: each ends in a clear message or a correct view, and
// nothing is lost.

#include "windowfixture.h"

#include "export.h"
#include "files.h"
#include "formats.h"
#include "textcodec.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace velquor::test {
namespace {

using FaultTest = WindowTest;

// Expected whole in the tests below, so the space before the exclamation mark counts too.
const QString kInvalid = QStringLiteral("This is not a valid file for conversion !");

// Goes through a stale list in two steps: a click on a name whose file is gone must be refused,
// then a refresh must climb from the deleted directory to its parent and list what is there.
TEST_F(FaultTest, ShownDirectoryDeletedWhileShown)
{
    QDir(forms()).mkdir(QStringLiteral("inner"));
    const QString inner = forms() + QStringLiteral("/inner");
    writeForm(QStringLiteral("a.txt"), "q=1", inner);
    writeForm(QStringLiteral("top.txt"), "q=top");
    // Stored before start(), so that the window opens in `inner`. Starting elsewhere, the click
    // would find no "a.txt" and the refresh would have nothing to climb from.
    storeSetting(QStringLiteral("vq12_directorydefault="), inner);
    start();
    ASSERT_TRUE(QDir(inner).removeRecursively());

    clickFile(QStringLiteral("a.txt")); // still listed
    EXPECT_EQ(messageTexts(), QStringList{kInvalid});
    EXPECT_EQ(enabledResultCommands(), 0);

    // Called directly, in place of moving the keyboard focus. Up to here the lists still hold what
    // they read at start.
    window->Dir1_GotFocus(); // the list is read again: the nearest directory still there
    EXPECT_EQ(window->Dir1->path(), forms());
    // "top.txt" lies in forms() itself, so this shows that the file list followed the directory
    // list up.
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("top.txt")});
}

// Both names stay in the file list after their files are gone. "gone.txt" then leads to nothing,
// while "dir.txt" leads to something that exists but cannot be read as a file; the answer is the
// same message, once for each click.
TEST_F(FaultTest, SelectedFileDeletedOrReplacedByADirectoryBeforeItIsClicked)
{
    startWith({{"gone.txt", "q=1"}, {"dir.txt", "q=1"}});
    QFile::remove(QDir(forms()).filePath(QStringLiteral("gone.txt")));
    QFile::remove(QDir(forms()).filePath(QStringLiteral("dir.txt")));
    QDir(forms()).mkdir(QStringLiteral("dir.txt"));
    clickFile(QStringLiteral("gone.txt"));
    clickFile(QStringLiteral("dir.txt"));
    EXPECT_EQ(messageTexts(), (QStringList{kInvalid, kInvalid}));
    EXPECT_EQ(enabledResultCommands(), 0);
}

// The link leads to the process's own memory. It counts as a regular file and so gets past a check
// of its type, but a read at offset 0 fails because nothing is mapped at that address.
TEST_F(FaultTest, FileThatCannotBeReadIsInvalid)
{
    // Reading this file fails even for root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), QDir(forms()).filePath(QStringLiteral("mem.txt"))));
    startInForms();
    clickFile(QStringLiteral("mem.txt"));
    EXPECT_EQ(messageTexts(), QStringList{kInvalid});
}

// Sets what makes a file invalid apart from what merely looks odd: scattered bytes and a size past
// the limit are refused, while a zero byte inside an answer is kept as data.
TEST_F(FaultTest, BinaryAndOversizedFilesAreInvalidAndNulBytesAreData)
{
    // The step 7919 is odd, so the low byte runs through all 256 values before it repeats: 0, 239,
    // 222 and so on. 4096 bytes hold each value 16 times, and the same bytes come out on each run.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) & 0xFF);
    writeForm(QStringLiteral("binary.bin"), binary);
    // The length is given because the literal holds a zero byte; without it the array would end
    // after "q=a". The 11 bytes are "q=a", the zero byte, "b&r=" and the three characters "%00".
    writeForm(QStringLiteral("nul.txt"), QByteArray("q=a\0b&r=%00", 11));
    {
        QFile big(QDir(forms()).filePath(QStringLiteral("big.txt")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("a=1&b=");
        // One byte past the limit, behind a start that reads as a proper form, so the size alone
        // is the ground for refusal.
        ASSERT_TRUE(big.resize(kMaxFileBytes + 1)); // sparse: costs no disk
    }
    startInForms();
    clickFile(QStringLiteral("binary.bin"));
    clickFile(QStringLiteral("big.txt"));
    EXPECT_EQ(messageTexts(), (QStringList{kInvalid, kInvalid}));

    clickFile(QStringLiteral("nul.txt"));
    // Still the two messages from the clicks above: this file added none.
    EXPECT_EQ(messageTexts().size(), 2);
    // Both expected answers carry a length, as a plain literal would be cut at its zero byte. The
    // raw byte gives three bytes, a, zero and b; the escaped one gives a single zero byte.
    EXPECT_EQ(window->decoded().result.pairs[0].answer, QByteArray("a\0b", 3));
    EXPECT_EQ(window->decoded().result.pairs[1].answer, QByteArray("\0", 1));
    EXPECT_EQ(questionColumn(), QStringLiteral("q\nr\n"));
}

// A file name must be used as it stands, for reading and for saving, and not be unescaped like the
// form data inside the file.
TEST_F(FaultTest, FileNamesWithSpacesAccentsAndPercentSigns)
{
    // "%41" would turn into "A" if the name were unescaped, and the lone "%" after 100 is no valid
    // escape. Either slip would make the click miss the file.
    const QString name = QStringLiteral("my form é%41 100%.txt");
    startWith({{name, "q=yes"}});
    clickFile(name);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(answerColumn(), QStringLiteral("yes\n"));
    dialogs.inputs = {QStringLiteral("saved é 50%.txt")};
    window->Picture4_Click();
    // The new name stands alone in the list: a save that succeeds also takes the decoded file
    // away, and the list is read again.
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("saved é 50%.txt")});
}

// A store that fails must not keep the window from opening or closing. The failure shows in two
// ways: a message at exit, and false from write().
TEST_F(FaultTest, SettingsThatCannotBeWrittenStillLetTheProgramStartAndExitSayingSo)
{
    // Nothing can be created under /proc, even by root, so both the read at start and the write at
    // exit fail wherever the test runs.
    store = std::make_unique<SettingsStore>(QStringLiteral("/proc/velquor-cannot-exist/settings.ini"));
    window = std::make_unique<Form1>(Form1Services{dialogs, *store, volumes, clipboard});
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    // close() gives true although the store failed: the user is told, but not held in the program.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The settings could not be stored")});
    EXPECT_FALSE(store->write(SettingsStore::defaults()));
}

// The volume goes in two stages, as a real one may: first it is still listed but unreadable, then
// it is gone from the list as well. The first is met by choosing it, the second by a refresh.
TEST_F(FaultTest, VolumeThatDisappears)
{
    // The test's own temporary directory plays the volume. The assertion after the start checks
    // that the drive box chose it for the shown folder over the root, which also contains that
    // folder.
    const QString stick = temp.path() + QLatin1Char('/');
    volumes.list.append({stick, QStringLiteral("stick")});
    startWith({{"a.txt", "q=1"}});
    ASSERT_EQ(window->Drive1->drive(), stick);

    volumes.unreadable.insert(stick); // pulled out
    window->Drive1->setDrive(stick);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Selected drive is unavailable")});
    // After a refused drive the directory list stands at the root, not in the folder that was on
    // the lost volume.
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());

    volumes.list.removeLast();
    window->Drive1->refreshVolumes();
    // Just the root is left, and the drive box has moved to it, so no entry for the lost volume
    // remains selected.
    EXPECT_EQ(window->Drive1->count(), 1);
    EXPECT_EQ(window->Drive1->drive(), QDir::rootPath());
}

// ---- the file the columns show, and things that are not regular files ----

class HostileTest : public WindowTest {
protected:
    QString inForms(const QString &name) const { return QDir(forms()).filePath(name); }
    // A file that is missing or cannot be opened gives a marker instead of an empty array, so it
    // cannot pass for an empty file when contents are compared.
    QByteArray contents(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Uses lstat, which does not follow links, so a link to a pipe gives false. Nothing is opened
    // either: opening a pipe to read would wait for a writer.
    static bool isFifo(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    void makeFifo(const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }
};

// The arrow key moves the mark and clears the results at once, while the directory is entered at
// Return. Between the two keys the columns must not go on showing a file of the directory being
// left.
TEST_F(HostileTest, KeyboardMoveInTheDirectoryListIsAClick)
{
    writeForm(QStringLiteral("a.txt"), "q=first");
    QDir(forms()).mkdir(QStringLiteral("other"));
    writeForm(QStringLiteral("b.txt"), "q=second", inForms(QStringLiteral("other")));
    startInForms();
    clickFile(QStringLiteral("a.txt"));
    // Checks that the commands were enabled to begin with, without which the zero after the key
    // press would prove nothing.
    ASSERT_EQ(enabledResultCommands(), int(resultCommands().size()));

    window->show();
    window->Dir1->setFocus();
    QTest::keyClick(window->Dir1, Qt::Key_Down); // from the shown directory to "other"
    EXPECT_EQ(enabledResultCommands(), 0);
    EXPECT_TRUE(answerColumn().isEmpty());
    QTest::keyClick(window->Dir1, Qt::Key_Return);
    EXPECT_EQ(window->Dir1->path(), inForms(QStringLiteral("other")));
    EXPECT_EQ(enabledResultCommands(), 0);
}

// Both folders hold an "a.txt" with different contents. A command that took its folder from the
// lists instead of from the decoded file would find a file of the right name and harm the wrong
// one.
TEST_F(HostileTest, RemoveAndSaveActOnTheFileTheColumnsShow)
{
    writeForm(QStringLiteral("a.txt"), "q=first");
    QDir(forms()).mkdir(QStringLiteral("other"));
    const QString other = inForms(QStringLiteral("other"));
    writeForm(QStringLiteral("a.txt"), "q=other", other);
    // The lists move to another directory while the columns still show forms/a.txt.
    auto decodeThenMoveAway = [&] {
        start();
        // Moving by setPath leaves the columns and commands as they are, unlike the key press in
        // the test above; the last assertion in this lambda checks that the results are still
        // there.
        ASSERT_TRUE(window->Dir1->setPath(forms()));
        clickFile(QStringLiteral("a.txt"));
        ASSERT_TRUE(window->Dir1->setPath(other));
        ASSERT_EQ(enabledResultCommands(), int(resultCommands().size()));
    };

    decodeThenMoveAway();
    dialogs.inputs = {QStringLiteral("out.txt")};
    window->Picture4_Click();
    EXPECT_TRUE(dialogs.prompts.back().contains(QStringLiteral("Before converted   =   a.txt\r")));
    // The saved form is the question, an equals sign with four spaces on either side, the answer,
    // a line end and one empty line.
    EXPECT_EQ(contents(inForms(QStringLiteral("out.txt"))), "q    =    first\r\n\r\n");
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("/out.txt")));
    EXPECT_TRUE(messageTexts().isEmpty());

    // The save above took the decoded file away, so it is written anew before the second half
    // removes it.
    writeForm(QStringLiteral("a.txt"), "q=first");
    decodeThenMoveAway();
    window->bruleoff_Click();
    // The question names the decoded file's folder, not the one listed. The scripted message box
    // answers Yes when it has no answer queued, so the removal goes ahead.
    EXPECT_EQ(messageTexts().back(),
              QStringLiteral("Erase... a.txt\n\rfrom..... ") + forms() + QStringLiteral(" ?"));
    EXPECT_FALSE(QFile::exists(inForms(QStringLiteral("a.txt"))));
    EXPECT_EQ(contents(other + QStringLiteral("/a.txt")), "q=other");
}

TEST_F(HostileTest, SaveWritesNothingWhenTheFolderShownWasSwappedForALinkElsewhere)
{
    // The decoded file's folder is moved away and a link to another folder put in its place
    // before the window hears of it: the converted text would land in that other folder, so
    // nothing is written and the decoded file stays.
    startWith({{"a.txt", "q=first"}});
    clickFile(QStringLiteral("a.txt"));
    const QDir parent = QFileInfo(forms()).dir();
    ASSERT_TRUE(parent.mkdir(QStringLiteral("elsewhere")));
    // The directory keeps its identity under its new name, while the old path leads somewhere else
    // once the link is made. Comparing path texts would see no difference.
    ASSERT_TRUE(QDir().rename(forms(), parent.filePath(QStringLiteral("moved"))));
    ASSERT_TRUE(QFile::link(parent.filePath(QStringLiteral("elsewhere")), forms()));
    dialogs.inputs = {QStringLiteral("out.txt")};
    window->Picture4_Click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("An error occured during renaming")});
    // Three places are looked at: the folder the link leads to, the folder that was moved, and the
    // decoded file itself, which must be kept because its text was not saved.
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("elsewhere/out.txt"))));
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("moved/out.txt"))));
    EXPECT_EQ(contents(parent.filePath(QStringLiteral("moved/a.txt"))), "q=first");
}

TEST_F(HostileTest, SaveAndRemoveKeepAFileThatChangedSinceItWasDecoded)
{
    // Another program rewrites the decoded file, or renames a new one over it: the contents
    // on disk are not what the columns show, and neither command may delete them.
    struct Change {
        const char *name;
        std::function<void(const QString &)> change;
    };
    // The ways of changing the file leave different traces: appending makes it longer, renaming
    // puts another file at the same path, and the last keeps file, length and modification time,
    // so that it takes the status change time or the bytes to tell.
    const std::vector<Change> changes = {
        {"rewritten", [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
             f.write("&new=unseen");
         }},
        {"replaced", [this](const QString &path) {
             writeForm(QStringLiteral("swap.tmp"), "q=unseen"); // the same size
             ASSERT_TRUE(::rename(QFile::encodeName(inForms(QStringLiteral("swap.tmp"))).constData(),
                                  QFile::encodeName(path).constData()) == 0);
         }},
        // As rsync -t, cp -p and unpacking an archive leave it: the same size, and the
        // modification time put back.
        {"rewritten in place with its time put back", [](const QString &path) {
             // The times are read before anything is written, since the write would replace the
             // very modification time that is to be put back.
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
             QFile f(path);
             // Opened for reading too, so that Qt does not empty the file first. "q=xxxxx" then
             // covers the 7 bytes of "q=first" exactly.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("q=xxxxx");
             // Closed before the times are set: bytes still buffered would otherwise be written
             // later and move the modification time again.
             f.close();
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
    };
    struct Command {
        const char *name;
        // Presses the command as the user would, with any dialog answer it needs queued just
        // before. `refusal` is the message it must end in.
        std::function<void()> press;
        QString refusal;
    };
    const std::vector<Command> commands = {
        {"save as", [this] {
             dialogs.inputs = {QStringLiteral("out.txt")};
             window->Picture4_Click();
         }, QStringLiteral("An error occured during renaming")},
        {"remove", [this] { window->bruleoff_Click(); }, // answered Yes
         QStringLiteral("The file has changed since it was decoded, so it was not removed")},
    };
    // Two commands by three changes give six rounds, each with a newly written file and a new
    // window, so that no round leans on what another left.
    for (const Command &command : commands) {
        for (const Change &c : changes) {
            SCOPED_TRACE(std::string(command.name) + ", " + c.name);
            dialogs.messages.clear();
            writeForm(QStringLiteral("a.txt"), "q=first");
            // With the target gone, a refusal cannot be put down to an output file left by an
            // earlier round.
            QFile::remove(inForms(QStringLiteral("out.txt")));
            startInForms();
            clickFile(QStringLiteral("a.txt"));
            const QByteArray decoded = contents(inForms(QStringLiteral("a.txt")));
            c.change(inForms(QStringLiteral("a.txt")));
            const QByteArray changed = contents(inForms(QStringLiteral("a.txt")));
            // Guards the round itself: if the change had left the same bytes, the command would be
            // right to go ahead and the refusal below would be wrong.
            ASSERT_NE(changed, decoded);
            command.press();
            // The last message is compared, because the remove command asks its question first and
            // refuses after the Yes.
            EXPECT_EQ(messageTexts().back(), command.refusal);
            EXPECT_EQ(contents(inForms(QStringLiteral("a.txt"))), changed);
        }
    }
}

// The counterpart of the test above: a newer status alone is no reason to refuse. Together they
// require that the bytes are compared when the status differs, or harmless changes would block the
// user.
TEST_F(HostileTest, SaveAndRemoveActOnADecodedFileThatWasOnlyTouchedOrRenamedAndBack)
{
    // Its status changed, but its bytes are those the columns show: each command goes ahead.
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> touches = {
        {"its mode changed", [](const QString &path) {
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0604), 0);
         }},
        {"renamed away and back", [this](const QString &path) {
             const QByteArray away = QFile::encodeName(inForms(QStringLiteral("away")));
             ASSERT_EQ(::rename(QFile::encodeName(path).constData(), away.constData()), 0);
             ASSERT_EQ(::rename(away.constData(), QFile::encodeName(path).constData()), 0);
         }},
    };
    const std::vector<std::pair<const char *, std::function<void()>>> commands = {
        {"save as", [this] {
             dialogs.inputs = {QStringLiteral("out.txt")};
             window->Picture4_Click();
         }},
        {"remove", [this] { window->bruleoff_Click(); }}, // answered Yes
    };
    for (const auto &[command, press] : commands) {
        for (const auto &[name, touch] : touches) {
            SCOPED_TRACE(std::string(command) + ", " + name);
            // Set up anew in each round, since a command that succeeds takes "a.txt" away.
            startWith({{"a.txt", "q=first"}});
            clickFile(QStringLiteral("a.txt"));
            touch(inForms(QStringLiteral("a.txt")));
            dialogs.messages.clear();
            press();
            EXPECT_FALSE(QFile::exists(inForms(QStringLiteral("a.txt"))));
            // The save must give no message, so the loop has nothing to look at; the remove may
            // give its question but no refusal after it.
            for (const QString &text : messageTexts())
                EXPECT_TRUE(text.startsWith(QStringLiteral("Erase... "))) << text.toStdString(); // the question alone
        }
    }
    // Written by the save rounds, which come first. The remove rounds must have left it alone.
    EXPECT_EQ(contents(inForms(QStringLiteral("out.txt"))), "q    =    first\r\n\r\n");
}

// A save must not write into a pipe or a folder, named directly or through a link. A link to a
// regular file is a fair target, and it is the file behind it that gets the text.
TEST_F(HostileTest, SaveRefusesTargetsThatAreNoRegularFilesAndFollowsLinksToFiles)
{
    makeFifo(inForms(QStringLiteral("pipe")));
    ASSERT_TRUE(QFile::link(inForms(QStringLiteral("pipe")), inForms(QStringLiteral("link-to-pipe"))));
    QDir(forms()).mkdir(QStringLiteral("folder"));
    for (const char *target : {"pipe", "link-to-pipe", "folder"}) {
        SCOPED_TRACE(target);
        dialogs.messages.clear();
        startWith({{"a.txt", "q=first"}});
        clickFile(QStringLiteral("a.txt"));
        dialogs.inputs = {QString::fromLatin1(target)};
        window->Picture4_Click();
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("An error occured during renaming")});
        // After a refused save the decoded file is still there; it goes only once its text is
        // stored.
        EXPECT_EQ(contents(inForms(QStringLiteral("a.txt"))), "q=first");
    }
    // The pipe is still a pipe and the folder still a folder, so the refused saves did not put a
    // file in their place either.
    EXPECT_TRUE(isFifo(inForms(QStringLiteral("pipe"))));
    EXPECT_TRUE(QFileInfo(inForms(QStringLiteral("folder"))).isDir());

    writeForm(QStringLiteral("kept.txt"), "old");
    ASSERT_TRUE(QFile::link(inForms(QStringLiteral("kept.txt")), inForms(QStringLiteral("link.txt"))));
    dialogs.messages.clear();
    startInForms();
    // "a.txt" is still there from the last refused round.
    clickFile(QStringLiteral("a.txt"));
    dialogs.inputs = {QStringLiteral("link.txt")};
    window->Picture4_Click();
    EXPECT_TRUE(messageTexts().isEmpty());
    // The link survives and "kept.txt" holds the new text. A save that renamed a new file over the
    // target's name would have turned the link into a plain file and left "old" behind it.
    EXPECT_TRUE(QFileInfo(inForms(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(contents(inForms(QStringLiteral("kept.txt"))), "q    =    first\r\n\r\n");
    EXPECT_FALSE(QFile::exists(inForms(QStringLiteral("a.txt"))));
}

// Opening or reading such a file could block the window for good. A failure would thus show as a
// test that hangs rather than as a wrong message.
TEST_F(HostileTest, ReadsThatWouldWaitAreInvalidFiles)
{
    // The pipe lies outside the folder and is reached by a link, because a pipe lying in the
    // folder itself is not listed and could not be clicked.
    makeFifo(temp.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("pipe")), inForms(QStringLiteral("pipe.txt"))));
    QStringList clicked{QStringLiteral("pipe.txt")};
    // The kernel's log is a regular file whose read waits for the next message.
    if (::access("/proc/kmsg", R_OK) == 0) {
        // Reading the kernel's log takes rights that an ordinary user often lacks, so it joins the
        // test just where the access check passes.
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/kmsg"), inForms(QStringLiteral("kmsg.txt"))));
        clicked << QStringLiteral("kmsg.txt");
    }
    startInForms();
    for (const QString &name : clicked)
        clickFile(name);
    EXPECT_EQ(messageTexts(), QStringList(clicked.size(), kInvalid));
    // Placed after the checks, so the pipe's result counts even where the test is then marked as
    // skipped.
    if (clicked.size() == 1)
        GTEST_SKIP() << "/proc/kmsg cannot be read here; the pipe was tried alone";
}

// A link is judged by what it leads to: one to a folder can be entered and is listed, one to a
// pipe or a device is not.
TEST_F(HostileTest, DirectoryListHoldsDirectoriesOnly)
{
    makeFifo(temp.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("pipe")), inForms(QStringLiteral("link-to-pipe"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), inForms(QStringLiteral("link-to-device"))));
    QDir(forms()).mkdir(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(inForms(QStringLiteral("folder")), inForms(QStringLiteral("link-to-folder"))));
    startInForms();
    QStringList entries;
    for (int i = 0; i < window->Dir1->count(); ++i)
        entries << window->Dir1->item(i)->text();
    // Single names are looked up instead of comparing the whole list, which has other entries too,
    // such as the shown directory.
    EXPECT_TRUE(entries.contains(QStringLiteral("folder")));
    EXPECT_TRUE(entries.contains(QStringLiteral("link-to-folder")));
    EXPECT_FALSE(entries.contains(QStringLiteral("link-to-pipe")));
    EXPECT_FALSE(entries.contains(QStringLiteral("link-to-device")));
}

TEST_F(HostileTest, FileListHoldsWhatQtListsAsFilesInCaseBlindOrder)
{
    // Every kind of entry, beside the simple listing the file list's own reading replaces.
    for (const char *name : {"b.txt", "B.txt", "a.TXT", "Zeta", "\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.txt", ".hidden"})
        writeForm(QString::fromUtf8(name), "q=1");
    QDir(forms()).mkdir(QStringLiteral("folder"));
    makeFifo(inForms(QStringLiteral("pipe")));
    // Four links, to a file, a folder, a pipe and a missing target. QFile::link does not ask that
    // the target exists, so the broken one can be made like the others.
    for (const auto &[target, link] : std::vector<std::pair<QString, QString>>{
             {inForms(QStringLiteral("b.txt")), QStringLiteral("link-to-file")},
             {inForms(QStringLiteral("folder")), QStringLiteral("link-to-folder")},
             {inForms(QStringLiteral("pipe")), QStringLiteral("link-to-pipe")},
             {inForms(QStringLiteral("missing")), QStringLiteral("broken-link")}})
        ASSERT_TRUE(QFile::link(target, inForms(link)));
    startInForms();

    QStringList expected = QDir(forms()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // Names equal but for case are put in order by a second, exact comparison: "B.txt" comes
    // before "b.txt", as capitals have the lower codes. Without it std::sort could leave such a
    // pair either way round.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(window->File1->fileNames(), expected);
    // These look at the expected list itself, so that the comparison above cannot pass on a
    // listing that left links out or took folders in.
    EXPECT_TRUE(expected.contains(QStringLiteral("link-to-file")));
    EXPECT_FALSE(expected.contains(QStringLiteral("folder")));
}

TEST_F(HostileTest, SettingsFileThatIsNoRegularFileIsNeitherReadNorReplaced)
{
    // A pipe would make reading wait for a writer; writing would put a file in its place.
    makeFifo(temp.filePath(QStringLiteral("pipe")));
    // The link stands where the settings file belongs, so both the read at start and the write at
    // exit meet the pipe behind it.
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("pipe")), settingsPath()));
    start();
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath()); // the defaults
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The settings could not be stored")});
    // Neither the pipe nor the link to it was replaced by a new settings file.
    EXPECT_TRUE(isFifo(temp.filePath(QStringLiteral("pipe"))));
    EXPECT_TRUE(QFileInfo(settingsPath()).isSymLink());
}

TEST_F(HostileTest, SettingsFileLinkedToARegularFileIsReadAndWrittenThroughTheLink)
{
    const QString real = temp.filePath(QStringLiteral("real.ini"));
    {
        // QSettings writes its file when it is destroyed, at the end of this block. The block thus
        // has to end before the window starts and reads the store.
        QSettings s(real, QSettings::IniFormat);
        s.setValue(QStringLiteral("SystemSettings/vq12_directorydefault="), forms());
    }
    ASSERT_TRUE(QFile::link(real, settingsPath()));
    start();
    EXPECT_EQ(window->Dir1->path(), forms());
    // Changes a setting, so that the write at exit leaves something to look for: the display value
    // read back as -1 below.
    window->SSTab1->Command4_Click(); // answers only
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_TRUE(QFileInfo(settingsPath()).isSymLink());
    // Read from the real file and not through the link, which shows where the new settings went.
    EXPECT_EQ(QSettings(real, QSettings::IniFormat).value(QStringLiteral("SystemSettings/vq12_display=")).toString(),
              QStringLiteral("-1"));
}

TEST_F(HostileTest, SettingsFileLargerThanAnySettingsIsDamagedAndKeptAsItIs)
{
    // A valid store padded past 64 KiB (a link to a large file reads the same): neither read
    // whole nor applied, and not replaced at exit.
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The setting's name ends in an equals sign, which an INI key has to write as %3D. The
        // entry is valid, so had the file been applied, the window would have opened in forms()
        // and not at the root.
        file.write("[SystemSettings]\nvq12_directorydefault%3D=" + nativePath(forms()) + "\n");
        // A comment line of 100 KiB, 102400 bytes against a limit of 65536, makes the file too
        // large without changing what it says.
        file.write("; " + QByteArray(100 * 1024, 'x') + "\n");
    }
    auto contents = [this] {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Taken before the window starts and compared after it closes, so a change at start would be
    // caught as well as one at exit.
    const QByteArray before = contents();
    start();
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath()); // the defaults
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The settings could not be stored")});
    EXPECT_EQ(contents(), before);
}

// Unlike the oversized store above, small garbage holds nothing worth keeping: the window starts
// with its defaults and the exit writes a good file over it, with no message.
TEST_F(HostileTest, SettingsFileOfGarbageIsReplacedWithoutAWord)
{
    // 251 is prime and does not divide 7919, so the bytes run through 0 to 250 before they repeat.
    // They are the same on each run.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 251);
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    start();
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    window->SSTab1->Command4_Click(); // answers only
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).value(QStringLiteral("SystemSettings/vq12_display=")).toString(),
              QStringLiteral("-1"));
}

// ---- one set of rules for the window and the export ----

// What a folder's entry gives, alike in the window and in a folder export.
enum class Outcome {
    NotListed, ///< the file list does not show it, the export passes it by
    Decoded,   ///< shown and decoded; exported
    Refused,   ///< shown and refused as no valid file; named on standard error and skipped
};

// One table of entries is put through the window's list and click, an export of the folder, and an
// export of each listed file by name. A rule changed in one of these and not in the others fails
// here.
TEST_F(HostileTest, TheWindowAndTheExportTreatEveryEntryAlike)
{
    makeFifo(temp.filePath(QStringLiteral("pipe")));
    // `link` and `write` do nothing yet: they give back a function that makes the entry once it is
    // told the path, so the table can hold a maker for each kind.
    auto link = [](const QString &target) {
        return [target](const QString &path) { ASSERT_TRUE(QFile::link(target, path)); };
    };
    auto write = [](const QByteArray &bytes) {
        return [bytes](const QString &path) {
            // Opened by the path's native bytes, since one of the names below is not valid UTF-8
            // and has to reach the disk byte for byte.
            const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
            ::close(fd);
        };
    };
    // Two bytes replace two, so the size stays one past the limit while the start reads as a
    // field. The refusal can then come from the size alone.
    QByteArray oversized(int(kMaxFileBytes) + 1, 'x');
    oversized.replace(0, 2, "q=");
    struct Entry {
        QString name;
        std::function<void(const QString &)> make;
        Outcome outcome;
    };
    const std::vector<Entry> entries = {
        {QStringLiteral("form.txt"), write("q=form"), Outcome::Decoded},
        {QStringLiteral("link-to-form"), link(inForms(QStringLiteral("form.txt"))), Outcome::Decoded},
        {pathFromNative(QByteArray("caf\xE9.txt")), write("q=latin"), Outcome::Decoded}, // a Latin-1 name
        {QStringLiteral("\xEF\xBB\xBF"), write("%EF%BB%BFq=bom"), Outcome::Decoded},
        {QStringLiteral("words.txt"), write("no field in the first thirty characters"), Outcome::Refused},
        {QStringLiteral("oversized.txt"), write(oversized), Outcome::Refused},
        {QStringLiteral("link-to-pipe"), link(temp.filePath(QStringLiteral("pipe"))), Outcome::Refused},
        {QStringLiteral("link-to-device"), link(QStringLiteral("/dev/null")), Outcome::Refused},
        {QStringLiteral("pipe-here"), [this](const QString &path) { makeFifo(path); }, Outcome::NotListed},
        {QStringLiteral("folder"), [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, Outcome::NotListed},
        {QStringLiteral("link-to-folder"), link(temp.path()), Outcome::NotListed},
        {QStringLiteral("broken-link"), link(inForms(QStringLiteral("missing"))), Outcome::NotListed},
        {QStringLiteral(".hidden.txt"), write("q=hidden"), Outcome::NotListed},
    };
    for (const Entry &entry : entries)
        entry.make(inForms(entry.name));

    // The window starts once the entries are made, so its list and the export see the same folder.
    startInForms();
    ExportOptions options;
    options.format = ExportFormat::JsonLines;
    options.paths = {forms()};
    options.output = temp.filePath(QStringLiteral("export.jsonl"));
    QStringList problems;
    const int code = exportFiles(options, {[&](const QString &line) { problems.append(line); }, {}});
    // The refused entries decide the exit code, although the rest of the folder was exported.
    EXPECT_EQ(code, kExitInvalidFiles);
    const QByteArray exported = contents(options.output);

    for (const Entry &entry : entries) {
        SCOPED_TRACE(shownPath(entry.name).toStdString());
        const QString path = inForms(entry.name);
        const bool listed = window->File1->fileNames().contains(entry.name);
        EXPECT_EQ(listed, entry.outcome != Outcome::NotListed);
        const bool refusedByExport = problems.contains(path + QStringLiteral(": ") + kInvalid);
        // The text searched for runs from the start of the record to the comma after the path, so
        // a file whose path merely begins the same way cannot match.
        const bool exportedIt = exported.contains("{\"file\": " + jsonString(utf8Of(shownPath(path))) + ",");
        EXPECT_EQ(exportedIt, entry.outcome == Outcome::Decoded);
        EXPECT_EQ(refusedByExport, entry.outcome == Outcome::Refused);
        // What is not listed cannot be clicked, and the rule for a file named alone is checked for
        // listed entries.
        if (!listed)
            continue;
        dialogs.messages.clear();
        clickFile(entry.name);
        EXPECT_EQ(messageTexts().isEmpty(), entry.outcome == Outcome::Decoded);
        EXPECT_EQ(enabledResultCommands() > 0, entry.outcome == Outcome::Decoded);
        if (entry.outcome == Outcome::Decoded) {
            EXPECT_EQ(window->decoded().FilePath, path);
        }

        // Named alone on the command line, it is read by the same rule.
        ExportOptions named;
        named.paths = {path};
        named.output = temp.filePath(QStringLiteral("named.txt"));
        // Here just the exit code is compared. A single good file gives kExitOk, where the
        // folder's export above could not.
        EXPECT_EQ(exportFiles(named, {[](const QString &) {}, {}}),
                  entry.outcome == Outcome::Decoded ? kExitOk : kExitInvalidFiles);
    }
}

// The escapes are the UTF-8 form of U+FEFF. A conversion that takes a leading mark for an encoding
// sign would drop it, so it is put before both the question and the answer.
TEST_F(HostileTest, LetterCaseKeepsAByteOrderMarkInTheColumnsAndTheCopy)
{
    writeForm(QStringLiteral("a.txt"), "%EF%BB%BFq=%EF%BB%BFa");
    // Turns the change to capitals on. "q" and "a" come out as "Q" and "A", which proves that the
    // change was made while the marks stayed.
    storeSetting(QStringLiteral("vq12_ucas="), -1);
    startInForms();
    clickFile(QStringLiteral("a.txt"));
    const QString bom(QChar(0xFEFF));
    EXPECT_EQ(questionColumn(), bom + QStringLiteral("Q\n"));
    EXPECT_EQ(answerColumn(), bom + QStringLiteral("A\n"));
    window->Command2_Click();
    // The copy is built as "Q    =    A" and a line end, with the mark still before each letter.
    // Most fonts show nothing for it, so the strings are compared instead of their look.
    EXPECT_EQ(clipboard.text, bom + QStringLiteral("Q    =    ") + bom + QStringLiteral("A\r\n"));
}

// ---- drag and drop ----

class DropTest : public WindowTest {
protected:
    /// Drags `mime` over the window and drops it; whether the window took it.
    bool drop(QMimeData *mime)
    {
        const QPoint at(300, 200);
        // The enter event goes first, as in a real drag, where a window that refuses it is not
        // sent the drop.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the window has handled the event, so its answer can be read from
        // the event at once.
        QCoreApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }
    QMimeData *files(const QStringList &paths)
    {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        // The fixture owns the data and the caller gets a plain pointer. The drag events do not
        // take ownership, so the data must outlive them.
        mimes.emplace_back(mime);
        return mime;
    }
    std::vector<std::unique_ptr<QMimeData>> mimes;
};

// A drop does the work of browsing and clicking: the lists move to the file's folder, the file is
// selected and decoded, and the folder becomes the default directory.
TEST_F(DropTest, DroppedFileIsBrowsedToAndDecoded)
{
    const QString other = temp.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(other);
    writeForm(QStringLiteral("b.txt"), "city=Paris", other);
    // A second file that sorts before the dropped one. Had the first in the list been chosen, the
    // answer would be "1" and not "Paris".
    writeForm(QStringLiteral("a.txt"), "q=1", other);
    start();
    ASSERT_TRUE(drop(files({other + QStringLiteral("/b.txt")})));
    EXPECT_EQ(window->Dir1->path(), other);
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("b.txt"));
    EXPECT_EQ(answerColumn(), QStringLiteral("Paris\n"));
    EXPECT_EQ(window->directoryDefault(), other);
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

// Opening a folder stops short of choosing a file, even when it holds a single one.
TEST_F(DropTest, FolderNamedAtStartIsBrowsedToWithNothingDecoded)
{
    const QString other = temp.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(other);
    writeForm(QStringLiteral("b.txt"), "city=Paris", other);
    start();
    ASSERT_TRUE(window->openFolder(other));
    EXPECT_EQ(window->Dir1->path(), other);
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("b.txt")});
    EXPECT_TRUE(window->File1->fileName().isEmpty());
    EXPECT_TRUE(answerColumn().isEmpty());
    // A missing folder gives false and leaves the window where it was.
    EXPECT_FALSE(window->openFolder(temp.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(window->Dir1->path(), other);
}

// Four drops are refused: plain text, a directory, two files at once and a file that does not
// exist. The text would decode as a form, but just one existing file is taken.
TEST_F(DropTest, AnythingElseDoesNothing)
{
    writeForm(QStringLiteral("a.txt"), "q=1");
    writeForm(QStringLiteral("b.txt"), "q=2");
    start();
    auto *text = new QMimeData;
    text->setText(QStringLiteral("a=1"));
    mimes.emplace_back(text);
    EXPECT_FALSE(drop(text));
    EXPECT_FALSE(drop(files({forms()})));                                     // a directory
    EXPECT_FALSE(drop(files({forms() + "/a.txt", forms() + "/b.txt"})));      // two files
    EXPECT_FALSE(drop(files({forms() + "/missing.txt"})));
    // The window is still at the root where it started, with empty columns and no message: a
    // refused drop is silent.
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    EXPECT_TRUE(answerColumn().isEmpty());
    EXPECT_TRUE(messageTexts().isEmpty());
}

} // namespace
} // namespace velquor::test
