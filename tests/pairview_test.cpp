// The decoded file as rows: level by construction, selected, copied, edited, scrolled and read
// by a screen reader as a table.

#include "textcodec.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <random>

namespace velquor::test {
namespace {

// Drives the table of decoded pairs in a shown window with real key, mouse and wheel events, and
// checks what it lays out, selects, copies, edits and tells a screen reader. A test starts with
// decode, which writes a form to a file, shows the window and clicks the file, and then works on
// view(). Expected lines come from two sides: wrapSimply wraps a text plainly from the widths of
// its characters, while shownLines builds a second LineGeometry from the view's present settings.
// That geometry is a snapshot, so it has to be made after the last change of width or layout.
class PairViewTest : public WindowTest {
protected:
    PairView &view() const { return *window->Columns; }
    /// The lines of the cells as the view lays them out now: its pairs, font, widths and sides.
    std::unique_ptr<LineGeometry> shownLines() const
    {
        auto lines = std::make_unique<LineGeometry>(view().pairs().rows());
        lines->reset();
        lines->setFont(view().font());
        lines->setWidths(view().textWidth(PairModel::QuestionSide), view().textWidth(PairModel::AnswerSide));
        lines->setQuestionsShown(view().sideShown(PairModel::QuestionSide));
        return lines;
    }

    // `form` is URL-encoded, so spaces are written as + and line ends as %0A. Tests that compare
    // several texts call this again, which rewrites the same file. An ASSERT that fails in here
    // leaves only this helper, and the calling test goes on.
    void decode(const QByteArray &form)
    {
        writeForm(QStringLiteral("a.txt"), form);
        startInForms();
        window->show();
        // The tests read text widths and cell rectangles right after this, and these mean nothing
        // until the window is laid out on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        clickFile(QStringLiteral("a.txt"));
    }
    /// The lines of `text` at `width`, wrapped the simple way: a paragraph at a time, word by
    /// word, a word too wide for a line cut where the line is full.
    static std::vector<QString> wrapSimply(const QString &text, qreal width, LineBreaker &measure)
    {
        // Sums the advances of single characters as LineBreaker gives them, so the plain wrapping
        // and the view's share one measure. Going through UCS-4 counts a surrogate pair such as an
        // emoji once.
        const auto widthOf = [&](const QString &piece) {
            qreal sum = 0;
            for (const char32_t c : piece.toUcs4())
                sum += measure.advance(c);
            return sum;
        };
        std::vector<QString> lines;
        QString paragraphs = text;
        // CRLF has to go first: with the lone CR replaced before it, "a\r\nb" would become two
        // line ends and gain an empty line.
        paragraphs.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString &paragraph : paragraphs.split(QLatin1Char('\n'))) {
            // Words, each with the spaces after it; leading spaces are a word of no letters.
            QStringList words;
            // "ab  c" gives "ab  " and "c". The pattern can also match nothing at the end of a
            // paragraph, and the check for an empty capture drops that.
            static const QRegularExpression word(QStringLiteral("[^ \t]*[ \t]*"));
            for (auto it = word.globalMatch(paragraph); it.hasNext();) {
                const QString w = it.next().captured();
                if (!w.isEmpty())
                    words << w;
            }
            QString line;
            for (QString w : words) {
                // The spaces after a word do not count when deciding whether it fits; they may
                // hang past the edge.
                const QString letters = QString(w).remove(QRegularExpression(QStringLiteral("[ \t]+$")));
                // The line keeps its own spaces in the sum. With characters 10 wide, "aa " is 30
                // and "bb" 20: at a width of 50 they share a line, at 49 "bb" starts a new one.
                if (!line.isEmpty() && widthOf(line) + widthOf(letters) > width) {
                    // Spaces are dropped where a line wraps, but kept on the last line of a
                    // paragraph. The lines are later compared exactly with lineText, so both
                    // halves of this rule matter.
                    lines.push_back(line.remove(QRegularExpression(QStringLiteral("[ \t]+$"))));
                    line.clear();
                }
                // A word too wide alone: as many characters as fit, at least one, a line each.
                while (line.isEmpty() && widthOf(QString(w).remove(QRegularExpression(QStringLiteral("[ \t]+$")))) > width) {
                    QString part;
                    for (const char32_t c : w.toUcs4()) {
                        const QString next = part + QString::fromUcs4(&c, 1);
                        if (!part.isEmpty() && widthOf(next) > width)
                            break;
                        part = next;
                    }
                    lines.push_back(part);
                    // `part` is built of whole characters, so the cut never splits a surrogate
                    // pair. What is left once it fits goes on into `line`, and the next word may
                    // follow it there: 150 w's at 60 to a line leave 30.
                    w = w.mid(part.size());
                }
                line += w;
            }
            // An empty paragraph adds an empty line, so a text ending in a line end has one more
            // line after it.
            lines.push_back(line);
        }
        return lines;
    }
    /// Every line of a cell, read at random places and in random order.
    static std::vector<QString> viewLines(LineGeometry &shown, int row, int side, qint64 count, std::mt19937 &random)
    {
        // `count` must be the cell's exact number of lines. The shuffled order makes the geometry
        // find lines without having just read the one before, and each result is stored under its
        // own number, so the outcome does not depend on the order.
        std::vector<qint64> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<QString> lines(order.size());
        for (const qint64 line : order)
            lines[std::size_t(line)] = shown.lineText(row, side, line);
        return lines;
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view(), Qt::Key(key), modifiers);
    }
    // The point is in viewport coordinates, so clicks on it go to the viewport and not to the
    // view. The centre of a row taller than the view may lie outside it, which is why tests on
    // tall rows click at a fixed point near the top instead.
    QPoint centreOf(int row, int column) const
    {
        return view().visualRect(view().model()->index(row, column)).center();
    }
};

TEST_F(PairViewTest, RowsAreAsTallAsTheirTallerSideInBothLayouts)
{
    const QString longAnswer = QStringLiteral("word ").repeated(60).trimmed();
    const QString longQuestion = QStringLiteral("question ").repeated(6).trimmed();
    // The first row is tall by its answer and the second by its question, so a height taken from
    // one side alone fails on one of them.
    decode("short=" + longAnswer.toUtf8().replace(' ', '+') + "&" +
           longQuestion.toUtf8().replace(' ', '+') + "=yes&last=x");
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("short"), longAnswer}, {longQuestion, QStringLiteral("yes")}, {QStringLiteral("last"), QStringLiteral("x")}};
    // Nothing the table holds of its own covers the rows.
    for (QWidget *child : view().findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(!child->isVisible() || child == view().viewport() || child->findChild<QScrollBar *>())
            << child->metaObject()->className();
    LineBreaker measure(view().font());
    // Each width is met again after another, so that rows broken before are broken anew.
    const QSize design = window->size();
    const std::vector<std::pair<bool, int>> layouts = {
        {false, 0}, {true, 0}, {false, 0}, {false, 300}, {true, 300}, {false, 0}};
    for (const auto &[answersOnly, wider] : layouts) {
        SCOPED_TRACE(std::string(answersOnly ? "answers only" : "both columns") + ", wider by " + std::to_string(wider));
        // Command4 shows the answers alone and Command5 both columns. The resize and the events
        // processed after it must come before the text widths are read.
        answersOnly ? window->SSTab1->Command4_Click() : window->SSTab1->Command5_Click();
        window->resize(design + QSize(wider, 0));
        QCoreApplication::processEvents();
        const int questionWidth = view().textWidth(PairModel::QuestionSide);
        const int answerWidth = view().textWidth(PairModel::AnswerSide);
        if (!answersOnly) {
            // The question cells line up with the Question box: its width less the viewport's
            // offset on both sides.
            EXPECT_EQ(questionWidth, window->Question->width() - 2 * view().viewport()->x());
        }
        // Both long texts must really wrap at this width; with one line each, the heights below
        // would agree whatever the view did.
        EXPECT_GT(wrapSimply(longQuestion, questionWidth, measure).size(), 1u);
        EXPECT_GT(wrapSimply(longAnswer, answerWidth, measure).size(), 1u);
        // Every row in view, so that every line of it is found: its height is exact.
        view().firstLineInView();
        // Rounded up to whole pixels, as the row heights are checked in whole lines.
        const int lineHeight = int(std::ceil(QFontMetricsF(view().font()).height()));
        // Heights are exact only for rows in view, so the last row must end inside the viewport.
        ASSERT_LE(view().visualRect(view().pairs().index(int(rows.size()) - 1, PairModel::AnswerSide)).bottom(),
                  view().viewport()->height());
        for (int row = 0; row < int(rows.size()); ++row) {
            const auto answer = qint64(wrapSimply(rows[std::size_t(row)].second, answerWidth, measure).size());
            const auto question = qint64(wrapSimply(rows[std::size_t(row)].first, questionWidth, measure).size());
            const QRect shown = view().visualRect(view().pairs().index(row, PairModel::AnswerSide));
            // With both columns the taller side decides: a question of 2 lines beside "yes" makes
            // a row of 2. With answers only, the same row must shrink to 1. The integer division
            // ignores a remainder smaller than a line.
            EXPECT_EQ(shown.height() / lineHeight, answersOnly ? answer : std::max(question, answer)) << row;
        }
    }
}

// Lines found in pieces, from marks and at random places, are the lines of the whole text:
// no line ends before it is full or the text ends it.
TEST_F(PairViewTest, ACellBreaksItsLinesOnlyWhereTheyAreFullOrTheTextEndsThem)
{
    // The fixed seed gives the same sequence of numbers in each run.
    std::mt19937 random(20);
    // Mixes what makes wrapping hard: accented and CJK letters, a character outside the 16-bit
    // range, runs of spaces, tabs, the three kinds of line end, and a word of 150 letters to be
    // cut across lines.
    const QStringList words = {QStringLiteral("a"), QStringLiteral("word"), QStringLiteral("Gänsefüßchen"),
                               QStringLiteral("中文字"), QStringLiteral("😀x"), QStringLiteral("  "), QStringLiteral("\t"),
                               QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                               QStringLiteral("w").repeated(150)};
    QString text;
    while (text.size() < 30000) {
        text += words[int(random() % std::uint32_t(words.size()))];
        // Two times in three a space follows. Otherwise the next piece joins on, which makes words
        // of mixed scripts and uneven length.
        if (random() % 3)
            text += QLatin1Char(' ');
    }
    const QString same = QStringLiteral("same ").repeated(8000);
    for (const QString &answer : {text, same}) {
        // Percent-encoding carries spaces, tabs and line ends through the form as part of the
        // answer.
        decode("a=" + answer.toUtf8().toPercentEncoding());
        LineBreaker measure(view().font());
        const QFontMetricsF metrics(view().font());
        const QSize design = window->size();
        // The last width lies between the first two, so the cell is broken anew once for a wider
        // and once for a narrower view.
        for (const int wider : {0, 300, 120}) {
            SCOPED_TRACE("wider by " + std::to_string(wider));
            window->resize(design + QSize(wider, 0));
            QCoreApplication::processEvents();
            press(Qt::Key_End, Qt::ControlModifier); // the end found first, the start after
            const int width = view().textWidth(PairModel::AnswerSide);
            const QString shown = textOf(view().pairs().cell(0, PairModel::AnswerSide)); // line ends as decoded
            // The expected lines are made from the cell's own text, so a cell cut short would
            // agree with itself. This catches it, leaving a tenth for line ends that decoding
            // changes.
            ASSERT_GT(shown.size(), answer.size() * 9 / 10);
            const std::vector<QString> whole = wrapSimply(shown, width, measure);
            const std::unique_ptr<LineGeometry> lines = shownLines();
            // An assertion, because viewLines asks for exactly this many lines by number.
            ASSERT_EQ(lines->exactRowLines(0), qint64(whole.size()));
            const std::vector<QString> pieces = viewLines(*lines, 0, PairModel::AnswerSide, qint64(whole.size()), random);
            EXPECT_EQ(pieces, whole);
            // As painted, every line fits its box; spaces at its end hang past the edge.
            static const QRegularExpression hanging(QStringLiteral("[ \t]+$"));
            // Here the line is measured as a whole string, not as a sum of its characters, and may
            // differ by up to a pixel. Tabs are measured as single spaces.
            for (const QString &line : pieces)
                EXPECT_LE(metrics.horizontalAdvance(QString(line).remove(hanging).replace(QLatin1Char('\t'), QLatin1Char(' '))), width + 1.0)
                    << line.toStdString();
            if (answer == same) {
                // Identical words wrap into identical full lines, all but the last.
                for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
                    ASSERT_EQ(pieces[i], pieces[0]) << i;
                // A full line has no room for another word. The width of four s's allows for the
                // string's width differing from the sum of its characters, which decides the
                // break.
                EXPECT_GT(measure.advance('s') * 4 + metrics.horizontalAdvance(pieces[0] + QStringLiteral(" same")), width);
            }
        }
    }
}

TEST_F(PairViewTest, ClickedRowsAreCopiedInTheLayoutAndCaseInForce)
{
    decode("name=Ann&e-mail=ann%40example.org&city=Paris");
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 1));
    // Adds the third row to the selection by its question cell: a click in either column takes the
    // whole row, and the row between stays out of the copy.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(2, 0));
    QTest::keyClick(&view(), Qt::Key_C, Qt::ControlModifier);
    // Questions are padded to ten characters, so "name" and "city" each get six spaces before the
    // gap and the equals signs line up.
    EXPECT_EQ(clipboard.text, QStringLiteral("name      =    Ann\r\ncity      =    Paris\r\n"));

    // Nothing is clicked again from here on: the selection must outlast both changes, and the copy
    // must follow the layout and case in force when Ctrl+C is pressed.
    window->SSTab1->Command4_Click(); // answers only
    window->SSTab1->Command6_Click(); // upper case
    QTest::keyClick(&view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, QStringLiteral("ANN\r\nPARIS\r\n"));
    EXPECT_EQ(questionColumn(), QStringLiteral("NAME\nE-MAIL\nCITY\n")); // the shown texts follow the case
}

TEST_F(PairViewTest, AClickInsideATallRowLeavesTheViewWhereItIs)
{
    QByteArray tall = "q=";
    for (int i = 0; i < 400; ++i)
        tall += "line+" + QByteArray::number(i) + "%0A";
    decode(tall + "&r=short");
    QScrollBar *bar = view().verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 200; }));
    // A third of the way down lies well inside the first row, with its top and its end both out of
    // view. Scrolling to the clicked row would then have to move the bar.
    bar->setValue(bar->maximum() / 3);
    const int before = bar->value();
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view().viewport()->width() / 2, 20));
    EXPECT_TRUE(view().selectionModel()->isRowSelected(0, {}));
    // A view scrolls to a clicked row once a double click can no longer come: the wait is
    // past that moment, to see that nothing moves.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(bar->value(), before);
}

TEST_F(PairViewTest, EnterEndsAnEditShiftEnterBreaksTheLine)
{
    decode("name=Ann&city=Paris");
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 1));
    QTest::keyClick(&view(), Qt::Key_F2);
    // Filled in by the waiting lambda. The editor is a child of the viewport and may appear only
    // after events have run, so it is looked up anew on each try.
    QPlainTextEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (editor = view().viewport()->findChild<QPlainTextEdit *>()) && editor->isVisible();
    }));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Berta"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, QStringLiteral("Smith"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Accepts an editor that is gone as well as one merely hidden, since its removal may come
    // later than the end of the edit.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QPlainTextEdit *open = view().viewport()->findChild<QPlainTextEdit *>();
        return !open || !open->isVisible();
    }));
    // These are two rows, not three: the line end after Berta is the one typed with Shift+Enter
    // inside the first answer.
    EXPECT_EQ(answerColumn(), QStringLiteral("Berta\nSmith\nParis\n"));
}

TEST_F(PairViewTest, EditingACellChangesNothingElse)
{
    decode("name=Ann&city=Paris");
    // Taken before the first edit, to show that edits stay in the table and do not reach the
    // decoded result.
    const QByteArray result = window->resultText();
    // A double click edits a cell and Tab keeps what was typed; F2 edits and Escape cancels.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 1));
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 1));
    auto *editor = view().viewport()->findChild<QPlainTextEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Berta"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1, 1));
    QTest::keyClick(&view(), Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (editor = view().viewport()->findChild<QPlainTextEdit *>()) && editor->isVisible();
    }));
    // Typed without selecting first, as Escape must discard it whatever the editor held.
    QTest::keyClicks(editor, QStringLiteral("Rome"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(answerColumn(), QStringLiteral("Berta\nParis\n"));
    EXPECT_EQ(questionColumn(), QStringLiteral("name\ncity\n"));
    EXPECT_EQ(window->resultText(), result);
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
    // The command that copies the result must still give the text as decoded, with "Ann" and not
    // "Berta".
    window->Command2_Click();
    EXPECT_EQ(clipboard.text, QString::fromUtf8(result));
}

TEST_F(PairViewTest, ScreenReadersSeeATableOfThePairsUnderTheHeadings)
{
    decode("name=Ann&city=S%C3%A3o+Paulo");
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view());
    ASSERT_NE(table, nullptr);
    // Row and column numbers here count the pairs alone; the headings are reached through
    // columnDescription and not as a row of cells.
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("city"));
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("São Paulo"));
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Description), QStringLiteral("city")); // heard with its question
    EXPECT_EQ(cells->columnDescription(0), window->Label4->text());
    EXPECT_EQ(cells->columnDescription(1), window->Label5->text().trimmed()); // no spaces read out
}

TEST_F(PairViewTest, ScrollBarOnlyWhileTheRowsOverflowAndTheWheelScrolls)
{
    decode("a=1&b=2");
    EXPECT_FALSE(view().verticalScrollBar()->isVisible());

    QByteArray many;
    // Leaves an & after the last pair, which must not add a row: Ctrl+End below is expected at row
    // 59, the sixtieth.
    for (int i = 0; i < 60; ++i)
        many += "q" + QByteArray::number(i) + "=a&";
    writeForm(QStringLiteral("b.txt"), many);
    // b.txt is written after the window opened, so the file list is given its folder again before
    // the click.
    window->File1->setPath(forms());
    clickFile(QStringLiteral("b.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().verticalScrollBar()->isVisible(); }));
    // A delta of -120 is one notch of a wheel towards the user.
    QWheelEvent wheel(QPointF(50, 50), view().viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view().viewport(), &wheel);
    EXPECT_GT(view().verticalScrollBar()->value(), 0);
    // The rows are one line each, so the row after the first in view is wholly visible and its
    // centre can be clicked. Down must then move on from the clicked row.
    const int top = view().firstLineInView().row;
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(top + 1, 1));
    QTest::keyClick(&view(), Qt::Key_Down);
    EXPECT_EQ(view().currentIndex().row(), top + 2);
    QTest::keyClick(&view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view().currentIndex().row(), 59);
    EXPECT_EQ(view().verticalScrollBar()->value(), view().verticalScrollBar()->maximum());
}

// A form of `lines` numbered lines in its first answer, then two short rows.
QByteArray numberedLines(int lines)
{
    QByteArray form = "q=";
    // A line takes 26 bytes: "line+" 5, the number 7, "+abcdefghij" 11 and "%0A" 3. The 32 cover
    // the 16 bytes of "q=" and the two short rows.
    form.reserve(lines * 26 + 32);
    for (int i = 0; i < lines; ++i) {
        form += "line+" + QByteArray::number(i).rightJustified(7, '0') + "+abcdefghij";
        // No line end after the last line, which would add an empty one and make the count `lines`
        // + 1.
        if (i + 1 < lines)
            form += "%0A";
    }
    return form + "&r=short&s=end";
}

// One table of keys against the first line in view and the current row, on a short answer,
// a tall one and one of 16 MiB. L is the first row's lines, P the lines of a page.
TEST_F(PairViewTest, KeysMoveByLinesInsideATallRowAndByRowsBeyondIt)
{
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        int shortRow;                                        // current row, short answers
        std::function<LinePosition(qint64 L, qint64 P)> tall; // first line in view, tall answer
        int tallRow;
    };
    const auto at = [](qint64 line) { return [line](qint64, qint64) { return LinePosition{0, line}; }; };
    // Each step starts where the one before ended, so one added in the middle shifts those after
    // it. With L = 400 and P = 20 the top line runs 1, 21, 1, 0, 0, then 380 at End, 379, 380, and
    // 381 as the second row becomes current. Ctrl+End gives 382: the form has 402 lines and the
    // last page starts 20 before its end. Home and Up then change only the current row while it is
    // in view, until Home in the first row returns to 0.
    const std::vector<Step> steps = {
        {Qt::Key_Down, {}, 1, at(1), 0},
        {Qt::Key_PageDown, {}, 2, [](qint64, qint64 P) { return LinePosition{0, 1 + P}; }, 0},
        {Qt::Key_PageUp, {}, 0, at(1), 0},
        {Qt::Key_Up, {}, 0, at(0), 0},
        {Qt::Key_Up, {}, 0, at(0), 0},
        {Qt::Key_End, {}, 0, [](qint64 L, qint64 P) { return LinePosition{0, L - P}; }, 0},
        {Qt::Key_Up, {}, 0, [](qint64 L, qint64 P) { return LinePosition{0, L - P - 1}; }, 0},
        {Qt::Key_Down, {}, 1, [](qint64 L, qint64 P) { return LinePosition{0, L - P}; }, 0},
        {Qt::Key_Down, {}, 2, [](qint64 L, qint64 P) { return LinePosition{0, L - P + 1}; }, 1},
        {Qt::Key_Home, Qt::ControlModifier, 0, at(0), 0},
        {Qt::Key_End, Qt::ControlModifier, 2, [](qint64 L, qint64 P) { return LinePosition{0, L + 2 - P}; }, 2},
        {Qt::Key_Home, {}, 2, [](qint64 L, qint64 P) { return LinePosition{0, L + 2 - P}; }, 2},
        {Qt::Key_Up, {}, 1, [](qint64 L, qint64 P) { return LinePosition{0, L + 2 - P}; }, 1},
        {Qt::Key_Up, {}, 0, [](qint64 L, qint64 P) { return LinePosition{0, L + 2 - P}; }, 0},
        {Qt::Key_Home, {}, 0, at(0), 0},
    };
    // As many lines as the size limit allows, with 64 bytes spare for the rest of the form. For 16
    // MiB that is 645,275 lines, which still fit the seven digits of numberedLines.
    const int huge = int((kMaxFileBytes - 64) / 26);
    for (const int lines : {1, 400, huge}) {
        SCOPED_TRACE(std::to_string(lines) + " lines in the first answer");
        decode(numberedLines(lines));
        ASSERT_EQ(view().pairs().rowCount(), 3);
        QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view().viewport()->width() - 20, 5));
        ASSERT_EQ(view().currentIndex().row(), 0);
        const std::unique_ptr<LineGeometry> laidOut = shownLines();
        const qint64 L = laidOut->exactRowLines(0);
        const qint64 P = view().pageLines();
        // Keeps the laid-out line numbers equal to the numbers written in the text, on which the
        // check of the last line relies.
        ASSERT_EQ(L, lines); // every numbered line fits the box
        // The last page must hold the two short rows and still begin inside the first, as the
        // steps expect.
        ASSERT_GT(P, 3);
        QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(&view())->tableInterface();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step &step = steps[i];
            press(step.key, step.modifiers);
            const LinePosition top = view().firstLineInView();
            // With one line per answer the whole form is in view, so the top stays at 0 and only
            // the current row moves.
            const LinePosition expected = lines == 1 ? LinePosition{0, 0} : step.tall(L, P);
            EXPECT_EQ(top.row, expected.row) << "step " << i;
            EXPECT_EQ(top.line, expected.line) << "step " << i;
            EXPECT_EQ(view().currentIndex().row(), lines == 1 ? step.shortRow : step.tallRow) << "step " << i;
            // Only where the page lies wholly inside the first row; further down it also shows
            // lines of the short rows, which belong to other cells.
            if (lines > 1 && top.row == 0 && top.line + P <= L) {
                // A screen reader hears the lines in view of the tall answer, not all of it.
                QStringList shown;
                for (qint64 line = top.line; line < top.line + P; ++line)
                    shown << laidOut->lineText(0, PairModel::AnswerSide, line);
                EXPECT_EQ(cells->cellAt(0, PairModel::AnswerSide)->text(QAccessible::Name), shown.join(QLatin1Char('\n')))
                    << "step " << i;
            }
        }
        // The scroll bar's end is the file's end, and the wheel goes no further.
        QScrollBar *bar = view().verticalScrollBar();
        bar->setValue(bar->maximum());
        const LinePosition end = view().firstLineInView();
        // The form has L + 2 lines in all. A form shorter than a page starts at 0.
        EXPECT_EQ(end.line, std::max<qint64>(0, L + 2 - P));
        QWheelEvent wheel(QPointF(50, 50), view().viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view().viewport(), &wheel);
        EXPECT_EQ(view().firstLineInView(), end);
        EXPECT_EQ(laidOut->lineText(0, PairModel::AnswerSide, L - 1),
                  QStringLiteral("line %1 abcdefghij").arg(lines - 1, 7, 10, QLatin1Char('0')));
    }
}

// Out of view, a long answer is heard by its first page, not all of it.
TEST_F(PairViewTest, DeepInALongAnswerItsQuestionStaysAtTheTopOfItsColumn)
{
    // One long answer: at its middle and at its end, the question's box shows the question
    // at the top.
    decode("a+question+asked=" + numberedLines(3000).mid(2) + "&next=row");
    // Counts the pixels in the question column, from `fromY` up to but not including `toY`, that
    // differ from the background. This shows whether text is painted there without depending on
    // its exact shape.
    const auto questionInk = [&](int fromY, int toY) {
        const QImage shot = view().viewport()->grab().toImage();
        const QColor background = shot.pixelColor(view().textWidth(PairModel::QuestionSide) - 1, fromY); // past the text
        int ink = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < view().textWidth(PairModel::QuestionSide); ++x)
                ink += shot.pixelColor(x, y) != background;
        return ink;
    };
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view().viewport()->width() - 20, 5));
    press(Qt::Key_PageDown);
    for (int i = 0; i < 30; ++i)
        press(Qt::Key_PageDown);
    ASSERT_GT(view().firstLineInView().line, 100);
    const int lineHeight = view().fontMetrics().height();
    EXPECT_GT(questionInk(0, lineHeight), 20); // its first line at the top
    press(Qt::Key_End, Qt::ControlModifier);
    // Three short rows end the form, so in a page of six lines or more their questions lie below
    // the three lines examined, and the ink must come from the long answer's question.
    EXPECT_GT(questionInk(0, 3 * lineHeight), 20) << "at the answer's end";
}

TEST_F(PairViewTest, AScreenReaderHearsALongAnswerOutOfViewByItsFirstPage)
{
    QByteArray form = numberedLines(400);
    for (int i = 0; i < 40; ++i)
        form += "&more" + QByteArray::number(i) + "=x";
    decode(form);
    // The three rows of numberedLines and the 40 added here, enough to push the long answer out of
    // view.
    ASSERT_EQ(view().pairs().rowCount(), 43);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view().viewport()->width() - 20, 5));
    press(Qt::Key_End, Qt::ControlModifier);
    // The first row must be out of view altogether; while part of it shows, the reader is given
    // the lines in view instead.
    ASSERT_GT(view().firstLineInView().row, 0);
    QStringList firstPage;
    const std::unique_ptr<LineGeometry> lines = shownLines();
    for (qint64 line = 0; line < view().pageLines(); ++line)
        firstPage << lines->lineText(0, PairModel::AnswerSide, line);
    QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(&view())->tableInterface();
    EXPECT_EQ(cells->cellAt(0, PairModel::AnswerSide)->text(QAccessible::Name), firstPage.join(QLatin1Char('\n')));
    EXPECT_EQ(cells->cellAt(0, PairModel::QuestionSide)->text(QAccessible::Name), QStringLiteral("q"));
}

TEST_F(PairViewTest, PartOfAnAnswerIsSelectedByADragOrShiftAndTheArrowsAndCopiedAlone)
{
    decode("name=Ann&note=order+4711+arrived+broken");
    std::vector<QString> copied;
    QObject::connect(&view(), &PairView::copyText, &view(), [&](const QString &text) { copied.push_back(text); });
    const int lineHeight = int(std::ceil(QFontMetricsF(view().font()).height()));
    // Holds because the first row, "name" and "Ann", is one line high.
    const int y = lineHeight + lineHeight / 2; // the second row's line
    const QRect answer = view().visualRect(view().pairs().index(1, PairModel::AnswerSide));
    const QFontMetricsF metrics(view().font());
    // A drag from before "4711" to after it.
    const int from = answer.left() + int(metrics.horizontalAdvance(QStringLiteral("order ")));
    const int to = answer.left() + int(metrics.horizontalAdvance(QStringLiteral("order 4711")));
    QTest::mousePress(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(from + 1, y));
    // Built by hand so that it reports the left button as held, which is what makes the move a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to + 1, y), view().viewport()->mapToGlobal(QPointF(to + 1, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &move);
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(to + 1, y));
    EXPECT_EQ(view().selectedText(), QStringLiteral("4711"));
    QTest::keyClick(&view(), Qt::Key_C, Qt::ControlModifier);
    // One Ctrl+C must send the selected text once. The copy of whole rows has a signal of its own,
    // copyRows, watched further down.
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied.back(), QStringLiteral("4711"));
    EXPECT_FALSE(view().selectionModel()->isRowSelected(1, {})); // the text is selected, not the row

    // Shift and the arrows from the cell's start; End to the line's end.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(answer.left() + 2, y));
    EXPECT_TRUE(view().selectedText().isEmpty()); // a click leaves no text selected
    // Takes the selection back to the start of the line from wherever the click landed, so that
    // the five steps right cover exactly "order".
    QTest::keyClick(&view(), Qt::Key_Home, Qt::ShiftModifier);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&view(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view().selectedText(), QStringLiteral("order"));
    // Moves only the far end of the selection; its start stays where Shift and the arrows began.
    QTest::keyClick(&view(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view().selectedText(), QStringLiteral("order 4711 arrived broken"));
    // Any other key leaves the text; Ctrl+C then copies the row again.
    QTest::keyClick(&view(), Qt::Key_Up);
    EXPECT_TRUE(view().selectedText().isEmpty());
    std::vector<int> rows;
    QObject::connect(&view(), &PairView::copyRows, &view(), [&](const std::vector<int> &r) { rows = r; });
    QTest::keyClick(&view(), Qt::Key_C, Qt::ControlModifier);
    // Up moved the current row from the second to the first, so that is the row copied.
    EXPECT_EQ(rows, std::vector<int>{0});
}

TEST_F(PairViewTest, TheCellEditorWrapsWhereTheCellWraps)
{
    // Words of every length, one too long for a line, and a line end.
    QByteArray answer;
    // As 7 and 13 share no factor, the lengths 1 + 7i mod 13 run through all values from 1 to 13:
    // 1, 8, 2, 9 and so on.
    for (int i = 0; i < 60; ++i)
        answer += QByteArray(1 + (i * 7) % 13, char('a' + i % 26)) + '+';
    // The right side is built from the old value first, so the same words come again after the
    // line end, where they start at another place in the line and wrap differently.
    answer += QByteArray(90, 'w') + "+end%0Anext+line+" + answer;
    decode("q=" + answer);
    const int cellWidth = view().textWidth(PairModel::AnswerSide);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view().viewport()->width() - 20, 5));
    QTest::keyClick(&view(), Qt::Key_F2);
    QPlainTextEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (editor = view().viewport()->findChild<QPlainTextEdit *>()) && editor->isVisible();
    }));
    // A scroll bar would take room from the text and make the editor wrap earlier than the cell.
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
    EXPECT_EQ(editor->viewport()->width(), cellWidth);
    // The editor's lines, block by block, read as the cell's lines.
    QStringList edited;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // Both sides are trimmed because the editor's lines keep the spaces they end with, while
        // the cell drops them where it wraps. The comparison is about where lines break.
        for (int i = 0; i < layout->lineCount(); ++i)
            edited << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()).trimmed();
    }
    QStringList shown;
    const std::unique_ptr<LineGeometry> lines = shownLines();
    for (qint64 line = 0; line < lines->exactRowLines(0); ++line)
        shown << lines->lineText(0, PairModel::AnswerSide, line).trimmed();
    EXPECT_EQ(edited, shown);
}

TEST_F(PairViewTest, TheCellEditorCoversTheVisiblePartOfTheCellInWholeLines)
{
    decode(numberedLines(400));
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view().viewport()->width() - 20, 5));
    // Scrolls the top of the row out of view, so the editor cannot simply be laid over the whole
    // cell.
    press(Qt::Key_PageDown);
    const LinePosition top = view().firstLineInView();
    QTest::keyClick(&view(), Qt::Key_F2);
    QPlainTextEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (editor = view().viewport()->findChild<QPlainTextEdit *>()) && editor->isVisible();
    }));
    const int lineHeight = int(std::ceil(QFontMetricsF(view().font()).height()));
    // The cell's rectangle reaches far above and below the viewport; only the part inside it is
    // for the editor to cover.
    const QRect cell = view().visualRect(view().currentIndex()).intersected(view().viewport()->rect());
    EXPECT_EQ(editor->geometry().top(), cell.top());
    EXPECT_EQ(editor->geometry().left(), cell.left());
    // A line cut off by the lower edge of the view is left uncovered.
    EXPECT_EQ(editor->geometry().height(), view().pageLines() * lineHeight);
    // The editor must open at the line the view had at its top. A block is a whole paragraph, and
    // it can be compared with one line of the cell because each numbered line is a paragraph that
    // fits without wrapping.
    EXPECT_EQ(editor->cursorForPosition(QPoint(2, 2)).block().text(), shownLines()->lineText(0, PairModel::AnswerSide, top.line));
}

} // namespace
} // namespace velquor::test
