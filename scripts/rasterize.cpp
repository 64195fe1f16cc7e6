// Draws an SVG picture as a square PNG of a given size, for the desktops that want a bitmap
// icon beside the scalable one. Usage: rasterize IN.svg OUT.png SIZE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool ok = arguments.size() == 4;
    const int size = ok ? arguments[3].toInt(&ok) : 0;
    if (!ok || size < 1) {
        std::fprintf(stderr, "usage: rasterize IN.svg OUT.png SIZE\n");
        return 2;
    }
    QSvgRenderer svg(arguments[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "rasterize: %s: not a picture\n", qPrintable(arguments[1]));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    if (!image.save(arguments[2], "PNG")) {
        std::fprintf(stderr, "rasterize: %s: cannot be written\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
