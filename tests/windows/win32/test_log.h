#pragma once
// The log that the Windows test programs write beside Dorvanex.exe and the
// test on the Linux side reads: one event a line, UTF-8, appended and closed
// at once so that a crash loses nothing.
#include <string>

namespace dx::wintest {

// "<folder of the program>\engine-log.txt".
std::wstring logPath();
void logLine(const std::string& line);
// Lower-case hexadecimal of the bytes, for texts that may hold anything.
std::string hex(const std::string& bytes);
std::string narrow(const std::wstring& text);
std::wstring programFolder();

} // namespace dx::wintest
