// Takes the place of the system's dwmapi.dll beside Dorvanex.exe (loaded with
// WINEDLLOVERRIDES=dwmapi=n): Wine's own answers every call and shows nothing,
// so this one writes each title-bar attribute the program sets to the log.
#include "test_log.h"

#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    std::string line =
        "dwm_set_window_attribute attribute=" + std::to_string(attribute) + " size=" + std::to_string(size);
    if (value && size == sizeof(BOOL))
        line += " value=" + std::to_string(*static_cast<const BOOL*>(value));
    line += " top_level=" + std::to_string(window && GetAncestor(window, GA_ROOT) == window ? 1 : 0);
    dx::wintest::logLine(line);
    return S_OK;
}
