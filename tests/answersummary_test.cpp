// A summary of a table's files: each question's counts as the export counts them, its base,
// the answers of a group told apart whole, and how a question's numbers spread.

#include "answersummary.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velquor {
namespace {

// Files given as their bytes, decoded as the window's table decodes them; "!" is no form.
AnswerTable tableOf(const QList<QByteArray> &files)
{
    AnswerTable table;
    for (const QByteArray &bytes : files) {
        // The name is the number of rows held before this file is added, so the first file is
        // named "0".
        const QString name = QString::number(table.rowCount());
        if (bytes == "!") {
            table.addInvalidFile(name, 0);
            continue;
        }
        const ConversionResult converted = convert(bytes, RunSettings());
        // An ASSERT can only stand in a function that returns void, so a failed decode is reported
        // here with its bytes and the pairs are added all the same.
        EXPECT_TRUE(converted.valid()) << bytes.constData();
        table.addFile(name, 0, converted.pairs);
    }
    return table;
}

// The row numbers from 0 up, in table order. The order matters to summarize(), since answers with
// equal counts are listed as first met.
std::vector<int> allRows(const AnswerTable &table)
{
    std::vector<int> rows;
    for (int row = 0; row < table.rowCount(); ++row)
        rows.push_back(row);
    return rows;
}

// The count comes before the answer, as in "3 São". The two other kinds have no text to show, so
// each gets a fixed label in brackets.
QStringList lines(const std::vector<AnswerCount> &counts)
{
    QStringList out;
    for (const AnswerCount &count : counts)
        out.append(QString::number(count.files) + QLatin1Char(' ') +
                   (count.kind == AnswerCount::Kind::Empty      ? QStringLiteral("(empty)")
                    : count.kind == AnswerCount::Kind::NoAnswer ? QStringLiteral("(no answer)")
                                                                : QString::fromUtf8(count.text)));
    return out;
}

TEST(AnswerSummaryTest, EachQuestionCountedAsTheExportCountsIt)
{
    struct Case {
        const char *what;
        QList<QByteArray> files;
        QByteArray question;
        // `files_` is the base of the shares and `answered` the files with an answer that is not
        // empty. With city=, a=1, Oslo, a=2 and oslo the base is 5 and the answered are 2, as an
        // empty answer counts in the first only.
        qint64 files_, answered;
        // True when one file gives two different answers, such as green and black. Green and green
        // in one file fold to a single answer.
        bool several;
        QStringList counted;
    };
    // In the line feed case both files would read a, b, c if their answers were joined by line
    // feeds, so only a comparison of whole answers finds four. In the last case the two files read
    // before "late" was first met must still be counted as giving no answer.
    const Case cases[] = {
        {"folded, in the spelling most files gave", {"city=S%C3%83O", "city=S%C3%A3o", "city=K%F6ln", "city=S%C3%A3o", "city=K%C3%B6ln"},
         "city", 5, 5, false, {QStringLiteral("3 São"), QStringLiteral("2 Köln")}},
        {"empty and missing as lines of their own, the base all files", {"city=&a=1", "a=1", "city=Oslo", "a=2", "city=oslo"},
         "city", 5, 2, false, {QStringLiteral("2 (no answer)"), QStringLiteral("2 Oslo"), QStringLiteral("1 (empty)")}},
        {"a file that is no form is not counted", {"city=Oslo", "!", "city=Bergen"}, "city", 2, 2, false,
         {QStringLiteral("1 Oslo"), QStringLiteral("1 Bergen")}},
        {"a group: each file's answers once, shares past the files", {"tea=green&tea=black", "tea=Green&tea=green", "tea=black"},
         "tea", 3, 3, true, {QStringLiteral("2 green"), QStringLiteral("2 black")}},
        {"a group's answers told apart whole, line feeds and all", {"n=a%0Ab&n=c", "n=a&n=b%0Ac"}, "n", 2, 2, true,
         {QStringLiteral("1 a\nb"), QStringLiteral("1 c"), QStringLiteral("1 a"), QStringLiteral("1 b\nc")}},
        {"a question first met in the last file", {"a=1", "a=2", "late=x"}, "late", 3, 1, false,
         {QStringLiteral("2 (no answer)"), QStringLiteral("1 x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AnswerTable table = tableOf(c.files);
        const std::vector<QuestionSummary> summaries = summarize(table, allRows(table));
        ASSERT_EQ(int(summaries.size()), table.questionCount());
        // A summary names its question by the table's index, so the wanted one is found through
        // the table's name for it and not by its place in the result.
        const auto found = std::find_if(summaries.begin(), summaries.end(),
                                        [&](const QuestionSummary &s) { return table.question(s.question) == c.question; });
        // This has to stop the test, since the lines below read through `found`.
        ASSERT_NE(found, summaries.end());
        EXPECT_EQ(found->files, c.files_);
        EXPECT_EQ(found->answered, c.answered);
        EXPECT_EQ(found->severalAnswers, c.several);
        EXPECT_EQ(lines(found->counts), c.counted);
    }
}

TEST(AnswerSummaryTest, OnlyTheRowsGivenAreCountedInTheirOrder)
{
    const AnswerTable table = tableOf({"c=a", "c=b", "c=b", "c=a", "c=z"});
    // Rows 4, 3 and 1 hold z, a and b, one file each. In table order the tie would read b, a, z,
    // so the expected z, a, b shows that the order given is the one followed.
    const std::vector<QuestionSummary> shown = summarize(table, {4, 3, 1});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].files, 3);
    EXPECT_EQ(lines(shown[0].counts), (QStringList{"1 z", "1 a", "1 b"})); // a tie: first met
}

TEST(AnswerSummaryTest, NumbersSpreadOverTenBins)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, qint64>> answers; // answer, files
        bool numbers;
        const char *least, *median, *greatest;
        // Bins count files, not different answers. From 1 to 11 each bin is 1 wide, and the
        // greatest value belongs to the last bin, which so holds both 10 and 11. From 1 to 4 the
        // width is 0.3, which puts 2 in the fourth bin and 3 in the seventh.
        std::array<qint64, NumberSpread::kBins> bins;
    };
    const Case cases[] = {
        {"one to ten", {{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}, {"7", 1}, {"8", 1}, {"9", 1}, {"10", 1}, {"11", 1}},
         true, "1", "6", "11", {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
        {"weighted: the median among many files", {{"100", 5}, {"-2.5", 1}, {"7", 1}}, true, "-2.5", "100", "100",
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"an even number: the lower middle", {{"4", 1}, {"1", 1}, {"3", 1}, {"2", 1}}, true, "1", "2", "4",
         {1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"one number: all in the first bin", {{"0.50", 3}}, true, "0.50", "0.50", "0.50", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one text among numbers: no spread", {{"1", 4}, {"0150", 1}}, false, "", "", "", {}},
        {"a number written with a space: text", {{"1 000", 1}}, false, "", "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AnswerCount> counts;
        for (const auto &[text, files] : c.answers)
            counts.push_back({AnswerCount::Kind::Answer, text, files});
        counts.push_back({AnswerCount::Kind::Empty, {}, 9});    // neither counts among the numbers
        counts.push_back({AnswerCount::Kind::NoAnswer, {}, 9});
        const std::optional<NumberSpread> spread = numberSpread(counts);
        // A mismatch ends the test here, so the spread is read below only when there is one.
        ASSERT_EQ(spread.has_value(), c.numbers);
        if (!spread)
            continue;
        // Compared as text, because the three values keep the spelling of the answer: "0.50" must
        // not come back as "0.5".
        EXPECT_EQ(spread->least, QByteArray(c.least));
        EXPECT_EQ(spread->median, QByteArray(c.median));
        EXPECT_EQ(spread->greatest, QByteArray(c.greatest));
        EXPECT_EQ(spread->bins, c.bins);
        // The outer edges are the least and the greatest value themselves, not rounded to neater
        // bounds.
        EXPECT_DOUBLE_EQ(spread->edges.front(), QByteArray(c.least).toDouble());
        EXPECT_DOUBLE_EQ(spread->edges.back(), QByteArray(c.greatest).toDouble());
    }
    EXPECT_FALSE(numberSpread({{AnswerCount::Kind::Empty, {}, 3}})); // no number at all
}

TEST(AnswerSummaryTest, TheByteFoldIsTheStringFold)
{
    // The characters @, [, ` and { stand directly beside the ASCII letters, where a fold done on
    // bytes would go wrong if its range were off by one. The answers beyond ASCII check that both
    // folds agree there too.
    const char *const answers[] = {"", "Oslo", "OSLO-123 @[]`{}", "S\xC3\x83O", "K\xC3\xB6LN", "\xC3\x9F", "ABC\xE2\x80\xA8Z",
                                   "\xF0\x9F\x98\x80 Smile", "Z\xC4\xB0", "\x7F\x01\x1F", "plain text, all ASCII."};
    for (const char *answer : answers)
        EXPECT_EQ(foldedAnswer(answer), foldedAnswerSimple(answer)) << answer;
}

} // namespace
} // namespace velquor
