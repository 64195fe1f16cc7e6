// The headless export: a folder of 100,000 files of about 1 KB on one thread and on every core,
// beside the core's whole run at 1 KB measured in the same run, the plain reader a user would
// write and the machine's floor; its peak memory; one 16 MiB file.

#include "children.h"
#include "conversion.h"
#include "export.h"
#include "files.h"
#include "listing.h"
#include "inputs.h"
#include "loaded.h"
#include "plainreader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>
#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace velquor::bench {
namespace {

constexpr int kFolderFiles = 100000;
const char *const kFolderVariable = "VELQUOR_BENCH_EXPORT_FOLDER";
const char *const kFieldsVariable = "VELQUOR_BENCH_EXPORT_FIELDS"; ///< the questions the peak's export chooses

// The folder of the export benchmarks, written once: accented forms of about 1 KB, each
// different, one in fifty invalid as a real folder may hold.
struct Folder {
    QTemporaryDir dir;
    qint64 bytes = 0;
    Folder()
    {
        for (int i = 0; i < kFolderFiles; ++i) {
            QByteArray form = i % 50 == 7 ? QByteArray("no form at all, only a sentence of words")
                                          : accentedFormInput(1024, 15);
            form += "&n=" + QByteArray::number(i);
            QFile file(dir.filePath(QStringLiteral("form%1.txt").arg(i, 6, 10, QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly))
                bytes += file.write(form);
        }
    }
};

Folder &folder()
{
    static Folder shared;
    return shared;
}

} // namespace

QString formsFolder()
{
    return folder().dir.path();
}

namespace {

// Where the benchmarks write their exports: a memory file system where there is one, so that
// the disk's flush of the replaced file is not what is measured.
QString outputFolder(const QString &fallback)
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : fallback;
}

// One export of the folder, as `adjust` sets it up; seconds taken, or a negative number when
// it failed.
double exportOnce(const QString &path, ExportFormat format, int threads, const QString &output,
                  const std::function<void(ExportOptions &)> &adjust = {})
{
    ExportOptions options;
    options.format = format;
    options.paths = {path};
    options.threads = threads;
    options.output = output;
    if (adjust)
        adjust(options);
    prepareExportProcess(); // as the program does
    QElapsedTimer timer;
    timer.start();
    const int code = exportFiles(options, {[](const QString &) {}, {}});
    // An invalid file is in the folder: each format says so, but names asked for what a query
    // finds, whose status is grep's.
    const int expected = format == ExportFormat::Names && !options.query.isEmpty() ? kExitOk : kExitInvalidFiles;
    return code == expected ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
}

// The core's whole run on one 1 KB file, again and again for about half a second: bytes a second.
double coreRunRate()
{
    const QByteArray input = typicalAccentedInput();
    // As the export converts: no raw text, the pairs in the case in force.
    const ConversionParts parts{false, true, false};
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    while (timer.elapsed() < 500) {
        benchmark::DoNotOptimize(convert(input, RunSettings(), parts).shown.data());
        ++runs;
    }
    return double(runs * input.size()) / (double(timer.nsecsElapsed()) / 1e9);
}

// The same run on `threads` threads at once, each with a conversion of its own and no file
// read: the sum of their rates. Beside `threads` times one thread's rate it is how far this
// machine lets the decoding alone scale, the ceiling of the export's scaling.
double coreRunRateOn(int threads)
{
    std::vector<double> rates(std::size_t(threads), 0.0);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&rates, i] { rates[std::size_t(i)] = coreRunRate(); });
    for (std::thread &thread : running)
        thread.join();
    return std::accumulate(rates.begin(), rates.end(), 0.0);
}

// Every file of the folder read, and nothing more, on `threads` threads that each take 32 at
// a time, open them in a descriptor table of their own and read them as the export does:
// bytes a second. Beside `threads` times one thread's rate, it is how far this machine lets
// the reading alone scale, another ceiling of the export's scaling.
double readRateOn(const Folder &files, const QStringList &names, int threads)
{
    std::atomic<qsizetype> next{0};
    std::atomic<qint64> bytes{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&] {
            useOwnDescriptorTable();
            QByteArray content;
            FileIdentity identity;
            qint64 read = 0;
            for (qsizetype from; (from = next.fetch_add(32)) < names.size();)
                for (qsizetype k = from; k < std::min(from + 32, names.size()); ++k)
                    if (readRegularFile(joinPath(files.dir.path(), names[k]), kMaxFileBytes, content, identity) ==
                        ReadStatus::Ok)
                        read += content.size();
            bytes += read;
        });
    for (std::thread &thread : running)
        thread.join();
    return double(bytes.load()) / (double(timer.nsecsElapsed()) / 1e9);
}

// The folder listed as the export lists it, while `readers` threads read its files over and
// over, as they would were files decoded while the folder is still being read: seconds.
double listingSeconds(const Folder &files, const QStringList &names, int readers)
{
    std::atomic<bool> listed{false};
    std::vector<std::thread> running;
    for (int i = 0; i < readers; ++i)
        running.emplace_back([&, i] {
            useOwnDescriptorTable();
            QByteArray content;
            FileIdentity identity;
            for (qsizetype k = i; !listed.load(std::memory_order_relaxed); k = (k + readers) % names.size())
                (void)readRegularFile(joinPath(files.dir.path(), names[k]), kMaxFileBytes, content, identity);
        });
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(sortedNames(files.dir.path(), Entries::Listed).size());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    listed = true;
    for (std::thread &thread : running)
        thread.join();
    return seconds;
}

// The folder exported on one thread, on two and four where `ladder`, and on every core, each
// beside the one-thread rate of the same run; and the core's whole run at 1 KB beside that.
void exportFolder(benchmark::State &state, ExportFormat format, bool ladder)
{
    Folder &files = folder();
    const int cores = QThread::idealThreadCount();
    const QString output = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-export.out");
    std::vector<int> counts = {1};
    if (ladder)
        for (const int n : {2, 4})
            if (n < cores)
                counts.push_back(n);
    counts.push_back(cores);
    std::vector<double> rates(counts.size(), 0.0);
    double core = 0;
    double coreAll = 0;
    double read = 0;
    double readAll = 0;
    double plain = 0;    // the plain reader's rate on one thread
    double plainAll = 0; // and on every core
    double listing = 0;        // seconds the folder's listing takes alone
    double listingReading = 0; // and while the other cores read its files
    double plainAllSeconds = 0; // the plain reader on every core: what a user would write
    double floorSeconds = 0;    // the machine's floor on every core, and its parts
    double floorListing = 0, floorReading = 0, floorWriting = 0;
    double allSeconds = 0;      // the export on every core
    const QStringList names = sortedNames(files.dir.path(), Entries::RegularFiles);
    for (auto _ : state) {
        core += coreRunRate();
        coreAll += coreRunRateOn(cores);
        read += readRateOn(files, names, 1);
        readAll += readRateOn(files, names, cores);
        listing += listingSeconds(files, names, 0);
        listingReading += listingSeconds(files, names, cores - 1);
        const std::string folderPath = files.dir.path().toStdString();
        const double plainOne = plainReaderExport(folderPath, 1, output.toStdString());
        const double plainCores = plainReaderExport(folderPath, cores, output.toStdString());
        if (plainOne < 0 || plainCores < 0) {
            state.SkipWithError("the plain reader failed");
            return;
        }
        plain += double(files.bytes) / plainOne;
        plainAll += double(files.bytes) / plainCores;
        plainAllSeconds += plainCores;
        const PlainFloor floor = plainReaderFloor(folderPath, cores, output.toStdString());
        if (floor.seconds() < 0) {
            state.SkipWithError("the floor's run failed");
            return;
        }
        floorSeconds += floor.seconds();
        floorListing += floor.listing;
        floorReading += floor.reading;
        floorWriting += floor.writing;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const double seconds = exportOnce(files.dir.path(), format, counts[i], output);
            if (seconds < 0) {
                state.SkipWithError("the export failed");
                return;
            }
            rates[i] += double(files.bytes) / seconds;
            if (counts[i] == cores) {
                state.SetIterationTime(seconds);
                allSeconds += seconds;
            }
        }
    }
    QFile::remove(output);
    const double n = double(state.iterations());
    state.counters["cores"] = cores;
    state.counters["core_1KB_MBps"] = core / n / 1e6;
    state.counters["single_MBps"] = rates.front() / n / 1e6;
    state.counters["all_MBps"] = rates.back() / n / 1e6;
    state.counters["single_per_core"] = rates.front() / core;
    // Against the plain reader of the same folder in the same run: one thread, every core.
    state.counters["plain_single_MBps"] = plain / n / 1e6;
    state.counters["plain_all_MBps"] = plainAll / n / 1e6;
    state.counters["vs_plain_single"] = rates.front() / plain;
    state.counters["vs_plain_all"] = rates.back() / plainAll;
    state.counters["plain_all_ms"] = plainAllSeconds / n * 1e3;
    // Against the floor of this machine on every core: the listing on one thread beside the
    // reading and decoding on every core, each thread with a descriptor table of its own, then
    // the writing. Above 1 the export takes longer than the machine needs.
    state.counters["floor_ms"] = floorSeconds / n * 1e3;
    state.counters["floor_list_ms"] = floorListing / n * 1e3;
    state.counters["floor_read_ms"] = floorReading / n * 1e3;
    state.counters["floor_write_ms"] = floorWriting / n * 1e3;
    state.counters["x_floor"] = allSeconds / floorSeconds;
    const double coreScale = coreAll / (cores * core);
    const double readScale = readAll / (cores * read);
    state.counters["core_x_cores"] = coreScale;
    state.counters["read_x_cores"] = readScale;
    // The export reads every file and decodes it: were nothing else to do and nothing done
    // one thread at a time, its time a byte would be the two parts' times, each scaled as the
    // machine lets it scale. This is the best x_cores_single the machine allows, were the
    // folder listed while its files are decoded.
    const double ceiling = (1 / read + 1 / core) / (1 / (read * readScale) + 1 / (core * coreScale));
    state.counters["ceiling_x_cores"] = ceiling;
    // The folder is listed before its files are read: listing it while they are read makes the
    // listing slower (list_ms_reading against list_ms), so the listing stays one thread's.
    // With the rest at the ceiling, this is the best x_cores_single the machine allows with the
    // listing on one thread.
    const double oneThread = double(files.bytes) / (rates.front() / n);
    const double listed = listing / n;
    state.counters["list_ms"] = listed * 1e3;
    state.counters["list_ms_reading"] = listingReading / n * 1e3;
    const double best = oneThread / (cores * (listed + (oneThread - listed) / (cores * ceiling)));
    state.counters["ceiling_listed_x_cores"] = best;
    state.counters["of_ceiling_listed"] = rates.back() / (cores * rates.front()) / best;
    for (std::size_t i = 1; i < counts.size(); ++i)
        state.counters[counts[i] == cores ? "x_cores_single" : "x_" + std::to_string(counts[i]) + "_single"] =
            rates[i] / (counts[i] * rates.front());
    state.SetBytesProcessed(state.iterations() * files.bytes);
    state.SetLabel("targets: vs_plain_all >= 1.0, vs_plain_single >= 0.9; x_floor against the machine's floor");
}

void BM_ExportFolder_Text(benchmark::State &state) { exportFolder(state, ExportFormat::Text, false); }
void BM_ExportFolder_Csv(benchmark::State &state) { exportFolder(state, ExportFormat::Csv, false); }
void BM_ExportFolder_JsonLines(benchmark::State &state) { exportFolder(state, ExportFormat::JsonLines, true); }

// The folder on every core, its files decoded while it is listed and after it: the names of
// the files holding a text (the window's folder filter does the same) and JSON Lines, each
// pair run back to back in a random order. Above 1, decoding during the listing is faster.
void BM_ExportFolder_ListedAhead(benchmark::State &state)
{
    Folder &files = folder();
    const int cores = QThread::idealThreadCount();
    const QString output = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-ahead.out");
    struct Case {
        const char *name;
        ExportFormat format;
    };
    const Case cases[] = {{"names", ExportFormat::Names}, {"jsonl", ExportFormat::JsonLines}};
    std::vector<double> ahead(std::size(cases), 0.0), after(std::size(cases), 0.0);
    std::mt19937 random(std::random_device{}());
    for (auto _ : state) {
        double total = 0;
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            const bool aheadFirst = random() % 2;
            for (const bool listAhead : {aheadFirst, !aheadFirst}) {
                const double seconds = exportOnce(files.dir.path(), cases[c].format, cores, output,
                                                  [&](ExportOptions &options) {
                                                      options.room.listAhead = listAhead;
                                                      if (cases[c].format == ExportFormat::Names)
                                                          options.query.anywhere = {QStringLiteral("77777")};
                                                  });
                if (seconds < 0) {
                    state.SkipWithError("the export failed");
                    return;
                }
                (listAhead ? ahead : after)[c] += seconds;
                total += seconds;
            }
        }
        state.SetIterationTime(total);
    }
    QFile::remove(output);
    const double n = double(state.iterations());
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const std::string name = cases[c].name;
        state.counters[name + "_ahead_ms"] = ahead[c] / n * 1e3;
        state.counters[name + "_after_ms"] = after[c] / n * 1e3;
        state.counters[name + "_x"] = after[c] / ahead[c];
    }
    state.SetLabel("the export decodes after the listing; the window's filter during it");
}

// `--export names --match TEXT` (range 0) or `--where QUESTION=TEXT` (range 1) on the folder on
// one thread, beside the plain reader doing the same on one thread with a plain decode,
// QString::contains(TEXT, Qt::CaseInsensitive) and, for the question, QString::compare, and
// beside Velquor's own JSON Lines export of the whole folder on one thread, in turns within
// each round.
void BM_ExportFolder_Match(benchmark::State &state)
{
    Folder &files = folder();
    const QString output = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-match.out");
    const QString jsonl = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-match.jsonl");
    const bool where = state.range(0) == 1;
    // The numbers of a few files in 100,000, anywhere or as the answer to n.
    const QString text = QStringLiteral("4242");
    const QString question = QStringLiteral("n");
    Query query;
    if (where)
        query.where.push_back(*Condition::of({Asks::Holds, question, text}));
    else
        query.anywhere = {text};
    double plain = 0, ours = 0, whole = 0;
    std::size_t plainMatched = 0;
    for (auto _ : state) {
        std::vector<std::string> found;
        const std::string path = files.dir.path().toStdString();
        const double plainSeconds = where ? plainReaderWhere(path, 1, question, text, found)
                                          : plainReaderMatch(path, 1, text, found);
        const double seconds = exportOnce(files.dir.path(), ExportFormat::Names, 1, output,
                                          [&](ExportOptions &options) { options.query = query; });
        const double jsonlSeconds = exportOnce(files.dir.path(), ExportFormat::JsonLines, 1, jsonl);
        if (seconds < 0 || plainSeconds < 0 || jsonlSeconds < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        plain += plainSeconds;
        whole += jsonlSeconds;
        plainMatched = found.size();
    }
    QFile kept(output);
    const qsizetype keptCount = kept.open(QIODevice::ReadOnly) ? kept.readAll().count('\n') : -1;
    kept.close();
    QFile::remove(output);
    QFile::remove(jsonl);
    const double n = double(state.iterations());
    state.counters["files_kept"] = double(keptCount);
    state.counters["plain_kept"] = double(plainMatched);
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["jsonl_ms"] = whole / n * 1e3;
    state.counters["vs_plain"] = plain / ours; // above 1: faster than the plain reader
    state.counters["vs_jsonl"] = whole / ours; // above 1: faster than the whole export
    state.SetLabel(where ? "--where, one thread; target: vs_plain >= 1.2, vs_jsonl >= 1"
                         : "--match, one thread; target: vs_plain >= 1.2, vs_jsonl >= 1");
}

// `--export csv --count QUESTION` on the folder, on every core, beside `--export names` of the
// same folder in the same round: a question every file answers alike, and one whose every
// answer is its own (100,000 lines of counts).
void BM_ExportFolder_Count(benchmark::State &state)
{
    Folder &files = folder();
    const int cores = QThread::idealThreadCount();
    const QString output = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-count.out");
    const QByteArray question = state.range(0) == 0 ? QByteArray("champ_\xc3\xa9_3") : QByteArray("n");
    double names = 0, counted = 0;
    for (auto _ : state) {
        const double namesSeconds = exportOnce(files.dir.path(), ExportFormat::Names, cores, output);
        const double seconds = exportOnce(files.dir.path(), ExportFormat::Csv, cores, output,
                                          [&](ExportOptions &options) { options.counted = {question}; });
        if (seconds < 0 || namesSeconds < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        state.SetIterationTime(seconds);
        counted += seconds;
        names += namesSeconds;
    }
    QFile lines(output);
    state.counters["lines"] = lines.open(QIODevice::ReadOnly) ? double(lines.readAll().count('\n')) : -1;
    lines.close();
    QFile::remove(output);
    const double n = double(state.iterations());
    state.counters["names_ms"] = names / n * 1e3;
    state.counters["vs_names"] = counted / names;
    state.SetLabel(state.range(0) == 0 ? "one answer; target: vs_names <= 1.1" : "every answer its own");
}

// `velquor --export text --count QUESTION` on the folder, start to exit, beside DuckDB counting
// the same from the folder's JSON Lines export, written before the rounds: a Node.js process
// with DuckDB's own package (bench/duckdb, copied into the build folder, where make bench
// installs the package), start-up included.
void BM_ExportFolder_CountAgainstDuckDB(benchmark::State &state)
{
    const QString script = QStringLiteral(VELQUOR_DUCKDB_SCRIPT);
    const QString modules = QStringLiteral(VELQUOR_DUCKDB_MODULES);
    if (!QFileInfo::exists(modules + QStringLiteral("/@duckdb/node-api"))) {
        state.SkipWithError("no DuckDB: make bench installs it with npm");
        return;
    }
    const QString forms = folder().dir.path();
    const QString jsonl = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-count.jsonl");
    if (exportOnce(forms, ExportFormat::JsonLines, QThread::idealThreadCount(), jsonl) < 0) {
        state.SkipWithError("the JSON Lines export failed");
        return;
    }
    const QString question = QString::fromUtf8("champ_\xc3\xa9_3");
    const auto timed = [](const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                          QByteArray &out) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
        out = process.readAllStandardOutput();
        return ok ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
    };
    const QProcessEnvironment node = QProcessEnvironment::systemEnvironment();
    double duck = 0, ours = 0;
    QByteArray duckOut, ourOut;
    for (auto _ : state) {
        const double duckSeconds = timed(QStringLiteral("node"), {script, jsonl, question}, node, duckOut);
        const double seconds = timed(QStringLiteral(VELQUOR_PROGRAM),
                                     {QStringLiteral("--export"), QStringLiteral("text"), QStringLiteral("--count"),
                                      question, forms},
                                     QProcessEnvironment::systemEnvironment(), ourOut);
        if (seconds < 0 || duckSeconds < 0 || duckOut.isEmpty()) {
            state.SkipWithError("a count failed");
            break;
        }
        state.SetIterationTime(seconds);
        duck += duckSeconds;
        ours += seconds;
    }
    QFile::remove(jsonl);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["duckdb_ms"] = duck / n * 1e3;
    state.counters["vs_duckdb"] = duck / std::max(ours, 1e-9); // above 1: faster than DuckDB
    // Both count the files of the one answer: the first line's number, as uniq -c writes it.
    state.counters["same_count"] = ourOut.split('\n').value(1).trimmed().split(' ').value(0) ==
                                           duckOut.trimmed().split(' ').value(0)
                                       ? 1
                                       : 0;
    state.SetLabel("target: vs_duckdb > 1, both start to exit");
}

// The folder's files named one by one in a NUL-separated list, as `find -print0 | velquor
// --files0-from=-` gives them, beside the folder named once, in the same rounds, on every
// core: then `--sort n` (two readings, the second of the files named one by one).
void BM_ExportFolder_NamedOneByOne(benchmark::State &state)
{
    Folder &files = folder();
    const int cores = QThread::idealThreadCount();
    const QString output = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-named.out");
    const QString list = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-named.list");
    {
        QFile out(list);
        if (!out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no room for the list");
            return;
        }
        for (const QString &name : sortedNames(files.dir.path(), Entries::RegularFiles))
            out.write(QFile::encodeName(joinPath(files.dir.path(), name)) + '\0');
    }
    double folderSeconds = 0, sortedSeconds = 0, named = 0;
    for (auto _ : state) {
        const double once = exportOnce(files.dir.path(), ExportFormat::Csv, cores, output);
        const double listed = exportOnce(QString(), ExportFormat::Csv, cores, output, [&](ExportOptions &options) {
            options.paths.clear();
            options.list = list;
            options.listSeparator = '\0';
        });
        const double sorted = exportOnce(files.dir.path(), ExportFormat::Csv, cores, output,
                                         [](ExportOptions &options) { options.sortQuestion = "n"; });
        if (once < 0 || listed < 0 || sorted < 0) {
            state.SkipWithError("an export failed");
            break;
        }
        state.SetIterationTime(listed);
        folderSeconds += once;
        sortedSeconds += sorted;
        named += listed;
    }
    QFile::remove(output);
    QFile::remove(list);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["folder_ms"] = folderSeconds / n * 1e3;
    state.counters["sorted_ms"] = sortedSeconds / n * 1e3;
    state.counters["vs_folder"] = named / std::max(folderSeconds, 1e-9);
    state.SetLabel("csv of 100,000 files named one by one; the folder named once; --sort n");
}

// 100,000 multipart bodies of one to three text parts and a file part of 900 bytes, about 2 KB
// each, made once.
struct MultipartFolder {
    QTemporaryDir dir;
    qint64 bytes = 0;
    MultipartFolder()
    {
        std::mt19937 random(3);
        for (int i = 0; i < kFolderFiles; ++i) {
            const QByteArray boundary = "----velquor" + QByteArray::number(i).rightJustified(8, '0');
            QByteArray body;
            for (int t = 0; t <= i % 3; ++t)
                body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"field" + QByteArray::number(t) +
                        "\"\r\n\r\n" + QByteArray(200 + int(random() % 300), 'x') + "\r\n";
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"cv" +
                    QByteArray::number(i) + ".pdf\"\r\nContent-Type: application/pdf\r\n\r\n";
            for (int k = 0; k < 900; ++k)
                body += char(random() & 0xFF);
            body += "\r\n--" + boundary + "--\r\n";
            QFile file(dir.filePath(QStringLiteral("m%1.txt").arg(i, 6, 10, QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly))
                bytes += file.write(body);
        }
    }
};

// The multipart folder exported to JSON Lines by the program, start to exit: on one thread
// beside busboy parsing every body in one Node.js process (bench/busboy, installed into the
// build folder by make bench), and on every core beside the URL-encoded folder's export, by
// bytes a second, in the same rounds.
void BM_ExportMultipartFolder(benchmark::State &state)
{
    static MultipartFolder multipart;
    const QString script = QStringLiteral(VELQUOR_BUSBOY_SCRIPT);
    const bool haveBusboy = QFileInfo::exists(QStringLiteral(VELQUOR_BUSBOY_MODULES) + QStringLiteral("/busboy"));
    const QString out = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-multipart.jsonl");
    const auto timed = [&](const QString &program, const QStringList &arguments) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardOutputFile(out);
        process.start(program, arguments);
        const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                        process.exitCode() == 0;
        return ok ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
    };
    const QString velquor = QStringLiteral(VELQUOR_PROGRAM);
    const QStringList jsonl = {QStringLiteral("--export"), QStringLiteral("jsonl")};
    double one = 0, busboy = 0, all = 0, plain = 0;
    for (auto _ : state) {
        const double oneSeconds = timed(velquor, jsonl + QStringList{QStringLiteral("-j1"), multipart.dir.path()});
        const double busboySeconds = haveBusboy ? timed(QStringLiteral("node"), {script, multipart.dir.path()}) : 0;
        const double allSeconds = timed(velquor, jsonl + QStringList{multipart.dir.path()});
        // The URL-encoded folder holds one invalid file in fifty: its status is 1.
        QElapsedTimer timer;
        timer.start();
        QProcess plainExport;
        plainExport.setStandardOutputFile(out);
        plainExport.start(velquor, jsonl + QStringList{folder().dir.path()});
        const bool plainOk = plainExport.waitForFinished(120000) && plainExport.exitCode() == kExitInvalidFiles;
        const double plainSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (oneSeconds < 0 || busboySeconds < 0 || allSeconds < 0 || !plainOk) {
            state.SkipWithError("an export failed");
            break;
        }
        state.SetIterationTime(oneSeconds);
        one += oneSeconds;
        busboy += busboySeconds;
        all += allSeconds;
        plain += plainSeconds;
    }
    QFile::remove(out);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (haveBusboy) {
        state.counters["busboy_ms"] = busboy / n * 1e3;
        state.counters["vs_busboy"] = busboy / std::max(one, 1e-9); // target >= 3
    }
    state.counters["all_cores_MBps"] = double(multipart.bytes) / (all / n) / 1e6;
    state.counters["urlencoded_MBps"] = double(folder().bytes) / (plain / n) / 1e6;
    state.counters["vs_urlencoded"] = (double(multipart.bytes) / all) / (double(folder().bytes) / plain); // target >= 1
    state.SetLabel(haveBusboy ? "one thread against busboy; every core against the URL-encoded folder"
                              : "no busboy (make bench installs it with npm)");
}

#ifdef __linux__
void BM_ExportFolderPeakMemory(benchmark::State &state)
{
    Folder &files = folder();
    qputenv(kFolderVariable, files.dir.path().toLocal8Bit());
    for (auto _ : state) {
        const long peakKiB = childPeakKiB(kExportPeakChildFlag);
        if (peakKiB < 0) {
            state.SkipWithError("the measuring export failed");
            return;
        }
        state.counters["peak_RSS_MiB"] = double(peakKiB) / 1024.0;
    }
    state.SetLabel("target < 200 MiB");
}

// The same with three questions chosen: the columns known at once hold no more than today's.
void BM_ExportFolderPeakMemory_Chosen(benchmark::State &state)
{
    qputenv(kFieldsVariable, "n,champ_\xC3\xA9_3,champ_\xC3\xA9_0");
    BM_ExportFolderPeakMemory(state);
    qunsetenv(kFieldsVariable);
}
#endif

// A file of 16 MiB of accented forms in `dir`; its path, or empty (the state told) when it
// could not be written.
QString writeBigFile(const QTemporaryDir &dir, benchmark::State &state)
{
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    const QByteArray input = accentedFormInput(kMaxFileBytes - 64, 100);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) {
        state.SkipWithError("no room for the file");
        return {};
    }
    return path;
}

void BM_ExportOneFile_16MiB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeBigFile(dir, state);
    if (path.isEmpty())
        return;
    const QString out = outputFolder(dir.path()) + QStringLiteral("/velquor-bench-big.jsonl");
    prepareExportProcess(); // as the program does
    for (auto _ : state) {
        ExportOptions options;
        options.format = ExportFormat::JsonLines;
        options.paths = {path};
        options.output = out;
        if (exportFiles(options, {[](const QString &) {}, {}}) != kExitOk)
            state.SkipWithError("the export failed");
    }
    QFile::remove(out);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.SetLabel("target >= 250 MB/s");
}

// The same file exported by the program itself, from its start to its exit: what a user
// waits for. `format` to a file, or to standard output (which the program cannot take back
// from) redirected to a file.
void exportBigFileByTheProgram(benchmark::State &state, const QString &format, bool toStandardOutput,
                               const char *label)
{
    QTemporaryDir dir;
    const QString path = writeBigFile(dir, state);
    if (path.isEmpty())
        return;
    const QString out = outputFolder(dir.path()) + QStringLiteral("/velquor-bench-big-process.") + format;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess program;
        QStringList arguments = {QStringLiteral("--export"), format, path};
        if (toStandardOutput)
            program.setStandardOutputFile(out);
        else
            arguments << QStringLiteral("-o") << out;
        program.start(QStringLiteral(VELQUOR_PROGRAM), arguments);
        if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    QFile::remove(out);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.SetLabel(label);
}

void BM_ExportOneFile_16MiB_WholeProcess(benchmark::State &state)
{
    exportBigFileByTheProgram(state, QStringLiteral("jsonl"), false, "target >= 250 MB/s, start to exit");
}
void BM_ExportOneFile_16MiB_WholeProcess_Csv(benchmark::State &state)
{
    exportBigFileByTheProgram(state, QStringLiteral("csv"), false, "target >= 280 MB/s, start to exit");
}
#ifdef __linux__
// Where a CSV export of the folder by the program goes: a file given with -o, standard output
// that is a pipe, or a named pipe given with -o; either pipe read by `cat >/dev/null`.
enum class CsvInto { File, Pipe, NamedPipe };

struct ProgramRound {
    double seconds = -1; ///< from the start until the program and its reader have both ended
    long peakKiB = -1;   ///< the program's peak resident memory
};

// `program` started with `arguments`, its standard input and output `in` and `out` (-1:
// /dev/null), its standard error /dev/null; its process, or -1.
pid_t spawn(const QByteArray &program, const QList<QByteArray> &arguments, int in, int out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto &[from, to] : {std::pair{in, 0}, std::pair{out, 1}}) {
        if (from >= 0)
            posix_spawn_file_actions_adddup2(&actions, from, to);
        else
            posix_spawn_file_actions_addopen(&actions, to, "/dev/null", to == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv = {const_cast<char *>(program.constData())};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for `pid`: its exit status, or -1 when it did not exit; its peak memory in `peakKiB`.
int waitFor(pid_t pid, long &peakKiB)
{
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return -1;
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's CSV export of `forms` into `into`, start to the end of both the program and
// the pipe's reader, as a shell waits for a pipeline.
ProgramRound exportCsvInto(CsvInto into, const QString &forms, const QString &file, const QString &namedPipe)
{
    static const QByteArray cat = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("cat")));
    const QByteArray program = QFile::encodeName(QStringLiteral(VELQUOR_PROGRAM));
    QList<QByteArray> arguments = {"--export", "csv"};
    if (into != CsvInto::Pipe)
        arguments << "-o" << QFile::encodeName(into == CsvInto::File ? file : namedPipe);
    arguments << QFile::encodeName(forms);
    ProgramRound round;
    QElapsedTimer timer;
    timer.start();
    pid_t reader = -1, exporter = -1;
    if (into == CsvInto::Pipe) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return round;
        reader = spawn(cat, {}, ends[0], -1);
        exporter = spawn(program, arguments, -1, ends[1]);
        ::close(ends[0]);
        ::close(ends[1]);
    } else {
        if (into == CsvInto::NamedPipe)
            reader = spawn(cat, {QFile::encodeName(namedPipe)}, -1, -1);
        exporter = spawn(program, arguments, -1, -1);
    }
    long readerPeak = 0;
    const int readerStatus = reader >= 0 ? waitFor(reader, readerPeak) : 0;
    const int status = exporter >= 0 ? waitFor(exporter, round.peakKiB) : -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (status == kExitInvalidFiles && readerStatus == 0 && (into == CsvInto::File || reader >= 0))
        round.seconds = seconds; // one file in fifty is no form
    return round;
}

// The folder of 100,000 forms exported as CSV by the program to a file with -o, into a pipe
// (standard output, `velquor ... | cat >/dev/null`) and into a named pipe given with -o that
// cat reads, in turns within each round, the order turning from one round to the next: from
// the start until the program and cat have both ended, and the program's peak memory.
void BM_ExportFolder_Csv_StandardOutputAgainstFile(benchmark::State &state)
{
    const QString forms = folder().dir.path();
    const QString out = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-folder.csv");
    QTemporaryDir pipes;
    const QString namedPipe = pipes.filePath(QStringLiteral("csv"));
    if (::mkfifo(QFile::encodeName(namedPipe).constData(), 0600) != 0) {
        state.SkipWithError("no named pipe");
        return;
    }
    constexpr CsvInto kinds[] = {CsvInto::File, CsvInto::Pipe, CsvInto::NamedPipe};
    double seconds[3] = {}, peak[3] = {};
    int turn = 0;
    for (auto _ : state) {
        double round[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int kind = (turn + k) % 3;
            const ProgramRound done = exportCsvInto(kinds[kind], forms, out, namedPipe);
            if (done.seconds < 0) {
                state.SkipWithError("the program or its reader failed");
                return;
            }
            round[kind] = done.seconds;
            peak[kind] = std::max(peak[kind], double(done.peakKiB) / 1024.0);
        }
        ++turn;
        state.SetIterationTime(round[1]);
        for (int k = 0; k < 3; ++k)
            seconds[k] += round[k];
    }
    QFile::remove(out);
    const double n = double(state.iterations());
    state.counters["file_ms"] = 1e3 * seconds[0] / n;
    state.counters["pipe_ms"] = 1e3 * seconds[1] / n;
    state.counters["fifo_ms"] = 1e3 * seconds[2] / n;
    state.counters["pipe_x_speed"] = seconds[0] / seconds[1]; // of the file's speed
    state.counters["fifo_x_speed"] = seconds[0] / seconds[2];
    state.counters["file_peak_MiB"] = peak[0];
    state.counters["pipe_peak_MiB"] = peak[1];
    state.counters["fifo_peak_MiB"] = peak[2];
    state.counters["pipe_x_peak"] = peak[1] / peak[0];
    state.counters["fifo_x_peak"] = peak[2] / peak[0];
    state.SetLabel("target: pipe and fifo x_speed >= 0.9, x_peak <= 1.2");
}
#endif

// The folder of 100,000 forms exported as CSV by the program to a file: every question, and
// three chosen with --fields (their columns known before the first file, one of them the last
// question), in turns within each round: start to exit.
void BM_ExportFolder_Csv_ChosenAgainstEvery(benchmark::State &state)
{
    const QString forms = folder().dir.path();
    const QString out = outputFolder(QDir::tempPath()) + QStringLiteral("/velquor-bench-chosen.csv");
    const auto once = [&](const QStringList &chosen) {
        QElapsedTimer timer;
        timer.start();
        QProcess program;
        program.start(QStringLiteral(VELQUOR_PROGRAM),
                      QStringList{QStringLiteral("--export"), QStringLiteral("csv"), QStringLiteral("-o"), out} + chosen +
                          QStringList{forms});
        const bool ok = program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit &&
                        program.exitCode() == kExitInvalidFiles; // one file in fifty is no form
        return ok ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
    };
    double every = 0;
    double chosen = 0;
    for (auto _ : state) {
        const double all = once({});
        const double some = once({QStringLiteral("--fields"), QString::fromUtf8("n,champ_\u00e9_3,champ_\u00e9_0")});
        if (all < 0 || some < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(some);
        every += all;
        chosen += some;
    }
    QFile::remove(out);
    state.counters["every_ms"] = 1e3 * every / double(state.iterations());
    state.counters["x_every"] = chosen / every;
    state.SetLabel("chosen questions: no slower than every question");
}

void BM_ExportOneFile_16MiB_WholeProcess_CsvToStandardOutput(benchmark::State &state)
{
    exportBigFileByTheProgram(state, QStringLiteral("csv"), true,
                              "target: within 1.1x of the time of _Csv, start to exit");
}

} // namespace

#ifdef __linux__
// The whole export of the folder the parent names, in a fresh process; prints its peak RSS.
int exportPeakChild()
{
    prepareExportProcess();
    ExportOptions options;
    options.format = ExportFormat::Csv;
    options.paths = {QString::fromLocal8Bit(qgetenv(kFolderVariable))};
    options.output = options.paths.first() + QStringLiteral("/../velquor-bench-peak.csv");
    std::vector<QByteArray> chosen;
    for (const QByteArray &question : qgetenv(kFieldsVariable).split(','))
        if (!question.isEmpty())
            chosen.push_back(question);
    options.fields = FieldChoice(chosen);
    const int code = exportFiles(options, {[](const QString &) {}, {}});
    QFile::remove(options.output);
    if (code != kExitInvalidFiles)
        return 1;
    std::printf("%ld\n", statusKiB("VmHWM:"));
    return 0;
}
#else
int exportPeakChild() { return 1; }
#endif

BENCHMARK(BM_ExportFolder_Text)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_Csv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_JsonLines)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_Count)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_NamedOneByOne)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMultipartFolder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_CountAgainstDuckDB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(loaded<BM_ExportFolder_JsonLines>)->Name("BM_ExportFolder_JsonLines_Loaded")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_Match)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolder_ListedAhead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
#ifdef __linux__
BENCHMARK(BM_ExportFolderPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFolderPeakMemory_Chosen)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ExportOneFile_16MiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOneFile_16MiB_WholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ExportOneFile_16MiB_WholeProcess_Csv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
#ifdef __linux__
BENCHMARK(BM_ExportFolder_Csv_StandardOutputAgainstFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ExportFolder_Csv_ChosenAgainstEvery)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOneFile_16MiB_WholeProcess_CsvToStandardOutput)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace velquor::bench
