/*
 * Answers a page's questions about the application, carries out its requests to change it, and
 * reads which kind of package the executable came in. A handler returns a complete reply, and a
 * failed step ends it early with an error reply. Changes go through change_app, which posts them
 * to the main thread, while the data-store commands start a platform call there and block their
 * own thread in await_platform until the answer comes. The table near the end ties command names
 * to handlers.
 */
#include "commands/app/app_commands.hpp"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "commands/common/command_table.hpp"
#include "commands/common/window_access.hpp"
#include "shell/image.hpp"
#include "util/names.hpp"

namespace morvel::commands {

namespace {

// A 27-byte marker kept in the executable; a packaging step may overwrite its
// last three letters with the kind of package it made.
extern "C" {
// The letters that vary sit at offsets 24 to 26, straight after the colon at 23, and
// packaging_kind reads exactly those, so a change in the length of the text before them must be
// matched there.
[[gnu::used]] volatile const char morvel_packaging_marker[28] = "__MORVEL_PACKAGE_KIND__:UNK";
}
static_assert(sizeof morvel_packaging_marker == 28);

bridge::InvokeResponse text(std::string_view value) { return bridge::json_reply(json::string(value)); }

// Starts an asynchronous platform call on the main thread and waits, as long
// as a query waits, for its answer (given once, on the main thread).
template <class T>
Result<T> await_platform(shell::App& app, std::function<void(std::function<void(T)>)> start) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<T> value;
  };
  auto answer = std::make_shared<Answer>();
  // No lock is held while the call starts, so a platform that answers inside start can take the
  // mutex. The value is then already there when the wait begins, and the predicate ends it at
  // once.
  MORVEL_TRY(started, app.main_thread().run([&] {
    // The callback owns a share of the state, so an answer that comes after the wait has timed out
    // still writes to live memory.
    start([answer](T value) {
      std::lock_guard lock(answer->mutex);
      answer->value.emplace(std::move(value));
      answer->arrived.notify_all();
    });
    return Unit{};
  }));
  std::unique_lock lock(answer->mutex);
  // This must not be reached on the main thread: it would hold up the very callback it waits for
  // and end in the timeout.
  if (!answer->arrived.wait_for(lock, app.main_thread().wait(), [&] { return answer->value.has_value(); }))
    return err(std::string(shell::kFailedToReceive));
  return std::move(*answer->value);
}

json::value bytes_json(const platform::DataStoreId& id) {
  json::array a;
  for (auto b : id) a.push_back(b);
  return a;
}

// Data stores named by identifiers: not every platform's web engine has them.
Status identified_data_stores(const bridge::Invocation& c) {
  auto& platform = c.app.platform();
  if (!platform.has_identified_data_stores()) return err(unsupported(c.command, platform.name()));
  return ok_status();
}

// ---------------------------------------------------------------- constant facts

bridge::InvokeResponse version(const bridge::Invocation& c) {
  // The configured version wins; the package's own is the fallback.
  return text(c.app.context().config.version.value_or(c.app.context().package_info.version.to_string()));
}

bridge::InvokeResponse name(const bridge::Invocation& c) {
  return text(c.app.context().config.product_name.value_or(c.app.context().package_info.name));
}

bridge::InvokeResponse identifier(const bridge::Invocation& c) {
  return text(c.app.context().config.identifier);
}

bridge::InvokeResponse shell_version(const bridge::Invocation&) { return text(names::kShellVersion); }

bridge::InvokeResponse bundle_type(const bridge::Invocation&) { return text(packaging_kind()); }

// ---------------------------------------------------------------- actions

namespace ac = platform::app_change;

bridge::InvokeResponse app_show(const bridge::Invocation& c) { return change_app(c, ac::SetVisible{true}); }

bridge::InvokeResponse app_hide(const bridge::Invocation& c) { return change_app(c, ac::SetVisible{false}); }

// An absent or null theme is passed on as an empty optional, which means follow the system, so
// null is a valid request.
bridge::InvokeResponse set_app_theme(const bridge::Invocation& c) {
  MORVEL_TRY_OR(theme, c.args().optional<platform::Theme>("theme"), bridge::error_reply);
  return change_app(c, ac::SetTheme{*theme});
}

bridge::InvokeResponse set_dock_visibility(const bridge::Invocation& c) {
  MORVEL_TRY_OR(visible, c.args().required<bool>("visible"), bridge::error_reply);
  return change_app(c, ac::SetDockVisible{*visible});
}

bridge::InvokeResponse default_window_icon(const bridge::Invocation& c) {
  const auto& icon = c.app.context().default_window_icon;
  if (!icon) return bridge::json_reply(nullptr);
  // The pixels are copied into an image kept among the calling web view's resources; the page gets
  // only the id it was added under.
  auto image = std::make_shared<shell::Image>(std::vector<std::uint8_t>(icon->rgba.begin(), icon->rgba.end()),
                                              icon->width, icon->height);
  MORVEL_TRY_OR(rid, c.webview->resources.add(std::move(image)), bridge::error_reply);
  return bridge::json_reply(*rid);
}

bridge::InvokeResponse fetch_data_store_identifiers(const bridge::Invocation& c) {
  MORVEL_TRY_OR(can, identified_data_stores(c), bridge::error_reply);
  auto& platform = c.app.platform();
  MORVEL_TRY_OR(ids,
                await_platform<std::vector<platform::DataStoreId>>(
                    c.app, [&platform](auto done) { platform.data_store_identifiers(std::move(done)); }),
                bridge::error_reply);
  json::array all;
  for (const auto& id : *ids) all.push_back(bytes_json(id));
  return bridge::json_reply(all);
}

bridge::InvokeResponse remove_data_store(const bridge::Invocation& c) {
  // The argument is read before the platform is asked, so a malformed uuid is reported as such
  // even where data stores are unsupported.
  MORVEL_TRY_OR(id, c.args().required<platform::DataStoreId>("uuid"), bridge::error_reply);
  MORVEL_TRY_OR(can, identified_data_stores(c), bridge::error_reply);
  auto& platform = c.app.platform();
  // Two results are nested: the outer one fails when the call could not be started or no answer
  // came in time, the inner one, unwrapped next, when the platform answered that the removal
  // failed.
  MORVEL_TRY_OR(
      ran,
      await_platform<Status>(
          c.app, [&platform, id = *id](auto done) { platform.remove_data_store(id, std::move(done)); }),
      bridge::error_reply);
  MORVEL_TRY_OR(removed, std::move(*ran), bridge::error_reply);
  return bridge::json_reply(nullptr);
}

// Constant facts are answered at once, without a trip through the task pool.
// register_listener and remove_listener have no handler on this platform:
// they are answered "Command {} not found".
constexpr CommandRow kAppCommands[] = {
    {"version", version, kAtOnce},
    {"name", name, kAtOnce},
    {"identifier", identifier, kAtOnce},
    {"shell_version", shell_version, kAtOnce},
    {"bundle_type", bundle_type, kAtOnce},
    {"app_show", app_show},
    {"app_hide", app_hide},
    {"set_app_theme", set_app_theme},
    {"set_dock_visibility", set_dock_visibility},
    {"default_window_icon", default_window_icon},
    {"fetch_data_store_identifiers", fetch_data_store_identifiers},
    {"remove_data_store", remove_data_store},
};

}  // namespace

std::string_view packaging_kind() {
  // Read through volatile so the compiler cannot fold the letters in.
  char kind[3] = {morvel_packaging_marker[24], morvel_packaging_marker[25], morvel_packaging_marker[26]};
  // The view points into the local array, so only literals are returned, never k itself. DEB gives
  // "deb"; UNK matches no branch and gives "app".
  std::string_view k(kind, 3);
  if (k == "DEB") return "deb";
  if (k == "RPM") return "rpm";
  if (k == "APP") return "appimage";
  if (k == "MSI") return "msi";
  if (k == "NSS") return "nsis";
  return "app";  // the marker as built, or anything else
}

void register_app(bridge::Family& family) { add_commands(family, kAppCommands); }

}  // namespace morvel::commands
