// Exports gathered from many folders and machines, the program run as a user runs it: names
// that are no UTF-8 told apart and given back by their bytes, labels that say where each
// record was read, and only the files newer than a stamp.

#include "printers.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor {
namespace {

const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);

// Two names that read alike once their stray byte is shown as \xE9: a Latin-1 é, and the
// four characters \xE9 themselves.
const QByteArray kLatin1Name = "names/caf\xe9.txt";
const QByteArray kLiteralName = "names/caf\\xE9.txt";

class GatherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid() && home.isValid()); }
    // Names given as the file system's bytes, which QFile would take as text.
    void write(const QByteArray &name, const QByteArray &bytes)
    {
        const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
        const int slash = int(path.lastIndexOf('/'));
        ::mkdir(path.left(slash).constData(), 0755);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    // Sets the modification time of `name` to `seconds` after the epoch.
    void setModified(const QByteArray &name, qint64 seconds)
    {
        const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
        const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0) << name.constData();
    }
    ProgramRun run(const QStringList &arguments) { return runProgram(kProgram, folder.path(), arguments, home.path()); }
    void writeNames()
    {
        write(kLatin1Name, "a=1&b=2");
        write(kLiteralName, "a=3&file_bytes=x");
        write("names/plain.txt", "a=5");
    }
    QTemporaryDir folder;
    QTemporaryDir home;
};

TEST_F(GatherTest, NamesThatAreNoUtf8AreGivenByTheirBytesToo)
{
    writeNames();
    struct Case {
        QStringList arguments;
        QByteArray out;
    };
    // A name that is UTF-8 is written as it always was; a question named file_bytes gives
    // way to the column, as a question asked again does.
    const Case cases[] = {
        {{"--export", "jsonl", "names"},
         "{\"file\": \"names/caf\\\\xE9.txt\", \"file_bytes\": \"bmFtZXMvY2Fm6S50eHQ=\", \"fields\": [[\"a\", \"1\"], "
         "[\"b\", \"2\"]]}\n"
         "{\"file\": \"names/caf\\\\xE9.txt\", \"fields\": [[\"a\", \"3\"], [\"file_bytes\", \"x\"]]}\n"
         "{\"file\": \"names/plain.txt\", \"fields\": [[\"a\", \"5\"]]}\n"},
        {{"--export", "jsonl", "--file-bytes", "names/plain.txt"},
         "{\"file\": \"names/plain.txt\", \"file_bytes\": \"bmFtZXMvcGxhaW4udHh0\", \"fields\": [[\"a\", \"5\"]]}\n"},
        {{"--export", "csv", "names"},
         "file,file_bytes,a,b,file_bytes_2\r\n"
         "names/caf\\xE9.txt,bmFtZXMvY2Fm6S50eHQ=,1,2,\r\n"
         "names/caf\\xE9.txt,,3,,x\r\n"
         "names/plain.txt,,5,,\r\n"},
        {{"--export", "csv", "--file-bytes", "-j1", "names"},
         "file,file_bytes,a,b,file_bytes_2\r\n"
         "names/caf\\xE9.txt,bmFtZXMvY2Fm6S50eHQ=,1,2,\r\n"
         "names/caf\\xE9.txt,bmFtZXMvY2FmXHhFOS50eHQ=,3,,x\r\n"
         "names/plain.txt,bmFtZXMvcGxhaW4udHh0,5,,\r\n"},
        // Without such a name there is no such column, and the question keeps its name.
        {{"--export", "csv", "names/caf\\xE9.txt", "names/plain.txt"},
         "file,a,file_bytes\r\n"
         "names/caf\\xE9.txt,3,x\r\n"
         "names/plain.txt,5,\r\n"},
    };
    for (const Case &c : cases) {
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments.join(' ').toStdString() << result.err.constData();
        EXPECT_EQ(result.out, c.out) << c.arguments.join(' ').toStdString();
    }
}

// A column that comes first once rows stand under a header is made room for: in a file
// written straight and taken back, on standard output, on one thread and on many.
TEST_F(GatherTest, ABytesColumnFoundLateMovesTheRowsBeforeIt)
{
    write("late/a.txt", "a=5&q=%22x%2Cy%22");
    write("late/z\xe9.txt", "a=1&b=2");
    write("late/zz.txt", "a=7");
    const QByteArray expected = "label,file,file_bytes,a,q,b\r\n"
                                "\"m,1\",late/a.txt,,5,\"\"\"x,y\"\"\",\r\n"
                                "\"m,1\",late/z\\xE9.txt,bGF0ZS966S50eHQ=,1,,2\r\n"
                                "\"m,1\",late/zz.txt,,7,,\r\n";
    for (const char *jobs : {"-j1", "-j4"}) {
        const QStringList arguments = {"--export", "csv", "--label", "m,1", jobs, "late"};
        EXPECT_EQ(run(arguments).out, expected) << jobs;
        ASSERT_EQ(run(arguments + QStringList{"-o", "out.csv"}).exitCode, 0);
        QFile out(folder.filePath("out.csv"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), expected) << jobs << " -o";
    }
}

// Decoded, file_bytes opens the very file its record is of.
TEST_F(GatherTest, TheBytesGiveEachFileBack)
{
    writeNames();
    const ProgramRun result = run({"--export", "jsonl", "names"});
    ASSERT_EQ(result.exitCode, 0);
    QByteArrayList named;
    for (const QByteArray &line : result.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const QByteArray bytes = record.contains("file_bytes")
                                     ? QByteArray::fromBase64(record.value("file_bytes").toString().toLatin1())
                                     : record.value("file").toString().toUtf8();
        named.append(bytes);
        const QByteArray path = QFile::encodeName(folder.path()) + '/' + bytes;
        const int fd = ::open(path.constData(), O_RDONLY);
        ASSERT_GE(fd, 0) << bytes.constData();
        char first[4] = {};
        ASSERT_EQ(::read(fd, first, 3), 3);
        ::close(fd);
        // Each record's answer a is its own file's.
        EXPECT_EQ(QByteArray(first, 3), "a=" + record.value("fields").toArray().at(0).toArray().at(1).toString().toUtf8());
    }
    EXPECT_EQ(named, (QByteArrayList{kLatin1Name, kLiteralName, "names/plain.txt"}));
}

TEST_F(GatherTest, EveryRecordSaysItsLabel)
{
    write("one/a.txt", "a=1");
    write("two/a.txt", "a=2");
    write("two/b.txt", "b=3");
    const QByteArray host = QSysInfo::machineHostName().toUtf8().split('.').first();
    struct Case {
        QStringList arguments;
        QByteArray out;
    };
    const Case cases[] = {
        // A heading even for one file, the label before the path.
        {{"--export", "text", "--label", "east", "one/a.txt"}, "==> east:one/a.txt <==\r\na    =    1\r\n"},
        {{"--export", "text", "--label", "east", "two"},
         "==> east:two/a.txt <==\r\na    =    2\r\n\r\n==> east:two/b.txt <==\r\nb    =    3\r\n"},
        {{"--export", "jsonl", "--label=@host", "one"},
         "{\"label\": \"" + host + "\", \"file\": \"one/a.txt\", \"fields\": [[\"a\", \"1\"]]}\n"},
        {{"--export", "jsonl", "--label", "@@host", "one"},
         "{\"label\": \"@host\", \"file\": \"one/a.txt\", \"fields\": [[\"a\", \"1\"]]}\n"},
        // A question named label gives way, as file_bytes does.
        {{"--export", "csv", "--label", "=x", "--file-bytes", "one"},
         "label,file,file_bytes,a\r\n'=x,one/a.txt,b25lL2EudHh0,1\r\n"},
    };
    for (const Case &c : cases) {
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments.join(' ').toStdString() << result.err.constData();
        EXPECT_EQ(result.out, c.out) << c.arguments.join(' ').toStdString();
    }
    write("q.txt", "label=mine");
    EXPECT_EQ(run({"--export", "csv", "--label", "x", "q.txt"}).out, "label,file,label_2\r\nx,q.txt,mine\r\n");
}

// Two machines' exports, each of its own folder under its own label, gathered into one table.
TEST_F(GatherTest, TwoLabelsMakeOneGatheredTable)
{
    write("east/a.txt", "city=Oslo");
    write("west/a.txt", "city=Lima");
    const ProgramRun east = run({"--export", "jsonl", "--label", "east", "east"});
    const ProgramRun west = run({"--export", "jsonl", "--label", "west", "west"});
    EXPECT_EQ(east.out + west.out,
              "{\"label\": \"east\", \"file\": \"east/a.txt\", \"fields\": [[\"city\", \"Oslo\"]]}\n"
              "{\"label\": \"west\", \"file\": \"west/a.txt\", \"fields\": [[\"city\", \"Lima\"]]}\n");

    // The same path on two machines: the label tells the rows apart in a table that gathers both.
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "no sqlite3 to gather the CSV into";
    QDir(folder.path()).rename("west", "east2");
    for (const char *label : {"m1", "m2"}) {
        const QStringList arguments = {"--export", "csv", "--label", label, "east", "-o", QString("%1.csv").arg(label)};
        ASSERT_EQ(run(arguments).exitCode, 0);
    }
    QProcess gather;
    gather.setWorkingDirectory(folder.path());
    gather.start(sqlite, {":memory:", ".import --csv m1.csv t", ".import --csv --skip 1 m2.csv t",
                          "SELECT label, file, city FROM t ORDER BY label"});
    ASSERT_TRUE(gather.waitForFinished(60000));
    EXPECT_EQ(gather.readAllStandardOutput(), "m1|east/a.txt|Oslo\nm2|east/a.txt|Oslo\n");
}

TEST_F(GatherTest, OnlyFilesModifiedAfterTheStampAreExported)
{
    write("in/old.txt", "a=1");
    write("in/same.txt", "a=2");
    write("in/new.txt", "a=3");
    write("in/sub/new.txt", "a=4");
    write("stamp", "");
    setModified("in/old.txt", 1600000000);
    setModified("in/same.txt", 1700000000);
    setModified("stamp", 1700000000);
    setModified("in/new.txt", 1700000001);
    setModified("in/sub/new.txt", 1800000000);
    setModified("in/sub", 1600000000);
    setModified("in", 1600000000);
    struct Case {
        QStringList arguments;
        QByteArray out;
    };
    const Case cases[] = {
        // Strictly after, as find -newer: one of the same time is not.
        {{"--export", "names", "-r", "--newer", "stamp", "in"}, "in/new.txt\nin/sub/new.txt\n"},
        // A directory's time serves as a file's.
        {{"--export", "names", "--newer", "in/sub", "in"}, "in/new.txt\nin/same.txt\n"},
        {{"--export", "jsonl", "--newer", "stamp", "in/old.txt", "in/new.txt"},
         "{\"file\": \"in/new.txt\", \"fields\": [[\"a\", \"3\"]]}\n"},
        // Nothing newer: nothing to write, and nothing wrong.
        {{"--export", "jsonl", "--newer", "in/sub/new.txt", "in"}, ""},
    };
    for (const Case &c : cases) {
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments.join(' ').toStdString() << result.err.constData();
        EXPECT_EQ(result.out, c.out) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.err, "") << c.arguments.join(' ').toStdString();
    }
}

// One folder exported each day: the second run has nothing to say, and the third only what
// changed, however it changed.
TEST_F(GatherTest, SinceExportsWhatWasAddedOrChangedAndNamesWhatWent)
{
    write("f/1.txt", "a=1");
    write("f/2.txt", "a=2");
    write("f/3.txt", "a=3");
    write("f/4.txt", "a=4");
    setModified("f/2.txt", 1700000000);
    const QStringList since = {"--export", "jsonl", "--since", "state", "f"};
    ProgramRun first = run(since);
    EXPECT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(first.out, "{\"file\": \"f/1.txt\", \"fields\": [[\"a\", \"1\"]]}\n"
                         "{\"file\": \"f/2.txt\", \"fields\": [[\"a\", \"2\"]]}\n"
                         "{\"file\": \"f/3.txt\", \"fields\": [[\"a\", \"3\"]]}\n"
                         "{\"file\": \"f/4.txt\", \"fields\": [[\"a\", \"4\"]]}\n");
    const ProgramRun again = run(since);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");

    ASSERT_TRUE(QDir(folder.path()).rename("f/1.txt", "f/9.txt"));
    write("f/2.txt", "a=X"); // as long as it was, its time put back: its status change tells
    setModified("f/2.txt", 1700000000);
    ASSERT_TRUE(QFile::remove(folder.filePath("f/3.txt")));
    setModified("f/4.txt", 1800000000); // touched, its bytes the same
    write("f/5.txt", "a=5");
    const ProgramRun changed = run(since);
    EXPECT_EQ(changed.exitCode, 0);
    EXPECT_EQ(changed.out, "{\"file\": \"f/2.txt\", \"fields\": [[\"a\", \"X\"]]}\n"
                           "{\"file\": \"f/5.txt\", \"fields\": [[\"a\", \"5\"]]}\n"
                           "{\"file\": \"f/9.txt\", \"fields\": [[\"a\", \"1\"]]}\n"
                           "{\"file\": \"f/1.txt\", \"removed\": true}\n"
                           "{\"file\": \"f/3.txt\", \"removed\": true}\n");
    EXPECT_EQ(changed.err, "velquor: 2 removed since the last run\n");
    EXPECT_EQ(run(since).out, "");
}

// The state is replaced only once the export is whole: a run whose output could not be
// written leaves it as it was, and the next run exports the same files again.
TEST_F(GatherTest, SinceAfterARunThatFailedExportsTheSameAgain)
{
    write("f/1.txt", "a=1");
    const QStringList since = {"--export", "jsonl", "--since", "state", "f"};
    ASSERT_EQ(run(since).exitCode, 0);
    write("f/2.txt", "a=2");
    const ProgramRun full = run(since + QStringList{"-o", "/dev/full"});
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err, "velquor: /dev/full: No space left on device\n");
    EXPECT_EQ(run(since).out, "{\"file\": \"f/2.txt\", \"fields\": [[\"a\", \"2\"]]}\n");
}

TEST_F(GatherTest, SinceWithOtherPathsOrOptionsExportsEverythingAgain)
{
    write("f/1.txt", "a=1&b=2");
    write("f/2.txt", "a=3");
    ASSERT_EQ(run({"--export", "jsonl", "--since", "state", "f"}).exitCode, 0);
    const QStringList chosen = {"--export", "jsonl", "--since", "state", "--fields", "b", "f"};
    const ProgramRun other = run(chosen);
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.out, "{\"file\": \"f/1.txt\", \"fields\": [[\"b\", \"2\"]]}\n"
                         "{\"file\": \"f/2.txt\", \"fields\": []}\n");
    EXPECT_EQ(other.err, "velquor: state: the last run was of other paths or options: every file is exported\n");
    // Where it goes and on how many threads are the same run.
    const ProgramRun same = run(chosen + QStringList{"-j2", "-o", "-"});
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(run({"--export", "jsonl", "--since", "state", "f/1.txt"}).out,
              "{\"file\": \"f/1.txt\", \"fields\": [[\"a\", \"1\"], [\"b\", \"2\"]]}\n");
    // A file named twice is one file of the state.
    const QStringList twice = {"--export", "names", "--since", "state", "f", "f"};
    EXPECT_EQ(run(twice).out, "f/1.txt\nf/2.txt\nf/1.txt\nf/2.txt\n");
    EXPECT_EQ(run(twice).out, "");
    // A state that this program did not write compares with nothing.
    QFile state(folder.filePath("state"));
    ASSERT_TRUE(state.open(QIODevice::Append));
    state.write("Zi8xLnR4dA== 1 2 3 4 5 not-a-hash\n");
    state.close();
    const ProgramRun tampered = run(twice);
    EXPECT_EQ(tampered.out, "f/1.txt\nf/2.txt\nf/1.txt\nf/2.txt\n");
    EXPECT_EQ(tampered.err, "velquor: state: the last run was of other paths or options: every file is exported\n");
}

TEST_F(GatherTest, SinceStateIsTheRunsOwn)
{
    write("f/1.txt", "a=1");
    // Another run holds it: this one exports nothing.
    const QByteArray state = QFile::encodeName(folder.filePath("state"));
    const int held = ::open(state.constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const ProgramRun busy = run({"--export", "jsonl", "--since", "state", "f"});
    EXPECT_EQ(busy.exitCode, 2);
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(busy.err, "velquor: state: held by another run of the export\n");
    ::close(held);
    // Kept in the folder it exports, it is no file of the export; it is not its output either.
    const QStringList inside = {"--export", "jsonl", "--since", "f/state", "f"};
    const ProgramRun first = run(inside);
    EXPECT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(first.out, "{\"file\": \"f/1.txt\", \"fields\": [[\"a\", \"1\"]]}\n");
    EXPECT_EQ(run(inside).out, "");
    const ProgramRun output = run({"--export", "jsonl", "--since", "out", "-o", "out", "f"});
    EXPECT_EQ(output.exitCode, 2);
    EXPECT_EQ(output.err, "velquor: out: is also the state of the export\n");
}

TEST_F(GatherTest, WhatCannotBeDoneIsRefused)
{
    write("a.txt", "a=1");
    struct Case {
        QStringList arguments;
        QByteArray err;
    };
    const QByteArray tryHelp = "Try 'velquor --help' for more information.\n";
    const Case cases[] = {
        {{"--export", "jsonl", "--newer", "gone\x01", "a.txt"}, "velquor: gone\\x01: No such file or directory\n"},
        {{"--export", "names", "--label", "x", "a.txt"}, "velquor: --label applies to --export text, csv and jsonl\n" + tryHelp},
        {{"--export", "csv", "--label", "@x", "a.txt"},
         "velquor: --label takes TEXT, @host or @@TEXT (the text @TEXT), not '@x'\n" + tryHelp},
        {{"--export", "csv", "--label", "x", "--count", "a", "a.txt"},
         "velquor: --label and --count cannot be given together\n" + tryHelp},
        {{"--export", "text", "--file-bytes", "a.txt"}, "velquor: --file-bytes applies to --export csv and jsonl\n" + tryHelp},
        {{"--export", "jsonl", "--file-bytes", "--count", "a", "a.txt"},
         "velquor: --file-bytes and --count cannot be given together\n" + tryHelp},
        {{"--label", "x", "a.txt"}, "velquor: --label is an option of --export\n" + tryHelp},
        {{"--export", "jsonl", "--since", "state", "--sort", "a", "a.txt"},
         "velquor: --since and --sort cannot be given together\n" + tryHelp},
    };
    for (const Case &c : cases) {
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.out, "") << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.err, c.err) << c.arguments.join(' ').toStdString();
    }
}

} // namespace
} // namespace velquor
