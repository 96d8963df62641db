/*
 * Checks the small utilities one at a time, mostly by running tables of inputs with their expected
 * results through a single loop. The cases lean on inputs that must be refused or left alone as
 * much as on those that work, and table loops print the input when an expectation on it fails. The
 * tests share no state, so they can run in any order. The overload checks are split: the static
 * assertions settle at compile time which visitors are acceptable, and the last test runs accepted
 * ones on real values.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>

#include "util/glob.hpp"
#include "util/mnemonic.hpp"
#include "util/overload.hpp"
#include "util/random.hpp"
#include "util/semver.hpp"
#include "util/url.hpp"
#include "util/z85.hpp"

using namespace morvel::util;

TEST(Z85, PublishedVectorAndKeyLength) {
  const std::array<std::uint8_t, 8> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  // Four bytes become five characters, so a 16-byte key gives 20; its content is random, so only
  // the length can be checked. Three bytes are not a whole group of four and give no value.
  std::array<std::uint8_t, 16> key{};
  ASSERT_TRUE(os_random(key).ok());
  EXPECT_EQ(z85_encode(key)->size(), 20u);
  EXPECT_FALSE(z85_encode(std::array<std::uint8_t, 3>{}).has_value());
}

TEST(Random, FillsAndDiffers) {
  // Both buffers start zeroed and therefore equal, so a fill that reported success but wrote
  // nothing would fail the comparison.
  std::array<std::uint8_t, 32> a{}, b{};
  ASSERT_TRUE(os_random(a).ok());
  ASSERT_TRUE(os_random(b).ok());
  EXPECT_NE(a, b);
}

TEST(SemVer, ParsesAndPrints) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Numbers may not have leading zeros, in the core or in a numeric pre-release part, though a
  // lone 0 is fine. The last case is too large for 64 bits and must be refused, not wrapped.
  for (auto c : {Case{"0.1.0", true}, Case{"1.2.3-alpha.1+build.5", true}, Case{"1.2.3-0", true},
                 Case{"01.2.3", false}, Case{"1.2", false}, Case{"1.2.3.4", false}, Case{"1.2.3-01", false},
                 Case{"1.2.3-", false}, Case{"", false}, Case{"1.2.x", false},
                 Case{"99999999999999999999.0.0", false}}) {
    auto v = SemVer::parse(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v) {
      EXPECT_EQ(v->to_string(), c.text);
    }
  }
  auto v = SemVer::parse("0.1.0");
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 1u);
  EXPECT_EQ(v->patch, 0u);
}

TEST(Glob, WholeLabelCaseSensitive) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  for (auto c : {Case{"main", "main", true}, Case{"main", "Main", false}, Case{"main", "main2", false},
                 Case{"ma*", "main", true}, Case{"m?in", "main", true}, Case{"[lm]ain", "main", true},
                 Case{"[!m]ain", "main", false}, Case{"*", "", true}, Case{"m*", "xmain", false}}) {
    EXPECT_EQ(Glob(c.pattern).matches(c.label), c.match) << c.pattern << " vs " << c.label;
  }
  // The explicit length keeps the zero byte inside the label. Built from the bare literal, the
  // view would end at "ma", which the pattern does match.
  EXPECT_FALSE(Glob("ma*").matches(std::string_view("ma\0x", 4)));
}

TEST(Url, OriginNormalises) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    // -1 stands for an origin without a port.
    int port;
  };
  // A port equal to its scheme's default is dropped, as with 443 for https. The morvel scheme has
  // no default, so its port 80 stays.
  for (auto c : {Case{"HTTPS://App.Morvel.COM:443/x", "https", "app.morvel.com", -1},
                 Case{"http://localhost:3000", "http", "localhost", 3000},
                 Case{"http://127.0.0.1:80", "http", "127.0.0.1", -1}, Case{"wss://h:443", "wss", "h", -1},
                 Case{"ftp://h:21", "ftp", "h", -1}, Case{"morvel://LOCALHOST", "morvel", "localhost", -1},
                 Case{"morvel://localhost:80", "morvel", "localhost", 80}}) {
    auto u = parse_absolute_url(c.url);
    ASSERT_TRUE(u) << c.url;
    auto o = origin_of(*u);
    EXPECT_EQ(o.scheme, c.scheme);
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.port ? int(*o.port) : -1, c.port) << c.url;
  }
  EXPECT_FALSE(parse_absolute_url("null"));
  EXPECT_FALSE(parse_absolute_url("/relative/path"));
  EXPECT_TRUE(cannot_be_a_base(*parse_absolute_url("mailto:a@b")));
  EXPECT_FALSE(cannot_be_a_base(*parse_absolute_url("https://a/b")));
}

TEST(Mnemonic, Strips) {
  EXPECT_EQ(strip_mnemonic("Cu&t"), "Cut");
  EXPECT_EQ(strip_mnemonic("Select &All"), "Select All");
  EXPECT_EQ(strip_mnemonic("A && B"), "A & B");
  // Read from the left: "&&" gives a literal "&", "&x" gives "x", and the final "&" with nothing
  // after it vanishes.
  EXPECT_EQ(strip_mnemonic("&&&x&"), "&x");
  EXPECT_EQ(strip_mnemonic("Toggle Full Screen"), "Toggle Full Screen");
}

// ---------------------------------------------------------------- visiting every alternative

namespace overload_cases {

struct A {};
struct B {
  int n = 0;
};
struct C {};
using V = std::variant<A, B, C>;

const auto a = [](const A&) { return 1; };
const auto b = [](const B& v) { return v.n; };
const auto c = [](const C&) { return 3; };
using Every = decltype(morvel::Overload{a, b, c});
using MissingC = decltype(morvel::Overload{a, b});
using CatchAll = decltype(morvel::Overload{a, [](const auto&) { return 0; }});
using Rows = decltype(morvel::Overload{morvel::Answer<7, A, C>{}, b});

static_assert(morvel::takes_every_alternative<Every, const V&>);
static_assert(!morvel::takes_anything<Every>);
static_assert(!morvel::takes_every_alternative<MissingC, const V&>, "a missing alternative is seen");
// A generic overload satisfies this check for whatever the variant holds, so only the separate
// takes_anything check can tell it from a full set of rows.
static_assert(morvel::takes_every_alternative<CatchAll, const V&>);
static_assert(morvel::takes_anything<CatchAll>, "a generic overload is seen");
static_assert(morvel::takes_every_alternative<Rows, const V&> && !morvel::takes_anything<Rows>);
static_assert(!morvel::takes_anything<morvel::Ignore<A, B>>);

}  // namespace overload_cases

TEST(Overload, VisitsEachAlternativeWithItsOwnOverload) {
  using namespace overload_cases;
  const auto visit = [](const V& v) {
    return morvel::exhaustive_visit(
        morvel::Overload{morvel::Answer<7, A, C>{}, [](const B& x) { return x.n; }}, v);
  };
  EXPECT_EQ(visit(A{}), 7);
  EXPECT_EQ(visit(B{42}), 42);
  EXPECT_EQ(visit(C{}), 7);
  std::string seen;
  // B's row is ignored and adds nothing, so the three visits leave "a" and then "c".
  for (const V& v : {V{A{}}, V{B{}}, V{C{}}})
    morvel::exhaustive_visit(
        morvel::Overload{[&](const A&) { seen += "a"; }, morvel::Ignore<B>{}, [&](const C&) { seen += "c"; }},
        v);
  EXPECT_EQ(seen, "ac");
}
