#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace velquor {

/// The design's units: twips, 15 to a pixel.
constexpr int twipsToPixels(int twips) { return (twips + 7) / 15; }
/// A rectangle given in twips (left, top, width, height), in pixels.
inline QRect twipRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

/// The faces the design names, mapped to metric-compatible free faces where they are missing.
void installFontSubstitutions();
/// The design's sans-serif face, of the size given, in points.
QFont sansFont(qreal points, bool bold = false);
/// The design's serif face, of the points given.
QFont serifFont(qreal points);

/// The grey of the window and of the settings panel's pages.
inline const QColor kWindowGrey{0xC0, 0xC0, 0xC0};

/// The side of Velquor's pictures, in device-independent pixels.
inline constexpr int kPictureSize = 32;

/// One of Velquor's pictures, drawn from resources/<name>.svg for a screen of `pixelRatio`
/// device pixels to a pixel.
QPixmap picture(const QString &name, qreal pixelRatio);
/// The same as an icon, drawn from the SVG at whatever size and density it is shown.
QIcon pictureIcon(const QString &name);

} // namespace velquor
