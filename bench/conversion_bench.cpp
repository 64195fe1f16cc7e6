// Throughput of the conversion core without the window, beside memcpy of the same input so a
// ratio can be read off one run on a noisy machine; and the peak memory of a 16 MiB run.

#include "conversion.h"
#include "decoder.h"
#include "kernels.h"
#include "multipart.h"
#include "inputs.h"
#include "children.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string.h> // memmem
#include <string>
#include <cstdio>
#ifdef __linux__
#include <unistd.h>
#endif

namespace velquor::bench {

constexpr std::int64_t kTypicalBytes = 1024;

QByteArray inputOfSize(std::int64_t bytes)
{
    return bytes <= 1024 ? typicalInput() : formInput(bytes, 100);
}

// A whole decoding run of `input`, composition included, again and again.
void wholeRun(benchmark::State &state, const QByteArray &input)
{
    const RunSettings settings;
    // Each result is kept until the next replaces it, as the window keeps the file it shows.
    ConversionResult result;
    for (auto _ : state) {
        result = convert(input, settings);
        if (!result.valid())
            state.SkipWithError("run failed");
        benchmark::DoNotOptimize(result.Resu.data());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    if (state.range(0) > kTypicalBytes)
        state.SetLabel("target >= 300 MB/s");
}

void BM_WholeRun(benchmark::State &state)
{
    wholeRun(state, inputOfSize(state.range(0)));
}

// The same on accented and other non-ASCII text.
void BM_WholeRunAccented(benchmark::State &state)
{
    wholeRun(state, state.range(0) <= kTypicalBytes ? typicalAccentedInput()
                                                    : accentedFormInput(state.range(0), 100));
}

void decodePass(benchmark::State &state, const QByteArray &input)
{
    DecodedItems items;
    for (auto _ : state) {
        const DecodeResult r = decodeForm(input.constData(), std::size_t(input.size()), items, kernels().decode);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(items.bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    if (state.range(0) > kTypicalBytes)
        state.SetLabel("target >= 500 MB/s");
}

void BM_DecodePass(benchmark::State &state)
{
    decodePass(state, inputOfSize(state.range(0)));
}

void BM_DecodePassAccented(benchmark::State &state)
{
    decodePass(state, state.range(0) <= kTypicalBytes ? typicalAccentedInput()
                                                      : accentedFormInput(state.range(0), 100));
}

void BM_Memcpy(benchmark::State &state)
{
    const QByteArray input = inputOfSize(state.range(0));
    std::string copy(std::size_t(input.size()), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), input.constData(), std::size_t(input.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}

// A 16 MiB body of one file part, as a server saves the upload of a large file, beside glibc's
// memmem finding the part's end in the same bytes: the least any reader must do.
const QByteArray kUploadBoundary = QByteArrayLiteral("----VelquorFormBoundary7MA4YWxkTrZu0gW");

const QByteArray &uploadBody()
{
    static const QByteArray body = [] {
        const QByteArray head = "--" + kUploadBoundary +
                                "\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"scan.pdf\"\r\n"
                                "Content-Type: application/pdf\r\n\r\n";
        const QByteArray tail = "\r\n--" + kUploadBoundary + "--\r\n";
        QByteArray out = head;
        out.resize(16 * 1024 * 1024 - tail.size());
        std::mt19937 random(2027); // compressed bytes, as most uploads are
        for (qsizetype i = head.size(); i < out.size(); ++i)
            out[i] = char(random() & 0xFF);
        return out + tail;
    }();
    return body;
}

void BM_MultipartRead16MiB(benchmark::State &state)
{
    const QByteArray &body = uploadBody();
    for (auto _ : state) {
        const MultipartBody read = readMultipart(body);
        if (read.fields.size() != 1 || read.fields.front().size < 16000000)
            state.SkipWithError("the upload did not read");
        benchmark::DoNotOptimize(read.fields.data());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetLabel("target >= 0.5 x BM_MultipartMemmem16MiB");
}

void BM_MultipartMemmem16MiB(benchmark::State &state)
{
    const QByteArray &body = uploadBody();
    const QByteArray needle = "\r\n--" + kUploadBoundary;
    for (auto _ : state) {
        const void *end = memmem(body.constData(), std::size_t(body.size()), needle.constData(), std::size_t(needle.size()));
        if (!end)
            state.SkipWithError("no end found");
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

// The worst a file part's bytes can do: the boundary again and again, each time followed by a
// byte that makes it no delimiter. Time per byte at 1 and 16 MiB alike says the read is linear.
void BM_MultipartReadNearMisses(benchmark::State &state)
{
    QByteArray body = "--" + kUploadBoundary + "\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"a\"\r\n\r\n";
    const QByteArray miss = "\r\n--" + kUploadBoundary + "X";
    const QByteArray tail = "\r\n--" + kUploadBoundary + "--\r\n";
    while (body.size() + miss.size() + tail.size() <= state.range(0))
        body += miss;
    body += tail;
    for (auto _ : state) {
        const MultipartBody read = readMultipart(body);
        if (read.fields.size() != 1)
            state.SkipWithError("the body did not read");
        benchmark::DoNotOptimize(read.fields.data());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

#ifdef __linux__ // the peak is read from /proc
long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n + 1));
    return -1;
}

// Peak resident memory of one whole 16 MiB run above the process's baseline. The run is made
// by a fresh copy of this program, so memory the other benchmarks freed cannot hide it.
constexpr std::int64_t kPeakRunBytes = 16 * 1024 * 1024;

int peakMemoryChild()
{
    const QByteArray input = formInput(kPeakRunBytes, 100);
    const long baseline = statusKiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // reset the peak to the current size
    if (!convert(input, RunSettings()).valid())
        return 1;
    std::printf("%ld\n", statusKiB("VmHWM:") - baseline);
    return 0;
}

long childPeakKiB(const char *flag)
{
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe " + flag;
    FILE *child = popen(command.c_str(), "r");
    if (!child)
        return -1;
    long peakKiB = -1;
    const bool read = std::fscanf(child, "%ld", &peakKiB) == 1;
    return pclose(child) == 0 && read ? peakKiB : -1;
}

void measureChildPeak(benchmark::State &state, const char *flag, std::int64_t fileBytes)
{
    for (auto _ : state) {
        const long peakKiB = childPeakKiB(flag);
        if (peakKiB < 0) {
            state.SkipWithError("the measuring run failed");
            return;
        }
        state.counters["peak_MiB"] = double(peakKiB) / 1024.0;
        state.counters["peak_per_file_size"] = double(peakKiB) * 1024.0 / double(fileBytes);
    }
    state.SetLabel("target <= 4 x file size");
}

void BM_PeakMemory16MiB(benchmark::State &state)
{
    measureChildPeak(state, kPeakChildFlag, kPeakRunBytes);
}

#else
int peakMemoryChild() { return 1; }
#endif

constexpr std::int64_t kTypical = kTypicalBytes;
constexpr std::int64_t kMiB = 1024 * 1024;

// Each figure stands beside memcpy of the same input, measured in the same run.
BENCHMARK(BM_Memcpy)->Arg(kTypical)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePass)->Arg(kTypical)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePassAccented)->Arg(kTypical)->Arg(kMiB)->Arg(16 * kMiB - 64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeRun)->Arg(kTypical)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeRunAccented)->Arg(kTypical)->Arg(kMiB)->Arg(16 * kMiB - 64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultipartMemmem16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultipartRead16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultipartReadNearMisses)->Arg(1024 * 1024)->Arg(16 * 1024 * 1024)->Unit(benchmark::kMillisecond);
#ifdef __linux__
BENCHMARK(BM_PeakMemory16MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace velquor::bench
