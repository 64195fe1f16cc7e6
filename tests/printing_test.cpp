/*
 * Checks report printing at three depths. Pure functions come first: how an answer is cut into
 * pieces and how question and answer pairs become pages of placed texts. A printing job is then
 * driven directly with handmade pages, and lastly the whole window prints decoded forms into a
 * PDF. The PDFs are read back with the command line tools pdfinfo and pdftotext, which must be
 * installed, so a column on the page can be compared with a column in a line of text. Window tests
 * write their forms, start the window, decode or select files, and only then print.
 */
#include "foldertable.h"
#include "reportlayout.h"
#include "reportprinter.h"
#include "windowfixture.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTableView>
#include <QTimer>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace velquor {
namespace {

// Positions count from 1, as the report's rules count them.
QString span(const QString &text, int from, int to) { return text.mid(from - 1, to - from + 1); }

// Builds a text of the given length from cycling letters, with spaces at the given positions,
// which count from 1 and must lie within the length. Letters start at 'b' and repeat after 26, so
// equally long pieces cut at different offsets compare unequal unless the offsets differ by a
// multiple of 26; a piece taken from the wrong place therefore shows up.
QString withSpacesAt(int length, std::initializer_list<int> spaces)
{
    QString text;
    for (int i = 1; i <= length; ++i)
        text += QChar(u'a' + (i % 26));
    for (int s : spaces)
        text[s - 1] = QLatin1Char(' ');
    return text;
}

TEST(AnswerPieces, BreakAtSpacesNearFiftyAndKeepEveryCharacter)
{
    // Below fifty characters a space is no reason to break: the one at 10 stays inside the single
    // piece.
    const QString short49 = withSpacesAt(49, {10});
    EXPECT_EQ(answerPieces(short49), QStringList{short49});

    // The two breaks treat their space differently. The one at 55 opens the second piece, while
    // the one at 110 belongs to neither neighbour, so the third piece starts at 111.
    const QString a120 = withSpacesAt(120, {55, 110});
    EXPECT_EQ(answerPieces(a120),
              (QStringList{span(a120, 1, 54), span(a120, 55, 109), span(a120, 111, 120)}));

    // With no space to break at, a piece is cut after 70 characters: 200 gives 70, 70 and 60.
    const QString none200 = withSpacesAt(200, {});
    EXPECT_EQ(answerPieces(none200),
              (QStringList{span(none200, 1, 70), span(none200, 71, 140), span(none200, 141, 200)}));

    // A first piece without a space in reach, then one with.
    const QString mixed = withSpacesAt(160, {130});
    EXPECT_EQ(answerPieces(mixed),
              (QStringList{span(mixed, 1, 70), span(mixed, 71, 129), span(mixed, 131, 160)}));

    // Fifty characters without a space still make one piece, with no empty one after it.
    const QString exactly50 = withSpacesAt(50, {});
    EXPECT_EQ(answerPieces(exactly50), QStringList{exactly50});
}

// Makes a layout input for a 95 column, 60 line page. The answer column is the longest question
// plus 20, so "comment" with its 7 characters gives 27, and an empty list gives 20. Length is
// taken from the QString before conversion, so an accented letter such as "é" counts once although
// it takes two bytes in UTF-8.
ReportInput inputWith(std::vector<std::pair<QString, QString>> pairs)
{
    ReportInput input;
    int longest = 0;
    for (const auto &[q, a] : pairs) {
        input.pairs.push_back({q.toUtf8(), a.toUtf8()});
        longest = std::max(longest, int(q.size()));
    }
    input.answerColumn = longest + 20;
    input.fileName = QStringLiteral("form.txt");
    input.directory = QStringLiteral("/data/forms");
    input.printerWidth = 95;
    input.linesPerPage = 60;
    return input;
}

// The texts of a page as (line, column, text), in the order they are printed.
std::vector<std::tuple<int, double, QString>> placed(const ReportPage &page)
{
    std::vector<std::tuple<int, double, QString>> out;
    for (const TextRun &run : page.texts)
        out.emplace_back(run.line, run.column, run.text);
    return out;
}

TEST(ReportLayout, TitleFileAndHeadingThenEachPair)
{
    const QString a120 = withSpacesAt(120, {55, 110});
    const QString a49 = withSpacesAt(49, {});
    const std::vector<ReportPage> pages = layoutReport(inputWith({{"name", a49}, {"comment", a120}, {"x", ""}}));
    ASSERT_EQ(pages.size(), 1u);
    const ReportPage &page = pages[0];
    using P = std::tuple<int, double, QString>;
    const std::vector<P> expected = {
        P{1, 38.0, "Velquor version 1.2"},
        P{4, 10, "Filename"}, P{4, 30, "form.txt"},
        P{5, 10, "Directory"}, P{5, 30, "/data/forms"},
        P{8, 10, "Questions ???"}, P{8, 27, "Answers..."},
        P{11, 10, "name"}, P{11, 27, a49},
        P{12, 10, "comment"}, P{12, 27, span(a120, 1, 54)},
        P{13, 27, span(a120, 55, 109)},
        P{14, 27, span(a120, 111, 120)},
        P{15, 10, "x"}, P{15, 27, ""},
    };
    EXPECT_EQ(placed(page), expected);

    // These indexes follow the expected list above: 0 is the title, 1 "Filename", 5 the question
    // heading and 7 the first question.
    EXPECT_EQ(page.texts[0].points, 14);
    EXPECT_TRUE(page.texts[0].bold);
    EXPECT_EQ(page.texts[1].points, 8);
    EXPECT_EQ(page.texts[5].colour, ReportColour::DarkBlue);
    EXPECT_EQ(page.texts[7].colour, ReportColour::Black);
    // Has to stop the test on a wrong count, since the checks below index up to the fourth rule.
    ASSERT_EQ(page.rules.size(), 4u);
    for (const RuleLine &rule : page.rules)
        EXPECT_EQ(rule.colour, ReportColour::DarkRed);
    EXPECT_EQ(page.rules[0].column1, 4);
    EXPECT_EQ(page.rules[2].column1, 95);
    EXPECT_EQ(page.rules[3].line2, 3);
}

TEST(ReportLayout, QuestionReachingTheAnswerColumnPutsTheAnswerBelow)
{
    ReportInput input = inputWith({{"a rather long question", "yes"}, {"b", "no"}});
    // Set by hand because inputWith would choose 22 + 20 = 42, a column that its questions,
    // starting at 10, cannot reach.
    input.answerColumn = 20;
    // The page list is a temporary, but placed() copies each text into its tuples, so the result
    // outlives it.
    const auto texts = placed(layoutReport(input)[0]);
    using P = std::tuple<int, double, QString>;
    EXPECT_EQ(std::vector<P>(texts.end() - 4, texts.end()),
              (std::vector<P>{{11, 10, "a rather long question"}, {12, 20, "yes"}, {13, 10, "b"}, {13, 20, "no"}}));
}

TEST(ReportLayout, FullPagesGoOnUnderTheHeadingOfANewPage)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (int i = 0; i < 40; ++i)
        pairs.emplace_back(QStringLiteral("q%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("a%1").arg(i));
    ReportInput input = inputWith(pairs);
    input.linesPerPage = 20;
    const std::vector<ReportPage> pages = layoutReport(input);
    ASSERT_EQ(pages.size(), 3u); // 9 pairs on the first page, 17 on the second, 14 on the third
    int printed = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const TextRun &run : pages[p].texts) {
            EXPECT_LT(run.line, 20);
            // Counts questions only: the heading also stands at column 10 but begins with a
            // capital "Q", and the comparison is case sensitive.
            printed += run.text.startsWith(QLatin1Char('q')) && run.column == 10;
        }
        if (p > 0) {
            using P = std::tuple<int, double, QString>;
            const auto texts = placed(pages[p]);
            EXPECT_EQ(texts[0], (P{0, 10, "Questions ???"}));
            EXPECT_EQ(texts[1], (P{0, 23, "Answers..."}));
            EXPECT_EQ(std::get<0>(texts[2]), 3);
            EXPECT_TRUE(pages[p].rules.empty());
        }
    }
    EXPECT_EQ(printed, 40);
    // Questions count from q00, so after 9 on the first page the second must open with q09; none
    // is lost or repeated at the break.
    EXPECT_EQ(std::get<2>(placed(pages[1])[2]), QStringLiteral("q09"));
}

// ---- printing a decoded file ----

/// Accepts the printer dialog as "Print to File" would, into a PDF without margins.
struct PdfDialogs : test::FakeDialogs {
    QString pdf;
    bool choosePrinter(QPrinter &printer) override
    {
        // Counted before the choice is looked at, so a cancelled dialog (1) differs from one that
        // was not shown (0).
        ++printerDialogs;
        if (!acceptPrinter)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the report's column 0 lies at the paper's edge, which lets the tests use
        // report columns directly as indexes into the extracted lines.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        return true;
    }
};

class PrintTest : public test::WindowTest {
protected:
    PdfDialogs pdfDialogs;
    // Only names the PDF and creates nothing, so a file found there later was written by a print.
    void SetUp() override
    {
        WindowTest::SetUp();
        pdfDialogs.pdf = temp.filePath(QStringLiteral("report.pdf"));
    }
    // Stores the forms folder as the default directory before starting the window with the PDF
    // dialogs. Tests write their forms before calling this.
    void startPrinting()
    {
        storeSetting(QStringLiteral("vq12_directorydefault="), forms());
        start(&pdfDialogs);
    }
};

TEST_F(PrintTest, DecodedFilePrintsEveryQuestionAndAnswerAtTheirColumns)
{
    QStringList words; // distinct words, so that each piece is found on its own line
    for (int i = 0; i < 20; ++i)
        words << QStringLiteral("final%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString longAnswer = words.join(QLatin1Char(' ')); // 159 characters, "fi" included
    // Spaces travel as "+" and the accented answer as percent-encoded UTF-8, while the accented
    // question is raw UTF-8, so the print has to show decoded text.
    writeForm(QStringLiteral("form.txt"),
              "name=Ann+Smith&office=Zurich&comment=" + longAnswer.toUtf8().replace(' ', '+') +
                  "&Ünïcode=%C3%A9t%C3%A9");
    startPrinting();
    clickFile(QStringLiteral("form.txt"));
    pdfDialogs.acceptPrinter = true;
    window->Picture3_Click();
    ASSERT_TRUE(QFile::exists(pdfDialogs.pdf));

    // The document is named after the file.
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {pdfDialogs.pdf});
    ASSERT_TRUE(pdfinfo.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(pdfinfo.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("^Title: +form\\.txt$"),
                                                 QRegularExpression::MultilineOption)));

    QProcess pdftotext;
    // Six points per character makes pdftotext keep the physical layout on a fixed grid, so an
    // index in a line is a column of the report. The final "-" sends the text to standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-fixed"), QStringLiteral("6"), pdfDialogs.pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The longest questions, "comment" and "Ünïcode", have 7 characters each, giving 7 + 20 = 27.
    // Counting the 9 bytes of "Ünïcode" would give 29.
    const int answerColumn = window->decoded().result.printColumn;
    EXPECT_EQ(answerColumn, 27);

    // Each question at column 10 with its answer's first piece at the answer column.
    auto lineWith = [&](const QString &text) -> QString {
        for (const QString &line : lines)
            if (line.contains(text))
                return line;
        return {};
    };
    const QStringList pieces = answerPieces(longAnswer);
    ASSERT_EQ(pieces.size(), 3);
    const std::vector<std::pair<QString, QString>> rows = {
        {"name", "Ann Smith"}, {"office", "Zurich"}, {"comment", pieces[0]}, {"Ünïcode", "été"}};
    // Skips ten columns and demands a space after the question, so the same word inside an answer
    // or at the start of a longer question does not match.
    auto questionLine = [&](const QString &question) -> QString {
        for (const QString &line : lines)
            if (line.mid(10).startsWith(question + QLatin1Char(' ')))
                return line;
        return {};
    };
    for (const auto &[question, answer] : rows) {
        const QString line = questionLine(question);
        ASSERT_FALSE(line.isEmpty()) << question.toStdString();
        EXPECT_EQ(line.indexOf(question), 10) << line.toStdString();
        EXPECT_EQ(line.indexOf(answer.trimmed()), answerColumn) << line.toStdString();
    }
    // Continuation lines carry no question, so their first visible character must stand at the
    // answer column. The search text is trimmed because a piece can begin with the space it was
    // broken at.
    for (const QString &piece : pieces.mid(1)) {
        const QString line = lineWith(piece.trimmed());
        ASSERT_FALSE(line.isEmpty()) << piece.toStdString();
        EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S"))), answerColumn) << line.toStdString();
    }
    EXPECT_FALSE(lineWith(QStringLiteral("Velquor version 1.2")).isEmpty());
    EXPECT_EQ(lineWith(QStringLiteral("Filename")).indexOf(QStringLiteral("form.txt")), 30);
    EXPECT_TRUE(pdfDialogs.messages.empty());
}

// The Filename and Directory lines of the report printed into pdfDialogs.pdf.
std::pair<QString, QString> reportHeader(const QString &pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-fixed"), QStringLiteral("6"), pdf, QStringLiteral("-")});
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(pdftotext.waitForFinished(30000));
    QString file, directory;
    for (const QString &line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.mid(10).startsWith(QStringLiteral("Filename")))
            file = line.mid(30).trimmed();
        if (line.mid(10).startsWith(QStringLiteral("Directory")))
            directory = line.mid(30).trimmed();
    }
    return {file, directory};
}

// Saving under a new name takes the decoded file off the disk but leaves its decoded text in the
// window. What needs the file must be disabled, while printing works from what was decoded.
TEST_F(PrintTest, AfterSaveAsOnlyPrintAndTheColumnsActAndTheReportNamesTheDecodedFile)
{
    writeForm(QStringLiteral("a.txt"), "name=Ann");
    writeForm(QStringLiteral("b.txt"), "name=Bob");
    QDir(forms()).mkdir(QStringLiteral("other"));
    startPrinting();
    ASSERT_TRUE(showActive());
    clickFile(QStringLiteral("a.txt"));
    window->File1->setFocus();
    // Looks up the focus widget at each call, so keys go wherever the focus is by then.
    auto type = [&](const QKeySequence &keys) { QTest::keySequence(QApplication::focusWidget(), keys); };
    // The second name is there for a prompt that must not come: if Save still acted, again.txt
    // could appear, which is checked below.
    pdfDialogs.inputs = {QStringLiteral("out.txt"), QStringLiteral("again.txt")};
    type(QKeySequence::Save);
    ASSERT_EQ(pdfDialogs.prompts.size(), 1u);
    ASSERT_FALSE(QFile::exists(QDir(forms()).filePath(QStringLiteral("a.txt"))));

    // a.txt is gone: nothing to view raw, remove or save again; Copy is as the copy left it.
    Form1 &w = *window;
    for (QAction *off : {w.viewCommand, w.removeCommand, w.saveCommand, w.copyCommand})
        EXPECT_FALSE(off->isEnabled()) << off->text().toStdString();
    for (QWidget *off : std::vector<QWidget *>{w.voiroff, w.bruleoff, w.Picture4, w.Command2, w.text9[Form1::ViewCaption],
                                               w.text9[Form1::RemoveCaption], w.text9[Form1::SaveCaption]})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(w.Picture3->isEnabled());
    EXPECT_TRUE(w.text9[Form1::PrintCaption]->isEnabled());
    type(QKeySequence::Save);
    type(QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(pdfDialogs.prompts.size(), 1u);
    EXPECT_TRUE(pdfDialogs.messages.empty());
    EXPECT_FALSE(QFile::exists(QDir(forms()).filePath(QStringLiteral("again.txt"))));
    EXPECT_EQ(answerColumn(), QStringLiteral("Ann\n"));

    // Printed after the save, and again once the lists show another folder: the report
    // names the file that was decoded, in its own folder.
    pdfDialogs.acceptPrinter = true;
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "lists elsewhere" : "lists on its folder");
        if (elsewhere) {
            ASSERT_TRUE(w.Dir1->setPath(QDir(forms()).filePath(QStringLiteral("other"))));
        }
        // Removing the last PDF makes its existence after the shortcut proof that this round
        // printed.
        QFile::remove(pdfDialogs.pdf);
        type(QKeySequence::Print);
        ASSERT_TRUE(QFile::exists(pdfDialogs.pdf));
        EXPECT_EQ(reportHeader(pdfDialogs.pdf), std::make_pair(QStringLiteral("a.txt"), forms()));
    }
    EXPECT_TRUE(pdfDialogs.messages.empty());
}

// The text of each page of a PDF, as pdftotext lays it out on the report's grid.
QStringList pageTexts(const QString &pdf)
{
    // The page count comes from pdfinfo, then each page is extracted by itself. If pdfinfo reports
    // no count, the capture is empty, converts to 0 and the list stays empty.
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(pdfinfo.waitForFinished(30000));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages: +(\\d+)$"), QRegularExpression::MultilineOption)
                                              .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    QStringList texts;
    for (int page = 1; page <= pages.captured(1).toInt(); ++page) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-fixed"), QStringLiteral("6"), QStringLiteral("-f"),
                                                      QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                                                      QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        texts << QString::fromUtf8(pdftotext.readAllStandardOutput());
    }
    return texts;
}

// Each page's Filename, empty on a page without one.
QStringList pageFiles(const QString &pdf)
{
    // Keeps one entry per page, so the list's size is also the page count and an empty entry marks
    // a continuation page.
    QStringList files;
    for (const QString &text : pageTexts(pdf)) {
        QString file;
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.mid(10).startsWith(QStringLiteral("Filename")))
                file = line.mid(30).trimmed();
        files << file;
    }
    return files;
}

// A job takes parts through add() and delivers the file with finish(). Jobs that are cancelled or
// destroyed unfinished must leave the earlier report at the same path unchanged, byte for byte.
TEST(ReportPrinting, PartsFollowEachOtherAndACancelledJobLeavesNothing)
{
    QTemporaryDir temp;
    const QString pdf = temp.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const auto pagesOf = [](const char *name, int count) {
        std::vector<ReportPage> pages(static_cast<std::size_t>(count));
        for (ReportPage &page : pages)
            page.texts.push_back({10, 1, 10, false, ReportColour::Black, QString::fromLatin1(name)});
        return pages;
    };
    {
        ReportPrinting printing(printer);
        ASSERT_TRUE(printing.add(pagesOf("a.txt", 1)));
        ASSERT_TRUE(printing.add(pagesOf("b.txt", 2)));
        ASSERT_TRUE(printing.finish());
    }
    QStringList texts = pageTexts(pdf);
    // Trimming removes the grid's padding and the form feed that pdftotext puts after a page.
    for (QString &text : texts)
        text = text.trimmed();
    EXPECT_EQ(texts, (QStringList{"a.txt", "b.txt", "b.txt"}));
    const QByteArray before = [&] { QFile f(pdf); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    for (const bool cancelled : {true, false}) {
        // Declared inside the loop so that the job is destroyed at the end of each round, before
        // the file is compared.
        ReportPrinting printing(printer);
        ASSERT_TRUE(printing.add(pagesOf("c.txt", 1)));
        if (cancelled)
            printing.cancel(); // and without finish(), at its end
    }
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{"report.pdf"});
}

TEST_F(PrintTest, TheSelectedRowsPrintAsOneReportEachFileFromANewPage)
{
    QByteArray many = "name=Bob";
    // Together with the name this makes 81 questions, which run over to a second page.
    for (int i = 0; i < 80; ++i)
        many += "&q" + QByteArray::number(i) + "=x";
    writeForm(QStringLiteral("a.txt"), "name=Ann");
    writeForm(QStringLiteral("b.txt"), many); // more than a page
    writeForm(QStringLiteral("c.txt"), "name=Cid");
    writeForm(QStringLiteral("d.txt"), "name=Dan");
    writeForm(QStringLiteral("e.txt"), "This is no form at all, only prose that runs on.");
    startPrinting();
    ASSERT_TRUE(showActive());
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_NE(window->Table1, nullptr);
    // Waited on so that a timeout fails the test: a QTRY macro's returns unseen by GoogleTest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Table1->model()->rowCount() == 5 && !window->Table1->reading(); }, 10000));
    QTableView *table = window->Table1;
    EXPECT_FALSE(window->printCommand->isEnabled()); // no row selected
    // An item view takes mouse input on its viewport, and visualRect gives coordinates in that
    // viewport, so the click goes there and not to the table itself.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers,
                          table->visualRect(table->model()->index(row, 0)).center());
    };
    // The plain click and the Shift click select rows 0 to 2, and the Ctrl click adds row 3: four
    // files, for which one printer dialog must do.
    click(0);
    click(2, Qt::ShiftModifier);
    click(3, Qt::ControlModifier);
    ASSERT_TRUE(window->Picture3->isEnabled());
    pdfDialogs.acceptPrinter = true;
    QTest::keySequence(table, QKeySequence::Print);
    EXPECT_EQ(pdfDialogs.printerDialogs, 1);
    ASSERT_TRUE(QFile::exists(pdfDialogs.pdf));
    const QStringList pages = pageFiles(pdfDialogs.pdf);
    EXPECT_EQ(pages, (QStringList{"a.txt", "b.txt", "", "c.txt", "d.txt"})); // b.txt's second page names no file
    EXPECT_TRUE(pdfDialogs.messages.empty());

    // An invalid file among them is said; Cancel in the progress ends the job with nothing printed.
    QFile::remove(pdfDialogs.pdf);
    // Adds e.txt to the four rows already selected. It contributes no page, so the page count
    // stays the same, and one message names it.
    click(4, Qt::ControlModifier);
    QTest::mouseClick(window->Picture3, Qt::LeftButton);
    EXPECT_EQ(pageFiles(pdfDialogs.pdf).size(), pages.size());
    ASSERT_EQ(pdfDialogs.messages.size(), 1u);
    EXPECT_EQ(pdfDialogs.messages[0].text, QStringLiteral("1 not printed, not a valid file for conversion: e.txt"));
    QFile::remove(pdfDialogs.pdf);
    // Queued before the click because printing runs inside the click's handling; the timer fires
    // when events are processed during the job. A failed ASSERT in here leaves only the lambda,
    // not the test.
    QTimer::singleShot(0, window.get(), [&] {
        auto *progress = window->findChild<QProgressDialog *>(QStringLiteral("PrintProgress"));
        ASSERT_NE(progress, nullptr);
        progress->cancel();
    });
    QTest::mouseClick(window->Picture3, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(pdfDialogs.pdf));
    // Still the one message from the round before: cancelling is not reported as a failure.
    EXPECT_EQ(pdfDialogs.messages.size(), 1u);
}

TEST_F(PrintTest, NothingDecodedPrintsNothing)
{
    writeForm(QStringLiteral("form.txt"), "name=Ann");
    startPrinting();
    // The dialog would accept, so the missing file can only come from printing stopping before it
    // asks.
    pdfDialogs.acceptPrinter = true;
    window->Picture3_Click();
    EXPECT_EQ(pdfDialogs.printerDialogs, 0);
    EXPECT_FALSE(QFile::exists(pdfDialogs.pdf));
}

TEST_F(PrintTest, CancellingTheDialogPrintsNothing)
{
    writeForm(QStringLiteral("form.txt"), "name=Ann");
    startPrinting();
    clickFile(QStringLiteral("form.txt"));
    pdfDialogs.acceptPrinter = false;
    window->Picture3_Click();
    EXPECT_EQ(pdfDialogs.printerDialogs, 1);
    EXPECT_FALSE(QFile::exists(pdfDialogs.pdf));
    EXPECT_TRUE(pdfDialogs.messages.empty());
}

TEST_F(PrintTest, AReportThatCannotBeWrittenSaysSoAndLeavesNoFileBehind)
{
    writeForm(QStringLiteral("form.txt"), "name=Ann");
    startPrinting();
    clickFile(QStringLiteral("form.txt"));
    pdfDialogs.acceptPrinter = true;

    // A limit on the size of written files fails every write past it, as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the program can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers only the soft limit; an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    window->Picture3_Click();
    // The limit holds for the whole process, so it is lifted right after the print, before
    // anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(pdfDialogs.messages.size(), 1u);
    // An EXPECT does not stop the test, so the list may still be empty here and must not be
    // indexed then.
    EXPECT_EQ(pdfDialogs.messages.empty() ? QString() : pdfDialogs.messages[0].text,
              QStringLiteral("The report could not be printed"));
    // The wildcard also catches a partial file whose name extends the report's.
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("report.pdf*")}, QDir::Files).isEmpty());

    // A pipe in the file's place is refused, not waited on nor replaced.
    ASSERT_EQ(mkfifo(QFile::encodeName(pdfDialogs.pdf).constData(), 0600), 0);
    // Opening a pipe for writing blocks until a reader comes, and there is none here, so a print
    // that simply opened it would hang.
    window->Picture3_Click();
    EXPECT_EQ(pdfDialogs.messages.size(), 2u);
    EXPECT_FALSE(QFileInfo(pdfDialogs.pdf).isFile());
}

} // namespace
} // namespace velquor
