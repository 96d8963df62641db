// Web-process extension: gives every frame (main and sub, cross-origin ones
// included) the message handler `window.webkit.messageHandlers.ipc.postMessage`
// and forwards the texts that the main frame's current document posts, with
// what this process knows about that document, to the UI process.
//
// Only the main frame posts calls (the bootstrap runs there alone, and every
// reply runs there), so a subframe's post is dropped here, before its text is
// read: a flood of posts from a third-party frame costs the UI process
// nothing. So is a main-frame post that does not end with the run's invoke
// key (the extension is started with it; the bootstrap, in this same process,
// holds it too), which the UI process would drop on arrival: a flood of large
// keyless texts never crosses to it. Subframes still get a handler, one that
// drops: WebKit on macOS gives every frame its message handlers, so a frame
// sees the same page surface on both systems and learns nothing from posting.
//
// It also gives no subframe the camera or microphone (remove_capture below).
//
// WebKitGTK's own script message handlers report no frame and are reachable from
// every frame, so the document's facts must come from here, and they must be
// those of the document that posted, not merely of the frame: while a frame
// commits a navigation, the old document's script still runs (unload,
// pagehide, a loop) while the frame's URI already names the new document. So
// each function remembers the origin of the document it was made for, and a
// post is sent only while the frame still shows that document (same script
// context); the UI process then compares that origin with the frame's address
// (platform::page_address_of). The page passes only the text.
#include <webkit/webkit-web-process-extension.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform/gtk/webext/protocol.hpp"
#include "util/invoke_key.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"

namespace {

using morvel::platform::gtk::webext::kInitializationSignature;
using morvel::platform::gtk::webext::kPostedMessage;
using morvel::platform::gtk::webext::kPostedMessageSignature;

// The run's invoke key, set once at start-up; empty (no key given): every post
// is dropped.
std::string& invoke_key() {
  static std::string key;
  return key;
}

// A dropped keyless post writes the UI process's line to standard error, at
// most once a second. Posts arrive on this process's main thread only.
void report_wrong_key() {
  static std::chrono::steady_clock::time_point last{};
  static std::uint64_t left_out = 0;
  static bool reported = false;
  const auto now = std::chrono::steady_clock::now();
  if (reported && now - last < std::chrono::seconds(1)) {
    ++left_out;
    return;
  }
  reported = true;
  last = now;
  const std::string line = morvel::util::wrong_key_line(left_out);
  left_out = 0;
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The frame's latest poster, kept on the frame: a window object that the
// engine keeps for the frame's next document (an initial about:blank replaced
// by a document of the same origin) keeps its function, whose document origin
// is then brought up to date.
constexpr char kPosterKey[] = "morvel-poster";

// Scheme, host and port (-1: none) of an address, scheme and host
// lower-cased; nothing for an address without a host (about:blank, data:) or
// one that does not parse.
struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;
  friend bool operator==(const Origin&, const Origin&) = default;
};

std::optional<Origin> origin_of(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return std::nullopt;
  std::optional<Origin> origin;
  const char* host = g_uri_get_host(parsed);
  if (host != nullptr && *host != '\0') {
    char* scheme = g_ascii_strdown(g_uri_get_scheme(parsed), -1);
    char* lower_host = g_ascii_strdown(host, -1);
    origin = Origin{scheme, lower_host, g_uri_get_port(parsed)};
    g_free(lower_host);
    g_free(scheme);
  }
  g_uri_unref(parsed);
  return origin;
}

// One per defined function: the frame and page it was defined for, whether
// that is the main frame, and the origin of the document it belongs to
// (nothing: a document without a host of its own).
struct Poster {
  GWeakRef page;
  GWeakRef frame;
  bool main_frame = false;
  std::optional<Origin> document_origin;
};

void free_poster(gpointer data) {
  auto* poster = static_cast<Poster*>(data);
  if (auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&poster->frame))) {
    if (g_object_get_data(G_OBJECT(frame), kPosterKey) == poster)
      g_object_set_data(G_OBJECT(frame), kPosterKey, nullptr);
    g_object_unref(frame);
  }
  g_weak_ref_clear(&poster->page);
  g_weak_ref_clear(&poster->frame);
  delete poster;
}

void set_document(Poster* poster, WebKitFrame* frame) {
  poster->document_origin = origin_of(webkit_frame_get_uri(frame));
}

// Whether the calling script runs in the document the frame shows now: a
// function kept from an earlier document of the frame runs in that
// document's context, not the one the frame shows.
bool posted_by_current_document(WebKitFrame* frame) {
  JSCContext* caller = jsc_context_get_current();
  JSCContext* shown = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  const bool same_context = caller != nullptr && caller == shown;
  if (shown != nullptr) g_object_unref(shown);
  return same_context;
}

void post_message(JSCValue* argument, gpointer data) {
  auto* poster = static_cast<Poster*>(data);
  // A subframe's post ends here, unread.
  if (!poster->main_frame) return;
  // Anything but a string primitive is dropped.
  if (argument == nullptr || !jsc_value_is_string(argument)) return;
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&poster->frame));
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&poster->page));
  const char* uri = frame != nullptr ? webkit_frame_get_uri(frame) : nullptr;
  if (page != nullptr && uri != nullptr && posted_by_current_document(frame)) {
    const Origin origin = poster->document_origin.value_or(Origin{});
    char* text = jsc_value_to_string(argument);
    const std::string_view posted(text);
    // The key first: a keyless text is dropped whatever its size. A keyed
    // text longer than any call may be stays in this process too (the
    // bootstrap answers such a call itself and never posts it).
    if (!morvel::util::envelope_key_matches(posted, invoke_key())) {
      report_wrong_key();
    } else if (posted.size() <= morvel::limits::kMaxMessageBytes) {
      WebKitUserMessage* message = webkit_user_message_new(
          std::string(kPostedMessage).c_str(),
          g_variant_new(kPostedMessageSignature, TRUE, TRUE, origin.scheme.c_str(), origin.host.c_str(),
                        static_cast<gint32>(origin.port), uri, text));
      webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
    }
    g_free(text);
  }
  if (frame != nullptr) g_object_unref(frame);
  if (page != nullptr) g_object_unref(page);
}

// Object.freeze(value), taken before any page script could replace it.
void freeze(JSCContext* context, JSCValue* value) {
  JSCValue* object_ctor = jsc_context_get_value(context, "Object");
  JSCValue* freeze_fn = jsc_value_object_get_property(object_ctor, "freeze");
  JSCValue* result = jsc_value_function_call(freeze_fn, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  g_object_unref(result);
  g_object_unref(freeze_fn);
  g_object_unref(object_ctor);
}

// A frozen object holding `value` under `name` (read-only, not configurable).
JSCValue* holder(JSCContext* context, const char* name, JSCValue* value) {
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_define_property_data(object, name, JSC_VALUE_PROPERTY_ENUMERABLE, value);
  freeze(context, object);
  return object;
}

// Deletes `names` from the prototype of the global constructor `type`, if both exist.
void delete_from_prototype(JSCContext* context, const char* type, std::initializer_list<const char*> names) {
  JSCValue* constructor = jsc_context_get_value(context, type);
  if (jsc_value_is_object(constructor)) {
    JSCValue* prototype = jsc_value_object_get_property(constructor, "prototype");
    if (jsc_value_is_object(prototype))
      for (const char* name : names) jsc_value_object_delete_property(prototype, name);
    g_object_unref(prototype);
  }
  g_object_unref(constructor);
}

// Camera, microphone and screen capture serve the main frame's document alone,
// and WebKitGTK does not tell the UI process which frame asks for them: a
// subframe's window gets no way to ask, from before its first script runs.
// (Its realm's functions are the only ones it can call: another frame's are
// out of its reach unless that frame is of its own origin, whose requests
// are then that frame's.)
void remove_capture(JSCContext* context) {
  delete_from_prototype(context, "Navigator", {"mediaDevices", "getUserMedia", "webkitGetUserMedia"});
  delete_from_prototype(context, "MediaDevices", {"getUserMedia", "getDisplayMedia"});
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (context == nullptr) return;
  if (webkit_frame_is_main_frame(frame) == FALSE) remove_capture(context);
  JSCValue* global = jsc_context_get_global_object(context);
  if (jsc_value_object_has_property(global, "webkit")) {
    // The window object was kept for the frame's new document.
    if (auto* poster = static_cast<Poster*>(g_object_get_data(G_OBJECT(frame), kPosterKey)))
      set_document(poster, frame);
  } else {
    auto* poster = new Poster;
    g_weak_ref_init(&poster->page, page);
    g_weak_ref_init(&poster->frame, frame);
    poster->main_frame = webkit_frame_is_main_frame(frame) != FALSE;
    set_document(poster, frame);
    g_object_set_data(G_OBJECT(frame), kPosterKey, poster);
    JSCValue* fn = jsc_value_new_function(context, "postMessage", reinterpret_cast<GCallback>(&post_message),
                                          poster, &free_poster, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    JSCValue* handler = holder(context, "postMessage", fn);
    const std::string handler_name(morvel::names::kMessageHandler);
    JSCValue* handlers = holder(context, handler_name.c_str(), handler);
    JSCValue* ns = holder(context, "messageHandlers", handlers);
    // Not writable, not configurable, not enumerable: page scripts cannot replace it.
    jsc_value_object_define_property_data(global, "webkit", JSCValuePropertyFlags{}, ns);
    g_object_unref(ns);
    g_object_unref(handlers);
    g_object_unref(handler);
    g_object_unref(fn);
  }
  g_object_unref(global);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension*, const GVariant* user_data) {
  // const in the signature only: GVariant's readers take it mutable.
  auto* data = const_cast<GVariant*>(user_data);
  if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE(kInitializationSignature))) {
    const char* key = nullptr;
    g_variant_get(data, "(&s)", &key);
    invoke_key() = key;
  }
  g_signal_connect_data(webkit_script_world_get_default(), "window-object-cleared",
                        reinterpret_cast<GCallback>(&on_window_object_cleared), nullptr, nullptr,
                        GConnectFlags{});
}
