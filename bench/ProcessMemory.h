#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A figure of this process's memory from the system, in kB ("VmRSS" now,
// "VmHWM" its peak); -1 when the system does not tell.
inline long long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line[length] == ':') return std::atoll(line.c_str() + length + 1);
    return -1;
}
