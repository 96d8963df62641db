#include "shell/page_recovery.hpp"

#include <algorithm>
#include <utility>

#include "permissions/permissions.hpp"
#include "shell/app.hpp"
#include "shell/error_pages.hpp"
#include "util/url.hpp"

namespace morvel::shell {

bool ReloadBudget::allow(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kReloadWindow) reloads_.pop_front();
  if (reloads_.size() >= kReloadsPerWindow) return false;
  // Only granted reloads are recorded, so refusals do not prolong the wait.
  reloads_.push_back(now);
  return true;
}

std::size_t ReloadBudget::used(Clock::time_point now) const {
  return static_cast<std::size_t>(std::count_if(
      reloads_.begin(), reloads_.end(), [&](Clock::time_point t) { return now - t < kReloadWindow; }));
}

std::chrono::seconds RetryBackoff::next() {
  const std::chrono::seconds wait = kRetryWaits[attempts_];
  if (attempts_ + 1 < kRetryWaits.size()) ++attempts_;
  return wait;
}

// ---------------------------------------------------------------- the shell applies them

namespace {

// The shell's page takes the failed page's address when that page is remote,
// so that it keeps the page's place in the history and is itself remote. A
// page of local origin would make the shell's page local, and the bridge
// would answer it: it goes under a blank address of no origin instead.
std::string own_page_address(const std::string& failed) {
  auto url = util::parse_absolute_url(failed);
  if (url && permissions::classify(*url) == permissions::CallerOrigin::Remote) return failed;
  return "about:blank";
}

}  // namespace

void App::page_committed(const WebviewPtr& view, const std::string& url) {
  if (view->own_page_pending) {
    // The shell's own page: the page it stands for is still to come. Its
    // retries start once it shows.
    view->own_page_pending = false;
    if (view->showing == Webview::Showing::Offline && rights_.retries_by_itself(view->failed_url))
      schedule_retry(view);
    return;
  }
  // A page of the web view's own: whatever of the shell's stood in for it goes.
  if (view->showing != Webview::Showing::Page) {
    view->showing = Webview::Showing::Page;
    cancel_retry(*view);
  }
  view->backoff.reset();
  view->failed_url.clear();
  view->page_url = url;
}

void App::content_process_ended(platform::WebviewId id, platform::ContentEnd reason) {
  auto view = webview_of(id);
  if (!view) return;
  // The page is gone whatever comes next; its calls in flight go with it.
  cancel_retry(*view);
  view->own_page_pending = false;
  scripts_.ended(*view);
  page_ended(view);
  // A process that ended on purpose, or with its window or the application,
  // leaves nothing to show.
  auto win = window(view->window_label());
  if (reason == platform::ContentEnd::Requested || ending() || !win || win->closing) return;

  // The page the window showed: the one the shell's page stood for, else the
  // last page that committed, else the one the view was opened on.
  std::string url = view->showing != Webview::Showing::Page ? view->failed_url : view->page_url;
  if (url.empty()) url = view->opened_url;
  if (view->reloads.allow(platform_->now())) {
    view->showing = Webview::Showing::Page;
    platform_->load_url(view->native, url);
    return;
  }
  show_own_page(view, Webview::Showing::Crashed, url, {});
}

bool App::load_failed(platform::WebviewId id, const platform::LoadFailure& failure) {
  auto view = webview_of(id);
  if (!view || ending()) return false;
  switch (failure.kind) {
    case platform::LoadFailureKind::Cancelled:
    case platform::LoadFailureKind::Other:
      // Not the page's absence: the engine's own behaviour stands.
      return false;
    case platform::LoadFailureKind::Certificate:
      cancel_retry(*view);
      show_own_page(view, Webview::Showing::NotSecure, failure.url, failure.message);
      return true;
    case platform::LoadFailureKind::Network:
      if (view->showing == Webview::Showing::Offline && view->failed_url == failure.url &&
          !view->own_page_pending) {
        // Another attempt failed: the offline page stays, and (for the
        // service's page) the next attempt waits longer.
        if (rights_.retries_by_itself(failure.url)) schedule_retry(view);
        return true;
      }
      cancel_retry(*view);
      view->backoff.reset();
      show_own_page(view, Webview::Showing::Offline, failure.url, failure.message);
      return true;
  }
  return false;
}

void App::network_available() {
  for (const auto& view : webviews())
    if (view->showing == Webview::Showing::Offline && rights_.retries_by_itself(view->failed_url))
      retry_now(view);
}

void App::show_own_page(const WebviewPtr& view, Webview::Showing showing, const std::string& url,
                        const std::string& detail) {
  ErrorPage page;
  switch (showing) {
    case Webview::Showing::Offline:
      // The service's outage, which the shell waits out; another site's page
      // is named for what it is, and tried again only when the user asks.
      if (rights_.retries_by_itself(url)) {
        page.kind = ErrorPageKind::Offline;
      } else {
        page.kind = ErrorPageKind::SiteUnreachable;
        page.site = site_name(url);
      }
      break;
    case Webview::Showing::NotSecure:
      page.kind = ErrorPageKind::NotSecure;
      break;
    case Webview::Showing::Crashed:
    case Webview::Showing::Page:
      page.kind = ErrorPageKind::Crashed;
      break;
  }
  page.product = menus_.app_name();
  page.address = url;
  page.detail = detail;
  page.target = url;
  // The page it replaces ends when this one commits, as any page does.
  view->showing = showing;
  view->failed_url = url;
  view->own_page_pending = true;
  platform_->show_error_page(view->native, error_page_html(page), own_page_address(url));
}

void App::schedule_retry(const WebviewPtr& view) {
  cancel_retry(*view);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(view->backoff.next());
  view->retry = platform_->start_timer(wait, [this, weak = std::weak_ptr<Webview>(view)] {
    auto v = weak.lock();
    if (!v || !is_open(v)) return;
    v->retry.reset();
    if (v->showing == Webview::Showing::Offline) retry_now(v);
  });
}

void App::retry_now(const WebviewPtr& view) {
  cancel_retry(*view);
  // Whatever commits next is the page itself, not the shell's.
  view->own_page_pending = false;
  platform_->load_url(view->native, view->failed_url);
}

void App::cancel_retry(Webview& view) {
  if (auto timer = std::exchange(view.retry, std::nullopt)) platform_->cancel_timer(*timer);
}

}  // namespace morvel::shell
