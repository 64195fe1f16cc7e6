// Choosing a form's questions and grouping a repeated one's answers: the rules the export's
// --fields and --repeated lines follow, and a table of every file will follow too.

#include "fieldchoice.h"

#include <gtest/gtest.h>

namespace velquor {
namespace {

Pairs formOf(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    Pairs pairs;
    for (const auto &[question, answer] : fields)
        pairs.push_back({question, answer});
    return pairs;
}

TEST(FieldChoice, KeepsTheChosenQuestionsInTheirOrderWithEveryAnswer)
{
    const Pairs form = formOf({{"name", "Ann"}, {"interest", "tea"}, {"Name", "ANN"}, {"interest", "jam"}, {"a,b", "1"}});
    const struct {
        std::vector<QByteArray> chosen;
        std::vector<int> rows;
    } cases[] = {
        {{"interest", "name"}, {1, 3, 0}},   // a repeated question gives all its answers, in file order
        {{"Name"}, {2}},                     // told apart by letter case, as the CSV header tells them
        {{"nobody", "a,b"}, {4}},            // a question the form lacks gives no row
        {{"name", "interest", "name"}, {0, 1, 3}}, // one named again keeps its first place
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QByteArrayList(c.chosen.begin(), c.chosen.end()).join('|').toStdString());
        const FieldChoice choice(c.chosen);
        EXPECT_EQ(choice.rowsOf(form), c.rows);
        EXPECT_EQ(choice.isEmpty(), c.chosen.empty());
    }
    EXPECT_EQ(FieldChoice({"b", "a", "b"}).questions(), (std::vector<QByteArray>{"b", "a"}));
}

TEST(FieldChoice, ARepeatedQuestionsAnswersStandOneALine)
{
    const std::vector<QuestionAnswers> grouped =
        answersByQuestion(formOf({{"interest", "tea"}, {"name", "Ann"}, {"interest", ""}, {"interest", "figs"}}));
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].question, "interest"); // where it first appears
    EXPECT_EQ(answerLines(grouped[0].answers), "tea\n\nfigs"); // an empty answer keeps its line
    EXPECT_EQ(grouped[1].question, "name");
    EXPECT_EQ(answerLines(grouped[1].answers), "Ann");
    EXPECT_TRUE(answersByQuestion({}).empty());
}

} // namespace
} // namespace velquor
