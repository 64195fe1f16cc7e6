// The velquor program: the command line and the export, on QtCore alone, so that it starts
// without loading the graphical libraries; the window is a program of its own, which this
// one becomes when a window is asked for.

#include "commandline.h"
#include "files.h"
#include "progress.h"
#include "settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using velquor::CommandLine;

// Paths in the text are written by their own bytes, as the file system names them.
void printLine(std::FILE *stream, const QString &text)
{
    std::fputs(velquor::nativePath(text).constData(), stream);
    std::fflush(stream);
}

// The names in a message are shown with their control characters escaped.
void printError(const QString &message)
{
    printLine(stderr, QStringLiteral("velquor: %1\n").arg(velquor::shownOnTerminal(message)));
}

// As the core utilities do at exit: what went to standard output may fail only when it is
// flushed or closed, and a run whose output was lost has failed. `code` is the run's status.
int closeStandardOutput(int code)
{
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int error = flushed ? 0 : errno;
#ifdef Q_OS_UNIX
    // A standard output closed from the start that was given nothing has lost nothing.
    if (!error && ::close(1) != 0 && errno != EBADF)
        error = errno;
#endif
    if (!error)
        return code;
    printError(QStringLiteral("standard output: ") + velquor::errorText(error));
    return velquor::kExitUsage;
}

// Whether the window has a display to open on. Without one the toolkit ends the process
// with a message of its own; this says what to do instead. Only the platforms that need a
// display server are checked, and a platform chosen by hand is trusted.
bool hasDisplay(const QStringList &arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (arguments.contains(QStringLiteral("-platform")) ||
        (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")))
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
#else
    Q_UNUSED(arguments);
    return true;
#endif
}

bool stderrIsTerminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(2);
#else
    return false;
#endif
}

// The export without a window; the layout and case not given are the stored settings'.
int runExport(CommandLine &command)
{
    // An export ended by Ctrl+C, SIGTERM or SIGHUP leaves no temporary behind: set up before
    // the first save file.
    velquor::removeTemporariesOnSignals();
    velquor::applyStoredSettings(command, velquor::SettingsStore().read());
    velquor::ExportOptions &options = command.exportOptions;

    // A progress line on a terminal only; elsewhere the problems alone.
    velquor::ProgressLine line;
    QElapsedTimer started;
    started.start();
    qint64 files = 0;
    velquor::ExportReport report;
    report.problem = [&](const QString &problem) {
        printLine(stderr, line.problem(velquor::shownOnTerminal(problem)));
    };
    if (stderrIsTerminal()) {
        report.progress = [&](qint64 done) {
            files = done;
            printLine(stderr, line.progress(done, started.elapsed()));
        };
    }
    velquor::prepareExportProcess();
    const int code = velquor::exportFiles(options, report);
    printLine(stderr, line.finish(files));
    return code;
}

// The window program, by an absolute path: beside this one (in the build tree) or where it is
// installed beside it, as the running program itself is found; else where it was installed.
// Never through PATH, the current folder or argv[0], where another program could stand.
// Empty when there is none.
QString windowProgram()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("velquor-window.exe");
    QStringList candidates; // the program's own folder, which Windows tells from the module itself
    const QDir here(QCoreApplication::applicationDirPath());
    candidates << here.filePath(name);
#else
    const QString name = QStringLiteral("velquor-window");
    QStringList candidates;
#ifdef Q_OS_LINUX
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length > 0 && std::size_t(length) < sizeof self && self[0] == '/') {
        const QDir here = QFileInfo(velquor::pathFromNative(self, qsizetype(length))).dir();
        candidates << here.filePath(name) << here.filePath(QStringLiteral("../libexec/velquor/") + name);
    }
#endif
    candidates << QString::fromUtf8(VELQUOR_INSTALLED_WINDOW);
#endif
    for (const QString &candidate : candidates)
        if (QDir::isAbsolutePath(candidate) && velquor::kindOf(candidate) == velquor::FileKind::Regular &&
            QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    return {};
}

// Becomes the window program, with the same arguments.
int startWindow(char *argv[], const QStringList &arguments)
{
    const QString program = windowProgram();
    if (program.isEmpty()) {
        printError(QStringLiteral("cannot find the window program: it is neither beside this program nor in %1")
                       .arg(QString::fromUtf8(VELQUOR_INSTALLED_WINDOW).section(QLatin1Char('/'), 0, -2)));
        return velquor::kExitUsage;
    }
#ifdef Q_OS_UNIX
    Q_UNUSED(arguments);
    ::execv(velquor::nativePath(program).constData(), argv);
    printError(QStringLiteral("cannot start the window: %1: %2")
                   .arg(velquor::shownPath(program), velquor::errorText(errno)));
    return velquor::kExitUsage;
#else
    Q_UNUSED(argv);
    const int code = QProcess::execute(program, arguments.mid(1));
    if (code < 0) {
        printError(QStringLiteral("cannot start the window: %1").arg(program));
        return velquor::kExitUsage;
    }
    return code;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // A standard stream the caller closed keeps its number taken, by /dev/null opened the
    // other way round: no file the program opens lands there to receive the output, and
    // writing to it fails and is reported as the closed stream it is.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            (void)::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
#endif
    // The arguments as the file system's bytes: a path that is no UTF-8 still opens.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(velquor::pathFromNative(argv[i], qsizetype(std::strlen(argv[i]))));
    CommandLine line = velquor::parseCommandLine(arguments);
    if (line.action == CommandLine::Action::Window && !hasDisplay(arguments)) {
        printError(QStringLiteral("cannot open the display: set DISPLAY (or WAYLAND_DISPLAY) "
                                  "to the display to use; --export needs none"));
        return velquor::kExitUsage;
    }

#ifdef Q_OS_UNIX
    // The window program is found and started before anything of this one is set up: the
    // window waits for nothing it would not use.
    if (line.action == CommandLine::Action::Window)
        return startWindow(argv, arguments);
#endif
    // Everything else runs without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velquor"));
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        printLine(stdout, line.text);
        return closeStandardOutput(velquor::kExitOk);
    case CommandLine::Action::Error:
        printError(line.text);
        printLine(stderr, line.more);
        if (line.usageError)
            printLine(stderr, QStringLiteral("Try 'velquor --help' for more information.\n"));
        return velquor::kExitUsage;
    case CommandLine::Action::Export:
        return closeStandardOutput(runExport(line));
    case CommandLine::Action::Window: // elsewhere than Unix: found in the folder the core application tells
        return startWindow(argv, arguments);
    }
    return velquor::kExitUsage;
}
