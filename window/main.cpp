#include "clipboard.h"
#include "commandline.h"
#include "files.h"
#include "form1.h"
#include "looks.h"
#include "progress.h"
#include "qtdialogs.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QApplication>
#include <QElapsedTimer>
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

void printError(const QString &message)
{
    printLine(stderr, QStringLiteral("velquor: %1\n").arg(message));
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
    velquor::applyStoredSettings(command, velquor::SettingsStore().read());
    QString listError;
    if (!velquor::readPathList(command, listError)) {
        printError(listError);
        return velquor::kExitUsage;
    }
    velquor::ExportOptions &options = command.exportOptions;

    // A progress line on a terminal only; elsewhere the problems alone.
    velquor::ProgressLine line;
    QElapsedTimer started;
    started.start();
    qint64 files = 0;
    velquor::ExportReport report;
    report.problem = [&](const QString &problem) { printLine(stderr, line.problem(problem)); };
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

int runWindow(int argc, char *argv[], const QString &file)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquor"));
    velquor::installFontSubstitutions();

    velquor::QtDialogs dialogs;
    velquor::SettingsStore settings;
    velquor::QtVolumeSource volumes;
    velquor::QtClipboard clipboard;
    velquor::Form1 window({dialogs, settings, volumes, clipboard});
    dialogs.setParent(&window);
    window.show();
    if (velquor::kindOf(file) == velquor::FileKind::Directory)
        window.openFolder(file);
    else if (!file.isEmpty())
        window.openDroppedFile(file); // as if the file were dropped on the window
    return app.exec();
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
    if (line.action == CommandLine::Action::Window) {
        if (!hasDisplay(arguments)) {
            printError(QStringLiteral("cannot open the display: set DISPLAY (or WAYLAND_DISPLAY) "
                                      "to the display to use; --export needs none"));
            return velquor::kExitUsage;
        }
        return runWindow(argc, argv, line.file);
    }

    // Everything else runs without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velquor"));
    switch (line.action) {
    case CommandLine::Action::Help:
        printLine(stdout, velquor::parseCommandLine(QCoreApplication::arguments()).text);
        return closeStandardOutput(velquor::kExitOk);
    case CommandLine::Action::Version:
        printLine(stdout, line.text);
        return closeStandardOutput(velquor::kExitOk);
    case CommandLine::Action::Error:
        printError(line.text);
        if (line.usageError)
            printLine(stderr, QStringLiteral("Try 'velquor --help' for more information.\n"));
        return velquor::kExitUsage;
    case CommandLine::Action::Export:
        return closeStandardOutput(runExport(line));
    case CommandLine::Action::Window:
        break;
    }
    return velquor::kExitUsage;
}
