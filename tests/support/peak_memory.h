#pragma once
// The process's peak resident memory so far, as the benchmarks and the
// phone's task program report it.
#include <sys/resource.h>

namespace dx::test {

inline long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

inline double peakResidentMegabytes() { return double(peakResidentKilobytes()) / 1024.0; }

} // namespace dx::test
