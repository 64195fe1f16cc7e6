// Counting the answers of one question over many files: letter case folded as the filter
// folds it, the spelling most files gave, groups of checkboxes, the empty and the missing
// answer, the order of the lines, and the share each line is of the files.

#include "answercount.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velquor {
namespace {

// The count of `question` over files given as their bytes, decoded as the export decodes them.
std::vector<AnswerCount> countOf(const QByteArray &question, const QList<QByteArray> &files, AnswerTally *tally = nullptr)
{
    AnswerTally own;
    AnswerTally &counting = tally ? *tally : own;
    for (const QByteArray &bytes : files) {
        const ConversionResult converted = convert(bytes, RunSettings());
        EXPECT_TRUE(converted.valid()) << bytes.constData();
        counting.add(FileAnswers::of(converted.pairs, question));
    }
    return counting.counts();
}

// A count as text: "files answer" lines, (empty) and (no answer) for the other kinds.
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

TEST(AnswerCountTest, CountsFilesPerAnswerAsTheFilterMatchesThem)
{
    struct Case {
        const char *what;
        QByteArray question;
        QList<QByteArray> files;
        QStringList counted;
    };
    const Case cases[] = {
        {"letter case folded, shown as most files spell it", "city",
         {"city=S%C3%83O", "city=S%C3%A3o", "city=S%C3%A3o"},
         {QStringLiteral("3 São")}},
        {"a tie of spellings: the first met", "city",
         {"city=OSLO", "city=Oslo", "city=oslofjord"},
         {QStringLiteral("2 OSLO"), QStringLiteral("1 oslofjord")}},
        {"one answer however it was written: Windows-1252 and UTF-8", "city",
         {"city=K%F6ln", "city=K%C3%B6ln", "city=K%C3%96LN"},
         {QStringLiteral("3 Köln")}},
        {"a group of checkboxes: each answer a file gives, once in each file", "tea",
         {"tea=green&tea=black", "tea=green&tea=Green", "tea=black&x=1"},
         {QStringLiteral("2 green"), QStringLiteral("2 black")}},
        {"the empty and the missing answer are lines of their own, ranked as any", "city",
         {"city=&x=1", "x=1", "city=Bergen", "x=2", "city="},
         {QStringLiteral("2 (empty)"), QStringLiteral("2 (no answer)"), QStringLiteral("1 Bergen")}},
        {"more files first, a tie in the order first met", "city",
         {"city=b", "city=a", "city=a", "city=c", "city=b", "city=c", "city=d"},
         {QStringLiteral("2 b"), QStringLiteral("2 a"), QStringLiteral("2 c"), QStringLiteral("1 d")}},
        {"the question named whole and as written", "city",
         {"City=Oslo", "city=Bergen", "cityx=Oslo"},
         {QStringLiteral("2 (no answer)"), QStringLiteral("1 Bergen")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines(countOf(c.question, c.files)), c.counted);
    }
}

TEST(AnswerCountTest, ManyTiesKeepTheOrderFirstMet)
{
    // More lines than a sort sorts by simple insertion: ties must still keep their order.
    QList<QByteArray> files;
    QStringList counted = {QStringLiteral("2 z")};
    for (int i = 40; i > 0; --i) {
        files.append("city=a" + QByteArray::number(i));
        counted.append(QStringLiteral("1 a%1").arg(i));
    }
    files += {"city=z", "city=Z"};
    EXPECT_EQ(lines(countOf("city", files)), counted);
}

TEST(AnswerCountTest, TheFilesAnsweredAreThoseWithAnAnswerThatIsNotEmpty)
{
    AnswerTally tally;
    countOf("tea", {"tea=green&tea=black", "tea=", "x=1", "tea=&tea=black", "tea=green"}, &tally);
    EXPECT_EQ(tally.files(), 5);
    EXPECT_EQ(tally.answered(), 3);
}

TEST(AnswerCountTest, AShareHasFourPlacesRoundedHalfUp)
{
    struct Case {
        qint64 part, whole;
        const char *share;
    };
    for (const Case c : {Case{1, 3, "0.3333"}, Case{2, 3, "0.6667"}, Case{1, 8, "0.1250"}, Case{1, 20000, "0.0001"},
                         Case{1, 20001, "0.0000"}, Case{0, 5, "0.0000"}, Case{5, 5, "1.0000"}, Case{7, 5, "1.4000"},
                         Case{3, 0, "0.0000"}, Case{2999999999, 3000000000, "1.0000"}}) {
        SCOPED_TRACE(testing::Message() << c.part << " of " << c.whole);
        EXPECT_EQ(shareText(c.part, c.whole), QByteArray(c.share));
    }
}

} // namespace
} // namespace velquor
