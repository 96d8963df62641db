#include "shell/platform/fake/fake_platform.hpp"

namespace morvel::platform {

Status FakePlatform::run(PlatformDelegate& delegate) {
  {
    std::lock_guard lock(mutex_);
    delegate_ = &delegate;
    loop_thread_ = std::this_thread::get_id();
    running_ = true;
  }
  calls.push_back("run");
  delegate.launched();
  if (on_launched) on_launched(*this);
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (stopping_) break;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    ended_ = true;
    dropped.swap(tasks_);
  }
  return ok_status();  // dropped tasks are destroyed unrun, outside the lock
}

void FakePlatform::stop() {
  calls.push_back("stop");
  std::lock_guard lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
}

bool FakePlatform::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (ended_ || stopping_) return false;
  tasks_.push_back(std::move(task));
  wake_.notify_one();
  return true;
}

bool FakePlatform::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return running_ && std::this_thread::get_id() == loop_thread_;
}

void FakePlatform::set_application_menu(const MenuSnapshot* snapshot) {
  calls.push_back(snapshot ? "set_application_menu" : "detach_application_menu");
  if (snapshot)
    menu = *snapshot;
  else
    menu.reset();
}

void FakePlatform::perform_action(StandardAction action) {
  actions.push_back(action);
  // Close Window goes the way of the close button.
  if (action == StandardAction::CloseWindow) {
    for (auto& [id, w] : windows)
      if (w.alive && w.focused) return user_requests_close(id);
    for (auto& [id, w] : windows)
      if (w.alive) return user_requests_close(id);
  }
}

Result<WindowId> FakePlatform::create_window(const WindowSpec& options) {
  calls.push_back("create_window");
  if (fail_create_window) return err("the fake platform refused to create a window");
  WindowId id{next_id_++};
  windows[id] = FakeWindow{options, true, options.focus, options.size, 1.0, Theme::Light};
  return id;
}

void FakePlatform::destroy_window(WindowId window) {
  calls.push_back("destroy_window");
  close_natively(window);
}

void FakePlatform::close_natively(WindowId window) {
  auto it = windows.find(window);
  if (it == windows.end() || !it->second.alive) return;
  it->second.alive = false;
  post([this, window] { delegate_->window_destroyed(window); });
}

std::string FakePlatform::window_title(WindowId window) const { return windows.at(window).options.title; }
LogicalSize FakePlatform::inner_size(WindowId window) const { return windows.at(window).inner; }
double FakePlatform::scale_factor(WindowId window) const { return windows.at(window).scale; }
Theme FakePlatform::theme(WindowId window) const { return windows.at(window).theme; }
bool FakePlatform::is_focused(WindowId window) const { return windows.at(window).focused; }

void FakePlatform::register_schemes(std::span<const std::string> list) {
  calls.push_back("register_schemes");
  schemes.assign(list.begin(), list.end());
}

Result<WebviewId> FakePlatform::create_webview(WindowId window, const WebviewSpec& options) {
  calls.push_back("create_webview");
  if (fail_create_webview) return err("the fake platform refused to create a web view");
  WebviewId id{next_id_++};
  webviews[id] = FakeWebview{window, options, {}};
  return id;
}

void FakePlatform::evaluate_script(WebviewId webview, std::string script) {
  webviews.at(webview).scripts.push_back(std::move(script));
}

void FakePlatform::user_requests_close(WindowId window) {
  if (delegate_->window_close_requested(window)) close_natively(window);
}

void FakePlatform::user_focuses(WindowId window, bool focused) {
  windows.at(window).focused = focused;
  delegate_->window_focus_changed(window, focused);
}

void FakePlatform::system_moves(WindowId window, PhysicalPosition position) {
  delegate_->window_moved(window, position);
}

void FakePlatform::user_resizes(WindowId window, LogicalSize size) {
  windows.at(window).inner = size;
  delegate_->window_resized(window, size);
}

void FakePlatform::theme_becomes(WindowId window, Theme theme) {
  windows.at(window).theme = theme;
  delegate_->window_theme_changed(window, theme);
}

void FakePlatform::scale_becomes(WindowId window, double scale) {
  auto& w = windows.at(window);
  w.scale = scale;
  delegate_->window_scale_changed(window, scale, w.inner);
}

void FakePlatform::page_commits(WebviewId webview, const std::string& url) {
  delegate_->page_load(webview, LoadEvent::Committed, url);
}

void FakePlatform::page_finishes(WebviewId webview, const std::string& url) {
  delegate_->page_load(webview, LoadEvent::Finished, url);
}

void FakePlatform::side_button(WebviewId webview, const SideButtonEvent& event) {
  delegate_->side_button(webview, event);
}

void FakePlatform::file_drag(WebviewId webview, const DragEvent& event) { delegate_->file_drag(webview, event); }

void FakePlatform::system_terminates() { delegate_->will_terminate(); }

bool FakePlatform::system_reopens(bool has_visible_windows) { return delegate_->reopen(has_visible_windows); }

void FakePlatform::system_opens_urls(std::vector<std::string> urls) { delegate_->urls_opened(std::move(urls)); }

void FakePlatform::menu_item_chosen(const std::string& id) { delegate_->menu_item_activated(id); }

namespace {
class StoringResponder final : public SchemeResponder {
 public:
  explicit StoringResponder(std::shared_ptr<std::optional<SchemeResponse>> slot) : slot_(std::move(slot)) {}
  void respond(SchemeResponse response) override { *slot_ = std::move(response); }
  // Recorded as status 0, the way a page sees a network error.
  void fail() override { *slot_ = SchemeResponse{.status = 0}; }

 private:
  std::shared_ptr<std::optional<SchemeResponse>> slot_;
};
}  // namespace

std::shared_ptr<std::optional<SchemeResponse>> FakePlatform::request(WebviewId webview, SchemeRequest request) {
  auto slot = std::make_shared<std::optional<SchemeResponse>>();
  delegate_->scheme_request(webview, std::move(request), std::make_unique<StoringResponder>(slot));
  return slot;
}

void FakePlatform::post_message(WebviewId webview, std::string frame_url, std::string text) {
  delegate_->script_message(webview, std::move(frame_url), std::move(text));
}

}  // namespace morvel::platform
