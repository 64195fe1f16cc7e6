#pragma once

#include <cstdint>

namespace velquor {

/// A colour as the settings store keeps it: red in the lowest byte, then green, then blue.
using ColourValue = std::uint32_t;

} // namespace velquor
