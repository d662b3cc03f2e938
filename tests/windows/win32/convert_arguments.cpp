// Runs the runner's own argument conversion on texts that no command line
// can carry (longer than a command line may be, split surrogate pairs) and
// logs each result for windows_runner_tests to check.
#include "command_line.h"
#include "test_log.h"

#include <string>

namespace {

void convert(const char* label, const std::wstring& text) {
    dx::wintest::logLine(std::string("converted ") + label + " " + dx::wintest::hex(utf8FromUtf16(text.c_str())));
}

} // namespace

int wmain() {
    convert("longer_than_the_limit", std::wstring(kMaxArgumentUnits + 100, L'a'));
    convert("two_byte_characters_up_to_the_limit", std::wstring(kMaxArgumentUnits, L'\u00E9'));
    // The cut falls between the halves of a surrogate pair.
    convert("pair_split_by_the_limit", std::wstring(kMaxArgumentUnits - 1, L'a') + L"\xD83D\xDE00");
    convert("pair_within_the_limit", std::wstring(kMaxArgumentUnits - 2, L'a') + L"\xD83D\xDE00");
    dx::wintest::logLine(std::string("converted null ") + dx::wintest::hex(utf8FromUtf16(nullptr)));
    return 0;
}
