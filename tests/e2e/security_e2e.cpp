// Attacks that know the run's invoke key (the hosted page's own scripts hold
// it): forged fallback messages from frames, and from documents that are on
// their way out while their frame navigates to the local scheme, are never
// taken for the local page's. Only a web view's main frame posts calls: a
// subframe's posts are dropped unanswered, whatever its address, and write
// nothing to the main page's console.
#include <thread>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

void expect_nothing_answered(const json::value& a) {
  SCOPED_TRACE(json::serialize(a));
  EXPECT_TRUE(a.at("navigated").as_bool()) << "the frame reached the local page";
  EXPECT_GT(a.at("posted").as_int64(), 0) << "the forged calls were posted";
  EXPECT_EQ(a.at("admitted").as_int64(), 0);
  if (const auto* delivered = a.as_object().if_contains("delivered")) {
    EXPECT_EQ(delivered->as_int64(), 0);
  }
  EXPECT_EQ(a.at("refused").as_int64(), 0) << "a subframe's post is not answered, not even with a refusal";
  EXPECT_EQ(a.at("other"), json::array());
  if (const auto* writes = a.as_object().if_contains("consoleWrites")) {
    EXPECT_EQ(*writes, json::array()) << "nothing reaches the main page's console";
  }
}

// The addresses that forged posts were taken for, as the test host wrote them.
std::vector<std::string> posted_addresses(HostRun& run) {
  std::vector<std::string> out;
  for (const auto& line : run.child().lines())
    if (line.rfind("POSTED ", 0) == 0) out.push_back(line.substr(7));
  return out;
}

}  // namespace

TEST(ForgedFallbackCalls, FromARemotePagesFrameNavigatingToTheLocalScheme) {
  HostRun run(http_server().url("attack.html"));
  auto a = run.report("attack", 60s);
  ASSERT_TRUE(a);
  expect_nothing_answered(*a);
  EXPECT_EQ(posted_addresses(run), std::vector<std::string>{}) << "no subframe's post reached the bridge";
}

// The frame gets the key and callback ids of the local page; keyed forgeries,
// keyed texts that cannot be read and texts that are no envelope at all run
// none of the page's callbacks and write nothing to its console.
TEST(ForgedFallbackCalls, FromAThirdPartyFrameInsideALocalPage) {
  HostRun run("attack_host.html?frame=" + http_server().url("attack.html"));
  auto a = run.report("attack", 60s);
  ASSERT_TRUE(a);
  expect_nothing_answered(*a);
  EXPECT_EQ(posted_addresses(run), std::vector<std::string>{}) << "no subframe's post reached the bridge";
  // Not even a frame of local origin is heard.
  EXPECT_EQ(run.report("localFrame", 20s), json::parse(R"({"answers":[],"consoleWrites":[]})"));
}

// The main frame's own document, on its way out while the main frame commits
// the local scheme, posts forged calls from a loop and from its unload
// handlers: those the bridge gets are all taken for the remote page, never
// for the local page that follows. A remote page reaches the local scheme
// only back through the history (a local page linked to it): its own
// navigation there is refused, and the forged calls of that try are taken for
// it too.
TEST(ForgedFallbackCalls, FromAMainFrameDocumentLeavingForTheLocalScheme) {
  {
    const std::string attacker = http_server().url("attack_main.html?back");
    HostRun run("nav_back.html?out=" + attacker);
    auto armed = run.report("armed", 60s);
    ASSERT_TRUE(armed);
    EXPECT_GT(armed->as_int64(), 0) << "forged calls were posted before the navigation";
    ASSERT_TRUE(run.report("back", 60s)) << "the main frame reached the local page";
    std::this_thread::sleep_for(1500ms);  // time for the leaving page's calls to be answered
    const auto addresses = posted_addresses(run);
    EXPECT_FALSE(addresses.empty()) << "the calls posted before the navigation reached the bridge";
    for (const auto& address : addresses) EXPECT_EQ(address, attacker) << "taken for another page";
  }
  {
    const std::string attacker = http_server().url("attack_main.html");
    HostRun run(attacker);
    ASSERT_TRUE(run.report("armed", 60s));
    EXPECT_FALSE(run.maybe_report("landed", 5s)) << "the navigation to the local scheme was refused";
    for (const auto& address : posted_addresses(run))
      EXPECT_EQ(address, attacker) << "taken for another page";
  }
}

// A page that hooks prototypes, descriptors, Headers, Map, Function.prototype
// and globals before its calls never has the key handed to any of its hooks,
// and its calls are answered, on both paths.
TEST(HostilePage, SeesNoKeyAndItsCallsWork) {
  for (const char* page : {"hostile.html", "hostile.html?fallback"}) {
    SCOPED_TRACE(page);
    HostRun run(page);
    auto r = run.report("hostile", 60s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at("seenKey"), json::array());
    EXPECT_EQ(r->at("outcomes"),
              json::parse(R"([{"ok":"0.1.0"},{"ok":"Morvel"},{"ok":"com.morvel.desktop"}])"));
  }
}

// Values built natively into scripts keep a member named "__proto__" a
// member (an object literal would make it the prototype), and numbers that
// are not finite arrive as null.
TEST(DeliveredValues, KeepEveryMemberAndWriteNonFiniteNumbersAsNull) {
  HostRun run("proto.html");
  auto r = run.report("proto", 60s);
  ASSERT_TRUE(r);
  const json::value member = json::parse(R"({"own":["__proto__","a"],"plainPrototype":true,"inner":1})");
  for (const char* way : {"primary", "fallback", "fallbackEscaped", "event", "channel"})
    EXPECT_EQ(r->at(way), member) << way;
  EXPECT_EQ(r->at("fallbackInfinity"), json::parse(R"({"n":null,"m":[null]})"));
  EXPECT_EQ(r->at("primaryInfinity"), json::value(R"({"n":null})"));
}
