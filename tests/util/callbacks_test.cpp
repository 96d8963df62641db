// The two callback forms every hook of the shell is made of.
#include "util/callbacks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using morvel::util::Listeners;
using morvel::util::Slot;

TEST(Listeners, EveryListenerHearsEachCallInTheOrderAdded) {
  Listeners<const std::string&> listeners;
  std::vector<std::string> heard;
  listeners.notify("nobody");  // nothing listens: nothing happens
  listeners.add([&](const std::string& s) { heard.push_back("first " + s); });
  listeners.add([&](const std::string& s) { heard.push_back("second " + s); });
  listeners.notify("a");
  listeners.notify("b");
  EXPECT_EQ(heard, (std::vector<std::string>{"first a", "second a", "first b", "second b"}));
  EXPECT_EQ(listeners.size(), 2u);
}

TEST(Listeners, OneAddedDuringACallHearsFromTheNextCallOn) {
  Listeners<> listeners;
  int outer = 0, inner = 0;
  listeners.add([&] {
    if (outer++ == 0) listeners.add([&] { ++inner; });
  });
  listeners.notify();
  EXPECT_EQ(inner, 0);
  listeners.notify();
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(inner, 1);
}

TEST(Slot, OneHandlerAnswersAndANewOneReplacesIt) {
  Slot<int(int)> slot;
  EXPECT_FALSE(slot);
  slot.set([](int x) { return x + 1; });
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot(1), 2);
  // A handler that answers some calls and passes the others on.
  slot.set([inner = slot.handler()](int x) { return x < 0 ? 0 : inner(x); });
  EXPECT_EQ(slot(-5), 0);
  EXPECT_EQ(slot(5), 6);
  slot.set(nullptr);
  EXPECT_FALSE(slot);
}
