/*
 * Converts between QColor and packed integers, eight bits a channel: 0x030201 is red 1, green 2,
 * blue 3.
 */
#include "colours.h"

namespace velquor {

QColor toQColor(ColourValue value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

ColourValue toColourValue(const QColor &colour)
{
    return ColourValue(colour.red()) | (ColourValue(colour.green()) << 8) |
           (ColourValue(colour.blue()) << 16);
}

} // namespace velquor
