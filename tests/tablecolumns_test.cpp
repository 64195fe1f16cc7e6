// The table's columns as a user chooses them (the headings' menu, a heading dragged), kept for
// each folder across starts in a file of their own, and the count of the rows it shows.

#include "columnlayout.h"
#include "files.h"
#include "tablecolumns.h"
#include "windowfixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>

namespace velquor::test {
namespace {

// Each test works the real header with mouse and menu events and reads the result back from what
// it shows. The usual order is startTable(), a choice through openMenu() and clickEntry() or
// through dragHeading(), then shownHeadings(). After restart() the next startTable() builds a new
// window, which can know the columns only from what was stored. XDG_STATE_HOME points into the
// test's temporary folder throughout.
class TableColumnsTest : public WindowTest {
protected:
    // The variable as it was before the test. hadState_ goes with it because the bytes of an unset
    // variable and of an empty one both read as empty, and TearDown() has to put back the right
    // one of the two.
    QByteArray savedState_;
    bool hadState_ = false;

    void SetUp() override
    {
        WindowTest::SetUp();
        hadState_ = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        savedState_ = qgetenv("XDG_STATE_HOME");
        // Set before startTable() makes a window, so the layout file lands below `temp` and the
        // user's own one is neither read nor changed.
        qputenv("XDG_STATE_HOME", temp.filePath(QStringLiteral("state")).toLocal8Bit());
        QDir(temp.path()).mkpath(QStringLiteral("other"));
    }
    void TearDown() override
    {
        // A variable that was not set is removed again: setting it to an empty string would leave
        // a different environment for the tests that follow in this process.
        if (hadState_)
            qputenv("XDG_STATE_HOME", savedState_);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    QString layoutFile() const { return temp.filePath(QStringLiteral("state/velquor/columns")); }
    QString other() const { return temp.filePath(QStringLiteral("other")); }

    /// Starts in `folder` with the table shown and its `rows` rows read.
    void startTable(const QString &folder, int rows)
    {
        // The folder reaches the window through the stored setting, so it has to be written before
        // start().
        storeSetting(QStringLiteral("vq12_directorydefault="), folder);
        start();
        ASSERT_TRUE(showActive());
        QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
        ASSERT_NE(window->Table1, nullptr);
        // The number of rows alone does not show that the files have been read, so the end of
        // reading is waited for as well. Without it the question columns might still be missing
        // when a test looks at the headings.
        VELQUOR_WAIT_EQ(window->Table1->model()->rowCount(), rows, 10000);
        VELQUOR_WAIT_FOR(!window->Table1->reading(), 5000);
    }
    void restart()
    {
        window->close();
        window.reset();
    }
    QHeaderView &header() { return *window->Table1->horizontalHeader(); }
    /// The headings as they show, left to right, the hidden ones left out.
    QStringList shownHeadings()
    {
        // `place` counts positions from the left, while `column` is the model's number. A drag
        // changes only how the two map: with age dragged to the front, place 0 gives column 4.
        // Asking by column number alone would hide the new order.
        QStringList list;
        for (int place = 0; place < header().count(); ++place) {
            const int column = header().logicalIndex(place);
            if (!header().isSectionHidden(column))
                list << window->Table1->model()->headerData(column, Qt::Horizontal).toString();
        }
        return list;
    }
    QPoint headingCentre(int column)
    {
        // The position is asked for by the model's column number and is relative to the viewport,
        // so the point stays right after headings have been moved.
        return {header().sectionViewportPosition(column) + header().sectionSize(column) / 2, header().height() / 2};
    }
    /// A right click on the header, and the menu it opens.
    QMenu *openMenu()
    {
        // Column 0 holds the files' names, whose menu entry is disabled, so its heading is there
        // to click on whatever else a test has hidden.
        const QPoint at = headingCentre(0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header().viewport()->mapToGlobal(at));
        QApplication::sendEvent(header().viewport(), &event);
        TableColumns *const columns = window->Table1->findChild<TableColumns *>();
        // Null stands for a missing menu, or below for one that did not appear in time; callers
        // assert on it before they use the menu.
        if (!columns || !columns->menu())
            return nullptr;
        QMenu *const menu = columns->menu();
        // clickEntry() aims at the entries' places on the menu, so the menu has to be on the
        // screen first.
        if (!QTest::qWaitForWindowExposed(menu))
            return nullptr;
        return menu;
    }
    QAction *entry(QMenu *menu, const QString &text)
    {
        // The text must match exactly, and the result is null when no entry has it.
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    /// Clicks the menu's entry `text`, as a user does.
    void clickEntry(QMenu *menu, const QString &text)
    {
        QAction *const action = entry(menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    /// Drags the heading of `column` onto the left end of the heading of `onto`, so that it takes its place.
    void dragHeading(int column, int onto)
    {
        QWidget *const viewport = header().viewport();
        const QPoint from = headingCentre(column);
        // Three pixels inside the left edge, so that the drop falls on the left part of `onto` and
        // not on its neighbour.
        const QPoint to(header().sectionViewportPosition(onto) + 3, header().height() / 2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // Eight moves instead of one leap let the header follow a drag as it would a hand. For a
        // distance of 400 pixels they are 50 apart, and the eighth lands exactly on `to`.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(viewport, from + (to - from) * step / 8);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
};

// Follows one column out of the table and back, and the layout file from absent to written.
TEST_F(TableColumnsTest, TheHeadingsMenuHidesAndShowsAColumnButNeverTheFilesName)
{
    startWith({{"a.txt", "name=Ann&city=Oslo&age=30"}, {"b.txt", "name=Bob&city=Bergen"}});
    // An ASSERT inside startTable() returns from that helper only; this wrapper ends the test too,
    // which would otherwise go on with a table that is not there.
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 2));
    EXPECT_FALSE(QFileInfo::exists(layoutFile())); // nothing written until a choice is made

    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *action : menu->actions()) {
        entries << action->text();
        EXPECT_TRUE(action->isChecked()) << action->text().toStdString();
    }
    // The two fixed columns come first, then the questions in the order a.txt asks them. The
    // question age has a column although b.txt lacks it.
    EXPECT_EQ(entries, (QStringList{"File", "Modified", "name", "city", "age"}));
    // The files' names are listed and checked like the rest, but the entry is disabled, so no
    // click can leave rows without a name.
    EXPECT_FALSE(entry(menu, QStringLiteral("File"))->isEnabled());
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Columns shown"));
    clickEntry(menu, QStringLiteral("city"));
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name", "age"}));
    EXPECT_TRUE(QFileInfo::exists(layoutFile()));

    // The menu is opened anew, so that its check marks are seen to follow the last choice.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(entry(menu, QStringLiteral("city"))->isChecked());
    clickEntry(menu, QStringLiteral("city"));
    // The column returns to its place between name and age, not to the end.
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name", "city", "age"}));
}

TEST_F(TableColumnsTest, TheChoiceAndADraggedOrderComeBackForThatFolderAfterARestartAndNotForAnother)
{
    startWith({{"a.txt", "name=Ann&city=Oslo&age=30"}, {"b.txt", "name=Bob&city=Bergen"}});
    // The same questions as in the first folder: a layout kept by its columns instead of by its
    // folder would wrongly show here after the last restart.
    writeForm(QStringLiteral("c.txt"), "name=Cid&city=Oslo&age=30", other());
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 2));
    dragHeading(4, 0); // age to the front
    ASSERT_EQ(shownHeadings(), (QStringList{"age", "File", "Modified", "name", "city"}));
    QMenu *const menu = openMenu();
    ASSERT_NE(menu, nullptr);
    clickEntry(menu, QStringLiteral("city"));
    ASSERT_EQ(shownHeadings(), (QStringList{"age", "File", "Modified", "name"}));

    // A filter that shows fewer rows starts the rows again: the columns stay as chosen.
    QSignalSpy searched(window->Filter1, &FolderFilter::searched);
    // Ann matches without regard to case and Bob does not, which leaves one row of two.
    QTest::keyClicks(window->Filter1->FilterText, QStringLiteral("name=ann"));
    ASSERT_TRUE(searched.wait(10000));
    VELQUOR_WAIT_EQ(window->Table1->model()->rowCount(), 1, 5000);
    EXPECT_EQ(shownHeadings(), (QStringList{"age", "File", "Modified", "name"}));

    restart();
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 2));
    EXPECT_EQ(shownHeadings(), (QStringList{"age", "File", "Modified", "name"}));
    // In a file of its own, not in the settings' store.
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("city"));
    QFile kept(layoutFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file keeps a line per column; a question's key is the letter q followed by the question.
    EXPECT_TRUE(kept.readAll().contains("hidden qcity\n"));
    // Laid on at the start, the layout is not taken for a new choice: it comes back every time.
    restart();
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 2));
    EXPECT_EQ(shownHeadings(), (QStringList{"age", "File", "Modified", "name"}));

    restart();
    ASSERT_NO_FATAL_FAILURE(startTable(other(), 1));
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name", "city", "age"}));
}

TEST_F(TableColumnsTest, AnotherFolderInTheSameRunShowsItsOwnColumnsAndTheFirstItsAgainOnReturn)
{
    writeForm(QStringLiteral("a.txt"), "name=Ann");
    writeForm(QStringLiteral("bad.txt"), "Only prose, no form.", other()); // as many columns as a.txt's
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 1));
    QMenu *const menu = openMenu();
    ASSERT_NE(menu, nullptr);
    clickEntry(menu, QStringLiteral("Modified"));
    ASSERT_EQ(shownHeadings(), (QStringList{"File", "name"}));

    ASSERT_TRUE(window->Dir1->setPath(other()));
    // Both folders hold a single file, so the row count could not tell when the table has changed
    // over; the name in the first row does.
    VELQUOR_WAIT_EQ(window->Table1->rows().fileName(0), QStringLiteral("bad.txt"), 5000);
    // Three columns here as in the first folder: a header that kept its second section hidden by
    // number would lose Modified. The last heading is empty, as the prose has no question.
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", ""}));
    ASSERT_TRUE(window->Dir1->setPath(forms()));
    VELQUOR_WAIT_EQ(window->Table1->rows().fileName(0), QStringLiteral("a.txt"), 5000);
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "name"}));
}

TEST_F(TableColumnsTest, AChoiceInAHundredAndFirstFolderDropsTheFolderChangedLongestAgo)
{
    writeForm(QStringLiteral("a.txt"), "name=Ann&city=Oslo");
    writeForm(QStringLiteral("c.txt"), "name=Cid&city=Oslo", other());
    // A hundred folders kept, the forms folder changed longest ago, the other one not yet.
    const ColumnLayout hideCity{{{ColumnLayout::nameKey(), false},
                                 {ColumnLayout::modifiedKey(), false},
                                 {ColumnLayout::questionKey("name"), false},
                                 {ColumnLayout::questionKey("city"), true}}};
    ColumnLayouts layouts;
    // The order of the put() calls is the order of age, so the forms folder has to go in first to
    // be the one dropped.
    layouts.put(nativePath(forms()), hideCity);
    // Counting from 1 leaves room for the forms folder: with it, kFolders layouts are kept and the
    // next new folder is one too many.
    for (int i = 1; i < ColumnLayouts::kFolders; ++i)
        layouts.put("/gone/" + QByteArray::number(i), hideCity);
    // Opening a file for writing does not create its folder.
    QDir().mkpath(QFileInfo(layoutFile()).absolutePath());
    {
        // The block closes the file, so its bytes are on disk before the window starts and reads
        // them.
        QFile file(layoutFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(layouts.serialized());
    }
    ASSERT_NO_FATAL_FAILURE(startTable(other(), 1));
    QMenu *const menu = openMenu();
    ASSERT_NE(menu, nullptr);
    clickEntry(menu, QStringLiteral("name"));
    ASSERT_EQ(shownHeadings(), (QStringList{"File", "Modified", "city"}));

    restart();
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 1));
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name", "city"})); // forgotten
    restart();
    // The start in the forms folder in between made no choice, and the newest layout is still
    // kept.
    ASSERT_NO_FATAL_FAILURE(startTable(other(), 1));
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "city"}));
}

TEST_F(TableColumnsTest, ABrokenOrUnreadableLayoutFileIsIgnoredAndReplacedByTheNextChoice)
{
    writeForm(QStringLiteral("a.txt"), "name=Ann&city=Oslo");
    QDir().mkpath(QFileInfo(layoutFile()).absolutePath());
    // The first content names a column before any folder, the second is not text of this format at
    // all, and the third is well formed but would hide `f`, the files' names.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"broken", "velquor column layouts 1\nshown qcity\nfolder " + nativePath(forms()) + "\n"},
        {"foreign", "\x89PNG\r\n\x1a\n"},
        {"hiding the files' names", "velquor column layouts 1\nfolder " + nativePath(forms()) + "\nhidden f\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(layoutFile());
            // Truncated, since the choice made in the round before has left a layout in this file.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        ASSERT_NO_FATAL_FAILURE(startTable(forms(), 1));
        EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name", "city"}));
        // The user is not told either: a bad layout costs no more than the chosen columns.
        EXPECT_TRUE(dialogs.messages.empty());
        QMenu *const menu = openMenu();
        ASSERT_NE(menu, nullptr);
        clickEntry(menu, QStringLiteral("city"));
        restart();
        ASSERT_NO_FATAL_FAILURE(startTable(forms(), 1));
        EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name"}));
        // The window goes before the next round writes the file, so its closing cannot touch the
        // new bytes.
        restart();
    }
    // Not a regular file: the table comes as it is, and no choice blocks on it.
    ASSERT_TRUE(QFile::remove(layoutFile()));
    // Opening a FIFO normally waits for somebody at its other end, so a plain open of the layout
    // file would hang the start or the choice here.
    ASSERT_EQ(mkfifo(QFile::encodeName(layoutFile()).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 1));
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name", "city"}));
    QMenu *const menu = openMenu();
    ASSERT_NE(menu, nullptr);
    clickEntry(menu, QStringLiteral("city"));
    // The choice still takes effect on the table, though it cannot be kept.
    EXPECT_EQ(shownHeadings(), (QStringList{"File", "Modified", "name"}));
}

TEST_F(TableColumnsTest, TheCountOfRowsShownFollowsTheFilterInTheFiltersWords)
{
    // Fixes the comma in "1,001", which would otherwise depend on the locale in force; the last
    // line of the test sets the C locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The remainder is 0 for 0, 100 and so on up to 1000, so 11 of the 1,001 files say Oslo. Four
    // digits with leading zeros name them f0000.txt to f1000.txt.
    for (int i = 0; i < 1001; ++i)
        writeForm(QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0')), i % 100 ? "city=Bergen" : "city=Oslo");
    ASSERT_NO_FATAL_FAILURE(startTable(forms(), 1001));
    ASSERT_NE(window->Count1, nullptr);
    EXPECT_TRUE(window->Count1->isVisible());
    EXPECT_EQ(window->Count1->text(), QStringLiteral("1,001 of 1,001 files"));

    QSignalSpy searched(window->Filter1, &FolderFilter::searched);
    QTest::keyClicks(window->Filter1->FilterText, QStringLiteral("oslo"));
    ASSERT_TRUE(searched.wait(10000));
    VELQUOR_WAIT_EQ(window->Count1->text(), QStringLiteral("11 of 1,001 files"), 5000);
    ASSERT_TRUE(window->Filter1->FilterCount);
    // The count under the table and the filter's own count are two labels that must say the same.
    EXPECT_EQ(window->Count1->text(), window->Filter1->FilterCount->text());

    writeForm(QStringLiteral("new.txt"), "city=oslo");
    // No key is pressed here: a file that arrives and matches raises both numbers, from 11 to 12
    // and from 1,001 to 1,002.
    VELQUOR_WAIT_EQ(window->Count1->text(), QStringLiteral("12 of 1,002 files"), 5000);

    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier); // One file: its headings, no count
    EXPECT_FALSE(window->Count1->isVisible());
    EXPECT_TRUE(window->Label4->isVisible());
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace velquor::test
