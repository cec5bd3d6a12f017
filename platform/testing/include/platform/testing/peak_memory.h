#pragma once
// What a piece of code costs the process: how much the resident memory peaks above its level
// before it runs (the kernel's high-water mark, reset first; allocations never touched do not
// count, zero-filled or written ones do), and how many bytes it reads from files.
#include <fstream>
#include <functional>
#include <string>

namespace fixture {

inline long long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

// Bytes above the start; -1 when the kernel does not let the mark be reset.
inline long long PeakGrowth(const std::function<void()>& run) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        if (!(reset << "5" << std::flush)) return -1;
    }
    const long long before = StatusKb("VmRSS");
    run();
    const long long peak = StatusKb("VmHWM");
    if (before < 0 || peak < 0) return -1;
    return (peak - before) * 1024;
}

// Bytes this process has read from files so far; -1 when the kernel does not count them.
inline long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace fixture
