#pragma once

#include "colourvalue.h"

#include <QColor>

namespace velquor {

/// A stored colour value (red in the lowest byte) as a QColor, and back.
QColor toQColor(ColourValue value);
ColourValue toColourValue(const QColor &colour);

} // namespace velquor
