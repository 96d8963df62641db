#include <gtest/gtest.h>

#include <array>
#include <boost/url/parse.hpp>
#include <string_view>

#include "permissions/origin.hpp"
#include "permissions/permissions.hpp"
#include "util/url.hpp"

using namespace morvel;
using namespace morvel::permissions;

namespace {

constexpr CallerOrigin L = CallerOrigin::Local;
constexpr CallerOrigin R = CallerOrigin::Remote;

// Any URL with a scheme, fragment included (a frame's address may carry one).
util::Url parse(std::string_view text) {
  auto url = boost::urls::parse_uri(text);
  EXPECT_TRUE(url.has_value()) << text;
  return url ? util::Url(*url) : util::Url("about:blank");
}

}  // namespace

TEST(Classify, PageAddressesOfTheApplication) {
  struct Case {
    std::string_view page;
    CallerOrigin expected;
  };
  for (const Case& c : {
           Case{"morvel://localhost", L},
           Case{"morvel://localhost/", L},
           Case{"MORVEL://LocalHost/x", L},
           Case{"morvel://localhost:8080?", L},  // the own scheme with host localhost, whatever the port
           Case{"morvel://localhost/index.html?q=1#top", L},
           Case{"morvel://other", R},
           Case{"morvel://127.0.0.1", R},  // a numeric host never counts
           Case{"morvel://[::1]", R},
           Case{"http://127.0.0.1", R},
           Case{"http://localhost:3000", R},   // the development address
           Case{"https://app.morvel.com", R},  // the service
           Case{"https://localhost", R},
           Case{"https://localhost@evil.example", R},  // userinfo, not host
           Case{"morvel://localhost@evil.example", R},
           Case{"morvel://evil.example#@localhost", R},
           Case{"morvel://local%68ost", R},  // compared as parsed, not decoded
           Case{"morvel://localhost.evil.example", R},
           Case{"morvel:localhost", R},  // no host at all
           Case{"morvel:///localhost", R},
           Case{"ipc://localhost", R},  // the bridge scheme is not the application's
       }) {
    EXPECT_EQ(classify(parse(c.page)), c.expected) << c.page;
  }
  // The "Origin" of an opaque page does not parse as a URL; the caller answers
  // such a call before it is classified.
  EXPECT_FALSE(util::parse_absolute_url("null").has_value());
}

TEST(Classify, UnderAnOwnAddressAndCustomSchemes) {
  struct Case {
    std::string_view own;
    std::string_view page;
    CallerOrigin expected;
  };
  for (const Case& c : {
           Case{"https://app.example/base/", "https://app.example/", L},
           Case{"https://app.example/base/", "https://APP.example:443/other?x#y", L},
           Case{"https://app.example:443", "https://app.example", L},
           Case{"https://app.example", "http://app.example", R},
           Case{"https://app.example", "https://app.example:8443", R},
           Case{"https://app.example", "https://other.example", R},
           Case{"https://app.example", "https://app.example.evil", R},
           Case{"http://127.0.0.1:3000", "http://127.0.0.1:3000/x", L},
           Case{"http://127.0.0.1:3000", "http://localhost:3000", R},
           Case{"http://[::1]:8080", "http://[0:0::1]:8080/", L},
           Case{"mailto:someone", "mailto:someone", R},           // cannot be a base: contains nothing
           Case{"https://app.example", "morvel://localhost", L},  // the own scheme's rule still holds
           // A port above 65535 makes an address invalid: it is under nothing,
           // not even an address without a port, nor one whose port it wraps to.
           Case{"https://app.example", "https://app.example:65536", R},
           Case{"http://127.0.0.1:3000", "http://127.0.0.1:68536", R},
           Case{"http://127.0.0.1:65536", "http://127.0.0.1", R},
           Case{"http://127.0.0.1:65535", "http://127.0.0.1:65535", L},
       }) {
    EXPECT_EQ(classify(parse(c.page), OriginRules{OwnAddress(parse(c.own)), {}}), c.expected)
        << c.own << " ∋ " << c.page;
  }

  const std::array<std::string_view, 1> schemes = {"app"};
  const OwnAddress own(parse("morvel://localhost"));
  EXPECT_EQ(classify(parse("APP://anything/x"), OriginRules{own, schemes}), L);
  EXPECT_EQ(classify(parse("apps://anything/x"), OriginRules{own, schemes}), R);
}

TEST(RemoteUrlPattern, PlainSubset) {
  struct Case {
    std::string_view pattern;
    std::string_view page;
    bool matches;
  };
  for (const Case& c : {
           Case{"https://app.example", "https://app.example", true},
           Case{"https://app.example", "https://APP.example:443", true},
           Case{"https://app.example/", "https://app.example", true},
           Case{"https://*.example", "https://a.b.example", true},
           Case{"https://*.example", "https://example", false},
           Case{"https://app.example", "http://app.example", false},
           Case{"https://app.example:8443", "https://app.example", false},
           Case{"https://app.example/app/*", "https://app.example/app/x/y", true},
           Case{"https://app.example/app/*", "https://app.example/other", false},
           Case{"https://app.example/App", "https://app.example/app", false},
           Case{"not a pattern", "https://app.example", false},
           Case{"https://app.example", "https://app.example:99999", false},
           Case{"https://app.example:70000", "https://app.example:4464", false},
       }) {
    EXPECT_EQ(url_pattern_matches(c.pattern, parse(c.page)), c.matches) << c.pattern << " vs " << c.page;
  }
}
