// The desktop runner for Linux: opens the main window and starts the
// application in it, only through the engine's embedding interface.
#include "dorvanex_engine.h"
#include "window_geometry.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

constexpr QPoint kOrigin(10, 10);
const dx::engine::WindowRequest kMainWindow{kOrigin, QSize(1280, 800), QSize(360, 480), 12};

// The screen nearest to the point, or none when no screen is known.
QScreen* screenNear(QPoint point) {
    const auto screens = QGuiApplication::screens();
    QList<QRect> areas;
    for (const QScreen* screen : screens)
        areas.append(screen->geometry());
    const int nearest = dx::engine::nearestArea(point, areas);
    return nearest < 0 ? nullptr : screens[nearest];
}

// The engine hands out the view's native handle; Qt knows that window by it.
QWindow* windowOf(DxNativeWindow handle) {
    if (!handle)
        return nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && reinterpret_cast<DxNativeWindow>(window->winId()) == handle)
            return window;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // A QApplication rather than a QGuiApplication: Qt Print Support needs it.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dorvanex"));
    QApplication::setApplicationName(QStringLiteral("Dorvanex"));

    // The arguments after the program name (Qt's own options already taken out), as UTF-8.
    std::vector<QByteArray> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments.push_back(argument.toUtf8());
    std::vector<const char*> argumentTexts;
    for (const QByteArray& argument : arguments)
        argumentTexts.push_back(argument.constData());
    DxEngineProject* project =
        dx_engine_project_create("data", static_cast<int>(argumentTexts.size()), argumentTexts.data());

    QScreen* screen = screenNear(kOrigin);
    std::optional<QRect> workArea;
    if (screen && !screen->availableGeometry().isEmpty())
        workArea = screen->availableGeometry();
    const auto placement = dx::engine::placeWindow(kMainWindow, workArea);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;

    DxViewController* controller =
        dx_view_controller_create(qMax(1, static_cast<int>(placement.geometry.width() * ratio)),
                                  qMax(1, static_cast<int>(placement.geometry.height() * ratio)), project);
    dx_engine_project_destroy(project);
    DxEngine* engine = dx_view_controller_get_engine(controller);
    QWindow* window = windowOf(dx_view_get_native_window(dx_view_controller_get_view(controller)));
    if (!engine || !window) {
        dx_view_controller_destroy(controller);
        return 1;
    }
    for (const char* plugin :
         {DX_PLUGIN_SECURE_STORAGE, DX_PLUGIN_TIME_ZONE, DX_PLUGIN_PRINTING, DX_PLUGIN_URL_LAUNCHER, DX_PLUGIN_SHARING})
        dx_engine_get_plugin_registrar(engine, plugin);

    window->setTitle(QStringLiteral("Dorvanex"));
    window->setMinimumSize(placement.minimumSize);
    window->setGeometry(placement.geometry);
    // Qt renders only a window that is shown, so it is shown now rather than
    // when its first frame is ready.
    window->show();
    QObject::connect(window, &QWindow::visibleChanged, &app, [](bool visible) {
        if (!visible)
            QCoreApplication::quit();
    });
    dx_view_controller_force_redraw(controller);

    const int code = QApplication::exec();
    dx_view_controller_destroy(controller);
    return code == 0 ? 0 : 1;
}
