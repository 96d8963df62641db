/*
 * Carries commands from the calling thread to the windows, web views and application that are
 * worked on in the main thread. A query checks that its target exists, runs its reader on the main
 * thread and waits for the value. An action on a window or web view checks the target and the
 * platform's support, posts a task and replies without waiting for it to run. Both look the target
 * up by label again on arrival, since it may have closed in between.
 */
#include "commands/common/window_access.hpp"

namespace morvel::commands {

namespace {

Result<std::optional<std::string>> label_arg(const bridge::Invocation& c) {
  return c.args().optional<std::string>("label");
}

template <class Change>
Status supported_change(const bridge::Invocation& c, const Change& change) {
  // The text names the command the page sent, so two commands that share one kind of change still
  // give distinct errors.
  if (!c.app.platform().supports(change)) return err(unsupported(c.command, c.app.platform().name()));
  return ok_status();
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

Status window_open(const shell::App& app, const std::string& label) {
  if (!app.window(label)) return err(std::string(kWindowNotFound));
  return ok_status();
}

Status webview_open(const shell::App& app, const std::string& label) {
  if (!app.webview(label)) return err(std::string(kWebviewNotFound));
  return ok_status();
}

geometry::DesktopMap desktop_map(platform::Platform& platform) {
  return geometry::DesktopMap(platform.desktop().value_or(platform::Desktop{}));
}

Status supported(const bridge::Invocation& c, const platform::WindowChange& change) {
  return supported_change(c, change);
}

Status supported(const bridge::Invocation& c, const platform::WebviewChange& change) {
  return supported_change(c, change);
}

Status supported(const bridge::Invocation& c, const platform::AppChange& change) {
  return supported_change(c, change);
}

bridge::InvokeResponse query_window(const bridge::Invocation& c, const std::string& label,
                                    const WindowRead& read) {
  // A window already gone is refused here, without waiting for the main thread.
  MORVEL_TRY_OR(open, window_open(c.app, label), bridge::error_reply);
  auto& app = c.app;
  return answer(app.main_thread().run([&]() -> Result<json::value> {
    MORVEL_TRY(w, find_window(app, label));
    // The first star unwraps the result, the second the window pointer, which is held only inside
    // this work on the main thread.
    return read(app, **w);
  }));
}

bridge::InvokeResponse query_webview(const bridge::Invocation& c, const std::string& label,
                                     const WebviewRead& read) {
  MORVEL_TRY_OR(open, webview_open(c.app, label), bridge::error_reply);
  auto& app = c.app;
  return answer(app.main_thread().run([&]() -> Result<json::value> {
    MORVEL_TRY(v, find_webview(app, label));
    return read(app, **v);
  }));
}

bridge::InvokeResponse answer(Result<Result<json::value>> r) {
  // The outer result has to be checked first: when the trip to the main thread failed there is no
  // inner one to look at.
  MORVEL_TRY_OR(ran, std::move(r), bridge::error_reply);
  MORVEL_TRY_OR(value, std::move(*ran), bridge::error_reply);
  return bridge::json_reply(*value);
}

// Null tells the page that the task was queued, not that it has run.
bridge::InvokeResponse posted(const Status& s) {
  MORVEL_TRY_OR(sent, s, bridge::error_reply);
  return bridge::json_reply(nullptr);
}

// Refusals come in a fixed order: a missing window first, then an unsupported change, both before
// anything is posted.
bridge::InvokeResponse act_on_window(const bridge::Invocation& c, const std::string& label,
                                     const platform::WindowChange& probe, WindowApply apply) {
  MORVEL_TRY_OR(open, window_open(c.app, label), bridge::error_reply);
  MORVEL_TRY_OR(can, supported(c, probe), bridge::error_reply);
  auto& app = c.app;
  // The task carries a copy of the label and not the window, so a waiting task does not keep a
  // closed window alive. If the lookup then finds nothing, the action is dropped without any word
  // to the page.
  return posted(app.main_thread().post([&app, label, apply = std::move(apply)] {
    if (auto w = app.window(label)) apply(app, w);
  }));
}

bridge::InvokeResponse change_window(const bridge::Invocation& c, const std::string& label,
                                     platform::WindowChange change) {
  // The change is moved into the task while the arguments are built, so the support check needs a
  // copy of its own.
  auto probe = change;
  return act_on_window(c, label, probe,
                       [change = std::move(change)](shell::App& app, const shell::WindowPtr& w) {
                         app.platform().change_window(w->native, change);
                       });
}

bridge::InvokeResponse act_on_webview(const bridge::Invocation& c, const std::string& label,
                                      const platform::WebviewChange& probe, WebviewApply apply) {
  MORVEL_TRY_OR(open, webview_open(c.app, label), bridge::error_reply);
  MORVEL_TRY_OR(can, supported(c, probe), bridge::error_reply);
  auto& app = c.app;
  // Since apply returns nothing, a failure once it runs has no way into the reply.
  return posted(app.main_thread().post([&app, label, apply = std::move(apply)] {
    if (auto v = app.webview(label)) apply(app, v);
  }));
}

bridge::InvokeResponse change_app(const bridge::Invocation& c, platform::AppChange change) {
  MORVEL_TRY_OR(can, supported(c, change), bridge::error_reply);
  auto& app = c.app;
  // The support check has to read the change before this line moves it into the task.
  return posted(
      app.main_thread().post([&app, change = std::move(change)] { app.platform().change_app(change); }));
}

}  // namespace morvel::commands
