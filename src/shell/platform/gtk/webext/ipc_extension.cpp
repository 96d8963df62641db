// Web-process extension: gives every frame (main and sub, cross-origin ones
// included) the message handler `window.webkit.messageHandlers.ipc.postMessage`
// and forwards each posted text, with the address of the frame that posted it,
// to the UI process.
//
// WebKitGTK's own script message handlers report no frame and are reachable from
// every frame, so the address must come from here, and it must be the address
// of the document that posted, not merely of the frame: while a frame commits a
// navigation, the old document's script still runs (unload, pagehide, a loop)
// while the frame's URI already names the new document. So each function
// remembers the origin of the document it was made for, and a post is sent
// only while the frame still shows that document: same script context, same
// origin. The page passes only the text.
#include <webkit/webkit-web-process-extension.h>

#include <optional>
#include <string>

#include "shell/platform/gtk/webext/protocol.hpp"
#include "util/names.hpp"

namespace {

using morvel::platform::gtk::webext::kPostedMessage;
using morvel::platform::gtk::webext::kPostedMessageSignature;

// The frame's latest poster, kept on the frame: a window object that the
// engine keeps for the frame's next document (an initial about:blank replaced
// by a document of the same origin) keeps its function, whose document origin
// is then brought up to date.
constexpr char kPosterKey[] = "morvel-poster";

// "scheme://host:port" of an address, lower-cased, or nothing for an address
// without a host (about:blank, data:) or one that does not parse.
std::optional<std::string> origin_of(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return std::nullopt;
  std::optional<std::string> origin;
  const char* host = g_uri_get_host(parsed);
  if (host != nullptr && *host != '\0') {
    char* scheme = g_ascii_strdown(g_uri_get_scheme(parsed), -1);
    char* lower_host = g_ascii_strdown(host, -1);
    origin = std::string(scheme) + "://" + lower_host + ":" + std::to_string(g_uri_get_port(parsed));
    g_free(lower_host);
    g_free(scheme);
  }
  g_uri_unref(parsed);
  return origin;
}

// One per defined function: the frame and page it was defined for, and the
// origin of the document it belongs to (nothing: a document without one,
// whose posts name its own address, which is never local).
struct Poster {
  GWeakRef page;
  GWeakRef frame;
  std::optional<std::string> document_origin;
  std::string document_uri;
};

void free_poster(gpointer data) {
  auto* poster = static_cast<Poster*>(data);
  if (auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&poster->frame))) {
    if (g_object_get_data(G_OBJECT(frame), kPosterKey) == poster) g_object_set_data(G_OBJECT(frame), kPosterKey, nullptr);
    g_object_unref(frame);
  }
  g_weak_ref_clear(&poster->page);
  g_weak_ref_clear(&poster->frame);
  delete poster;
}

void set_document(Poster* poster, WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  poster->document_uri = uri != nullptr ? uri : "";
  poster->document_origin = origin_of(uri);
}

// The address to send for a post through `poster`, or nothing when the post
// does not come from the document the frame shows now.
std::optional<std::string> posting_address(const Poster& poster, WebKitFrame* frame) {
  // A function kept from an earlier document of the frame runs in that
  // document's context, not the one the frame shows.
  JSCContext* caller = jsc_context_get_current();
  JSCContext* shown = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  const bool same_context = caller != nullptr && caller == shown;
  if (shown != nullptr) g_object_unref(shown);
  if (!same_context) return std::nullopt;
  const char* uri = webkit_frame_get_uri(frame);
  if (uri == nullptr) return std::nullopt;
  // While a navigation commits, the old document still runs but the frame
  // already names the new one: the origins differ.
  if (!poster.document_origin) return poster.document_uri == uri ? std::optional<std::string>(uri) : std::nullopt;
  if (origin_of(uri) != poster.document_origin) return std::nullopt;
  return std::string(uri);
}

void post_message(JSCValue* argument, gpointer data) {
  // Anything but a string primitive is dropped.
  if (argument == nullptr || !jsc_value_is_string(argument)) return;
  auto* poster = static_cast<Poster*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&poster->frame));
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&poster->page));
  if (frame != nullptr && page != nullptr) {
    if (auto address = posting_address(*poster, frame)) {
      char* text = jsc_value_to_string(argument);
      WebKitUserMessage* message = webkit_user_message_new(
          std::string(kPostedMessage).c_str(), g_variant_new(kPostedMessageSignature, address->c_str(), text));
      webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
      g_free(text);
    }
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

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (context == nullptr) return;
  JSCValue* global = jsc_context_get_global_object(context);
  if (jsc_value_object_has_property(global, "webkit")) {
    // The window object was kept for the frame's new document.
    if (auto* poster = static_cast<Poster*>(g_object_get_data(G_OBJECT(frame), kPosterKey)))
      set_document(poster, frame);
  } else {
    auto* poster = new Poster;
    g_weak_ref_init(&poster->page, page);
    g_weak_ref_init(&poster->frame, frame);
    set_document(poster, frame);
    g_object_set_data(G_OBJECT(frame), kPosterKey, poster);
    JSCValue* fn = jsc_value_new_function(context, "postMessage",
                                          reinterpret_cast<GCallback>(&post_message), poster,
                                          &free_poster, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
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

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(
    WebKitWebProcessExtension*) {
  g_signal_connect_data(webkit_script_world_get_default(), "window-object-cleared",
                        reinterpret_cast<GCallback>(&on_window_object_cleared), nullptr, nullptr,
                        GConnectFlags{});
}
