#include "commands/common/window_access.hpp"

namespace morvel::commands {

namespace {

Result<std::optional<std::string>> label_arg(const bridge::Invocation& c) {
  return c.args().optional<std::string>("label");
}

bridge::InvokeResponse unwrap(Result<Result<json::value>> r) {
  if (!r) return bridge::error_reply(r.error().text);
  if (!*r) return bridge::error_reply(r->error().text);
  return bridge::json_reply(**r);
}

}  // namespace

Result<std::string> window_label_arg(const bridge::Invocation& c) {
  MORVEL_TRY(label, label_arg(c));
  if (!*label || (*label)->empty()) return c.window_label();
  return **label;
}

Result<std::string> webview_label_arg(const bridge::Invocation& c) {
  MORVEL_TRY(label, label_arg(c));
  if (!*label || (*label)->empty()) return c.webview->label;
  return **label;
}

Result<shell::WindowPtr> find_window(const shell::App& app, const std::string& label) {
  auto w = app.window(label);
  if (!w) return err(std::string(kWindowNotFound));
  return w;
}

Result<shell::WebviewPtr> find_webview(const shell::App& app, const std::string& label) {
  auto v = app.webview(label);
  if (!v) return err(std::string(kWebviewNotFound));
  return v;
}

geometry::DesktopMap desktop_map(platform::Platform& platform) {
  return geometry::DesktopMap(platform.desktop().value_or(platform::Desktop{}));
}

bridge::InvokeResponse query_window(const bridge::Invocation& c, const std::string& label,
                                    const WindowRead& read) {
  if (auto w = find_window(c.app, label); !w) return bridge::error_reply(w.error().text);
  auto& app = c.app;
  return unwrap(app.main_thread().run([&]() -> Result<json::value> {
    MORVEL_TRY(w, find_window(app, label));
    return read(app, **w);
  }));
}

bridge::InvokeResponse query_webview(const bridge::Invocation& c, const std::string& label,
                                     const WebviewRead& read) {
  if (auto v = find_webview(c.app, label); !v) return bridge::error_reply(v.error().text);
  auto& app = c.app;
  return unwrap(app.main_thread().run([&]() -> Result<json::value> {
    MORVEL_TRY(v, find_webview(app, label));
    return read(app, **v);
  }));
}

bridge::InvokeResponse posted(const Status& s) {
  return s ? bridge::json_reply(nullptr) : bridge::error_reply(s.error().text);
}

bridge::InvokeResponse act_on_window(const bridge::Invocation& c, const std::string& label,
                                     const platform::WindowChange& probe, WindowApply apply) {
  if (auto w = find_window(c.app, label); !w) return bridge::error_reply(w.error().text);
  if (!c.app.platform().supports(probe))
    return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
  auto& app = c.app;
  return posted(app.main_thread().post([&app, label, apply = std::move(apply)] {
    if (auto w = app.window(label)) apply(app, w);
  }));
}

bridge::InvokeResponse change_window(const bridge::Invocation& c, const std::string& label,
                                     platform::WindowChange change) {
  auto probe = change;
  return act_on_window(c, label, probe,
                       [change = std::move(change)](shell::App& app, const shell::WindowPtr& w) {
                         app.platform().change_window(w->native, change);
                       });
}

bridge::InvokeResponse act_on_webview(const bridge::Invocation& c, const std::string& label,
                                      const platform::WebviewChange& probe, WebviewApply apply) {
  if (auto v = find_webview(c.app, label); !v) return bridge::error_reply(v.error().text);
  if (!c.app.platform().supports(probe))
    return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
  auto& app = c.app;
  return posted(app.main_thread().post([&app, label, apply = std::move(apply)] {
    if (auto v = app.webview(label)) apply(app, v);
  }));
}

bridge::InvokeResponse change_app(const bridge::Invocation& c, platform::AppChange change) {
  if (!c.app.platform().supports(change))
    return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
  auto& app = c.app;
  return posted(
      app.main_thread().post([&app, change = std::move(change)] { app.platform().change_app(change); }));
}

}  // namespace morvel::commands
