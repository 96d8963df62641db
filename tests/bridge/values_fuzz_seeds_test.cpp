// Every checked-in seed of the value fuzz targets runs through its entry
// function: the seeds are regression cases for the invariants they check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "values_entries.hpp"

namespace {

namespace fs = std::filesystem;

std::size_t run_seeds(const char* target, void (*entry)(const std::uint8_t*, std::size_t)) {
  std::size_t count = 0;
  for (const auto& file : fs::directory_iterator(fs::path(MORVEL_FUZZ_CORPUS) / target)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(file.path().string());
    entry(data.data(), data.size());
    ++count;
  }
  return count;
}

}  // namespace

TEST(FuzzSeeds, WindowRecord) { EXPECT_GT(run_seeds("window_record", morvel::fuzz::window_record_one), 0u); }
TEST(FuzzSeeds, ChannelValue) { EXPECT_GT(run_seeds("channel_value", morvel::fuzz::channel_value_one), 0u); }
TEST(FuzzSeeds, Args) { EXPECT_GT(run_seeds("args", morvel::fuzz::args_one), 0u); }
