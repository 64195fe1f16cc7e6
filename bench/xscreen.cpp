/*
 * Starts a private X server and acts as a client of it, so that keys can be sent and the moment
 * pixels change can be timed from outside the program drawn there. The display string an Xvfb ends
 * up with is what an XClient can be opened on; the drawing methods' connection is used unchecked,
 * so valid() must hold first. To time a reaction, a caller keeps the bytes from pixels(), causes a
 * change, for instance with typeKey(), and passes those bytes to changed(). watchMaps() must come
 * before the window is mapped, because mappedWindow() reads only events selected by it.
 */
#include "xscreen.h"

#include <QFile>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velquor::bench {

Xvfb::Xvfb()
{
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    int pipeFds[2];
    // The close-on-exec flag keeps the pipe's own descriptors out of the server; the copy dup2
    // makes on descriptor 3 does not carry it and survives execv.
    if (program.isEmpty() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server writes the number of the display it took into descriptor 3.
        ::dup2(pipeFds[1], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        const char *const arguments[] = {program.constData(), "-displayfd", "3",    "-screen", "0",
                                         "1024x768x24",       "-nolisten",  "tcp", nullptr};
        ::execv(program.constData(), const_cast<char *const *>(arguments));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return;
    }
    pid_ = pid;
    QByteArray number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    // Each wait of 5000 ms is for one byte, not for the whole number. If the server exits early,
    // read returns 0 and ends the loop, which works only because the parent has closed its own
    // write end.
    while (!number.endsWith('\n') && ::poll(&ready, 1, 5000) > 0) {
        char c;
        if (::read(pipeFds[0], &c, 1) != 1)
            break;
        number += c;
    }
    ::close(pipeFds[0]);
    // Only a full line counts: "42\n" becomes ":42". Otherwise display_ stays empty, while pid_
    // still lets the destructor reap the child.
    if (number.endsWith('\n'))
        display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

Xvfb::~Xvfb()
{
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        ::kill(pid_t(pid_), SIGTERM);
        ::waitpid(pid_t(pid_), nullptr, 0);
    }
}

XClient::XClient(const QString &display)
{
    const QByteArray name = display.toLatin1();
    display_ = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    // The test extension's library is there wherever a tool that types into X is; its
    // headers need not be.
    xtest_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xtest_)
        fakeKey_ = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(::dlsym(xtest_, "XTestFakeKeyEvent"));
}

XClient::~XClient()
{
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
    // Unloaded after the connection is closed, since XCloseDisplay runs hooks that extensions
    // registered on it, and their code may lie in this library.
    if (xtest_)
        ::dlclose(xtest_);
}

QRect XClient::screen() const
{
    Display *const d = static_cast<Display *>(display_);
    return QRect(0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

QByteArray XClient::pixels(const QRect &area) const
{
    Display *const d = static_cast<Display *>(display_);
    XImage *const image = XGetImage(d, DefaultRootWindow(d), area.x(), area.y(), unsigned(area.width()),
                                    unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // A copy, because XDestroyImage frees the image's data.
    QByteArray bytes(image->data, qsizetype(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

bool XClient::typeKey(const char *keysym)
{
    Display *const d = static_cast<Display *>(display_);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    // Xlib gives keycode 0 for a keysym that no key is mapped to.
    if (!fakeKey_ || code == 0)
        return false;
    fakeKey_(d, code, True, 0);
    fakeKey_(d, code, False, 0);
    XFlush(d);
    return true;
}

void XClient::focus(unsigned long window)
{
    Display *const d = static_cast<Display *>(display_);
    XSetInputFocus(d, Window(window), RevertToParent, CurrentTime);
    XSync(d, False);
}

void XClient::watchMaps()
{
    Display *const d = static_cast<Display *>(display_);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // Once XSync returns the selection is in force, so a window mapped afterwards is reported.
    XSync(d, False);
}

QRect XClient::mappedWindow(std::chrono::steady_clock::time_point deadline)
{
    Display *const d = static_cast<Display *>(display_);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            // Override-redirect windows, such as menus and tooltips, are passed over.
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(d, event.xmap.window, &attributes) && attributes.width >= 100 &&
                attributes.height >= 100)
                return QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
        // XPending has emptied the queue, so sleeping on the socket misses nothing already read;
        // the 1 ms limit brings the deadline check round again.
        pollfd ready{ConnectionNumber(d), POLLIN, 0};
        ::poll(&ready, 1, 1);
    }
    return {};
}

std::chrono::steady_clock::time_point XClient::changed(const QRect &area, const QByteArray &before,
                                                       std::chrono::steady_clock::time_point deadline) const
{
    // A small area read again and again: each read is one round trip to the server, which
    // answers it between the drawing requests of the program watched.
    for (;;) {
        const bool differs = pixels(area) != before;
        const auto seen = std::chrono::steady_clock::now(); // when the answer came
        // A difference wins over the deadline, so the time returned can lie slightly past it.
        if (differs || seen >= deadline)
            return differs ? seen : deadline;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace velquor::bench
