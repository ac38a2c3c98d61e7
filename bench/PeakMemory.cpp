#include "bench/PeakMemory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace orvbench {
namespace {

// A line "Name:   N kB" of /proc/self/status, in bytes; 0 when absent.
double StatusBytes(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':')
            return 1024.0 * std::atof(line.c_str() + n + 1);
    return 0.0;
}

} // namespace

PeakMemory::PeakMemory() {
    // Freed memory the allocator still holds goes back first, or a run reusing it would not show.
    malloc_trim(0);
    // Writing 5 to clear_refs resets the resident peak (VmHWM) to the current resident size.
    {
        std::ofstream out("/proc/self/clear_refs");
        out << "5";
    }
    base_ = StatusBytes("VmRSS");
}

double PeakMemory::AddedBytes() const {
    double added = StatusBytes("VmHWM") - base_;
    return added > 0.0 ? added : 0.0;
}

} // namespace orvbench
