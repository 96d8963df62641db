#pragma once
// What a page may use beyond its own document, decided from what the engine
// reports with each request and what the shell knows of the web view's main
// frame: the camera and microphone, the open panel, the engine's credential
// dialog, where a frame may go next, and which unreachable page the shell
// tries again by itself. page_rights.cpp also holds the App's side, which
// answers the platform's requests with these decisions.
//
// Pages are of three kinds: the service's own (the origin of the service's
// address), local (the shell's own scheme on "localhost", as
// permissions::classify has it) and every other site's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform/platform.hpp"
#include "util/url.hpp"

namespace morvel::shell {

enum class PageKind : std::uint8_t { Service, Local, Other };

// What the shell knows of a web view's main frame when a request comes.
struct MainFrame {
  // The address of the page it shows: the last that committed, else the one
  // the view was opened on; while the shell's own page shows, the page that
  // one stands for (the page the shell tries again).
  std::string page;
  // The shell's own page (offline, not secure, crashed) is the document shown.
  bool own_page = false;
};

class PageRights {
 public:
  // `service_address`: an absolute URL; anything else names no service (a
  // build whose main page is local), and no page is the service's.
  explicit PageRights(std::string_view service_address);

  [[nodiscard]] PageKind kind_of(std::string_view url) const;
  [[nodiscard]] PageKind kind_of(const platform::DocumentOrigin& origin) const;

  // Camera and microphone: only the main frame's document (never a subframe,
  // nor a frame the engine does not name), when it is the service's or local
  // and not the shell's own page. Its origin is the one the engine reports,
  // else the main frame's page's.
  [[nodiscard]] bool may_capture_media(const platform::RequestingDocument& requester,
                                       const MainFrame& main) const;
  // The open panel: never for a subframe or the shell's own page; otherwise
  // (a frame the engine does not name included) when the requesting document
  // is the service's or local, taken as for the camera. Each use takes the
  // user's own act, so a frame the engine cannot name is judged by the page
  // it lies in.
  [[nodiscard]] bool may_choose_files(const platform::RequestingDocument& requester,
                                      const MainFrame& main) const;
  // The engine's credential dialog: only for the service's own server, or a
  // proxy on the way, while the main frame's page is the service's or local.
  // Every other challenge (a frame of another site answering 401) is cancelled.
  [[nodiscard]] bool may_ask_credentials(const platform::CredentialChallenge& challenge,
                                         const MainFrame& main) const;
  // The shell's own scheme and the bridge scheme are reached in the main frame
  // (or a frame the engine does not name) only from a local page, from the
  // shell's own page, or back and forward through the view's own history;
  // every other navigation goes where it likes.
  [[nodiscard]] bool may_navigate(const platform::Navigation& navigation, const MainFrame& main) const;
  // An unreachable page that the shell tries again by itself (and whose
  // offline page says so): the service's.
  [[nodiscard]] bool retries_by_itself(std::string_view url) const;

 private:
  [[nodiscard]] PageKind kind_of(const util::Origin& origin) const;
  // The kind of the requesting document: its reported origin, else the page.
  [[nodiscard]] PageKind requester_kind(const platform::RequestingDocument& requester,
                                        const MainFrame& main) const;

  std::optional<util::Origin> service_;
};

// How an offline page names another site: its host, with its port when that
// is not the scheme's default; the whole address when it has no host.
[[nodiscard]] std::string site_name(std::string_view url);

}  // namespace morvel::shell
