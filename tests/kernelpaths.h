#pragma once

// Holding every fast path of the core to its simple one: the same work run under each
// kernel set in turn, the simple set last. Shared by the tests, the benchmarks and the fuzzer.

#include "conversion.h"
#include "kernels.h"

#include <vector>

namespace velquor::test {

/// What `run()` gives under each kernel set, in the order of kKernelSets (the simple set's
/// last); the best set is in force again afterwards.
template <class Run>
auto onEveryKernelSet(Run run) -> std::vector<decltype(run())>
{
    std::vector<decltype(run())> results;
    for (const KernelSet set : kKernelSets) {
        useKernels(set);
        results.push_back(run());
    }
    useKernels(KernelSet::Best);
    return results;
}

/// Whether two conversions gave the same in every part.
inline bool sameResult(const ConversionResult &a, const ConversionResult &b)
{
    return a.status == b.status && a.CharCount == b.CharCount && a.FieldCount == b.FieldCount &&
           a.pairs == b.pairs && a.shown == b.shown && a.RawText == b.RawText && a.Resu == b.Resu &&
           a.questionWidth == b.questionWidth && a.printColumn == b.printColumn;
}

/// Whether every kernel set converts `bytes` with `settings` as the simple one does.
inline bool convertsAlikeOnEveryKernelSet(const QByteArray &bytes, const RunSettings &settings)
{
    const std::vector<ConversionResult> results = onEveryKernelSet([&] { return convert(bytes, settings); });
    for (const ConversionResult &result : results)
        if (!sameResult(result, results.back()))
            return false;
    return true;
}

} // namespace velquor::test
