#pragma once
// Runs every checked-in seed of a fuzz target (fuzz/corpus/<target>/) through
// the target's entry function, for the unit tests that replay the corpora:
// the seeds are regression cases for the invariants the targets check. The
// test target defines MORVEL_FUZZ_CORPUS as the corpus folder.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace morvel::test {

// The number of seeds run.
inline std::size_t run_seeds(const char* target, void (*entry)(const std::uint8_t*, std::size_t)) {
  std::size_t count = 0;
  for (const auto& file :
       std::filesystem::directory_iterator(std::filesystem::path(MORVEL_FUZZ_CORPUS) / target)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    SCOPED_TRACE(file.path().string());
    entry(data.data(), data.size());
    ++count;
  }
  return count;
}

}  // namespace morvel::test
