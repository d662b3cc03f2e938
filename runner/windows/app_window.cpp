#include "app_window.h"

#include "registered_plugins.h"

#include <utility>

AppWindow::AppWindow(EngineProject project) : project_(std::move(project)) {}

// The base destructor could only reach its own onDestroy().
AppWindow::~AppWindow() { destroy(); }

bool AppWindow::onCreate() {
    if (!Win32Window::onCreate())
        return false;

    const RECT client = clientArea();
    DxEngineProject* project = project_.create();
    controller_ = dx_view_controller_create(client.right - client.left, client.bottom - client.top, project);
    dx_engine_project_destroy(project);
    DxEngine* engine = dx_view_controller_get_engine(controller_);
    DxView* view = dx_view_controller_get_view(controller_);
    if (!engine || !view) {
        onDestroy();
        return false;
    }
    registerPlugins(engine);
    setChildContent(static_cast<HWND>(dx_view_get_native_window(view)));

    // Shown only once there is something to see: no blank window at start.
    dx_engine_set_next_frame_callback(
        engine, [](void* window) { static_cast<AppWindow*>(window)->show(); }, this);
    dx_view_controller_force_redraw(controller_);
    return true;
}

void AppWindow::onDestroy() {
    if (controller_) {
        dx_view_controller_destroy(controller_);
        controller_ = nullptr;
    }
}

LRESULT AppWindow::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (controller_) {
        intptr_t result = 0;
        if (dx_view_controller_handle_top_level_window_message(controller_, window, message, wparam, lparam, &result))
            return result;
    }
    if (message == WM_FONTCHANGE && controller_)
        dx_engine_reload_system_fonts(dx_view_controller_get_engine(controller_));
    return Win32Window::messageHandler(window, message, wparam, lparam);
}
