#pragma once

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

/// One of Velquor's 32 x 32 pictures, drawn from resources/<name>.svg.
QPixmap picture(const QString &name);
QIcon pictureIcon(const QString &name);

} // namespace velquor
