#include "looks.h"

#include <QFont>
#include <QPainter>
#include <QSvgRenderer>

namespace velquor {

void installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

QPixmap picture(const QString &name, qreal pixelRatio)
{
    // Drawn at the screen's own pixel density, so that it stays sharp when the desktop scales.
    QPixmap pixmap(QSize(kPictureSize, kPictureSize) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, kPictureSize, kPictureSize));
    return pixmap;
}

QIcon pictureIcon(const QString &name)
{
    // Drawn from the SVG at the size and scale it is shown at, when it is first shown.
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace velquor
