// Page input, keyed or not, from any frame, holds neither the shell's memory
// nor its main thread, in the real web engine. Memory is the main process's
// resident size, sampled every 10 ms while the page works; the time limits
// are functional bounds ("answers within 1 s"), not benchmarks.
#include <sys/wait.h>

#include <cstdio>

#include "e2e.hpp"
#include "util/page_limits.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

constexpr long kMiB = 1024;  // in kB

constexpr std::string_view too_many_calls =
    "too many calls in flight: a web view may have at most 8192 calls holding 67108864 bytes waiting for "
    "their "
    "answers";
constexpr std::string_view too_many_resources =
    "too many resources: a web view may hold at most 16384 resources holding 67108864 bytes";
constexpr std::string_view too_many_listeners =
    "too many listeners: a web view may have at most 16384 listeners holding 4194304 bytes";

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
  // Beside the memory in use, the resident size as a user sees it.
  const long resident = resident_after(run.child().pid(), rss.first_kb() + 64 * kMiB) - rss.first_kb();
  std::printf(
      "64 wrong-key requests of 4 MiB: main process %ld kB before, peak +%ld kB, in use after +%ld kB, "
      "resident after +%ld kB\n",
      rss.first_kb(), rss.peak_growth_kb(), growth, resident);
  EXPECT_LT(resident, 64 * kMiB);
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

// Eight reads of one 8 MiB image's pixels at once: each reply holds its
// bytes in the calling web view's budget until the engine has it, so the
// reads that do not fit are refused instead of built, and raw bytes travel
// as bytes on the bridge scheme.
TEST(Bounds, ReadsOfALargeImageStayInsideTheBudget) {
  for (const char* page : {"budgets.html?attack=rgba", "budgets.html?attack=rgba&fallback"}) {
    SCOPED_TRACE(page);
    const bool fallback = std::string_view(page).ends_with("fallback");
    HostRun run(page);
    ASSERT_TRUE(run.report("made", 120s));
    RssSampler rss(run.child().pid());
    auto read = run.report("read", 120s);
    rss.stop();
    ASSERT_TRUE(read);
    const long after = resident_after(run.child().pid(), rss.first_kb() + 128 * kMiB);
    std::printf(
        "%s: eight rgba reads of an 8 MiB image: main process %ld kB with the image, peak +%ld kB, "
        "after +%ld kB\n",
        fallback ? "message handler" : "bridge scheme", rss.first_kb(), rss.peak_growth_kb(),
        after - rss.first_kb());
    int ok = 0;
    for (const auto& outcome : read->at("outcomes").as_array()) {
      if (const auto* value = outcome.as_object().if_contains("ok")) {
        ++ok;
        EXPECT_EQ(*value, json::parse(fallback ? R"({"kind":"array","length":8388608})"
                                               : R"({"kind":"bytes","length":8388608})"));
      } else {
        EXPECT_EQ(outcome.at("err"), json::value(too_many_calls)) << outcome;
      }
    }
    EXPECT_GE(ok, fallback ? 2 : 7) << "the reads the budget holds are answered";
    EXPECT_EQ(read->at("same"), json::value(true));
    // Unbounded, the eight replies took 2.8 GB and more. What stays after
    // them is the engine's own allocator in this process (the shell's heaps
    // keep less than 15 MB free), at the engine's pace.
    EXPECT_LT(rss.peak_growth_kb(), 512 * kMiB);
    EXPECT_LT(after - rss.first_kb(), 256 * kMiB);
  }
}

// 1,600 images of 0.5 MiB: a web view keeps images up to its ceiling of
// resource bytes, refuses the rest, and the memory comes back once they are
// closed.
TEST(Bounds, AWebViewKeepsResourcesUpToItsCeiling) {
  HostRun run("budgets.html?attack=images");
  ASSERT_TRUE(run.report("ready", 60s));
  RssSampler rss(run.child().pid());
  auto held = run.report("held", 300s);
  ASSERT_TRUE(held);
  const long holding = status_kb(run.child().pid(), "VmRSS");
  auto closed = run.report("closed", 120s);
  rss.stop();
  ASSERT_TRUE(closed);
  const long after = resident_after(run.child().pid(), rss.first_kb() + 256 * kMiB);
  std::printf(
      "1,600 images of 0.5 MiB: %lld kept; main process %ld kB before, peak +%ld kB, holding +%ld kB, "
      "after closing +%ld kB\n",
      static_cast<long long>(held->at("ok").as_int64()), rss.first_kb(), rss.peak_growth_kb(),
      holding - rss.first_kb(), after - rss.first_kb());
  EXPECT_EQ(held->at("ok").as_int64(), 128) << "64 MiB of pixels";
  EXPECT_EQ(held->at("firstErrAt").as_int64(), 128);
  EXPECT_EQ(held->at("firstErr"), json::value(too_many_resources));
  EXPECT_EQ(closed->at("closed").as_int64(), 128);
  EXPECT_EQ(closed->at("again"), json::value(true)) << "closing gives the room back";
  // Unbounded, the images held 1 GB and 970 MB stayed after closing them.
  // Kept now: 64 MiB of pixels; the rest of the peak is the 1,472 refused
  // calls of 1 MiB each, read and parsed before their refusal.
  EXPECT_LT(rss.peak_growth_kb(), 900 * kMiB);
  EXPECT_LT(after - rss.first_kb(), 512 * kMiB);
}

// 200,000 listeners of one event: a web view holds listeners up to its
// ceiling, and one emit names only those.
TEST(Bounds, AWebViewKeepsListenersUpToItsCeiling) {
  HostRun run("budgets.html?attack=listeners");
  ASSERT_TRUE(run.report("ready", 60s));
  RssSampler rss(run.child().pid());
  auto listened = run.report("listened", 600s);
  ASSERT_TRUE(listened);
  auto emitted = run.report("emitted", 120s);
  rss.stop();
  ASSERT_TRUE(emitted);
  std::printf("200,000 listens: %lld kept; main process %ld kB before, peak +%ld kB; one emit: %.0f ms\n",
              static_cast<long long>(listened->at("ok").as_int64()), rss.first_kb(), rss.peak_growth_kb(),
              ms(emitted->at("ms")));
  EXPECT_EQ(listened->at("ok").as_int64(), 16384);
  EXPECT_EQ(listened->at("firstErr"), json::value(too_many_listeners));
  EXPECT_EQ(emitted->at("delivered").as_int64(), 16384);
}

// 120 keyed calls of 16 MiB, each read and parsed on the task pool and then
// refused: the main process's resident size comes back near where it was.
TEST(Bounds, ResidentMemoryComesBackAfterABurstOfLargeCalls) {
  HostRun run("budgets.html?attack=posts&fallback");
  ASSERT_TRUE(run.report("ready", 60s));
  RssSampler rss(run.child().pid());
  auto posted = run.report("posted", 600s);
  rss.stop();
  ASSERT_TRUE(posted);
  const long after = resident_after(run.child().pid(), rss.first_kb() + 64 * kMiB);
  std::printf("120 keyed calls of 16 MiB: main process %ld kB before, peak +%ld kB, after +%ld kB\n",
              rss.first_kb(), rss.peak_growth_kb(), after - rss.first_kb());
  EXPECT_EQ(posted->at("ok").as_int64(), 0);
  EXPECT_EQ(posted->at("firstErr"), json::value("Command plugin:nothing|here not allowed by ACL"));
  EXPECT_LT(after - rss.first_kb(), 64 * kMiB) << "unbounded, 760 MB stayed";
}

// The budget of calls in flight, reached: calls held on the native side fill
// it, the call one past it gets README's text, and the held calls then
// complete, on both paths.
TEST(Bounds, TheCallsInFlightBudgetReachedRefusesTheNextAndTheHeldCallsComplete) {
  const std::string count = std::to_string(limits::kMaxCallsInFlight);
  for (const std::string& page : {"limits_reached.html?budget=calls&count=" + count,
                                  "limits_reached.html?budget=calls&fallback&count=" + count}) {
    SCOPED_TRACE(page);
    HostRun run(page);
    auto r = run.report("reached", 300s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("allButOne").at("inFlight").as_int64(), limits::kMaxCallsInFlight - 1);
    EXPECT_EQ(r->at("refused"), json::value(too_many_calls));
    EXPECT_EQ(r->at("held").as_int64(), limits::kMaxCallsInFlight);
    EXPECT_EQ(r->at("completed").as_int64(), limits::kMaxCallsInFlight) << r->at("firstErr");
    EXPECT_EQ(r->at("after"), json::parse(R"({"ok":"0.1.0"})"));
    EXPECT_EQ(r->at("left").at("inFlight").as_int64(), 0);
  }
}

// The same for the bytes in flight: 63 calls of 1 MiB held leave less than
// 1 MiB, and a call of a little more than that is refused.
TEST(Bounds, TheBytesInFlightBudgetReachedRefusesTheNextAndTheHeldCallsComplete) {
  for (const char* page : {"limits_reached.html?budget=bytes", "limits_reached.html?budget=bytes&fallback"}) {
    SCOPED_TRACE(page);
    const bool fallback = std::string_view(page).ends_with("fallback");
    HostRun run(page);
    auto r = run.report("reached", 300s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("allButOne").at("inFlight").as_int64(), 63);
    EXPECT_EQ(r->at("past"), json::parse(R"({"err":")" + std::string(too_many_calls) + R"("})"));
    EXPECT_EQ(r->at("completed").as_int64(), 63) << r->at("firstErr");
    if (!fallback) {
      EXPECT_EQ(r->at("allButOne").at("inFlightBytes").as_int64(), 63 * 1024 * 1024);
      EXPECT_EQ(r->at("sizes"), json::parse(R"({"1048576":63})"));
    }
    EXPECT_EQ(r->at("after"), json::parse(R"({"ok":"0.1.0"})"));
    EXPECT_EQ(r->at("left"), json::parse(R"({"inFlight":0,"inFlightBytes":0})"));
  }
}
