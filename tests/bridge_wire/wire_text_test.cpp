/*
 * Tests for the bridge's text handling: decimal numbers, JSON parsing and its error positions,
 * UTF-8 repair, header lookup and JSON output. Most tests walk a table of inputs and expected
 * results, and most of those print the failing input. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <limits>

#include <optional>
#include <string>

#include "bridge/numbers.hpp"
#include "bridge/protocol.hpp"
#include "util/page_limits.hpp"

using namespace morvel;
using namespace morvel::bridge;

// The range ends at 4294967295, the largest 32-bit value; one more gives nullopt rather than
// wrapping. Leading zeros do not count towards overflow, while a minus sign is refused even for
// zero.
TEST(DecimalU32, AcceptsDigitsWithOptionalPlus) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> value;
  };
  for (auto c : {Case{"12", 12u},
                 Case{"+12", 12u},
                 Case{"0", 0u},
                 Case{"007", 7u},
                 Case{"4294967295", 4294967295u},
                 Case{"+0000004294967295", 4294967295u},
                 Case{"4294967296", std::nullopt},
                 Case{"99999999999999999999", std::nullopt},
                 Case{"-1", std::nullopt},
                 Case{"-0", std::nullopt},
                 Case{"+", std::nullopt},
                 Case{"-", std::nullopt},
                 Case{"", std::nullopt},
                 Case{"++1", std::nullopt},
                 Case{"12 ", std::nullopt},
                 Case{" 12", std::nullopt},
                 Case{"1_2", std::nullopt},
                 Case{"0x10", std::nullopt},
                 Case{"1e3", std::nullopt},
                 Case{"abc", std::nullopt}}) {
    // The quotes make an empty input or a stray space visible in the failure message.
    EXPECT_EQ(parse_decimal_u32(c.text), c.value) << '"' << c.text << '"';
  }
}

// Lines and columns count from 1. In {"a":1,} the closing brace is the eighth character, hence
// column 8; input that ends too early is reported one past its last character, so "tru" gives
// column 4.
TEST(ParseJson, FailuresNameLineAndColumn) {
  struct Case {
    std::string_view text;
    std::string_view failure;
  };
  for (auto c :
       {Case{"", "incomplete JSON at line 1 column 1"}, Case{"  ", "incomplete JSON at line 1 column 3"},
        Case{"{\"a\":1,}", "syntax error at line 1 column 8"},
        Case{"[1,\n2,\n x]", "syntax error at line 3 column 2"},
        Case{"{\r\n\"a\" 1}", "syntax error at line 2 column 5"},
        Case{"{}x", "extra data at line 1 column 3"}, Case{"[1] [2]", "extra data at line 1 column 5"},
        Case{"tru", "incomplete JSON at line 1 column 4"},
        Case{"// c\n{}", "syntax error at line 1 column 1"}}) {
    // Both entry points must report identical text for the same bad input. Each ASSERT ends the
    // test before error() is read from a successful result.
    auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().text, c.failure) << c.text;
    auto checked = check_json(c.text);
    ASSERT_FALSE(checked.ok()) << c.text;
    EXPECT_EQ(checked.error().text, c.failure) << c.text;
  }
  EXPECT_EQ(*parse_json(" {\"a\":[1,2.5,\"x\"]} "), json::parse(R"({"a":[1,2.5,"x"]})"));
}

// Nesting of exactly kMaxJsonDepth still parses and one level more fails, but check_json accepts
// the deeper text.
TEST(ParseJson, DepthLimitAppliesToValuesOnly) {
  const std::string deep =
      std::string(limits::kMaxJsonDepth + 1, '[') + std::string(limits::kMaxJsonDepth + 1, ']');
  const std::string fits = std::string(limits::kMaxJsonDepth, '[') + std::string(limits::kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json(fits).ok());
  ASSERT_FALSE(parse_json(deep).ok());
  // Only the prefix is compared, which leaves the column free to vary with the limit.
  EXPECT_TRUE(parse_json(deep).error().text.starts_with("too deep at line 1 column"));
  EXPECT_TRUE(check_json(deep).ok());
}

// A truncated but valid start such as E2 82 becomes one U+FFFD. ED cannot be followed by A0, so ED
// A0 80 has no valid start and each of its three bytes is replaced.
TEST(ValidUtf8, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // Some literals are split because a hex escape absorbs every hex digit after it: "\xFFb" would
  // be read as a single escape.
  for (auto c : {Case{"plain", "plain"}, Case{"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
                 Case{"a\xFF"
                      "b",
                      "a\xEF\xBF\xBD"
                      "b"},
                 Case{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead
                 Case{"\xE2\x82", "\xEF\xBF\xBD"},              // truncated: one
                 Case{"\xE2\x82"
                      "A",
                      "\xEF\xBF\xBD"
                      "A"},
                 Case{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
                 Case{"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                 Case{"\xF0\x9F\x98", "\xEF\xBF\xBD"}, Case{"\x80", "\xEF\xBF\xBD"}}) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out);
  }
}

TEST(FindHeader, IgnoresCaseAndTakesTheFirst) {
  const Headers headers = {{"Content-Type", "a"}, {"X-One", "1"}, {"x-one", "2"}};
  // A missing header yields a null pointer, so this check comes before the dereference.
  ASSERT_NE(find_header(headers, "content-type"), nullptr);
  EXPECT_EQ(*find_header(headers, "content-type"), "a");
  EXPECT_EQ(*find_header(headers, "X-ONE"), "1");
  EXPECT_EQ(find_header(headers, "X-Two"), nullptr);
}

// Member names are compared after their escapes are decoded, at any depth. String values do not
// count, and malformed text gives false.
TEST(JsonText, MembersNamedProtoAndNumbersThatAreNotFinite) {
  for (const char* yes : {R"({"__proto__":1})", R"([{"a":{"__proto__":{}}}])", R"({"\u005f_proto__":1})",
                          R"({"\u005f\u005f\u0070\u0072\u006f\u0074\u006f\u005f\u005f":1})"})
    EXPECT_TRUE(bridge::has_proto_key(yes)) << yes;
  for (const char* no : {R"({"a":"__proto__"})", R"(["__proto__"])", R"({"__proto":1})",
                         R"({"__proto__x":1})", R"({"_\u005fproto_":1})", "{", "1"})
    EXPECT_FALSE(bridge::has_proto_key(no)) << no;

  // A page may send 1e999, which reads as infinity; it is written back as null.
  EXPECT_EQ(bridge::json_text(json::parse(R"({"a":[1e999,-1e999,1.5],"b":2})")),
            R"({"a":[null,null,1.5E0],"b":2})");
  // These values are built directly, so the null comes from the writer and not from parsing.
  EXPECT_EQ(bridge::json_text(json::value(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(bridge::json_text(json::value(std::numeric_limits<double>::quiet_NaN())), "null");
}
