// Starts Dorvanex.exe beside it with arguments that no Linux command line can
// carry into Wine (lone UTF-16 surrogates) and ends with its exit code.
#include <windows.h>

#include <string>

#include "test_log.h"

int wmain() {
    const std::wstring program = dx::wintest::programFolder() + L"\\Dorvanex.exe";
    // Arguments: a lone high surrogate inside text, plain text, an empty
    // argument, a lone low surrogate, a valid pair (U+1F600).
    std::wstring commandLine = L"\"" + program + L"\" a\xD800z ok \"\" \xDC00 \xD83D\xDE00";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 100;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 101;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
