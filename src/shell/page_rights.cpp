#include "shell/page_rights.hpp"

#include "permissions/permissions.hpp"
#include "shell/app.hpp"
#include "util/names.hpp"

namespace morvel::shell {

namespace {

util::Origin comparable(const util::Origin& o) {
  return platform::comparable_origin(platform::DocumentOrigin{o.scheme, o.host, o.port ? int{*o.port} : 0});
}

std::optional<util::Origin> origin_of_address(std::string_view url) {
  auto parsed = util::parse_absolute_url(url);
  if (!parsed || util::cannot_be_a_base(*parsed)) return std::nullopt;
  return comparable(util::origin_of(*parsed));
}

bool one_of_ours(PageKind kind) { return kind == PageKind::Service || kind == PageKind::Local; }

// The schemes the shell serves itself: its own (local pages) and the bridge's.
bool shell_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = util::ascii_lower(url.substr(0, colon));
  return scheme == names::kOwnScheme || scheme == names::kBridgeScheme;
}

}  // namespace

PageRights::PageRights(std::string_view service_address) : service_(origin_of_address(service_address)) {
  // A service without a host (a local main page) names no site of its own.
  if (service_ && service_->host.empty()) service_.reset();
}

PageKind PageRights::kind_of(const util::Origin& origin) const {
  if (origin.scheme.empty() || origin.host.empty()) return PageKind::Other;  // opaque
  // Local as the bridge classifies pages: the shell's own scheme on "localhost".
  std::string host = origin.host.find(':') != std::string::npos ? "[" + origin.host + "]" : origin.host;
  std::string address = origin.scheme + "://" + host;
  if (origin.port) address += ":" + std::to_string(*origin.port);
  address += "/";
  if (auto url = util::parse_absolute_url(address);
      url && permissions::classify(*url) == permissions::CallerOrigin::Local)
    return PageKind::Local;
  return service_ && origin == *service_ ? PageKind::Service : PageKind::Other;
}

PageKind PageRights::kind_of(std::string_view url) const {
  auto origin = origin_of_address(url);
  return origin ? kind_of(*origin) : PageKind::Other;
}

PageKind PageRights::kind_of(const platform::DocumentOrigin& origin) const {
  return kind_of(platform::comparable_origin(origin));
}

PageKind PageRights::requester_kind(const platform::RequestingDocument& requester,
                                    const MainFrame& main) const {
  return requester.origin ? kind_of(*requester.origin) : kind_of(main.page);
}

bool PageRights::may_capture_media(const platform::RequestingDocument& requester,
                                   const MainFrame& main) const {
  if (requester.frame != platform::FrameKind::Main || main.own_page) return false;
  return one_of_ours(requester_kind(requester, main));
}

bool PageRights::may_choose_files(const platform::RequestingDocument& requester,
                                  const MainFrame& main) const {
  if (requester.frame == platform::FrameKind::Sub || main.own_page) return false;
  return one_of_ours(requester_kind(requester, main));
}

bool PageRights::may_ask_credentials(const platform::CredentialChallenge& challenge,
                                     const MainFrame& main) const {
  if (!one_of_ours(kind_of(main.page))) return false;
  return challenge.proxy || kind_of(challenge.origin) == PageKind::Service;
}

bool PageRights::may_navigate(const platform::Navigation& navigation, const MainFrame& main) const {
  if (navigation.frame == platform::FrameKind::Sub || !shell_scheme(navigation.url)) return true;
  return navigation.back_forward || main.own_page || kind_of(main.page) == PageKind::Local;
}

bool PageRights::retries_by_itself(std::string_view url) const { return kind_of(url) == PageKind::Service; }

std::string site_name(std::string_view url) {
  auto parsed = util::parse_absolute_url(url);
  if (!parsed || parsed->encoded_host().empty()) return std::string(url);
  const util::Origin origin = util::origin_of(*parsed);
  std::string name = origin.host;
  if (origin.port) name += ":" + std::to_string(*origin.port);
  return name;
}

// ---------------------------------------------------------------- the shell applies them

MainFrame App::main_frame(const Webview& view) const {
  MainFrame main;
  // The shell's page is the document once it has committed; until then the
  // page before it still is.
  main.own_page = view.showing != Webview::Showing::Page && !view.own_page_pending;
  if (main.own_page) {
    main.page = view.failed_url;
  } else {
    main.page = view.page_url.empty() ? view.opened_url : view.page_url;
  }
  return main;
}

bool App::media_capture_requested(platform::WebviewId id, const platform::RequestingDocument& requester) {
  auto view = webview_of(id);
  return view && !ending() && rights_.may_capture_media(requester, main_frame(*view));
}

bool App::file_chooser_requested(platform::WebviewId id, const platform::RequestingDocument& requester) {
  auto view = webview_of(id);
  return view && !ending() && rights_.may_choose_files(requester, main_frame(*view));
}

bool App::credentials_requested(platform::WebviewId id, const platform::CredentialChallenge& challenge) {
  auto view = webview_of(id);
  return view && !ending() && rights_.may_ask_credentials(challenge, main_frame(*view));
}

bool App::navigation_requested(platform::WebviewId id, const platform::Navigation& navigation) {
  auto view = webview_of(id);
  return view && rights_.may_navigate(navigation, main_frame(*view));
}

}  // namespace morvel::shell
