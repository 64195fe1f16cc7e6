// The velquor-window program: the main window. The velquor program becomes this one when
// a window is asked for, with the same arguments.

#include "clipboard.h"
#include "commandline.h"
#include "files.h"
#include "form1.h"
#include "looks.h"
#include "qtdialogs.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QApplication>
#include <cstring>

int main(int argc, char *argv[])
{
    // The arguments as the file system's bytes: a path that is no UTF-8 still opens.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(velquor::pathFromNative(argv[i], qsizetype(std::strlen(argv[i]))));
    const QString file = velquor::parseCommandLine(arguments).file;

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
