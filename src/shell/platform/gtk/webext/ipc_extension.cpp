// Web-process extension: gives every frame (main and sub, cross-origin ones
// included) the message handler `window.webkit.messageHandlers.ipc.postMessage`
// and forwards each posted text, with the address of the frame that posted it,
// to the UI process.
//
// WebKitGTK's own script message handlers report no frame and are reachable from
// every frame, so the address must come from here: it is read natively from the
// frame the function belongs to, at the time of the call; the page passes only
// the text.
#include <webkit/webkit-web-process-extension.h>

#include <string>

#include "shell/platform/gtk/webext/protocol.hpp"
#include "util/names.hpp"

namespace {

using morvel::platform::gtk::webext::kPostedMessage;
using morvel::platform::gtk::webext::kPostedMessageSignature;

// One per defined function: the frame and page it was defined for.
struct Poster {
  GWeakRef page;
  GWeakRef frame;
};

void free_poster(gpointer data) {
  auto* poster = static_cast<Poster*>(data);
  g_weak_ref_clear(&poster->page);
  g_weak_ref_clear(&poster->frame);
  delete poster;
}

void post_message(JSCValue* argument, gpointer data) {
  // Anything but a string primitive is dropped.
  if (argument == nullptr || !jsc_value_is_string(argument)) return;
  auto* poster = static_cast<Poster*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&poster->frame));
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&poster->page));
  if (frame != nullptr && page != nullptr) {
    // The function must belong to the document the frame shows now: a function
    // kept from an earlier document of the frame would otherwise post under the
    // address of whatever the frame has navigated to since.
    JSCContext* caller = jsc_context_get_current();
    JSCContext* shown =
        webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    const bool same_document = caller != nullptr && caller == shown;
    if (shown != nullptr) g_object_unref(shown);
    const char* uri = webkit_frame_get_uri(frame);
    if (same_document && uri != nullptr) {
      char* text = jsc_value_to_string(argument);
      WebKitUserMessage* message = webkit_user_message_new(
          std::string(kPostedMessage).c_str(), g_variant_new(kPostedMessageSignature, uri, text));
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
  if (!jsc_value_object_has_property(global, "webkit")) {
    auto* poster = new Poster;
    g_weak_ref_init(&poster->page, page);
    g_weak_ref_init(&poster->frame, frame);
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
