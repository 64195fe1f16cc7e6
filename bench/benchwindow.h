#pragma once

// What the window benchmarks share: a window over a folder, built on the test kit's dialogs,
// a counter of a widget's paints, and the median of a run's timings.

#include "clipboard.h"
#include "fakedialogs.h"
#include "form1.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <benchmark/benchmark.h>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace velquor::bench {

struct NullClipboard : Clipboard {
    void clear() override {}
    void setText(const QString &) override {}
};

/// A window with settings that open it on `folder`, or, without one, on a folder of its own
/// that holds `form` as form.txt.
struct Bench {
    QTemporaryDir temp;
    test::FakeDialogs dialogs;
    QtVolumeSource volumes;
    NullClipboard clipboard;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Form1> window;

    explicit Bench(const QByteArray &form = {}, const QString &folder = {})
    {
        const QString ini = temp.filePath(QStringLiteral("settings.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("SystemSettings/vq12_directorydefault="), folder.isEmpty() ? temp.path() : folder);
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

/// A window on `folder`, shown and exposed; null, the state told, when it could not be shown.
inline std::unique_ptr<Bench> shownOn(benchmark::State &state, const QString &folder)
{
    auto bench = std::make_unique<Bench>(QByteArray(), folder);
    bench->window->show();
    if (!QTest::qWaitForWindowExposed(bench->window.get())) {
        state.SkipWithError("the window was not shown");
        return nullptr;
    }
    return bench;
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

/// The first paint of a widget at which what it is to show is there: from the clock it is
/// armed with to the paint event, in nanoseconds, or -1 while none came.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *widget, std::function<bool()> shown) : shown_(std::move(shown))
    {
        widget->installEventFilter(this);
    }
    void arm(const QElapsedTimer &clock)
    {
        clock_ = &clock;
        at = -1;
    }
    qint64 at = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && clock_ && at < 0 && shown_())
            at = clock_->nsecsElapsed();
        return false;
    }

private:
    std::function<bool()> shown_;
    const QElapsedTimer *clock_ = nullptr;
};

/// Runs the event loop until `counter` has seen a paint since `before` (or a second passed).
inline void untilPainted(const PaintCounter &counter, int before)
{
    QElapsedTimer timer;
    timer.start();
    while (counter.paints == before && !timer.hasExpired(1000))
        QCoreApplication::processEvents();
}

/// Runs the event loop as the program's own runs it, asleep until an event comes, until `done`
/// holds or `ms` passed; whether it held. Unlike QTest::qWaitFor, which sleeps 10 ms between
/// its looks, nothing it waits for is held back.
template <typename Done> bool runUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // the deadline is looked at even when nothing else comes
    wake.start(20);
    while (!done()) {
        if (timer.hasExpired(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace velquor::bench
