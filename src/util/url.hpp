#pragma once
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace morvel::util {

using Url = boost::urls::url;
using UrlView = boost::urls::url_view;

// Parses an absolute URL (scheme required); nothing when it does not parse.
[[nodiscard]] std::optional<Url> parse_absolute_url(std::string_view text);

// Scheme, host and port of a URL, normalised for comparison: scheme and host
// lower-cased, the default port of http/https/ws/wss/ftp counted as no port.
struct Origin {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  friend bool operator==(const Origin&, const Origin&) = default;
};
[[nodiscard]] Origin origin_of(const UrlView& url);

// Default port of a scheme that has one, else nothing.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view lower_scheme);

// A URL that cannot serve as a base for relative addresses ("mailto:x",
// "data:text/plain,x"): it has no authority and its path is not rooted.
[[nodiscard]] bool cannot_be_a_base(const UrlView& url);

// ASCII lower-case.
[[nodiscard]] std::string ascii_lower(std::string_view s);
[[nodiscard]] bool iequals_ascii(std::string_view a, std::string_view b);

}  // namespace morvel::util
