// An export run again each day: `--since STATE` on a folder of 100,000 forms of which 300
// changed since the last run, start to exit, beside what it cannot do without (the folder's
// identities listed as find lists them, and the 300 exported alone), in the same rounds.

#include "inputs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace velquor::bench {
namespace {

constexpr int kSinceFiles = 100000;
constexpr int kChanged = 300;

// The program, or another one, start to exit; its output to the null device, or to `out`.
double timedRun(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_ExportSince_300Of100000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString forms = dir.filePath(QStringLiteral("forms"));
    QDir().mkpath(forms);
    const auto nameOf = [&](int i) { return QStringLiteral("forms/form%1.txt").arg(i, 6, 10, QLatin1Char('0')); };
    for (int i = 0; i < kSinceFiles; ++i) {
        QFile file(dir.filePath(nameOf(i)));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no room for the folder");
            return;
        }
        file.write(accentedFormInput(1024, 15) + "&n=" + QByteArray::number(i));
    }
    const QString program = QStringLiteral(VELQUOR_PROGRAM);
    const QStringList since = {QStringLiteral("--export"), QStringLiteral("jsonl"), QStringLiteral("--since"),
                               QStringLiteral("state"), QStringLiteral("-o"), QStringLiteral("since.jsonl"), forms};
    // The 300 changed each round, spread over the folder, and the list that names them alone.
    QFile list(dir.filePath(QStringLiteral("changed.list")));
    if (!list.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no room for the list");
        return;
    }
    for (int k = 0; k < kChanged; ++k)
        list.write(QFile::encodeName(dir.filePath(nameOf(k * (kSinceFiles / kChanged)))) + '\n');
    list.close();
    const QStringList alone = {QStringLiteral("--export"), QStringLiteral("jsonl"), QStringLiteral("--files-from"),
                               QStringLiteral("changed.list"), QStringLiteral("-o"), QStringLiteral("alone.jsonl")};
    const QStringList find = {forms, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
                              QStringLiteral("f"), QStringLiteral("-printf"), QStringLiteral("%i %s %T@ %C@\\n")};
    if (timedRun(program, since, dir.path()) < 0) { // the state of the day before
        state.SkipWithError("the first run failed");
        return;
    }
    double reference = 0, incremental = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < kChanged; ++k) {
            QFile file(dir.filePath(nameOf(k * (kSinceFiles / kChanged))));
            if (file.open(QIODevice::Append))
                file.write("&round=" + QByteArray::number(round));
        }
        // In turns, so that neither always runs on a cache the other warmed.
        double listed = 0, exported = 0, ran = 0;
        if (round % 2) {
            ran = timedRun(program, since, dir.path());
            listed = timedRun(QStringLiteral("find"), find, dir.path());
            exported = timedRun(program, alone, dir.path());
        } else {
            listed = timedRun(QStringLiteral("find"), find, dir.path());
            exported = timedRun(program, alone, dir.path());
            ran = timedRun(program, since, dir.path());
        }
        if (ran < 0 || listed < 0 || exported < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(ran);
        reference += listed + exported;
        incremental += ran;
    }
    // The run's output holds the 300, no more.
    QFile out(dir.filePath(QStringLiteral("since.jsonl")));
    qint64 lines = 0;
    if (out.open(QIODevice::ReadOnly))
        lines = out.readAll().count('\n');
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["reference_ms"] = reference / n * 1e3;
    state.counters["vs_reference"] = incremental / std::max(reference, 1e-9);
    state.counters["lines"] = double(lines);
    state.SetLabel("target: vs_reference <= 1.2 (find's listing + the 300 alone), start to exit");
}

} // namespace

BENCHMARK(BM_ExportSince_300Of100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace velquor::bench
