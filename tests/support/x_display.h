#pragma once
// A private X server for tests that start programs with windows, and the few
// Xlib calls they need to find, measure and close those windows. Include it
// after every other header: Xlib's macros (None, Bool, Status) break others.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QString>

#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace dx::test {

inline constexpr int kXServerWaitMs = 20000;

// A private Xvfb server; display() is empty when none could be started.
class XServer {
public:
    explicit XServer(QSize size) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // -displayfd: Xvfb picks a free display and writes its number once it is ready.
        process_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0",
                                                QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                                                "-nolisten", "tcp", "-noreset"});
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && process_.state() != QProcess::NotRunning && timer.elapsed() < kXServerWaitMs) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
        }
        if (out.contains('\n'))
            display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~XServer() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

struct Seen {
    Window window;
    QRect geometry;
    QSize minimumSize;
};

// The viewable top-level window with that title (there is no window manager,
// so top-level windows are children of the root and placed as asked).
inline std::optional<Seen> findWindow(Display* display, const char* title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Seen> seen;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return seen;
    for (unsigned i = 0; i < count && !seen; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (XFetchName(display, children[i], &name) && name && qstrcmp(name, title) == 0) {
            XSizeHints hints{};
            long supplied = 0;
            QSize minimum;
            if (XGetWMNormalHints(display, children[i], &hints, &supplied) && (hints.flags & PMinSize))
                minimum = QSize(hints.min_width, hints.min_height);
            seen = Seen{children[i], QRect(attributes.x, attributes.y, attributes.width, attributes.height), minimum};
        }
        if (name)
            XFree(name);
    }
    XFree(children);
    return seen;
}

inline void setWorkArea(Display* display, const QRect& area) {
    const long values[] = {area.x(), area.y(), area.width(), area.height()};
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values), 4);
    XSync(display, False);
}

// What a window manager sends when the user closes the window.
inline void askToClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

} // namespace dx::test
