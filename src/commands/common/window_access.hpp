#pragma once
// How the window, webview and app commands reach what they act on: the
// "label" argument, the lookup, the hop to the main thread for a query, and
// the posted change of an action (refused at once when the platform cannot
// carry it out).
#include <functional>
#include <string>
#include <string_view>

#include "bridge/bridge.hpp"
#include "commands/common/values.hpp"

namespace morvel::commands {

// The "label" argument: absent, null or "" names the caller's window (or web
// view); the label otherwise. Decoding only: nothing is looked up.
[[nodiscard]] Result<std::string> window_label_arg(const bridge::Invocation& c);
[[nodiscard]] Result<std::string> webview_label_arg(const bridge::Invocation& c);

// Looked up on the calling thread, before anything is touched.
[[nodiscard]] Result<shell::WindowPtr> find_window(const shell::App& app, const std::string& label);
[[nodiscard]] Result<shell::WebviewPtr> find_webview(const shell::App& app, const std::string& label);
// The same check keeping nothing: a worker that held the window or web view
// while it waits could be the one to destroy it, and what it owns, off the
// main thread.
[[nodiscard]] Status window_open(const shell::App& app, const std::string& label);
[[nodiscard]] Status webview_open(const shell::App& app, const std::string& label);

// The desktop as the core sees it; the default (top-down, no screens) when the
// platform cannot say.
[[nodiscard]] geometry::DesktopMap desktop_map(platform::Platform& platform);

// Answers a query on the main thread: `read` runs there with the window (found
// again there: it may have closed meanwhile).
using WindowRead = std::function<Result<json::value>(shell::App&, const shell::Window&)>;
[[nodiscard]] bridge::InvokeResponse query_window(const bridge::Invocation& c, const std::string& label,
                                                  const WindowRead& read);
using WebviewRead = std::function<Result<json::value>(shell::App&, const shell::Webview&)>;
[[nodiscard]] bridge::InvokeResponse query_webview(const bridge::Invocation& c, const std::string& label,
                                                   const WebviewRead& read);

// The unsupported text when the platform cannot carry the change out.
[[nodiscard]] Status supported(const bridge::Invocation& c, const platform::WindowChange& change);
[[nodiscard]] Status supported(const bridge::Invocation& c, const platform::WebviewChange& change);
[[nodiscard]] Status supported(const bridge::Invocation& c, const platform::AppChange& change);

// An action: refused with the unsupported text when the platform cannot carry
// `probe` out; otherwise `apply` is posted to the main thread (with the window
// found again there) and the answer is null once it is posted.
using WindowApply = std::function<void(shell::App&, const shell::WindowPtr&)>;
[[nodiscard]] bridge::InvokeResponse act_on_window(const bridge::Invocation& c, const std::string& label,
                                                   const platform::WindowChange& probe, WindowApply apply);
// The common case: one change, as it is.
[[nodiscard]] bridge::InvokeResponse change_window(const bridge::Invocation& c, const std::string& label,
                                                   platform::WindowChange change);
using WebviewApply = std::function<void(shell::App&, const shell::WebviewPtr&)>;
[[nodiscard]] bridge::InvokeResponse act_on_webview(const bridge::Invocation& c, const std::string& label,
                                                    const platform::WebviewChange& probe, WebviewApply apply);
[[nodiscard]] bridge::InvokeResponse change_app(const bridge::Invocation& c, platform::AppChange change);

// The answer of work run on the main thread (`main_thread().run`): the loop's
// error or the work's, or its value.
[[nodiscard]] bridge::InvokeResponse answer(Result<Result<json::value>> r);
// The answer of a posted action.
[[nodiscard]] bridge::InvokeResponse posted(const Status& s);

}  // namespace morvel::commands
