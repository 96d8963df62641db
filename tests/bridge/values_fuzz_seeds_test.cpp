// Every checked-in seed of the value fuzz targets runs through its entry
// function.
#include "fuzz_seeds.hpp"
#include "values_entries.hpp"

using morvel::test::run_seeds;

TEST(FuzzSeeds, WindowRecord) { EXPECT_GT(run_seeds("window_record", morvel::fuzz::window_record_one), 0u); }
TEST(FuzzSeeds, ChannelValue) { EXPECT_GT(run_seeds("channel_value", morvel::fuzz::channel_value_one), 0u); }
TEST(FuzzSeeds, Args) { EXPECT_GT(run_seeds("args", morvel::fuzz::args_one), 0u); }
