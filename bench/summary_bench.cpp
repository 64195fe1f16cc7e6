// The summary of every question on the folder of 100,000 forms: from the last row read to the
// summary painted with every row counted, beside the same counts made the plain way (each
// answer made a string and folded whole), in the same rounds.

#include "benchwindow.h"
#include "inputs.h"

#include "answersummary.h"

#include <QTest>
#include <benchmark/benchmark.h>

namespace velquor::bench {
namespace {

// The tallies of every question over `rows`, each answer folded through a QString: what a
// summary written without the byte fold would spend.
qint64 plainTallies(const AnswerTable &table, const std::vector<int> &rows)
{
    std::vector<AnswerTally> tallies{std::size_t(table.questionCount())};
    for (const int row : rows) {
        if (table.isInvalid(row))
            continue;
        for (int q = 0; q < table.questionCount(); ++q) {
            FileAnswers file;
            forEachAnswer(table.cell(row, q), [&file](QByteArrayView answer) {
                file.present = true;
                if (answer.isEmpty()) {
                    file.empty = true;
                    return;
                }
                QByteArray folded = foldedAnswerSimple(answer);
                for (const FileAnswers::Answer &known : file.answers)
                    if (known.folded == folded)
                        return;
                file.answers.push_back({std::move(folded), answer.toByteArray()});
            });
            tallies[std::size_t(q)].add(file);
        }
    }
    qint64 lines = 0;
    for (const AnswerTally &tally : tallies)
        lines += qint64(tally.counts().size());
    return lines;
}

void BM_SummaryOf100000Forms(benchmark::State &state)
{
    const QString folder = formsFolder();
    double painted = 0, summed = 0, plain = 0;
    int rows = 0, lines = 0;
    for (auto _ : state) {
        const auto bench = shownOn(state, folder);
        if (!bench)
            return;
        Form1 &w = *bench->window;
        w.showFolderView(FolderView::Summary); // as Ctrl+3 does
        FolderSummary &summary = *w.Summary1;
        FolderTable &table = *w.Table1;
        // From the table's last report to the first paint of a summary of every row.
        QElapsedTimer sinceRowsIn;
        bool rowsIn = false;
        QObject::connect(&table, &FolderTable::filled, &summary, [&] {
            rowsIn = true;
            sinceRowsIn.start();
        });
        FirstPaint paint(summary.viewport(), [&] { return rowsIn && summary.current(); });
        paint.arm(sinceRowsIn);
        if (!runUntil([&] { return paint.at >= 0; }, 60000)) {
            state.SkipWithError("the summary was not painted");
            return;
        }
        painted = double(paint.at) / 1e6;
        rows = table.rows().rowCount();
        lines = summary.lines().rowCount();

        const std::vector<int> listed = table.rows().listedRows();
        QElapsedTimer timer;
        timer.start();
        const std::vector<QuestionSummary> summaries = summarize(table.rows().table(), listed);
        summed = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(summaries.data());
        timer.restart();
        benchmark::DoNotOptimize(plainTallies(table.rows().table(), listed));
        plain = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(painted / 1e3);
    }
    state.counters["painted_after_rows_ms"] = painted;
    state.counters["summed_ms"] = summed;
    state.counters["plain_fold_ms"] = plain;
    state.counters["rows"] = rows;
    state.counters["lines"] = lines;
    state.SetLabel("target: painted_after_rows <= 300 ms");
}

double least(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double most(const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(BM_SummaryOf100000Forms)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", least)
    ->ComputeStatistics("max", most);

} // namespace velquor::bench
