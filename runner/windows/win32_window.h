#pragma once
// The base of the program's top-level window: registers the window class,
// places the window on its monitor, routes the window procedure to the object
// and keeps one child window (the content) filling the client area.
//
// Every call happens on the thread that created the window.
#include <windows.h>

#include <string>

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden, in logical pixels scaled by the DPI of the
    // monitor nearest to the origin, centred in that monitor's work area.
    // True when both the window and onCreate() succeeded.
    bool create(const std::wstring& title, const Point& origin, const Size& size);
    // Shows the window in its normal state; answers whether it was visible before.
    bool show();
    // Runs onDestroy(), destroys the window and, once no window object is
    // left, unregisters the window class.
    void destroy();

    // Makes content a child of this window that fills the client area and has
    // the keyboard focus.
    void setChildContent(HWND content);
    void setQuitOnClose(bool quitOnClose);
    HWND handle() const;
    RECT clientArea() const;

protected:
    // Answers every message after WM_NCCREATE.
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // Called at the end of create(); false makes create() fail.
    virtual bool onCreate();
    // Called by destroy(), before the window goes.
    virtual void onDestroy();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static void applyTitleBarTheme(HWND window);

    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND childContent_ = nullptr;

    static int liveWindows_;
    static bool classRegistered_;
};
