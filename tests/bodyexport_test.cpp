// The kinds of body through the program as a user runs it: a JSON body's null kept in JSON
// Lines, a URL's and a query string's fields in text, and a limit named where it refuses a file.

#include "printers.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velquor {
namespace {

const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);

class BodyExportTest : public ::testing::Test {
protected:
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
    write("j.txt", "{\"a\":\"x\",\"n\":null,\"e\":[]}");
    write("u.txt", "https://example.org/form?city=Oslo&zip=0150#top");
    write("q.txt", "?city=Bergen");
    const ProgramRun jsonl = run({"--export", "jsonl", "j.txt", "u.txt", "q.txt"});
    EXPECT_EQ(jsonl.out, "{\"file\": \"j.txt\", \"fields\": [[\"a\", \"x\"], [\"n\", null], [\"e\", \"\"]]}\n"
                         "{\"file\": \"u.txt\", \"fields\": [[\"city\", \"Oslo\"], [\"zip\", \"0150\"]]}\n"
                         "{\"file\": \"q.txt\", \"fields\": [[\"city\", \"Bergen\"]]}\n");
    EXPECT_EQ(jsonl.exitCode, 0);
    const ProgramRun text = run({"--export", "text", "--layout", "both", "u.txt"});
    EXPECT_EQ(text.out, "city    =    Oslo\r\nzip     =    0150\r\n");
}

TEST_F(BodyExportTest, ALimitThatRefusesAFileIsNamed)
{
    QByteArray fields;
    for (int i = 0; i <= 100000; ++i)
        fields += "q" + QByteArray::number(i) + "=a&";
    write("many.txt", fields);
    write("deep.txt", "{\"a\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}");
    write("plain.txt", "not a form");
    const ProgramRun result = run({"--export", "names", "--match", "a", "many.txt", "deep.txt", "plain.txt"});
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(result.exitCode, 1);
    const ProgramRun text = run({"--export", "text", "many.txt", "deep.txt", "plain.txt"});
    EXPECT_EQ(text.err, "velquor: many.txt: This is not a valid file for conversion ! (more than 100,000 fields)\n"
                        "velquor: deep.txt: This is not a valid file for conversion ! (more than 256 levels of nesting)\n"
                        "velquor: plain.txt: This is not a valid file for conversion !\n");
    EXPECT_EQ(text.exitCode, 1);
}

} // namespace
} // namespace velquor
