// Every checked-in seed of the menu family's fuzz targets runs through its
// target's entry function.
#include "fuzz_seeds.hpp"
#include "menu_entries.hpp"

using morvel::test::run_seeds;

TEST(FuzzSeeds, Accelerator) { EXPECT_GT(run_seeds("accelerator", morvel::fuzz::accelerator_one), 0u); }

TEST(FuzzSeeds, MenuPayload) { EXPECT_GT(run_seeds("menu_payload", morvel::fuzz::menu_payload_one), 0u); }
