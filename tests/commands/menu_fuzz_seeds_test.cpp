// Every checked-in seed of the menu family's fuzz targets runs through its
// target's entry function: the seeds are regression cases for the invariants
// the targets check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "menu_entries.hpp"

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

TEST(FuzzSeeds, Accelerator) { EXPECT_GT(run_seeds("accelerator", morvel::fuzz::accelerator_one), 0u); }

TEST(FuzzSeeds, MenuPayload) { EXPECT_GT(run_seeds("menu_payload", morvel::fuzz::menu_payload_one), 0u); }
