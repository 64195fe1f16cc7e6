#pragma once

#include <cstdint>

namespace velquor {

/// A colour as the settings store keeps it: red in the lowest byte, then green, then blue.
using ColourValue = std::uint32_t;

/// The columns' colours of a new user, and of the settings panel's "Default".
inline constexpr ColourValue kDefaultBackColour = 0;        // black
inline constexpr ColourValue kDefaultForeColour = 0x00FF00; // green

/// The columns' colours: the two settings of the window's own, at their defaults.
struct ColumnColours {
    ColourValue BackColorSetting = kDefaultBackColour; ///< background of both columns
    ColourValue ForeColorSetting = kDefaultForeColour; ///< text of both columns
};

} // namespace velquor
