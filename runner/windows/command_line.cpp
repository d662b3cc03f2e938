#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

std::string utf8FromUtf16(const wchar_t* text) {
    if (!text)
        return {};
    const int units = static_cast<int>(wcsnlen(text, kMaxArgumentUnits));
    if (units == 0)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    return utf8;
}

std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** entries = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!entries)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(entries[i]));
    LocalFree(entries);
    return arguments;
}
