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
  if (!running_ || stopping_) return false;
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
  auto it = windows.find(window);
  if (it == windows.end() || !it->second.alive) return;
  it->second.alive = false;
  delegate_->window_destroyed(window);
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

void FakePlatform::user_requests_close(WindowId window) { delegate_->window_close_requested(window); }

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

void FakePlatform::menu_item_chosen(std::uint64_t key) { delegate_->menu_item_activated(key); }

namespace {

// Every node under `nodes` (at any depth) for which `pick` holds.
template <class Nodes, class Pick, class Out>
void collect(Nodes& nodes, const Pick& pick, Out& out) {
  for (auto& n : nodes) {
    if (pick(n)) out.push_back(&n);
    collect(n.children, pick, out);
  }
}

// Every node of the bar and the context menu for which `pick` holds.
template <class Fake, class Pick>
auto shown_where(Fake& fake, const Pick& pick) {
  std::vector<decltype(&fake.popup->menu)> out;
  if (fake.menu) collect(fake.menu->submenus, pick, out);
  if (fake.popup) {
    if (pick(fake.popup->menu)) out.push_back(&fake.popup->menu);
    collect(fake.popup->menu.children, pick, out);
  }
  return out;
}

}  // namespace

std::vector<const MenuNode*> FakePlatform::shown(std::uint64_t key) const {
  return shown_where(*this, [key](const MenuNode& n) { return n.key == key; });
}

const MenuNode* FakePlatform::shown_labelled(std::string_view label) const {
  auto found = shown_where(*this, [label](const MenuNode& n) { return n.label == label; });
  return found.empty() ? nullptr : found.front();
}

void FakePlatform::update_menu_node(const MenuNode& node) {
  calls.push_back("update_menu_node");
  for (MenuNode* n : shown_where(*this, [&](const MenuNode& m) { return m.key == node.key; })) {
    auto children = std::move(n->children);
    *n = node;
    n->children = std::move(children);
  }
}

void FakePlatform::set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) {
  calls.push_back("set_menu_children");
  if (menu && menu->key == key) menu->submenus = children;
  for (MenuNode* n : shown_where(*this, [key](const MenuNode& m) { return m.key == key; })) n->children = children;
}

void FakePlatform::popup_menu(WindowId window, const MenuNode& node, std::optional<LogicalPosition> at) {
  calls.push_back("popup_menu");
  popup = Popup{window, node, at};
}

void FakePlatform::register_system_menu(SystemMenu role, std::uint64_t submenu_key) {
  calls.push_back("register_system_menu");
  system_menus.emplace_back(role, submenu_key);
}

void FakePlatform::show_about_panel(const AboutPanel& panel) {
  calls.push_back("show_about_panel");
  about_panels.push_back(panel);
}

namespace {
class StoringResponder final : public SchemeResponder {
 public:
  explicit StoringResponder(std::shared_ptr<std::optional<SchemeResponse>> slot) : slot_(std::move(slot)) {}
  void respond(SchemeResponse response) override { *slot_ = std::move(response); }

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
