#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A page of a few kilobytes that once cost the player seconds or gigabytes
// to draw, recorded on a reference device the size of an A4 page at 96
// pixels per inch, so that a drawing at that size maps one logical unit on
// one pixel. The tests check what still shows of each, the benchmarks time
// them, and the draw fuzzer starts from them.
struct CostlyPage {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline constexpr int32_t kCostlyPageWidth = 794;
inline constexpr int32_t kCostlyPageHeight = 1123;
