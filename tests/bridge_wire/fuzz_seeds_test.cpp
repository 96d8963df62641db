// Every checked-in fuzz seed of the bridge's wire targets runs through its
// target's entry function.
#include "fuzz_seeds.hpp"
#include "entries.hpp"

using morvel::test::run_seeds;

TEST(FuzzSeeds, BridgeRequest) {
  EXPECT_GT(run_seeds("bridge_request", morvel::fuzz::bridge_request_one), 0u);
}

TEST(FuzzSeeds, FallbackMessage) {
  EXPECT_GT(run_seeds("fallback_message", morvel::fuzz::fallback_message_one), 0u);
}
