// The program's command line and its headless export: the built program run without a display,
// and the export itself run in this process where its threads must be driven hard.

#include "commandline.h"
#include "csv.h"
#include "export.h"
#include "formats.h"
#include "optiontable.h"
#include "programrun.h"
#include "progress.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <string>
#include <tuple>
#include <vector>

namespace velquor {
namespace {

const QString kProgram = QStringLiteral(VELQUOR_PROGRAM);
const QString kTests = QStringLiteral(VELQUOR_TESTS_DIR);

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Whether `done` comes true within `ms`, looked at every few milliseconds: for what another
// process does, which sends no signal here.
template <typename Done> bool waitFor(Done done, int ms)
{
    for (const QDeadlineTimer deadline(ms); !done();) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The program run from the tests' folder with no display at all, and settings of its own.
ProgramRun runProgram(const QStringList &arguments, const QString &settingsHome, const QString &shell = {})
{
    return velquor::runProgram(kProgram, kTests, arguments, settingsHome, shell);
}

TEST(CommandLine, ProgramAnswersEachCommandLine)
{
    QTemporaryDir home;
    const QByteArray invalid = "velquor: exports/e-invalid.txt: This is not a valid file for conversion !\n";
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray out; ///< exactly, or with a trailing '*' as its start
        QByteArray err; ///< exactly
        QString shell = {}; ///< a shell line to run the program through (see runProgram)
    };
    const QByteArray hint = "Try 'velquor --help' for more information.\n";
    const QByteArray nested = "{\"file\": \"exports/sub/f-nested.txt\", \"fields\": [[\"name\", \"Nested\"], [\"city\", \"Oslo\"]]}\n";
    const QByteArray fullOutput = "velquor: standard output: No space left on device\n";
    const QString toFull = QStringLiteral("exec \"$0\" \"$@\" > /dev/full");
    const QString closedOutput = QStringLiteral("exec \"$0\" \"$@\" >&-");
    // No thread beyond the first may be made: a limit of one process for the user (root is
    // held to no such limit, so root runs it as nobody, from a copy of the program and the
    // folder in a place nobody can reach wherever this tree lies). The leak checker of a
    // sanitized build needs a thread of its own, and is left out.
    const QString limited = QStringLiteral("bash -c 'ulimit -u 1; exec \"$0\" \"$@\"'");
    const QString noThreads =
        ::geteuid() != 0
            ? QStringLiteral("ASAN_OPTIONS=detect_leaks=0 exec %1 \"$0\" \"$@\"").arg(limited)
            : QStringLiteral("d=$(mktemp -d) && chmod 755 \"$d\" && cp \"$0\" \"$d/velquor\" && mkdir \"$d/exports\" && "
                             "cp -r exports/sub \"$d/exports/\" && chmod -R a+rX \"$d\" && cd \"$d\" && "
                             "ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 --regid=65534 --clear-groups %1 "
                             "\"$d/velquor\" \"$@\"; s=$?; cd / && rm -rf \"$d\"; exit $s")
                  .arg(limited);
    const std::vector<Case> cases = {
        {{"--version"}, 0, "velquor 1.2\n", ""},
        {{"--version", "extra"}, 2, "", "velquor: extra operand 'extra'\n" + hint},
        {{"--export", "csv", "--layout", "answers", "exports"}, 2, "", "velquor: --layout applies to --export text only\n" + hint},
        {{"--export", "jsonl", "--layout", "both", "exports"}, 2, "", "velquor: --layout applies to --export text only\n" + hint},
        {{"--help"}, 0, "Usage: *", ""},
        // Options read as GNU getopt_long reads them, in its words.
        {{"--bogus"}, 2, "", "velquor: unrecognized option '--bogus'\n" + hint},
        {{"--frobnicate=3", "exports"}, 2, "", "velquor: unrecognized option '--frobnicate=3'\n" + hint},
        {{"-x.txt"}, 2, "", "velquor: invalid option -- 'x'\n" + hint},
        {{"--f=x"}, 2, "", "velquor: option '--f=x' is ambiguous; possibilities: '--fields' '--field' '--file-bytes' "
                           "'--files-from' '--files0-from'\n" + hint},
        {{"--export"}, 2, "", "velquor: option '--export' requires an argument\n" + hint},
        {{"--export", "text", "-j"}, 2, "", "velquor: option requires an argument -- 'j'\n" + hint},
        {{"--export", "text", "--recursive=yes", "exports"}, 2, "", "velquor: option '--recursive' doesn't allow an argument\n" + hint},
        {{"-V"}, 0, "velquor 1.2\n", ""},
        // Once an export is asked for anywhere, the window toolkit's options are unknown ones:
        // none takes the path after it.
        {{"--export", "csv", "-display", "exports/a-simple.txt"}, 2, "", "velquor: invalid option -- 'd'\n" + hint},
        {{"--display", ":0", "--export", "csv", "exports/a-simple.txt"}, 2, "",
         "velquor: unrecognized option '--display'\n" + hint},
        {{"--export", "csv", "-style", "x", "exports/a-simple.txt"}, 2, "", "velquor: invalid option -- 's'\n" + hint},
        {{"-platform", "offscreen", "exports/a-simple.txt", "--exp=jsonl"}, 2, "", "velquor: invalid option -- 'p'\n" + hint},
        // One file's row goes straight to standard output, which cannot take back what it got.
        {{"--export", "csv", "exports/c-twice.txt"}, 0, "file,name,name_2,colour\r\nexports/c-twice.txt,Kim,Lee,red\r\n", ""},
        {{"--vers"}, 0, "velquor 1.2\n", ""},                                 // an unambiguous abbreviation
        {{"--exp=names", "exports", "-r0", "--wh", "NAME=lee"}, 0, QByteArray("exports/c-twice.txt\0", 20), ""}, // grouped, after the operand
        {{"--exp", "names", "--", "-r"}, 2, "", "velquor: -r: No such file or directory\n"},  // -- ends the options
        {{"missing.txt"}, 2, "", "velquor: missing.txt: No such file or directory\n"},
        {{"exports/a-simple.txt", "exports/c-twice.txt"}, 2, "", "velquor: the window opens one file at a time\n" + hint},
        {{"--layout", "answers", "exports/a-simple.txt"}, 2, "", "velquor: --layout is an option of --export\n" + hint},
        {{"--export", "xml", "exports"}, 2, "",
         "velquor: invalid argument 'xml' for '--export'\nValid arguments are:\n  - 'text'\n  - 'csv'\n  - 'jsonl'\n"
         "  - 'names'\n" + hint},
        {{"--export", "text"}, 2, "", "velquor: --export needs a file or a directory\n" + hint},
        // A path that cannot be read is named, and the rest is exported, as cat does.
        {{"--export", "jsonl", "exports/sub", "missing", "exports/sub/f-nested.txt"}, 1, nested + nested,
         "velquor: missing: No such file or directory\n"},
        {{"--export", "jsonl", "--files0-from=-"}, 1, nested + nested,
         "velquor: gone.txt: No such file or directory\n",
         QStringLiteral("printf 'exports/sub/f-nested.txt\\0gone.txt\\0exports/sub/f-nested.txt\\0' | exec \"$0\" \"$@\"")},
        {{"--export", "jsonl", QString(5000, QLatin1Char('a')), "exports/sub"}, 1, nested,
         "velquor: " + QByteArray(5000, 'a') + ": File name too long\n"},
        // Where nothing given could be read, nothing is written: not a header to standard
        // output, and OUT keeps its bytes. An empty folder or list is an empty export.
        {{"--export", "csv", "missing.txt"}, 2, "", "velquor: missing.txt: No such file or directory\n"},
        {{"--export", "csv", "--match", "x", "missing.txt", "gone"}, 2, "",
         "velquor: missing.txt: No such file or directory\nvelquor: gone: No such file or directory\n"},
        {{"--export", "csv", "-o", "out.csv", "missing.txt"}, 2, "precious\n",
         "velquor: missing.txt: No such file or directory\n",
         QStringLiteral("cd \"$HOME\" && printf 'precious\\n' > out.csv && \"$0\" \"$@\"; s=$?; cat out.csv; exit $s")},
        {{"--export", "names", "--files0-from=-"}, 2, "", "velquor: -:1: invalid zero-length file name\n",
         QStringLiteral("printf '\\0' | exec \"$0\" \"$@\"")},
        {{"--export", "csv"}, 0, "file\r\n", "",
         QStringLiteral("mkdir -p \"$HOME/empty\" && exec \"$0\" \"$@\" \"$HOME/empty\"")},
        {{"--export", "csv", "--files-from=/dev/null"}, 0, "file\r\n", ""},
        {{"--export", "csv", "missing.txt"}, 1, "file\r\n", "velquor: missing.txt: No such file or directory\n",
         QStringLiteral("mkdir -p \"$HOME/empty\" && exec \"$0\" \"$@\" \"$HOME/empty\"")},
        // A list is read as a stream: an empty name is named by its place and skipped, the NUL
        // that ends the last name ends no name, a name too long is skipped whole.
        {{"--export", "jsonl", "--files0-from=-"}, 1, nested + nested,
         "velquor: -:2: invalid zero-length file name\nvelquor: -:3: File name too long\n",
         QStringLiteral("{ printf 'exports/sub/f-nested.txt\\0\\0'; head -c 300000 /dev/zero | tr '\\0' a; "
                        "printf '\\0exports/sub/f-nested.txt\\0'; } | exec \"$0\" \"$@\"")},
        {{"--export", "jsonl", "--files-from=-"}, 0, nested + nested, "",
         QStringLiteral("printf '\\nexports/sub/f-nested.txt\\n\\nexports/sub/f-nested.txt' | exec \"$0\" \"$@\"")},
        // The output is never a file the export reads: not the list either, and a link to
        // nothing stays as it is.
        {{"--export", "jsonl"}, 2, "x\n", "velquor: l: is also the list of paths to export\n",
         QStringLiteral("cd \"$HOME\" && printf 'x\\n' > l && \"$0\" \"$@\" --files-from=l -o l; s=$?; cat l; exit $s")},
        {{"--export", "jsonl"}, 2, "nowhere\n", "velquor: dangling: a link to nothing, kept as it is\n",
         QStringLiteral("ln -sf nowhere \"$HOME/dangling\" && \"$0\" \"$@\" -o \"$HOME/dangling\" exports/sub 2>\"$HOME/err\"; "
                        "s=$?; sed \"s|$HOME/||\" \"$HOME/err\" >&2; readlink \"$HOME/dangling\"; exit $s")},
        // Names reach the terminal with their control characters shown, not run.
        {{"--export", "jsonl", QString::fromUtf8("gone\x1B]0;title\x07\r\xC2\x9B.txt")}, 2, "",
         "velquor: gone\\x1B]0;title\\x07\\x0D\\x9B.txt: No such file or directory\n"},
        // A full temporary folder is the temporary folder's problem, not standard output's.
        // (Rows past what is held in memory go to the scratch file: three forms of 12 MB.)
        {{"--export", "csv"}, 2, "", "velquor: the temporary folder TMP: File too large\n",
         QStringLiteral("export TMPDIR=\"$HOME\"; mkdir -p \"$HOME/big\"; for n in 1 2 3; do { printf q=; "
                        "head -c 12000000 /dev/zero | tr '\\0' x; } > \"$HOME/big/$n.txt\"; done; trap '' XFSZ; "
                        "ulimit -f 0; \"$0\" \"$@\" \"$HOME/big\" 2>&1 >/dev/null | sed \"s|$HOME|TMP|\" >&2; "
                        "rm -r \"$HOME/big\"; exit 2")},
        {{"--export", "text", "-j", "0", "exports"}, 2, "", "velquor: --jobs takes a number of threads, not '0'\n" + hint},
        {{"--export", "text", "--case", "title", "exports"}, 2, "",
         "velquor: invalid argument 'title' for '--case'\nValid arguments are:\n  - 'mixed'\n  - 'upper'\n  - 'lower'\n" + hint},
        // A device or a pipe as OUT is written as the stream it is (a pipe once its reader
        // opens it, CSV spooled as into any pipe); any other kind that is no regular file is
        // refused and left as it was.
        {{"--export", "text", "-o", "/dev/null", "exports/a-simple.txt"}, 0, "", ""},
        {{"--export", "csv", "-o", "/dev/full", "exports/a-simple.txt"}, 2, "",
         "velquor: /dev/full: No space left on device\n"},
        {{"--export", "csv", "exports/c-twice.txt", "exports/sub/f-nested.txt"}, 0,
         "file,name,name_2,colour,city\r\nexports/c-twice.txt,Kim,Lee,red,\r\nexports/sub/f-nested.txt,Nested,,,Oslo\r\n"
         "pipe\n", "",
         QStringLiteral("mkfifo \"$HOME/pipe\" && { { sleep 0.2; cat \"$HOME/pipe\"; } & \"$0\" \"$@\" -o \"$HOME/pipe\"; "
                        "s=$?; wait; [ -p \"$HOME/pipe\" ] && ls -A \"$HOME\" | grep pipe; rm \"$HOME/pipe\"; exit $s; }")},
        {{"--export", "csv", "exports/a-simple.txt"}, 2, "d\n", "velquor: d: Not a regular file\n",
         QStringLiteral("mkdir \"$HOME/d\" && \"$0\" \"$@\" -o \"$HOME/d\" 2>\"$HOME/err\"; s=$?; sed \"s|$HOME/||\" \"$HOME/err\" >&2; "
                        "[ -d \"$HOME/d\" ] && ls -A \"$HOME/d\" | wc -l | grep -q '^0$' && echo d; rmdir \"$HOME/d\"; exit $s")},
        {{"--export", "csv", "exports/a-simple.txt"}, 2, "s\n", "velquor: s: Not a regular file\n",
         QStringLiteral("python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \"$HOME/s\" && "
                        "\"$0\" \"$@\" -o \"$HOME/s\" 2>\"$HOME/err\"; s=$?; sed \"s|$HOME/||\" \"$HOME/err\" >&2; "
                        "[ -S \"$HOME/s\" ] && echo s; rm \"$HOME/s\"; exit $s")},
        {{"--export", "text", "-o", "exports/./a-simple.txt", "exports/a-simple.txt"}, 2, "",
         "velquor: exports/./a-simple.txt: is also a file to export\n"},
        // One file: its text exactly as the window copies it, in the stored settings (defaults).
        {{"--export", "text", "exports/a-simple.txt"}, 0,
         "name      =    Ann Smith\r\ne-mail    =    ann@example.org\r\ncity      =    Paris\r\n", ""},
        {{"--export", "text", "--layout", "answers", "--case", "upper", "exports/c-twice.txt"}, 0,
         "KIM\r\nLEE\r\nRED\r\n", ""},
        // Several: a heading before each, a blank line between; the invalid file named and skipped.
        {{"--export", "text", "--layout", "answers", "exports/c-twice.txt", "exports/e-invalid.txt",
          "exports/sub/f-nested.txt"},
         1, "==> exports/c-twice.txt <==\r\nKim\r\nLee\r\nred\r\n\r\n==> exports/sub/f-nested.txt <==\r\nNested\r\nOslo\r\n",
         invalid},
        // The first text written goes without the blank line, whichever file it comes from.
        {{"--export", "text", "--layout", "answers", "exports/e-invalid.txt", "exports/c-twice.txt",
          "exports/sub/f-nested.txt"},
         1, "==> exports/c-twice.txt <==\r\nKim\r\nLee\r\nred\r\n\r\n==> exports/sub/f-nested.txt <==\r\nNested\r\nOslo\r\n",
         invalid},
        {{"--export", "text", "--layout", "answers", "--match", "oslo", "exports/c-twice.txt", "exports/sub/f-nested.txt"},
         0, "==> exports/sub/f-nested.txt <==\r\nNested\r\nOslo\r\n", ""},
        {{"--export", "jsonl", "-j2", "--case", "lower", "exports/sub"}, 0,
         "{\"file\": \"exports/sub/f-nested.txt\", \"fields\": [[\"name\", \"nested\"], [\"city\", \"oslo\"]]}\n", ""},
        // Standard output that takes nothing, of every format and size, is a failure.
        {{"--export", "jsonl", "exports/a-simple.txt"}, 2, "", fullOutput, toFull},
        {{"--export", "csv", "exports/a-simple.txt"}, 2, "", fullOutput, toFull},
        {{"--export", "text", "-r", "exports"}, 2, "", invalid + fullOutput, toFull},
        {{"--help"}, 2, "", fullOutput, toFull},
        {{"--export", "jsonl", "exports/a-simple.txt"}, 2, "", "velquor: standard output: Bad file descriptor\n", closedOutput},
        // More threads than can help run at what can; none of them aborts.
        {{"--export", "jsonl", "-j", "100000", "exports/sub"}, 0, "{\"file\": *", ""},
        {{"--export", "jsonl", "-j", "2147483647", "exports/sub"}, 0, "{\"file\": *", ""},
        {{"--export", "jsonl", "-j", "8", "exports/sub"}, 0, "{\"file\": *", "", noThreads},
        // Standard input as a form, standard output named as the output, lists of paths.
        {{"--export", "jsonl", "-", "-o", "-"}, 0,
         "{\"file\": \"-\", \"fields\": [[\"name\", \"Nested\"], [\"city\", \"Oslo\"]]}\n", "",
         QStringLiteral("exec \"$0\" \"$@\" < exports/sub/f-nested.txt")},
        {{"--export", "csv", "--files0-from=-"}, 0,
         "file,name,city,e-mail\r\nexports/sub/f-nested.txt,Nested,Oslo,\r\n"
         "exports/a-simple.txt,Ann Smith,Paris,ann@example.org\r\n", "",
         QStringLiteral("printf 'exports/sub/f-nested.txt\\0exports/a-simple.txt\\0' | exec \"$0\" \"$@\"")},
        {{"--export", "jsonl", "--files-from=-"}, 1, "", invalid,
         QStringLiteral("printf 'exports/e-invalid.txt\\n' | exec \"$0\" \"$@\"")},
        {{"--export", "jsonl", "--files-from=-"}, 1, nested,
         "velquor: -:1: a list read from standard input cannot name standard input as '-'\n",
         QStringLiteral("printf -- '-\\nexports/sub/f-nested.txt\\n' | exec \"$0\" \"$@\"")},
        {{"--export", "jsonl", "--files-from=missing.list"}, 2, "", "velquor: missing.list: No such file or directory\n"},
        {{"--export", "jsonl", "--files-from=x", "exports"}, 2, "",
         "velquor: paths to export cannot be named beside a list of them: 'exports'\n" + hint},
        // Kept by what they say: names as grep -l gives them, with grep's status where asked; every format
        // keeps the same files, and a CSV header names their questions only.
        {{"--export", "names", "-r", "exports"}, 1,
         "exports/a-simple.txt\nexports/B-quotes.txt\nexports/c-twice.txt\nexports/d-accents.txt\nexports/sub/f-nested.txt\n", ""},
        {{"--export", "names", "--match", "OSLO", "-r", "exports"}, 0, "exports/sub/f-nested.txt\n", ""},
        {{"--export", "names", "-0", "--where", "CITY=par", "-r", "exports"}, 0, QByteArray("exports/a-simple.txt\0", 21), ""},
        {{"--export", "names", "--match", "nowhere", "exports"}, 1, "", ""},
        {{"--export", "names", "--match", "ann", "exports", "gone"}, 2, "exports/a-simple.txt\n",
         "velquor: gone: No such file or directory\n"},
        {{"--export", "csv", "--match", "nested", "-r", "exports"}, 0, "file,name,city\r\nexports/sub/f-nested.txt,Nested,Oslo\r\n",
         invalid},
        {{"--export", "jsonl", "--where", "city=oslo", "--match", "NEST", "exports/sub"}, 0, nested, ""},
        // A text is read from the argument's bytes as a field is: UTF-8, else Windows-1252, the
        // question and the text of --where each on its own; then letter case is folded.
        {{"--export", "names", "-r", "exports"}, 0, "exports/d-accents.txt\n", "",
         QStringLiteral("exec \"$0\" \"$@\" --match \"$(printf 'K\\366LN')\"")},
        {{"--export", "names", "-r", "exports"}, 0, "exports/d-accents.txt\n", "",
         QStringLiteral("exec \"$0\" \"$@\" --where \"$(printf 'PR\\311NOM=\\303\\211lo')\"")},
        {{"--export", "names", "-r", "exports"}, 0, "exports/d-accents.txt\n", "",
         QStringLiteral("exec \"$0\" \"$@\" --where \"$(printf 'pr\\303\\251nom=\\311LODIE')\"")},
        {{"--export", "names", "--match", QString::fromUtf8("\xE1\xBA\x9E")}, 0, "-\n", "",
         QStringLiteral("printf 'q=stra%%C3%%9Fe' | exec \"$0\" \"$@\" -")},
        {{"--export", "names", "--match", "ss"}, 1, "", "", QStringLiteral("printf 'q=stra%%C3%%9Fe' | exec \"$0\" \"$@\" -")},
        {{"--export", "jsonl", "--where", "city", "exports"}, 2, "",
         "velquor: --where takes QUESTION=TEXT, QUESTION==TEXT, QUESTION<NUMBER, QUESTION>NUMBER or !QUESTION, not "
         "'city'\n" + hint},
        {{"--export", "text", "-0", "exports"}, 2, "", "velquor: --null is an option of --export names\n" + hint},
        {{"--match", "x", "exports/a-simple.txt"}, 2, "", "velquor: --match is an option of --export\n" + hint},
        // A cell that a spreadsheet would run as a formula is written after a quote, unless asked
        // not to be; a number is one, negative or not.
        {{"--export", "csv", "-"}, 0,
         "file,eq,plus,minus,number,at,tab,signed,nul\r\n-,'=1+2,'+x,'-x,-5,'@SUM(A1),'\tt,+1.5e3,'" +
             QByteArray("\0=HYPERLINK(1)", 14) + "\r\n", "",
         QStringLiteral("printf 'eq=%%3D1%%2B2&plus=%%2Bx&minus=-x&number=-5&at=@SUM(A1)&tab=%%09t&signed=%%2B1.5e3"
                        "&nul=%%00%%3DHYPERLINK(1)' | exec \"$0\" \"$@\"")},
        {{"--export", "csv", "--csv-formulas=keep", "-"}, 0, "file,eq\r\n-,=1+2\r\n", "",
         QStringLiteral("printf 'eq=%%3D1%%2B2' | exec \"$0\" \"$@\"")},
        {{"--export", "csv", "--csv-formulas=run", "-"}, 2, "",
         "velquor: invalid argument 'run' for '--csv-formulas'\nValid arguments are:\n  - 'escape'\n  - 'keep'\n" + hint},
        // The window needs a display; without one it says what to do.
        {{"exports/a-simple.txt"}, 2, "",
         "velquor: cannot open the display: set DISPLAY (or WAYLAND_DISPLAY) to the display to use; --export needs none\n"},
        // A display that cannot be opened is named, not a reason to abort.
        {{"exports/a-simple.txt"}, 2, "", "velquor: cannot open the display :999\n",
         QStringLiteral("DISPLAY=:999 exec \"$0\" \"$@\"")},
        {{"exports/a-simple.txt"}, 2, "", "velquor: cannot open the display garbage\n",
         QStringLiteral("DISPLAY=garbage exec \"$0\" \"$@\"")},
        {{"exports/a-simple.txt"}, 2, "", "velquor: cannot open the display wayland-99\n",
         QStringLiteral("WAYLAND_DISPLAY=wayland-99 exec \"$0\" \"$@\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(c.arguments, home.path(), c.shell);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.out.endsWith('*'))
            EXPECT_TRUE(run.out.startsWith(c.out.chopped(1))) << run.out.toStdString();
        else
            EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CommandLine, WhereKeepsTheFilesEachTermAsksFor)
{
    // A checkbox group, a postcode-like number that is text, -0, an answer empty and one
    // holding =, an answer longer than a double holds, and a file without the city.
    QTemporaryDir home;
    QTemporaryDir dir;
    const std::pair<const char *, QByteArray> files[] = {
        {"a.txt", "city=Oslo&age=42&interest=tea&interest=Coffee"},
        {"b.txt", "city=Oslofjord&age=0150&eq=x%3Dy"},
        {"c.txt", "city=&age=-0&eq="},
        {"d.txt", "name=Dee&age=12345678901234567890.5"},
    };
    for (const auto &[name, bytes] : files)
        writeFile(dir.filePath(QString::fromUtf8(name)), bytes);
    const QByteArray hint = "Try 'velquor --help' for more information.\n";
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray out; ///< the names kept, each on a line
        QByteArray err;
    };
    const std::vector<Case> cases = {
        {{"--where", "CITY==oslo"}, 0, "a\n", ""},
        {{"--where", "city=oslo"}, 0, "a\nb\n", ""},
        {{"--where", "city=="}, 0, "c\n", ""},
        {{"--where", "!city"}, 0, "d\n", ""},
        {{"--where", "!age"}, 1, "", ""},
        {{"--where", "age>41"}, 0, "a\nd\n", ""}, // 0150 is text
        {{"--where", "age<0.5"}, 0, "c\n", ""},
        {{"--where", "age>-0.001", "--where", "age<0.001"}, 0, "c\n", ""},
        {{"--where", "age<0"}, 1, "", ""}, // -0 is no less than 0
        {{"--where", "age>12345678901234567890"}, 0, "d\n", ""},
        {{"--where", "age<12345678901234567890.49"}, 0, "a\nc\n", ""},
        {{"--where", "interest==COFFEE"}, 0, "a\n", ""}, // any answer of the group
        {{"--where", "interest==tea", "--where", "city==oslo"}, 0, "a\n", ""},
        // eq== asks for an empty answer now; --match still finds an answer holding =.
        {{"--where", "eq=="}, 0, "c\n", ""},
        {{"--where", "eq="}, 0, "b\nc\n", ""},
        {{"--match", "="}, 0, "b\n", ""},
        // A comparison with no number is a mistake in the command, not a file that says no.
        {{"--where", "age>1e3"}, 2, "", "velquor: --where takes a number after '>' ([+-]DIGITS[.DIGITS]), not '1e3'\n" + hint},
        {{"--where", "age<0150"}, 2, "", "velquor: --where takes a number after '<' ([+-]DIGITS[.DIGITS]), not '0150'\n" + hint},
        {{"--where", "age>"}, 2, "", "velquor: --where takes a number after '>' ([+-]DIGITS[.DIGITS]), not ''\n" + hint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(QStringList{"--export", "names"} + c.arguments + QStringList{dir.path()}, home.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        QByteArray names = run.out;
        names.replace(QFile::encodeName(dir.path()) + '/', "").replace(".txt", "");
        EXPECT_EQ(names, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Export, ABlockDeviceAsTheOutputIsRefusedUnopened)
{
    // A block device is a disk: it is neither written as a stream nor replaced. A node of a
    // loop device that is not set up, so that nothing could be written even if it were opened.
    QTemporaryDir home;
    const QString device = home.filePath(QStringLiteral("block"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFBLK | 0600, makedev(7, 255)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    const ProgramRun run = runProgram({"--export", "csv", "-o", device, "exports/a-simple.txt"}, home.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "velquor: " + device.toUtf8() + ": Not a regular file\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("block")});
}

TEST(Export, AStreamOutputSwappedForAFileIsNeverWrittenInPlace)
{
    // OUT and a second name swap places as fast as a thread can exchange them: one is a null
    // device of the test's own (never the system's, which a replacement could take the place
    // of), the other a name of a kept file. What was opened is looked at again, so the kept
    // file is never written through a descriptor opened for a stream; it is only ever
    // replaced whole under one of its names. Each round starts from the two names again.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray out = folder + "/out", keeper = folder + "/keeper", second = folder + "/second";
    if (::mknod(out.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    writeFile(QString::fromUtf8(keeper), "kept\n");
    std::atomic<bool> done{false}, racing{false};
    std::atomic<int> idle{0}; // rounds the racer has seen stopped
    std::thread racer([&] {
        while (!done) {
            if (racing)
                ::syscall(SYS_renameat2, AT_FDCWD, out.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE);
            else
                ++idle;
        }
    });
    ExportOptions options;
    options.format = ExportFormat::JsonLines;
    options.paths = {kTests + QStringLiteral("/exports/a-simple.txt")};
    options.output = QString::fromUtf8(out);
    for (int round = 0; round < 2000 && contentsOf(QString::fromUtf8(keeper)) == "kept\n"; ++round) {
        racing = false;
        for (const int seen = idle; idle < seen + 2;)
            QThread::yieldCurrentThread();
        ::unlink(out.constData());
        ::unlink(second.constData());
        ASSERT_EQ(::mknod(out.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::link(keeper.constData(), second.constData()), 0);
        racing = true;
        exportFiles(options, {[](const QString &) {}, {}});
    }
    done = true;
    racer.join();
    EXPECT_EQ(contentsOf(QString::fromUtf8(keeper)), "kept\n");
}

TEST(CommandLine, TheWindowProgramIsNeverTakenFromPathOrTheCurrentFolder)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized program cannot start without /proc";
#else
    // Started by a bare name where /proc cannot be read, with a program of the window's name
    // planted on PATH and in the current folder: it never runs, and the program says so.
    QTemporaryDir home;
    QTemporaryDir planted;
    const QString marker = planted.filePath(QStringLiteral("ran"));
    writeFile(planted.filePath(QStringLiteral("velquor-window")), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    ASSERT_EQ(::chmod(QFile::encodeName(planted.filePath(QStringLiteral("velquor-window"))).constData(), 0755), 0);
    const QString namespaces = ::geteuid() == 0 ? QStringLiteral("unshare -m") : QStringLiteral("unshare -rm");
    if (runProgram({}, home.path(), namespaces + QStringLiteral(" true")).exitCode != 0)
        GTEST_SKIP() << "no mount namespace can be made here to hide /proc in";
    const QString program = QFileInfo(kProgram).absolutePath();
    const ProgramRun run = runProgram(
        {kTests + QStringLiteral("/exports/a-simple.txt")}, home.path(),
        namespaces + QStringLiteral(" sh -c 'mount -t tmpfs none /proc && cd \"$1\" && PATH=\"$2:$1:$PATH\" "
                                    "DISPLAY=:0 exec velquor \"$3\"' sh '%1' '%2' \"$@\"")
                         .arg(planted.path(), program));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("velquor: cannot find the window program: it is neither beside this program nor in /"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(marker));
#endif
}

TEST(Export, WithoutProcTheOutputIsStillWrittenWholeWithNothingLeft)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized program cannot start without /proc";
#else
    // The unnamed copy is linked in by /proc/self/fd; without /proc, by the privilege to link
    // a descriptor (root), or else its bytes go to a named temporary: the output comes out
    // whole either way, and nothing else is left in its folder.
    QTemporaryDir home;
    QTemporaryDir folder;
    const QString namespaces = ::geteuid() == 0 ? QStringLiteral("unshare -m") : QStringLiteral("unshare -rm");
    if (runProgram({}, home.path(), namespaces + QStringLiteral(" true")).exitCode != 0)
        GTEST_SKIP() << "no mount namespace can be made here to hide /proc in";
    // The program and its form copied where the unprivileged user can reach them, wherever
    // this tree lies.
    QTemporaryDir reachable;
    ASSERT_TRUE(QDir(reachable.path()).mkpath(QStringLiteral("exports/sub")));
    const QString program = reachable.filePath(QStringLiteral("velquor"));
    ASSERT_TRUE(QFile::copy(kProgram, program));
    ASSERT_TRUE(QFile::copy(kTests + QStringLiteral("/exports/sub/f-nested.txt"),
                            reachable.filePath(QStringLiteral("exports/sub/f-nested.txt"))));
    ASSERT_EQ(std::system(("chmod -R a+rX " + reachable.path().toStdString()).c_str()), 0);
    const QString out = folder.filePath(QStringLiteral("out.jsonl"));
    for (const QString &as : {QString(), QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all")}) {
        if (!as.isEmpty() && ::geteuid() != 0)
            continue; // the unprivileged run is the one above
        SCOPED_TRACE(as.isEmpty() ? "as this user" : "without privileges");
        writeFile(out, "earlier\n");
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0666), 0);
        const ProgramRun run = runProgram(
            {"--export", "jsonl", "-o", out, "exports/sub/f-nested.txt"}, home.path(),
            namespaces + QStringLiteral(" sh -c 'mount -t tmpfs none /proc && cd \"$1\" && shift && exec %1 \"$@\"' "
                                        "sh '%2' '%3' \"$@\"").arg(as, reachable.path(), program));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(contentsOf(out),
                  "{\"file\": \"exports/sub/f-nested.txt\", \"fields\": [[\"name\", \"Nested\"], [\"city\", \"Oslo\"]]}\n");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("out.jsonl")});
    }
#endif
}

TEST(CommandLine, ToolkitOptionsAndTheFileToOpenAreTheWindows)
{
    const QString program = QStringLiteral("velquor");
    const CommandLine plain = parseCommandLine({program});
    EXPECT_EQ(plain.action, CommandLine::Action::Window);
    EXPECT_TRUE(plain.file.isEmpty());

    const QString file = kTests + QStringLiteral("/exports/a-simple.txt");
    const CommandLine withToolkit =
        parseCommandLine({program, QStringLiteral("-platform"), QStringLiteral("offscreen"),
                          QStringLiteral("-reverse"), file});
    EXPECT_EQ(withToolkit.action, CommandLine::Action::Window);
    EXPECT_EQ(withToolkit.file, file);

    // Those with a value take the next word, with one dash or two.
    for (const QStringList &toolkit :
         {QStringList{"-display", ":0"}, QStringList{"--display", ":0"}, QStringList{"-style", "x"}}) {
        SCOPED_TRACE(toolkit.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = parseCommandLine(QStringList{program} + toolkit + QStringList{file});
        EXPECT_EQ(line.action, CommandLine::Action::Window) << line.text.toStdString();
        EXPECT_EQ(line.file, file);
    }
}

TEST(Formats, FieldsAreQuotedAndEscapedAsTheFormatsAsk)
{
    const std::vector<std::tuple<QByteArray, QByteArray, QByteArray>> cases = {
        // text, as a CSV field, as a JSON string
        {"plain", "plain", "\"plain\""},
        {"", "", "\"\""},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        {"two\nlines\r", "\"two\nlines\r\"", "\"two\\nlines\\r\""},
        {"tab\tback\\slash", "tab\tback\\slash", "\"tab\\tback\\\\slash\""},
        {QByteArray("nul\0\x1F", 5), QByteArray("nul\0\x1F", 5), "\"nul\\u0000\\u001f\""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\""},
    };
    for (const auto &[text, csv, json] : cases) {
        EXPECT_EQ(csvField(text), csv) << text.toStdString();
        EXPECT_EQ(jsonString(text), json) << text.toStdString();
    }
}

TEST(Formats, CellsASpreadsheetWouldRunAsAFormulaAreWrittenAfterAQuote)
{
    // Decided on the first character after any leading control bytes, which spreadsheets
    // drop; a tab or a carriage return is a trigger itself, and a sign alone is text.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"=1+2", "'=1+2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-x", "'-x"},
        {"+x", "'+x"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {QByteArray("\0=HYPERLINK(1)", 14), QByteArray("'\0=HYPERLINK(1)", 15)},
        {"\x01\x1F+x", "'\x01\x1F+x"},
        {QByteArray("\0\tx", 3), QByteArray("'\0\tx", 4)},
        {"-", "-"},
        {"+", "+"},
        {"=", "="},
        {"@", "@"},
        {QByteArray("\0-", 2), QByteArray("\0-", 2)},
        {"-5", "-5"},
        {"+1.5e3", "+1.5e3"},
        {QByteArray("\0-5", 3), QByteArray("\0-5", 3)},
        {"-5x", "'-5x"},
        {"a=b", "a=b"},
        {QByteArray("\0", 1), QByteArray("\0", 1)},
        {"", ""},
    };
    for (const auto &[text, cell] : cases) {
        EXPECT_EQ(csvCell(text, true), cell) << text.toHex().toStdString();
        EXPECT_EQ(csvCell(text, false), csvField(text)) << text.toHex().toStdString();
    }
}

TEST(Export, ProgressLineWaitsASecondKeepsToFiveASecondAndMakesRoomForProblems)
{
    ProgressLine line;
    EXPECT_EQ(line.progress(256, 400), "");   // a short export shows none
    EXPECT_EQ(line.finish(300), "");
    EXPECT_EQ(line.problem("a.txt: bad"), "velquor: a.txt: bad\n");
    EXPECT_EQ(line.progress(512, 1000), "\rvelquor: 512 files exported");
    EXPECT_EQ(line.progress(768, 1100), "");  // drawn 100 ms ago
    EXPECT_EQ(line.progress(1024, 1200), "\rvelquor: 1024 files exported");
    EXPECT_EQ(line.problem("b.txt: bad"), "\r\033[Kvelquor: b.txt: bad\n");
    EXPECT_EQ(line.progress(1280, 1250), "\rvelquor: 1280 files exported"); // drawn again at once
    EXPECT_EQ(line.finish(1300), "\rvelquor: 1300 files exported\n");
}

TEST(Export, EveryCsvColumnHasANameOfItsOwnThatReadersKeep)
{
    // Files of a folder, and the header they give: a question asked again (a checkbox group),
    // a question named as a suffixed one would be, one named file, names that differ only in
    // letter case.
    struct Case {
        std::vector<QByteArray> files;
        QByteArray header;
    };
    const Case cases[] = {
        {{"interest=a&interest=b&interest=c"}, "file,interest,interest_2,interest_3"},
        {{"q=1", "q=1&q=2"}, "file,q,q_2"},
        {{"name=a&name=b&name_2=c"}, "file,name,name_3,name_2"},
        {{"file=x&file=y"}, "file,file_2,file_3"},
        {{"Name=a&name=b"}, "file,Name,name_2"},
        {{"=a&=b"}, "file,_1,_2"},
    };
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        QTemporaryDir dir, home;
        for (std::size_t i = 0; i < c.files.size(); ++i)
            writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)), c.files[i]);
        const QString csv = home.filePath(QStringLiteral("out.csv"));
        const ProgramRun run = runProgram({"--export", "csv", "-o", csv, dir.path()}, home.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QFile written(csv);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray header = written.readLine().trimmed();
        EXPECT_EQ(header, c.header);
        // SQLite takes the names as they are: none is renamed.
        if (sqlite.isEmpty())
            continue;
        QProcess import;
        import.start(sqlite, {QStringLiteral(":memory:"), QStringLiteral(".import --csv ") + csv + QStringLiteral(" t"),
                              QStringLiteral("select group_concat(name, ',') from pragma_table_info('t');")});
        ASSERT_TRUE(import.waitForFinished(30000));
        EXPECT_EQ(import.readAllStandardOutput().trimmed(), header);
    }
}

TEST(Export, CsvToStandardOutputIsTheSameWhereverItGoes)
{
    // A folder whose last file adds a column: what was written is taken back and written
    // again, wider, where standard output is a file it can read back, and spooled where it
    // is not. Every way gives the same bytes, after what a file held before. Its first file
    // is no form: where the message goes into the same file, it stands before the export.
    QTemporaryDir dir, home;
    writeFile(dir.filePath(QStringLiteral("a-invalid.txt")), "no form at all, only a sentence of words");
    for (int i = 0; i < 300; ++i)
        writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))),
                  "q=" + QByteArray::number(i) + (i == 299 ? "&late=column" : ""));
    const QString expectedFile = home.filePath(QStringLiteral("expected.csv"));
    const ProgramRun reference = runProgram({"--export", "csv", "-o", expectedFile, dir.path()}, home.path());
    ASSERT_EQ(reference.exitCode, 1);
    const QByteArray message = reference.err;
    ASSERT_TRUE(message.endsWith("a-invalid.txt: This is not a valid file for conversion !\n"));
    QFile expectedRead(expectedFile);
    ASSERT_TRUE(expectedRead.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedRead.readAll();
    ASSERT_TRUE(expected.startsWith("file,q,late\r\n"));
    const QString out = home.filePath(QStringLiteral("out.csv"));
    const struct {
        const char *what;
        QString shell;
        QByteArray before; ///< in the file before the export
        bool messagesToo;  ///< the messages go into it
    } ways[] = {
        {"a file", QStringLiteral("exec \"$0\" \"$@\" > ") + out, {}, false},
        {"appended to a file", QStringLiteral("exec \"$0\" \"$@\" >> ") + out, "kept\n", false},
        {"a file that messages share", QStringLiteral("exec \"$0\" \"$@\" > ") + out + QStringLiteral(" 2>&1"), {}, true},
        {"a pipe", QStringLiteral("exec \"$0\" \"$@\" | cat > ") + out, {}, false},
        {"a file only written", QStringLiteral("chmod 200 ") + out + QStringLiteral("; exec \"$0\" \"$@\" > ") + out, {},
         false},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        QFile::remove(out);
        writeFile(out, way.before);
        const ProgramRun run = runProgram({"--export", "csv", dir.path()}, home.path(), way.shell);
        EXPECT_EQ(run.exitCode, way.shell.contains(QLatin1Char('|')) ? 0 : 1) << run.err.toStdString(); // a pipe's is cat's
        EXPECT_EQ(run.err, way.messagesToo ? QByteArray() : message);
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), way.before + (way.messagesToo ? message : QByteArray()) + expected);
    }
}

TEST(Export, WritesTheGoldenCsvAndJsonLinesWithoutADisplay)
{
    QTemporaryDir home;
    for (const auto &[format, golden] : {std::pair{"csv", "golden/exports.csv"}, std::pair{"jsonl", "golden/exports.jsonl"}}) {
        SCOPED_TRACE(format);
        const ProgramRun run = runProgram({"--export", format, "--recursive", "exports"}, home.path());
        EXPECT_EQ(run.exitCode, 1); // e-invalid.txt
        EXPECT_EQ(run.out, contentsOf(kTests + QLatin1Char('/') + QLatin1String(golden)));
        EXPECT_EQ(run.err, "velquor: exports/e-invalid.txt: This is not a valid file for conversion !\n");
    }
}

TEST(Export, ReplacesTheOutputOnlyWhenTheWholeExportIsWritten)
{
    QTemporaryDir home;
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out.csv"));
    writeFile(out, "earlier export\n");

    // Writes past 1 KiB fail (the signal that would end the program is ignored): the export
    // reports it and the earlier output stays as it was.
    const ProgramRun limited = runProgram({"--export", "jsonl", "-r", "-o", out, "exports", "exports", "exports"},
                                   home.path(), QStringLiteral("trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\""));
    EXPECT_EQ(limited.exitCode, 2);
    EXPECT_TRUE(limited.err.endsWith(out.toUtf8() + ": File too large\n")) << limited.err.toStdString();
    EXPECT_EQ(contentsOf(out), "earlier export\n");

    const ProgramRun whole = runProgram({"--export", "jsonl", "-r", "-o", out, "exports"}, home.path());
    EXPECT_EQ(whole.exitCode, 1);
    EXPECT_TRUE(whole.out.isEmpty());
    EXPECT_EQ(contentsOf(out), contentsOf(kTests + QStringLiteral("/golden/exports.jsonl")));

    // A directory in the output's place is refused and left alone.
    const QString directory = folder.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkdir(directory));
    EXPECT_EQ(runProgram({"--export", "csv", "-o", directory, "exports"}, home.path()).exitCode, 2);
    EXPECT_TRUE(QFileInfo(directory).isDir());
}

TEST(Export, AnExportEndedBySignalLeavesNoTemporaryAndTheOutputAsItWas)
{
    // The export waits for more of its list, its output open; then it is ended. Nothing of
    // the output's temporary copy is left, even by SIGKILL, and the earlier output stands.
    QTemporaryDir home;
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out.csv"));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        writeFile(out, "earlier export\n");
        QProcess process;
        process.setWorkingDirectory(kTests);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        process.setProcessEnvironment(environment);
        process.start(kProgram, {"--export", "csv", "--files-from=-", "-o", out});
        ASSERT_TRUE(process.waitForStarted());
        // Files that add columns, so that what was written is taken back and written again.
        process.write("exports/a-simple.txt\nexports/c-twice.txt\nexports/sub/f-nested.txt\n");
        ASSERT_TRUE(process.waitForBytesWritten(10000));
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
        const auto holdsTemporary = [&] {
            for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                char target[4096];
                const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
                if (n > 0 && QByteArray(target, int(n)).startsWith(QFile::encodeName(folder.path() + QLatin1Char('/'))))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(waitFor(holdsTemporary, 10000));
        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("out.csv")});
        EXPECT_EQ(contentsOf(out), "earlier export\n");
    }
}

TEST(Export, AnEndlessListRunsOnInBoundedMemory)
{
    // Every NUL of /dev/zero is an empty name, named and skipped, for ever; and a list of one
    // file for ever is named faster than two threads decode it. Between half a second and
    // two seconds in, the memory the export holds does not grow. (A sanitized build's
    // quarantine of freed memory is kept small, or it would grow alone.)
    QTemporaryDir home;
    const std::vector<std::pair<QStringList, QString>> lists = {
        {{"--files0-from=/dev/zero"}, QString()},
        {{"--files-from=-", "-j", "2"}, QStringLiteral("yes exports/a-simple.txt | ")},
    };
    for (const auto &[arguments, feed] : lists) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(
            QStringList{"--export", "jsonl"} + arguments, home.path(),
            QStringLiteral("export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1; ") + feed +
                QStringLiteral("\"$0\" \"$@\" >/dev/null 2>&1 & p=$!; sleep 0.5; "
                               "grep VmRSS /proc/$p/status; sleep 1.5; grep VmRSS /proc/$p/status; kill $!; exit 0"));
        ASSERT_EQ(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
        const auto kib = [](const QByteArray &line) { return line.mid(6).trimmed().split(' ').first().toLongLong(); };
        EXPECT_GT(kib(lines[0]), 0);
        EXPECT_LT(kib(lines[1]) - kib(lines[0]), 32 * 1024) << run.out.toStdString();
        EXPECT_LT(kib(lines[1]), 200 * 1024) << run.out.toStdString();
    }
}

TEST(Export, NeverReplacesAFileItReads)
{
    // The output named as a file inside an exported folder, as a hard link to one, and as a
    // file of a subfolder met through -r: refused before anything is written, the file kept.
    QTemporaryDir home;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString nested = dir.filePath(QStringLiteral("sub/n.txt"));
    writeFile(a, "q=1");
    writeFile(nested, "q=2");
    const QString link = dir.filePath(QStringLiteral("elsewhere/link.txt"));
    ASSERT_EQ(::link(a.toUtf8().constData(), link.toUtf8().constData()), 0);
    for (const auto &[output, arguments] : std::vector<std::pair<QString, QStringList>>{
             {a, {dir.path()}},
             {link, {dir.path()}},
             {nested, {QStringLiteral("-r"), dir.path()}}}) {
        SCOPED_TRACE(output.toStdString());
        const ProgramRun run =
            runProgram(QStringList{QStringLiteral("--export"), QStringLiteral("text"), QStringLiteral("-o"), output} + arguments,
                       home.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "velquor: " + output.toUtf8() + ": is also a file to export\n");
    }
    EXPECT_EQ(contentsOf(a), "q=1");
    EXPECT_EQ(contentsOf(nested), "q=2");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
}

TEST(Export, FoldersThatCannotBeReadAreNamedAndFailTheExport)
{
    // A folder closed even to its owner, run as a user who is not root (root reads every
    // folder): this user, or nobody, who runs a copy of the program in a place it can reach
    // wherever this tree lies. Every mode is set, so that the umask decides none.
    QTemporaryDir home;
    QTemporaryDir dir;
    QTemporaryDir reachable;
    const QString program = reachable.filePath(QStringLiteral("velquor"));
    ASSERT_TRUE(QFile::copy(kProgram, program));
    for (const QString &path : {dir.path(), home.path(), reachable.path(), program})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    writeFile(dir.filePath(QStringLiteral("a.txt")), "q=1");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("a.txt"))).constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    writeFile(dir.filePath(QStringLiteral("locked/b.txt")), "q=2");
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::Permissions());
    const QString asNobody =
        ::geteuid() == 0
            ? QStringLiteral("cd / && exec setpriv --reuid=65534 --regid=65534 --clear-groups '%1' \"$@\"").arg(program)
            : QString();
    const QByteArray locked = dir.filePath(QStringLiteral("locked")).toUtf8();
    for (const QStringList &arguments : {QStringList{QStringLiteral("-r"), dir.path()},
                                         QStringList{dir.path(), dir.filePath(QStringLiteral("locked"))}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run =
            runProgram(QStringList{QStringLiteral("--export"), QStringLiteral("jsonl")} + arguments, home.path(), asNobody);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "velquor: " + locked + ": Permission denied\n");
        EXPECT_TRUE(run.out.contains("a.txt"));
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(Export, EveryFormatNamesUnreadableFilesAndEndsWithTheSameStatus)
{
    // A file this user may not read is named with the system's reason, as cat names it, in
    // every format; one that is no form, or too large, is invalid and named so but in names.
    // The status is the same in every format: grep's where a query asks for files. Run as a
    // user who is not root (root reads every file): this user, or nobody, who runs a copy of
    // the program in a place it can reach; every mode is set, so that the umask decides none.
    QTemporaryDir home, dir, reachable;
    const QString program = reachable.filePath(QStringLiteral("velquor"));
    ASSERT_TRUE(QFile::copy(kProgram, program));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    for (const QString &path : {dir.path(), home.path(), reachable.path(), program, dir.filePath(QStringLiteral("folder"))})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    QByteArray large = "q=ann&r=" + QByteArray(16 << 20, 'x');
    const std::vector<std::pair<QString, QByteArray>> files = {
        {"valid.txt", "q=ann"}, {"invalid.txt", "no form here, only a sentence of words"},
        {"large.txt", large}, {"locked.txt", "q=ann"}, {"folder/locked.txt", "q=ann"}};
    for (const auto &[name, bytes] : files) {
        writeFile(dir.filePath(name), bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(name)).constData(), name.contains("locked") ? 0 : 0644), 0);
    }
    large.clear();
    const QString run = ::geteuid() == 0 ? QStringLiteral("cd '%1' && exec setpriv --reuid=65534 --regid=65534 "
                                                          "--clear-groups '%2' \"$@\"").arg(dir.path(), program)
                                         : QStringLiteral("cd '%1' && exec '%2' \"$@\"").arg(dir.path(), program);
    const QByteArray denied = "velquor: locked.txt: Permission denied\n";
    const QByteArray invalid = "velquor: invalid.txt: This is not a valid file for conversion !\n";
    const QByteArray tooLarge = "velquor: large.txt: This is not a valid file for conversion !\n";
    const QByteArray missing = "velquor: missing.txt: No such file or directory\n";
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray problems;     ///< on standard error
        QByteArray invalidToo;   ///< after them, but in names
        bool validKept;          ///< valid.txt's answer is in the output
    };
    const std::vector<Case> cases = {
        // Without a query: 1 for an invalid file or one that could not be read, 2 when nothing was.
        {{"valid.txt"}, 0, "", "", true},
        {{"valid.txt", "invalid.txt"}, 1, "", invalid, true},
        {{"large.txt", "valid.txt"}, 1, "", tooLarge, true},
        {{"valid.txt", "locked.txt"}, 1, denied, "", true},
        {{"folder"}, 1, "velquor: folder/locked.txt: Permission denied\n", "", false},
        {{"locked.txt"}, 2, denied, "", false},
        {{"locked.txt", "missing.txt"}, 2, denied + missing, "", false},
        // With one, grep's: 0 when a file was kept, 1 when none was, 2 when one could not be read.
        {{"--match", "ANN", "valid.txt", "invalid.txt"}, 0, "", invalid, true},
        {{"--where", "q=nobody", "valid.txt", "invalid.txt"}, 1, "", invalid, false},
        {{"--match", "ann", "invalid.txt"}, 1, "", invalid, false},
        {{"--match", "ann", "valid.txt", "locked.txt"}, 2, denied, "", true},
        {{"--match", "ann", "valid.txt", "missing.txt"}, 2, missing, "", true},
        {{"--match", "ann", "locked.txt"}, 2, denied, "", false},
    };
    for (const char *format : {"csv", "jsonl", "text", "names"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << format << ": " << c.arguments.join(QLatin1Char(' ')).toStdString());
            const ProgramRun ran = runProgram(QStringList{"--export", format} + c.arguments, home.path(), run);
            EXPECT_EQ(ran.exitCode, c.exitCode);
            const QByteArray problems = c.problems + (qstrcmp(format, "names") == 0 ? QByteArray() : c.invalidToo);
            if (c.invalidToo.isEmpty() || c.problems.isEmpty())
                EXPECT_EQ(ran.err, problems);
            else
                EXPECT_EQ(ran.err.size(), problems.size()); // in the order of the files
            // One text alone has no heading; its answer shows it.
            const char *const kept = qstrcmp(format, "text") == 0 ? "ann" : "valid.txt";
            EXPECT_EQ(ran.out.contains(kept), c.validKept) << ran.out.left(200).toStdString();
            if (c.exitCode == 2 && !c.validKept) { // nothing could be read: nothing written, not a header
                EXPECT_EQ(ran.out, "");
            }
        }
    }
    for (const auto &[name, bytes] : files)
        ::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0644);
}

TEST(Export, NamesThatAreNoUtf8OpenByTheirBytes)
{
    // A Latin-1 name: named, in a folder, and shown with its byte made visible where the
    // output must be UTF-8.
    QTemporaryDir home;
    QTemporaryDir dir;
    const QByteArray name = dir.path().toUtf8() + "/caf\xE9.txt";
    {
        QFile file(QString::fromUtf8(dir.path().toUtf8() + "/placeholder"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("q=caf%C3%A9");
    }
    ASSERT_EQ(::rename((dir.path().toUtf8() + "/placeholder").constData(), name.constData()), 0);
    const QString named = QStringLiteral("exec \"$0\" --export text \"$(printf '%s/caf\\351.txt' \"$1\")\"");
    const ProgramRun one = runProgram({dir.path()}, home.path(), named);
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.out, "q    =    caf\xC3\xA9\r\n");
    const ProgramRun folder = runProgram({"--export", "jsonl", dir.path()}, home.path());
    EXPECT_EQ(folder.exitCode, 0) << folder.err.toStdString();
    EXPECT_EQ(folder.out, "{\"file\": \"" + dir.path().toUtf8() + "/caf\\\\xE9.txt\", \"file_bytes\": \"" +
                              name.toBase64() + "\", \"fields\": [[\"q\", \"caf\xC3\xA9\"]]}\n");
    const ProgramRun text = runProgram({"--export", "text", dir.path(), dir.path()}, home.path());
    EXPECT_TRUE(text.out.startsWith("==> " + name + " <==\r\n")); // the heading names it by its bytes
}

TEST(Export, LetterCaseKeepsAByteOrderMarkOutOfOtherColumns)
{
    // Upper case once dropped a U+FEFF that begins a question, which then merged into another
    // file's column.
    QTemporaryDir home;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a.txt")), "%EF%BB%BFq=x");
    writeFile(dir.filePath(QStringLiteral("b.txt")), "q=y");
    const ProgramRun run = runProgram({"--export", "csv", "--case", "upper", dir.path()}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    const QByteArray folder = dir.path().toUtf8();
    EXPECT_EQ(run.out, "file,\xEF\xBB\xBFQ,Q\r\n" + folder + "/a.txt,X,\r\n" + folder + "/b.txt,,Y\r\n");
}

TEST(Export, CsvRowsLongerThanTheSpoolsPieceComeOutWhole)
{
    // Rows wait in a spool read back a piece (1 MiB) at a time: one row is longer than three
    // pieces, and the row after it gains a column the long one must be padded for.
    QTemporaryDir dir;
    const QByteArray longAnswer(3 * (1 << 20) + 17, 'x');
    writeFile(dir.filePath(QStringLiteral("a.txt")), "q=" + longAnswer);
    writeFile(dir.filePath(QStringLiteral("b.txt")), "q=1&r=2");
    ExportOptions options;
    options.format = ExportFormat::Csv;
    options.paths = {dir.path()};
    QTemporaryDir outputs;
    options.output = outputs.filePath(QStringLiteral("out.csv"));
    ASSERT_EQ(exportFiles(options, {[](const QString &) {}, {}}), kExitOk);
    const QByteArray folder = dir.path().toUtf8();
    EXPECT_TRUE(contentsOf(options.output) == "file,q,r\r\n" + folder + "/a.txt," + longAnswer + ",\r\n" + folder +
                                                  "/b.txt,1,2\r\n");
}

TEST(Export, CsvToAFileWritesWhatStandardOutputWrites)
{
    // A file takes its rows straight: written again, wider, when a file adds a column, or
    // moved to the spool once that would cost too much. Standard output always takes them from
    // the spool. Each file's name holds a line end and quotes, so every row spans lines, and
    // answers hold a quote and a comma.
    const QByteArray tricky = "a%22b%2Cc";
    QByteArray long_;
    for (int i = 0; i < 50000; ++i)
        long_ += tricky;
    std::vector<QByteArray> growing; // each adds a column before the others, past a piece (1 MiB) in all
    for (int i = 0; i < 8; ++i)
        growing.push_back("c" + QByteArray::number(i) + "=" + long_ + "&q=" + QByteArray::number(i));
    const std::vector<std::pair<const char *, std::vector<QByteArray>>> cases = {
        {"one form", {"q=1&r=" + tricky, "q=2&r=3", "q=4&r=5"}},
        {"columns added, in another order", {"q=1", "r=" + tricky + "&q=2", "s=3&q=4&r=5", "no form", "q=6"}},
        {"columns added to long rows", growing},
        {"no form at all", {"no form"}},
    };
    QTemporaryDir home;
    QTemporaryDir outputs;
    for (const auto &[name, forms] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        for (std::size_t i = 0; i < forms.size(); ++i)
            writeFile(dir.filePath(QStringLiteral("f%1\r\n\"x\".txt").arg(i)), forms[i]);
        const ProgramRun spooled = runProgram({"--export", "csv", dir.path()}, home.path());
        ASSERT_TRUE(spooled.out.startsWith("file")) << spooled.err.constData();
        // The rows moved to the spool wait in memory, or in its file from the first piece on.
        for (const qint64 held : {qint64(0), ExportOptions().spoolHeldInMemory}) {
            for (const int threads : {1, 4}) {
                ExportOptions options;
                options.format = ExportFormat::Csv;
                options.paths = {dir.path()};
                options.threads = threads;
                options.spoolHeldInMemory = held;
                options.output = outputs.filePath(QStringLiteral("out.csv"));
                EXPECT_EQ(exportFiles(options, {[](const QString &) {}, {}}), spooled.exitCode);
                EXPECT_TRUE(contentsOf(options.output) == spooled.out) << threads << " threads, " << held << " held";
            }
        }
    }
}

// A folder of generated files: forms of one shape and of others, sizes from a few bytes to
// tens of kilobytes, and some invalid, so that threads finish out of order.
QString generatedFolder(QTemporaryDir &dir, int files)
{
    std::mt19937 random(7);
    const char *const questions[] = {"name", "e-mail", "city", "note", "pr%C3%A9nom", "Q%2C1"};
    for (int i = 0; i < files; ++i) {
        QByteArray form;
        if (i % 37 == 5) {
            form = "not a form result, only words and no field at all";
        } else {
            const int fields = 1 + int(random() % 6);
            for (int f = 0; f < fields; ++f) {
                if (f)
                    form += '&';
                form += questions[random() % std::size(questions)];
                form += '=';
                const char *const pieces[] = {"a", "b", "+", "%22", "%0A", "c", "%C3%A9", "%2C"};
                const int length = i % 50 == 0 ? 20000 : int(random() % 30);
                for (int n = 0; n < length; ++n)
                    form += pieces[random() % std::size(pieces)];
            }
        }
        writeFile(dir.filePath(QStringLiteral("form%1.txt").arg(i, 4, 10, QLatin1Char('0'))), form);
    }
    return dir.path();
}

TEST(Export, WhatIsInFlightIsBoundedByBytesWhateverTheThreads)
{
    // 200 forms of 256 KiB on eight threads allowed 4 MiB in flight: a thread waits for room
    // before it reads a file, so no more than the budget and the one file the sink takes
    // next are held at once, and the output is what one thread writes.
    QTemporaryDir dir;
    const QByteArray answer(256 << 10, 'x');
    for (int i = 0; i < 200; ++i)
        writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))), "q=" + answer);
    QTemporaryDir outputs;
    for (const ExportFormat format : {ExportFormat::JsonLines, ExportFormat::Csv}) {
        QByteArray alone;
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << int(format) << " on " << threads);
            ExportOptions options;
            options.format = format;
            options.paths = {dir.path()};
            options.threads = threads;
            options.room.bytesInFlight = qint64(4) << 20;
            options.output = outputs.filePath(QStringLiteral("out"));
            ExportStatistics statistics;
            ASSERT_EQ(exportFiles(options, {[](const QString &) {}, {}, &statistics}), kExitOk);
            if (threads == 1) {
                alone = contentsOf(options.output);
                continue;
            }
            EXPECT_TRUE(contentsOf(options.output) == alone);
            EXPECT_GT(statistics.peakInFlight, 0);
            EXPECT_LE(statistics.peakInFlight, options.room.bytesInFlight + 3 * (qint64(256) << 10) + 8192);
        }
    }
}

TEST(Export, AReaderOfThePipeThatStopsMakesTheExportHoldNoMore)
{
    // 200 forms of 256 KiB on eight threads allowed 4 MiB in flight, into a named pipe whose
    // reader takes a little, then stops for a while before it reads the rest: the threads
    // wait for room while the pipe is full, and the rows that wait for the CSV header wait in
    // a scratch file, so memory holds no more than a file as the output would; and the pipe
    // gets what the file gets.
    QTemporaryDir dir;
    const QByteArray answer(256 << 10, 'x');
    for (int i = 0; i < 200; ++i)
        writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))),
                  "q=" + answer + (i == 100 ? "&later=1" : "")); // a column named halfway
    QTemporaryDir outputs;
    const QString fifo = outputs.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const ExportFormat format : {ExportFormat::JsonLines, ExportFormat::Csv}) {
        SCOPED_TRACE(int(format));
        ExportOptions options;
        options.format = format;
        options.paths = {dir.path()};
        options.threads = 8;
        options.room.bytesInFlight = qint64(4) << 20;
        options.output = outputs.filePath(QStringLiteral("out"));
        ASSERT_EQ(exportFiles(options, {[](const QString &) {}, {}}), kExitOk);
        const QByteArray toFile = contentsOf(options.output);
        QByteArray read;
        std::thread reader([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            char piece[1 << 16];
            bool stopped = false;
            for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) > 0;) {
                read.append(piece, n);
                if (!stopped) { // a reader busy elsewhere: the export runs on meanwhile
                    stopped = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
            }
            ::close(fd);
        });
        options.output = fifo;
        ExportStatistics statistics;
        EXPECT_EQ(exportFiles(options, {[](const QString &) {}, {}, &statistics}), kExitOk);
        reader.join();
        EXPECT_TRUE(read == toFile) << read.size() << " bytes read, " << toFile.size() << " written to a file";
        EXPECT_LE(statistics.peakInFlight, options.room.bytesInFlight + 3 * (qint64(256) << 10) + 8192);
        EXPECT_LT(statistics.peakWaiting, qint64(2) << 20); // the output's piece, and one row
    }
}

TEST(Export, ThreadsWriteWhatOneThreadWrites)
{
    QTemporaryDir dir;
    const QString folder = generatedFolder(dir, 600);
    // A subfolder after it, read while the folder's last files are still being decoded.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("form%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(folder + QLatin1Char('/') + name, folder + QStringLiteral("/sub/") + name));
    }
    QTemporaryDir outputs;
    for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Csv, ExportFormat::JsonLines}) {
        QByteArray expected;
        QStringList expectedProblems;
        // Alone; then on eight threads allowed only a few files and bytes ahead of the sink,
        // so that they wait for it again and again.
        for (const int threads : {1, 8, 3}) {
            SCOPED_TRACE(testing::Message() << int(format) << " on " << threads);
            ExportOptions options;
            options.format = format;
            options.paths = {folder};
            options.recursive = true;
            options.threads = threads;
            options.room.filesAhead = threads == 8 ? 5 : 4096;
            options.room.bytesInFlight = threads == 8 ? 2000 : qint64(1) << 30;
            options.output = outputs.filePath(QStringLiteral("out%1").arg(threads));
            QStringList problems;
            const int code = exportFiles(options, {[&](const QString &line) { problems.append(line); }, {}});
            EXPECT_EQ(code, kExitInvalidFiles);
            const QByteArray written = contentsOf(options.output);
            if (threads == 1) {
                expected = written;
                expectedProblems = problems;
                EXPECT_GT(problems.size(), 17);
                EXPECT_TRUE(problems.last().contains(QStringLiteral("/sub/")));
                EXPECT_GT(written.size(), 300000);
            } else {
                EXPECT_TRUE(written == expected);
                EXPECT_EQ(problems, expectedProblems);
            }
        }
    }
}

TEST(Export, ChosenQuestionsInTheirOrderInEveryFormat)
{
    // Three forms: a checkbox group that grows (its third answer comes in the last file, so its
    // column goes before one written already), a question with a comma, a late question, and
    // `Name` beside `name`.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("f"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/1.txt"), "name=Ann&city=Oslo&Name=ANN");
    writeFile(folder + QStringLiteral("/2.txt"), "name=Bo&interest=tea&interest=jam&b%2Cx=1");
    writeFile(folder + QStringLiteral("/3.txt"), "name=Cy&interest=tea&interest=jam&interest=figs&late=yes");
    const QString inFolder = QStringLiteral("cd \"$HOME/f\" && exec \"$0\" \"$@\" 1.txt 2.txt 3.txt");
    const QByteArray hint = "Try 'velquor --help' for more information.\n";
    const struct {
        QStringList arguments;
        QByteArray out;
        QByteArray err = {};
        int exitCode = 0;
    } cases[] = {
        {{"--export", "csv", "--fields", "interest,name,nobody"},
         "file,interest,interest_2,interest_3,name,nobody\r\n1.txt,,,,Ann,\r\n2.txt,tea,jam,,Bo,\r\n"
         "3.txt,tea,jam,figs,Cy,\r\n"},
        {{"--export", "csv", "--fields", "late,interest", "--repeated", "lines"},
         "file,late,interest\r\n1.txt,,\r\n2.txt,,\"tea\njam\"\r\n3.txt,yes,\"tea\njam\nfigs\"\r\n"},
        {{"--export", "csv", "--repeated=lines"},
         "file,name,city,Name_2,interest,\"b,x\",late\r\n1.txt,Ann,Oslo,ANN,,,\r\n2.txt,Bo,,,\"tea\njam\",1,\r\n"
         "3.txt,Cy,,,\"tea\njam\nfigs\",,yes\r\n"},
        {{"--export", "csv", "--repeated", "columns", "--fields", "late"}, "file,late\r\n1.txt,\r\n2.txt,\r\n3.txt,yes\r\n"},
        // --field names one question whole; with --fields, in the order of the line.
        {{"--export", "csv", "--field", "b,x", "--fields", "name,Name"},
         "file,\"b,x\",name,Name_2\r\n1.txt,,Ann,ANN\r\n2.txt,1,Bo,\r\n3.txt,,Cy,\r\n"},
        {{"--export", "csv", "--fields", "Name,city,name", "--case", "upper", "--repeated", "lines"},
         "file,NAME,CITY,NAME_2\r\n1.txt,ANN,OSLO,ANN\r\n2.txt,,,BO\r\n3.txt,,,CY\r\n"},
        // A question named again keeps its first place.
        {{"--export", "csv", "--fields", "city,name,city"}, "file,city,name\r\n1.txt,Oslo,Ann\r\n2.txt,,Bo\r\n3.txt,,Cy\r\n"},
        {{"--export", "jsonl", "--fields", "interest,late,nobody", "--repeated", "lines"},
         "{\"file\": \"1.txt\", \"fields\": []}\n"
         "{\"file\": \"2.txt\", \"fields\": [[\"interest\", \"tea\"], [\"interest\", \"jam\"]]}\n"
         "{\"file\": \"3.txt\", \"fields\": [[\"interest\", \"tea\"], [\"interest\", \"jam\"], [\"interest\", \"figs\"], "
         "[\"late\", \"yes\"]]}\n"},
        // Text as copying those rows gives it: padded to the file's longest question.
        {{"--export", "text", "--fields", "city,interest,name"},
         "==> 1.txt <==\r\ncity    =    Oslo\r\nname    =    Ann\r\n\r\n"
         "==> 2.txt <==\r\ninterest    =    tea\r\ninterest    =    jam\r\nname        =    Bo\r\n\r\n"
         "==> 3.txt <==\r\ninterest    =    tea\r\ninterest    =    jam\r\ninterest    =    figs\r\n"
         "name        =    Cy\r\n"},
        {{"--export", "text", "--layout", "answers", "--field", "late"}, "==> 1.txt <==\r\n\r\n==> 2.txt <==\r\n\r\n==> 3.txt <==\r\nyes\r\n"},
        // What is refused.
        {{"--export", "csv", "--repeated", "rows"}, "",
         "velquor: invalid argument 'rows' for '--repeated'\nValid arguments are:\n  - 'columns'\n  - 'lines'\n" + hint, 2},
        {{"--export", "csv", "--fields", "name,,city"}, "",
         "velquor: --fields takes questions split at commas, not 'name,,city' (--field '' names a question without a "
         "name)\n" + hint, 2},
        {{"--export", "names", "--field", "x", "--fields", "y"}, "", "velquor: --field applies to --export csv, jsonl and text\n" + hint, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(c.arguments, home.path(), inFolder);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
    }
    // A question typed in a Latin-1 terminal is read as a field's name is read, and '' names
    // the question without a name.
    const ProgramRun typed = runProgram({"--export", "csv"}, home.path(),
                                        QStringLiteral("exec \"$0\" \"$@\" --fields \"$(printf 'pr\\351nom')\" --field '' "
                                                       "exports/d-accents.txt"));
    EXPECT_EQ(typed.out.toStdString(), "file,pr\xC3\xA9nom,_1\r\nexports/d-accents.txt,\xC3\x89lodie,\r\n");
    // An empty folder still has the chosen columns.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("empty"))));
    const ProgramRun empty = runProgram({"--export", "csv", "--fields", "b,a", "empty"}, home.path(),
                                        QStringLiteral("cd \"$HOME\" && exec \"$0\" \"$@\""));
    EXPECT_EQ(empty.out, "file,b,a\r\n");
}

TEST(Export, ChosenColumnsAreWhatASimpleTableOfTheFormsGivesWhicheverWayRowsGo)
{
    // Forms of chosen and other questions, where the chosen question `c` is asked more times
    // in later files: each new `c_N` column comes before `a`'s, after rows were written, laid
    // out by threads or spooled. Some answers are long, so that writing everything again
    // costs too much and the rows go to the spool. The bytes are held to a table made here
    // from the forms' own questions and answers.
    const std::vector<QByteArray> chosen = {"c", "a", "b,x", "zz"};
    const QByteArray longAnswer(300000, 'L');
    std::mt19937 random(11);
    QTemporaryDir dir;
    std::vector<std::vector<Pair>> files;
    for (int i = 0; i < 40; ++i) {
        std::vector<Pair> fields;
        const bool long_ = i < 8 ? i % 2 == 1 : i % 10 == 7;
        const int times[] = {1 + i / 8, int(random() % 3) + long_, int(random() % 2)}; // c, a, b,x
        const char *const questions[] = {"c", "a", "b,x"};
        for (int q = 0; q < 3; ++q)
            for (int t = 0; t < times[q]; ++t) {
                QByteArray answer = QByteArray(questions[q]) + QByteArray::number(t) + (random() % 4 == 0 ? "\"q,\n" : "");
                if (long_ && q == 1 && t == 0)
                    answer = longAnswer;
                fields.push_back({questions[q], answer});
            }
        fields.push_back({"other", "x"});
        std::shuffle(fields.begin(), fields.end() - 1, random);
        // Written encoded, so that commas and quotes are a field's own.
        QByteArray form;
        for (const Pair &field : fields)
            form += (form.isEmpty() ? "" : "&") + field.question.toPercentEncoding() + '=' + field.answer.toPercentEncoding();
        writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), form);
        files.push_back(fields);
    }
    for (const bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "lines" : "columns");
        // The table: each chosen question's answers in file order, spread over as many columns
        // as any file needs, or joined one a line.
        std::vector<int> most(chosen.size(), 1);
        for (const auto &fields : files)
            for (std::size_t q = 0; q < chosen.size(); ++q)
                most[q] = std::max<int>(most[q], lines ? 1 : int(std::count_if(fields.begin(), fields.end(), [&](const Pair &f) {
                                                                return f.question == chosen[q];
                                                            })));
        QByteArray expected = "file";
        for (std::size_t q = 0; q < chosen.size(); ++q)
            for (int t = 0; t < most[q]; ++t)
                expected += ',' + csvField(t == 0 ? chosen[q] : chosen[q] + '_' + QByteArray::number(t + 1));
        expected += "\r\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            expected += csvField(QFile::encodeName(dir.filePath(QStringLiteral("f%1.txt").arg(int(i), 2, 10, QLatin1Char('0')))));
            for (std::size_t q = 0; q < chosen.size(); ++q) {
                QByteArrayList answers;
                for (const Pair &field : files[i])
                    if (field.question == chosen[q])
                        answers << field.answer;
                if (lines)
                    answers = answers.isEmpty() ? QByteArrayList() : QByteArrayList{answers.join('\n')};
                for (int t = 0; t < most[q]; ++t)
                    expected += ',' + (t < answers.size() ? csvField(answers[t]) : QByteArray());
            }
            expected += "\r\n";
        }
        QStringList arguments = {"--export", "csv", "--fields", "c,a", "--field", "b,x", "--fields", "zz"};
        if (lines)
            arguments << "--repeated" << "lines";
        QTemporaryDir home;
        const ProgramRun spooled = runProgram(arguments << dir.path(), home.path());
        EXPECT_EQ(spooled.exitCode, 0) << spooled.err.toStdString();
        EXPECT_TRUE(spooled.out == expected) << spooled.out.left(300).toStdString();
        QTemporaryDir outputs;
        for (const qint64 held : {qint64(0), ExportOptions().spoolHeldInMemory}) {
            for (const int threads : {1, 4}) {
                ExportOptions options;
                options.format = ExportFormat::Csv;
                options.paths = {dir.path()};
                options.threads = threads;
                options.spoolHeldInMemory = held;
                options.fields = FieldChoice({"c", "a", "b,x", "zz"});
                options.repeatedLines = lines;
                options.output = outputs.filePath(QStringLiteral("out.csv"));
                EXPECT_EQ(exportFiles(options, {[](const QString &) {}, {}}), kExitOk);
                EXPECT_TRUE(contentsOf(options.output) == expected) << threads << " threads, " << held << " held";
            }
        }
    }
}

// The table of options: the parser's reading of what it defines, the help made from it, and
// the manual page and the bash, zsh and fish completions held to it.

// Each given option as "name=value", "name" alone for a null value (a flag, or an optional
// value not given); then "| operands", or the error.
QString parsedText(const ParsedOptions &parsed, const std::vector<OptionDef> &known)
{
    if (!parsed.error.isEmpty())
        return parsed.error;
    QStringList words;
    for (const auto &given : parsed.given) {
        const QString &value = given.second;
        const auto option = std::find_if(known.begin(), known.end(), [&given](const OptionDef &o) { return o.id == given.first; });
        const QString name = option == known.end() ? QStringLiteral("<no option>") : option->name;
        words << (value.isNull() ? name : name + QLatin1Char('=') + value);
    }
    return words.join(QLatin1Char(' ')) + QStringLiteral(" | ") + parsed.operands.join(QLatin1Char(' '));
}

TEST(OptionTable, OptionalValuesOnlyFollowAnEqualsSignAndToolkitWordsOnlyWhole)
{
    const std::vector<OptionDef> known = {
        OptionDef(1, "label", "l").takes("HOST", ValueKind::Optional),
        OptionDef(2, "recursive", "r"),
        OptionDef(-1, "display").takes("VALUE").toolkit(),
        OptionDef(-1, "reverse").toolkit(),
    };
    const struct {
        QStringList arguments;
        bool toolkit;
        QString parsed;
    } cases[] = {
        {{"--label"}, false, "label | "},
        {{"--label=@host"}, false, "label=@host | "},
        {{"--label="}, false, "label= | "},
        {{"--label", "@host"}, false, "label | @host"}, // the next word is never its value
        {{"--lab=@host"}, false, "label=@host | "},
        {{"-l@host"}, false, "label=@host | "},
        {{"-rl", "x"}, false, "recursive label | x"},
        {{"-lr"}, false, "label=r | "},
        {{"--recursive=x"}, false, "option '--recursive' doesn't allow an argument"},
        // The toolkit's words are passed over with one dash or two, a value with the next
        // word; never abbreviated, and unknown where they are not read.
        {{"-display", ":0", "f", "--reverse"}, true, " | f"},
        {{"--display", ":0", "f"}, true, " | f"},
        {{"--disp", ":0"}, true, "unrecognized option '--disp'"},
        {{"--re"}, true, "recursive | "},
        {{"-display", ":0"}, false, "invalid option -- 'd'"},
        {{"--display", ":0"}, false, "unrecognized option '--display'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(parsedText(parseOptions(c.arguments, known, c.toolkit), known).toStdString(), c.parsed.toStdString());
    }
}

TEST(OptionTable, NamesAndLettersAreUniqueAndTheHelpIsAsItWas)
{
    QStringList names, letters;
    std::vector<int> ids;
    for (const OptionDef &option : optionTable()) {
        EXPECT_FALSE(names.contains(option.name)) << option.name.toStdString();
        names << option.name;
        // A second row of one Option would never be read.
        EXPECT_TRUE(option.windowToolkit || std::find(ids.begin(), ids.end(), option.id) == ids.end())
            << option.name.toStdString();
        ids.push_back(option.id);
        for (const QChar letter : option.letters) {
            EXPECT_FALSE(letters.contains(letter)) << QString(letter).toStdString();
            letters << letter;
        }
        EXPECT_EQ(option.value == ValueKind::None, option.valueName.isEmpty()) << option.name.toStdString();
        EXPECT_EQ(option.completion == Completion::Words, !option.choices.empty()) << option.name.toStdString();
    }
    for (const QString &line : helpText().split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();

    QTemporaryDir home;
    const ProgramRun run = runProgram({QStringLiteral("--help")}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.toStdString(), contentsOf(kTests + QStringLiteral("/golden/help.txt")).toStdString());
}

TEST(OptionTable, WithoutAnExportTheFirstOfItsOptionsInTheOldOrderIsNamed)
{
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"--null", "--output", "x", "f"}, "--output is an option of --export"},
        {{"--match", "x", "-r", "f"}, "--recursive is an option of --export"},
        {{"--where", "a=b", "--csv-formulas=keep", "f"}, "--csv-formulas is an option of --export"},
        {{"-0", "--where", "a=b"}, "--where is an option of --export"},
        {{"--repeated", "lines", "--field", "a", "f"}, "--field is an option of --export"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = parseCommandLine(QStringList{QStringLiteral("velquor")} + c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Error);
        EXPECT_EQ(line.text.toStdString(), c.error.toStdString());
    }
}

// The program's options of the table, the toolkit's left out.
std::vector<OptionDef> ownOptions()
{
    std::vector<OptionDef> own;
    for (const OptionDef &option : optionTable())
        if (!option.windowToolkit)
            own.push_back(option);
    return own;
}

// What `program` prints on standard output, run in `folder`; standard error is dropped, as
// bash's compopt speaks there outside a real completion.
QString outputOf(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("<%1 did not end>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The letters and the long name an option is spelled by.
QStringList spellings(const OptionDef &option)
{
    QStringList all;
    for (const QChar letter : option.letters)
        all << QLatin1Char('-') + letter;
    return all << QStringLiteral("--") + option.name;
}

// The entries of the manual page's OPTIONS.
void checkManualPage()
{
    QString manual = QString::fromUtf8(contentsOf(kTests + QStringLiteral("/../resources/velquor.1")));
    const qsizetype start = manual.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    ASSERT_GE(start, 0);
    const QString section = manual.mid(start + 1, manual.indexOf(QStringLiteral("\n.SH "), start + 1) - start);
    // Each term of the section (the line after .TP) as the reader sees it: the macro's
    // arguments joined, fonts, \- and \& taken off.
    const QRegularExpression argument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    std::map<QString, QString> terms; // long name => term
    QStringList unknown;
    const QStringList lines = section.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QLatin1String(".TP"))
            continue;
        QString term;
        for (auto it = argument.globalMatch(lines[i + 1].section(QLatin1Char(' '), 1)); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            term += match.captured(1) + match.captured(2);
        }
        term.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]"))).remove(QStringLiteral("\\&"));
        term.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        const QRegularExpressionMatch named = QRegularExpression(QStringLiteral("--([a-z0-9-]+)")).match(term);
        const auto option = std::find_if(optionTable().begin(), optionTable().end(), [&](const OptionDef &o) {
            return !o.windowToolkit && named.hasMatch() && o.name == named.captured(1);
        });
        if (option == optionTable().end())
            unknown << term;
        else
            terms[option->name] = term;
    }
    EXPECT_TRUE(unknown.isEmpty()) << "terms of no option: " << unknown.join(QStringLiteral("; ")).toStdString();
    for (const OptionDef &option : ownOptions()) {
        SCOPED_TRACE(option.name.toStdString());
        if (terms.count(option.name) == 0) {
            ADD_FAILURE() << "the manual page has no entry for it";
            continue;
        }
        // "-o, --output OUT", "--layout both|answers", "--files-from=FILE".
        QStringList allowed;
        const QString names = spellings(option).join(QStringLiteral(", "));
        if (option.value == ValueKind::None) {
            allowed << names;
        } else {
            const QString join = option.shownWithEquals ? QStringLiteral("=") : QStringLiteral(" ");
            allowed << names + join + option.valueName;
            if (!option.choices.empty()) {
                QStringList words;
                for (const Choice &choice : option.choices)
                    words << choice.word;
                allowed << names + join + words.join(QLatin1Char('|'));
            }
        }
        EXPECT_TRUE(allowed.contains(terms[option.name])) << terms[option.name].toStdString();
    }
    // The toolkit's options it names are the toolkit's.
    const qsizetype toolkit = section.indexOf(QStringLiteral("toolkit's own options"));
    ASSERT_GE(toolkit, 0);
    for (auto it = QRegularExpression(QStringLiteral("\\\\-(\\w+)"))
                       .globalMatch(section.mid(toolkit, section.indexOf(QStringLiteral("\\&...)"), toolkit) - toolkit));
         it.hasNext();) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(std::any_of(optionTable().begin(), optionTable().end(),
                                [&](const OptionDef &o) { return o.windowToolkit && o.name == name; }))
            << name.toStdString();
    }
}

// What a completion offers in a folder that holds p.txt alone: after the option (the value's
// word begun empty), and for a word begun "--hel" after it: a flag leaves the next word to
// paths and options, a value is a choice, a path or typed text.
std::pair<QString, QString> offeredAfter(const OptionDef &option)
{
    QString words;
    for (const Choice &choice : option.choices)
        words += choice.word + QLatin1Char('|');
    switch (option.completion) {
    case Completion::None: return {QStringLiteral("p.txt|"), QStringLiteral("--help|")};
    case Completion::Words: return {words, QString()};
    case Completion::Paths: return {QStringLiteral("p.txt|"), QString()};
    case Completion::Text: return {QString(), QString()};
    }
    return {};
}

// bash, as its function answers a line.
void checkBashCompletion()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("p.txt")), "");
    // Each line after "velquor ", its candidates on a line of their own, each followed by |.
    const QString drive = QStringLiteral(
        ". \"$1\"; shift; for line; do COMP_LINE=\"velquor $line\"; COMP_POINT=${#COMP_LINE}; COMPREPLY=(); "
        "_velquor; for w in \"${COMPREPLY[@]}\"; do printf '%s|' \"$w\"; done; echo; done");
    QStringList lines = {QStringLiteral("--")};
    const std::vector<OptionDef> own = ownOptions();
    // The flags of an export are grouped before a letter that takes a value (-r0o FILE).
    QString groupedFlags;
    for (const OptionDef &option : own)
        if (option.exportOnly && option.value == ValueKind::None)
            groupedFlags += option.letters;
    for (const OptionDef &option : own) {
        for (const QString &spelling : spellings(option))
            lines << spelling + QLatin1Char(' ') << spelling + QStringLiteral(" --hel");
        lines << QStringLiteral("--%1=").arg(option.name);
        for (const QChar letter : option.letters)
            lines << QLatin1Char('-') + groupedFlags + letter + QLatin1Char(' ');
    }
    const QStringList offered =
        outputOf(QStringLiteral("bash"),
                 QStringList{QStringLiteral("--norc"), QStringLiteral("-c"), drive, QStringLiteral("bash"),
                             kTests + QStringLiteral("/../resources/velquor.bash-completion")} + lines,
                 folder.path())
            .split(QLatin1Char('\n'));
    ASSERT_EQ(offered.size(), lines.size() + 1) << offered.join(QLatin1Char('\n')).toStdString();
    std::map<QString, QString> got;
    for (qsizetype i = 0; i < lines.size(); ++i)
        got[lines[i]] = offered[i];

    // Every long option is offered, a flag without an =, and nothing else.
    QStringList names;
    for (const QString &candidate : got[QStringLiteral("--")].split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString name = candidate.mid(2).remove(QRegularExpression(QStringLiteral("=$")));
        const auto option = std::find_if(own.begin(), own.end(), [&](const OptionDef &o) { return o.name == name; });
        EXPECT_TRUE(option != own.end()) << "offered but no option: " << candidate.toStdString();
        if (option != own.end() && option->value == ValueKind::None) {
            EXPECT_FALSE(candidate.endsWith(QLatin1Char('='))) << candidate.toStdString();
        }
        names << name;
    }
    for (const OptionDef &option : own) {
        SCOPED_TRACE(option.name.toStdString());
        EXPECT_TRUE(names.contains(option.name)) << "not offered";
        const auto [after, afterOption] = offeredAfter(option);
        for (const QString &spelling : spellings(option)) {
            EXPECT_EQ(got[spelling + QLatin1Char(' ')].toStdString(), after.toStdString()) << spelling.toStdString();
            EXPECT_EQ(got[spelling + QStringLiteral(" --hel")].toStdString(), afterOption.toStdString())
                << spelling.toStdString();
        }
        // What follows the = is offered as the value's word is (readline keeps the rest).
        if (option.value != ValueKind::None) {
            EXPECT_EQ(got[QStringLiteral("--%1=").arg(option.name)].toStdString(), after.toStdString());
        }
        for (const QChar letter : option.letters)
            EXPECT_EQ(got[QLatin1Char('-') + groupedFlags + letter + QLatin1Char(' ')].toStdString(), after.toStdString())
                << "grouped after -" << groupedFlags.toStdString();
    }
}

// The choices of `option` as a shell lists them, one space between.
QString choiceWords(const OptionDef &option)
{
    QStringList words;
    for (const Choice &choice : option.choices)
        words << choice.word;
    return words.join(QLatin1Char(' '));
}

// zsh, as _arguments is given its option lines: each one word as zsh expands them
// ('(-o --output)'{-o+,--output=}'[...]:output file:_files' is two).
void checkZshCompletion()
{
    QTemporaryDir folder;
    const QString described = outputOf(QStringLiteral("zsh"),
                                   {QStringLiteral("-f"), QStringLiteral("-c"),
                                    QStringLiteral("_arguments() { print -rl -- \"$@\" }; source \"$1\""),
                                    QStringLiteral("zsh"), kTests + QStringLiteral("/../resources/_velquor")},
                                   folder.path());
    // [*][(excluded)][*]NAME[=|=-|+|-][[description]][:message:action]
    const QRegularExpression optionLine(QStringLiteral(
        "^(\\*?)(?:\\([^)]*\\))?(\\*?)(--?[A-Za-z0-9][A-Za-z0-9-]*?)(=-|=|\\+|-)?(?:\\[[^\\]]*\\])?(?::[^:]*:(.*))?$"));
    std::map<QString, QRegularExpressionMatch> named;
    for (const QString &line : described.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line == QLatin1String("-s") || line == QLatin1String("-S") || line.startsWith(QLatin1String("*:")))
            continue; // _arguments' own flags, and the operands
        const QRegularExpressionMatch match = optionLine.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        named[match.captured(3)] = match;
    }
    QStringList spelled;
    for (const OptionDef &option : ownOptions()) {
        for (const QString &spelling : spellings(option)) {
            SCOPED_TRACE(spelling.toStdString());
            spelled << spelling;
            if (named.count(spelling) == 0) {
                ADD_FAILURE() << "zsh does not describe it";
                continue;
            }
            const QRegularExpressionMatch &match = named[spelling];
            EXPECT_EQ(!match.captured(1).isEmpty() || !match.captured(2).isEmpty(), option.repeatable)
                << "* for a repeatable option";
            // A value after = or attached to its letter, or in the next word; an optional one
            // never in the next word.
            const bool isLong = spelling.startsWith(QLatin1String("--"));
            const char *follows = option.value == ValueKind::None       ? ""
                                  : option.value == ValueKind::Optional ? (isLong ? "=-" : "-")
                                  : isLong                              ? "="
                                                                        : "+";
            EXPECT_EQ(match.captured(4).toStdString(), follows) << "how the value follows";
            const std::string action = match.captured(5).toStdString();
            switch (option.completion) {
            case Completion::None: EXPECT_FALSE(match.hasCaptured(5)) << "a flag takes no value"; break;
            case Completion::Words: EXPECT_EQ(action, "(" + choiceWords(option).toStdString() + ")"); break;
            case Completion::Paths: EXPECT_EQ(action, "_files"); break;
            case Completion::Text: EXPECT_TRUE(match.hasCaptured(5) && action == " ") << action; break;
            }
        }
    }
    for (const auto &[name, match] : named)
        EXPECT_TRUE(spelled.contains(name)) << "zsh completes no option " << name.toStdString();
}

// fish, as fish itself lists the completions it was given: a line for each name.
void checkFishCompletion()
{
    QTemporaryDir folder;
    const QString listed = outputOf(QStringLiteral("fish"),
                                    {QStringLiteral("-c"), QStringLiteral("source $argv[1]; complete -c velquor"),
                                     kTests + QStringLiteral("/../resources/velquor.fish")},
                                    folder.path());
    std::map<QString, QString> named;
    const QRegularExpression name(QStringLiteral(" -([sl]) (\\S+)"));
    for (const QString &line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = name.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        named[(match.captured(1) == QLatin1String("s") ? QStringLiteral("-") : QStringLiteral("--")) + match.captured(2)] = line;
    }
    QStringList spelled;
    const QRegularExpression offered(QStringLiteral(" -a '([^']*)'"));
    for (const OptionDef &option : ownOptions()) {
        for (const QString &spelling : spellings(option)) {
            SCOPED_TRACE(spelling.toStdString());
            spelled << spelling;
            if (named.count(spelling) == 0) {
                ADD_FAILURE() << "fish has no completion for it";
                continue;
            }
            const QString &line = named[spelling];
            EXPECT_EQ(line.contains(QLatin1String("--exclusive")),
                      option.completion == Completion::Words || option.completion == Completion::Text)
                << "-x for a value that is no path: " << line.toStdString();
            EXPECT_EQ(line.contains(QLatin1String("--force-files")), option.completion == Completion::Paths)
                << "-r -F for a path: " << line.toStdString();
            EXPECT_EQ(offered.match(line).captured(1).toStdString(), choiceWords(option).toStdString())
                << "the values offered";
        }
    }
    for (const auto &[name, line] : named)
        EXPECT_TRUE(spelled.contains(name)) << "fish completes no option " << name.toStdString();
}

// A misspelled or missing option, a flag that takes a value, a value offered that the option
// does not allow, in any of the four.
TEST(OptionTable, TheManualPageAndTheCompletionsNameEveryOptionAsTheTableDoes)
{
    {
        SCOPED_TRACE("velquor.1");
        checkManualPage();
    }
    {
        SCOPED_TRACE("velquor.bash-completion");
        checkBashCompletion();
    }
    {
        SCOPED_TRACE("_velquor");
        checkZshCompletion();
    }
    {
        SCOPED_TRACE("velquor.fish");
        checkFishCompletion();
    }
}

} // namespace
} // namespace velquor
