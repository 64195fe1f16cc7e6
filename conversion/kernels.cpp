/*
 * Chooses the functions behind the text checks and searches. The processor is asked on first use,
 * the choice is kept in one static, and kernels() hands out a reference to it while useKernels()
 * overwrites it in place.
 */
#include "kernels.h"

#include "processor.h"
#include "textcodec.h"

namespace velquor {
namespace {

Kernels kernelsOf(KernelSet set)
{
    switch (set) {
    case KernelSet::Best:
#ifdef VELQUOR_SSSE3_TARGET
        if (hasSsse3())
            return {DecodePath::Shuffles, isValidUtf8Blocks, isOneAsciiLineBlocks, nextJsonEscapeBlocks,
                    nextCsvQuoteCauseBlocks};
#endif
        [[fallthrough]];
    case KernelSet::NoShuffles:
#ifdef VELQUOR_SSE2
        // The UTF-8 check stays simple here, since its block version needs SSSE3's shuffles.
        return {DecodePath::Blocks, isValidUtf8Simple, isOneAsciiLineBlocks, nextJsonEscapeBlocks,
                nextCsvQuoteCauseBlocks};
#else
        [[fallthrough]];
#endif
    case KernelSet::Simple:
        break;
    }
    return {DecodePath::ByteByByte, isValidUtf8Simple, isOneAsciiLineSimple, nextJsonEscapeSimple,
            nextCsvQuoteCauseSimple};
}

Kernels &inForce()
{
    static Kernels chosen = kernelsOf(KernelSet::Best);
    return chosen;
}

} // namespace

const Kernels &kernels()
{
    return inForce();
}

void useKernels(KernelSet set)
{
    inForce() = kernelsOf(set);
}

} // namespace velquor
