// The velquor-window program: the main window. The velquor program becomes this one when
// a window is asked for, with the same arguments.

#include "translation.h"
#include "clipboard.h"
#include "commandline.h"
#include "files.h"
#include "foldersearch.h"
#include "form1.h"
#include "looks.h"
#include "qtdialogs.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// While the toolkit opens the display, what it says is held back: when it cannot, it ends the
// process with a fatal message that blames the installation, and this says which display
// could not be opened instead. Otherwise what it said is told as it would have been.
struct DisplayOpening {
    static inline QtMessageHandler previous = nullptr;
    static inline std::vector<std::pair<QtMsgType, QString>> held;

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtFatalMsg) {
            held.emplace_back(type, message);
            return;
        }
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray x = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        const QByteArray display = platform.startsWith("wayland") || x.isEmpty() ? wayland : x;
        if (display.isEmpty()) {
            // No display named at all: what to do, in the words the velquor program uses.
            std::fputs("velquor: cannot open the display: set DISPLAY (or WAYLAND_DISPLAY) to the display "
                       "to use; --export needs none\n",
                       stderr);
        } else {
            const QString shown = velquor::shownOnTerminal(velquor::pathFromNative(display));
            std::fprintf(stderr, "velquor: cannot open the display %s\n", velquor::nativePath(shown).constData());
        }
        std::fflush(stderr);
        Q_UNUSED(context);
        std::_Exit(velquor::kExitUsage);
    }

    DisplayOpening() { previous = qInstallMessageHandler(&handle); }
    ~DisplayOpening()
    {
        qInstallMessageHandler(previous);
        const QMessageLogContext context;
        for (const auto &[type, message] : held)
            qt_message_output(type, context, message);
        held.clear();
    }
};

#ifdef Q_OS_LINUX
// A desktop session names its message bus in the environment, or the bus waits at the user's
// runtime folder. With neither, the toolkit's screen-reader bridge would have the D-Bus
// library fork a helper at every start to look for a bus of the display's, or start one
// there: a fork before the first frame for a bus that no screen reader is on, unless an
// earlier program's helper left one, whose note then stands in the user's ~/.dbus. Otherwise
// the library is told there is none, and gives up without a fork.
void withoutBusHelper()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS"))
        return;
    struct stat status;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &status) == 0 && S_ISSOCK(status.st_mode))
        return;
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) {
        if (DIR *notes = ::opendir((home + "/.dbus/session-bus").constData())) {
            bool noted = false;
            while (const dirent *entry = ::readdir(notes))
                noted = noted || entry->d_name[0] != '.';
            ::closedir(notes);
            if (noted)
                return;
        }
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
#else
void withoutBusHelper() {}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // A Save as ended by Ctrl+C, SIGTERM or SIGHUP leaves no temporary behind, whatever the
    // window's thread is doing: before the toolkit or anything else handles a signal.
    velquor::removeTemporariesOnSignals();
    // The arguments as the file system's bytes: a path that is no UTF-8 still opens.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(velquor::pathFromNative(argv[i], qsizetype(std::strlen(argv[i]))));
    const QString file = velquor::parseCommandLine(arguments).file;

    withoutBusHelper();
    std::optional<DisplayOpening> opening(std::in_place);
    velquor::FolderSearches::prepareProcess();
    QApplication app(argc, argv);
    opening.reset();
    QApplication::setApplicationName(QStringLiteral("Velquor"));
    velquor::installFontSubstitutions();
    velquor::useTranslation(velquor::desktopLanguages()); // German or French where the desktop asks for them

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
