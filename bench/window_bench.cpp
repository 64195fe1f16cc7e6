// Timings of the window under the offscreen platform: start to window shown (a fresh process
// each time), selecting a file to both columns painted, and listing a large directory.

#include "clipboard.h"
#include "fakes.h"
#include "form1.h"
#include "inputs.h"
#include "children.h"
#include "looks.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace velquor::bench {
namespace {

struct NullClipboard : Clipboard {
    void clear() override {}
    void setText(const QString &) override {}
};

// A window over a folder of its own, with settings that open it there.
struct Bench {
    QTemporaryDir temp;
    test::FakeDialogs dialogs;
    QtVolumeSource volumes;
    NullClipboard clipboard;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Form1> window;

    explicit Bench(const QByteArray &form = {})
    {
        const QString ini = temp.filePath(QStringLiteral("settings.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("SystemSettings/vq12_directorydefault="), temp.path());
        }
        if (!form.isEmpty()) {
            QFile f(temp.filePath(QStringLiteral("form.txt")));
            f.open(QIODevice::WriteOnly);
            f.write(form);
        }
        store = std::make_unique<SettingsStore>(ini);
        window = std::make_unique<Form1>(Form1Services{dialogs, *store, volumes, clipboard});
    }
};

} // namespace

int startAndQuit(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    Bench bench;
    bench.window->show();
    return QTest::qWaitForWindowExposed(bench.window.get()) ? 0 : 1;
}

namespace {

void BM_StartToWindowShown(benchmark::State &state)
{
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess child;
        child.start(self, {QString::fromLatin1(kShownChildFlag)});
        if (!child.waitForFinished(10000) || child.exitCode() != 0) {
            state.SkipWithError("the started program failed");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel("target < 150 ms");
}

void clickToColumns(benchmark::State &state, const QByteArray &form)
{
    Bench bench(form);
    bench.window->show();
    if (!QTest::qWaitForWindowExposed(bench.window.get())) {
        state.SkipWithError("the window was not shown");
        return;
    }
    const int row = int(bench.window->File1->fileNames().indexOf(QStringLiteral("form.txt")));
    for (auto _ : state) {
        state.PauseTiming();
        bench.window->File1->selectionModel()->clear();
        state.ResumeTiming();
        bench.window->File1->selectRow(row);
        bench.window->repaint(); // both columns painted
    }
    if (!bench.dialogs.messages.empty())
        state.SkipWithError("the file did not decode");
}

void BM_ClickToColumns_Typical(benchmark::State &state)
{
    clickToColumns(state, typicalInput());
    state.SetLabel("target < 10 ms");
}
void BM_ClickToColumns_1MiB(benchmark::State &state)
{
    clickToColumns(state, formInput(1 << 20, 100));
    state.SetLabel("target < 100 ms");
}

void BM_List100000Files(benchmark::State &state)
{
    QTemporaryDir big;
    for (int i = 0; i < 100000; ++i) {
        QFile f(big.filePath(QStringLiteral("form%1.txt").arg(i, 6, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    FileList list;
    for (auto _ : state) {
        list.setPath(big.path());
        benchmark::DoNotOptimize(list.fileNames().size());
    }
    state.SetLabel("target < 500 ms");
}

BENCHMARK(BM_StartToWindowShown)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToColumns_Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToColumns_1MiB)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_List100000Files)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace velquor::bench
