// Timings of the window: start to its first paint on an X server (a fresh process each time),
// and under the offscreen platform selecting a file to both columns painted, and listing a
// large directory.

#include "benchwindow.h"
#include "children.h"
#include "foldersearch.h"
#include "clipboard.h"
#include "fakedialogs.h"
#include "form1.h"
#include "inputs.h"
#include "loaded.h"
#include "lists.h"
#include "looks.h"
#include "pairview.h"
#include "settingsstore.h"
#include "translation.h"
#include "volumes.h"
#include "xscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSettings>
#include <QStaticText>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>
#ifdef __linux__
#include <dirent.h>
#include <strings.h>
#include <unistd.h>
#endif

namespace velquor::bench {

int startAndQuit(int argc, char **argv)
{
    // As the program starts: its settings read from a file that is there, nothing written.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquor"));
    installFontSubstitutions();
    useTranslation(desktopLanguages());
    test::FakeDialogs dialogs;
    SettingsStore settings(qEnvironmentVariable(kStartSettingsVariable));
    QtVolumeSource volumes;
    NullClipboard clipboard;
    Form1 window({dialogs, settings, volumes, clipboard});
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? 0 : 1;
}

#ifdef __linux__
int windowPeakMemoryChild(int argc, char **argv)
{
    FolderSearches::prepareProcess(); // as the window's program does
    QApplication app(argc, argv);
    installFontSubstitutions();
    // As many fields as the parent asks for (100 unless it says), and the peak, or with
    // kWindowMemoryAfterVariable the memory held once the click is painted.
    const int fields = qEnvironmentVariableIntValue(kWindowFieldsVariable);
    Bench bench(accentedFormInput(kMaxFileBytes - 64, fields > 0 ? fields : 100));
    bench.window->show();
    if (!QTest::qWaitForWindowExposed(bench.window.get()))
        return 1;
    bench.window->repaint();
    const long baseline = statusKiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    bench.window->File1->selectRow(int(bench.window->File1->fileNames().indexOf(QStringLiteral("form.txt"))));
    bench.window->repaint();
    if (!bench.dialogs.messages.empty())
        return 1;
    std::printf("%ld\n", statusKiB(qEnvironmentVariableIsSet(kWindowMemoryAfterVariable) ? "VmRSS:" : "VmHWM:") - baseline);
    return 0;
}
#else
int windowPeakMemoryChild(int, char **) { return 1; }
#endif

namespace {

// One start of `program` to its window shown and the program ended, in seconds; negative on
// failure.
double startOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForFinished(10000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// The part `area` of the screen's pixels `screen` (as XClient::pixels reads them, four bytes a
// pixel), or empty when they are laid out otherwise.
QByteArray cropped(const QByteArray &pixels, const QRect &screen, const QRect &area)
{
    if (pixels.size() != qsizetype(screen.width()) * screen.height() * 4)
        return {};
    QByteArray part;
    for (int y = area.top(); y <= area.bottom(); ++y)
        part += pixels.mid((qsizetype(y) * screen.width() + area.left()) * 4, qsizetype(area.width()) * 4);
    return part;
}

// One start of `program` on the X server of `x` to its window's first paint as that client sees
// it, in seconds, or negative on failure; the program is ended after.
double startOnScreen(XClient &x, const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment)
{
    using Clock = std::chrono::steady_clock;
    const QRect screen = x.screen();
    const QByteArray before = x.pixels(screen); // the screen before: nothing of the program
    x.watchMaps();
    QProcess child;
    child.setProcessEnvironment(environment);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(10);
    child.start(program, arguments);
    double seconds = -1;
    const QRect window = x.mappedWindow(deadline);
    if (!window.isEmpty()) {
        // The middle of the window: whatever the program paints first there is its paint.
        const QRect area = QRect(window.center() - QPoint(32, 32), QSize(64, 64)) & screen;
        const QByteArray unpainted = cropped(before, screen, area);
        const Clock::time_point painted = unpainted.isEmpty() ? deadline : x.changed(area, unpainted, deadline);
        if (painted < deadline)
            seconds = std::chrono::duration<double>(painted - start).count();
    }
    child.terminate();
    if (!child.waitForFinished(3000)) {
        child.kill();
        child.waitForFinished(3000);
    }
    return seconds;
}

// A copy of the velquor program beside a window program that does nothing but end (a copy of
// true), in a folder of its own: started, it is the exec hop of a window's start alone, timed
// against the copy of true started directly. Empty paths when it could not be made.
struct ExecHop {
    QTemporaryDir folder;
    QString velquor, window;
    ExecHop()
    {
        const QString program = folder.filePath(QStringLiteral("velquor"));
        const QString ending = folder.filePath(QStringLiteral("velquor-window"));
        if (folder.isValid() && QFile::copy(QStringLiteral(VELQUOR_PROGRAM), program) &&
            QFile::copy(QStringLiteral("/bin/true"), ending) &&
            QFile::setPermissions(ending, QFile::permissions(program))) {
            velquor = program;
            window = ending;
        }
    }
};

// The window program started on a folder of a few forms, as a user starts it on one, and the
// velquor program that becomes it, beside two references of Qt Widgets alone started the same
// way: a bare window of as many plain widgets, and a plain window that shows what ours shows
// (the lists filled, the fonts, the pictures, the folder watched), built as plainly as Qt
// allows. Each is timed on an Xvfb of the bench's own, from its start to its window's first
// paint as another client of the server sees it; and, as before, offscreen from its start to
// its window exposed and its end. The exec hop (velquor becoming a program that ends, less
// that program started alone) is timed in the same rounds. Each round starts them all in a
// random order.
// `keptView`, when given, is the view stored as the one last shown, which the window opens on.
void startToWindowShown(benchmark::State &state, const char *keptView)
{
    QTemporaryDir folder;
    QTemporaryDir config;
    const QString settingsFile = folder.filePath(QStringLiteral("settings.ini"));
    {
        QSettings written(settingsFile, QSettings::IniFormat);
        written.setValue(QStringLiteral("SystemSettings/vq12_directorydefault="), folder.path());
        QSettings program(config.filePath(QStringLiteral("Vqv12_32.conf")), QSettings::IniFormat);
        program.setValue(QStringLiteral("SystemSettings/vq12_directorydefault="), folder.path());
        if (keptView) {
            written.setValue(QStringLiteral("Window/View"), QString::fromLatin1(keptView));
            program.setValue(QStringLiteral("Window/View"), QString::fromLatin1(keptView));
        }
    }
    for (int i = 0; i < 20; ++i) {
        QFile form(folder.filePath(QStringLiteral("form%1.txt").arg(i)));
        if (form.open(QIODevice::WriteOnly))
            form.write(typicalAccentedInput());
    }
    Xvfb server;
    std::unique_ptr<XClient> x;
    if (!server.display().isEmpty())
        x = std::make_unique<XClient>(server.display());
    if (!x || !x->valid()) {
        state.SkipWithError("no Xvfb to start the windows on");
        return;
    }
    const ExecHop hop;
    if (hop.velquor.isEmpty()) {
        state.SkipWithError("the exec hop's programs could not be copied");
        return;
    }
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QString::fromLatin1(kStartSettingsVariable), settingsFile);
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcessEnvironment onScreen = QProcessEnvironment::systemEnvironment();
    onScreen.insert(QStringLiteral("DISPLAY"), server.display());
    onScreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    onScreen.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const QString references = QStringLiteral(VELQUOR_REFERENCE_WINDOWS);
    enum How { OnScreen, Offscreen, ToItsEnd };
    struct Start {
        QString program;
        QStringList arguments;
        How how;
    };
    const QStringList bare = {QStringLiteral("bare")}, plain = {QStringLiteral("plain"), folder.path()};
    const QString quit = QStringLiteral("--quit-when-shown");
    const Start starts[] = {
        {QStringLiteral(VELQUOR_WINDOW_PROGRAM), {}, OnScreen},
        {references, bare, OnScreen},
        {references, plain, OnScreen},
        {QCoreApplication::applicationFilePath(), {QString::fromLatin1(kShownChildFlag)}, Offscreen},
        {references, bare + QStringList{quit}, Offscreen},
        {references, plain + QStringList{quit}, Offscreen},
        {QStringLiteral(VELQUOR_PROGRAM), {}, OnScreen},
        {hop.velquor, {}, ToItsEnd},
        {hop.window, {}, ToItsEnd},
    };
    double seconds[std::size(starts)] = {};
    std::mt19937 random(std::random_device{}());
    for (auto _ : state) {
        int order[std::size(starts)];
        std::iota(std::begin(order), std::end(order), 0);
        std::shuffle(std::begin(order), std::end(order), random);
        for (const int which : order) {
            const Start &start = starts[which];
            const double taken = start.how == OnScreen ? startOnScreen(*x, start.program, start.arguments, onScreen)
                                                       : startOnce(start.program, start.arguments,
                                                                   start.how == Offscreen ? offscreen : onScreen);
            if (taken < 0) {
                state.SkipWithError("a started program failed");
                return;
            }
            seconds[which] += taken;
            if (which == 0)
                state.SetIterationTime(taken);
        }
    }
    const double n = double(state.iterations());
    state.counters["bare_window_ms"] = 1e3 * seconds[1] / n;
    state.counters["x_bare_window"] = seconds[0] / seconds[1];
    state.counters["plain_window_ms"] = 1e3 * seconds[2] / n;
    state.counters["x_plain_window"] = seconds[0] / seconds[2];
    // Through the velquor program, which becomes the window program; and its hop alone.
    const double hopSeconds = seconds[7] - seconds[8];
    state.counters["velquor_ms"] = 1e3 * seconds[6] / n;
    state.counters["velquor_x_bare_window"] = seconds[6] / seconds[1];
    state.counters["exec_hop_ms"] = 1e3 * hopSeconds / n;
    // What the velquor program may take by the target: the window's bound plus the hop.
    state.counters["velquor_bound_x_bare"] = 1.2 + hopSeconds / seconds[1];
    // As it was timed before: offscreen, the window in the bench's own program, to exposed.
    state.counters["offscreen_ms"] = 1e3 * seconds[3] / n;
    state.counters["offscreen_x_bare_window"] = seconds[3] / seconds[4];
    state.counters["offscreen_x_plain_window"] = seconds[3] / seconds[5];
    state.SetLabel("target: x_bare_window <= 1.2 and velquor_x_bare_window <= velquor_bound_x_bare, first paint on "
                   "an X server");
}

void BM_StartToWindowShown(benchmark::State &state)
{
    startToWindowShown(state, nullptr);
}

// The window opening on the table of every file, kept from the last start: its first paint
// shows the table empty, and its rows fill after it.
void BM_StartToWindowShown_TableKept(benchmark::State &state)
{
    startToWindowShown(state, "AllFiles");
}

// The same with the summary kept: it too is empty at the first paint.
void BM_StartToWindowShown_SummaryKept(benchmark::State &state)
{
    startToWindowShown(state, "Summary");
}

// The names of a directory's files as readdir gives them, sorted case-insensitively.
std::vector<std::string> readdirAndSort(const QString &path)
{
    std::vector<std::string> names;
#ifdef __linux__
    if (DIR *dir = opendir(QFile::encodeName(path).constData())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
#endif
    return names;
}

// A bare table of the same pairs: with each text cut off, a line each, what a click costs when
// nothing is wrapped; whole, as a table app a user could write shows them, each cell laid out
// by Qt's own delegate. The references of the click benchmarks, measured beside them.
class BareTableModel : public QAbstractTableModel {
public:
    explicit BareTableModel(qsizetype shownBytes) : shownBytes_(shownBytes) {}
    void setPairs(Pairs pairs)
    {
        beginResetModel();
        pairs_ = std::move(pairs);
        endResetModel();
    }
    int rowCount(const QModelIndex & = {}) const override { return int(pairs_.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const Pair &pair = pairs_[std::size_t(index.row())];
        const QByteArray &text = index.column() == 0 ? pair.question : pair.answer;
        return QString::fromUtf8(shownBytes_ < 0 ? text : text.left(shownBytes_));
    }

private:
    const qsizetype shownBytes_; ///< of each text; negative: all
    Pairs pairs_;
};

struct BareTable {
    // A cell one line high shows a few hundred characters at most: the rest may be cut off.
    static constexpr qsizetype kCutBytes = 1024;
    QByteArray form;
    BareTableModel model;
    QTableView table;
    std::unique_ptr<PaintCounter> paints;

    /// `whole`: every text as it is, wrapped as the table wraps it; else each cut to a line.
    explicit BareTable(const QByteArray &bytes, bool whole = false) : form(bytes), model(whole ? -1 : kCutBytes)
    {
        table.setModel(&model);
        table.setWordWrap(whole);
        table.resize(457, 297);
        table.show();
        paints = std::make_unique<PaintCounter>(table.viewport());
    }
    // Decoded and shown, as the event loop paints it.
    void click()
    {
        const int before = paints->paints;
        model.setPairs(convert(form, RunSettings()).shown);
        untilPainted(*paints, before);
    }
};

// From the click in the file list to both columns painted, beside the bare table: both are
// painted by the event loop, which paints what the change left to paint.
void clickToColumns(benchmark::State &state, const QByteArray &form)
{
    Bench bench(form);
    BareTable reference(form);
    BareTable app(form, true);
    bench.window->show();
    if (!QTest::qWaitForWindowExposed(bench.window.get()) || !QTest::qWaitForWindowExposed(&reference.table) ||
        !QTest::qWaitForWindowExposed(&app.table)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    PaintCounter columnsPainted(bench.window->Columns->viewport());
    const int row = int(bench.window->File1->fileNames().indexOf(QStringLiteral("form.txt")));
    double ours = 0;
    double bare = 0;
    double whole = 0;
    for (auto _ : state) {
        bench.window->File1->selectionModel()->clear();
        QCoreApplication::processEvents();
        const int before = columnsPainted.paints;
        QElapsedTimer timer;
        timer.start();
        bench.window->File1->selectRow(row);
        untilPainted(columnsPainted, before);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ours += seconds;
        reference.model.setPairs({});
        QCoreApplication::processEvents();
        timer.restart();
        reference.click();
        bare += double(timer.nsecsElapsed()) / 1e9;
        app.model.setPairs({});
        QCoreApplication::processEvents();
        timer.restart();
        app.click();
        whole += double(timer.nsecsElapsed()) / 1e9;
    }
    if (!bench.dialogs.messages.empty())
        state.SkipWithError("the file did not decode");
    state.counters["bare_table_ms"] = 1e3 * bare / double(state.iterations());
    state.counters["x_bare_table"] = ours / bare;
    state.counters["table_app_ms"] = 1e3 * whole / double(state.iterations());
    state.counters["x_table_app"] = ours / whole;
}

void BM_ClickToColumns_1KB(benchmark::State &state)
{
    clickToColumns(state, typicalAccentedInput());
    state.SetLabel("target < 5 ms");
}
void BM_ClickToColumns_1MiB(benchmark::State &state)
{
    clickToColumns(state, accentedFormInput(1 << 20, 100));
    state.SetLabel("target < 25 ms, <= 2 x bare table");
}
void BM_ClickToColumns_16MiB_100Fields(benchmark::State &state)
{
    clickToColumns(state, accentedFormInput(kMaxFileBytes - 64, 100));
    state.SetLabel("target < 250 ms, <= 0.3 x table app");
}
void BM_ClickToColumns_16MiB_1Field(benchmark::State &state)
{
    clickToColumns(state, accentedFormInput(kMaxFileBytes - 64, 1));
    state.SetLabel("target < 250 ms, <= 0.4 x table app");
}

// "View unconverted" of a 16 MiB file to painted, then a scroll step of it to painted.
// A shown window over a 16 MiB file of accented text.
std::unique_ptr<Bench> shownOn16MiB(benchmark::State &state, int fields = 100)
{
    auto bench = std::make_unique<Bench>(accentedFormInput(kMaxFileBytes - 64, fields));
    bench->window->show();
    if (!QTest::qWaitForWindowExposed(bench->window.get())) {
        state.SkipWithError("the window was not shown");
        return nullptr;
    }
    return bench;
}

void BM_UnconvertedView_16MiB(benchmark::State &state)
{
    const auto bench = shownOn16MiB(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    const int row = int(w.File1->fileNames().indexOf(QStringLiteral("form.txt")));
    for (auto _ : state) {
        w.File1->selectionModel()->clear();
        w.File1->selectRow(row); // a fresh unconverted text
        QElapsedTimer timer;
        timer.start();
        w.voiroff_Click();
        w.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        w.voiron_Click();
    }
    state.SetLabel("target < 250 ms");
}

void BM_UnconvertedScrollStep_16MiB(benchmark::State &state)
{
    const auto bench = shownOn16MiB(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    w.File1->selectRow(int(w.File1->fileNames().indexOf(QStringLiteral("form.txt"))));
    w.voiroff_Click();
    w.repaint();
    QScrollBar *bar = w.display->verticalScrollBar();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        w.display->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel("target < 16 ms a step");
}

// The lines of the columns' cells as the view lays them out now.
std::unique_ptr<LineGeometry> laidOutLines(PairView &view)
{
    auto lines = std::make_unique<LineGeometry>(view.pairs().rows());
    lines->reset();
    lines->setFont(view.font());
    lines->setWidths(view.textWidth(PairModel::QuestionSide), view.textWidth(PairModel::AnswerSide));
    lines->setQuestionsShown(view.sideShown(PairModel::QuestionSide));
    return lines;
}

// Reading one answer of 16 MiB in the columns: a wheel step, a page step and the jump to the
// end, each from the event to the columns painted. The wheel and page steps give their
// median and 95th percentile.
std::unique_ptr<Bench> decodedOneAnswer16MiB(benchmark::State &state)
{
    auto bench = shownOn16MiB(state, 1);
    if (!bench)
        return nullptr;
    bench->window->File1->selectRow(int(bench->window->File1->fileNames().indexOf(QStringLiteral("form.txt"))));
    bench->window->repaint();
    if (!bench->dialogs.messages.empty() || bench->window->Columns->pairs().rowCount() != 1) {
        state.SkipWithError("the file did not decode");
        return nullptr;
    }
    return bench;
}

void reportSteps(benchmark::State &state, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = 1e3 * seconds[seconds.size() / 2];
    state.counters["p95_ms"] = 1e3 * seconds[seconds.size() * 95 / 100];
}

template<typename Step> void columnsSteps(benchmark::State &state, Step step)
{
    const auto bench = decodedOneAnswer16MiB(state);
    if (!bench)
        return;
    PairView &view = *bench->window->Columns;
    PaintCounter painted(view.viewport());
    std::vector<double> seconds;
    for (auto _ : state) {
        const LinePosition before = view.firstLineInView();
        const int paints = painted.paints;
        QElapsedTimer timer;
        timer.start();
        step(view);
        untilPainted(painted, paints);
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        state.SetIterationTime(seconds.back());
        if (view.firstLineInView() == before) {
            state.SkipWithError("the view did not move");
            return;
        }
    }
    reportSteps(state, seconds);
}

void BM_ColumnsWheelStep_16MiB(benchmark::State &state)
{
    columnsSteps(state, [](PairView &view) {
        QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
    });
    state.SetLabel("target < 16 ms, median and p95");
}

void BM_ColumnsPageStep_16MiB(benchmark::State &state)
{
    columnsSteps(state, [](PairView &view) { QTest::keyClick(&view, Qt::Key_PageDown); });
    state.SetLabel("target < 16 ms, median and p95");
}

// From the answer's top, freshly decoded, to its end: every line of it found.
void BM_ColumnsJumpToEnd_16MiB(benchmark::State &state)
{
    const auto bench = decodedOneAnswer16MiB(state);
    if (!bench)
        return;
    Form1 &w = *bench->window;
    const int row = int(w.File1->fileNames().indexOf(QStringLiteral("form.txt")));
    PaintCounter painted(w.Columns->viewport());
    for (auto _ : state) {
        w.File1->selectionModel()->clear();
        w.File1->selectRow(row);
        w.repaint();
        const int paints = painted.paints;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(w.Columns, Qt::Key_End, Qt::ControlModifier);
        untilPainted(painted, paints);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (w.Columns->firstLineInView().line == 0) {
            state.SkipWithError("the view did not move");
            return;
        }
    }
    state.counters["lines"] = double(laidOutLines(*w.Columns)->exactRowLines(0));
    state.SetLabel("target < 100 ms");
}

// Listing a directory of 100,000 files, beside readdir and a sort of the same names.
void BM_List100000Files(benchmark::State &state)
{
    QTemporaryDir big;
    for (int i = 0; i < 100000; ++i) {
        QFile f(big.filePath(QStringLiteral("Form%1.txt").arg((i * 7919) % 100000, 6, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    FileList list;
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        list.setPath(big.path());
        benchmark::DoNotOptimize(list.fileNames().size());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ours += seconds;
        timer.restart();
        benchmark::DoNotOptimize(readdirAndSort(big.path()).size());
        bare += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["readdir_sort_ms"] = 1e3 * bare / double(state.iterations());
    state.counters["x_readdir_sort"] = ours / bare;
    state.SetLabel("target <= 2 x readdir + sort");
}

// A burst of 1,000 files arriving in the shown folder, written by another thread: how often
// the file list reads the folder again, and how late the window's event loop runs meanwhile.
void BM_FolderBurst1000Files(benchmark::State &state)
{
    for (auto _ : state) {
        Bench bench(accentedFormInput(1024, 15));
        bench.window->show();
        if (!QTest::qWaitForWindowExposed(bench.window.get())) {
            state.SkipWithError("the window did not show");
            return;
        }
        const QString folder = bench.temp.path();
        const int refreshesBefore = bench.window->File1->followedChanges();
        qint64 worstLateMs = 0;
        QElapsedTimer beat;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worstLateMs = std::max(worstLateMs, beat.restart() - 5);
        });
        QElapsedTimer timer;
        timer.start();
        beat.start();
        ticker.start();
        std::thread writer([&] {
            for (int i = 0; i < 1000; ++i) {
                QFile f(folder + QStringLiteral("/arrived%1.txt").arg(i, 4, 10, QLatin1Char('0')));
                if (f.open(QIODevice::WriteOnly))
                    f.write("q=1");
            }
        });
        const bool all = QTest::qWaitFor([&] { return bench.window->File1->fileNames().size() >= 1001; }, 10000);
        writer.join();
        QTest::qWait(2 * FileList::kFollowMs); // any refresh still on its way
        ticker.stop();
        if (!all) {
            state.SkipWithError("the arrivals did not show");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["refreshes"] = bench.window->File1->followedChanges() - refreshesBefore;
        state.counters["worst_late_ms"] = double(worstLateMs);
    }
    state.SetLabel("targets: refreshes <= 5, worst_late_ms < 50");
}

// From a new size to the window painted at it, once, as the event loop paints it.
double resizedAndPainted(QWidget &window, PaintCounter &counter, QSize size)
{
    QElapsedTimer timer;
    timer.start();
    const int before = counter.paints;
    window.resize(size);
    untilPainted(counter, before);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Resizing the window from its design size to 1600 x 1000 and back in 20 steps each way, with
// `form` decoded: one step, from the new size to the window painted at it, beside a bare
// window of the same sizes filled with its background.
// A bare window that paints given lines of text, each at its top left: the columns' text
// painted alone.
class BareText : public QWidget {
public:
    std::vector<std::pair<QPointF, QString>> lines;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::green);
        // Each line shaped and drawn as the columns draw a line they have not shown before.
        for (const auto &[at, text] : lines) {
            QStaticText shaped(text);
            shaped.setTextFormat(Qt::PlainText);
            shaped.setPerformanceHint(QStaticText::AggressiveCaching);
            painter.drawStaticText(at, shaped);
        }
    }
};

// The lines the columns show, where they show them in the window.
std::vector<std::pair<QPointF, QString>> linesInView(Form1 &window)
{
    PairView &view = *window.Columns;
    const QPoint origin = view.viewport()->mapTo(&window, QPoint());
    const QFontMetricsF metrics(view.font());
    const int lineHeight = int(std::ceil(metrics.height()));
    std::vector<std::pair<QPointF, QString>> lines;
    const LinePosition top = view.firstLineInView();
    const std::unique_ptr<LineGeometry> shown = laidOutLines(view);
    int y = 0;
    for (int row = top.row; row < view.pairs().rowCount() && y < view.viewport()->height(); ++row) {
        const qint64 first = row == top.row ? top.line : 0;
        const qint64 count = shown->exactRowLines(row);
        for (qint64 line = first; line < count && y < view.viewport()->height(); ++line, y += lineHeight) {
            for (int side = 0; side < 2; ++side) {
                const int left = side == PairModel::AnswerSide ? view.visualRect(view.pairs().index(row, 1)).left() : 0;
                lines.emplace_back(QPointF(origin.x() + left, origin.y() + y), shown->lineText(row, side, line));
            }
        }
    }
    return lines;
}

void resizeSteps(benchmark::State &state, const QByteArray &form)
{
    Bench bench(form);
    Form1 &window = *bench.window;
    BareText bare;
    bare.setFont(window.Columns->font());
    bare.resize(window.size());
    window.show();
    bare.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&bare)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    window.File1->selectRow(int(window.File1->fileNames().indexOf(QStringLiteral("form.txt"))));
    if (!bench.dialogs.messages.empty() || window.Columns->pairs().rowCount() == 0) {
        state.SkipWithError("the file did not decode");
        return;
    }
    PaintCounter windowPaints(&window);
    PaintCounter barePaints(&bare);
    const QSize design = window.size();
    const QSize large(1600, 1000);
    constexpr int kSteps = 20;
    std::vector<QSize> sizes;
    for (int i = 1; i <= kSteps; ++i)
        sizes.push_back(design + (large - design) * i / kSteps);
    for (int i = kSteps - 1; i >= 0; --i)
        sizes.push_back(design + (large - design) * i / kSteps);
    std::size_t next = 0;
    double worst = 0;
    double bareTotal = 0;
    double bareWorst = 0;
    for (auto _ : state) {
        const QSize size = sizes[next++ % sizes.size()];
        const double seconds = resizedAndPainted(window, windowPaints, size);
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        state.PauseTiming();
        bare.lines = linesInView(window);
        state.ResumeTiming();
        const double reference = resizedAndPainted(bare, barePaints, size);
        bareTotal += reference;
        bareWorst = std::max(bareWorst, reference);
        if (window.size() != size) {
            state.SkipWithError("the window did not take the size");
            return;
        }
    }
    state.counters["worst_step_ms"] = 1e3 * worst;
    // The reference: a bare window of the same size painting the same lines of text alone.
    state.counters["bare_text_ms"] = 1e3 * bareTotal / double(state.iterations());
    state.counters["bare_text_worst_ms"] = 1e3 * bareWorst;
    state.SetLabel("target < 16.7 ms a step (one frame at 60 Hz)");
}

void BM_ResizeStep_1KB(benchmark::State &state)
{
    resizeSteps(state, typicalAccentedInput());
}
// Both columns full of text at every size.
void BM_ResizeStep_1MiB(benchmark::State &state)
{
    resizeSteps(state, accentedFormInput(1 << 20, 100));
}

#ifdef __linux__
// Peak memory of the window over its size before a 16 MiB click, in a fresh process.
void BM_WindowPeakMemory_16MiB(benchmark::State &state)
{
    measureChildPeak(state, kWindowPeakChildFlag, kMaxFileBytes - 64);
}
#endif

#ifdef __linux__
// A 16 MiB click of 100,000 fields, each a row of the columns: the peak and what is held once
// it is painted, over the size before the click, in fresh processes.
void BM_WindowMemory_16MiB_100000Fields(benchmark::State &state)
{
    qputenv(kWindowFieldsVariable, "100000");
    long peak = -1, after = -1;
    for (auto _ : state) {
        qunsetenv(kWindowMemoryAfterVariable);
        peak = childPeakKiB(kWindowPeakChildFlag);
        qputenv(kWindowMemoryAfterVariable, "1");
        after = childPeakKiB(kWindowPeakChildFlag);
        if (peak < 0 || after < 0) {
            state.SkipWithError("the measuring run failed");
            break;
        }
    }
    qunsetenv(kWindowMemoryAfterVariable);
    qunsetenv(kWindowFieldsVariable);
    const double file = double(kMaxFileBytes - 64);
    state.counters["peak_per_file_size"] = double(peak) * 1024.0 / file;
    state.counters["after_per_file_size"] = double(after) * 1024.0 / file;
    state.SetLabel("target: after <= 2.5 x file size");
}
BENCHMARK(BM_WindowMemory_16MiB_100000Fields)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_StartToWindowShown)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToWindowShown_TableKept)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToWindowShown_SummaryKept)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(loaded<BM_StartToWindowShown>)->Name("BM_StartToWindowShown_Loaded")->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToColumns_1KB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToColumns_1MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(loaded<BM_ClickToColumns_1MiB>)->Name("BM_ClickToColumns_1MiB_Loaded")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ClickToColumns_16MiB_100Fields)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ClickToColumns_16MiB_1Field)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnconvertedView_16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnconvertedScrollStep_16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ColumnsWheelStep_16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ColumnsPageStep_16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ColumnsJumpToEnd_16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_List100000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FolderBurst1000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResizeStep_1KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ResizeStep_1MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
#ifdef __linux__
BENCHMARK(BM_WindowPeakMemory_16MiB)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace
} // namespace velquor::bench
