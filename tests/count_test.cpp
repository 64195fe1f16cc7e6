// The export's counts, the program run as a user runs it: each format's lines whole, the files
// a query keeps, several questions, the letter case, a group of checkboxes, and the same counts
// on one thread and on many.

#include "printers.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velquor {
namespace {

// Writes small form files into a fresh temporary folder, starts the program named by kProgram on
// them and compares its output bytes and exit status with literals. The fixture writes five files
// before each test, and a test adds its own before it calls run(), so a count over "." takes in
// both. The expected numbers follow from those five files, so a change to one of them moves the
// counts and shares in several tests.
const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);

class CountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folders.
        ASSERT_TRUE(folder.isValid() && home.isValid());
        // Two answers to one question in one file: each counts the file once, so the shares of tea
        // over the five files add up to 1.2, not 1.
        write("a.txt", "city=Oslo&tea=green&tea=black");
        // Differs from a.txt in letter case only; the two count together under the spelling met
        // first, Oslo.
        write("b.txt", "city=OSLO&tea=green");
        // %F6 is a single Latin-1 byte, expected back as the two UTF-8 bytes of ö; the tea answer
        // decodes to =1+2, which the CSV cases need for its leading equals sign.
        write("c.txt", "city=K%F6ln&tea=%3D1%2B2");
        // An empty city here and no city at all in e.txt keep (empty) and (no answer) on separate
        // lines.
        write("d.txt", "city=&x=1");
        write("e.txt", "x=1");
    }
    void write(const char *name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        // On failure this leaves write() only, and a test that called it goes on. The bytes reach
        // the disk when the QFile is destroyed on return, before any run().
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ProgramRun run(const QStringList &arguments)
    {
        return runProgram(kProgram, folder.path(), arguments, home.path());
    }
    QTemporaryDir folder;
    QTemporaryDir home;
};

TEST_F(CountTest, EachFormatWritesTheCountsWhole)
{
    struct Case {
        QStringList arguments;
        QByteArray out;
    };
    // Lines go by falling count, and ties by the first file that gave the answer: green (a.txt)
    // comes before (no answer) (d.txt), both 2 of 5 files, 0.4000. Questions keep the order of the
    // arguments.
    const Case cases[] = {
        {{"--export", "text", "--count", "city", "."},
         "==> city <==\n"
         "      2 Oslo\n"
         "      1 K\xc3\xb6ln\n"
         "      1 (empty)\n"
         "      1 (no answer)\n"},
        {{"--export", "csv", "--count", "tea", "."},
         "question,answer,files,share\r\n"
         "tea,green,2,0.4000\r\n"
         "tea,(no answer),2,0.4000\r\n"
         "tea,black,1,0.2000\r\n"
         "tea,'=1+2,1,0.2000\r\n"},
        {{"--export", "csv", "--csv-formulas=keep", "--count", "tea", "c.txt"},
         "question,answer,files,share\r\n"
         "tea,=1+2,1,1.0000\r\n"},
        {{"--export", "jsonl", "--count", "tea", "--count", "city", "a.txt", "b.txt"},
         "{\"question\":\"tea\",\"answer\":\"green\",\"files\":2,\"share\":1.0000}\n"
         "{\"question\":\"tea\",\"answer\":\"black\",\"files\":1,\"share\":0.5000}\n"
         "{\"question\":\"city\",\"answer\":\"Oslo\",\"files\":2,\"share\":1.0000}\n"},
        {{"--export", "text", "--case", "upper", "--count", "city", "--count", "tea", "a.txt", "b.txt"},
         "==> city <==\n"
         "      2 OSLO\n"
         "\n"
         "==> tea <==\n"
         "      2 GREEN\n"
         "      1 BLACK\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, QByteArray());
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST_F(CountTest, AQueryCountsTheFilesItKeepsWithGrepsStatus)
{
    write("f.txt", "not a form");
    struct Case {
        QStringList arguments;
        QByteArray out;
        int exitCode;
    };
    // The query city=oslo keeps a.txt and b.txt whatever their case, and the files it drops add no
    // (no answer) line. When nothing is kept, the CSV header still comes, with status 1.
    const Case cases[] = {
        // An invalid file is named and counts nowhere.
        {{"--export", "text", "--count", "city", "a.txt", "f.txt"}, "==> city <==\n      1 Oslo\n", 1},
        {{"--export", "text", "--count", "tea", "--where", "city=oslo", "."},
         "==> tea <==\n      2 green\n      1 black\n", 0},
        {{"--export", "csv", "--count", "tea", "--match", "nowhere", "."}, "question,answer,files,share\r\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
    const ProgramRun invalid = run({"--export", "text", "--count", "city", "a.txt", "f.txt"});
    EXPECT_EQ(invalid.err, "velquor: f.txt: This is not a valid file for conversion !\n");
}

TEST_F(CountTest, AnAnswerThatReadsLikeALineOfItsOwnIsToldApart)
{
    // An answer "(empty)" beside an empty one; an answer of two lines.
    write("p.txt", "note=%28empty%29");
    // Prints the same answer text as p.txt; only the "kind" field tells the two apart in JSON
    // Lines.
    write("q.txt", "note=");
    write("r.txt", "note=two%0Alines");
    const ProgramRun jsonl = run({"--export", "jsonl", "--count", "note", "p.txt", "q.txt", "r.txt"});
    EXPECT_EQ(jsonl.out, "{\"question\":\"note\",\"answer\":\"(empty)\",\"files\":1,\"share\":0.3333}\n"
                         "{\"question\":\"note\",\"answer\":\"(empty)\",\"kind\":\"empty\",\"files\":1,\"share\":0.3333}\n"
                         "{\"question\":\"note\",\"answer\":\"two\\nlines\",\"files\":1,\"share\":0.3333}\n");
    const ProgramRun text = run({"--export", "text", "--count", "note", "r.txt"});
    // The line break is written as a backslash and an n, so that one answer stays on one line.
    EXPECT_EQ(text.out, "==> note <==\n      1 two\\nlines\n");
}

TEST_F(CountTest, NamesCannotBeCounted)
{
    const ProgramRun result = run({"--export", "names", "--count", "city", "."});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(result.err, "velquor: --count applies to --export text, csv and jsonl\n"
                          "Try 'velquor --help' for more information.\n");
}

TEST_F(CountTest, ManyThreadsCountWhatOneCounts)
{
    // Enough files for every thread to work: the lines and their ties come in the order of
    // the files whatever the threads.
    for (int i = 0; i < 3000; ++i)
        write(qPrintable(QStringLiteral("g%1.txt").arg(i, 5, 10, QLatin1Char('0'))),
              "city=" + QByteArray::number(i % 7 == 0 ? 0 : i % 13) + (i % 2 ? "&tea=a&tea=b" : "&tea=B"));
    const QStringList count = {"--export", "csv", "--count", "city", "--count", "tea", "."};
    const ProgramRun one = run(QStringList{"--jobs", "1"} + count);
    const ProgramRun many = run(QStringList{"--jobs", "8"} + count);
    EXPECT_EQ(one.exitCode, 0);
    // Guards against two short outputs that agree: city alone gives 13 numbers and four answers
    // from the fixture's files, 17 lines besides the header.
    EXPECT_GT(one.out.count('\n'), 15);
    EXPECT_EQ(many.out, one.out);
}

} // namespace
} // namespace velquor
