#pragma once

// What the processor offers beyond the baseline the program is built for.

namespace velquor {

#if defined(__GNUC__) && defined(__x86_64__)
/// Whether the processor runs SSSE3 (byte shuffles): every x86-64 one since about 2008.
inline bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace velquor
