/*
 * Loads half the cores from a second process running this same executable. Spinner starts it and
 * reads one line from its output, the thread count; spinChild prints that line once its threads
 * are created, then blocks on standard input until Spinner closes the pipe.
 */
#include "loaded.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

namespace velquor::bench {
namespace {

// Never 0, even on one core: 1 / 2 gives 0, raised to 1; 7 cores give 3.
int halfTheCores()
{
    return std::max(1, QThread::idealThreadCount() / 2);
}

} // namespace

int spinChild()
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinning;
    for (int i = 0; i < halfTheCores(); ++i)
        spinning.emplace_back([&stop] {
            // Work that stays in the core's cache, as a compiler's or a decoder's does.
            std::uint64_t x = 88172645463325252ull;
            while (!stop.load(std::memory_order_relaxed))
                for (int k = 0; k < 4096; ++k) {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                }
            benchmark::DoNotOptimize(x);
        });
    std::printf("%d\n", int(spinning.size()));
    // Output to a pipe is buffered, so unflushed the line would not reach the waiting parent.
    std::fflush(stdout);
    // Until the parent ends its side of the pipe, or ends itself.
    for (char c; ::read(0, &c, 1) > 0;) {
    }
    stop = true;
    for (std::thread &thread : spinning)
        thread.join();
    return 0;
}

Spinner::Spinner()
{
    process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSpinChildFlag)});
    // On a timeout threads_ stays 0, which loaded() reports as an error.
    if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000))
        threads_ = process_.readLine().trimmed().toInt();
}

Spinner::~Spinner()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

} // namespace velquor::bench
