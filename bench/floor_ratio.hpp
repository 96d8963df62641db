#pragma once
// Ratios against a floor measured in the same run. A benchmark file declares
// which of its benchmarks is compared with which floor; the shared main
// (bench_main.cpp) runs everything, then prints each measured time, its floor
// and the ratio against the target.
#include <string>

namespace morvel::bench {

// `measured` and `floor` are benchmark names as reported. Returns true so the
// call can initialise a namespace-scope constant.
bool compare_with_floor(std::string measured, std::string floor, double target_ratio);

}  // namespace morvel::bench
