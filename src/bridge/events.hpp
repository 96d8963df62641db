#pragma once
// Events: page listeners (recorded natively per web view), emits from pages
// and from the shell, and the delivery scripts that run listeners in pages.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.hpp"
#include "shell/events.hpp"

namespace morvel::bridge {

struct EventTarget {
  enum class Kind : std::uint8_t { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // all kinds but Any and App
  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

[[nodiscard]] Result<EventTarget> event_target_from(const json::value& v);
[[nodiscard]] json::value to_json(const EventTarget& target);

// Whether a listener registered with `listener` hears an emit to `emitted`.
[[nodiscard]] bool target_accepts(const EventTarget& listener, const EventTarget& emitted);

// Every character alphanumeric (any script) or one of "-", "/", ":", "_".
[[nodiscard]] bool valid_event_name(std::string_view name);
inline constexpr std::string_view kEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

template <>
struct FromJson<EventTarget> {
  static Result<EventTarget> convert(const json::value& v) { return event_target_from(v); }
};

class Events {
 public:
  explicit Events(Bridge& bridge);

  // listen, unlisten, emit, emit_to.
  void register_family(Family& family);
  // Hooks: shell events to pages, and whether a page holds a close request.
  void install();

  // Emits to every listener the filter accepts (no filter: everyone). The
  // payload is serialised once.
  Status emit(std::string_view event, const json::value& payload, const EventTarget* to = nullptr);
  // Shell events: the prefixed name, the payload and their addressees.
  void emit_shell_event(const shell::ShellEvent& event);
  [[nodiscard]] bool close_held(std::string_view window_label) const;

  // Records a listener of `page`, the page of `view` that asked (Invocation::page);
  // nothing once that page has ended. Refused, with nothing recorded, past the
  // web view's ceilings of listeners and their bytes (limits::kMaxListeners,
  // limits::kMaxListenerBytes).
  Result<std::uint32_t> listen(const shell::WebviewPtr& view, std::uint64_t page, std::string event,
                               EventTarget target, std::uint32_t handler);
  // Removes the listener from the records of `view` (never another web view's).
  void unlisten(const shell::WebviewPtr& view, std::string_view event, std::uint32_t id);

  // Number of native records (tests).
  [[nodiscard]] std::size_t record_count() const;

 private:
  struct Record {
    std::uint32_t id;
    EventTarget target;
  };
  using Filter = bool (*)(const EventTarget& listener, const EventTarget& emitted);
  Status emit_filtered(std::string_view event, const json::value& payload, const EventTarget* to,
                       Filter filter);

  // The records of one web view's page, by event name. Kept for that page
  // only: the web view's next page, and a later web view with the same
  // label, start with none. `count` and `bytes` are what its ceilings measure.
  struct ViewRecords {
    std::weak_ptr<shell::Webview> view;
    std::uint64_t page = 0;
    std::map<std::string, std::vector<Record>, std::less<>> by_event;
    std::size_t count = 0;
    std::size_t bytes = 0;
  };
  // The web view of an entry while its page is there; an entry whose web view
  // is closed, or whose page has ended, is dropped (lock held).
  shell::WebviewPtr open_view(std::map<const shell::Webview*, ViewRecords>::iterator& it);

  Bridge& bridge_;
  std::atomic<std::uint32_t> next_id_{0};
  // Held to add, remove or read records; an emission holds it while it hands
  // out its deliveries. The page_gone hook takes it after the web view's page
  // has moved on, so a listen that checks the page under it never leaves a
  // record for a page that ended.
  mutable std::mutex mutex_;
  std::map<const shell::Webview*, ViewRecords> records_;
};

// The script that delivers one event to the listed listeners of a page.
[[nodiscard]] std::string delivery_script(std::string_view event, std::string_view payload_json,
                                          const std::vector<std::uint32_t>& ids);
// The script that records a page listener in the listeners object the
// bootstrap made.
[[nodiscard]] std::string listen_script(std::string_view event, const EventTarget& target, std::uint32_t id,
                                        std::uint32_t handler);

}  // namespace morvel::bridge
