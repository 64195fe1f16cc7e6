#pragma once

// What a user sees, read from an X server: an Xvfb of the bench's own, and a client of it that
// types keys as a keyboard does and reads the pixels the server shows. The offscreen platform
// paints into memory that no screen shows, so the time until something is on screen is read
// here, from outside the program that draws it.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <chrono>

namespace velquor::bench {

/// An Xvfb on a display nobody uses, for as long as the object lives.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;
    /// ":N", or empty when no server could be started.
    QString display() const { return display_; }

private:
    long pid_ = -1;
    QString display_;
};

/// One connection to an X server; used by one thread only.
class XClient {
public:
    /// Connects to `display` (DISPLAY when empty); valid() says whether it could.
    explicit XClient(const QString &display = {});
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;
    bool valid() const { return display_ != nullptr; }

    /// The pixels of `area` of the screen as the server shows them now.
    QByteArray pixels(const QRect &area) const;
    /// Presses and releases the key of `keysym` ("a", "4") as a keyboard would, through the
    /// server's test extension; false when there is no such key or no extension.
    bool typeKey(const char *keysym);

    /// Gives the keyboard's focus to the X window `window`, as a window manager would.
    void focus(unsigned long window);

    /// From now on, top-level windows mapped on the screen are seen by mappedWindow.
    void watchMaps();
    /// The geometry of the next top-level window of at least 100 × 100 mapped since
    /// watchMaps, or an empty rectangle when none was by `deadline`.
    QRect mappedWindow(std::chrono::steady_clock::time_point deadline);
    /// The first time `area` shows other pixels than `before`, or `deadline` when it did not.
    std::chrono::steady_clock::time_point changed(const QRect &area, const QByteArray &before,
                                                  std::chrono::steady_clock::time_point deadline) const;
    /// The size of the screen.
    QRect screen() const;

private:
    void *display_ = nullptr; // Display *, kept out of the header: Xlib's macros clash with Qt's names
    int (*fakeKey_)(void *, unsigned, int, unsigned long) = nullptr;
    void *xtest_ = nullptr;
};

} // namespace velquor::bench
