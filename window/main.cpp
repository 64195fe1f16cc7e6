#include "clipboard.h"
#include "commandline.h"
#include "form1.h"
#include "looks.h"
#include "progress.h"
#include "qtdialogs.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using velquor::CommandLine;

void printLine(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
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
    velquor::ExportOptions &options = command.exportOptions;
    const velquor::StoredSettings stored = velquor::SettingsStore().read();
    options.answersOnly = command.answersOnly.value_or(stored.AnswersOnly != velquor::kFalse);
    // CSV and JSON Lines carry the text as decoded unless a case is asked for.
    const velquor::LetterCase storedCase =
        options.format == velquor::ExportFormat::Text
            ? velquor::letterCaseOf(stored.UpperCaseOnly, stored.LowerCaseOnly)
            : velquor::LetterCase::Mixed;
    options.letterCase = command.letterCase.value_or(storedCase);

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
    if (QFileInfo(file).isDir())
        window.openFolder(file);
    else if (!file.isEmpty())
        window.openDroppedFile(file); // as if the file were dropped on the window
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    CommandLine line = velquor::parseCommandLine(arguments);
    if (line.action == CommandLine::Action::Window)
        return runWindow(argc, argv, line.file);

    // Everything else runs without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velquor"));
    switch (line.action) {
    case CommandLine::Action::Help:
        printLine(stdout, velquor::parseCommandLine(QCoreApplication::arguments()).text);
        return velquor::kExitOk;
    case CommandLine::Action::Version:
        printLine(stdout, line.text);
        return velquor::kExitOk;
    case CommandLine::Action::Error:
        printLine(stderr, QStringLiteral("velquor: %1\n").arg(line.text));
        return velquor::kExitUsage;
    case CommandLine::Action::Export:
        return runExport(line);
    case CommandLine::Action::Window:
        break;
    }
    return velquor::kExitUsage;
}
