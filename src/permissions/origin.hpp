#pragma once
// Classification of a calling page's address, and the URL patterns of remote
// grants. Split out of permissions.hpp so that the rules can be exercised with
// an own address other than the application's.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "permissions/permissions.hpp"
#include "util/url.hpp"

namespace morvel::permissions {

struct OriginRules;

// The application's own address, reduced once to what classification
// compares: pages under it (same scheme, host and port, a default port
// counting as none) are local. One that cannot be a base contains nothing.
class OwnAddress {
 public:
  explicit OwnAddress(const util::UrlView& url);
  [[nodiscard]] bool contains(const util::UrlView& page) const { return contains(page, page.scheme()); }

 private:
  friend CallerOrigin classify(const util::UrlView&, const OriginRules&);
  // `page_scheme` is page.scheme(), which the caller has already read.
  [[nodiscard]] bool contains(const util::UrlView& page, std::string_view page_scheme) const;

  util::Url url_;                      // kept for comparing numeric hosts as addresses
  std::string scheme_;                 // lower-case
  std::string host_;                   // lower-case
  std::optional<std::uint16_t> port_;  // none: no port, or the scheme's default
  bool port_valid_;                    // false: a port above 65535, which matches nothing
  bool contains_nothing_;
};

struct OriginRules {
  OwnAddress own_address;
  // Schemes that the application registered as its own, lower-case; each
  // makes every page on it local.
  std::span<const std::string_view> custom_schemes;
};

// Local when the first of these holds, otherwise remote:
//  1. the scheme is the shell's own scheme and the host is the domain name
//     "localhost" (case-insensitive; a numeric host never counts);
//  2. the page lies under rules.own_address;
//  3. the scheme is one of rules.custom_schemes.
// Hosts are compared as parsed and lower-cased, not percent-decoded: on the
// shell's own scheme (not a special scheme) "local%68ost" is a different host.
[[nodiscard]] CallerOrigin classify(const util::UrlView& page_address, const OriginRules& rules);

// Whether a remote grant's URL pattern accepts a page address. Only the plain
// subset of URL patterns is supported: the pattern is an absolute URL whose
// scheme and port must equal the page's (default ports count as none), and
// whose host (case-insensitive) and path may use "*" for any run of
// characters; an empty path counts as "/"; query and fragment are ignored.
// Named groups, regular expressions and modifiers are not supported: the
// application grants nothing to remote pages, so nothing needs them. A pattern
// that does not parse matches nothing.
[[nodiscard]] bool url_pattern_matches(std::string_view pattern, const util::UrlView& page_address);

}  // namespace morvel::permissions
