#include "shell/window_spec.hpp"

#include "shell/image.hpp"
#include "util/names.hpp"

namespace morvel::shell {

using context::WindowRecord;

std::string webview_address(const context::WebviewUrl& url) {
  if (auto* e = std::get_if<context::ExternalUrl>(&url)) return std::string(e->url.buffer());
  if (auto* c = std::get_if<context::CustomProtocolUrl>(&url)) return std::string(c->url.buffer());
  std::string_view path = std::get<context::AppPath>(url).path;
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(names::kOwnScheme) + "://" + std::string(names::kOwnHost) + "/" + std::string(path);
}

namespace {

platform::TitleBarStyle title_bar(context::TitleBarStyle s) {
  switch (s) {
    case context::TitleBarStyle::Visible:
      return platform::TitleBarStyle::Visible;
    case context::TitleBarStyle::Transparent:
      return platform::TitleBarStyle::Transparent;
    case context::TitleBarStyle::Overlay:
      return platform::TitleBarStyle::Overlay;
  }
  return platform::TitleBarStyle::Visible;
}

std::optional<platform::Rgba> rgba(const std::optional<context::Color>& c) {
  if (!c) return std::nullopt;
  return platform::Rgba{c->r, c->g, c->b, c->a};
}

}  // namespace

platform::WindowSpec window_spec(const WindowRecord& r, const std::optional<context::Image>& icon) {
  platform::WindowSpec s;
  s.title = r.title;
  s.size = {r.width, r.height};
  // Each limit applies on its own; 0 stands for "no limit" in that dimension.
  if (r.min_width || r.min_height)
    s.min_size = platform::LogicalSize{r.min_width.value_or(0), r.min_height.value_or(0)};
  if (r.max_width || r.max_height)
    s.max_size = platform::LogicalSize{r.max_width.value_or(0), r.max_height.value_or(0)};
  // A position is used only when both coordinates are given; otherwise the
  // window is centred.
  if (r.x && r.y) s.position = platform::LogicalPosition{*r.x, *r.y};
  s.resizable = r.resizable;
  s.maximizable = r.maximizable;
  s.minimizable = r.minimizable;
  s.closable = r.closable;
  s.decorations = r.decorations;
  s.visible = r.visible;
  s.focus = r.focus;
  s.fullscreen = r.fullscreen;
  s.maximized = r.maximized;
  s.always_on_top = r.always_on_top;
  s.shadow = r.shadow;
  s.title_bar_style = title_bar(r.title_bar_style);
  s.hidden_title = r.hidden_title;
  if (r.theme) s.theme = *r.theme == context::Theme::Dark ? platform::Theme::Dark : platform::Theme::Light;
  s.background = rgba(r.background_color);
  // An icon whose pixels do not match its size is left out rather than read past.
  if (icon) {
    if (auto pixels = checked_pixels(icon->rgba, icon->width, icon->height)) s.icon = *pixels;
  }
  return s;
}

platform::WebviewSpec webview_spec(const WindowRecord& r, std::string label,
                                   std::vector<platform::UserScript> scripts) {
  platform::WebviewSpec s;
  s.label = std::move(label);
  s.url = webview_address(r.url);
  s.user_scripts = std::move(scripts);
  s.incognito = r.incognito;
  if (r.data_store_identifier) {
    s.data_store = platform::DataStoreIdentifier{*r.data_store_identifier};
  } else if (r.data_directory) {
    s.data_store = platform::DataStoreFolder{*r.data_directory};
  }
  s.user_agent = r.user_agent;
  s.background = rgba(r.background_color);

  platform::WebviewPolicy& p = s.policy;
  p.allow_downloads = false;    // no download handling: nothing is ever saved
  p.allow_new_windows = false;  // no new-window handler: such requests are dropped
  p.media_capture = true;       // each request is decided on its own (App::media_capture_requested)
  p.silent_script_dialogs = true;
  p.engine_print_dialog = false;  // printing goes through the print command alone
  p.follow_page_title = false;    // the window keeps the title of its record
  p.intercept_side_buttons = true;
  p.take_file_drags = r.drag_drop_enabled;
  p.zoom_hotkeys = false;  // zoom keys never zoom natively; the page script decides
  p.swipe_navigation = false;
  p.developer_tools = false;  // never enabled in this build, whatever the record says
  p.tab_focuses_links = true;
  p.picture_in_picture = true;
  p.link_preview = r.allow_link_preview;
  p.javascript = !r.javascript_disabled;
  p.accept_first_mouse = r.accept_first_mouse;
  return s;
}

}  // namespace morvel::shell
