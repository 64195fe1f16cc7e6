#include "conversion.h"
#include "decimal.h"
#include "kernelpaths.h"
#include "printers.h"
#include "query.h"
#include "tabseparated.h"
#include "textcodec.h"

#include <QList>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velquor {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The core called as a function: the bytes and the settings in, the result out.
struct Harness {
    RunSettings settings;
    ConversionResult result;

    bool run(const QByteArray &contents)
    {
        result = convert(contents, settings);
        return result.valid();
    }
    Pairs shownPairs() const
    {
        Pairs pairs;
        for (const Pair &pair : result.pairs)
            pairs.emplace_back(pair.question.toStdString(), pair.answer.toStdString());
        return pairs;
    }
    /// The questions (or the answers) of the rows in the case in force, each ended by a line break.
    QByteArray column(QByteArray Pair::*side) const
    {
        QByteArray text;
        for (const Pair &pair : result.shown)
            text += pair.*side + '\n';
        return text;
    }
};

struct DecodeCase {
    const char *name;
    QByteArray input;
    Pairs pairs;
};

class DecodesPairs : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesPairs, IntoTheShownPairs)
{
    Harness h;
    ASSERT_TRUE(h.run(GetParam().input));
    EXPECT_EQ(h.shownPairs(), GetParam().pairs);
    EXPECT_EQ(h.result.FieldCount, int(GetParam().pairs.size()));
    EXPECT_TRUE(h.result.message().isEmpty());
}

// The vectorised decoding loop takes blocks of 16 bytes that hold no separator and needs 18
// bytes ahead. `padded` lengthens every name and value but the first name (which is always
// read a character at a time) by `lead` ordinary characters before and 16 after, so that each
// escape of a case lies in such a block, at an offset that `lead` moves through the block.
QByteArray padded(const QByteArray &form, int lead)
{
    const QByteArray before(lead, 'w');
    const QByteArray after(16, 'w');
    QByteArray out;
    bool inValue = false;
    bool firstName = true;
    for (const char c : form) {
        const bool separator = inValue ? c == '&' : c == '=';
        if (separator) {
            if (!firstName)
                out += after;
            out += c;
            out += before;
            inValue = !inValue;
            firstName = false;
        } else {
            out += c;
        }
    }
    if (!firstName)
        out += after;
    return out;
}

Pairs padded(const Pairs &pairs, int lead)
{
    Pairs out;
    const std::string before(std::size_t(lead), 'w');
    const std::string after(16, 'w');
    for (std::size_t i = 0; i < pairs.size(); ++i)
        out.emplace_back(i == 0 ? pairs[i].first : before + pairs[i].first + after,
                         before + pairs[i].second + after);
    return out;
}

// Every kernel set held to the simple one, on a copy of `form` in a buffer of exactly its
// size, so that a read past its end is caught under the address sanitizer: the decoding loop
// alone, and the whole conversion with its text checks.
void expectEveryKernelSetAgrees(const QByteArray &form)
{
    const std::unique_ptr<char[]> exact(new char[std::size_t(form.size())]);
    std::memcpy(exact.get(), form.constData(), std::size_t(form.size()));
    struct Decoded {
        DecodeResult result;
        DecodedItems items;
    };
    const std::vector<Decoded> decoded = test::onEveryKernelSet([&] {
        Decoded d;
        d.result = decodeForm(exact.get(), std::size_t(form.size()), d.items, kernels().decode);
        return d;
    });
    const Decoded &simple = decoded.back();
    for (const Decoded &d : decoded) {
        EXPECT_EQ(d.result.status, simple.result.status) << form.toStdString();
        EXPECT_EQ(d.result.charCount, simple.result.charCount) << form.toStdString();
        EXPECT_EQ(d.result.fieldCount, simple.result.fieldCount) << form.toStdString();
        EXPECT_EQ(d.items.bytes, simple.items.bytes) << form.toStdString();
        EXPECT_EQ(d.items.separators, simple.items.separators) << form.toStdString();
    }
    RunSettings upper;
    upper.letterCase = LetterCase::Upper;
    EXPECT_TRUE(test::convertsAlikeOnEveryKernelSet(form, {})) << form.toStdString();
    EXPECT_TRUE(test::convertsAlikeOnEveryKernelSet(form, upper)) << form.toStdString();
}

TEST_P(DecodesPairs, OnEveryKernelSetWhenPadded)
{
    for (int lead = 0; lead < 16; ++lead) {
        SCOPED_TRACE(lead);
        const QByteArray form = padded(GetParam().input, lead);
        Harness h;
        ASSERT_TRUE(h.run(form)) << form.toStdString();
        EXPECT_EQ(h.shownPairs(), padded(GetParam().pairs, lead));
        expectEveryKernelSetAgrees(form);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, DecodesPairs,
    ::testing::Values(
        DecodeCase{"TwoFields", "a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        DecodeCase{"PlusAndEscapes", "q+1=yes%2C+sir", {{"q 1", "yes, sir"}}},
        DecodeCase{"EscapedEqualsInValue", "a=1%3D2&b=3", {{"a", "1=2"}, {"b", "3"}}},
        DecodeCase{"EscapedAmpersandInValue", "a=x%26y&b=2", {{"a", "x&y"}, {"b", "2"}}},
        DecodeCase{"EscapedEqualsInName", "a%3Db=1", {{"a=b", "1"}}},
        DecodeCase{"EscapedEqualsInLaterName", "a=1&b%3Dc=2", {{"a", "1"}, {"b=c", "2"}}},
        DecodeCase{"LiteralEqualsInValue", "a=1=2&b=3", {{"a", "1=2"}, {"b", "3"}}},
        DecodeCase{"LiteralAmpersandInName", "a&b=1", {{"a&b", "1"}}},
        DecodeCase{"EscapedCrLf", "a=x%0D%0Ay", {{"a", "x y"}}},
        DecodeCase{"EscapedCrLowerLf", "a=x%0d%0ay", {{"a", "x y"}}},
        DecodeCase{"EscapedCrAloneKeepsWhatFollows", "a=x%0Dabc&b=1", {{"a", "x abc"}, {"b", "1"}}},
        DecodeCase{"EscapedCrBeforeOtherEscape", "a=x%0D%0Bz", {{"a", "x \x0Bz"}}},
        DecodeCase{"EscapedCrAtEnd", "a=x%0D", {{"a", "x "}}},
        DecodeCase{"LineEndIsData", "a=1\r\n&b=2\n", {{"a", "1\r\n"}, {"b", "2\n"}}},
        DecodeCase{"TrailingAmpersand", "a=1&", {{"a", "1"}}},
        DecodeCase{"Windows1252Alone", "a=caf%E9", {{"a", "caf\xC3\xA9"}}},           // the first answer too
        DecodeCase{"Windows1252First", "a=caf%E9&b=2", {{"a", "caf\xC3\xA9"}, {"b", "2"}}},
        DecodeCase{"EmptyNameAndValue", "=", {{"", ""}}},
        DecodeCase{"ThirtiethIsPlus", QByteArray(29, 'x') + "+=1", {{std::string(29, 'x') + " ", "1"}}},
        DecodeCase{"ThirtiethIsEscape", QByteArray(29, 'x') + "%41=1", {{std::string(29, 'x') + "A", "1"}}},
        DecodeCase{"FieldBeforeThirtieth", "a=" + QByteArray(40, 'x'), {{"a", std::string(40, 'x')}}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {
// The conditions of terms as --where spells them, each one a term with any number it compares with.
std::vector<Condition> conditionsOf(const std::vector<const char *> &terms)
{
    std::vector<Condition> conditions;
    for (const char *asked : terms) {
        const auto term = termOf(QString::fromUtf8(asked));
        const auto condition = term ? Condition::of(*term) : std::nullopt;
        EXPECT_TRUE(condition.has_value()) << asked;
        if (condition)
            conditions.push_back(*condition);
    }
    return conditions;
}
} // namespace

TEST(Query, FindsWhatTheColumnsShowIgnoringLetterCase)
{
    // The files as decoded: escapes and Windows-1252 read as the columns show them.
    const QByteArray form = "name=Ann+Smith&city=S%C3%A3o+Paulo&note=x%26y%3Dz&drink=caf%E9&size=%E2%84%AA9";
    const ConversionResult decoded = convert(form, RunSettings());
    ASSERT_TRUE(decoded.valid());
    struct Case {
        std::vector<QString> anywhere;
        std::vector<const char *> where;
        bool kept;
    };
    const std::vector<Case> cases = {
        {{}, {}, true},
        {{QStringLiteral("ann")}, {}, true},
        {{QStringLiteral("SÃO")}, {}, true},
        {{QStringLiteral("sao")}, {}, false},         // an accent is no letter case
        {{QStringLiteral("x&y=z")}, {}, true},        // escapes are found as decoded
        {{QStringLiteral("CAFÉ")}, {}, true},         // a Windows-1252 field as the columns show it
        {{QStringLiteral("k9")}, {}, true},           // the Kelvin sign folds to k
        {{QStringLiteral("CITY")}, {}, true},         // questions too
        {{QStringLiteral("ann"), QStringLiteral("paulo")}, {}, true},
        {{QStringLiteral("ann"), QStringLiteral("oslo")}, {}, false},
        {{}, {"CITY=paul"}, true},
        {{}, {"cit=paul"}, false}, // the question whole
        {{}, {"city=ann"}, false}, // in that question's answer
        {{}, {"note=Y=Z"}, true},
        {{}, {"city="}, true},
        {{}, {"drink==CAFÉ"}, true},
        {{}, {"size==k9"}, true},  // folded as the rest: the Kelvin sign is k
        {{}, {"city==paulo"}, false},
        {{}, {"city=paul", "!zip"}, true},
        {{}, {"city=paul", "!NAME"}, false},
        {{QStringLiteral("smith")}, {"name=zed"}, false},
    };
    for (const Case &c : cases) {
        const Matcher matcher(Query{c.anywhere, conditionsOf(c.where)});
        SCOPED_TRACE(testing::Message() << (c.anywhere.empty() ? std::string() : c.anywhere.front().toStdString())
                                        << (c.where.empty() ? "" : c.where.front()));
        EXPECT_EQ(matcher.matches(decoded.pairs), c.kept);
        EXPECT_EQ(matcher.matchesSimple(decoded.pairs), c.kept);
    }
}

TEST(Query, EachTermAsksWhatItsOperatorSays)
{
    // A checkbox group (interest twice), a number as a postcode would be, an answer empty, one
    // of -0, one padded with spaces, one longer than a double holds, one holding an operator.
    const QByteArray form = "city=Oslo&fjord=Oslofjord&interest=tea&interest=Coffee&age=42&score=-0&zip=0150&empty="
                            "&padded=+7+&signed=%2B7&big=12345678901234567890.5&note=a%3D%3Db&lt=%3C";
    const ConversionResult decoded = convert(form, RunSettings());
    ASSERT_TRUE(decoded.valid());
    const std::pair<const char *, bool> cases[] = {
        // An answer that is the text, whole, ignoring letter case.
        {"city==Oslo", true}, {"CITY==oSLO", true}, {"city==Osl", false}, {"fjord==Oslo", false},
        {"city==Oslofjord", false}, {"empty==", true}, {"city==", false}, {"nobody==", false},
        {"note==A==B", true},      // the operator is the first ==; the text may hold more
        {"interest==coffee", true}, {"interest==TEA", true}, {"interest==milk", false}, // any answer of the group
        // = keeps its meaning.
        {"city=sl", true}, {"note=", true}, {"note==", false}, {"fjord=oslo", true},
        // Numbers by their value, exactly; text is never above or below anything.
        {"age>41", true}, {"age>42", false}, {"age<42", false}, {"age<42.5", true}, {"age>+41.99", true},
        {"age<-1", false}, {"age>41.999999999999999999999", true},
        {"score<0", false}, {"score>0", false}, {"score<0.001", true}, {"score>-0.0001", true},
        {"zip>100", false}, {"zip<100000", false}, // 0150 is text
        {"padded>6.9", true}, {"padded<7", false}, {"signed<8", true}, {"signed>7", false},
        {"big>12345678901234567890", true}, {"big>12345678901234567890.5", false},
        {"big<12345678901234567890.50001", true}, {"big<12345678901234567891", true}, {"big>12345678901234567891", false},
        {"city>0", false}, {"city<0", false}, {"interest>-1", false}, {"nobody>-1", false},
        // A question lacked: none of its pairs, in any case.
        {"!nobody", true}, {"!city", false}, {"!CITY", false}, {"!interest", false}, {"!empty", false},
        {"!", true}, // no question without a name
        {"lt==<", true}, // a text may hold < as it may hold =
    };
    for (const auto &[asked, kept] : cases) {
        SCOPED_TRACE(asked);
        const Matcher matcher(Query{{}, conditionsOf({asked})});
        EXPECT_EQ(matcher.matches(decoded.pairs), kept);
        EXPECT_EQ(matcher.matchesSimple(decoded.pairs), kept);
    }
}

TEST(Query, ATermSplitsAtTheFirstOperatorAfterTheQuestion)
{
    // The window's filter splits a text, --where an argument's bytes: the same split for both.
    struct Case {
        const char *asked;
        std::optional<Asks> asks; ///< none: no term
        const char *question;
        const char *text;
    };
    const Case cases[] = {
        {"city=Oslo", Asks::Holds, "city", "Oslo"},
        {"note=A=B", Asks::Holds, "note", "A=B"}, // a text may hold =, a question not
        {"size=", Asks::Holds, "size", ""},
        {"=Oslo", Asks::Holds, "", "Oslo"},
        {"=", Asks::Holds, "", ""},
        {"city==Oslo", Asks::Is, "city", "Oslo"},
        {"city==", Asks::Is, "city", ""},
        {"==x", Asks::Is, "", "x"},
        {"eq===", Asks::Is, "eq", "="},
        {"a=<b", Asks::Holds, "a", "<b"},
        {"age>18", Asks::Above, "age", "18"},
        {"age<18", Asks::Below, "age", "18"},
        {"age>=18", Asks::Above, "age", "=18"},  // no >= operator: what follows > is the text
        {"age<>x", Asks::Below, "age", ">x"},
        {"a<b=c", Asks::Below, "a", "b=c"},      // the first of the three
        {"!city", Asks::Lacks, "city", ""},
        {"!", Asks::Lacks, "", ""},
        {"!!a", Asks::Lacks, "!a", ""},
        {"!a=b", Asks::Holds, "!a", "b"},        // ! only where no operator follows
        {"a!b=c", Asks::Holds, "a!b", "c"},
        {"a!b", std::nullopt, "", ""},
        {"city", std::nullopt, "", ""},
        {"", std::nullopt, "", ""},
        {"pr\xC3\xA9nom=\xC3\x89lo=1", Asks::Holds, "pr\xC3\xA9nom", "\xC3\x89lo=1"}, // UTF-8
        {"PR\xC9NOM==\xC9LO", Asks::Is, "PR\xC9NOM", "\xC9LO"},                   // bytes that are no UTF-8
        {"!PR\xC9NOM", Asks::Lacks, "PR\xC9NOM", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        const auto bytes = termOf(QByteArray(c.asked));
        ASSERT_EQ(bytes.has_value(), c.asks.has_value());
        if (c.asks) {
            EXPECT_EQ(bytes->asks, *c.asks);
            EXPECT_EQ(bytes->question, QByteArray(c.question));
            EXPECT_EQ(bytes->text, QByteArray(c.text));
        }
        if (!isValidUtf8(c.asked, std::strlen(c.asked)))
            continue;
        const auto text = termOf(QString::fromUtf8(c.asked));
        ASSERT_EQ(text.has_value(), c.asks.has_value());
        if (c.asks) {
            EXPECT_EQ(text->asks, *c.asks);
            EXPECT_EQ(text->question, QString::fromUtf8(c.question));
            EXPECT_EQ(text->text, QString::fromUtf8(c.text));
        }
    }
}

TEST(Query, AComparisonIsAConditionOnlyWithANumber)
{
    const std::pair<const char *, bool> cases[] = {
        {"age>18", true}, {"age< -1.5 ", true}, {"age>1e3", false}, {"age<0150", false},
        {"age>", false},  {"age<x", false},     {"age=x", true},    {"age==", true},  {"!age", true},
    };
    for (const auto &[asked, made] : cases)
        EXPECT_EQ(Condition::of(*termOf(QString::fromUtf8(asked))).has_value(), made) << asked;
}

TEST(Query, TheFolderFilterTakesATermOrTheWholeText)
{
    const ConversionResult decoded = convert("city=Oslo&note=a%3Db&size=XL&tally=a%3D%3Db&age=42&said=age%3Cx", RunSettings());
    ASSERT_TRUE(decoded.valid());
    const std::pair<const char *, bool> cases[] = {
        {"oslo", true},
        {"CITY=osl", true},      // that question's answer
        {"city=XL", false},      // another question's answer
        {"size=", true},         // the question, any answer
        {"a=b", true},           // no question a, but the text itself is in an answer
        {"note=A=B", true},      // split at the first =
        {"ty=Os", false},        // the question whole
        {"=", true},             // held by the answer a=b
        {"", true},
        {"paris", false},
        {"city==OSLO", true},
        {"city==osl", false},
        {"a==b", true},          // no question a, but the text itself is in an answer
        {"tally==A==B", true},
        {"!city", false},
        {"!zip", true},
        {"age>41", true},
        {"age>42", false},
        {"age<x", true},         // no number: the text alone, which an answer holds
        {"age<1e3", false},      // no number, and no answer holds the text
    };
    for (const auto &[text, kept] : cases)
        EXPECT_EQ(FilterMatcher(QString::fromUtf8(text)).matches(decoded.pairs), kept) << text;
}

namespace {
// Texts of up to a number of letters, each drawn at random from `letters`.
struct RandomText {
    RandomText(const QStringList &letters, unsigned seed) : letters(letters), random(seed) {}
    QString operator()(int most)
    {
        QString t;
        for (int n = int(random() % unsigned(most + 1)); n > 0; --n)
            t += letters[qsizetype(random() % unsigned(letters.size()))];
        return t;
    }
    const QStringList letters;
    std::mt19937 random;
};
} // namespace

TEST(Query, TheByteComparisonAgreesWithTheFoldedOne)
{
    // Pairs and needles of a few letters, ASCII and not, in both cases and folding ones, a
    // U+FEFF (data, wherever it stands), and numbers; every kind of term.
    const QStringList letters = {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("k"),
                                 QStringLiteral("K"), QString(QChar(0x212A)), QStringLiteral("é"), QStringLiteral("É"),
                                 QStringLiteral("s"), QStringLiteral("ß"), QStringLiteral(" "), QStringLiteral("="),
                                 QString(QChar(0xFEFF)), QString(QChar(0x017F)), QStringLiteral("S")};
    RandomText text(letters, 11);
    RandomText digits({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("9")}, 12);
    std::mt19937 &random = text.random;
    for (int i = 0; i < 3000; ++i) {
        velquor::Pairs pairs;
        for (int n = 1 + int(random() % 3); n > 0; --n)
            pairs.push_back({text(4).toUtf8(), (random() % 4 ? text(40) : QStringLiteral("1") + digits(3)).toUtf8()});
        Query query;
        query.anywhere.push_back(text(3));
        if (random() % 2) {
            const auto asks = Asks(random() % 5);
            const bool compares = asks == Asks::Above || asks == Asks::Below;
            const auto condition =
                Condition::of({asks, text(3), compares ? QStringLiteral("1") + digits(3) : asks == Asks::Lacks ? QString() : text(2)});
            ASSERT_TRUE(condition.has_value());
            query.where.push_back(*condition);
        }
        const Matcher matcher(query);
        ASSERT_EQ(matcher.matches(pairs), matcher.matchesSimple(pairs)) << i;
    }
}

TEST(Decimal, AnAnswerIsANumberWhenItIsOneWhole)
{
    const std::pair<const char *, bool> cases[] = {
        {"0", true},     {"7", true},     {"-7", true},      {"+7", true},     {"42.5", true},    {"0.5", true},
        {"-0", true},    {"10", true},    {" 12 \r\n", true}, {"\t3.25\t", true}, {"1.000", true},
        {"123456789012345678901234567890.123456789012345678901", true},
        {"0150", false}, {"00", false},   {"-00.5", false},  {"", false},      {" ", false},      {"-", false},
        {"+", false},    {".5", false},   {"5.", false},     {"1.2.3", false}, {"1e3", false},    {"1,5", false},
        {"1 000", false}, {"+-1", false}, {"--1", false},    {"0x10", false},  {"12a", false},    {"a12", false},
        {"\xC2\xA0" "1", false}, // no space but ASCII's is trimmed
        {"\xD9\xA1", false},     // nor is an Arabic-Indic digit one
    };
    for (const auto &[text, number] : cases)
        EXPECT_EQ(Decimal::of(QByteArrayView(text)).has_value(), number) << '"' << text << '"';
}

TEST(Decimal, NumbersCompareByTheirValueAtAnyLength)
{
    // Groups in rising order, the numbers of each group equal.
    const std::vector<std::vector<const char *>> rising = {
        {"-12345678901234567891"},
        {"-12345678901234567890.5", "-12345678901234567890.50"},
        {"-9007199254740993"},
        {"-9007199254740992"},
        {"-10"},
        {"-9.99"},
        {"-1.5", "-1.50"},
        {"-1", "-1.0"},
        {"-0.5"},
        {"-0.05"},
        {"0", "-0", "+0", "0.000", "-0.0", " 0 "},
        {"0.000000000000000000001"},
        {"0.05"},
        {"0.5", "+0.50"},
        {"0.51"},
        {"1", "+1", "1.0"},
        {"9"},
        {"10"},
        {"9007199254740992"},
        {"9007199254740993"}, // a double holds no such number: it rounds to the one before
        {"9007199254740993.0000000000001"},
        {"12345678901234567890.5"},
    };
    std::vector<std::pair<std::size_t, Decimal>> numbers;
    for (std::size_t group = 0; group < rising.size(); ++group)
        for (const char *text : rising[group]) {
            const auto number = Decimal::of(QByteArrayView(text));
            ASSERT_TRUE(number.has_value()) << text;
            numbers.emplace_back(group, *number);
        }
    for (const auto &[a, first] : numbers)
        for (const auto &[b, second] : numbers) {
            const int expected = a < b ? -1 : a > b ? 1 : 0;
            EXPECT_EQ(first.compare(second), expected) << a << " against " << b;
            EXPECT_EQ(first < second, a < b);
            EXPECT_EQ(first == second, a == b);
        }
}

TEST(Decimal, AgreesWithARegularExpressionAndIntegersOnRandomTexts)
{
    // Short texts of digits, signs, points and spaces: which are numbers is held to the rule
    // written as a regular expression, and their order to integers scaled by a power of ten
    // (none holds more than 15 digits, so the integers are exact).
    const QRegularExpression rule(QStringLiteral("^\\s*[+-]?(0|[1-9][0-9]*)(\\.[0-9]+)?\\s*$"));
    RandomText text({"0", "0", "1", "5", "9", ".", "-", "+", " "}, 5);
    const auto scaled = [](const QString &number) {
        QString trimmed = number.trimmed();
        const qsizetype point = trimmed.indexOf(QLatin1Char('.'));
        QString fraction = point < 0 ? QString() : trimmed.mid(point + 1);
        if (point >= 0)
            trimmed.truncate(point);
        return trimmed.toLongLong() * 1000000 + (trimmed.startsWith(QLatin1Char('-')) ? -1 : 1) *
                                                    fraction.leftJustified(6, QLatin1Char('0')).toLongLong();
    };
    std::vector<std::pair<qint64, Decimal>> numbers;
    for (int i = 0; i < 20000; ++i) {
        const QString candidate = text(8);
        const auto number = Decimal::of(candidate.toUtf8());
        ASSERT_EQ(number.has_value(), rule.match(candidate).hasMatch()) << '"' << candidate.toStdString() << '"';
        if (number && numbers.size() < 400)
            numbers.emplace_back(scaled(candidate), *number);
    }
    ASSERT_GE(numbers.size(), 100u);
    for (const auto &[a, first] : numbers)
        for (const auto &[b, second] : numbers)
            ASSERT_EQ(first.compare(second), a < b ? -1 : a > b ? 1 : 0) << a << " against " << b;
}

namespace {
std::vector<std::pair<qsizetype, qsizetype>> placesOf(const CaselessNeedle &needle, const QByteArray &text, bool simple)
{
    std::vector<std::pair<qsizetype, qsizetype>> places;
    const auto take = [&](qsizetype begin, qsizetype end) {
        places.emplace_back(begin, end);
        return true;
    };
    simple ? needle.findSimple(text, take) : needle.find(text, take);
    return places;
}
} // namespace

TEST(TextSearch, FindsEachPlaceIgnoringLetterCaseAsTheTextsBytes)
{
    using Places = std::vector<std::pair<qsizetype, qsizetype>>;
    struct Case {
        const char *needle, *text;
        Places places;
    };
    const Case cases[] = {
        {"sÃo", "S\xC3\xA3o x s\xC3\x83O", {{0, 4}, {7, 11}}},
        {"aa", "aaaaa", {{0, 2}, {2, 4}}},             // each match after the one before
        {"k", "\xE2\x84\xAA K k", {{0, 3}, {4, 5}, {6, 7}}}, // the Kelvin sign: three bytes, folds to one
        {"s", "\xC5\xBF S s", {{0, 2}, {3, 4}, {5, 6}}},        // and the long s: two bytes, to one
        {"ab", "AB \xE2\x84\xAA \xC3\x89 aB", {{0, 2}, {10, 12}}}, // no k: the sign is no match
        {"ask", "ASK \xE2\x84\xAA ASK", {{0, 3}, {8, 11}}},
        {"42", "n=4242 x=42", {{2, 4}, {4, 6}, {9, 11}}},        // no letter at all
        {"\xE2\xB1\xA5x", "\xC8\xBAX", {{0, 3}}},            // a capital of two bytes that folds to three
        {"é", "caf\xC3\xA9 CAF\xC3\x89", {{3, 5}, {9, 11}}},
        {"b", "AAAAAAAAAAAAAAAAAAAAb", {{20, 21}}},        // past the eight-byte steps
        {"z", "abc", {}},
        {"", "abc", {}},
    };
    for (const Case &c : cases) {
        const CaselessNeedle needle(QString::fromUtf8(c.needle));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(placesOf(needle, c.text, false), c.places);
        EXPECT_EQ(placesOf(needle, c.text, true), c.places);
    }
}

TEST(TextSearch, OnlyTheKelvinSignAndTheLongSFoldIntoAscii)
{
    // An ASCII needle is looked for in a text's own bytes unless the text holds one of these.
    std::vector<char32_t> intoAscii;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
        if (QChar::toCaseFolded(c) < 0x80)
            intoAscii.push_back(c);
    EXPECT_EQ(intoAscii, (std::vector<char32_t>{0x017F, 0x212A}));
}

TEST(TextSearch, AnAsciiCharacterWrittenLongIsNoCharacter)
{
    // E0 81 81 would be A in three bytes: its bytes stand for themselves, as they do where the
    // text's ASCII is searched as it is, so no needle finds an a there.
    const QByteArray text = "\xE0\x81\x81\xC3\xA9";
    const std::pair<const char *, std::vector<std::pair<qsizetype, qsizetype>>> cases[] = {
        {"a", {}}, {"a\xC3\xA9", {}}, {"\xC3\xA9", {{3, 5}}}};
    for (const auto &[needle, places] : cases)
        EXPECT_EQ(placesOf(CaselessNeedle(QString::fromUtf8(needle)), text, false), places) << needle;
    EXPECT_FALSE(CaselessNeedle(QString::fromUtf8("a\xC3\xA9")).isWhole(text));
}

TEST(TextSearch, ALongRunOfCharactersThatFoldLongerLeavesRoomForTheTextAfterIt)
{
    // Each Ⱥ (two bytes) folds to ⱥ (three): a thousand of them, then ten thousand ASCII
    // bytes with the needle at their end, all of it folded into one buffer.
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text += "\xC8\xBA";
    text += QByteArray(10000, 'a') + "NEEDLE";
    const CaselessNeedle needle(QStringLiteral("needle"));
    const auto places = placesOf(needle, text, false);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places.front(), std::make_pair(text.size() - 6, text.size()));
    EXPECT_EQ(places, placesOf(needle, text, true));
}

TEST(TextSearch, TheByteSearchAgreesWithTheFoldedStringOne)
{
    // Texts long enough to cross the eight-byte steps and the stack's room for a folded text,
    // of letters that fold, grow or shrink, and of digits that do not.
    const QStringList letters = {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("k"), QString(QChar(0x212A)),
                                 QStringLiteral("s"), QStringLiteral("S"), QString(QChar(0x017F)), QStringLiteral("4"),
                                 QStringLiteral("é"), QStringLiteral("É"), QString(QChar(0x023A)), QString(QChar(0x2C65)),
                                 QStringLiteral("ß"), QStringLiteral(" "), QString::fromUcs4(U"\U00010400"),
                                 QString::fromUcs4(U"\U00010428")};
    RandomText text(letters, 5);
    for (int i = 0; i < 6000; ++i) {
        const CaselessNeedle needle(text(3));
        const QByteArray haystack = text(i % 10 ? 60 : 400).toUtf8();
        ASSERT_EQ(placesOf(needle, haystack, false), placesOf(needle, haystack, true)) << i;
        // A whole text is the needle as the folded strings say.
        const QByteArray whole = text(3).toUtf8();
        ASSERT_EQ(needle.isWhole(whole), textOf(whole).toCaseFolded() == needle.folded()) << i;
    }
}

TEST(Kernels, JsonEscapeAndCsvQuoteSearchesAgreeWithTheSimpleOnesOnEveryKernelSet)
{
    // One byte to find, or one that is not, at every place of texts that cross the 16-byte
    // blocks, searched from every start.
    for (const char telling : {'"', '\\', ',', '\r', '\n', '\x01', '\x1F', '\x20', '\x7F', '\x80', '\xFF'}) {
        for (const std::size_t size : {1, 15, 16, 17, 33, 70}) {
            for (std::size_t at = 0; at < size; ++at) {
                QByteArray text(qsizetype(size), 'a');
                text[qsizetype(at)] = telling;
                for (std::size_t from = 0; from <= size; from += 3) {
                    const std::vector<std::size_t> found =
                        test::onEveryKernelSet([&] { return nextJsonEscape(text.constData(), from, size); });
                    for (const std::size_t where : found)
                        ASSERT_EQ(where, nextJsonEscapeSimple(text.constData(), from, size))
                            << int(telling) << " at " << at << " of " << size << " from " << from;
                    const std::vector<std::size_t> quoted =
                        test::onEveryKernelSet([&] { return nextCsvQuoteCause(text.constData(), from, size); });
                    for (const std::size_t where : quoted)
                        ASSERT_EQ(where, nextCsvQuoteCauseSimple(text.constData(), from, size))
                            << int(telling) << " at " << at << " of " << size << " from " << from;
                }
            }
        }
    }
}

TEST(Decoder, PrintColumnFollowsTheLongestQuestion)
{
    Harness h;
    ASSERT_TRUE(h.run("a=1&bcd=2"));
    EXPECT_EQ(h.result.questionWidth, 3);
    EXPECT_EQ(h.result.printColumn, 23);
    // What follows the last field counts towards the width, though it is no field.
    ASSERT_TRUE(h.run("a=1&trailing"));
    EXPECT_EQ(h.result.pairs.size(), 1u);
    EXPECT_EQ(h.result.questionWidth, 8);
}

TEST(Decoder, LongestLengthsAreTakenByValue)
{
    // A 120-character name sorts before "05" as text; by value it is the largest.
    Harness h;
    const QByteArray longName(120, 'n');
    ASSERT_TRUE(h.run("short=" + QByteArray(150, 'v') + "&" + longName + "=1"));
    EXPECT_EQ(h.result.questionWidth, 120);
    EXPECT_EQ(h.result.printColumn, 140);
    EXPECT_TRUE(h.result.Resu.contains("short" + QByteArray(115, ' ') + "    =    "));
}

TEST(Decoder, RawTextJoinsLinesWithoutTheirEnds)
{
    Harness h;
    ASSERT_TRUE(h.run("a=1\r\n&b=2\n&c=3\rd&e=5"));
    EXPECT_EQ(h.result.RawText, "a=1&b=2&c=3d&e=5");
    // A caller with no unconverted view gets none made.
    EXPECT_TRUE(convert("a=1\n&b=2", {}, ConversionParts{false, true, true}).RawText.isEmpty());
}

TEST(Decoder, BytesHandedOverConvertAsBytesLent)
{
    // A caller done with its bytes has them let go once decoded, unless the raw text needs them.
    for (const QByteArray &form : {QByteArray("a=1\r\n&b=%C3%A9+2"), QByteArray("a=%G1"), QByteArray("no field")}) {
        for (const bool rawText : {true, false}) {
            SCOPED_TRACE(form.constData() + std::string(rawText ? " with raw text" : ""));
            const ConversionParts parts{rawText, true, true};
            const ConversionResult lent = convert(form, {}, parts);
            QByteArray handed = form;
            const ConversionResult given = convert(std::move(handed), {}, parts);
            EXPECT_EQ(given.status, lent.status);
            EXPECT_EQ(given.pairs, lent.pairs);
            EXPECT_EQ(given.RawText, lent.RawText);
            EXPECT_EQ(given.Resu, lent.Resu);
            if (rawText) {
                EXPECT_EQ(handed, form);
            } else if (lent.valid()) {
                EXPECT_TRUE(handed.isEmpty());
            }
        }
    }
}

TEST(Decoder, AsManyFieldsAsTheLimitDecodeAndOneMoreIsInvalid)
{
    auto fields = [](int n) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += "f" + QByteArray::number(i) + "=v&";
        return text;
    };
    Harness ok;
    EXPECT_TRUE(ok.run(fields(kMaxFields)));
    EXPECT_EQ(ok.result.FieldCount, kMaxFields);
    EXPECT_EQ(ok.result.pairs[kMaxFields - 1].answer, "v");

    Harness tooMany;
    EXPECT_FALSE(tooMany.run(fields(kMaxFields + 1)));
    EXPECT_EQ(tooMany.result.status, ConversionStatus::TooManyFields);
    EXPECT_EQ(tooMany.result.message(), kInvalidFileMessage);
}

void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

struct InvalidCase {
    const char *name;
    QByteArray input;
    ConversionStatus status;
};

void PrintTo(const InvalidCase &c, std::ostream *os) { *os << c.name; }

class RejectsFile : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(RejectsFile, WithTheInvalidFileReport)
{
    Harness h;
    EXPECT_FALSE(h.run(GetParam().input));
    EXPECT_EQ(h.result.status, GetParam().status);
    EXPECT_EQ(h.result.message(), kInvalidFileMessage);
    // Nothing of an invalid file is shown, copied or saved.
    EXPECT_TRUE(h.result.pairs.empty());
    EXPECT_TRUE(h.result.shown.empty());
    EXPECT_TRUE(h.result.Resu.isEmpty());
    EXPECT_TRUE(h.result.RawText.isEmpty());
}

TEST_P(RejectsFile, OnEveryKernelSetWhenPadded)
{
    for (int lead = 0; lead < 16; ++lead) {
        SCOPED_TRACE(lead);
        const QByteArray form = padded(GetParam().input, lead);
        Harness h;
        EXPECT_FALSE(h.run(form)) << form.toStdString();
        expectEveryKernelSetAgrees(form);
    }
}

TEST(Decoder, EscapesNearTheEndOfAnExactSizedBuffer)
{
    // Ordinary files whose last block once stored past the end of the decoded buffer.
    const std::vector<std::pair<QByteArray, Pairs>> cases = {
        {"a=" + QByteArray(19, 'w') + "%41" + QByteArray(12, 'w'),
         {{"a", std::string(19, 'w') + "A" + std::string(12, 'w')}}},
        {"name=Jos%C3%A9&comment=Tr%C3%A8s+bon+cafxxxxxxxxx%C3%A9",
         {{"name", "Jos\xC3\xA9"}, {"comment", "Tr\xC3\xA8s bon cafxxxxxxxxx\xC3\xA9"}}},
    };
    for (const auto &[form, pairs] : cases) {
        Harness h;
        ASSERT_TRUE(h.run(form));
        EXPECT_EQ(h.shownPairs(), pairs);
        expectEveryKernelSetAgrees(form);
    }
}

TEST(Decoder, EveryKernelSetAgreesOnRandomForms)
{
    // Mostly escapes, hexadecimal digits and separators, at every length up to a few blocks.
    const char alphabet[] = "%%%%0Aa9Dd+=&&w\r\nGz";
    std::mt19937 random(20261220);
    for (int i = 0; i < 4000; ++i) {
        QByteArray form("q=");
        const int length = int(random() % 90);
        for (int j = 0; j < length; ++j)
            form += alphabet[random() % (sizeof alphabet - 1)];
        expectEveryKernelSetAgrees(form);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, RejectsFile,
    ::testing::Values(InvalidCase{"ThirtiethOrdinaryWithoutField", QByteArray(40, 'x') + "=1", ConversionStatus::NoFieldInFirst30},
                      InvalidCase{"ThirtiethAmpersandWithoutField", QByteArray(29, 'x') + "&=1", ConversionStatus::NoFieldInFirst30},
                      InvalidCase{"ShortWithoutField", "abc", ConversionStatus::NoField},
                      InvalidCase{"Empty", "", ConversionStatus::NoField},
                      InvalidCase{"NoFieldAfterPlusAtThirty", QByteArray(29, 'x') + "+yyy", ConversionStatus::NoField},
                      InvalidCase{"BadEscape", "a=%G1", ConversionStatus::BadEscape},
                      InvalidCase{"HalfBadEscape", "a=%4z", ConversionStatus::BadEscape},
                      InvalidCase{"CutEscape", "a=%4", ConversionStatus::CutEscape},
                      InvalidCase{"PercentAtEnd", "a=1%", ConversionStatus::CutEscape}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Characters, Utf8AndWindows1252)
{
    Harness h;
    ASSERT_TRUE(h.run("pr%C3%A9nom=x&caf%E9=%80+%93ok%94"));
    EXPECT_EQ(h.result.pairs[0].question, QString::fromUtf8("prénom").toUtf8());
    EXPECT_EQ(h.result.pairs[1].question, QString::fromUtf8("café").toUtf8());
    EXPECT_EQ(h.result.pairs[1].answer, QString::fromUtf8("€ “ok”").toUtf8());
    EXPECT_EQ(h.result.questionWidth, 6);

    Harness raw;
    ASSERT_TRUE(raw.run("n=\xE9t\xE9"));
    EXPECT_EQ(raw.result.RawText, QString::fromUtf8("n=été").toUtf8());
}

TEST(Characters, Utf8Validation)
{
    const std::vector<std::pair<QByteArray, bool>> cases = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},          // cut sequence
        {"\xC0\xAF", false},      // overlong
        {"\xED\xA0\x80", false},  // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE9t\xE9", false},
    };
    for (const auto &[bytes, valid] : cases)
        EXPECT_EQ(isValidUtf8(bytes.constData(), std::size_t(bytes.size())), valid) << bytes.toHex().toStdString();
}

TEST(Characters, FastUtf8CheckAgreesWithTheSimpleOne)
{
    // Runs of valid characters of every length and of ASCII, with one byte changed in half of
    // them, long enough to cross several 16-byte blocks at every offset; and runs of raw bytes.
    const char32_t characters[] = {U'a', U'\x7F', U'\x80', U'é', U'\x7FF', U'\x800', U'€', U'\xD7FF',
                                   U'\xE000', U'\xFFFD', U'\x10000', U'😀', U'\x10FFFF'};
    const unsigned char bytes[] = {0x00, 'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                   0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(11);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        if (i % 4 == 3) {
            for (int n = int(random() % 40); n > 0; --n)
                text += char(bytes[random() % sizeof bytes]);
        } else {
            QString chars;
            for (int n = int(random() % 40); n > 0; --n) {
                chars += QString::fromUcs4(&characters[random() % std::size(characters)], 1);
                if (random() % 8 == 0) // whole blocks of ASCII between the others
                    chars += QString(int(random() % 40), QLatin1Char('x'));
            }
            text = chars.toUtf8();
            if (i % 2 && !text.isEmpty())
                text[random() % text.size()] = char(bytes[random() % sizeof bytes]);
        }
        const bool simple = isValidUtf8Simple(text.constData(), std::size_t(text.size()));
        valid += simple;
        ASSERT_EQ(isValidUtf8(text.constData(), std::size_t(text.size())), simple) << text.toHex().toStdString();
    }
    EXPECT_GT(valid, 5000); // both answers are well represented
    EXPECT_LT(valid, 15000);

    // A sequence cut short, or whole, at every place before a block of ASCII.
    for (const QByteArray &sequence : {QByteArray("\xC3"), QByteArray("\xE2\x82"), QByteArray("\xF0\x9F\x98")}) {
        for (int lead = 0; lead < 32; ++lead) {
            const QByteArray cut = QByteArray(lead, 'x') + sequence + QByteArray(40, 'x');
            EXPECT_FALSE(isValidUtf8(cut.constData(), std::size_t(cut.size()))) << cut.toHex().toStdString();
            const QByteArray rest = sequence.size() == 1 ? "\xA9" : sequence.size() == 2 ? "\xAC" : "\x80";
            const QByteArray whole = QByteArray(lead, 'x') + sequence + rest + QByteArray(40, 'x');
            EXPECT_TRUE(isValidUtf8(whole.constData(), std::size_t(whole.size()))) << whole.toHex().toStdString();
            // The missing byte comes back only after a block of ASCII, at a block's start.
            const int ascii = 16 + (16 - int(lead + sequence.size()) % 16) % 16;
            const QByteArray split = QByteArray(lead, 'x') + sequence + QByteArray(ascii, 'x') + rest + "x";
            EXPECT_FALSE(isValidUtf8(split.constData(), std::size_t(split.size()))) << split.toHex().toStdString();
        }
    }
}

TEST(Characters, OneAsciiLineCheckAgreesWithTheSimpleOne)
{
    // One telling byte at every place of texts that cross the 64- and 16-byte rounds, and
    // texts with none; each in a buffer of exactly its size.
    for (const char telling : {'\r', '\n', '\x80', '\xC3', '\xFF', '\x0C', '\x7F'}) {
        for (std::size_t size : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 130u, 200u}) {
            for (std::size_t at = 0; at <= size; ++at) {
                auto text = std::make_unique<char[]>(size);
                std::memset(text.get(), 'a', size);
                if (at < size)
                    text[at] = telling;
                const bool simple = isOneAsciiLineSimple(text.get(), size);
                ASSERT_EQ(isOneAsciiLine(text.get(), size), simple)
                    << int(telling) << " at " << at << " of " << size;
                if (at < size) {
                    ASSERT_EQ(simple, telling == '\x0C' || telling == '\x7F');
                }
            }
        }
    }
}

TEST(Characters, CountsCodePointsNotBytes)
{
    // Long enough to pass through the word-at-a-time count more than once.
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += i % 3 == 0 ? QStringLiteral("é") : i % 3 == 1 ? QStringLiteral("a😀") : QStringLiteral("€ ");
    for (const int length : {0, 1, 7, 8, 9, 2047, 2048, 2049, int(text.size())}) {
        const QByteArray utf8 = text.left(length).toUtf8();
        EXPECT_EQ(characterCount(utf8), int(QString::fromUtf8(utf8).toUcs4().size())) << length;
    }
}

// ---- composition ----

TEST(Composition, BothColumnsLayoutAlignsTheEqualsSigns)
{
    Harness h;
    ASSERT_TRUE(h.run("name=Ann&e-mail=ann%40example.org"));
    EXPECT_EQ(h.result.Resu, "name      =    Ann\r\n"
                             "e-mail    =    ann@example.org\r\n");
    EXPECT_EQ(h.column(&Pair::question), "name\ne-mail\n");
    EXPECT_EQ(h.column(&Pair::answer), "Ann\nann@example.org\n");
}

TEST(Composition, AnswersOnlyLayoutKeepsBothColumns)
{
    Harness h;
    h.settings.AnswersOnly = true;
    ASSERT_TRUE(h.run("a=x&bb=yy"));
    EXPECT_EQ(h.result.Resu, "x\r\nyy\r\n");
    EXPECT_EQ(h.column(&Pair::question), "a\nbb\n");
}

TEST(Composition, LetterCaseAppliesToColumnsAndResult)
{
    // A store's two case keys both set read as mixed: the window's tests of the keys hold that.
    struct Case {
        LetterCase letterCase;
        QByteArray question, result;
    };
    const std::vector<Case> cases = {
        {LetterCase::Mixed, "Élan\n", "Élan    =    Mixed\r\n"},
        {LetterCase::Upper, "ÉLAN\n", "ÉLAN    =    MIXED\r\n"},
        {LetterCase::Lower, "élan\n", "élan    =    mixed\r\n"},
    };
    for (const Case &c : cases) {
        Harness h;
        h.settings.letterCase = c.letterCase;
        ASSERT_TRUE(h.run("%C3%89lan=Mixed"));
        EXPECT_EQ(h.column(&Pair::question), c.question);
        EXPECT_EQ(h.result.Resu, c.result);
        EXPECT_EQ(resultLines(h.result, {0}, h.settings), c.result);
        EXPECT_EQ(h.result.pairs[0].question, "Élan"); // the pair table keeps the decoded case
    }
}

TEST(Composition, LetterCaseKeepsAByteOrderMarkAtTheStart)
{
    // U+FEFF has no case: it stays first in a question and in an answer, in the rows and the
    // result, and reaches the window's text whole.
    const QByteArray bom = "\xEF\xBB\xBF";
    for (const auto &[letterCase, question, answer] :
         std::vector<std::tuple<LetterCase, QByteArray, QByteArray>>{{LetterCase::Upper, "Q", "A"}, {LetterCase::Lower, "q", "a"}}) {
        Harness h;
        h.settings.letterCase = letterCase;
        ASSERT_TRUE(h.run("%EF%BB%BFq=%EF%BB%BFa"));
        EXPECT_EQ(h.result.shown[0].question, bom + question);
        EXPECT_EQ(h.result.shown[0].answer, bom + answer);
        EXPECT_EQ(h.result.Resu, bom + question + "    =    " + bom + answer + "\r\n");
    }
    EXPECT_EQ(textOf(bom + "x"), QString(QChar(0xFEFF)) + QLatin1Char('x'));
    EXPECT_EQ(utf8Of(textOf(bom + "x")), bom + "x");
}

TEST(Composition, ResultLinesOfChosenRowsFollowTheLayout)
{
    Harness h;
    ASSERT_TRUE(h.run("name=Ann&e-mail=ann%40example.org&city=Paris"));
    EXPECT_EQ(resultLines(h.result, {0, 2}, h.settings), "name      =    Ann\r\ncity      =    Paris\r\n");
    // The layout and case of the copy, not those of the decoding.
    h.settings.AnswersOnly = true;
    h.settings.letterCase = LetterCase::Upper;
    EXPECT_EQ(resultLines(h.result, {2, 1}, h.settings), "PARIS\r\nANN@EXAMPLE.ORG\r\n");
    EXPECT_EQ(resultLines(h.result, {3, -1}, h.settings), ""); // no such rows
}

TEST(Composition, MixedCaseRowsShareThePairTable)
{
    // Rows of a large file cost no copy of its text.
    Harness h;
    ASSERT_TRUE(h.run("x=" + QByteArray(100000, 'a')));
    ASSERT_EQ(h.result.shown.size(), 1u);
    EXPECT_TRUE(h.result.shown[0].answer.isSharedWith(h.result.pairs[0].answer));
}

TEST(TabSeparated, QuotesACellAsASpreadsheetReadsItBack)
{
    struct Case {
        const char *cell, *line;
    };
    const Case cases[] = {
        {"Oslo", "Oslo"},
        {"", ""},
        {"a\tb", "\"a\tb\""},
        {"tea\ncake", "\"tea\ncake\""},
        {"one\r\ntwo", "\"one\r\ntwo\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"say \"hi\"", "say \"hi\""},            // a quote inside means nothing
        {"\"quoted\"", "\"\"\"quoted\"\"\""},  // one that starts the cell would open a quoted cell
        {"x\t\"y\"", "\"x\t\"\"y\"\"\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabSeparatedCell(QString::fromUtf8(c.cell)), QString::fromUtf8(c.line)) << c.cell;
    EXPECT_EQ(tabSeparatedLine({QStringLiteral("a"), QStringLiteral("b\tc"), QString()}),
              QStringLiteral("a\t\"b\tc\"\t\r\n"));
}

} // namespace
} // namespace velquor
