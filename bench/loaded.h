#pragma once

// A loaded machine as a row of its own: the same run while another program keeps half the
// cores busy, as a build or a second export would on a user's machine.

#include <benchmark/benchmark.h>

#include <QProcess>

namespace velquor::bench {

inline constexpr const char *kSpinChildFlag = "--spin-child";

/// Spins ⌊N/2⌋ threads (N the machine's cores) until its standard input ends.
int spinChild();

/// One process of ⌊N/2⌋ spinning threads, started by the constructor and ended by the
/// destructor.
class Spinner {
public:
    Spinner();
    ~Spinner();
    Spinner(const Spinner &) = delete;
    Spinner &operator=(const Spinner &) = delete;
    /// The threads spinning, or 0 when the process did not start.
    int threads() const { return threads_; }

private:
    QProcess process_;
    int threads_ = 0;
};

/// `Row` run as it is, while a Spinner keeps half the cores busy for the whole round.
template <void (*Row)(benchmark::State &)> void loaded(benchmark::State &state)
{
    Spinner spinner;
    if (spinner.threads() == 0) {
        state.SkipWithError("the spinning process did not start");
        return;
    }
    Row(state);
    state.counters["spinning_threads"] = spinner.threads();
}

} // namespace velquor::bench
