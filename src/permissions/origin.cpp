#include "permissions/origin.hpp"

#include <array>
#include <boost/url/host_type.hpp>
#include <charconv>

#include "permissions/key_bytes.hpp"
#include "util/names.hpp"

namespace morvel::permissions {
namespace {

using boost::urls::host_type;
using detail::equals_folded;

constexpr bool is_lower(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}
static_assert(is_lower(names::kOwnScheme) && is_lower(names::kOwnHost));

// The port of an address for comparing origins: none (absent, empty, or the
// scheme's default), a number, or invalid. A port that is not a number from
// 0 to 65535 makes the address invalid: it matches nothing, not even another
// address with no port.
struct Port {
  bool valid = true;
  std::optional<std::uint16_t> number;
  [[nodiscard]] bool matches(const Port& other) const {
    return valid && other.valid && number == other.number;
  }
};

// The same normalisation as util::origin_of, without allocating.
Port effective_port(const util::UrlView& url) {
  if (!url.has_port()) return {};
  const std::string_view text = url.port();
  if (text.empty()) return {};
  std::uint32_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc{} || end != text.data() + text.size() || n > 65535) return {.valid = false};
  struct Default {
    std::string_view scheme;
    std::uint32_t port;
  };
  static constexpr std::array<Default, 5> kDefaults{
      {{"http", 80}, {"ws", 80}, {"https", 443}, {"wss", 443}, {"ftp", 21}}};
  for (const Default& d : kDefaults)
    if (n == d.port && equals_folded(url.scheme(), d.scheme)) return {};
  return {.number = static_cast<std::uint16_t>(n)};
}

// Rule 1: the shell's own scheme with the host name "localhost".
bool on_own_localhost(const util::UrlView& page, std::string_view page_scheme) {
  return equals_folded(page_scheme, names::kOwnScheme) && page.host_type() == host_type::name &&
         equals_folded(page.encoded_host(), names::kOwnHost);
}

char fold(char c, bool ignore_case) {
  return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" matches any run of characters; everything else matches itself.
bool star_match(std::string_view pattern, std::string_view text, bool ignore_case) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && fold(pattern[p], ignore_case) == fold(text[t], ignore_case)) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string_view path_or_root(const util::UrlView& url) {
  std::string_view path = url.encoded_path();
  return path.empty() ? std::string_view("/") : path;
}

}  // namespace

OwnAddress::OwnAddress(const util::UrlView& url)
    : url_(url),
      scheme_(util::ascii_lower(url.scheme())),
      host_(util::ascii_lower(url.encoded_host())),
      port_(effective_port(url).number),
      port_valid_(effective_port(url).valid),
      contains_nothing_(util::cannot_be_a_base(url)) {}

bool OwnAddress::contains(const util::UrlView& page, std::string_view page_scheme) const {
  if (contains_nothing_ || !equals_folded(page_scheme, scheme_)) return false;
  if (page.host_type() != url_.host_type()) return false;
  switch (page.host_type()) {
    case host_type::ipv4:
      if (page.host_ipv4_address() != url_.host_ipv4_address()) return false;
      break;
    case host_type::ipv6:
      if (page.host_ipv6_address() != url_.host_ipv6_address()) return false;
      break;
    default:
      if (!equals_folded(page.encoded_host(), host_)) return false;
  }
  return effective_port(page).matches(Port{port_valid_, port_});
}

// The page's scheme is read once: each read is a call into the URL library.
CallerOrigin classify(const util::UrlView& page, const OriginRules& rules) {
  const std::string_view scheme = page.scheme();
  if (on_own_localhost(page, scheme) || rules.own_address.contains(page, scheme)) return CallerOrigin::Local;
  for (std::string_view custom : rules.custom_schemes)
    if (equals_folded(scheme, custom)) return CallerOrigin::Local;
  return CallerOrigin::Remote;
}

CallerOrigin classify(const util::UrlView& page) {
  // The application has no production frontend address, so its own address is
  // the shell's own scheme with the host "localhost"; it registers no schemes.
  static const OriginRules rules{OwnAddress(*util::parse_absolute_url(std::string(names::kOwnScheme) + "://" +
                                                                      std::string(names::kOwnHost))),
                                 {}};
  return classify(page, rules);
}

bool url_pattern_matches(std::string_view pattern, const util::UrlView& page) {
  const auto parsed = util::parse_absolute_url(pattern);
  if (!parsed || !parsed->has_authority()) return false;
  const util::UrlView p = *parsed;
  return util::iequals_ascii(p.scheme(), page.scheme()) &&
         star_match(p.encoded_host(), page.encoded_host(), /*ignore_case=*/true) &&
         effective_port(p).matches(effective_port(page)) &&
         star_match(path_or_root(p), path_or_root(page), /*ignore_case=*/false);
}

}  // namespace morvel::permissions
