#pragma once

// What the processor offers beyond the baseline the program is built for: the one place that
// asks. VELQUOR_SSE2 marks builds whose baseline has SSE2 (every x86-64), VELQUOR_SSSE3_TARGET
// those that can build SSSE3 functions beside it, to be run only where the processor has it.

#if defined(__SSE2__) || defined(_M_X64)
#define VELQUOR_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define VELQUOR_SSSE3_TARGET 1
#endif

namespace velquor {

/// Whether the processor runs SSSE3 (byte shuffles): every x86-64 one since about 2008.
inline bool hasSsse3()
{
#ifdef VELQUOR_SSSE3_TARGET
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

} // namespace velquor
