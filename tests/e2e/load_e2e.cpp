// Correctness under load in the real web engine: many calls outstanding at
// once on both paths, and one long channel. The timeouts only guard against a
// hang; how fast this goes is the benchmarks' business (bench/run).
#include <sys/wait.h>

#include <cstdio>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

void expect_every_call_answered_once(HostRun& run) {
  auto outcome = run.report("invoke", 170s);
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->as_object().contains("ok")) << json::serialize(*outcome);
  const auto& r = outcome->at("ok");
  EXPECT_EQ(r.at("count"), 10000);
  EXPECT_EQ(r.at("outstanding"), 20000) << "every call holds its two callbacks until it settles";
  EXPECT_EQ(r.at("fulfilled"), 10000);
  EXPECT_EQ(r.at("rejected"), 0);
  EXPECT_EQ(r.at("wrong"), 0) << "first calls answered with another value: "
                              << json::serialize(r.at("firstWrong"));
  EXPECT_EQ(r.at("stillRegistered"), 0);
  EXPECT_EQ(r.at("lateAnswers"), 0) << "a call was answered twice";
  auto status = run.wait_exit(60s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace

TEST(Load, TenThousandCallsOutstandingOnTheBridgeSchemeEachAnsweredOnceWithItsOwnValue) {
  HostRun run("load_invoke.html");
  expect_every_call_answered_once(run);
}

TEST(Load, TenThousandCallsOutstandingThroughTheMessageHandlerEachAnsweredOnceWithItsOwnValue) {
  HostRun run("load_invoke_fallback.html");
  expect_every_call_answered_once(run);
}

TEST(Load, AChannelOfOneHundredThousandMessagesArrivesCompleteAndInIndexOrder) {
  HostRun run("load_channel.html");
  auto outcome = run.report("channel", 170s);
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->as_object().contains("ok")) << json::serialize(*outcome);
  const auto& r = outcome->at("ok");
  EXPECT_EQ(r.at("received"), 100000);
  EXPECT_EQ(r.at("endIndex"), 100000);
  EXPECT_EQ(r.at("outOfOrder"), 0);
  EXPECT_EQ(r.at("wrongValue"), 0);
  EXPECT_EQ(r.at("lateAnswers"), 0);
  auto status = run.wait_exit(60s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// Calls with a wrong key get no answer: each is ended at once, so the shell
// holds none of them, nor the bodies the engine keeps with them. The peak
// also holds what the engine carries for the requests while they arrive
// (under load, most of the burst at once), before the shell ends them; what
// stays in use once the engine has let go is the shell's part.
TEST(Load, TwentyThousandWrongKeyCallsDoNotGrowTheShell) {
  HostRun run("load_wrong_key.html");
  ASSERT_TRUE(run.report("ready", 60s));
  auto sent = run.report("sent", 170s);
  ASSERT_TRUE(sent);
  const long before = sent->at("baseKb").as_int64(), after = sent->at("settledKb").as_int64();
  const long peak = status_kb(run.child().pid(), "VmHWM");
  std::printf("main process: %ld kB in use before, %ld kB after, peak %ld kB\n", before, after, peak);
  EXPECT_LT(after - before, 40 * 1024);
  EXPECT_EQ(sent->at("failed").as_int64(), 20000) << "every one was ended";
}
