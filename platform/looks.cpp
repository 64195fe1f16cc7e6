#include "looks.h"

#include <QFont>
#include <QPainter>
#include <QSvgRenderer>

namespace velquor {

namespace {

const QString kSansFace = QStringLiteral("MS Sans Serif");
const QString kSerifFace = QStringLiteral("Times New Roman");

} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitution(kSansFace, QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(kSerifFace, QStringLiteral("Liberation Serif"));
}

QFont sansFont(qreal points, bool bold)
{
    QFont font(kSansFace);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont serifFont(qreal points)
{
    QFont font(kSerifFace);
    font.setPointSizeF(points);
    return font;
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
