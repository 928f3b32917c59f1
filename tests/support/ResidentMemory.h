// How much of the process's memory is resident, read from /proc: for the whole process, and for
// the one mapping that holds an address. -1 when /proc cannot tell.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace keldrin::testing {

inline int64_t ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    int64_t size = 0, resident = -1;
    if (!(in >> size >> resident)) return -1;
    return resident * sysconf(_SC_PAGESIZE);
}

inline int64_t ResidentBytesOfMapping(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        // A mapping's first line is "from-to perms ..."; its fields follow as "Name:   value kB".
        if (std::istringstream(line) >> std::hex >> from >> dash >> to && dash == '-') {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            int64_t kb = -1;
            std::istringstream(line.substr(4)) >> kb;
            return kb < 0 ? -1 : kb * 1024;
        }
    }
    return -1;
}

}  // namespace keldrin::testing
