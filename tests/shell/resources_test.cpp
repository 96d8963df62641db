// Resource tables: ids from the random source that never replace an object,
// typed lookups, use from several threads at once; and the pixel check that
// guards every drawing of an image.
#include "shell/resources.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/image.hpp"
#include "util/random.hpp"

using namespace morvel;
using shell::ResourceTable;

namespace {

// The number lets a typed lookup be checked by its content. Elsewhere the tests compare shared
// pointers, so two Things with equal numbers would still count as different objects.
struct Thing : shell::Resource {
  explicit Thing(int n = 0) : n(n) {}
  int n;
};

// Hands out the given draws in order (thread-safe).
ResourceTable::RandomSource draws(std::deque<Result<std::uint32_t>> values) {
  // A mutex can be neither copied nor moved, so the pair is built in place and the draws are moved
  // in afterwards. Holding it through a shared pointer lets copies of the returned function take
  // from one queue, which outlives this call.
  auto state = std::make_shared<std::pair<std::mutex, std::deque<Result<std::uint32_t>>>>();
  state->second = std::move(values);
  return [state]() -> Result<std::uint32_t> {
    std::lock_guard lock(state->first);
    // Running dry is reported as an error, because front() on an empty deque is undefined. A table
    // that draws more often than a test planned then gets a failed add.
    if (state->second.empty()) return err("no more draws");
    auto next = std::move(state->second.front());
    state->second.pop_front();
    return next;
  };
}

}  // namespace

TEST(ResourceTable, ADrawnIdThatIsTakenIsDrawnAgainAndNeverReplacesTheFirstObject) {
  // The first add uses one 5. The second draws 5 and 5 again, both taken, and then settles on 7,
  // so the four draws are used up exactly.
  ResourceTable table(draws({5u, 5u, 5u, 7u}));
  auto first = std::make_shared<Thing>(1);
  auto second = std::make_shared<Thing>(2);
  ASSERT_EQ(*table.add(first), 5u);
  ASSERT_EQ(*table.add(second), 7u);
  EXPECT_EQ(table.get(5), first);
  EXPECT_EQ(table.get(7), second);
  EXPECT_EQ(table.size(), 2u);
}

TEST(ResourceTable, AFailingRandomSourceStoresNothing) {
  // The only queued draw is an error. The table passes its text on behind a prefix of its own and
  // must not have stored the object beforehand.
  ResourceTable table(draws({err("getrandom failed: Input/output error")}));
  auto added = table.add(std::make_shared<Thing>());
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text, "could not draw a resource id: getrandom failed: Input/output error");
  EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, ASourceStuckOnATakenIdGivesUpWithAClearTextAndKeepsTheFirstObject) {
  // This source succeeds each time with the same id, so the second add can end only because the
  // table limits its redraws. Without that limit the test would hang here.
  ResourceTable table([] { return Result<std::uint32_t>(9u); });
  auto first = std::make_shared<Thing>(1);
  ASSERT_EQ(*table.add(first), 9u);
  auto added = table.add(std::make_shared<Thing>(2));
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text,
            "could not draw a resource id: the random source keeps repeating ids already in use");
  EXPECT_EQ(table.get(9), first);
  EXPECT_EQ(table.size(), 1u);
}

TEST(ResourceTable, LookupsCheckTheTypeAndTakeRemovesOnce) {
  // This table uses its default source, so the ids are not known beforehand and the expected texts
  // below are built from the id that was returned.
  ResourceTable table;
  auto thing = table.add(std::make_shared<Thing>(3));
  auto image = table.add(std::make_shared<shell::Image>(std::vector<std::uint8_t>{1, 2, 3, 4}, 1, 1));
  ASSERT_TRUE(thing.ok() && image.ok());
  ASSERT_NE(*thing, *image);

  EXPECT_EQ((*table.lookup<Thing>(*thing))->n, 3);
  EXPECT_EQ((*table.lookup<shell::Image>(*image))->rgba(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // An id that exists but holds another type gives the same text as an id that was removed, so the
  // message does not reveal that something else is stored there.
  auto wrong = table.lookup<shell::Image>(*thing);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().text, "The resource id " + std::to_string(*thing) + " is invalid.");

  // The first take hands back the object and the second finds nothing, which shows that the entry
  // goes with the first call.
  EXPECT_TRUE(table.take(*thing));
  EXPECT_FALSE(table.take(*thing));
  auto gone = table.lookup<Thing>(*thing);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().text, "The resource id " + std::to_string(*thing) + " is invalid.");
  EXPECT_EQ(shell::invalid_resource_id(4294967295u).text, "The resource id 4294967295 is invalid.");
}

// Several threads add, look up and remove at once. Ids are drawn from a small
// range so that redraws after collisions happen all the time. Each thread must
// get back exactly its own objects. Also run under ThreadSanitizer.
TEST(ResourceTable, ConcurrentAddLookupAndTakeKeepEveryObjectUnderItsOwnId) {
  // With at most 4 x 400 = 1600 objects among 4096 ids, up to about 39 percent of the draws hit a
  // taken id near the end. A failed draw from the system is passed on unchanged.
  ResourceTable table([]() -> Result<std::uint32_t> {
    auto r = util::os_random_u32();
    if (!r) return r;
    return *r % 4096;
  });
  constexpr int kThreads = 4;
  constexpr int kEach = 400;
  // The workers only count what went wrong, and the count is checked once after the joins.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::pair<shell::ResourceId, std::shared_ptr<Thing>>> mine;
      for (int i = 0; i < kEach; ++i) {
        // The number is unique across threads: thread 2 at step 5 gets 2 * 400 + 5 = 805.
        auto thing = std::make_shared<Thing>(t * kEach + i);
        auto id = table.add(thing);
        if (!id) {
          ++mismatches;
          continue;
        }
        mine.emplace_back(*id, thing);
        // Look up one of this thread's earlier objects while others write.
        const auto& [old_id, old_thing] = mine[static_cast<std::size_t>(i) / 2];
        auto found = table.lookup<Thing>(old_id);
        if (!found || *found != old_thing) ++mismatches;
      }
      // Remove every other one; each removal hands back this thread's object.
      for (std::size_t i = 0; i < mine.size(); i += 2)
        if (table.take(mine[i].first) != mine[i].second) ++mismatches;
      // The odd entries stayed in the table, so the removals above, by this thread and by the
      // others, must not have touched them.
      for (std::size_t i = 1; i < mine.size(); i += 2)
        if (table.get(mine[i].first) != mine[i].second) ++mismatches;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Each of the 4 threads keeps 200 of its 400 objects, which leaves 800.
  EXPECT_EQ(table.size(), static_cast<std::size_t>(kThreads * kEach / 2));
  table.clear();
  EXPECT_EQ(table.size(), 0u);
}

TEST(Image, KeepsWhatItWasGivenAndDrawsOnlyPixelsThatFitItsSize) {
  const std::vector<std::uint8_t> short_bytes = {1, 2, 3};
  // The constructor accepts a size that does not match the bytes. The check happens in pixels(),
  // where 2 x 2 x 4 asks for 16 bytes and finds 3.
  const shell::Image odd(short_bytes, 2, 2);
  EXPECT_EQ(odd.rgba(), short_bytes) << "kept as passed";
  EXPECT_EQ(odd.width(), 2u);
  EXPECT_EQ(odd.height(), 2u);
  ASSERT_FALSE(odd.pixels().ok());
  EXPECT_EQ(odd.pixels().error().text,
            "invalid image: 2x2 pixels need 16 bytes of RGBA data, but 3 were given");

  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    bool drawable;
  };
  constexpr std::uint32_t kMax = 4294967295u;
  // Besides one byte less, one more and a whole pixel too many, two cases catch 32-bit arithmetic.
  // There kMax * kMax wraps to 1 and would ask for just 4 bytes, and 65536 * 65536 wraps to 0 and
  // would accept empty data.
  for (const auto c : {Case{16, 2, 2, true}, Case{15, 2, 2, false}, Case{17, 2, 2, false},
                       Case{20, 2, 2, false}, Case{0, 0, 0, true}, Case{0, 0, 7, true}, Case{4, 0, 7, false},
                       Case{12, 3, 1, true}, Case{4, kMax, kMax, false}, Case{0, 65536, 65536, false}}) {
    const std::vector<std::uint8_t> bytes(c.bytes, 0x7f);
    auto view = shell::checked_pixels(bytes, c.width, c.height);
    EXPECT_EQ(view.ok(), c.drawable) << c.bytes << " bytes for " << c.width << "x" << c.height;
    if (view.ok()) {
      // The view points into the caller's vector, so that vector has to outlive it.
      EXPECT_EQ(view->rgba.data(), bytes.data()) << "borrowed, not copied";
      EXPECT_EQ(view->rgba.size(), c.bytes);
    }
  }
  // The pixel count still fits in 64 bits but four times it does not, so the text shows the factor
  // 4 instead of a product that would have wrapped.
  EXPECT_EQ(
      shell::checked_pixels({}, kMax, kMax).error().text,
      "invalid image: 4294967295x4294967295 pixels need 18446744065119617025 x 4 bytes of RGBA data, but 0 "
      "were given");
}

// A table holds objects up to its ceilings of count and bytes; past either it
// refuses with a clear text and stores nothing, and what leaves it gives its
// room back.
TEST(ResourceTable, CountAndBytesHaveCeilings) {
  std::uint32_t next = 1;
  ResourceTable table([&next]() -> Result<std::uint32_t> { return next++; }, {.objects = 3, .bytes = 10});
  // The images claim 1 x 1 whatever their length, so the sums below show that the table counts the
  // bytes really held and not width x height x 4.
  auto image = [](std::size_t bytes) {
    return std::make_shared<shell::Image>(std::vector<std::uint8_t>(bytes), 1, 1);
  };
  auto a = table.add(image(6));
  auto b = table.add(image(4));
  ASSERT_TRUE(a.ok() && b.ok()) << "to the byte";
  EXPECT_EQ(table.bytes(), 10u);
  EXPECT_EQ(table.add(image(1)).error().text, shell::too_many_resources().text) << "one byte past";
  // A Thing adds no bytes, so it still fits while the table stands at 10 of 10. It is the third
  // object, and the next one fails on the count alone.
  auto c = table.add(std::make_shared<Thing>());
  ASSERT_TRUE(c.ok()) << "an object without bytes of its own";
  EXPECT_EQ(table.add(std::make_shared<Thing>()).error().text, shell::too_many_resources().text)
      << "one object past";
  EXPECT_EQ(table.size(), 3u);

  // Removing the 6-byte image leaves 4 bytes and two objects, so another 6 bytes reach both
  // ceilings exactly.
  ASSERT_TRUE(table.take(*a));
  EXPECT_EQ(table.bytes(), 4u);
  EXPECT_TRUE(table.add(image(6)).ok()) << "the room came back";
  table.clear();
  EXPECT_EQ(table.bytes(), 0u);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(table.add(image(10)).ok());
  // The text names the fixed limits of a web view, not the 3 objects and 10 bytes this table was
  // given.
  EXPECT_EQ(shell::too_many_resources().text,
            "too many resources: a web view may hold at most 16384 resources holding 67108864 bytes");
}
