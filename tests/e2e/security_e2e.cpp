// Attacks that know the run's invoke key (the hosted page's own scripts hold
// it): forged fallback messages from documents that are on their way out
// while their frame navigates to the local scheme are never taken for the
// local page's.
#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

void expect_nothing_admitted(const json::value& a) {
  SCOPED_TRACE(json::serialize(a));
  EXPECT_TRUE(a.at("navigated").as_bool()) << "the frame reached the local page";
  EXPECT_GT(a.at("posted").as_int64(), 0) << "the forged calls were posted";
  EXPECT_EQ(a.at("admitted").as_int64(), 0);
  if (const auto* delivered = a.as_object().if_contains("delivered")) {
    EXPECT_EQ(delivered->as_int64(), 0);
  }
  EXPECT_GT(a.at("refused").as_int64(), 0) << "calls posted before the navigation are refused by address";
  EXPECT_EQ(a.at("other"), json::array());
}

}  // namespace

TEST(ForgedFallbackCalls, FromARemotePagesFrameNavigatingToTheLocalScheme) {
  HostRun run(http_server().url("attack.html"));
  auto a = run.report("attack", 60s);
  ASSERT_TRUE(a);
  expect_nothing_admitted(*a);
}

TEST(ForgedFallbackCalls, FromAThirdPartyFrameInsideALocalPage) {
  HostRun run("attack_host.html?frame=" + http_server().url("attack.html"));
  auto a = run.report("attack", 60s);
  ASSERT_TRUE(a);
  expect_nothing_admitted(*a);
  // A frame of local origin, whose window object its initial document had
  // first, is answered as a local caller.
  EXPECT_EQ(run.report("localFrame", 20s), json::value(json::array{"com.morvel.desktop"}));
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
    EXPECT_EQ(r->at("outcomes"), json::parse(R"([{"ok":"0.1.0"},{"ok":"Morvel"},{"ok":"com.morvel.desktop"}])"));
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
