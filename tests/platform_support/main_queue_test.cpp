// The main thread's task queue and the scheme responder every backend hands
// out, on their own (the platform contract holds each backend to them too).
#include "shell/platform/main_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/main_thread_responder.hpp"

using namespace morvel::platform;

namespace {

// A queue whose wake-ups are counted; the test drains it by hand, as a loop would.
struct Counted {
  // The wake callback captures this, so a Counted has to stay where it was built: a copy would
  // share the queue, whose callback still counts in the first object.
  int wakes = 0;
  std::shared_ptr<MainQueue> queue = std::make_shared<MainQueue>([this] { ++wakes; });
};

TEST(MainQueue, TasksPostedBeforeStartWaitAndRunInOrder) {
  Counted q;
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(q.queue->post([&ran, i] { ran.push_back(i); }));
  EXPECT_EQ(q.wakes, 0) << "no loop to wake before start";
  q.queue->drain();
  EXPECT_TRUE(ran.empty()) << "a drain before start: the loop is not up";
  // (A backend drains only when woken; the queue keeps its tasks either way.)
  q.queue->start();
  // Three tasks were waiting, yet start wakes the loop once for all of them.
  EXPECT_EQ(q.wakes, 1);
  q.queue->drain();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(MainQueue, OneWakeUpPerTurnAndLaterPostsWaitForTheNextTurn) {
  Counted q;
  q.queue->start();
  EXPECT_EQ(q.wakes, 0) << "nothing queued";
  std::vector<std::string> ran;
  // Task a posts c while the turn is running, behind b, which is already queued. The first drain
  // runs a and b, and c is left for the second, so a task that keeps posting itself can't hold the
  // loop in one turn.
  ASSERT_TRUE(q.queue->post([&] {
    ran.emplace_back("a");
    (void)q.queue->post([&] { ran.emplace_back("c"); });
  }));
  ASSERT_TRUE(q.queue->post([&] { ran.emplace_back("b"); }));
  EXPECT_EQ(q.wakes, 1) << "woken once until drained";
  q.queue->drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(q.wakes, 2) << "the task posted during the turn woke the loop again";
  q.queue->drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MainQueue, EndingDropsQueuedTasksRefusesLaterOnesAndStopsTheTurn) {
  Counted q;
  q.queue->start();
  bool ran_after_end = false;
  // The task's copy of held becomes the sole owner after the reset below, so the weak pointer
  // expires exactly when the queue destroys the task, not merely when it skips it.
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> alive = held;
  // The end comes from inside a running task, so end has to work while drain is on the stack.
  ASSERT_TRUE(q.queue->post([&] { q.queue->end(); }));
  ASSERT_TRUE(q.queue->post([&, held] { ran_after_end = true; }));  // same turn, after the end
  held.reset();
  q.queue->drain();
  EXPECT_FALSE(ran_after_end);
  EXPECT_TRUE(alive.expired()) << "dropped tasks are destroyed";
  EXPECT_TRUE(q.queue->ended());
  auto late = std::make_shared<int>(0);
  std::weak_ptr<int> late_alive = late;
  // The pointer is moved into the refused task, so it expires only if the queue kept nothing of
  // that task.
  EXPECT_FALSE(q.queue->post([late = std::move(late)] {}));
  EXPECT_TRUE(late_alive.expired());
  q.queue->end();  // again: nothing happens
}

TEST(MainQueue, TheMainThreadIsTheOneThatStartedIt) {
  MainQueue queue;
  EXPECT_FALSE(queue.on_main_thread()) << "not started";
  queue.start();
  EXPECT_TRUE(queue.on_main_thread());
  // Starts as true so that the false expected below can only have come from the thread; the join
  // makes it readable here.
  bool elsewhere = true;
  std::thread([&] { elsewhere = queue.on_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
  queue.end();
  EXPECT_FALSE(queue.on_main_thread()) << "ended";
}

// The wake callback can run on a posting thread, hence the atomic counter. The vectors in seen
// need no lock: tasks append to them inside drain, on this thread, which also reads the sizes.
TEST(MainQueue, PostsFromManyThreadsKeepEachThreadsOrder) {
  std::atomic<int> wakes{0};
  MainQueue queue([&] { ++wakes; });
  queue.start();
  constexpr int kEach = 5000;
  std::vector<std::vector<int>> seen(3);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        (void)queue.post([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
    });
  std::size_t total = 0;
  // Drains while the threads are still posting, until all 15000 tasks have run. A lost or refused
  // post would show as a loop that never ends, not as a failed expectation.
  while (total < 3 * kEach) {
    queue.drain();
    total = seen[0].size() + seen[1].size() + seen[2].size();
  }
  for (auto& t : threads) t.join();
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), std::size_t{kEach});
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  }
  // How many posts share a wake-up depends on timing, so just the lower bound is fixed.
  EXPECT_GE(wakes.load(), 1);
}

// ---------------------------------------------------------------- the responder

struct Finished {
  // The two vectors grow together: on_main[i] tells whether answers[i] was finished on the main
  // thread. An empty optional is a failure.
  std::vector<std::optional<SchemeResponse>> answers;
  std::vector<bool> on_main;
};

std::unique_ptr<MainThreadResponder> responder(const std::shared_ptr<MainQueue>& queue,
                                               std::shared_ptr<Finished> out) {
  // The callback shares ownership of the queue and the results, so it can still run after the
  // responder is gone.
  return std::make_unique<MainThreadResponder>(queue, [queue, out](std::optional<SchemeResponse> answer) {
    out->on_main.push_back(queue->on_main_thread());
    out->answers.push_back(std::move(answer));
  });
}

TEST(MainThreadResponder, TheFirstAnswerIsFinishedAtOnceOnTheMainThread) {
  Counted q;
  q.queue->start();
  auto out = std::make_shared<Finished>();
  auto r = responder(q.queue, out);
  // This thread called start, so the callback runs inside respond, with no drain needed. The fail
  // and the 500 that follow find the request answered and change nothing.
  r->respond(SchemeResponse{.status = 201});
  r->fail();
  r->respond(SchemeResponse{.status = 500});
  ASSERT_EQ(out->answers.size(), 1u);
  ASSERT_TRUE(out->answers[0]);
  EXPECT_EQ(out->answers[0]->status, 201);
  EXPECT_EQ(q.wakes, 0) << "nothing hopped";
}

TEST(MainThreadResponder, AnAnswerFromAnotherThreadHopsToTheMainThreadOnce) {
  Counted q;
  q.queue->start();
  auto out = std::make_shared<Finished>();
  auto r = responder(q.queue, out);
  // The failure comes first and wins over the response, so one empty answer is queued. It must not
  // refer back to the responder, which is destroyed before the drain.
  std::thread([&] {
    r->fail();
    r->respond(SchemeResponse{});
    r.reset();  // the responder may go before its answer is finished
  }).join();
  EXPECT_TRUE(out->answers.empty()) << "not finished off the main thread";
  q.queue->drain();
  ASSERT_EQ(out->answers.size(), 1u);
  EXPECT_FALSE(out->answers[0]) << "a failure";
  EXPECT_EQ(out->on_main, (std::vector<bool>{true}));
}

TEST(MainThreadResponder, NothingIsFinishedOnceTheQueueHasEnded) {
  Counted q;
  q.queue->start();
  auto out = std::make_shared<Finished>();
  auto hopped = responder(q.queue, out);
  // Two answers that come too late: this one is queued before the end and dropped by it, the other
  // is given after the end. The last drain would run anything the queue had kept.
  std::thread([&] { hopped->respond(SchemeResponse{}); }).join();  // queued
  auto late = responder(q.queue, out);
  q.queue->end();
  late->respond(SchemeResponse{});  // on the main thread, after the end
  q.queue->drain();
  EXPECT_TRUE(out->answers.empty());
}

}  // namespace
