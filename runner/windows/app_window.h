#pragma once
// The main window: hosts the engine's view as its child content and shows
// itself once the engine has drawn its first frame.
#include "engine_project.h"
#include "win32_window.h"

#include "dorvanex_engine.h"

class AppWindow : public Win32Window {
public:
    explicit AppWindow(EngineProject project);
    ~AppWindow() override;

protected:
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool onCreate() override;
    void onDestroy() override;

private:
    EngineProject project_;
    // Owned; none until the window is created. Its engine and view go with it.
    DxViewController* controller_ = nullptr;
};
