// The kinds of body through the program as a user runs it: a JSON body's null kept in JSON
// Lines, a URL's and a query string's fields in text, and a limit named where it refuses a file.

#include "printers.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velquor {
namespace {

// VELQUOR_PROGRAM has to be defined by the build as a string literal, since QStringLiteral accepts
// nothing else.
const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);

// GoogleTest builds a new fixture for each test, so each one starts with two empty temporary
// directories, which are removed when it ends. Files go into folder; home is handed to the program
// separately.
class BodyExportTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the calling test. The QFile closes and flushes
    // when it goes out of scope, so the bytes are on disk before run() starts the program.
    void write(const char *name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ProgramRun run(const QStringList &arguments) { return runProgram(kProgram, folder.path(), arguments, home.path()); }
    QTemporaryDir folder;
    QTemporaryDir home;
};

TEST_F(BodyExportTest, EachKindExportsItsFields)
{
    // Holds the three answers that must stay apart in JSON Lines: a string, a null and an empty
    // array.
    write("j.txt", "{\"a\":\"x\",\"n\":null,\"e\":[]}");
    write("u.txt", "https://example.org/form?city=Oslo&zip=0150#top");
    write("q.txt", "?city=Bergen");
    const ProgramRun jsonl = run({"--export", "jsonl", "j.txt", "u.txt", "q.txt"});
    // One object per line, in the order of the arguments. The null is written bare, while the
    // empty array becomes an empty string. There is no "files" member, as none of these bodies has
    // a file part.
    EXPECT_EQ(jsonl.out, "{\"file\": \"j.txt\", \"fields\": [[\"a\", \"x\"], [\"n\", null], [\"e\", \"\"]]}\n"
                         "{\"file\": \"u.txt\", \"fields\": [[\"city\", \"Oslo\"], [\"zip\", \"0150\"]]}\n"
                         "{\"file\": \"q.txt\", \"fields\": [[\"city\", \"Bergen\"]]}\n");
    EXPECT_EQ(jsonl.exitCode, 0);
    const ProgramRun text = run({"--export", "text", "--layout", "both", "u.txt"});
    EXPECT_EQ(text.out, "city    =    Oslo\r\nzip     =    0150\r\n");
}

TEST_F(BodyExportTest, AFilePartIsItsNameTypeAndSizeAndJsonLinesListsIt)
{
    write("m.txt", "--XyZ\r\nContent-Disposition: form-data; name=\"city\"\r\n\r\nOslo\r\n"
                   "--XyZ\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"a%22b.pdf\"\r\n"
                   "Content-Type: application/pdf\r\n\r\n0123456789\r\n--XyZ--\r\n");
    const ProgramRun jsonl = run({"--export", "jsonl", "m.txt"});
    // The file part appears twice: as a field with its summary text, and under "files" with name,
    // type and a size that is a plain number.
    EXPECT_EQ(jsonl.out, "{\"file\": \"m.txt\", \"fields\": [[\"city\", \"Oslo\"], "
                         "[\"cv\", \"a\\\"b.pdf (application/pdf, 10 bytes)\"]], "
                         "\"files\": [{\"field\": \"cv\", \"filename\": \"a\\\"b.pdf\", \"type\": \"application/pdf\", "
                         "\"size\": 10}]}\n");
    const ProgramRun names = run({"--export", "names", "--match", "0123456789", "m.txt"});
    EXPECT_EQ(names.exitCode, 1); // the file's bytes are not its text
    // The condition names only a piece of the answer, which reads a"b.pdf (application/pdf, 10
    // bytes), so a part of the text is enough to match.
    const ProgramRun found = run({"--export", "names", "--where", "cv=application/pdf", "m.txt"});
    EXPECT_EQ(found.out, "m.txt\n");
}

TEST_F(BodyExportTest, ALimitThatRefusesAFileIsNamed)
{
    QByteArray fields;
    // The loop includes 100000 itself, which makes 100,001 fields, one over the limit.
    for (int i = 0; i <= 100000; ++i)
        fields += "q" + QByteArray::number(i) + "=a&";
    write("many.txt", fields);
    // 300 arrays inside the object make 301 levels, over the 256 allowed.
    write("deep.txt", "{\"a\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}");
    write("plain.txt", "not a form");
    QByteArray headers = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n";
    // With the Content-Disposition line already there, 64 more make 65 header lines, one over the
    // limit.
    for (int i = 0; i < 64; ++i)
        headers += "X-Line: " + QByteArray::number(i) + "\r\n";
    write("parts.txt", headers + "\r\nx\r\n--b--\r\n");
    // The text "a" occurs in many.txt and deep.txt, yet neither is listed: a refused file matches
    // nothing.
    const ProgramRun result = run({"--export", "names", "--match", "a", "many.txt", "deep.txt", "plain.txt"});
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(result.exitCode, 1);
    const ProgramRun text = run({"--export", "text", "many.txt", "deep.txt", "parts.txt", "plain.txt"});
    // A limit adds its reason in brackets, whereas plain.txt, which simply has no field, gets the
    // bare message.
    EXPECT_EQ(text.err, "velquor: many.txt: This is not a valid file for conversion ! (more than 100,000 fields)\n"
                        "velquor: deep.txt: This is not a valid file for conversion ! (more than 256 levels of nesting)\n"
                        "velquor: parts.txt: This is not a valid file for conversion ! (more than 64 header lines in a part)\n"
                        "velquor: plain.txt: This is not a valid file for conversion !\n");
    EXPECT_EQ(text.exitCode, 1);
}

} // namespace
} // namespace velquor
