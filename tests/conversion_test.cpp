#include "conversion.h"
#include "fakes.h"
#include "textcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velquor {
namespace {

using test::FakeFile;
using test::FakeView;

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Harness : test::ConversionHarness {
    bool run(const QByteArray &contents, const QString &name = QStringLiteral("form.txt"))
    {
        file.select(name, contents);
        conversion.clearPairs();
        view.EnableIcon();
        return conversion.ReadLines();
    }
    Pairs shownPairs() const
    {
        Pairs pairs;
        for (int i = 0; i < conversion.FieldCount; ++i)
            pairs.emplace_back(conversion.Questions[std::size_t(i)].toStdString(),
                               conversion.Answers[std::size_t(i)].toStdString());
        return pairs;
    }
    bool reportedInvalid() const
    {
        return dialogs.messages.size() == 1 && dialogs.messages[0].text == kInvalidFileMessage &&
               dialogs.messages[0].title == QStringLiteral("Velquor") &&
               dialogs.messages[0].buttons == MessageButtons::Ok;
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
    EXPECT_EQ(h.conversion.FieldCount, int(GetParam().pairs.size()));
    EXPECT_TRUE(h.dialogs.messages.empty());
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

// The vectorised loops, with and without byte shuffles, held to the loop of one character at a
// time, on a copy of `form` in a buffer of exactly its size, so that a read past its end is
// caught under the address sanitizer.
void expectBothLoopsAgree(const QByteArray &form)
{
    const std::unique_ptr<char[]> exact(new char[std::size_t(form.size())]);
    std::memcpy(exact.get(), form.constData(), std::size_t(form.size()));
    DecodedItems slow;
    const DecodeResult b = decodeForm(exact.get(), std::size_t(form.size()), slow, DecodePath::ByteByByte);
    for (const DecodePath path : {DecodePath::Fast, DecodePath::NoShuffles}) {
        SCOPED_TRACE(path == DecodePath::Fast ? "fast" : "no shuffles");
        DecodedItems fast;
        const DecodeResult a = decodeForm(exact.get(), std::size_t(form.size()), fast, path);
        EXPECT_EQ(a.status, b.status) << form.toStdString();
        EXPECT_EQ(a.charCount, b.charCount) << form.toStdString();
        EXPECT_EQ(a.fieldCount, b.fieldCount) << form.toStdString();
        EXPECT_EQ(fast.bytes, slow.bytes) << form.toStdString();
        EXPECT_EQ(fast.separators, slow.separators) << form.toStdString();
    }
}

TEST_P(DecodesPairs, ThroughBothDecodingLoopsWhenPadded)
{
    for (int lead = 0; lead < 16; ++lead) {
        SCOPED_TRACE(lead);
        const QByteArray form = padded(GetParam().input, lead);
        Harness h;
        ASSERT_TRUE(h.run(form)) << form.toStdString();
        EXPECT_EQ(h.shownPairs(), padded(GetParam().pairs, lead));
        expectBothLoopsAgree(form);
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
        DecodeCase{"EmptyNameAndValue", "=", {{"", ""}}},
        DecodeCase{"ThirtiethIsPlus", QByteArray(29, 'x') + "+=1", {{std::string(29, 'x') + " ", "1"}}},
        DecodeCase{"ThirtiethIsEscape", QByteArray(29, 'x') + "%41=1", {{std::string(29, 'x') + "A", "1"}}},
        DecodeCase{"FieldBeforeThirtieth", "a=" + QByteArray(40, 'x'), {{"a", std::string(40, 'x')}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Decoder, WorkingListsHoldPaddedLengthsAndPrintColumn)
{
    Harness h;
    ASSERT_TRUE(h.run("a=1&b=2"));
    EXPECT_EQ(h.conversion.List2, (std::vector<QByteArray>{"00", "01", "01"}));
    EXPECT_EQ(h.conversion.List3, (std::vector<QByteArray>{"000", "001", "001"}));
    EXPECT_EQ(h.conversion.Espace, "21");
    EXPECT_EQ(h.view.progress, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(h.conversion.DirectoryDefault, QStringLiteral("/forms"));
}

TEST(Decoder, LongestLengthsAreTakenByValue)
{
    // A 120-character name sorts before "05" as text; by value it is the largest.
    Harness h;
    const QByteArray longName(120, 'n');
    ASSERT_TRUE(h.run("short=" + QByteArray(150, 'v') + "&" + longName + "=1"));
    EXPECT_EQ(h.conversion.List2.back(), "120");
    EXPECT_EQ(h.conversion.List3.back(), "150");
    EXPECT_EQ(h.conversion.printColumn(), 140);
    EXPECT_TRUE(h.conversion.Resu.contains("short" + QByteArray(115, ' ') + "    =    "));
}

TEST(Decoder, RawTextJoinsLinesWithoutTheirEnds)
{
    Harness h;
    ASSERT_TRUE(h.run("a=1\r\n&b=2\n&c=3\rd&e=5"));
    EXPECT_EQ(h.view.display, "a=1&b=2&c=3d&e=5");
    EXPECT_EQ(h.view.displaySets, 2); // emptied at the start, then set once
}

TEST(Decoder, OpensFilesInARootWithoutDoubledSeparator)
{
    for (const auto &[directory, expected] :
         std::vector<std::pair<QString, QString>>{{"/", "/f.txt"},
                                                  {"C:\\", "C:\\f.txt"},
                                                  {"/data/forms", "/data/forms/f.txt"}}) {
        Harness h;
        h.file.directory = directory;
        EXPECT_TRUE(h.run("a=1", "f.txt")) << directory.toStdString();
        EXPECT_EQ(h.file.reads.front(), expected);
        EXPECT_EQ(h.conversion.FilePath, expected);
    }
}

TEST(Decoder, HundredFieldsDecodeAndOneMoreIsInvalid)
{
    auto fields = [](int n) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += "f" + QByteArray::number(i) + "=v&";
        return text;
    };
    Harness ok;
    EXPECT_TRUE(ok.run(fields(100)));
    EXPECT_EQ(ok.conversion.FieldCount, 100);
    EXPECT_EQ(ok.conversion.Answers[99], "v");

    Harness tooMany;
    EXPECT_FALSE(tooMany.run(fields(101)));
    EXPECT_TRUE(tooMany.reportedInvalid());
}

void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

struct InvalidCase {
    const char *name;
    QByteArray input;
    bool displayFilled; ///< the raw-text pass ran before the failure
};

void PrintTo(const InvalidCase &c, std::ostream *os) { *os << c.name; }

class RejectsFile : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(RejectsFile, WithTheInvalidFileReport)
{
    Harness h;
    h.view.pairs = {{"stale", "stale"}};
    EXPECT_FALSE(h.run(GetParam().input));
    EXPECT_TRUE(h.reportedInvalid());
    EXPECT_FALSE(h.view.iconsEnabled);
    EXPECT_EQ(h.view.disableCalls, 1);
    EXPECT_TRUE(h.view.pairs.empty());
    EXPECT_TRUE(h.conversion.List1.bytes.isEmpty());
    EXPECT_EQ(!h.view.display.isEmpty(), GetParam().displayFilled);
}

TEST_P(RejectsFile, ThroughBothDecodingLoopsWhenPadded)
{
    for (int lead = 0; lead < 16; ++lead) {
        SCOPED_TRACE(lead);
        const QByteArray form = padded(GetParam().input, lead);
        Harness h;
        EXPECT_FALSE(h.run(form)) << form.toStdString();
        expectBothLoopsAgree(form);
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
        expectBothLoopsAgree(form);
    }
}

TEST(Decoder, BothLoopsAgreeOnRandomForms)
{
    // Mostly escapes, hexadecimal digits and separators, at every length up to a few blocks.
    const char alphabet[] = "%%%%0Aa9Dd+=&&w\r\nGz";
    std::mt19937 random(20261220);
    for (int i = 0; i < 4000; ++i) {
        QByteArray form("q=");
        const int length = int(random() % 90);
        for (int j = 0; j < length; ++j)
            form += alphabet[random() % (sizeof alphabet - 1)];
        expectBothLoopsAgree(form);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, RejectsFile,
    ::testing::Values(InvalidCase{"ThirtiethOrdinaryWithoutField", QByteArray(40, 'x') + "=1", false},
                      InvalidCase{"ThirtiethAmpersandWithoutField", QByteArray(29, 'x') + "&=1", false},
                      InvalidCase{"ShortWithoutField", "abc", true},
                      InvalidCase{"Empty", "", false},
                      InvalidCase{"NoFieldAfterPlusAtThirty", QByteArray(29, 'x') + "+yyy", true},
                      InvalidCase{"BadEscape", "a=%G1", false},
                      InvalidCase{"HalfBadEscape", "a=%4z", false},
                      InvalidCase{"CutEscape", "a=%4", false},
                      InvalidCase{"PercentAtEnd", "a=1%", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Decoder, MissingFileIsInvalid)
{
    Harness h;
    h.file.selected = QStringLiteral("gone.txt");
    EXPECT_FALSE(h.conversion.ReadLines());
    EXPECT_TRUE(h.reportedInvalid());
}

TEST(Decoder, FileOverTheSizeLimitIsRefusedBeforeReading)
{
    Harness h;
    QByteArray big(int(kMaxFileBytes) + 1, 'x');
    big[0] = 'a';
    big[1] = '=';
    EXPECT_FALSE(h.run(big));
    EXPECT_TRUE(h.reportedInvalid());
    EXPECT_EQ(h.conversion.CharCount, 0);

    Harness atLimit;
    big.chop(1);
    EXPECT_TRUE(atLimit.run(big));
}

TEST(Characters, Utf8AndWindows1252)
{
    Harness h;
    ASSERT_TRUE(h.run("pr%C3%A9nom=x&caf%E9=%80+%93ok%94"));
    EXPECT_EQ(h.conversion.Questions[0], QString::fromUtf8("prénom").toUtf8());
    EXPECT_EQ(h.conversion.Questions[1], QString::fromUtf8("café").toUtf8());
    EXPECT_EQ(h.conversion.Answers[1], QString::fromUtf8("€ “ok”").toUtf8());
    EXPECT_EQ(h.conversion.List2, (std::vector<QByteArray>{"00", "04", "06"}));

    Harness raw;
    ASSERT_TRUE(raw.run("n=\xE9t\xE9"));
    EXPECT_EQ(raw.view.display, QString::fromUtf8("n=été").toUtf8());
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
    EXPECT_EQ(h.conversion.Resu, "name      =    Ann\r\n"
                                 "e-mail    =    ann@example.org\r\n");
    EXPECT_EQ(h.view.column(&ShownPair::question), "name\ne-mail\n");
    EXPECT_EQ(h.view.column(&ShownPair::answer), "Ann\nann@example.org\n");
}

TEST(Composition, AnswersOnlyLayoutKeepsBothColumns)
{
    Harness h;
    h.conversion.AnswersOnly = kTrue;
    ASSERT_TRUE(h.run("a=x&bb=yy"));
    EXPECT_EQ(h.conversion.Resu, "x\r\nyy\r\n");
    EXPECT_EQ(h.view.column(&ShownPair::question), "a\nbb\n");
}

TEST(Composition, LetterCaseAppliesToColumnsAndReachesResultOnCopy)
{
    struct Case {
        Flag upper, lower;
        QByteArray question, resultAfterCopy;
    };
    const std::vector<Case> cases = {
        {kFalse, kFalse, "Élan\n", "Élan    =    Mixed\r\n"},
        {kTrue, kFalse, "ÉLAN\n", "ÉLAN    =    MIXED\r\n"},
        {kFalse, kTrue, "élan\n", "élan    =    mixed\r\n"},
        {kTrue, kTrue, "Élan\n", "Élan    =    Mixed\r\n"}, // both set: mixed
    };
    for (const Case &c : cases) {
        Harness h;
        h.conversion.UpperCaseOnly = c.upper;
        h.conversion.LowerCaseOnly = c.lower;
        ASSERT_TRUE(h.run("%C3%89lan=Mixed"));
        EXPECT_EQ(h.view.column(&ShownPair::question), c.question);
        EXPECT_EQ(h.conversion.Resu, "Élan    =    Mixed\r\n"); // decoded case until copied
        EXPECT_EQ(h.conversion.resultLines({0}), c.resultAfterCopy);
        h.conversion.applyCaseToResult();
        EXPECT_EQ(h.conversion.Resu, c.resultAfterCopy);
    }
}

TEST(Composition, ResultLinesOfChosenRowsFollowTheLayout)
{
    Harness h;
    ASSERT_TRUE(h.run("name=Ann&e-mail=ann%40example.org&city=Paris"));
    EXPECT_EQ(h.conversion.resultLines({0, 2}), "name      =    Ann\r\ncity      =    Paris\r\n");
    h.conversion.AnswersOnly = kTrue;
    EXPECT_EQ(h.conversion.resultLines({2, 1}), "Paris\r\nann@example.org\r\n");
    EXPECT_EQ(h.conversion.resultLines({3, -1}), ""); // no such rows
}

TEST(Composition, MixedCaseRowsShareThePairTable)
{
    // Rows of a large file cost no copy of its text.
    Harness h;
    ASSERT_TRUE(h.run("x=" + QByteArray(100000, 'a')));
    ASSERT_EQ(h.view.pairs.size(), 1u);
    EXPECT_TRUE(h.view.pairs[0].answer.isSharedWith(h.conversion.Answers[0]));
    EXPECT_TRUE(h.conversion.List1.bytes.isEmpty()); // the working items are freed
}

} // namespace
} // namespace velquor
