// Saves a picture of one X window: grabwindow <window id> <file.png> [x,y ...]. Used by
// scripts/screenshot, which runs Velquor under Xvfb, and by the tests, which read the colours
// of the points given (one #rrggbb line each) to compare looks.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok)
        return 2;
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2])))
        return 1;
    const QImage image = picture.toImage();
    for (int i = 3; i < argc; ++i) {
        const QStringList xy = QString::fromLocal8Bit(argv[i]).split(QLatin1Char(','));
        if (xy.size() != 2)
            return 2;
        const QPoint at(xy[0].toInt(), xy[1].toInt());
        if (!image.rect().contains(at))
            return 2;
        std::printf("%s %s\n", argv[i], qPrintable(image.pixelColor(at).name()));
    }
    return 0;
}
