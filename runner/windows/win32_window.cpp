#include "win32_window.h"

#include "dorvanex_engine.h"
#include "resource.h"

#include <dwmapi.h>

#include <algorithm>

namespace {

constexpr wchar_t kWindowClass[] = L"DORVANEX_MAIN_WINDOW";

// Older SDK headers lack this attribute of Windows 10 20H1 and later.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// The smallest size, in logical pixels, that dragging the border leaves.
constexpr int kMinimumWidth = 360;
constexpr int kMinimumHeight = 480;
// Kept free, in logical pixels, between the window and each edge of the work area.
constexpr int kWorkAreaMargin = 12;

double scaleOf(unsigned dpi) { return dpi / 96.0; }

int scaled(int value, double scale) { return static_cast<int>(value * scale); }

// Lets Windows scale the caption and borders with the monitor's DPI where the
// system has the call (Windows 10 1607 and later).
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    if (auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
            reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

} // namespace

int Win32Window::liveWindows_ = 0;
bool Win32Window::classRegistered_ = false;

Win32Window::Win32Window() { ++liveWindows_; }

Win32Window::~Win32Window() {
    --liveWindows_;
    destroy();
}

bool Win32Window::create(const std::wstring& title, const Point& origin, const Size& size) {
    destroy();

    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!classRegistered_) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);
        classRegistered_ = true;
    }

    const POINT originPoint{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(originPoint, MONITOR_DEFAULTTONEAREST);
    const double scale = scaleOf(dx_monitor_dpi_at_point(origin.x, origin.y));
    int width = scaled(size.width, scale);
    int height = scaled(size.height, scale);
    int x = scaled(origin.x, scale);
    int y = scaled(origin.y, scale);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        const RECT& area = info.rcWork;
        const int areaWidth = area.right - area.left;
        const int areaHeight = area.bottom - area.top;
        const int margin = 2 * scaled(kWorkAreaMargin, scale);
        width = std::min(width, areaWidth - margin);
        height = std::min(height, areaHeight - margin);
        x = area.left + (areaWidth - width) / 2;
        y = area.top + (areaHeight - height) / 2;
    }

    HWND window = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                  nullptr, instance, this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    return onCreate();
}

bool Win32Window::show() { return ShowWindow(window_, SW_SHOWNORMAL); }

void Win32Window::destroy() {
    onDestroy();
    childContent_ = nullptr;
    if (HWND window = window_) {
        // Forgotten first: WM_DESTROY comes back here while the window goes.
        window_ = nullptr;
        DestroyWindow(window);
    }
    // Fails while a window of the class still exists (destroy() runs again
    // from WM_DESTROY): the flag stays set and the next destroy() retries.
    if (liveWindows_ == 0 && classRegistered_ && UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr)))
        classRegistered_ = false;
}

void Win32Window::setChildContent(HWND content) {
    childContent_ = content;
    SetParent(content, window_);
    const RECT client = clientArea();
    MoveWindow(content, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
    SetFocus(content);
}

void Win32Window::setQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }

HWND Win32Window::handle() const { return window_; }

RECT Win32Window::clientArea() const {
    RECT client{};
    GetClientRect(window_, &client);
    return client;
}

bool Win32Window::onCreate() { return true; }

void Win32Window::onDestroy() {}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wparam, lparam);
    const LRESULT result = self->messageHandler(window, message, wparam, lparam);
    // The last message a window gets: the object may go before another window
    // reuses the handle.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return result;
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        window_ = nullptr;
        destroy();
        if (quitOnClose_)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (childContent_) {
            const RECT client = clientArea();
            MoveWindow(childContent_, client.left, client.top, client.right - client.left, client.bottom - client.top,
                       TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (childContent_)
            SetFocus(childContent_);
        return 0;
    case WM_GETMINMAXINFO: {
        HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!monitor || !GetMonitorInfoW(monitor, &info))
            break;
        const double scale = scaleOf(dx_monitor_dpi_for_window(window));
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize.x = std::min<LONG>(scaled(kMinimumWidth, scale), info.rcWork.right - info.rcWork.left);
        limits->ptMinTrackSize.y = std::min<LONG>(scaled(kMinimumHeight, scale), info.rcWork.bottom - info.rcWork.top);
        return 0;
    }
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED: applyTitleBarTheme(window); return 0;
    }
    // After WM_DESTROY the handle is forgotten; the last messages still go to the system.
    return DefWindowProcW(window_ ? window_ : window, message, wparam, lparam);
}

void Win32Window::applyTitleBarTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &lightTheme,
                     &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}
