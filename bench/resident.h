#pragma once
// Resident memory of this process, in bytes, as the kernel counts it.
#include <fstream>
#include <unistd.h>

namespace vessamire::bench {

inline double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace vessamire::bench
