// Web views: creation from a WebviewSpec, the web context set-up, the policies
// of WebviewPolicy, page loads, posted messages, side buttons and file drags,
// and where a web view lies in its window.
#include <cmath>
#include <system_error>

#include "shell/platform/glib/load_errors.hpp"
#include "shell/platform/gtk/gtk_internal.hpp"
#include "shell/platform/gtk/webext/protocol.hpp"

namespace morvel::platform::gtk {

namespace {

// The folder of the web-process extension. An installed or unpacked tree keeps
// it at a fixed place relative to the executable; a program inside the build
// folder uses the build's folder. An installed copy never looks into the build
// folder, whose path it carries. Empty: no extension (the bridge scheme still
// serves the page).
std::filesystem::path extension_dir(const std::filesystem::path& configured) {
  // A configured folder wins and is returned without checking that it exists.
  if (!configured.empty()) return configured;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // lexically_normal folds the ".." by text alone. With the layout the header gives, "/usr/bin"
  // joined with "../lib/morvel/webext" becomes "/usr/lib/morvel/webext".
  const auto installed = (exe.parent_path() / MORVEL_WEBEXT_FROM_EXE_DIR).lexically_normal();
  if (std::filesystem::is_directory(installed, ec)) return installed;
  // /proc/self/exe names the executable with its symlinks resolved, and the test below compares
  // paths as text, so the build root has to be resolved the same way first.
  const auto build_root = std::filesystem::weakly_canonical(MORVEL_BUILD_ROOT, ec);
  // For "/w/build/bin/app" and the root "/w/build" this gives "bin/app", which is inside. For the
  // root "/w/other" it gives "../build/bin/app", whose first part ".." means outside. An empty
  // result means that the two paths cannot be related.
  const auto inside = exe.lexically_relative(build_root);
  if (!ec && !inside.empty() && *inside.begin() != "..") return MORVEL_WEBEXT_BUILD_DIR;
  return {};
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  // `self` is the user data given when the scheme was registered, so the platform has to outlive
  // the requests of the default web context.
  static_cast<GtkPlatform*>(self)->handle_scheme_request(request);
}

GdkRGBA to_gdk(const Rgba& c) {
  // Maps 0..255 to GDK's 0..1 range: 255 becomes 1.0 and 51 becomes 0.2.
  return GdkRGBA{static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                 static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f};
}

// ---- policies

// WebKitGTK asks about a navigation before it starts without naming its
// frame, for the main frame and subframes alike; the response of the main
// frame's own load is the first place it does. The navigation is put to the
// core there: a refused one ends before anything of it is shown (what was
// requested so far, a page of the shell's own scheme or a GET to the bridge
// scheme, has no effect of its own).
bool navigation_allowed(WebviewRec* rec, WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return true;
  PlatformDelegate* d = rec->platform->delegate();
  const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
  if (d == nullptr || uri == nullptr) return false;
  Navigation navigation;
  navigation.url = uri;
  navigation.frame = FrameKind::Main;
  navigation.back_forward = !rec->back_forward_to.empty() && rec->back_forward_to == navigation.url;
  rec->back_forward_to.clear();
  return d->navigation_requested(rec->id, navigation);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      if (!rec->policy.allow_new_windows) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Remembered for the response, where the frame is named.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        rec->back_forward_to = uri != nullptr ? uri : "";
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Without download handling a response the view cannot show is dropped, not saved.
      if (!navigation_allowed(rec, response) ||
          (!rec->policy.allow_downloads &&
           !webkit_response_policy_decision_is_mime_type_supported(response))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // new windows are never opened by the view itself
}

// Camera and microphone. WebKitGTK names neither the frame nor the origin of
// the document that asks; with the web-process extension loaded no subframe
// can ask at all (it removes the capture functions from every subframe
// before its scripts run), so the request is the main frame's, and the core
// judges it by the page that frame shows. Other permission requests are left
// to the engine, which denies them.
gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  PlatformDelegate* d = rec->platform->delegate();
  RequestingDocument requester;
  requester.frame = rec->platform->has_web_extension() ? FrameKind::Main : FrameKind::Unknown;
  if (rec->policy.media_capture && d != nullptr && d->media_capture_requested(rec->id, requester)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// The open panel's answer: the chosen files, or none.
struct OpenPanelAnswer {
  GtkPlatform* platform;
  WebviewId webview;
};

void on_open_panel_response(GtkNativeDialog*, int response, gpointer data) {
  auto* answer = static_cast<OpenPanelAnswer*>(data);
  WebviewRec* rec = answer->platform->find_webview(answer->webview);
  if (rec == nullptr || !rec->file_request) return;
  auto chooser = std::move(rec->file_chooser);
  auto request = std::move(rec->file_request);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser.get()));
    for (guint i = 0, n = g_list_model_get_n_items(files); i < n; ++i) {
      auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
      if (char* path = g_file_get_path(file)) {
        paths.emplace_back(path);
        g_free(path);
      }
      g_object_unref(file);
    }
    g_object_unref(files);
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request.get());
  } else {
    std::vector<const char*> list;
    for (const auto& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request.get(), list.data());
  }
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser.get()));
}

// A file input's open panel, for the documents the core allows; WebKitGTK
// names no frame or origin for it. GTK's file chooser, answered by a signal
// and not modal (GTK hands a modal dialog's parent's close requests to the
// dialog, so the engine's own panel keeps the window from closing while it
// is up); one at a time for a web view.
gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  PlatformDelegate* d = rec->platform->delegate();
  WindowRec* win = rec->platform->find_window(rec->window);
  if (d == nullptr || win == nullptr || rec->file_chooser ||
      !d->file_chooser_requested(rec->id, RequestingDocument{})) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  const bool several = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
  // GtkFileChooser gives way to GtkFileDialog from GTK 4.10 on.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  rec->file_chooser = Ref<GtkFileChooserNative>(gtk_file_chooser_native_new(
      several ? "Select Files" : "Select File", win->window, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  auto* chooser = rec->file_chooser.get();
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), several ? TRUE : FALSE);
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), FALSE);
  rec->file_request = Ref<WebKitFileChooserRequest>::retain(request);
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(&on_open_panel_response), new OpenPanelAnswer{rec->platform, rec->id},
      [](gpointer answer, GClosure*) { delete static_cast<OpenPanelAnswer*>(answer); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

// Credentials: the engine's own dialog, or the challenge cancelled.
gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  PlatformDelegate* d = rec->platform->delegate();
  CredentialChallenge challenge;
  challenge.proxy = webkit_authentication_request_is_for_proxy(request) != FALSE;
  if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
    const char* protocol = webkit_security_origin_get_protocol(origin);
    const char* host = webkit_security_origin_get_host(origin);
    challenge.origin = DocumentOrigin{protocol != nullptr ? protocol : "", host != nullptr ? host : "",
                                      static_cast<int>(webkit_security_origin_get_port(origin))};
    webkit_security_origin_unref(origin);
  }
  if (d != nullptr && d->credentials_requested(rec->id, challenge)) return FALSE;  // the engine's dialog
  webkit_authentication_request_cancel(request);
  return TRUE;
}

// A page's own print(), from any frame: the engine's print dialog (which holds
// the loop until it is answered) never opens; printing is the print change's.
gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  return static_cast<WebviewRec*>(data)->policy.engine_print_dialog ? FALSE : TRUE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  if (!rec->policy.silent_script_dialogs) return FALSE;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);  // leaving is never held up
      break;
    default:
      break;  // alert returns; an unanswered prompt gives null
  }
  return TRUE;
}

// The main frame's loads only. COMMITTED comes for every new document (a
// back-forward cache restore included) and never for a same-document
// navigation, which changes only the view's address.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  PlatformDelegate* d = rec->platform->delegate();
  if (d == nullptr) return;
  // The view may have no address yet; a std::string must not be built from a null pointer, so that
  // case becomes an empty string.
  const char* uri = webkit_web_view_get_uri(view);
  const std::string url = uri != nullptr ? uri : "";
  // Started and redirected events are passed over: the delegate hears only of the commit and the
  // end of a load.
  if (event == WEBKIT_LOAD_COMMITTED) d->page_load(rec->id, LoadEvent::Committed, url);
  if (event == WEBKIT_LOAD_FINISHED) d->page_load(rec->id, LoadEvent::Finished, url);
}

// The content process ended: its pending scheme requests went with it.
void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  // The requests are dropped before the delegate is told. An answer that a responder gives later
  // finds no entry for its token in finish_scheme_request and is ignored.
  rec->platform->drop_requests_of(rec->id);
  // Crashed is the fallback for every reason that the two tests below do not recognise.
  ContentEnd end = ContentEnd::Crashed;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) end = ContentEnd::MemoryLimit;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) end = ContentEnd::Requested;
  if (PlatformDelegate* d = rec->platform->delegate()) d->content_process_ended(rec->id, end);
}

// Main-frame loads only (subframes and resources never emit it); an HTTP
// error status is a page, not a failure. TRUE keeps the engine's error page away.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  PlatformDelegate* d = rec->platform->delegate();
  if (d == nullptr) return FALSE;
  LoadFailure failure;
  failure.url = failing_uri != nullptr ? failing_uri : "";
  failure.kind = load_failure_kind(error);
  failure.message = error != nullptr && error->message != nullptr ? error->message : "";
  // The delegate's answer decides what the user sees: true means it deals with the failure itself,
  // false leaves the engine's error page in place.
  return d->load_failed(rec->id, failure) ? TRUE : FALSE;
}

gboolean on_load_failed_tls(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags errors,
                            gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  PlatformDelegate* d = rec->platform->delegate();
  if (d == nullptr) return FALSE;
  LoadFailure failure;
  failure.url = failing_uri != nullptr ? failing_uri : "";
  failure.kind = LoadFailureKind::Certificate;
  failure.message = certificate_problem(errors);
  return d->load_failed(rec->id, failure) ? TRUE : FALSE;
}

void on_title(GObject*, GParamSpec*, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  WindowRec* win = rec->platform->find_window(rec->window);
  const char* title = webkit_web_view_get_title(rec->view);
  // A page without a title leaves the window's last title standing. The record and the GTK window
  // are changed together so that they stay equal.
  if (win == nullptr || title == nullptr) return;
  win->title = title;
  gtk_window_set_title(win->window, title);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  if (webext::kPostedMessage != webkit_user_message_get_name(message)) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(webext::kPostedMessageSignature)))
    return TRUE;
  gboolean main_frame = FALSE;
  gboolean current = FALSE;
  const char* scheme = nullptr;
  const char* host = nullptr;
  gint32 port = -1;
  const char* frame_url = nullptr;
  const char* text = nullptr;
  g_variant_get(params, "(bb&s&si&s&s)", &main_frame, &current, &scheme, &host, &port, &frame_url, &text);
  PostingDocument poster;
  poster.main_frame = main_frame != FALSE;
  poster.current = current != FALSE;
  if (*scheme != '\0') poster.origin = DocumentOrigin{scheme, host, port};
  poster.frame_url = frame_url;
  if (PlatformDelegate* d = rec->platform->delegate()) d->script_message(rec->id, poster, text);
  return TRUE;
}

void on_view_destroy(GtkWidget*, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  // This call frees `rec`, so nothing may use it afterwards.
  rec->platform->webview_gone(rec);
}

// ---- side buttons

gboolean on_pointer_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  if (!rec->policy.intercept_side_buttons) return FALSE;
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE) return FALSE;
  // GDK numbers the back button 8 and the forward button 9, while the DOM calls them 3 and 4.
  // Other buttons return FALSE and reach the view untouched.
  const guint native_button = gdk_button_event_get_button(event);
  if (native_button != 8 && native_button != 9) return FALSE;

  SideButtonEvent ev;
  ev.button = native_button == 8 ? 3 : 4;
  ev.pressed = type == GDK_BUTTON_PRESS;
  // GDK's modifier state has no bits for buttons 8 and 9, so `side_held` keeps them between
  // events. Pressing back gives 8, pressing forward as well gives 24, and releasing back leaves
  // 16.
  const int bit = native_button == 8 ? 8 : 16;  // DOM "buttons": back 8, forward 16
  if (ev.pressed) {
    rec->side_held |= bit;
  } else {
    rec->side_held &= ~bit;
  }

  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
  double sx = 0, sy = 0;
  gdk_event_get_position(event, &sx, &sy);
  GtkNative* native = gtk_widget_get_native(widget);
  double tx = 0, ty = 0;
  gtk_native_get_surface_transform(native, &tx, &ty);
  // The event's position is relative to the surface, which can include space around the window
  // such as a client-side shadow. Taking off the surface transform gives window coordinates, which
  // are then moved into the view's. With a position of (130, 90), a transform of (10, 10) and a
  // view 30 below the window's top, the result is (120, 50).
  double vx = sx - tx, vy = sy - ty;
  gtk_widget_translate_coordinates(GTK_WIDGET(native), widget, sx - tx, sy - ty, &vx, &vy);
  ev.position = {vx, vy};

  const GdkModifierType state = gdk_event_get_modifier_state(event);
  int buttons = rec->side_held;
  // The DOM and GDK order the buttons differently: GDK's button 3 (right) is DOM bit 2 and GDK's
  // button 2 (middle) is DOM bit 4. Back held together with the left button gives 8 + 1 = 9.
  if ((state & GDK_BUTTON1_MASK) != 0) buttons |= 1;
  if ((state & GDK_BUTTON3_MASK) != 0) buttons |= 2;
  if ((state & GDK_BUTTON2_MASK) != 0) buttons |= 4;
  ev.buttons = buttons;
  ev.ctrl = (state & GDK_CONTROL_MASK) != 0;
  ev.shift = (state & GDK_SHIFT_MASK) != 0;
  ev.alt = (state & GDK_ALT_MASK) != 0;
  ev.meta = (state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0;

  if (ev.pressed) {
    // These values stand in if the settings read below writes nothing.
    int double_time = 400, double_distance = 5;
    g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &double_time,
                 "gtk-double-click-distance", &double_distance, nullptr);
    const guint32 time = gdk_event_get_time(event);
    // A press repeats the last one if the button is the same and it is near enough in time and in
    // both directions. The unsigned subtraction stays right when the 32-bit millisecond clock
    // wraps: a last press at 4294967196 and a new one at 100 are 200 ms apart.
    const bool repeat = rec->last_press_button == ev.button &&
                        time - rec->last_press_time <= static_cast<guint32>(double_time) &&
                        std::abs(vx - rec->last_press_x) <= double_distance &&
                        std::abs(vy - rec->last_press_y) <= double_distance;
    // Each press is compared with the one just before it, so the count keeps growing: three quick
    // presses give 1, 2, 3. A different button, a pause or a larger move starts again at 1.
    rec->click_count = repeat ? rec->click_count + 1 : 1;
    rec->last_press_button = ev.button;
    rec->last_press_time = time;
    rec->last_press_x = vx;
    rec->last_press_y = vy;
  }
  // A release carries the count of the press before it. The lower bound covers a release that
  // arrives before this view has seen any press.
  ev.click_count = std::max(rec->click_count, 1);

  if (WindowRec* win = rec->platform->find_window(rec->window)) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (auto pos = x11::outer_position(display, win->xid)) {
      // The X server counts device pixels while the event uses logical ones: an outer position of
      // 300 at scale 2 becomes 150. Without a position the origin keeps its default.
      const double scale = static_cast<double>(gtk_widget_get_scale_factor(widget));
      ev.window_screen_origin = {pos->x / scale, pos->y / scale};
    }
  }
  if (PlatformDelegate* d = rec->platform->delegate()) d->side_button(rec->id, ev);
  return TRUE;  // the view never sees them, so it does not navigate by itself
}

// ---- file drags

struct DragRead {
  GtkPlatform* platform;
  // The id is kept instead of a WebviewRec pointer because the view may be destroyed while the
  // read is running; the record is looked up again when it ends.
  WebviewId id;
  // The view's drag number when the read began. A different number at the end means that a newer
  // drag has started and this result is stale.
  std::uint64_t serial;
  DragKind kind;
  LogicalPosition position;
  GdkDrop* drop;  // held
};

// Halves round away from zero: 10.4 becomes 10 and 10.5 becomes 11.
LogicalPosition whole_points(double x, double y) { return {std::round(x), std::round(y)}; }

std::vector<std::string> paths_of(const GValue* value) {
  std::vector<std::string> paths;
  // A failed read arrives here as a null value and gives an empty list, so the drag is still
  // reported, only without paths.
  if (value == nullptr || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return paths;
  auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
  GSList* files = list != nullptr ? gdk_file_list_get_files(list) : nullptr;
  for (GSList* l = files; l != nullptr; l = l->next) {
    // A file without a local path, such as one on a remote location, yields null and is skipped,
    // so the result can be shorter than the list dragged.
    char* path = g_file_get_path(G_FILE(l->data));
    if (path != nullptr) paths.emplace_back(path);
    g_free(path);
  }
  // Only the list's links belong to us; the GFile objects still belong to the file list.
  g_slist_free(files);
  return paths;
}

void report_drag(WebviewRec* rec, DragKind kind, std::vector<std::string> paths, LogicalPosition position) {
  PlatformDelegate* d = rec->platform->delegate();
  if (d == nullptr) return;
  DragEvent ev;
  ev.kind = kind;
  ev.paths = std::move(paths);
  ev.position = position;
  d->file_drag(rec->id, ev);
}

void finish_drag_read(DragRead* read, std::vector<std::string> paths) {
  WebviewRec* rec = read->platform->find_webview(read->id);
  // A vanished view or a newer drag suppresses the reports only. The drop must still be finished,
  // and the reference and `read` released, on every path.
  if (rec != nullptr && rec->drag_serial == read->serial) {
    // The drag may have left, or its drop may already have been reported, while the paths were
    // being read; `drag_active` is then false and a late Enter is discarded.
    if (read->kind == DragKind::Enter && rec->drag_active) {
      rec->drag_entered = true;
      report_drag(rec, DragKind::Enter, std::move(paths), read->position);
      // Motion that arrived before the paths was held back, so the delegate sees Enter first and
      // then one Over with the latest position.
      if (rec->pending_over) {
        report_drag(rec, DragKind::Over, {}, *rec->pending_over);
        rec->pending_over.reset();
      }
    } else if (read->kind == DragKind::Drop) {
      // The drop's read can end before the enter's read, or a leave may already have closed the
      // drag. Enter is then supplied here so that a Drop always follows one. The paths are copied
      // because the Drop below needs them too.
      if (!rec->drag_entered) report_drag(rec, DragKind::Enter, paths, read->position);
      report_drag(rec, DragKind::Drop, std::move(paths), read->position);
      rec->drag_entered = false;
      rec->drag_active = false;
      rec->dropping = false;
    }
  }
  // GDK requires every accepted drop to be finished, otherwise the source keeps waiting. Answering
  // with copy tells the source that it must not remove its files.
  if (read->kind == DragKind::Drop) gdk_drop_finish(read->drop, GDK_ACTION_COPY);
  g_object_unref(read->drop);
  delete read;
}

void read_paths(DragRead* read) {
  // A drag without files, such as selected text, is completed at once with no paths. This happens
  // inside the caller's call, so callers have to set the record's drag state before they call and
  // must not use `read` afterwards.
  GdkContentFormats* formats = gdk_drop_get_formats(read->drop);
  if (!gdk_content_formats_contain_gtype(formats, GDK_TYPE_FILE_LIST)) {
    finish_drag_read(read, {});
    return;
  }
  gdk_drop_read_value_async(
      read->drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        // The value still belongs to the drop, so paths_of copies the strings out before
        // finish_drag_read gives up the reference.
        const GValue* value = gdk_drop_read_value_finish(GDK_DROP(source), result, &error);
        if (error != nullptr) g_error_free(error);
        finish_drag_read(static_cast<DragRead*>(data), paths_of(value));
      },
      read);
}

gboolean on_drag_accept(GtkDropTargetAsync*, GdkDrop*, gpointer data) {
  // Refusing here keeps the whole drag away from this target, so none of the handlers below run
  // for a view without the policy.
  return static_cast<WebviewRec*>(data)->policy.take_file_drags ? TRUE : FALSE;
}

GdkDragAction on_drag_enter(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  rec->drag_serial++;
  rec->drag_active = true;
  rec->dropping = false;
  rec->drag_entered = false;
  rec->pending_over.reset();
  read_paths(new DragRead{rec->platform, rec->id, rec->drag_serial, DragKind::Enter, whole_points(x, y),
                          GDK_DROP(g_object_ref(drop))});
  return GDK_ACTION_COPY;
}

GdkDragAction on_drag_motion(GtkDropTargetAsync*, GdkDrop*, double x, double y, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  if (rec->drag_entered) {
    report_drag(rec, DragKind::Over, {}, whole_points(x, y));
  } else {
    // Each motion replaces the one before, so only the last position is reported once Enter has
    // gone out.
    rec->pending_over = whole_points(x, y);
  }
  return GDK_ACTION_COPY;
}

void on_drag_leave(GtkDropTargetAsync*, GdkDrop*, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  // GTK also sends a leave around the drop; the drop itself ends the drag.
  if (!rec->drag_active || rec->dropping) return;
  // The task takes the number and the id by value, because the record may be gone or in a new drag
  // by the time it runs.
  const std::uint64_t serial = rec->drag_serial;
  GtkPlatform* platform = rec->platform;
  const WebviewId id = rec->id;
  // Decide on the next turn: a drop that follows this leave at once cancels it.
  platform->queue()->post([platform, id, serial] {
    WebviewRec* r = platform->find_webview(id);
    if (r == nullptr || r->drag_serial != serial || !r->drag_active || r->dropping) return;
    // Leave is reported only if Enter was. When the paths are still being read, clearing
    // `drag_active` makes finish_drag_read discard that Enter, so the delegate sees neither.
    const bool entered = r->drag_entered;
    r->drag_active = false;
    r->drag_entered = false;
    r->pending_over.reset();
    if (entered) report_drag(r, DragKind::Leave, {}, {});
  });
}

gboolean on_drag_drop(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer data) {
  auto* rec = static_cast<WebviewRec*>(data);
  rec->drag_active = true;
  rec->dropping = true;  // a leave queued just before must not report
  read_paths(new DragRead{rec->platform, rec->id, rec->drag_serial, DragKind::Drop, whole_points(x, y),
                          GDK_DROP(g_object_ref(drop))});
  return TRUE;  // the page never receives a native drop
}

// An <a download> skips the response policy: downloads are stopped here.
void on_session_download(WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
  auto* p = static_cast<GtkPlatform*>(self);
  // One session serves several views, so the policy is looked up for each download. A download
  // without a known view is cancelled.
  WebKitWebView* view = webkit_download_get_web_view(download);
  WebviewRec* rec = view != nullptr ? p->find_webview(view) : nullptr;
  if (rec == nullptr || !rec->policy.allow_downloads) webkit_download_cancel(download);
}

}  // namespace

// The table's codes are GLib's and WebKit's.
static_assert(static_cast<int>(glib::IoError::PermissionDenied) == G_IO_ERROR_PERMISSION_DENIED);
static_assert(static_cast<int>(glib::IoError::Cancelled) == G_IO_ERROR_CANCELLED);
static_assert(static_cast<int>(glib::IoError::TimedOut) == G_IO_ERROR_TIMED_OUT);
static_assert(static_cast<int>(glib::IoError::HostNotFound) == G_IO_ERROR_HOST_NOT_FOUND);
static_assert(static_cast<int>(glib::IoError::PartialInput) == G_IO_ERROR_PARTIAL_INPUT);
static_assert(static_cast<int>(glib::IoError::HostUnreachable) == G_IO_ERROR_HOST_UNREACHABLE);
static_assert(static_cast<int>(glib::IoError::NetworkUnreachable) == G_IO_ERROR_NETWORK_UNREACHABLE);
static_assert(static_cast<int>(glib::IoError::ConnectionRefused) == G_IO_ERROR_CONNECTION_REFUSED);
static_assert(static_cast<int>(glib::IoError::ProxyFailed) == G_IO_ERROR_PROXY_FAILED);
static_assert(static_cast<int>(glib::IoError::ProxyAuthFailed) == G_IO_ERROR_PROXY_AUTH_FAILED);
static_assert(static_cast<int>(glib::IoError::ProxyNeedAuth) == G_IO_ERROR_PROXY_NEED_AUTH);
static_assert(static_cast<int>(glib::IoError::ProxyNotAllowed) == G_IO_ERROR_PROXY_NOT_ALLOWED);
static_assert(static_cast<int>(glib::IoError::ConnectionClosed) == G_IO_ERROR_CONNECTION_CLOSED);
static_assert(static_cast<int>(glib::IoError::ConnectionClosed) == G_IO_ERROR_BROKEN_PIPE);
static_assert(static_cast<int>(glib::IoError::NotConnected) == G_IO_ERROR_NOT_CONNECTED);
static_assert(static_cast<int>(glib::TlsError::Unavailable) == G_TLS_ERROR_UNAVAILABLE);
static_assert(static_cast<int>(glib::TlsError::Misc) == G_TLS_ERROR_MISC);
static_assert(static_cast<int>(glib::TlsError::BadCertificate) == G_TLS_ERROR_BAD_CERTIFICATE);
static_assert(static_cast<int>(glib::TlsError::NotTls) == G_TLS_ERROR_NOT_TLS);
static_assert(static_cast<int>(glib::TlsError::Handshake) == G_TLS_ERROR_HANDSHAKE);
static_assert(static_cast<int>(glib::TlsError::CertificateRequired) == G_TLS_ERROR_CERTIFICATE_REQUIRED);
static_assert(static_cast<int>(glib::TlsError::Eof) == G_TLS_ERROR_EOF);
static_assert(static_cast<int>(glib::TlsError::InappropriateFallback) == G_TLS_ERROR_INAPPROPRIATE_FALLBACK);
static_assert(static_cast<int>(glib::TlsError::BadCertificatePassword) ==
              G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD);
static_assert(static_cast<int>(glib::ResolverError::NotFound) == G_RESOLVER_ERROR_NOT_FOUND);
static_assert(static_cast<int>(glib::ResolverError::TemporaryFailure) == G_RESOLVER_ERROR_TEMPORARY_FAILURE);
static_assert(static_cast<int>(glib::ResolverError::Internal) == G_RESOLVER_ERROR_INTERNAL);
static_assert(static_cast<int>(glib::WebkitNetworkError::Transport) == WEBKIT_NETWORK_ERROR_TRANSPORT);
static_assert(static_cast<int>(glib::WebkitNetworkError::UnknownProtocol) ==
              WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL);
static_assert(static_cast<int>(glib::WebkitNetworkError::Cancelled) == WEBKIT_NETWORK_ERROR_CANCELLED);
static_assert(static_cast<int>(glib::WebkitNetworkError::FileDoesNotExist) ==
              WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST);
static_assert(static_cast<int>(glib::WebkitNetworkError::Failed) == WEBKIT_NETWORK_ERROR_FAILED);

LoadFailureKind load_failure_kind(const GError* error) {
  if (error == nullptr) return LoadFailureKind::Other;
  const char* domain = g_quark_to_string(error->domain);
  return glib::load_failure_kind(domain != nullptr ? domain : "", error->code);
}

std::string certificate_problem(GTlsCertificateFlags flags) {
  // Several flags can be set at once and the first match wins, so the order is the priority: a
  // certificate that is both expired and from an unknown authority is reported as the latter.
  if ((flags & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0)
    return "The certificate is not signed by a known authority.";
  if ((flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0)
    return "The certificate does not belong to this address.";
  if ((flags & G_TLS_CERTIFICATE_EXPIRED) != 0) return "The certificate has expired.";
  if ((flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) != 0) return "The certificate is not valid yet.";
  if ((flags & G_TLS_CERTIFICATE_REVOKED) != 0) return "The certificate has been revoked.";
  if ((flags & G_TLS_CERTIFICATE_INSECURE) != 0) return "The certificate uses an insecure algorithm.";
  return "The certificate could not be verified.";
}

// WebKitGTK keeps website data in folders: the default store under the
// user's data folder, a named store in a folder of its own beside it.
std::filesystem::path GtkPlatform::store_folder(const DataStore& store) const {
  const std::filesystem::path default_folder = user_data_dir() / options_.application_id;
  // A folder given by path is used as it stands, without the application identifier.
  if (const auto* folder = std::get_if<DataStoreFolder>(&store)) return folder->path;
  if (const auto* named = std::get_if<DataStoreIdentifier>(&store)) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    // Each byte gives two digits, high half first, so 0xa3 becomes "a3" and a small value such as
    // 5 keeps its zero as "05". The name's length therefore depends only on the number of bytes.
    for (std::uint8_t b : named->bytes) {
      name += kHex[b >> 4];
      name += kHex[b & 15];
    }
    return default_folder / "stores" / name;
  }
  return default_folder;
}

void GtkPlatform::ensure_web_context() {
  if (context_ready_) return;
  context_ready_ = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  // The extension that carries the message handler must be known before the
  // first web process starts. WebKit makes the folder visible inside the web
  // process's sandbox itself; adding it again would be redundant, and
  // webkit_web_context_add_path_to_sandbox crashes when the home folder does
  // not exist.
  const std::string dir = extension_dir(options_.web_extension_dir).string();
  web_extension_ = !dir.empty();
  if (web_extension_) webkit_web_context_set_web_process_extensions_directory(context, dir.c_str());
  // The extension drops posts without the run's key before they cross to this
  // process (without a key it forwards none). The key is already in the web
  // process, in the bootstrap; it travels on WebKit's own channel.
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      context, g_variant_new(webext::kInitializationSignature, invoke_key_.c_str()));
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const std::string& scheme : schemes_) {
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_scheme_request, this, nullptr);
    // Secure: pages on it are secure contexts. CORS-enabled: fetch with CORS
    // works to and from it. (WebKitGTK 2.50 lets our pages and http://127.0.0.1
    // pages fetch it even without either; both say what the scheme is.) Never
    // "local": fetch to a local scheme fails.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
}

void GtkPlatform::register_schemes(std::span<const std::string> schemes) {
  for (const std::string& s : schemes) schemes_.push_back(s);
  if (context_ready_) {
    // Late registration: apply to the running context as well.
    WebKitWebContext* context = webkit_web_context_get_default();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const std::string& scheme : schemes) {
      webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_scheme_request, this, nullptr);
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
  }
}

Result<WebviewId> GtkPlatform::create_webview(WindowId window, const WebviewSpec& options) {
  WindowRec* win = find_window(window);
  if (win == nullptr || win->destroying) return err("window not found");
  ensure_web_context();

  WebKitNetworkSession* session = nullptr;
  if (options.incognito) {
    if (!ephemeral_session_) {
      ephemeral_session_ = Ref<WebKitNetworkSession>(webkit_network_session_new_ephemeral());
      connect(ephemeral_session_.get(), "download-started", &on_session_download, this);
    }
    session = ephemeral_session_.get();
  } else {
    const std::filesystem::path base = store_folder(options.data_store);
    Ref<WebKitNetworkSession>& slot = sessions_[base.string()];
    if (!slot) {
      const std::string data = (base / "data").string();
      const std::string cache = (base / "cache").string();
      std::error_code ec;
      std::filesystem::create_directories(base / "data", ec);
      slot = Ref<WebKitNetworkSession>(webkit_network_session_new(data.c_str(), cache.c_str()));
      // Cookies survive a restart only with a persistent cookie store.
      const std::string cookies = (base / "data" / "cookies.sqlite").string();
      webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(slot.get()),
                                                   cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
      connect(slot.get(), "download-started", &on_session_download, this);
    }
    session = slot.get();
  }

  const WebviewPolicy& policy = options.policy;
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(
      settings, "enable-developer-extras", policy.developer_tools ? TRUE : FALSE, "enable-tabs-to-links",
      policy.tab_focuses_links ? TRUE : FALSE, "enable-javascript", policy.javascript ? TRUE : FALSE,
      "enable-back-forward-navigation-gestures", policy.swipe_navigation ? TRUE : FALSE,
      "enable-media-stream", policy.media_capture ? TRUE : FALSE, "enable-mock-capture-devices",
      options_.mock_capture_devices ? TRUE : FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-write-console-messages-to-stdout", options_.console_to_stdout ? TRUE : FALSE, nullptr);
  if (options.user_agent) webkit_settings_set_user_agent(settings, options.user_agent->c_str());

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  for (const UserScript& s : options.user_scripts) {
    WebKitUserScript* script = webkit_user_script_new(
        s.source.c_str(),
        s.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            webkit_web_context_get_default(), "network-session", session,
                                            "settings", settings, "user-content-manager", ucm, nullptr));
  g_object_unref(settings);
  g_object_unref(ucm);
  if (options.background) {
    const GdkRGBA color = to_gdk(*options.background);
    webkit_web_view_set_background_color(view, &color);
  }

  auto rec = std::make_unique<WebviewRec>();
  rec->platform = this;
  rec->id = WebviewId{next_id_++};
  rec->window = window;
  rec->view = view;
  rec->policy = policy;
  WebviewRec* r = rec.get();

  connect(view, "decide-policy", &on_decide_policy, r);
  connect(view, "create", &on_create, r);
  connect(view, "permission-request", &on_permission, r);
  connect(view, "run-file-chooser", &on_file_chooser, r);
  connect(view, "authenticate", &on_authenticate, r);
  connect(view, "print", &on_print, r);
  connect(view, "script-dialog", &on_script_dialog, r);
  connect(view, "load-changed", &on_load_changed, r);
  connect(view, "load-failed", &on_load_failed, r);
  connect(view, "load-failed-with-tls-errors", &on_load_failed_tls, r);
  connect(view, "web-process-terminated", &on_process_terminated, r);
  connect(view, "user-message-received", &on_user_message, r);
  connect(view, "destroy", &on_view_destroy, r);
  if (policy.follow_page_title) connect(view, "notify::title", &on_title, r);

  GtkEventController* pointer = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
  connect(pointer, "event", &on_pointer_event, r);
  gtk_widget_add_controller(GTK_WIDGET(view), pointer);

  // Every drag over the view is ours (any format); the page sees none of them.
  // GTK hands drag crossings to every drop target of the widget whatever its
  // phase, so WebKit's own drop target is silenced (its handlers blocked, no
  // phase) rather than outrun; it stays in place for WebKit's own use.
  if (policy.take_file_drags) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view));
    for (guint i = 0, n = g_list_model_get_n_items(controllers); i < n; ++i) {
      auto* c = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
      if (GTK_IS_DROP_TARGET_ASYNC(c) || GTK_IS_DROP_TARGET(c)) {
        for (const char* name :
             {"accept", "enter", "drag-enter", "motion", "drag-motion", "leave", "drag-leave", "drop"}) {
          const guint signal = g_signal_lookup(name, G_OBJECT_TYPE(c));
          if (signal != 0)
            g_signal_handlers_block_matched(c, G_SIGNAL_MATCH_ID, signal, 0, nullptr, nullptr, nullptr);
        }
        gtk_event_controller_set_propagation_phase(c, GTK_PHASE_NONE);
      }
      g_object_unref(c);
    }
    g_object_unref(controllers);
  }
  GtkDropTargetAsync* drop = gtk_drop_target_async_new(nullptr, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
  connect(drop, "accept", &on_drag_accept, r);
  connect(drop, "drag-enter", &on_drag_enter, r);
  connect(drop, "drag-motion", &on_drag_motion, r);
  connect(drop, "drag-leave", &on_drag_leave, r);
  connect(drop, "drop", &on_drag_drop, r);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(drop));

  gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
  if (win->webview == nullptr) {
    win->webview = view;
    gtk_overlay_set_child(GTK_OVERLAY(win->content), GTK_WIDGET(view));
  } else {
    gtk_overlay_add_overlay(GTK_OVERLAY(win->content), GTK_WIDGET(view));
  }
  const WebviewId id = rec->id;
  webviews_.emplace(static_cast<std::uint64_t>(id), std::move(rec));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  webkit_web_view_load_uri(view, options.url.c_str());
  return id;
}

void GtkPlatform::webview_gone(WebviewRec* rec) {
  const WebviewId id = rec->id;
  g_signal_handlers_disconnect_by_data(rec->view, rec);
  if (rec->print_dialog != nullptr) gtk_window_destroy(GTK_WINDOW(rec->print_dialog));
  if (auto chooser = std::move(rec->file_chooser)) {
    auto request = std::move(rec->file_request);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser.get()));
    webkit_file_chooser_request_cancel(request.get());
  }
  if (WindowRec* win = find_window(rec->window)) {
    if (win->webview == rec->view) win->webview = nullptr;
  }
  drop_requests_of(id);
  webviews_.erase(static_cast<std::uint64_t>(id));
}

void GtkPlatform::load_url(WebviewId id, const std::string& url) {
  // An unknown id, such as that of a view already destroyed, is ignored without an error.
  if (WebviewRec* rec = find_webview(id)) webkit_web_view_load_uri(rec->view, url.c_str());
}

// Alternate content: it takes the failed page's history entry and address.
void GtkPlatform::show_error_page(WebviewId id, const std::string& html, const std::string& url) {
  if (WebviewRec* rec = find_webview(id))
    webkit_web_view_load_alternate_html(rec->view, html.c_str(), url.c_str(), nullptr);
}

void GtkPlatform::evaluate_script(WebviewId id, std::string script) {
  WebviewRec* rec = find_webview(id);
  if (rec == nullptr) return;
  webkit_web_view_evaluate_javascript(rec->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

Rect GtkPlatform::webview_bounds(WebviewId id) const {
  const WebviewRec* rec = find_webview(id);
  if (rec == nullptr) return {};
  const WindowRec* win = find_window(rec->window);
  if (win == nullptr) return {};
  graphene_rect_t r{};
  if (gtk_widget_compute_bounds(GTK_WIDGET(rec->view), win->content, &r))
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
  const LogicalSize size = inner_size(rec->window);  // not laid out yet: it will fill the content
  return {0, 0, size.width, size.height};
}

}  // namespace morvel::platform::gtk
