// A stand-in for the UI engine on Windows, for testing the runner under Wine.
// It implements the embedding interface with a plain child window that paints
// a colour and the arguments, makes "frames" on a timer as a real engine would
// render whether its window is visible or not, and writes what the runner asks
// of it to the log beside the program (test_log.h).
//
// Set by environment variables:
//   DORVANEX_TEST_ENGINE_FAIL=controller|view  no view controller, or one without a view
//   DORVANEX_TEST_ENGINE_DPI=<n>               the DPI of every monitor
//   DORVANEX_TEST_ENGINE_FRAME_DELAY_MS=<n>    time to the first frame (default 300)
//   DORVANEX_TEST_ENGINE_PROBE=1               after the first frame, log what the
//                                              window looks like and answers, then close it
//   DORVANEX_TEST_ENGINE_FLIP_THEME=1          while probing, flip "AppsUseLightTheme"
//                                              and tell the window
#include "dorvanex_engine.h"
#include "engine_records.h"
#include "test_log.h"

#include <windows.h>

#include <shellscalingapi.h>

#include <string>
#include <vector>

using dx::wintest::hex;
using dx::wintest::logLine;
using dx::wintest::narrow;

// What one controller remembers between the host's calls. Its data folder is handed out as a C
// pointer into this object, so such a pointer ends with the controller.
struct DxEngine {
    std::string dataFolder;
    std::vector<std::string> arguments;
    dx::engine::PluginRegistrars registrars;
    dx::engine::NextFrameCallback nextFrame;
    // Frames made so far; the probe is started by number 1 alone.
    int frames = 0;
};

struct DxView {
    HWND window = nullptr;
};

// Holds engine and view by value: the pointers the host gets for them belong to the controller and
// end with it, so they are not to be freed on their own.
struct DxViewController {
    DxEngine engine;
    DxView view;
    // False just for DORVANEX_TEST_ENGINE_FAIL=view; the controller then exists while
    // dx_view_controller_get_view gives null.
    bool hasView = true;
    HWND parking = nullptr; // hidden owner of the view until the host adopts it
};

namespace {

constexpr wchar_t kViewClass[] = L"DorvanexTestEngineView";
constexpr wchar_t kParkingClass[] = L"DorvanexTestEngineParking";
constexpr UINT_PTR kFrameTimer = 1;
// Posted by the view to itself, from the WM_APP range that Windows leaves to programs.
constexpr UINT kProbeMessage = WM_APP + 1;
// Answered by the top-level message hook, so the test sees that the host
// returns the engine's result.
constexpr intptr_t kPingAnswer = 4242;

std::string environment(const wchar_t* name) {
    wchar_t value[256];
    const DWORD length = GetEnvironmentVariableW(name, value, 256);
    // The call returns the length without the terminator when the text fits, the size needed when
    // it does not, and 0 when the variable is unset. So up to 255 units come through, and a longer
    // value reads as empty, like an unset one.
    return length > 0 && length < 256 ? narrow(std::wstring(value, length)) : std::string();
}

// Windows gives one number per name for the whole session, so other code can register the same
// name and get this message.
UINT pingMessage() { return RegisterWindowMessageW(L"DorvanexTestEnginePing"); }

// Left, top, width, height: a rectangle from 40,30 to 1040,630 reads 40,30,1000,600.
std::string rectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
           std::to_string(r.bottom - r.top);
}

HWND topLevelOf(HWND view) { return GetAncestor(view, GA_ROOT); }

// Until the host adopts the view, its root is the hidden parking window, so the answer is 0.
int visibleFlag(HWND view) {
    HWND root = topLevelOf(view);
    return root && root != view && IsWindowVisible(root) ? 1 : 0;
}

// Null until dx_view_controller_create has stored the pointer and again once destroy has cleared
// it; viewProcedure can get messages in both spans.
DxViewController* controllerOf(HWND view) {
    return reinterpret_cast<DxViewController*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

std::string windowText(HWND window) {
    wchar_t text[256];
    const int length = GetWindowTextW(window, text, 256);
    return narrow(std::wstring(text, static_cast<size_t>(length > 0 ? length : 0)));
}

void logGeometry(const char* label, HWND view) {
    HWND root = topLevelOf(view);
    RECT window{}, client{}, viewRect{};
    GetWindowRect(root, &window);
    GetClientRect(root, &client);
    GetWindowRect(view, &viewRect);
    // Maps the rectangle's two corners from the screen to the top-level window's client area. A
    // view that fills that area then logs the same four numbers as client, whose corner is 0,0.
    MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT*>(&viewRect), 2);
    logLine(std::string(label) + " window=" + rectText(window) + " client=" + rectText(client) +
            " view=" + rectText(viewRect) + " child_of_top_level=" + std::to_string(GetParent(view) == root ? 1 : 0) +
            " title=" + hex(windowText(root)));
}

// What the program's own resources say, read the way Windows reads them.
void logResources() {
    // Null names the program's own file, also when the calling code sits in a DLL.
    HMODULE program = GetModuleHandleW(nullptr);
    if (HRSRC manifest = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(program, manifest)));
        logLine("manifest " + hex(std::string(bytes, SizeofResource(program, manifest))));
    }
    if (HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14))) {
        // GRPICONDIR: reserved, type, count, then 14-byte entries starting with width and height.
        const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(program, group)));
        // The count is stored low byte first: bytes 7 and 0 make 7, bytes 0 and 1 make 256.
        const int count = bytes[4] | (bytes[5] << 8);
        std::string sizes;
        for (int i = 0; i < count; ++i) {
            // Entries follow the 6-byte header, so the second one starts at byte 20.
            const unsigned char* entry = bytes + 6 + 14 * i;
            // A side is stored in one byte, where 0 stands for 256.
            sizes += (sizes.empty() ? "" : ",") + std::to_string(entry[0] ? entry[0] : 256);
        }
        logLine("icon sizes=" + sizes + " loads=" + std::to_string(LoadIconW(program, MAKEINTRESOURCEW(101)) ? 1 : 0));
    }
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<char> info(size);
    if (size && GetFileVersionInfoW(path, 0, size, info.data())) {
        for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion"}) {
            void* value = nullptr;
            UINT length = 0;
            // Looks in this one string table; names kept under another language or code page log
            // nothing.
            const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
            // The length counts the closing null, which is left out of the text.
            if (VerQueryValueW(info.data(), query.c_str(), &value, &length) && length > 0)
                logLine("version " + narrow(name) + "=" +
                        hex(narrow(std::wstring(static_cast<const wchar_t*>(value), length - 1))));
        }
        void* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueW(info.data(), L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
            const auto* f = static_cast<const VS_FIXEDFILEINFO*>(fixed);
            // Each DWORD packs two numbers: 0x00010002 and 0x00030004 read 1.2.3.4.
            logLine("version fixed=" + std::to_string(HIWORD(f->dwFileVersionMS)) + "." +
                    std::to_string(LOWORD(f->dwFileVersionMS)) + "." + std::to_string(HIWORD(f->dwFileVersionLS)) +
                    "." + std::to_string(LOWORD(f->dwFileVersionLS)));
        }
    }
}

void flipTheme(HWND root) {
    constexpr wchar_t key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    // Stays 1 if the value cannot be read, so a missing setting counts as light and becomes 0.
    DWORD light = 1, size = sizeof(light);
    RegGetValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    light = light ? 0 : 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
    logLine("theme_flipped AppsUseLightTheme=" + std::to_string(light));
    // Sent after the value is stored, so a window that reads it now finds the new one. Sent rather
    // than posted, so the window has handled it before the probe goes on.
    SendMessageW(root, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
}

// Runs inside the view's window procedure after the first frame and questions the host through
// messages. SendMessageW returns once the host has answered, so engine calls the host makes while
// answering are logged between the probe's own lines. The close has to come last.
void probe(HWND view) {
    HWND root = topLevelOf(view);
    logGeometry("geometry", view);

    // Starts from zero, so the size logged is what was filled in while the message was handled.
    MINMAXINFO limits{};
    SendMessageW(root, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    logLine("min_track_size " + std::to_string(limits.ptMinTrackSize.x) + "," +
            std::to_string(limits.ptMinTrackSize.y));

    // A round trip through the host: it has to hand the message to
    // dx_view_controller_handle_top_level_window_message and return the result, 4242. Another
    // number means that the answer was lost on the way.
    logLine("ping_answer " + std::to_string(SendMessageW(root, pingMessage(), 0, 0)));
    // Shows in the log as reload_system_fonts if the host answers it with
    // dx_engine_reload_system_fonts.
    SendMessageW(root, WM_FONTCHANGE, 0, 0);

    const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
    logLine("dpi_awareness " + std::to_string(static_cast<int>(awareness)));
    logResources();

    // Wine never moves a window between monitors of different DPI; this is
    // the message Windows would send, with the rectangle it would suggest.
    RECT suggested{40, 30, 40 + 1000, 30 + 600};
    // 144 is one and a half times the usual 96. A host that takes the suggested rectangle logs
    // window=40,30,1000,600 next.
    SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    logGeometry("after_dpi_change", view);

    if (environment(L"DORVANEX_TEST_ENGINE_FLIP_THEME") == "1")
        flipTheme(root);

    logLine("closing");
    // Posted, since closing can destroy this view while its procedure is still running the probe.
    PostMessageW(root, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DxViewController* controller = controllerOf(window);
    switch (message) {
    case WM_TIMER:
        if (wparam == kFrameTimer && controller) {
            // A Windows timer repeats until it is killed; this makes it one frame for each time it
            // is set.
            KillTimer(window, kFrameTimer);
            DxEngine& engine = controller->engine;
            ++engine.frames;
            logLine("frame " + std::to_string(engine.frames) +
                    " top_level_visible=" + std::to_string(visibleFlag(window)));
            // Visibility is logged before and after the callback, so the log shows whether the
            // host revealed its window from within it.
            if (engine.nextFrame.run())
                logLine("after_next_frame_callback top_level_visible=" + std::to_string(visibleFlag(window)));
            // Posted so that this timer message is finished before the probe begins.
            if (engine.frames == 1 && environment(L"DORVANEX_TEST_ENGINE_PROBE") == "1")
                PostMessageW(window, kProbeMessage, 0, 0);
        }
        return 0;
    case kProbeMessage: probe(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Also marks the area as painted; without it Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(RGB(0x00, 0x84, 0xFF));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        std::wstring text = L"Dorvanex test engine\n";
        if (controller) {
            for (const std::string& argument : controller->engine.arguments) {
                // Converted in two calls, first for the number of UTF-16 units, then for the text.
                // An empty argument gives 0 units and is drawn as [].
                const int units =
                    MultiByteToWideChar(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()), nullptr, 0);
                std::wstring wide(static_cast<size_t>(units), L'\0');
                MultiByteToWideChar(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()), wide.data(), units);
                text += L"[" + wide + L"]\n";
            }
        }
        InflateRect(&client, -24, -24);
        DrawTextW(dc, text.c_str(), -1, &client, DT_LEFT | DT_TOP);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A class name can be registered once per module, so later controllers skip this.
void registerClasses() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW view{};
    view.lpfnWndProc = viewProcedure;
    view.hInstance = GetModuleHandleW(nullptr);
    view.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    view.lpszClassName = kViewClass;
    RegisterClassW(&view);
    WNDCLASSW parking{};
    parking.lpfnWndProc = DefWindowProcW;
    parking.hInstance = GetModuleHandleW(nullptr);
    parking.lpszClassName = kParkingClass;
    RegisterClassW(&parking);
    registered = true;
}

unsigned dpiOverride() {
    const std::string value = environment(L"DORVANEX_TEST_ENGINE_DPI");
    return value.empty() ? 0u : static_cast<unsigned>(std::stoul(value));
}

// The override goes before any real monitor. Without it, 96, the DPI of an unscaled screen, covers
// a null monitor and a failed query.
unsigned dpiOfMonitor(HMONITOR monitor) {
    if (const unsigned dpi = dpiOverride())
        return dpi;
    UINT x = 96, y = 96;
    if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) != S_OK)
        return 96;
    return x;
}

} // namespace

extern "C" {

// Bad input is refused before anything is logged, while a forced failure is logged first. On
// success the view waits in a hidden parking window, and frames start with
// dx_view_controller_force_redraw.
DxViewController* dx_view_controller_create(int width, int height, const DxEngineProject* project) {
    if (!project || width < 1 || height < 1)
        return nullptr;
    const std::string fail = environment(L"DORVANEX_TEST_ENGINE_FAIL");
    logLine("view_controller_create width=" + std::to_string(width) + " height=" + std::to_string(height) +
            " fail=" + (fail.empty() ? "none" : fail) + " console=" + std::to_string(GetConsoleWindow() ? 1 : 0));
    if (fail == "controller")
        return nullptr;

    auto* controller = new DxViewController;
    const std::string folder = project->dataFolder;
    // A relative folder is taken from the program's folder, not the working directory: for a
    // program in C:\app, data becomes C:\app\data, while C:\data and \data stay as they are.
    const bool relative = !(folder.size() > 1 && (folder[1] == ':' || folder[0] == '\\' || folder[0] == '/'));
    controller->engine.dataFolder = relative ? narrow(dx::wintest::programFolder()) + "\\" + folder : folder;
    // Copied, so the engine does not depend on the project after this call.
    controller->engine.arguments = project->arguments;
    logLine("data_folder " + hex(controller->engine.dataFolder));
    logLine("argument_count " + std::to_string(project->arguments.size()));
    for (size_t i = 0; i < project->arguments.size(); ++i)
        logLine("argument " + std::to_string(i) + " " + hex(project->arguments[i]));

    // Returns before any window is made, so view.window and parking stay null; destroy and
    // force_redraw check for that.
    if (fail == "view") {
        controller->hasView = false;
        return controller;
    }
    registerClasses();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // A WS_CHILD window needs a parent from the start. This one lacks WS_VISIBLE, which keeps the
    // view unseen until the host moves it.
    controller->parking =
        CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPED, 0, 0, width, height, nullptr, nullptr, instance, nullptr);
    controller->view.window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                                              height, controller->parking, nullptr, instance, nullptr);
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    return controller;
}

void dx_view_controller_destroy(DxViewController* controller) {
    if (!controller)
        return;
    logLine("view_controller_destroy");
    if (controller->view.window) {
        // Cleared first, so that messages arriving while the window is destroyed do not reach a
        // controller about to be deleted.
        SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
        // Goes before the parking window: destroying a parent destroys its children, and a view
        // still parked there would leave a stale handle.
        DestroyWindow(controller->view.window);
    }
    if (controller->parking)
        DestroyWindow(controller->parking);
    delete controller;
}

DxEngine* dx_view_controller_get_engine(DxViewController* controller) {
    return controller ? &controller->engine : nullptr;
}

DxView* dx_view_controller_get_view(DxViewController* controller) {
    return controller && controller->hasView ? &controller->view : nullptr;
}

void dx_view_controller_force_redraw(DxViewController* controller) {
    if (!controller || !controller->view.window)
        return;
    logLine("force_redraw top_level_visible=" + std::to_string(visibleFlag(controller->view.window)));
    const std::string delay = environment(L"DORVANEX_TEST_ENGINE_FRAME_DELAY_MS");
    // Setting a timer that is already running restarts it, so several calls before the frame give
    // one frame, timed from the last call.
    SetTimer(controller->view.window, kFrameTimer, delay.empty() ? 300u : static_cast<UINT>(std::stoul(delay)),
             nullptr);
    InvalidateRect(controller->view.window, nullptr, FALSE);
}

// Claims the ping alone; false leaves the host to handle the message itself.
bool dx_view_controller_handle_top_level_window_message(DxViewController* controller, DxNativeWindow, uint32_t message,
                                                        uintptr_t, intptr_t, intptr_t* result) {
    if (!controller || message != pingMessage())
        return false;
    if (result)
        *result = kPingAnswer;
    return true;
}

DxNativeWindow dx_view_get_native_window(DxView* view) { return view ? view->window : nullptr; }

DxPluginRegistrar* dx_engine_get_plugin_registrar(DxEngine* engine, const char* plugin_name) {
    bool added = false;
    // A null engine leaves added false, so nothing is logged and the name is not read.
    DxPluginRegistrar* registrar = engine ? engine->registrars.get(plugin_name, &added) : nullptr;
    if (added)
        logLine(std::string("plugin_registrar ") + plugin_name);
    return registrar;
}

size_t dx_engine_registered_plugin_count(DxEngine* engine) { return engine ? engine->registrars.count() : 0; }

const char* dx_engine_registered_plugin_name(DxEngine* engine, size_t index) {
    return engine ? engine->registrars.name(index) : nullptr;
}

void dx_engine_set_next_frame_callback(DxEngine* engine, DxNextFrameCallback callback, void* user_data) {
    if (!engine)
        return;
    logLine(std::string("next_frame_callback ") + (callback ? "set" : "dropped"));
    engine->nextFrame.set(callback, user_data);
}

void dx_engine_reload_system_fonts(DxEngine* engine) {
    if (engine)
        logLine("reload_system_fonts");
}

// Points into the engine's own string, so the host must not free it or keep it past the
// controller.
const char* dx_engine_data_folder(DxEngine* engine) { return engine ? engine->dataFolder.c_str() : nullptr; }

size_t dx_engine_argument_count(DxEngine* engine) { return engine ? engine->arguments.size() : 0; }

const char* dx_engine_argument(DxEngine* engine, size_t index) {
    return engine ? dx::engine::argumentAt(engine->arguments, index) : nullptr;
}

unsigned dx_monitor_dpi_at_point(int x, int y) {
    // A point outside all monitors takes the nearest one, so it still gets a DPI.
    const unsigned dpi = dpiOfMonitor(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST));
    logLine("monitor_dpi_at_point " + std::to_string(x) + "," + std::to_string(y) + " dpi=" + std::to_string(dpi));
    return dpi;
}

unsigned dx_monitor_dpi_for_window(DxNativeWindow window) {
    // Comes before the override: without a window the answer is 96 even when
    // DORVANEX_TEST_ENGINE_DPI is set.
    if (!window)
        return 96;
    return dpiOfMonitor(MonitorFromWindow(static_cast<HWND>(window), MONITOR_DEFAULTTONEAREST));
}

void dx_resync_output_streams(void) { logLine("resync_output_streams"); }

} // extern "C"
