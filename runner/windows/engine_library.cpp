// Calls into dorvanex_engine.dll, loaded by loadEngineLibrary().
#include "engine_library.h"

#include "dorvanex_engine.h"

#include <windows.h>

#include <string>

namespace {

// One pointer for each function of the interface, filled in by loadEngineLibrary().
struct EngineFunctions {
    decltype(&::dx_engine_project_create) dx_engine_project_create = nullptr;
    decltype(&::dx_engine_project_destroy) dx_engine_project_destroy = nullptr;
    decltype(&::dx_view_controller_create) dx_view_controller_create = nullptr;
    decltype(&::dx_view_controller_destroy) dx_view_controller_destroy = nullptr;
    decltype(&::dx_view_controller_get_engine) dx_view_controller_get_engine = nullptr;
    decltype(&::dx_view_controller_get_view) dx_view_controller_get_view = nullptr;
    decltype(&::dx_view_controller_force_redraw) dx_view_controller_force_redraw = nullptr;
    decltype(&::dx_view_controller_handle_top_level_window_message) dx_view_controller_handle_top_level_window_message =
        nullptr;
    decltype(&::dx_view_get_native_window) dx_view_get_native_window = nullptr;
    decltype(&::dx_engine_get_plugin_registrar) dx_engine_get_plugin_registrar = nullptr;
    decltype(&::dx_engine_registered_plugin_count) dx_engine_registered_plugin_count = nullptr;
    decltype(&::dx_engine_registered_plugin_name) dx_engine_registered_plugin_name = nullptr;
    decltype(&::dx_engine_set_next_frame_callback) dx_engine_set_next_frame_callback = nullptr;
    decltype(&::dx_engine_reload_system_fonts) dx_engine_reload_system_fonts = nullptr;
    decltype(&::dx_engine_data_folder) dx_engine_data_folder = nullptr;
    decltype(&::dx_engine_argument_count) dx_engine_argument_count = nullptr;
    decltype(&::dx_engine_argument) dx_engine_argument = nullptr;
    decltype(&::dx_monitor_dpi_at_point) dx_monitor_dpi_at_point = nullptr;
    decltype(&::dx_monitor_dpi_for_window) dx_monitor_dpi_for_window = nullptr;
    decltype(&::dx_resync_output_streams) dx_resync_output_streams = nullptr;
};

EngineFunctions loaded;

template <typename Function>
bool find(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace

bool loadEngineLibrary() {
    const std::wstring path = programFolder() + L"dorvanex_engine.dll";
    // The engine's own DLLs (Qt and the rest) sit beside it.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    bool found = library != nullptr;
    found = found && find(library, "dx_engine_project_create", loaded.dx_engine_project_create);
    found = found && find(library, "dx_engine_project_destroy", loaded.dx_engine_project_destroy);
    found = found && find(library, "dx_view_controller_create", loaded.dx_view_controller_create);
    found = found && find(library, "dx_view_controller_destroy", loaded.dx_view_controller_destroy);
    found = found && find(library, "dx_view_controller_get_engine", loaded.dx_view_controller_get_engine);
    found = found && find(library, "dx_view_controller_get_view", loaded.dx_view_controller_get_view);
    found = found && find(library, "dx_view_controller_force_redraw", loaded.dx_view_controller_force_redraw);
    found = found && find(library, "dx_view_controller_handle_top_level_window_message",
                          loaded.dx_view_controller_handle_top_level_window_message);
    found = found && find(library, "dx_view_get_native_window", loaded.dx_view_get_native_window);
    found = found && find(library, "dx_engine_get_plugin_registrar", loaded.dx_engine_get_plugin_registrar);
    found = found && find(library, "dx_engine_registered_plugin_count", loaded.dx_engine_registered_plugin_count);
    found = found && find(library, "dx_engine_registered_plugin_name", loaded.dx_engine_registered_plugin_name);
    found = found && find(library, "dx_engine_set_next_frame_callback", loaded.dx_engine_set_next_frame_callback);
    found = found && find(library, "dx_engine_reload_system_fonts", loaded.dx_engine_reload_system_fonts);
    found = found && find(library, "dx_engine_data_folder", loaded.dx_engine_data_folder);
    found = found && find(library, "dx_engine_argument_count", loaded.dx_engine_argument_count);
    found = found && find(library, "dx_engine_argument", loaded.dx_engine_argument);
    found = found && find(library, "dx_monitor_dpi_at_point", loaded.dx_monitor_dpi_at_point);
    found = found && find(library, "dx_monitor_dpi_for_window", loaded.dx_monitor_dpi_for_window);
    found = found && find(library, "dx_resync_output_streams", loaded.dx_resync_output_streams);
    if (!found) {
        MessageBoxW(nullptr,
                    L"Không mở được Dorvanex: thiếu hoặc hỏng tệp dorvanex_engine.dll. Hãy cài đặt lại chương trình.",
                    L"Dorvanex", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

extern "C" {

DxEngineProject* dx_engine_project_create(const char* data_folder, int argument_count, const char* const* arguments) {
    return loaded.dx_engine_project_create(data_folder, argument_count, arguments);
}
void dx_engine_project_destroy(DxEngineProject* project) { loaded.dx_engine_project_destroy(project); }
DxViewController* dx_view_controller_create(int width, int height, const DxEngineProject* project) {
    return loaded.dx_view_controller_create(width, height, project);
}
void dx_view_controller_destroy(DxViewController* controller) { loaded.dx_view_controller_destroy(controller); }
DxEngine* dx_view_controller_get_engine(DxViewController* controller) {
    return loaded.dx_view_controller_get_engine(controller);
}
DxView* dx_view_controller_get_view(DxViewController* controller) {
    return loaded.dx_view_controller_get_view(controller);
}
void dx_view_controller_force_redraw(DxViewController* controller) {
    loaded.dx_view_controller_force_redraw(controller);
}
bool dx_view_controller_handle_top_level_window_message(DxViewController* controller, DxNativeWindow window,
                                                        uint32_t message, uintptr_t wparam, intptr_t lparam,
                                                        intptr_t* result) {
    return loaded.dx_view_controller_handle_top_level_window_message(controller, window, message, wparam, lparam,
                                                                     result);
}
DxNativeWindow dx_view_get_native_window(DxView* view) { return loaded.dx_view_get_native_window(view); }
DxPluginRegistrar* dx_engine_get_plugin_registrar(DxEngine* engine, const char* plugin_name) {
    return loaded.dx_engine_get_plugin_registrar(engine, plugin_name);
}
size_t dx_engine_registered_plugin_count(DxEngine* engine) { return loaded.dx_engine_registered_plugin_count(engine); }
const char* dx_engine_registered_plugin_name(DxEngine* engine, size_t index) {
    return loaded.dx_engine_registered_plugin_name(engine, index);
}
void dx_engine_set_next_frame_callback(DxEngine* engine, DxNextFrameCallback callback, void* user_data) {
    loaded.dx_engine_set_next_frame_callback(engine, callback, user_data);
}
void dx_engine_reload_system_fonts(DxEngine* engine) { loaded.dx_engine_reload_system_fonts(engine); }
const char* dx_engine_data_folder(DxEngine* engine) { return loaded.dx_engine_data_folder(engine); }
size_t dx_engine_argument_count(DxEngine* engine) { return loaded.dx_engine_argument_count(engine); }
const char* dx_engine_argument(DxEngine* engine, size_t index) { return loaded.dx_engine_argument(engine, index); }
unsigned dx_monitor_dpi_at_point(int x, int y) { return loaded.dx_monitor_dpi_at_point(x, y); }
unsigned dx_monitor_dpi_for_window(DxNativeWindow window) { return loaded.dx_monitor_dpi_for_window(window); }
void dx_resync_output_streams(void) { loaded.dx_resync_output_streams(); }

} // extern "C"
