#pragma once
#include <string>
#include <vector>

// The longest argument, in UTF-16 units, that is converted; the rest is cut.
constexpr int kMaxArgumentUnits = 32767;

// UTF-8 of at most the first kMaxArgumentUnits units of text; empty when the
// text is null, empty or not valid UTF-16 (a lone surrogate, say).
std::string utf8FromUtf16(const wchar_t* text);

// The program's command-line arguments without the program name, as UTF-8;
// empty when the command line cannot be split.
std::vector<std::string> commandLineArguments();
