#include "bridge/events.hpp"

#include <algorithm>

#include "bridge/page_delivery.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"
#include "util/unicode.hpp"

namespace morvel::bridge {

namespace {

// The order must match EventTarget::Kind, because positions are cast to the enum and back:
// "Window" is found at index 3 and becomes the kind with value 3.
constexpr std::string_view kKindNames[] = {"Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow"};

// The filter of window events: "Any", or "Window"/"WebviewWindow" of the label.
bool window_event_filter(const EventTarget& listener, const EventTarget& emitted) {
  // Narrower than target_accepts: an AnyLabel or Webview listener is left out even when its label
  // matches.
  return listener.kind == EventTarget::Kind::Any ||
         ((listener.kind == EventTarget::Kind::Window || listener.kind == EventTarget::Kind::WebviewWindow) &&
          listener.label == emitted.label);
}

bool emit_to_filter(const EventTarget& listener, const EventTarget& emitted) {
  return target_accepts(listener, emitted);
}

json::object size_json(platform::PhysicalSize s) { return {{"width", s.width}, {"height", s.height}}; }

// What one listener's record costs its web view: the texts it keeps.
std::size_t record_bytes(std::string_view event, const EventTarget& target) {
  return event.size() + target.label.size();
}

}  // namespace

Result<EventTarget> event_target_from(const json::value& v) {
  const auto* object = v.if_object();
  if (!object) return invalid_type(v, "internally tagged enum EventTarget");
  auto kind_it = object->find("kind");
  if (kind_it == object->end()) return err("missing field `kind`");
  if (!kind_it->value().is_string()) return invalid_type(kind_it->value(), "a string");
  std::string_view kind = kind_it->value().get_string();
  auto at = std::find(std::begin(kKindNames), std::end(kKindNames), kind);
  if (at == std::end(kKindNames)) {
    std::string expected;
    for (auto name : kKindNames) expected += (expected.empty() ? "`" : ", `") + std::string(name) + "`";
    return err("unknown variant `" + std::string(kind) + "`, expected one of " + expected);
  }
  EventTarget target{static_cast<EventTarget::Kind>(at - std::begin(kKindNames)), {}};
  // Any and App carry no label; one sent with them is ignored.
  if (target.kind != EventTarget::Kind::Any && target.kind != EventTarget::Kind::App) {
    auto label = object->find("label");
    if (label == object->end()) return err("missing field `label`");
    if (!label->value().is_string()) return invalid_type(label->value(), "a string");
    target.label = label->value().get_string();
  }
  return target;
}

json::value to_json(const EventTarget& target) {
  json::object o;
  o["kind"] = kKindNames[static_cast<std::size_t>(target.kind)];
  if (target.kind != EventTarget::Kind::Any && target.kind != EventTarget::Kind::App)
    o["label"] = target.label;
  return o;
}

bool target_accepts(const EventTarget& listener, const EventTarget& emitted) {
  using K = EventTarget::Kind;
  if (listener.kind == K::Any || emitted.kind == K::Any) return true;
  switch (emitted.kind) {
    case K::App:
      return listener.kind == K::App;
    case K::AnyLabel:
      return listener.kind != K::App && listener.label == emitted.label;
    case K::Window:
    case K::Webview:
    case K::WebviewWindow:
      return (listener.kind == K::AnyLabel || listener.kind == emitted.kind) &&
             listener.label == emitted.label;
    case K::Any:
      return true;
  }
  return false;
}

bool valid_event_name(std::string_view name) {
  // Goes by code point, not by byte, so letters outside ASCII are judged whole; text that does not
  // decode is refused. "file:saved" passes, "file saved" stops at the space, and an empty name
  // passes because the loop never runs.
  std::size_t i = 0;
  while (i < name.size()) {
    auto c = util::next_code_point(name, i);
    if (!c) return false;
    if (*c == '-' || *c == '/' || *c == ':' || *c == '_') continue;
    if (!util::is_alphanumeric(*c)) return false;
  }
  return true;
}

std::string delivery_script(std::string_view event, std::string_view payload_json,
                            const std::vector<std::uint32_t>& ids) {
  std::string s;
  s.reserve(payload_json.size() + event.size() + ids.size() * 11 + 96);
  s.append("(function(){var f=window[").append(json_string(names::kListenersFunction));
  s.append("];if(f)f({event:").append(json_string(event)).append(",payload:");
  s.append(member_safe_expression(payload_json)).append("},[");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) s.push_back(',');
    s.append(std::to_string(ids[i]));
  }
  s.append("]);})();");
  return s;
}

std::string listen_script(std::string_view event, const EventTarget& target, std::uint32_t id,
                          std::uint32_t handler) {
  return "(function(){var o=window[" + json_string(names::kListenersObject) +
         "];if(!o)return;var n=" + json_string(event) +
         ";var e=o[n];if(!e){e=Object.create(null);o[n]=e;}Object.defineProperty(e," +
         json_string(std::to_string(id)) + ",{value:{target:" + json::serialize(to_json(target)) +
         ",handlerId:" + std::to_string(handler) + "},configurable:true});})();";
}

Events::Events(Bridge& bridge) : bridge_(bridge) {}

Result<std::uint32_t> Events::listen(const shell::WebviewPtr& view, std::uint64_t page, std::string event,
                                     EventTarget target, std::uint32_t handler) {
  const std::size_t bytes = record_bytes(event, target);
  // Whether the page's records have room for one more (lock held).
  auto has_room = [&] {
    auto it = records_.find(view.get());
    if (it == records_.end() || it->second.view.lock() != view || it->second.page != page)
      return bytes <= limits::kMaxListenerBytes;
    return it->second.count < limits::kMaxListeners && bytes <= limits::kMaxListenerBytes - it->second.bytes;
  };
  // Refused before the page is asked to record anything.
  {
    std::lock_guard lock(mutex_);
    if (!has_room()) return err(too_many_listeners_text());
  }
  const std::uint32_t id = next_id_.fetch_add(1);
  MORVEL_TRY(recorded, bridge_.app().scripts().deliver(
                           view, {.page = page, .text = listen_script(event, target, id, handler)}));
  std::lock_guard lock(mutex_);
  // The page ended while its call ran: the page after it holds nothing of it.
  if (view->page() != page) return err("the page is gone");
  // Asked again: another listen of the page may have taken the room since.
  // The page's own record then stays, and no delivery ever names it.
  if (!has_room()) return err(too_many_listeners_text());
  ViewRecords& records = records_[view.get()];
  // An entry left by a web view or a page that is gone.
  if (records.view.lock() != view || records.page != page) records = ViewRecords{view, page, {}};
  records.by_event[std::move(event)].push_back({id, std::move(target)});
  ++records.count;
  records.bytes += bytes;
  return id;
}

shell::WebviewPtr Events::open_view(std::map<const shell::Webview*, ViewRecords>::iterator& it) {
  auto view = it->second.view.lock();
  if (view && bridge_.app().is_open(view) && view->page() == it->second.page) return view;
  it = records_.erase(it);
  return nullptr;
}

void Events::unlisten(const shell::WebviewPtr& view, std::string_view event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto entry = records_.find(view.get());
  if (entry == records_.end() || entry->second.view.lock() != view) return;
  ViewRecords& records = entry->second;
  auto& by_event = records.by_event;
  if (auto it = by_event.find(event); it != by_event.end()) {
    const std::size_t removed = std::erase_if(it->second, [&](const Record& r) {
      if (r.id != id) return false;
      records.bytes -= record_bytes(event, r.target);
      return true;
    });
    records.count -= removed;
    if (it->second.empty()) by_event.erase(it);
  }
  if (by_event.empty()) records_.erase(entry);
}

Status Events::emit(std::string_view event, const json::value& payload, const EventTarget* to) {
  // Null means no filtering, which gives the same result as Any and skips the test per listener.
  if (to && to->kind == EventTarget::Kind::Any) to = nullptr;
  return emit_filtered(event, payload, to, emit_to_filter);
}

Status Events::emit_filtered(std::string_view event, const json::value& payload, const EventTarget* to,
                             Filter filter) {
  const std::string payload_json = json_text(payload);
  std::lock_guard lock(mutex_);
  for (auto entry = records_.begin(); entry != records_.end();) {
    auto view = open_view(entry);
    if (!view) continue;
    const ViewRecords& records = entry->second;
    ++entry;
    auto it = records.by_event.find(event);
    if (it == records.by_event.end()) continue;
    std::vector<std::uint32_t> ids;
    for (const auto& r : it->second)
      if (!to || filter(r.target, *to)) ids.push_back(r.id);
    auto delivered = bridge_.app().scripts().deliver(
        view, {.page = records.page, .text = delivery_script(event, payload_json, ids)});
    // A page that ended since the check above hears nothing, and ends no emission.
    if (!delivered && view->page() == records.page) return delivered;
  }
  return ok_status();
}

bool Events::close_held(std::string_view window_label) const {
  const std::string name = std::string(names::kEventPrefix) + "close-requested";
  std::lock_guard lock(mutex_);
  for (const auto& [key, records] : records_) {
    // A closed web view's page, and a page that has ended, hold nothing.
    auto view = records.view.lock();
    if (!view || !bridge_.app().is_open(view) || view->page() != records.page) continue;
    auto it = records.by_event.find(name);
    if (it == records.by_event.end()) continue;
    for (const auto& r : it->second)
      if ((r.target.kind == EventTarget::Kind::Window || r.target.kind == EventTarget::Kind::WebviewWindow) &&
          r.target.label == window_label)
        return true;
  }
  return false;
}

void Events::emit_shell_event(const shell::ShellEvent& e) {
  using K = shell::ShellEvent::Kind;
  std::string_view name;
  json::value payload;
  enum class To { Window, Drag, Everyone } to = To::Window;
  json::object position;
  switch (e.kind) {
    case K::Resized:
      name = "resize";
      payload = size_json(e.size);
      break;
    case K::Moved:
      name = "move";
      payload = json::object{{"x", e.position.x}, {"y", e.position.y}};
      break;
    case K::CloseRequested:
      name = "close-requested";
      break;
    case K::Destroyed:
      name = "destroyed";
      break;
    case K::Focused:
      name = "focus";
      break;
    case K::Blurred:
      name = "blur";
      break;
    case K::ScaleChanged:
      name = "scale-change";
      payload = json::object{{"scaleFactor", e.scale_factor}, {"size", size_json(e.size)}};
      break;
    case K::ThemeChanged:
      name = "theme-changed";
      payload = e.theme == platform::Theme::Dark ? "dark" : "light";
      break;
    case K::DragEnter:
    case K::DragOver:
    case K::DragDrop: {
      to = To::Drag;
      name = e.kind == K::DragEnter ? "drag-enter" : e.kind == K::DragOver ? "drag-over" : "drag-drop";
      json::object o;
      if (e.kind != K::DragOver) {
        json::array paths;
        for (const auto& p : e.paths) paths.emplace_back(p);
        o["paths"] = std::move(paths);
      }
      // Whole view points, written as integers.
      o["position"] = json::object{{"x", static_cast<std::int64_t>(e.drag_position.x)},
                                   {"y", static_cast<std::int64_t>(e.drag_position.y)}};
      payload = std::move(o);
      break;
    }
    case K::DragLeave:
      to = To::Drag;
      name = "drag-leave";
      break;
    case K::WindowCreated:
      to = To::Everyone;
      name = "window-created";
      payload = json::object{{"label", e.window_label}};
      break;
    case K::WebviewCreated:
      to = To::Everyone;
      name = "webview-created";
      payload = json::object{{"label", e.webview_label}};
      break;
  }
  const std::string event = std::string(names::kEventPrefix) + std::string(name);
  switch (to) {
    case To::Window: {
      EventTarget target{EventTarget::Kind::Window, e.window_label};
      (void)emit_filtered(event, payload, &target, window_event_filter);
      break;
    }
    case To::Drag: {
      // Every web view here is the content of its own window.
      EventTarget target{EventTarget::Kind::AnyLabel, e.window_label};
      (void)emit_filtered(event, payload, &target, emit_to_filter);
      break;
    }
    case To::Everyone:
      (void)emit_filtered(event, payload, nullptr, emit_to_filter);
      break;
  }
}

void Events::install() {
  auto& hooks = bridge_.app().hooks();
  hooks.event.add([this](const shell::ShellEvent& e) { emit_shell_event(e); });
  hooks.close_held.set([this](std::string_view window_label) { return close_held(window_label); });
  // A page that has ended listens no more, and holds no close request; its
  // successor starts with no listener.
  hooks.page_gone.add([this](const shell::WebviewPtr& view) {
    std::lock_guard lock(mutex_);
    records_.erase(view.get());
  });
}

std::size_t Events::record_count() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, records] : records_)
    for (const auto& [name, list] : records.by_event) n += list.size();
  return n;
}

void Events::register_family(Family& family) {
  auto name_arg = [](const Args& args) -> Result<std::string> {
    auto event = args.required<std::string>("event");
    if (!event) return event;
    if (!valid_event_name(*event)) return args.wrap("event", kEventNameReason);
    return event;
  };
  family.command("listen", [this, name_arg](const Invocation& c) -> InvokeResponse {
    auto args = c.args();
    MORVEL_TRY_OR(event, name_arg(args), error_reply);
    MORVEL_TRY_OR(target, args.required<EventTarget>("target"), error_reply);
    MORVEL_TRY_OR(handler, args.required<std::uint32_t>("handler"), error_reply);
    MORVEL_TRY_OR(id,
                  listen(c.webview, c.page, std::move(event).value(), std::move(target).value(), *handler),
                  error_reply);
    return json_reply(*id);
  });
  family.command("unlisten", [this, name_arg](const Invocation& c) -> InvokeResponse {
    auto args = c.args();
    MORVEL_TRY_OR(event, name_arg(args), error_reply);
    MORVEL_TRY_OR(id, args.required<std::uint32_t>("eventId"), error_reply);
    unlisten(c.webview, *event, *id);
    return json_reply(nullptr);
  });
  family.command("emit", [this, name_arg](const Invocation& c) -> InvokeResponse {
    auto args = c.args();
    MORVEL_TRY_OR(event, name_arg(args), error_reply);
    MORVEL_TRY_OR(payload, args.optional<json::value>("payload"), error_reply);
    if (auto s = emit(*event, payload->value_or(nullptr)); !s) return error_reply(s.error().text);
    return json_reply(nullptr);
  });
  family.command("emit_to", [this, name_arg](const Invocation& c) -> InvokeResponse {
    auto args = c.args();
    MORVEL_TRY_OR(target, args.required<EventTarget>("target"), error_reply);
    MORVEL_TRY_OR(event, name_arg(args), error_reply);
    MORVEL_TRY_OR(payload, args.optional<json::value>("payload"), error_reply);
    if (auto s = emit(*event, payload->value_or(nullptr), &*target); !s) return error_reply(s.error().text);
    return json_reply(nullptr);
  });
}

}  // namespace morvel::bridge
