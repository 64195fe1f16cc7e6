// Finding: a text in a 16 MiB answer, the files of a folder of 100,000 forms by what they say
// beside a plain reader and to the first of them painted, and the filter field's echo while
// such a search runs.

#include "benchwindow.h"
#include "children.h"
#include "folderfilter.h"
#include "foldersearch.h"
#include "form1.h"
#include "inputs.h"
#include "loaded.h"
#include "looks.h"
#include "plainreader.h"
#include "xscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace velquor::bench {
namespace {

// A window on one answer of 16 MiB of accented text, decoded and shown, the find field open;
// null, the state told, when it could not be shown.
std::unique_ptr<Bench> findOn16MiBAnswer(benchmark::State &state)
{
    auto bench = std::make_unique<Bench>(accentedFormInput(kMaxFileBytes - 64, 1));
    Form1 &w = *bench->window;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        state.SkipWithError("the window was not shown");
        return nullptr;
    }
    w.File1->selectRow(0);
    QCoreApplication::processEvents();
    QTest::keyClick(w.Columns, Qt::Key_F, Qt::ControlModifier);
    return bench;
}

// Types `keys` into `field` as a user types, 30 ms apart, the event loop running between
// them; each key's time to the field painted with it goes into `echoes`.
void typeTimingEchoes(QLineEdit *field, const QString &keys, std::vector<double> &echoes)
{
    PaintCounter painted(field);
    for (const QChar c : keys) {
        QElapsedTimer gap;
        gap.start();
        while (!gap.hasExpired(30))
            QCoreApplication::processEvents();
        const int before = painted.paints;
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
        untilPainted(painted, before);
        echoes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
}

// Typing a text into the find field over one answer of 16 MiB of accented text, 30 ms a key,
// from the last key to its "k of n" painted beside the field, every place counted (a count
// still rising is not yet it). Beside it, the same round: every place counted on the window's
// thread (the text set and Enter pressed, which finds at once), and Enter to the next place
// painted.
void BM_FindIn16MiBAnswer(benchmark::State &state)
{
    const auto bench = findOn16MiBAnswer(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    QLineEdit *field = w.Find1->FindText;
    QLabel *count = w.Find1->FindCount;
    PaintCounter painted(w.Columns->viewport());
    const ColumnFind &columnFind = *w.Find1;
    FirstPaint counted(count, [count, &columnFind] { return !count->text().isEmpty() && !columnFind.searching(); });
    const QString typed = QStringLiteral("ABC"); // ASCII folded over accented text
    std::vector<double> next;
    double atOnce = 0;
    for (auto _ : state) {
        field->clear();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return); // found now, not after the typing's pause
        atOnce += double(timer.nsecsElapsed()) / 1e6;
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            const int before = painted.paints;
            timer.restart();
            QTest::keyClick(field, Qt::Key_Return);
            untilPainted(painted, before);
            next.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // As the user types: the field emptied and its count gone, then a key at a time.
        field->clear();
        if (!QTest::qWaitFor([&] { return count->text().isEmpty(); }, 5000)) {
            state.SkipWithError("the count stayed");
            return;
        }
        QTest::qWait(50); // the field painted empty
        for (const QChar c : typed.left(typed.size() - 1)) {
            QTest::keyClick(field, c.toLatin1());
            QTest::qWait(30);
        }
        timer.restart();
        counted.arm(timer);
        QTest::keyClick(field, typed.back().toLatin1());
        if (!runUntil([&] { return counted.at >= 0; }, 5000)) {
            state.SkipWithError("no count was painted");
            return;
        }
        state.SetIterationTime(double(counted.at) / 1e9);
    }
    state.counters["places"] = double(w.Find1->foundCount());
    state.counters["counted_at_once_ms"] = atOnce / double(state.iterations());
    state.counters["next_ms"] = median(next);
    state.counters["next_ms_worst"] = *std::max_element(next.begin(), next.end());
    state.SetLabel("targets: <= 60 ms, counted_at_once_ms <= 50, next_ms <= 16");
}

constexpr const char *kEchoFolderVariable = "VELQUOR_BENCH_ECHO_FOLDER";

// Keys typed by screenEchoChild into each field: keys of a plain keyboard, none shifted.
constexpr const char *kFindTyped = "abcab";
constexpr const char *kFilterTyped = "42e4a2";

// Each key of `field` ("find", "filter", or "filter-idle": the filter's field with no search
// behind it) typed into a window of a child on an Xvfb of its
// own, from the key to its character on the screen, in milliseconds; empty, the state told,
// when it could not be measured.
std::vector<double> screenEchoes(benchmark::State &state, const char *field)
{
    Xvfb server;
    if (server.display().isEmpty()) {
        state.SkipWithError("no Xvfb to show the echo on");
        return {};
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kScreenEchoFieldVariable), QString::fromLatin1(field));
    environment.insert(QString::fromLatin1(kEchoFolderVariable), formsFolder());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kScreenEchoChildFlag)});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        state.SkipWithError("the typing on the screen failed");
        return {};
    }
    std::vector<double> echoes;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            echoes.push_back(line.toDouble());
    return echoes;
}

double percentile90(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, (values.size() * 9 + 9) / 10 - 1)];
}

// A screen's echoes of a row beside the offscreen ones of the same rounds.
void reportEchoes(benchmark::State &state, const std::vector<double> &screen, const std::vector<double> &offscreen)
{
    state.counters["echo_ms"] = median(screen);
    state.counters["echo_ms_p90"] = percentile90(screen);
    state.counters["echo_ms_worst"] = *std::max_element(screen.begin(), screen.end());
    // From the key to the field's paint event on the offscreen platform: handled and painted
    // into memory, not yet shown.
    state.counters["offscreen_echo_ms"] = median(offscreen);
    state.counters["offscreen_echo_ms_worst"] = *std::max_element(offscreen.begin(), offscreen.end());
}

// Keys typed into the find field over one answer of 16 MiB, 30 ms apart: from the key, typed on
// an X server's keyboard, to its character on that server's screen; beside it, the same keys
// offscreen to the field's paint event.
void BM_FindKeystrokeEcho_16MiB(benchmark::State &state)
{
    const auto bench = findOn16MiBAnswer(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    QLineEdit *field = w.Find1->FindText;
    std::vector<double> echoes, screen;
    for (auto _ : state) {
        field->clear();
        typeTimingEchoes(field, QString::fromLatin1(kFindTyped), echoes);
        if (!QTest::qWaitFor([&] { return !w.Find1->searching() && !w.Find1->FindCount->text().isEmpty(); }, 5000)) {
            state.SkipWithError("nothing was found");
            return;
        }
        const std::vector<double> shown = screenEchoes(state, "find");
        if (shown.empty())
            return;
        state.SetIterationTime(median(shown) / 1e3);
        screen.insert(screen.end(), shown.begin(), shown.end());
    }
    reportEchoes(state, screen, echoes);
    state.SetLabel("target: echo <= 16 ms, on the screen");
}

constexpr const char *kRareText = "4242"; // the numbers of about 30 files in 100,000

struct SearchAlone {
    double seconds = 0; // to the end of the search
    double firstMs = 0; // to the first match reported
    qsizetype matched = 0;
};

// The folder searched for kRareText by the filter's search alone, with no window, on `threads`.
SearchAlone searchedAlone(const QString &folder, int threads)
{
    std::atomic<qint64> firstNs{0};
    QElapsedTimer timer;
    timer.start();
    std::atomic<bool> done{false};
    QStringList names;
    {
        FolderSearches searches(threads);
        searches.start(folder, {}, QString::fromLatin1(kRareText), [&](FolderSearches::Progress progress) {
            if (!progress.matched.isEmpty() && firstNs == 0)
                firstNs = timer.nsecsElapsed();
            names += progress.matched;
            if (progress.done)
                done = true;
        });
        while (!done)
            QThread::usleep(200);
    }
    return {double(timer.nsecsElapsed()) / 1e9, double(firstNs) / 1e6, names.size()};
}

// The folder searched by the filter's search, on the window's threads, beside the plain reader
// doing the same on the same threads; and the first matches' report after the keystroke.
void BM_FilterFolder(benchmark::State &state)
{
    const QString folder = formsFolder();
    const int cores = FolderSearches::windowThreads(); // as the window searches, a core kept for typing
    double ours = 0, plain = 0, first = 0;
    qsizetype matched = 0;
    std::size_t plainMatched = 0;
    for (auto _ : state) {
        std::vector<std::string> found;
        const double plainSeconds = plainReaderFilter(folder.toStdString(), cores, kRareText, found);
        plainMatched = found.size();
        const SearchAlone search = searchedAlone(folder, cores);
        state.SetIterationTime(search.seconds);
        ours += search.seconds;
        plain += plainSeconds;
        first += search.firstMs;
        matched = search.matched;
    }
    const double n = double(state.iterations());
    state.counters["threads"] = cores;
    state.counters["files_matched"] = double(matched);
    state.counters["plain_matched"] = double(plainMatched);
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["vs_plain"] = plain / ours; // above 1: faster than the plain reader
    state.counters["first_match_ms"] = first / n;
    state.SetLabel("targets: < 1000 ms, vs_plain >= 1.0, first_match_ms <= 100");
}

// A window on the 100,000 forms, shown, the filter field focused; null, the state told, when
// it could not be shown.
std::unique_ptr<Bench> filterOn100000Forms(benchmark::State &state)
{
    auto bench = std::make_unique<Bench>(QByteArray(), formsFolder());
    bench->window->show();
    if (!QTest::qWaitForWindowExposed(bench->window.get())) {
        state.SkipWithError("the window was not shown");
        return nullptr;
    }
    bench->window->Filter1->FilterText->setFocus();
    return bench;
}

// The last key of the filter's text typed into a window on the 100,000 files, to the first
// match painted in the file list: what the user waits for. Beside it, the same round: the
// match taken into the list (shown in its model, not yet painted) and the search alone
// reporting it, which BM_FilterFolder times too.
void BM_FilterFirstMatchPainted(benchmark::State &state)
{
    const auto bench = filterOn100000Forms(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    QLineEdit *field = w.Filter1->FilterText;
    const QAbstractItemModel *const shown = w.File1->model();
    FirstPaint painted(w.File1->viewport(), [shown] { return shown->rowCount() > 0; });
    QElapsedTimer timer;
    qint64 takenNs = -1;
    const auto taken = [&] {
        if (takenNs < 0 && shown->rowCount() > 0)
            takenNs = timer.nsecsElapsed();
    };
    QObject::connect(shown, &QAbstractItemModel::rowsInserted, &w, taken);
    QObject::connect(shown, &QAbstractItemModel::modelReset, &w, taken);
    QObject::connect(shown, &QAbstractItemModel::layoutChanged, &w, taken);
    const QString text = QString::fromLatin1(kRareText);
    double takenMs = 0, reportedMs = 0, donePaintedMs = 0;
    for (auto _ : state) {
        reportedMs += searchedAlone(formsFolder(), FolderSearches::windowThreads()).firstMs;
        field->clear();
        QTest::keyClicks(field, text.left(text.size() - 1));
        if (!QTest::qWaitFor([&] { return !w.Filter1->searching(); }, 10000)) {
            state.SkipWithError("the search did not end");
            return;
        }
        QTest::qWait(50); // the list painted with the matches of the text but its last key
        takenNs = -1;
        timer.start();
        painted.arm(timer);
        QTest::keyClick(field, text.back().toLatin1());
        if (shown->rowCount() != 0) {
            state.SkipWithError("the list kept the files of the text before");
            return;
        }
        if (!runUntil([&] { return painted.at >= 0; }, 10000)) {
            state.SkipWithError("no match was painted");
            return;
        }
        state.SetIterationTime(double(painted.at) / 1e9);
        takenMs += double(takenNs) / 1e6;
        if (!runUntil([&] { return !w.Filter1->searching(); }, 10000)) {
            state.SkipWithError("the search did not end");
            return;
        }
        donePaintedMs += double(timer.nsecsElapsed()) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["first_taken_ms"] = takenMs / n;
    state.counters["first_reported_alone_ms"] = reportedMs / n;
    state.counters["search_done_ms"] = donePaintedMs / n;
    state.counters["files_shown"] = double(shown->rowCount());
    state.SetLabel("target: first match painted <= 100 ms");
}

// Keystrokes typed into the filter field of a window on the 100,000 files, 30 ms apart, each
// while the search of the one before runs: from the key, typed on an X server's keyboard, to
// its character on that server's screen. Beside it, in the same rounds and in turns, the same
// keys into the same field of the same window with no search behind the field (the echo the
// searches are held to), and the keys offscreen to the field's paint event.
void BM_FilterKeystrokeEcho(benchmark::State &state)
{
    const auto bench = filterOn100000Forms(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    QLineEdit *field = w.Filter1->FilterText;
    std::vector<double> echoes, screen, idle;
    const QString typed = QStringLiteral("42é4a2");
    bool idleFirst = false;
    for (auto _ : state) {
        field->clear();
        // Between the keys the loop runs as it would: reports of the search are taken.
        typeTimingEchoes(field, typed, echoes);
        const bool searched = QTest::qWaitFor([&] { return !w.Filter1->searching(); }, 10000);
        if (!searched || field->text() != typed) {
            state.SkipWithError("the keys did not reach the field");
            return;
        }
        std::vector<double> searching;
        for (const bool withSearch : {!idleFirst, idleFirst}) {
            const std::vector<double> shown = screenEchoes(state, withSearch ? "filter" : "filter-idle");
            if (shown.empty())
                return;
            (withSearch ? searching : idle).insert((withSearch ? searching : idle).end(), shown.begin(), shown.end());
        }
        idleFirst = !idleFirst;
        state.SetIterationTime(percentile90(searching) / 1e3);
        screen.insert(screen.end(), searching.begin(), searching.end());
    }
    reportEchoes(state, screen, echoes);
    state.counters["idle_echo_ms_p90"] = percentile90(idle);
    state.counters["idle_echo_ms_worst"] = *std::max_element(idle.begin(), idle.end());
    state.counters["p90_vs_idle"] = percentile90(screen) / percentile90(idle);
    state.SetLabel("targets: p90_vs_idle <= 1.2, echo_ms_worst <= 16, on the screen");
}

double least(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double most(const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

} // namespace

int screenEchoChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0); // the cursor drawn steadily: only a key changes the field
    installFontSubstitutions();
    const QByteArray mode = qgetenv(kScreenEchoFieldVariable);
    const bool find = mode == "find";
    const auto bench = find ? std::make_unique<Bench>(accentedFormInput(kMaxFileBytes - 64, 1))
                            : std::make_unique<Bench>(QByteArray(), qEnvironmentVariable(kEchoFolderVariable));
    Form1 &w = *bench->window;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    {
        XClient x; // as a window manager would, with no window manager on the server
        if (!x.valid())
            return 1;
        x.focus(w.winId());
    }
    if (!QTest::qWaitForWindowActive(&w))
        return 1;
    QLineEdit *field = w.Filter1->FilterText;
    if (mode == "filter-idle") // the same field, with nothing of the filter behind it
        QObject::disconnect(field, &QLineEdit::textChanged, w.Filter1, nullptr);
    if (find) {
        w.File1->selectRow(0);
        QTest::keyClick(w.Columns, Qt::Key_F, Qt::ControlModifier);
        field = w.Find1->FindText;
    }
    field->setFocus();
    const QString typed = QString::fromLatin1(find ? kFindTyped : kFilterTyped);
    // Where the typed text shows, in the screen's pixels: the filter's count, inside its field
    // at the right end, stays out.
    const qreal ratio = field->devicePixelRatioF();
    const QPoint topLeft = field->mapToGlobal(QPoint(0, 0));
    const int width = std::min(field->fontMetrics().horizontalAdvance(typed) + 16, field->width() / 2);
    const QRect area(int(topLeft.x() * ratio), int(topLeft.y() * ratio), int(width * ratio),
                     int(field->height() * ratio));
    std::vector<double> echoes;
    bool typedAll = true;
    QEventLoop loop;
    // The keys come from another client of the server, as a keyboard's do, while this thread
    // runs the window's event loop as the program does.
    std::thread keyboard([&] {
        XClient x;
        typedAll = x.valid();
        if (typedAll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the field drawn with its focus
            for (const QChar c : typed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                const QByteArray before = x.pixels(area);
                const auto sent = std::chrono::steady_clock::now();
                if (!x.typeKey(QByteArray(1, c.toLatin1()).constData())) {
                    typedAll = false;
                    break;
                }
                const auto seen = x.changed(area, before, sent + std::chrono::seconds(2));
                echoes.push_back(std::chrono::duration<double, std::milli>(seen - sent).count());
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    keyboard.join();
    if (!typedAll || field->text() != typed) {
        std::fprintf(stderr, "typed %d, the field holds \"%s\"\n", int(typedAll), qPrintable(field->text()));
        return 1;
    }
    for (const double echo : echoes)
        std::printf("%.4f\n", echo);
    return 0;
}

BENCHMARK(BM_FindIn16MiBAnswer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least)->ComputeStatistics("max", most);
BENCHMARK(loaded<BM_FindIn16MiBAnswer>)->Name("BM_FindIn16MiBAnswer_Loaded")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least)->ComputeStatistics("max", most);
BENCHMARK(BM_FindKeystrokeEcho_16MiB)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least)->ComputeStatistics("max", most);
BENCHMARK(loaded<BM_FindKeystrokeEcho_16MiB>)->Name("BM_FindKeystrokeEcho_16MiB_Loaded")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least)->ComputeStatistics("max", most);
BENCHMARK(BM_FilterFolder)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(loaded<BM_FilterFolder>)->Name("BM_FilterFolder_Loaded")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFirstMatchPainted)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(loaded<BM_FilterFirstMatchPainted>)->Name("BM_FilterFirstMatchPainted_Loaded")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystrokeEcho)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least)->ComputeStatistics("max", most);
BENCHMARK(loaded<BM_FilterKeystrokeEcho>)->Name("BM_FilterKeystrokeEcho_Loaded")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least)->ComputeStatistics("max", most);

} // namespace velquor::bench
