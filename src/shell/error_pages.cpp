/*
 * Builds the HTML of the shell's error pages from one template embedded in the program.
 * error_page_html turns an ErrorPage into named values, and fill puts each in place of its
 * @@name@@ mark in the template. fill inserts values as they are, so text from the ErrorPage must
 * be escaped before it gets there; the button is the one value that carries markup, and escapes
 * its address while it is built.
 */
#include "shell/error_pages.hpp"

#include <cassert>

#include "util/embedded_file.hpp"
#include "util/names.hpp"
#include "util/url.hpp"

namespace morvel::shell::generated {
extern const EmbeddedFile shell_pages[];
extern const std::size_t shell_pages_count;
}  // namespace morvel::shell::generated

namespace morvel::shell {

namespace {

std::string_view page_template() {
  for (std::size_t i = 0; i < generated::shell_pages_count; ++i)
    if (generated::shell_pages[i].key == "error_page.html") return generated::shell_pages[i].text();
  // Where NDEBUG removes the assert, the empty view goes on to fill, and the page comes out as an
  // empty string.
  assert(false && "the error page is missing from the embedded table");
  return {};
}

// The button may lead only to a page the view would load itself.
bool may_lead_to(std::string_view target) {
  // Decided on the parsed scheme in lower case, so "HTTPS" passes as "https" does. A target that
  // does not parse as an absolute URL, an empty one for instance, gets no button.
  auto url = util::parse_absolute_url(target);
  if (!url) return false;
  const std::string scheme = util::ascii_lower(url->scheme());
  return scheme == "http" || scheme == "https" || scheme == names::kOwnScheme;
}

std::string_view kind_name(ErrorPageKind kind) {
  switch (kind) {
    case ErrorPageKind::Offline:
      return "offline";
    case ErrorPageKind::SiteUnreachable:
      return "site-unreachable";
    case ErrorPageKind::NotSecure:
      return "not-secure";
    case ErrorPageKind::Crashed:
      return "crashed";
  }
  // Reached only by a value outside the enum. The switch has no default, which lets a compiler
  // warn when a new kind is not handled.
  return "offline";
}

// One pass over the template: substituted text is never scanned again.
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
  static constexpr std::string_view kMark = "@@";
  std::string out;
  out.reserve(text.size() + 512);
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find(kMark, pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(kMark, open + kMark.size());
    if (close == std::string_view::npos) break;
    // For "a@@kind@@b", open is 1 and close is 7, so the name is the 4 characters from 3, "kind",
    // and the scan goes on at 9. Marks pair up from left to right, so a stray one in the template
    // would shift every pair after it.
    const std::string_view name = text.substr(open + kMark.size(), close - open - kMark.size());
    const std::string* value = nullptr;
    for (const auto& [key, v] : values)
      if (key == name) value = &v;
    out.append(text.substr(pos, open - pos));
    if (value) {
      out += *value;
    } else {
      // A name without a value stays in the page, marks included.
      out.append(text.substr(open, close + kMark.size() - open));
    }
    pos = close + kMark.size();
  }
  // The rest of the text, with a last unpaired mark if there is one.
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // Each input character is looked at once, so the '&' of an entity written here is not
      // escaped again. Text that is already escaped is: "&lt;" becomes "&amp;lt;", so escape once
      // only.
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The result is plain text with the names put in as given; error_page_html escapes the whole
// sentence.
std::string error_page_sentence(ErrorPageKind kind, std::string_view product, std::string_view site) {
  const std::string name(product);
  switch (kind) {
    case ErrorPageKind::Offline:
      return name + " cannot reach its service right now; it will try again by itself as soon as it can.";
    case ErrorPageKind::SiteUnreachable:
      return name + " cannot reach " + std::string(site) + " right now.";
    case ErrorPageKind::NotSecure:
      return "The connection is not secure, so " + name + " will not show this page.";
    case ErrorPageKind::Crashed:
      return "This page stopped working several times in a row, so " + name + " stopped reloading it.";
  }
  return {};
}

std::string error_page_html(const ErrorPage& page) {
  // Left empty when the target is refused, which makes fill remove the button's mark and put
  // nothing there.
  std::string button;
  if (may_lead_to(page.target)) {
    const std::string_view label = page.kind == ErrorPageKind::Crashed ? "Reload" : "Try Again";
    button = "<p><a id=\"again\" class=\"button\" href=\"" + html_escape(page.target) + "\">" +
             std::string(label) + "</a></p>";
  }
  return fill(page_template(),
              {
                  {"kind", std::string(kind_name(page.kind))},
                  {"product", html_escape(page.product)},
                  {"sentence", html_escape(error_page_sentence(page.kind, page.product, page.site))},
                  {"address", html_escape(page.address)},
                  {"detail", html_escape(page.detail)},
                  {"button", std::move(button)},
              });
}

}  // namespace morvel::shell
