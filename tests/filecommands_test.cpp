/*
 * Runs the window's file commands and the Qt dialogs as a user would, then checks what changed on
 * disk, in the columns, on the clipboard and in the prompts. The window tests write small form
 * files, select one so that it is decoded, and only then press a command, because the result
 * commands stay disabled until something is decoded. Replies to questions and prompts are queued
 * in the shared dialogs object before the command that asks for them. Work the window does later,
 * such as following its folder or handling a queued key, is waited for with a time limit. The last
 * tests build real QtDialogs on a bare widget to check message box buttons and the place, content
 * and closing of the help window.
 */
#include "windowfixture.h"

#include "qtdialogs.h"
#include "translation.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor::test {
namespace {

// Adds checks that read the folder itself, so a test can tell what happened on disk from what the
// window's list shows.
class FileCommandsTest : public WindowTest {
protected:
    // Gives "<missing>" for a file that cannot be opened, so in a comparison a file that is gone
    // never passes for an empty one.
    QByteArray readForm(const QString &name) const
    {
        QFile f(QDir(forms()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool formExists(const QString &name) const { return QFile::exists(QDir(forms()).filePath(name)); }
    /// Waits for the Down key that the remove command queues for the file list.
    bool waitForAnswerColumn(const QString &text)
    {
        // Keeps the event loop running, which is what lets the queued key arrive, and returns as
        // soon as the column matches, or false after two seconds.
        return QTest::qWaitFor([&] { return answerColumn() == text; }, 2000);
    }
};

// Types each shortcut twice, before and after a file is decoded: the first round must reach help
// alone, the second all five commands.
TEST_F(FileCommandsTest, ShortcutsPressTheirCommandsOnlyWhileTheyAreEnabled)
{
    startWith({{"a.txt", "name=Ann&city=Paris"}, {"b.txt", "q=2"}});
    ASSERT_TRUE(showActive());
    struct Key {
        QKeySequence keys;
        std::function<int()> pressed; ///< how often the command has run so far
        bool alwaysEnabled;
    };
    // Each entry reads the trace its command leaves in the fixture. Copy only tells 0 from 1, by
    // whether the clipboard holds text; the others count prompts, printer dialogs, messages or
    // help requests.
    const std::vector<Key> keys = {
        {QKeySequence::Copy, [&] { return int(!clipboard.text.isEmpty()); }, false},
        {QKeySequence::Save, [&] { return int(dialogs.prompts.size()); }, false},
        {QKeySequence::Print, [&] { return dialogs.printerDialogs; }, false},
        {QKeySequence(Qt::Key_Delete), [&] { return int(dialogs.messages.size()); }, false},
        {QKeySequence::HelpContents, [&] { return int(dialogs.helpShown.size()); }, true},
    };
    // Keys go to the widget with the focus, as real typing would, or to the window when nothing
    // has the focus.
    auto type = [&](const QKeySequence &keys) {
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), keys);
    };
    // Nothing decoded yet: only help answers.
    for (const Key &key : keys) {
        SCOPED_TRACE(key.keys.toString().toStdString());
        type(key.keys);
        EXPECT_EQ(key.pressed(), key.alwaysEnabled ? 1 : 0);
    }
    clickFile(QStringLiteral("a.txt"));
    // Gives the list the focus, so the second round is typed from where a user stands after
    // choosing a file.
    window->File1->setFocus();
    dialogs.answers.push_back(MessageResult::No); // keep the file when Delete asks
    for (const Key &key : keys) {
        SCOPED_TRACE(key.keys.toString().toStdString());
        // Help already ran in the first round, so it goes from 1 to 2; the other commands were
        // disabled then and must go from 0 to 1.
        const int before = key.pressed();
        type(key.keys);
        EXPECT_EQ(key.pressed(), key.alwaysEnabled ? before + 1 : 1);
    }
    EXPECT_EQ(clipboard.text, QStringLiteral("name    =    Ann\r\ncity    =    Paris\r\n"));
    // The file outlives both commands that could remove it: Save had no name queued and so was
    // cancelled, and Delete was answered No.
    EXPECT_TRUE(formExists(QStringLiteral("a.txt")));

    // Ctrl+C in the columns with a row selected copies that row; Ctrl+Q leaves.
    window->Columns->setFocus();
    // Rows count from zero, so row 1 is the city question, and the copy must hold that one line
    // instead of the whole result.
    window->Columns->selectRow(1);
    type(QKeySequence::Copy);
    EXPECT_EQ(clipboard.text, QStringLiteral("city    =    Paris\r\n"));
    type(QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(window->isVisible());
}

// Changes the folder from outside the window and checks that the list follows without losing the
// selection or the decoded result.
TEST_F(FileCommandsTest, FileListFollowsItsFolderKeepingTheSelection)
{
    startWith({{"b.txt", "name=Ann&city=Paris"}, {"d.txt", "q=2"}});
    clickFile(QStringLiteral("b.txt"));
    // Waits up to three seconds for exactly these names in this order, so a file listed in the
    // wrong place fails as a missing one does.
    auto listed = [&](const QStringList &names) {
        return QTest::qWaitFor([&] { return window->File1->fileNames() == names; }, 3000);
    };
    const QDir folder(forms());
    // Arrives, is renamed, leaves: the list follows, b.txt stays selected and decoded.
    writeForm(QStringLiteral("a.txt"), "q=1");
    // Each change must be seen before the next is made; otherwise several could be taken in one
    // reading and the single steps would go untested.
    ASSERT_TRUE(listed({"a.txt", "b.txt", "d.txt"}));
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("d.txt")), folder.filePath(QStringLiteral("c.txt"))));
    ASSERT_TRUE(listed({"a.txt", "b.txt", "c.txt"}));
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("a.txt"))));
    ASSERT_TRUE(listed({"b.txt", "c.txt"}));
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("b.txt"));
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\nParis\n"));
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
    EXPECT_TRUE(dialogs.messages.empty());

    // A burst of arrivals costs a few readings of the folder, not one each.
    const int before = window->File1->followedChanges();
    // The number is padded to four digits, so 7 gives burst0007.txt. With b.txt and c.txt still
    // there, the list must reach 1002 names.
    for (int i = 0; i < 1000; ++i)
        writeForm(QStringLiteral("burst%1.txt").arg(i, 4, 10, QLatin1Char('0')), "q=1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->File1->fileNames().size() == 1002; }, 5000));
    // Two more follow intervals let a late reading happen before the count is checked, so it
    // cannot slip past the limit.
    QTest::qWait(2 * FileList::kFollowMs);
    EXPECT_LE(window->File1->followedChanges() - before, 10);
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("b.txt"));

    // The decoded file leaves: its columns stay to be read, the commands cannot act on it.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("b.txt"))));
    // One of the 1002 files is gone. No other file may be selected in its place, since the columns
    // still show the removed one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->File1->fileNames().size() == 1001; }, 3000));
    EXPECT_TRUE(window->File1->fileName().isEmpty());
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\nParis\n"));
    EXPECT_EQ(enabledResultCommands(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Remove must act on the file that was decoded, wherever its name went, and not on whatever now
// bears the old name.
TEST_F(FileCommandsTest, RemoveTakesADecodedFileRenamedOutsideUnderItsNewNameOnly)
{
    // The rename changed its status, not its bytes: it is still the file the columns show.
    // The same bytes put back under the old name are another file, and are kept.
    startWith({{"b.txt", "name=Ann&city=Paris"}, {"d.txt", "q=2"}});
    clickFile(QStringLiteral("b.txt"));
    const QDir folder(forms());
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("b.txt")), folder.filePath(QStringLiteral("e.txt"))));
    // The rename must be followed before the copy is written. Otherwise the window could see b.txt
    // still present and never have to tell the two files apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->File1->fileNames() == QStringList{"d.txt", "e.txt"}; }, 3000));
    {
        QFile copy(folder.filePath(QStringLiteral("b.txt")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("name=Ann&city=Paris");
    }
    // The list now holds b.txt, d.txt and e.txt. The selection must still be on e.txt, because the
    // returned b.txt has the same bytes but is another file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->File1->fileNames().size() == 3; }, 3000));
    ASSERT_EQ(window->File1->fileName(), QStringLiteral("e.txt"));
    window->bruleoff_Click(); // answered Yes
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("e.txt"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("b.txt"))));
    EXPECT_EQ(dialogs.messages.size(), 1u); // the question alone
}

// Follows three kinds of change in turn: a rename of the decoded file, a new subfolder, and the
// loss of the shown folder itself.
TEST_F(FileCommandsTest, LiveFolderFollowsARenamedFileANewSubfolderAndItsOwnDeparture)
{
    startWith({{"b.txt", "name=Ann&city=Paris"}, {"d.txt", "q=2"}});
    clickFile(QStringLiteral("b.txt"));
    const QDir folder(forms());

    // Renamed outside: still the decoded file, selected and commanded under its new name.
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("b.txt")), folder.filePath(QStringLiteral("e.txt"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->File1->fileNames() == QStringList{"d.txt", "e.txt"}; }, 3000));
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("e.txt"));
    // The stored path must move with the rename, not just the name in the list, since the commands
    // stay enabled for this file.
    EXPECT_EQ(window->decoded().FilePath, folder.filePath(QStringLiteral("e.txt")));
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));

    // A new subfolder shows in the directory list.
    auto directoryEntries = [&] {
        // Collected afresh on each poll, because the directory list may be refilled while the test
        // waits.
        QStringList entries;
        for (int i = 0; i < window->Dir1->count(); ++i)
            entries << window->Dir1->item(i)->text();
        return entries;
    };
    ASSERT_TRUE(folder.mkdir(QStringLiteral("arrived")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return directoryEntries().contains(QStringLiteral("arrived")); }, 3000));
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("e.txt"));

    // The shown folder is moved away: the lists go to the nearest folder still there, and the
    // columns stay with the commands off.
    ASSERT_TRUE(QDir(temp.path()).rename(QStringLiteral("forms"), QStringLiteral("moved")));
    // The forms folder lay directly in the temporary folder, so that parent is the nearest one
    // left. Finding settings.ini in the file list shows that the files moved there too, not only
    // the directories.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Dir1->path() == temp.path(); }, 3000));
    EXPECT_TRUE(window->File1->fileNames().contains(QStringLiteral("settings.ini")));
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\nParis\n"));
    EXPECT_EQ(enabledResultCommands(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Switches to the raw text and back, checking that the two sets of widgets and the two buttons
// change places each time.
TEST_F(FileCommandsTest, UnconvertedViewShowsTheRawTextAndComesBack)
{
    startWith({{"a.txt", "name=Ann\r\n&city=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    Form1 &w = *window;
    w.show();
    QTest::mouseClick(w.voiroff, Qt::LeftButton);
    EXPECT_TRUE(w.display->isVisible());
    EXPECT_TRUE(w.lab7->isVisible());
    // The file has a line break before the ampersand; the view joins the lines, so the break must
    // not appear.
    EXPECT_EQ(w.display->toPlainText(), QStringLiteral("name=Ann&city=Paris"));
    EXPECT_FALSE(w.Question->isVisible());
    EXPECT_FALSE(w.Label5->isVisible());
    EXPECT_TRUE(w.voiron->isVisible());
    EXPECT_FALSE(w.voiroff->isVisible());
    // The picoff button is off while the raw text is shown and must come back with the columns.
    EXPECT_FALSE(w.picoff->isEnabled());

    QTest::mouseClick(w.voiron, Qt::LeftButton);
    EXPECT_FALSE(w.display->isVisible());
    EXPECT_TRUE(w.Reponse->isVisible());
    EXPECT_TRUE(w.voiroff->isVisible());
    EXPECT_TRUE(w.picoff->isEnabled());
}

TEST_F(FileCommandsTest, UnconvertedViewShowsTheTextOnlyWhileTheFileHoldsTheBytesDecoded)
{
    // The text is read again as the view is shown: a file rewritten since it was decoded is
    // not shown as if it were the one decoded, and a multipart body still names its file
    // parts in place of their bytes.
    startWith({{"a.txt", "name=Ann&city=Paris"},
               {"m.txt", "--b\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"a.pdf\"\r\n"
                         "Content-Type: application/pdf\r\n\r\n0123456789\r\n--b--\r\n"}});
    Form1 &w = *window;
    w.show();
    clickFile(QStringLiteral("m.txt"));
    QTest::mouseClick(w.voiroff, Qt::LeftButton);
    // The part's content, 0123456789, is replaced by its length and type, giving [10 bytes of
    // application/pdf], while the headers and boundaries are shown as they stand.
    EXPECT_EQ(w.display->toPlainText(), QStringLiteral("--b\nContent-Disposition: form-data; name=\"cv\"; filename=\"a.pdf\"\n"
                                                       "Content-Type: application/pdf\n\n[10 bytes of application/pdf]\n--b--\n"));
    QTest::mouseClick(w.voiron, Qt::LeftButton);

    clickFile(QStringLiteral("a.txt"));
    // The new text has the same length as the old, 19 bytes, so comparing sizes alone would not
    // notice the change.
    writeForm(QStringLiteral("a.txt"), "name=Bob&city=Paris");
    QTest::mouseClick(w.voiroff, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // The check above does not end the test when it fails, so an empty list is handled here
    // instead of being indexed.
    EXPECT_EQ(dialogs.messages.empty() ? QString() : dialogs.messages[0].text,
              QStringLiteral("The file has changed since it was decoded, so its text is not shown"));
    EXPECT_FALSE(w.display->isVisible());
    EXPECT_TRUE(w.Reponse->isVisible());
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\nParis\n")); // the columns of what was decoded stay

    // Decoded again, the file shows what it holds now.
    clickFile(QStringLiteral("m.txt"));
    // Going through m.txt first makes a.txt a new selection, so it is read and decoded again.
    clickFile(QStringLiteral("a.txt"));
    QTest::mouseClick(w.voiroff, Qt::LeftButton);
    EXPECT_TRUE(w.display->isVisible());
    EXPECT_EQ(w.display->toPlainText(), QStringLiteral("name=Bob&city=Paris"));
    // Still the one message from the refused view: showing the file after it was decoded again
    // adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The caption above the raw text depends on how the form was written: URL encoding, a whole URL, a
// query string, JSON or multipart.
TEST_F(FileCommandsTest, TheUnconvertedViewSaysHowTheBodyWasWritten)
{
    startWith({{"a.txt", "name=Ann"}, {"b.txt", "https://example.org/f?name=Ann#top"}, {"c.txt", "?name=Ann"},
               {"d.txt", "{\"name\":\"Ann\"}"},
               {"e.txt", "--b\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nAnn\r\n--b--\r\n"}});
    window->show();
    // The first file comes again at the end, so a caption left over from the multipart body would
    // be noticed.
    const std::pair<const char *, QString> cases[] = {
        {"a.txt", QStringLiteral("This is the file before it was converted with Velquor !")},
        {"b.txt", QStringLiteral("This is the URL before it was converted with Velquor !")},
        {"c.txt", QStringLiteral("This is the query string before it was converted !")},
        {"d.txt", QStringLiteral("This is the JSON object before it was converted !")},
        {"e.txt", QStringLiteral("This is the multipart body before it was converted !")},
        {"a.txt", QStringLiteral("This is the file before it was converted with Velquor !")},
    };
    for (const auto &[file, caption] : cases) {
        SCOPED_TRACE(file);
        clickFile(QString::fromLatin1(file));
        // Every file decodes to the same single answer, so the caption is the only thing that
        // tells the cases apart.
        EXPECT_EQ(answerColumn(), QStringLiteral("Ann\n"));
        QTest::mouseClick(window->voiroff, Qt::LeftButton);
        EXPECT_EQ(window->lab7->text(), caption);
        // Whole at the design size, as the caption of the URL form encoding is.
        EXPECT_LE(window->lab7->fontMetrics().horizontalAdvance(caption), window->lab7->width());
        // Back to the columns, so that each case opens the view anew.
        QTest::mouseClick(window->voiron, Qt::LeftButton);
    }
}

// The view stays open while another file is clicked, so its text has to be replaced without
// pressing the button again.
TEST_F(FileCommandsTest, UnconvertedViewFollowsTheNextDecodedFile)
{
    startWith({{"a.txt", "a=1"}, {"b.txt", "b=2"}});
    window->show();
    clickFile(QStringLiteral("a.txt"));
    window->voiroff_Click();
    clickFile(QStringLiteral("b.txt"));
    EXPECT_EQ(window->display->toPlainText(), QStringLiteral("b=2"));
}

// The view splits a huge text into short display lines, and those splits must not show up in what
// the user copies.
TEST_F(FileCommandsTest, UnconvertedViewOfA16MiBFileHoldsTheJoinedTextExactly)
{
    // Lines of accented text, the largest file that is read, joined in display lines.
    QByteArray form = "first=" + QByteArray("d%C3%A9j%C3%A0+vu+").repeated(10);
    const QByteArray line = QByteArray("caf\xC3\xA9+cr\xC3\xA8me+").repeated(200) + "\r\n";
    while (form.size() + line.size() + 4 <= kMaxFileBytes)
        form += line;
    form += "&end=\xE2\x82\xAC";
    startWith({{"big.txt", form}});
    clickFile(QStringLiteral("big.txt"));
    window->show();
    window->voiroff_Click();
    // Works on a copy, because replace changes the array it is called on. Only the line breaks go:
    // the view shows the raw form, so %C3%A9 and the plus signs stay as written.
    const QString joined = QString::fromUtf8(QByteArray(form).replace("\r\n", ""));
    UnconvertedView &view = *window->display;
    // The first block must begin the joined text and the last must end it; the copy below then
    // checks everything between.
    EXPECT_TRUE(joined.startsWith(view.document()->firstBlock().text()));
    EXPECT_TRUE(joined.endsWith(view.document()->lastBlock().text()));
    EXPECT_GT(view.document()->blockCount(), 1000); // display lines, not one of 16 MiB
    // This goes through the view's own copy to the application's clipboard, not the fixture's
    // recorded one, and must give the text without breaks at the display lines.
    view.selectAll();
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), joined);
}

// Follows a removal through its steps: the question, the changed picture, the file leaving, then
// the next file being decoded.
TEST_F(FileCommandsTest, RemoveWithYesDeletesAndDecodesTheNextFile)
{
    startWith({{"a.txt", "q=first"}, {"b.txt", "q=second"}, {"c.txt", "q=third"}});
    clickFile(QStringLiteral("a.txt"));
    bool pictureDuringPause = false;
    // Set before the command, which runs events while it pauses; the timer fires inside that pause
    // and looks at which picture is up. Visibility is asked relative to the window, so the window
    // itself need not be shown.
    QTimer::singleShot(100, window.get(), [&] {
        pictureDuringPause = window->bruleon->isVisibleTo(window.get()) &&
                             !window->bruleoff->isVisibleTo(window.get());
    });
    window->bruleoff_Click();
    EXPECT_TRUE(pictureDuringPause);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Erase... a.txt\n\rfrom..... ") + forms() + QStringLiteral(" ?"));
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Clean-up your drive ?"));
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_FALSE(formExists(QStringLiteral("a.txt")));
    EXPECT_EQ(window->File1->fileNames(), (QStringList{"b.txt", "c.txt"}));
    EXPECT_TRUE(window->bruleoff->isVisibleTo(window.get()));
    EXPECT_FALSE(window->bruleon->isVisibleTo(window.get()));
    EXPECT_EQ(enabledResultCommands(), 0); // until the queued key decodes the next file
    EXPECT_TRUE(waitForAnswerColumn(QStringLiteral("second\n")));
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

// Removing a.txt goes on to b.txt, and b.txt to c.txt; c.txt has nothing after it, so the choice
// falls back to b.txt.
TEST_F(FileCommandsTest, RemoveGoesOnWithTheFileAfterTheRemovedOneOrBeforeTheLast)
{
    for (const auto &[removed, next] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("a.txt"), QStringLiteral("second")},
             {QStringLiteral("b.txt"), QStringLiteral("third")},
             {QStringLiteral("c.txt"), QStringLiteral("second")}}) {
        SCOPED_TRACE(removed.toStdString());
        // All three files are written again for each pass, as the pass before removed one of them.
        startWith({{"a.txt", "q=first"}, {"b.txt", "q=second"}, {"c.txt", "q=third"}});
        clickFile(removed);
        window->bruleoff_Click();
        EXPECT_FALSE(formExists(removed));
        EXPECT_TRUE(waitForAnswerColumn(next + QLatin1Char('\n')));
    }
}

// A refused question must leave the file, the columns and the enabled commands as they were.
TEST_F(FileCommandsTest, RemoveWithNoChangesNothing)
{
    startWith({{"a.txt", "q=first"}});
    clickFile(QStringLiteral("a.txt"));
    dialogs.answers = {MessageResult::No};
    window->bruleoff_Click();
    EXPECT_TRUE(formExists(QStringLiteral("a.txt")));
    EXPECT_EQ(answerColumn(), QStringLiteral("first\n"));
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

// With nothing left to move on to, the removed file's answers must not stay in the columns. The
// single message is the question.
TEST_F(FileCommandsTest, RemovingTheOnlyFileLeavesEverythingEmpty)
{
    startWith({{"a.txt", "q=first"}});
    clickFile(QStringLiteral("a.txt"));
    window->bruleoff_Click();
    QTest::qWait(50); // the queued key finds no file to select
    EXPECT_TRUE(window->File1->fileNames().isEmpty());
    EXPECT_TRUE(answerColumn().isEmpty());
    EXPECT_EQ(enabledResultCommands(), 0);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(FileCommandsTest, FailedRemovalSaysSoAndChangesNothing)
{
    startWith({{"a.txt", "q=first"}, {"b.txt", "q=second"}});
    clickFile(QStringLiteral("a.txt"));
    // Nothing waits between this and the command, so the command starts while the list still names
    // a file that is gone.
    QFile::remove(QDir(forms()).filePath(QStringLiteral("a.txt"))); // behind the window's back
    window->bruleoff_Click();
    // First the question, answered Yes, and then the report that the removal failed.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("The file could not be removed"));
    EXPECT_EQ(dialogs.messages[1].title, QStringLiteral("Velquor"));
    // Long enough for a queued key to have moved the selection on; the answers must still be those
    // of a.txt and not of b.txt.
    QTest::qWait(50);
    EXPECT_EQ(answerColumn(), QStringLiteral("first\n"));
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

// Saving also copies the result to the clipboard, and the decoded file is removed once its
// converted form is written.
TEST_F(FileCommandsTest, SaveWritesTheResultAndRemovesTheDecodedFile)
{
    startWith({{"a.txt", "name=Ann&city=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    // Queued before the command, whose prompt takes it as the name typed by the user.
    dialogs.inputs = {QStringLiteral("out.txt")};
    window->Picture4_Click();
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    // The fixture records a prompt as its text and title joined by a bar; the text names the
    // decoded file as its example.
    EXPECT_EQ(dialogs.prompts[0],
              QStringLiteral("Enter the new name and its extension\r\rExample...\r\rBefore converted   =   a.txt"
                             "\rAfter converted      =   MyFile.txt|Save converted file with a new name"));
    // The saved file ends with one more blank line than the copied text checked below.
    EXPECT_EQ(readForm(QStringLiteral("out.txt")), "name    =    Ann\r\ncity    =    Paris\r\n\r\n");
    EXPECT_FALSE(formExists(QStringLiteral("a.txt")));
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("out.txt")});
    EXPECT_EQ(clipboard.text, QStringLiteral("name    =    Ann\r\ncity    =    Paris\r\n"));
    EXPECT_FALSE(window->Command2->isEnabled());
    EXPECT_FALSE(window->Picture4->isEnabled()); // a.txt is gone: nothing to save again
    EXPECT_TRUE(window->Picture3->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty());
}

// The chosen letter case applies to questions and answers alike, both in the file and on the
// clipboard, and nothing of the old contents remains.
TEST_F(FileCommandsTest, SaveInUpperCaseReplacesAnExistingFile)
{
    startWith({{"a.txt", "name=Ann"}, {"old.txt", "previous contents"}});
    // The upper case setting, chosen here before the file is decoded.
    window->SSTab1->Command6_Click();
    clickFile(QStringLiteral("a.txt"));
    dialogs.inputs = {QStringLiteral("old.txt")};
    window->Picture4_Click();
    EXPECT_EQ(readForm(QStringLiteral("old.txt")), "NAME    =    ANN\r\n\r\n");
    EXPECT_EQ(clipboard.text, QStringLiteral("NAME    =    ANN\r\n"));
    EXPECT_FALSE(formExists(QStringLiteral("a.txt")));
}

// The copy is made whether or not a name is given, so cancelling the prompt stops the writing and
// the removal but does not undo the copy.
TEST_F(FileCommandsTest, CancelledSaveKeepsTheFileButHasCopied)
{
    startWith({{"a.txt", "name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    window->Picture4_Click(); // no input: cancelled
    EXPECT_TRUE(formExists(QStringLiteral("a.txt")));
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(clipboard.text, QStringLiteral("name    =    Ann\r\n"));
}

TEST_F(FileCommandsTest, SecondSaveWithoutDecodingFailsAndWritesNothing)
{
    startWith({{"a.txt", "name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    // Two names are queued so that the second save gets as far as a name and fails for want of its
    // file, not because the prompt was cancelled.
    dialogs.inputs = {QStringLiteral("one.txt"), QStringLiteral("two.txt")};
    window->Picture4_Click();
    // Called directly, since the first save left the button disabled and a click on it would do
    // nothing.
    window->Picture4_Click();
    // One message in all, so the first save worked and only the second failed.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("An error occured during renaming")});
    EXPECT_FALSE(formExists(QStringLiteral("two.txt")));
    EXPECT_TRUE(formExists(QStringLiteral("one.txt")));
}

// Here the file written and the file to be removed are the same one, so removing the source after
// the save would lose the result.
TEST_F(FileCommandsTest, SavingUnderItsOwnNameConvertsTheFileInPlace)
{
    startWith({{"a.txt", "name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    dialogs.inputs = {QStringLiteral("a.txt")};
    window->Picture4_Click();
    EXPECT_EQ(readForm(QStringLiteral("a.txt")), "name    =    Ann\r\n\r\n");
    EXPECT_TRUE(dialogs.messages.empty());
}

// The folder in the name does not exist, so the write cannot succeed, and the source must keep its
// original bytes.
TEST_F(FileCommandsTest, FailedWriteKeepsTheDecodedFile)
{
    startWith({{"a.txt", "name=Ann"}});
    clickFile(QStringLiteral("a.txt"));
    dialogs.inputs = {QStringLiteral("no-such-folder/out.txt")};
    window->Picture4_Click();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("An error occured during renaming")});
    EXPECT_EQ(readForm(QStringLiteral("a.txt")), "name=Ann");
}

TEST_F(FileCommandsTest, CopyAppliesTheCaseAndLayout)
{
    // Holds the two settings as member function pointers, so one loop can press any pair of them
    // on the panel.
    struct Case {
        void (SettingsPanel::*layout)();
        void (SettingsPanel::*letterCase)();
        QString expected;
    };
    // Command5 writes question and answer, Command4 the answers alone; Command3 keeps the letters
    // as decoded, Command6 raises them and Command7 lowers them. The form's mixed case makes the
    // three differ.
    const std::vector<Case> cases = {
        {&SettingsPanel::Command5_Click, &SettingsPanel::Command3_Click, "Name    =    Ann Lee\r\nCity    =    Paris\r\n"},
        {&SettingsPanel::Command5_Click, &SettingsPanel::Command6_Click, "NAME    =    ANN LEE\r\nCITY    =    PARIS\r\n"},
        {&SettingsPanel::Command5_Click, &SettingsPanel::Command7_Click, "name    =    ann lee\r\ncity    =    paris\r\n"},
        {&SettingsPanel::Command4_Click, &SettingsPanel::Command3_Click, "Ann Lee\r\nParis\r\n"},
        {&SettingsPanel::Command4_Click, &SettingsPanel::Command6_Click, "ANN LEE\r\nPARIS\r\n"},
        {&SettingsPanel::Command4_Click, &SettingsPanel::Command7_Click, "ann lee\r\nparis\r\n"},
    };
    startWith({{"a.txt", "Name=Ann+Lee&City=Paris"}});
    clickFile(QStringLiteral("a.txt"));
    for (const Case &c : cases) {
        (window->SSTab1->*c.layout)();
        (window->SSTab1->*c.letterCase)();
        window->DisRefresh();
        QTest::mouseClick(window->Command2, Qt::LeftButton);
        EXPECT_EQ(clipboard.text, c.expected);
        // Copying turns the button off, and a click on a disabled button does nothing. The next
        // pass can therefore only succeed if changing the settings and refreshing turned it on
        // again.
        EXPECT_FALSE(window->Command2->isEnabled());
    }
}

TEST_F(FileCommandsTest, CopyBeforeAnyDecodingCopiesNothing)
{
    start();
    // Called directly, as the button is not enabled yet. The clipboard is still cleared once,
    // though there is no text to put on it.
    window->Command2_Click();
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_TRUE(clipboard.text.isEmpty());
}

TEST_F(FileCommandsTest, HelpOpensTheHelpDocument)
{
    start();
    QTest::mouseClick(window->Picture2, Qt::LeftButton);
    EXPECT_EQ(dialogs.helpShown, std::vector<QString>{QStringLiteral("Vqv12.hlp")});
}

TEST(MessageBox, QtsOwnButtonsSpeakTheWindowsLanguage)
{
    // The buttons come from Qt's own catalogues, which the window loads beside its own.
    const struct {
        // The language xx has no catalogue, so its buttons keep Qt's English texts.
        const char *language, *yes, *no;
    } cases[] = {{"de", "&Ja", "&Nein"}, {"fr", "&Oui", "&Non"}, {"xx", "&Yes", "&No"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        useTranslation({QString::fromLatin1(c.language)});
        QWidget main;
        QtDialogs dialogs(&main);
        QStringList shown;
        // The message box blocks until it is answered, so the timer is started first and fires
        // inside the box's own event loop, where it reads the two buttons and clicks No.
        QTimer::singleShot(0, &main, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            shown << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(dialogs.messageBox(QStringLiteral("Erase... a.txt ?"), MessageButtons::YesNo, QStringLiteral("Velquor")),
                  MessageResult::No);
        EXPECT_EQ(shown, (QStringList{QString::fromUtf8(c.yes), QString::fromUtf8(c.no)}));
    }
    // Leaves no language chosen, so the tests after this one do not run in that of the last case.
    useTranslation({});
}

TEST(HelpWindow, GoesWhereTheScreenHasRoomBesideTheMainWindow)
{
    // A help window of 640 x 560 beside a main window of 629 x 451.
    const QSize help(640, 560);
    // Rectangles are x, y, width, height. A window at 485, 630 wide, ends at 1115: a 1920 screen
    // leaves 805, enough for 640, while a 1600 one leaves 485 on either side, so the help is
    // narrowed on the right. At 560 the left has 560 against 410 and wins. With only 200 and 194
    // free, the help lies over the window from x 0. In the low case 700 + 560 passes 1080, so the
    // top moves up to 520.
    const struct {
        const char *what;
        QRect screen, main, expected;
    } cases[] = {
        {"right", {0, 0, 1920, 1080}, {485, 100, 630, 480}, {1115, 100, 640, 560}},
        {"left", {0, 0, 1920, 1080}, {1200, 100, 630, 480}, {560, 100, 640, 560}},
        // Neither side takes 640: the wider side, narrowed, never over the window.
        {"narrowed", {0, 0, 1600, 900}, {485, 100, 630, 480}, {1115, 100, 485, 560}},
        {"narrowed left", {0, 0, 1600, 900}, {560, 100, 630, 480}, {0, 100, 560, 560}},
        // Too little room on both sides: over the window, at the screen's edge.
        {"over", {0, 0, 1024, 768}, {200, 100, 630, 480}, {0, 100, 640, 560}},
        // Kept on the screen, from the top down.
        {"low", {0, 0, 1920, 1080}, {485, 700, 630, 480}, {1115, 520, 640, 560}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placeBeside(c.main, help, c.screen), c.expected) << c.what;
}

TEST(HelpWindow, OpensBesideTheWindowAndComesForwardOnASecondClick)
{
    QWidget main;
    main.setGeometry(20, 40, 100, 100); // room to its right on the smallest screen
    main.show();
    QtDialogs dialogs(&main);
    dialogs.showHelp(QStringLiteral("Vqv12.hlp"));
    // The second request must bring forward the window already open; a second browser would show
    // up in the count below.
    dialogs.showHelp(QStringLiteral("Vqv12.hlp"));
    const QList<QTextBrowser *> browsers = main.findChildren<QTextBrowser *>();
    ASSERT_EQ(browsers.size(), 1);
    EXPECT_TRUE(browsers[0]->isVisible());
    EXPECT_TRUE(browsers[0]->isWindow());
    // Not modal, so the main window can be used while the help is open.
    EXPECT_FALSE(browsers[0]->isModal());
    EXPECT_TRUE(browsers[0]->toPlainText().contains(QStringLiteral("Copy to clipboard")));
    EXPECT_FALSE(browsers[0]->frameGeometry().intersects(main.frameGeometry())); // beside it, not at the screen's edge
    EXPECT_EQ(browsers[0]->y(), main.frameGeometry().top());
}

TEST(HelpWindow, AHelpFileThatIsNoRegularFileOrTooLargeIsPassedByForTheOneBuiltIn)
{
    // Read by the rules of every file the window reads: a pipe or a device is never waited
    // on, a file far larger than any help document never loaded; a regular one is shown.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Vqv12.hlp"));
    // The POSIX calls below take the path as bytes in the file system's encoding, not as a
    // QString.
    const QByteArray native = QFile::encodeName(path);
    // Each case puts something different under the one help file name and says whether its content
    // should be shown.
    struct Case {
        const char *name;
        std::function<void()> make;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); }, false},
        {"a link to a device", [&] { ASSERT_EQ(::symlink("/dev/zero", native.constData()), 0); }, false},
        {"200 MB", [&] {
             QFile huge(path);
             ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
             // Only the length is set, 200 * 1048576 = 209715200 bytes, so no content has to be
             // written.
             ASSERT_TRUE(huge.resize(200 << 20));
         }, false},
        {"a regular file", [&] {
             QFile page(path);
             ASSERT_TRUE(page.open(QIODevice::WriteOnly));
             page.write("<html><body><p>Local help</p></body></html>");
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        QWidget main;
        QtDialogs dialogs(&main);
        // Must come before showHelp, which then looks for the named file in this folder.
        dialogs.setHelpFolders({folder.path()});
        dialogs.showHelp(QStringLiteral("Vqv12.hlp"));
        const QTextBrowser *help = main.findChild<QTextBrowser *>();
        ASSERT_TRUE(help);
        EXPECT_EQ(help->toPlainText().contains(QStringLiteral("Local help")), c.shown);
        // The built-in help is known by this phrase, so one of the two texts must appear and never
        // both.
        EXPECT_EQ(help->toPlainText().contains(QStringLiteral("Copy to clipboard")), !c.shown);
        // Frees the name for the next case, since mkfifo and symlink fail when it is taken. For
        // the device case this removes the link and not the device.
        ASSERT_EQ(::unlink(native.constData()), 0);
    }
}

TEST(HelpWindow, EscapeAndCtrlWCloseIt)
{
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        QWidget main;
        main.show();
        QtDialogs dialogs(&main);
        dialogs.showHelp(QStringLiteral("Vqv12.hlp"));
        // A guarded pointer, which becomes null if closing the window also deletes it.
        QPointer<QTextBrowser> help = main.findChild<QTextBrowser *>();
        // The keys are sent only once the window is really on the screen and has been activated.
        ASSERT_TRUE(help && QTest::qWaitForWindowExposed(help));
        help->activateWindow();
        QTest::keySequence(help, keys);
        // Hidden or deleted both count as closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !help || !help->isVisible(); }));
    }
}

} // namespace
} // namespace velquor::test
