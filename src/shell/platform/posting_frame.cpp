#include "shell/platform/posting_frame.hpp"

#include "util/url.hpp"

namespace morvel::platform {

namespace {

// A host as compared: lower-case, an IPv6 address without its brackets.
std::string comparable_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return util::ascii_lower(host);
}

bool is_tuple(const util::Origin& origin) { return !origin.scheme.empty() && !origin.host.empty(); }

// Documents at these addresses take their origin from the document that made them.
bool inherits_origin(const util::Url& url) {
  if (util::ascii_lower(url.scheme()) != "about") return false;
  const std::string path = util::ascii_lower(url.encoded_path());
  return path == "blank" || path == "srcdoc";
}

std::string serialise(const util::Origin& origin) {
  std::string out = origin.scheme + "://";
  out += origin.host.find(':') != std::string::npos ? "[" + origin.host + "]" : origin.host;
  if (origin.port) out += ":" + std::to_string(*origin.port);
  out += "/";
  return out;
}

}  // namespace

util::Origin comparable_origin(const DocumentOrigin& origin) {
  util::Origin o;
  o.scheme = util::ascii_lower(origin.scheme);
  o.host = comparable_host(origin.host);
  if (origin.port > 0 && origin.port <= 65535) {
    const auto port = static_cast<std::uint16_t>(origin.port);
    if (util::default_port(o.scheme) != port) o.port = port;
  }
  return o;
}

std::optional<std::string> page_address_of(const PostingDocument& document) {
  if (!document.main_frame || !document.current) return std::nullopt;
  auto url = util::parse_absolute_url(document.frame_url);
  if (!url) return std::nullopt;
  util::Origin at = util::origin_of(*url);
  at.host = comparable_host(at.host);

  const std::optional<util::Origin> origin =
      document.origin ? std::optional<util::Origin>(comparable_origin(*document.origin)) : std::nullopt;
  if (origin && is_tuple(*origin)) {
    if (at == *origin) return document.frame_url;
    if (inherits_origin(*url)) return serialise(*origin);
    return std::nullopt;
  }
  if (at.host.empty()) return document.frame_url;
  return std::nullopt;
}

PostingDocument main_frame_document(std::string_view url) {
  PostingDocument document;
  document.main_frame = true;
  document.frame_url = std::string(url);
  if (auto parsed = util::parse_absolute_url(url)) {
    const util::Origin o = util::origin_of(*parsed);
    if (!o.host.empty()) document.origin = DocumentOrigin{o.scheme, o.host, o.port ? int{*o.port} : 0};
  }
  return document;
}

}  // namespace morvel::platform
