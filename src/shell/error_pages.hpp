#pragma once
// The shell's own pages, shown in a web view in place of a page that could
// not be shown: offline, not secure, and a page whose content process kept
// ending. Embedded in the program, they load nothing from outside, follow the
// system's light or dark appearance and carry no page data but escaped text.
#include <cstdint>
#include <string>
#include <string_view>

namespace morvel::shell {

enum class ErrorPageKind : std::uint8_t {
  Offline,          // the service cannot be reached; the shell tries again by itself
  SiteUnreachable,  // another site cannot be reached; tried again when the user asks
  NotSecure,
  Crashed,
};

struct ErrorPage {
  ErrorPageKind kind = ErrorPageKind::Offline;
  std::string product;  // the application's name
  std::string site;     // SiteUnreachable: the site it names (site_name)
  std::string address;  // the page that could not be shown, shown as text
  std::string detail;   // the engine's own text, shown small; may be empty
  // Where the button leads (Try Again, Reload); no button when it is not an
  // http, https or own-scheme address.
  std::string target;
};

// The page's HTML.
[[nodiscard]] std::string error_page_html(const ErrorPage& page);
// The sentence that says what happened (`site`: SiteUnreachable only).
[[nodiscard]] std::string error_page_sentence(ErrorPageKind kind, std::string_view product,
                                              std::string_view site = {});

// Text made safe for HTML content and quoted attribute values.
[[nodiscard]] std::string html_escape(std::string_view text);

}  // namespace morvel::shell
