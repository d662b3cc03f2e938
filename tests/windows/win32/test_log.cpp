/*
 * Appends event lines to a log beside the running executable and offers two conversions for text
 * that goes into it. Each logLine call builds the path afresh through logPath and programFolder,
 * then opens and closes the file, so no handle or other state outlives a call.
 */
#include "test_log.h"

#include <windows.h>

#include <cstdio>

namespace dx::wintest {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means a cut-off path, so 260 characters grow to 520
        // and so on. Failure gives 0, hence an empty path and ".".
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring logPath() { return programFolder() + L"\\engine-log.txt"; }

void logLine(const std::string& line) {
    FILE* file = _wfopen(logPath().c_str(), L"ab");
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // The first call only measured; the explicit length keeps a terminator out of the count.
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace dx::wintest
