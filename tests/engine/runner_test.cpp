// The Linux runner as the user meets it: started on an X server of a given
// size and work area, it shows its window placed in that work area, reports
// its first frame when asked, and ends with code 0 when the window is closed.
#include "dorvanex_engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x_display.h"

namespace {

constexpr int kWaitMs = 20000;

using dx::test::askToClose;
using dx::test::findWindow;
using dx::test::setWorkArea;
using dx::test::XServer;

} // namespace

TEST(LinuxRunner, PlacesItsWindowInTheWorkAreaAndEndsWithZeroWhenClosed) {
    struct Case {
        const char* label;
        QSize screen;
        std::optional<QRect> workArea; // none: the whole screen
        QRect geometry;
        QSize minimumSize;
    };
    const Case cases[] = {
        {"large screen", QSize(1920, 1080), std::nullopt, QRect(320, 140, 1280, 800), QSize(360, 480)},
        {"screen smaller than the window", QSize(800, 700), std::nullopt, QRect(12, 12, 776, 676), QSize(360, 480)},
        {"panels around a smaller work area", QSize(2560, 1440), QRect(100, 50, 1200, 700), QRect(112, 62, 1176, 676),
         QSize(360, 480)},
        {"work area below the minimum size", QSize(1280, 1024), QRect(0, 0, 340, 460), QRect(12, 12, 316, 436),
         QSize(340, 460)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        XServer server(k.screen);
        if (server.display().isEmpty())
            GTEST_SKIP() << "no Xvfb server could be started (install xvfb)";
        Display* display = XOpenDisplay(server.display().toLatin1().constData());
        ASSERT_NE(display, nullptr);
        if (k.workArea)
            setWorkArea(display, *k.workArea);

        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("DISPLAY", server.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DORVANEX_REPORT_FIRST_FRAME", "1");
        QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.start(QStringLiteral(DX_RUNNER_PROGRAM), {});
        ASSERT_TRUE(runner.waitForStarted(kWaitMs));

        QByteArray errors;
        QElapsedTimer timer;
        timer.start();
        while (!errors.contains(DX_ENGINE_FIRST_FRAME_MARKER) && runner.state() == QProcess::Running &&
               timer.elapsed() < kWaitMs) {
            runner.waitForReadyRead(100);
            errors += runner.readAllStandardError();
        }
        ASSERT_TRUE(errors.contains(DX_ENGINE_FIRST_FRAME_MARKER)) << errors.toStdString();

        const auto seen = findWindow(display, "Dorvanex");
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->geometry, k.geometry);
        EXPECT_EQ(seen->minimumSize, k.minimumSize);

        askToClose(display, seen->window);
        EXPECT_TRUE(runner.waitForFinished(kWaitMs));
        EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
        if (runner.state() != QProcess::NotRunning) {
            runner.kill();
            runner.waitForFinished();
        }
        XCloseDisplay(display);
    }
}
