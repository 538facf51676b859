#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls a condition until it holds or the time is up; true when it held.
// Every wait on the program under test goes through here, so that none
// hangs and none relies on the program being quick enough.
inline bool WaitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition,
                    std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}
