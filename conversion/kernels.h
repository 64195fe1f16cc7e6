#pragma once

// The core's fast paths and the simple loops they are held to. Each kernel is chosen once,
// from what the processor offers, when the first conversion runs; the tests and the fuzzer
// put each other set in force in turn and hold it to the simple one.

#include "decoder.h"

#include <cstddef>

namespace velquor {

/// A set of kernels, from the fastest the processor runs down to the loops of one
/// character at a time.
enum class KernelSet {
    Best,       ///< what the processor runs fastest
    NoShuffles, ///< the vectorised loops without SSSE3's byte shuffles
    Simple,     ///< one character at a time throughout
};

struct Kernels {
    DecodePath decode;
    bool (*validUtf8)(const char *data, std::size_t size);
    bool (*oneAsciiLine)(const char *data, std::size_t size);
    std::size_t (*nextJsonEscape)(const char *data, std::size_t from, std::size_t size);
    std::size_t (*nextCsvQuoteCause)(const char *data, std::size_t from, std::size_t size);
};

/// The kernels in force.
const Kernels &kernels();
/// Puts `set` in force for every later call. For tests and the fuzzer, while no conversion
/// runs on another thread.
void useKernels(KernelSet set);
/// Every set, the best first and the simple one, which the others are held to, last.
inline constexpr KernelSet kKernelSets[] = {KernelSet::Best, KernelSet::NoShuffles, KernelSet::Simple};

} // namespace velquor
