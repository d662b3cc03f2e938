// The Qt implementation of the embedding interface: the engine is a QML
// engine running the application's entry, and the view is the application's
// root window (a QQuickWindow), which the host places and shows.
#include "dorvanex_engine.h"
#include "engine_records.h"
#include "window_geometry.h"

#include "app/app_start.h"
#include "platform/process_setup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtGui/private/qfontdatabase_p.h>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "app/qml_plugins.h"

struct DxEngine {
    std::string dataFolder;
    std::vector<std::string> arguments;
    dx::engine::PluginRegistrars registrars;
    dx::engine::NextFrameCallback nextFrame;
    bool reportFirstFrame = false;
    bool firstFrameShown = false;
    // Frames are announced on the render thread; this brings them to the UI thread.
    QObject frameReceiver;
    // Ends after the QML engine (see the destructor): screens read it until they are gone.
    std::unique_ptr<dx::ui::AppContext> context;
    std::unique_ptr<QQmlApplicationEngine> qml;
    QPointer<QQuickWindow> window;
    // Windows: the host's window, once Qt knows the view as its child.
    std::unique_ptr<QWindow> hostWindow;

    void frameShown();
    ~DxEngine();
};

struct DxView {
    QPointer<QQuickWindow> window;
};

struct DxViewController {
    std::unique_ptr<DxEngine> engine;
    DxView view;
};

void DxEngine::frameShown() {
    if (!firstFrameShown) {
        firstFrameShown = true;
        if (reportFirstFrame) {
            std::fputs(DX_ENGINE_FIRST_FRAME_MARKER "\n", stderr);
            std::fflush(stderr);
        }
    }
    nextFrame.run();
}

DxEngine::~DxEngine() {
    qml.reset();
    // Objects the screens handed to deleteLater still point into the context.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    context.reset();
}

namespace {

QGuiApplication* guiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

#ifdef Q_OS_WIN
// On Windows the engine is a DLL under a host that knows nothing of Qt: the
// engine makes the application object itself and, once the host's message
// loop runs, runs Qt's event loop inside it (deferred deletes, nested dialogs
// and quitting work as in a Qt program). When Qt's loop ends (the host posted
// its quit message, which Qt's loop took), the quit is posted again for the
// host's own loop.
// Answers the application object made here, or null when there was one.
QApplication* startApplicationOnWindows() {
    if (QCoreApplication::instance())
        return nullptr;
    dx::platform::prepareProcess();
    static int argc = 1;
    static char programName[] = "Dorvanex";
    static char* argv[] = {programName, nullptr};
    // Once the engine runs, lives until the process ends: the host may still
    // dispatch messages to Qt's windows after the engine is gone.
    auto* app = new QApplication(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dorvanex"));
    QApplication::setApplicationName(QStringLiteral("Dorvanex"));
    // The view is a child of the host's window; closing is the host's call.
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, app, [] {
        const int code = QApplication::exec();
        PostQuitMessage(code);
    });
    return app;
}

// The program's folder, before there is an application object to ask.
QString programFolderOnWindows() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    return QFileInfo(QString::fromWCharArray(path.data(), static_cast<int>(length))).absolutePath();
}

// The host makes the view its child with SetParent; Qt is told at the first
// message the host lets the engine see, so that it treats the view as a child.
void adoptHostWindow(DxEngine& engine, HWND host) {
    if (engine.hostWindow || !engine.window || !engine.window->handle())
        return;
    const HWND view = reinterpret_cast<HWND>(engine.window->winId());
    if (GetAncestor(view, GA_PARENT) != host)
        return;
    engine.hostWindow.reset(QWindow::fromWinId(reinterpret_cast<WId>(host)));
    engine.window->setParent(engine.hostWindow.get());
    RECT client{};
    GetClientRect(host, &client);
    MoveWindow(view, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    // Made hidden at start; as a child it shows with the host.
    engine.window->show();
}
#endif

std::string absoluteDataFolder(const std::string& folder) {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(programFolder.absoluteFilePath(QString::fromStdString(folder))).toStdString();
}

unsigned dpiOf(const QScreen* screen) {
    return screen ? static_cast<unsigned>(qRound(96.0 * screen->devicePixelRatio())) : 96u;
}

QWindow* windowOf(DxNativeWindow handle) {
    if (!handle || !guiApplication())
        return nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        // handle() first: winId() would create native windows for the others.
        if (window->handle() && reinterpret_cast<DxNativeWindow>(window->winId()) == handle)
            return window;
    }
    return nullptr;
}

DxViewController* createViewController(int width, int height, const DxEngineProject* project) {
    auto engine = std::make_unique<DxEngine>();
    engine->dataFolder = absoluteDataFolder(project->dataFolder);
    engine->arguments = project->arguments;
    engine->reportFirstFrame = qEnvironmentVariable("DORVANEX_REPORT_FIRST_FRAME") == QLatin1String("1");
    engine->qml = std::make_unique<QQmlApplicationEngine>();
    // The modules' qmldir files sit at the resource root, where Qt 6.4 does not look by itself.
    engine->qml->addImportPath(QStringLiteral("qrc:/"));

    // The root is made hidden at the asked size, whatever its QML says: the
    // host shows it once it has placed it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    engine->qml->setInitialProperties({
        {QStringLiteral("visible"), false},
        {QStringLiteral("width"), qMax(1, qRound(width / ratio))},
        {QStringLiteral("height"), qMax(1, qRound(height / ratio))},
    });
    engine->context = dx::app::startApplication(*engine->qml);
    const auto roots = engine->qml->rootObjects();
    auto* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window)
        return nullptr;
    engine->window = window;
#ifdef Q_OS_WIN
    // A child of the host's window: no frame of its own.
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
#endif
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &engine->frameReceiver, [e = engine.get()] { e->frameShown(); },
        Qt::QueuedConnection);

    auto* controller = new DxViewController{std::move(engine), {}};
    controller->view.window = window;
    return controller;
}

} // namespace

extern "C" {

DxViewController* dx_view_controller_create(int width, int height, const DxEngineProject* project) {
    if (!project || width < 1 || height < 1)
        return nullptr;
#ifdef Q_OS_WIN
    // The installed program carries its data folder; without it the
    // installation is broken and nothing starts (nothing is written either).
    const QString dataFolder =
        QDir(programFolderOnWindows()).absoluteFilePath(QString::fromStdString(project->dataFolder));
    if (!QFileInfo(dataFolder).isDir())
        return nullptr;
    // An application object made for an engine that then fails to start goes
    // with it, before its loop ever runs.
    std::unique_ptr<QApplication> madeHere(startApplicationOnWindows());
#endif
    if (!guiApplication())
        return nullptr;
    DxViewController* controller = nullptr;
    // Nothing may be thrown across this interface: a failed start is a NULL controller.
    try {
        controller = createViewController(width, height, project);
    } catch (const std::exception& e) {
        qCritical("The engine did not start: %s", e.what());
    } catch (...) {
        qCritical("The engine did not start.");
    }
#ifdef Q_OS_WIN
    if (controller)
        (void)madeHere.release();
#endif
    return controller;
}

void dx_view_controller_destroy(DxViewController* controller) { delete controller; }

DxEngine* dx_view_controller_get_engine(DxViewController* controller) {
    return controller ? controller->engine.get() : nullptr;
}

DxView* dx_view_controller_get_view(DxViewController* controller) {
    return controller && controller->view.window ? &controller->view : nullptr;
}

void dx_view_controller_force_redraw(DxViewController* controller) {
    if (controller && controller->view.window)
        controller->view.window->update();
}

bool dx_view_controller_handle_top_level_window_message(DxViewController* controller, DxNativeWindow window, uint32_t,
                                                        uintptr_t, intptr_t, intptr_t*) {
#ifdef Q_OS_WIN
    if (controller && window)
        adoptHostWindow(*controller->engine, static_cast<HWND>(window));
#else
    Q_UNUSED(controller);
    Q_UNUSED(window);
#endif
    // Qt reads the view's own messages; the host's are the host's.
    return false;
}

DxNativeWindow dx_view_get_native_window(DxView* view) {
    if (!view || !view->window)
        return nullptr;
    return reinterpret_cast<DxNativeWindow>(view->window->winId());
}

DxPluginRegistrar* dx_engine_get_plugin_registrar(DxEngine* engine, const char* plugin_name) {
    // The platform services are Qt's own here and the application reaches them
    // directly; the registrar only records that the host asked for them.
    return engine ? engine->registrars.get(plugin_name) : nullptr;
}

size_t dx_engine_registered_plugin_count(DxEngine* engine) { return engine ? engine->registrars.count() : 0; }

const char* dx_engine_registered_plugin_name(DxEngine* engine, size_t index) {
    return engine ? engine->registrars.name(index) : nullptr;
}

void dx_engine_set_next_frame_callback(DxEngine* engine, DxNextFrameCallback callback, void* user_data) {
    if (!engine)
        return;
    engine->nextFrame.set(callback, user_data);
#ifdef Q_OS_WIN
    // Windows draws nothing in a child of a hidden window, and the host shows
    // its window only after a frame: a view that cannot be seen yet has its
    // content built (the QML loaded with the controller), so the callback runs
    // on the next turn of the loop and the first real frame follows the show.
    if (callback && engine->window && !engine->window->isExposed())
        QTimer::singleShot(0, &engine->frameReceiver, [engine] { engine->nextFrame.run(); });
#endif
}

void dx_engine_reload_system_fonts(DxEngine* engine) {
    if (!engine || !guiApplication())
        return;
    // Qt has no public call for this; the font database rescans on next use
    // and keeps the application's own fonts.
    QFontDatabasePrivate::instance()->invalidate();
    if (engine->window)
        engine->window->update();
}

const char* dx_engine_data_folder(DxEngine* engine) { return engine ? engine->dataFolder.c_str() : nullptr; }

size_t dx_engine_argument_count(DxEngine* engine) { return engine ? engine->arguments.size() : 0; }

const char* dx_engine_argument(DxEngine* engine, size_t index) {
    return engine ? dx::engine::argumentAt(engine->arguments, index) : nullptr;
}

unsigned dx_monitor_dpi_at_point(int x, int y) {
    if (!guiApplication())
        return 96;
    // Screens keep their top-left corner in native pixels; only their size scales.
    const auto screens = QGuiApplication::screens();
    QList<QRect> nativeAreas;
    for (const QScreen* screen : screens) {
        const QRect g = screen->geometry();
        nativeAreas.append(QRect(g.topLeft(), g.size() * screen->devicePixelRatio()));
    }
    const int nearest = dx::engine::nearestArea(QPoint(x, y), nativeAreas);
    return nearest < 0 ? 96u : dpiOf(screens[nearest]);
}

unsigned dx_monitor_dpi_for_window(DxNativeWindow window) {
    const QWindow* w = windowOf(window);
    return w ? dpiOf(w->screen()) : 96u;
}

void dx_resync_output_streams(void) {
    // One C runtime serves the host and the engine here, so reopened standard
    // streams are already shared; what remains is the failure state that a
    // write without a console left on the C++ streams.
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
}

} // extern "C"
