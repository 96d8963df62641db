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
  // 60 + 41 is 101, one past the limit of 100; the refused call must leave no trace, or the 40
  // below would not fit.
  EXPECT_FALSE(budget->enter(41)) << "past the bytes";
  auto b = budget->enter(40);
  ASSERT_TRUE(b);
  EXPECT_FALSE(budget->enter(0)) << "past the calls";
  EXPECT_EQ(budget->calls(), 2u);
  EXPECT_EQ(budget->bytes(), 100u);

  // A second release must not subtract again, or the calls would drop to 0 while `b` is still in
  // flight.
  a->release();
  a->release();  // once
  EXPECT_EQ(budget->calls(), 1u);
  EXPECT_EQ(budget->bytes(), 40u);
  EXPECT_FALSE(a->hold(50)) << "a released pass holds nothing more";

  EXPECT_TRUE(b->hold(30)) << "holding less changes nothing";
  EXPECT_EQ(budget->bytes(), 40u);
  // The argument is the pass's new total, not an increment: with `a` gone, `b` may grow from 40 to
  // the whole 100.
  EXPECT_TRUE(b->hold(100));
  EXPECT_FALSE(b->hold(101));
  EXPECT_EQ(budget->bytes(), 100u) << "a refused growth changes nothing";
  b.reset();  // destroyed unreleased: given back
  EXPECT_EQ(budget->calls(), 0u);
  EXPECT_EQ(budget->bytes(), 0u);
}

// A call holds its request's bytes, room reserved for its reply beside them,
// then its reply's bytes alone once the request is let go.
TEST(CallBudget, AReplyTakesTheRequestsPlaceAndMustFitTheBudget) {
  auto budget = std::make_shared<CallBudget>(4, 100);
  auto a = budget->enter(30);
  auto b = budget->enter(20);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->reserve_reply(50)) << "to the byte: 30 + 50 + 20";
  EXPECT_EQ(budget->bytes(), 100u);
  EXPECT_FALSE(b->reserve_reply(1)) << "one byte past";
  EXPECT_EQ(b->bytes(), 20u) << "a refused reservation changes nothing";

  EXPECT_TRUE(a->hold_reply(40)) << "no more than reserved";
  EXPECT_EQ(a->bytes(), 50u) << "the request's 30 went back; the reservation stays";
  EXPECT_EQ(budget->bytes(), 70u);
  // The request's 20 go back before the reply is tried: 70 - 20 + 51 is 101, so it is refused, yet
  // those 20 stay given back and the total is 50.
  EXPECT_FALSE(b->hold_reply(51)) << "one byte past, even with the request's 20 given back";
  EXPECT_EQ(budget->bytes(), 50u);
  EXPECT_TRUE(b->hold_reply(50)) << "to the byte";
  EXPECT_EQ(budget->bytes(), 100u);
  auto c = budget->enter(0);
  ASSERT_TRUE(c) << "calls are counted apart from bytes";
  EXPECT_TRUE(c->hold_reply(0));
  EXPECT_FALSE(c->hold_reply(1)) << "the budget is full to the byte";
  EXPECT_EQ(c->bytes(), 0u);

  b->release();
  EXPECT_FALSE(b->reserve_reply(1)) << "a released pass holds nothing more";
  EXPECT_FALSE(b->hold_reply(1));
  // Only the 50 of `a` remain; `a` and the empty `c` still count as calls.
  EXPECT_EQ(budget->bytes(), 50u);
  EXPECT_EQ(budget->calls(), 2u);
}

TEST(CallBudget, PassesMayOutliveTheirOwnerAndComeBackFromAnyThread) {
  CallBudget::PassPtr kept;
  {
    auto budget = std::make_shared<CallBudget>(1000, 1000);
    kept = budget->enter(1);
    std::vector<CallBudget::PassPtr> passes;
    // The limits of 1000 leave room for all 501 one-byte calls, so no pass is null when the
    // threads dereference it.
    for (int i = 0; i < 500; ++i) passes.push_back(budget->enter(1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&passes, t] {
        // Each thread takes every fourth pass from its own index, so each pass is released exactly
        // once, by one thread.
        for (std::size_t i = static_cast<std::size_t>(t); i < passes.size(); i += 4) passes[i]->release();
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(budget->calls(), 1u);
    EXPECT_EQ(budget->bytes(), 1u);
  }
  // The test's own pointer to the budget is gone by now, so releasing must not depend on it.
  kept->release();
}

TEST(RateLimit, AllowsSoManyASecondAndCountsTheRest) {
  RateLimit pace(2);
  const auto t0 = std::chrono::steady_clock::now();
  // Starts at a nonzero value to show that an allowed call overwrites it, even with 0.
  std::uint64_t left_out = 99;
  EXPECT_TRUE(pace.allow(t0, left_out));
  EXPECT_EQ(left_out, 0u);
  EXPECT_TRUE(pace.allow(t0 + 10ms, left_out));
  EXPECT_FALSE(pace.allow(t0 + 20ms, left_out));
  EXPECT_FALSE(pace.allow(t0 + 999ms, left_out));
  EXPECT_TRUE(pace.allow(t0 + 1000ms, left_out));
  EXPECT_EQ(left_out, 2u) << "the two refused since";
  // The call at 1000 ms opened a new second, so this is its second call; a window sliding over the
  // last 1000 ms would still count the one at 10 ms and refuse. The count is 0 because the
  // previous allowed call already reported the two refusals.
  EXPECT_TRUE(pace.allow(t0 + 1001ms, left_out));
  EXPECT_EQ(left_out, 0u);
}
