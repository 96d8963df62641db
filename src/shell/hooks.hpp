#pragma once
// What the shell calls out to: the bridge, the command families and the tests
// install their handlers here while the shell is built (see util/callbacks.hpp
// for when). A `Listeners` member takes any number of listeners, each of which
// hears every call; a `Slot` member has exactly one handler, and the shell
// does without when none is installed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/window_record.hpp"
#include "shell/events.hpp"
#include "shell/platform/platform.hpp"
#include "util/callbacks.hpp"

namespace morvel::shell {

class Webview;
using WebviewPtr = std::shared_ptr<Webview>;

struct Hooks {
  // ---- one handler each
  // A request to the bridge scheme (unanswered without one: 404).
  util::Slot<void(const WebviewPtr&, platform::SchemeRequest, platform::SchemeResponderPtr)> bridge_request;
  // A text posted to the message handler by the web view's page, with the
  // page's address as the posting document's origin gives it
  // (platform::page_address_of). The text is borrowed for the call.
  util::Slot<void(const WebviewPtr&, std::string page_address, std::string_view text)> script_message;
  // Whether a page holds this window's close request (none: nothing holds it).
  util::Slot<bool(std::string_view window_label)> close_held;
  // Scripts placed into every page of a new web view, at document start:
  // from the web view's own record (its label is the web view's) and the
  // label of the window that holds it.
  util::Slot<std::vector<platform::UserScript>(const context::WindowRecord&, std::string_view window_label)>
      init_scripts;
  // One script that runs the callbacks of [identifier, value] pairs handed to
  // App::scripts().deliver, in order (none: callbacks are refused).
  util::Slot<std::string(const std::vector<std::string>& pairs)> callbacks_script;

  // ---- any number of listeners
  // Window, web-view and drag events (main thread).
  util::Listeners<const ShellEvent&> event;
  // The page of a web view has ended (main thread): a new document committed
  // in its main frame (a reload, a link, a form, a history step, the shell's
  // own page; not a same-document navigation), its content process ended, or
  // the web view was closed. Webview::page() has already moved on. Whatever is
  // kept for that page (calls in flight, parked data, listeners and the close
  // requests they hold) is dropped.
  util::Listeners<const WebviewPtr&> page_gone;
  // A page's menu item was chosen (normal, check, icon), by its identifier,
  // after a check item toggled its mark (main thread).
  util::Listeners<const std::string&> menu_item;
  // URLs the system handed to the application. Nothing in this application
  // listens: they are reported and nothing is opened.
  util::Listeners<const std::vector<std::string>&> urls_opened;
  // The final exit, before resources are released.
  util::Listeners<> exit;
};

}  // namespace morvel::shell
