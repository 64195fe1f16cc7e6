// The decoded file as rows: level by construction, selected, copied, edited, scrolled and read
// by a screen reader as a table.

#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <cmath>

namespace velquor::test {
namespace {

class PairViewTest : public WindowTest {
protected:
    PairView &view() const { return *window->Columns; }

    void decode(const QByteArray &form)
    {
        writeForm(QStringLiteral("a.txt"), form);
        startInForms();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        clickFile(QStringLiteral("a.txt"));
    }
    /// Height of `text` laid out on its own, as a text box `width` wide lays it out.
    int laidOutHeight(const QString &text, int width) const
    {
        QTextLayout layout(text, view().font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
        return int(std::ceil(height));
    }
    QPoint centreOf(int row, int column) const
    {
        return view().visualRect(view().model()->index(row, column)).center();
    }
};

TEST_F(PairViewTest, RowsAreAsTallAsTheirTallerSideInBothLayouts)
{
    const QString longAnswer = QStringLiteral("word ").repeated(60).trimmed();
    const QString longQuestion = QStringLiteral("question ").repeated(6).trimmed();
    decode("short=" + longAnswer.toUtf8().replace(' ', '+') + "&" +
           longQuestion.toUtf8().replace(' ', '+') + "=yes&last=x");
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("short"), longAnswer}, {longQuestion, QStringLiteral("yes")}, {QStringLiteral("last"), QStringLiteral("x")}};
    // Each width is met again after another, so that rows laid out before are broken anew.
    const QSize design = window->size();
    const std::vector<std::pair<bool, int>> layouts = {
        {false, 0}, {true, 0}, {false, 0}, {false, 300}, {true, 300}, {false, 0}};
    for (const auto &[answersOnly, wider] : layouts) {
        SCOPED_TRACE(std::string(answersOnly ? "answers only" : "both columns") + ", wider by " + std::to_string(wider));
        answersOnly ? window->SSTab1->Command4_Click() : window->SSTab1->Command5_Click();
        window->resize(design + QSize(wider, 0));
        view().layOutEverything();
        const int inset = view().viewport()->x();
        const int questionWidth = window->Question->width() - 2 * inset;
        const int answerWidth = view().columnWidth(PairModel::AnswerSide);
        EXPECT_GT(laidOutHeight(longQuestion, questionWidth), laidOutHeight(QStringLiteral("x"), questionWidth));
        EXPECT_GT(laidOutHeight(longAnswer, answerWidth), laidOutHeight(QStringLiteral("x"), answerWidth));
        for (int row = 0; row < int(rows.size()); ++row) {
            const int answer = laidOutHeight(rows[std::size_t(row)].second, answerWidth);
            const int question = laidOutHeight(rows[std::size_t(row)].first, questionWidth);
            EXPECT_EQ(view().rowHeight(row), answersOnly ? answer : std::max(question, answer)) << row;
        }
    }
}

TEST_F(PairViewTest, ClickedRowsAreCopiedInTheLayoutAndCaseInForce)
{
    decode("name=Ann&e-mail=ann%40example.org&city=Paris");
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 1));
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(2, 0));
    QTest::keyClick(&view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, QStringLiteral("name      =    Ann\r\ncity      =    Paris\r\n"));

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
    QPlainTextEdit *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (editor = view().viewport()->findChild<QPlainTextEdit *>()) && editor->isVisible();
    }));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Berta"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, QStringLiteral("Smith"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QPlainTextEdit *open = view().viewport()->findChild<QPlainTextEdit *>();
        return !open || !open->isVisible();
    }));
    EXPECT_EQ(answerColumn(), QStringLiteral("Berta\nSmith\nParis\n"));
}

TEST_F(PairViewTest, EditingACellChangesNothingElse)
{
    decode("name=Ann&city=Paris");
    const QByteArray result = window->decoded().result.Resu;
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
    QTest::keyClicks(editor, QStringLiteral("Rome"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(answerColumn(), QStringLiteral("Berta\nParis\n"));
    EXPECT_EQ(questionColumn(), QStringLiteral("name\ncity\n"));
    EXPECT_EQ(window->decoded().result.Resu, result);
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
    window->Command2_Click();
    EXPECT_EQ(clipboard.text, QString::fromUtf8(result));
}

TEST_F(PairViewTest, ScreenReadersSeeATableOfThePairsUnderTheHeadings)
{
    decode("name=Ann&city=S%C3%A3o+Paulo");
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view());
    ASSERT_NE(table, nullptr);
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
    for (int i = 0; i < 60; ++i)
        many += "q" + QByteArray::number(i) + "=a&";
    writeForm(QStringLiteral("b.txt"), many);
    window->File1->setPath(forms());
    clickFile(QStringLiteral("b.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().verticalScrollBar()->isVisible(); }));
    QWheelEvent wheel(QPointF(50, 50), view().viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view().viewport(), &wheel);
    EXPECT_GT(view().verticalScrollBar()->value(), 0);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view().rowAt(0) + 1, 1));
    QTest::keyClick(&view(), Qt::Key_Down);
    EXPECT_EQ(view().currentIndex().row(), view().rowAt(0) + 2);
    QTest::keyClick(&view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view().currentIndex().row(), 59);
    EXPECT_EQ(view().verticalScrollBar()->value(), view().verticalScrollBar()->maximum());
}

} // namespace
} // namespace velquor::test
