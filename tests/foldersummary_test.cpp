// The summary of the files the list shows, as a user meets it: Ctrl+3, each question's
// counts, its numbers, an answer clicked or entered making the filter, the view kept, files
// arriving; and the counts held to the program's own --where on a generated folder.

#include "programrun.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace velquor::test {
namespace {

class SummaryTest : public WindowTest {
protected:
    void press(QKeySequence keys)
    {
        const QKeyCombination key = keys[0];
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(to, key.key(), key.keyboardModifiers());
    }
    QAbstractItemModel &lines() { return window->Summary1->lines(); }
    /// Waits until the summary shows every file the list shows, read and summed up.
    void settle()
    {
        ASSERT_NE(window->Summary1, nullptr);
        VELQUOR_WAIT_FOR(!window->Table1->reading() && window->Summary1->current() &&
                                     !window->Filter1->searching(), 10000);
    }
    /// Every line as "answer|files|share", a heading's as its text alone.
    QStringList shown()
    {
        QStringList out;
        for (int row = 0; row < lines().rowCount(); ++row) {
            QString line = lines().index(row, FolderSummaryModel::AnswerColumn).data().toString();
            const QString files = lines().index(row, FolderSummaryModel::FilesColumn).data().toString();
            if (!files.isEmpty())
                line += QLatin1Char('|') + files + QLatin1Char('|') +
                        lines().index(row, FolderSummaryModel::ShareColumn).data().toString();
            out << line;
        }
        return out;
    }
    /// The lines of the question whose heading starts `heading`, up to the next heading.
    QStringList question(const QString &heading)
    {
        QStringList out;
        bool in = false;
        for (int row = 0; row < lines().rowCount(); ++row) {
            const QModelIndex index = lines().index(row, 0);
            const bool isHeading = index.data(FolderSummaryModel::KindRole).toInt() == int(FolderSummaryModel::Kind::Question);
            if (isHeading)
                in = index.data().toString().startsWith(heading + QLatin1Char(':'));
            if (in)
                out << shown()[row];
        }
        return out;
    }
    int rowOf(const QString &heading, const QString &answer)
    {
        const QStringList all = shown();
        int at = -1;
        for (int row = 0; row < all.size(); ++row) {
            if (all[row].startsWith(heading + QLatin1Char(':')))
                at = row;
            else if (at >= 0 && all[row].section(QLatin1Char('|'), 0, 0) == answer)
                return row;
        }
        return -1;
    }
    void clickLine(int row)
    {
        QAbstractItemView *view = window->Summary1;
        view->scrollTo(lines().index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(lines().index(row, 0)).center());
    }
};

TEST_F(SummaryTest, CtrlThreeCountsEachQuestionAndAnAnswerClickedOrEnteredFiltersToItsFiles)
{
    startWith({{"a.txt", "name=Ann&city=Oslo&tea=green&tea=black&age=30"},
               {"b.txt", "name=Bob&city=OSLO&tea=Green&age=25"},
               {"c.txt", "name=Cy&city=&age=41"},
               {"d.txt", "name=Di&age=7"},
               {"e.txt", "This is no form at all, only prose that runs on."},
               {"f.txt", "name=Ed&city=K%F6ln&age=30"},
               {"g.txt", "name=Flo&city=K%C3%B6ln&age=12"}});
    ASSERT_TRUE(showActive());
    EXPECT_EQ(window->Summary1, nullptr); // nothing of the summary before it is first shown
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    settle();
    EXPECT_TRUE(window->Summary1->isVisible());
    EXPECT_TRUE(window->SummaryButton->isChecked());
    EXPECT_FALSE(window->Table1->isVisible());
    EXPECT_FALSE(window->Columns->isVisible());
    EXPECT_FALSE(window->removeCommand->isEnabled()); // the decoded file is out of sight

    // In the table's order; folded answers in their most frequent spelling, a tie the first
    // met; the share of the six forms shown; a group's note; the numbers' spread and bins.
    EXPECT_EQ(question(QStringLiteral("name")).first(), QStringLiteral("name: 6 of 6 files answered"));
    EXPECT_EQ(question(QStringLiteral("city")),
              (QStringList{"city: 4 of 6 files answered", "Oslo|2|33.3%", QString::fromUtf8("Köln|2|33.3%"),
                           "(empty)|1|16.7%", "(no answer)|1|16.7%"}));
    EXPECT_EQ(question(QStringLiteral("tea")),
              (QStringList{"tea: 2 of 6 files answered", QString::fromLatin1(kSharesMayPass), "(no answer)|4|66.7%",
                           "green|2|33.3%", "black|1|16.7%"}));
    EXPECT_EQ(question(QStringLiteral("age")),
              (QStringList{"age: 6 of 6 files answered", "30|2|33.3%", "25|1|16.7%", "41|1|16.7%", "7|1|16.7%",
                           "12|1|16.7%", "Least 7, median 25, greatest 41", "7 to 10.4|1|16.7%", "10.4 to 13.8|1|16.7%",
                           "13.8 to 17.2|0|0.0%", "17.2 to 20.6|0|0.0%", "20.6 to 24|0|0.0%", "24 to 27.4|1|16.7%",
                           "27.4 to 30.8|2|33.3%", "30.8 to 34.2|0|0.0%", "34.2 to 37.6|0|0.0%", "37.6 to 41|1|16.7%"}));
    // Its first question's lines, and no line of a question with text among its answers.
    EXPECT_EQ(shown().indexOf(QStringLiteral("name: 6 of 6 files answered")), 0);
    EXPECT_FALSE(question(QStringLiteral("name")).join(QLatin1Char(' ')).contains(QStringLiteral("Least")));
    // A bar as long as the share.
    EXPECT_DOUBLE_EQ(lines().index(rowOf("city", "Oslo"), FolderSummaryModel::BarColumn).data(FolderSummaryModel::BarRole).toDouble(),
                     2.0 / 6);

    // A screen reader hears the summary by its name, each heading and the bar as its share.
    QAccessibleInterface *summary = QAccessible::queryAccessibleInterface(window->Summary1);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(QAccessible::Name), QStringLiteral("Summary"));
    QAccessibleTableInterface *cells = summary->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->columnDescription(FolderSummaryModel::FilesColumn), QStringLiteral("Files"));
    EXPECT_EQ(cells->cellAt(rowOf("city", "Oslo"), FolderSummaryModel::BarColumn)->text(QAccessible::Name),
              QStringLiteral("33.3%"));

    // A click on an answer: the filter keeps exactly its files, and the summary follows.
    QSignalSpy searched(window->Filter1, &FolderFilter::searched);
    clickLine(rowOf("city", QString::fromUtf8("Köln")));
    EXPECT_EQ(window->Filter1->FilterText->text(), QString::fromUtf8("city==Köln"));
    ASSERT_TRUE(searched.wait(10000));
    EXPECT_EQ(window->File1->fileNames(), (QStringList{"f.txt", "g.txt"}));
    settle();
    EXPECT_EQ(question(QStringLiteral("city")),
              (QStringList{"city: 2 of 2 files answered", QString::fromUtf8("Köln|2|100.0%")}));

    // Enter on "(empty)" and on "(no answer)": an empty answer, and no such question.
    struct Entered {
        const char *answer;
        QString term;
        QStringList files;
    };
    const Entered entered[] = {{"(empty)", QStringLiteral("city=="), {"c.txt"}},
                               {"(no answer)", QStringLiteral("!city"), {"d.txt"}},
                               {"green", QStringLiteral("tea==green"), {"a.txt", "b.txt"}}};
    for (const Entered &e : entered) {
        SCOPED_TRACE(e.answer);
        window->Filter1->FilterText->clear();
        settle();
        const int row = rowOf(e.answer == QByteArray("green") ? "tea" : "city", QString::fromUtf8(e.answer));
        ASSERT_GE(row, 0);
        window->Summary1->setFocus();
        window->Summary1->setCurrentIndex(lines().index(row, 0));
        searched.clear();
        QTest::keyClick(window->Summary1, Qt::Key_Return);
        EXPECT_EQ(window->Filter1->FilterText->text(), e.term);
        ASSERT_TRUE(searched.wait(10000));
        EXPECT_EQ(window->File1->fileNames(), e.files);
    }

    // A heading is no answer: it chooses nothing.
    window->Filter1->FilterText->clear();
    settle();
    clickLine(0);
    EXPECT_EQ(window->Filter1->FilterText->text(), QString());
}

TEST_F(SummaryTest, TwentyAnswersAndThenHowManyMore)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 25; ++i)
        files.push_back({QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "word=w" + QByteArray::number(i)});
    files.push_back({QStringLiteral("z.txt"), "word=w3"});
    startWith(files);
    ASSERT_TRUE(showActive());
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    settle();
    const QStringList word = question(QStringLiteral("word"));
    ASSERT_EQ(word.size(), 1 + FolderSummaryModel::kShownAnswers + 1);
    EXPECT_EQ(word[1], QStringLiteral("w3|2|7.7%"));
    EXPECT_EQ(word[2], QStringLiteral("w0|1|3.8%"));
    EXPECT_EQ(word.last(), QStringLiteral("5 more"));
}

TEST_F(SummaryTest, TheSummaryFollowsFilesArrivingAndIsKeptForTheNextStart)
{
    startWith({{"a.txt", "city=Oslo"}, {"b.txt", "city=Bergen"}});
    ASSERT_TRUE(showActive());
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    settle();
    EXPECT_EQ(question(QStringLiteral("city")).first(), QStringLiteral("city: 2 of 2 files answered"));
    writeForm(QStringLiteral("c.txt"), "city=oslo");
    VELQUOR_WAIT_EQ(question(QStringLiteral("city")), (QStringList{"city: 3 of 3 files answered", "Oslo|2|66.7%", "Bergen|1|33.3%"}), 5000);
    ASSERT_TRUE(QFile::remove(QDir(forms()).filePath(QStringLiteral("b.txt")))); // and one that leaves
    VELQUOR_WAIT_EQ(question(QStringLiteral("city")), (QStringList{"city: 2 of 2 files answered", "Oslo|2|100.0%"}), 5000);

    // The keys switch the views, and the one shown is kept outside the six settings.
    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_TRUE(window->Table1->isVisible());
    EXPECT_FALSE(window->Summary1->isVisible());
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_TRUE(window->Summary1->isVisible());
    EXPECT_FALSE(window->Table1->isVisible());
    window->close();
    QSettings stored(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Window/View")).toString(), QStringLiteral("Summary"));
    stored.beginGroup(QStringLiteral("SystemSettings"));
    EXPECT_EQ(stored.childKeys().size(), 6);
    stored.endGroup();

    // At the next start the summary is there, empty at the first paint, and fills after it.
    window.reset();
    start();
    ASSERT_NE(window->Summary1, nullptr);
    EXPECT_EQ(window->folderView(), FolderView::Summary);
    EXPECT_EQ(lines().rowCount(), 0);
    ASSERT_TRUE(showActive());
    EXPECT_TRUE(window->Summary1->isVisible());
    VELQUOR_WAIT_EQ(question(QStringLiteral("city")).value(0), QStringLiteral("city: 2 of 2 files answered"), 5000);
}

// While the rows are still being read, the summary is made again a few times a second, not
// once for each report of the reading; the last rows are summed up as soon as they are in.
TEST_F(SummaryTest, WhileFilesAreReadTheSummaryIsMadeAgainAFewTimesASecond)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 20000; ++i)
        files.emplace_back(QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0')),
                           "city=c" + QByteArray::number(i % 7) + "&note=" + QByteArray(1000, 'x'));
    startWith(files);
    ASSERT_TRUE(showActive());
    window->Filter1->setThreads(1); // a reading that reports many times
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, bool>> sums; // when, and whether rows were still being read
    int reports = 0;                          // of the reading, taken by the table
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    ASSERT_NE(window->Summary1, nullptr);
    QObject::connect(window->Summary1, &FolderSummary::summed, window.get(),
            [&] { sums.push_back({clock.elapsed(), window->Table1->reading()}); });
    QObject::connect(&window->Table1->rows(), &QAbstractItemModel::rowsInserted, window.get(),
            [&] { reports += window->Table1->reading(); });
    settle();
    ASSERT_GE(reports, 3);
    ASSERT_FALSE(sums.empty());
    for (std::size_t i = 1; i < sums.size(); ++i) {
        if (sums[i].second) {
            EXPECT_GE(sums[i].first - sums[i - 1].first, 200) << "sum " << i << " of " << sums.size();
        }
    }
    EXPECT_FALSE(sums.back().second);
    EXPECT_EQ(question(QStringLiteral("city")).value(0), QStringLiteral("city: %1 of %1 files answered").arg(QLocale().toString(20000)));
}

TEST_F(SummaryTest, QuestionsAndAnswersShowInTheLetterCaseInForce)
{
    storeSetting(QStringLiteral("vq12_ucas="), -1);
    storeSetting(QStringLiteral("vq12_lcas="), 0);
    startWith({{"a.txt", "city=Oslo"}, {"b.txt", "city=oslo"}});
    ASSERT_TRUE(showActive());
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    settle();
    EXPECT_EQ(question(QStringLiteral("CITY")), (QStringList{"CITY: 2 of 2 files answered", "OSLO|2|100.0%"}));
    // The filter names the question as the files do; it ignores case in the answer.
    EXPECT_EQ(lines().index(1, 0).data(FolderSummaryModel::TermRole).toString(), QStringLiteral("city==Oslo"));
}

// The summary's count of every answer is what --where QUESTION==ANSWER (or QUESTION==, or
// !QUESTION) keeps of the same folder, on a folder of folded spellings, two encodings, empty
// and missing answers, groups of checkboxes and a question holding an operator.
TEST_F(SummaryTest, EveryCountIsWhatTheProgramsWhereKeeps)
{
    const char *const cities[] = {"Oslo", "OSLO", "oslo", "S%C3%A3o", "S%C3%83O", "K%F6ln", "K%C3%B6ln", "Bergen", ""};
    const char *const teas[] = {"green", "Green", "black", "mint", "a%0Ab"};
    QRandomGenerator random(36);
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 80; ++i) {
        QByteArray form = "n=" + QByteArray::number(i);
        if (random.bounded(6) != 0)
            form += QByteArray("&city=") + cities[random.bounded(int(std::size(cities)))];
        for (int t = random.bounded(3); t > 0; --t)
            form += QByteArray("&tea=") + teas[random.bounded(int(std::size(teas)))];
        if (random.bounded(4) == 0)
            form += "&age=" + QByteArray::number(random.bounded(90));
        if (random.bounded(5) == 0)
            form += "&a%3Db=1"; // a question no term can name: its answers choose nothing
        files.push_back({QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), form});
    }
    files.push_back({QStringLiteral("prose.txt"), "This is no form at all, only prose that runs on."});
    startWith(files);
    ASSERT_TRUE(showActive());
    press(QKeySequence(Qt::CTRL | Qt::Key_3));
    settle();
    int asked = 0;
    for (int row = 0; row < lines().rowCount(); ++row) {
        const QVariant term = lines().index(row, 0).data(FolderSummaryModel::TermRole);
        if (!term.isValid())
            continue;
        const ProgramRun run = runProgram(QStringLiteral(VELQUOR_PROGRAM), forms(),
                                          {QStringLiteral("--export"), QStringLiteral("names"), QStringLiteral("--where"),
                                           term.toString(), QStringLiteral(".")},
                                          temp.path());
        ASSERT_NE(run.exitCode, -1);
        const qsizetype kept = run.out.count('\n');
        EXPECT_EQ(QString::number(kept), lines().index(row, FolderSummaryModel::FilesColumn).data().toString())
            << term.toString().toStdString();
        ++asked;
    }
    EXPECT_GT(asked, 15); // the folder's answers were there to ask about
}

} // namespace
} // namespace velquor::test
