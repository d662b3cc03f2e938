// The embedding interface over the real application: engine, view, frames,
// plug-in registrars, fonts and monitor DPI, as a runner sees them.
#include "dorvanex_engine.h"

#include "test_support.h"
#include "ui/app_context.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct ProjectDeleter {
    void operator()(DxEngineProject* p) const { dx_engine_project_destroy(p); }
};
struct ControllerDeleter {
    void operator()(DxViewController* c) const { dx_view_controller_destroy(c); }
};
using Project = std::unique_ptr<DxEngineProject, ProjectDeleter>;
using Controller = std::unique_ptr<DxViewController, ControllerDeleter>;

constexpr double kScale = 1.5; // set by the test main

Controller start(int width = 960, int height = 600, const char* folder = "data",
                 std::vector<const char*> arguments = {}) {
    Project project(dx_engine_project_create(folder, static_cast<int>(arguments.size()), arguments.data()));
    return Controller(dx_view_controller_create(width, height, project.get()));
}

// The engine gives out only the native handle; Qt finds the window by it.
QQuickWindow* windowOf(DxViewController* controller) {
    const DxNativeWindow handle = dx_view_get_native_window(dx_view_controller_get_view(controller));
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && reinterpret_cast<DxNativeWindow>(window->winId()) == handle)
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

void countCall(void* counter) { ++*static_cast<int*>(counter); }

// Frames are announced on the render thread.
struct FrameCounter {
    std::atomic<int> frames{0};
    explicit FrameCounter(QQuickWindow* window) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { ++frames; }, Qt::DirectConnection);
    }
};

// Collects what is written to standard error (file descriptor 2) meanwhile.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() { finish(); }
    std::string finish() {
        if (saved_ < 0)
            return text_;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            text_.append(buffer, n);
        std::fclose(file_);
        return text_;
    }

private:
    std::FILE* file_;
    int saved_ = -1;
    std::string text_;
};

class EngineView : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), kScale);
    }
};

} // namespace

TEST_F(EngineView, StartsTheApplicationsRootHiddenAtTheAskedPhysicalSize) {
    struct Case {
        int width, height;
        QSize logical;
    };
    const Case cases[] = {{960, 600, QSize(640, 400)}, {1920, 1200, QSize(1280, 800)}, {1281, 801, QSize(854, 534)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
        auto controller = start(k.width, k.height);
        ASSERT_NE(controller, nullptr);
        EXPECT_NE(dx_view_controller_get_engine(controller.get()), nullptr);
        ASSERT_NE(dx_view_controller_get_view(controller.get()), nullptr);
        QQuickWindow* window = windowOf(controller.get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), QStringLiteral("root"));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->size(), k.logical);
    }
}

TEST_F(EngineView, TheContextLivesAsLongAsTheEngineAndTheViewGoesWithIt) {
    auto controller = start();
    ASSERT_NE(controller, nullptr);
    QPointer<QQuickWindow> window = windowOf(controller.get());
    ASSERT_FALSE(window.isNull());
    EXPECT_NE(dx::ui::AppContext::instance(), nullptr);
    window->show();
    controller.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dx::ui::AppContext::instance(), nullptr);
}

TEST_F(EngineView, SizesBelowOnePixelAreRefused) {
    const QSize sizes[] = {QSize(0, 600), QSize(960, 0), QSize(-5, 10)};
    Project project(dx_engine_project_create("data", 0, nullptr));
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        EXPECT_EQ(dx_view_controller_create(size.width(), size.height(), project.get()), nullptr);
    }
}

TEST_F(EngineView, TheNativeWindowIsTheViewsOwnAndStaysTheSame) {
    auto controller = start();
    DxView* view = dx_view_controller_get_view(controller.get());
    const DxNativeWindow handle = dx_view_get_native_window(view);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dx_view_get_native_window(view), handle);
    QQuickWindow* window = windowOf(controller.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(reinterpret_cast<DxNativeWindow>(window->winId()), handle);
}

TEST_F(EngineView, TheDataFolderAndTheArgumentsReachTheEngine) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    struct Case {
        const char* folder;
        QString expected;
    };
    const Case cases[] = {
        {"data", programFolder + "/data"},
        {"../shared/data", QDir::cleanPath(programFolder + "/../shared/data")},
        {"/opt/dorvanex/data", "/opt/dorvanex/data"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.folder);
        auto controller = start(960, 600, k.folder);
        DxEngine* engine = dx_view_controller_get_engine(controller.get());
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(QString::fromUtf8(dx_engine_data_folder(engine)), k.expected);
    }

    const std::vector<const char*> arguments = {"--site", "Công trình Hòa Bình", "", nullptr};
    auto controller = start(960, 600, "data", arguments);
    DxEngine* engine = dx_view_controller_get_engine(controller.get());
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(dx_engine_argument_count(engine), 4u);
    EXPECT_STREQ(dx_engine_argument(engine, 0), "--site");
    EXPECT_STREQ(dx_engine_argument(engine, 1), "Công trình Hòa Bình");
    EXPECT_STREQ(dx_engine_argument(engine, 2), "");
    EXPECT_STREQ(dx_engine_argument(engine, 3), "");
    EXPECT_EQ(dx_engine_argument(engine, 4), nullptr);
}

TEST_F(EngineView, PluginRegistrarsAreRecordedByNameInOrder) {
    auto controller = start();
    DxEngine* engine = dx_view_controller_get_engine(controller.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(dx_engine_registered_plugin_count(engine), 0u);
    const std::vector<std::string> names = {DX_PLUGIN_SECURE_STORAGE, DX_PLUGIN_TIME_ZONE, DX_PLUGIN_PRINTING,
                                            DX_PLUGIN_URL_LAUNCHER, DX_PLUGIN_SHARING};
    std::vector<DxPluginRegistrar*> registrars;
    for (const auto& name : names) {
        registrars.push_back(dx_engine_get_plugin_registrar(engine, name.c_str()));
        EXPECT_NE(registrars.back(), nullptr) << name;
    }
    // Asking again gives the same registrar and records nothing new.
    EXPECT_EQ(dx_engine_get_plugin_registrar(engine, DX_PLUGIN_PRINTING), registrars[2]);
    EXPECT_EQ(dx_engine_get_plugin_registrar(engine, nullptr), nullptr);
    EXPECT_EQ(dx_engine_get_plugin_registrar(engine, ""), nullptr);
    ASSERT_EQ(dx_engine_registered_plugin_count(engine), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(dx_engine_registered_plugin_name(engine, i), names[i]);
    EXPECT_EQ(dx_engine_registered_plugin_name(engine, names.size()), nullptr);
    for (size_t i = 1; i < registrars.size(); ++i)
        EXPECT_NE(registrars[i], registrars[i - 1]);
}

TEST_F(EngineView, TheNextFrameCallbackRunsOnceOnTheFirstFrameOnThisThread) {
    auto controller = start();
    DxEngine* engine = dx_view_controller_get_engine(controller.get());
    QQuickWindow* window = windowOf(controller.get());
    ASSERT_NE(window, nullptr);
    FrameCounter counter(window);
    struct Calls {
        int count = 0;
        std::thread::id thread;
    } calls;
    dx_engine_set_next_frame_callback(
        engine,
        [](void* data) {
            auto* c = static_cast<Calls*>(data);
            ++c->count;
            c->thread = std::this_thread::get_id();
        },
        &calls);
    // A hidden view draws nothing.
    dx_view_controller_force_redraw(controller.get());
    dx::test::settle(300);
    EXPECT_EQ(counter.frames, 0);
    EXPECT_EQ(calls.count, 0);

    window->show();
    ASSERT_TRUE(dx::test::waitUntil([&] { return calls.count > 0; }, 15000));
    EXPECT_EQ(calls.thread, std::this_thread::get_id());
    const int seen = counter.frames;
    dx_view_controller_force_redraw(controller.get());
    ASSERT_TRUE(dx::test::waitUntil([&] { return counter.frames > seen; }));
    dx::test::settle();
    EXPECT_EQ(calls.count, 1);
}

TEST_F(EngineView, ALaterCallbackRunsOnceAtTheNextFrameAndReplacesOneNotYetRun) {
    auto controller = start();
    DxEngine* engine = dx_view_controller_get_engine(controller.get());
    QQuickWindow* window = windowOf(controller.get());
    ASSERT_NE(window, nullptr);
    FrameCounter counter(window);
    window->show();
    ASSERT_TRUE(dx::test::waitUntil([&] { return counter.frames > 0; }, 15000));
    dx::test::settle();

    int replaced = 0, latest = 0;
    dx_engine_set_next_frame_callback(engine, countCall, &replaced);
    dx_engine_set_next_frame_callback(engine, countCall, &latest);
    dx_view_controller_force_redraw(controller.get());
    ASSERT_TRUE(dx::test::waitUntil([&] { return latest == 1; }));
    EXPECT_EQ(replaced, 0);
    // Frames go on (the screens may animate) without calling it again.
    const int after = counter.frames;
    dx_view_controller_force_redraw(controller.get());
    ASSERT_TRUE(dx::test::waitUntil([&] { return counter.frames > after; }));
    dx::test::settle();
    EXPECT_EQ(latest, 1);

    int dropped = 0;
    dx_engine_set_next_frame_callback(engine, countCall, &dropped);
    dx_engine_set_next_frame_callback(engine, nullptr, nullptr);
    const int seen = counter.frames;
    dx_view_controller_force_redraw(controller.get());
    ASSERT_TRUE(dx::test::waitUntil([&] { return counter.frames > seen; }));
    dx::test::settle();
    EXPECT_EQ(dropped, 0);
}

TEST_F(EngineView, TheFirstFrameIsReportedOnStandardErrorOnlyWhenAsked) {
    const std::string marker = DX_ENGINE_FIRST_FRAME_MARKER "\n";
    struct Case {
        const char* value; // nullptr: not set
        int expected;      // times the marker appears
    };
    const Case cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value ? k.value : "unset");
        if (k.value)
            qputenv("DORVANEX_REPORT_FIRST_FRAME", k.value);
        else
            qunsetenv("DORVANEX_REPORT_FIRST_FRAME");
        StderrCapture capture;
        auto controller = start();
        QQuickWindow* window = windowOf(controller.get());
        ASSERT_NE(window, nullptr);
        FrameCounter counter(window);
        window->show();
        ASSERT_TRUE(dx::test::waitUntil([&] { return counter.frames > 0; }, 15000));
        dx_view_controller_force_redraw(controller.get());
        ASSERT_TRUE(dx::test::waitUntil([&] { return counter.frames > 1; }));
        dx::test::settle();
        controller.reset();
        const std::string text = capture.finish();
        int found = 0;
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
            ++found;
        EXPECT_EQ(found, k.expected) << text;
    }
    qunsetenv("DORVANEX_REPORT_FIRST_FRAME");
}

TEST_F(EngineView, TopLevelWindowMessagesAreLeftToTheHost) {
    auto controller = start();
    const DxNativeWindow handle = dx_view_get_native_window(dx_view_controller_get_view(controller.get()));
    const uint32_t messages[] = {0x0001 /* create */, 0x0005 /* size */, 0x001D /* font change */,
                                 0x02E0 /* DPI change */};
    for (const uint32_t message : messages) {
        intptr_t result = 42;
        EXPECT_FALSE(
            dx_view_controller_handle_top_level_window_message(controller.get(), handle, message, 0, 0, &result));
        EXPECT_EQ(result, 42);
    }
    EXPECT_FALSE(dx_view_controller_handle_top_level_window_message(controller.get(), handle, 0x0005, 0, 0, nullptr));
}

TEST_F(EngineView, ReloadingSystemFontsRescansAndKeepsTheApplicationsOwnFonts) {
    auto controller = start();
    DxEngine* engine = dx_view_controller_get_engine(controller.get());
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Roboto-Bold.ttf"));
    ASSERT_NE(id, -1);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    ASSERT_FALSE(families.isEmpty());
    int changes = 0;
    const auto connection = QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [&] { ++changes; });
    dx_engine_reload_system_fonts(engine);
    QObject::disconnect(connection);
    EXPECT_EQ(changes, 1);
    const QStringList available = QFontDatabase::families();
    for (const QString& family : families)
        EXPECT_TRUE(available.contains(family)) << family.toStdString();
    QFontDatabase::removeApplicationFont(id);
}

TEST_F(EngineView, MonitorDpiFollowsTheScreensScale) {
    const unsigned expected = 96 * kScale;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* label;
        QPoint point;
    };
    const Case cases[] = {
        {"the screen's corner", screen.topLeft()},
        {"the window origin", QPoint(10, 10)},
        {"far outside: the nearest screen", QPoint(-50000, 90000)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(dx_monitor_dpi_at_point(k.point.x(), k.point.y()), expected);
    }
    auto controller = start();
    const DxNativeWindow handle = dx_view_get_native_window(dx_view_controller_get_view(controller.get()));
    EXPECT_EQ(dx_monitor_dpi_for_window(handle), expected);
    // A handle that names no window of this program.
    EXPECT_EQ(dx_monitor_dpi_for_window(reinterpret_cast<DxNativeWindow>(quintptr(0x7fff0001))), 96u);
}
