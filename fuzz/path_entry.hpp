#pragma once
// Entry point shared by the path libFuzzer target and the seed regression
// test: runs one input through every path function and aborts when a
// property of the results does not hold.
#include <cstddef>
#include <cstdint>

namespace morvel::fuzz {

// Input: path texts separated by "\n".
void path_one(const std::uint8_t* data, std::size_t size);

}  // namespace morvel::fuzz
