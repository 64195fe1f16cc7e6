#include "clipboard.h"
#include "form1.h"
#include "looks.h"
#include "qtdialogs.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QApplication>

int main(int argc, char *argv[])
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
    return app.exec();
}
