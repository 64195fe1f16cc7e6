// The find field over the columns and the filter over the file list, driven with the keys.

#include "columnsearch.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <utility>
#include <thread>
#include <unistd.h>

namespace velquor::test {
namespace {

class FindTest : public WindowTest {
protected:
    ColumnFind &find() { return *window->Find1; }
    void press(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(to, key, modifiers);
    }
    void showDecoded(const QByteArray &form)
    {
        startWith({{"a.txt", form}});
        ASSERT_TRUE(showActive());
        clickFile(QStringLiteral("a.txt"));
        window->Columns->setFocus();
    }
    int currentRow() const { return window->Columns->currentIndex().row(); }
    bool rowSelected(int row) const { return window->Columns->selectionModel()->isRowSelected(row, {}); }
};

TEST_F(FindTest, TypingFindsAsItGoesAndTheKeysGoRoundThePlaces)
{
    showDecoded("name=Ann&city=S%C3%A3o+Paulo&note=s%C3%A3o+and+SAO&sao=x");
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find().isVisible());
    EXPECT_TRUE(find().FindText->hasFocus());
    QTest::keyClicks(find().FindText, QStringLiteral("SÃO"));
    // Unicode's folding, one character to one: São and são, not the unaccented SAO or sao.
    EXPECT_EQ(find().foundCount(), 2);
    EXPECT_EQ(find().FindCount->text(), QStringLiteral("1 of 2"));
    EXPECT_EQ(currentRow(), 1);
    EXPECT_TRUE(rowSelected(1));
    // Each key, and the row and count it leaves, in turn.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *count;
        int row;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, "2 of 2", 2},
        {Qt::Key_Return, Qt::NoModifier, "1 of 2", 1},    // round from the last to the first
        {Qt::Key_Return, Qt::ShiftModifier, "2 of 2", 2}, // and back
        {Qt::Key_F3, Qt::NoModifier, "1 of 2", 1},
        {Qt::Key_F3, Qt::ShiftModifier, "2 of 2", 2},
        {Qt::Key_Enter, Qt::KeypadModifier, "1 of 2", 1},
    };
    for (const auto &step : steps) {
        press(find().FindText, step.key, step.modifiers);
        EXPECT_EQ(find().FindCount->text(), QString::fromLatin1(step.count)) << step.key;
        EXPECT_EQ(currentRow(), step.row) << step.key;
        EXPECT_TRUE(find().FindText->hasFocus());
    }
    QTest::keyClicks(find().FindText, QStringLiteral("zz"));
    EXPECT_EQ(find().FindCount->text(), QStringLiteral("No match"));
    EXPECT_EQ(find().FindText->accessibleDescription(), QStringLiteral("No match")); // heard in the field
}

TEST_F(FindTest, TheFirstPlaceIsTheFirstAtOrBelowTheTopOfTheView)
{
    // Sixty rows: scrolled to the twentieth, the place found first is there, not row 0's.
    QByteArray form;
    for (int i = 0; i < 60; ++i)
        form += "q" + QByteArray::number(i) + "=word&";
    showDecoded(form);
    window->Columns->scrollTo(window->Columns->pairs().index(20, 1), QAbstractItemView::PositionAtTop);
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find().FindText, QStringLiteral("WORD"));
    EXPECT_EQ(find().FindCount->text(), QStringLiteral("21 of 60"));
    EXPECT_EQ(currentRow(), 20);
}

TEST_F(FindTest, ThePlacesAreMarkedTheCurrentOneInItsOwnColour)
{
    showDecoded("a=one+two+one");
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find().FindText, QStringLiteral("one"));
    ASSERT_EQ(find().FindCount->text(), QStringLiteral("1 of 2"));
    const auto colours = [&] {
        std::set<QRgb> seen;
        const QImage shot = window->Columns->viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                seen.insert(shot.pixel(x, y) & 0xFFFFFF);
        return seen;
    };
    const QRgb found = QColor(255, 230, 90).rgb() & 0xFFFFFF, current = QColor(255, 150, 50).rgb() & 0xFFFFFF;
    std::set<QRgb> seen = colours();
    EXPECT_TRUE(seen.count(found));
    EXPECT_TRUE(seen.count(current));
    press(find().FindText, Qt::Key_Escape);
    seen = colours();
    EXPECT_FALSE(seen.count(found));
    EXPECT_FALSE(seen.count(current));
}

TEST_F(FindTest, EscapeGivesTheFocusBackWithTheRowKeptSoCtrlCCopiesIt)
{
    showDecoded("name=Ann&city=Oslo&note=none");
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find().FindText, QStringLiteral("osl"));
    press(find().FindText, Qt::Key_Escape);
    EXPECT_FALSE(find().isVisible());
    EXPECT_TRUE(window->Columns->hasFocus());
    EXPECT_EQ(currentRow(), 1);
    press(window->Columns, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, QStringLiteral("city    =    Oslo\r\n"));
    // F3 with the field closed opens it again, on the text it had.
    press(window->Columns, Qt::Key_F3);
    EXPECT_TRUE(find().isVisible());
    EXPECT_EQ(find().FindCount->text(), QStringLiteral("1 of 1"));
}

TEST_F(FindTest, AnswersOnlyAndTheLetterCaseAreFoundAsShown)
{
    showDecoded("oslo=Oslo&city=paris");
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find().FindText, QStringLiteral("oslo"));
    EXPECT_EQ(find().foundCount(), 2); // the question and its answer
    // The panel hides the columns and the field with them; F3 brings the field back on the
    // columns as they are now: the answers alone, in upper case.
    QTest::mouseClick(window->picoff, Qt::LeftButton);
    EXPECT_FALSE(find().isVisible());
    window->SSTab1->display->Command4->click();
    window->SSTab1->font->Command6->click();
    QTest::mouseClick(window->picon, Qt::LeftButton);
    press(window->Columns, Qt::Key_F3);
    ASSERT_EQ(answerColumn(), QStringLiteral("OSLO\nPARIS\n"));
    EXPECT_EQ(find().foundCount(), 1);
}

TEST_F(FindTest, DeepInALongAnswerTheLineFoundIsBroughtIntoView)
{
    QByteArray answer;
    for (int i = 0; i < 200000; ++i)
        answer += "word+";
    showDecoded("q=" + answer + "needle+" + answer);
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find().FindText, QStringLiteral("NEEDLE"));
    // Over a long answer the places are found off the window's thread: none are counted yet.
    EXPECT_TRUE(find().FindCount->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find().FindCount->text() == QStringLiteral("1 of 1"); }, 3000));
    // Enter does not wait for that search: it finds what was typed, then.
    QTest::keyClicks(find().FindText, QStringLiteral("X"));
    press(find().FindText, Qt::Key_Return);
    EXPECT_EQ(find().FindCount->text(), QStringLiteral("No match"));
    press(find().FindText, Qt::Key_Backspace);
    press(find().FindText, Qt::Key_Return);
    ASSERT_EQ(find().FindCount->text(), QStringLiteral("1 of 1"));
    PairView &view = *window->Columns;
    const LinePosition top = view.firstLineInView();
    EXPECT_GT(top.line, 1000);
    // A screen reader hears the lines in view of so long an answer: the needle is among them.
    QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(&view)->tableInterface();
    EXPECT_TRUE(cells->cellAt(top.row, PairModel::AnswerSide)->text(QAccessible::Name).contains(QStringLiteral("needle")));
}

TEST_F(FindTest, KeysInEitherFieldEditTheFieldAndReachNoCommand)
{
    showDecoded("name=Ann");
    const QString path = QDir(forms()).filePath(QStringLiteral("a.txt"));
    for (QLineEdit *field : {window->Filter1->FilterText, find().FindText}) {
        SCOPED_TRACE(field->objectName().toStdString());
        if (field == find().FindText)
            press(window->Columns, Qt::Key_F, Qt::ControlModifier);
        field->setFocus();
        field->setText(QStringLiteral("xyz"));
        field->setSelection(0, 2);
        press(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("xy")); // the field's own copy
        EXPECT_TRUE(clipboard.text.isEmpty());                                 // not the result's
        field->setCursorPosition(0);
        press(field, Qt::Key_Delete);
        EXPECT_EQ(field->text(), QStringLiteral("yz"));
        EXPECT_TRUE(QFile::exists(path)); // Delete removed a character, not the file
        EXPECT_TRUE(dialogs.messages.empty());
        press(field, Qt::Key_Return);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(field->hasFocus());
        field->clear();
    }
}

// Over answers too long to search within a frame, the places are found off the window's thread:
// a burst of keys, each cancelling the search before it, and another file clicked while a
// search runs, end with the count and the marks of what the field and the columns show, and
// nothing of the searches before them shows meanwhile.
TEST_F(FindTest, OverALongAnswerTheSearchesBeforeTheLastLeaveNothingBehind)
{
    const QByteArray filler = QByteArray("xab+").repeated(400000); // 1.6 MB, "ab" on every word
    startWith({{"a.txt", "q=abc+" + filler + "ABC+" + filler + "abc"}, {"b.txt", "q=" + filler + "abc+" + filler + "abc"}});
    ASSERT_TRUE(showActive());
    clickFile(QStringLiteral("a.txt"));
    press(window->Columns, Qt::Key_F, Qt::ControlModifier);
    const QRgb found = QColor(255, 230, 90).rgb() & 0xFFFFFF, current = QColor(255, 150, 50).rgb() & 0xFFFFFF;
    const auto coloursInView = [&] {
        std::set<QRgb> seen;
        const QImage shot = window->Columns->viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                seen.insert(shot.pixel(x, y) & 0xFFFFFF);
        return seen;
    };
    // The count when the search first says it has found every place: a search before it
    // that said so would end it early, with a count of its own.
    const auto countOnceFound = [&] {
        QString said = QStringLiteral("(still searching)");
        QTest::qWaitFor(
            [&] {
                if (find().searching())
                    return false;
                said = find().FindCount->text();
                return true;
            },
            20000);
        return said;
    };
    QTest::keyClicks(find().FindText, QStringLiteral("ab"));
    EXPECT_TRUE(find().searching());
    EXPECT_TRUE(find().FindCount->text().isEmpty()); // nothing counted before it is found
    EXPECT_EQ(countOnceFound(), QStringLiteral("1 of 800003"));
    EXPECT_TRUE(coloursInView().count(found));
    QTest::keyClicks(find().FindText, QStringLiteral("c"));
    EXPECT_TRUE(find().FindCount->text().isEmpty());
    EXPECT_FALSE(coloursInView().count(found)); // the places of "ab" are no longer marked
    EXPECT_EQ(countOnceFound(), QStringLiteral("1 of 3"));
    // A burst of keys, each cancelling the search before it.
    press(find().FindText, Qt::Key_Backspace);
    QTest::keyClicks(find().FindText, QStringLiteral("c"));
    EXPECT_EQ(countOnceFound(), QStringLiteral("1 of 3"));
    EXPECT_EQ(find().foundCount(), 3);
    std::set<QRgb> seen = coloursInView();
    EXPECT_TRUE(seen.count(current));
    EXPECT_FALSE(seen.count(found)); // the other two are far below
    press(find().FindText, Qt::Key_Return);
    EXPECT_EQ(find().FindCount->text(), QStringLiteral("2 of 3"));
    EXPECT_GT(window->Columns->firstLineInView().line, 1000);
    EXPECT_TRUE(coloursInView().count(current));
    // Another file while "abc" is searched for again: its places, not those of the file before.
    press(find().FindText, Qt::Key_Backspace);
    QTest::keyClicks(find().FindText, QStringLiteral("c"));
    ASSERT_TRUE(find().searching());
    clickFile(QStringLiteral("b.txt"));
    EXPECT_EQ(countOnceFound(), QStringLiteral("1 of 2"));
    EXPECT_GT(window->Columns->firstLineInView().line, 1000); // the first is deep in b's answer
}

// The search in slices that runs off the window's thread, held to the search of each text
// whole: on texts long enough to be cut into its slices, and, on their first few thousand
// bytes, with slices small enough to cut every kind of character and place.
TEST(FindInSlices, FindsWhatTheSearchOfTheWholeTextFinds)
{
    using Places = std::vector<std::pair<qsizetype, qsizetype>>;
    const struct {
        const char *needle;
        QByteArray text;
    } cases[] = {
        {"CAFÉ", QByteArray("caf\xC3\xA9 CAF\xC3\x89 \xE2\x82\xAC na\xC3\xAFve ").repeated(30000)},
        {"aa", QByteArray("a").repeated(600000)},                        // each place after the one before
        {"kk", QByteArray("\xE2\x84\xAA" "k").repeated(200000)},           // the Kelvin sign folds to k, 3 bytes to 1
        {"ss", QByteArray("\xC5\xBF" "S").repeated(200000)},               // the long s folds to s, 2 bytes to 1
        {"é", QByteArray("\xC3\xA9\x80\xC3x\xE2\x82 \xC3").repeated(100000)}, // bytes that begin no character, characters cut short
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.needle);
        const CaselessNeedle needle(QString::fromUtf8(c.needle));
        const auto places = [&](QByteArrayView text, qsizetype slice) {
            Places found;
            EXPECT_TRUE(findInSlices(
                needle, text, slice, [&](qsizetype begin, qsizetype end) { found.emplace_back(begin, end); },
                [] { return true; }));
            return found;
        };
        const auto whole = [&](QByteArrayView text) {
            Places found;
            needle.find(text, [&](qsizetype begin, qsizetype end) {
                found.emplace_back(begin, end);
                return true;
            });
            return found;
        };
        const Places all = whole(c.text);
        ASSERT_GT(all.size(), 100u);
        if (QString::fromUtf8(c.text).toUtf8() == c.text) { // and the simple search, where it reads the text
            Places simple;
            needle.findSimple(c.text, [&](qsizetype begin, qsizetype end) {
                simple.emplace_back(begin, end);
                return true;
            });
            EXPECT_EQ(simple, all);
        }
        EXPECT_EQ(places(c.text, ColumnSearch::kSliceBytes), all);
        EXPECT_EQ(places(c.text, 4099), all);
        const QByteArrayView start = QByteArrayView(c.text).first(3001);
        for (const qsizetype slice : {1, 2, 3, 5, 7, 64})
            EXPECT_EQ(places(start, slice), whole(start)) << "slices of " << slice;
        // Ended after its first slice: the places before, and only those.
        Places part;
        int asked = 0;
        EXPECT_FALSE(findInSlices(
            needle, c.text, ColumnSearch::kSliceBytes, [&](qsizetype begin, qsizetype end) { part.emplace_back(begin, end); },
            [&] { return ++asked < 2; }));
        ASSERT_LT(part.size(), all.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
    }
}

TEST(ColumnSearch, EachSearchCancelsTheOneUnderWay)
{
    std::mutex mutex;
    std::condition_variable told;
    std::vector<ColumnSearch::Report> reports;
    // The first search waits after its first report until the second is asked for: a fast
    // search on a busy machine could otherwise end before the test has asked.
    std::promise<void> secondAsked;
    const std::shared_future<void> asked = secondAsked.get_future().share();
    ColumnSearch searches([&](ColumnSearch::Report report) {
        bool firstReport = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(std::move(report));
            firstReport = reports.size() == 1;
            told.notify_all();
        }
        if (firstReport)
            asked.wait();
    });
    // Made after the searches, so gone before them: a test that stops early lets the search go.
    struct Release {
        std::promise<void> &promise;
        bool given = false;
        void now()
        {
            if (!std::exchange(given, true))
                promise.set_value();
        }
        ~Release() { now(); }
    } release{secondAsked};
    auto rows = std::make_shared<Pairs>(1);
    (*rows)[0].answer = (QByteArray("abc ") + QByteArray(1020, 'x')).repeated(1 << 14); // 16 MiB
    const quint64 first = searches.start(QStringLiteral("ABC"), {rows, true, true});
    std::unique_lock<std::mutex> lock(mutex);
    // Under way: its first place is told at once, long before its end.
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(20), [&] { return !reports.empty(); }));
    ASSERT_FALSE(reports.front().done);
    lock.unlock();
    const quint64 second = searches.start(QStringLiteral("abx"), {rows, true, true});
    release.now();
    lock.lock();
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(20), [&] {
        return !reports.empty() && reports.back().search == second && reports.back().done;
    }));
    std::size_t firstPlaces = 0, firstDone = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const ColumnSearch::Report &report = reports[i];
        if (report.search != first)
            continue;
        firstPlaces += report.places.size();
        firstDone += report.done;
        EXPECT_EQ(report.done, i + 1 == reports.size() || reports[i + 1].search != first); // done is its last
        EXPECT_EQ(report.cancelled, report.done);
    }
    EXPECT_EQ(firstDone, 1u);
    EXPECT_LT(firstPlaces, std::size_t(1) << 14);
    EXPECT_FALSE(reports.back().cancelled);
    EXPECT_TRUE(reports.back().places.empty());
}

class FilterTest : public FindTest {
protected:
    FolderFilter &filter() { return *window->Filter1; }
    /// The window started among 20,000 forms, f00000.txt on, the `i`th saying `form(i)`, and
    /// `more` beside them; the filter searching on one thread, so that a search lasts.
    void startAmongManyForms(const std::function<QByteArray(int)> &form,
                             std::vector<std::pair<QString, QByteArray>> more = {})
    {
        for (int i = 0; i < 20000; ++i)
            more.push_back({QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0')), form(i)});
        startWith(more);
        ASSERT_TRUE(showActive());
        filter().setThreads(1);
    }
    /// Types `text` into the filter and waits until its first files show, the search going on.
    void typeWhileTheSearchRuns(const QString &text)
    {
        press(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(filter().FilterText, text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->File1->fileNames().isEmpty(); }, 5000));
        ASSERT_TRUE(filter().searching());
    }
    /// Types `text` into the filter field, as a user would, and waits for its search.
    QStringList filterBy(const QString &text)
    {
        press(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(filter().FilterText->hasFocus());
        filter().FilterText->selectAll();
        if (text.isEmpty())
            press(filter().FilterText, Qt::Key_Backspace);
        QTest::keyClicks(filter().FilterText, text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !filter().searching(); }, 5000));
        return window->File1->fileNames();
    }
};

TEST_F(FilterTest, TheListNarrowsToTheFilesThatSayTheText)
{
    startWith({{"a.txt", "name=Ann&city=Oslo"},
               {"b.txt", "name=Bo&city=Paris&note=x%26y%3Dz"},
               {"c.txt", "city=S%C3%A3o+Paulo&drink=caf%E9"},
               {"d.txt", "oslo oslo oslo oslo oslo oslo oslo oslo"}}); // no form: never a match
    ASSERT_TRUE(showActive());
    const struct {
        const char *text;
        QStringList shown;
    } cases[] = {
        {"OSLO", {"a.txt"}},
        {"city=par", {"b.txt"}},       // that question's answer
        {"name=par", {}},              // not another's
        {"x&y=z", {"b.txt"}},          // the whole text, decoded: no question x&y
        {"SÃO", {"c.txt"}},
        {"CAFÉ", {"c.txt"}},           // a Windows-1252 field as the columns show it
        {"city", {"a.txt", "b.txt", "c.txt"}},
        {"", {"a.txt", "b.txt", "c.txt", "d.txt"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(filterBy(QString::fromUtf8(c.text)), c.shown) << c.text;
    }
    filterBy(QStringLiteral("oslo"));
    EXPECT_EQ(filter().FilterText->accessibleDescription(), QStringLiteral("1 of 4 files"));
    press(filter().FilterText, Qt::Key_Escape);
    EXPECT_EQ(window->File1->fileNames(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_TRUE(filter().FilterText->text().isEmpty());
}

TEST_F(FilterTest, ATermKeepsTheFilesItHoldsForAndTheTextStillFindsItself)
{
    startWith({{"a.txt", "city=Oslo&age=42&interest=tea&interest=Coffee"},
               {"b.txt", "city=Oslofjord&age=0150"},
               {"c.txt", "age=-0&note=age%3E1e3"},          // says age>1e3
               {"d.txt", "note=city%3D%3Doslo"}});          // says city==oslo
    ASSERT_TRUE(showActive());
    const struct {
        const char *text;
        QStringList shown;
    } cases[] = {
        {"city==OSLO", {"a.txt", "d.txt"}}, // the whole answer, or the text itself
        {"city==oslof", {}},
        {"city=oslo", {"a.txt", "b.txt"}},  // = keeps its meaning
        {"interest==coffee", {"a.txt"}},    // any answer of the group
        {"!city", {"c.txt", "d.txt"}},
        {"age>41", {"a.txt"}},              // 0150 is text
        {"age<0.5", {"c.txt"}},             // -0 is 0
        {"age>1e3", {"c.txt"}},             // no number: the text alone
    };
    for (const auto &c : cases) {
        EXPECT_EQ(filterBy(QString::fromUtf8(c.text)), c.shown) << c.text;
    }
}

TEST_F(FilterTest, EachKeystrokeCancelsTheSearchBeforeIt)
{
    // "b" is typed once the search for "a" has shown its first files, while it goes on (on
    // one thread, so that it lasts): none of what it finds after that may show.
    ASSERT_NO_FATAL_FAILURE(startAmongManyForms([](int i) { return QByteArray(i % 2 ? "q=a" : "q=ab"); }));
    ASSERT_NO_FATAL_FAILURE(typeWhileTheSearchRuns(QStringLiteral("a")));
    QTest::keyClicks(filter().FilterText, QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filter().searching(); }, 10000));
    const QStringList shown = window->File1->fileNames();
    EXPECT_EQ(shown.size(), 10000);
    for (const QString &name : shown)
        ASSERT_EQ(name.mid(1, 5).toInt() % 2, 0) << name.toStdString();
}

TEST_F(FilterTest, AFileThatArrivesIsSearchedBeforeItShows)
{
    startWith({{"a.txt", "city=Oslo"}, {"b.txt", "city=Paris"}});
    ASSERT_TRUE(showActive());
    ASSERT_EQ(filterBy(QStringLiteral("oslo")), QStringList{"a.txt"});
    writeForm(QStringLiteral("c.txt"), "city=Oslo+again");
    writeForm(QStringLiteral("d.txt"), "city=Rome");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->File1->fileNames() == QStringList{"a.txt", "c.txt"}; }, 5000))
        << window->File1->fileNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(window->File1->fileNames().contains(QStringLiteral("d.txt")));
}

TEST_F(FilterTest, AFileThatArrivesWhileTheFolderIsSearchedShowsToo)
{
    // The search of a large folder on one thread lasts; a file that matches comes meanwhile,
    // after the search listed the folder.
    ASSERT_NO_FATAL_FAILURE(
        startAmongManyForms([](int) { return QByteArray("q=other"); }, {{QStringLiteral("f00000x.txt"), "q=oslo"}}));
    ASSERT_NO_FATAL_FAILURE(typeWhileTheSearchRuns(QStringLiteral("oslo")));
    // The list reads the folder again while the search still runs (at once, not after the
    // wait with which it follows changes, which a search this size would outlast).
    writeForm(QStringLiteral("late.txt"), "q=Oslo+again");
    ASSERT_TRUE(filter().searching());
    window->File1->refresh();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !filter().searching() && window->File1->fileNames().contains(QStringLiteral("late.txt")); }, 10000));
    EXPECT_EQ(window->File1->fileNames(), (QStringList{"f00000x.txt", "late.txt"}));
}

// What a folder does under an active filter, on one search thread and on two: files that
// come and go faster than they are searched, entries that are no readable files, the folder
// itself removed. Each kind of arrival reaches the search as a problem in the place of a
// file; the window shows what is there and goes on.
TEST_F(FilterTest, AFolderThatChangesUnderTheFilterNeverStopsTheWindow)
{
    const struct {
        const char *change;
        std::function<void(const QString &forms)> apply;
        QStringList shown; ///< once the folder settles, with "oslo" in the field
    } cases[] = {
        {"files that arrive and vanish", [](const QString &forms) {
             // A writer's temporaries renamed away, and links left dangling, while the list
             // reads the folder again and again.
             for (int i = 0; i < 300; ++i) {
                 const QString temporary = QDir(forms).filePath(QStringLiteral(".w%1.tmp").arg(i));
                 const QString name = QDir(forms).filePath(QStringLiteral("n%1.txt").arg(i));
                 QFile file(name);
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 file.write("city=Oslo");
                 file.close();
                 ASSERT_TRUE(QFile::link(temporary, QDir(forms).filePath(QStringLiteral("l%1.txt").arg(i))));
                 ASSERT_TRUE(QFile::rename(name, temporary));
                 ASSERT_TRUE(QFile::remove(temporary));
             }
         }, {"a.txt"}},
        {"an unreadable file", [](const QString &forms) {
             QFile file(QDir(forms).filePath(QStringLiteral("c.txt")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("city=Oslo");
             file.close();
             ASSERT_TRUE(file.setPermissions({}));
         }, ::geteuid() == 0 ? QStringList{"a.txt", "c.txt"} : QStringList{"a.txt"}},
        {"the folder unreadable", [](const QString &forms) {
             ASSERT_TRUE(QFile::setPermissions(forms, {}));
         }, ::geteuid() == 0 ? QStringList{"a.txt"} : QStringList{}},
        {"the folder removed", [](const QString &forms) { ASSERT_TRUE(QDir(forms).removeRecursively()); }, {}},
    };
    for (const int threads : {1, 2}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.change) + ", threads " + std::to_string(threads));
            QDir(forms()).removeRecursively();
            QDir().mkpath(forms());
            window.reset();
            startWith({{"a.txt", "city=Oslo"}, {"b.txt", "city=Paris"}});
            ASSERT_TRUE(showActive());
            filter().setThreads(threads);
            ASSERT_EQ(filterBy(QStringLiteral("oslo")), QStringList{"a.txt"});
            // The list reads the folder while it changes, each time starting a search of what
            // it found; the filter is typed again meanwhile, searching the folder afresh.
            std::atomic<bool> changed{false};
            std::thread changing([&] {
                c.apply(forms());
                changed = true;
            });
            for (int round = 0; !changed || round < 20; ++round) {
                window->File1->refresh();
                if (round == 10)
                    QTest::keyClicks(filter().FilterText, QStringLiteral(" "));
                if (round == 11)
                    QTest::keyClick(filter().FilterText, Qt::Key_Backspace);
                QTest::qWait(1);
            }
            changing.join();
            window->File1->refresh();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !filter().searching(); }, 10000));
            if (QFileInfo::exists(forms())) {
                EXPECT_EQ(window->File1->fileNames(), c.shown);
            }
            QFile::setPermissions(forms(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
}

// Threads that came and went with each keystroke's search kept the memory their allocator
// arenas held: every search of the window runs on the same threads.
TEST_F(FilterTest, SearchAfterSearchRunsOnTheSameThreads)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back({QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0')), i % 2 ? "q=a" : "q=ab"});
    startWith(files);
    ASSERT_TRUE(showActive());
    filter().setThreads(3);
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    // One search first, so that what the toolkit and the sanitizers start once is running.
    press(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(filter().FilterText, QStringLiteral("ab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filter().searching(); }, 10000));
    filter().FilterText->clear();
    const qsizetype before = threads();
    ASSERT_GT(before, 1);
    qsizetype most = before;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClicks(filter().FilterText, QStringLiteral("a"));
        most = std::max(most, threads());
        QTest::qWait(2);
        QTest::keyClick(filter().FilterText, Qt::Key_Backspace);
        most = std::max(most, threads());
    }
    QTest::keyClicks(filter().FilterText, QStringLiteral("ab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filter().searching(); }, 10000));
    EXPECT_EQ(window->File1->fileNames().size(), 1500);
    // Threads of a search's own would come three at a time, forty times over.
    EXPECT_LT(most, before + 3);
}

// A key typed while every core searches is shown at once: the searches' threads run below the
// window's, which keeps its own priority.
TEST_F(FilterTest, TheSearchesRunBelowTheWindowsThread)
{
    const auto niceOf = [](const QString &thread) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
        if (!stat.open(QIODevice::ReadOnly))
            return -100;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 16 ? fields[16].toInt() : -100; // the 19th field of the line
    };
    const QString windowThread = QString::number(::getpid());
    const int before = niceOf(windowThread);
    ASSERT_NE(before, -100);
    if (before >= 19)
        GTEST_SKIP() << "started at the lowest priority: nothing can run below the window";
    startWith({{"a.txt", "city=Oslo"}, {"b.txt", "city=Paris"}});
    ASSERT_TRUE(showActive());
    filter().setThreads(3);
    ASSERT_EQ(filterBy(QStringLiteral("oslo")), QStringList{"a.txt"});
    int below = 0;
    for (const QString &thread : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        below += niceOf(thread) > before;
    EXPECT_GE(below, 3); // the searches' own thread and its crew
    EXPECT_EQ(niceOf(windowThread), before);
}

TEST_F(FilterTest, RemoveGoesOnWithTheNextFileOfTheFilteredList)
{
    startWith({{"a.txt", "city=Oslo"}, {"b.txt", "city=Paris"}, {"c.txt", "city=Oslo+too"}});
    ASSERT_TRUE(showActive());
    ASSERT_EQ(filterBy(QStringLiteral("oslo")), (QStringList{"a.txt", "c.txt"}));
    clickFile(QStringLiteral("a.txt"));
    EXPECT_EQ(filter().FilterCount->text(), QStringLiteral("2 of 3 files"));
    window->bruleoff_Click();
    EXPECT_FALSE(QFile::exists(QDir(forms()).filePath(QStringLiteral("a.txt"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answerColumn() == QStringLiteral("Oslo too\n"); }, 3000))
        << answerColumn().toStdString();
    EXPECT_EQ(window->File1->fileNames(), QStringList{"c.txt"});
    EXPECT_EQ(filter().FilterCount->text(), QStringLiteral("1 of 2 files")); // counted again, not stale
}

TEST_F(FilterTest, ThreadsSetWhileASearchRunsSearchTheTextAgainOnThem)
{
    ASSERT_NO_FATAL_FAILURE(startAmongManyForms([](int i) { return QByteArray(i % 10 ? "q=other" : "q=oslo"); }));
    ASSERT_NO_FATAL_FAILURE(typeWhileTheSearchRuns(QStringLiteral("oslo")));
    QSignalSpy searched(&filter(), &FolderFilter::searched);
    filter().setThreads(2);
    ASSERT_TRUE(searched.wait(10000));
    EXPECT_EQ(window->File1->fileNames().size(), 2000); // the whole folder, when it says it has ended
    EXPECT_EQ(searched.size(), 1);
}

// The count is on screen inside the field, where it moves nothing: grey while the search
// goes on, in the words a screen reader hears, with the numbers as the locale writes them.
TEST_F(FilterTest, TheCountShowsInsideTheFieldGreyWhileTheSearchRuns)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_NO_FATAL_FAILURE(startAmongManyForms([](int i) { return QByteArray(i % 10 ? "q=other" : "q=oslo"); }));
    const QRect field = filter().FilterText->geometry();
    EXPECT_FALSE(filter().FilterCount);
    ASSERT_NO_FATAL_FAILURE(typeWhileTheSearchRuns(QStringLiteral("oslo")));
    const QColor running = filter().FilterCount->palette().color(QPalette::WindowText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filter().searching(); }, 10000));
    QLabel *const count = filter().FilterCount;
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("2.000 of 20.000 files"));
    EXPECT_EQ(filter().FilterText->accessibleDescription(), count->text());
    EXPECT_TRUE(count->isVisible());
    EXPECT_NE(running, count->palette().color(QPalette::WindowText));
    EXPECT_EQ(count->palette().color(QPalette::WindowText), filter().FilterText->palette().color(QPalette::Text));
    EXPECT_EQ(filter().FilterText->geometry(), field);
    EXPECT_TRUE(filter().FilterText->rect().contains(count->geometry())) << count->geometry().width();
    EXPECT_GE(count->width(), count->sizeHint().width()); // the whole text, not cut
    EXPECT_EQ(filter().FilterText->textMargins().right(), count->width() + 4);
    press(filter().FilterText, Qt::Key_Escape); // every file again: no count, and the text has the room
    EXPECT_FALSE(filter().FilterCount);
    EXPECT_EQ(filter().FilterText->textMargins().right(), 0);
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace velquor::test
