/*
 * Parses absolute URLs with Boost.URL and reduces them to origins that compare with ==. origin_of
 * lower-cases the scheme before it asks default_port, which knows lower-case names only. The ASCII
 * helpers change A to Z alone, whatever the locale.
 */
#include "util/url.hpp"

#include <boost/url/parse.hpp>
#include <charconv>

namespace morvel::util {

std::optional<Url> parse_absolute_url(std::string_view text) {
  // A URI with a scheme; query and fragment allowed.
  auto r = boost::urls::parse_uri(text);
  if (!r) return std::nullopt;
  return Url(*r);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  // Equal sizes are also what lets the loop index `b` by the length of `a`.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

Origin origin_of(const UrlView& url) {
  Origin o;
  o.scheme = ascii_lower(url.scheme());
  // The encoded host is compared, not a percent-decoded one: "local%68ost" is
  // not "localhost".
  o.host = ascii_lower(url.encoded_host());
  if (url.has_port()) {
    std::string_view p = url.port();
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
    if (ec == std::errc{} && end == p.data() + p.size() && n <= 65535) {
      auto port = static_cast<std::uint16_t>(n);
      if (default_port(o.scheme) != port) o.port = port;
    }
  }
  return o;
}

bool cannot_be_a_base(const UrlView& url) {
  return !url.has_authority() && !url.encoded_path().starts_with('/');
}

}  // namespace morvel::util
