// Page input, keyed or not, from any frame, holds neither the shell's memory
// nor its main thread, in the real web engine. Memory is the main process's
// resident size, sampled every 10 ms while the page works; the time limits
// are functional bounds ("answers within 1 s"), not benchmarks.
#include <sys/wait.h>

#include <cstdio>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

constexpr long kMiB = 1024;  // in kB

double ms(const json::value& v) { return v.is_double() ? v.as_double() : static_cast<double>(v.as_int64()); }

}  // namespace

// Each wrong-key request is ended at once: the engine lets go of its body and
// the shell keeps nothing of it. (While the requests arrive, the engine holds
// the bodies of those still queued for the main thread: the peak is the
// engine's, and it passes. What stays in use once it has let go is the
// shell's part.)
TEST(Bounds, WrongKeyRequestsWithLargeBodiesDoNotGrowTheShell) {
  HostRun run("wrong_key_bodies.html");
  ASSERT_TRUE(run.report("ready", 60s));
  RssSampler rss(run.child().pid());
  auto sent = run.report("sent", 120s);
  rss.stop();
  ASSERT_TRUE(sent);
  const long growth = sent->at("settledKb").as_int64() - sent->at("baseKb").as_int64();
  std::printf(
      "64 wrong-key requests of 4 MiB: main process %ld kB before, peak +%ld kB, in use after +%ld kB\n",
      rss.first_kb(), rss.peak_growth_kb(), growth);
  EXPECT_EQ(sent->at("ended").as_int64(), 64);
  EXPECT_EQ(sent->at("answered").as_int64(), 0);
  EXPECT_LT(growth, 32 * kMiB);
  EXPECT_EQ(sent->at("version"), json::parse(R"({"ok":"0.1.0"})"));
  EXPECT_LT(ms(sent->at("localCallMs")), 1000) << "the shell answers a local call at once afterwards";
}

// A cross-origin frame's posts end in the web process: 20,000 of 15 KiB
// leave the shell's main thread free, so Ctrl+W ends the program at once.
TEST(Bounds, AFloodFromAFrameOfARemotePageLeavesCtrlWImmediate) {
  HostRun run(http_server().url("flood_host.html?frame=") +
              http_server().other_origin_url("flood_frame.html"));
  auto flooded = run.report("flooded", 120s);
  ASSERT_TRUE(flooded);
  EXPECT_EQ(flooded->at("posts").as_int64(), 20000);
  const auto start = std::chrono::steady_clock::now();
  run.key("ctrl+w");
  auto status = run.wait_exit(10s);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  std::printf("Ctrl+W after the flood: %lld ms to exit\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, 1s);
}

TEST(Bounds, ALocalPagesCallDuringAFloodFromItsFrameAnswersAtOnce) {
  HostRun run("flood_host.html?frame=" + http_server().url("flood_frame.html"));
  auto flooded = run.report("flooded", 120s);
  ASSERT_TRUE(flooded);
  EXPECT_EQ(flooded->at("posts").as_int64(), 20000);
  const auto& during = flooded->at("during");
  std::printf("a call halfway through the flood: %.1f ms\n", ms(during.at("ms")));
  EXPECT_EQ(during.at("outcome"), json::parse(R"({"ok":"0.1.0"})"));
  EXPECT_LT(during.at("postedBefore").as_int64(), 20000) << "the call was made during the flood";
  EXPECT_LT(ms(during.at("ms")), 1000);
}

// The main frame's keyless posts are dropped on their key before anything
// else, in the web process: 250 texts of 4 MiB never reach the shell, and the
// line that says so still reaches standard error.
TEST(Bounds, LargeKeylessPostsFromTheMainFrameDoNotGrowTheShell) {
  HostRun run("large_posts.html");
  ASSERT_TRUE(run.report("ready", 60s));
  RssSampler rss(run.child().pid());
  auto posted = run.report("posted", 170s);
  rss.stop();
  ASSERT_TRUE(posted);
  std::printf("250 keyless posts of 4 MiB: main process %ld kB before, peak +%ld kB, after +%ld kB\n",
              rss.first_kb(), rss.peak_growth_kb(), rss.last_kb() - rss.first_kb());
  EXPECT_LT(rss.peak_growth_kb(), 64 * kMiB);
  EXPECT_EQ(posted->at("version"), json::parse(R"({"ok":"0.1.0"})"));
  EXPECT_LT(ms(posted->at("localCallMs")), 1000);
  EXPECT_NE(run.child().err().find("invoke key does not match"), std::string::npos);
}

// Options that cannot be sent, and a call larger than any may be, settle the
// call with a clear error on both paths; the page keeps its path.
TEST(Bounds, CallsThatCannotBeSentAreRejectedOnBothPaths) {
  for (const char* page : {"limits.html", "limits.html?fallback"}) {
    SCOPED_TRACE(page);
    HostRun run(page);
    auto r = run.report("limits", 90s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("first"), json::parse(R"({"ok":"0.1.0"})"));
    EXPECT_EQ(r->at("badName"), json::parse(R"({"err":"invalid header `a b` `c`"})"));
    EXPECT_EQ(r->at("badPair"), json::parse(R"({"err":"invalid header `x\u0001` `c`"})"));
    EXPECT_EQ(r->at("badValue"), json::parse(R"({"err":"invalid header `X-A` `line\nbreak`"})"));
    EXPECT_EQ(r->at("goodHeaders"), json::parse(R"({"ok":"0.1.0"})"));
    EXPECT_EQ(r->at("tooLarge"),
              json::parse(R"({"err":"call too large: a call may carry at most 33554432 bytes"})"));
    EXPECT_EQ(r->at("after"), json::parse(R"({"ok":"Morvel"})"));
    EXPECT_EQ(r->at("warnings").as_int64(), 0) << "no call was taken for a failure of the bridge scheme";
  }
}

// A parked channel message is taken only by the web view it was parked for.
TEST(Bounds, AChannelMessageCannotBeFetchedFromAnotherWebView) {
  HostRun run("channel_owner.html");
  auto thief = run.report("thief", 60s);
  ASSERT_TRUE(thief);
  EXPECT_EQ(*thief, json::parse(R"({"label":"thief","taken":{"err":"data not found"}})"));
  auto owner = run.report("owner", 60s);
  ASSERT_TRUE(owner);
  EXPECT_EQ(*owner, json::parse(R"({"guess":{"err":"data not found"},"mine":true})"));
}
