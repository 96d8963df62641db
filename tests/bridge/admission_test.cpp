// The budget a web view's calls are admitted against, and the pace limit.
#include "bridge/admission.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace morvel::bridge;
using namespace std::chrono_literals;

TEST(CallBudget, CountsCallsAndBytesUntilEachIsReleased) {
  auto budget = std::make_shared<CallBudget>(2, 100);
  auto a = budget->enter(60);
  ASSERT_TRUE(a);
  EXPECT_FALSE(budget->enter(41)) << "past the bytes";
  auto b = budget->enter(40);
  ASSERT_TRUE(b);
  EXPECT_FALSE(budget->enter(0)) << "past the calls";
  EXPECT_EQ(budget->calls(), 2u);
  EXPECT_EQ(budget->bytes(), 100u);

  a->release();
  a->release();  // once
  EXPECT_EQ(budget->calls(), 1u);
  EXPECT_EQ(budget->bytes(), 40u);
  EXPECT_FALSE(a->hold(50)) << "a released pass holds nothing more";

  EXPECT_TRUE(b->hold(30)) << "holding less changes nothing";
  EXPECT_EQ(budget->bytes(), 40u);
  EXPECT_TRUE(b->hold(100));
  EXPECT_FALSE(b->hold(101));
  EXPECT_EQ(budget->bytes(), 100u) << "a refused growth changes nothing";
  b.reset();  // destroyed unreleased: given back
  EXPECT_EQ(budget->calls(), 0u);
  EXPECT_EQ(budget->bytes(), 0u);
}

TEST(CallBudget, PassesMayOutliveTheirOwnerAndComeBackFromAnyThread) {
  CallBudget::PassPtr kept;
  {
    auto budget = std::make_shared<CallBudget>(1000, 1000);
    kept = budget->enter(1);
    std::vector<CallBudget::PassPtr> passes;
    for (int i = 0; i < 500; ++i) passes.push_back(budget->enter(1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&passes, t] {
        for (std::size_t i = static_cast<std::size_t>(t); i < passes.size(); i += 4) passes[i]->release();
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(budget->calls(), 1u);
    EXPECT_EQ(budget->bytes(), 1u);
  }
  kept->release();
}

TEST(RateLimit, AllowsSoManyASecondAndCountsTheRest) {
  RateLimit pace(2);
  const auto t0 = std::chrono::steady_clock::now();
  std::uint64_t left_out = 99;
  EXPECT_TRUE(pace.allow(t0, left_out));
  EXPECT_EQ(left_out, 0u);
  EXPECT_TRUE(pace.allow(t0 + 10ms, left_out));
  EXPECT_FALSE(pace.allow(t0 + 20ms, left_out));
  EXPECT_FALSE(pace.allow(t0 + 999ms, left_out));
  EXPECT_TRUE(pace.allow(t0 + 1000ms, left_out));
  EXPECT_EQ(left_out, 2u) << "the two refused since";
  EXPECT_TRUE(pace.allow(t0 + 1001ms, left_out));
  EXPECT_EQ(left_out, 0u);
}
