// Every checked-in seed of the path fuzz target runs through its entry
// function, which checks the target's properties on each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "path_entry.hpp"

TEST(FuzzSeeds, Path) {
  std::size_t count = 0;
  for (const auto& file :
       std::filesystem::directory_iterator(std::filesystem::path(MORVEL_FUZZ_CORPUS) / "path")) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    SCOPED_TRACE(file.path().string());
    morvel::fuzz::path_one(data.data(), data.size());
    ++count;
  }
  EXPECT_GT(count, 0u);
}
