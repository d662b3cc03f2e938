// Dorvanex.exe: opens the main window, starts the engine on the application
// in the "data" folder beside the program, and runs the message loop.
#include "app_window.h"
#include "command_line.h"
#include "engine_library.h"
#include "engine_project.h"

#include "dorvanex_engine.h"

#include <windows.h>

#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

void reopenOnConsole(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

// A console of our own, for a session under a debugger without one.
void openConsole() {
    if (!AllocConsole())
        return;
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
    dx_resync_output_streams();
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // Joins the console of the program that started this one, if any; under
    // a debugger without one, a console of its own receives the output.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openConsole();

    if (!loadEngineLibrary())
        return EXIT_FAILURE;

    // The plug-ins and the system's dialogs expect a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project{"data", commandLineArguments()};

    auto window = std::make_unique<AppWindow>(std::move(project));
    if (!window->create(L"Dorvanex", {10, 10}, {1280, 800})) {
        window.reset();
        CoUninitialize();
        return EXIT_FAILURE;
    }
    window->setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
