// The GTK backend's event loop, the main queue's wake-up, signal handling and tables.
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <system_error>

#include "shell/platform/gtk/gtk_internal.hpp"

namespace morvel::platform {

std::unique_ptr<Platform> make_gtk_platform(GtkPlatformOptions options) {
  return std::make_unique<gtk::GtkPlatform>(std::move(options));
}

}  // namespace morvel::platform

namespace morvel::platform::gtk {

// ---------------------------------------------------------------- the main queue's source

namespace {

// Ready only when its ready time says so: the queue's wake-up sets it (from
// any thread: that is thread-safe and wakes the main context); each dispatch
// clears it before the queue is drained.
gboolean queue_dispatch(GSource* source, GSourceFunc callback, gpointer data) {
  g_source_set_ready_time(source, -1);
  return callback != nullptr ? callback(data) : G_SOURCE_CONTINUE;
}
GSourceFuncs queue_source_funcs = {nullptr, nullptr, queue_dispatch, nullptr, nullptr, nullptr};

}  // namespace

// ---------------------------------------------------------------- platform

GtkPlatform::GtkPlatform(GtkPlatformOptions options)
    : options_(std::move(options)),
      main_thread_(std::this_thread::get_id()),
      queue_(std::make_shared<MainQueue>()),
      queue_source_(g_source_new(&queue_source_funcs, sizeof(GSource))),
      shortcuts_(g_list_store_new(GTK_TYPE_SHORTCUT)),
      text_shortcuts_(g_list_store_new(GTK_TYPE_SHORTCUT)) {
  // Not unique until the core registers the process as the user's instance
  // (register_instance): a platform that is only run shares nothing with
  // other processes of the same id.
  app_ = gtk_application_new(options_.application_id.empty() ? nullptr : options_.application_id.c_str(),
                             G_APPLICATION_NON_UNIQUE);
  queue_->set_wake([source = queue_source_] { g_source_set_ready_time(source, 0); });
  g_source_set_callback(
      queue_source_,
      [](gpointer queue) -> gboolean {
        static_cast<MainQueue*>(queue)->drain();
        return G_SOURCE_CONTINUE;
      },
      queue_.get(), nullptr);
  g_source_set_priority(queue_source_, G_PRIORITY_DEFAULT);
  g_source_set_ready_time(queue_source_, -1);
  connect(
      app_, "startup",
      +[](GApplication* app, gpointer self) {
        // The loop belongs to the core: it ends with `stop`, not with the last window.
        g_application_hold(app);
        auto* p = static_cast<GtkPlatform*>(self);
        p->x11_ = x11::is_x11(gdk_display_get_default());
        if (p->deferred_menu_) {
          const MenuSnapshot menu = std::move(*p->deferred_menu_);
          p->deferred_menu_.reset();
          p->set_application_menu(&menu);
        }
      },
      this);
  connect(
      app_, "activate",
      +[](GApplication*, gpointer self) {
        auto* p = static_cast<GtkPlatform*>(self);
        // After launch, each activation is a later launch that handed over.
        if (p->launched_) return p->reopened();
        p->launched_ = true;
        if (p->delegate_ != nullptr) p->delegate_->launched();
        // Tasks posted before the loop ran wait until launch has been reported.
        p->queue_->start();
      },
      this);
}

GtkPlatform::~GtkPlatform() {
  queue_->end();
  g_source_destroy(queue_source_);
  g_source_unref(queue_source_);
  if (about_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(about_), reinterpret_cast<gpointer*>(&about_));
    gtk_window_destroy(std::exchange(about_, nullptr));
  }
  if (popover_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(popover_), reinterpret_cast<gpointer*>(&popover_));
    g_signal_handlers_disconnect_by_data(popover_, this);
    popover_ = nullptr;
  }
  for (auto& [id, rec] : webviews_) g_signal_handlers_disconnect_by_data(rec->view, rec.get());
  for (auto& [id, rec] : windows_) {
    g_signal_handlers_disconnect_by_data(rec->window, rec.get());
    if (rec->frame_handler != 0) {
      if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(rec->window)))
        g_signal_handler_disconnect(clock, rec->frame_handler);
    }
  }
  pending_.clear();
  for (const auto& [id, source] : timers_) g_source_remove(source);
  timers_.clear();
  if (network_watch_ != 0) g_signal_handler_disconnect(g_network_monitor_get_default(), network_watch_);
  if (configure_watch_ != 0) g_signal_handler_disconnect(display_watched_, configure_watch_);
  if (settings_watched_ != nullptr) g_signal_handlers_disconnect_by_data(settings_watched_, this);
  if (app_ != nullptr) {
    g_signal_handlers_disconnect_by_data(app_, this);
    g_object_unref(app_);
  }
}

Status GtkPlatform::run(PlatformDelegate& delegate) {
  if (!on_main_thread()) return err("the event loop must run on the main thread");
  if (running_ || delegate_ != nullptr) return err("the event loop was already run");
  delegate_ = &delegate;
  running_ = true;
  g_source_attach(queue_source_, g_main_context_default());
  sigterm_source_ = g_unix_signal_add(
      SIGTERM,
      [](gpointer self) -> gboolean {
        auto* p = static_cast<GtkPlatform*>(self);
        if (p->delegate_ != nullptr) p->delegate_->will_terminate();
        // End the process as the signal asked.
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
        return G_SOURCE_REMOVE;
      },
      this);
  watch_network();
  const int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
  running_ = false;
  queue_->end();
  if (sigterm_source_ != 0) g_source_remove(sigterm_source_);
  sigterm_source_ = 0;
  if (status != 0) return err("the application loop ended with status " + std::to_string(status));
  return ok_status();
}

// ---------------------------------------------------------------- one process per user

Result<InstanceRole> GtkPlatform::register_instance() {
  GApplication* app = G_APPLICATION(app_);
  if (g_application_get_is_registered(app) != FALSE) return err("the application is registered already");
  // Unique from here on: the process owns the application's id on the
  // session bus, where a later launch finds it. Without a session bus GLib
  // registers the application as a non-unique one, and this process is first.
  g_application_set_flags(app, G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (g_application_register(app, nullptr, &error) == FALSE) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    // As before: `run` registers the application without claiming its id.
    g_application_set_flags(app, G_APPLICATION_NON_UNIQUE);
    return err("the session bus refused the application's id: " + text);
  }
  return g_application_get_is_remote(app) != FALSE ? InstanceRole::Second : InstanceRole::First;
}

Status GtkPlatform::hand_over() {
  GApplication* app = G_APPLICATION(app_);
  if (g_application_get_is_registered(app) == FALSE || g_application_get_is_remote(app) == FALSE)
    return err("no other process of the application was found");
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  const char* path = g_application_get_dbus_object_path(app);
  if (bus == nullptr || path == nullptr) return err("the session bus is gone");
  // The activation as GApplication sends it, but waited for: the running
  // process answers once its handler has run. GtkApplication adds the
  // launch's startup notification, which lets that process raise its window.
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  G_APPLICATION_GET_CLASS(app)->add_platform_data(app, &data);
  GError* error = nullptr;
  const int timeout_ms = static_cast<int>(std::chrono::milliseconds(kHandOverTimeout).count());
  GVariant* reply = g_dbus_connection_call_sync(
      bus, options_.application_id.c_str(), path, "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
  if (reply == nullptr) {
    if (error != nullptr) g_dbus_error_strip_remote_error(error);
    std::string text = error != nullptr ? error->message : "no answer";
    g_clear_error(&error);
    return err(text);
  }
  g_variant_unref(reply);
  return ok_status();
}

void GtkPlatform::reopened() {
  if (delegate_ == nullptr) return;
  // GTK lists the application's windows with the one the user was in last
  // first. A hidden window stays hidden whatever the answer.
  WindowRec* shown = nullptr;
  WindowRec* minimized = nullptr;
  for (GList* l = gtk_application_get_windows(app_); l != nullptr; l = l->next) {
    WindowRec* rec = find_window(GTK_WINDOW(l->data));
    if (rec == nullptr || rec->destroying) continue;
    const WindowState state = window_state(rec->id);
    if (!state.visible) continue;
    WindowRec*& slot = state.minimized ? minimized : shown;
    if (slot == nullptr) slot = rec;
  }
  // Yes is AppKit's usual activation: the window in front, else a minimized
  // one restored.
  WindowRec* front = shown != nullptr ? shown : minimized;
  if (delegate_->reopen(shown != nullptr) && front != nullptr) gtk_window_present(front->window);
}

// ---------------------------------------------------------------- timers and the network

TimerId GtkPlatform::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  struct Due {
    GtkPlatform* platform;
    std::uint64_t id;
    std::function<void()> task;
  };
  const std::uint64_t id = next_timer_++;
  // Keeps the cast to guint below from wrapping: -5 ms becomes 0, and anything above G_MAXUINT
  // becomes G_MAXUINT.
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT);
  const guint source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(ms),
      [](gpointer data) -> gboolean {
        auto* due = static_cast<Due*>(data);
        // The id leaves timers_ before the task runs, so a cancel_timer call for it from inside
        // the task finds nothing and does not remove the source being dispatched.
        due->platform->timers_.erase(due->id);
        auto run = std::move(due->task);
        run();
        return G_SOURCE_REMOVE;
      },
      new Due{this, id, std::move(task)}, [](gpointer data) { delete static_cast<Due*>(data); });
  timers_[id] = source;
  return TimerId{id};
}

void GtkPlatform::cancel_timer(TimerId timer) {
  auto it = timers_.find(static_cast<std::uint64_t>(timer));
  if (it == timers_.end()) return;
  // This also deletes the Due record with its task. An id that has fired or was already cancelled
  // is not in timers_ and returned above.
  g_source_remove(it->second);
  timers_.erase(it);
}

void GtkPlatform::watch_network() {
  if (network_watch_ != 0) return;
  // GLib says when the network changes; each change that leaves it reachable
  // is reported (the core retries only what waits for the network).
  network_watch_ = connect(
      g_network_monitor_get_default(), "network-changed",
      +[](GNetworkMonitor*, gboolean available, gpointer self) {
        auto* p = static_cast<GtkPlatform*>(self);
        if (available && p->delegate_ != nullptr) p->delegate_->network_available();
      },
      this);
}

void GtkPlatform::stop() {
  // Nothing queued runs any more, even in what is left of this turn.
  queue_->end();
  if (app_ != nullptr) g_application_quit(G_APPLICATION(app_));
}

bool GtkPlatform::post(std::function<void()> task) { return queue_->post(std::move(task)); }

bool GtkPlatform::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

std::filesystem::path GtkPlatform::user_data_dir() const {
  return std::filesystem::path(g_get_user_data_dir());
}

// The record stays owned by windows_, so the pointer is good only while its entry exists. An
// unknown id gives nullptr.
WindowRec* GtkPlatform::find_window(WindowId id) const {
  auto it = windows_.find(static_cast<std::uint64_t>(id));
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowRec* GtkPlatform::find_window(GtkWindow* window) const {
  for (const auto& [id, rec] : windows_)
    if (rec->window == window) return rec.get();
  return nullptr;
}

WebviewRec* GtkPlatform::find_webview(WebviewId id) const {
  auto it = webviews_.find(static_cast<std::uint64_t>(id));
  return it == webviews_.end() ? nullptr : it->second.get();
}

WebviewRec* GtkPlatform::find_webview(WebKitWebView* view) const {
  for (const auto& [id, rec] : webviews_)
    if (rec->view == view) return rec.get();
  return nullptr;
}

WindowRec* GtkPlatform::active_window() const {
  GtkWindow* active = gtk_application_get_active_window(app_);
  if (active == nullptr) return nullptr;
  WindowRec* rec = find_window(active);
  // An active window without a record, or one already being destroyed, counts as no active window,
  // so callers must handle nullptr even while a window has the focus.
  return rec != nullptr && !rec->destroying ? rec : nullptr;
}

}  // namespace morvel::platform::gtk
