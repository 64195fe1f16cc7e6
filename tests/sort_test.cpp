// An export in the order of a question's answers: the program run as a user runs it, the
// order's rules in each direction and locale, and files that change between its two passes.

#include "export.h"
#include "printers.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velquor {
namespace {

const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);

class SortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Numbers, a number's look-alike that is text, text in two cases and with an accent,
        // an empty answer, a missing question, and a tie (b and i).
        for (const auto &[name, form] : std::vector<std::pair<const char *, QByteArray>>{
                 {"a.txt", "n=a&amount=1200"}, {"b.txt", "n=b&amount=95"},  {"c.txt", "n=c&amount=0150"},
                 {"d.txt", "n=d&amount="},     {"e.txt", "n=e"},            {"f.txt", "n=f&amount=%C3%A4pfel"},
                 {"g.txt", "n=g&amount=Apple"}, {"h.txt", "n=h&amount=-3.5"}, {"i.txt", "n=i&amount=95.0"},
                 {"j.txt", "n=j&amount=zebra"}})
            write(name, form);
    }
    void write(const char *name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The program in `locale`, as LC_ALL names it.
    ProgramRun run(const QStringList &arguments, const QString &locale = QStringLiteral("C"))
    {
        return runProgram(kProgram, folder.path(), arguments, home.path(),
                          QStringLiteral("LC_ALL=%1 exec \"$0\" \"$@\"").arg(locale));
    }
    QTemporaryDir folder;
    QTemporaryDir home;
};

TEST_F(SortTest, FilesComeInTheOrderOfTheirAnswersAsTheTableSortsThem)
{
    struct Case {
        QStringList arguments;
        const char *locale;
        QByteArray out;
    };
    const Case cases[] = {
        // Numbers by value, ties as listed; then text caselessly; empty, then missing, last.
        {{"--sort", "amount"}, "C", "h b i a c g j f d e"},
        {{"--sort", "-amount"}, "C", "f j g c a b i h d e"},
        // The locale's collation: ä sorts with a, before p.
        {{"--sort", "amount"}, "de_DE.UTF-8", "h b i a c f g j d e"},
        {{"--sort=amount", "--where", "amount>90"}, "C", "b i a"},
        {{"--sort", "nothing"}, "C", "a b c d e f g h i j"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString() + " in " + c.locale);
        const ProgramRun result =
            run(QStringList{"--export", "csv", "--fields", "n"} + c.arguments + QStringList{"."}, QString::fromLatin1(c.locale));
        QByteArray names;
        for (const QByteArray &line : result.out.split('\n').mid(1))
            if (!line.isEmpty())
                names += (names.isEmpty() ? "" : " ") + line.split(',').value(1).trimmed();
        EXPECT_EQ(names, c.out);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, QByteArray());
    }
}

TEST_F(SortTest, EveryFormatIsSortedAndTheSortIsAskedForPlainly)
{
    EXPECT_EQ(run({"--export", "names", "--sort", "amount", "a.txt", "b.txt", "h.txt"}).out, "h.txt\nb.txt\na.txt\n");
    const ProgramRun jsonl = run({"--export", "jsonl", "--fields", "amount", "--sort", "-amount", "a.txt", "b.txt"});
    EXPECT_EQ(jsonl.out, "{\"file\": \"a.txt\", \"fields\": [[\"amount\", \"1200\"]]}\n"
                         "{\"file\": \"b.txt\", \"fields\": [[\"amount\", \"95\"]]}\n");
    struct Case {
        QStringList arguments;
        QByteArray err;
    };
    const Case refused[] = {
        {{"--sort", "-"}, "velquor: --sort takes a QUESTION, not '-'\n"},
        {{"--sort", "amount", "--count", "n"}, "velquor: --sort and --count cannot be given together\n"},
        {{"--sort", "amount", "-"}, "velquor: --sort reads the files twice, and standard input can be read once\n"},
    };
    for (const Case &c : refused) {
        const ProgramRun result = run(QStringList{"--export", "text"} + c.arguments + QStringList{"."});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, c.err + "Try 'velquor --help' for more information.\n");
        EXPECT_EQ(result.out, QByteArray());
    }
}

TEST_F(SortTest, AFormsAttachmentsAreSavedOnceThoughItIsReadTwice)
{
    write("m.txt", "--b\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nz\r\n--b\r\nContent-Disposition: form-data; "
                   "name=\"cv\"; filename=\"cv.pdf\"\r\nContent-Type: application/pdf\r\n\r\nPDF\r\n--b--\r\n");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("up")));
    const ProgramRun result = run({"--export", "names", "--sort", "n", "--attachments", "up", "m.txt", "a.txt"});
    EXPECT_EQ(result.out, "a.txt\nm.txt\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("up/m.txt"))).entryList(QDir::Files), QStringList{QStringLiteral("cv.pdf")});
}

TEST_F(SortTest, StandardInputNamedInAListIsNamedNotSortedInPlaceOfAnother)
{
    write("list", QByteArray("b.txt\0-\0a.txt\0", 14));
    const ProgramRun result = runProgram(kProgram, folder.path(), {"--export", "names", "--sort", "amount", "--files0-from=list"},
                                         home.path(), QStringLiteral("printf 'amount=1' | \"$0\" \"$@\""));
    EXPECT_EQ(result.out, "b.txt\na.txt\n");
    EXPECT_EQ(result.err, "velquor: -: --sort reads the files twice, and standard input can be read once\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(SortTest, AFileThatChangesOrGoesBetweenThePassesIsNamedAndLeftOut)
{
    // The first pass tells of the invalid file last, once every other file has been read and
    // handed over (were it told of earlier, a thread might not have read c.txt yet, and its
    // going would be the first pass's to tell): then a.txt is rewritten and c.txt removed,
    // before the second pass reads them again.
    write("b0.txt", "not a form");
    QStringList problems;
    ExportOptions options;
    options.format = ExportFormat::Names;
    options.paths = {folder.path()};
    options.sortQuestion = "n";
    options.output = folder.filePath(QStringLiteral("out.txt"));
    options.threads = 4;
    const auto problem = [&](const QString &line) {
        problems.append(line);
        if (line.contains(QStringLiteral("b0.txt"))) {
            write("a.txt", "n=a&amount=other");
            QFile::remove(folder.filePath(QStringLiteral("c.txt")));
        }
    };
    // Sorted by n: a, c, then d.
    options.paths = {folder.filePath(QStringLiteral("a.txt")), folder.filePath(QStringLiteral("c.txt")),
                     folder.filePath(QStringLiteral("d.txt")), folder.filePath(QStringLiteral("b0.txt"))};
    EXPECT_EQ(exportFiles(options, {problem, {}}), kExitInvalidFiles);
    EXPECT_EQ(problems, (QStringList{folder.filePath(QStringLiteral("b0.txt")) + QStringLiteral(": This is not a valid file for conversion !"),
                                     folder.filePath(QStringLiteral("a.txt")) + QStringLiteral(": changed during the export"),
                                     folder.filePath(QStringLiteral("c.txt")) + QStringLiteral(": changed during the export")}));
    QFile out(options.output);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), (folder.filePath(QStringLiteral("d.txt")) + QLatin1Char('\n')).toUtf8());
}

} // namespace
} // namespace velquor
